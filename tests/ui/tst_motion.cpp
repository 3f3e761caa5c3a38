// The window's own frame behaviour: dragging by the top band, fade-in, clocks paused while
// minimised, and the farewell's erase / type / pause / fade sequence.

#include "UiFixture.h"
#include "platform/MciCommand.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QtTest>

#include <memory>

// The cases show a window, drive it with mouse events, state changes and close(), and read its
// timers and its opacity animation directly. Music commands are collected in m_commands through a
// sink, so the farewell's volume fade can be checked as text.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest calls this before each test function and also before each data row, so rows of one
    // table do not affect each other.
    void init();

    void dragStartsOnlyInTopBand_data();
    void dragStartsOnlyInTopBand();
    void dragFollowsWhileLeftHeld();
    void fadeInOnEveryShow();
    void minimiseStopsClocks();
    void farewellTimeline();
    void farewellWithoutText_data();
    void farewellWithoutText();
    void emptyTitleTypesAtOnce();
    void secondCloseClosesAtOnce();

private:
    std::unique_ptr<MainWindow> shown(const QByteArray &json);
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }
    // held is the state after the press, so it has to include the button itself.
    static void press(MainWindow &window, QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
    static void moveTo(MainWindow &window, QPoint global, Qt::MouseButtons held);

    // The music's commands from the close request on: the volume falls to 0, then stop, close.
    static void verifyMusicFade(const QStringList &commands, int fromVolume);

    TestDir m_dir;
    // Filled by the sink from initTestCase and emptied by init(), so it holds the commands of the
    // current case or row.
    QStringList m_commands;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(makeTinyBundle(m_dir, m_dir.filePath(QStringLiteral("Resource.nyx"))));
    QVERIFY(loadAssetBundle(m_dir.path()));
    // The sink captures this, so it must not outlive the test object. cleanupTestCase() replaces
    // it with an empty one.
    setMciCommandSink([this](const QString &command) { m_commands << command; });
}

void MainWindowTest::cleanupTestCase()
{
    setMciCommandSink({});
}

void MainWindowTest::init()
{
    // The farewell flag lives for the process; every case starts with a window never closed.
    MainWindow::farewellStarted = false;
    m_commands.clear();
}

// fromVolume is a percentage, while the commands count to 1000: 40 allows a first step of at most
// 400. The first value may be lower, because the fade can already have moved on. A failed check
// here ends just this helper and not the calling case, so callers put it last.
void MainWindowTest::verifyMusicFade(const QStringList &commands, int fromVolume)
{
    const QString prefix = QStringLiteral("setaudio BGM volume to ");
    QList<int> volumes;
    for (const QString &command : commands) {
        // Takes the number after the prefix: "setaudio BGM volume to 400" gives 400. Other
        // commands are passed over.
        if (command.startsWith(prefix))
            volumes << command.mid(prefix.size()).toInt();
    }
    // One value would be a jump and not a fade. The check also protects first() and last(), which
    // must not be called on an empty list.
    QVERIFY(volumes.size() >= 2);
    QVERIFY2(volumes.first() <= fromVolume * 10, qPrintable(QString::number(volumes.first())));
    // Equal neighbours are allowed, since two steps can round to the same value; a rise is not.
    for (int i = 1; i < volumes.size(); ++i)
        QVERIFY(volumes.at(i) <= volumes.at(i - 1));
    QCOMPARE(volumes.last(), 0);
    // Compares the very end of the list, so a command sent after the close would fail too.
    QCOMPARE(commands.mid(commands.size() - 2),
             QStringList({QStringLiteral("stop BGM"), QStringLiteral("close BGM")}));
}

// Gives null when the window does not appear in time. Callers check the result before using it.
std::unique_ptr<MainWindow> MainWindowTest::shown(const QByteArray &json)
{
    auto window = buildWindow(json);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void MainWindowTest::press(MainWindow &window, QPoint at, Qt::MouseButton button,
                           Qt::MouseButtons held)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), window.mapToGlobal(QPointF(at)),
                      button, held, Qt::NoModifier);
    // sendEvent() delivers the event before it returns, so the effect can be checked on the next
    // line. The event stays owned by this function and may live on the stack.
    QApplication::sendEvent(&window, &event);
}

// Takes a global position because the window moves under the pointer. The local one is worked out
// from where the window is at the moment of the call.
void MainWindowTest::moveTo(MainWindow &window, QPoint global, Qt::MouseButtons held)
{
    QMouseEvent event(QEvent::MouseMove, window.mapFromGlobal(QPointF(global)), QPointF(global),
                      Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

void MainWindowTest::dragStartsOnlyInTopBand_data()
{
    // Counted from the bottom() of the group's rectangle, which in Qt is its last row and not the
    // row after it. Hence 0 still drags and 1 does not.
    QTest::addColumn<int>("yBelowGroupBottom");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("drags");
    QTest::newRow("on the group's last row") << 0 << int(Qt::LeftButton) << true;
    QTest::newRow("band above the group") << -1000 << int(Qt::LeftButton) << true;
    QTest::newRow("one row below") << 1 << int(Qt::LeftButton) << false;
    QTest::newRow("label 5 px below") << 5 << int(Qt::LeftButton) << false;
    QTest::newRow("right button in the band") << 0 << int(Qt::RightButton) << false;
}

void MainWindowTest::dragStartsOnlyInTopBand()
{
    QFETCH(int, yBelowGroupBottom);
    QFETCH(int, button);
    QFETCH(bool, drags);
    auto window = shown("{}");
    QVERIFY(window);
    const int bottom = form(*window)->groupBox->geometry().bottom();
    // Clamped to the window's top edge: the row with -1000 ends up at y = 0, the uppermost row of
    // the band.
    const QPoint at(400, qMax(0, bottom + yBelowGroupBottom));
    const auto mouseButton = Qt::MouseButton(button);
    press(*window, at, mouseButton, mouseButton);
    QCOMPARE(window->dragging, drags);
    if (drags)
        QCOMPARE(window->dragOffset, window->mapToGlobal(at) - window->frameGeometry().topLeft());

    // Taken before the move. A drag has to shift the window by the same (30, 40) as the pointer,
    // and in the other rows the position must not change at all.
    const QPoint before = window->pos();
    moveTo(*window, window->mapToGlobal(at) + QPoint(30, 40), mouseButton);
    QCOMPARE(window->pos(), drags ? before + QPoint(30, 40) : before);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), window->mapToGlobal(QPointF(at)),
                        mouseButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
    QVERIFY(!window->dragging);
}

void MainWindowTest::dragFollowsWhileLeftHeld()
{
    auto window = shown("{}");
    QVERIFY(window);
    const QPoint at(300, 20);
    press(*window, at, Qt::LeftButton, Qt::LeftButton);
    const QPoint start = window->pos();
    // Kept as a global point from before any movement. Mapping the local point again later would
    // include the distance already dragged.
    const QPoint grab = window->mapToGlobal(at);

    // The right button joining in changes nothing while the left one is held.
    press(*window, at, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    moveTo(*window, grab + QPoint(-15, 25), Qt::LeftButton | Qt::RightButton);
    QCOMPARE(window->pos(), start + QPoint(-15, 25));

    // Moving without the left button (its release was lost) does not drag.
    moveTo(*window, grab + QPoint(100, 100), Qt::RightButton);
    // The window stays at the last place it was dragged to; it neither follows the pointer nor
    // jumps back.
    QCOMPARE(window->pos(), start + QPoint(-15, 25));
}

void MainWindowTest::fadeInOnEveryShow()
{
    // Uses buildWindow() and not shown(), because the state before the first show is part of what
    // is checked.
    auto window = buildWindow(R"({"general": {"enable_Video_AudioBGM": false}})");
    QCOMPARE(window->opacityAnimation->duration(), 500);
    QCOMPARE(window->opacityAnimation->state(), QAbstractAnimation::Stopped);
    QVERIFY(!window->firstShown);

    window->show();
    QVERIFY(window->firstShown);
    // Checked right after show() without running the event loop, so the animation has to be
    // started by the show itself.
    QCOMPARE(window->opacityAnimation->state(), QAbstractAnimation::Running);
    QCOMPARE(window->opacityAnimation->startValue(), QVariant(0.0));
    QCOMPARE(window->opacityAnimation->endValue(), QVariant(1.0));
    QTRY_COMPARE(window->opacityAnimation->state(), QAbstractAnimation::Stopped);

    window->hide();
    window->show();
    QCOMPARE(window->opacityAnimation->state(), QAbstractAnimation::Running);
    // Zero means the second fade starts from the beginning and does not go on from where the first
    // one ended.
    QCOMPARE(window->opacityAnimation->currentTime(), 0);
}

void MainWindowTest::minimiseStopsClocks()
{
    auto window = shown(R"({"general": {"enable_Video_AudioBGM": false}})");
    QVERIFY(window);
    // Stand-ins for the background clock and a typing animation in progress.
    window->frameTimer = new QTimer(window.get());
    // Deliberately not the 24 ms expected after restoring, so the interval check below proves that
    // the timer was started anew with its own value.
    window->frameTimer->start(100);
    window->directoryTimer->start(30);

    window->setWindowState(Qt::WindowMinimized);
    QVERIFY(!window->frameTimer->isActive());
    QVERIFY(!window->directoryTimer->isActive());

    window->setWindowState(Qt::WindowNoState);
    QVERIFY(window->frameTimer->isActive());
    QCOMPARE(window->frameTimer->interval(), 24);
    // Typing stays where minimising stopped it.
    QVERIFY(!window->directoryTimer->isActive());

    // Other changes do not touch the clocks.
    window->frameTimer->stop();
    window->setWindowTitle(QStringLiteral("x"));
    QVERIFY(!window->frameTimer->isActive());
}

void MainWindowTest::farewellTimeline()
{
    auto window = shown(R"({"general": {"enable_Video_AudioBGM": false},
        "constants": {"TextSayBye": "Bye!", "TextSayByeColor": "#0a141e"},
        "widgets": {"LabelTitle": {"text": "Nyxor"}}})");
    QVERIFY(window);
    Ui::MainWindow *ui = form(*window);
    // Lets the fade-in finish first, so that a running animation later on can only be the
    // farewell's.
    QTRY_COMPARE(window->opacityAnimation->state(), QAbstractAnimation::Stopped);
    const QColor titleColor = ui->LabelTitle->textColor();
    QCOMPARE(ui->LabelTitle->text(), QStringLiteral("Nyxor"));

    // Started before close(), so the measured time covers the whole farewell and the lower limits
    // below hold.
    QElapsedTimer clock;
    clock.start();
    // False means the close request was refused: the window stays open for the goodbye and closes
    // by itself later.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(MainWindow::farewellStarted);
    QVERIFY(!ui->CloseButton->isEnabled());
    QVERIFY(!ui->SelectDirButton->isEnabled());

    // Every change of the title, as the timer ticks make them one at a time.
    QStringList seen;
    QColor colorWhenErased;
    QString last = ui->LabelTitle->text();
    // Handles events in slices of at most 5 ms, well below the 20 ms tick, so that single letters
    // are not missed. The 5 second limit ends the loop if the goodbye never appears.
    while (ui->LabelTitle->text() != QStringLiteral("Bye!") && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QString now = ui->LabelTitle->text();
        if (now != last) {
            seen << now;
            if (now.isEmpty())
                colorWhenErased = ui->LabelTitle->textColor();
            last = now;
        }
    }
    // Erased from its end, then the goodbye typed in its own colour.
    QCOMPARE(seen,
             QStringList({QStringLiteral("Nyxo"), QStringLiteral("Nyx"), QStringLiteral("Ny"),
                          QStringLiteral("N"), QString(), QStringLiteral("B"), QStringLiteral("By"),
                          QStringLiteral("Bye"), QStringLiteral("Bye!")}));
    // The colour changes in a tick of its own after the last letter is gone, so the old title is
    // never seen in the goodbye's colour.
    QCOMPARE(colorWhenErased, titleColor);
    QCOMPARE(ui->LabelTitle->textColor(), QColor(10, 20, 30));
    // 5 erase ticks, the colour tick, the empty tick and 4 typing ticks at 20 ms.
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));

    // A 600 ms pause before the fade.
    QTest::qWait(300);
    // Halfway through the pause the animation still holds the end value of the fade-in, which
    // shows that the fade-out has not been prepared early.
    QCOMPARE(window->opacityAnimation->endValue(), QVariant(1.0));
    QTRY_COMPARE(window->opacityAnimation->endValue(), QVariant(0.0));
    QCOMPARE(window->opacityAnimation->duration(), 1500);
    QCOMPARE(window->opacityAnimation->state(), QAbstractAnimation::Running);
    QVERIFY(window->isVisible());

    // Marks where the fade's commands begin to be counted. A few may already have gone out, which
    // verifyMusicFade() allows for.
    const qsizetype fadeStart = m_commands.size();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
    // Adds up the stages to 2300 ms. This is a lower limit only, as timers may run late but the
    // stages must not overlap.
    QVERIFY2(clock.elapsed() >= 200 + 600 + 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ui->LabelTitle->text(), QStringLiteral("Bye!"));
    // Music is off here, and the fade's commands are still sent (they fail silently).
    verifyMusicFade(m_commands.mid(fadeStart), 100);
}

// Each row takes away something the text animation needs, either the goodbye or a visible title,
// and so leads straight to the fade.
void MainWindowTest::farewellWithoutText_data()
{
    QTest::addColumn<QByteArray>("json");
    // Closed this long after the show: 300 ms is in the middle of the 500 ms fade-in.
    QTest::addColumn<int>("closeAfterMs");
    const QByteArray emptyGoodbye(
        R"({"general": {"bgmVolume": 40}, "constants": {"TextSayBye": ""}})");
    QTest::newRow("empty goodbye") << emptyGoodbye << 0;
    QTest::newRow("hidden title")
        << QByteArray(
               R"({"general": {"bgmVolume": 40}, "constants": {"TextSayBye": "Bye"},
            "widgets": {"LabelTitle": {"isHidden": true}}})")
        << 0;
    QTest::newRow("empty goodbye, during the fade-in") << emptyGoodbye << 300;
}

void MainWindowTest::farewellWithoutText()
{
    QFETCH(QByteArray, json);
    QFETCH(int, closeAfterMs);
    auto window = shown(json);
    QVERIFY(window);
    if (closeAfterMs > 0)
        QTest::qWait(closeAfterMs);
    // Read before closing, to show afterwards that the farewell did not touch the title.
    const QString title = form(*window)->LabelTitle->text();
    QVERIFY(!window->close());
    // Straight to the 1500 ms fade from the start, no text animation.
    QCOMPARE(window->opacityAnimation->state(), QAbstractAnimation::Running);
    QCOMPARE(window->opacityAnimation->endValue(), QVariant(0.0));
    QCOMPARE(window->opacityAnimation->duration(), 1500);
    // A fade-in that was merely redirected would stand at about 300 ms in the last row. A value
    // under 100 shows that the animation was started again from 0.
    QVERIFY2(window->opacityAnimation->currentTime() < 100,
             qPrintable(QString::number(window->opacityAnimation->currentTime())));
    QTest::qWait(100);
    QCOMPARE(form(*window)->LabelTitle->text(), title);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 4000);
    // Leaves out what was sent before the music started playing. If that command is missing,
    // indexOf() gives -1 and the whole list is checked.
    verifyMusicFade(m_commands.mid(m_commands.indexOf(QStringLiteral("play BGM repeat")) + 1), 40);
}

void MainWindowTest::emptyTitleTypesAtOnce()
{
    auto window = shown(R"({"constants": {"TextSayBye": "Hi", "TextSayByeColor": "#ff0000"}})");
    QVERIFY(window);
    StrokedLabel *title = form(*window)->LabelTitle;
    // With nothing to erase, the sequence has to go on to the colour and the typing instead of
    // waiting for a last letter to vanish.
    title->setText(QString());
    QVERIFY(!window->close());
    QTRY_COMPARE(title->textColor(), QColor(255, 0, 0));
    QTRY_COMPARE(title->text(), QStringLiteral("Hi"));
}

void MainWindowTest::secondCloseClosesAtOnce()
{
    auto window = shown(R"({"constants": {"TextSayBye": "A long goodbye text"}})");
    QVERIFY(window);
    QVERIFY(!window->close());
    // Waits until the old title is erased and three letters are typed, so the second request
    // arrives in the middle of the text animation.
    QTRY_VERIFY(form(*window)->LabelTitle->text().startsWith(QStringLiteral("A l")));
    // This time the request is accepted and the window is gone on return, without the rest of the
    // text, the pause or the fade.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "tst_motion.moc"
