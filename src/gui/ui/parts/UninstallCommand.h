#pragma once

class GameLocation;
class QPushButton;
class QWidget;
class StrokedLabel;
struct WindowSwitches;

// The uninstall button: refuse while a listed file is locked, confirm, then restore from the
// manifest on the GUI thread with the other controls switched off.
class UninstallCommand
{
public:
    struct Widgets
    {
        StrokedLabel *log;
        QPushButton *uninstall;
    };

    // `window` parents the boxes.
    UninstallCommand(QWidget *window, const Widgets &widgets, GameLocation &location,
                     const WindowSwitches &switches);

    void run();

private:
    QWidget *m_window;
    Widgets m_widgets;
    GameLocation &m_location;
    const WindowSwitches &m_switches;
};
