#pragma once

#include <QString>

#include <optional>

// One multimedia command string, as the window sends it, taken apart. Keywords and aliases are
// case-insensitive, as on the Windows interface; `alias` is kept as written.
struct MciCommand
{
    enum class Verb
    {
        Open,       // open "path" type mpegvideo alias X
        SetVolume,  // setaudio X volume to N
        PlayRepeat, // play X repeat
        PlayFrom,   // play X from N
        Pause,      // pause X
        Stop,       // stop X
        Close,      // close X
    };

    Verb verb = Verb::Close;
    QString alias;
    QString path;      // Open only
    qint64 number = 0; // SetVolume: the value as written (may be out of range); PlayFrom: ms
};

// The command, or nothing for a text that is not one of the forms above (unknown verb, missing
// or extra words, a number that is not a decimal integer, an unterminated quote).
std::optional<MciCommand> parseMciCommand(const QString &text);
