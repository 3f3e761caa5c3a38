#pragma once

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class BackgroundDrawing;
class BgFrameDecoder;
class QImage;
class ButtonHovered;
class QLabel;
class QPropertyAnimation;
class QThread;
class QTimer;
class StrokedLabel;
struct WidgetSkin;

namespace Ui {
class MainWindow;
}

// The program's only window: a frameless, translucent, fixed-layout skin on which every feature
// is a button or a label. Its slots belong to several subsystems; each subsystem defines its
// own members in its own folder.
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

    // Skin application.
    void applyBuiltInStyleSheets();
    void runSkinPass();
    void applyWidgetSkin(QWidget *widget);
    void applyProgressSkins();
    void applyDirectoryBoxSkin();
    const WidgetSkin *styleOutlinedLabel(StrokedLabel *label, const QString &name,
                                         const QColor &defaultText, const QColor &defaultOutline);
    void addCustomLabels();
    void setUpImageButtons();
    void detectSteamGame();

    // Motion and farewell.
    void fadeOutAndClose();
    // Set by the first close request, never reset: any later close closes at once.
    static bool farewellStarted;

    // Music and button sounds.
    void firstShowSetup();
    void setupButtonSounds();
    void playHoverSound();
    void playClickSound();

    // Animated background.
    void startBackgroundAnimation();
    void requestNextFrame();
    void onFrameDecoded(const QImage &image, int frameIndex);

    // Game location and readiness.
    void applyGamePath(const QString &path);
    void setGameReady(bool ready);
    void setControlsBusy(bool busy);
    void refreshUninstallButton();

    // Install run.
    static QString nearestExistingDir(const QString &path);
    void showInstallComplete();
    // Stops a running install between entries and waits for its thread, so the thread never
    // outlives the window and what it wrote stays in the manifest.
    void stopInstallThread();
    // The pre-check queries, replaceable so that tests can play a full or read-only volume.
    static std::function<bool(const QString &dir)> folderWritable;
    static std::function<qint64(const QString &dir)> volumeFreeBytes;

    Ui::MainWindow *ui = nullptr;
    QPoint dragOffset;
    bool dragging = false;
    QTimer *directoryTimer = nullptr;
    QTimer *frameTimer = nullptr;
    QPropertyAnimation *opacityAnimation = nullptr;
    QPropertyAnimation *progressAnimation = nullptr;
    ButtonHovered *selectDirEffects = nullptr;
    ButtonHovered *closeEffects = nullptr;
    ButtonHovered *installEffects = nullptr;
    ButtonHovered *webEffects = nullptr;
    ButtonHovered *facebookEffects = nullptr;
    ButtonHovered *youtubeEffects = nullptr;
    ButtonHovered *toggleEffects = nullptr;
    QThread *installThread = nullptr;
    bool completionShown = false;
    QString directoryText;
    int directoryTextPos = 0;
    QString gameFolder;
    QString gameExePath;
    QString steamExePath;
    bool steamDetected = false;
    QList<StrokedLabel *> customLabels;
    int bgmVolume = 100;
    bool videoEnabled = true;
    bool backgroundMusicEnabled = false;
    int sfxVolume = 35;
    bool fileSelectMode = true;
    bool shortcutWanted = false;
    bool backupEnabled = false;
    bool firstShown = false;
    int hoverIndex = 0;
    int clickIndex = 0;
    QThread *decoderThread = nullptr;
    BgFrameDecoder *decoder = nullptr;
    int frameIndex = 1;
    int totalFrames = 105;
    bool decodeInFlight = false;
    // The outlined labels' first pictures, drawn while the window is shown.
    std::unique_ptr<BackgroundDrawing> labelDrawing;
};
