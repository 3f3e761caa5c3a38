#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// Program start-up: look, sealed asset bundle, sealed configuration, font, window.

void applyDarkPalette();
// Reads, unseals and registers dir/Resource.nyx as the resource tree under ":/". The bytes stay
// in one process-wide buffer for the rest of the process: the tree points into it.
bool loadAssetBundle(const QString &dir);
// Starts reading the sealed files of dir (and decoding the window's images) on a worker thread,
// before the application object exists; runNyxor for the same folder then takes the results.
void preloadAssetBundle(const QString &dir);
// Reads and unseals dir/config.nyx into the configuration store.
bool loadConfiguration(const QString &dir);
// Everything after the application object, with the sealed files read from dir (the
// executable's folder): returns the exit code.
int runNyxor(QApplication &app, const QString &dir);

// The file the window installs from: the first argument after the program's own path (further
// ones are ignored); without one the program's own file when it holds a package (a
// self-carrying installer), otherwise none.
QString carrierPath(const QStringList &arguments, const QString &ownFile, bool ownFileHoldsPackage);
