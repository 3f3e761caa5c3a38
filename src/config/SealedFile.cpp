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

QByteArray sealBytes(const QByteArray &payload, const char *magic, const QByteArray &key)
{
    return QByteArray(magic) + rc4Copy(payload, key);
}
