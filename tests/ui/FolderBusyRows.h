#pragma once

#include "platform/GameFolderLock.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTest>

// The rows of the install and uninstall flows' busy-folder tests: the lock another run holds
// (as an int), the configuration's extra constants, and the status text and colour expected.
inline void addFolderBusyRows()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    const QString busy = QStringLiteral(
        "Một lần cài hoặc gỡ khác đang chạy trên thư mục game này. Vui lòng đợi nó xong.");
    QTest::newRow("another install or uninstall")
        << int(GameFolderLock::Exclusive) << QByteArray() << busy << QColor(255, 102, 102, 255);
    QTest::newRow("a verify reading, configured texts")
        << int(GameFolderLock::Shared)
        << QByteArray(R"(, "TextInstallBusy": "busy", "TextExFailColor": "#030303")")
        << QStringLiteral("busy") << QColor(3, 3, 3);
}
