#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Shared plumbing of the nyxpack commands: parsing with the usual exit codes, messages,
// configuration loading.
namespace cli {

enum Exit
{
    Ok = 0,
    Failed = 1,
    Usage = 2
};

// A command's parser with --help; parse() returns -1 to go on, or the exit code to return.
class Command
{
public:
    Command(const QString &name, const QString &summary, const QString &usage);
    QCommandLineParser &parser() { return m_parser; }
    int parse(const QStringList &arguments, int positionals);
    QStringList positional() const { return m_parser.positionalArguments(); }
    QString value(const QString &option) const { return m_parser.value(option); }
    bool isSet(const QString &option) const { return m_parser.isSet(option); }
    // Reports bad usage and returns Usage.
    int usageError(const QString &message) const;
    // Requires every named option to be given.
    int requireOptions(const QStringList &options) const;

private:
    QString m_name;
    QString m_usage;
    QCommandLineParser m_parser;
};

void out(const QString &text);
void err(const QString &text);
int fail(const QString &message);

// Loads a configuration given as JSON or sealed (NYX2) into the process-wide store.
bool loadConfig(const QString &path, QString *error);
// Adds the --config option that every game-side command takes.
void addConfigOption(QCommandLineParser &parser);

} // namespace cli

int sealCommand(const QStringList &args);
int unsealCommand(const QStringList &args);
int assetsCommand(const QStringList &args);
int packCommand(const QStringList &args);
int listCommand(const QStringList &args);
int installCommand(const QStringList &args);
int uninstallCommand(const QStringList &args);
int verifyCommand(const QStringList &args);
int checkCommand(const QStringList &args);
