#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder with helpers to lay out small fixtures in it.
class TestDir
{
public:
    TestDir();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &rel) const { return m_dir.filePath(rel); }

    // Writes content to rel, creating folders; returns the absolute path.
    QString createFile(const QString &rel, const QByteArray &content = QByteArray()) const;
    QString createDir(const QString &rel) const;
    QByteArray read(const QString &rel) const;
    bool exists(const QString &rel) const;

    // Every file under the folder as relative path -> content, for whole-tree comparisons.
    static QMap<QString, QByteArray> snapshot(const QString &folder);

    // Whether this process can write through a file's permissions (root can), so a test that
    // needs a refused write knows to use something stronger than permissions.
    static bool permissionsBypassed();

private:
    QTemporaryDir m_dir;
};
