#pragma once

#include "config/InstallSettings.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class QIODevice;

// The install worker. Lives on an install thread of its own; reports only through its queued
// signals, so the window and nyxpack drive it the same way. It installs with the settings it
// was made with (those of an empty configuration when given none).
class StartInstall : public QObject
{
    Q_OBJECT

public:
    explicit StartInstall(QObject *parent = nullptr);
    explicit StartInstall(const InstallSettings &settings, QObject *parent = nullptr);
    ~StartInstall() override;

    // Reads entry records from the device's position to its end into root. True when the
    // stream was consumed; false after an error (reported through errorOccurred) or a
    // cancellation (reported by nothing).
    bool installEntries(QIODevice *device, const QString &root, int start, int end);
    // Emits progressUpdated at most every 30 ms and never twice with the same value.
    void reportProgress(int value);
    // Copies the game file at root/path into the settings' backup folder; recorded gets the
    // backup's path relative to root.
    bool backupOriginal(const QString &root, const QString &path, QString *recorded = nullptr);
    // Writes the recorded entries as the install manifest under root (nothing when empty),
    // then removes the run's journal once the manifest is on the disk.
    void writeManifest(const QString &root);

    // The entries recorded by this run (and carried over from the previous manifest).
    const QJsonArray &recordedEntries() const { return entries; }

signals:
    void progressUpdated(int percentage);
    void installationFinished();
    void errorOccurred(const QString &message);
    void logUpdated(const QString &message);

public slots:
    void exportGameData(const QString &exePath, const QString &filePath);

private:
    void emitProgressNow(int value);

    const InstallSettings settings; // a copy: the worker reads it on its own thread
    QJsonArray entries;
    int lastProgress = -1;
    qint64 lastProgressAt = 0;
    QElapsedTimer progressClock;
};
