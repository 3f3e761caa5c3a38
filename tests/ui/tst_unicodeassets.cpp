// Asset names with Vietnamese letters, as a skin maker writes them: in a bundle nyxpack sealed
// from a folder whose names came from a Mac (letters and marks apart) or were typed (one code
// point each), with spaces and brackets, named by records and constants in the other spelling.
// Every image, font, sound and background frame must show; a missing one is named in one line.

#include "RunRcc.h"
#include "UiFixture.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "config/LateAssets.h"
#include "config/SealedFile.h"
#include "media/BackgroundSequenceWidget.h"
#include "platform/MciCommand.h"
#include "ui/FontLoader.h"
#include "ui/MainWindow.h"
#include "ui/SkinRules.h"
#include "ui/Startup.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QDirIterator>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Puts each letter and its marks into one code point where Unicode has one: "ú" is a single QChar
// here and two, "u" and U+0301, after nfd(). Where a test depends on the spelling it goes through
// one of these two, so it does not matter how an editor saved the literals in this source.
QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}
QString nfd(const QString &text)
{
    return text.normalized(QString::NormalizationForm_D);
}

// The skin's files: the spelling each has on disk is the one the configuration below does not use.
const QString logoImage = QStringLiteral("Assets/Image/nútcài.png");         // NFD on disk
const QString hoverImage = QStringLiteral("Assets/Image/nútcàihover.png");   // NFD on disk
const QString typedImage = QStringLiteral("Assets/Image/biểu tượng.png");    // NFC on disk
const QString spacedImage = QStringLiteral("Assets/Image/nút cài (2).png");  // NFC on disk
const QString iconImage = QStringLiteral("Assets/Icon/lôgô.png");            // NFD on disk
const QString lateImage = QStringLiteral("Assets/Image/background/nền.jpg"); // NFD on disk
const QString fontFile = QStringLiteral("Assets/Fonts/phông chữ.ttf");       // NFD on disk
// Only in a bundle the resource compiler made straight from a Mac's names, as an older
// nyxpack did.
const QString oldNfdImage = QStringLiteral("Older/ảnh cũ.png");
// The quote, semicolon and braces would each end a string, a declaration or a block in a style
// sheet, so this name shows whether a url is quoted and escaped properly.
const QString oldQuoteImage = QStringLiteral("Older/a\"b;{c}.png");

// near() lets each channel be off by 10, so any two of these colours must differ by more than 20
// in at least one channel. Then an image shown in the wrong place can't pass for the right one.
// Keep that distance when adding a colour.
const QColor logoColour(200, 30, 30);
const QColor hoverColour(30, 200, 30);
const QColor typedColour(30, 30, 200);
const QColor spacedColour(200, 200, 30);
const QColor iconColour(30, 200, 200);
const QColor lateColour(120, 60, 200);
const QColor frameColour(230, 120, 20);
const QColor oldColour(90, 90, 10);

QString bundled(const QString &rel)
{
    return QStringLiteral(":/") + rel;
}

// Returns whether the file was written, so callers wrap it in QVERIFY. The format has no alpha, so
// a grabbed pixel is the image's own colour and not a blend with what lies behind it. The quality
// of 95 matters for the JPEG files, whose colours come back slightly changed.
bool paint(const QString &path, const QColor &colour, const char *format = "png")
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format, 95);
}

// Compares channel by channel, 10 included: for an expected red of 120, anything from 110 to 130
// passes. An exact comparison would fail on the JPEG images, which are lossy.
bool near(QRgb pixel, const QColor &expected)
{
    const QColor got = QColor::fromRgb(pixel);
    return qAbs(got.red() - expected.red()) <= 10 && qAbs(got.green() - expected.green()) <= 10 &&
           qAbs(got.blue() - expected.blue()) <= 10;
}

// A corner pixel: every image here is one colour, and a caption sits in the middle.
QRgb cornerOf(QWidget *widget)
{
    // grab() renders a widget that was never shown, so most callers need no visible window. The
    // widget must be at least 4 pixels wide and high for this pixel to exist.
    return widget->grab().toImage().pixel(3, 3);
}

// For failure messages: the logo's colour, 200, 30, 30, reads as "#c81e1e", which can be looked up
// among the colours above.
QString describe(QRgb pixel)
{
    return QColor::fromRgb(pixel).name();
}

// The first of these files that exists, or an empty string when the system has none of them. An
// empty result is no failure: initTestCase() then bundles no font, m_family stays empty and
// fontsLoad() is skipped.
QString systemFont()
{
    for (const char *path :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "C:/Windows/Fonts/arial.ttf"}) {
        if (QFile::exists(QLatin1String(path)))
            return QLatin1String(path);
    }
    return QString();
}

// The window's line about a missing asset.
QRegularExpression ownWarning()
{
    // Matches the start of lines such as: nyxor: widgets.Logo.image names ":/..." where \S+ stands
    // for the dotted key. Given to failOnWarning(), it turns each such line a test did not
    // announce into a failure.
    return QRegularExpression(QStringLiteral("^nyxor: \\S+ names \""));
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Named so the window lets it see its form.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bundleNamesAreTyped();
    void twoSpellingsOfOneNameRefused();
    void lookupFindsEitherSpelling_data();
    void lookupFindsEitherSpelling();
    void urlsRoundTripThroughQt_data();
    void urlsRoundTripThroughQt();
    void styleSheetUrlsFound_data();
    void styleSheetUrlsFound();
    void resolvedUrls_data();
    void resolvedUrls();
    void recordImagesShow_data();
    void recordImagesShow();
    void hoverImageShows();
    void composedInstallSheetShows();
    void windowIconShows();
    void fontsLoad();
    void soundsOpenTheFileOnDisk();
    void framesPlay();
    void missingAssetsNamed_data();
    void missingAssetsNamed();

private:
    // A member and not a free function like the helpers above, since the window opens its form to
    // this class by name.
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }

    // Holds the skin folder, the sealed bundle, the older bundle and the configuration of
    // recordImagesShow(). It belongs to the test object because the bundles made once in
    // initTestCase() serve every test after it.
    TestDir m_dir;
    // The family name of the system font that was copied into the skin. Empty means there was no
    // font to bundle, and fontsLoad() takes that as its reason to skip.
    QString m_family;
};

// Runs once, before the tests. It paints the skin with each name in its disk spelling, has nyxpack
// seal the folder, loads the result, and then registers a second bundle made directly by the
// resource compiler. A failed QVERIFY here keeps the tests from running against half a skin.
void MainWindowTest::initTestCase()
{
    const QString skin = m_dir.createDir(QStringLiteral("skin"));
    for (const char *folder : {"Assets/Image/background", "Assets/Icon", "Assets/Fonts"})
        QVERIFY(m_dir.createDir(QStringLiteral("skin/") + QLatin1String(folder)).size() > 0);
    const QString at = skin + QLatin1Char('/');
    QVERIFY(paint(at + nfd(logoImage), logoColour));
    QVERIFY(paint(at + nfd(hoverImage), hoverColour));
    QVERIFY(paint(at + nfc(typedImage), typedColour));
    QVERIFY(paint(at + nfc(spacedImage), spacedColour));
    QVERIFY(paint(at + nfd(iconImage), iconColour));
    QVERIFY(paint(at + nfd(lateImage), lateColour, "jpeg"));
    QVERIFY(
        paint(at + QStringLiteral("Assets/Image/background/frame_001.jpg"), frameColour, "jpeg"));
    // The names really are spelled apart on disk.
    QVERIFY(QFile::exists(at + nfd(logoImage)));
    // A file system that treats both spellings as one name would let every later lookup succeed
    // without any conversion. This check stops the run there instead of letting the tests pass for
    // nothing.
    QVERIFY(!QFile::exists(at + nfc(logoImage)));

    const QString font = systemFont();
    if (!font.isEmpty()) {
        // The copy has to be in the folder before nyxpack seals it, and under the decomposed name,
        // because fontsLoad() asks for it in both spellings.
        QVERIFY(QFile::copy(font, at + nfd(fontFile)));
        // By its file: bytes handed over are read again when text is drawn (under Wine they
        // were, from the window's worker thread), long after a temporary holding them is gone.
        const int id = QFontDatabase::addApplicationFont(font);
        QVERIFY(id >= 0);
        // value(0) yields an empty string if the font reports no family, which leads to the same
        // skip as having no font at all.
        m_family = QFontDatabase::applicationFontFamilies(id).value(0);
    }

    // nyxpack must return 0 and leave Resource.nyx directly in m_dir, because loadAssetBundle() is
    // given only that folder and not the file's name.
    QCOMPARE(runNyxpack(
                 {QStringLiteral("assets"), skin, m_dir.filePath(QStringLiteral("Resource.nyx"))}),
             0);
    QVERIFY(loadAssetBundle(m_dir.path()));

    // The older bundle: its names exactly as the folder spells them.
    const QString old = m_dir.createDir(QStringLiteral("old"));
    QVERIFY(paint(old + QStringLiteral("/old.png"), oldColour));
    QFile qrc(old + QStringLiteral("/old.qrc"));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    // An alias is the name a file gets inside the bundle, so one picture serves two names and the
    // disk never has to hold a quote, which Windows forbids in file names. The quote becomes
    // &quot; because the attribute itself is delimited by double quotes. Both names go into one
    // arg() call, so nothing in the first can be taken for a place marker of the second.
    qrc.write(QStringLiteral("<RCC><qresource prefix=\"/\">\n"
                             "<file alias=\"%1\">old.png</file>\n"
                             "<file alias=\"%2\">old.png</file>\n"
                             "</qresource></RCC>\n")
                  .arg(nfd(oldNfdImage),
                       QString(oldQuoteImage).replace(QLatin1Char('"'), QLatin1String("&quot;")))
                  .toUtf8());
    // Closing writes out what is still buffered; the compiler started on the next line reads the
    // file from disk.
    qrc.close();
    QVERIFY(runRcc(QStringLiteral(NYXOR_RCC), old,
                   {QStringLiteral("-o"), QStringLiteral("old.rcc"), QStringLiteral("old.qrc")}));
    QVERIFY(QResource::registerResource(old + QStringLiteral("/old.rcc")));
    // Confirms that the compiler kept the marks apart. The rows about the older bundle would
    // otherwise test an ordinary composed name.
    QVERIFY(QFile::exists(bundled(nfd(oldNfdImage))));
}

// Qt Test calls this before each test and each data row. The setting lasts only for the test that
// is running, so calling it once in initTestCase() would not cover the rest.
void MainWindowTest::init()
{
    // A sheet Qt cannot parse loses every rule it holds: none may be made here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse stylesheet")));
}

void MainWindowTest::cleanup()
{
    // A sink may capture a test's local variables by reference, as in soundsOpenTheFileOnDisk(),
    // so it must not outlive that test.
    setMciCommandSink({});
    // The store is one instance for the whole process; without this, a row would start with the
    // values of the row before.
    ConfigStore::instance().clear();
}

void MainWindowTest::bundleNamesAreTyped()
{
    // nyxpack names every file as typed, whatever the folder's spelling.
    QStringList names;
    // Looks under Assets only. The older bundle sits under "Older" and holds a decomposed name on
    // purpose, which would fail the comparison below.
    QDirIterator it(QStringLiteral(":/Assets"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    QVERIFY(names.contains(bundled(nfc(logoImage))));
    QVERIFY(names.contains(bundled(nfc(lateImage))));
    for (const QString &name : std::as_const(names))
        QCOMPARE(name, nfc(name));
}

void MainWindowTest::twoSpellingsOfOneNameRefused()
{
    // Both would become one name in the bundle: nyxpack keeps neither silently.
    TestDir dir;
    const QString skin = dir.createDir(QStringLiteral("skin"));
    QVERIFY(paint(skin + QLatin1Char('/') + nfc(QStringLiteral("hình.png")), logoColour));
    QVERIFY(paint(skin + QLatin1Char('/') + nfd(QStringLiteral("hình.png")), typedColour));
    // Makes sure the folder really holds two files. Had the second picture overwritten the first,
    // there would be no clash for nyxpack to refuse.
    QCOMPARE(QDir(skin).entryList(QDir::Files).size(), 2);
    const QString out = dir.filePath(QStringLiteral("Resource.nyx"));
    // Exit code 1, and no output file either: a bundle with just one of the two pictures would
    // hide the loss from the skin maker.
    QCOMPARE(runNyxpack({QStringLiteral("assets"), skin, out}), 1);
    QVERIFY(!QFile::exists(out));
}

void MainWindowTest::lookupFindsEitherSpelling_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");

    QTest::newRow("typed name, Mac's file") << bundled(nfc(logoImage)) << bundled(nfc(logoImage));
    QTest::newRow("Mac's name, typed file") << bundled(nfd(typedImage)) << bundled(nfc(typedImage));
    QTest::newRow("spaces and brackets") << bundled(nfd(spacedImage)) << bundled(nfc(spacedImage));
    QTest::newRow("typed name, older bundle's Mac name")
        << bundled(nfc(oldNfdImage)) << bundled(nfd(oldNfdImage));
    // With no match in either spelling the path comes back exactly as asked, marks apart included,
    // so a message about it can quote what the skin maker wrote.
    QTest::newRow("missing: as written") << nfd(QStringLiteral(":/Assets/Image/không.png"))
                                         << nfd(QStringLiteral(":/Assets/Image/không.png"));
    // ASCII letters are the same in both forms. No file of this name is in the skin, and the path
    // still has to come back unchanged.
    QTest::newRow("plain name") << QStringLiteral(":/Assets/Image/frame.png")
                                << QStringLiteral(":/Assets/Image/frame.png");
}

void MainWindowTest::lookupFindsEitherSpelling()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    const QString resolved = resolveAssetPath(asked);
    // Two spellings of a name look alike in a failure message, so the bytes are compared as hex: a
    // composed "ú" prints as "c3 ba", a decomposed one as "75 cc 81".
    QCOMPARE(resolved.toUtf8().toHex(' '), found.toUtf8().toHex(' '));
}

void MainWindowTest::urlsRoundTripThroughQt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("letters Qt takes only quoted") << bundled(nfc(logoImage)) << logoColour;
    QTest::newRow("spaces and brackets") << bundled(nfc(spacedImage)) << spacedColour;
    QTest::newRow("quote, semicolon, braces") << bundled(oldQuoteImage) << oldColour;
    QTest::newRow("marks apart") << bundled(nfd(oldNfdImage)) << oldColour;
}

void MainWindowTest::urlsRoundTripThroughQt()
{
    QFETCH(QString, path);
    QFETCH(QColor, colour);
    // Rules out a missing file first, so that a wrong colour below can only concern the url and
    // the way Qt reads it.
    QVERIFY(QFile::exists(path));
    QLabel label;
    label.setObjectName(QStringLiteral("L"));
    label.resize(20, 20);
    // Qt's own parser is the judge of quotedStyleSheetUrl(): the sheet goes onto a real label and
    // the picture has to appear. A border image is stretched over the whole label, so the 16 pixel
    // picture also covers the corner that gets read.
    label.setStyleSheet(QStringLiteral("#L { border-image: %1; }").arg(quotedStyleSheetUrl(path)));
    const QRgb pixel = cornerOf(&label);
    QVERIFY2(near(pixel, colour), qPrintable(describe(pixel)));
}

void MainWindowTest::styleSheetUrlsFound_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("bare") << QStringLiteral("border-image: url(:/a.png);")
                          << QStringList{QStringLiteral(":/a.png")};
    QTest::newRow("two, any case, white space")
        << QStringLiteral("a: URL( :/a.png ); hover { b: url(:/b.png) }")
        << QStringList{QStringLiteral(":/a.png"), QStringLiteral(":/b.png")};
    // A bare name may contain brackets itself, so the url ends at the last bracket here and not at
    // the one after "1".
    QTest::newRow("brackets in a bare name")
        << QStringLiteral("border-image: url(:/nút (1).png); x: y;")
        << QStringList{QStringLiteral(":/nút (1).png")};
    QTest::newRow("double quotes with escapes")
        << QStringLiteral(R"(a: url(":/a\"b\\c.png") stretch;)")
        << QStringList{QStringLiteral(R"(:/a"b\c.png)")};
    QTest::newRow("single quotes")
        << QStringLiteral("a: url('x y.png')") << QStringList{QStringLiteral("x y.png")};
    // \3a is the colon written as a hex number. The space after it only ends the number and
    // belongs to the escape, so the path is ":/x.png" with no space in it.
    QTest::newRow("hex escape") << QStringLiteral(R"(a: url(\3a /x.png);)")
                                << QStringList{QStringLiteral(":/x.png")};
    QTest::newRow("none") << QStringLiteral("color: red; image-position: left;") << QStringList();
}

void MainWindowTest::styleSheetUrlsFound()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, paths);
    QStringList found;
    for (const StyleSheetUrl &url : styleSheetUrls(sheet)) {
        found << url.path;
        // begin and length must span the whole term, from "url(" to its closing bracket, so that
        // cutting it out leaves no stray piece in the sheet. Case is ignored because one row
        // writes "URL(".
        QVERIFY(sheet.mid(url.begin, url.length)
                    .startsWith(QLatin1String("url("), Qt::CaseInsensitive));
        QVERIFY(sheet.mid(url.begin, url.length).endsWith(QLatin1Char(')')));
    }
    QCOMPARE(found, paths);
}

void MainWindowTest::resolvedUrls_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");

    const QString plain =
        QStringLiteral("#A { border-image: url(:/Assets/Image/missing.png); }\n#A:hover { a: b; }");
    QTest::newRow("plain names stay as written") << plain << plain;
    QTest::newRow("Mac's spelling of a bundled file")
        << QStringLiteral("a: url(%1) stretch;").arg(bundled(nfd(typedImage)))
        << QStringLiteral("a: url(\"%1\") stretch;").arg(bundled(nfc(typedImage)));
    // The spelling is already right here; only the quotes are added, since Qt does not accept
    // these letters in a bare url.
    QTest::newRow("letters Qt takes only quoted")
        << QStringLiteral("a: url(%1);").arg(bundled(nfc(logoImage)))
        << QStringLiteral("a: url(\"%1\");").arg(bundled(nfc(logoImage)));
    QTest::newRow("missing file: quoted, as written")
        << QStringLiteral("a: url(:/không có.png);")
        << QStringLiteral("a: url(\":/không có.png\");");
    // A url that is already quoted and names an existing file keeps even its single quotes;
    // nothing is rewritten just for looks.
    const QString quoted = QStringLiteral("a: url('%1');").arg(bundled(nfc(spacedImage)));
    QTest::newRow("quoted and found: unchanged") << quoted << quoted;
}

void MainWindowTest::resolvedUrls()
{
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QCOMPARE(withResolvedUrls(sheet), expected);
    // Running the result through again must change nothing, so a sheet that passes through more
    // than once gathers no further quotes or escapes.
    QCOMPARE(withResolvedUrls(expected), expected);
}

// The first column is the object name that recordImagesShow() looks up with findChild(). It must
// match a key of the widgets object there, since that is where the image for the row comes from.
void MainWindowTest::recordImagesShow_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QColor>("colour");

    // Each row's widget in the configuration of recordImagesShow.
    QTest::newRow("label image (typed name, Mac's file)") << "Logo" << logoColour;
    QTest::newRow("InstallButton image (Mac's name)") << "InstallButton" << typedColour;
    QTest::newRow("image button without the prefix, spaces") << "SelectDirButton" << spacedColour;
    QTest::newRow("push button record") << "UninstallButton" << logoColour;
    QTest::newRow("group box") << "groupBox" << typedColour;
    QTest::newRow("label's own stylesheet url, Mac's name") << "LogoNyxor" << spacedColour;
    QTest::newRow("still background from the frames' folder") << "Background" << lateColour;
    QTest::newRow("older bundle's name") << "Rim" << oldColour;
}

void MainWindowTest::recordImagesShow()
{
    QFETCH(QString, widget);
    QFETCH(QColor, colour);

    const auto record = [](const QString &image) {
        return QJsonObject{{QStringLiteral("image"), image}};
    };
    const QJsonObject widgets{
        {QStringLiteral("Logo"), record(bundled(nfc(logoImage)))},
        {QStringLiteral("InstallButton"), record(bundled(nfd(typedImage)))},
        {QStringLiteral("SelectDirButton"), record(nfd(spacedImage))},
        {QStringLiteral("UninstallButton"), record(bundled(nfc(logoImage)))},
        {QStringLiteral("groupBox"), record(bundled(nfd(typedImage)))},
        {QStringLiteral("LogoNyxor"),
         QJsonObject{{QStringLiteral("stylesheet"),
                      QStringLiteral("border-image: url(%1);").arg(bundled(nfd(spacedImage)))}}},
        {QStringLiteral("Background"), record(bundled(nfc(lateImage)))},
        {QStringLiteral("Rim"), record(bundled(nfc(oldNfdImage)))},
    };
    // All rows share one configuration with every record in it, so each row also shows that the
    // records do not disturb one another.
    const QByteArray config =
        json({{QStringLiteral("general"), QJsonObject{{QStringLiteral("EnableBackup"), true}}},
              {QStringLiteral("widgets"), widgets}});
    // As start-up reads it: the frames' folder is named, so its files are unsealed at once.
    writeSealedConfig(m_dir.filePath(QStringLiteral("config.nyx")), config);
    // Emptied first, so that what the window reads can only have come from the sealed file just
    // written.
    ConfigStore::instance().clear();
    QVERIFY(loadConfiguration(m_dir.path()));
    QVERIFY(!lateAssetsPending());
    // Every image named above exists in one spelling or the other, so a single line about a
    // missing asset means a lookup failed.
    QTest::failOnWarning(ownWarning());
    // Built directly and not with buildWindow(), because the configuration has already come in
    // through loadConfiguration().
    MainWindow window;

    auto *target = window.findChild<QWidget *>(widget);
    QVERIFY(target);
    const QRgb pixel = cornerOf(target);
    QVERIFY2(near(pixel, colour),
             qPrintable(describe(pixel) + QLatin1Char(' ') + target->styleSheet()));
}

void MainWindowTest::hoverImageShows()
{
    const QByteArray config =
        json({{QStringLiteral("widgets"),
               QJsonObject{{QStringLiteral("CloseButton"),
                            QJsonObject{{QStringLiteral("image"), bundled(nfd(typedImage))},
                                        {QStringLiteral("imageHover"), nfc(hoverImage)}}}}}});
    auto window = buildWindow(config);
    QPushButton *button = form(*window)->CloseButton;
    QVERIFY(near(cornerOf(button), typedColour));

    // Sent straight to the button, so the test needs neither a shown window nor a real mouse
    // pointer. The three points are the local, scene and global positions.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
    // The fade lays the hover image over the button, then the button's own sheet takes it.
    const auto overlays = [button] {
        // Searches anew at each call: the overlay is removed when the fade ends, and a pointer
        // kept from before would dangle.
        return button->findChildren<QLabel *>(crossfadeOverlayName);
    };
    QCOMPARE(overlays().size(), 1);
    QVERIFY(!overlays().constFirst()->pixmap().isNull());
    // Runs the event loop until the overlay has gone. Only then does the grab below show the
    // button's own sheet, since grab() draws child widgets too.
    QTRY_VERIFY(overlays().isEmpty());
    const QRgb pixel = cornerOf(button);
    QVERIFY2(near(pixel, hoverColour),
             qPrintable(describe(pixel) + QLatin1Char(' ') + button->styleSheet()));
}

void MainWindowTest::composedInstallSheetShows()
{
    // The install command composes the button's sheet from a bare url() of its own.
    buildWindow(
        json({{QStringLiteral("widgets"),
               QJsonObject{{QStringLiteral("InstallButton"),
                            QJsonObject{{QStringLiteral("stylesheet"),
                                         QStringLiteral("disabled { border-image: url(%1); }")
                                             .arg(bundled(nfd(spacedImage)))}}}}}}));
    QPushButton button;
    button.setObjectName(QStringLiteral("InstallButton"));
    button.resize(40, 40);
    // The window built above is already gone; what remains is the configuration, from which
    // composeStyleSheet() takes the disabled rule. The base sheet passed here brings the other
    // image, so both urls end up in one sheet and both must be found.
    button.setStyleSheet(composeStyleSheet(
        QStringLiteral("InstallButton"),
        QStringLiteral("#InstallButton { border-image: url(%1); }").arg(bundled(nfc(logoImage)))));
    QRgb pixel = cornerOf(&button);
    QVERIFY2(near(pixel, logoColour),
             qPrintable(describe(pixel) + QLatin1Char(' ') + button.styleSheet()));
    // The sheet is not set again. Disabling the button makes Qt choose the other rule of the same
    // sheet, and the colour must change from the logo's to the spaced image's.
    button.setEnabled(false);
    pixel = cornerOf(&button);
    QVERIFY2(near(pixel, spacedColour),
             qPrintable(describe(pixel) + QLatin1Char(' ') + button.styleSheet()));
}

void MainWindowTest::windowIconShows()
{
    auto window =
        buildWindow(json({{QStringLiteral("constants"),
                           QJsonObject{{QStringLiteral("Logo"), bundled(nfc(iconImage))}}}}));
    const QImage icon = window->windowIcon().pixmap(16, 16).toImage();
    // Checked before any pixel is read, since a null image has no pixel at 8, 8.
    QVERIFY(!icon.isNull());
    QVERIFY2(near(icon.pixel(8, 8), iconColour), qPrintable(describe(icon.pixel(8, 8))));
}

void MainWindowTest::fontsLoad()
{
    if (m_family.isEmpty())
        QSKIP("no font file on this system to bundle");
    const QString typed = bundled(nfc(fontFile));
    const QJsonObject font{{QStringLiteral("fontFile"), typed}, {QStringLiteral("fontSize"), 14}};
    auto window = buildWindow(
        json({{QStringLiteral("widgets"), QJsonObject{{QStringLiteral("LabelTitle"), font},
                                                      {QStringLiteral("UninstallButton"), font}}},
              {QStringLiteral("constants"),
               QJsonObject{{QStringLiteral("GlobalFont"), bundled(nfd(fontFile))}}}}));
    // Both spellings must lead to the one bundled file. It is a copy of the font registered in
    // initTestCase(), so it reports the same family.
    QCOMPARE(loadFontFamily(typed), m_family);
    QCOMPARE(loadFontFamily(bundled(nfd(fontFile))), m_family);
    QCOMPARE(form(*window)->LabelTitle->font().family(), m_family);
    QVERIFY2(window->styleSheet().contains(QStringLiteral("font-family: '%1'").arg(m_family)),
             qPrintable(window->styleSheet()));
    // The button gets its font as style sheet text, family and size together, whereas the label
    // above has it in its QFont.
    QVERIFY2(form(*window)->UninstallButton->styleSheet().contains(
                 QStringLiteral("font-family: '%1'; font-size: 14pt;").arg(m_family)),
             qPrintable(form(*window)->UninstallButton->styleSheet()));
}

void MainWindowTest::soundsOpenTheFileOnDisk()
{
    // Sounds lie next to the program: a folder of this test's own there.
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/sfx-XXXXXX"));
    QVERIFY(folder.isValid());
    const QString sound = QStringLiteral("âm thanh.wav");
    QFile file(folder.filePath(nfd(sound)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four bytes are enough: the commands go to the sink below, so nothing plays the file and only
    // its path matters.
    file.write("RIFF");
    file.close();
    // The configured name is relative to the program's folder, such as "sfx-Ab12Cd/âm thanh.wav",
    // and composed, while the file on disk has its marks apart.
    const QString relative = QFileInfo(folder.path()).fileName() + QLatin1Char('/') + nfc(sound);

    auto window = buildWindow(
        json({{QStringLiteral("media"), QJsonObject{{QStringLiteral("hoverSfx"), relative}}}}));
    QStringList opened;
    setMciCommandSink([&opened](const QString &command) {
        // Picks out only the commands that open a hover sound and captures the path between the
        // quotes; other commands pass without being counted.
        static const QRegularExpression open(
            QStringLiteral(R"re(^open "([^"]*)" type mpegvideo alias HOVER_\d$)re"));
        const QRegularExpressionMatch match = open.match(command);
        if (match.hasMatch())
            opened << match.captured(1);
    });
    window->setupButtonSounds();
    QCOMPARE(opened.size(), 5);
    // The path opened must carry the disk's spelling, not the configured one, because the system
    // looks files up by their exact name.
    QCOMPARE(opened.constFirst(), QDir::toNativeSeparators(folder.filePath(nfd(sound))));
    QVERIFY(QFileInfo::exists(opened.constFirst()));
}

void MainWindowTest::framesPlay()
{
    // A bundle with such names still plays its frames (unsealed last, found by their own names).
    auto window = buildWindow(json(
        {{QStringLiteral("general"), QJsonObject{{QStringLiteral("enable_Video_AudioBGM"), true}}},
         {QStringLiteral("constants"), QJsonObject{{QStringLiteral("bgVideoTotalFrames"), 1}}}}));
    // Swallows the music commands, so the test needs no sound device. It has to be in place before
    // show().
    setMciCommandSink([](const QString &) {});
    window->show();
    auto *frames = window->findChild<BackgroundSequenceWidget *>(QStringLiteral("bgWidget"));
    QVERIFY(frames);
    // The frame does not have to be there as soon as the window shows, so this polls while events
    // run. The configuration asks for one frame, matching the single frame_001.jpg in the skin.
    QTRY_VERIFY(!frames->framePixmap().isNull());
    const QImage frame = frames->framePixmap().toImage();
    QVERIFY2(near(frame.pixel(frame.width() / 2, frame.height() / 2), frameColour),
             qPrintable(describe(frame.pixel(frame.width() / 2, frame.height() / 2))));
}

void MainWindowTest::missingAssetsNamed_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("warnings");

    const QString programDir = QCoreApplication::applicationDirPath();
    QTest::newRow("all there, in the other spelling")
        << json({{QStringLiteral("widgets"),
                  QJsonObject{{QStringLiteral("Logo"),
                               QJsonObject{{QStringLiteral("image"), bundled(nfc(logoImage))},
                                           {QStringLiteral("fontFile"), bundled(nfc(fontFile))},
                                           {QStringLiteral("stylesheet"),
                                            QStringLiteral("hover { border-image: url(%1); }")
                                                .arg(bundled(nfd(typedImage)))}}}}},
                 {QStringLiteral("constants"),
                  QJsonObject{{QStringLiteral("Logo"), bundled(nfc(iconImage))}}}})
        << QStringList();
    QTest::newRow("nothing configured") << QByteArray("{}") << QStringList();
    QTest::newRow("record image")
        << json({{QStringLiteral("widgets"),
                  QJsonObject{{QStringLiteral("Logo"),
                               QJsonObject{{QStringLiteral("image"),
                                            QStringLiteral(":/Assets/Image/nút thiếu.png")}}}}}})
        << QStringList{QStringLiteral("nyxor: widgets.Logo.image names \":/Assets/Image/nút "
                                      "thiếu.png\", which is not in the bundle")};
    // A name without ":/" may mean a bundled file or one on disk, so its line rules out both
    // places, while the font's line speaks only of the bundle.
    QTest::newRow("image without the prefix, hover and font of one record")
        << json({{QStringLiteral("widgets"),
                  QJsonObject{{QStringLiteral("InstallButton"),
                               QJsonObject{{QStringLiteral("imageHover"),
                                            QStringLiteral("Assets/Image/mất.png")},
                                           {QStringLiteral("fontFile"),
                                            QStringLiteral(":/Assets/Fonts/chữ.ttf")}}}}}})
        << QStringList{QStringLiteral(
                           "nyxor: widgets.InstallButton.imageHover names "
                           "\"Assets/Image/mất.png\", which is neither in the bundle nor on disk"),
                       QStringLiteral("nyxor: widgets.InstallButton.fontFile names "
                                      "\":/Assets/Fonts/chữ.ttf\", which is not in the bundle")};
    // The same file appears once quoted and once bare. Only one line is announced, so a second one
    // would fail the test.
    QTest::newRow("stylesheet url, named twice, told once")
        << json({{QStringLiteral("widgets"),
                  QJsonObject{
                      {QStringLiteral("Rim"),
                       QJsonObject{
                           {QStringLiteral("stylesheet"),
                            QStringLiteral("border-image: url(\":/Assets/Image/viền.png\"); hover "
                                           "{ border-image: url(:/Assets/Image/viền.png); }")}}}}}})
        << QStringList{QStringLiteral("nyxor: widgets.Rim.stylesheet names "
                                      "\":/Assets/Image/viền.png\", which is not in the bundle")};
    QTest::newRow("constants and a sound")
        << json({{QStringLiteral("constants"),
                  QJsonObject{
                      {QStringLiteral("Logo"), QStringLiteral(":/Assets/Icon/không.ico")},
                      {QStringLiteral("GlobalFont"), QStringLiteral(":/Assets/Fonts/không.ttf")}}},
                 {QStringLiteral("media"),
                  QJsonObject{{QStringLiteral("clickSfx"), QStringLiteral("sfx/bấm.wav")}}}})
        << QStringList{
               QStringLiteral("nyxor: constants.Logo names \":/Assets/Icon/không.ico\", which is "
                              "not in the bundle"),
               QStringLiteral("nyxor: constants.GlobalFont names \":/Assets/Fonts/không.ttf\", "
                              "which is not in the bundle"),
               QStringLiteral("nyxor: media.clickSfx names \"sfx/bấm.wav\", which is not in %1")
                   .arg(programDir)};
}

void MainWindowTest::missingAssetsNamed()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, warnings);
    QTest::failOnWarning(ownWarning());
    // An announced line is both excused from failOnWarning() and required: Qt Test fails the row
    // if it never comes. So the list has to be exact, with no line more and none less, and it must
    // be complete before the window is built.
    for (const QString &line : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, line.toUtf8().constData());
    auto window = buildWindow(config);
    QVERIFY(window);
}

QTEST_MAIN(MainWindowTest)
#include "tst_unicodeassets.moc"
