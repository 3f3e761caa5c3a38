/*
 * Runs one installation from a carrier file and turns its outcome into signals. exportGameData
 * finds the embedded data, locks and checks the target folder, then passes the device holding the
 * entries to installEntries, which leaves the work to InstallRun and keeps the entries it returns.
 * Those entries are what writeManifest records afterwards, so it has to come second.
 */
#include "StartInstall.h"

#include "EntryPath.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "InstallRecord.h"
#include "InstallRun.h"
#include "Journal.h"
#include "Manifest.h"
#include "PackageFormat.h"
#include "PatchPlacement.h"
#include "platform/GameFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

StartInstall::StartInstall(QObject *parent)
    : StartInstall(InstallSettings(), parent)
{
}

StartInstall::StartInstall(const InstallSettings &settings, QObject *parent)
    : QObject(parent)
    , settings(settings)
{
}

StartInstall::~StartInstall() = default;

void StartInstall::emitProgressNow(int value)
{
    if (!progressClock.isValid())
        progressClock.start();
    // Recorded here too, so that reportProgress measures its 30 ms from this value and does not
    // repeat it.
    lastProgress = value;
    lastProgressAt = progressClock.elapsed();
    emit progressUpdated(value);
}

void StartInstall::reportProgress(int value)
{
    if (!progressClock.isValid())
        progressClock.start();
    if (value == lastProgress)
        return;
    // A value that comes too soon is dropped, not queued: with 41 sent at 100 ms, 42 is lost at
    // 120 ms but passes at 130 ms. Values that must arrive go through emitProgressNow.
    if (progressClock.elapsed() - lastProgressAt < 30)
        return;
    lastProgress = value;
    lastProgressAt = progressClock.elapsed();
    emit progressUpdated(value);
}

void StartInstall::exportGameData(const QString &exePath, const QString &filePath)
{
    QFile carrier(exePath);
    if (exePath.isEmpty() || !carrier.open(QIODevice::ReadOnly)) {
        emit errorOccurred(QStringLiteral("Lỗi khi cài đặt. Vui lòng chạy đúng file cài."));
        return;
    }
    const qint64 markerAt = PackageFormat::findMarker(carrier);
    if (markerAt < 0) {
        emit errorOccurred(QStringLiteral("Không tìm thấy dữ liệu game trong file."));
        return;
    }
    // From here on the carrier's position carries the state: past the marker line comes the flag,
    // and after it the entries when they are in the same file.
    carrier.seek(markerAt);
    PackageFormat::skipLine(carrier);
    emitProgressNow(1);

    const int flag = PackageFormat::readFlag(carrier);
    const QString root = QFileInfo(filePath).absolutePath();
    // Held to the end of the run, manifest included; a second run gives up before it touches
    // anything.
    GameFolderLock lock;
    if (!lock.tryLock(root, GameFolderLock::Exclusive)) {
        emit errorOccurred(settings.texts.installBusy);
        return;
    }
    // Checked again under the lock: the window and nyxpack check first, but the folder may
    // have changed since.
    if (const QString problem = installPlaceProblem(filePath, false, settings);
        !problem.isEmpty()) {
        emit errorOccurred(problem);
        return;
    }
    QDir().mkpath(root);

    bool ok = false;
    // A non-zero flag means the entries are in a side file next to exePath, read from its
    // beginning.
    if (flag != 0) {
        QFile side(QFileInfo(exePath).path() + QLatin1Char('/') +
                   QLatin1String(PackageFormat::SideFileName));
        if (!side.open(QIODevice::ReadOnly)) {
            emit errorOccurred(QStringLiteral("Không tìm thấy file 'Nyxor.nyx'!"));
            return;
        }
        ok = installEntries(&side, root, 1, 100);
    } else {
        ok = installEntries(&carrier, root, 1, 100);
    }
    if (!ok)
        return;
    if (settings.backupEnabled)
        writeManifest(root);
    emit installationFinished();
}

bool StartInstall::installEntries(QIODevice *device, const QString &root, int start, int end)
{
    // Values marked now bypass the throttle, so they cannot be dropped.
    InstallRun run(*device, root, settings, start, end, [this](int value, bool now) {
        if (now)
            emitProgressNow(value);
        else
            reportProgress(value);
    });
    InstallRun::Outcome outcome = run.run();
    // Taken before the error is looked at, so recordedEntries() also reflects a run that failed or
    // was cancelled.
    entries = std::move(outcome.entries);
    if (!outcome.error.isEmpty())
        emit errorOccurred(outcome.error);
    return outcome.finished;
}

void StartInstall::writeManifest(const QString &root)
{
    recordInstallRun(root, entries, settings);
}
