// The early loading of Qt's plugins: which files, when none, and that Qt works with them loaded.

#include "TestDir.h"
#include "platform/PluginPreload.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

// Lets the struct be a test data column: the rows store it by value and QFETCH reads it back as
// this type.
Q_DECLARE_METATYPE(PluginEnvironment)

class PluginPreloadTest : public QObject
{
    Q_OBJECT

private slots:
    void filesToLoad_data();
    void filesToLoad();
    void environmentFromArgumentsAndVariables();
    void pluginsLoadedBeforeTheApplicationWork();
};

namespace {
// The base for most rows: a display and nothing else set, so that a row shows the effect of the
// fields it changes.
PluginEnvironment onDisplay()
{
    PluginEnvironment environment;
    environment.display = QStringLiteral(":0");
    return environment;
}
} // namespace

void PluginPreloadTest::filesToLoad_data()
{
    QTest::addColumn<PluginEnvironment>("environment");
    QTest::addColumn<bool>("qtConf");
    QTest::addColumn<QStringList>("expected");
    // The order is part of the expectation: the platform plugin, then the input context, then the
    // images by name.
    const QStringList x11{QStringLiteral("platforms/libqxcb.so"),
                          QStringLiteral("platforminputcontexts/libcomposeplatforminputcontextplugin.so")};
    // Not the GIF one: no start-up read names that format.
    const QStringList images{QStringLiteral("imageformats/libqico.so"),
                             QStringLiteral("imageformats/libqjpeg.so")};

    // Each row takes a copy of e, so changing it for the next row leaves the earlier ones alone.
    PluginEnvironment e = onDisplay();
    QTest::newRow("X11 by default") << e << false << x11 + images;
    e.platform = QStringLiteral("xcb");
    // With xcb named outright, the X11 plugins are expected even without a display.
    e.display.clear();
    QTest::newRow("X11 asked for") << e << false << x11 + images;
    e = onDisplay();
    e.inputMethod = QStringLiteral("ibus");
    // Another input method drops only the compose plugin; the platform plugin and the images stay.
    QTest::newRow("another input method") << e << false << QStringList{x11.first()} + images;
    e = onDisplay();
    // The display is still ":0" here, so the session type outweighs it and the X11 plugins are
    // left out.
    e.sessionType = QStringLiteral("wayland");
    QTest::newRow("Wayland session") << e << false << images;
    e = onDisplay();
    e.platform = QStringLiteral("wayland");
    QTest::newRow("Wayland asked for") << e << false << images;
    // All fields at their defaults. Without a display there is no X11 to prepare for, but the
    // images are still expected.
    e = PluginEnvironment();
    QTest::newRow("no display") << e << false << images;
    e = onDisplay();
    // From here on the lists are empty: these cases stop the image plugins too, not just the X11
    // ones.
    e.pluginPath = QStringLiteral("/opt/plugins");
    QTest::newRow("plugin path in the environment") << e << false << QStringList();
    QTest::newRow("qt.conf next to the executable") << onDisplay() << true << QStringList();
    e = onDisplay();
    e.platform = QStringLiteral("offscreen");
    QTest::newRow("offscreen") << e << false << QStringList();
    // Still the offscreen platform; what follows the colon is only its options.
    e.platform = QStringLiteral("offscreen:size=800x600");
    QTest::newRow("offscreen with options") << e << false << QStringList();
    e.platform = QStringLiteral("minimal");
    QTest::newRow("minimal") << e << false << QStringList();
}

void PluginPreloadTest::filesToLoad()
{
    QFETCH(PluginEnvironment, environment);
    QFETCH(bool, qtConf);
    QFETCH(QStringList, expected);
    TestDir dir;
    const QString plugins = dir.createDir(QStringLiteral("plugins"));
    // Also makes imageformats itself, which the files below need. The folder sub.so has a
    // library's name but must not be listed.
    dir.createDir(QStringLiteral("plugins/imageformats/sub.so"));
    dir.createDir(QStringLiteral("plugins/platforms"));
    dir.createDir(QStringLiteral("plugins/platforminputcontexts"));
    // The GIF, SVG debug, README and Wayland files are on disk but in no expected list, so a
    // choice made by folder alone would fail.
    for (const char *name : {"imageformats/libqjpeg.so", "imageformats/libqgif.so",
                             "imageformats/libqico.so",
                             "imageformats/README", "imageformats/libqsvg.so.debug",
                             "platforms/libqxcb.so", "platforms/libqwayland-generic.so",
                             "platforminputcontexts/libcomposeplatforminputcontextplugin.so"}) {
        QFile file(plugins + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString exe = dir.createDir(QStringLiteral("bin"));
    if (qtConf) {
        QFile conf(exe + QStringLiteral("/qt.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
    }
    QStringList relative;
    // Relative to the plugin folder, so that the comparison covers the sub-folder as well as the
    // file name.
    for (const QString &file : pluginsToPreload(plugins, exe, environment))
        relative.append(QDir(plugins).relativeFilePath(file));
    QCOMPARE(relative, expected);
    // No plugin folder at all.
    QVERIFY(pluginsToPreload(dir.filePath(QStringLiteral("none")), exe, onDisplay()).isEmpty());
}

void PluginPreloadTest::environmentFromArgumentsAndVariables()
{
    // Kept to be put back at the end, since the test changes the variable for the whole process.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_IM_MODULE", "ibus");
    char prog[] = "nyxor", flag[] = "-platform", value[] = "xcb", carrier[] = "game.exe";
    char *withFlag[] = {prog, flag, value, carrier};
    QCOMPARE(PluginEnvironment::current(4, withFlag).platform, QStringLiteral("xcb"));
    // A flag with no value after it is passed over, and the platform comes from the variable
    // instead.
    char *flagLast[] = {prog, carrier, flag};
    QCOMPARE(PluginEnvironment::current(3, flagLast).platform, QStringLiteral("offscreen"));
    // No argument here names an input method, so it can only come from QT_IM_MODULE.
    QCOMPARE(PluginEnvironment::current(3, flagLast).inputMethod, QStringLiteral("ibus"));
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_IM_MODULE");
    char *plain[] = {prog, carrier};
    QCOMPARE(PluginEnvironment::current(2, plain).platform, QString());
    qputenv("QT_QPA_PLATFORM", platform);
}

// main() started the preload before the application object, as on a display; by now the image
// plugin files it names are loaded, and Qt's image formats work as ever.
void PluginPreloadTest::pluginsLoadedBeforeTheApplicationWork()
{
#ifndef Q_OS_LINUX
    QSKIP("the plugins are loaded early on Linux only");
#else
    // The preload has to be over before the lookups below, which ask what is loaded at that
    // moment.
    finishPluginPreload();
    PluginEnvironment environment;
    // Must stay the same as in main(): with another platform the list could name plugins that
    // main() never asked for, and the lookup would fail on them.
    environment.platform = QStringLiteral("wayland"); // the image plugins only, as in main()
    const QStringList files = pluginsToPreload(QLibraryInfo::path(QLibraryInfo::PluginsPath),
                                               QCoreApplication::applicationDirPath(), environment);
    if (files.isEmpty())
        QSKIP("Qt's plugin folder has no image plugins here");
    for (const QString &file : files) {
        // RTLD_NOLOAD makes this a question and not a load: the handle is null unless the file is
        // already in the process.
        void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD);
        QVERIFY2(handle, qPrintable(file));
        dlclose(handle); // drops only the reference RTLD_NOLOAD took
    }
    QImage image(9, 7, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 60));
    QByteArray jpeg;
    QBuffer out(&jpeg);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(QImageWriter(&out, "jpeg").write(image));
    QBuffer in(&jpeg);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Given no format, so that recognising the data is part of the test.
    QImageReader reader(&in);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // Only the size is compared, because JPEG does not keep the pixels exactly.
    QCOMPARE(reader.read().size(), image.size());
    QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
#endif
}

// The preload starts before QGuiApplication exists, since the application loads plugins of its own
// while it is set up. The environment is filled in by hand and not read from the arguments, so the
// offscreen platform of the test run does not empty the list.
int main(int argc, char **argv)
{
    // The image plugins only (not the X11 ones): the test itself runs on the offscreen platform.
    PluginEnvironment environment;
    environment.platform = QStringLiteral("wayland");
    startPluginPreload(QString(), environment);
    QGuiApplication app(argc, argv);
    PluginPreloadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pluginpreload.moc"
