/*
 * Judges paths, sealed payloads and package records, and words the reason when one fails. The
 * functions whose names end in Problem return an empty string when nothing is wrong.
 * entryPathProblem() ends with the Windows naming rules, and sealedPayloadProblem() asks
 * looksLikeOtherKey() about the first bytes before it parses anything. scanRecords() decodes
 * records one after another and hands each result to its caller.
 */
#include "ReleaseRules.h"

#include "config/ConfigStore.h"
#include "config/ResourceLayout.h"
#include "config/SealedFile.h"
#include "install/EntryPath.h"
#include "install/PackageFormat.h"
#include "install/PayloadCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

// The rules run in turn and the first one broken gives the reason. rel is relative to the packed
// folder, with '/' between its parts.
QString entryPathProblem(const QString &rel, const QString &patchFolder)
{
    if (rel.contains(QLatin1Char('\n')) || rel.contains(QLatin1Char('\r')))
        return QStringLiteral("a line break in the name cannot be stored");
    if (rel.trimmed() != rel)
        return QStringLiteral("white space at the start or end of the path would be stripped");
    if (rel.contains(QLatin1Char('\\')))
        return QStringLiteral("a backslash is read as a folder separator");
    if (!isRelativeEntryPath(rel))
        return QStringLiteral("the installer reads this as an absolute path");
    // Catches ".." parts that climb out, which only show once the path is joined to a root.
    const QString prefix = rootPrefixOf(QStringLiteral("/root"));
    if (!isInsideRoot(prefix, joinClean(QStringLiteral("/root"), rel)))
        return QStringLiteral("the path leaves the game folder");
    // The slash in the prefix test keeps similar names apart: for a patch folder "nyxor",
    // "NYXOR/a" is refused and "nyxor2/a" passes.
    if (!patchFolder.isEmpty()
        // Any letter case: on the players' file systems NYXOR/ is the same folder.
        && (rel.compare(patchFolder, Qt::CaseInsensitive) == 0 ||
            rel.startsWith(patchFolder + QLatin1Char('/'), Qt::CaseInsensitive)))
        return QStringLiteral("%1/ holds the manifest and backups and is removed on uninstall")
            .arg(patchFolder);
    return windowsNameProblem(rel);
}

namespace {

// The real path of path; for one that does not exist yet, of its nearest existing folder with
// the rest of the path after it.
QString realPathOf(const QString &path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // Climbs until something exists, at the latest the root. For /tmp/new/out.bin with only /tmp
    // present, rest becomes "new", "out.bin"; prepending keeps that order.
    while (!info.exists() && !info.isRoot()) {
        rest.prepend(info.fileName());
        info = QFileInfo(info.absolutePath());
    }
    // Resolves symbolic links. It is empty when the path does not exist, hence the fallback.
    QString real = info.canonicalFilePath();
    if (real.isEmpty())
        real = info.absoluteFilePath();
    for (const QString &part : std::as_const(rest))
        real += QLatin1Char('/') + part;
    return QDir::cleanPath(real);
}

} // namespace

bool liesInsideFolder(const QString &path, const QString &folder)
{
    // Both sides are resolved, so a link leading into the folder is recognised although its text
    // looks unrelated.
    return isInsideFolder(rootPrefixOf(realPathOf(folder)), realPathOf(path));
}

QString windowsNameProblem(const QString &rel)
{
    static const QStringList devices = [] {
        QStringList names = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                             QStringLiteral("NUL")};
        // Windows takes the superscript digits for these ports too.
        const QString digits = QStringLiteral("123456789\u00b9\u00b2\u00b3");
        // Nine plain and three superscript digits give 24 port names beside the four above.
        for (const QChar digit : digits)
            names << QStringLiteral("COM") + digit << QStringLiteral("LPT") + digit;
        return names;
    }();
    for (const QString &name : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // These are steps in the path, not names, and would otherwise trip the rule on a trailing
        // dot.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        for (const QChar c : name) {
            if (c.unicode() < 0x20)
                return QStringLiteral("\"%1\": Windows allows no control character in a name")
                    .arg(name);
            if (QStringLiteral("<>:\"|?*").contains(c))
                return QStringLiteral("\"%1\": Windows allows no %2 in a name").arg(name, c);
        }
        if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
            return QStringLiteral("\"%1\": Windows drops a dot or space at the end of a name")
                .arg(name);
        // The device is what comes before the first dot, with any extension after it.
        const QString stem = name.section(QLatin1Char('.'), 0, 0);
        // "aux.tar.gz" has the stem "aux" and is refused, while "auxiliary.txt" passes. Trimming
        // the stem also catches "NUL .txt".
        for (const QString &device : devices) {
            if (stem.trimmed().compare(device, Qt::CaseInsensitive) == 0)
                return QStringLiteral("\"%1\": %2 is a device name on Windows, with any "
                                      "extension")
                    .arg(name, device);
        }
    }
    return QString();
}

namespace {

// Restricted Damerau-Levenshtein distance: a swap of two neighbours counts as one slip.
int editDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    // Against an empty string, i characters cost i deletions; the first row does the same for
    // insertions.
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            // The cheapest of a deletion, an insertion, and a replacement that is free for equal
            // characters.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "lgoo" against "logo" costs 1 through this swap instead of 2 replacements.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

} // namespace

// Returns an empty string when no candidate is near enough, and also when name itself is in the
// list.
QString nearestName(const QString &name, const QStringList &known)
{
    // Letter case is compared apart: "enablebackup" is as near as a name can be.
    const QString folded = name.toCaseFolded();
    // One slip per five characters, held between 1 and 3: a name of 4 allows 1, of 12 allows 2, of
    // 20 allows 3.
    const int allowed = int(qBound(qsizetype(1), name.size() / 5, qsizetype(3)));
    QString best;
    // Starting one above the limit lets a distance equal to it still win. The strict comparison
    // below gives a tie to the earlier candidate.
    int bestDistance = allowed + 1;
    for (const QString &candidate : known) {
        if (candidate == name)
            return QString();
        const int distance = editDistance(folded, candidate.toCaseFolded());
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Expects the payload after unsealing. This is a judgement by appearance; an empty payload gives
// false and is left to the caller.
bool looksLikeOtherKey(const QByteArray &payload, const char *magic)
{
    if (payload.isEmpty())
        return false;
    if (qstrcmp(magic, SealedMagic::Assets) == 0) {
        // Every bundle rcc writes starts with these four bytes.
        return !payload.startsWith("qres");
    }
    // A configuration is text: another key gives bytes that are not UTF-8, or do not start
    // the way a JSON document does.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding runs on the conversion to QString, so it must happen before hasError() is
    // asked.
    const QString text = decoder(payload);
    if (decoder.hasError())
        return true;
    const QString start = text.trimmed();
    // Text of white space alone does not count as a sign of another key.
    return !start.isEmpty() && start.front() != QLatin1Char('{') &&
           start.front() != QLatin1Char('[') && start.front() != QChar(0xfeff);
}

QString sealedPayloadProblem(const QByteArray &payload, const char *magic)
{
    if (payload.isEmpty())
        return QStringLiteral("it is empty");
    if (looksLikeOtherKey(payload, magic))
        return qstrcmp(magic, SealedMagic::Assets) == 0
                   ? QStringLiteral("it does not unseal to a resource bundle: sealed with "
                                    "another build's key (NYXOR_SEALED_KEY_TABLE or "
                                    "NYXOR_SEALED_KEY_MASK), or not made by nyxpack assets")
                   : QStringLiteral(
                         "it does not unseal to JSON text: sealed with another "
                         "build's key (NYXOR_SEALED_KEY_TABLE or NYXOR_SEALED_KEY_MASK)");
    if (qstrcmp(magic, SealedMagic::Assets) == 0) {
        // The map is thrown away; only whether the bundle can be mapped matters.
        ResourceMap map;
        if (!mapResourceBundle(
                payload.constData(), payload.size(), [](qint64) { return true; }, &map))
            return QStringLiteral("it unseals to a damaged resource bundle");
        return QString();
    }
    const QString problem = configDocumentProblem(payload);
    return problem.isEmpty() ? QString()
                             : QStringLiteral("its JSON is not a configuration: ") + problem;
}

// Expects the device to stand at the first record. True means that the records ended exactly at
// the end of the device; false means a size that cannot be right or a failed read.
bool scanRecords(QIODevice &device, const QByteArray &key,
                 const std::function<void(const ScannedRecord &)> &take)
{
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (!device.atEnd()) {
        const PackageFormat::RecordHeader header = PackageFormat::readRecordHeader(device);
        // Checked before any payload is read, so a cut-off record ends the scan without reaching
        // take().
        if (header.size < 1 || device.size() - device.pos() < header.size)
            return false;
        ScannedRecord record;
        record.path = header.path;
        // Decoded bytes are counted and dropped, so record.size becomes the unpacked size, unlike
        // header.size, and a large entry is not held in memory.
        PayloadDecoder decoder(key, [&record](const char *, qsizetype n) {
            record.size += n;
            return true;
        });
        bool readOk = true;
        for (qint64 left = header.size; left > 0;) {
            const qint64 n = device.read(chunk.data(), qMin(left, qint64(chunk.size())));
            if (n <= 0) {
                readOk = false;
                break;
            }
            left -= n;
            decoder.feed(chunk.data(), n);
        }
        // finish() is asked only when the whole payload was read. After a read error the record is
        // still handed over as undecoded, and then the scan stops, as the start of the next record
        // is unknown.
        record.decoded = readOk && decoder.finish();
        take(record);
        if (!readOk)
            return false;
    }
    return true;
}

QString otherPackageKeyMessage()
{
    return QStringLiteral("no entry decodes with this configuration's key: the package was made "
                          "for another \"GameExecutable\" or \"GameVersion\", or by a nyxpack "
                          "built with another NYXOR_PACKAGE_SALT");
}
