/*
 * Table-driven Qt tests for a store that loads JSON text and answers typed lookups from four
 * sections: general, media, constants and widgets. A function ending in _data fills a table, Qt
 * Test runs the function of the same name once per row, and QFETCH reads that row's columns by
 * name. Tables that vary one value pass it as a JSON fragment, which oneEntry wraps into a
 * document for load before a lookup is compared with the expected column. A fresh ConfigStore is
 * built inside the test function, so no row depends on an earlier one.
 */
#include "SkinDump.h"

#include "config/ConfigStore.h"
#include "ui/SkinColors.h"

#include <QTest>

#include <limits>

namespace {

// The ARGB form puts alpha into the comparison, so kDefaultColour reads as #04010203 and a lost
// alpha shows up. An invalid colour gets its own word because QColor would otherwise name it as
// black.
QString colourText(const QColor &colour)
{
    return colour.isValid() ? colour.name(QColor::HexArgb) : QStringLiteral("invalid");
}

// {"<section>": {"<key>": <value>}}, or an empty section when value is empty.
QByteArray oneEntry(const char *section, const char *key, const QByteArray &value)
{
    // The value is pasted in raw, so a JSON string must bring its own quotes: general, checkSteam
    // and 1 give {"general": {"checkSteam": 1}}. Starting from a QByteArray makes + join text
    // instead of adding to a char pointer.
    QByteArray json = QByteArray("{\"") + section + "\": {";
    // An empty value means "key absent" and yields {"general": {}}. A JSON empty string is still
    // two quote characters long, so it is written as a value.
    if (!value.isEmpty())
        json += QByteArray("\"") + key + "\": " + value;
    return json + "}}";
}

// Four different components, alpha included, make a swapped or dropped channel visible. No row of
// the colour table spells this colour, so getting it back means that the default was used.
const QColor kDefaultColour(1, 2, 3, 4);

} // namespace

// Qt Test finds tests through the meta-object, so they have to be private slots. A table is
// matched to its test by name plus _data; if the two names drift apart, QFETCH finds no columns.
class TestConfigStore : public QObject
{
    Q_OBJECT

private slots:
    void lookupsFallBackToDefaults_data();
    void lookupsFallBackToDefaults();
    void rejectedLoadKeepsEarlierContents_data();
    void rejectedLoadKeepsEarlierContents();
    void generalBool_data();
    void generalBool();
    void generalNumber_data();
    void generalNumber();
    void strings_data();
    void strings();
    void constantInt_data();
    void constantInt();
    void constantColor_data();
    void constantColor();
    void laterLoadsAddWidgets();
    void widgetNamesAreCaseSensitive();
    void widgetNamesOfType_data();
    void widgetNamesOfType();
    void nonObjectEntryGetsDefaults_data();
    void nonObjectEntryGetsDefaults();
};

void TestConfigStore::lookupsFallBackToDefaults_data()
{
    QTest::addColumn<QByteArray>("json");

    // A null array tells the test to skip load altogether, which is different from loading a
    // document with nothing in it.
    QTest::newRow("never loaded") << QByteArray();
    QTest::newRow("empty object") << QByteArray("{}");
    // The constants array holds the key name WindowTitle as an element, which must not count as
    // having that key.
    QTest::newRow("sections of other types")
        << QByteArray(R"({"general": 5, "media": "bgm.ogg", "constants": ["WindowTitle", "x"],
                          "widgets": true})");
    QTest::newRow("null sections")
        << QByteArray(R"({"general": null, "media": null, "constants": null, "widgets": null})");
    // Both plain keys and a groupBox widget sit one level too high here, so neither value lookups
    // nor the widget search may look outside their sections.
    QTest::newRow("keys at the top level")
        << QByteArray(R"({"checkSteam": false, "bgmVolume": 3, "bgm": "a.ogg",
                          "WindowTitle": "Top", "MaxThreads": 9, "TextColor": "red",
                          "x": {"type": "groupBox"}})");
}

void TestConfigStore::lookupsFallBackToDefaults()
{
    QFETCH(QByteArray, json);

    ConfigStore store;
    // The check is for null, not empty, since null is the marker for "never loaded". The documents
    // in the other rows must load successfully even though their sections are unusable.
    if (!json.isNull())
        QVERIFY(store.load(json));

    // Both defaults are tried because a lookup that returned a fixed true or false would still
    // pass one of the two.
    QCOMPARE(store.generalBool(QStringLiteral("checkSteam"), true), true);
    QCOMPARE(store.generalBool(QStringLiteral("checkSteam"), false), false);
    QCOMPARE(store.generalNumber(QStringLiteral("bgmVolume"), 55.5), 55.5);
    QCOMPARE(store.mediaString(QStringLiteral("bgm"), QStringLiteral("intro.ogg")),
             QStringLiteral("intro.ogg"));
    QCOMPARE(store.constantString(QStringLiteral("WindowTitle"), QStringLiteral("Nyxor")),
             QStringLiteral("Nyxor"));
    QCOMPARE(store.constantInt(QStringLiteral("MaxThreads"), 7), qint64(7));
    // The leading :: is required. Inside this class the plain name finds the test slot
    // constantColor, which takes no arguments and hides the free function.
    QCOMPARE(colourText(::constantColor(store, QStringLiteral("TextColor"), kDefaultColour)),
             colourText(kDefaultColour));
    // Widgets have no caller default: an unknown name gives a null pointer, so callers must test
    // the result before using it.
    QCOMPARE(store.widgetSkin(QStringLiteral("x")), nullptr);
    QCOMPARE(store.widgetNamesOfType(QStringLiteral("groupBox")), QStringList());
}

// Most of these inputs carry values that contradict the earlier contents, such as checkSteam true
// and a widget named Other, so a load that applied part of its input before failing would be
// noticed.
void TestConfigStore::rejectedLoadKeepsEarlierContents_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("top-level array")
        << QByteArray(R"([{"general": {"checkSteam": true}, "widgets": {"Other": {}}}])");
    QTest::newRow("top-level string") << QByteArray(R"("general")");
    // The three sections are closed properly and just the outermost brace is missing, so the error
    // appears after the values have been read.
    QTest::newRow("missing closing brace")
        << QByteArray(R"({"general": {"checkSteam": true}, "constants": {"WindowTitle": "New"},
                          "widgets": {"Other": {}})");
    // The object is complete and would load by itself; the trailing x must make the whole input
    // fail.
    QTest::newRow("garbage after the object")
        << QByteArray(R"({"general": {"checkSteam": true}, "widgets": {"Other": {}}} x)");
    // Empty but not null: this row does reach load, and load has to refuse it.
    QTest::newRow("empty input") << QByteArray("");
}

void TestConfigStore::rejectedLoadKeepsEarlierContents()
{
    QFETCH(QByteArray, json);

    ConfigStore store;
    QVERIFY(store.load(R"({"general": {"checkSteam": false}, "media": {"bgm": "a.ogg"},
                           "constants": {"WindowTitle": "Old", "MaxThreads": 3},
                           "widgets": {"InstallButton": {"type": "button"}}})"));

    // A failed load has two duties: report false, and leave the previous contents in place, which
    // the lookups below verify.
    QVERIFY(!store.load(json));

    // The default passed here is the opposite of the stored value, so a store that had been
    // cleared would answer true and fail.
    QCOMPARE(store.generalBool(QStringLiteral("checkSteam"), true), false);
    QCOMPARE(store.mediaString(QStringLiteral("bgm"), QString()), QStringLiteral("a.ogg"));
    QCOMPARE(store.constantString(QStringLiteral("WindowTitle"), QString()), QStringLiteral("Old"));
    QCOMPARE(store.constantInt(QStringLiteral("MaxThreads"), 0), qint64(3));
    QVERIFY(store.widgetSkin(QStringLiteral("InstallButton")));
    QCOMPARE(store.widgetSkin(QStringLiteral("Other")), nullptr);
}

// A present key of the wrong type reads as false, not as the caller's default.
void TestConfigStore::generalBool_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // Two rows for the absent key prove that the answer follows the caller's default.
    QTest::newRow("absent, default true") << QByteArray() << true << true;
    QTest::newRow("absent, default false") << QByteArray() << false << false;
    // From here on the default is the opposite of the expected result, so a default that leaks
    // through fails the row.
    QTest::newRow("true") << QByteArray("true") << false << true;
    QTest::newRow("false") << QByteArray("false") << true << false;
    QTest::newRow("string yes") << QByteArray("\"yes\"") << true << false;
    QTest::newRow("string true") << QByteArray("\"true\"") << true << false;
    QTest::newRow("number 1") << QByteArray("1") << true << false;
    QTest::newRow("null") << QByteArray("null") << true << false;
}

void TestConfigStore::generalBool()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    ConfigStore store;
    // A value of the wrong type does not make load fail; it shows only when the key is looked up.
    QVERIFY(store.load(oneEntry("general", "checkSteam", value)));
    QCOMPARE(store.generalBool(QStringLiteral("checkSteam"), defaultValue), expected);
}

void TestConfigStore::generalNumber_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("expected");

    // An absent key gives the default of 55.5, while a present value that is not a number gives 0.
    // The quoted "80" is not converted.
    QTest::newRow("absent") << QByteArray() << 55.5;
    QTest::newRow("fraction") << QByteArray("42.7") << 42.7;
    QTest::newRow("negative") << QByteArray("-3") << -3.0;
    // Guards against treating a stored zero as a missing key, which would return 55.5.
    QTest::newRow("zero") << QByteArray("0") << 0.0;
    QTest::newRow("string") << QByteArray("\"80\"") << 0.0;
    QTest::newRow("bool") << QByteArray("true") << 0.0;
}

void TestConfigStore::generalNumber()
{
    QFETCH(QByteArray, value);
    QFETCH(double, expected);

    ConfigStore store;
    QVERIFY(store.load(oneEntry("general", "bgmVolume", value)));
    // QCOMPARE allows doubles a small relative error, but an expected 0.0 matches nothing except
    // zero.
    QCOMPARE(store.generalNumber(QStringLiteral("bgmVolume"), 55.5), expected);
}

// The same key in the other section must not be seen: each lookup reads its own section.
void TestConfigStore::strings_data()
{
    QTest::addColumn<bool>("inMedia");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    // Running the same six cases for both sections keeps media and constants under one rule:
    // absent gives the fallback, a present value that is not a string gives an empty text.
    for (bool inMedia : {true, false}) {
        const char *section = inMedia ? "media" : "constants";
        QTest::addRow("%s: absent", section)
            << inMedia << QByteArray() << QStringLiteral("fallback");
        QTest::addRow("%s: string", section)
            << inMedia << QByteArray("\"Nyxor Setup\"") << QStringLiteral("Nyxor Setup");
        // A null QString equals an empty one, so the expected value covers both forms.
        QTest::addRow("%s: empty string", section) << inMedia << QByteArray("\"\"") << QString();
        QTest::addRow("%s: null", section) << inMedia << QByteArray("null") << QString();
        QTest::addRow("%s: number", section) << inMedia << QByteArray("12") << QString();
        QTest::addRow("%s: object", section) << inMedia << QByteArray("{}") << QString();
    }
}

void TestConfigStore::strings()
{
    QFETCH(bool, inMedia);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    ConfigStore store;
    QVERIFY(store.load(oneEntry(inMedia ? "media" : "constants", "WindowTitle", value)));
    const QString key = QStringLiteral("WindowTitle");
    const QString fallback = QStringLiteral("fallback");
    const QString own =
        inMedia ? store.mediaString(key, fallback) : store.constantString(key, fallback);
    // The key exists in one section at most, so asking the other section has to return the
    // fallback whatever the value was.
    const QString other =
        inMedia ? store.constantString(key, fallback) : store.mediaString(key, fallback);
    QCOMPARE(own, expected);
    QCOMPARE(other, fallback);
}

void TestConfigStore::constantInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expected");

    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("absent") << QByteArray() << qint64(7);
    QTest::newRow("whole") << QByteArray("42") << qint64(42);
    // 3000000000 is above the 32-bit maximum of 2147483647, so a step through int would change it.
    QTest::newRow("beyond 32 bits") << QByteArray("3000000000") << qint64(3000000000);
    // Up to 2^53 a double holds whole numbers exactly, so this value survives even if the number
    // is kept as a double.
    QTest::newRow("2^53") << QByteArray("9007199254740992") << qint64(9007199254740992);
    QTest::newRow("positive fraction") << QByteArray("3.9") << qint64(3);
    // Fractions are cut towards zero: -3.9 gives -3, where rounding down would give -4.
    QTest::newRow("negative fraction") << QByteArray("-3.9") << qint64(-3);
    QTest::newRow("string") << QByteArray("\"5\"") << qint64(0);
    QTest::newRow("bool") << QByteArray("true") << qint64(0);
    // The nearest double to this literal is 2^63, one above the qint64 range, so a conversion from
    // double has to clamp. A plain cast of an out-of-range double is undefined behaviour in C++.
    QTest::newRow("int64 max literal") << QByteArray("9223372036854775807") << max;
    QTest::newRow("huge") << QByteArray("1e300") << max;
    QTest::newRow("huge negative") << QByteArray("-1e300") << min;
    QTest::newRow("int64 min literal") << QByteArray("-9223372036854775808") << min;
}

void TestConfigStore::constantInt()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, expected);

    ConfigStore store;
    QVERIFY(store.load(oneEntry("constants", "MaxThreads", value)));
    // The default 7 is the expected result of the "absent" row alone, so it cannot be mistaken for
    // a converted value elsewhere.
    QCOMPARE(store.constantInt(QStringLiteral("MaxThreads"), 7), expected);
}

// Unlike the other lookups, an unusable colour gives the caller's default.
void TestConfigStore::constantColor_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("absent") << QByteArray() << kDefaultColour;
    QTest::newRow("number") << QByteArray("12") << kDefaultColour;
    QTest::newRow("null") << QByteArray("null") << kDefaultColour;
    QTest::newRow("unparsable") << QByteArray("\"notacolour\"") << kDefaultColour;
    QTest::newRow("empty string") << QByteArray("\"\"") << kDefaultColour;
    // The text puts alpha first while the QColor constructor takes it last: #80ff0000 is red 255
    // with alpha 0x80.
    QTest::newRow("#aarrggbb") << QByteArray("\"#80ff0000\"") << QColor(255, 0, 0, 0x80);
    QTest::newRow("#rrggbb") << QByteArray("\"#112233\"") << QColor(0x11, 0x22, 0x33);
    // In the short form each digit is doubled, so #abc means aa, bb, cc.
    QTest::newRow("#rgb") << QByteArray("\"#abc\"") << QColor(0xaa, 0xbb, 0xcc);
    QTest::newRow("named") << QByteArray("\"red\"") << QColor(255, 0, 0);
    // Fully transparent is still a valid colour and must not be swapped for the default.
    QTest::newRow("transparent") << QByteArray("\"transparent\"") << QColor(0, 0, 0, 0);
}

void TestConfigStore::constantColor()
{
    QFETCH(QByteArray, value);
    QFETCH(QColor, expected);

    ConfigStore store;
    QVERIFY(store.load(oneEntry("constants", "TextColor", value)));
    const QColor colour = ::constantColor(store, QStringLiteral("TextColor"), kDefaultColour);
    QVERIFY(colour.isValid());
    QCOMPARE(colourText(colour), colourText(expected));
}

// Loads accumulate: a later document adds widgets and replaces those of the same name, but does
// not remove the ones it leaves out.
void TestConfigStore::laterLoadsAddWidgets()
{
    ConfigStore store;
    QVERIFY(store.load(R"({"widgets": {"InstallButton": {"type": "button", "text": "Install"},
                                       "Title": {"type": "label", "text": "Welcome"}}})"));
    QVERIFY(store.load(R"({"widgets": {"InstallButton": {"text": "Reinstall"},
                                       "Banner": {"type": "groupBox"}}})"));
    // A document without a widgets section must leave the existing widgets alone.
    QVERIFY(store.load(R"({"general": {"checkSteam": true}})"));

    // A same-name entry is replaced whole, not merged with the earlier one.
    const WidgetSkin *install = store.widgetSkin(QStringLiteral("InstallButton"));
    // QVERIFY returns from the test when the pointer is null, so the lines that dereference it are
    // not reached. The pointers are fetched after the last load, so nothing here relies on one
    // surviving a reload.
    QVERIFY(install);
    QCOMPARE(install->text, QStringLiteral("Reinstall"));
    // The first load set the type to button; the second entry has no type, so the field falls back
    // to empty.
    QCOMPARE(install->type, QString());

    const WidgetSkin *title = store.widgetSkin(QStringLiteral("Title"));
    QVERIFY(title);
    QCOMPARE(title->text, QStringLiteral("Welcome"));
    QVERIFY(store.widgetSkin(QStringLiteral("Banner")));
    QCOMPARE(store.widgetNamesOfType(QStringLiteral("groupBox")),
             QStringList{QStringLiteral("Banner")});
}

void TestConfigStore::widgetNamesAreCaseSensitive()
{
    ConfigStore store;
    // Logo and logo differ in case alone and must live side by side; folding case would let one
    // overwrite the other.
    QVERIFY(store.load(R"({"widgets": {"InstallButton": {"text": "Install"},
                                       "Logo": {"text": "upper"}, "logo": {"text": "lower"}}})"));

    QVERIFY(store.widgetSkin(QStringLiteral("InstallButton")));
    QCOMPARE(store.widgetSkin(QStringLiteral("installbutton")), nullptr);
    QCOMPARE(store.widgetSkin(QStringLiteral("INSTALLBUTTON")), nullptr);

    const WidgetSkin *upper = store.widgetSkin(QStringLiteral("Logo"));
    const WidgetSkin *lower = store.widgetSkin(QStringLiteral("logo"));
    QVERIFY(upper);
    QVERIFY(lower);
    QCOMPARE(upper->text, QStringLiteral("upper"));
    QCOMPARE(lower->text, QStringLiteral("lower"));
}

void TestConfigStore::widgetNamesOfType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("names");

    // Expected names are written in sorted order because the test sorts what it finds.
    QTest::newRow("two group boxes") << QStringLiteral("groupBox")
                                     << QStringList{QStringLiteral("BoxA"), QStringLiteral("BoxB")};
    QTest::newRow("one button") << QStringLiteral("button") << QStringList{QStringLiteral("Go")};
    // Types are matched by exact case too, so GroupBox finds Odd and neither BoxA nor BoxB.
    QTest::newRow("type differing in case")
        << QStringLiteral("GroupBox") << QStringList{QStringLiteral("Odd")};
    QTest::newRow("no such type") << QStringLiteral("slider") << QStringList();
}

void TestConfigStore::widgetNamesOfType()
{
    QFETCH(QString, type);
    QFETCH(QStringList, names);

    ConfigStore store;
    // The extra entries are near misses: a label whose name is groupBox, a label whose parent is a
    // group box, an entry with no type and one whose type is a number. None of them may appear
    // among the group boxes.
    QVERIFY(store.load(R"({"widgets": {
        "BoxA": {"type": "groupBox"}, "BoxB": {"type": "groupBox", "parent": "Go"},
        "Go": {"type": "button"}, "Caption": {"type": "label", "parent": "BoxA"},
        "Odd": {"type": "GroupBox"}, "Untyped": {}, "NumberType": {"type": 5},
        "groupBox": {"type": "label"}}})"));

    QStringList found = store.widgetNamesOfType(type);
    // Sorting keeps the test independent of the order in which the store returns names.
    found.sort();
    QCOMPARE(found, names);
}

void TestConfigStore::nonObjectEntryGetsDefaults_data()
{
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("number") << QByteArray("5");
    QTest::newRow("string") << QByteArray("\"button\"");
    // The array wraps what would be a proper widget entry, and it must not be unwrapped.
    QTest::newRow("array") << QByteArray(R"([{"type": "button"}])");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("bool") << QByteArray("true");
}

void TestConfigStore::nonObjectEntryGetsDefaults()
{
    QFETCH(QByteArray, value);

    ConfigStore store;
    QVERIFY(store.load(oneEntry("widgets", "Odd", value)));
    const WidgetSkin *skin = store.widgetSkin(QStringLiteral("Odd"));
    // The name still counts as present, so the lookup gives a skin, unlike the null pointer for an
    // unknown name.
    QVERIFY(skin);
    QCOMPARE(skinFields(*skin), defaultSkinFields());
}

// QColor is a plain value type, so the tests need no GUI application object.
QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_configstore.moc"
