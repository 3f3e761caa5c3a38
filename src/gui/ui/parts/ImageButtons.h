#pragma once

#include <QList>

class ButtonHovered;
class QObject;
class QPushButton;

// The image buttons' hover and press effects: made from the records (or the form's images),
// installed as event filters, taken off while a job runs.
class ImageButtons
{
public:
    struct Buttons
    {
        QPushButton *selectDir;
        QPushButton *close;
        QPushButton *web;
        QPushButton *facebook;
        QPushButton *youtube;
        QPushButton *install;
        QPushButton *uninstall;
        QPushButton *audio;
        QPushButton *shortcut;
    };

    // The effects become children of `owner`.
    ImageButtons(QObject *owner, const Buttons &buttons, bool fileSelectMode);

    // Makes the effects, gives each button its image and starts with Install and Uninstall off.
    void setUp();
    // The picker's, Close's and Install's effects off while busy, back on after.
    void setBusy(bool busy);
    // Install's effect follows whether the game is ready.
    void setInstallHover(bool on);
    // The effects whose hovers and clicks are heard.
    QList<ButtonHovered *> soundingEffects() const;

    ButtonHovered *selectDirEffects = nullptr;
    ButtonHovered *closeEffects = nullptr;
    ButtonHovered *installEffects = nullptr;
    ButtonHovered *webEffects = nullptr;
    ButtonHovered *facebookEffects = nullptr;
    ButtonHovered *youtubeEffects = nullptr;
    ButtonHovered *toggleEffects = nullptr;

private:
    QObject *m_owner;
    Buttons m_buttons;
    bool m_fileSelectMode;
};
