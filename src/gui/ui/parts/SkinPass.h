#pragma once

#include <QList>
#include <QString>

class QColor;
class QMainWindow;
class QWidget;
class StrokedLabel;
struct WidgetSkin;

namespace Ui {
class MainWindow;
}

// Turns the "widgets" records of the configuration into geometry, texts, style rules and
// outlined-label settings on the form. Later steps overwrite earlier ones, so the order is
// behaviour.
class SkinPass
{
public:
    SkinPass(QMainWindow *window, Ui::MainWindow &form, bool fileSelectMode);

    // Each form widget's built-in style sheet, unless a record replaces it.
    void applyBuiltInStyleSheets();
    // The window-wide font rule, every widget from its record, the window's sheet, the
    // re-polish.
    void run();
    void applyWidgetSkin(QWidget *widget);
    void applyProgressSkins();
    void applyDirectoryBoxSkin();
    // Font, colours from the constants, outline, alignment, wrap and paddings of one of the
    // fixed outlined labels; returns its record, if any.
    const WidgetSkin *styleOutlinedLabel(StrokedLabel *label, const QString &name,
                                         const QColor &defaultText, const QColor &defaultOutline);
    // The records of type "customLabel" as labels, then the form's upper widgets raised above
    // them.
    void addCustomLabels();

    QList<StrokedLabel *> customLabels;

private:
    QMainWindow *m_window;
    Ui::MainWindow &m_form;
    bool m_fileSelectMode;
};
