/*
 * Reads and writes files made of a plain magic and an RC4-encrypted payload. Small users load the
 * bytes and unseal them in place, while readSealedFile decrypts straight into memory the caller
 * provides. Without a checksum, success means the magic matched, not that the key was right.
 */
#include "SealedFile.h"

#include "Rc4.h"

#include <nyxor/BuildSettings.h>

#include <QFile>

#include <cstring>

QByteArray buildSealedKey()
{
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<char>(nyxor::build::kSealedKeyTable[i] ^ nyxor::build::kSealedKeyMask);
    return key;
}

namespace {
// Built before main runs and never changed afterwards.
const QByteArray g_sealedKey = buildSealedKey();
} // namespace

const QByteArray &sealedKey()
{
    // Static objects in other source files must not call this while they are being initialised,
    // since the order between files is not fixed.
    return g_sealedKey;
}

bool readWholeFile(const QString &path, QByteArray &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // After a read error out may already hold part of the file, so the result must be tested
    // first.
    out = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool unsealInPlace(QByteArray &bytes, const char *magic, const QByteArray &key)
{
    const qsizetype magicLength = qsizetype(std::strlen(magic));
    // A mismatch leaves bytes untouched.
    if (bytes.size() < magicLength || std::memcmp(bytes.constData(), magic, magicLength) != 0)
        return false;
    bytes.remove(0, magicLength);
    rc4Apply(bytes, key);
    return true;
}

qsizetype readSealedFile(const QString &path, const char *magic,
                         const std::function<char *(qsizetype)> &allocate, const QByteArray &key)
{
    QFile file(path);
    // Unbuffered: every read goes straight into the destination.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const qsizetype magicLength = qsizetype(std::strlen(magic));
    QByteArray head(magicLength, Qt::Uninitialized);
    if (file.read(head.data(), magicLength) != magicLength
        || std::memcmp(head.constData(), magic, size_t(magicLength)) != 0)
        return -1;
    const qint64 expected = file.size() - magicLength;
    // A file holding only the magic gives 0, and allocate is never called.
    if (expected <= 0)
        return expected == 0 ? 0 : -1;
    char *out = allocate(qsizetype(expected));
    if (!out)
        return -1;
    // A piece small enough to be decrypted while the read has left it in the cache.
    constexpr qint64 piece = 1024 * 1024;
    // One stream serves all pieces: a new one per piece would restart the key stream at each 1 MiB
    // boundary and garble the rest.
    Rc4Stream stream(key);
    qint64 got = 0;
    while (got < expected) {
        const qint64 n = file.read(out + got, qMin(piece, expected - got));
        if (n < 0)
            return -1;
        if (n == 0)
            break; // the file became shorter meanwhile: what was read is the payload
        stream.apply(out + got, n);
        got += n;
    }
    return qsizetype(got);
}

QByteArray sealBytes(const QByteArray &payload, const char *magic, const QByteArray &key)
{
    return QByteArray(magic) + rc4Copy(payload, key);
}
