#include "Cli.h"
#include "FolderListing.h"
#include "ReleaseRules.h"

#include "config/ConfigStore.h"
#include "config/ResourceLayout.h"
#include "config/SealedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int sealTo(const QByteArray &payload, const char *magic, const QString &out)
{
    QString error;
    if (!writeFileAtomically(out, sealBytes(payload, magic), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);
    return cli::Ok;
}

// The resource compiler: as given, else Qt's own beside its libraries, else on PATH (where
// Windows also tries the suffixes of PATHEXT).
QString findRcc(const QString &given)
{
    if (!given.isEmpty())
        return given;
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("rcc.exe");
#else
    const QString name = QStringLiteral("rcc");
#endif
    for (const QLibraryInfo::LibraryPath where :
         {QLibraryInfo::LibraryExecutablesPath, QLibraryInfo::BinariesPath}) {
        const QString beside = QLibraryInfo::path(where) + QLatin1Char('/') + name;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStandardPaths::findExecutable(QStringLiteral("rcc"));
}

QString xmlEscaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

} // namespace

int sealCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("seal"),
                         QStringLiteral("Seal IN as OUT: the magic, then IN encrypted with the "
                                        "build's sealed-file key."),
                         QStringLiteral("--magic NYX1|NYX2 IN OUT"));
    command.addOption(QStringLiteral("magic"),
                      QStringLiteral("NYX1 for an asset bundle (Resource.nyx), NYX2 for a "
                                     "configuration (config.nyx)."),
                      QStringLiteral("MAGIC"));
    command.addPositional(QStringLiteral("IN"), QStringLiteral("Plain file."));
    command.addPositional(QStringLiteral("OUT"), QStringLiteral("Sealed file."));
    if (const int rc = command.parse(args, {QStringLiteral("magic")}); rc >= 0)
        return rc;
    const QString magic = command.value(QStringLiteral("magic"));
    if (magic != QLatin1String(SealedMagic::Assets) && magic != QLatin1String(SealedMagic::Config))
        return command.usageError(
            QStringLiteral("--magic must be NYX1 or NYX2, not '%1'").arg(magic));
    QByteArray payload;
    if (!readWholeFile(command.positional().at(0), payload))
        return cli::fail(QStringLiteral("nyxpack: cannot read %1").arg(command.positional().at(0)));
    // Sealed, a configuration the window cannot read stops it with no word of where. Any
    // bytes may be sealed (the formats' own tests do), so this warns and goes on.
    if (magic == QLatin1String(SealedMagic::Config)) {
        if (const QString problem = configDocumentProblem(payload); !problem.isEmpty())
            cli::err(QStringLiteral("nyxpack seal: warning: %1 is no configuration the window "
                                    "can read (%2); sealed as it is")
                         .arg(command.positional().at(0), problem));
    }
    return sealTo(payload,
                  magic == QLatin1String(SealedMagic::Assets) ? SealedMagic::Assets
                                                              : SealedMagic::Config,
                  command.positional().at(1));
}

int unsealCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("unseal"),
                         QStringLiteral("Check that IN is sealed (NYX1 or NYX2) and write its "
                                        "decrypted payload to OUT."),
                         QStringLiteral("IN OUT"));
    command.addPositional(QStringLiteral("IN"), QStringLiteral("Sealed file."));
    command.addPositional(QStringLiteral("OUT"), QStringLiteral("Plain file."));
    if (const int rc = command.parse(args); rc >= 0)
        return rc;
    const QString in = command.positional().at(0);
    QByteArray bytes;
    if (!readWholeFile(in, bytes))
        return cli::fail(QStringLiteral("nyxpack: cannot read %1").arg(in));
    const char *magic =
        bytes.startsWith(SealedMagic::Assets) ? SealedMagic::Assets : SealedMagic::Config;
    if (!unsealInPlace(bytes, magic))
        return cli::fail(
            QStringLiteral(
                "nyxpack: %1 is not a sealed file (it starts with neither NYX1 nor NYX2)")
                .arg(in));
    // The container has no check of its own: a wrong key gives garbage, said here rather
    // than found later by whoever reads OUT.
    if (const QString problem = sealedPayloadProblem(bytes, magic); !problem.isEmpty())
        cli::err(QStringLiteral("nyxpack unseal: warning: %1 starts with %2, but %3")
                     .arg(in, QLatin1String(magic), problem));
    QString error;
    if (!writeFileAtomically(command.positional().at(1), bytes, &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);
    return cli::Ok;
}

int assetsCommand(const QStringList &args)
{
    cli::Command command(
        QStringLiteral("assets"),
        QStringLiteral("Bundle every file under DIR as a binary Qt resource (files reachable as "
                       "\":/<path relative to DIR>\") and seal it as NYX1 into OUT."),
        QStringLiteral("DIR OUT [--rcc PATH] [--no-compress]"));
    command.addOption(QStringLiteral("rcc"), QStringLiteral("The Qt resource compiler to use."),
                      QStringLiteral("PATH"));
    command.addOption(
        QStringLiteral("no-compress"),
        QStringLiteral(
            "Store files uncompressed (faster start-up for already compressed images)."));
    command.addPositional(QStringLiteral("DIR"), QStringLiteral("Skin folder."));
    command.addPositional(QStringLiteral("OUT"), QStringLiteral("Resource.nyx"));
    if (const int rc = command.parse(args); rc >= 0)
        return rc;
    const QString dir = QFileInfo(command.positional().at(0)).absoluteFilePath();
    if (!QFileInfo(dir).isDir())
        return cli::fail(QStringLiteral("nyxpack: %1 is not a folder").arg(dir));
    const QString rcc = findRcc(command.value(QStringLiteral("rcc")));
    if (rcc.isEmpty())
        return cli::fail(QStringLiteral("nyxpack: the Qt resource compiler (rcc) was not found; "
                                        "give it with --rcc"));

    const std::vector<cli::ListedFile> files = cli::listFilesUnder(dir);

    // rcc is given only paths relative to its working folder, a temporary one beside OUT: the
    // rcc at hand may be a build host's tool, which reads no path of this program's own form
    // (a Windows drive path handed to a Linux rcc under Wine).
    const QString outPath = QFileInfo(command.positional().at(1)).absoluteFilePath();
    QTemporaryDir work(QFileInfo(outPath).absolutePath() + QStringLiteral("/.nyxpack-XXXXXX"));
    if (!work.isValid())
        return cli::fail(
            QStringLiteral("nyxpack: cannot create a temporary folder beside %1").arg(outPath));
    const QDir workDir(work.path());
    QString qrc = QStringLiteral("<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    // Each file is named in the bundle as a keyboard types its name (NFC): a Mac writes a
    // letter and its marks apart (NFD), a spelling no configuration typed elsewhere matches.
    QSet<QString> aliases;
    for (const cli::ListedFile &file : files) {
        const QString &rel = file.rel;
        const QString alias = rel.normalized(QString::NormalizationForm_C);
        if (aliases.contains(alias))
            return cli::fail(QStringLiteral("nyxpack: two files in %1 are named %2, their letters "
                                            "and marks written apart in one of them; keep one")
                                 .arg(dir, alias));
        aliases.insert(alias);
        qrc += QStringLiteral("  <file alias=\"%1\">%2</file>\n")
                   .arg(xmlEscaped(alias),
                        xmlEscaped(workDir.relativeFilePath(dir + QLatin1Char('/') + rel)));
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    QString error;
    const QString qrcName = QStringLiteral("assets.qrc");
    const QString rccName = QStringLiteral("assets.rcc");
    if (!writeFileAtomically(workDir.filePath(qrcName), qrc.toUtf8(), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);

    // zlib, never zstd: the bundle is made on one system for a window built on another, whose
    // Qt may read no zstd (the Windows one here reads none).
    QStringList rccArgs = {QStringLiteral("--binary"), QStringLiteral("--no-zstd"),
                           QStringLiteral("-o"), rccName};
    if (command.isSet(QStringLiteral("no-compress")))
        rccArgs << QStringLiteral("--no-compress");
    rccArgs << qrcName;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setWorkingDirectory(work.path());
    process.start(rcc, rccArgs);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return cli::fail(QStringLiteral("nyxpack: %1 failed").arg(rcc));
    QByteArray bundle;
    if (!readWholeFile(workDir.filePath(rccName), bundle))
        return cli::fail(QStringLiteral("nyxpack: %1 wrote no bundle").arg(rcc));
    // The background frames last, so the window can start before they are unsealed.
    const QByteArray arranged = arrangeResourceBundle(bundle);
    if (arranged.isEmpty())
        return cli::fail(
            QStringLiteral("nyxpack: %1 wrote a bundle this program cannot read").arg(rcc));
    bundle = arranged;
    const int rc = sealTo(bundle, SealedMagic::Assets, command.positional().at(1));
    if (rc == cli::Ok)
        cli::out(QStringLiteral("%1 files sealed into %2")
                     .arg(qsizetype(files.size()))
                     .arg(command.positional().at(1)));
    return rc;
}
