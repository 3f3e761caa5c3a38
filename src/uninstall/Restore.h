#pragma once

#include <QString>

// The manifest path of a game folder; empty for an empty folder.
QString installManifestPath(const QString &gameFolder);

// Whether the game folder holds what an install recorded (its manifest, or the journal of an
// install that was stopped before it could write one).
bool hasInstallRecord(const QString &gameFolder);

// True when every listed file inside the game folder that exists can be opened for writing;
// otherwise blocked names the first one as the manifest writes it (or the manifest setting
// when the manifest itself cannot be opened).
bool checkManifestFilesWritable(const QString &gameFolder, QString *blocked = nullptr);

// Undoes an install from its manifest. Stops at the first file it cannot handle, with error
// set; running it again continues where it stopped.
bool restoreFromManifest(const QString &gameFolder, QString *error = nullptr);
