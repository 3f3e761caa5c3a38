/*
 * Prepares what the window tests need: a skin bundle, a sealed configuration and an answer to a
 * modal message box. The bundle is made from images painted on the spot, laid out in a skin folder
 * and packed by running nyxpack, so NYXPACK must be set. The box helper works from timers, because
 * the code that opens a modal box does not return until it is closed.
 */
#pragma once

#include "NyxpackRun.h"
#include "TestDir.h"
#include "WindowFixture.h"
#include "config/Rc4.h"
#include "config/SealedFile.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

// A tiny skin folder with a few painted images, bundled and sealed by nyxpack like a real one.
inline bool makeTinyBundle(const TestDir &dir, const QString &bundlePath)
{
    const QString skin = dir.createDir(QStringLiteral("skin"));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(20, 40, 200));
    dir.createDir(QStringLiteral("skin/Assets/Image"));
    dir.createDir(QStringLiteral("skin/Assets/Icon"));
    for (const char *name :
         {"buttoninstall.png", "buttoninstallh.png", "selectfolder.png", "selectfolderhovered.png",
          "closebutton.png", "web.png", "custom.png"}) {
        if (!image.save(skin + QStringLiteral("/Assets/Image/") + QLatin1String(name)))
            return false;
    }
    QImageWriter icon(skin + QStringLiteral("/Assets/Icon/Logo.ico"), "ico");
    // Without a working ico writer the file holds PNG data under the same name, so the skin still
    // has its icon.
    if (!icon.write(image.scaled(16, 16)))
        image.save(skin + QStringLiteral("/Assets/Icon/Logo.ico"), "png");
    const QString font = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    // The font is optional: where the system lacks it, the bundle is made without one.
    if (QFile::exists(font)) {
        dir.createDir(QStringLiteral("skin/Assets/Fonts"));
        QFile::copy(font, skin + QStringLiteral("/Assets/Fonts/Sans.ttf"));
    }
    return runNyxpack({QStringLiteral("assets"), skin, bundlePath}) == 0;
}

inline void writeSealedConfig(const QString &path, const QByteArray &json)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(sealBytes(json, SealedMagic::Config));
}

// Answers the next modal box: records its title and text, then presses its first button.
struct BoxAnswer
{
    QString title;
    QString text;
    bool seen = false;

    // Call this before the step that opens the box; the timer then fires inside the box's own
    // event loop. The object must outlive the answer, since the timers keep a pointer to it.
    void arm()
    {
        QTimer::singleShot(50, qApp, [this] { answer(); });
    }
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // No message box is up yet, so look again in 20 ms.
            QTimer::singleShot(20, qApp, [this] { answer(); });
            return;
        }
        seen = true;
        title = box->windowTitle();
        text = box->text();
        box->buttons().constFirst()->click();
    }
};
