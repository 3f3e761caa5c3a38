#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What a file an install recorded holds now, compared with the record: the reinstall, the
// uninstall and verify decide on it, so a game update or a store repair is read one way.
enum class EntryState
{
    Patched,  // the content the install wrote
    Original, // the content of its backup: the store put the game's file back
    Foreign,  // neither: the game (or the player) changed it since
    Missing   // no file at that path
};

// The state of the file at rootPrefix + the entry's path. An "added" entry has no original
// content: it is Patched, Foreign or Missing; one without a recorded checksum is Patched
// whenever it exists. A backup that is missing or lies outside the
// root counts as no backup.
EntryState entryStateOf(const QString &rootPrefix, const QJsonObject &entry);

// The entry's backup as a cleaned path inside rootPrefix; empty when it names none there.
QString entryBackupPath(const QString &rootPrefix, const QJsonObject &entry);

// Two entries for one file, first and later in record order: the later one's content, the first
// one's action and backup (whether the game had a file there before the patch, and its copy).
QJsonObject mergedEntry(const QJsonObject &first, const QJsonObject &later);

// Whether the file holds exactly the content the entry recorded (size and SHA-256).
bool fileMatchesRecord(const QString &path, const QJsonObject &entry);

// The lower-case name of a state, as verify prints it.
QString entryStateName(EntryState state);

// One game file as a record describes it: its last entry tells what the patch last wrote, and
// the first backup any of its entries names is the game's own copy (two spellings of one path
// are one file). full is the cleaned path under the root.
struct RecordedFile
{
    QJsonObject entry;
    QString full;
};
QList<RecordedFile> recordedFiles(const QJsonArray &files, const QString &rootPrefix);
