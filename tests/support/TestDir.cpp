/*
 * Lays out, reads back and compares small file trees below a temporary folder, with paths given
 * relative to it. Creating a file makes its parent folders first and aborts the test program if
 * the file cannot be opened. Snapshots work on any folder, so a tree can be captured before and
 * after an operation and compared as a map.
 */
#include "TestDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

TestDir::TestDir() = default;

QString TestDir::createFile(const QString &rel, const QByteArray &content) const
{
    const QString path = filePath(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create fixture %s", qPrintable(path));
    file.write(content);
    return path;
}

QString TestDir::createDir(const QString &rel) const
{
    const QString path = filePath(rel);
    QDir().mkpath(path);
    return path;
}

QByteArray TestDir::read(const QString &rel) const
{
    QFile file(filePath(rel));
    // A missing file and an empty one both give an empty array; exists() tells them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestDir::exists(const QString &rel) const
{
    return QFileInfo::exists(filePath(rel));
}

QMap<QString, QByteArray> TestDir::snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        if (QFileInfo(path).isDir()) {
            // The trailing slash keeps an empty folder distinct from an empty file: "a/" against
            // "a".
            files.insert(rel + QLatin1Char('/'), QByteArray());
            continue;
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(rel, file.readAll());
    }
    return files;
}

bool TestDir::permissionsBypassed()
{
    TestDir dir;
    const QString path = dir.createFile(QStringLiteral("probe"), "x");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QFile file(path);
    // The owner may only read the probe, so this open succeeds only where permissions are not
    // enforced.
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}
