/*
 * Lays out, records and compares folder trees for the fuzz targets, and ends the run when a check
 * does not hold. A target writes its files under a Sandbox with writeFile, takes a snapshot before
 * and after the code it tests, and hands both to firstDifference, where an empty answer means
 * nothing changed. Set-up errors go through the same fail as broken checks, so a sandbox that
 * could not be built never passes for a good run.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {
// Qt's warnings (a file name with a NUL in it, say) are expected for hostile input; printed
// for every input they would only slow the run down.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}
// The comma expression installs the handler as a side effect of initialising the constant, so no
// target has to call anything.
const bool g_quiet = (qInstallMessageHandler(dropMessage), true);
} // namespace

namespace fuzz {

void fail(const char *check, const QString &detail)
{
    std::fprintf(stderr, "fuzz check failed: %s\n  %s\n", check, detail.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

Tree snapshot(const QString &folder, const QString &skip)
{
    Tree tree;
    const QDir base(folder);
    // The added slash keeps the match to whole names: skipping "a/b" drops "a/b/x" but keeps
    // "a/bc".
    const QString skipped = skip.isEmpty() ? QString() : skip + QLatin1Char('/');
    QDirIterator it(folder,
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        if (!skipped.isEmpty() && (rel == skip || rel.startsWith(skipped)))
            continue;
        const QFileInfo info(path);
        // A link to a folder falls through and gets a key without the slash, so swapping a folder
        // for a link shows as a difference.
        if (info.isDir() && !info.isSymLink()) {
            tree.insert(rel + QLatin1Char('/'), QByteArray());
            continue;
        }
        QFile file(path);
        // An unreadable file keeps its key with a marker as content, so it does not look removed.
        tree.insert(rel, file.open(QIODevice::ReadOnly) ? file.readAll()
                                                        : QByteArrayLiteral("<unreadable>"));
    }
    return tree;
}

QString firstDifference(const Tree &before, const Tree &after)
{
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const auto now = after.constFind(it.key());
        if (now == after.constEnd())
            return QStringLiteral("removed: ") + it.key();
        if (now.value() != it.value())
            return QStringLiteral("changed: ") + it.key();
    }
    // Shared paths were already compared above, so only new keys are left to find.
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()))
            return QStringLiteral("added: ") + it.key();
    }
    return QString();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        fail("writeFile", QStringLiteral("cannot lay out the sandbox at ") + path);
}

Sandbox::Sandbox()
    : m_dir(QDir::tempPath() + QStringLiteral("/nyxor-fuzz-XXXXXX"))
{
    if (!m_dir.isValid())
        fail("Sandbox", QStringLiteral("cannot create a temporary folder: ") + m_dir.errorString());
}

QString Sandbox::path(const QString &rel) const
{
    return rel.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + rel;
}

} // namespace fuzz
