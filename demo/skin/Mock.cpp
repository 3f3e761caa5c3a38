// A rough picture of the whole window, to judge the skin without the program: the widgets at
// their configured places with their images and texts. Style-sheet looks (the panel, the
// uninstall button, the progress bar) are only approximated from a few of their declarations.
#include "Drawing.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <map>

namespace skin {

namespace {

// One row of the fixed tree. The name is also the key of the widget's record in the configuration,
// and it must be unique because the rows are looked up by it.
struct Widget
{
    const char *name;
    const char *parent; // nullptr: the central widget
    // Relative to the parent, and used only when the configuration does not give a complete
    // rectangle.
    QRect rect;
    const char *image; // built-in image, if any
};

// The fixed widget tree with its built-in places and images.
const Widget Tree[] = {
    {"Rim", nullptr, {9, -15, 1067, 665}, "Assets/Image/Rim.png"},
    {"Background", nullptr, {65, 43, 960, 540}, "Assets/Image/background.png"},
    {"groupBox", nullptr, {70, 60, 951, 51}, nullptr},
    {"WebButton", "groupBox", {220, 5, 32, 32}, "Assets/Image/web.png"},
    {"YoutubeButton", "groupBox", {185, 5, 32, 32}, "Assets/Image/youtube.png"},
    {"FacebookButton", "groupBox", {150, 5, 32, 32}, "Assets/Image/facebook.png"},
    {"LabelAudio", "groupBox", {80, 12, 63, 20}, nullptr},
    {"AudioButton", "groupBox", {40, 10, 36, 23}, "Assets/Image/audioon.png"},
    {"CloseButton", "groupBox", {860, -10, 61, 61}, "Assets/Image/closebutton.png"},
    {"LogoNyxor", "groupBox", {255, 5, 75, 28}, nullptr},
    {"groupBox_2", nullptr, {280, 370, 541, 181}, nullptr},
    {"SelectDirButton", "groupBox_2", {70, 40, 31, 31}, "Assets/Image/selectfolder.png"},
    {"InstallButton", "groupBox_2", {160, 70, 221, 51}, "Assets/Image/buttoninstall.png"},
    {"LabelTitle", "groupBox_2", {130, 0, 261, 41}, nullptr},
    {"DirectoryBox", "groupBox_2", {110, 40, 321, 31}, "Assets/Image/DirectoryBox.png"},
    {"ProgressVariable", "groupBox_2", {390, 20, 41, 20}, nullptr},
    {"LabelLog", "groupBox_2", {30, 120, 481, 20}, nullptr},
    {"ProgressBar", "groupBox_2", {30, 148, 481, 14}, nullptr},
    {"Logo", nullptr, {90, 60, 251, 161}, "Assets/Image/logo.png"},
    {"LabelVersion", nullptr, {850, 540, 121, 21}, nullptr},
    {"UninstallButton", nullptr, {674, 536, 150, 30}, nullptr},
};

// Holds the parsed configuration and the canvas. Drawing methods take a widget name, combine its
// configuration record with its row in Tree, and paint onto the painter they are given. The
// lookups share one rule: a missing value falls back to a default, so a sparse configuration still
// gives a picture.
class Mock
{
public:
    // Sections that are missing or are not objects become empty objects, which later read as "use
    // the defaults".
    Mock(const QString &bundle, const QJsonObject &config)
        : m_bundle(bundle)
        , m_constants(config.value(QStringLiteral("constants")).toObject())
        , m_general(config.value(QStringLiteral("general")).toObject())
        , m_widgets(config.value(QStringLiteral("widgets")).toObject())
        , m_image(1070, 626, QImage::Format_ARGB32_Premultiplied)
    {
        // The map keeps pointers into Tree, which is static and so outlives every Mock.
        for (const Widget &w : Tree)
            m_tree[QString::fromLatin1(w.name)] = &w;
    }

    QImage paint();

private:
    QJsonObject record(const QString &name) const { return m_widgets.value(name).toObject(); }
    // Patch images need both switches. The general one counts as on when absent, the widget's own
    // one as off.
    bool patchMode(const QJsonObject &r) const
    {
        return m_general.value(QStringLiteral("trueFile_falseFolder")).toBool(true) &&
               r.value(QStringLiteral("usePatchConfig")).toBool();
    }
    // A missing key, a value that is not a string and an empty string all come back as empty, so
    // callers test only for that. Numbers must be read with whole() instead.
    QString field(const QJsonObject &r, const char *key) const
    {
        return r.value(QLatin1String(key)).toString();
    }
    bool hidden(const QString &name) const
    {
        return record(name).value(QStringLiteral("isHidden")).toBool();
    }
    QRect rectOf(const QString &name) const;
    QImage picture(QString path) const;
    QString image(const QString &name) const;
    QFont fontOf(const QJsonObject &r, int fallbackPt) const;
    QColor constantColour(const QString &key, QColor fallback) const;
    void drawPicture(QPainter &p, const QString &name);
    void drawStroked(QPainter &p, const QString &name, const QString &text, QColor colour,
                     QColor outline);
    void drawPanel(QPainter &p, const QString &name);
    void drawUninstall(QPainter &p);
    void drawProgress(QPainter &p, int percent);
    void drawDirectory(QPainter &p, const QString &text);
    void drawCustomLabels(QPainter &p);

    QString m_bundle;
    QJsonObject m_constants, m_general, m_widgets;
    std::map<QString, const Widget *> m_tree;
    // The canvas is 1070 by 626. The frame image, 1067 by 665 at (9, -15), overhangs it, but the
    // band itself lies between (27, 5) and (1063, 621), so only the margin with its shadow is cut.
    QImage m_image;
};

// Accepts only JSON numbers without a fraction: 12 and 12.0 give 12, while 12.5 or the string "12"
// give the fallback.
int whole(const QJsonValue &v, int fallback)
{
    const double d = v.toDouble(fallback);
    return v.isDouble() && d == int(d) ? int(d) : fallback;
}

// Returns the value of the first matching declaration in the whole text, whichever selector it
// belongs to, or an empty string. The character before the name must be a separator, so "color"
// does not match inside "background-color", and the colon must follow, so "border" does not match
// "border-radius". The property goes into the pattern unescaped and must hold no special
// characters.
QString declaration(const QString &css, const QString &property)
{
    const QRegularExpression re(QStringLiteral("(?:^|[;{\\s])%1\\s*:\\s*([^;}]+)").arg(property));
    return re.match(css).captured(1).trimmed();
}

// "rgba(r, g, b, a)" with a in 0..255, or any form QColor reads.
QColor cssColour(const QString &text, QColor fallback)
{
    static const QRegularExpression rgba(QStringLiteral("rgba?\\(([^)]*)\\)"));
    const auto m = rgba.match(text);
    // The pattern may match anywhere, so a border such as "1px solid rgba(255, 255, 255, 40)"
    // works too. The parts are read as whole numbers, and an alpha written as 0.5 would come out
    // as 0.
    if (m.hasMatch()) {
        const QStringList parts = m.captured(1).split(QLatin1Char(','));
        if (parts.size() >= 3)
            return QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(),
                          parts.size() > 3 ? parts[3].toInt() : 255);
    }
    // The last word is taken as the colour, so "1px solid #ff8800" gives "#ff8800". An empty text
    // is no valid colour and yields the fallback.
    const QColor c = QColor::fromString(text.section(QLatin1Char(' '), -1));
    return c.isValid() ? c : fallback;
}

// Yields one horizontal and one vertical flag. Missing or unknown words mean centred.
Qt::Alignment alignment(const QJsonObject &r)
{
    const QString h = r.value(QStringLiteral("alignH")).toString();
    const QString v = r.value(QStringLiteral("alignV")).toString();
    Qt::Alignment a = h == QLatin1String("left")    ? Qt::AlignLeft
                      : h == QLatin1String("right") ? Qt::AlignRight
                                                    : Qt::AlignHCenter;
    a |= v == QLatin1String("top")      ? Qt::AlignTop
         : v == QLatin1String("bottom") ? Qt::AlignBottom
                                        : Qt::AlignVCenter;
    return a;
}

// Gives the rectangle in window coordinates. The name must be in Tree, since at() throws for an
// unknown one.
QRect Mock::rectOf(const QString &name) const
{
    const Widget *w = m_tree.at(name);
    const QJsonObject r = record(name);
    QRect rect = w->rect;
    // The four values replace the built-in place only together; with one missing, the others are
    // ignored.
    if (r.contains(QStringLiteral("x")) && r.contains(QStringLiteral("y")) &&
        r.contains(QStringLiteral("w")) && r.contains(QStringLiteral("h")))
        rect = QRect(whole(r[QStringLiteral("x")], 0), whole(r[QStringLiteral("y")], 0),
                     whole(r[QStringLiteral("w")], 0), whole(r[QStringLiteral("h")], 0));
    // Adds up the parents' corners, so moving a group box in the configuration moves its children.
    // With the built-in places, InstallButton at (160, 70) in groupBox_2 at (280, 370) lands at
    // (440, 440).
    if (w->parent)
        rect.translate(rectOf(QString::fromLatin1(w->parent)).topLeft());
    return rect;
}

// Resource paths are looked up in the bundle folder: ":/Assets/a.png" becomes "Assets/a.png" under
// it. An empty path or an unreadable file gives a null image.
QImage Mock::picture(QString path) const
{
    if (path.startsWith(QLatin1String(":/")))
        path = path.mid(2);
    return path.isEmpty() ? QImage() : QImage(m_bundle + QLatin1Char('/') + path);
}

// Chooses the path in order of precedence: the patch image in patch mode, the configured image,
// then the built-in one. An empty entry counts as not set and passes the choice on.
QString Mock::image(const QString &name) const
{
    const QJsonObject r = record(name);
    if (patchMode(r) && !field(r, "imagePatch").isEmpty())
        return field(r, "imagePatch");
    if (!field(r, "image").isEmpty())
        return field(r, "image");
    const char *builtIn = m_tree.at(name)->image;
    return builtIn ? QString::fromLatin1(builtIn) : QString();
}

// The fallback size applies only without a font file. A record that names one takes its size from
// "fontSize", or 12 if that is missing.
QFont Mock::fontOf(const QJsonObject &r, int fallbackPt) const
{
    QFont f;
    if (r.contains(QStringLiteral("fontFile"))) {
        QString path = field(r, "fontFile");
        if (path.startsWith(QLatin1String(":/")))
            path = m_bundle + QLatin1Char('/') + path.mid(2);
        // If the file cannot be loaded the id is -1 and the list of families is empty, which leads
        // to Arial.
        const QStringList families =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
        f = QFont(families.isEmpty() ? QStringLiteral("Arial") : families.first());
        f.setPointSize(whole(r[QStringLiteral("fontSize")], 12));
        // The weight is read from the path, case included, not from the font's own data.
        if (path.contains(QLatin1String("Bold")))
            f.setBold(true);
    } else {
        f.setPointSize(fallbackPt);
    }
    return f;
}

QColor Mock::constantColour(const QString &key, QColor fallback) const
{
    const QColor c = QColor::fromString(m_constants.value(key).toString());
    return c.isValid() ? c : fallback;
}

void Mock::drawPicture(QPainter &p, const QString &name)
{
    if (hidden(name))
        return;
    // The image is stretched to the widget's rectangle. A missing file leaves the spot empty
    // without reporting an error.
    const QImage img = picture(image(name));
    if (!img.isNull())
        p.drawImage(rectOf(name), img);
}

// As the outlined label paints: outline copies around, then the text itself.
void Mock::drawStroked(QPainter &p, const QString &name, const QString &text, QColor colour,
                       QColor outline)
{
    if (hidden(name) || text.isEmpty())
        return;
    const QJsonObject r = record(name);
    QRect rect = rectOf(name).adjusted(whole(r[QStringLiteral("paddingLeft")], 0),
                                       whole(r[QStringLiteral("paddingTop")], 0),
                                       -whole(r[QStringLiteral("paddingRight")], 0),
                                       -whole(r[QStringLiteral("paddingBottom")], 0));
    p.setFont(fontOf(r, 9));
    // Without an entry the outline is 1 thick; an entry that is no whole number counts as 0 and
    // draws none.
    const int t = r.contains(QStringLiteral("outlineThickness"))
                      ? whole(r[QStringLiteral("outlineThickness")], 0)
                      : 1;
    if (r.contains(QStringLiteral("outlineColor")))
        outline = QColor::fromString(field(r, "outlineColor"));
    const Qt::Alignment a = alignment(r);
    p.setPen(outline);
    // Draws the text at each offset in the square except the middle one: 8 copies for a thickness
    // of 1, 24 for 2. With a translucent outline colour the overlapping copies add up and look
    // denser.
    for (int dx = -t; dx <= t; ++dx)
        for (int dy = -t; dy <= t; ++dy)
            if (dx || dy)
                p.drawText(rect.translated(dx, dy), int(a), text);
    p.setPen(colour);
    p.drawText(rect, int(a), text);
}

void Mock::drawPanel(QPainter &p, const QString &name)
{
    const QString css = field(record(name), "stylesheet");
    const QRect rect = rectOf(name);
    const QColor fill =
        cssColour(declaration(css, QStringLiteral("background-color")), QColor(0, 0, 0, 120));
    const QColor border =
        cssColour(declaration(css, QStringLiteral("border")), QColor(255, 255, 255, 40));
    // "12px" becomes 12. A missing declaration, or one with several values, reads as 0 and gives
    // square corners.
    const int radius =
        declaration(css, QStringLiteral("border-radius")).remove(QStringLiteral("px")).toInt();
    QPainterPath shape;
    // The half pixel inset puts the one pixel border on whole pixels, so it stays sharp and within
    // the widget.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The drop shadow the window gives its group boxes.
    QImage shadow = newCanvas(m_image.width(), m_image.height());
    {
        // The inner scope ends this painter before the layer is blurred. The layer covers the
        // whole canvas because the blur spreads past the panel.
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.fillPath(shape.translated(0, 5),
                   constantColour(QStringLiteral("GroupBoxShadowColor"), QColor(0, 0, 0, 160)));
    }
    // The shadow is not cut out under the panel, so a translucent fill lets it show through and
    // looks darker.
    p.drawImage(0, 0, blurred(shadow, 20));
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(border, 1));
}

void Mock::drawUninstall(QPainter &p)
{
    // The button appears only if backups are switched on; a missing setting counts as off.
    if (hidden(QStringLiteral("UninstallButton")) ||
        !m_general.value(QStringLiteral("EnableBackup")).toBool())
        return;
    const QJsonObject r = record(QStringLiteral("UninstallButton"));
    const QString css = field(r, "stylesheet");
    const QRect rect = rectOf(QStringLiteral("UninstallButton"));
    QPainterPath shape;
    const int radius =
        declaration(css, QStringLiteral("border-radius")).remove(QStringLiteral("px")).toInt();
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // This reads "background", which a "background-color" declaration does not satisfy; then the
    // dark grey is used.
    p.fillPath(shape,
               cssColour(declaration(css, QStringLiteral("background")), QColor(60, 60, 60)));
    const QString border = declaration(css, QStringLiteral("border"));
    if (!border.isEmpty())
        p.strokePath(shape, QPen(cssColour(border, Qt::gray), 1));
    p.setFont(fontOf(r, 12));
    // It starts disabled: the "disabled" state colour applies.
    static const QRegularExpression disabled(QStringLiteral("disabled\\s*\\{([^}]*)\\}"));
    // Takes the body of the first disabled block: from "QPushButton:disabled { color: #888888; }"
    // only the part between the braces is searched. Searching the whole sheet would find the
    // normal state's colour if that came first.
    const QString off = disabled.match(css).captured(1);
    p.setPen(cssColour(declaration(off, QStringLiteral("color")), Qt::white));
    const QString text =
        field(r, "text").isEmpty() ? QStringLiteral("Gỡ Việt Hóa") : field(r, "text");
    p.drawText(rect, Qt::AlignCenter, text);
}

// The percentage is expected within 0 to 100, as the filled part is scaled from it without
// clamping.
void Mock::drawProgress(QPainter &p, int percent)
{
    const QString css = field(record(QStringLiteral("ProgressBar")), "stylesheet");
    const QRectF rect =
        QRectF(rectOf(QStringLiteral("ProgressBar"))).adjusted(0.5, 0.5, -0.5, -0.5);
    const int radius =
        declaration(css, QStringLiteral("border-radius")).remove(QStringLiteral("px")).toInt();
    QPainterPath track;
    track.addRoundedRect(rect, radius, radius);
    p.fillPath(track, cssColour(declaration(css, QStringLiteral("background-color")),
                                QColor(0, 0, 0, 100)));
    // Finds only stops at position 0 or 1 with a six-digit colour; one at 0.5 does not match. The
    // colours are used in the order they appear, and each missing one gets its own default.
    static const QRegularExpression stops(QStringLiteral("stop:\\s*[01]\\s+(#[0-9a-fA-F]{6})"));
    QStringList colours;
    for (auto it = stops.globalMatch(css); it.hasNext();)
        colours << it.next().captured(1);
    QLinearGradient g(rect.topLeft(), rect.topRight());
    g.setColorAt(0, QColor::fromString(colours.value(0, QStringLiteral("#5a9af5"))));
    g.setColorAt(1, QColor::fromString(colours.value(1, QStringLiteral("#a05af5"))));
    QPainterPath chunk;
    // The filled part sits one pixel inside the track. With the built-in width of 481 the track is
    // 480 wide, so 62 percent gives 478 * 0.62, about 296 pixels.
    chunk.addRoundedRect(QRectF(rect.left() + 1, rect.top() + 1,
                                (rect.width() - 2) * percent / 100.0, rect.height() - 2),
                         radius - 1, radius - 1);
    p.fillPath(chunk, g);
    const QString border = declaration(css, QStringLiteral("border"));
    // "none" has to be excluded, or the missing colour would fall back to grey and draw a border.
    if (!border.isEmpty() && border != QLatin1String("none"))
        p.strokePath(track, QPen(cssColour(border, Qt::gray), 1));
    const QJsonObject log = record(QStringLiteral("LabelLog"));
    // The percentage borrows its font from the log label's record, while its colour and place come
    // from ProgressVariable.
    p.setFont(fontOf(log, 9));
    p.setPen(cssColour(declaration(field(record(QStringLiteral("ProgressVariable")), "stylesheet"),
                                   QStringLiteral("color")),
                       Qt::white));
    p.drawText(rectOf(QStringLiteral("ProgressVariable")), Qt::AlignCenter,
               QStringLiteral("%1%").arg(percent));
}

void Mock::drawDirectory(QPainter &p, const QString &text)
{
    drawPicture(p, QStringLiteral("DirectoryBox"));
    const QJsonObject r = record(QStringLiteral("DirectoryBox"));
    // Keeps 9 pixels free at each side besides the configured padding, so the built-in width of
    // 321 leaves at most 303 for text. A longer path is shortened in the middle, which keeps both
    // the drive and the game's folder readable.
    const QRect rect = rectOf(QStringLiteral("DirectoryBox"))
                           .adjusted(whole(r[QStringLiteral("paddingLeft")], 0) + 9, 0,
                                     -whole(r[QStringLiteral("paddingRight")], 0) - 9, 0);
    p.setFont(fontOf(r, 9));
    p.setPen(cssColour(declaration(field(r, "stylesheet"), QStringLiteral("color")), Qt::white));
    p.drawText(rect, Qt::AlignCenter,
               p.fontMetrics().elidedText(text, Qt::ElideMiddle, rect.width()));
}

// Paints the labels that exist only in the configuration. They have no row in Tree, so rectOf()
// cannot be used for them and their places are worked out here.
void Mock::drawCustomLabels(QPainter &p)
{
    // The group positions are collected in a first pass, because the records come in key order and
    // a label may precede its group.
    std::map<QString, QPoint> anchors;
    for (auto it = m_widgets.begin(); it != m_widgets.end(); ++it) {
        const QJsonObject r = it.value().toObject();
        if (field(r, "type") == QLatin1String("groupBox"))
            anchors[it.key()] =
                QPoint(whole(r[QStringLiteral("x")], 0), whole(r[QStringLiteral("y")], 0));
    }
    for (auto it = m_widgets.begin(); it != m_widgets.end(); ++it) {
        const QJsonObject r = it.value().toObject();
        if (field(r, "type") != QLatin1String("customLabel"))
            continue;
        QRect rect(whole(r[QStringLiteral("x")], 0), whole(r[QStringLiteral("y")], 0),
                   whole(r[QStringLiteral("w")], 0), whole(r[QStringLiteral("h")], 0));
        // A label whose parent is not among these groups keeps its position as window coordinates.
        // Testing with count() first avoids adding empty entries through the index operator.
        if (anchors.count(field(r, "parent")))
            rect.translate(anchors[field(r, "parent")]);
        rect.adjust(whole(r[QStringLiteral("paddingLeft")], 0),
                    whole(r[QStringLiteral("paddingTop")], 0),
                    -whole(r[QStringLiteral("paddingRight")], 0),
                    -whole(r[QStringLiteral("paddingBottom")], 0));
        p.setFont(fontOf(r, 9));
        // Here a missing thickness means no outline, unlike in drawStroked(), where it means 1.
        const int t = whole(r[QStringLiteral("outlineThickness")], 0);
        p.setPen(QColor::fromString(field(r, "outlineColor")));
        for (int dx = -t; dx <= t; ++dx)
            for (int dy = -t; dy <= t; ++dy)
                if (dx || dy)
                    p.drawText(rect.translated(dx, dy), int(alignment(r)), field(r, "text"));
        p.setPen(QColor::fromString(field(r, "textColor")));
        p.drawText(rect, int(alignment(r)), field(r, "text"));
    }
}

// Paints from back to front, and the order of the calls is the stacking order of the widgets. The
// frame must follow the background, whose edge it overlaps, and the panel must precede its
// children, which its fill would otherwise tint.
QImage Mock::paint()
{
    // A neutral desktop behind the translucent window.
    QPainter p(&m_image);
    QLinearGradient desk(0, 0, 0, m_image.height());
    desk.setColorAt(0, QColor(96, 104, 118));
    desk.setColorAt(1, QColor(60, 66, 78));
    // A new QImage holds undefined pixels, so this opaque fill over the whole canvas has to come
    // before anything translucent.
    p.fillRect(m_image.rect(), desk);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    drawPicture(p, QStringLiteral("Background"));
    const QImage frame = picture(QStringLiteral("Assets/Image/background/frame_001.jpg"));
    // Covers the background picture almost completely, one pixel higher than its built-in place.
    // If the frame image is missing, nothing is drawn and the background stays visible.
    p.drawImage(QRect(65, 42, 960, 540), frame);
    drawPicture(p, QStringLiteral("Rim"));
    drawCustomLabels(p);

    const QColor pale(220, 240, 255);
    for (const char *name : {"FacebookButton", "YoutubeButton", "WebButton", "AudioButton",
                             "CloseButton", "LogoNyxor"})
        drawPicture(p, QString::fromLatin1(name));
    drawStroked(p, QStringLiteral("LabelAudio"),
                field(record(QStringLiteral("LabelAudio")), "text"),
                constantColour(QStringLiteral("LabelAudioColor"), pale), QColor(80, 120, 130));

    drawPanel(p, QStringLiteral("groupBox_2"));
    drawPicture(p, QStringLiteral("SelectDirButton"));
    // A sample path, completed with the configured game folder, since no real folder is chosen
    // here.
    drawDirectory(p, QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/") +
                         m_constants.value(QStringLiteral("FolderGame")).toString());
    drawPicture(p, QStringLiteral("InstallButton"));
    const QJsonObject title = record(QStringLiteral("LabelTitle"));
    {
        // The title's soft shadow, then the title.
        QImage glowLayer = newCanvas(m_image.width(), m_image.height());
        QPainter g(&glowLayer);
        g.setRenderHint(QPainter::TextAntialiasing);
        g.setFont(fontOf(title, 15));
        g.setPen(constantColour(QStringLiteral("TitleShadowColor"), QColor(110, 60, 150, 180)));
        g.drawText(rectOf(QStringLiteral("LabelTitle")), int(alignment(title)),
                   field(title, "text"));
        // Painting on the layer must be finished before it is read for the blur.
        g.end();
        p.drawImage(0, 0, blurred(glowLayer, 5));
    }
    drawStroked(p, QStringLiteral("LabelTitle"), field(title, "text"),
                constantColour(QStringLiteral("LabelTitleColor"), pale),
                QColor(115, 157, 162, 230));
    drawStroked(p, QStringLiteral("LabelLog"),
                m_constants.value(QStringLiteral("TextExReady")).toString(),
                constantColour(QStringLiteral("TextExReadyColor"), QColor(100, 255, 100)),
                QColor(100, 70, 120, 150));
    // A sample value that shows both the filled and the empty part of the bar.
    drawProgress(p, 62);

    drawPicture(p, QStringLiteral("Logo"));
    drawStroked(p, QStringLiteral("LabelVersion"),
                QStringLiteral("Phiên bản v") +
                    m_constants.value(QStringLiteral("PatchVersion")).toString(),
                Qt::white, Qt::black);
    drawUninstall(p);
    p.end();
    return m_image;
}

} // namespace

// Returns false with a message in error, which must not be null and is left untouched on success.
// Loading fonts and drawing text need a running QGuiApplication.
bool paintMock(const QString &bundleDir, const QString &configPath, const QString &out,
               QString *error)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(configPath);
        return false;
    }
    // Invalid JSON is not reported: it parses to an empty object, and the picture is then painted
    // from the defaults.
    Mock mock(bundleDir, QJsonDocument::fromJson(file.readAll()).object());
    // The image format follows from the suffix of the output path, and the folder must already
    // exist.
    if (!mock.paint().save(out)) {
        *error = QStringLiteral("cannot write %1").arg(out);
        return false;
    }
    return true;
}

} // namespace skin
