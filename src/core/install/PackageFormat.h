#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
struct InstallSettings;

// The package stream inside a carrier file: leading bytes, the marker line, the flag line, then
// (flag 0) the entry records inline or (any other flag) the records in a side file.
namespace PackageFormat {

// The 9 marker bytes "Corvelith". Assembled at run time, so they never stand in the program's
// own file: a self-carrying installer is this program with a package appended, and a copy in
// its code would be found before the package.
extern const QByteArray Marker;
inline constexpr qsizetype MarkerLength = 9;
inline constexpr char SideFileName[] = "Nyxor.nyx";
inline constexpr qsizetype SearchBlock = 4096;

// Offset of the first marker, searched in 4096-byte blocks with an 8-byte carry-over so the
// memory used stays constant whatever the carrier's size; -1 when there is none.
qint64 findMarker(QIODevice &device);
// Whether the file at path holds the marker (searched as findMarker does).
bool fileHoldsMarker(const QString &path);
// Skips the rest of the current line, in bounded chunks; stops at the end of the device.
void skipLine(QIODevice &device);
// Reads the flag line; anything that is not a 32-bit decimal integer reads as 0.
int readFlag(QIODevice &device);

struct RecordHeader
{
    QString path; // as read, white space stripped
    qint64 size = 0;
};
RecordHeader readRecordHeader(QIODevice &device);

// SHA-256 of GameExecutable + "|" + GameVersion + the build's package salt.
QByteArray packageKey(const QString &gameExecutable, const QString &gameVersion);
// The same from the settings' game executable and version.
QByteArray packageKey(const InstallSettings &settings);

// The header lines of one record.
QByteArray recordHeaderBytes(const QString &path, qint64 payloadSize);

} // namespace PackageFormat
