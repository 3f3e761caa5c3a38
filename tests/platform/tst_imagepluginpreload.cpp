// The early loading of Qt's image plugins: which files, when none, and that Qt works with them.

#include "TestDir.h"
#include "platform/ImagePluginPreload.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

class ImagePluginPreloadTest : public QObject
{
    Q_OBJECT

private slots:
    void filesToLoad_data();
    void filesToLoad();
    void pluginsLoadedBeforeTheApplicationWork();
    void platformFromArgumentsOrEnvironment();
};

// An empty expected list means that nothing is to be loaded early: a plugin path, a qt.conf, or a
// platform without a display each lead there on their own.
void ImagePluginPreloadTest::filesToLoad_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<bool>("qtConf");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("expected");
    // In name order, although filesToLoad() creates the JPEG file first; the comparison is of
    // whole lists, so order counts.
    const QStringList plugins{QStringLiteral("libqgif.so"), QStringLiteral("libqjpeg.so")};
    QTest::newRow("Qt's own folder") << QString() << false << QString() << plugins;
    QTest::newRow("xcb") << QString() << false << QStringLiteral("xcb") << plugins;
    QTest::newRow("plugin path in the environment")
        << QStringLiteral("/opt/plugins") << false << QString() << QStringList();
    QTest::newRow("qt.conf next to the executable") << QString() << true << QString() << QStringList();
    QTest::newRow("offscreen") << QString() << false << QStringLiteral("offscreen") << QStringList();
    // The part after the colon holds options for the platform, so this row must end as plain
    // "offscreen" does.
    QTest::newRow("offscreen with options")
        << QString() << false << QStringLiteral("offscreen:size=800x600") << QStringList();
    QTest::newRow("minimal") << QString() << false << QStringLiteral("minimal") << QStringList();
}

void ImagePluginPreloadTest::filesToLoad()
{
    QFETCH(QString, env);
    QFETCH(bool, qtConf);
    QFETCH(QString, platform);
    QFETCH(QStringList, expected);
    TestDir dir;
    const QString plugins = dir.createDir(QStringLiteral("plugins/imageformats"));
    // The last two are there to be passed over: neither name ends in .so, though one contains it.
    for (const char *name : {"libqjpeg.so", "libqgif.so", "README", "libqsvg.so.debug"}) {
        QFile file(plugins + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder with a library's name, which must not be taken for a plugin file.
    dir.createDir(QStringLiteral("plugins/imageformats/sub.so"));
    const QString exe = dir.createDir(QStringLiteral("bin"));
    if (qtConf) {
        // Left empty: that the file exists is enough to stop the preload.
        QFile conf(exe + QStringLiteral("/qt.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
    }
    QStringList names;
    for (const QString &file :
         imagePluginsToPreload(dir.filePath(QStringLiteral("plugins")), exe, env, platform))
        names.append(QFileInfo(file).fileName());
    // Only file names are compared, as the folder in front of them is a temporary one.
    QCOMPARE(names, expected);
    // No plugin folder at all.
    QVERIFY(imagePluginsToPreload(dir.filePath(QStringLiteral("none")), exe, QString(), QString())
                .isEmpty());
}

// main() started the preload before the application object; by now every plugin file of Qt's
// folder is loaded, and Qt's image formats work as ever.
void ImagePluginPreloadTest::pluginsLoadedBeforeTheApplicationWork()
{
#ifndef Q_OS_LINUX
    QSKIP("the plugins are loaded early on Linux only");
#else
    // Called before the loaded files are looked up, so that the lookup does not run against a
    // preload still under way.
    finishImagePluginPreload();
    // The platform is given as "xcb", the same as in main(). With "offscreen", on which the test
    // really runs, the list would be empty and nothing would be checked.
    const QStringList files = imagePluginsToPreload(QLibraryInfo::path(QLibraryInfo::PluginsPath),
                                                    QCoreApplication::applicationDirPath(),
                                                    qEnvironmentVariable("QT_PLUGIN_PATH"),
                                                    QStringLiteral("xcb"));
    if (files.isEmpty())
        QSKIP("Qt's plugin folder has no image plugins here");
    for (const QString &file : files) {
        // With RTLD_NOLOAD dlopen() loads nothing: it returns a handle only if the library is
        // already in the process, and null otherwise.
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
    // No format is passed, so the reader has to find it from the data through the plugins.
    QImageReader reader(&in);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // JPEG is lossy, so the size is compared and not the pixels.
    QCOMPARE(reader.read().size(), image.size());
    QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
#endif
}

void ImagePluginPreloadTest::platformFromArgumentsOrEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Arrays rather than literals, because argv is made of pointers to writable char.
    char prog[] = "nyxor", flag[] = "-platform", value[] = "xcb", carrier[] = "game.exe";
    char *withFlag[] = {prog, flag, value, carrier};
    QCOMPARE(requestedPlatform(4, withFlag), QStringLiteral("xcb"));
    // The flag comes last and has no value after it, so the answer falls back to the environment
    // variable.
    char *flagLast[] = {prog, carrier, flag};
    QCOMPARE(requestedPlatform(3, flagLast), QStringLiteral("offscreen"));
    qunsetenv("QT_QPA_PLATFORM");
    char *plain[] = {prog, carrier};
    QCOMPARE(requestedPlatform(2, plain), QString());
    // Puts back the platform the tests run on, after the case with neither flag nor variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

int main(int argc, char **argv)
{
    // As on a display; the test itself runs on the offscreen platform.
    startImagePluginPreload(QString(), QStringLiteral("xcb"));
    // Created only after the preload has been started: the application object loads plugins
    // itself, and the test is about loading them ahead of it.
    QGuiApplication app(argc, argv);
    ImagePluginPreloadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imagepluginpreload.moc"
