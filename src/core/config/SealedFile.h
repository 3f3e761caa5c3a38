#pragma once

#include "Rc4.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Sealed files: a 4-byte ASCII magic followed by the payload, RC4-encrypted with the
// sealed-file key. No length, no checksum: a wrong key shows up as garbage to the consumer.

namespace SealedMagic {
inline constexpr char Assets[] = "NYX1"; // Resource.nyx: a binary Qt resource bundle
inline constexpr char Config[] = "NYX2"; // config.nyx: UTF-8 JSON
} // namespace SealedMagic

// Builds the 32-byte key from the build's table and mask: key[i] = table[i] XOR mask.
QByteArray buildSealedKey();
// The process-wide key, built once during static initialisation.
const QByteArray &sealedKey();

// Reads path whole into out. Fails when the file cannot be opened read-only.
bool readWholeFile(const QString &path, QByteArray &out);
// Checks the magic (byte-exact), drops it and decrypts the rest in place.
bool unsealInPlace(QByteArray &bytes, const char *magic, const QByteArray &key = sealedKey());

// Reads a sealed file's payload into memory the caller owns, decrypting it a piece at a time
// as it arrives (touched once, while the read has left it in the cache), as far as asked for:
// the rest can be read later, from any one thread at a time.
class SealedFileReader
{
public:
    // Opens path and checks its magic; false when it cannot be opened or read, or is shorter
    // than the magic or does not start with it.
    bool open(const QString &path, const char *magic, const QByteArray &key = sealedKey());
    // The payload's size, from the file's size when it was opened.
    qint64 payloadSize() const { return m_size; }
    // Where the payload goes: payloadSize() bytes that stay valid while this reader reads.
    void setDestination(char *destination) { m_out = destination; }
    // Reads and decrypts the payload up to end (at most its size). False on a read error; a
    // file that became shorter meanwhile stops the reading early, see bytesRead().
    bool readUpTo(qint64 end);
    qint64 bytesRead() const { return m_got; }
    // The whole payload is read (or all the shortened file held): the file is closed.
    bool atEnd() const { return m_got >= m_size || m_shortened; }

private:
    QFile m_file;
    Rc4Stream m_stream{QByteArray()};
    char *m_out = nullptr;
    qint64 m_size = 0;
    qint64 m_got = 0;
    bool m_shortened = false;
};

// The magic followed by the encrypted payload.
QByteArray sealBytes(const QByteArray &payload, const char *magic,
                     const QByteArray &key = sealedKey());
