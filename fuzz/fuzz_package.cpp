// The package stream as the installer reads it: carrier, marker line, flag line, records.
//
// The input is the carrier file. The bytes after its flag line are also laid out as the side
// file "Nyxor.nyx", so a non-zero flag reads the same records from there. The game folder
// holds a few files of its own and lies several folders deep inside the sandbox, so an entry
// that climbs out of it still lands where the check below sees it. After the install (run
// twice when the carrier's first byte is odd, as after an interrupted run) the uninstall
// runs on whatever manifest was left. Then:
//  - nothing outside the game folder may have changed;
//  - every file the game had before must be back with its original bytes.

#include "FuzzSupport.h"
#include "PackageSetup.h"

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/PackageFormat.h"
#include "install/StartInstall.h"
#include "uninstall/Restore.h"

#include <QBuffer>
#include <QFile>

namespace {

const QString kNest = QStringLiteral("a/b/c/d/");
InstallSettings settings; // from packagefuzz::kConfig, once

// What follows the flag line, or nothing when there is no marker.
QByteArray recordsAfterFlag(const QByteArray &carrier)
{
    QBuffer buffer;
    buffer.setData(carrier);
    buffer.open(QIODevice::ReadOnly);
    const qint64 marker = PackageFormat::findMarker(buffer);
    if (marker < 0)
        return QByteArray();
    buffer.seek(marker);
    PackageFormat::skipLine(buffer);
    buffer.readLine();
    return buffer.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ConfigStore config;
    if (!config.load(packagefuzz::kConfig))
        fuzz::fail("load", QStringLiteral("the package fuzzer's configuration does not parse"));
    settings = InstallSettings::fromConfig(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const fuzz::Sandbox box;
    const QString game = kNest + QStringLiteral("game");
    const QString root = box.path(game);
    const QString carrier = box.path(kNest + QStringLiteral("setup/setup.exe"));

    for (const auto &[path, content] : packagefuzz::gameFiles())
        fuzz::writeFile(root + QLatin1Char('/') + path, content);
    // A file at every level between the sandbox and the game folder, for climbs to hit.
    for (QString level = kNest; !level.isEmpty(); level.chop(2))
        fuzz::writeFile(box.path(level + QStringLiteral("keep.txt")), level.toUtf8());
    fuzz::writeFile(box.path(QStringLiteral("keep.txt")), "top");
    fuzz::writeFile(carrier, input);
    fuzz::writeFile(box.path(kNest + QStringLiteral("setup/Nyxor.nyx")), recordsAfterFlag(input));

    const fuzz::Tree outside = fuzz::snapshot(box.path(), game);
    const fuzz::Tree original = fuzz::snapshot(root);

    const int installs = (size > 0 && (data[0] & 1)) ? 2 : 1;
    for (int i = 0; i < installs; ++i) {
        StartInstall worker(settings);
        worker.exportGameData(carrier, root + QStringLiteral("/Game.exe"));
    }
    QString restoreError;
    const bool hadManifest = QFile::exists(installManifestPath(root, settings));
    const bool restored = hadManifest && restoreFromManifest(root, settings, &restoreError);

    const QString escaped = fuzz::firstDifference(outside, fuzz::snapshot(box.path(), game));
    FUZZ_CHECK(escaped.isEmpty(), QStringLiteral("outside the game folder: ") + escaped);

    FUZZ_CHECK(!hadManifest || restored, QStringLiteral("uninstall failed: ") + restoreError);
    const fuzz::Tree after = fuzz::snapshot(root);
    for (auto it = original.constBegin(); it != original.constEnd(); ++it) {
        if (it.key().endsWith(QLatin1Char('/')))
            continue;
        FUZZ_CHECK(after.value(it.key()) == it.value() && after.contains(it.key()),
                   QStringLiteral("game file not restored: ") + it.key());
    }
    return 0;
}
