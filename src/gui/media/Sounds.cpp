// The command strings of the music and the button sounds: every action names a device by its
// alias. BGM is the music; HOVER_n and CLICK_n are pools of devices on one file each, so quick
// successive sounds overlap instead of cutting each other off.

#include "Sounds.h"

#include "platform/MciCommand.h"

#include <QVariantAnimation>

void openSoundPool(int count, const QString &path, const QString &prefix, int volume)
{
    for (int i = 0; i < count; ++i) {
        const QString alias = QStringLiteral("%1_%2").arg(prefix).arg(i);
        sendMciCommand(QStringLiteral("open \"%1\" type mpegvideo alias %2").arg(path, alias));
        sendMciCommand(QStringLiteral("setaudio %1 volume to %2").arg(alias).arg(volume * 10));
    }
}

void closeAllSounds()
{
    sendMciCommand(QStringLiteral("stop BGM"));
    sendMciCommand(QStringLiteral("close BGM"));
    for (int i = 0; i < HoverPoolSize; ++i)
        sendMciCommand(QStringLiteral("close HOVER_%1").arg(i));
    for (int i = 0; i < ClickPoolSize; ++i)
        sendMciCommand(QStringLiteral("close CLICK_%1").arg(i));
}

void fadeOutMusic(QObject *parent, int volume, int durationMs)
{
    auto *fade = new QVariantAnimation(parent);
    fade->setDuration(durationMs);
    fade->setStartValue(volume * 10);
    fade->setEndValue(0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, fade, [](const QVariant &value) {
        sendMciCommand(QStringLiteral("setaudio BGM volume to %1").arg(value.toInt()));
    });
    QObject::connect(fade, &QVariantAnimation::finished, fade, [] {
        sendMciCommand(QStringLiteral("stop BGM"));
        sendMciCommand(QStringLiteral("close BGM"));
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
