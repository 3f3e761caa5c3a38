/*
 * Holds the table of configuration keys with their section and kind of value, and the names a
 * widget record may use. keysOf() and find() both scan the table that knownKeys() returns, so a
 * key added there is known to both. The list in sections() is written out by hand and also names
 * "widgets", which has no row in the table: widgetFields() describes its records instead. Names
 * are compared exactly, letter case included.
 */
#include "ConfigKeys.h"

namespace configkeys {

// The table is built on the first call and lives until the process ends, so references to it and
// the pointers find() returns stay valid.
const std::vector<Key> &knownKeys()
{
    // A row is section, name and kind; the optional fourth value sets `formed`, which is false
    // when left out. A name must be spelled just as the configuration spells it, since one changed
    // letter makes find() return null for that key. Keep each pair of section and name unique:
    // find() stops at the first match, while keysOf() would list the name twice.
    static const std::vector<Key> keys = {
        {"general", "enable_Video_AudioBGM", Kind::Switch},
        {"general", "enable_Background_AudioBGM", Kind::Switch},
        {"general", "bgmVolume", Kind::Number},
        {"general", "sfxVolume", Kind::Number},
        {"general", "trueFile_falseFolder", Kind::Switch},
        {"general", "shortCut", Kind::Switch},
        {"general", "checkSteam", Kind::Switch},
        {"general", "EnableBackup", Kind::Switch},

        {"media", "backgroundMusic", Kind::Text},
        {"media", "hoverSfx", Kind::Text},
        {"media", "clickSfx", Kind::Text},

        {"constants", "WindowTitle", Kind::Text},
        {"constants", "Logo", Kind::Text},
        {"constants", "GlobalFont", Kind::Text},
        {"constants", "SelectDir", Kind::Text},
        {"constants", "ExtractLogFile", Kind::Text},
        {"constants", "ExtractLogFolder", Kind::Text},
        {"constants", "GameVersion", Kind::Text},
        {"constants", "PatchVersion", Kind::Text},
        {"constants", "FolderGame", Kind::Text},
        {"constants", "GameExecutable", Kind::Text},
        {"constants", "FolderData", Kind::Text},
        {"constants", "SteamFound", Kind::Text},
        {"constants", "TextExReady", Kind::Text},
        {"constants", "TextExNotReady", Kind::Text},
        {"constants", "TextInstalling", Kind::Text},
        {"constants", "TextInstallBusy", Kind::Text},
        {"constants", "TextInstallionComplete", Kind::Text},
        {"constants", "MsgInstallCompleteTitle", Kind::Text},
        {"constants", "MsgInstallCompleteText", Kind::Text},
        {"constants", "BtnYes", Kind::Text},
        {"constants", "BtnNo", Kind::Text},
        {"constants", "RunSteamGame", Kind::Text},
        {"constants", "MsgUninstallConfirmTitle", Kind::Text},
        {"constants", "MsgUninstallConfirmText", Kind::Text},
        {"constants", "BtnSure", Kind::Text},
        {"constants", "BtnCancel", Kind::Text},
        {"constants", "TextUninstalling", Kind::Text},
        {"constants", "MsgUninstallDoneTitle", Kind::Text},
        {"constants", "MsgUninstallDoneText", Kind::Text},
        {"constants", "MsgUninstallLeftFiles", Kind::Text},
        {"constants", "TextUninstallComplete", Kind::Text},
        {"constants", "TextUninstallFailed", Kind::Text},
        {"constants", "MsgUninstallBlockedTitle", Kind::Text},
        {"constants", "MsgUninstallBlockedText", Kind::Text},
        {"constants", "MsgPatchFolderInGameData", Kind::Text},
        {"constants", "MsgGameExeIsFolder", Kind::Text},
        {"constants", "MsgGameExeWrongName", Kind::Text},
        {"constants", "MsgPatchFolderTaken", Kind::Text},
        {"constants", "MsgGameUpdatedSincePatch", Kind::Text},
        {"constants", "MsgGameNotReadyInSteam", Kind::Text},
        {"constants", "TextSayBye", Kind::Text},
        {"constants", "PatchManifestFile", Kind::Text},
        {"constants", "PatchBackupDir", Kind::Text},
        {"constants", "WebUrl", Kind::Text},
        {"constants", "FacebookUrl", Kind::Text},
        {"constants", "YoutubeUrl", Kind::Text},
        {"constants", "bgVideoTotalFrames", Kind::Number},
        {"constants", "RequiredDiskBytes", Kind::Number},
        {"constants", "TitleShadowColor", Kind::Colour},
        {"constants", "GroupBoxShadowColor", Kind::Colour},
        {"constants", "LabelLogColor", Kind::Colour, true},
        {"constants", "LabelTitleColor", Kind::Colour, true},
        {"constants", "LabelAudioColor", Kind::Colour, true},
        {"constants", "LabelShortCutColor", Kind::Colour, true},
        {"constants", "TextExReadyColor", Kind::Colour},
        {"constants", "TextExNotReadyColor", Kind::Colour},
        {"constants", "TextExFailColor", Kind::Colour},
        {"constants", "TextInstallingColor", Kind::Colour},
        {"constants", "TextInstallionCompleteColor", Kind::Colour},
        {"constants", "TextSayByeColor", Kind::Colour},
    };
    return keys;
}

// Nothing derives this list from the table, so a row with a new section needs its section added
// here as well.
QStringList sections()
{
    return {QStringLiteral("constants"), QStringLiteral("general"), QStringLiteral("media"),
            QStringLiteral("widgets")};
}

// Names come in table order. A section without rows, be it "widgets" or an unknown one, gives an
// empty list and no error, so an empty result does not tell the two apart.
QStringList keysOf(const QString &section)
{
    QStringList names;
    for (const Key &key : knownKeys()) {
        // QLatin1String compares the table's plain char text without building a QString for each
        // row; the names must therefore stay within Latin-1.
        if (section == QLatin1String(key.section))
            names << QLatin1String(key.name);
    }
    return names;
}

// Both parts have to match: "general" with "bgmVolume" gives the Number row, while "media" with
// "bgmVolume" gives null, as does "general" with "bgmvolume". The pointer leads into the static
// table, so the caller checks it for null and never frees it.
const Key *find(const QString &section, const QString &name)
{
    // Iterating by reference matters here: the address returned has to be that of the table's row,
    // not of a copy that ends with the loop.
    for (const Key &key : knownKeys()) {
        if (section == QLatin1String(key.section) && name == QLatin1String(key.name))
            return &key;
    }
    return nullptr;
}

// Kept apart from the other fields so that a caller can pick out the values that name an image.
// widgetFields() starts with this list, so a new image field is added here and nowhere else.
QStringList imageFields()
{
    return {QStringLiteral("image"),
            QStringLiteral("imageHover"),
            QStringLiteral("imagePatch"),
            QStringLiteral("imageHoverPatch"),
            QStringLiteral("imageTogglePatch"),
            QStringLiteral("imageHoverTogglePatch"),
            QStringLiteral("imageToggle"),
            QStringLiteral("imageHoverToggle"),
            QStringLiteral("imageAlt"),
            QStringLiteral("imageAltHover")};
}

// The image fields come first, then the rest. These are names without a kind, so unlike the keys
// of the table they say nothing about what value a field takes.
QStringList widgetFields()
{
    return imageFields() + QStringList{
                               QStringLiteral("x"),
                               QStringLiteral("y"),
                               QStringLiteral("w"),
                               QStringLiteral("h"),
                               QStringLiteral("usePatchConfig"),
                               QStringLiteral("pinMode"),
                               QStringLiteral("textPatch"),
                               QStringLiteral("textAlt"),
                               QStringLiteral("text"),
                               QStringLiteral("fontFile"),
                               QStringLiteral("fontSize"),
                               QStringLiteral("textColor"),
                               QStringLiteral("outlineColor"),
                               QStringLiteral("outlineThickness"),
                               QStringLiteral("isHidden"),
                               QStringLiteral("tooltip"),
                               QStringLiteral("stylesheet"),
                               QStringLiteral("type"),
                               QStringLiteral("parent"),
                               QStringLiteral("alignH"),
                               QStringLiteral("alignV"),
                               QStringLiteral("wordWrap"),
                               QStringLiteral("paddingLeft"),
                               QStringLiteral("paddingRight"),
                               QStringLiteral("paddingTop"),
                               QStringLiteral("paddingBottom"),
                               QStringLiteral("showAtStartup"),
                               QStringLiteral("progressInverted"),
                           };
}

} // namespace configkeys
