/*
 * Builds package streams in memory: each call that adds something appends to one record buffer, in
 * call order, and carrier() puts the lead and header lines before it. Well-formed records all use
 * the key given at construction; raw bytes go in unchanged. The configuration helpers abort the
 * test program when the JSON does not load.
 */
#include "PackageFixture.h"

#include "config/ConfigStore.h"
#include "install/PackageFormat.h"
#include "install/PackageWriter.h"

#include <QtGlobal>

PackageFixture::PackageFixture(const QByteArray &packageKey)
    : m_key(packageKey)
{
}

QByteArray PackageFixture::payloadFor(const QByteArray &content) const
{
    return PackageWriter::payload(content, m_key);
}

PackageFixture &PackageFixture::add(const QString &path, const QByteArray &content)
{
    m_records += PackageWriter::record(path, content, m_key);
    return *this;
}

PackageFixture &PackageFixture::addRaw(const QString &pathLine, const QByteArray &sizeLine,
                                       const QByteArray &payload)
{
    // Nothing compares sizeLine with the payload, so a record can state 10 bytes and carry 3.
    m_records += pathLine.toUtf8() + '\n' + sizeLine + '\n' + payload;
    return *this;
}

PackageFixture &PackageFixture::append(const QByteArray &bytes)
{
    m_records += bytes;
    return *this;
}

QByteArray PackageFixture::carrier(const QByteArray &lead) const
{
    return lead + QByteArray(PackageFormat::Marker) + "\n0\n" + m_records;
}

InstallSettings testSettings(const QByteArray &json)
{
    ConfigStore config;
    if (!config.load(json))
        qFatal("test configuration does not parse: %s", json.constData());
    return InstallSettings::fromConfig(config);
}

void loadTestConfig(const QByteArray &json)
{
    if (!ConfigStore::instance().load(json))
        qFatal("test configuration does not parse: %s", json.constData());
}
