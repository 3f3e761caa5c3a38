#include "SteamAppState.h"

#include "game/KeyValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// An app manifest is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxManifestBytes = 4 * 1024 * 1024;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The AppState block of one manifest file; null when it cannot be read whole.
std::optional<KeyValuesNode> appStateBlock(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxManifestBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Steam rewrites the file while it updates the game; half a file says nothing.
    KeyValuesDocument document = parseKeyValues(file.read(kMaxManifestBytes));
    if (!document.complete)
        return std::nullopt;
    for (KeyValuesNode &node : document.nodes) {
        if (node.isBlock && sameName(node.key, QStringLiteral("AppState")))
            return std::move(node);
    }
    return std::nullopt;
}

QString pairValue(const KeyValuesNode &block, const char *key)
{
    const KeyValuesNode *pair = block.pair(QLatin1String(key), Qt::CaseInsensitive);
    return pair ? pair->value.trimmed() : QString();
}

SteamAppState stateInLibrary(const QString &gameFolder)
{
    const QFileInfo game(gameFolder);
    const QFileInfo common(game.absolutePath());
    const QFileInfo steamapps(common.absolutePath());
    if (game.fileName().isEmpty() || !sameName(common.fileName(), QStringLiteral("common")) ||
        !sameName(steamapps.fileName(), QStringLiteral("steamapps")))
        return {};

    QDir dir(steamapps.absoluteFilePath());
    // Name filters ignore letter case unless told otherwise.
    const QStringList manifests =
        dir.entryList({QStringLiteral("appmanifest_*.acf")},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : manifests) {
        const QString path = dir.filePath(name);
        const std::optional<KeyValuesNode> block = appStateBlock(path);
        if (!block || !sameName(pairValue(*block, "installdir"), game.fileName()))
            continue;
        SteamAppState state;
        state.found = true;
        state.appId = pairValue(*block, "appid");
        state.buildId = pairValue(*block, "buildid");
        bool number = false;
        const qint64 flags = pairValue(*block, "StateFlags").toLongLong(&number);
        state.stateFlags = number ? flags : 0;
        state.manifestPath = path;
        return state;
    }
    return {};
}

} // namespace

SteamAppState steamAppStateOf(const QString &gameFolder)
{
    if (gameFolder.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(QFileInfo(gameFolder).absoluteFilePath());
    SteamAppState state = stateInLibrary(folder);
    if (state.found)
        return state;
    // A game folder that is itself a link into a library (or lies below one) is read where it
    // really is.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty() && real != folder)
        state = stateInLibrary(real);
    return state;
}
