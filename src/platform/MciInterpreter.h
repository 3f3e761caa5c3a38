#pragma once

#include <QString>
#include <QStringList>

class QMediaPlayer;

// Carries out the multimedia command strings of the window over Qt Multimedia, one media player
// per alias, so music loops, pauses and resumes, and pool devices on one file overlap. Commands
// that the Windows interface would refuse are ignored: unknown or malformed texts, an alias that
// is not open, an open of an alias already open, an open of a file that does not exist.
// A volume outside 0..1000 mutes the device until a valid volume arrives. The volume is linear
// in amplitude (1000 = full). Aliases are case-insensitive. GUI thread only; without an
// application object nothing happens. The devices die with the application object.
void interpretMciCommand(const QString &command);

// The player behind an open alias, or null; for tests and diagnostics.
QMediaPlayer *mciDevicePlayer(const QString &alias);
// The aliases now open, lower-cased, sorted.
QStringList mciOpenAliases();
