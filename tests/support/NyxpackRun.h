#pragma once

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// nyxpack run as a process, as a patch maker runs it: its exit status and both outputs.
struct NyxpackRun
{
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes; // as written, for the byte-exact checks
    QByteArray errBytes;

    // For failure messages.
    QByteArray describe() const
    {
        return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
            .arg(exitCode)
            .arg(out, err)
            .toUtf8();
    }
    // The stdout lines that match pattern, as capture keyGroup -> capture valueGroup.
    QMap<QString, QString> lines(const QRegularExpression &pattern, int keyGroup,
                                 int valueGroup) const
    {
        QMap<QString, QString> found;
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                found.insert(match.captured(keyGroup), match.captured(valueGroup));
        }
        return found;
    }
};

// The environment nyxpack runs in: UTF-8 output, and in a target that defines
// NYXOR_HOST_TOOLS_DIR (the Windows build, whose SDK has no rcc.exe) that folder on PATH, for
// the bridge to the host's rcc.
inline void setNyxpackEnvironment(QProcess &process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
#ifdef NYXOR_HOST_TOOLS_DIR
    env.insert(QStringLiteral("PATH"),
               QDir::toNativeSeparators(QStringLiteral(NYXOR_HOST_TOOLS_DIR)) + QLatin1Char(';') +
                   env.value(QStringLiteral("PATH")));
#endif
    process.setProcessEnvironment(env);
}

// Runs the nyxpack that CTest names in NYXPACK.
inline NyxpackRun runNyxpack(const QStringList &args, const QString &workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    setNyxpackEnvironment(process);
    process.start(qEnvironmentVariable("NYXPACK"), args);
    NyxpackRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("nyxpack did not finish normally: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.outBytes = process.readAllStandardOutput();
    run.errBytes = process.readAllStandardError();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(run.errBytes);
    return run;
}
