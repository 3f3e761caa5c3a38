// Steam's library list, libraryfolders.vdf, read in both layouts: Windows (drive-letter
// folders with doubled backslashes) and POSIX (absolute folders as written), today's and the
// older one; and the same bytes as the game's app manifest (appmanifest_*.acf).
//
// Every line goes through the line reader and the path builder, and the whole file through
// the list reader and the library search, which only looks at the file system. "@LIB@" in the
// input stands for a library in the sandbox that holds the game, so the search can also
// succeed.

#include "FuzzSupport.h"

#include "game/SteamAppState.h"
#include "game/SteamLibrary.h"

#include <QDir>
#include <QList>

namespace {

struct Fixture
{
    fuzz::Sandbox box;
    QString steam;   // the Steam folder handed to the search
    QString library; // a library that holds the game
};

const Fixture &fixture()
{
    static const Fixture f = [] {
        Fixture made;
        made.steam = made.box.path(QStringLiteral("steam"));
        made.library = made.box.path(QStringLiteral("library"));
        fuzz::writeFile(made.library + QStringLiteral("/steamapps/common/TheGame/Game.exe"), "MZ");
        QDir().mkpath(made.library + QStringLiteral("/steamapps/common/TheGame/Data"));
        return made;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fixture &f = fixture();
    QByteArray input = fuzz::bytes(data, size);
    input.replace("@LIB@", f.library.toUtf8());

    for (const QByteArray &raw : input.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        for (const bool windowsForm : {true, false}) {
            const QString library = steamLibraryPathFromLine(line, windowsForm);
            if (library.isEmpty())
                continue;
            if (windowsForm)
                FUZZ_CHECK(library.size() >= 3 && library.at(0).isLetter() &&
                               library.at(1) == QLatin1Char(':'),
                           QStringLiteral("not a drive-letter folder: ") + library);
            else
                FUZZ_CHECK(library.startsWith(QLatin1Char('/')),
                           QStringLiteral("not an absolute folder: ") + library);
            const SteamGamePaths paths =
                steamGamePaths(library, QStringLiteral("TheGame"), QStringLiteral("Game.exe"),
                               QStringLiteral("Data"), windowsForm);
            FUZZ_CHECK(!paths.exePath.isEmpty() && !paths.dataPath.isEmpty(),
                       QStringLiteral("empty game paths for ") + library);
        }
    }

    // The Windows search appends "\steamapps\libraryfolders.vdf" as written, which on this
    // system is one file name beside the Steam folder.
    fuzz::writeFile(f.steam + QStringLiteral("/steamapps/libraryfolders.vdf"), input);
    fuzz::writeFile(f.steam + QStringLiteral("\\steamapps\\libraryfolders.vdf"), input);
    for (const bool windowsForm : {true, false}) {
        const std::optional<SteamGame> found =
            findGameInLibraries({f.steam}, QStringLiteral("TheGame"), QStringLiteral("Game.exe"),
                                QStringLiteral("Data"), windowsForm);
        if (found)
            FUZZ_CHECK(
                found->exePath.endsWith(QStringLiteral("/steamapps/common/TheGame/Game.exe")),
                QStringLiteral("found something else: ") + found->exePath);
    }

    // The same bytes as the game's app manifest: read only when whole, and only for its folder.
    const QString manifest = f.library + QStringLiteral("/steamapps/appmanifest_1.acf");
    fuzz::writeFile(manifest, input);
    const SteamAppState state =
        steamAppStateOf(f.library + QStringLiteral("/steamapps/common/TheGame"));
    if (state.found)
        FUZZ_CHECK(state.manifestPath == manifest,
                   QStringLiteral("read another manifest: ") + state.manifestPath);
    return 0;
}
