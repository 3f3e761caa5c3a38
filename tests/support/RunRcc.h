#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the Qt resource compiler rcc in workingDir with arguments (a binary bundle; names
// relative to workingDir: under Wine the compiler is the build host's, which reads no drive
// path). True when it exited with 0.
inline bool runRcc(const QString &rcc, const QString &workingDir, QStringList arguments)
{
#ifdef Q_OS_WIN
    // The host's rcc compresses with zstd, which the Windows Qt does not read.
    arguments.prepend(QStringLiteral("--no-zstd"));
#endif
    arguments.prepend(QStringLiteral("--binary"));
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(rcc, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
