#pragma once

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "ui/parts/WindowSwitches.h"

class BackgroundAnimation;
class BackgroundDrawing;
class BgFrameDecoder;
class ButtonHovered;
class GameLocation;
class ImageButtons;
class InstallCommand;
class InstallProgress;
class QPropertyAnimation;
class QThread;
class QTimer;
class ShortcutToggle;
class SkinPass;
class StrokedLabel;
class UninstallCommand;
class WindowSounds;

namespace Ui {
class MainWindow;
}

// The program's only window: a frameless, translucent, fixed-layout skin on which every feature
// is a button or a label. It owns one part per subsystem (ui/parts), each given the widgets it
// drives; its slots hand each press to the part it belongs to.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The carrier file named on the command line; set right after construction.
    QString exePath;

signals:
    void bgDecodeRequested(const QString &path, int frameIndex, const QSize &targetPx);

public slots:
    void updateProgress(int percentage);
    void handleInstallationFinished();
    void handleInstallationError(const QString &errorMessage);

private slots:
    void on_SelectDirButton_clicked();
    void on_InstallButton_clicked();
    void on_UninstallButton_clicked();
    void on_AudioButton_toggled(bool checked);
    void on_CloseButton_clicked();
    void on_ShortCutButton_toggled(bool checked);
    void on_WebButton_clicked();
    void on_FacebookButton_clicked();
    void on_YoutubeButton_clicked();
    void animationDirectoryText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class MainWindowTest;

    // The window's own operations by their usual names, each handed to the part that does it.
    void applyWidgetSkin(QWidget *widget);
    void detectSteamGame();
    void firstShowSetup();
    void setupButtonSounds();
    void startBackgroundAnimation();
    void requestNextFrame();
    void applyGamePath(const QString &path);
    void setControlsBusy(bool busy);
    void refreshUninstallButton();
    static QString nearestExistingDir(const QString &path);
    void stopInstallThread();
    static std::function<bool(const QString &dir)> &folderWritable;
    static std::function<qint64(const QString &dir)> &volumeFreeBytes;

    // Motion and farewell.
    void fadeOutAndClose();
    // Set by the first close request, never reset: any later close closes at once.
    static bool farewellStarted;

    // Built first, in the initialiser list: the parts are made there too, given its widgets.
    Ui::MainWindow *ui = nullptr;
    WindowSwitches switches;

    // The parts, each driving its own widgets.
    std::unique_ptr<SkinPass> skin;
    std::unique_ptr<ImageButtons> buttons;
    std::unique_ptr<GameLocation> location;
    std::unique_ptr<InstallProgress> progress;
    std::unique_ptr<InstallCommand> install;
    std::unique_ptr<UninstallCommand> uninstall;
    std::unique_ptr<BackgroundAnimation> background;
    std::unique_ptr<WindowSounds> sounds;
    std::unique_ptr<ShortcutToggle> shortcut;

    // The window's state by its usual names. Most of it is kept by a part: those names are
    // references to the part's own members, bound as the window is built.
    QPoint dragOffset;
    bool dragging = false;
    QTimer *&directoryTimer;
    QTimer *&frameTimer;
    QPropertyAnimation *opacityAnimation = nullptr;
    QPropertyAnimation *&progressAnimation;
    ButtonHovered *&selectDirEffects;
    ButtonHovered *&closeEffects;
    ButtonHovered *&installEffects;
    ButtonHovered *&webEffects;
    ButtonHovered *&facebookEffects;
    ButtonHovered *&youtubeEffects;
    ButtonHovered *&toggleEffects;
    QThread *&installThread;
    bool &completionShown;
    QString &directoryText;
    int &directoryTextPos;
    QString &gameFolder;
    QString &gameExePath;
    QString &steamExePath;
    bool &steamDetected;
    QList<StrokedLabel *> &customLabels;
    int &bgmVolume;
    bool &videoEnabled;
    bool &backgroundMusicEnabled;
    int &sfxVolume;
    bool &fileSelectMode;
    bool &shortcutWanted;
    bool &backupEnabled;
    bool firstShown = false;
    int &hoverIndex;
    int &clickIndex;
    QThread *&decoderThread;
    BgFrameDecoder *&decoder;
    int &frameIndex;
    int &totalFrames;
    bool &decodeInFlight;
    // The outlined labels' first pictures, drawn while the window is shown.
    std::unique_ptr<BackgroundDrawing> labelDrawing;
};
