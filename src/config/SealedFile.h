#pragma once

#include <QByteArray>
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
// The magic followed by the encrypted payload.
QByteArray sealBytes(const QByteArray &payload, const char *magic,
                     const QByteArray &key = sealedKey());
