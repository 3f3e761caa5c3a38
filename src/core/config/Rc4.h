#pragma once

#include <QByteArray>

#include <cstdint>

// The RC4 stream cipher as published: no dropped keystream bytes, no IV. It is its own
// inverse, so the same calls seal and unseal.

// Transforms data in place; an empty key or empty data leaves it unchanged.
void rc4Apply(QByteArray &data, const QByteArray &key);
// Returns a transformed copy; data is left unchanged.
QByteArray rc4Copy(const QByteArray &data, const QByteArray &key);

// Keystream state carried across chunks, so large payloads can be decoded piece by piece.
class Rc4Stream
{
public:
    explicit Rc4Stream(const QByteArray &key);

    void apply(char *data, qsizetype length);
    void apply(QByteArray &data) { apply(data.data(), data.size()); }
    bool isNull() const { return m_null; }

private:
    // Word-sized state: byte-sized loads and stores cost more than they save here.
    std::uint32_t m_s[256];
    std::uint32_t m_i = 0;
    std::uint32_t m_j = 0;
    bool m_null = false;
};
