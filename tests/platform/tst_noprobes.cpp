// The shipped window carries none of the benchmarks' timing probes: asked for them through the
// environment it prints no figure and does not quit by itself. A window built with the probe
// shows, under the same conditions, that a probe which is there is seen and how soon.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs program with the given variables set for at most waitMs, then ends it.
Run runFor(const QString &program, const QStringList &variables, int waitMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, QStringList());
    Run run;
    if (!process.waitForStarted(30000))
        return run;
    run.finished = process.waitForFinished(waitMs);
    if (run.finished) {
        run.exitCode = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished(30000);
    }
    run.output = process.readAll();
    return run;
}
} // namespace

class NoProbesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedWindowIgnoresProbeVariables_data();
    void shippedWindowIgnoresProbeVariables();

private:
    int m_waitMs = 0;
};

void NoProbesTest::initTestCase()
{
    QElapsedTimer clock;
    clock.start();
    const Run probed = runFor(QStringLiteral(NYXOR_PROBE_WINDOW),
                              {QStringLiteral("NYXOR_FIRST_PAINT_PROBE=1")}, 60000);
    const qint64 tookMs = clock.elapsed();
    QVERIFY2(probed.finished, probed.output.constData());
    QCOMPARE(probed.exitCode, 0);
    QVERIFY2(probed.output.contains("first-paint-ms "), probed.output.constData());
    // Long enough for the window to have painted several times over, as the probe would have
    // ended it by then.
    m_waitMs = int(qMax<qint64>(3000, 5 * tookMs));
}

void NoProbesTest::shippedWindowIgnoresProbeVariables_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::newRow("first paint, with marks and threads") << QStringList{
        QStringLiteral("NYXOR_FIRST_PAINT_PROBE=1"), QStringLiteral("NYXOR_FIRST_PAINT_MARKS=1"),
        QStringLiteral("NYXOR_FIRST_PAINT_THREADS=1")};
    QTest::newRow("background frames") << QStringList{QStringLiteral("NYXOR_BG_FRAME_PROBE=0.2")};
}

void NoProbesTest::shippedWindowIgnoresProbeVariables()
{
    QFETCH(QStringList, variables);
    const Run run = runFor(QStringLiteral(NYXOR_EXE), variables, m_waitMs);
    QVERIFY2(!run.finished, run.output.constData());
    QVERIFY2(!run.output.contains("first-paint"), run.output.constData());
    QVERIFY2(!run.output.contains("bg-probe"), run.output.constData());
}

QTEST_GUILESS_MAIN(NoProbesTest)
#include "tst_noprobes.moc"
