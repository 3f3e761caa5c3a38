#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class QFile;

// The install journal: one line per game file, appended and synced before the file is renamed
// into place, so a run that is killed or loses power can still be undone. It lies next to the
// manifest ("<manifest>.journal"), lives only while a run is going, and is folded into the
// manifest when the run ends or, after a crash, the next time the manifest is read.
//
// A line is "<crc32> <entry>\n": eight lower-case hexadecimal digits of the CRC-32 of the
// entry's bytes, one blank, and the file's manifest entry as compact JSON (keys "action",
// "backup" for "overwritten", "path", "sha256", "size").
namespace InstallJournal {

struct Record
{
    QString path;
    QString action; // "added" or "overwritten"
    QString backup; // only for "overwritten"
    QString sha256; // 64 lower-case hexadecimal digits
    qint64 size = 0;

    QJsonObject toEntry() const;
};

QByteArray encodeLine(const Record &record);

// The records of a journal's bytes, in order. A line that is cut short, fails its CRC, does
// not parse, or holds a value out of form (NUL bytes after a crash, a torn write) is skipped
// and counted in skipped. Reads nothing but its argument.
QList<Record> parse(const QByteArray &bytes, int *skipped = nullptr);
// parse() of the file's content; empty when it cannot be read.
QList<Record> readFile(const QString &path, int *skipped = nullptr);

// The journal path that belongs to a manifest path.
QString pathFor(const QString &manifestPath);

// What the manifest must list once a journal is folded into it: for every file, the record
// that matches what is on disk now. manifestEntries is the manifest the journal's run started
// from (by path); root the game folder. Records whose rename had not happened yet leave the
// earlier state in force (see docs/ARCHITECTURE.md for the rule per case).
QJsonArray fold(const QString &root, const QMap<QString, QJsonObject> &manifestEntries,
                const QList<Record> &records);

// Appends records to a journal file; every append is flushed and synced before it returns.
// A kill in the middle of a many-line append leaves whole lines, then at most one torn line,
// which is skipped when read.
class Writer
{
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool open(const QString &path);
    bool append(const Record &record);
    // The lines of records written at once and synced once: a batch of files costs one sync.
    bool append(const QList<Record> &records);
    void close();
    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
    bool m_broken = false;
};

} // namespace InstallJournal
