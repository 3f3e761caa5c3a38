/*
 * Finds the package in a carrier file and reads or builds the text lines around its records. The
 * calls share the device's position: after seeking to the marker, a reader skips its line, reads
 * the flag, then takes one header per record.
 */
#include "PackageFormat.h"

#include "Sha256.h"
#include "config/InstallSettings.h"

#include <nyxor/BuildSettings.h>

#include <QFile>
#include <QIODevice>

namespace PackageFormat {

// Two pieces, joined when the program starts: a string literal of its own is never next to
// the other's bytes (each ends in a NUL), and the join happens on the heap.
const QByteArray Marker = QByteArray("Corve").append("lith");

// The device is left past the block that held the match, so the caller must seek to the returned
// offset.
qint64 findMarker(QIODevice &device)
{
    const QByteArray &marker = Marker;
    QByteArray carry;
    while (!device.atEnd()) {
        const QByteArray block = device.read(SearchBlock);
        if (block.isEmpty())
            break;
        const QByteArray buffer = carry + block;
        const qsizetype i = buffer.indexOf(marker);
        // A marker at 4092 straddles the first two blocks: the second buffer is 8 + 4096 bytes, i
        // is 4, and 8192 - 4104 + 4 gives 4092.
        if (i >= 0)
            return device.pos() - buffer.size() + i;
        carry = buffer.right(MarkerLength - 1);
    }
    return -1;
}

bool fileHoldsMarker(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && findMarker(file) >= 0;
}

void skipLine(QIODevice &device)
{
    char chunk[SearchBlock];
    for (;;) {
        const qint64 start = device.pos();
        const qint64 n = device.read(chunk, sizeof(chunk));
        if (n <= 0)
            return;
        const void *nl = memchr(chunk, '\n', size_t(n));
        if (nl) {
            // The chunk may reach into the bytes after the line, so the position goes back to just
            // behind the line feed.
            device.seek(start + (static_cast<const char *>(nl) - chunk) + 1);
            return;
        }
    }
}

int readFlag(QIODevice &device)
{
    bool ok = false;
    const int flag = device.readLine().trimmed().toInt(&ok, 10);
    return ok ? flag : 0;
}

// Afterwards the device stands on the payload's first byte; an unreadable size counts as 0.
RecordHeader readRecordHeader(QIODevice &device)
{
    RecordHeader header;
    header.path = QString::fromUtf8(device.readLine()).trimmed();
    bool ok = false;
    header.size = device.readLine().trimmed().toLongLong(&ok, 10);
    if (!ok)
        header.size = 0;
    return header;
}

QByteArray packageKey(const QString &gameExecutable, const QString &gameVersion)
{
    QByteArray seed = gameExecutable.toUtf8();
    seed += '|';
    seed += gameVersion.toUtf8();
    // The salt is taken by its length, so a zero byte would not end it.
    seed += QByteArray(nyxor::build::kPackageSalt, 24);
    return Sha256::hash(seed);
}

QByteArray packageKey(const InstallSettings &settings)
{
    return packageKey(settings.gameExecutable, settings.gameVersion);
}

// The path must hold no line feed, which would end its line early.
QByteArray recordHeaderBytes(const QString &path, qint64 payloadSize)
{
    return path.toUtf8() + '\n' + QByteArray::number(payloadSize) + '\n';
}

} // namespace PackageFormat
