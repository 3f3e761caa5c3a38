/*
 * Wraps QCommandLineParser for the nyxpack commands, prints their messages and loads the
 * configuration. A command declares its options and positionals first and then calls parse(); a
 * result of 0 or more is an exit code to return at once. Text reaches the terminal through out()
 * and err(), and fail() pairs a message with the exit code Failed. loadConfig() fills the one
 * ConfigStore instance, so settings are to be read from the store only after it has returned true.
 */
#include "Cli.h"
#include "ReleaseRules.h"

#include "config/ConfigStore.h"
#include "config/SealedFile.h"
#include "platform/Terminal.h"

#include <cstdio>

namespace cli {

Command::Command(const QString &name, const QString &summary, const QString &usage)
    : m_name(name)
    , m_usage(usage)
{
    m_parser.setApplicationDescription(summary);
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Show this help.")));
}

void Command::addOption(const QStringList &names, const QString &help, const QString &valueName)
{
    m_parser.addOption(QCommandLineOption(names, help, valueName));
}

void Command::addConfigOption()
{
    addOption(QStringLiteral("config"),
              QStringLiteral("Configuration as JSON or sealed (NYX2): package key, EnableBackup, "
                             "manifest and backup locations."),
              QStringLiteral("CFG"));
}

void Command::addGameDirOption()
{
    addOption(QStringLiteral("game-dir"), QStringLiteral("The game folder."),
              QStringLiteral("DIR"));
}

void Command::addPositional(const QString &name, const QString &help)
{
    m_parser.addPositionalArgument(name, help);
    ++m_positionals;
}

int Command::parse(const QStringList &arguments, const QStringList &required)
{
    // QCommandLineParser::parse() reports a problem instead of ending the process as process()
    // would, so the exit code stays with the caller.
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    // Answered before the checks below, so "nyxpack pack --help" works without a folder or
    // --config.
    if (m_parser.isSet(QStringLiteral("help"))) {
        QString help = m_parser.helpText();
        // The first line names the command as it is typed.
        const qsizetype eol = help.indexOf(QLatin1Char('\n'));
        // mid(eol) keeps the line break, so only Qt's own first line is replaced.
        help =
            QStringLiteral("Usage: nyxpack ") + m_name + QLatin1Char(' ') + m_usage + help.mid(eol);
        out(help);
        return Ok;
    }
    if (m_parser.positionalArguments().size() != m_positionals)
        return usageError(QStringLiteral("expected %1 argument(s), got %2")
                              .arg(m_positionals)
                              .arg(m_parser.positionalArguments().size()));
    for (const QString &option : required) {
        // An option given with an empty value, as in --config "", counts as missing.
        if (!m_parser.isSet(option) || m_parser.value(option).isEmpty())
            return usageError(QStringLiteral("--%1 is required").arg(option));
    }
    return -1;
}

int Command::usageError(const QString &message) const
{
    err(QStringLiteral("nyxpack %1: %2\nUsage: nyxpack %1 %3\nTry 'nyxpack %1 --help'.")
            .arg(m_name, message, m_usage));
    return Usage;
}

void out(const QString &text)
{
    writeTerminalText(stdout, text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
}

void err(const QString &text)
{
    writeTerminalText(stderr, text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
}

int fail(const QString &message)
{
    err(message);
    return Failed;
}

bool loadConfig(const QString &path, QString *error)
{
    QByteArray bytes;
    if (!readWholeFile(path, bytes)) {
        *error = QStringLiteral("cannot read the configuration %1").arg(path);
        return false;
    }
    // Remembered now, because the error message below still needs to know it once the bytes are
    // unsealed.
    const bool sealed = bytes.startsWith(SealedMagic::Config);
    if (sealed)
        unsealInPlace(bytes, SealedMagic::Config);
    if (ConfigStore::instance().load(bytes))
        return true;
    // A sealed file that unseals to something unlike JSON points to the key; any other failure is
    // described as a problem of the document.
    if (sealed && looksLikeOtherKey(bytes, SealedMagic::Config))
        *error = QStringLiteral("the configuration %1 starts with NYX2, but %2")
                     .arg(path, sealedPayloadProblem(bytes, SealedMagic::Config));
    else
        *error = QStringLiteral("the configuration %1 cannot be read: %2")
                     .arg(path, configDocumentProblem(bytes));
    return false;
}

} // namespace cli
