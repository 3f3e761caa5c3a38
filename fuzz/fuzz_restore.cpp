// The install manifest as the uninstall reads it.
//
// The first input byte picks the layout (odd: a bare manifest name with its own backup
// folder; even: the default "Nyxor/nyxor_install.json" and "Nyxor/bak"); the rest is the
// manifest. The game folder holds patched files with their backups, an added file and files
// the manifest does not name. After restoreFromManifest:
//  - nothing outside the game folder may have changed;
//  - a file that no manifest entry names (after path cleaning) and that lies outside the
//    patch's own folders is untouched; when the manifest is refused, nothing at all changed.

#include "FuzzSupport.h"

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/EntryPath.h"
#include "uninstall/Restore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {

struct Layout
{
    QByteArray config;
    QString manifest;
    QStringList patchFolders; // what the uninstall removes besides the listed files
};

const Layout &layout(bool bare)
{
    static const Layout folder{
        "{}", QStringLiteral("Nyxor/nyxor_install.json"), {QStringLiteral("Nyxor/")}};
    static const Layout flat{
        R"({"constants": {"PatchManifestFile": "install.json", "PatchBackupDir": "bak"}})",
        QStringLiteral("install.json"),
        {QStringLiteral("bak/"), QStringLiteral("install.json")}};
    return bare ? flat : folder;
}

// The game files laid out for every input; the seeds' hashes are those of these contents.
void layOut(const QString &root, const QString &backupDir)
{
    const auto put = [&root](const QString &rel, const QByteArray &content) {
        fuzz::writeFile(root + QLatin1Char('/') + rel, content);
    };
    put(QStringLiteral("Game.exe"), "MZ the game itself");
    put(QStringLiteral("readme.txt"), "untouched readme");
    put(QStringLiteral("data/a.pak"), "patched a");
    put(QStringLiteral("data/sub/b.dat"), "patched b");
    put(QStringLiteral("data/new.txt"), "added by the patch");
    put(QStringLiteral("data/sub/keep.dat"), "not in the manifest");
    put(backupDir + QStringLiteral("/data/a.pak"), "original a");
    put(backupDir + QStringLiteral("/data/sub/b.dat"), "original b");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Layout &chosen = layout(data[0] & 1);
    const QByteArray manifest = fuzz::bytes(data + 1, size - 1);
    ConfigStore config;
    if (!config.load(chosen.config))
        fuzz::fail("load", QStringLiteral("the restore fuzzer's configuration does not parse"));
    const InstallSettings settings = InstallSettings::fromConfig(config);

    const fuzz::Sandbox box;
    const QString game = QStringLiteral("a/b/game");
    const QString root = box.path(game);
    layOut(root, chosen.patchFolders.first() == QLatin1String("Nyxor/")
                     ? QStringLiteral("Nyxor/bak")
                     : QStringLiteral("bak"));
    fuzz::writeFile(root + QLatin1Char('/') + chosen.manifest, manifest);
    fuzz::writeFile(box.path(QStringLiteral("a/b/keep.txt")), "b");
    fuzz::writeFile(box.path(QStringLiteral("a/keep.txt")), "a");
    fuzz::writeFile(box.path(QStringLiteral("keep.txt")), "top");

    const fuzz::Tree outside = fuzz::snapshot(box.path(), game);
    const fuzz::Tree before = fuzz::snapshot(root);

    QString error;
    restoreFromManifest(root, settings, &error);

    const QString escaped = fuzz::firstDifference(outside, fuzz::snapshot(box.path(), game));
    FUZZ_CHECK(escaped.isEmpty(), QStringLiteral("outside the game folder: ") + escaped);

    // Which files the manifest may touch, read independently of the code under test.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(manifest, &parseError);
    const bool usable = parseError.error == QJsonParseError::NoError && doc.isObject();
    QSet<QString> listed;
    const QString prefix = rootPrefixOf(root);
    for (const QJsonValue &value : doc.object().value(QLatin1String("files")).toArray()) {
        const QString rel = value.toObject().value(QLatin1String("path")).toString();
        if (!rel.isEmpty())
            listed.insert(joinClean(prefix, rel).mid(prefix.size()));
    }

    const fuzz::Tree after = fuzz::snapshot(root);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const QString &rel = it.key();
        if (rel.endsWith(QLatin1Char('/')))
            continue; // emptied folders may go
        if (usable) {
            if (listed.contains(rel))
                continue;
            bool patchOwn = false;
            for (const QString &own : chosen.patchFolders)
                patchOwn = patchOwn || rel == own || rel.startsWith(own);
            if (patchOwn)
                continue;
        }
        FUZZ_CHECK(after.contains(rel) && after.value(rel) == it.value(),
                   QStringLiteral("file not named by the manifest changed: ") + rel);
    }
    return 0;
}
