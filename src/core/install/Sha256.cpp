/*
 * Computes SHA-256 through OpenSSL's EVP digest interface: the constructor starts a digest,
 * addData extends it and result closes it, with hash and fileHex running that sequence on a local
 * object.
 */
#include "Sha256.h"

#include <QFile>

#include <openssl/evp.h>

struct Sha256::Context
{
    EVP_MD_CTX *ctx = nullptr;
};

Sha256::Sha256()
    : d(new Context)
{
    d->ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(d->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(d->ctx);
}

void Sha256::addData(const char *data, qsizetype length)
{
    // A negative length would become a huge size_t, so only positive ones get through.
    if (length > 0)
        EVP_DigestUpdate(d->ctx, data, size_t(length));
}

QByteArray Sha256::result()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(d->ctx, digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray Sha256::hash(const QByteArray &data)
{
    Sha256 sha;
    sha.addData(data);
    return sha.result();
}

QString Sha256::fileHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    Sha256 sha;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error gives an empty string, while an empty file still gives the digest of zero
        // bytes.
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        sha.addData(chunk.constData(), n);
    }
    return QString::fromLatin1(sha.result().toHex());
}
