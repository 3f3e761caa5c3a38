#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QApplication;

// Program start-up: look, sealed asset bundle, sealed configuration, font, window.

void applyDarkPalette();
// Reads, unseals and registers dir/Resource.nyx as the resource tree under ":/". The bytes stay
// in one process-wide buffer for the rest of the process: the tree points into it.
bool loadAssetBundle(const QString &dir);
// Reads and unseals dir/config.nyx into the configuration store.
bool loadConfiguration(const QString &dir, QString *problem = nullptr);

// The work start-up hands to other threads while the GUI thread does its own: reading the
// sealed files and loading the font configuration (begun before the application object
// exists), connecting to the session bus, decoding the window's images, searching the program's
// own file for a package. main owns it; runNyxor joins every worker before it returns, so none
// outlives the application object.
class StartupWork
{
public:
    StartupWork();
    ~StartupWork();
    StartupWork(const StartupWork &) = delete;
    StartupWork &operator=(const StartupWork &) = delete;

    // Before the application object: starts reading the sealed files of dir (the executable's
    // folder) and loading the font configuration; runNyxor for the same folder takes the files.
    void startEarly(const QString &dir);

private:
    friend int runNyxor(QApplication &app, const QString &dir, StartupWork *work);
    struct Workers;
    std::unique_ptr<Workers> d;
};

// Everything after the application object, with the sealed files read from dir (the
// executable's folder), and with work started early when main gave it: returns the exit code.
int runNyxor(QApplication &app, const QString &dir, StartupWork *work = nullptr);

// The file the window installs from: the first argument after the program's own path (further
// ones are ignored); without one the program's own file when it holds a package (a
// self-carrying installer), otherwise none.
QString carrierPath(const QStringList &arguments, const QString &ownFile, bool ownFileHoldsPackage);
