// The install journal as a crash leaves it and the next run reads it.
//
// The input is the journal beside the default manifest of a game folder in which a first
// install had replaced data/a.pak (its backup holds the original) and a second, interrupted
// run was going on. Then:
//  - every record the reader accepts is in form (a damaged line is skipped, never trusted);
//  - folding the journal and uninstalling change nothing outside the game folder;
//  - a file no record names (after path cleaning) and that lies outside the patch folder is
//    untouched, and the game's original of data/a.pak is never lost.

#include "FuzzSupport.h"

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/EntryPath.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "install/Sha256.h"
#include "uninstall/Restore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

bool isLowerHex64(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

QString hexOf(const QByteArray &content)
{
    return QString::fromLatin1(Sha256::hash(content).toHex());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray journal = fuzz::bytes(data, size);

    int skipped = 0;
    const QList<InstallJournal::Record> records = InstallJournal::parse(journal, &skipped);
    for (const InstallJournal::Record &r : records) {
        FUZZ_CHECK(!r.path.isEmpty(), QStringLiteral("a record without a path"));
        FUZZ_CHECK(isLowerHex64(r.sha256), QStringLiteral("sha256 out of form: ") + r.sha256);
        FUZZ_CHECK(r.size >= 0, QStringLiteral("negative size"));
        FUZZ_CHECK((r.action == QLatin1String("overwritten") && !r.backup.isEmpty()) ||
                       (r.action == QLatin1String("added") && r.backup.isEmpty()),
                   QStringLiteral("action and backup disagree: ") + r.action);
    }

    ConfigStore config;
    if (!config.load(R"({"general": {"EnableBackup": true}})"))
        fuzz::fail("load", QStringLiteral("the journal fuzzer's configuration does not parse"));
    const InstallSettings settings = InstallSettings::fromConfig(config);

    const fuzz::Sandbox box;
    const QString game = QStringLiteral("a/b/game");
    const QString root = box.path(game);
    const auto put = [&root](const QString &rel, const QByteArray &content) {
        fuzz::writeFile(root + QLatin1Char('/') + rel, content);
    };
    put(QStringLiteral("Game.exe"), "MZ the game itself");
    put(QStringLiteral("readme.txt"), "untouched readme");
    put(QStringLiteral("data/a.pak"), "patched a");
    put(QStringLiteral("data/b.dat"), "original b");
    put(QStringLiteral("data/sub/keep.dat"), "not in the manifest");
    put(QStringLiteral("Nyxor/bak/data/a.pak"), "original a");
    const QJsonObject entry{{QStringLiteral("path"), QStringLiteral("data/a.pak")},
                            {QStringLiteral("action"), QStringLiteral("overwritten")},
                            {QStringLiteral("backup"), QStringLiteral("Nyxor/bak/data/a.pak")},
                            {QStringLiteral("sha256"), hexOf("patched a")},
                            {QStringLiteral("size"), 9}};
    const QJsonObject manifest{{QStringLiteral("manifestVersion"), 1},
                               {QStringLiteral("backupDir"), QStringLiteral("Nyxor/bak")},
                               {QStringLiteral("files"), QJsonArray{entry}}};
    put(QStringLiteral("Nyxor/nyxor_install.json"), QJsonDocument(manifest).toJson());
    put(QStringLiteral("Nyxor/nyxor_install.json.journal"), journal);
    fuzz::writeFile(box.path(QStringLiteral("a/b/keep.txt")), "b");
    fuzz::writeFile(box.path(QStringLiteral("keep.txt")), "top");

    const fuzz::Tree outside = fuzz::snapshot(box.path(), game);
    const fuzz::Tree before = fuzz::snapshot(root);

    foldInstallJournal(root, settings);
    QString error;
    const bool restored = restoreFromManifest(root, settings, &error);

    const QString escaped = fuzz::firstDifference(outside, fuzz::snapshot(box.path(), game));
    FUZZ_CHECK(escaped.isEmpty(), QStringLiteral("outside the game folder: ") + escaped);

    // What the journal may name, cleaned the way the installer cleans paths.
    const QString prefix = rootPrefixOf(root);
    QSet<QString> named{QStringLiteral("data/a.pak")};
    for (const InstallJournal::Record &r : records)
        named.insert(joinClean(prefix, r.path).mid(prefix.size()));

    const fuzz::Tree after = fuzz::snapshot(root);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const QString &rel = it.key();
        if (rel.endsWith(QLatin1Char('/')) || rel.startsWith(QLatin1String("Nyxor/")) ||
            named.contains(rel))
            continue;
        FUZZ_CHECK(after.contains(rel) && after.value(rel) == it.value(),
                   QStringLiteral("file no record names changed: ") + rel);
    }
    // The first install's backup is the only copy of the game's file: after the uninstall it
    // is back in place, or, when the uninstall stopped, still in the backup folder.
    const QByteArray original = after.value(QStringLiteral("data/a.pak"));
    const QByteArray kept = after.value(QStringLiteral("Nyxor/bak/data/a.pak"));
    FUZZ_CHECK(original == before.value(QStringLiteral("Nyxor/bak/data/a.pak")) ||
                   kept == before.value(QStringLiteral("Nyxor/bak/data/a.pak")),
               QStringLiteral("the game's original of data/a.pak is lost (restore ") +
                   (restored ? QStringLiteral("succeeded") : error) + QLatin1Char(')'));
    return 0;
}
