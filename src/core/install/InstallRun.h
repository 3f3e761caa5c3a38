#pragma once

#include <QJsonArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
struct InstallSettings;

// One install run: reads entry records from a device's position to its end into a game
// folder, with backups, journal and manifest as the settings' record switch asks. The worker
// (StartInstall) drives it and turns its outcome into signals; nothing here knows of them.
class InstallRun
{
public:
    // Progress between start and end; now says it must be shown at once (the run's end).
    using Progress = std::function<void(int value, bool now)>;

    struct Outcome
    {
        bool finished = false; // the stream was consumed
        QString error;         // why not; empty when stopped on request
        QJsonArray entries;    // recorded by the run, with the earlier ones carried over
    };

    InstallRun(QIODevice &device, const QString &root, const InstallSettings &settings, int start,
               int end, Progress progress);
    ~InstallRun();
    InstallRun(const InstallRun &) = delete;
    InstallRun &operator=(const InstallRun &) = delete;

    Outcome run();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
