#pragma once

#include <QString>

#include <functional>

class ImageButtons;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;
class StrokedLabel;
struct WindowSwitches;

// The game location: a picked or discovered path becomes the folder that install, uninstall
// and the shortcut work on, and the buttons follow whether it is usable.
class GameLocation
{
public:
    struct Widgets
    {
        QTextEdit *directoryBox;
        StrokedLabel *log;
        QPushButton *selectDir;
        QPushButton *install;
        QPushButton *uninstall;
        QPushButton *close;
        QPushButton *shortcut;
    };

    // `window` parents the picker and the typing clock; `carrier` is where the picker starts
    // before a game is known; `installWriting` tells whether this window's install is running.
    GameLocation(QWidget *window, const Widgets &widgets, ImageButtons &buttons,
                 WindowSwitches &switches, const QString &carrier,
                 std::function<bool()> installWriting);

    // The picker: an executable or a folder, as the selection mode asks.
    void pick();
    void applyGamePath(const QString &path);
    void setGameReady(bool ready);
    void setControlsBusy(bool busy);
    void refreshUninstallButton();
    // One more character of the path in the directory box; the clock stops at its end.
    void typeDirectoryText();
    // Finding the game through Steam shortly after the window is built; silent when it is
    // not there.
    void detectSteamGame();

    QString gameFolder;
    QString gameExePath;
    QString steamExePath;
    bool steamDetected = false;
    QString directoryText;
    int directoryTextPos = 0;
    QTimer *directoryTimer = nullptr;

private:
    QWidget *m_window;
    Widgets m_widgets;
    ImageButtons &m_buttons;
    WindowSwitches &m_switches;
    const QString &m_carrier;
    std::function<bool()> m_installWriting;
};
