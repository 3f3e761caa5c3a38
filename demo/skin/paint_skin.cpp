// paint_skin: paints the demo window's skin and synthesises its sounds.
//
//   paint_skin --fonts DIR --bundle DIR --sfx DIR [--config FILE] [--exe-icon FILE]
//       Writes the asset folder that nyxpack bundles (Assets/Image/..., Assets/Icon/Logo.ico)
//       and the sound files that lie next to the executable, and the executable's own icon. The number of background frames
//       is the configuration's "bgVideoTotalFrames" (105 without one).
//   paint_skin --mock OUT.png --bundle DIR --config FILE
//       Composes a rough picture of the whole window from a painted bundle folder.
#include "FastPng.h"
#include "Skin.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using namespace skin;

int fail(const QString &message)
{
    std::fprintf(stderr, "paint_skin: %s\n", qPrintable(message));
    return 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool writeImage(const QString &path, const QImage &image, int quality = -1)
{
    // The window decodes these on start: stored so they read back fast.
    if (path.endsWith(QLatin1String(".png")))
        return writeFastPng(path, image);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

int frameCount(const QString &configPath)
{
    QFile file(configPath);
    if (configPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 105;
    const QJsonObject constants = QJsonDocument::fromJson(file.readAll())
                                      .object()
                                      .value(QStringLiteral("constants"))
                                      .toObject();
    return constants.value(QStringLiteral("bgVideoTotalFrames")).toInt(105);
}

// The still background is the first frame, so the animation starts without a jump; besides the
// PNG that the window names by default it comes as a JPEG, which decodes several times faster
// at start-up. Frames are independent, so they are painted and compressed on every core.
bool writeBackground(const QString &imageDir, int count)
{
    const LakeScene scene;
    const QString frameDir = imageDir + QStringLiteral("background");
    QDir().mkpath(frameDir);
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto work = [&] {
        for (int f = next++; f < count && ok; f = next++) {
            const QString path =
                QStringLiteral("%1/frame_%2.jpg").arg(frameDir).arg(f + 1, 3, 10, QLatin1Char('0'));
            if (!writeImage(path, scene.frame(double(f) / count), 85))
                ok = false;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < std::max(1, QThread::idealThreadCount()); ++i)
        threads.emplace_back(work);
    for (std::thread &t : threads)
        t.join();
    const QImage first = scene.frame(0);
    // The form's built-in background rule is an "image:" one, which Qt decodes afresh on every
    // polish of the label before the skin's own record replaces it. The demo's record shows
    // background.jpg, so the fallback stays a small preview that costs nothing to decode.
    const QImage preview = first.scaled(first.size() / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return ok && writeImage(imageDir + QStringLiteral("background.png"), preview) &&
           writeImage(imageDir + QStringLiteral("background.jpg"), first, 85);
}

int paintAll(const QString &fontDir, const QString &bundle, const QString &sfx, int frames,
             const QString &exeIcon)
{
    Fonts fonts;
    QString error;
    if (!loadFonts(fontDir, fonts, &error))
        return fail(error);
    QElapsedTimer clock;
    clock.start();

    const QString image = bundle + QStringLiteral("/Assets/Image/");
    const struct
    {
        const char *name;
        QImage picture;
    } pieces[] = {
        {"Rim.png", paintRim()},
        {"logo.png", paintLogo(fonts)},
        {"LogoNyxor.png", paintMakerMark(fonts)},
        {"buttoninstall.png",
         paintPillButton(fonts, QStringLiteral("CÀI ĐẶT"), ButtonLook::Normal)},
        {"buttoninstallh.png",
         paintPillButton(fonts, QStringLiteral("CÀI ĐẶT"), ButtonLook::Hover)},
        {"buttoninstalloff.png",
         paintPillButton(fonts, QStringLiteral("CÀI ĐẶT"), ButtonLook::Disabled)},
        {"buttonpatch.png",
         paintPillButton(fonts, QStringLiteral("CÀI VIỆT HÓA"), ButtonLook::Normal)},
        {"buttonpatchh.png",
         paintPillButton(fonts, QStringLiteral("CÀI VIỆT HÓA"), ButtonLook::Hover)},
        {"buttonpatchoff.png",
         paintPillButton(fonts, QStringLiteral("CÀI VIỆT HÓA"), ButtonLook::Disabled)},
        {"selectfolder.png", paintFolderButton(false)},
        {"selectfolderhovered.png", paintFolderButton(true)},
        {"closebutton.png", paintCloseButton(false)},
        {"closebuttonhovered.png", paintCloseButton(true)},
        {"web.png", paintRoundIcon(Glyph::Globe, false)},
        {"webhovered.png", paintRoundIcon(Glyph::Globe, true)},
        {"facebook.png", paintRoundIcon(Glyph::People, false)},
        {"facebookhovered.png", paintRoundIcon(Glyph::People, true)},
        {"youtube.png", paintRoundIcon(Glyph::Play, false)},
        {"youtubehovered.png", paintRoundIcon(Glyph::Play, true)},
        {"audioon.png", paintAudioToggle(true)},
        {"audiooff.png", paintAudioToggle(false)},
        {"buttonshortcuton.png", paintShortcutToggle(true)},
        {"buttonshortcutoff.png", paintShortcutToggle(false)},
        {"DirectoryBox.png", paintDirectoryField()},
    };
    for (const auto &piece : pieces)
        if (!writeImage(image + QString::fromLatin1(piece.name), piece.picture))
            return fail(
                QStringLiteral("cannot write %1").arg(image + QString::fromLatin1(piece.name)));

    // The window's icon goes up to the sizes title bars and task bars use: the window sends
    // every size to the display server as it is created (a 256 one is a quarter of a megabyte,
    // 3 ms on the way to the first frame). Explorer's large views take the executable's icon.
    std::vector<QImage> icons;
    for (const int size : {16, 24, 32, 48, 64})
        icons.push_back(paintAppIcon(size));
    const QString ico = bundle + QStringLiteral("/Assets/Icon/Logo.ico");
    if (!writeFile(ico, icoFile(icons)))
        return fail(QStringLiteral("cannot write %1").arg(ico));
    if (!exeIcon.isEmpty()) {
        icons.push_back(paintAppIcon(256));
        if (!writeFile(exeIcon, icoFile(icons)))
            return fail(QStringLiteral("cannot write %1").arg(exeIcon));
    }
    const qint64 pieceMs = clock.restart();

    if (!writeBackground(image, frames))
        return fail(
            QStringLiteral("cannot write the background frames into %1background").arg(image));
    const qint64 frameMs = clock.restart();

    const struct
    {
        const char *name;
        std::vector<int16_t> samples;
    } sounds[] = {{"BGM.wav", musicLoop()},
                  {"buttonhover.wav", hoverBlip()},
                  {"buttonclick.wav", clickTock()}};
    for (const auto &sound : sounds) {
        const QString path = sfx + QLatin1Char('/') + QString::fromLatin1(sound.name);
        if (!writeFile(path, wavFile(sound.samples, SampleRate)))
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    std::printf("paint_skin: pieces %lld ms, %d frames %lld ms (%d threads), sounds %lld ms\n",
                pieceMs, frames, frameMs, QThread::idealThreadCount(), clock.elapsed());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Painting needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Paints the demo skin and its sounds."));
    parser.addHelpOption();
    const QCommandLineOption fonts(QStringLiteral("fonts"),
                                   QStringLiteral("Folder of the Noto fonts."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption bundle(QStringLiteral("bundle"), QStringLiteral("Asset folder."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption sfx(QStringLiteral("sfx"), QStringLiteral("Folder for the sounds."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption config(
        QStringLiteral("config"), QStringLiteral("Window configuration."), QStringLiteral("FILE"));
    const QCommandLineOption mock(QStringLiteral("mock"),
                                  QStringLiteral("Write a picture of the whole window instead."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption exeIcon(QStringLiteral("exe-icon"),
                                     QStringLiteral("Also write the executable's icon."),
                                     QStringLiteral("FILE"));
    parser.addOptions({fonts, bundle, sfx, config, mock, exeIcon});
    parser.process(app);

    if (!parser.isSet(bundle))
        return fail(QStringLiteral("--bundle is required"));
    if (parser.isSet(mock)) {
        QString error;
        if (!paintMock(parser.value(bundle), parser.value(config), parser.value(mock), &error))
            return fail(error);
        return 0;
    }
    if (!parser.isSet(fonts) || !parser.isSet(sfx))
        return fail(QStringLiteral("--fonts and --sfx are required"));
    return paintAll(parser.value(fonts), parser.value(bundle), parser.value(sfx),
                    frameCount(parser.value(config)), parser.value(exeIcon));
}
