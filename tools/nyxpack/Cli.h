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

// A command's parser with --help and the options the commands share; parse() returns -1 to go
// on, or the exit code to return.
class Command
{
public:
    Command(const QString &name, const QString &summary, const QString &usage);
    // An option; with a value name it takes a value.
    void addOption(const QStringList &names, const QString &help,
                   const QString &valueName = QString());
    void addOption(const QString &name, const QString &help, const QString &valueName = QString())
    {
        addOption(QStringList{name}, help, valueName);
    }
    // --config CFG, as every game-side command takes it.
    void addConfigOption();
    // --game-dir DIR, for the commands that work on an installed game.
    void addGameDirOption();
    // An argument the command requires; parse() wants exactly as many as were added.
    void addPositional(const QString &name, const QString &help);
    // Parses, answers --help, then checks the arguments and that each option of `required` is
    // given with a value, in that order.
    int parse(const QStringList &arguments, const QStringList &required = QStringList());
    QStringList positional() const { return m_parser.positionalArguments(); }
    QString value(const QString &option) const { return m_parser.value(option); }
    bool isSet(const QString &option) const { return m_parser.isSet(option); }
    // Reports bad usage and returns Usage.
    int usageError(const QString &message) const;

private:
    QString m_name;
    QString m_usage;
    QCommandLineParser m_parser;
    int m_positionals = 0;
};

void out(const QString &text);
void err(const QString &text);
int fail(const QString &message);

// Loads a configuration given as JSON or sealed (NYX2) into the process-wide store.
bool loadConfig(const QString &path, QString *error);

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
