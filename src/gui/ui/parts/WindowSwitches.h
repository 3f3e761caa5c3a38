#pragma once

class ConfigStore;

// The general switches the window reads once, as it is built; the parts read them from here.
struct WindowSwitches
{
    bool videoEnabled = true;
    bool backgroundMusicEnabled = false;
    int bgmVolume = 100; // percent
    int sfxVolume = 35;  // percent
    // A picked file (true) or a picked folder (false) locates the game.
    bool fileSelectMode = true;
    // Changed by the shortcut toggle and by the Steam search.
    bool shortcutWanted = false;
    bool backupEnabled = false;

    static WindowSwitches read(const ConfigStore &config);
};
