// nyxpack check: a release folder read as the window and the installer will read it, every
// mistake found on the way named with its file and key or path, so that a broken release is
// caught before the players get it.

#include "Cli.h"
#include "ConfigKeys.h"
#include "ReleaseRules.h"

#include "config/AssetPaths.h"
#include "config/ColorText.h"
#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "config/ResourceLayout.h"
#include "config/SealedFile.h"
#include "install/Manifest.h"
#include "install/PackageFormat.h"
#include "install/PatchPlacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace {

// Runs a release folder through a chain of checks and gathers the mistakes as findings in one
// Report, which is printed as text or JSON and decides the exit code. The bundle goes first,
// because registering it lets later lookups find its files. The configuration follows, because
// loading it fills the process-wide store that the checks of constants, assets and package read. A
// step that cannot go on reports why and returns early; the steps that need its result are skipped
// or cut short, and the rest of the release is still checked.
struct Finding
{
    // Report fills this struct by position, so the order of the four fields must match the braces
    // in its error() and warning().
    bool error = true;
    QString file;
    QString where; // a key ("constants.GameExecutable") or a path; may be empty
    QString message;
};

// Keeps the findings in the order the checks make them, and both outputs print them in that order.
// Warnings count as findings too: one warning alone makes empty() false, and with it the command's
// exit code a failure.
class Report
{
public:
    explicit Report(const QString &releaseDir)
        : m_dir(releaseDir)
    {
    }
    void error(const QString &file, const QString &where, const QString &message)
    {
        m_findings.append({true, shown(file), where, message});
    }
    void warning(const QString &file, const QString &where, const QString &message)
    {
        m_findings.append({false, shown(file), where, message});
    }
    // The path as the maker knows it: relative to the release folder when it lies inside.
    QString shown(const QString &path) const
    {
        // With the release in /rel, /rel/config.nyx becomes "config.nyx", while /tmp/c.json
        // becomes "../tmp/c.json" and is therefore shown as it was given. The release folder
        // itself comes out as ".", which would tell the reader nothing, so it keeps its path as
        // well.
        const QString rel = QDir(m_dir).relativeFilePath(QFileInfo(path).absoluteFilePath());
        return QDir::toNativeSeparators(
            rel.startsWith(QLatin1String("..")) || rel == QLatin1String(".") ? path : rel);
    }
    // count(true) gives the errors and count(false) the warnings.
    int count(bool errors) const
    {
        return int(std::count_if(m_findings.begin(), m_findings.end(),
                                 [errors](const Finding &f) { return f.error == errors; }));
    }
    bool empty() const { return m_findings.isEmpty(); }

    // One line per finding, then a summary line, which has no line end of its own.
    QString text() const
    {
        QString out;
        for (const Finding &f : m_findings) {
            out += (f.error ? QStringLiteral("error: ") : QStringLiteral("warning: ")) + f.file;
            // An empty place is left out together with its colon, so a finding about a whole file
            // reads "error: FILE: MESSAGE".
            if (!f.where.isEmpty())
                out += QStringLiteral(": ") + f.where;
            out += QStringLiteral(": ") + f.message + QLatin1Char('\n');
        }
        if (m_findings.isEmpty())
            out += QStringLiteral("%1: no problem found").arg(QDir::toNativeSeparators(m_dir));
        else
            out += QStringLiteral("%1: %2 error(s), %3 warning(s)")
                       .arg(QDir::toNativeSeparators(m_dir))
                       .arg(count(true))
                       .arg(count(false));
        return out;
    }

    // Unlike text(), this keeps an empty "where", so that a reader of the JSON finds the same four
    // keys in each finding.
    QString json() const
    {
        QJsonArray findings;
        for (const Finding &f : m_findings)
            findings.append(
                QJsonObject{{QStringLiteral("severity"),
                             f.error ? QStringLiteral("error") : QStringLiteral("warning")},
                            {QStringLiteral("file"), f.file},
                            {QStringLiteral("where"), f.where},
                            {QStringLiteral("message"), f.message}});
        const QJsonObject top{{QStringLiteral("release"), QDir::toNativeSeparators(m_dir)},
                              {QStringLiteral("errors"), count(true)},
                              {QStringLiteral("warnings"), count(false)},
                              {QStringLiteral("findings"), findings}};
        return QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Indented));
    }

private:
    // Must be absolute to be compared and shown reliably; checkCommand makes it so before it
    // builds the report.
    QString m_dir;
    QList<Finding> m_findings;
};

// What the window's form holds: its widgets' object names and, per widget, the bundle images
// its built-in style sheet shows until a record replaces the sheet.
struct Form
{
    // Names in document order. An empty list means the form could not be read, and checkKeys then
    // leaves out its check of widget names.
    QStringList widgets;
    // Keyed by widget name; the paths begin with ":/", the same form as the names checkBundle
    // returns, so the two can be compared directly.
    QMap<QString, QStringList> images;
};

// Collects the bundle paths from a style sheet's url(...) parts: "url(:/a/b.png)" and "url(
// ':/a/b.png' )" both give ":/a/b.png". A url that does not begin with ":/" is passed over, and a
// path used twice is listed twice.
QStringList resourceUrls(const QString &styleSheet)
{
    static const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?(:/[^\"')]+)"));
    QStringList paths;
    for (auto it = url.globalMatch(styleSheet); it.hasNext();)
        paths << it.next().captured(1).trimmed();
    return paths;
}

// Reads the form from the copy built into this program, not from the release. If it cannot be
// opened the result is empty, which turns off the widget name check and the check of built-in
// images instead of producing false findings.
Form readForm()
{
    Form form;
    QFile file(QStringLiteral(":/nyxpack/MainWindow.ui"));
    if (!file.open(QIODevice::ReadOnly))
        return form;
    QXmlStreamReader xml(&file);
    // Works as a stack: a widget's start pushes its name and its end pops it, so the last name is
    // the innermost widget and owns the style sheet being read. Other elements, such as layouts,
    // are not pushed.
    QStringList open; // the widgets around the current element
    // Holds the name of the property last started. A string element does not name its property
    // itself, so this is what tells a style sheet from other texts.
    QString property;
    // atEnd() also turns true on an XML error, so a malformed form ends the loop and yields what
    // was read up to there.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("widget")) {
                open << xml.attributes().value(QLatin1String("name")).toString();
                form.widgets << open.constLast();
            } else if (xml.name() == QLatin1String("property")) {
                property = xml.attributes().value(QLatin1String("name")).toString();
            } else if (xml.name() == QLatin1String("string") && !open.isEmpty() &&
                       property == QLatin1String("builtInStyleSheet")) {
                form.images[open.constLast()] += resourceUrls(xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("widget")) {
            open.removeLast();
        }
    }
    return form;
}

// The bundle's files, ":/"-prefixed; nothing when it cannot be used.
std::optional<QSet<QString>> checkBundle(Report &report, const QString &path)
{
    QByteArray bytes;
    if (!readWholeFile(path, bytes)) {
        report.error(path, QString(),
                     QStringLiteral("missing: the window does not open without it"));
        return std::nullopt;
    }
    // The message is chosen by the first bytes after the failed attempt, so that the common mix-up
    // of the two sealed files is named as such. This counts on a failed unseal leaving those bytes
    // as they were.
    if (!unsealInPlace(bytes, SealedMagic::Assets)) {
        report.error(path, QString(),
                     bytes.startsWith(SealedMagic::Config)
                         ? QStringLiteral("starts with NYX2, a sealed configuration; the asset "
                                          "bundle is sealed with NYX1 (nyxpack assets)")
                         : QStringLiteral("not sealed: it does not start with NYX1 (make it with "
                                          "nyxpack assets)"));
        return std::nullopt;
    }
    // The payload can be judged only once it is unsealed, and it is judged before the mapping and
    // Qt get to read it.
    if (const QString problem = sealedPayloadProblem(bytes, SealedMagic::Assets);
        !problem.isEmpty()) {
        report.error(path, QString(), problem);
        return std::nullopt;
    }
    ResourceMap map;
    mapResourceBundle(
        bytes.constData(), bytes.size(), [](qint64) { return true; }, &map);
    // Registered as the window registers it, so its names are looked up the window's way.
    static QByteArray registered;
    // Qt does not copy data registered from memory and reads it again at each lookup. The buffer
    // therefore has to outlive this function, which a local one would not.
    registered = bytes;
    if (!QResource::registerResource(reinterpret_cast<const uchar *>(registered.constData()))) {
        report.error(path, QString(), QStringLiteral("Qt does not take it as a resource bundle"));
        return std::nullopt;
    }
    // The map's paths lack the ":/" that the configuration and the form's style sheets use; adding
    // it here makes a plain contains() enough later on.
    QSet<QString> files;
    for (const ResourceMap::File &file : std::as_const(map.files))
        files.insert(QStringLiteral(":/") + file.path);
    return files;
}

// The configuration's document when it loads; it is then in the process-wide store too.
std::optional<QJsonObject> checkConfig(Report &report, const QString &path, bool mustBeSealed)
{
    // mustBeSealed is true for the release's own config.nyx and false for a file named with
    // --config, which may also be plain JSON. Such a file matches neither branch below and goes
    // straight to the document check.
    QByteArray bytes;
    if (!readWholeFile(path, bytes)) {
        report.error(path, QString(),
                     QStringLiteral("missing: the window does not open without it"));
        return std::nullopt;
    }
    if (bytes.startsWith(SealedMagic::Config)) {
        // The result needs no test, since the magic has just been found. Whether the key was the
        // right one shows only in the unsealed content, hence the next check.
        unsealInPlace(bytes, SealedMagic::Config);
        if (looksLikeOtherKey(bytes, SealedMagic::Config)) {
            report.error(path, QString(), sealedPayloadProblem(bytes, SealedMagic::Config));
            return std::nullopt;
        }
    } else if (mustBeSealed) {
        report.error(path, QString(),
                     bytes.startsWith(SealedMagic::Assets)
                         ? QStringLiteral("starts with NYX1, a sealed asset bundle; the "
                                          "configuration is sealed with NYX2")
                         : QStringLiteral("not sealed: it does not start with NYX2 (nyxpack seal "
                                          "--magic NYX2 config.json config.nyx)"));
        return std::nullopt;
    }
    // Checked before the load, so that a document with a problem does not reach the store and the
    // later checks do not run on it.
    if (const QString problem = configDocumentProblem(bytes); !problem.isEmpty()) {
        report.error(path, QString(), QStringLiteral("not a configuration: ") + problem);
        return std::nullopt;
    }
    // checkConstants, checkAssets and checkCarrier read their values from this store, so they must
    // run after this line. The raw document is returned as well, because checkKeys needs the JSON
    // types as written and checkAssets needs to see which keys were left out.
    ConfigStore::instance().load(bytes);
    return QJsonDocument::fromJson(bytes).object();
}

// Offers the closest known name when nearestName finds one; with an empty answer it says that the
// entry has no effect.
QString unknownMessage(const QString &what, const QString &name, const QStringList &known)
{
    const QString nearest = nearestName(name, known);
    return nearest.isEmpty() ? QStringLiteral("unknown %1, ignored by the window").arg(what)
                             : QStringLiteral("unknown %1; did you mean %2?").arg(what, nearest);
}

// Returns an empty string when the value has the right JSON type, otherwise a message that also
// says what the window will make of it. A switch written as "true" in quotes is a string, not a
// boolean, and is reported.
QString kindProblem(const QJsonValue &value, configkeys::Kind kind)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (kind) {
    case configkeys::Kind::Switch:
        return value.isBool()
                   ? QString()
                   : QStringLiteral("a switch must be true or false; this reads as false");
    case configkeys::Kind::Number:
        return value.isDouble() ? QString() : QStringLiteral("must be a number; this reads as 0");
    case configkeys::Kind::Text:
        return value.isString() ? QString()
                                : QStringLiteral("must be a string; this reads as empty text");
    case configkeys::Kind::Colour:
        return value.isString() && isColorText(value.toString())
                   ? QString()
                   : QStringLiteral("not a colour Qt reads (\"#RRGGBB\", \"#AARRGGBB\", a name); "
                                    "the built-in colour is used");
    }
    return QString();
}

// Works in two passes: first the sections and their keys against the known names and kinds, then
// the widget records, whose keys are names from the form rather than a fixed set.
void checkKeys(Report &report, const QString &file, const QJsonObject &doc, const Form &form)
{
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!configkeys::sections().contains(it.key())) {
            report.warning(
                file, it.key(),
                unknownMessage(QStringLiteral("section"), it.key(), configkeys::sections()));
            continue;
        }
        // An error rather than a warning, since a section of the wrong type loses its whole
        // content and not just one value.
        if (!it->isObject()) {
            report.error(file, it.key(),
                         QStringLiteral("must be an object; the whole section is ignored"));
            continue;
        }
        // The names in this section are widget names, which the key table cannot judge; the second
        // pass below handles them.
        if (it.key() == QLatin1String("widgets"))
            continue;
        // Named rather than used as a temporary, because the iterators of the loop must point into
        // one object that lives as long as the loop.
        const QJsonObject section = it->toObject();
        for (auto key = section.begin(); key != section.end(); ++key) {
            const QString where = it.key() + QLatin1Char('.') + key.key();
            const configkeys::Key *known = configkeys::find(it.key(), key.key());
            if (!known) {
                report.warning(
                    file, where,
                    unknownMessage(QStringLiteral("key"), key.key(), configkeys::keysOf(it.key())));
                continue;
            }
            if (const QString problem = kindProblem(*key, known->kind); !problem.isEmpty())
                report.warning(file, where, problem);
        }
    }

    // A missing section, or one that is not an object, gives an empty object here, so the pass
    // does nothing; the wrong type has already been reported above.
    const QJsonObject widgets = doc.value(QLatin1String("widgets")).toObject();
    const QStringList fields = configkeys::widgetFields();
    for (auto it = widgets.begin(); it != widgets.end(); ++it) {
        const QString where = QStringLiteral("widgets.") + it.key();
        const QJsonObject record = it->toObject();
        const QString type = record.value(QLatin1String("type")).toString();
        // These two types create something new, so their names need not exist in the form. For
        // other records an unmatched name is probably a slip and gets a suggestion.
        const bool added =
            type == QLatin1String("customLabel") || type == QLatin1String("groupBox");
        // A record of another name skins nothing unless it adds a label of its own.
        if (!form.widgets.isEmpty() && !added && !form.widgets.contains(it.key()))
            report.warning(file, where,
                           unknownMessage(QStringLiteral("widget name"), it.key(), form.widgets));
        for (auto field = record.begin(); field != record.end(); ++field) {
            if (!fields.contains(field.key()))
                report.warning(file, where + QLatin1Char('.') + field.key(),
                               unknownMessage(QStringLiteral("field"), field.key(), fields));
        }
    }
}

// Reads the process-wide store, so the configuration must have loaded. A missing game executable
// and a bad patch placement are errors; the other gaps leave a working but weaker setup and are
// warnings.
void checkConstants(Report &report, const QString &file)
{
    const ConfigStore &config = ConfigStore::instance();
    // Trimmed, so a value of blanks counts as missing just like an absent key.
    const auto constant = [&config](const char *key) {
        return config.constantString(QLatin1String(key), QString()).trimmed();
    };
    // Without it no picked file is the game's, and the Steam search takes the game's folder
    // itself for the executable.
    if (constant("GameExecutable").isEmpty())
        report.error(file, QStringLiteral("constants.GameExecutable"),
                     QStringLiteral("required, but empty or missing"));
    if (constant("FolderGame").isEmpty())
        report.warning(file, QStringLiteral("constants.FolderGame"),
                       QStringLiteral("empty or missing: the Steam search and the folder picker "
                                      "look for the executable in the library's common folder "
                                      "itself"));
    if (constant("FolderData").isEmpty())
        report.warning(file, QStringLiteral("constants.FolderData"),
                       QStringLiteral("empty or missing: any folder with a file of the "
                                      "executable's name passes as the game's"));
    for (const char *key : {"GameVersion", "PatchVersion"}) {
        if (constant(key).isEmpty())
            report.warning(file, QStringLiteral("constants.") + QLatin1String(key),
                           QStringLiteral("empty or missing: the manifest and the version label "
                                          "show no version"));
    }
    // The fallback is false, so a key left out is reported like one switched off.
    if (!config.generalBool(QStringLiteral("EnableBackup"), false))
        report.warning(file, QStringLiteral("general.EnableBackup"),
                       QStringLiteral("off: no backups and no manifest, so the patch cannot be "
                                      "uninstalled"));
    if (const QString problem = patchPlacementProblem(InstallSettings::fromConfig(config));
        !problem.isEmpty())
        report.error(file, QStringLiteral("constants.PatchManifestFile/PatchBackupDir"), problem);
}

// Every file the configuration or the form names, looked up as the window looks it up (with
// the bundle registered and the release folder as the program's folder).
void checkAssets(Report &report, const QString &configFile, const QJsonObject &doc,
                 const QString &bundleFile, const std::optional<QSet<QString>> &bundle,
                 const QString &releaseDir, const Form &form)
{
    const ConfigStore &config = ConfigStore::instance();
    QList<ConfiguredAsset> assets = configuredAssets(config);
    // What a key left out stands for.
    const auto byDefault = [&](ConfiguredAsset::Kind kind, const char *section, const char *key,
                               const char *path) {
        // Looks in the raw document for the key itself. A key that is present but empty is the
        // maker's choice and gets no default; the loop below then skips it as blank.
        if (!doc.value(QLatin1String(section)).toObject().contains(QLatin1String(key)))
            assets.append({kind,
                           QStringLiteral("%1.%2").arg(QLatin1String(section), QLatin1String(key)),
                           QLatin1String(path)});
    };
    byDefault(ConfiguredAsset::Image, "constants", "Logo", ":/Assets/Icon/Logo.ico");
    byDefault(ConfiguredAsset::Sound, "media", "backgroundMusic", "sfx/BGM.mp3");
    byDefault(ConfiguredAsset::Sound, "media", "hoverSfx", "sfx/buttonhover.wav");
    byDefault(ConfiguredAsset::Sound, "media", "clickSfx", "sfx/buttonclick.wav");

    const QStringList bundleList =
        bundle ? QStringList(bundle->begin(), bundle->end()) : QStringList();
    // A path without ":/" is read from the disk, from the folder the window was started in.
    const QString started = QDir::currentPath();
    // From here to the restore below the loop must not return, only continue: checkCommand still
    // has to resolve a relative --carrier path against the folder the command was started in.
    QDir::setCurrent(releaseDir);
    for (const ConfiguredAsset &asset : std::as_const(assets)) {
        if (asset.path.trimmed().isEmpty() || configuredAssetExists(asset, releaseDir))
            continue;
        // Handled before the test for the bundle, so missing sounds are reported even when the
        // bundle could not be used.
        if (asset.kind == ConfiguredAsset::Sound) {
            report.warning(configFile, asset.owner,
                           QStringLiteral("%1 is not in the release folder: the window plays "
                                          "nothing there")
                               .arg(asset.path));
            continue;
        }
        if (!bundle)
            continue; // the bundle itself is reported
        // The bundle's names carry the prefix, so a path written without it gets one for the
        // comparison; otherwise the two characters would count as a difference in the search for a
        // close name.
        const QString inBundle = asset.path.startsWith(QLatin1String(":/"))
                                     ? asset.path
                                     : QStringLiteral(":/") + asset.path;
        const QString nearest = nearestName(inBundle, bundleList);
        const QString what = asset.owner == QLatin1String("constants.Logo")
                                 ? QStringLiteral("the window icon")
                             : asset.kind == ConfiguredAsset::Font ? QStringLiteral("the font")
                                                                   : QStringLiteral("the image");
        // The call with several arguments fills the places in one pass, so a "%1" inside a
        // configured path is not taken for a place to fill.
        report.error(configFile, asset.owner,
                     QStringLiteral("%1 %2 is not in %3%4")
                         .arg(what, asset.path, report.shown(bundleFile),
                              nearest.isEmpty()
                                  ? QString()
                                  : QStringLiteral("; did you mean %1?").arg(nearest)));
    }
    QDir::setCurrent(started);
    if (!bundle)
        return;

    // What the form shows where no record replaces its widget's sheet.
    for (auto it = form.images.begin(); it != form.images.end(); ++it) {
        // Only a record that is not hidden excuses the built-in images. With no record, or a
        // hidden one, the images of the widget's own sheet must be in the bundle.
        const WidgetSkin *skin = config.widgetSkin(it.key());
        if (skin && !skin->isHidden)
            continue;
        for (const QString &path : it.value()) {
            if (!bundle->contains(path))
                report.error(bundleFile, path,
                             QStringLiteral("missing: %1 shows it when no record replaces its "
                                            "look")
                                 .arg(it.key()));
        }
    }

    if (config.generalBool(QStringLiteral("enable_Video_AudioBGM"), true)) {
        const qint64 frames = config.constantInt(QStringLiteral("bgVideoTotalFrames"), 105);
        QStringList missing;
        // The upper bound keeps a mistyped, huge frame count from running the check for a very
        // long time. A count of zero or less checks nothing.
        for (qint64 i = 1; i <= frames && i <= 100000; ++i) {
            // The width of 3 is a minimum: 1 gives frame_001.jpg, 105 gives frame_105.jpg and 1000
            // gives frame_1000.jpg.
            const QString frame = QStringLiteral(":/Assets/Image/background/frame_%1.jpg")
                                      .arg(i, 3, 10, QLatin1Char('0'));
            if (!bundle->contains(frame))
                missing << frame;
        }
        // Made into one finding that names the lowest missing frame, so that a forgotten folder
        // does not fill the report with a line per frame.
        if (!missing.isEmpty())
            report.error(bundleFile, missing.constFirst(),
                         QStringLiteral("%1 of the %2 background frames are missing (first shown "
                                        "here; \"bgVideoTotalFrames\" is %2)")
                             .arg(missing.size())
                             .arg(frames));
    }
}

// The files of the release folder that hold a package.
QStringList findCarriers(const QString &releaseDir)
{
    // Looks at the files directly in the folder, not in subfolders, and sorts them by name so that
    // the report's order stays the same from run to run.
    QStringList carriers;
    const QFileInfoList files = QDir(releaseDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // The side file and the sealed .nyx files belong to the release but are not carriers, so
        // they are left out before the search for the marker.
        if (file.fileName() == QLatin1String(PackageFormat::SideFileName) ||
            file.suffix().compare(QLatin1String("nyx"), Qt::CaseInsensitive) == 0)
            continue;
        if (PackageFormat::fileHoldsMarker(file.filePath()))
            carriers << file.filePath();
    }
    return carriers;
}

// Follows the package's layout: the marker line, a flag line, then the records, which stand in the
// carrier itself for flag 0 or in the side file for flag 1. The layout is checked even without a
// configuration; the records need one.
void checkCarrier(Report &report, const QString &carrierPath, bool configLoaded)
{
    QFile carrier(carrierPath);
    if (!carrier.open(QIODevice::ReadOnly)) {
        report.error(carrierPath, QString(), QStringLiteral("cannot be read"));
        return;
    }
    const qint64 markerAt = PackageFormat::findMarker(carrier);
    if (markerAt < 0) {
        report.error(carrierPath, QString(),
                     QStringLiteral("holds no package: the marker \"%1\" is not in it")
                         .arg(QLatin1String(PackageFormat::Marker)));
        return;
    }
    // The search may leave the file at another position, so reading starts again at the marker
    // itself.
    carrier.seek(markerAt);
    // Both reads are bounded, because a marker that turns up by chance among binary bytes may have
    // no line end for a long stretch.
    const QByteArray markerLine = carrier.readLine(PackageFormat::MarkerLength + 2);
    const QByteArray flagLine = carrier.readLine(16).trimmed();
    if (markerLine != PackageFormat::Marker + '\n' || (flagLine != "0" && flagLine != "1")) {
        report.error(carrierPath, QString(),
                     QStringLiteral("the marker \"%1\" at byte %2 is not followed by the "
                                    "package's flag line: the carrier's own bytes hold the "
                                    "marker, and the installer reads from there")
                         .arg(QLatin1String(PackageFormat::Marker))
                         .arg(markerAt));
        return;
    }
    // Looked for beside the carrier, which with --carrier need not be the release folder. It is
    // declared out here because records may point to it until the scan ends.
    QFile side(QFileInfo(carrierPath).absolutePath() + QLatin1Char('/') +
               QLatin1String(PackageFormat::SideFileName));
    // After the flag line the carrier stands at its first record, so nothing may read or seek in
    // it before the scan. The side file is scanned from its start.
    QIODevice *records = &carrier;
    QString recordsPath = carrierPath;
    if (flagLine == "1") {
        if (!side.open(QIODevice::ReadOnly)) {
            report.error(carrierPath, QString(),
                         QStringLiteral("packed with --side, but %1 is not beside it")
                             .arg(QLatin1String(PackageFormat::SideFileName)));
            return;
        }
        records = &side;
        recordsPath = side.fileName();
    }
    if (!configLoaded)
        return; // the key and the patch folder come from the configuration

    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());
    const QString patchFolder = patchFolderName(settings);
    int count = 0;
    QStringList undecoded;
    // The callback runs once per record and only collects or reports. Undecoded paths are kept
    // back, because what they mean depends on how many there are in the end.
    const bool whole = scanRecords(
        *records, PackageFormat::packageKey(settings), [&](const ScannedRecord &record) {
            ++count;
            if (const QString problem = entryPathProblem(record.path, patchFolder);
                !problem.isEmpty())
                report.error(recordsPath, record.path, problem);
            if (!record.decoded)
                undecoded << record.path;
        });
    if (!whole)
        report.error(recordsPath, QString(),
                     QStringLiteral("the package ends inside an entry: cut short or damaged"));
    // If 3 of 3 entries fail to decode, the key is the likely cause and one message says so; if 1
    // of 3 fails, that entry is named as damaged. A package cut off before its first complete
    // entry has been reported above and gets no second message.
    if (count == 0 && whole)
        report.error(recordsPath, QString(), QStringLiteral("the package holds no file"));
    else if (count > 0 && undecoded.size() == count)
        report.error(recordsPath, QString(), otherPackageKeyMessage());
    else
        for (const QString &path : std::as_const(undecoded))
            report.error(recordsPath, path, QStringLiteral("damaged: it does not decode"));
}

} // namespace

// Bad usage ends the command before a report exists. After that the steps run in a fixed order,
// bundle, configuration, carriers, program, and the report is written once at the end.
int checkCommand(const QStringList &args)
{
    cli::Command command(
        QStringLiteral("check"),
        QStringLiteral(
            "Read the release in RELEASE_DIR as the window and the installer will: the sealed "
            "bundle and configuration (with this build's key), the configuration's keys, the "
            "images, fonts and sounds it names, and the package of each carrier. One line per "
            "finding, \"error:\" or \"warning:\", naming the file and the key or path. Exit 0 "
            "when nothing is found, 1 with findings, 2 on bad usage."),
        QStringLiteral("RELEASE_DIR [--config CFG] [--assets FILE] [--carrier FILE] [--json]"));
    command.addOption(QStringLiteral("config"),
                      QStringLiteral("Configuration to check, as JSON or sealed (default: "
                                     "config.nyx in RELEASE_DIR, which must be sealed)."),
                      QStringLiteral("CFG"));
    command.addOption(QStringLiteral("assets"),
                      QStringLiteral("Sealed asset bundle (default: Resource.nyx in RELEASE_DIR)."),
                      QStringLiteral("FILE"));
    command.addOption(QStringLiteral("carrier"),
                      QStringLiteral("Carrier holding the package (default: every file in "
                                     "RELEASE_DIR that holds one)."),
                      QStringLiteral("FILE"));
    command.addOption(QStringLiteral("json"),
                      QStringLiteral("Write the findings as one JSON object."));
    command.addPositional(
        QStringLiteral("RELEASE_DIR"),
        QStringLiteral("Folder with the program, Resource.nyx, config.nyx and the carrier."));
    // A result of zero or more is a finished exit code; a negative one means that the arguments
    // were taken and the command goes on.
    if (const int rc = command.parse(args); rc >= 0)
        return rc;
    const QString dir = QFileInfo(command.positional().at(0)).absoluteFilePath();
    if (!QFileInfo(dir).isDir())
        return command.usageError(
            QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(dir)));
    // An empty value, as from an unset shell variable, is refused here, since as a path it would
    // not name a file.
    for (const char *option : {"config", "assets", "carrier"}) {
        if (command.isSet(QLatin1String(option)) && command.value(QLatin1String(option)).isEmpty())
            return command.usageError(
                QStringLiteral("--%1 needs a file").arg(QLatin1String(option)));
    }

    Report report(dir);
    // A path given as an option is resolved against the current folder, as on any command line,
    // while the default name is looked for in the release folder.
    const auto inRelease = [&](const char *option, const char *name) {
        return command.isSet(QLatin1String(option))
                   ? QFileInfo(command.value(QLatin1String(option))).absoluteFilePath()
                   : dir + QLatin1Char('/') + QLatin1String(name);
    };
    const QString bundlePath = inRelease("assets", "Resource.nyx");
    const QString configPath = inRelease("config", "config.nyx");
    const Form form = readForm();

    const std::optional<QSet<QString>> bundle = checkBundle(report, bundlePath);
    const std::optional<QJsonObject> doc =
        checkConfig(report, configPath, !command.isSet(QStringLiteral("config")));
    // Without a usable document these three are skipped, because they would judge an empty store
    // and report keys as missing that may well be in the file.
    if (doc) {
        checkKeys(report, configPath, *doc, form);
        checkConstants(report, configPath);
        checkAssets(report, configPath, *doc, bundlePath, bundle, dir, form);
    }

    const QStringList carriers = command.isSet(QStringLiteral("carrier"))
                                     ? QStringList{command.value(QStringLiteral("carrier"))}
                                     : findCarriers(dir);
    if (carriers.isEmpty())
        report.error(dir, QString(),
                     QStringLiteral("no carrier: no file here holds a package (pack one with "
                                    "nyxpack pack, or name it with --carrier)"));
    // Whether the configuration loaded is passed along, since without it checkCarrier stops once
    // the layout is checked.
    for (const QString &carrier : carriers)
        checkCarrier(report, QFileInfo(carrier).absoluteFilePath(), doc.has_value());

    // The sealed files are read from the program's folder: the program belongs beside them,
    // as itself or packed as its own carrier.
    const bool program =
        QFileInfo(dir + QStringLiteral("/nyxor.exe")).isFile() ||
        QFileInfo(dir + QStringLiteral("/nyxor")).isFile() ||
        std::any_of(carriers.begin(), carriers.end(), [&dir](const QString &carrier) {
            // A carrier named with --carrier may lie elsewhere, so it passes as the program only
            // when it is in the release folder itself and ends in .exe, in upper or lower case.
            const QFileInfo info(carrier);
            return info.absolutePath() == QFileInfo(dir).absoluteFilePath() &&
                   info.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0;
        });
    if (!program)
        report.warning(dir, QString(),
                       QStringLiteral("no program: neither nyxor.exe nor a self-carrying .exe "
                                      "is here, and the window reads Resource.nyx and config.nyx "
                                      "from its own folder"));

    if (command.isSet(QStringLiteral("json")))
        cli::out(report.json());
    else
        cli::out(report.text());
    // Success needs an empty report, so warnings alone also give the failure code.
    return report.empty() ? cli::Ok : cli::Failed;
}
