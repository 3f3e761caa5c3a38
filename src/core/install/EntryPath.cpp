/*
 * Turns path text from a package or manifest into cleaned destinations and decides which may be
 * written. entryPathRefusal checks the raw text first, then joins it to the root and tests the
 * result, because only cleaning shows where ".." leads. The prefix tests need the closing "/" that
 * rootPrefixOf adds: without it "/game2/x" would pass for "/game".
 */
#include "EntryPath.h"

#include "platform/FileReplace.h"

#include <QDir>

namespace {
QString withSlashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}
} // namespace

QString joinClean(const QString &root, const QString &rel)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(root) + QLatin1Char('/') + withSlashes(rel));
}

QString rootPrefixOf(const QString &root)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(root)) + QLatin1Char('/');
}

bool isRelativeEntryPath(const QString &path)
{
    const QString p = withSlashes(path);
    if (p.startsWith(QLatin1Char('/')))
        return false;
    // QDir takes "C:x" for a relative path outside Windows, so the drive form is tested here.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':'))
        return false;
    return QDir::isRelativePath(p);
}

bool isInsideRoot(const QString &rootPrefix, const QString &cleanedPath)
{
    return cleanedPath.startsWith(rootPrefix, Qt::CaseSensitive);
}

QString filePathKey(const QString &cleanedPath)
{
    return fileNameCaseSensitivity() == Qt::CaseSensitive ? cleanedPath
                                                          : cleanedPath.toCaseFolded();
}

bool isInsideFolder(const QString &folderPrefix, const QString &cleanedPath)
{
    return cleanedPath.startsWith(folderPrefix, fileNameCaseSensitivity());
}

QString entryPathRefusal(const QString &root, const QString &rootPrefix, const QString &path,
                         QString *target)
{
    // The system cuts a file name at its first NUL, so such a path would write another file
    // than the one checked here.
    if (path.contains(QChar(u'\0')))
        return QStringLiteral("Bảo mật: Phát hiện đường dẫn chứa ký tự NUL -> ") + path;
    if (!isRelativeEntryPath(path))
        return QStringLiteral("Bảo mật: Phát hiện đường dẫn tuyệt đối độc hại -> ") + path;
    const QString cleaned = joinClean(root, path);
    // Filled before the root test, so target may be used only when the returned message is empty.
    if (target)
        *target = cleaned;
    // With root "/g", "a/../../x" cleans to "/x" and is refused; "a/.." cleans to "/g", without
    // the final slash, and is refused too.
    if (!isInsideRoot(rootPrefix, cleaned))
        return QStringLiteral(
                   "Bảo mật: Phát hiện hành vi Path Traversal ghi đè ra ngoài hệ thống -> ") +
               path;
    return QString();
}

QString damagedEntryMessage(const QString &path)
{
    return QStringLiteral("Dữ liệu của file bị hỏng, không giải nén được: ") + path;
}
