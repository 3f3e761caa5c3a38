// The window's own frame behaviour: dragging by the top band, fade-in on show, clocks paused
// while minimised, and the farewell that erases the title, types a goodbye and fades out.

#include "MainWindow.h"

#include "SkinColors.h"
#include "StrokedLabel.h"
#include "config/ConfigStore.h"
#include "media/Sounds.h"
#include "parts/BackgroundAnimation.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>

#include <memory>

bool MainWindow::farewellStarted = false;

namespace {
constexpr int kFarewellTickMs = 20;
constexpr int kFarewellPauseMs = 600;
constexpr int kFadeOutMs = 1500;
} // namespace

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Only the y coordinate counts: the whole width above the lower edge of the title group
    // acts as a title bar. Presses on buttons never reach the window.
    if (event->button() == Qt::LeftButton &&
        event->position().toPoint().y() <= ui->groupBox->geometry().bottom()) {
        dragging = true;
        dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset);
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

// Every show fades in from transparent; only the first starts music, sounds and background.
void MainWindow::showEvent(QShowEvent *event)
{
    opacityAnimation->setStartValue(0.0);
    opacityAnimation->setEndValue(1.0);
    opacityAnimation->start();
    if (!firstShown) {
        firstShown = true;
        QTimer::singleShot(0, this, &MainWindow::firstShowSetup);
    }
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        background->pause();
        if (directoryTimer)
            directoryTimer->stop();
    } else {
        // The typing of the game path stays where minimising stopped it.
        background->resume();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Any close once the farewell has begun (from the fade, or the taskbar) closes at once.
    if (farewellStarted) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    farewellStarted = true;
    setControlsBusy(true);

    const QString goodbye = ConfigStore::instance().constantString(QStringLiteral("TextSayBye"),
                                                                   QStringLiteral("Tạm Biệt Nhé~"));
    if (goodbye.isEmpty() || ui->LabelTitle->isHidden()) {
        fadeOutAndClose();
        return;
    }

    StrokedLabel *title = ui->LabelTitle;
    const QString titleText = title->text();
    auto *timer = new QTimer(this);
    // Shared between the two steps, which both run on this timer.
    auto counter = std::make_shared<int>(int(titleText.size()));

    auto typeStep = [this, timer, title, goodbye, counter]() {
        if (*counter > goodbye.size()) {
            timer->stop();
            timer->deleteLater();
            QTimer::singleShot(kFarewellPauseMs, this, &MainWindow::fadeOutAndClose);
            return;
        }
        title->setText(goodbye.left(*counter));
        ++*counter;
    };
    auto eraseStep = [timer, title, titleText, counter, typeStep]() {
        if (*counter > 0) {
            --*counter;
            title->setText(titleText.left(*counter));
            return;
        }
        timer->stop();
        timer->disconnect();
        title->setTextColor(constantColor(ConfigStore::instance(),
                                          QStringLiteral("TextSayByeColor"),
                                          QColor(220, 240, 255, 255)));
        *counter = 0;
        QObject::connect(timer, &QTimer::timeout, timer, typeStep);
        timer->start(kFarewellTickMs);
    };
    connect(timer, &QTimer::timeout, timer, eraseStep);
    timer->start(kFarewellTickMs);
}

// Music and window fade out together; when the window is transparent it closes for real.
void MainWindow::fadeOutAndClose()
{
    fadeOutMusic(this, bgmVolume, kFadeOutMs);
    // A close during the fade-in finds the animation running, and start() would carry on from
    // where the fade-in was: the window would vanish before the music is down.
    opacityAnimation->stop();
    opacityAnimation->setDuration(kFadeOutMs);
    opacityAnimation->setStartValue(1.0);
    opacityAnimation->setEndValue(0.0);
    connect(opacityAnimation, &QPropertyAnimation::finished, this, &QWidget::close);
    opacityAnimation->start();
}
