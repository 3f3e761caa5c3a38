/*
 * Takes one command text apart and accepts it only when it fits a known form word for word.
 * parseMciCommand() gets the words from splitWords(), then checks their count, the fixed keywords
 * and the alias before it returns a command. Quoted words keep their opening quote as a mark,
 * which the later checks rely on. Nothing is kept between calls, and a mismatch gives an empty
 * result.
 */
#include "MciGrammar.h"

#include <QStringList>

namespace {

// Splits on runs of white space; a word that starts with a double quote runs to the next quote,
// which must end the word. A quote inside a path therefore breaks the command.
std::optional<QStringList> splitWords(const QString &text)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (text.at(i) == QLatin1Char('"')) {
            // `open "C:/my song.mp3" type mpegvideo alias BGM` gives six words, the second being
            // `"C:/my song.mp3` without its closing quote. `"a"b` fails, since neither white space
            // nor the end follows the closing quote.
            const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0 || (end + 1 < n && !text.at(end + 1).isSpace()))
                return std::nullopt;
            // Marks the word as quoted, so `""` stays an (empty) path and not a missing one.
            words.append(QLatin1Char('"') + text.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !text.at(i).isSpace()) {
            if (text.at(i) == QLatin1Char('"'))
                return std::nullopt;
            ++i;
        }
        words.append(text.mid(start, i - start));
    }
    return words;
}

// A quoted word never matches a keyword, as its opening quote is still in front.
bool is(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool isAlias(const QString &word)
{
    return !word.isEmpty() && !word.startsWith(QLatin1Char('"'));
}

// Decimal digits with an optional sign; nothing else, and nothing that overflows.
std::optional<qint64> decimal(const QString &word)
{
    qsizetype i = (word.startsWith(QLatin1Char('-')) || word.startsWith(QLatin1Char('+'))) ? 1 : 0;
    // A sign alone leaves no digits and fails. At most twelve digits, leading zeros counted, keep
    // the value within 999999999999 either way, so the conversion below cannot overflow.
    if (i >= word.size() || word.size() - i > 12)
        return std::nullopt;
    for (qsizetype k = i; k < word.size(); ++k) {
        if (word.at(k) < QLatin1Char('0') || word.at(k) > QLatin1Char('9'))
            return std::nullopt;
    }
    return word.toLongLong();
}

} // namespace

std::optional<MciCommand> parseMciCommand(const QString &text)
{
    const std::optional<QStringList> split = splitWords(text);
    if (!split || split->isEmpty())
        return std::nullopt;
    const QStringList &w = *split;
    MciCommand command;
    const QString &verb = w.at(0);

    if (is(verb, "open")) {
        // open "path" type mpegvideo alias X
        if (w.size() != 6 || !is(w.at(2), "type") || !is(w.at(3), "mpegvideo") ||
            !is(w.at(4), "alias") || !isAlias(w.at(5)))
            return std::nullopt;
        const QString &path = w.at(1);
        command.verb = MciCommand::Verb::Open;
        // Only the mark is dropped; an unquoted path is taken as it stands, and `""` becomes an
        // empty path.
        command.path = path.startsWith(QLatin1Char('"')) ? path.mid(1) : path;
        command.alias = w.at(5);
        return command;
    }
    // The forms left all have their alias as the second word, so it is checked once for them here.
    if (w.size() < 2 || !isAlias(w.at(1)))
        return std::nullopt;
    command.alias = w.at(1);

    if (is(verb, "setaudio")) {
        // setaudio X volume to N
        if (w.size() != 5 || !is(w.at(2), "volume") || !is(w.at(3), "to"))
            return std::nullopt;
        // Negative and large values pass here; the device decides what a volume out of range
        // means.
        const std::optional<qint64> value = decimal(w.at(4));
        if (!value)
            return std::nullopt;
        command.verb = MciCommand::Verb::SetVolume;
        command.number = *value;
        return command;
    }
    if (is(verb, "play")) {
        if (w.size() == 3 && is(w.at(2), "repeat")) {
            command.verb = MciCommand::Verb::PlayRepeat;
            return command;
        }
        if (w.size() == 4 && is(w.at(2), "from")) {
            const std::optional<qint64> from = decimal(w.at(3));
            if (!from || *from < 0)
                return std::nullopt;
            command.verb = MciCommand::Verb::PlayFrom;
            command.number = *from;
            return command;
        }
        return std::nullopt;
    }
    if (w.size() != 2)
        return std::nullopt;
    if (is(verb, "pause"))
        command.verb = MciCommand::Verb::Pause;
    else if (is(verb, "stop"))
        command.verb = MciCommand::Verb::Stop;
    else if (is(verb, "close"))
        command.verb = MciCommand::Verb::Close;
    else
        return std::nullopt;
    return command;
}
