/*
 * An event filter turns a button's mouse events into a dip, an image fade and the hovered and
 * clicked signals. Press state and resting geometry are stored on the button itself, where
 * eventFilter and releasePress both find them. Fades run on a temporary label over the button, and
 * the button's own style changes only once the fade ends.
 */
#include "ButtonHovered.h"

#include "SkinRules.h"
#include "config/AssetPaths.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {
const char kPressed[] = "__btnPressed";
const char kBaseGeometry[] = "__btnPressBaseGeometry";

// Starts from the current geometry, so a release in mid-dip turns back from where the button is.
void animateGeometry(QWidget *button, const QRect &to, int durationMs)
{
    auto *animation = new QPropertyAnimation(button, "geometry", button);
    animation->setDuration(durationMs);
    animation->setStartValue(button->geometry());
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

ButtonHovered::ButtonHovered(QObject *parent, const QString &normalImage, const QString &hoverImage,
                             const QString &baseStyle)
    : QObject(parent)
    , normalImage(normalImage)
    , hoverImage(hoverImage)
    , baseStyle(baseStyle)
{
}

bool ButtonHovered::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (!button->property(kPressed).toBool()) {
                // Saved once, so a press during the spring-back cannot take a half-moved position
                // as the base. With a base y of 100, a press moves to 102 and a release returns to
                // 100.
                if (!button->property(kBaseGeometry).isValid())
                    button->setProperty(kBaseGeometry, button->geometry());
                button->setProperty(kPressed, true);
                animateGeometry(button, button->property(kBaseGeometry).toRect().translated(0, 2),
                                70);
            }
            // Emitted on the left press, without waiting for the release.
            emit clicked();
        }
        break;
    case QEvent::MouseButtonRelease:
        releasePress(button);
        break;
    case QEvent::Enter:
        if (!hoverImage.isEmpty())
            crossFadeToImage(button, hoverImage, baseStyle, 140);
        emit hovered();
        break;
    case QEvent::Leave:
        if (!hoverImage.isEmpty())
            crossFadeToImage(button, normalImage, baseStyle, 140);
        // Release and Leave may both arrive for one press; the second finds the flag cleared and
        // does nothing.
        releasePress(button);
        break;
    default:
        break;
    }
    // False lets the button handle the event as well.
    return false;
}

void releasePress(QWidget *button)
{
    if (!button->property(kPressed).toBool())
        return;
    button->setProperty(kPressed, false);
    animateGeometry(button, button->property(kBaseGeometry).toRect(), 110);
}

void crossFadeToImage(QWidget *button, const QString &imagePath, const QString &baseStyle,
                      int durationMs)
{
    if (!button)
        return;
    const QString path = resolveAssetPath(
        imagePath.startsWith(QLatin1String(":/")) ? imagePath : QStringLiteral(":/") + imagePath);
    // The rule selects by object name, so the button needs one; coming last, it wins over an
    // equally specific rule in baseStyle.
    const QString finalStyle =
        withResolvedUrls(baseStyle) + QStringLiteral("\n#%1 { border-image: %2; }")
                                          .arg(button->objectName(), quotedStyleSheetUrl(path));
    const QPixmap pixmap(path);
    // With no image to fade in, the style is applied at once.
    if (pixmap.isNull()) {
        button->setStyleSheet(finalStyle);
        return;
    }
    // An older fade still running is dropped with its animation; only the newest one lands.
    const QList<QLabel *> overlays = button->findChildren<QLabel *>(crossfadeOverlayName);
    for (QLabel *old : overlays) {
        old->setGraphicsEffect(nullptr);
        delete old;
    }
    auto *overlay = new QLabel(button);
    overlay->setObjectName(crossfadeOverlayName);
    overlay->setPixmap(pixmap);
    overlay->setScaledContents(true);
    overlay->setGeometry(button->contentsRect());
    // Keeps the mouse events going to the button under the label.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->show();
    overlay->raise();
    auto *effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(0.0);
    overlay->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(durationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // With the overlay as context, deleting it early also drops this handler. The fade is the
    // overlay's child and is still emitting here, hence deleteLater.
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, [button, overlay, finalStyle] {
        button->setStyleSheet(finalStyle);
        overlay->hide();
        overlay->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
