/*
 * Implements the RC4 stream cipher, where the same operation encrypts and decrypts. A stream keeps
 * its permutation and indices between apply() calls, so data may be fed in pieces, in order. The
 * two helpers start a new stream on each call, so they suit only whole payloads. An empty key
 * leaves the data unchanged.
 */
#include "Rc4.h"

Rc4Stream::Rc4Stream(const QByteArray &key)
{
    m_null = key.isEmpty();
    for (int i = 0; i < 256; ++i)
        m_s[i] = static_cast<std::uint8_t>(i);
    if (m_null)
        return;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.constData());
    const qsizetype keyLength = key.size();
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + m_s[i] + k[i % keyLength]);
        std::swap(m_s[i], m_s[j]);
    }
}

void Rc4Stream::apply(char *data, qsizetype length)
{
    if (m_null || length <= 0)
        return;
    // Local copies of the indices keep the loop in registers; this is the hot path of an install.
    std::uint8_t i = m_i;
    std::uint8_t j = m_j;
    std::uint8_t *s = m_s;
    auto *p = reinterpret_cast<std::uint8_t *>(data);
    for (qsizetype n = 0; n < length; ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        // Both values are held before the swap; their sum is the same afterwards, so the output
        // index needs no further reads of s[i] and s[j].
        const std::uint8_t si = s[i];
        j = static_cast<std::uint8_t>(j + si);
        const std::uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        p[n] ^= s[static_cast<std::uint8_t>(si + sj)];
    }
    m_i = i;
    m_j = j;
}

void rc4Apply(QByteArray &data, const QByteArray &key)
{
    if (key.isEmpty() || data.isEmpty())
        return;
    Rc4Stream stream(key);
    stream.apply(data);
}

QByteArray rc4Copy(const QByteArray &data, const QByteArray &key)
{
    QByteArray copy = data;
    rc4Apply(copy, key);
    return copy;
}
