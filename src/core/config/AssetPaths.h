#pragma once

#include <QList>
#include <QString>

class ConfigStore;

// How the configuration's asset names reach the files: the bundle's images and fonts (":/...")
// and the sounds next to the program.
//
// A name is looked up as the bundle or the disk spells it. Letters with marks have two Unicode
// spellings: one code point (NFC, what a keyboard types) or a letter followed by its marks
// (NFD, what a Mac gives a file's name). The two look alike and compare unequal, so a name
// typed into the configuration misses a file whose name came from a Mac, or the other way
// round.

// The spelling under which path exists: as written, else its NFC form, else its NFD form; the
// path unchanged when none exists. A path without such letters is returned without a lookup.
QString resolveAssetPath(const QString &path);

// One url(...) of a style sheet.
struct StyleSheetUrl
{
    qsizetype begin = 0;  // offset of "url(" in the sheet
    qsizetype length = 0; // up to and with the closing ")"
    QString path;         // quotes and escapes removed
    bool quoted = false;
};
// Every url(...) in sheet, in order. An unquoted one ends at the first ")" that is followed by
// white space, ";", "}", "," or the end, so "url(:/a (1).png);" names ":/a (1).png".
QList<StyleSheetUrl> styleSheetUrls(const QString &sheet);

// "url(path)" as Qt's style-sheet parser reads it back as path. Qt's parser takes no letter
// from U+0080 to U+00FF (á, à, ú, ê, ô, õ, ...) outside quotes: a sheet with one unquoted does
// not parse at all, and the widget loses every rule of it. Such a path, or one with white space,
// quotes, brackets or a backslash, is written quoted and escaped; any other stays as it is.
QString quotedStyleSheetUrl(const QString &path);
// url(...) naming path as the bundle spells it (resolveAssetPath), quoted where needed.
QString styleSheetUrl(const QString &path);
// The sheet with every url(...) that needs it resolved and quoted as styleSheetUrl() writes it;
// everything else, other url()s included, unchanged.
QString withResolvedUrls(const QString &sheet);

// One asset the configuration names.
struct ConfiguredAsset
{
    enum Kind
    {
        Image,
        Font,
        Sound
    };
    Kind kind = Image;
    // Where it is named: "widgets.<record>.<field>", "constants.<key>" or "media.<key>".
    QString owner;
    QString path; // as written
};
// Every image and font a "widgets" record names (its image fields, its font file and the url()s
// of its stylesheet), the "Logo" and "GlobalFont" constants, and the sound files the "media"
// section sets. Records in name order, each record's fields in a fixed order.
QList<ConfiguredAsset> configuredAssets(const ConfigStore &config);
// Whether the asset is there: an image or font in the registered bundle or on disk as the
// window would read it, a sound in soundDir (the program's folder).
bool configuredAssetExists(const ConfiguredAsset &asset, const QString &soundDir);
