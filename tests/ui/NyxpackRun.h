#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs the built nyxpack (NYXPACK in the environment) and returns its exit code, -1 when it
// does not start or crashes.
inline int runNyxpack(const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef NYXOR_HOST_TOOLS_DIR
    // The Windows SDK has no rcc.exe: nyxpack finds the bridge to the host's rcc on PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"),
               QDir::toNativeSeparators(QStringLiteral(NYXOR_HOST_TOOLS_DIR)) + QLatin1Char(';') +
                   env.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(env);
#endif
    process.start(QString::fromLocal8Bit(qgetenv("NYXPACK")), args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
