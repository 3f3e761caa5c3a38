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
    return g_sealedKey;
}

bool readWholeFile(const QString &path, QByteArray &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool unsealInPlace(QByteArray &bytes, const char *magic, const QByteArray &key)
{
    const qsizetype magicLength = qsizetype(std::strlen(magic));
    if (bytes.size() < magicLength || std::memcmp(bytes.constData(), magic, magicLength) != 0)
        return false;
    bytes.remove(0, magicLength);
    rc4Apply(bytes, key);
    return true;
}

bool SealedFileReader::open(const QString &path, const char *magic, const QByteArray &key)
{
    m_file.close();
    m_file.setFileName(path);
    m_out = nullptr;
    m_size = m_got = 0;
    m_shortened = false;
    // Unbuffered: every read goes straight into the destination.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const qsizetype magicLength = qsizetype(std::strlen(magic));
    QByteArray head(magicLength, Qt::Uninitialized);
    if (m_file.read(head.data(), magicLength) != magicLength ||
        std::memcmp(head.constData(), magic, size_t(magicLength)) != 0)
        return false;
    m_size = qMax<qint64>(0, m_file.size() - magicLength);
    m_stream = Rc4Stream(key);
    if (m_size == 0)
        m_file.close();
    return true;
}

bool SealedFileReader::readUpTo(qint64 end)
{
    end = qMin(end, m_size);
    // A piece small enough to be decrypted while the read has left it in the cache.
    constexpr qint64 piece = 1024 * 1024;
    while (m_got < end && !m_shortened) {
        const qint64 n = m_file.read(m_out + m_got, qMin(piece, end - m_got));
        if (n < 0)
            return false;
        if (n == 0) {
            m_shortened = true; // what was read is the payload
            break;
        }
        m_stream.apply(m_out + m_got, n);
        m_got += n;
    }
    if (atEnd())
        m_file.close();
    return true;
}

QByteArray sealBytes(const QByteArray &payload, const char *magic, const QByteArray &key)
{
    return QByteArray(magic) + rc4Copy(payload, key);
}
