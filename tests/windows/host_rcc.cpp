// rcc for the Windows test executables under Wine: runs the build host's rcc (a Linux program,
// NYXOR_HOST_RCC) with this program's arguments, in this program's working folder, and exits
// with its exit code. Wine starts a Linux program from a Windows one but gives no handle to
// wait on, so the Linux side leaves its exit status in a file that this side waits for.
// Built as rcc.exe, it is what a Windows nyxpack finds on PATH.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString status =
        QStringLiteral(".host-rcc-status-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(status);
    // sh -c SCRIPT sh STATUS RCC ARGS...; only shell built-ins after rcc, whose PATH may be
    // Wine's. echo writes the whole line at once; the line end says it is complete.
    const QStringList shell =
        QStringList{QStringLiteral("-c"), QStringLiteral("s=$1; shift; \"$@\"; echo $? > \"$s\""),
                    QStringLiteral("sh"), status, QStringLiteral(NYXOR_HOST_RCC)} +
        QCoreApplication::arguments().mid(1);
    // Z: is Wine's drive for the Unix root; a bare "/bin/sh" would be looked up on the drive
    // of the working folder.
    if (!QProcess::startDetached(QStringLiteral("Z:/bin/sh"), shell, QDir::currentPath())) {
        std::fputs("host_rcc: cannot start Z:/bin/sh\n", stderr);
        return 127;
    }
    const QDeadlineTimer deadline(300000);
    while (!deadline.hasExpired()) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray line = file.readAll();
            if (line.endsWith('\n')) {
                file.close();
                QFile::remove(status);
                bool ok = false;
                const int code = line.trimmed().toInt(&ok);
                return ok ? code : 127;
            }
        }
        QThread::msleep(10);
    }
    std::fputs("host_rcc: the host's rcc did not finish\n", stderr);
    return 127;
}
