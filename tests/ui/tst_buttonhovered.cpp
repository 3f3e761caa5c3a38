// The image buttons' hover and press effects: properties, geometry targets, the cross-fade
// overlay, and what an empty or missing image does.

#include "UiFixture.h"
#include "ui/ButtonHovered.h"
#include "ui/SkinRules.h"
#include "ui/Startup.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
const QString kNormal = QStringLiteral("Assets/Image/selectfolder.png");
const QString kHover = QStringLiteral("Assets/Image/selectfolderhovered.png");
const QString kBase = QStringLiteral("#SelectDirButton { margin: 0px }\n");
const QRect kGeometry(100, 80, 31, 31);

// The exact style sheet expected once an image has landed: the base rules, a line break, then the
// image rule with the resource prefix added. "Assets/Image/web.png" ends up as
// url(:/Assets/Image/web.png). The base already ends in a line break, so a blank line stands
// between the two, and the comparisons depend on it.
QString finalStyle(const QString &image)
{
    return kBase + QStringLiteral("\n#SelectDirButton { border-image: url(:/%1); }").arg(image);
}
} // namespace

// Drives the effects with real mouse events and hand-made enter and leave events, then reads the
// results from the button itself: its dynamic properties, its geometry, its style sheet and its
// child objects. The bundle is loaded once for all tests, while the window, button and effects are
// new for each one, so no pressed state or stored geometry carries over.
class TestButtonHovered : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leftPressDipsAndReleaseSpringsBack();
    void secondPressDoesNotMoveAgain();
    void rightButtonIsIgnored();
    void laterPressesKeepFirstBaseGeometry();
    void leaveWhilePressed();
    void hoverCrossFades();
    void quickEnterLeaveKeepsOneOverlay();
    void emptyHoverImage();
    void imageMissingFromBundle_data();
    void imageMissingFromBundle();
    void onlyPushButtonsAreWatched();

private:
    void enter() const;
    void leave() const;
    QList<QLabel *> overlays() const
    {
        // Overlays are children of the button and are told from other labels by their object name.
        return m_button->findChildren<QLabel *>(crossfadeOverlayName);
    }

    TestDir m_dir;
    // Owns the button, so the raw pointers below are good only between init() and cleanup().
    std::unique_ptr<QWidget> m_host;
    QPushButton *m_button = nullptr;
    ButtonHovered *m_effects = nullptr;
};

void TestButtonHovered::initTestCase()
{
    // The bundle has to be on disk before the folder is loaded; the tests that fade need its
    // images.
    QVERIFY(makeTinyBundle(m_dir, m_dir.filePath(QStringLiteral("Resource.nyx"))));
    QVERIFY(loadAssetBundle(m_dir.path()));
}

void TestButtonHovered::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(300, 200);
    m_button = new QPushButton(m_host.get());
    m_button->setObjectName(QStringLiteral("SelectDirButton"));
    m_button->setGeometry(kGeometry);
    m_effects = new ButtonHovered(m_host.get(), kNormal, kHover, kBase);
    // The effects see the button's events only through this filter.
    m_button->installEventFilter(m_effects);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestButtonHovered::cleanup()
{
    // Deleting the window deletes its button too, so the pointers are cleared right after.
    m_host.reset();
    m_button = nullptr;
    m_effects = nullptr;
}

// Sent straight to the button, so the filter has handled it when this returns and the result does
// not depend on where the real pointer is.
void TestButtonHovered::enter() const
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), m_button->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(m_button, &event);
}

void TestButtonHovered::leave() const
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(m_button, &event);
}

void TestButtonHovered::leftPressDipsAndReleaseSpringsBack()
{
    QSignalSpy clicked(m_effects, &ButtonHovered::clicked);
    QVERIFY(!m_button->property("__btnPressed").isValid());

    QTest::mousePress(m_button, Qt::LeftButton);
    QCOMPARE(m_button->property("__btnPressed"), QVariant(true));
    QCOMPARE(m_button->property("__btnPressBaseGeometry").toRect(), kGeometry);
    // The click is reported on the press: the count is 1 before any release.
    QCOMPARE(clicked.count(), 1);
    // The running animation is a child of the button, so finding one means a movement is under
    // way.
    auto *dip = m_button->findChild<QPropertyAnimation *>();
    QVERIFY(dip);
    QCOMPARE(dip->propertyName(), QByteArray("geometry"));
    QCOMPARE(dip->duration(), 70);
    // The dip moves the button down by 2 pixels, from y 80 to y 82, and leaves its size alone.
    QCOMPARE(dip->endValue().toRect(), kGeometry.translated(0, 2));
    QTRY_COMPARE(m_button->geometry(), kGeometry.translated(0, 2));
    // Deleted when it stops.
    QTRY_VERIFY(!m_button->findChild<QPropertyAnimation *>());

    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(m_button->property("__btnPressed"), QVariant(false));
    auto *spring = m_button->findChild<QPropertyAnimation *>();
    QVERIFY(spring);
    QCOMPARE(spring->duration(), 110);
    QCOMPARE(spring->endValue().toRect(), kGeometry);
    QTRY_COMPARE(m_button->geometry(), kGeometry);
}

void TestButtonHovered::secondPressDoesNotMoveAgain()
{
    QSignalSpy clicked(m_effects, &ButtonHovered::clicked);
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->geometry(), kGeometry.translated(0, 2));
    // Wait for the first dip's animation to go, or the check after the second press would find
    // that one.
    QTRY_VERIFY(!m_button->findChild<QPropertyAnimation *>());
    // The release was lost: a second press still counts as a click but starts no movement.
    QTest::mousePress(m_button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
    QVERIFY(!m_button->findChild<QPropertyAnimation *>());
    // The button stays at y 82; a second dip would have put it at 84.
    QCOMPARE(m_button->geometry(), kGeometry.translated(0, 2));
}

void TestButtonHovered::rightButtonIsIgnored()
{
    QSignalSpy clicked(m_effects, &ButtonHovered::clicked);
    QTest::mousePress(m_button, Qt::RightButton);
    QVERIFY(!m_button->property("__btnPressed").toBool());
    QVERIFY(!m_button->property("__btnPressBaseGeometry").isValid());
    QVERIFY(!m_button->findChild<QPropertyAnimation *>());
    QTest::mouseRelease(m_button, Qt::RightButton);
    QVERIFY(!m_button->findChild<QPropertyAnimation *>());
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(m_button->geometry(), kGeometry);
}

// The geometry stored at the first press remains the base for later ones, even if the button is
// moved in between.
void TestButtonHovered::laterPressesKeepFirstBaseGeometry()
{
    QTest::mouseClick(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->geometry(), kGeometry);
    QTRY_VERIFY(!m_button->findChild<QPropertyAnimation *>());

    const QRect moved(10, 10, 40, 40);
    m_button->setGeometry(moved);
    QTest::mousePress(m_button, Qt::LeftButton);
    QCOMPARE(m_button->property("__btnPressBaseGeometry").toRect(), kGeometry);
    // From (10, 10) and 40 by 40, the press takes the button to (100, 82) and 31 by 31, which is
    // the stored base plus the dip. The release then goes to (100, 80), not back to where it was
    // moved.
    QTRY_COMPARE(m_button->geometry(), kGeometry.translated(0, 2));
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->geometry(), kGeometry);
}

void TestButtonHovered::leaveWhilePressed()
{
    enter();
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->geometry(), kGeometry.translated(0, 2));
    leave();
    // Leaving acts as the release: no release event is sent, yet the flag is cleared, the button
    // springs back and the normal image returns.
    QCOMPARE(m_button->property("__btnPressed"), QVariant(false));
    QTRY_COMPARE(m_button->geometry(), kGeometry);
    QTRY_COMPARE(m_button->styleSheet(), finalStyle(kNormal));
}

void TestButtonHovered::hoverCrossFades()
{
    QSignalSpy hovered(m_effects, &ButtonHovered::hovered);
    enter();
    QCOMPARE(hovered.count(), 1);
    const QList<QLabel *> shown = overlays();
    QCOMPARE(shown.size(), 1);
    QLabel *overlay = shown.first();
    // The overlay stretches its image over the button's contents and lets the mouse through, so
    // the button goes on receiving its own events.
    QVERIFY(overlay->hasScaledContents());
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(overlay->geometry(), m_button->contentsRect());
    QVERIFY(!overlay->pixmap().isNull());
    auto *fade = overlay->findChild<QPropertyAnimation *>();
    QVERIFY(fade);
    QCOMPARE(fade->duration(), 140);
    QCOMPARE(fade->propertyName(), QByteArray("opacity"));
    // The old image stays until the fade lands, then the button's own style shows the new one.
    QVERIFY(m_button->styleSheet().isEmpty());
    QTRY_COMPARE(m_button->styleSheet(), finalStyle(kHover));
    QTRY_VERIFY(overlays().isEmpty());
}

// Each change of direction drops the fade in progress and starts another, so overlays never pile
// up and the last event decides the final image.
void TestButtonHovered::quickEnterLeaveKeepsOneOverlay()
{
    enter();
    leave();
    QCOMPARE(overlays().size(), 1);
    enter();
    leave();
    QCOMPARE(overlays().size(), 1);
    QTRY_COMPARE(m_button->styleSheet(), finalStyle(kNormal));
    // The dropped fades never land afterwards.
    QTest::qWait(300);
    QCOMPARE(m_button->styleSheet(), finalStyle(kNormal));
}

void TestButtonHovered::emptyHoverImage()
{
    // With no hover image the signal is still sent, but neither entering nor leaving touches the
    // style sheet. The press movement does not depend on the image and goes on working.
    m_effects->hoverImage.clear();
    m_button->setStyleSheet(QStringLiteral("#SelectDirButton { color: red }"));
    QSignalSpy hovered(m_effects, &ButtonHovered::hovered);
    enter();
    leave();
    QCOMPARE(hovered.count(), 1);
    QVERIFY(overlays().isEmpty());
    QCOMPARE(m_button->styleSheet(), QStringLiteral("#SelectDirButton { color: red }"));
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->geometry(), kGeometry.translated(0, 2));
}

void TestButtonHovered::imageMissingFromBundle_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("style");
    QTest::newRow("not in the bundle") << QStringLiteral("Assets/Image/none.png")
                                       << finalStyle(QStringLiteral("Assets/Image/none.png"));
    QTest::newRow("empty: the bundle root")
        << QString() << kBase + QStringLiteral("\n#SelectDirButton { border-image: url(:/); }");
    // A name that already has the prefix must give the same style as one without it, not a doubled
    // ":/:/".
    QTest::newRow("prefix kept as written") << QStringLiteral(":/Assets/Image/none.png")
                                            << finalStyle(QStringLiteral("Assets/Image/none.png"));
}

void TestButtonHovered::imageMissingFromBundle()
{
    QFETCH(QString, image);
    QFETCH(QString, style);
    crossFadeToImage(m_button, image, kBase, 140);
    // Compared at once, without waiting: when the image cannot be loaded there is no fade, and the
    // style is set during the call.
    QCOMPARE(m_button->styleSheet(), style);
    QVERIFY(overlays().isEmpty());
    crossFadeToImage(nullptr, image, kBase, 140); // nothing to fade: no crash
}

// A label with the same filter gets the same press as a button would, yet no property is set on it
// and no click is reported.
void TestButtonHovered::onlyPushButtonsAreWatched()
{
    auto *label = new QLabel(m_host.get());
    label->setGeometry(kGeometry);
    label->installEventFilter(m_effects);
    label->show();
    QSignalSpy clicked(m_effects, &ButtonHovered::clicked);
    QTest::mousePress(label, Qt::LeftButton);
    QVERIFY(!label->property("__btnPressed").isValid());
    QCOMPARE(clicked.count(), 0);
}

QTEST_MAIN(TestButtonHovered)
#include "tst_buttonhovered.moc"
