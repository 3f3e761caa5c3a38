#include "Rc4.h"

#include <QtEndian>

#include <cstring>

Rc4Stream::Rc4Stream(const QByteArray &key)
{
    m_null = key.isEmpty();
    for (std::uint32_t i = 0; i < 256; ++i)
        m_s[i] = i;
    if (m_null)
        return;
    const auto *k = reinterpret_cast<const std::uint8_t *>(key.constData());
    const qsizetype keyLength = key.size();
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        j = (j + m_s[i] + k[i % keyLength]) & 0xff;
        std::swap(m_s[i], m_s[j]);
    }
}

void Rc4Stream::apply(char *data, qsizetype length)
{
    if (m_null || length <= 0)
        return;
    // The state is copied to the stack so the compiler knows the data cannot alias it and keeps
    // the indices in registers; the keystream is gathered eight bytes at a time and applied with
    // one word-sized XOR. This is the hot path of an install and of start-up.
    std::uint32_t i = m_i;
    std::uint32_t j = m_j;
    std::uint32_t s[256];
    std::memcpy(s, m_s, sizeof s);
    auto next = [&]() -> std::uint64_t {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        return s[(si + sj) & 0xff];
    };
    auto *p = reinterpret_cast<std::uint8_t *>(data);
    qsizetype n = 0;
    for (; n + 8 <= length; n += 8) {
        std::uint64_t stream = next();
        stream |= next() << 8;
        stream |= next() << 16;
        stream |= next() << 24;
        stream |= next() << 32;
        stream |= next() << 40;
        stream |= next() << 48;
        stream |= next() << 56;
        std::uint64_t word;
        std::memcpy(&word, p + n, 8);
        word ^= qToLittleEndian(stream);
        std::memcpy(p + n, &word, 8);
    }
    for (; n < length; ++n)
        p[n] ^= std::uint8_t(next());
    std::memcpy(m_s, s, sizeof s);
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
