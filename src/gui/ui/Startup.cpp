#include "Startup.h"

#include "FirstPaintProbe.h"
#include "ImageWarmup.h"
#include "MainWindow.h"
#include "config/ConfigStore.h"
#include "config/LateAssets.h"
#include "config/ResourceLayout.h"
#include "config/SealedFile.h"
#include "install/PackageFormat.h"
#include "platform/FontConfigWarmup.h"
#include "platform/MciCommand.h"
#include "platform/ResidentMemory.h"
#include "platform/SessionBusWarmup.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPalette>
#include <QResource>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace {
int failStartup(const QString &text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Lỗi"), text, QMessageBox::Ok);
    return 1;
}
} // namespace

void applyDarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(35, 35, 35));
    palette.setColor(QPalette::WindowText, QColor(240, 240, 240));
    palette.setColor(QPalette::Base, QColor(25, 25, 25));
    palette.setColor(QPalette::AlternateBase, QColor(35, 35, 35));
    palette.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
    palette.setColor(QPalette::ToolTipText, QColor(240, 240, 240));
    palette.setColor(QPalette::Text, QColor(240, 240, 240));
    palette.setColor(QPalette::Button, QColor(50, 50, 50));
    palette.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
    QApplication::setPalette(palette);
}

namespace {
// True when a key or string anywhere in the JSON text contains text (case ignored).
bool jsonMentions(const QJsonValue &value, QLatin1String text)
{
    if (value.isString())
        return value.toString().contains(text, Qt::CaseInsensitive);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(),
                           [text](const QJsonValue &item) { return jsonMentions(item, text); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.key().contains(text, Qt::CaseInsensitive) || jsonMentions(it.value(), text))
                return true;
    }
    return false;
}

} // namespace

bool loadAssetBundle(const QString &dir)
{
    auto reader = std::make_unique<SealedFileReader>();
    if (!reader->open(dir + QStringLiteral("/Resource.nyx"), SealedMagic::Assets))
        return false;
    ResidentMemory memory;
    char *data = reader->payloadSize() > 0 ? memory.allocate(reader->payloadSize()) : nullptr;
    if (!data)
        return false;
    reader->setDestination(data);
    // The registration takes a bare pointer and trusts the bundle's offsets: one whose tree,
    // names or data lie beyond its end (cut short, damaged) would be read past it later.
    // Mapping it unseals as far as it reads, which for the layout nyxpack writes stops before
    // the background frames: they are unsealed when first needed.
    const auto need = [&reader](qint64 end) {
        return reader->readUpTo(end) && reader->bytesRead() >= end;
    };
    ResourceMap map;
    if (!mapResourceBundle(data, reader->payloadSize(), need, &map) || !need(map.earlyEnd()) ||
        !QResource::registerResource(reinterpret_cast<const uchar *>(data)))
        return false;
    // The registered tree points into the block until the process ends, so it is never freed;
    // each bundle registered later gets a block of its own.
    memory.keepForever();
    LateAssetsJob late;
    late.data = data;
    for (const ResourceMap::File &file : std::as_const(map.files))
        if (file.late)
            late.lateFiles.append(file.begin);
    const bool allRead = reader->atEnd();
    std::shared_ptr<SealedFileReader> rest(std::move(reader));
    late.readRest = [rest] {
        rest->readUpTo(rest->payloadSize());
        return rest->bytesRead();
    };
    deferLateAssets(std::move(late));
    // Laid out otherwise, the bundle is all read already: only the frames' lengths are checked.
    if (allRead)
        finishLateAssets();
    return true;
}

bool loadConfiguration(const QString &dir, QString *problem)
{
    QByteArray bytes;
    if (!readWholeFile(dir + QStringLiteral("/config.nyx"), bytes))
        return false;
    if (!unsealInPlace(bytes, SealedMagic::Config))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!ConfigStore::instance().load(doc)) {
        // Where the maker's JSON went wrong, so the box says more than that it did.
        if (problem)
            *problem = configDocumentProblem(bytes);
        return false;
    }
    // A skin may show a frame file itself (an image, a style sheet): then the frames cannot
    // wait for the background animation.
    if (lateAssetsPending() && jsonMentions(doc.object(), QLatin1String(lateAssetsFolder)))
        finishLateAssets();
    return true;
}

namespace {
// The sealed files, read in their fixed order: the bundle first, the configuration only when
// the bundle loaded. Nothing here may load a plugin: this can run before the application
// object exists, and Qt's plugin loading is not safe to race with its construction.
struct SealedFiles
{
    bool bundleLoaded = false;
    bool configLoaded = false;
    QString configProblem; // the JSON error, when the configuration unsealed but did not parse

    void load(const QString &dir)
    {
        bundleLoaded = loadAssetBundle(dir);
        configLoaded = bundleLoaded && loadConfiguration(dir, &configProblem);
    }
};

// Releases the held sound commands once the window's first frame is painted: the loop has come
// round after the window's first paint, so the frame is drawn and flushed.
class SoundAfterFirstFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                releaseMciCommands();
                deleteLater();
            });
        }
        return false;
    }
};

// Long enough for any first frame; music is late by at most this much when none comes.
constexpr int soundHoldMaxMs = 1000;
} // namespace

QString carrierPath(const QStringList &arguments, const QString &ownFile, bool ownFileHoldsPackage)
{
    if (arguments.size() > 1)
        return arguments.at(1);
    return ownFileHoldsPackage ? ownFile : QString();
}

struct StartupWork::Workers
{
    QString dir;
    SealedFiles files;
    std::future<void> filesRead;
    std::optional<FontConfigWarmup> fontConfig;
    std::optional<SessionBusWarmup> sessionBus;
    std::optional<ImageWarmup> images;
    std::future<bool> ownPackage;

    // Qt reads the system's fonts on first use; done at a time of start-up's choosing instead.
    void loadFontDatabase()
    {
        if (fontConfig)
            fontConfig->finish();
        QFontDatabase::families();
    }

    void finish()
    {
        if (filesRead.valid())
            filesRead.wait();
        if (ownPackage.valid())
            ownPackage.wait();
        images.reset();
        fontConfig.reset();
        sessionBus.reset();
    }
};

StartupWork::StartupWork()
    : d(std::make_unique<Workers>())
{
}

StartupWork::~StartupWork()
{
    d->finish();
}

void StartupWork::startEarly(const QString &dir)
{
    if (dir.isEmpty() || d->filesRead.valid())
        return;
    Workers *w = d.get();
    w->dir = dir;
    w->filesRead = std::async(std::launch::async, [w] { w->files.load(w->dir); });
    w->fontConfig.emplace();
}

int runNyxor(QApplication &app, const QString &dir, StartupWork *work)
{
    std::optional<StartupWork> own;
    StartupWork::Workers &w = *(work ? work : &own.emplace())->d;
    // On every way out of here, before the application object goes.
    const auto joinWorkers = qScopeGuard([&w] { w.finish(); });
    if (accessibilityUsesSessionBus(QGuiApplication::platformName()))
        w.sessionBus.emplace();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    applyDarkPalette();
    SealedFiles here;
    SealedFiles *files = &here;
    const bool earlyFiles = w.filesRead.valid() && QFileInfo(w.dir) == QFileInfo(dir);
    // Qt's font database needs nothing from the bundle: with the bundle still being unsealed it
    // is loaded now instead of after a wait (otherwise after the images are started, below).
    bool fontDatabaseLoaded = false;
    if (earlyFiles && w.filesRead.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        w.loadFontDatabase();
        fontDatabaseLoaded = true;
    }
    if (earlyFiles) {
        w.filesRead.get();
        files = &w.files;
    } else {
        here.load(dir);
    }
    // The bundle is checked first; when it fails the configuration is not read at all.
    if (!files->bundleLoaded)
        return failStartup(QStringLiteral("Không đọc được tài nguyên (Resource.nyx)!"));
    if (!files->configLoaded)
        return failStartup(QStringLiteral("Không đọc được config (config.nyx)!") +
                           (files->configProblem.isEmpty()
                                ? QString()
                                : QStringLiteral("\n") + files->configProblem));

    // The window's images decode on worker threads while this thread loads the font database,
    // builds the window's form and applies the records; the skin pass then takes them.
    w.images.emplace();
    if (startupReadsImagesWithDetection())
        w.images->startFormatScan();
    startWindowImageWarmup(*w.images, startupImagePaths());
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setStyleStrategy(QFont::NoFontMerging);
    QApplication::setFont(font);
    if (!fontDatabaseLoaded)
        w.loadFontDatabase();

    // The first show's music set-up loads the sound framework; it waits for the first frame.
    holdMciCommands(soundHoldMaxMs);
    // Started without a carrier, the program is its own ("Cài Việt hóa.exe" is the program with
    // the package appended); its file is searched while the window is built. Without a package
    // exePath stays empty, and an install ends with the locator's open error.
    const QStringList arguments = QCoreApplication::arguments();
    const QString ownFile = QCoreApplication::applicationFilePath();
    if (arguments.size() <= 1)
        w.ownPackage = std::async(std::launch::async,
                                  [ownFile] { return PackageFormat::fileHoldsMarker(ownFile); });
    MainWindow window;
    window.installEventFilter(new SoundAfterFirstFrame(&window));
    window.exePath = carrierPath(arguments, ownFile, w.ownPackage.valid() && w.ownPackage.get());
    window.show();
    watchFirstPaint(&window);
    return app.exec();
}
