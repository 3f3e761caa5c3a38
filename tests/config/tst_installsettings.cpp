// The engine's settings as the window's and nyxpack's commands read them from the configuration.

#include "PackageFixture.h"
#include "config/InstallSettings.h"

#include <QtTest>

namespace {

// Every field as text, under the configuration key it is read from.
QMap<QString, QString> fieldsByKey(const InstallSettings &s)
{
    // Both tests compare settings through this map, so a setting without an entry here goes
    // unchecked. The keys are the configuration names, which lets readsEachKey replace one
    // expected value by its key; the bool becomes text so that one map type fits them all.
    return {
        {QStringLiteral("PatchManifestFile"), s.manifestFile},
        {QStringLiteral("PatchBackupDir"), s.backupDir},
        {QStringLiteral("EnableBackup"),
         s.backupEnabled ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("GameExecutable"), s.gameExecutable},
        {QStringLiteral("GameVersion"), s.gameVersion},
        {QStringLiteral("PatchVersion"), s.patchVersion},
        {QStringLiteral("FolderData"), s.dataFolder},
        {QStringLiteral("TextInstallBusy"), s.texts.installBusy},
        {QStringLiteral("MsgPatchFolderInGameData"), s.texts.patchFolderInGameData},
        {QStringLiteral("MsgGameExeIsFolder"), s.texts.gameExeIsFolder},
        {QStringLiteral("MsgGameExeWrongName"), s.texts.gameExeWrongName},
        {QStringLiteral("MsgGameNotReadyInSteam"), s.texts.gameNotReadyInSteam},
        {QStringLiteral("MsgPatchFolderTaken"), s.texts.patchFolderTaken},
    };
}

} // namespace

class TestInstallSettings : public QObject
{
    Q_OBJECT

private slots:
    void emptyConfigurationGivesTheDefaults();
    void readsEachKey_data();
    void readsEachKey();
};

void TestInstallSettings::emptyConfigurationGivesTheDefaults()
{
    const InstallSettings defaults;
    // These values are spelled out because the map comparison below sets the defaults against
    // themselves and would not notice a changed one.
    QCOMPARE(defaults.manifestFile, QStringLiteral("Nyxor/nyxor_install.json"));
    QCOMPARE(defaults.backupDir, QStringLiteral("Nyxor/bak"));
    QVERIFY(!defaults.backupEnabled);
    // Reading an empty configuration must agree field by field with a default-constructed
    // InstallSettings, so defaults passed to the lookups cannot drift from the member initial
    // values.
    QCOMPARE(fieldsByKey(testSettings("{}")), fieldsByKey(defaults));
    // Sections the engine does not read change nothing.
    QCOMPARE(fieldsByKey(testSettings(R"({"media": {"PatchManifestFile": "x"},
                                          "widgets": {"GameExecutable": {"text": "y"}}})")),
             fieldsByKey(defaults));
}

void TestInstallSettings::readsEachKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Builds one-key documents such as {"constants": {"GameVersion": "1.0.2"}}. Nothing is
    // escaped, so a value given here must not contain quotes or backslashes.
    const auto constant = [](const char *key, const char *value) {
        QTest::addRow("%s = %s", key, value)
            << QByteArray(R"({"constants": {")") + key + R"(": ")" + value + R"("}})"
            << QString::fromLatin1(key) << QString::fromUtf8(value);
    };
    constant("PatchManifestFile", "Mod/state.json");
    constant("PatchBackupDir", "Mod/originals");
    constant("GameExecutable", "Game.exe");
    constant("GameVersion", "1.0.2");
    constant("PatchVersion", "2.1");
    constant("FolderData", "Game_Data");
    constant("TextInstallBusy", "busy");
    // The %1 and %2 markers must come through unchanged; reading the settings does not fill them
    // in.
    constant("MsgPatchFolderInGameData", "overlap %1 %2");
    constant("MsgGameExeIsFolder", "folder %1");
    constant("MsgGameExeWrongName", "want %1 got %2");
    constant("MsgGameNotReadyInSteam", "wait for Steam");
    constant("MsgPatchFolderTaken", "taken %1");
    // A second GameVersion row with non-ASCII letters checks that the text is decoded as UTF-8.
    constant("GameVersion", "bản Việt");

    QTest::newRow("backups on") << QByteArray(R"({"general": {"EnableBackup": true}})")
                                << QStringLiteral("EnableBackup") << QStringLiteral("true");
    // False is also the default, so this row guards against a present key being taken for true
    // whatever its value.
    QTest::newRow("backups off") << QByteArray(R"({"general": {"EnableBackup": false}})")
                                 << QStringLiteral("EnableBackup") << QStringLiteral("false");
    // The switch is read from "general" only; text keys from "constants" only.
    QTest::newRow("switch in the wrong section")
        << QByteArray(R"({"constants": {"EnableBackup": true}})") << QStringLiteral("EnableBackup")
        << QStringLiteral("false");
    // The expected text is the default path, which shows that the misplaced value was ignored.
    QTest::newRow("text key in the wrong section")
        << QByteArray(R"({"general": {"PatchManifestFile": "Mod/state.json"}})")
        << QStringLiteral("PatchManifestFile") << QStringLiteral("Nyxor/nyxor_install.json");
    // A configured empty text is kept: it is not a missing key.
    QTest::newRow("empty backup folder") << QByteArray(R"({"constants": {"PatchBackupDir": ""}})")
                                         << QStringLiteral("PatchBackupDir") << QString();
}

void TestInstallSettings::readsEachKey()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QMap<QString, QString> wanted = fieldsByKey(InstallSettings());
    // Stops on a row whose key is misspelt; without this, the assignment below would quietly add a
    // new entry to the map.
    QVERIFY(wanted.contains(key));
    // Starting from the defaults and changing one entry means that a key stored in the wrong field
    // fails twice: its own field is unchanged and another one differs.
    wanted[key] = expected;
    // The key lands in its own field, and every other field keeps its default.
    QCOMPARE(fieldsByKey(testSettings(json)), wanted);
}

QTEST_GUILESS_MAIN(TestInstallSettings)
#include "tst_installsettings.moc"
