#pragma once

#include "config/InstallSettings.h"

#include <QByteArray>
#include <QString>

// Builds package streams for the engine tests: well-formed records as the package writer makes
// them, damaged and hostile ones by hand.
class PackageFixture
{
public:
    explicit PackageFixture(const QByteArray &packageKey);

    // A well-formed record for content at path.
    PackageFixture &add(const QString &path, const QByteArray &content);
    // A record with a payload given as is (damaged, truncated...).
    PackageFixture &addRaw(const QString &pathLine, const QByteArray &sizeLine,
                           const QByteArray &payload);
    PackageFixture &append(const QByteArray &bytes);

    // The records alone (a side file's content).
    QByteArray records() const { return m_records; }
    // lead + marker line + flag line + records (flag 0).
    QByteArray carrier(const QByteArray &lead = QByteArray("MZ-stub")) const;

    QByteArray payloadFor(const QByteArray &content) const;

private:
    QByteArray m_key;
    QByteArray m_records;
};

// The engine's settings from a configuration document, as the commands build them (the
// process-wide store is left alone); fails the test on bad JSON.
InstallSettings testSettings(const QByteArray &json);
// Loads a configuration document into the process-wide store, which the window reads; fails the
// test on bad JSON.
void loadTestConfig(const QByteArray &json);
