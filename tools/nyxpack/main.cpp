// nyxpack: the patch maker's tool. Seals skins, builds packages, and installs, uninstalls and
// verifies without the window, through the same core the window uses.

#include "Cli.h"

#include <QCoreApplication>

#include <map>

namespace {

// What run returns becomes the exit status of the process. The summary points at a string literal,
// so nothing has to free it.
struct CommandEntry
{
    int (*run)(const QStringList &);
    const char *summary;
};

// Built on the first call and shared afterwards. The map sorts by name, so the help lists assets
// first and verify last, whatever the order written here.
const std::map<QString, CommandEntry> &commands()
{
    static const std::map<QString, CommandEntry> table = {
        {QStringLiteral("seal"), {sealCommand, "seal a file: magic + RC4 with the build's key"}},
        {QStringLiteral("unseal"), {unsealCommand, "check the magic and decrypt a sealed file"}},
        {QStringLiteral("assets"), {assetsCommand, "bundle a folder as a sealed resource file"}},
        {QStringLiteral("pack"), {packCommand, "build a package from a folder of patch files"}},
        {QStringLiteral("list"), {listCommand, "decode and check every entry of a package"}},
        {QStringLiteral("install"), {installCommand, "install a package into a game folder"}},
        {QStringLiteral("uninstall"), {uninstallCommand, "put the game back from its manifest"}},
        {QStringLiteral("verify"), {verifyCommand, "compare installed files with the manifest"}},
        {QStringLiteral("check"), {checkCommand, "find the mistakes in a release folder"}},
    };
    return table;
}

// Names are padded to ten columns; "uninstall", the longest, has nine letters. A name of more than
// ten would push its summary out of line.
QString overview()
{
    QString text = QStringLiteral("Usage: nyxpack COMMAND [OPTIONS] ARGS...\n\nCommands:\n");
    for (const auto &[name, entry] : commands())
        text += QStringLiteral("  %1 %2\n").arg(name, -10).arg(QLatin1String(entry.summary));
    text += QStringLiteral("\nRun 'nyxpack COMMAND --help' for the arguments of a command.\n"
                           "Exit status: 0 success, 1 failed run, 2 bad usage.");
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before arguments() is read and before installCommand enters the event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nyxpack"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NYXOR_VERSION));

    QStringList args = QCoreApplication::arguments();
    // The first argument is the program itself, so fewer than two means no command. The help then
    // goes to stderr as bad usage, while asking for it prints to stdout with Ok.
    if (args.size() < 2) {
        cli::err(overview());
        return cli::Usage;
    }
    const QString name = args.at(1);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        cli::out(overview());
        return cli::Ok;
    }
    if (name == QLatin1String("--version")) {
        cli::out(QStringLiteral("nyxpack ") + QCoreApplication::applicationVersion());
        return cli::Ok;
    }
    // The match is exact, letter case included: "Install" is an unknown command.
    const auto it = commands().find(name);
    if (it == commands().end()) {
        cli::err(QStringLiteral("nyxpack: unknown command '%1'\n\n").arg(name) + overview());
        return cli::Usage;
    }
    // For example, "nyxpack verify --game-dir D" becomes "nyxpack --game-dir D", so the command's
    // name is not taken for a positional argument.
    args.removeAt(1); // the parser sees "nyxpack ARGS..."
    return it->second.run(args);
}
