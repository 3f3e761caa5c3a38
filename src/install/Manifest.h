#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// The install manifest: what an install wrote and where the game's own copies are kept.

// The configured manifest path relative to the game folder.
QString manifestRelativePath();
// The configured backup folder relative to the game folder.
QString backupRelativeDir();
// The manifest's file entries by path; empty when it is missing or does not parse.
QMap<QString, QJsonObject> readManifestEntries(const QString &manifestPath);
