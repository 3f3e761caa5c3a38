#include "SkinPass.h"

#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "ui/FontLoader.h"
#include "ui/ImageWarmup.h"
#include "ui/SkinColors.h"
#include "ui/SkinRules.h"
#include "ui/StrokedLabel.h"
#include "ui/StyleSheet.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStyle>

namespace {

// Patch variants replace the plain fields only in file-selection mode, and only when set.
struct SkinTexts
{
    QString text;
    QString image;
    QString imageHover;
};

SkinTexts textsOf(const WidgetSkin &skin, bool fileSelectMode)
{
    SkinTexts t{skin.text, skin.image, skin.imageHover};
    if (fileSelectMode && skin.usePatchConfig) {
        if (!skin.textPatch.isEmpty())
            t.text = skin.textPatch;
        if (!skin.imagePatch.isEmpty())
            t.image = skin.imagePatch;
        if (!skin.imageHoverPatch.isEmpty())
            t.imageHover = skin.imageHoverPatch;
    }
    return t;
}

// Every widget of the list is unpolished and polished again by its style, parents before their
// children. One that Qt has not polished yet is polished the way showing it would, which also
// polishes its children and marks them all as done, so showing the window does not polish the
// whole form a second time; those children are then not polished once more here.
void repolishAll(const QList<QWidget *> &widgets)
{
    QList<bool> polishedBefore;
    polishedBefore.reserve(widgets.size());
    for (QWidget *widget : widgets)
        polishedBefore.append(widget->testAttribute(Qt::WA_WState_Polished));
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QWidget *widget = widgets.at(i);
        if (polishedBefore.at(i)) {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        } else if (!widget->testAttribute(Qt::WA_WState_Polished)) {
            widget->style()->unpolish(widget);
            widget->ensurePolished();
        }
        widget->update();
    }
}

// A record's missing image or font leaves its widget blank or in another font, without a word;
// one line per name tells the skin's maker which record and which path.
void warnMissingAssets()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QList<ConfiguredAsset> assets = configuredAssets(ConfigStore::instance());
    QSet<QString> told;
    for (const ConfiguredAsset &asset : assets) {
        if (configuredAssetExists(asset, programDir))
            continue;
        const QString where = asset.kind == ConfiguredAsset::Sound
                                  ? QStringLiteral("is not in %1").arg(programDir)
                              : asset.path.startsWith(QLatin1Char(':'))
                                  ? QStringLiteral("is not in the bundle")
                                  : QStringLiteral("is neither in the bundle nor on disk");
        const QString line =
            QStringLiteral("nyxor: %1 names \"%2\", which %3").arg(asset.owner, asset.path, where);
        if (!told.contains(line)) {
            told.insert(line);
            qWarning().noquote() << line;
        }
    }
}

} // namespace

SkinPass::SkinPass(QMainWindow *window, Ui::MainWindow &form, bool fileSelectMode)
    : m_window(window)
    , m_form(form)
    , m_fileSelectMode(fileSelectMode)
{
}

// The form holds each widget's built-in style sheet in a property rather than setting it: the
// skin pass clears the sheet of every widget a record replaces, and setting one costs the
// style-sheet engine a pass over the widget and its children (with the demo skin a sixth of
// the constructor, for sheets that were then cleared). What is set is the same: a widget keeps
// its built-in sheet unless a record replaces it.
void SkinPass::applyBuiltInStyleSheets()
{
    const ConfigStore &config = ConfigStore::instance();
    QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
    widgets.prepend(m_window);
    for (QWidget *widget : std::as_const(widgets)) {
        const QVariant sheet = widget->property(builtInStyleSheetProperty);
        if (sheet.isValid() && !recordReplacesStyleSheet(config.widgetSkin(widget->objectName())))
            widget->setStyleSheet(sheet.toString());
    }
}

void SkinPass::run()
{
    warnMissingAssets();
    windowStyleSheet.clear();
    const QString globalFont =
        ConfigStore::instance().constantString(QStringLiteral("GlobalFont"), QString());
    if (!globalFont.isEmpty()) {
        const QString family = loadFontFamily(globalFont);
        if (!family.isEmpty())
            windowStyleSheet +=
                QStringLiteral("\nQToolTip, QMessageBox, QDialog { font-family: '%1'; }")
                    .arg(family);
    }
    // Set before the records, while the widgets they restyle carry no sheet of their own: set
    // after them, it made the style-sheet engine polish every widget once more (a tenth of the
    // constructor). The sheets every widget ends with are the same either way.
    m_window->setStyleSheet(windowStyleSheet);
    const QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        applyWidgetSkin(widget);
    // The images start-up decodes while the form and its records are built; from here on every
    // widget is polished again, so none keeps a stand-in.
    finishWindowImageWarmup();
    repolishAll(widgets);
}

void SkinPass::applyWidgetSkin(QWidget *widget)
{
    const QString name = widget->objectName();
    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(name);
    if (!skin)
        return;
    if (!recordReplacesStyleSheet(skin)) { // hidden: the form's sheet stays
        widget->hide();
        return;
    }
    // Clearing a sheet that is already empty changes nothing, but the engine would still restyle
    // the widget and its children for it.
    if (!widget->styleSheet().isEmpty())
        widget->setStyleSheet(QString());
    const SkinTexts t = textsOf(*skin, m_fileSelectMode);
    if (skin->hasGeometry)
        widget->setGeometry(skin->geometry);
    if (!skin->tooltip.isEmpty())
        widget->setToolTip(skin->tooltip);

    const QString padding =
        QStringLiteral(
            "padding-left:%1px; padding-right:%2px; padding-top:%3px; padding-bottom:%4px;")
            .arg(skin->paddingLeft)
            .arg(skin->paddingRight)
            .arg(skin->paddingTop)
            .arg(skin->paddingBottom);
    const QString family =
        skin->hasFont && !skin->fontFile.isEmpty() ? loadFontFamily(skin->fontFile) : QString();
    const QString fontDeclarations = family.isEmpty()
                                         ? QString()
                                         : QStringLiteral("font-family: '%1'; font-size: %2pt;\n")
                                               .arg(family)
                                               .arg(skin->fontSize);
    const QString rewritten = withResolvedUrls(rewriteStyleSheet(name, skin->stylesheet));
    const Qt::Alignment alignment = alignmentFromWords(skin->alignH, skin->alignV);
    QString rules;

    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        if (!t.text.isEmpty())
            button->setText(t.text);
        if (!t.image.isEmpty())
            rules += QStringLiteral("#%1 { border-image: %2; background: transparent; }\n")
                         .arg(name, styleSheetUrl(t.image));
        if (family.isEmpty())
            rules += QStringLiteral("#%1 { font-size: %2pt; }\n").arg(name).arg(skin->fontSize);
        else
            rules += QStringLiteral("#%1 { font-family: '%2'; font-size: %3pt; }\n")
                         .arg(name, family)
                         .arg(skin->fontSize);
        rules += QStringLiteral("#%1 { text-align: %2; %3 }\n")
                     .arg(name, alignWord(skin->alignH), padding);
        rules += rewritten;
        if (!t.image.isEmpty() && !t.imageHover.isEmpty())
            rules += QStringLiteral("#%1:hover { border-image: %2; }\n")
                         .arg(name, styleSheetUrl(t.imageHover));
        button->setStyleSheet(rules);
    } else if (auto *stroked = qobject_cast<StrokedLabel *>(widget)) {
        if (!t.text.isEmpty())
            stroked->setText(t.text);
        if (skin->hasTextColor)
            stroked->setTextColor(colorFromText(skin->textColor));
        if (skin->hasOutlineColor)
            stroked->setOutlineColor(colorFromText(skin->outlineColor));
        if (skin->outlineThickness >= 0)
            stroked->setOutlineThickness(skin->outlineThickness);
        stroked->setAlignment(alignment);
        stroked->setWrapText(skin->wordWrap);
        stroked->setPadding(skin->paddingLeft, skin->paddingRight, skin->paddingTop,
                            skin->paddingBottom);
        rules += rewritten;
        if (!fontDeclarations.isEmpty())
            rules += QStringLiteral("#%1 { %2 }\n").arg(name, fontDeclarations);
        if (!rules.isEmpty())
            stroked->setStyleSheet(rules);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (!t.text.isEmpty())
            label->setText(t.text);
        label->setAlignment(alignment);
        label->setWordWrap(skin->wordWrap);
        rules += QStringLiteral("#%1 { ").arg(name);
        if (!t.image.isEmpty())
            rules += QStringLiteral("border-image: %1; ").arg(styleSheetUrl(t.image));
        rules += padding + QStringLiteral(" }\n");
        rules += rewritten;
        if (!fontDeclarations.isEmpty())
            rules += QStringLiteral("#%1 { %2 }\n").arg(name, fontDeclarations);
        label->setStyleSheet(rules);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (!t.text.isEmpty())
            edit->setText(t.text);
        edit->setAlignment(alignment);
        rules += QStringLiteral("#%1 { %2 }\n").arg(name, padding);
        rules += rewritten;
        edit->setStyleSheet(rules);
    } else {
        if (!t.image.isEmpty())
            rules += QStringLiteral("#%1 { border-image: %2; background: transparent; }\n")
                         .arg(name, styleSheetUrl(t.image));
        rules += rewritten;
        if (!fontDeclarations.isEmpty())
            rules += QStringLiteral("#%1 { %2 }\n").arg(name, fontDeclarations);
        if (!rules.isEmpty())
            widget->setStyleSheet(rules);
    }
}

void SkinPass::applyProgressSkins()
{
    const ConfigStore &config = ConfigStore::instance();
    const WidgetSkin *bar = config.widgetSkin(QStringLiteral("ProgressBar"));
    const WidgetSkin *variable = config.widgetSkin(QStringLiteral("ProgressVariable"));
    if (bar)
        m_form.ProgressBar->setInvertedAppearance(bar->progressInverted);
    if (bar && !bar->isHidden && bar->showAtStartup)
        m_form.ProgressBar->setRange(0, 0); // the busy indicator
    else
        m_form.ProgressBar->hide();
    if (!(variable && !variable->isHidden && variable->showAtStartup))
        m_form.ProgressVariable->hide();
}

void SkinPass::applyDirectoryBoxSkin()
{
    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(QStringLiteral("DirectoryBox"));
    if (!skin)
        return;
    if (skin->hasFont)
        m_form.DirectoryBox->setFont(makeFont(skin->fontFile, skin->fontSize));
    const QString padding = QStringLiteral("#DirectoryBox { padding-left:%1px; padding-right:%2px; "
                                           "padding-top:%3px; padding-bottom:%4px; }")
                                .arg(skin->paddingLeft)
                                .arg(skin->paddingRight)
                                .arg(skin->paddingTop)
                                .arg(skin->paddingBottom);
    const QString image =
        skin->image.isEmpty()
            ? QString()
            : QStringLiteral("#DirectoryBox { border-image: %1; }").arg(styleSheetUrl(skin->image));
    m_form.DirectoryBox->setStyleSheet(
        withResolvedUrls(rewriteStyleSheet(QStringLiteral("DirectoryBox"), skin->stylesheet)) +
        QLatin1Char('\n') + padding + QLatin1Char('\n') + image);
}

const WidgetSkin *SkinPass::styleOutlinedLabel(StrokedLabel *label, const QString &name,
                                               const QColor &defaultText,
                                               const QColor &defaultOutline)
{
    const ConfigStore &config = ConfigStore::instance();
    const WidgetSkin *skin = config.widgetSkin(name);
    if (skin && skin->hasFont && !skin->fontFile.isEmpty())
        label->setFont(makeFont(skin->fontFile, skin->fontSize));
    // The colour comes from the constants, not from the record's textColor.
    label->setTextColor(constantColor(config, name + QLatin1String("Color"), defaultText));
    label->setOutlineColor(skin && skin->hasOutlineColor ? colorFromText(skin->outlineColor)
                                                         : defaultOutline);
    label->setOutlineThickness(skin && skin->outlineThickness >= 0 ? skin->outlineThickness : 1);
    if (skin) {
        label->setAlignment(alignmentFromWords(skin->alignH, skin->alignV));
        label->setWrapText(skin->wordWrap);
        label->setPadding(skin->paddingLeft, skin->paddingRight, skin->paddingTop,
                          skin->paddingBottom);
    } else {
        label->setAlignment(alignmentFromWords(QStringLiteral("center"), QStringLiteral("middle")));
        label->setWrapText(false);
        label->setPadding(0, 0, 0, 0);
    }
    return skin;
}

void SkinPass::addCustomLabels()
{
    const ConfigStore &config = ConfigStore::instance();
    QHash<QString, QPoint> anchors;
    const QStringList groups = config.widgetNamesOfType(QStringLiteral("groupBox"));
    for (const QString &name : groups) {
        const WidgetSkin *group = config.widgetSkin(name);
        if (group->hasGeometry)
            anchors.insert(name, group->geometry.topLeft());
    }
    const QStringList labels = config.widgetNamesOfType(QStringLiteral("customLabel"));
    for (const QString &name : labels) {
        const WidgetSkin *skin = config.widgetSkin(name);
        if (!skin->hasGeometry)
            continue;
        QRect rect = skin->geometry;
        if (!skin->parent.isEmpty() && anchors.contains(skin->parent))
            rect.translate(anchors.value(skin->parent));
        auto *label = new StrokedLabel(m_form.Centralwidget);
        label->setObjectName(name);
        label->setGeometry(rect);
        label->setAlignment(alignmentFromWords(skin->alignH, skin->alignV));
        label->setWrapText(skin->wordWrap);
        label->setPadding(skin->paddingLeft, skin->paddingRight, skin->paddingTop,
                          skin->paddingBottom);
        const QString text = textsOf(*skin, m_fileSelectMode).text;
        if (!text.isEmpty())
            label->setText(text);
        if (skin->hasFont)
            label->setFont(makeFont(skin->fontFile, skin->fontSize));
        if (skin->hasTextColor)
            label->setTextColor(colorFromText(skin->textColor));
        if (skin->hasOutlineColor)
            label->setOutlineColor(colorFromText(skin->outlineColor));
        if (skin->outlineThickness >= 0)
            label->setOutlineThickness(skin->outlineThickness);
        if (!skin->tooltip.isEmpty())
            label->setToolTip(skin->tooltip);
        if (!skin->stylesheet.isEmpty())
            label->setStyleSheet(withResolvedUrls(rewriteStyleSheet(name, skin->stylesheet)));
        label->show();
        customLabels.append(label);
    }
    m_form.groupBox->raise();
    m_form.groupBox_2->raise();
    m_form.Logo->raise();
    m_form.horizontalLayoutWidget->raise();
    m_form.LabelVersion->raise();
    m_form.UninstallButton->raise();
}
