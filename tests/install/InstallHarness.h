/*
 * Gives install tests a synchronous run of the worker and helpers to check its output. A test
 * packs files under testKey(), passes the carrier to runInstall() with settings built from
 * kTestConfig, and inspects the returned record. It then compares the manifest, loaded by
 * readJson(), with hashes from sha256Hex().
 */
#pragma once

#include "PackageFixture.h"
#include "TestDir.h"
#include "install/PackageFormat.h"
#include "install/StartInstall.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>

// Runs one install the way the window does, but on the test's thread, and records what the
// worker reported.
struct WorkerRun
{
    bool finished = false;
    QStringList errors;
    QList<int> progress;
    // Milliseconds since just before the signals were connected, index for index with progress.
    QList<qint64> progressAt;

    // Empty when no error was reported, since value(0) tolerates an empty list.
    QString error() const { return errors.value(0); }
};

inline WorkerRun runInstall(const QString &carrier, const QString &gameExe,
                            const InstallSettings &settings)
{
    WorkerRun run;
    StartInstall worker(settings);
    QElapsedTimer clock;
    clock.start();
    // Emitted on this thread, the signals call the lambdas directly, so run is filled before
    // exportGameData() returns.
    QObject::connect(&worker, &StartInstall::installationFinished, &worker,
                     [&run] { run.finished = true; });
    QObject::connect(&worker, &StartInstall::errorOccurred, &worker,
                     [&run](const QString &message) { run.errors.append(message); });
    QObject::connect(&worker, &StartInstall::progressUpdated, &worker, [&](int value) {
        run.progress.append(value);
        run.progressAt.append(clock.elapsed());
    });
    worker.exportGameData(carrier, gameExe);
    return run;
}

inline const QByteArray kTestConfig = R"({
    "constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0", "PatchVersion": "2.1"},
    "general": {"EnableBackup": true}
})";

inline QByteArray testKey()
{
    // Must match GameExecutable and GameVersion in kTestConfig.
    return PackageFormat::packageKey(QStringLiteral("Game.exe"), QStringLiteral("1.0"));
}

inline QJsonObject readJson(const QString &path)
{
    // A missing or malformed file yields an empty object.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    // Fills whole 32-bit words, so size must be a multiple of 4: 700 bytes take 175 words.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

inline QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
