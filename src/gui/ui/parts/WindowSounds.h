#pragma once

#include <QObject>

class ImageButtons;
class QPushButton;
struct WindowSwitches;

// Music and button sounds of the window: every action is one multimedia command string that
// names a device by its alias. BGM is the music; HOVER_n and CLICK_n are pools of devices on one
// file each, so quick successive sounds overlap instead of cutting each other off.
class WindowSounds : public QObject
{
    Q_OBJECT

public:
    WindowSounds(QPushButton *audioButton, const ImageButtons &buttons,
                 const WindowSwitches &switches);

    // The music, when one of the switches wants it.
    void startMusic();
    // Opens the button-sound pools and has the image buttons' effects play them.
    void setupButtonSounds();
    void playHoverSound();
    void playClickSound();
    // The audio toggle: music on or paused, and the button's image to match.
    void setAudioOn(bool checked);

    int hoverIndex = 0;
    int clickIndex = 0;

private:
    bool musicWanted() const;

    QPushButton *m_audioButton;
    const ImageButtons &m_buttons;
    const WindowSwitches &m_switches;
};
