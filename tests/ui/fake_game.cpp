// Stands in for a game started by the window: appends one line, the folder it was started in,
// to the file named by NYXOR_FAKE_GAME_LOG.

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main()
{
    const char *log = std::getenv("NYXOR_FAKE_GAME_LOG");
    if (!log || !*log)
        return 2;
    std::ofstream out(log, std::ios::app);
    out << std::filesystem::current_path().generic_string() << '\n';
    return out ? 0 : 1;
}
