#pragma once

#include <QString>

class QObject;

// The button-sound pools: HOVER_0..4 and CLICK_0..2.
inline constexpr int HoverPoolSize = 5;
inline constexpr int ClickPoolSize = 3;

// Opens `count` devices on one sound file, aliased prefix_0 .. prefix_<count-1>, so that quick
// successive plays overlap instead of cutting each other off.
void openSoundPool(int count, const QString &path, const QString &prefix, int volume);

// Stops and closes the music and every button-sound device; harmless for devices never opened.
void closeAllSounds();

// Fades the music from `volume` percent to silence over `durationMs`, then stops and closes it.
// The animation is a child of `parent`.
void fadeOutMusic(QObject *parent, int volume, int durationMs);
