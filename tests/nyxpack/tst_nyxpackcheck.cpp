// nyxpack check on release folders broken one way each, and the same mistakes caught by pack,
// seal, unseal and list where the maker makes them.

#include "ConfigKeys.h"
#include "NyxpackRun.h"
#include "PackageFixture.h"
#include "ReleaseRules.h"
#include "TestDir.h"
#include "config/SealedFile.h"
#include "install/PackageFormat.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// Thirty-two bytes that stand for the key of some other build. Releases sealed with it let the
// tests tell a wrong key from damaged or badly written content.
const QByteArray kOtherKey = QByteArray(32, '\x5a');

// The skin every release starts from: what the form shows, the icon, a font, an image of a
// record and the two background frames the configuration asks for.
const QStringList kSkin = {
    QStringLiteral("Assets/Icon/Logo.ico"),
    QStringLiteral("Assets/Fonts/Title.ttf"),
    QStringLiteral("Assets/Image/install.png"),
    QStringLiteral("Assets/Image/Rim.png"),
    QStringLiteral("Assets/Image/background.png"),
    QStringLiteral("Assets/Image/logo.png"),
    QStringLiteral("Assets/Image/closebutton.png"),
    QStringLiteral("Assets/Image/selectfolder.png"),
    QStringLiteral("Assets/Image/buttoninstall.png"),
    QStringLiteral("Assets/Image/DirectoryBox.png"),
    QStringLiteral("Assets/Image/audioon.png"),
    QStringLiteral("Assets/Image/buttonshortcuton.png"),
    QStringLiteral("Assets/Image/background/frame_001.jpg"),
    QStringLiteral("Assets/Image/background/frame_002.jpg"),
};

// The configuration that check must pass without a finding; each test alters its own copy. Its
// values are tied to the rest of the setup: two background frames match the two frame files of
// kSkin, GameVersion "1.0" matches Release::packedForVersion, and the three sounds are those
// build() writes under sfx/. Change one side and the other has to follow.
QJsonObject cleanConfig()
{
    // The parse result is not checked here. A syntax slip in this literal would give an empty
    // object, and the first sign of it would be the clean rows failing.
    return QJsonDocument::fromJson(R"({
        "constants": {
            "GameExecutable": "Game.exe", "FolderGame": "Demo Game", "FolderData": "Data",
            "GameVersion": "1.0", "PatchVersion": "0.9", "bgVideoTotalFrames": 2,
            "TextExFailColor": "#ff8a9a"
        },
        "general": {"EnableBackup": true, "checkSteam": true},
        "media": {"backgroundMusic": "sfx/music.wav", "hoverSfx": "sfx/hover.wav",
                  "clickSfx": "sfx/click.wav"},
        "widgets": {
            "InstallButton": {"x": 140, "y": 86, "w": 221, "h": 51,
                              "image": ":/Assets/Image/install.png",
                              "stylesheet": "#InstallButton { color: white; }"},
            "LabelTitle": {"text": "Tiêu đề", "fontFile": ":/Assets/Fonts/Title.ttf",
                           "fontSize": 14},
            "Credits": {"type": "customLabel", "parent": "groupBox", "text": "Nhóm dịch"}
        }
    })")
        .object();
}

// One release folder, described; build() lays it out.
struct Release
{
    // Evaluated for every Release made, so a row can change its configuration without touching the
    // next row's.
    QJsonObject config = cleanConfig();
    QByteArray configText; // shipped as written instead of config when set
    // When false, the JSON is shipped as plain text and configKey plays no part.
    bool sealConfig = true;
    QByteArray configKey; // the sealing keys; empty for this build's
    // When set, build() takes the finished bundle, unseals it and seals it again with this key.
    QByteArray bundleKey;
    QStringList skinLacks;     // skin files left out of the bundle
    QStringList soundsLacking; // files of sfx/ not shipped
    // Two entries that decode are there by default. They matter to the rows that add a bad one:
    // with good entries beside it, a record that does not decode is reported as damaged rather
    // than as a package made for another key.
    QList<QPair<QString, QByteArray>> entries = {
        {QStringLiteral("Data/Text/menu.txt"), "Bắt đầu\n"},
        {QStringLiteral("readme.txt"), "Bản Việt hóa\n"},
    };
    // Kept apart from the configuration's GameVersion on purpose: the entries decode only while
    // the two agree, so changing this alone gives a package for another game version.
    QString packedForVersion = QStringLiteral("1.0"); // the package key's GameVersion
    // The bytes in front of the package marker, in place of the program a real carrier starts
    // with.
    QByteArray lead = "carrier stub\n";
    // These skip the fixture's encoding, so a row can write a path, a length and content that do
    // not fit together.
    QByteArray rawRecords; // appended after the entries as they are
    bool program = true;   // nyxor.exe beside the sealed files
    // When false, build() writes neither the carrier nor a side file, whatever side and
    // sideShipped say.
    bool carrier = true;
    // Relative to the test folder, not to the release, so that a row can put the carrier outside
    // the release, as in dist/carrier.bin.
    QString carrierPath = QStringLiteral("release/carrier.bin"); // in the box
    // The carrier then holds just the marker and the flag 1, and the records go to Nyxor.nyx in
    // the same folder.
    bool side = false;
    // Read only when side is set. False leaves a carrier that points to a side file nobody
    // shipped.
    bool sideShipped = true;
};

using Change = std::function<void(Release &)>;

// Folder paths come back from nyxpack with the system's own separators, while the tests build them
// with slashes. Expected lines go through here so that they also match on Windows.
QString nativeFolder(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// QFETCH can take a value out of a data column only if its type is known to Qt's meta-type system.
// The macro has to stand at global scope, which is why it follows the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestNyxpackCheck : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order declared. A slot ending in _data is no test
    // itself: it fills the table of rows for the slot of the same name, which then runs once per
    // row.
    void initTestCase();
    void cleanReleaseHasNoFinding_data();
    void cleanReleaseHasNoFinding();
    void findsTheMistake_data();
    void findsTheMistake();
    void jsonReportMatchesTheLines();
    void usage_data();
    void usage();
    void keyListMatchesTheSources();
    void windowsNames_data();
    void windowsNames();
    void nearestName_data();
    void nearestName();
    void packRefusesNamesWindowsCannotHold_data();
    void packRefusesNamesWindowsCannotHold();
    void packRefusesAnOutputInsideItsInput_data();
    void packRefusesAnOutputInsideItsInput();
    void packRefusesAnEmptyFolder();
    void sealWarnsOfAConfigurationThatDoesNotParse_data();
    void sealWarnsOfAConfigurationThatDoesNotParse();
    void unsealWarnsWhenTheContentIsNotWhatTheMagicPromises_data();
    void unsealWarnsWhenTheContentIsNotWhatTheMagicPromises();
    void configurationErrorsNameLineAndColumn();
    void listNamesAPackageForAnotherKey();

private:
    // The sealed bundle of the skin without the files named.
    QByteArray bundle(const QStringList &lacking);
    // The folder returned lies inside box, so box has to outlive every use of the path.
    QString build(const TestDir &box, const Release &release);
    // Runs check on the folder, with the extra options placed after it.
    NyxpackRun check(const QString &dir, const QStringList &extra = {});

    // Finished bundles by the skin files they lack. Many rows need the same full bundle, and each
    // miss costs a run of the nyxpack program.
    QMap<QString, QByteArray> m_bundles;
};

// A failure here makes QtTest skip the whole class, so a wrong NYXPACK path or a failing assets
// command is reported once and not by every row.
void TestNyxpackCheck::initTestCase()
{
    QVERIFY2(QFileInfo(qEnvironmentVariable("NYXPACK")).isExecutable(),
             "NYXPACK must name the nyxpack binary (CTest sets it)");
    // Also fills the cache with the full skin, which the rows that leave nothing out then share.
    QVERIFY(!bundle({}).isEmpty());
}

// Runs nyxpack assets on a folder with the remaining skin files and keeps the result. The bundle
// comes from the real command, so the check tests also cover that check can read what assets
// writes.
QByteArray TestNyxpackCheck::bundle(const QStringList &lacking)
{
    // The names joined in the order given, so the full skin has the empty string as its key. The
    // same files in another order would merely build a second, equal bundle.
    const QString key = lacking.join(QLatin1Char('|'));
    if (!m_bundles.contains(key)) {
        TestDir box;
        for (const QString &file : kSkin) {
            // The contents are a line of text and not real images or fonts. What the rows vary is
            // which names are in the bundle, so adding a skin file takes no more than its name in
            // kSkin.
            if (!lacking.contains(file))
                box.createFile(QStringLiteral("skin/") + file, file.toUtf8() + " bytes");
        }
        const NyxpackRun assets =
            runNyxpack({QStringLiteral("assets"), box.filePath(QStringLiteral("skin")),
                        box.filePath(QStringLiteral("Resource.nyx"))});
        // QVERIFY cannot be used in a function that returns a value, so a failed run is only
        // printed. Whatever was read is still cached, and the calling test fails on it, starting
        // with the check for an empty bundle in initTestCase.
        if (assets.exitCode != 0)
            qWarning("%s", assets.describe().constData());
        m_bundles.insert(key, box.read(QStringLiteral("Resource.nyx")));
    }
    return m_bundles.value(key);
}

// Lays the release out in box/release; returns that folder.
QString TestNyxpackCheck::build(const TestDir &box, const Release &release)
{
    const QString rel = QStringLiteral("release/");
    // A copy, so the unsealing below leaves the cached bundle as it was.
    QByteArray bundleBytes = bundle(release.skinLacks);
    // The assets command has already sealed the bundle with this build's key. It has to be
    // unsealed first: sealing the sealed bytes again would wrap them twice, which is a different
    // mistake from the one wanted.
    if (!release.bundleKey.isEmpty()) {
        unsealInPlace(bundleBytes, SealedMagic::Assets);
        bundleBytes = sealBytes(bundleBytes, SealedMagic::Assets, release.bundleKey);
    }
    box.createFile(rel + QStringLiteral("Resource.nyx"), bundleBytes);

    // Raw text wins over the object, because a QJsonObject cannot hold a syntax error or a top
    // level that is a list. An empty configText means the object is used, so an empty file cannot
    // be asked for this way.
    const QByteArray json =
        release.configText.isEmpty() ? QJsonDocument(release.config).toJson() : release.configText;
    // Three cases in order: plain text when sealing is off, this build's key when no other is
    // named, and otherwise the key of the release.
    box.createFile(rel + QStringLiteral("config.nyx"),
                   !release.sealConfig ? json
                   : release.configKey.isEmpty()
                       ? sealBytes(json, SealedMagic::Config)
                       : sealBytes(json, SealedMagic::Config, release.configKey));

    // The same three file names as in the media section of cleanConfig(). The content is a bare
    // header word, since the rows are about whether the file is there.
    for (const QString &sound :
         {QStringLiteral("music.wav"), QStringLiteral("hover.wav"), QStringLiteral("click.wav")}) {
        if (!release.soundsLacking.contains(sound))
            box.createFile(rel + QStringLiteral("sfx/") + sound, "RIFF");
    }
    if (release.program)
        box.createFile(rel + QStringLiteral("nyxor.exe"), "MZ the program");

    // The executable is fixed to the one in cleanConfig() and only the version varies. A row that
    // edits GameExecutable in the configuration therefore also ends up with a package made for
    // another key.
    PackageFixture package(
        PackageFormat::packageKey(QStringLiteral("Game.exe"), release.packedForVersion));
    // The raw records go in after the proper ones, so a record that announces more bytes than it
    // has cannot swallow a good entry behind it.
    for (const auto &[path, content] : release.entries)
        package.add(path, content);
    package.append(release.rawRecords);
    if (release.carrier) {
        // With a side file the carrier ends in the marker and a flag line of 1, written here by
        // hand. For release/carrier.bin the records then go to release/Nyxor.nyx.
        if (release.side) {
            box.createFile(release.carrierPath, release.lead + PackageFormat::Marker + "\n1\n");
            if (release.sideShipped)
                box.createFile(QFileInfo(release.carrierPath).path() + QStringLiteral("/Nyxor.nyx"),
                               package.records());
        } else {
            // The fixture puts the lead, the marker and the records together in one file.
            box.createFile(release.carrierPath, package.carrier(release.lead));
        }
    }
    return box.filePath(QStringLiteral("release"));
}

NyxpackRun TestNyxpackCheck::check(const QString &dir, const QStringList &extra)
{
    return runNyxpack(QStringList{QStringLiteral("check"), dir} + extra);
}

void TestNyxpackCheck::cleanReleaseHasNoFinding_data()
{
    QTest::addColumn<Change>("change");
    // The options are strings with a placeholder because the rows are made before any test folder
    // exists.
    QTest::addColumn<QStringList>("extra"); // %BOX% is the folder around the release
    QTest::newRow("a carrier beside the program") << Change([](Release &) {}) << QStringList();
    // The records lie in Nyxor.nyx next to the carrier, and check has to follow the flag there
    // without being told.
    QTest::newRow("a side file") << Change([](Release &r) { r.side = true; }) << QStringList();
    // There is no nyxor.exe here, so the carrier has to count as the program: its name ends in
    // .exe and it holds the package itself. The name with spaces and Vietnamese letters also has
    // to be found and read as it is.
    QTest::newRow("the program as its own carrier") << Change([](Release &r) {
        r.program = false;
        r.carrierPath = QStringLiteral("release/Cài Việt hóa.exe");
        r.lead = "MZ the program";
    }) << QStringList();
    // The release folder itself then holds no carrier, which is an error on its own; --carrier
    // supplies the one outside.
    QTest::newRow("a carrier elsewhere")
        << Change([](Release &r) { r.carrierPath = QStringLiteral("dist/carrier.bin"); })
        << QStringList{QStringLiteral("--carrier"), QStringLiteral("%BOX%/dist/carrier.bin")};
    // The config.nyx inside is sealed with another key and would be an error by itself. No finding
    // here means that the file given with --config was read in its place.
    QTest::newRow("the configuration before it is sealed")
        << Change([](Release &r) { r.configKey = kOtherKey; })
        << QStringList{QStringLiteral("--config"), QStringLiteral("%BOX%/config.json")};
}

void TestNyxpackCheck::cleanReleaseHasNoFinding()
{
    QFETCH(Change, change);
    QFETCH(QStringList, extra);
    Release release;
    change(release);
    TestDir box;
    // Written for every row, though one alone names it. It lies beside the release folder and not
    // in it, so the other rows are not affected.
    box.createFile(QStringLiteral("config.json"), QJsonDocument(release.config).toJson());
    const QString dir = build(box, release);
    // Only now is the path of the test folder known.
    extra.replaceInStrings(QStringLiteral("%BOX%"), box.path());
    const NyxpackRun run = check(dir, extra);
    QVERIFY2(run.exitCode == 0, run.describe());
    // The whole output is compared, so a single stray warning fails the row even though the
    // release would still be usable.
    QCOMPARE(run.out.trimmed(), nativeFolder(dir) + QStringLiteral(": no problem found"));
}

void TestNyxpackCheck::findsTheMistake_data()
{
    QTest::addColumn<Change>("change");
    // Each line must be in the output; the start of it is enough where the rest is the
    // system's own message. %DIR% is the release folder.
    QTest::addColumn<QStringList>("findings");

    // Wraps an edit of the four sections into a Change. QJsonObject hands out its nested objects
    // as copies, so each section is taken out, edited and put back; without the inserts the edit
    // would be lost. The edit is captured by value because the row outlives this call.
    const auto editConfig = [](std::function<void(QJsonObject & constants, QJsonObject & general,
                                                  QJsonObject & media, QJsonObject & widgets)>
                                   edit) {
        return Change([edit](Release &r) {
            QJsonObject constants = r.config.value(QLatin1String("constants")).toObject();
            QJsonObject general = r.config.value(QLatin1String("general")).toObject();
            QJsonObject media = r.config.value(QLatin1String("media")).toObject();
            QJsonObject widgets = r.config.value(QLatin1String("widgets")).toObject();
            edit(constants, general, media, widgets);
            r.config.insert(QLatin1String("constants"), constants);
            r.config.insert(QLatin1String("general"), general);
            r.config.insert(QLatin1String("media"), media);
            r.config.insert(QLatin1String("widgets"), widgets);
        });
    };
    // Sets one field of one widget record and leaves the others alone. A name with no record yet
    // would get a new one holding just that field.
    const auto editRecord = [editConfig](const QString &name, const QString &field,
                                         const QJsonValue &value) {
        return editConfig([=](QJsonObject &, QJsonObject &, QJsonObject &, QJsonObject &widgets) {
            QJsonObject record = widgets.value(name).toObject();
            record.insert(field, value);
            widgets.insert(name, record);
        });
    };
    // Adds one well-formed, properly encoded entry behind the two default ones, so that the path
    // is the only thing wrong with it.
    const auto entry = [](const QString &path) {
        return Change([path](Release &r) { r.entries.append({path, "x\n"}); });
    };

    QTest::newRow("a JSON syntax error")
        << Change([](Release &r) {
               r.configText = "{\n  \"constants\": {\n    \"GameExecutable\": \"Game.exe\",\n"
                              "    \"PatchVersion\": \"0.9\",,\n    \"FolderData\": \"Data\"\n"
                              "  }\n}\n";
           })
        << QStringList{QStringLiteral("error: config.nyx: not a configuration: line 4, column "
                                      "27: ")};
    // Valid JSON, so no position is given; the shape is what is wrong.
    QTest::newRow("a top level that is no object")
        << Change([](Release &r) { r.configText = "[1, 2]"; })
        << QStringList{QStringLiteral(
               "error: config.nyx: not a configuration: the top level is not a JSON object")};
    // take() removes the right key while its value moves to the wrong one, so one typo has two
    // effects: a key nobody knows and a required one that is gone. Both lines are expected.
    QTest::newRow("a misspelt constant")
        << editConfig([](QJsonObject &c, QJsonObject &, QJsonObject &, QJsonObject &) {
               c.insert(QLatin1String("GameExecuteable"), c.take(QLatin1String("GameExecutable")));
           })
        << QStringList{QStringLiteral("warning: config.nyx: constants.GameExecuteable: unknown "
                                      "key; did you mean GameExecutable?"),
                       QStringLiteral("error: config.nyx: constants.GameExecutable: required, but "
                                      "empty or missing")};
    // Keys are compared with their letter case. The misspelt switch is unknown, and the real one,
    // now absent, counts as off even though the maker wrote true.
    QTest::newRow("a switch in the wrong letter case")
        << editConfig([](QJsonObject &, QJsonObject &g, QJsonObject &, QJsonObject &) {
               g.insert(QLatin1String("enableBackup"), g.take(QLatin1String("EnableBackup")));
           })
        << QStringList{QStringLiteral("warning: config.nyx: general.enableBackup: unknown key; "
                                      "did you mean EnableBackup?"),
                       QStringLiteral("warning: config.nyx: general.EnableBackup: off: no backups "
                                      "and no manifest, so the patch cannot be uninstalled")};
    // The whole section is moved, so all its records are out of reach. The section's name is
    // reported with a suggestion of its own.
    QTest::newRow("a misspelt section")
        << Change([](Release &r) {
               r.config.insert(QLatin1String("widget"), r.config.take(QLatin1String("widgets")));
           })
        << QStringList{QStringLiteral(
               "warning: config.nyx: widget: unknown section; did you mean widgets?")};
    // The image named does exist in the bundle, so the field's name is the only fault to find.
    QTest::newRow("a misspelt record field")
        << editRecord(QStringLiteral("InstallButton"), QStringLiteral("imageHovr"),
                      QStringLiteral(":/Assets/Image/install.png"))
        << QStringList{QStringLiteral("warning: config.nyx: widgets.InstallButton.imageHovr: "
                                      "unknown field; did you mean imageHover?")};
    // The record is renamed and not copied, with all its fields intact; only its name matches no
    // widget.
    QTest::newRow("a record for no widget")
        << editConfig([](QJsonObject &, QJsonObject &, QJsonObject &, QJsonObject &w) {
               w.insert(QLatin1String("InstalButton"), w.take(QLatin1String("InstallButton")));
           })
        << QStringList{QStringLiteral("warning: config.nyx: widgets.InstalButton: unknown widget "
                                      "name; did you mean InstallButton?")};
    // A string is not converted: even "yes" reads as false, which is the opposite of what the
    // maker meant. That is why the message says what the value reads as.
    QTest::newRow("a switch given as text")
        << editConfig([](QJsonObject &, QJsonObject &g, QJsonObject &, QJsonObject &) {
               g.insert(QLatin1String("checkSteam"), QStringLiteral("yes"));
           })
        << QStringList{QStringLiteral("warning: config.nyx: general.checkSteam: a switch must be "
                                      "true or false; this reads as false")};
    QTest::newRow("a colour Qt does not read")
        << editConfig([](QJsonObject &c, QJsonObject &, QJsonObject &, QJsonObject &) {
               c.insert(QLatin1String("TextExFailColor"), QStringLiteral("reddish"));
           })
        << QStringList{QStringLiteral("warning: config.nyx: constants.TextExFailColor: not a "
                                      "colour Qt reads")};
    // Only a warning, since an empty name is allowed: the search for the game's folder just
    // becomes looser.
    QTest::newRow("an empty data folder name")
        << editConfig([](QJsonObject &c, QJsonObject &, QJsonObject &, QJsonObject &) {
               c.insert(QLatin1String("FolderData"), QString());
           })
        << QStringList{QStringLiteral("warning: config.nyx: constants.FolderData: empty or "
                                      "missing: any folder with a file of the executable's name "
                                      "passes as the game's")};
    // The configuration's FolderData is "Data", so this path puts the manifest among the game's
    // own files. The expected text stops after the two key names because manifest and backup
    // folder are judged together.
    QTest::newRow("the manifest inside the game's data folder")
        << editConfig([](QJsonObject &c, QJsonObject &, QJsonObject &, QJsonObject &) {
               c.insert(QLatin1String("PatchManifestFile"),
                        QStringLiteral("Data/Nyxor/nyxor_install.json"));
           })
        << QStringList{
               QStringLiteral("error: config.nyx: constants.PatchManifestFile/PatchBackupDir: ")};
    // One letter short of a file that is in the bundle, so the finding has to name the near match
    // as well.
    QTest::newRow("an image the bundle lacks")
        << editRecord(QStringLiteral("InstallButton"), QStringLiteral("image"),
                      QStringLiteral(":/Assets/Image/instal.png"))
        << QStringList{QStringLiteral("error: config.nyx: widgets.InstallButton.image: the image "
                                      ":/Assets/Image/instal.png is not in Resource.nyx; did you "
                                      "mean :/Assets/Image/install.png?")};
    // The path sits inside a url() in the style sheet text and not in an image field of its own,
    // so check has to look into the text to find it.
    QTest::newRow("an image named in a style sheet")
        << editRecord(QStringLiteral("InstallButton"), QStringLiteral("stylesheet"),
                      QStringLiteral("#InstallButton:hover { border-image: "
                                     "url(:/Assets/Image/gone.png); }"))
        << QStringList{QStringLiteral("error: config.nyx: widgets.InstallButton.stylesheet: the "
                                      "image :/Assets/Image/gone.png is not in Resource.nyx")};
    QTest::newRow("a font the bundle lacks")
        << editRecord(QStringLiteral("LabelTitle"), QStringLiteral("fontFile"),
                      QStringLiteral(":/Assets/Fonts/Missing.ttf"))
        << QStringList{QStringLiteral("error: config.nyx: widgets.LabelTitle.fontFile: the font "
                                      ":/Assets/Fonts/Missing.ttf is not in Resource.nyx")};
    // cleanConfig() sets no Logo, yet the finding is filed under that constant: the icon used in
    // its absence has to be in the bundle too.
    QTest::newRow("a window icon the bundle lacks")
        << Change([](Release &r) { r.skinLacks << QStringLiteral("Assets/Icon/Logo.ico"); })
        << QStringList{QStringLiteral("error: config.nyx: constants.Logo: the window icon "
                                      ":/Assets/Icon/Logo.ico is not in Resource.nyx")};
    // No record of the configuration names Rim.png. The form shows it by itself, so the finding
    // belongs to Resource.nyx and not to config.nyx.
    QTest::newRow("an image of the form the bundle lacks")
        << Change([](Release &r) { r.skinLacks << QStringLiteral("Assets/Image/Rim.png"); })
        << QStringList{QStringLiteral("error: Resource.nyx: :/Assets/Image/Rim.png: missing: Rim "
                                      "shows it when no record replaces its look")};
    // The configuration asks for two frames and only frame_001.jpg is left, hence 1 of the 2. The
    // line names the frame that is gone.
    QTest::newRow("a background frame the bundle lacks")
        << Change([](Release &r) {
               r.skinLacks << QStringLiteral("Assets/Image/background/frame_002.jpg");
           })
        << QStringList{QStringLiteral("error: Resource.nyx: "
                                      ":/Assets/Image/background/frame_002.jpg: 1 of the 2 "
                                      "background frames are missing")};
    // A warning and not an error, because the installer still works, only silently at that spot.
    QTest::newRow("a sound not shipped")
        << Change([](Release &r) { r.soundsLacking << QStringLiteral("hover.wav"); })
        << QStringList{QStringLiteral("warning: config.nyx: media.hoverSfx: sfx/hover.wav is not "
                                      "in the release folder: the window plays nothing there")};
    // The file starts with the right magic, so the wrong key shows only once the unsealed bytes
    // turn out not to be JSON.
    QTest::newRow("a configuration sealed with another build's key")
        << Change([](Release &r) { r.configKey = kOtherKey; })
        << QStringList{QStringLiteral("error: config.nyx: it does not unseal to JSON text: sealed "
                                      "with another build's key")};
    QTest::newRow("a bundle sealed with another build's key")
        << Change([](Release &r) { r.bundleKey = kOtherKey; })
        << QStringList{QStringLiteral("error: Resource.nyx: it does not unseal to a resource "
                                      "bundle: sealed with another build's key")};
    // Plain JSON text starts with a brace, so the magic test fails before any key comes into play.
    QTest::newRow("a configuration left unsealed") << Change([](Release &r) {
        r.sealConfig = false;
    }) << QStringList{QStringLiteral("error: config.nyx: not sealed: it does not start with NYX2")};
    // The package is made for 1.0.3 and the configuration says 1.0. The key is derived from
    // executable and version, so not one entry decodes, and check reports the package as a whole
    // instead of each entry.
    QTest::newRow("a package for another game version")
        << Change([](Release &r) { r.packedForVersion = QStringLiteral("1.0.3"); })
        << QStringList{QStringLiteral("error: carrier.bin: no entry decodes with this "
                                      "configuration's key: the package was made for another "
                                      "\"GameExecutable\" or \"GameVersion\", or by a nyxpack "
                                      "built with another NYXOR_PACKAGE_SALT")};
    // The length line says 6 and six bytes follow, so the record is framed correctly and reading
    // goes on. Only its content fails to decode, and the good entries before it show that the key
    // is right.
    QTest::newRow("a damaged entry")
        << Change([](Release &r) { r.rawRecords = "Data/bad.txt\n6\nxxxxxx"; })
        << QStringList{
               QStringLiteral("error: carrier.bin: Data/bad.txt: damaged: it does not decode")};
    // The length line promises 600 bytes and 6 are there. This is a fault of the framing, so the
    // line names the package and no entry.
    QTest::newRow("a package cut short")
        << Change([](Release &r) { r.rawRecords = "Data/cut.txt\n600\nxxxxxx"; })
        << QStringList{QStringLiteral(
               "error: carrier.bin: the package ends inside an entry: cut short or damaged")};
    // The marker and flag are still written, so this is a valid carrier with nothing in it, unlike
    // the row without a carrier.
    QTest::newRow("an empty package")
        << Change([](Release &r) { r.entries.clear(); })
        << QStringList{QStringLiteral("error: carrier.bin: the package holds no file")};
    QTest::newRow("a device name")
        << entry(QStringLiteral("Data/CON.txt"))
        << QStringList{QStringLiteral("error: carrier.bin: Data/CON.txt: \"CON.txt\": CON is a "
                                      "device name on Windows, with any extension")};
    // Device names are matched without regard to letter case. The message quotes the name as
    // packed and gives the device in capitals.
    QTest::newRow("a port name in lower case")
        << entry(QStringLiteral("lpt1"))
        << QStringList{QStringLiteral("error: carrier.bin: lpt1: \"lpt1\": LPT1 is a device name "
                                      "on Windows, with any extension")};
    QTest::newRow("a question mark")
        << entry(QStringLiteral("Data/what?.txt"))
        << QStringList{QStringLiteral("error: carrier.bin: Data/what?.txt: \"what?.txt\": Windows "
                                      "allows no ? in a name")};
    QTest::newRow("a colon") << entry(QStringLiteral("Data/ab:c.txt"))
                             << QStringList{QStringLiteral(
                                    "error: carrier.bin: Data/ab:c.txt: \"ab:c.txt\": Windows "
                                    "allows no : in a name")};
    // The bad part is a folder in the middle of the path. Each part is tested and the message
    // quotes just that part, not the file name.
    QTest::newRow("a folder name ending in a dot")
        << entry(QStringLiteral("Data./x.txt"))
        << QStringList{QStringLiteral("error: carrier.bin: Data./x.txt: \"Data.\": Windows drops "
                                      "a dot or space at the end of a name")};
    QTest::newRow("a folder name ending in a space")
        << entry(QStringLiteral("Data /x.txt"))
        << QStringList{QStringLiteral("error: carrier.bin: Data /x.txt: \"Data \": Windows drops "
                                      "a dot or space at the end of a name")};
    // The escape is a tab followed by "here". The output repeats the name with the tab in it, so
    // the expected line contains one too.
    QTest::newRow("a control character")
        << entry(QStringLiteral("Data/tab\there.txt"))
        << QStringList{QStringLiteral("error: carrier.bin: Data/tab\there.txt: \"tab\there.txt\": "
                                      "Windows allows no control character in a name")};
    // Written in lower case while the patch folder is Nyxor. Windows takes both for the same
    // folder, so the match has to ignore letter case.
    QTest::newRow("an entry in the patch folder")
        << entry(QStringLiteral("nyxor/readme.txt"))
        << QStringList{QStringLiteral("error: carrier.bin: nyxor/readme.txt: Nyxor/ holds the "
                                      "manifest and backups and is removed on uninstall")};
    QTest::newRow("no carrier") << Change([](Release &r) {
        r.carrier = false;
    }) << QStringList{QStringLiteral("error: %DIR%: no carrier: no file here holds a package")};
    // carrier.bin holds the package but is no .exe, so it cannot stand in for the program.
    QTest::newRow("no program") << Change([](Release &r) { r.program = false; })
                                << QStringList{QStringLiteral(
                                       "warning: %DIR%: no program: neither nyxor.exe nor a "
                                       "self-carrying .exe is here")};
    // The flag in the carrier says that the records are elsewhere, so this is told apart from a
    // carrier with an empty package.
    QTest::newRow("a side file not shipped")
        << Change([](Release &r) {
               r.side = true;
               r.sideShipped = false;
           })
        << QStringList{QStringLiteral(
               "error: carrier.bin: packed with --side, but Nyxor.nyx is not beside it")};
    // The lead is "stub " with five bytes, so the first marker starts at byte 5, counted from
    // zero. A space follows it instead of a line end and a flag, so it is not the one that opens
    // the package.
    QTest::newRow("the marker in the carrier's own bytes")
        << Change([](Release &r) { r.lead = "stub " + PackageFormat::Marker + " inside\n"; })
        << QStringList{QStringLiteral("error: carrier.bin: the marker \"%1\" at byte 5 is not "
                                      "followed by the package's flag line")
                           .arg(QLatin1String(PackageFormat::Marker))};
}

// Runs check on a release changed in one way and looks for the lines the row expects. Other
// findings may appear beside them without failing the row, since one mistake can have several
// effects.
void TestNyxpackCheck::findsTheMistake()
{
    QFETCH(Change, change);
    QFETCH(QStringList, findings);
    Release release;
    change(release);
    TestDir box;
    const QString dir = build(box, release);
    const NyxpackRun run = check(dir);
    // The exit code is 1 for warnings too: rows that expect nothing but a warning, such as the
    // sound not shipped, go through this line as well.
    QVERIFY2(run.exitCode == 1, run.describe());
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    for (QString finding : std::as_const(findings)) {
        finding.replace(QStringLiteral("%DIR%"), nativeFolder(dir));
        // The start of the line is compared, so a row can leave out the parser's message or a
        // suggestion at the end.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.startsWith(finding);
        });
        QVERIFY2(found, qPrintable(QStringLiteral("no line starts with: %1\n").arg(finding) +
                                   QString::fromUtf8(run.describe())));
    }
    // Each finding is one line, and the last one counts them.
    const qsizetype errors = lines.filter(QRegularExpression(QStringLiteral("^error: "))).size();
    // The totals are counted from the printed lines and not given by the rows. The last line must
    // agree with them, which catches a finding that is printed but not counted, or the other way
    // round.
    const qsizetype warnings =
        lines.filter(QRegularExpression(QStringLiteral("^warning: "))).size();
    QVERIFY2(run.out.trimmed().endsWith(
                 QStringLiteral(": %1 error(s), %2 warning(s)").arg(errors).arg(warnings)),
             run.describe());
}

void TestNyxpackCheck::jsonReportMatchesTheLines()
{
    Release release;
    release.entries.append({QStringLiteral("Data/AUX.dat"), "x"});
    release.soundsLacking << QStringLiteral("click.wav");
    TestDir box;
    const QString dir = build(box, release);
    const NyxpackRun text = check(dir);
    const NyxpackRun json = check(dir, {QStringLiteral("--json")});
    QVERIFY2(json.exitCode == 1, json.describe());
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    // Tested before any value is read: after a parse error the object is empty and each later
    // comparison would fail for a misleading reason.
    QVERIFY2(error.error == QJsonParseError::NoError, json.describe());
    QCOMPARE(report.value(QLatin1String("errors")).toInt(), 1);
    QCOMPARE(report.value(QLatin1String("warnings")).toInt(), 1);
    QCOMPARE(report.value(QLatin1String("release")).toString(), nativeFolder(dir));
    QStringList fromJson;
    for (const QJsonValue &value : report.value(QLatin1String("findings")).toArray()) {
        const QJsonObject f = value.toObject();
        // Puts a finding back into the form of a text line. This fits because both findings here
        // have a place, an entry path or a key; one about a whole file would leave an empty part
        // and a doubled colon. The four values go into one arg() call, so a percent sign in a
        // message is not taken for a placeholder.
        fromJson << QStringLiteral("%1: %2: %3: %4")
                        .arg(f.value(QLatin1String("severity")).toString(),
                             f.value(QLatin1String("file")).toString(),
                             f.value(QLatin1String("where")).toString(),
                             f.value(QLatin1String("message")).toString());
    }
    QStringList fromText = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    fromText.removeLast(); // the count
    QCOMPARE(fromJson, fromText);
}

void TestNyxpackCheck::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << QStringList{} << QStringLiteral("expected 1 argument(s), got 0");
    QTest::newRow("two folders") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                 << QStringLiteral("expected 1 argument(s), got 2");
    QTest::newRow("a folder that is not there")
        << QStringList{QStringLiteral("no-such-release")} << QStringLiteral("is not a folder");
    // The folder given exists, so the unknown option is the only thing to complain about.
    QTest::newRow("an unknown option")
        << QStringList{QStringLiteral("."), QStringLiteral("--strict")}
        << QStringLiteral("Unknown option 'strict'");
}

void TestNyxpackCheck::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestDir box;
    const NyxpackRun run = runNyxpack(QStringList{QStringLiteral("check")} + args, box.path());
    // Code 2 is for a wrong command line, apart from the 1 that means a release with findings. A
    // script can so tell a bad call from a bad release.
    QVERIFY2(run.exitCode == 2, run.describe());
    QVERIFY2(run.err.contains(message), run.describe());
    QVERIFY2(run.err.contains(QStringLiteral("Usage: nyxpack check RELEASE_DIR")), run.describe());
}

// The key list of nyxpack check against every lookup of the sources: a key the program reads
// and check does not know would be reported as a mistake, and one it knows but nothing reads
// would hide a typo.
void TestNyxpackCheck::keyListMatchesTheSources()
{
    // Everything is read into one string: first each lookup found in it must be on the list, then
    // each name on the list must be found in it.
    QString sources;
    for (const QString &folder : {QStringLiteral("src"), QStringLiteral("tools")}) {
        QDirIterator it(QStringLiteral(NYXOR_SOURCE_DIR "/") + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The list itself is left out. With it in the text, every known name would be found
            // there and the second loop could never fail.
            if (path.endsWith(QLatin1String("/ConfigKeys.cpp")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            sources += QString::fromUtf8(file.readAll());
        }
    }
    // The typed lookups and the small helpers around them, each with its section and kind.
    const QMap<QString, QPair<QString, configkeys::Kind>> lookups = {
        {QStringLiteral("constantString"), {QStringLiteral("constants"), configkeys::Kind::Text}},
        {QStringLiteral("constantText"), {QStringLiteral("constants"), configkeys::Kind::Text}},
        {QStringLiteral("constant"), {QStringLiteral("constants"), configkeys::Kind::Text}},
        {QStringLiteral("text"), {QStringLiteral("constants"), configkeys::Kind::Text}},
        {QStringLiteral("openConfiguredLink"),
         {QStringLiteral("constants"), configkeys::Kind::Text}},
        {QStringLiteral("constantInt"), {QStringLiteral("constants"), configkeys::Kind::Number}},
        {QStringLiteral("constantColor"), {QStringLiteral("constants"), configkeys::Kind::Colour}},
        {QStringLiteral("generalBool"), {QStringLiteral("general"), configkeys::Kind::Switch}},
        {QStringLiteral("generalNumber"), {QStringLiteral("general"), configkeys::Kind::Number}},
        {QStringLiteral("mediaString"), {QStringLiteral("media"), configkeys::Kind::Text}},
        {QStringLiteral("soundPath"), {QStringLiteral("media"), configkeys::Kind::Text}},
    };
    // Matches a lookup called with a literal key, plain or wrapped in QStringLiteral or
    // QLatin1String. For generalBool(QStringLiteral("checkSteam")) it captures generalBool and
    // checkSteam. The word boundary in front and the bracket behind keep "text" from matching
    // inside a longer function name. A key passed in a variable is not seen.
    const QRegularExpression call(
        QStringLiteral("\\b(%1)\\(\\s*(?:QStringLiteral|QLatin1String)?\\(?\\s*\"(\\w+)\"")
            .arg(QStringList(lookups.keys()).join(QLatin1Char('|'))));
    int read = 0;
    for (auto it = call.globalMatch(sources); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto [section, kind] = lookups.value(match.captured(1));
        // Null when the section has no such key; the next check has to come before the kind is
        // read through the pointer.
        const configkeys::Key *key = configkeys::find(section, match.captured(2));
        QVERIFY2(key, qPrintable(QStringLiteral("%1.%2 is read by the program but unknown to "
                                                "nyxpack check")
                                     .arg(section, match.captured(2))));
        // The kind decides how check judges a value, so a switch listed as text would let a wrong
        // value through without a word.
        QVERIFY2(key->kind == kind,
                 qPrintable(QStringLiteral("%1.%2 is read with %3")
                                .arg(section, match.captured(2), match.captured(1))));
        ++read;
    }
    // Guards against passing on nothing: if the folders moved or a lookup was renamed, the loop
    // above would find few calls or none and succeed. When lookups are added under a new function
    // name, the map above needs an entry for it.
    QVERIFY(read > 60);
    for (const configkeys::Key &key : configkeys::knownKeys()) {
        const QString name = QLatin1String(key.name);
        // Formed as an object name + "Color": the object name is spelt out instead.
        const QString spelt = key.formed ? name.chopped(5) : name;
        // The quotes are part of the search, so a name that merely occurs inside a longer one does
        // not count. Any quoted use is enough here, not just a lookup, which covers keys passed on
        // through tables and variables.
        QVERIFY2(sources.contains(QLatin1Char('"') + spelt + QLatin1Char('"')),
                 qPrintable(name + QStringLiteral(" is known to nyxpack check but read nowhere")));
    }
}

void TestNyxpackCheck::windowsNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem"); // empty: Windows holds it
    QTest::newRow("plain") << QStringLiteral("Data/Text/menu.txt") << QString();
    QTest::newRow("Vietnamese") << QStringLiteral("dữ liệu/Lời thoại.txt") << QString();
    // The part before the dot has to be a device name as a whole; starting with one is allowed.
    QTest::newRow("a device name inside a longer name")
        << QStringLiteral("CONSOLE.txt") << QString();
    // A port has a single digit after COM or LPT, so COM10 is an ordinary name.
    QTest::newRow("COM10 is no device") << QStringLiteral("Data/COM10.txt") << QString();
    // The port digits start at 1.
    QTest::newRow("LPT0 is no device") << QStringLiteral("LPT0") << QString();
    QTest::newRow("dots inside") << QStringLiteral("a.b.c/d..e") << QString();
    // The name is cut at the first dot and not the last: nul.tar.gz is judged as nul.
    QTest::newRow("NUL with two extensions")
        << QStringLiteral("x/nul.tar.gz")
        << QStringLiteral("\"nul.tar.gz\": NUL is a device name on Windows, with any extension");
    QTest::newRow("PRN as a folder")
        << QStringLiteral("PRN/x.txt")
        << QStringLiteral("\"PRN\": PRN is a device name on Windows, with any extension");
    // Windows also counts the superscript digits as port digits, so this name is reserved just
    // like COM1.
    QTest::newRow("COM with a superscript digit")
        << QStringLiteral("COM\u00b9.log")
        << QStringLiteral("\"COM\u00b9.log\": COM\u00b9 is a device name on Windows, with any "
                          "extension");
    // Spaces before the dot are dropped before the comparison, so "aux " is still AUX.
    QTest::newRow("a device name before a space")
        << QStringLiteral("aux .txt")
        << QStringLiteral("\"aux .txt\": AUX is a device name on Windows, with any extension");
    // One row for each of the seven characters. In the expected message arg() fills both places
    // marked %1, the quoted name and the character named after it.
    for (const QChar c : QStringLiteral("<>:\"|?*"))
        QTest::newRow(qPrintable(QStringLiteral("the character ") + c))
            << QStringLiteral("Data/a%1b.txt").arg(c)
            << QStringLiteral("\"a%1b.txt\": Windows allows no %1 in a name").arg(c);
    QTest::newRow("a trailing dot")
        << QStringLiteral("readme.")
        << QStringLiteral("\"readme.\": Windows drops a dot or space at the end of a name");
    // The hex escape ends at the dot, which is no hex digit, so the name is a, the escape
    // character and .txt.
    QTest::newRow("an escape character")
        << QStringLiteral("a\x1b.txt")
        << QStringLiteral("\"a\x1b.txt\": Windows allows no control character in a name");
}

void TestNyxpackCheck::windowsNames()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    QCOMPARE(windowsNameProblem(path), problem);
    // Pack and check ask the one function, after the installer's own rules.
    QCOMPARE(entryPathProblem(path, QStringLiteral("Nyxor")), problem);
}

void TestNyxpackCheck::nearestName_data()
{
    // The real key list, so these rows also depend on it: a new constant close to one of the
    // misspelt names could change the suggestion.
    const QStringList keys = configkeys::keysOf(QStringLiteral("constants"));
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QString>("nearest");
    QTest::newRow("a letter too many")
        << QStringLiteral("GameExecuteable") << keys << QStringLiteral("GameExecutable");
    QTest::newRow("two letters swapped")
        << QStringLiteral("GameVresion") << keys << QStringLiteral("GameVersion");
    QTest::newRow("letter case only")
        << QStringLiteral("folderdata") << keys << QStringLiteral("FolderData");
    // A name that is already known gets no suggestion, not even itself.
    QTest::newRow("a known name") << QStringLiteral("GameVersion") << keys << QString();
    QTest::newRow("nothing near") << QStringLiteral("TextQuitConfirm") << keys << QString();
    // Both candidates are one change away, and the first in the list wins.
    QTest::newRow("a short name, one slip")
        << QStringLiteral("z") << QStringList{QStringLiteral("x"), QStringLiteral("y")}
        << QStringLiteral("x");
    // Two changes would replace a two-letter name completely, so nothing is suggested.
    QTest::newRow("a short name, two slips")
        << QStringLiteral("ab") << QStringList{QStringLiteral("xy")} << QString();
}

void TestNyxpackCheck::nearestName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, known);
    QFETCH(QString, nearest);
    // The two colons are needed: inside the class the plain name means this test slot, which takes
    // no arguments.
    QCOMPARE(::nearestName(name, known), nearest);
}

void TestNyxpackCheck::packRefusesNamesWindowsCannotHold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a device name") << QStringLiteral("CON.txt")
                                   << QStringLiteral("\"CON.txt\": CON is a device name on "
                                                     "Windows, with any extension");
    QTest::newRow("a question mark")
        << QStringLiteral("what?.txt")
        << QStringLiteral("\"what?.txt\": Windows allows no ? in a name");
    QTest::newRow("a colon") << QStringLiteral("ab:c.txt")
                             << QStringLiteral("\"ab:c.txt\": Windows allows no : in a name");
    QTest::newRow("a trailing dot") << QStringLiteral("notes.")
                                    << QStringLiteral("\"notes.\": Windows drops a dot or space at "
                                                      "the end of a name");
}

void TestNyxpackCheck::packRefusesNamesWindowsCannotHold()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    TestDir box;
    // A good file beside the bad one. Where Windows does not keep the bad name, pack still has
    // something to pack; otherwise it would stop at the empty folder and the last branch would
    // fail.
    box.createFile(QStringLiteral("patch/Data/ok.txt"), "ok");
    const QString config =
        box.createFile(QStringLiteral("config.json"), QJsonDocument(cleanConfig()).toJson());
    // Opened directly because failing is an accepted outcome here, depending on the system.
    QFile bad(box.filePath(QStringLiteral("patch/Data/")) + name);
    if (bad.open(QIODevice::WriteOnly))
        bad.write("bad");
    bad.close();
    // Asks the folder for the exact name, as a successful open proves nothing: Windows may have
    // opened a device, or created "notes" for "notes.".
    const bool held =
        QDir(box.filePath(QStringLiteral("patch/Data"))).entryList(QDir::Files).contains(name);
#ifndef Q_OS_WIN
    // Elsewhere these names are all legal, so the file must be there. Without this the refusal
    // could go untested while the row still passed.
    QVERIFY(held);
#endif
    const NyxpackRun pack = runNyxpack(
        {QStringLiteral("pack"), box.filePath(QStringLiteral("patch")), QStringLiteral("--config"),
         config, QStringLiteral("-o"), box.filePath(QStringLiteral("out.bin"))});
    if (held) {
        QVERIFY2(pack.exitCode == 1, pack.describe());
        QVERIFY2(pack.err.contains(
                     QStringLiteral("nyxpack pack: refused Data/%1: %2").arg(name, refusal)),
                 pack.describe());
        // A refusal must leave no carrier behind, not even one without the bad entry.
        QVERIFY(!box.exists(QStringLiteral("out.bin")));
    } else {
        // Windows itself refused the name, opened the device or dropped the dot, so no such
        // file reaches pack from a Windows folder (Wine's file systems hold some of them).
        QVERIFY2(pack.exitCode == 0, pack.describe());
        QVERIFY2(!pack.err.contains(name), pack.describe());
    }
}

void TestNyxpackCheck::packRefusesAnOutputInsideItsInput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("side");
    QTest::newRow("in the folder") << QStringLiteral("patch/inside.bin") << false;
    QTest::newRow("in a subfolder") << QStringLiteral("patch/Data/inside.bin") << false;
    // The path leads out of Data and back into patch, so it has to be resolved before it is
    // compared with the folder.
    QTest::newRow("through a dotted path") << QStringLiteral("patch/Data/../inside.bin") << false;
    // With --side there are two outputs, and the records would land in the folder next to the
    // carrier.
    QTest::newRow("its side file in the folder") << QStringLiteral("patch/Setup.exe") << true;
}

void TestNyxpackCheck::packRefusesAnOutputInsideItsInput()
{
    QFETCH(QString, output);
    QFETCH(bool, side);
    TestDir box;
    box.createFile(QStringLiteral("patch/Data/menu.txt"), "menu");
    const QString config =
        box.createFile(QStringLiteral("config.json"), QJsonDocument(cleanConfig()).toJson());
    // Taken after the input is written and before pack runs, so the comparison below shows that
    // the refusal created, changed and removed nothing.
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.path());
    QStringList args = {QStringLiteral("pack"),     box.filePath(QStringLiteral("patch")),
                        QStringLiteral("--config"), config,
                        QStringLiteral("-o"),       box.filePath(output)};
    if (side)
        args << QStringLiteral("--side");
    const NyxpackRun pack = runNyxpack(args);
    QVERIFY2(pack.exitCode == 1, pack.describe());
    QVERIFY2(pack.err.contains(QStringLiteral("lies inside the folder being packed")),
             pack.describe());
    QCOMPARE(TestDir::snapshot(box.path()), before);

    // Beside the folder is fine.
    const NyxpackRun beside = runNyxpack(
        {QStringLiteral("pack"), box.filePath(QStringLiteral("patch")), QStringLiteral("--config"),
         config, QStringLiteral("-o"), box.filePath(QStringLiteral("patch.bin"))});
    QVERIFY2(beside.exitCode == 0, beside.describe());
}

void TestNyxpackCheck::packRefusesAnEmptyFolder()
{
    TestDir box;
    // Only folders, two levels deep: they do not count as content, and pack stores files alone.
    box.createDir(QStringLiteral("patch/Data/empty"));
    const QString config =
        box.createFile(QStringLiteral("config.json"), QJsonDocument(cleanConfig()).toJson());
    const NyxpackRun pack = runNyxpack(
        {QStringLiteral("pack"), box.filePath(QStringLiteral("patch")), QStringLiteral("--config"),
         config, QStringLiteral("-o"), box.filePath(QStringLiteral("out.bin"))});
    QVERIFY2(pack.exitCode == 1, pack.describe());
    QVERIFY2(pack.err.contains(QStringLiteral("holds no file to pack; nothing written")),
             pack.describe());
    QVERIFY(!box.exists(QStringLiteral("out.bin")));
}

void TestNyxpackCheck::sealWarnsOfAConfigurationThatDoesNotParse_data()
{
    QTest::addColumn<QString>("magic");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::newRow("a configuration")
        << QStringLiteral("NYX2") << QJsonDocument(cleanConfig()).toJson() << QString();
    QTest::newRow("a doubled comma")
        << QStringLiteral("NYX2") << QByteArray("{\n  \"a\": 1,,\n  \"b\": 2\n}\n")
        << QStringLiteral("is no configuration the window can read (line 2, column 10: ");
    // The unexpected quote before x is the 20th character. The Vietnamese letters before it take
    // two or three bytes each in UTF-8, so counting bytes would give 26 and point the maker to the
    // wrong place.
    QTest::newRow("a column counted in letters")
        << QStringLiteral("NYX2") << QByteArray("{\"Tiêu đề\": \"Việt\" \"x\"}")
        << QStringLiteral("is no configuration the window can read (line 1, column 20: ");
    QTest::newRow("a list") << QStringLiteral("NYX2") << QByteArray("[]")
                            << QStringLiteral("is no configuration the window can read (the top "
                                              "level is not a JSON object); sealed as it is");
    // A bundle is not looked into: any bytes may be sealed as one.
    QTest::newRow("bytes as a bundle") << QStringLiteral("NYX1") << QByteArray("{,,") << QString();
}

void TestNyxpackCheck::sealWarnsOfAConfigurationThatDoesNotParse()
{
    QFETCH(QString, magic);
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    TestDir box;
    const QString in = box.createFile(QStringLiteral("config.json"), content);
    const NyxpackRun seal = runNyxpack({QStringLiteral("seal"), QStringLiteral("--magic"), magic,
                                        in, box.filePath(QStringLiteral("config.nyx"))});
    // A warning does not stop the command: the file is sealed all the same and the exit code stays
    // 0.
    QVERIFY2(seal.exitCode == 0, seal.describe());
    // The sealed file is the four bytes of the magic followed by the content at its old length, so
    // the size shows that all of it was written.
    QCOMPARE(box.read(QStringLiteral("config.nyx")).size(), content.size() + 4);
    if (warning.isEmpty())
        QVERIFY2(seal.err.isEmpty(), seal.describe());
    else
        QVERIFY2(seal.err.startsWith(QStringLiteral("nyxpack seal: warning: ") + in +
                                     QLatin1Char(' ') + warning),
                 seal.describe());
}

void TestNyxpackCheck::unsealWarnsWhenTheContentIsNotWhatTheMagicPromises_data()
{
    QTest::addColumn<QByteArray>("sealed");
    QTest::addColumn<QString>("warning"); // empty: none
    const QByteArray json = QJsonDocument(cleanConfig()).toJson();
    QTest::newRow("a configuration") << sealBytes(json, SealedMagic::Config) << QString();
    QTest::newRow("a bundle") << bundle({}) << QString();
    QTest::newRow("a configuration sealed with another key")
        << sealBytes(json, SealedMagic::Config, kOtherKey)
        << QStringLiteral("starts with NYX2, but it does not unseal to JSON text: sealed with "
                          "another build's key");
    // Unseals a copy of the cached bundle and seals it with the other key, so its content is a
    // proper bundle and only the key is wrong.
    QByteArray otherBundle = bundle({});
    unsealInPlace(otherBundle, SealedMagic::Assets);
    QTest::newRow("a bundle sealed with another key")
        << sealBytes(otherBundle, SealedMagic::Assets, kOtherKey)
        << QStringLiteral("starts with NYX1, but it does not unseal to a resource bundle: sealed "
                          "with another build's key");
    // The key is right and the content is sound JSON, but the magic promises a bundle. The
    // expected text ends before any reason is given.
    QTest::newRow("a configuration as a bundle")
        << sealBytes(json, SealedMagic::Assets)
        << QStringLiteral("starts with NYX1, but it does not unseal to a resource bundle");
}

void TestNyxpackCheck::unsealWarnsWhenTheContentIsNotWhatTheMagicPromises()
{
    QFETCH(QByteArray, sealed);
    QFETCH(QString, warning);
    TestDir box;
    const QString in = box.createFile(QStringLiteral("in.nyx"), sealed);
    const NyxpackRun unseal =
        runNyxpack({QStringLiteral("unseal"), in, box.filePath(QStringLiteral("out"))});
    // The bytes are written whatever they are: the maker may want to look at them.
    QVERIFY2(unseal.exitCode == 0, unseal.describe());
    // Without the magic the content is four bytes shorter, even when it unseals to nothing
    // readable.
    QCOMPARE(box.read(QStringLiteral("out")).size(), sealed.size() - 4);
    if (warning.isEmpty())
        QVERIFY2(unseal.err.isEmpty(), unseal.describe());
    else
        QVERIFY2(unseal.err.startsWith(QStringLiteral("nyxpack unseal: warning: ") + in +
                                       QLatin1Char(' ') + warning),
                 unseal.describe());
}

// Uses list to test how a configuration that cannot be read is reported: first one with a syntax
// error, then one sealed with another key. Each has to get its own message.
void TestNyxpackCheck::configurationErrorsNameLineAndColumn()
{
    TestDir box;
    // Eight spaces, the name up to column 22, the colon at 23, a space, the value from 25 to 29,
    // then the commas at 30 and 31. The second one is the mistake.
    const QString config =
        box.createFile(QStringLiteral("bad.json"),
                       "{\n    \"constants\": {\n        \"PatchVersion\": \"0.9\",,\n    }\n}\n");
    // Made with a key from empty names, which does not matter: both runs are expected to end at
    // the configuration.
    const QString carrier =
        box.createFile(QStringLiteral("carrier.bin"),
                       PackageFixture(PackageFormat::packageKey(QString(), QString()))
                           .add(QStringLiteral("a"), "a")
                           .carrier());
    const NyxpackRun list =
        runNyxpack({QStringLiteral("list"), carrier, QStringLiteral("--config"), config});
    QVERIFY2(list.exitCode == 1, list.describe());
    QVERIFY2(list.err.startsWith(QStringLiteral("nyxpack: the configuration %1 cannot be read: "
                                                "line 3, column 31: ")
                                     .arg(config)),
             list.describe());
    // The file was never sealed, so the message must not send the maker looking for a seal.
    QVERIFY2(!list.err.contains(QStringLiteral("NYX2")), list.describe());

    // Sealed with another key: the key is named, not a JSON error.
    const QString sealed =
        box.createFile(QStringLiteral("other.nyx"), sealBytes(QJsonDocument(cleanConfig()).toJson(),
                                                              SealedMagic::Config, kOtherKey));
    const NyxpackRun other =
        runNyxpack({QStringLiteral("list"), carrier, QStringLiteral("--config"), sealed});
    QVERIFY2(other.exitCode == 1, other.describe());
    QVERIFY2(other.err.contains(QStringLiteral("sealed with another build's key")),
             other.describe());
}

void TestNyxpackCheck::listNamesAPackageForAnotherKey()
{
    TestDir box;
    const QString config =
        box.createFile(QStringLiteral("config.json"), QJsonDocument(cleanConfig()).toJson());
    // Builds a sound carrier of two entries for the given game version. Only the version in the
    // key differs from what the configuration says.
    const auto carrierFor = [&box](const QString &version, const QString &name) {
        return box.createFile(
            name, PackageFixture(PackageFormat::packageKey(QStringLiteral("Game.exe"), version))
                      .add(QStringLiteral("a.txt"), "a")
                      .add(QStringLiteral("b.txt"), "b")
                      .carrier());
    };
    // Made for 2.0 while the configuration says 1.0, so neither entry decodes.
    const NyxpackRun other = runNyxpack(
        {QStringLiteral("list"), carrierFor(QStringLiteral("2.0"), QStringLiteral("other.bin")),
         QStringLiteral("--config"), config});
    QVERIFY2(other.exitCode == 1, other.describe());
    QVERIFY2(other.err.contains(QStringLiteral("nyxpack list: ") + otherPackageKeyMessage()),
             other.describe());

    // One damaged entry among good ones is damage, not another key.
    PackageFixture mixed(
        PackageFormat::packageKey(QStringLiteral("Game.exe"), QStringLiteral("1.0")));
    // The key fits, so a.txt decodes. The record for b.txt has a correct length of 3, but its
    // bytes were never encoded.
    mixed.add(QStringLiteral("a.txt"), "a").addRaw(QStringLiteral("b.txt"), "3", "xyz");
    const QString mixedPath = box.createFile(QStringLiteral("mixed.bin"), mixed.carrier());
    const NyxpackRun damaged =
        runNyxpack({QStringLiteral("list"), mixedPath, QStringLiteral("--config"), config});
    // Damage still fails the command; only the explanation differs, since one entry that decodes
    // proves the key right.
    QVERIFY2(damaged.exitCode == 1, damaged.describe());
    QVERIFY2(!damaged.err.contains(otherPackageKeyMessage()), damaged.describe());
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestNyxpackCheck)
#include "tst_nyxpackcheck.moc"
