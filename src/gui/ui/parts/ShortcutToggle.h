#pragma once

class QPushButton;
struct WindowSwitches;

// The desktop-shortcut toggle: its state is the wish, its image shows it. The shortcut itself
// is made after a successful install.
class ShortcutToggle
{
public:
    ShortcutToggle(QPushButton *button, WindowSwitches &switches);

    void setWanted(bool checked);

private:
    QPushButton *m_button;
    WindowSwitches &m_switches;
};
