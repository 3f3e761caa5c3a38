#pragma once

#include <QObject>
#include <QString>

#include <functional>

class GameLocation;
class InstallProgress;
class QPushButton;
class QThread;
class QWidget;
class StrokedLabel;
struct WindowSwitches;

// The install button: check that the game folder can take the patch, then hand the run to a
// worker on a thread of its own and keep the window busy until it reports back.
class InstallCommand : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        StrokedLabel *log;
        QPushButton *install;
    };

    // `window` parents the warnings and the run's thread; `carrier` is the file that holds the
    // package.
    InstallCommand(QWidget *window, const Widgets &widgets, GameLocation &location,
                   InstallProgress &progress, const WindowSwitches &switches,
                   const QString &carrier);

    void start();
    // Stops a running install between entries and waits for its thread, so the thread never
    // outlives the window and what it wrote stays in the manifest.
    void stop();
    // Whether this window's run is writing the game folder.
    bool isRunning() const;

    static QString nearestExistingDir(const QString &path);
    // The pre-check queries, replaceable so that tests can play a full or read-only volume.
    static std::function<bool(const QString &dir)> folderWritable;
    static std::function<qint64(const QString &dir)> volumeFreeBytes;

    QThread *installThread = nullptr;

private:
    QWidget *m_window;
    Widgets m_widgets;
    GameLocation &m_location;
    InstallProgress &m_progress;
    const WindowSwitches &m_switches;
    const QString &m_carrier;
};
