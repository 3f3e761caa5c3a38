#include "DiskCase.h"

#include <QDir>
#include <QDirIterator>

// Names are compared in their Unicode case-folded form. Windows compares through its own
// upper-case table, which differs from folding for a handful of letters no game folder uses
// (the Kelvin sign, for one); on Windows itself nothing is folded here.

namespace {
const QLatin1Char kSlash('/');

QString childOf(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + kSlash + name;
}
} // namespace

DiskCase::DiskCase(const QString &root, Qt::CaseSensitivity names)
    : m_rootPrefix(QDir::cleanPath(QDir::fromNativeSeparators(root)))
    , m_matchCase(names == Qt::CaseSensitive)
{
    if (!m_rootPrefix.endsWith(kSlash))
        m_rootPrefix += kSlash;
}

DiskCase::Listing &DiskCase::listing(const QString &folder)
{
    auto it = m_folders.find(folder);
    if (it != m_folders.end())
        return it.value();
    // System takes in symbolic links whose target is missing: they are names all the same.
    Listing names;
    QDirIterator dir(m_rootPrefix + folder,
                     QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (dir.hasNext()) {
        dir.next();
        const QString name = dir.fileName();
        names[name.toCaseFolded()].append(name);
    }
    ++m_listings;
    return m_folders.insert(folder, names).value();
}

QString DiskCase::resolve(const QString &relative, bool *ambiguous)
{
    if (ambiguous)
        *ambiguous = false;
    if (!m_matchCase || relative.isEmpty())
        return relative;

    const QStringList parts = relative.split(kSlash);
    QString resolved;
    int i = 0;
    for (; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QStringList &spelt = listing(resolved).value(part.toCaseFolded());
        QString name;
        if (spelt.contains(part)) {
            name = part;
        } else if (spelt.size() == 1) {
            name = spelt.first();
        } else if (spelt.size() > 1) {
            if (ambiguous)
                *ambiguous = true;
            return QString();
        } else {
            break; // not on disk: neither is anything below it
        }
        resolved = childOf(resolved, name);
    }
    for (; i < parts.size(); ++i)
        resolved = childOf(resolved, parts.at(i));
    return resolved;
}

void DiskCase::noteCreated(const QString &relative)
{
    if (!m_matchCase || relative.isEmpty())
        return;
    // Every folder on the way is read now, before the run creates anything in it (an entry
    // read ahead of the writes may be resolved first), and then kept up to date by name.
    QString folder;
    for (const QString &part : relative.split(kSlash)) {
        QStringList &spelt = listing(folder)[part.toCaseFolded()];
        if (!spelt.contains(part))
            spelt.append(part);
        folder = childOf(folder, part);
    }
}

QString diskCaseAmbiguousMessage(const QString &relative)
{
    return QStringLiteral("Game có hai file hoặc thư mục chỉ khác nhau chữ hoa/thường, không biết "
                          "ghi vào cái nào: ") +
           relative;
}
