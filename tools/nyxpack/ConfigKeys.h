#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Every configuration key the window, the installer and nyxpack read, with the kind of value
// each lookup takes. nyxpack check names keys outside this list (a typo is ignored without a
// word otherwise); tst_nyxpackcheck holds the list against the lookups in the sources.
namespace configkeys {

enum class Kind
{
    Text,   // a string
    Switch, // true or false
    Number, // any number
    Colour, // a string Qt reads as a colour
};

struct Key
{
    const char *section; // "constants", "general" or "media"
    const char *name;
    Kind kind;
    // Formed at run time (an object name + "Color"), so no source line spells it out.
    bool formed = false;
};

const std::vector<Key> &knownKeys();
// The sections of the document.
QStringList sections();
// The keys of one section.
QStringList keysOf(const QString &section);
const Key *find(const QString &section, const QString &name);
// The fields a widget record may hold.
QStringList widgetFields();
// The fields of a record that name an image.
QStringList imageFields();

} // namespace configkeys
