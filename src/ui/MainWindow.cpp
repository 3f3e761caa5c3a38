/*
 * Builds the window from the form and the configuration, and takes it down again. The constructor
 * copies settings into members, creates the widgets, applies the skins, then adds effects, texts
 * and button images, and last starts drawing the outlined labels. Later steps rely on earlier
 * ones: fileSelectMode decides which controls are visible, which install images are used and
 * whether a Steam search is scheduled. The destructor ends the threads and timers while the
 * widgets still exist.
 */
#include "MainWindow.h"

#include "ButtonHovered.h"
#include "FontLoader.h"
#include "SkinRules.h"
#include "StrokedLabel.h"
#include "StyleSheet.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "media/Sounds.h"
#include "ui_MainWindow.h"
#include "SkinColors.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QPropertyAnimation>
#include <QThread>
#include <QTimer>

namespace {
// Builds a drop shadow owned by parent until a widget takes it. An offset of (0, 0) gives an even
// halo, while (0, 5) moves the shadow five pixels down.
QGraphicsDropShadowEffect *shadow(QObject *parent, qreal blur, const QPointF &offset,
                                  const QColor &color)
{
    auto *effect = new QGraphicsDropShadowEffect(parent);
    effect->setBlurRadius(blur);
    effect->setOffset(offset);
    effect->setColor(color);
    return effect;
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    const ConfigStore &config = ConfigStore::instance();
    // The fallbacks repeat the member initialisers in the header, so a configuration without these
    // keys gives the same state; change both together.
    videoEnabled = config.generalBool(QStringLiteral("enable_Video_AudioBGM"), true);
    backgroundMusicEnabled = config.generalBool(QStringLiteral("enable_Background_AudioBGM"), false);
    bgmVolume = int(config.generalNumber(QStringLiteral("bgmVolume"), 100));
    sfxVolume = int(config.generalNumber(QStringLiteral("sfxVolume"), 35));
    fileSelectMode = config.generalBool(QStringLiteral("trueFile_falseFolder"), true);
    shortcutWanted = config.generalBool(QStringLiteral("shortCut"), false);

    // Creates every widget behind ui, so nothing above may touch ui's members. It also connects
    // the on_<object>_<signal> slots by name: renaming a widget or such a slot breaks the
    // connection without a compile error.
    ui->setupUi(this);
    applyBuiltInStyleSheets();

    // On Windows a translucent background works only for a frameless window, so the two settings
    // belong together.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowTitle(config.constantString(QStringLiteral("WindowTitle"), QStringLiteral("Nyxor")));
    // The form has already set the default icon; decoding the same file again would only
    // cost start-up time.
    const QString logo =
        config.constantString(QStringLiteral("Logo"), QLatin1String(formWindowIcon));
    if (logo != QLatin1String(formWindowIcon))
        setWindowIcon(QIcon(resolveAssetPath(logo)));

    runSkinPass();
    applyProgressSkins();

    // Desktop shortcuts only make sense where the player picks a folder.
    ui->LabelShortCut->setVisible(!fileSelectMode);
    ui->ShortCutButton->setVisible(!fileSelectMode);
    ui->horizontalLayoutWidget->setVisible(!fileSelectMode);
    // The hidden button could not be switched off by the player, so a configured shortCut=true is
    // overridden here, before the button's state is set from shortcutWanted below.
    if (fileSelectMode)
        shortcutWanted = false;

    backupEnabled = config.generalBool(QStringLiteral("EnableBackup"), false);
    if (!backupEnabled)
        ui->UninstallButton->hide();

    directoryTimer = new QTimer(this);
    connect(directoryTimer, &QTimer::timeout, this, &MainWindow::animationDirectoryText);
    // Only the target and duration are set here. showEvent supplies the start and end values and
    // dereferences this pointer, so the animation must exist before the window is first shown.
    opacityAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    opacityAnimation->setDuration(500);

    ui->LabelTitle->setGraphicsEffect(
        shadow(this, 5, QPointF(0, 0),
               constantColor(config, QStringLiteral("TitleShadowColor"), QColor(110, 60, 150, 180))));
    // An effect object serves one widget at a time, so the two group boxes get one each although
    // their settings are equal.
    ui->groupBox->setGraphicsEffect(
        shadow(this, 20, QPointF(0, 5),
               constantColor(config, QStringLiteral("GroupBoxShadowColor"), QColor(0, 0, 0, 160))));
    ui->groupBox_2->setGraphicsEffect(
        shadow(this, 20, QPointF(0, 5),
               constantColor(config, QStringLiteral("GroupBoxShadowColor"), QColor(0, 0, 0, 160))));

    applyDirectoryBoxSkin();
    ui->DirectoryBox->setText(
        config.constantString(QStringLiteral("SelectDir"), QStringLiteral("Chọn Đường Dẫn")));
    ui->DirectoryBox->setAlignment(Qt::AlignCenter);

    const WidgetSkin *logSkin = styleOutlinedLabel(ui->LabelLog, QStringLiteral("LabelLog"),
                                                   QColor(255, 255, 255, 255), QColor(100, 70, 120, 150));
    // ProgressVariable borrows the font of LabelLog's record; with no record, or a record without
    // a font, it keeps the font it has.
    if (logSkin && logSkin->hasFont)
        ui->ProgressVariable->setFont(makeFont(logSkin->fontFile, logSkin->fontSize));
    styleOutlinedLabel(ui->LabelTitle, QStringLiteral("LabelTitle"), QColor(220, 240, 255, 255),
                       QColor(115, 157, 162, 230));
    const WidgetSkin *audioSkin =
        styleOutlinedLabel(ui->LabelAudio, QStringLiteral("LabelAudio"), QColor(220, 240, 255, 255),
                           QColor(80, 120, 130, 255));
    if (audioSkin && !audioSkin->tooltip.isEmpty())
        ui->LabelAudio->setToolTip(audioSkin->tooltip);
    styleOutlinedLabel(ui->LabelShortCut, QStringLiteral("LabelShortCut"),
                       QColor(220, 240, 255, 255), QColor(80, 120, 130, 255));

    // Called directly too, so the image follows the state even when setChecked changed nothing.
    ui->ShortCutButton->setChecked(shortcutWanted);
    on_ShortCutButton_toggled(shortcutWanted);

    const QString patchVersion = config.constantString(QStringLiteral("PatchVersion"), QString());
    ui->LabelVersion->setToolTip(QStringLiteral("Phiên bản Patch Việt Hóa: ") + patchVersion
                                 + QStringLiteral("\nPhiên bản game: ")
                                 + config.constantString(QStringLiteral("GameVersion"), QString()));
    // A PatchVersion of "1.2" shows as "Phiên bản v1.2"; without the key the text ends after the
    // "v".
    ui->LabelVersion->setText(QStringLiteral("Phiên bản v") + patchVersion);

    setUpImageButtons();

    if (fileSelectMode) {
        ui->LabelLog->setText(config.constantString(QStringLiteral("ExtractLogFile"), QString()));
        // The delay lets the constructor finish and the event loop start before the search runs.
        // With this as the context object, the call is dropped if the window is destroyed first.
        if (config.generalBool(QStringLiteral("checkSteam"), true))
            QTimer::singleShot(100, this, &MainWindow::detectSteamGame);
    } else {
        // In folder mode the Steam libraries are never searched at start.
        ui->LabelLog->setText(config.constantString(QStringLiteral("ExtractLogFolder"), QString()));
    }

    addCustomLabels();

    // The outlined labels' pictures are drawn on a worker while the window is shown.
    QList<StrokedLabel *> shownLabels;
    // isVisibleTo asks whether the label would show once the window does. isVisible would be false
    // for every label here, as the window itself is not shown yet. The search follows
    // addCustomLabels so that labels added there as children are found too.
    for (StrokedLabel *label : findChildren<StrokedLabel *>())
        if (label->isVisibleTo(this))
            shownLabels.append(label);
    labelDrawing = StrokedLabel::drawInAdvance(shownLabels);
}

MainWindow::~MainWindow()
{
    // The install thread goes first, while the window and its widgets are still whole.
    stopInstallThread();
    if (frameTimer)
        frameTimer->stop();
    if (directoryTimer)
        directoryTimer->stop();
    if (decoderThread) {
        // quit only asks the thread's event loop to end, and a running decode is completed first.
        // wait is needed because destroying a QThread that still runs aborts the program.
        decoderThread->quit();
        decoderThread->wait();
    }
    closeAllSounds();
    // Frees just the struct of pointers; the widgets are children of the window and are deleted by
    // the base class destructor.
    delete ui;
}

// Gives the image buttons their normal and hover pictures. The five buttons in the table share one
// rule; InstallButton is handled separately because its empty images fall back to defaults and it
// can have patch images.
void MainWindow::setUpImageButtons()
{
    const ConfigStore &config = ConfigStore::instance();
    struct ImageButton
    {
        QPushButton *button;
        // Address of the window's member that receives the new effects object, so the loop can
        // fill a different member for each row.
        ButtonHovered **effects;
        const char *normal;
        const char *hover;
    };
    const ImageButton buttons[] = {
        {ui->SelectDirButton, &selectDirEffects, ":/Assets/Image/selectfolder.png",
         ":/Assets/Image/selectfolderhovered.png"},
        {ui->CloseButton, &closeEffects, ":/Assets/Image/closebutton.png",
         ":/Assets/Image/closebuttonhovered.png"},
        {ui->WebButton, &webEffects, ":/Assets/Image/web.png", ":/Assets/Image/web.png"},
        {ui->FacebookButton, &facebookEffects, ":/Assets/Image/facebook.png",
         ":/Assets/Image/facebook.png"},
        {ui->YoutubeButton, &youtubeEffects, ":/Assets/Image/youtube.png",
         ":/Assets/Image/youtube.png"},
    };
    for (const ImageButton &b : buttons) {
        const WidgetSkin *skin = config.widgetSkin(b.button->objectName());
        // A record's images are used even when empty: the defaults are then not wanted.
        const QString normal = stripResourcePrefix(skin ? skin->image : QLatin1String(b.normal));
        const QString hover = stripResourcePrefix(skin ? skin->imageHover : QLatin1String(b.hover));
        // The same rewritten style sheet goes to the effects object and to the base image, so the
        // two start from equal rules.
        const QString base = skin ? rewriteStyleSheet(b.button->objectName(), skin->stylesheet) : QString();
        *b.effects = new ButtonHovered(this, normal, hover, base);
        setButtonBaseImage(b.button, normal, base);
    }

    const WidgetSkin *install = config.widgetSkin(QStringLiteral("InstallButton"));
    QString normal = install && !install->image.isEmpty() ? install->image
                                                          : QStringLiteral(":/Assets/Image/buttoninstall.png");
    QString hover = install && !install->imageHover.isEmpty()
                        ? install->imageHover
                        : QStringLiteral(":/Assets/Image/buttoninstallh.png");
    // Each patch image replaces its counterpart on its own. With image A, hover B, patch image C
    // and no patch hover, the button shows C normally and keeps B for hover.
    if (fileSelectMode && install && install->usePatchConfig) {
        if (!install->imagePatch.isEmpty())
            normal = install->imagePatch;
        if (!install->imageHoverPatch.isEmpty())
            hover = install->imageHoverPatch;
    }
    const QString base =
        install ? rewriteStyleSheet(QStringLiteral("InstallButton"), install->stylesheet) : QString();
    installEffects = new ButtonHovered(this, stripResourcePrefix(normal), stripResourcePrefix(hover), base);
    ui->InstallButton->setStyleSheet(composeStyleSheet(
        QStringLiteral("InstallButton"),
        QStringLiteral("#InstallButton { border-image: %1; }").arg(styleSheetUrl(normal))));

    // The filters are installed after the loop because the effects members are null until it has
    // run.
    ui->SelectDirButton->installEventFilter(selectDirEffects);
    ui->CloseButton->installEventFilter(closeEffects);
    ui->WebButton->installEventFilter(webEffects);
    ui->FacebookButton->installEventFilter(facebookEffects);
    ui->YoutubeButton->installEventFilter(youtubeEffects);
    ui->InstallButton->setEnabled(false);
    ui->UninstallButton->setEnabled(false);
    // One object, given no images, filters the events of both toggle buttons.
    toggleEffects = new ButtonHovered(this, QString(), QString(), QString());
    ui->AudioButton->installEventFilter(toggleEffects);
    ui->ShortCutButton->installEventFilter(toggleEffects);
}

void MainWindow::on_CloseButton_clicked()
{
    // Goes through closeEvent, so whatever that handler decides also applies to this button.
    close();
}
