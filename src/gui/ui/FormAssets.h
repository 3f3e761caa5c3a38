#pragma once

// The images and sounds the window falls back on where neither a widget record nor a key of
// the configuration names its own. The form's built-in style sheets name the same images
// (tst_mainwindow holds the two together).
namespace FormAssets {

inline constexpr char WindowIcon[] = ":/Assets/Icon/Logo.ico";
inline constexpr char Rim[] = ":/Assets/Image/Rim.png";
inline constexpr char Background[] = ":/Assets/Image/background.png";
inline constexpr char Logo[] = ":/Assets/Image/logo.png";
inline constexpr char DirectoryBox[] = ":/Assets/Image/DirectoryBox.png";
inline constexpr char AudioOn[] = ":/Assets/Image/audioon.png";
inline constexpr char AudioOff[] = ":/Assets/Image/audiooff.png";
inline constexpr char Close[] = ":/Assets/Image/closebutton.png";
inline constexpr char CloseHover[] = ":/Assets/Image/closebuttonhovered.png";
inline constexpr char SelectFolder[] = ":/Assets/Image/selectfolder.png";
inline constexpr char SelectFolderHover[] = ":/Assets/Image/selectfolderhovered.png";
inline constexpr char Install[] = ":/Assets/Image/buttoninstall.png";
inline constexpr char InstallHover[] = ":/Assets/Image/buttoninstallh.png";
inline constexpr char ShortcutOn[] = ":/Assets/Image/buttonshortcuton.png";
inline constexpr char ShortcutOff[] = ":/Assets/Image/buttonshortcutoff.png";
inline constexpr char Web[] = ":/Assets/Image/web.png";
inline constexpr char Facebook[] = ":/Assets/Image/facebook.png";
inline constexpr char Youtube[] = ":/Assets/Image/youtube.png";

// Sound files, relative to the program's folder.
inline constexpr char Music[] = "sfx/BGM.mp3";
inline constexpr char HoverSound[] = "sfx/buttonhover.wav";
inline constexpr char ClickSound[] = "sfx/buttonclick.wav";

// What the window shows of these as it opens, decoded ahead at start-up. Not the background's
// preview: its `image:` rule is decoded on every polish until a record replaces it.
inline constexpr const char *ShownAtStart[] = {
    Rim,          Logo,       AudioOn,     Close, SelectFolder, Install,
    DirectoryBox, ShortcutOn, ShortcutOff, Web,   Facebook,     Youtube,
};

} // namespace FormAssets
