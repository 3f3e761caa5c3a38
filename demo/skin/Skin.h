// The demo skin painter: every image and sound of the demo window, drawn from code.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace skin {

// The two accents every picture shares: moonlit lavender and lantern gold.
inline const QColor Lavender{0xc9, 0xb8, 0xff};
inline const QColor Gold{0xff, 0xcf, 0x8a};

// Font families registered from the Debian font files (empty until loadFonts succeeds).
struct Fonts
{
    QString sans;    // Noto Sans (regular and bold)
    QString serif;   // Noto Serif (italic used for subtitles)
    QString display; // Noto Serif Display (bold used for titles)
};
bool loadFonts(const QString &fontDir, Fonts &fonts, QString *error);

// The lake scene: the still background and the looping frames. Frame f of n is the scene at
// phase f / n, so frame n would equal frame 0 and the sequence loops without a seam.
class LakeScene
{
public:
    LakeScene();
    QImage frame(double phase) const;

    static constexpr int Width = 960;
    static constexpr int Height = 540;
    static constexpr int Horizon = 330;

private:
    struct Star
    {
        float x, y, size, alpha, phase;
        int speed; // whole twinkles per loop, so the loop stays seamless
    };
    struct FloatingLantern
    {
        float x, y, scale, phase;
    };
    QImage m_sky;        // sky, moon and hills above the waterline; water gradient below
    QImage m_reflection; // the sky part mirrored and dimmed, laid on the water row by row
    QImage m_farFog;
    QImage m_nearFog;
    QImage m_vignette;
    QImage m_lanternGlow;
    std::vector<Star> m_stars;
    std::vector<FloatingLantern> m_lanterns;
};

// Window pieces.
QImage paintRim();
QImage paintLogo(const Fonts &fonts);
QImage paintMakerMark(const Fonts &fonts);
enum class ButtonLook
{
    Normal,
    Hover,
    Disabled
};
QImage paintPillButton(const Fonts &fonts, const QString &caption, ButtonLook look);
QImage paintFolderButton(bool hovered);
QImage paintCloseButton(bool hovered);
enum class Glyph
{
    Globe,
    People,
    Play
};
QImage paintRoundIcon(Glyph glyph, bool hovered);
QImage paintAudioToggle(bool on);
QImage paintShortcutToggle(bool on);
QImage paintDirectoryField();
QImage paintAppIcon(int size);

// Containers written by hand.
QByteArray icoFile(const std::vector<QImage> &images);
QByteArray wavFile(const std::vector<int16_t> &interleavedStereo, int sampleRate);

// Sounds: interleaved stereo 16-bit samples at SampleRate.
constexpr int SampleRate = 44100;
std::vector<int16_t> musicLoop();
std::vector<int16_t> hoverBlip();
std::vector<int16_t> clickTock();

// A rough picture of the whole window from the bundle folder and the configuration.
bool paintMock(const QString &bundleDir, const QString &configPath, const QString &out,
               QString *error);

} // namespace skin
