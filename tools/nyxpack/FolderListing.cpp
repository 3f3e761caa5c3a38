#include "FolderListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace cli {

std::vector<ListedFile> listFilesUnder(const QString &dir)
{
    // The listing's file information carries the size: no file is looked up again by name.
    std::vector<ListedFile> files;
    const QDir root(dir);
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        files.push_back({root.relativeFilePath(info.filePath()), info.size()});
    }
    std::sort(files.begin(), files.end(),
              [](const ListedFile &a, const ListedFile &b) { return a.rel < b.rel; });
    return files;
}

} // namespace cli
