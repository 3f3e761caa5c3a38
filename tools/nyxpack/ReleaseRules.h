#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// What pack, seal, unseal and check hold a maker's files to, in one place so that every
// command says the same about the same mistake.

// Why the installer could not write rel (a package path) as named; empty when it can. The
// patch folder (patchFolderName()) may hold no file of the package.
QString entryPathProblem(const QString &rel, const QString &patchFolder);

// Whether path (which need not exist yet) lies inside folder, compared by their real paths,
// so that a link or another spelling of the folder does not hide it.
bool liesInsideFolder(const QString &path, const QString &folder);

// Why a Windows file system cannot hold rel as named (a reserved device name such as CON or
// COM1 with any extension, a character Windows refuses, a name ending in a dot or a space);
// empty when every folder and file name of it is fine. The players are on Windows.
QString windowsNameProblem(const QString &rel);

// The known name nearest to name when it is near enough to be a slip of the keyboard or of
// the letter case; empty when none is.
QString nearestName(const QString &name, const QStringList &known);

// Why payload, just unsealed, is not what its magic promises (a resource bundle for NYX1, a
// configuration for NYX2); empty when it is.
QString sealedPayloadProblem(const QByteArray &payload, const char *magic);
// Whether the problem above says the payload is no readable content at all, which is what a
// file sealed with another build's key gives.
bool looksLikeOtherKey(const QByteArray &payload, const char *magic);

// One record of a package as read back.
struct ScannedRecord
{
    QString path;
    qint64 size = 0;      // of the decoded content
    bool decoded = false; // the payload decoded whole with the key
};
// Reads the records of device from its position to its end, decoding each with key, and hands
// each to take. False when the records end inside one (a cut or damaged package).
bool scanRecords(QIODevice &device, const QByteArray &key,
                 const std::function<void(const ScannedRecord &)> &take);
// What it means when no record of a package decodes with the configuration's key.
QString otherPackageKeyMessage();
