// One background frame's decode in the window's BgFrameDecoder against libjpeg-turbo's djpeg,
// on the same frames, in one run. Usage:
//   bg_decode <frames.rcc> <frame folder> <count> <rounds> <djpeg> <djpeg_timer.so> <work> <w> <h>
//
// The decoder reads the frames from the registered resource (in memory, as in the window) and
// is called directly, as its thread calls it; djpeg reads the same bytes from the folder's
// files (in the page cache) and writes its PPM to /dev/null. Figures, per frame:
//   - the decoder back to back over all frames (as on its own thread, caches warm);
//   - then, frame by frame interleaved: the decoder, djpeg on the frame, djpeg on a 16x16 JPEG.
//     djpeg is timed twice: its decode inside its process (djpeg_timer.so, preloaded, prints it:
//     start-up excluded), and the whole process from spawn to exit, from which the median of
//     the 16x16 runs (start-up and a trivial decode) is subtracted.
// The first interleaved frame is not counted (first touch of plugins, libraries and caches).
#include "media/BgFrameDecoder.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QResource>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct DjpegRun
{
    double processMs = -1; // spawn to exit
    double decodeMs = -1;  // as djpeg_timer.so saw it
};

class Djpeg
{
public:
    Djpeg(std::string djpeg, const std::string &timer, std::string errFile)
        : m_djpeg(std::move(djpeg))
        , m_errFile(std::move(errFile))
    {
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
                m_env.emplace_back(*e);
        m_env.push_back("LD_PRELOAD=" + timer);
        for (std::string &e : m_env)
            m_envp.push_back(e.data());
        m_envp.push_back(nullptr);
    }

    DjpegRun run(const std::string &file)
    {
        std::vector<std::string> args{m_djpeg, "-outfile", "/dev/null", file};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, m_errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        DjpegRun result;
        const double start = nowMs();
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, m_djpeg.c_str(), &actions, nullptr, argv.data(), m_envp.data());
        int status = 0;
        if (spawned == 0)
            waitpid(pid, &status, 0);
        const double ms = nowMs() - start;
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return result;
        result.processMs = ms;
        if (FILE *err = std::fopen(m_errFile.c_str(), "r")) {
            double decode = -1;
            if (std::fscanf(err, "djpeg-decode-ms %lf", &decode) == 1)
                result.decodeMs = decode;
            std::fclose(err);
        }
        return result;
    }

private:
    std::string m_djpeg;
    std::string m_errFile;
    std::vector<std::string> m_env;
    std::vector<char *> m_envp;
};

struct Stats
{
    double median, min, p90;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t p90 = std::min(v.size() - 1, (v.size() * 9 + 9) / 10 - 1);
    return {v[v.size() / 2], v.front(), v[p90]};
}

void print(const char *name, const Stats &s)
{
    std::printf("  %-46s %8.3f %8.3f %8.3f\n", name, s.median, s.min, s.p90);
}

QString framePath(int f)
{
    return QStringLiteral(":/Assets/Image/background/frame_%1.jpg").arg(f, 3, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 10) {
        std::fprintf(stderr,
                     "usage: bg_decode <frames.rcc> <frame folder> <count> <rounds> <djpeg> "
                     "<djpeg_timer.so> <work> <w> <h>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const int rounds = std::atoi(argv[4]);
    const std::string work = argv[7];
    const QSize target(std::atoi(argv[8]), std::atoi(argv[9]));
    if (!QResource::registerResource(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "bg_decode: cannot register %s\n", argv[1]);
        return 1;
    }
    const std::string tiny = work + "/tiny.jpg";
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    if (!QImageWriter(QString::fromStdString(tiny), "jpeg").write(small)) {
        std::fprintf(stderr, "bg_decode: cannot write %s\n", tiny.c_str());
        return 1;
    }
    Djpeg djpeg(argv[5], argv[6], work + "/djpeg.err");

    BgFrameDecoder decoder;
    QImage last;
    QObject::connect(&decoder, &BgFrameDecoder::decoded, &decoder,
                     [&last](const QImage &image, int) { last = image; });
    auto decode = [&](int f) -> double {
        const double start = nowMs();
        decoder.decode(framePath(f), f, target);
        const double ms = nowMs() - start;
        if (last.size() != target) {
            std::fprintf(stderr, "bg_decode: %s decoded to %dx%d, not %dx%d\n",
                         qPrintable(framePath(f)), last.width(), last.height(), target.width(),
                         target.height());
            std::exit(1);
        }
        last = QImage();
        return ms;
    };

    std::vector<double> warmMs;
    decode(1);
    for (int round = 0; round < rounds; ++round)
        for (int f = 1; f <= count; ++f)
            warmMs.push_back(decode(f));

    std::vector<double> qtMs, djpegDecodeMs, djpegProcessMs, tinyProcessMs;
    for (int round = 0; round < rounds; ++round) {
        for (int f = 1; f <= count; ++f) {
            const double ms = decode(f);
            const QString name = QStringLiteral("frame_%1.jpg").arg(f, 3, 10, QLatin1Char('0'));
            const DjpegRun d = djpeg.run((folder + QLatin1Char('/') + name).toStdString());
            const DjpegRun t = djpeg.run(tiny);
            if (d.processMs < 0 || t.processMs < 0 || d.decodeMs < 0) {
                std::fprintf(stderr, "bg_decode: djpeg failed on %s (or printed no time)\n",
                             qPrintable(name));
                return 1;
            }
            if (round == 0 && f == 1)
                continue;
            qtMs.push_back(ms);
            djpegDecodeMs.push_back(d.decodeMs);
            djpegProcessMs.push_back(d.processMs);
            tinyProcessMs.push_back(t.processMs);
        }
    }
    const Stats startup = stats(tinyProcessMs);
    std::vector<double> netMs;
    for (double d : djpegProcessMs)
        netMs.push_back(d - startup.median);

    std::printf("%d frames x %d rounds, decoded to %dx%d, ms per frame:\n", count, rounds,
                target.width(), target.height());
    std::printf("  %-46s %8s %8s %8s\n", "", "median", "min", "p90");
    print("BgFrameDecoder::decode, back to back", stats(warmMs));
    print("BgFrameDecoder::decode, interleaved", stats(qtMs));
    print("djpeg decode inside its process (interleaved)", stats(djpegDecodeMs));
    print("djpeg whole process", stats(djpegProcessMs));
    print("djpeg whole process on 16x16 (start-up)", startup);
    print("djpeg whole process minus start-up median", stats(netMs));
    const double ratio = stats(qtMs).median / stats(djpegDecodeMs).median;
    const double ratioNet = stats(qtMs).median / stats(netMs).median;
    std::printf(
        "  ratio decoder / djpeg (medians, interleaved): %.2fx against its in-process decode, "
        "%.2fx against process minus start-up (goal <= 1.3x: %s)\n",
        ratio, ratioNet, std::max(ratio, ratioNet) <= 1.3 ? "met" : "missed");
    return 0;
}
