#pragma once

#include "MciSoundDevice.h"

#include <QString>
#include <QStringList>

// Carries out the multimedia command strings of the window over Qt Multimedia (a decoder and an
// audio sink per alias), so music loops, pauses and resumes, and pool devices on one file
// overlap. Commands that the Windows interface would refuse are ignored: unknown or malformed
// texts, an alias that is not open, an open of an alias already open, an open of a file that
// does not exist. A volume outside 0..1000 mutes the device until a valid volume arrives; the
// scale is linear in amplitude (1000 = full). Aliases are case-insensitive. Each thread has its
// own devices; without an application object nothing happens. The devices of the application's
// thread die with the application object.
void interpretMciCommand(const QString &command);

// Closes every device the calling thread opened.
void releaseMciDevices();

// The device behind an open alias, or null; for tests and diagnostics.
const MciSoundDevice *mciDevice(const QString &alias);
// The aliases now open, lower-cased, sorted.
QStringList mciOpenAliases();
