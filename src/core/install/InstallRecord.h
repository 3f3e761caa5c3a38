#pragma once

#include <QJsonArray>
#include <QString>

struct InstallSettings;

// What an install left on record for a game folder: its manifest, with the journal of a run
// that was stopped folded in. Built on the manifest file (Manifest.h) and the journal
// (Journal.h), which know nothing of each other.

// Folds a journal left beside the game folder's manifest into the manifest (written
// atomically and synced), then removes it with the temporaries of the interrupted run. True
// when no journal is left; false when it must stay (the manifest does not parse or cannot be
// written), in which case readers merge it themselves.
bool foldInstallJournal(const QString &gameFolder, const InstallSettings &settings);

// The end of an install run: files (nothing when empty) written as the manifest of root, then
// the run's journal and temporaries removed once the manifest is on the disk. When the
// manifest cannot be written the journal stays, to be folded the next time it is read.
void recordInstallRun(const QString &root, const QJsonArray &files,
                      const InstallSettings &settings);

// The manifest as uninstall sees it: the file entries, with a journal that could not be
// folded merged in. opened is false when neither manifest nor journal could be read; damaged
// when the manifest does not parse as an object.
struct InstallRecord
{
    bool opened = false;
    bool damaged = false;
    QJsonArray files;
    QString steamBuildId; // the game's Steam build when it was installed; empty when unknown
};
InstallRecord readInstallRecord(const QString &root, const InstallSettings &settings);
