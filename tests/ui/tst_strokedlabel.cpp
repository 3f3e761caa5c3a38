/*
 * Checks StrokedLabel by comparing its pixels with pictures built independently: text drawn copy
 * by copy with QPainter, or a sharp fill grown pixel by pixel. The helpers at the top make blank
 * images, render a label without its window background, measure ink and describe the first
 * differing pixel. Where pixels cannot tell how a picture came about, a recording paint device
 * lists the text calls, and an event filter counts paints. The later tests cover the picture a
 * label keeps between paints: it must follow changes, suit the target's pixel density and look the
 * same when a background worker drew it beforehand.
 */
#include "ui/OutlinedText.h"
#include "ui/StrokedLabel.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace {

// Large glyphs keep the ink well clear of the edges; no kerning so repeated letters sit exactly
// one advance apart.
QFont testFont(bool antialiased)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setKerning(false);
    // Without antialiasing a glyph pixel is either fully coloured or untouched, which the test
    // that grows the ink pixel by pixel depends on.
    if (!antialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage blankImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the ink checks would read
    // leftovers as drawn pixels.
    image.fill(Qt::transparent);
    return image;
}

// Only the label's own painting: no window background, which a real parent would supply.
QImage renderLabel(QWidget *label)
{
    QImage image = blankImage(label->size());
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One drawing of the text: how far it is moved from its rectangle, and in which colour.
struct Copy
{
    QPoint offset;
    QColor colour;
};

// The same text drawn by hand, copy after copy, as the independent picture to compare with.
QImage paintCopies(const QSize &size, const QFont &font, const QRect &textRect, int flags,
                   const QString &text, const QList<Copy> &copies, qreal devicePixelRatio = 1)
{
    // The image is sized in device pixels while the text rectangle stays in logical ones. At a
    // ratio of 2, a 200 by 60 label gets a 400 by 120 image, and the painter scales the
    // coordinates itself.
    QImage image = blankImage(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    for (const Copy &copy : copies) {
        painter.setPen(copy.colour);
        painter.drawText(textRect.translated(copy.offset), flags, text);
    }
    return image;
}

// Lists the copies in painting order. Thickness 1 gives 8 outline copies and the fill, thickness 2
// gives 24 and the fill. Zero leaves only the skipped centre offset, and a negative value never
// enters the loops, so both give the fill alone. The fill comes last because later copies cover
// earlier ones.
QList<Copy> outlineThenFill(int thickness, const QColor &outline, const QColor &fill)
{
    QList<Copy> copies;
    for (int dx = -thickness; dx <= thickness; ++dx)
        for (int dy = -thickness; dy <= thickness; ++dy)
            if (dx != 0 || dy != 0)
                copies.append({QPoint(dx, dy), outline});
    copies.append({QPoint(0, 0), fill});
    return copies;
}

// Any alpha above zero counts, so the faint edge of a smooth glyph is ink too.
bool isInk(QRgb pixel)
{
    return qAlpha(pixel) != 0;
}

int inkCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isInk(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Grows a rectangle by one inked pixel at a time. Uniting with a null rectangle gives the other
// one, so the first pixel needs no special case, and a blank image returns a null rectangle that
// callers can test with isEmpty.
QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Runs of rows that hold ink, separated by blank rows: one run per drawn line of capitals.
QList<std::pair<int, int>> inkBands(const QImage &image)
{
    // Each pair holds the first and last row of a band, both inclusive: ink on rows 3 to 5 and on
    // row 7 gives {3, 5} and {7, 7}. Letters with detached marks would split one text line into
    // several bands, which is why the text measured this way is all capitals.
    QList<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool rowHasInk = false;
        for (int x = 0; x < image.width() && !rowHasInk; ++x)
            rowHasInk = isInk(image.pixel(x, y));
        if (rowHasInk && !inBand)
            bands.append({y, y});
        // A band was appended on its first inked row, so last() has an entry here. Each further
        // inked row moves the band's end down.
        if (rowHasInk)
            bands.last().second = y;
        inBand = rowHasInk;
    }
    return bands;
}

// Returns an empty string for equal images, otherwise the number of differing pixels and the first
// of them in row order. Sizes are compared first, because the loops read both images with the
// bounds of the first.
QString describeDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("sizes differ");
    int differing = 0;
    QString first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (a == e)
                continue;
            // The counter is read before it is raised, so only the first difference fills in the
            // text. The colours are printed as eight hex digits in the order alpha, red, green,
            // blue.
            if (differing++ == 0)
                first = QStringLiteral("first at (%1, %2): got #%3, want #%4")
                            .arg(x)
                            .arg(y)
                            .arg(a, 8, 16, QLatin1Char('0'))
                            .arg(e, 8, 16, QLatin1Char('0'));
        }
    }
    if (differing == 0)
        return QString();
    return QStringLiteral("%1 pixels differ, %2").arg(differing).arg(first);
}

// This has to be a macro: QVERIFY2 leaves the function it stands in when it fails, and from a
// helper function it would return only to the test, which would then carry on. Each argument is
// evaluated once, so passing a render call paints once.
#define COMPARE_IMAGES(actual, expected)                                                           \
    do {                                                                                           \
        const QString difference = describeDifference((actual), (expected));                       \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                    \
    } while (false)

// Records every text item a paint pass hands to its engine, with the pen and hints in force.
class RecordingEngine : public QPaintEngine
{
public:
    // One piece of text as it reached the engine. The position has the painter's transform
    // applied, so it is in device coordinates.
    struct TextCall
    {
        QPointF position;
        QColor pen;
        bool textAntialiasing;
        QString text;
    };

    // Claiming every feature keeps QPainter from emulating missing ones, which could turn text
    // into other drawing operations before it got here.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    // QPainter gives up on a device whose engine refuses to begin, so this must report success
    // although there is nothing to prepare.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Everything that is not text is dropped. A picture painted as a whole would therefore leave
    // no entry in the calls, and the count in outlineDrawCalls would fail.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}

    // QPainter reports only what changed since the last update, marked by the dirty flags. The
    // values are kept in members because drawTextItem receives just a position and an item,
    // without pen, hints or transform.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyHints)
            m_hints = state.renderHints();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }

    // Mapping through the transform gives the same result whether a copy was moved by shifting the
    // painter or by shifting the text rectangle.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        calls.append({m_transform.map(p), m_pen.color(),
                      m_hints.testFlag(QPainter::TextAntialiasing), item.text()});
    }

    QList<TextCall> calls;

private:
    QPen m_pen;
    QPainter::RenderHints m_hints;
    QTransform m_transform;
};

// A paint device with a size but no pixels. It owns the engine, so the recorded calls can still be
// read after the painter is gone.
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(const QSize &size)
        : m_size(size)
    {
    }

    QPaintEngine *paintEngine() const override { return &engine; }

    // Mutable because paintEngine is a const method but has to hand out a pointer through which
    // painting changes the engine.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Converts pixels to millimetres at the 96 dots per inch reported below: 25.4 / 96 is
            // written as 254 / 960 to stay in integers. A width of 200 gives 52, rounded down.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt asks for the ratio a second time as a scaled integer to carry fractions, so a
            // plain 1 here would be read as a tiny ratio.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
};

// Counts the paint events delivered to the object it is installed on. It hands each event on to
// the base filter, which does not consume it, so the label still paints as usual.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Names the one property that differs between two set-ups of a label. A new value needs both a
// branch in setUpForChange and a row in pictureFollowsEveryChange_data, otherwise it changes
// nothing or is not tested.
enum class Change
{
    Text,
    FontSize,
    Size,
    Alignment,
    OutlineColor,
    OutlineThickness,
    TextColor,
    WrapText,
    Padding,
    LayoutDirection
};

// One label set up for the change tests; `change` applied, or not.
void setUpForChange(StrokedLabel *label, Change change, bool changed)
{
    // Every property is set on every call, changed or not. A second call on the same label
    // therefore alters only the chosen one, and a fresh label given the same arguments ends up
    // with the same settings.
    QFont font = testFont(true);
    if (changed && change == Change::FontSize)
        font.setPixelSize(30);
    label->setFont(font);
    label->resize(changed && change == Change::Size ? QSize(300, 90) : QSize(240, 70));
    label->setAlignment(changed && change == Change::Alignment ? Qt::AlignRight | Qt::AlignBottom
                                                               : Qt::AlignLeft | Qt::AlignVCenter);
    // The wrap row can show a difference only if the text is too wide for the label. Twelve wide
    // letters without a space exceed 240 pixels as soon as each takes more than 20.
    label->setText(changed && change == Change::Text ? QStringLiteral("Gỡ bản dịch")
                                                     : QStringLiteral("MMMMMMMMMMMM"));
    label->setOutlineColor(changed && change == Change::OutlineColor ? QColor(Qt::red)
                                                                     : QColor(Qt::black));
    label->setOutlineThickness(changed && change == Change::OutlineThickness ? 2 : 1);
    label->setTextColor(changed && change == Change::TextColor ? QColor(Qt::green)
                                                               : QColor(Qt::white));
    label->setWrapText(changed && change == Change::WrapText);
    // The order is left, right, top, bottom. The sides are uneven so that the text really moves:
    // with left and vertically centred alignment, 12 shifts it right, and 9 against 1 shifts it
    // down by half the difference, 4 pixels.
    if (changed && change == Change::Padding)
        label->setPadding(12, 3, 9, 1);
    else
        label->setPadding(0, 0, 0, 0);
    // Qt mirrors a plain AlignLeft to the right in a right-to-left widget, so the direction alone
    // moves the text.
    label->setLayoutDirection(changed && change == Change::LayoutDirection ? Qt::RightToLeft
                                                                           : Qt::LeftToRight);
}

// Selects which setter the repaint test calls. AllInARow calls the five others one after another,
// to show that their updates merge into one paint.
enum class Setter
{
    OutlineColor,
    OutlineThickness,
    TextColor,
    WrapText,
    Padding,
    AllInARow
};

} // namespace

// Registering the enums lets them travel through test data columns. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Change)

class TestStrokedLabel : public QObject
{
    Q_OBJECT

private slots:
    void constructor_data();
    void constructor();
    void initialValues();
    void settersStoreValuesUnchecked_data();
    void settersStoreValuesUnchecked();
    void settersScheduleOneRepaint_data();
    void settersScheduleOneRepaint();
    void emptyTextDrawsNothing_data();
    void emptyTextDrawsNothing();
    void noOutlineDrawsOnlyFill_data();
    void noOutlineDrawsOnlyFill();
    void outlineCoversEveryNeighbourOffset_data();
    void outlineCoversEveryNeighbourOffset();
    void outlineMatchesOffsetCopiesThenFill_data();
    void outlineMatchesOffsetCopiesThenFill();
    void outlineDrawCalls_data();
    void outlineDrawCalls();
    void paddingShrinksTextRectangle_data();
    void paddingShrinksTextRectangle();
    void wrapBreaksLongWordAtRectangleWidth_data();
    void wrapBreaksLongWordAtRectangleWidth();
    void baseLabelDecorationsAreIgnored_data();
    void baseLabelDecorationsAreIgnored();
    void pictureFollowsEveryChange_data();
    void pictureFollowsEveryChange();
    void highDensityTargetGetsSharpText();
    void drawnInAdvanceMatchesDrawnInPlace();
    void workerPictureOrTakeOver();
};

void TestStrokedLabel::constructor_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("with parent") << true;
    QTest::newRow("without parent") << false;
}

void TestStrokedLabel::constructor()
{
    QFETCH(bool, withParent);
    QWidget host;
    QWidget *parent = withParent ? &host : nullptr;

    StrokedLabel *label = new StrokedLabel(parent);
    // Takes ownership only when there is no parent. With one, the host deletes the label, and a
    // second owner would delete it twice.
    std::unique_ptr<StrokedLabel> owned(withParent ? nullptr : label);
    // A plain label built the same way supplies the expected window flags, so they need not be
    // spelled out for the case without a parent.
    QLabel plain(parent);
    QCOMPARE(label->parentWidget(), parent);
    QCOMPARE(label->windowFlags(), plain.windowFlags());
    QVERIFY(qobject_cast<QLabel *>(label));
    // The name would read QLabel if the class lacked its own Q_OBJECT macro, and qobject_cast to
    // StrokedLabel would then not work properly.
    QCOMPARE(label->metaObject()->className(), "StrokedLabel");
}

void TestStrokedLabel::initialValues()
{
    const StrokedLabel label;
    QCOMPARE(label.outlineColor(), QColor(Qt::black));
    QCOMPARE(label.outlineThickness(), 0);
    QCOMPARE(label.textColor(), QColor(Qt::white));
    QCOMPARE(label.wrapText(), false);
    QCOMPARE(label.padding(), QMargins());
    QVERIFY(label.text().isEmpty());
    QVERIFY(!label.wordWrap());
}

void TestStrokedLabel::settersStoreValuesUnchecked_data()
{
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");

    QTest::newRow("typical") << QColor(26, 43, 76) << 1 << QColor(100, 255, 100) << true << 1 << 2
                             << 3 << 4;
    // Negative numbers must come back unchanged. What they mean is settled when painting:
    // noOutlineDrawsOnlyFill expects a negative thickness to look like zero.
    QTest::newRow("negatives kept")
        << QColor(Qt::red) << -3 << QColor(Qt::blue) << false << -1 << -2 << -3 << -4;
    QTest::newRow("invalid and translucent colours")
        << QColor() << 0 << QColor(220, 240, 255, 30) << true << 0 << 0 << 0 << 0;
    QTest::newRow("large values") << QColor(Qt::transparent) << 500 << QColor() << true << 9000 << 1
                                  << 70000 << 5;
}

void TestStrokedLabel::settersStoreValuesUnchecked()
{
    QFETCH(QColor, outline);
    QFETCH(int, thickness);
    QFETCH(QColor, fill);
    QFETCH(bool, wrap);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, top);
    QFETCH(int, bottom);

    StrokedLabel label;
    label.setOutlineColor(outline);
    label.setOutlineThickness(thickness);
    label.setTextColor(fill);
    label.setWrapText(wrap);
    // Padding goes in as left, right, top, bottom, whereas the QMargins constructor takes left,
    // top, right, bottom. The rows with four different values would reveal two sides being
    // swapped.
    label.setPadding(left, right, top, bottom);

    QCOMPARE(label.outlineColor(), outline);
    QCOMPARE(label.outlineThickness(), thickness);
    QCOMPARE(label.textColor(), fill);
    QCOMPARE(label.wrapText(), wrap);
    QCOMPARE(label.padding().left(), left);
    QCOMPARE(label.padding().right(), right);
    QCOMPARE(label.padding().top(), top);
    QCOMPARE(label.padding().bottom(), bottom);
    // The label's own wrapping stays untouched.
    QVERIFY(!label.wordWrap());
}

void TestStrokedLabel::settersScheduleOneRepaint_data()
{
    QTest::addColumn<Setter>("setter");
    QTest::newRow("outline colour") << Setter::OutlineColor;
    QTest::newRow("outline thickness") << Setter::OutlineThickness;
    QTest::newRow("text colour") << Setter::TextColor;
    QTest::newRow("wrap") << Setter::WrapText;
    QTest::newRow("padding") << Setter::Padding;
    QTest::newRow("every setter in a row") << Setter::AllInARow;
}

void TestStrokedLabel::settersScheduleOneRepaint()
{
    QFETCH(Setter, setter);

    QWidget host;
    host.resize(200, 80);
    StrokedLabel *label = new StrokedLabel(&host);
    label->setGeometry(10, 10, 180, 60);
    label->setText(QStringLiteral("Nyxor"));
    PaintCounter counter;
    label->installEventFilter(&counter);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The first paint has to arrive before the counter is reset, or it would later be taken for
    // the setter's.
    QTRY_VERIFY(counter.paints > 0);

    // A quiet window first, so every later paint is the setter's doing.
    QTest::qWait(50);
    counter.paints = 0;
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);

    // Each value set below differs from the label's initial one, for instance thickness 2 against
    // 0, so a setter that skips equal values would still have to ask for a paint.
    const bool all = setter == Setter::AllInARow;
    if (all || setter == Setter::OutlineColor)
        label->setOutlineColor(QColor(Qt::red));
    if (all || setter == Setter::OutlineThickness)
        label->setOutlineThickness(2);
    if (all || setter == Setter::TextColor)
        label->setTextColor(QColor(Qt::green));
    if (all || setter == Setter::WrapText)
        label->setWrapText(true);
    if (all || setter == Setter::Padding)
        label->setPadding(1, 2, 3, 4);

    // Scheduled, not painted on the spot.
    QCOMPARE(counter.paints, 0);
    // Waits for the first paint, then another 50 ms for a possible second one. Qt merges pending
    // update requests of a widget, so even five setters in a row must end in exactly one paint.
    QTRY_VERIFY(counter.paints > 0);
    QTest::qWait(50);
    QCOMPARE(counter.paints, 1);
}

void TestStrokedLabel::emptyTextDrawsNothing_data()
{
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<bool>("withFrame");
    QTest::addColumn<bool>("withPixmap");

    QTest::newRow("defaults") << QColor(Qt::black) << 0 << QColor(Qt::white) << false << false;
    QTest::newRow("thick outline") << QColor(Qt::red) << 3 << QColor(Qt::blue) << false << false;
    QTest::newRow("framed") << QColor(Qt::black) << 1 << QColor(Qt::white) << true << false;
    QTest::newRow("pixmap instead of text")
        << QColor(Qt::black) << 1 << QColor(Qt::white) << false << true;
}

void TestStrokedLabel::emptyTextDrawsNothing()
{
    QFETCH(QColor, outline);
    QFETCH(int, thickness);
    QFETCH(QColor, fill);
    QFETCH(bool, withFrame);
    QFETCH(bool, withPixmap);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(true));
    label->resize(160, 60);
    label->setOutlineColor(outline);
    label->setOutlineThickness(thickness);
    label->setTextColor(fill);
    label->setPadding(4, 4, 4, 4);
    if (withFrame) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(3);
    }

    // The same setup with text must leave ink, or an empty picture would prove nothing.
    label->setText(QStringLiteral("I"));
    // This render also makes the label paint real text first, so a picture kept from it would show
    // up in the blank comparison below.
    QVERIFY(inkCount(renderLabel(label)) > 0);

    if (withPixmap) {
        QPixmap pixmap(20, 20);
        pixmap.fill(Qt::red);
        // Setting a pixmap clears a QLabel's text. The base class would now show the red square,
        // while this label is expected to show nothing.
        label->setPixmap(pixmap);
        QVERIFY(label->text().isEmpty());
    } else {
        label->setText(QString());
    }
    const QImage image = renderLabel(label);
    // The whole image is compared, border included, so a frame of the base label would fail here
    // even without any text.
    COMPARE_IMAGES(image, blankImage(label->size()));
}

void TestStrokedLabel::noOutlineDrawsOnlyFill_data()
{
    QTest::addColumn<int>("thickness");
    QTest::addColumn<bool>("antialiased");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("text");

    // Alignments are kept as int because the same value goes to the label as Qt::Alignment and to
    // drawText as plain flags.
    const int centre = Qt::AlignCenter;
    const int rightBottom = Qt::AlignRight | Qt::AlignBottom;
    const int leftTop = Qt::AlignLeft | Qt::AlignTop;
    const QString vietnamese = QString::fromUtf8("Đã tìm thấy");
    QTest::newRow("zero, smooth, centred") << 0 << true << centre << QStringLiteral("Nyxor");
    QTest::newRow("zero, sharp, right-bottom") << 0 << false << rightBottom << vietnamese;
    QTest::newRow("minus one, smooth, left-top") << -1 << true << leftTop << vietnamese;
    QTest::newRow("minus four, sharp, centred") << -4 << false << centre << QStringLiteral("I");
}

void TestStrokedLabel::noOutlineDrawsOnlyFill()
{
    QFETCH(int, thickness);
    QFETCH(bool, antialiased);
    QFETCH(int, alignment);
    QFETCH(QString, text);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(antialiased));
    label->resize(220, 70);
    label->setAlignment(Qt::Alignment(alignment));
    label->setText(text);
    // Red appears nowhere in the expected picture, so a single stray outline copy would be
    // noticed.
    label->setOutlineColor(QColor(Qt::red));
    label->setTextColor(QColor(Qt::white));
    label->setOutlineThickness(thickness);

    const QImage expected = paintCopies(label->size(), label->font(), label->rect(), alignment,
                                        text, {{QPoint(0, 0), QColor(Qt::white)}});
    QVERIFY(inkCount(expected) > 0);
    COMPARE_IMAGES(renderLabel(label), expected);
}

void TestStrokedLabel::outlineCoversEveryNeighbourOffset_data()
{
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QString>("text");

    QTest::newRow("one, black on white, I")
        << 1 << QColor(Qt::black) << QColor(Qt::white) << QStringLiteral("I");
    QTest::newRow("one, black on white, word")
        << 1 << QColor(Qt::black) << QColor(Qt::white) << QStringLiteral("Nyxor");
    QTest::newRow("two, navy on yellow")
        << 2 << QColor(26, 43, 76) << QColor(255, 230, 0) << QString::fromUtf8("Cài đặt");
    QTest::newRow("three, red on green")
        << 3 << QColor(Qt::red) << QColor(Qt::green) << QStringLiteral("Wx");
}

// With sharp glyphs the outline must be exactly the fill's ink grown by t pixels in every
// direction (a square neighbourhood), with the fill itself on top.
void TestStrokedLabel::outlineCoversEveryNeighbourOffset()
{
    QFETCH(int, thickness);
    QFETCH(QColor, outline);
    QFETCH(QColor, fill);
    QFETCH(QString, text);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(false));
    label->resize(220, 80);
    label->setAlignment(Qt::AlignCenter);
    label->setText(text);
    label->setOutlineColor(outline);
    label->setTextColor(fill);

    // The label's own fill is the starting point: the expected outline is worked out from its ink,
    // with no second text drawing involved.
    label->setOutlineThickness(0);
    const QImage fillOnly = renderLabel(label);
    QVERIFY(inkCount(fillOnly) > 0);
    // Confirms that the glyphs are really sharp. A half-transparent edge pixel would make the
    // growing step below meaningless, so it is reported here first.
    for (int y = 0; y < fillOnly.height(); ++y)
        for (int x = 0; x < fillOnly.width(); ++x)
            if (isInk(fillOnly.pixel(x, y)))
                QCOMPARE(fillOnly.pixel(x, y), fill.rgba());
    const QRect ink = inkBounds(fillOnly);
    // The ink must keep at least the thickness away from each edge. At thickness 3 in a 220 by 80
    // label it has to lie within columns 3 to 216 and rows 3 to 76, otherwise the outline would be
    // cut off.
    QVERIFY(label->rect().adjusted(thickness, thickness, -thickness, -thickness).contains(ink));

    QImage expected = blankImage(label->size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (isInk(fillOnly.pixel(x, y))) {
                expected.setPixel(x, y, fill.rgba());
                continue;
            }
            // Looks for ink in the square reaching t pixels each way. With t = 1, a lone ink pixel
            // at (10, 10) colours the eight pixels around it, corners included. The valid check
            // stops the search from reading outside the image.
            bool nearInk = false;
            for (int dy = -thickness; dy <= thickness && !nearInk; ++dy)
                for (int dx = -thickness; dx <= thickness && !nearInk; ++dx)
                    nearInk =
                        fillOnly.valid(x + dx, y + dy) && isInk(fillOnly.pixel(x + dx, y + dy));
            if (nearInk)
                expected.setPixel(x, y, outline.rgba());
        }
    }

    label->setOutlineThickness(thickness);
    COMPARE_IMAGES(renderLabel(label), expected);
}

void TestStrokedLabel::outlineMatchesOffsetCopiesThenFill_data()
{
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("one, black and white") << 1 << QColor(Qt::black) << QColor(Qt::white);
    // With a half-transparent outline the number of copies shows in the result: one copy covers
    // about 50 percent, two on the same pixel about 75. A missing or repeated copy therefore
    // changes the picture.
    QTest::newRow("two, translucent outline") << 2 << QColor(0, 0, 0, 128) << QColor(220, 240, 255);
}

// Smooth glyphs overlap and blend, so here the reference is the hand-drawn sequence itself.
void TestStrokedLabel::outlineMatchesOffsetCopiesThenFill()
{
    QFETCH(int, thickness);
    QFETCH(QColor, outline);
    QFETCH(QColor, fill);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(true));
    label->resize(240, 70);
    const QString text = QString::fromUtf8("Gỡ bản dịch");
    label->setText(text);
    label->setOutlineColor(outline);
    label->setTextColor(fill);
    label->setOutlineThickness(thickness);

    // The alignment is not set in this test, so it is read back from the label and the drawn
    // copies follow whatever default it has.
    const int flags = static_cast<int>(label->alignment());
    const QImage expected = paintCopies(label->size(), label->font(), label->rect(), flags, text,
                                        outlineThenFill(thickness, outline, fill));
    COMPARE_IMAGES(renderLabel(label), expected);

    // The fill must not be where the outline ends up on top.
    const QImage wrongOrder =
        paintCopies(label->size(), label->font(), label->rect(), flags, text, [&] {
            QList<Copy> copies = outlineThenFill(thickness, outline, fill);
            // Moves the fill from the end to the front, so the outline covers it. If that gave the
            // same picture, the comparison above could not tell a right order from a wrong one.
            copies.prepend(copies.takeLast());
            return copies;
        }());
    QVERIFY(!describeDifference(expected, wrongOrder).isEmpty());
}

void TestStrokedLabel::outlineDrawCalls_data()
{
    QTest::addColumn<int>("thickness");
    QTest::newRow("minus two") << -2;
    QTest::newRow("zero") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

// Counts the copies themselves: each offset exactly once in the outline colour, then one
// unmoved fill, all with text antialiasing asked for.
void TestStrokedLabel::outlineDrawCalls()
{
    QFETCH(int, thickness);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(true));
    label->resize(200, 60);
    label->setText(QStringLiteral("I"));
    const QColor outline(10, 20, 30);
    const QColor fill(200, 210, 220);
    label->setOutlineColor(outline);
    label->setTextColor(fill);
    label->setOutlineThickness(thickness);

    RecordingDevice device(label->size());
    {
        // The painter lives in its own block so that painting has ended before the recorded calls
        // are read.
        QPainter painter(&device);
        label->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QList<RecordingEngine::TextCall> &calls = device.engine.calls;

    // The copies fill a square of offsets: thickness 2 gives 5 by 5, so 25 calls, while 0 and -2
    // both give the single fill. The result is at least 1, which makes calls.last() below valid
    // once the count has matched.
    const int side = 2 * std::max(thickness, 0) + 1;
    QCOMPARE(calls.size(), side * side);
    const RecordingEngine::TextCall &last = calls.last();
    QCOMPARE(last.pen, fill);

    std::set<std::pair<int, int>> offsets;
    for (const RecordingEngine::TextCall &call : calls) {
        QCOMPARE(call.text, QStringLiteral("I"));
        QVERIFY(call.textAntialiasing);
        // Positions are measured from the final, unmoved fill, so alignment and font metrics drop
        // out and only the shift of each copy is left.
        const QPointF delta = call.position - last.position;
        // A shift must be a whole number of pixels. This check also makes the conversion to int
        // below exact.
        QCOMPARE(delta.x(), std::round(delta.x()));
        QCOMPARE(delta.y(), std::round(delta.y()));
        offsets.insert({static_cast<int>(delta.x()), static_cast<int>(delta.y())});
    }
    for (int i = 0; i + 1 < calls.size(); ++i)
        QCOMPARE(calls.at(i).pen, outline);

    std::set<std::pair<int, int>> wanted;
    for (int dx = -thickness; dx <= thickness; ++dx)
        for (int dy = -thickness; dy <= thickness; ++dy)
            wanted.insert({dx, dy});
    // With a negative thickness the loops add nothing, and this supplies the fill's own offset. In
    // the other cases it is already there and the set ignores it. As the number of calls equals
    // the number of distinct offsets wanted, equal sets mean that no offset was drawn twice.
    wanted.insert({0, 0});
    QVERIFY(offsets == wanted);
}

void TestStrokedLabel::paddingShrinksTextRectangle_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("thickness");

    const int rightBottom = Qt::AlignRight | Qt::AlignBottom;
    QTest::newRow("ten all round, right-bottom") << 10 << 10 << 10 << 10 << rightBottom << 0;
    QTest::newRow("ten all round, right-bottom, outlined")
        << 10 << 10 << 10 << 10 << rightBottom << 1;
    QTest::newRow("uneven, right-bottom") << 3 << 17 << 5 << 11 << rightBottom << 1;
    QTest::newRow("uneven, left-top")
        << 13 << 2 << 9 << 4 << int(Qt::AlignLeft | Qt::AlignTop) << 2;
    QTest::newRow("uneven, centred") << 30 << 0 << 0 << 12 << int(Qt::AlignCenter) << 1;
    // Negative padding makes the inner rectangle larger than the label, here 252 by 99 instead of
    // 240 by 90. The text is centred, because text aligned to a corner could fall outside the
    // label and be cut.
    QTest::newRow("negative, centred") << -5 << -7 << -3 << -6 << int(Qt::AlignCenter) << 1;
}

// The fill of a padded label must look exactly like an unpadded label the size of the inner
// rectangle, placed there; the outline then reaches t pixels further out on every side.
void TestStrokedLabel::paddingShrinksTextRectangle()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, alignment);
    QFETCH(int, thickness);

    const QSize size(240, 90);
    const QString text = QStringLiteral("v1.0 Nyxor");
    const QColor outline(Qt::black);
    const QColor fill(Qt::white);
    QWidget host;
    auto makeLabel = [&](const QSize &labelSize, int outlineThickness) {
        StrokedLabel *label = new StrokedLabel(&host);
        label->setFont(testFont(true));
        label->resize(labelSize);
        label->setAlignment(Qt::Alignment(alignment));
        label->setText(text);
        label->setOutlineColor(outline);
        label->setTextColor(fill);
        label->setOutlineThickness(outlineThickness);
        return label;
    };

    // Note the changed order: QMargins wants left, top, right, bottom, while setPadding below
    // takes left, right, top, bottom.
    const QMargins margins(left, top, right, bottom);
    StrokedLabel *padded = makeLabel(size, thickness);
    padded->setPadding(left, right, top, bottom);
    StrokedLabel *paddedFill = makeLabel(size, 0);
    paddedFill->setPadding(left, right, top, bottom);
    // Unpadded and without outline, since its outline would be cut at its own smaller edges.
    StrokedLabel *inner = makeLabel(size.shrunkBy(margins), 0);

    const QImage paddedImage = renderLabel(padded);
    const QImage innerImage = renderLabel(inner);
    QImage shifted = blankImage(size);
    {
        QPainter painter(&shifted);
        // Places the smaller label's picture where the inner rectangle begins. For negative
        // padding that point lies outside the image, and the part beyond the edge is simply not
        // drawn.
        painter.drawImage(QPoint(left, top), innerImage);
    }
    COMPARE_IMAGES(renderLabel(paddedFill), shifted);

    // A second, independent reference: the copies are drawn straight into the inner rectangle but
    // on an image of full size, so the outline may reach into the padding.
    const QRect innerRect(QPoint(left, top), size.shrunkBy(margins));
    COMPARE_IMAGES(paddedImage, paintCopies(size, padded->font(), innerRect, alignment, text,
                                            outlineThenFill(thickness, outline, fill)));

    const QRect paddedInk = inkBounds(paddedImage);
    const QRect innerInk = inkBounds(innerImage);
    QVERIFY(!innerInk.isEmpty());
    // The inner label has no outline, so its ink is that of the fill alone. With left padding 10
    // and thickness 1, the padded ink has to start 9 columns further right than the inner ink
    // does.
    QCOMPARE(paddedInk.left(), innerInk.left() + left - thickness);
    QCOMPARE(paddedInk.top(), innerInk.top() + top - thickness);
    // Compares the blank columns to the right of the ink. The -1 is needed because QRect::right()
    // is the last column inside, so ink that touches the edge of a 240 wide label has right() at
    // 239 and a gap of 0.
    QCOMPARE(size.width() - 1 - paddedInk.right(),
             inner->width() - 1 - innerInk.right() + right - thickness);
    QCOMPARE(size.height() - 1 - paddedInk.bottom(),
             inner->height() - 1 - innerInk.bottom() + bottom - thickness);
}

void TestStrokedLabel::wrapBreaksLongWordAtRectangleWidth_data()
{
    QTest::addColumn<int>("lettersPerLine");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("labelWordWrap");

    QTest::newRow("three per line") << 3 << 0 << 0 << true << false;
    QTest::newRow("five per line, padded") << 5 << 12 << 20 << true << false;
    QTest::newRow("eight per line, padded left") << 8 << 25 << 0 << true << false;
    QTest::newRow("wrap off") << 5 << 12 << 20 << false << false;
    // Turns on QLabel's own word wrap while wrapText stays off, to show that only the latter
    // decides whether lines break.
    QTest::newRow("wrap off despite label word wrap") << 5 << 12 << 20 << false << true;
}

void TestStrokedLabel::wrapBreaksLongWordAtRectangleWidth()
{
    QFETCH(int, lettersPerLine);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, wrap);
    QFETCH(bool, labelWordWrap);

    const int letters = 20;
    const QString word(letters, QLatin1Char('M'));
    const QFont font = testFont(true);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    // Half a letter of slack keeps the break well away from a rounding edge.
    const int innerWidth = static_cast<int>(std::floor((lettersPerLine + 0.5) * advance));
    // Rounds the division up: 20 letters at 3 per line make 7 lines, at 5 make 4, and at 8 make 3.
    const int lines = wrap ? (letters + lettersPerLine - 1) / lettersPerLine : 1;
    const int top = 4;
    const int bottom = 6;
    // Leaves room for one line more than expected, so an extra line would be drawn and counted
    // rather than cut off at the bottom.
    const QSize size(left + innerWidth + right,
                     top + bottom +
                         static_cast<int>(std::ceil((lines + 1) * metrics.lineSpacing())));

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(font);
    label->resize(size);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(labelWordWrap);
    label->setText(word);
    label->setPadding(left, right, top, bottom);
    label->setWrapText(wrap);

    const QImage image = renderLabel(label);
    const QList<std::pair<int, int>> bands = inkBands(image);
    // Each text line of capitals gives one band of inked rows, so the number of bands is the
    // number of lines drawn.
    QCOMPARE(bands.size(), lines);

    const QRect ink = inkBounds(image);
    QVERIFY(ink.left() >= left);
    // This also matters with wrapping off: the word of 20 letters is then far wider than the 5.5
    // advances available, and its ink must still end before the right padding. No outline is set,
    // so nothing may reach into the padding.
    QVERIFY(ink.right() < size.width() - right);
    QVERIFY(ink.top() >= top);
    if (wrap) {
        // Every line but the last is full; the drawn ink is several line heights tall.
        const int lineHeight = bands.first().second - bands.first().first + 1;
        QVERIFY(ink.height() > (lines - 1) * lineHeight);
        QImage firstLine = image.copy(0, bands.first().first, size.width(), lineHeight);
        // The first line must hold its full number of letters. The limit is one advance lower
        // because the ink of a row of letters is slightly narrower than its advances: three
        // letters have to cover more than two.
        QVERIFY(inkBounds(firstLine).width() > (lettersPerLine - 1) * advance);
    }
}

void TestStrokedLabel::baseLabelDecorationsAreIgnored_data()
{
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("text");

    QTest::newRow("frame") << QStringLiteral("frame") << QStringLiteral("Nyxor");
    QTest::newRow("margin") << QStringLiteral("margin") << QStringLiteral("Nyxor");
    QTest::newRow("indent") << QStringLiteral("indent") << QStringLiteral("Nyxor");
    // The tags must appear as characters, although the label is switched to rich text below, where
    // QLabel itself would show a bold letter.
    QTest::newRow("rich text drawn literally")
        << QStringLiteral("richtext") << QStringLiteral("<b>I</b>");
    QTest::newRow("style sheet colour") << QStringLiteral("stylesheet") << QStringLiteral("Nyxor");
}

// Only the configured colours and the plain text count, whatever the base label would add.
void TestStrokedLabel::baseLabelDecorationsAreIgnored()
{
    QFETCH(QString, decoration);
    QFETCH(QString, text);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(true));
    label->resize(220, 60);
    label->setText(text);
    label->setOutlineThickness(1);
    label->setOutlineColor(QColor(Qt::black));
    label->setTextColor(QColor(Qt::white));

    if (decoration == QStringLiteral("frame")) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(4);
    } else if (decoration == QStringLiteral("margin")) {
        label->setMargin(9);
    } else if (decoration == QStringLiteral("indent")) {
        label->setIndent(15);
    } else if (decoration == QStringLiteral("richtext")) {
        label->setTextFormat(Qt::RichText);
    } else if (decoration == QStringLiteral("stylesheet")) {
        label->setStyleSheet(QStringLiteral("color: rgb(255, 0, 13);"));
        // A widget that has not been shown may not have its style applied yet. Polishing it now
        // ensures that the style sheet's colour is in force when the label is rendered.
        label->ensurePolished();
    }

    // The reference uses the whole label rectangle. A frame of 4 or a margin of 9 that shrank the
    // text area would therefore move the text and show up as a difference. It is drawn after the
    // decoration, so it also uses the font the label has by then.
    const QImage expected =
        paintCopies(label->size(), label->font(), label->rect(), int(label->alignment()), text,
                    outlineThenFill(1, QColor(Qt::black), QColor(Qt::white)));
    COMPARE_IMAGES(renderLabel(label), expected);
}

void TestStrokedLabel::pictureFollowsEveryChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("text") << Change::Text;
    QTest::newRow("font size") << Change::FontSize;
    QTest::newRow("size") << Change::Size;
    QTest::newRow("alignment") << Change::Alignment;
    QTest::newRow("outline colour") << Change::OutlineColor;
    QTest::newRow("outline thickness") << Change::OutlineThickness;
    QTest::newRow("text colour") << Change::TextColor;
    QTest::newRow("wrap") << Change::WrapText;
    QTest::newRow("padding") << Change::Padding;
    QTest::newRow("layout direction") << Change::LayoutDirection;
}

// A label keeps the picture of its last paint; after any change its next paint must look like
// a label that was set up that way from the start.
void TestStrokedLabel::pictureFollowsEveryChange()
{
    QFETCH(Change, change);

    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    setUpForChange(label, change, false);
    const QImage before = renderLabel(label);
    QVERIFY(inkCount(before) > 0);
    // Nothing has changed between the two renders, so the second may reuse the kept picture and
    // has to match the first exactly.
    COMPARE_IMAGES(renderLabel(label), before);

    setUpForChange(label, change, true);
    // The fresh label has not painted yet, so it cannot hold an outdated picture and can serve as
    // the reference.
    StrokedLabel *fresh = new StrokedLabel(&host);
    setUpForChange(fresh, change, true);
    const QImage after = renderLabel(label);
    COMPARE_IMAGES(after, renderLabel(fresh));
    // If a change made no visible difference, a label that wrongly kept its old picture would pass
    // the comparison above. This makes every row prove something.
    QVERIFY2(!describeDifference(after, before).isEmpty(), "the change shows no difference");
}

// On a surface of twice the density the text is drawn at that density, not enlarged.
void TestStrokedLabel::highDensityTargetGetsSharpText()
{
    QWidget host;
    StrokedLabel *label = new StrokedLabel(&host);
    label->setFont(testFont(true));
    label->resize(200, 60);
    label->setText(QStringLiteral("Nyxor"));
    label->setOutlineThickness(1);
    const QColor outline(Qt::black);
    const QColor fill(Qt::white);
    label->setOutlineColor(outline);
    label->setTextColor(fill);

    // The label stays 200 by 60 in logical units, while the image has 400 by 120 pixels with a
    // ratio of 2. A picture drawn at single density and then enlarged would have blurred edges and
    // differ from the reference.
    QImage image(label->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const QImage expected =
        paintCopies(label->size(), label->font(), label->rect(), int(label->alignment()),
                    label->text(), outlineThenFill(1, outline, fill), 2);
    COMPARE_IMAGES(image, expected);
}

// Pictures drawn on a worker look exactly like pictures drawn when painting, and a label
// changed or removed meanwhile is handled: the change shows, the removal waits for nothing.
void TestStrokedLabel::drawnInAdvanceMatchesDrawnInPlace()
{
    QWidget host;
    auto makeLabel = [&host](int pixelSize, const QString &text, int thickness) {
        StrokedLabel *label = new StrokedLabel(&host);
        QFont font = testFont(true);
        font.setPixelSize(pixelSize);
        label->setFont(font);
        label->resize(260, 60);
        label->setAlignment(Qt::AlignCenter);
        label->setText(text);
        label->setOutlineThickness(thickness);
        label->setOutlineColor(QColor(100, 70, 120, 150));
        label->setTextColor(QColor(220, 240, 255));
        return label;
    };
    const QString title = QString::fromUtf8("Cài đặt bản dịch");
    // The labels differ in font size, text and thickness, so a picture delivered to the wrong
    // label would be noticed.
    StrokedLabel *big = makeLabel(28, title, 1);
    StrokedLabel *small = makeLabel(13, QStringLiteral("v1.0"), 2);
    StrokedLabel *changed = makeLabel(13, QStringLiteral("before"), 1);
    StrokedLabel *removed = makeLabel(20, title, 1);
    StrokedLabel *empty = makeLabel(20, QString(), 1);

    std::unique_ptr<BackgroundDrawing> drawing =
        StrokedLabel::drawInAdvance({big, small, changed, removed, empty});
    QVERIFY(drawing);
    // The worker may or may not have drawn the old text by now. In both cases the label must show
    // the new text, so a picture made for outdated settings must not be used.
    changed->setText(QStringLiteral("after"));
    // The label disappears while its drawing may still be pending, so the background work must not
    // depend on the label still existing.
    delete removed;
    drawing.reset();

    // These partners are created after the background drawing is over and are not handed to it, so
    // their pictures are drawn when they are rendered.
    const QList<std::pair<StrokedLabel *, StrokedLabel *>> pairs = {
        {big, makeLabel(28, title, 1)},
        {small, makeLabel(13, QStringLiteral("v1.0"), 2)},
        {changed, makeLabel(13, QStringLiteral("after"), 1)},
        {empty, makeLabel(20, QString(), 1)},
    };
    for (const auto &[advance, inPlace] : pairs) {
        const QImage drawn = renderLabel(advance);
        COMPARE_IMAGES(drawn, renderLabel(inPlace));
        // Two blank pictures would also compare as equal, so labels with text must show ink and
        // the empty one must not.
        QCOMPARE(inkCount(drawn) > 0, !advance->text().isEmpty());
    }
}

void TestStrokedLabel::workerPictureOrTakeOver()
{
    OutlinedText text;
    text.text = QString::fromUtf8("Đã tìm thấy");
    text.font = testFont(true);
    // Marks every font property as set explicitly. QFont fills unmarked properties from another
    // font when it is resolved against one, so the result could otherwise depend on where the text
    // is drawn.
    text.font.setResolveMask(QFont::AllPropertiesResolved);
    text.size = QSize(200, 50);
    text.textRect = QRect(QPoint(), text.size);
    text.flags = Qt::AlignCenter;
    text.thickness = 1;
    text.outlineColor = QColor(Qt::black);
    text.textColor = QColor(Qt::white);
    // Drawn directly on this thread, as the reference for the worker's picture.
    const QImage here = drawOutlinedText(text);
    QVERIFY(inkCount(here) > 0);

    // Drawn by the worker: the same picture as on this thread.
    auto drawn = std::make_shared<PendingOutlinedText>(text);
    // Destroying the returned handle at once must still leave the drawing finished. An entry taken
    // before its drawing has begun gives a null image, as the second half shows, and the
    // comparison would then fail on the size.
    drawInBackground({drawn}).reset();
    COMPARE_IMAGES(drawn->takeOrWait(), here);

    // Taken over before any worker began: no picture, and none is drawn later.
    auto taken = std::make_shared<PendingOutlinedText>(text);
    // Nothing was started for this entry, so taking it must return at once with a null image
    // instead of waiting for a worker that will not come.
    QVERIFY(taken->takeOrWait().isNull());
    // Asks for the drawing after the entry has been taken. It must do nothing, and the second take
    // confirms that no picture was stored late.
    taken->drawUnlessTaken();
    QVERIFY(taken->takeOrWait().isNull());
}

// The test class with its Q_OBJECT macro is defined in a source file, so the code generated by moc
// has to be included here, after the class is complete.
QTEST_MAIN(TestStrokedLabel)
#include "tst_strokedlabel.moc"
