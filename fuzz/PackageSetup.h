#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The game and configuration that the package fuzzer installs into, shared with the program
// that writes its binary seeds (the package key depends on the configuration).
namespace packagefuzz {

inline const QByteArray kConfig = R"({
    "constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0", "PatchVersion": "fuzz"},
    "general": {"EnableBackup": true}
})";

inline QString gameExecutable()
{
    return QStringLiteral("Game.exe");
}
inline QString gameVersion()
{
    return QStringLiteral("1.0");
}

// The game's own files before any install: path relative to the game folder, content.
inline QList<QPair<QString, QByteArray>> gameFiles()
{
    return {
        {QStringLiteral("Game.exe"), QByteArrayLiteral("MZ the game itself")},
        {QStringLiteral("data/a.pak"), QByteArrayLiteral("original a")},
        {QStringLiteral("data/sub/b.dat"), QByteArrayLiteral("original b")},
        {QStringLiteral("readme.txt"), QByteArrayLiteral("original readme")},
    };
}

} // namespace packagefuzz
