/*
 * Tells what became of the files an install recorded, by comparing each record with the disk.
 * recordedFiles first folds a record's entries into one per file; entryStateOf then judges such an
 * entry by presence, recorded content and backup, in that order. Files are only read here, and a
 * path or backup from the record is always joined through joinClean.
 */
#include "EntryState.h"

#include "EntryPath.h"
#include "GameFileWriter.h"
#include "Sha256.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonValue>

QJsonObject mergedEntry(const QJsonObject &first, const QJsonObject &later)
{
    QJsonObject merged = later;
    // The later backup goes even when the first entry has none: "added" followed by "overwritten"
    // with a backup stays "added" without one, since the game had no file there.
    merged.remove(QLatin1String("backup"));
    merged.insert(QLatin1String("action"), first.value(QLatin1String("action")));
    if (first.contains(QLatin1String("backup")))
        merged.insert(QLatin1String("backup"), first.value(QLatin1String("backup")));
    return merged;
}

QString entryBackupPath(const QString &rootPrefix, const QJsonObject &entry)
{
    if (entry.value(QLatin1String("action")).toString() != QLatin1String("overwritten"))
        return QString();
    const QString backup = entry.value(QLatin1String("backup")).toString();
    if (backup.isEmpty())
        return QString();
    // rootPrefix already ends in "/"; cleaning collapses the doubled slash, so the prefix test
    // still holds.
    const QString full = joinClean(rootPrefix, backup);
    return isInsideRoot(rootPrefix, full) ? full : QString();
}

bool fileMatchesRecord(const QString &path, const QJsonObject &entry)
{
    const QFileInfo info(path);
    // A record with no checksum (not one this installer writes) says nothing about the content
    // of a file it added: that it is there is all it tells.
    const QJsonValue sha = entry.value(QLatin1String("sha256"));
    // An "overwritten" entry without a checksum is not accepted on presence alone. It falls
    // through to the last line and gives false, which leaves entryStateOf to compare the backup.
    if (entry.value(QLatin1String("action")).toString() != QLatin1String("overwritten") &&
        (!sha.isString() || sha.toString().isEmpty()))
        return info.isFile();
    // The size first: a changed file usually differs in it, and costs no read.
    const QJsonValue size = entry.value(QLatin1String("size"));
    // A missing or non-numeric size is skipped and the checksum decides alone.
    if (!info.isFile() || (size.isDouble() && qint64(size.toDouble()) != info.size()))
        return false;
    const QString recorded = entry.value(QLatin1String("sha256")).toString();
    return !recorded.isEmpty() && Sha256::fileHex(path) == recorded;
}

EntryState entryStateOf(const QString &rootPrefix, const QJsonObject &entry)
{
    const QString full = joinClean(rootPrefix, entry.value(QLatin1String("path")).toString());
    if (!QFileInfo(full).isFile())
        return EntryState::Missing;
    if (fileMatchesRecord(full, entry))
        return EntryState::Patched;
    // Reached only when the record did not match, so a file equal to both its record and its
    // backup counts as Patched.
    const QString backup = entryBackupPath(rootPrefix, entry);
    if (!backup.isEmpty() && GameFiles::sameContent(full, backup))
        return EntryState::Original;
    return EntryState::Foreign;
}

QString entryStateName(EntryState state)
{
    switch (state) {
    case EntryState::Patched:
        return QStringLiteral("patched");
    case EntryState::Original:
        return QStringLiteral("original");
    case EntryState::Foreign:
        return QStringLiteral("foreign");
    case EntryState::Missing:
        break;
    }
    return QStringLiteral("missing");
}

QList<RecordedFile> recordedFiles(const QJsonArray &files, const QString &rootPrefix)
{
    QList<RecordedFile> list;
    QHash<QString, int> byKey;
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const QString rel = entry.value(QLatin1String("path")).toString();
        if (rel.isEmpty())
            continue;
        const QString full = joinClean(rootPrefix, rel);
        const QString key = filePathKey(full);
        const auto at = byKey.constFind(key);
        if (at == byKey.constEnd()) {
            // An index, not a pointer, because appending may move the list's elements.
            byKey.insert(key, int(list.size()));
            list.append({entry, full});
            continue;
        }
        RecordedFile &file = list[*at];
        // Entries A, B, C for one file fold to C's content with A's action and backup; full keeps
        // A's spelling.
        file.entry = mergedEntry(file.entry, entry);
    }
    return list;
}
