#pragma once

#include <QString>

class GameLocation;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QWidget;
class StrokedLabel;
struct WindowSwitches;

// The window's side of an install run's reports: the progress display, the one completion
// dialog of a successful run and the report of a failed one.
class InstallProgress
{
public:
    struct Widgets
    {
        QProgressBar *bar;
        QLabel *variable;
        StrokedLabel *log;
    };

    // `window` parents the dialogs and the bar's animation, and is closed after the completion.
    InstallProgress(QWidget *window, const Widgets &widgets, GameLocation &location,
                    const WindowSwitches &switches);

    // A run starts: the widgets a record shows go back to zero.
    void begin();
    void update(int percentage);
    void finished();
    void failed(const QString &errorMessage);

    QPropertyAnimation *progressAnimation = nullptr;
    bool completionShown = false;

private:
    void showInstallComplete();

    QWidget *m_window;
    Widgets m_widgets;
    GameLocation &m_location;
    const WindowSwitches &m_switches;
};
