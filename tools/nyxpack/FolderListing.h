#pragma once

#include <QString>

#include <vector>

namespace cli {

// One file under a folder, as the listing found it (its size read once, there).
struct ListedFile
{
    QString rel; // relative to the folder, with '/'
    qint64 size = 0;
};

// Every file under dir, hidden ones and those in sub-folders too, sorted by relative path.
std::vector<ListedFile> listFilesUnder(const QString &dir);

} // namespace cli
