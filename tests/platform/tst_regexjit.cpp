// Short-lived threads that match regular expressions while others allocate, as the window's
// start-up workers do (Qt matches patterns itself when it lists plugins). Built with MinGW and
// Qt's regular-expression JIT on, this crashed (or hung at exit) in every run.

#include "platform/RegexJit.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <future>
#include <vector>

class TestRegexJit : public QObject
{
    Q_OBJECT

private slots:
    void switchedOffBeforeMain()
    {
        if (!regexJitUnsafeOnThisPlatform())
            QSKIP("Qt's regular-expression JIT is safe on this platform");
        QCOMPARE(qgetenv("QT_ENABLE_REGEXP_JIT"), QByteArray("0"));
    }

    void matchingThreadsEndUnderLoad()
    {
        std::atomic<bool> stop{false};
        std::vector<std::future<void>> allocators;
        for (int i = 0; i < 3; ++i) {
            allocators.push_back(std::async(std::launch::async, [&stop] {
                while (!stop) {
                    std::vector<QByteArray> blocks;
                    for (int k = 0; k < 64; ++k)
                        blocks.emplace_back(16 + 8 * k, char(0xff));
                }
            }));
        }
        static const QRegularExpression pattern(QStringLiteral(R"(url\(\s*([^)]*)\))"));
        int matched = 0;
        for (int i = 0; i < 300; ++i) {
            std::future<bool> worker = std::async(std::launch::async, [] {
                return pattern.match(QStringLiteral("border-image: url(:/Rim.png);")).hasMatch();
            });
            matched += worker.get() ? 1 : 0;
        }
        stop = true;
        allocators.clear();
        QCOMPARE(matched, 300);
    }
};

QTEST_GUILESS_MAIN(TestRegexJit)
#include "tst_regexjit.moc"
