#include "Journal.h"

#include "EntryPath.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "Sha256.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <zlib.h>

namespace InstallJournal {

namespace {
const QLatin1String kAdded("added");
const QLatin1String kOverwritten("overwritten");

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(
        crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

bool isLowerHex(const QString &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

bool parseLine(const QByteArray &line, Record &record)
{
    // "<8 hex> <json>": anything else is a torn or foreign line.
    if (line.size() < 11 || line.at(8) != ' ')
        return false;
    const QByteArray crcText = line.left(8);
    if (!isLowerHex(QString::fromLatin1(crcText), 8))
        return false;
    const QByteArray json = line.mid(9);
    if (crcText.toUInt(nullptr, 16) != crcOf(json))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QJsonValue path = o.value(QLatin1String("path"));
    const QJsonValue action = o.value(QLatin1String("action"));
    const QJsonValue sha = o.value(QLatin1String("sha256"));
    const QJsonValue size = o.value(QLatin1String("size"));
    const QJsonValue backup = o.value(QLatin1String("backup"));
    if (!path.isString() || path.toString().isEmpty() || !action.isString() || !sha.isString() ||
        !size.isDouble())
        return false;
    const double bytes = size.toDouble();
    if (!(bytes >= 0 && bytes <= 9007199254740992.0) || bytes != double(qint64(bytes)))
        return false;
    record.path = path.toString();
    record.action = action.toString();
    record.sha256 = sha.toString();
    record.size = qint64(bytes);
    if (!isLowerHex(record.sha256, 64))
        return false;
    if (record.action == kOverwritten) {
        if (!backup.isString() || backup.toString().isEmpty())
            return false;
        record.backup = backup.toString();
    } else if (record.action != kAdded || !backup.isUndefined()) {
        return false;
    }
    return true;
}
} // namespace

QJsonObject Record::toEntry() const
{
    QJsonObject entry;
    entry.insert(QLatin1String("path"), path);
    entry.insert(QLatin1String("action"), action);
    entry.insert(QLatin1String("sha256"), sha256);
    entry.insert(QLatin1String("size"), size);
    if (action == kOverwritten)
        entry.insert(QLatin1String("backup"), backup);
    return entry;
}

QByteArray encodeLine(const Record &record)
{
    const QByteArray json = QJsonDocument(record.toEntry()).toJson(QJsonDocument::Compact);
    return QByteArray::number(crcOf(json), 16).rightJustified(8, '0') + ' ' + json + '\n';
}

QList<Record> parse(const QByteArray &bytes, int *skipped)
{
    QList<Record> records;
    int bad = 0;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) {
            ++bad; // the last line never got its line feed: cut short
            break;
        }
        const QByteArray line = bytes.mid(from, end - from);
        from = end + 1;
        if (line.isEmpty())
            continue;
        Record record;
        if (parseLine(line, record))
            records.append(record);
        else
            ++bad;
    }
    if (skipped)
        *skipped = bad;
    return records;
}

QList<Record> readFile(const QString &path, int *skipped)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (skipped)
            *skipped = 0;
        return {};
    }
    return parse(file.readAll(), skipped);
}

QString pathFor(const QString &manifestPath)
{
    return manifestPath + QLatin1String(".journal");
}

QJsonArray fold(const QString &root, const QMap<QString, QJsonObject> &manifestEntries,
                const QList<Record> &records)
{
    const QString rootPrefix = rootPrefixOf(root);
    // Lines per file on disk (two spellings of one path are one file), in journal order, by
    // file key; targets keeps each file's path as first spelt.
    QHash<QString, QList<int>> byTarget;
    QStringList targets;
    for (int i = 0; i < records.size(); ++i) {
        const QString target = joinClean(rootPrefix, records.at(i).path);
        if (!isInsideRoot(rootPrefix, target))
            continue;
        const QString key = filePathKey(target);
        if (!byTarget.contains(key))
            targets.append(target);
        byTarget[key].append(i);
    }
    QSet<QString> listedBefore;
    // Files an earlier install backed up: their copy is the game's own, and every later run
    // keeps pointing at it. A line that says otherwise is not one this installer writes.
    QHash<QString, QString> firstBackups;
    for (auto it = manifestEntries.constBegin(); it != manifestEntries.constEnd(); ++it) {
        const QString key = filePathKey(joinClean(rootPrefix, it.key()));
        listedBefore.insert(key);
        const QString backup = it.value().value(QLatin1String("backup")).toString();
        if (it.value().value(QLatin1String("action")).toString() == kOverwritten &&
            !backup.isEmpty() && !firstBackups.contains(key))
            firstBackups.insert(key, backup);
    }

    QList<bool> keep(records.size(), false);
    for (const QString &target : targets) {
        const QList<int> &lines = byTarget.value(filePathKey(target));
        // Renames happen in journal order, so the file holds the content of the last line
        // whose rename was done; every earlier line of it was done too.
        int done = -1;
        const QFileInfo info(target);
        if (info.isFile()) {
            QString current;
            for (int k = int(lines.size()) - 1; k >= 0 && done < 0; --k) {
                const Record &r = records.at(lines.at(k));
                if (r.size != info.size())
                    continue;
                if (current.isEmpty())
                    current = Sha256::fileHex(target);
                if (current == r.sha256)
                    done = k;
            }
        }
        if (done >= 0) {
            for (int k = 0; k <= done; ++k)
                keep[lines.at(k)] = true;
            continue;
        }
        // No rename of this file happened (or it was changed since). An earlier install's
        // entry still describes it; otherwise the first line does: an "added" file that is
        // absent (its folder is cleaned up) or an "overwritten" one whose backup, made before
        // the line, must stay the game's copy for a later install.
        if (listedBefore.contains(filePathKey(target)))
            continue;
        const Record &first = records.at(lines.constFirst());
        if (first.action == kAdded)
            keep[lines.constFirst()] = true;
        else if (QFileInfo::exists(joinClean(rootPrefix, first.backup)))
            keep[lines.constFirst()] = true;
    }

    QJsonArray files;
    QSet<QString> written;
    for (int i = 0; i < records.size(); ++i) {
        if (!keep.at(i))
            continue;
        Record record = records.at(i);
        const QString key = filePathKey(joinClean(rootPrefix, record.path));
        const auto first = firstBackups.constFind(key);
        if (first != firstBackups.constEnd()) {
            record.action = kOverwritten;
            record.backup = *first;
        }
        files.append(record.toEntry());
        written.insert(key);
    }
    // As a run's own end does: earlier entries of files it did not write, while they exist.
    for (auto it = manifestEntries.constBegin(); it != manifestEntries.constEnd(); ++it) {
        const QString full = joinClean(rootPrefix, it.key());
        if (written.contains(filePathKey(full)))
            continue;
        if (isInsideRoot(rootPrefix, full) && QFileInfo::exists(full))
            files.append(it.value());
    }
    return files;
}

Writer::Writer() = default;

Writer::~Writer()
{
    close();
}

bool Writer::open(const QString &path)
{
    close();
    m_path = path;
    m_broken = false;
    GameFiles::makeParentFolder(path);
    const bool existed = QFileInfo::exists(path);
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        m_file.reset();
        return false;
    }
    // A torn last line of an earlier run must not swallow the first line of this one.
    if (existed && m_file->size() > 0) {
        m_file->seek(m_file->size() - 1);
        char last = 0;
        if (m_file->read(&last, 1) == 1 && last != '\n' && m_file->write("\n", 1) != 1)
            m_broken = true;
    }
    if (m_broken || !syncFileData(*m_file)) {
        close();
        return false;
    }
    if (!existed)
        syncFolder(QFileInfo(path).absolutePath());
    NYX_FAULT_POINT("journal-opened");
    return true;
}

bool Writer::append(const Record &record)
{
    return append(QList<Record>{record});
}

bool Writer::append(const QList<Record> &records)
{
    if (!m_file || m_broken)
        return false;
    QByteArray lines;
    for (const Record &record : records)
        lines += encodeLine(record);
    if (NYX_WRITE_REFUSED(lines.size()) || m_file->write(lines) != lines.size() ||
        !syncFileData(*m_file)) {
        m_broken = true; // a torn line is skipped when read; nothing may follow it
        return false;
    }
    return true;
}

void Writer::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

} // namespace InstallJournal
