// Building and skinning the window from a configuration: the defaults, the records, the
// patch variants and the labels the configuration adds.

#include "UiFixture.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "ui/FontLoader.h"
#include "ui/FormAssets.h"
#include "ui/MainWindow.h"
#include "ui/SkinRules.h"
#include "ui/Startup.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Most cases hand JSON text to build() and read the widgets of the finished window through form().
// The windows stay unshown except in formPolishedOnceBeforeShown, so visibility is checked with
// isHidden(): isVisible() would be false for each child of an unshown window. QtTest runs the
// private slots in order and uses a slot ending in _data as the row source of the test it is named
// after.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void emptyConfiguration();
    void selectionModes_data();
    void selectionModes();
    void switchesAndNumbers();
    void recordStyleSheets_data();
    void recordStyleSheets();
    void lineEditRecord();
    void hiddenRecordKeepsWidget();
    void patchVariants_data();
    void patchVariants();
    void alignmentWords_data();
    void alignmentWords();
    void outlinedLabels();
    void customLabels();
    void progressAtStartup_data();
    void progressAtStartup();
    void composeStyleSheetRules();
    void fonts();
    void fontFromUncompressedBundle();
    void formPolishedOnceBeforeShown();
    void formImagesAreTheTables_data();
    void formImagesAreTheTables();
    void everyFormImageDecodedAhead();

private:
    std::unique_ptr<MainWindow> build(const QByteArray &json);
    // The pointer is only good while the window lives, so callers keep the unique_ptr from build()
    // in a local variable for the whole case.
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }

    // A member rather than a local, so the directory holding Resource.nyx lasts for all cases and
    // not just for initTestCase.
    TestDir m_dir;
    // Set once in initTestCase. When it is false, fontFromUncompressedBundle skips at once, while
    // fonts() first runs the checks that need no font.
    bool m_haveFont = false;
};

void MainWindowTest::initTestCase()
{
    // The bundle has to be written before it can be loaded. A failed check in initTestCase makes
    // QtTest skip the test functions, so no case runs without the bundle.
    QVERIFY(makeTinyBundle(m_dir, m_dir.filePath(QStringLiteral("Resource.nyx"))));
    QVERIFY(loadAssetBundle(m_dir.path()));
    // A resource path, so the question can only be asked after the bundle has been loaded.
    m_haveFont = QFile::exists(QStringLiteral(":/Assets/Fonts/Sans.ttf"));
}

std::unique_ptr<MainWindow> MainWindowTest::build(const QByteArray &json)
{
    return buildWindow(json);
}

// An empty object leaves each setting at its default, so this case pins the defaults against which
// the other cases measure their changes.
void MainWindowTest::emptyConfiguration()
{
    auto window = build("{}");
    Ui::MainWindow *ui = form(*window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Nyxor"));
    QVERIFY(!window->windowIcon().isNull());
    // The mask removes the bits that hold the window type and leaves the hints. The comparison is
    // for equality, so one more hint beside the frameless one fails it too.
    QCOMPARE(window->windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window->size(), QSize(1070, 626));
    // Executable-selection mode: no shortcut row; backups off: no uninstall button.
    QVERIFY(ui->LabelShortCut->isHidden());
    QVERIFY(ui->ShortCutButton->isHidden());
    QVERIFY(ui->horizontalLayoutWidget->isHidden());
    QVERIFY(ui->UninstallButton->isHidden());
    QVERIFY(ui->ProgressBar->isHidden());
    QVERIFY(ui->ProgressVariable->isHidden());
    QVERIFY(!ui->InstallButton->isEnabled());
    QVERIFY(ui->AudioButton->isChecked());
    QVERIFY(!ui->ShortCutButton->isChecked());
    QCOMPARE(ui->LabelLog->text(), QString());
    QCOMPARE(ui->DirectoryBox->toPlainText(), QStringLiteral("Chọn Đường Dẫn"));
    // With no PatchVersion the number is simply empty and the text ends at the "v".
    // switchesAndNumbers shows the filled form, "v1.2".
    QCOMPARE(ui->LabelVersion->text(), QStringLiteral("Phiên bản v"));
    QCOMPARE(ui->LabelVersion->toolTip(),
             QStringLiteral("Phiên bản Patch Việt Hóa: \nPhiên bản game: "));
    QCOMPARE(ui->UninstallButton->text(), QStringLiteral("Gỡ Việt Hóa"));
    // The built-in images stay where no record replaces them.
    QCOMPARE(ui->Rim->styleSheet(), QStringLiteral("border-image: url(:/Assets/Image/Rim.png);"));
    QCOMPARE(
        ui->InstallButton->styleSheet(),
        QStringLiteral("#InstallButton { border-image: url(:/Assets/Image/buttoninstall.png); }"));
    // Sheets are compared character by character, so the leading line break counts as well.
    QCOMPARE(
        ui->CloseButton->styleSheet(),
        QStringLiteral("\n#CloseButton { border-image: url(:/Assets/Image/closebutton.png); }"));
    // The outlined labels take the default colours and a one-pixel outline.
    QCOMPARE(ui->LabelLog->textColor(), QColor(255, 255, 255, 255));
    // The fourth number is the alpha, so this default outline is partly transparent.
    QCOMPARE(ui->LabelLog->outlineColor(), QColor(100, 70, 120, 150));
    QCOMPARE(ui->LabelTitle->outlineColor(), QColor(115, 157, 162, 230));
    QCOMPARE(ui->LabelLog->outlineThickness(), 1);
    QCOMPARE(ui->LabelLog->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // Stacking: the uninstall button on top, the static background at the bottom.
    const QObjectList children = ui->Centralwidget->children();
    // Qt keeps sibling widgets in stacking order in children(), and raising or lowering a widget
    // moves it in that list. A higher index therefore means nearer the viewer: Background, then
    // bgWidget, then Rim.
    QVERIFY(children.indexOf(ui->UninstallButton) > children.indexOf(ui->groupBox_2));
    QVERIFY(children.indexOf(ui->bgWidget) > children.indexOf(ui->Background));
    QVERIFY(children.indexOf(ui->Rim) > children.indexOf(ui->bgWidget));
}

// The four rows cover both switches. rowShown is the opposite of fileMode, and checked is true
// only when folder mode and a wanted shortcut come together.
void MainWindowTest::selectionModes_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<bool>("shortCut");
    QTest::addColumn<bool>("rowShown");
    QTest::addColumn<bool>("checked");
    // File mode overrides the shortcut wish: the row is hidden and the button is left unchecked,
    // so a hidden control does not stay on.
    QTest::newRow("file mode, shortcut wanted") << true << true << false << false;
    QTest::newRow("file mode, no shortcut") << true << false << false << false;
    QTest::newRow("folder mode, shortcut wanted") << false << true << true << true;
    QTest::newRow("folder mode, no shortcut") << false << false << true << false;
}

void MainWindowTest::selectionModes()
{
    QFETCH(bool, fileMode);
    QFETCH(bool, shortCut);
    QFETCH(bool, rowShown);
    QFETCH(bool, checked);
    // The words are inserted without quotes so that they parse as JSON booleans. The first row
    // gives "trueFile_falseFolder": true, "shortCut": true.
    auto window = build(QStringLiteral(R"({"general": {"trueFile_falseFolder": %1, "shortCut": %2},
        "constants": {"ExtractLogFile": "pick the exe", "ExtractLogFolder": "pick the folder"}})")
                            .arg(fileMode ? QLatin1String("true") : QLatin1String("false"),
                                 shortCut ? QLatin1String("true") : QLatin1String("false"))
                            .toUtf8());
    Ui::MainWindow *ui = form(*window);
    // isHidden() is negated so that the column can say what is shown. The button, its label and
    // the layout's container must agree, or part of the row would remain on screen.
    QCOMPARE(!ui->ShortCutButton->isHidden(), rowShown);
    QCOMPARE(!ui->LabelShortCut->isHidden(), rowShown);
    QCOMPARE(!ui->horizontalLayoutWidget->isHidden(), rowShown);
    QCOMPARE(ui->ShortCutButton->isChecked(), checked);
    QCOMPARE(ui->LabelLog->text(),
             fileMode ? QStringLiteral("pick the exe") : QStringLiteral("pick the folder"));
}

void MainWindowTest::switchesAndNumbers()
{
    // The fractional volume and the volume given as text test how numbers are read: 45.9 is cut to
    // 45, where rounding would give 46, and "x" is not a number and gives 0.
    auto window = build(R"({"general": {"EnableBackup": true, "bgmVolume": 45.9, "sfxVolume": "x"},
        "constants": {"WindowTitle": "Bản Việt hóa", "PatchVersion": "1.2", "GameVersion": "3.4"}})");
    Ui::MainWindow *ui = form(*window);
    QVERIFY(!ui->UninstallButton->isHidden());
    // EnableBackup makes the button appear but does not make it usable; the two states are set
    // apart from each other.
    QVERIFY(!ui->UninstallButton->isEnabled());
    QCOMPARE(window->bgmVolume, 45);
    QCOMPARE(window->sfxVolume, 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("Bản Việt hóa"));
    QCOMPARE(ui->LabelVersion->text(), QStringLiteral("Phiên bản v1.2"));
    QCOMPARE(ui->LabelVersion->toolTip(),
             QStringLiteral("Phiên bản Patch Việt Hóa: 1.2\nPhiên bản game: 3.4"));
}

// The expected sheets are exact, including the order of the rules and the line break after each
// one. Order matters in a style sheet: between rules of equal weight the later one wins, so a
// record's own rule, coming after the generated ones, can override them.
void MainWindowTest::recordStyleSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");
    // Replaces %1 in the expected texts. Push buttons and plain labels get all four paddings even
    // when the record names none, each as 0px.
    const QString pad =
        QStringLiteral("padding-left:0px; padding-right:0px; padding-top:0px; padding-bottom:0px;");
    // The record sets no font size or alignment, so 12pt and center are the defaults. Its bare
    // "color: red;" is wrapped in a rule for the widget, and the hover rule comes last.
    QTest::newRow("push button, image and hover image")
        << QStringLiteral("UninstallButton")
        << QByteArray(
               R"({"image": ":/a.png", "imageHover": ":/b.png", "stylesheet": "color: red;"})")
        << QStringLiteral(
               "#UninstallButton { border-image: url(:/a.png); background: transparent; }\n"
               "#UninstallButton { font-size: 12pt; }\n"
               "#UninstallButton { text-align: center; %1 }\n"
               "#UninstallButton { color: red; }\n"
               "#UninstallButton:hover { border-image: url(:/b.png); }\n")
               .arg(pad);
    // A hover image without a normal image produces no hover rule at all. The single padding
    // given, 4, changes the left side and the other three stay 0px.
    QTest::newRow("push button, hover image only")
        << QStringLiteral("UninstallButton")
        << QByteArray(R"({"imageHover": ":/b.png", "alignH": "left", "paddingLeft": 4})")
        << QStringLiteral(
               "#UninstallButton { font-size: 12pt; }\n"
               "#UninstallButton { text-align: left; padding-left:4px; padding-right:0px; "
               "padding-top:0px; padding-bottom:0px; }\n");
    // A rule text that starts with "hover {" already has its own braces, so it is joined to the
    // selector as "#Logo:hover" instead of being wrapped a second time.
    QTest::newRow("label with image")
        << QStringLiteral("Logo")
        << QByteArray(R"({"image": ":/logo.png", "stylesheet": "hover { a: b; }"})")
        << QStringLiteral("#Logo { border-image: url(:/logo.png); %1 }\n#Logo:hover { a: b; }\n")
               .arg(pad);
    // An empty record still counts as a record: the label's built-in sheet, image included, gives
    // way to the padding rule.
    QTest::newRow("label without anything")
        << QStringLiteral("Logo") << QByteArray("{}") << QStringLiteral("#Logo { %1 }\n").arg(pad);
    // An outlined label gets neither padding nor font rules, so a record with just a text adds
    // nothing to its sheet.
    QTest::newRow("outlined label, no rules")
        << QStringLiteral("LabelVersion") << QByteArray(R"({"text": "v9"})") << QString();
    QTest::newRow("outlined label with a rule")
        << QStringLiteral("LabelVersion") << QByteArray(R"({"stylesheet": "color: red;"})")
        << QStringLiteral("#LabelVersion { color: red; }\n");
    // A widget that is neither button nor label gets the image rule with a transparent background,
    // and no font, alignment or padding rules.
    QTest::newRow("other widget with image")
        << QStringLiteral("groupBox") << QByteArray(R"({"image": ":/g.png"})")
        << QStringLiteral("#groupBox { border-image: url(:/g.png); background: transparent; }\n");
}

void MainWindowTest::recordStyleSheets()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    // The record is already JSON, so it is joined in as it stands. The row for a label without
    // anything becomes {"widgets": {"Logo": {}}}.
    const QByteArray json = "{\"widgets\": {\"" + name.toUtf8() + "\": " + record + "}}";
    auto window = build(json);
    // The lookup goes by object name and gives null for a name the window does not have, so the
    // check must come before the pointer is used.
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    if (qobject_cast<StrokedLabel *>(widget) && expected.isEmpty())
        QCOMPARE(widget->styleSheet(), QString()); // the built-in one is left as it was
    else
        QCOMPARE(widget->styleSheet(), expected);
}

// Tests the line edit branch on a widget made by the test itself. The configuration loaded by
// build() is still in place afterwards, so applyWidgetSkin() can find the "Extra" record for a
// widget that did not exist when the window was built.
void MainWindowTest::lineEditRecord()
{
    auto window = build(R"({"widgets": {"Extra": {"text": "typed", "paddingTop": 3,
        "alignH": "right", "fontFile": ":/Assets/Fonts/Sans.ttf", "stylesheet": "x: y;"}}})");
    // The window is the parent and deletes the edit, so no delete is needed here.
    auto *edit = new QLineEdit(window.get());
    // Has to come before the skin call: the object name links the edit to its record and also
    // forms the "#Extra" selector.
    edit->setObjectName(QStringLiteral("Extra"));
    window->applyWidgetSkin(edit);
    QCOMPARE(edit->text(), QStringLiteral("typed"));
    // The record gives just the horizontal word; the vertical part falls back to the centre.
    QCOMPARE(edit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // A line edit never gets a font rule.
    QCOMPARE(edit->styleSheet(),
             QStringLiteral("#Extra { padding-left:0px; padding-right:0px; padding-top:3px; "
                            "padding-bottom:0px; }\n#Extra { x: y; }\n"));
}

void MainWindowTest::hiddenRecordKeepsWidget()
{
    // Logo has a full geometry and an image beside isHidden, so anything applied in spite of the
    // flag would show up in the checks below. LabelTitle has a size but no position.
    auto window = build(R"({"widgets": {"Logo": {"isHidden": true, "x": 1, "y": 2, "w": 3, "h": 4,
        "image": ":/other.png"}, "LabelTitle": {"w": 300, "h": 40, "text": "Tiêu đề"}}})");
    Ui::MainWindow *ui = form(*window);
    QVERIFY(ui->Logo->isHidden());
    // Still the form's own rectangle and not the record's (1, 2, 3, 4): hiding ends the treatment
    // of the record before geometry and image are reached.
    QCOMPARE(ui->Logo->geometry(), QRect(90, 60, 251, 161));
    QCOMPARE(ui->Logo->styleSheet(), QStringLiteral("border-image: url(:/Assets/Image/logo.png);"));
    // Width and height alone neither move nor resize.
    QCOMPARE(ui->LabelTitle->geometry(), QRect(130, 0, 261, 41));
    // An incomplete geometry is ignored by itself and does not stop the rest of the record, so the
    // text still arrives.
    QCOMPARE(ui->LabelTitle->text(), QStringLiteral("Tiêu đề"));
}

// Each record here is a list of JSON members without the outer braces, because patchVariants()
// places the same text inside three different objects.
void MainWindowTest::patchVariants_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("installImage");
    // Plain and patch values differ in both fields, so the result shows which one was picked.
    const QByteArray both = R"("usePatchConfig": true, "text": "plain", "textPatch": "patched",
        "image": ":/plain.png", "imagePatch": ":/patched.png")";
    // The patch fields need two things together: usePatchConfig in the record and file mode in the
    // general section. The next row drops file mode and gets the plain values from the same
    // record.
    QTest::newRow("file mode uses the patch variants")
        << true << both << QStringLiteral("patched") << QStringLiteral(":/patched.png");
    QTest::newRow("folder mode keeps the plain fields")
        << false << both << QStringLiteral("plain") << QStringLiteral(":/plain.png");
    // The patch fields are absent here, and the plain ones take their place even though both
    // conditions for the patch variants are met.
    QTest::newRow("empty patch text falls back")
        << true << QByteArray(R"("usePatchConfig": true, "text": "plain", "image": ":/plain.png")")
        << QStringLiteral("plain") << QStringLiteral(":/plain.png");
    // pinMode works like usePatchConfig and textAlt like textPatch, so configurations with these
    // keys must go on working. imagePatch has the same name in both forms.
    QTest::newRow("old key names")
        << true
        << QByteArray(
               R"("pinMode": true, "text": "plain", "textAlt": "alt", "image": ":/plain.png", "imagePatch": ":/patched.png")")
        << QStringLiteral("alt") << QStringLiteral(":/patched.png");
}

void MainWindowTest::patchVariants()
{
    QFETCH(bool, fileMode);
    QFETCH(QByteArray, record);
    QFETCH(QString, text);
    QFETCH(QString, installImage);
    // One record goes to two buttons of the form and to a label created from the configuration, so
    // the choice of variant is tested on both paths. Tagline needs x and y, since a custom label
    // without them is not created. The QByteArray around the chosen word lets + join the pieces;
    // two bare literals cannot be added.
    auto window = build(
        "{\"general\": {\"trueFile_falseFolder\": " + QByteArray(fileMode ? "true" : "false") +
        "}, \"widgets\": {"
        "\"UninstallButton\": {" +
        record + "}, \"InstallButton\": {" + record +
        "}, \"Tagline\": {\"type\": \"customLabel\", \"x\": 0, \"y\": 0, \"w\": 9, "
        "\"h\": 9, " +
        record + "}}}");
    Ui::MainWindow *ui = form(*window);
    QCOMPARE(ui->UninstallButton->text(), text);
    QCOMPARE(window->findChild<StrokedLabel *>(QStringLiteral("Tagline"))->text(), text);
    QCOMPARE(ui->InstallButton->styleSheet(),
             QStringLiteral("#InstallButton { border-image: url(%1); }").arg(installImage));
}

// The expected flags travel as int, a type QtTest can store in a column and print on failure.
void MainWindowTest::alignmentWords_data()
{
    QTest::addColumn<QString>("h");
    QTest::addColumn<QString>("v");
    QTest::addColumn<int>("expected");
    QTest::newRow("left top") << QStringLiteral("left") << QStringLiteral("top")
                              << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("right bottom") << QStringLiteral("right") << QStringLiteral("bottom")
                                  << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("defaults") << QStringLiteral("center") << QStringLiteral("middle")
                              << int(Qt::AlignHCenter | Qt::AlignVCenter);
    // The words are compared with their case. "Left" is not recognised and falls back to the
    // horizontal centre instead of being taken as left.
    QTest::newRow("capital Left is centred") << QStringLiteral("Left") << QStringLiteral("middle")
                                             << int(Qt::AlignHCenter | Qt::AlignVCenter);
    // "center" gives the vertical centre just as "middle" does in the rows above.
    QTest::newRow("vertical center") << QStringLiteral("left") << QStringLiteral("center")
                                     << int(Qt::AlignLeft | Qt::AlignVCenter);
}

void MainWindowTest::alignmentWords()
{
    QFETCH(QString, h);
    QFETCH(QString, v);
    QFETCH(int, expected);
    // Calls the conversion directly, so this table needs no window and no configuration.
    QCOMPARE(int(alignmentFromWords(h, v)), expected);
}

void MainWindowTest::outlinedLabels()
{
    // The constants hold one readable colour and one that is not a colour, to test both the
    // override and the fallback. The LabelLog record moves each of its settings away from the
    // defaults checked in emptyConfiguration.
    auto window = build(R"({"constants": {"LabelTitleColor": "#102030", "LabelAudioColor": "nope"},
        "widgets": {
          "LabelLog": {"textColor": "#ff0000", "outlineColor": "#00ff00", "outlineThickness": 3,
                       "alignH": "left", "wordWrap": true, "paddingLeft": 5},
          "LabelAudio": {"tooltip": "Nhạc nền"}}})");
    Ui::MainWindow *ui = form(*window);
    // The log colour comes from the constants only: the record's textColor is not used.
    QCOMPARE(ui->LabelLog->textColor(), QColor(255, 255, 255, 255));
    QCOMPARE(ui->LabelLog->outlineColor(), QColor(0, 255, 0));
    QCOMPARE(ui->LabelLog->outlineThickness(), 3);
    QCOMPARE(ui->LabelLog->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(ui->LabelLog->wrapText());
    // QMargins takes left, top, right, bottom, so just the left side is 5. For an outlined label
    // the padding is set on the label itself and not written into its style sheet.
    QCOMPARE(ui->LabelLog->padding(), QMargins(5, 0, 0, 0));
    QCOMPARE(ui->LabelTitle->textColor(), QColor(0x10, 0x20, 0x30));
    // "nope" cannot be read as a colour, so the label keeps its default instead of turning black
    // or invalid.
    QCOMPARE(ui->LabelAudio->textColor(), QColor(220, 240, 255, 255));
    QCOMPARE(ui->LabelAudio->toolTip(), QStringLiteral("Nhạc nền"));
}

void MainWindowTest::customLabels()
{
    // The records differ in what they lack. Translator names a parent of type groupBox, Unanchored
    // names one of another type, and NoGeometry has a size but no position.
    auto window = build(R"({"widgets": {
        "Credits": {"type": "groupBox", "x": 100, "y": 200, "w": 300, "h": 100},
        "Other": {"type": "panel", "x": 500, "y": 500, "w": 10, "h": 10},
        "Translator": {"type": "customLabel", "parent": "Credits", "x": 10, "y": 20, "w": 200, "h": 30,
                       "text": "Dịch: Nyxor", "textColor": "#abcdef", "outlineThickness": 2,
                       "stylesheet": "hover { color: red; }"},
        "Unanchored": {"type": "customLabel", "parent": "Other", "x": 1, "y": 2, "w": 3, "h": 4},
        "NoGeometry": {"type": "customLabel", "w": 50, "h": 10, "text": "never"}}})");
    Ui::MainWindow *ui = form(*window);
    auto *translator = window->findChild<StrokedLabel *>(QStringLiteral("Translator"));
    QVERIFY(translator);
    // The parent in the record only shifts the position. The label itself is placed in the central
    // widget, not inside a box.
    QCOMPARE(translator->parentWidget(), ui->Centralwidget);
    // The position is relative to the Credits record: x is 100 + 10 = 110 and y is 200 + 20 = 220.
    // The size is taken unchanged.
    QCOMPARE(translator->geometry(), QRect(110, 220, 200, 30));
    QCOMPARE(translator->text(), QStringLiteral("Dịch: Nyxor"));
    QCOMPARE(translator->textColor(), QColor(0xab, 0xcd, 0xef));
    QCOMPARE(translator->outlineThickness(), 2);
    QCOMPARE(translator->styleSheet(), QStringLiteral("#Translator:hover { color: red; }\n"));
    QVERIFY(!translator->isHidden());
    auto *unanchored = window->findChild<StrokedLabel *>(QStringLiteral("Unanchored"));
    QVERIFY(unanchored);
    // Other is a "panel", which does not count as an anchor, so its 500, 500 is not added and the
    // record's own numbers stand.
    QCOMPARE(unanchored->geometry(), QRect(1, 2, 3, 4));
    // Without a configured outline a custom label keeps the label's own defaults.
    QCOMPARE(unanchored->outlineThickness(), 0);
    // Without x and y no label is made at all, so its text cannot turn up at a default position.
    QVERIFY(!window->findChild<StrokedLabel *>(QStringLiteral("NoGeometry")));
    const QObjectList children = ui->Centralwidget->children();
    // Created labels must end up below the form's controls. A new child normally goes on top of
    // its siblings, so without restacking they would cover the button and the box.
    QVERIFY(children.indexOf(ui->UninstallButton) > children.indexOf(translator));
    QVERIFY(children.indexOf(ui->groupBox_2) > children.indexOf(translator));
}

// The bar and the number have separate records, so each has its own column. The last row shows
// that a record alone changes nothing: showAtStartup has to be given.
void MainWindowTest::progressAtStartup_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("numberShown");
    QTest::newRow("no records") << QByteArray("{}") << false << false << false;
    QTest::newRow("shown at start-up")
        << QByteArray(R"({"ProgressBar": {"showAtStartup": true, "progressInverted": true},
                          "ProgressVariable": {"showAtStartup": true}})")
        << true << true << true;
    // isHidden beats showAtStartup, so the order of the two keys in the record has no influence.
    QTest::newRow("hidden wins")
        << QByteArray(R"({"ProgressBar": {"showAtStartup": true, "isHidden": true},
                          "ProgressVariable": {"showAtStartup": true, "isHidden": true}})")
        << false << false << false;
    QTest::newRow("record without showAtStartup")
        << QByteArray(R"({"ProgressBar": {}, "ProgressVariable": {}})") << false << false << false;
}

void MainWindowTest::progressAtStartup()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, barShown);
    QFETCH(bool, busy);
    QFETCH(bool, numberShown);
    auto window = build("{\"widgets\": " + records + "}");
    Ui::MainWindow *ui = form(*window);
    QCOMPARE(!ui->ProgressBar->isHidden(), barShown);
    // A QProgressBar whose minimum and maximum are both 0 draws a moving busy indicator instead of
    // a share done. A maximum of 0 is therefore the sign of the busy state.
    QCOMPARE(ui->ProgressBar->maximum() == 0, busy);
    QCOMPARE(!ui->ProgressVariable->isHidden(), numberShown);
    // Only the busy row sets progressInverted, so the direction is checked there and nowhere else.
    if (busy)
        QVERIFY(ui->ProgressBar->invertedAppearance());
}

void MainWindowTest::composeStyleSheetRules()
{
    // The store is shared by the whole process and may still hold the records of an earlier case,
    // so it is emptied before this one loads its own.
    ConfigStore::instance().clear();
    ConfigStore::instance().load(R"({"widgets": {"InstallButton": {"stylesheet": "color: red;"},
        "CloseButton": {}}})");
    const QString base = QStringLiteral("#InstallButton { border-image: url(x); }");
    // The record's rule is added after the base on a new line, so it can override the base. With
    // an empty base, as in the next check, there is no leading line break.
    QCOMPARE(composeStyleSheet(QStringLiteral("InstallButton"), base),
             base + QStringLiteral("\n#InstallButton { color: red; }\n"));
    QCOMPARE(composeStyleSheet(QStringLiteral("InstallButton"), QString()),
             QStringLiteral("#InstallButton { color: red; }\n"));
    // A record without a stylesheet and a name without a record give the same result: the base
    // comes back unchanged, with no line break added.
    QCOMPARE(composeStyleSheet(QStringLiteral("CloseButton"), base), base);
    QCOMPARE(composeStyleSheet(QStringLiteral("NoRecord"), base), base);
    QCOMPARE(stripResourcePrefix(QStringLiteral(":/a/b.png")), QStringLiteral("a/b.png"));
    // The prefix is removed only at the very start. "qrc:/a.png" also contains ":/", but further
    // in, and so stays whole.
    QCOMPARE(stripResourcePrefix(QStringLiteral("qrc:/a.png")), QStringLiteral("qrc:/a.png"));
}

void MainWindowTest::fonts()
{
    // A path that cannot yield a font. The loader answers with an empty family, and makeFont()
    // then falls back to Arial while keeping the requested size. These checks come before the skip
    // because they need no real font.
    const QString notAFont = QStringLiteral(":/Assets/Image/web.png");
    QCOMPARE(loadFontFamily(notAFont), QString());
    QCOMPARE(makeFont(notAFont, 11).family(), QStringLiteral("Arial"));
    QCOMPARE(makeFont(notAFont, 11).pointSize(), 11);
    if (!m_haveFont)
        QSKIP("no Vietnamese font installed for the bundle (fonts-noto-core)");
    const QString font = QStringLiteral(":/Assets/Fonts/Sans.ttf");
    auto window = build(R"({"constants": {"GlobalFont": ":/Assets/Fonts/Sans.ttf"},
        "widgets": {"UninstallButton": {"fontFile": ":/Assets/Fonts/Sans.ttf", "fontSize": 14},
                    "LabelLog": {"fontFile": ":/Assets/Fonts/Sans.ttf", "fontSize": 10}}})");
    // The family name depends on the font that went into the bundle, so it is asked from the
    // loader instead of being written into the expected texts.
    const QString family = loadFontFamily(font);
    QVERIFY(!family.isEmpty());
    // The global font is set on the window's own sheet and limited to tool tips, message boxes and
    // dialogs.
    QCOMPARE(window->styleSheet(),
             QStringLiteral("\nQToolTip, QMessageBox, QDialog { font-family: '%1'; }").arg(family));
    QVERIFY(form(*window)->UninstallButton->styleSheet().contains(
        QStringLiteral("#UninstallButton { font-family: '%1'; font-size: 14pt; }").arg(family)));
    // An outlined label carries its font as a QFont, whereas the button above gets a rule in its
    // style sheet.
    QCOMPARE(form(*window)->LabelLog->font().family(), family);
    QCOMPARE(form(*window)->ProgressVariable->font().pointSize(), 10);
    // The file is registered once, however many records name it.
    const int before = QFontDatabase::families().size();
    loadFontFamily(font);
    QCOMPARE(QFontDatabase::families().size(), before);
}

// A font stored uncompressed in a bundle is registered from the bundle's bytes; it must give the
// same family as the same file registered from disk, and fonts made from it must use it.
void MainWindowTest::fontFromUncompressedBundle()
{
    if (!m_haveFont)
        QSKIP("no Vietnamese font installed for the bundle (fonts-noto-core)");
    // A second directory, so that the bundle in m_dir, which the other cases use, is not touched.
    TestDir raw;
    // QFile::copy does not create missing directories, so the target folder must exist first.
    raw.createDir(QStringLiteral("skin/Assets/Fonts"));
    // The copy gets a new name. Under the old one the lookup could be answered by the bundle
    // loaded in initTestCase, and the case would not prove anything about the new one.
    QVERIFY(QFile::copy(QStringLiteral(":/Assets/Fonts/Sans.ttf"),
                        raw.filePath(QStringLiteral("skin/Assets/Fonts/SansRaw.ttf"))));
    QCOMPARE(
        runNyxpack({QStringLiteral("assets"), raw.filePath(QStringLiteral("skin")),
                    raw.filePath(QStringLiteral("Resource.nyx")), QStringLiteral("--no-compress")}),
        0);
    QVERIFY(loadAssetBundle(raw.path()));
    const QResource stored(QStringLiteral(":/Assets/Fonts/SansRaw.ttf"));
    // Makes sure the precondition holds: if the packer compressed the font after all, the checks
    // below would pass by the wrong route.
    QCOMPARE(stored.compressionAlgorithm(), QResource::NoCompression);

    const QString family = loadFontFamily(QStringLiteral(":/Assets/Fonts/SansRaw.ttf"));
    QVERIFY(!family.isEmpty());
    // The same file registered by its path on disk.
    QCOMPARE(family, loadFontFamily(raw.filePath(QStringLiteral("skin/Assets/Fonts/SansRaw.ttf"))));
    // QFontInfo names the font that is really used, while QFont::family() would just repeat the
    // requested name, even if Qt had replaced it.
    QCOMPARE(QFontInfo(makeFont(QStringLiteral(":/Assets/Fonts/SansRaw.ttf"), 12)).family(),
             family);
}

namespace {
// Counts how often the style polishes each widget.
class CountingStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the base style. Naming Fusion makes the counts independent of
    // the platform's default style.
    CountingStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    // The call is counted and then passed on, so widgets are still prepared as usual. Overriding
    // this overload hides the ones for palettes and the application, which the using declaration
    // below brings back.
    void polish(QWidget *widget) override
    {
        ++polished[widget];
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    // The pointers serve as keys only and are not followed. value() gives 0 for a widget that was
    // never polished.
    QHash<const QWidget *, int> polished;
};
} // namespace

// The skin pass leaves every widget of the form polished with its new style sheet, so showing
// the window does not polish the whole form again.
void MainWindowTest::formPolishedOnceBeforeShown()
{
    // The plain pointer is kept to read the counts later. It is valid until another style is set
    // on the application.
    auto *style = new CountingStyle;
    QApplication::setStyle(style); // the application owns it from here
    auto window = build(R"({"widgets": {
        "LabelLog": {"stylesheet": "color: red;"},
        "groupBox_2": {"stylesheet": "background: transparent;"}}})");
    // This local variable hides the form() helper, so the case goes through window->ui. The search
    // descends through all levels but leaves out the central widget itself.
    const QList<QWidget *> form = window->ui->Centralwidget->findChildren<QWidget *>();
    // Guards the loops below: with an empty list they would pass without checking a single widget.
    QVERIFY(form.size() > 20);
    for (const QWidget *widget : form) {
        // Qt sets this attribute once a widget has been polished. The count in the next check adds
        // that it happened through this style, during the build.
        QVERIFY2(widget->testAttribute(Qt::WA_WState_Polished), qPrintable(widget->objectName()));
        QVERIFY2(style->polished.value(widget) > 0, qPrintable(widget->objectName()));
    }
    // The record's rules took effect without a show.
    QCOMPARE(window->ui->LabelLog->palette().color(QPalette::WindowText), QColor(Qt::red));

    // A copy of the counts, not a reference. QHash shares its data until one side is written to,
    // so later polishing changes style->polished and leaves this one alone.
    const QHash<const QWidget *, int> before = style->polished;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (const QWidget *widget : form)
        QVERIFY2(style->polished.value(widget) == before.value(widget),
                 qPrintable(widget->objectName()));
    // The window goes first, so that the change of style does not have to restyle it. Setting the
    // new style deletes the counting one, after which the style pointer must not be used.
    window.reset();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// Whether start-up decodes the image ahead.
static bool decodedAtStart(const QString &image)
{
    // The table holds C strings. Wrapping them in QLatin1String compares the text; comparing the
    // pointers would not tell whether the paths are equal.
    return std::any_of(std::begin(FormAssets::ShownAtStart), std::end(FormAssets::ShownAtStart),
                       [&image](const char *path) { return image == QLatin1String(path); });
}

void MainWindowTest::formImagesAreTheTables_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("shownAtStart");
    // The widget's name is also the name of the row, so a failure points at the widget directly.
    const auto row = [](const char *widget, const char *image, bool shownAtStart) {
        QTest::newRow(widget) << QString::fromLatin1(widget) << QString::fromLatin1(image)
                              << shownAtStart;
    };
    row("Rim", FormAssets::Rim, true);
    // Its `image:` rule is decoded on every polish, not ahead.
    row("Background", FormAssets::Background, false);
    row("Logo", FormAssets::Logo, true);
    row("AudioButton", FormAssets::AudioOn, true);
    row("CloseButton", FormAssets::Close, true);
    row("SelectDirButton", FormAssets::SelectFolder, true);
    row("InstallButton", FormAssets::Install, true);
    row("DirectoryBox", FormAssets::DirectoryBox, true);
    row("ShortCutButton", FormAssets::ShortcutOn, true);
}

// The form's built-in sheets and the window's table of defaults name the same files: the
// buttons fall back on the table, and start-up decodes ahead what the table says is shown.
void MainWindowTest::formImagesAreTheTables()
{
    QFETCH(QString, widget);
    QFETCH(QString, image);
    QFETCH(bool, shownAtStart);
    auto window = build("{}");
    auto *w = window->findChild<QWidget *>(widget);
    QVERIFY(w);
    // Reads the sheet the form came with from its property. styleSheet() would give the sheet now
    // in force, which the skin pass may have rewritten.
    const QList<StyleSheetUrl> urls =
        styleSheetUrls(w->property(builtInStyleSheetProperty).toString());
    // Has to come before constFirst(), which must not be called on an empty list. It also catches
    // a second image added to a widget of this table.
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls.constFirst().path, image);
    // Checks both directions: an image missing from the start-up list fails, and so does
    // Background if it is added there.
    QCOMPARE(decodedAtStart(image), shownAtStart);
}

// Start-up decodes every image the form shows as the window opens, whatever widget it is on.
void MainWindowTest::everyFormImageDecodedAhead()
{
    auto window = build("{}");
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren() does not return the object it is called on, so the window's own sheet would
    // be missed without this.
    widgets.prepend(window.get());
    QStringList seen;
    for (const QWidget *w : std::as_const(widgets)) {
        const QList<StyleSheetUrl> urls =
            styleSheetUrls(w->property(builtInStyleSheetProperty).toString());
        for (const StyleSheetUrl &url : urls) {
            // Noted before the exception for Background is applied, because the last check looks
            // for exactly that path. Without that check an empty property on each widget would let
            // the loop pass unnoticed.
            seen << url.path;
            if (url.path == QLatin1String(FormAssets::Background))
                continue;
            QVERIFY2(decodedAtStart(url.path),
                     qPrintable(w->objectName() + QStringLiteral(": ") + url.path));
        }
    }
    // The sheets were read: the background's preview is among them.
    QVERIFY(seen.contains(QLatin1String(FormAssets::Background)));
}

// Supplies main() with the QApplication that widgets need. The .moc file has to be included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
