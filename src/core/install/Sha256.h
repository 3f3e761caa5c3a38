#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Streaming SHA-256 from libcrypto (an order of magnitude faster than QCryptographicHash).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype length);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // The digest; the object must not be fed afterwards.
    QByteArray result();

    static QByteArray hash(const QByteArray &data);
    // Lower-case hex digest of a file's content read in chunks; empty when it cannot be read.
    static QString fileHex(const QString &path);

private:
    struct Context;
    std::unique_ptr<Context> d;
};
