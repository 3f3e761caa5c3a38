// The decrypted configuration document as ConfigStore::load reads it, with every widget
// record read by the skin reader and every typed lookup asked for every key the document
// holds (and the keys the program asks for). Checks that load succeeds exactly for a JSON
// object, and that every stored record is found by its name and its type.

#include "FuzzSupport.h"

#include "config/ConfigStore.h"
#include "ui/SkinColors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {

// A sink the optimiser cannot see through, so every field read really happens.
volatile size_t g_sink = 0;

// Hashing depends on the whole text, so the string's content is read and not just its size.
void touch(const QString &s)
{
    g_sink = g_sink + size_t(qHash(s));
}
void touch(const QColor &c)
{
    // An invalid colour adds 1, so its components are read only when they mean something.
    g_sink = g_sink + (c.isValid() ? size_t(c.rgba()) : 1);
}
void touch(qint64 v)
{
    // Going through an unsigned type makes negative values wrap, and the sum wraps too instead of
    // overflowing a signed one.
    g_sink = g_sink + size_t(quint64(v));
}

// Reads the fields whatever the has-flags say, so the geometry of a record without one is read as
// well. The lists are written by hand: a field added to WidgetSkin is not exercised until it is
// named here.
void touchSkin(const WidgetSkin &s)
{
    for (const qint64 v : {qint64(s.hasGeometry), qint64(s.geometry.x()), qint64(s.geometry.y()),
                           qint64(s.geometry.width()), qint64(s.geometry.height())})
        touch(v);
    for (const QString *text :
         {&s.image, &s.imageHover, &s.imagePatch, &s.imageHoverPatch, &s.textPatch,
          &s.imageTogglePatch, &s.imageHoverTogglePatch, &s.imageToggle, &s.imageHoverToggle,
          &s.text, &s.fontFile, &s.tooltip, &s.stylesheet, &s.type, &s.parent, &s.alignH,
          &s.alignV})
        touch(*text);
    for (const qint64 v :
         {qint64(s.usePatchConfig), qint64(s.hasFont), qint64(s.fontSize), qint64(s.hasTextColor),
          qint64(s.hasOutlineColor), qint64(s.outlineThickness), qint64(s.isHidden),
          qint64(s.wordWrap), qint64(s.paddingLeft), qint64(s.paddingRight), qint64(s.paddingTop),
          qint64(s.paddingBottom), qint64(s.showAtStartup), qint64(s.progressInverted)})
        touch(v);
    touch(s.textColor);
    touch(s.outlineColor);
}

// These are asked for even when the input lacks them, which exercises the lookups' fallback to the
// default.
const QStringList &programKeys()
{
    static const QStringList keys = {
        QStringLiteral("checkSteam"),        QStringLiteral("trueFile_falseFolder"),
        QStringLiteral("EnableBackup"),      QStringLiteral("WindowTitle"),
        QStringLiteral("GameExecutable"),    QStringLiteral("GameVersion"),
        QStringLiteral("PatchManifestFile"), QStringLiteral("PatchBackupDir"),
        QStringLiteral("RequiredDiskBytes"), QStringLiteral("bgVideoTotalFrames"),
        QStringLiteral("TitleShadowColor"),  QStringLiteral("LabelLogColor"),
    };
    return keys;
}

} // namespace

// Findings are reported by aborting inside FUZZ_CHECK, not by the return value, which is 0 for
// refused and accepted input alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    ConfigStore &store = ConfigStore::instance();
    // Entries left from an earlier input would break the check below that a refused load leaves
    // none.
    store.clear();
    const bool loaded = store.load(input);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    // Parsing the same bytes separately gives the expected answer. Valid JSON is not enough: "[1]"
    // parses without an error but is an array, so load has to refuse it.
    const bool isObject = error.error == QJsonParseError::NoError && doc.isObject();
    FUZZ_CHECK(loaded == isObject, QStringLiteral("load result disagrees with the JSON parser"));
    if (!loaded) {
        FUZZ_CHECK(store.widgetNames().isEmpty(), QStringLiteral("a refused load left entries"));
        return 0;
    }

    // A set, so a key that occurs in several sections is asked for once.
    QSet<QString> keys(programKeys().begin(), programKeys().end());
    const QJsonObject top = doc.object();
    for (const char *section : {"constants", "general", "media", "widgets"}) {
        // A section that is missing or not an object turns into an empty object and adds no keys.
        const QStringList inSection = top.value(QLatin1String(section)).toObject().keys();
        keys.unite(QSet<QString>(inSection.begin(), inSection.end()));
    }
    // Each key goes to every lookup, whatever section it came from, so a widget's name is also
    // asked for as a number, a colour and a flag.
    for (const QString &key : keys) {
        // Asking with both defaults takes the fallback each way when the key has no usable value.
        touch(qint64(store.generalBool(key, true)) + qint64(store.generalBool(key, false)));
        touch(qHash(store.generalNumber(key, 1.5)));
        touch(store.mediaString(key, QStringLiteral("default")));
        touch(store.constantString(key, QString()));
        touch(store.constantInt(key, 209715200));
        touch(constantColor(store, key, QColor(110, 60, 150, 180)));
    }

    const QStringList names = store.widgetNames();
    const QJsonObject widgets = top.value(QLatin1String("widgets")).toObject();
    // The count includes widgets whose value is not an object: {"widgets": {"a": 1}} still has to
    // list one name.
    FUZZ_CHECK(names.size() == widgets.size(), QStringLiteral("widget count differs"));
    for (const QString &name : names) {
        const WidgetSkin *skin = store.widgetSkin(name);
        // Has to come before the reads below, which dereference the pointer.
        FUZZ_CHECK(skin, QStringLiteral("listed entry not found: ") + name);
        touchSkin(*skin);
        // Holds for whatever type the record carries, an empty one included, so the list by type
        // and the lookup by name cannot drift apart.
        FUZZ_CHECK(store.widgetNamesOfType(skin->type).contains(name),
                   QStringLiteral("entry missing from its type's list: ") + name);
    }
    return 0;
}
