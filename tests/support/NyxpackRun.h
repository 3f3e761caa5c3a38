#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// nyxpack run as a process, as a patch maker runs it: its exit status and both outputs.
struct NyxpackRun
{
    int exitCode = -1;
    QString out;
    QString err;

    // For failure messages.
    QByteArray describe() const
    {
        return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
            .arg(exitCode)
            .arg(out, err)
            .toUtf8();
    }
};

// Runs the nyxpack that CTest names in NYXPACK. A target that defines NYXOR_HOST_TOOLS_DIR
// (the Windows build) gets that folder on nyxpack's PATH, for the bridge to the host's rcc.
inline NyxpackRun runNyxpack(const QStringList &args, const QString &workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
#ifdef NYXOR_HOST_TOOLS_DIR
    env.insert(QStringLiteral("PATH"),
               QDir::toNativeSeparators(QStringLiteral(NYXOR_HOST_TOOLS_DIR)) + QLatin1Char(';') +
                   env.value(QStringLiteral("PATH")));
#endif
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("NYXPACK"), args);
    NyxpackRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("nyxpack did not finish normally: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
