// Taking the window's multimedia command strings apart: every form it sends, and the texts the
// Windows interface would refuse.

#include "platform/MciGrammar.h"

#include <QtTest>

// Lets a data table hold whole commands in a column and QFETCH read them back. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(MciCommand)

namespace {
// The defaults are part of the expectation: valid() compares every field, so a verb without a path
// or number must leave them empty and 0.
MciCommand make(MciCommand::Verb verb, const QString &alias, const QString &path = {},
                qint64 number = 0)
{
    MciCommand c;
    c.verb = verb;
    c.alias = alias;
    c.path = path;
    c.number = number;
    return c;
}
} // namespace

// Two tables drive one parser: valid() checks each field of the parsed command, refused() that no
// command comes back at all.
class MciGrammarTest : public QObject
{
    Q_OBJECT

private slots:
    void valid_data();
    void valid();
    void refused_data();
    void refused();
};

void MciGrammarTest::valid_data()
{
    using V = MciCommand::Verb;
    QTest::addColumn<QString>("text");
    QTest::addColumn<MciCommand>("expected");

    QTest::newRow("open music") << QStringLiteral(
                                       "open \"/opt/game/sfx/BGM.mp3\" type mpegvideo alias BGM")
                                << make(V::Open, QStringLiteral("BGM"),
                                        QStringLiteral("/opt/game/sfx/BGM.mp3"));
    // The doubled backslashes are C++ escapes; the text holds single ones, and the parser must
    // hand them on unchanged.
    QTest::newRow("open path with spaces and backslashes")
        << QStringLiteral(
               "open \"C:\\My Games\\sfx\\button hover.wav\" type mpegvideo alias HOVER_3")
        << make(V::Open, QStringLiteral("HOVER_3"),
                QStringLiteral("C:\\My Games\\sfx\\button hover.wav"));
    // Without quotes the path ends at the next blank, so this form suits only paths that have
    // none.
    QTest::newRow("open unquoted path")
        << QStringLiteral("open /tmp/a.wav type mpegvideo alias X")
        << make(V::Open, QStringLiteral("X"), QStringLiteral("/tmp/a.wav"));
    // Only the keywords ignore case: the alias stays click_0 as written. Extra blanks between
    // words vanish, while the one inside the quotes belongs to the path.
    QTest::newRow("keywords in any case, extra blanks")
        << QStringLiteral("  OPEN   \"/a b.wav\"  Type MPEGVideo  ALIAS  click_0 ")
        << make(V::Open, QStringLiteral("click_0"), QStringLiteral("/a b.wav"));
    QTest::newRow("volume") << QStringLiteral("setaudio BGM volume to 550")
                            << make(V::SetVolume, QStringLiteral("BGM"), {}, 550);
    QTest::newRow("volume zero") << QStringLiteral("setaudio BGM volume to 0")
                                 << make(V::SetVolume, QStringLiteral("BGM"), {}, 0);
    // The parser does not clamp: 1500 here and -30 in the next row come through as they are,
    // leaving the range to whoever uses the number.
    QTest::newRow("volume above the scale")
        << QStringLiteral("setaudio HOVER_0 volume to 1500")
        << make(V::SetVolume, QStringLiteral("HOVER_0"), {}, 1500);
    QTest::newRow("negative volume") << QStringLiteral("setaudio CLICK_1 volume to -30")
                                     << make(V::SetVolume, QStringLiteral("CLICK_1"), {}, -30);
    QTest::newRow("play repeat") << QStringLiteral("play BGM repeat")
                                 << make(V::PlayRepeat, QStringLiteral("BGM"));
    // The number is 0 here and for "repeat" alike, so only the verb tells the two forms of play
    // apart.
    QTest::newRow("play from 0") << QStringLiteral("play HOVER_4 from 0")
                                 << make(V::PlayFrom, QStringLiteral("HOVER_4"), {}, 0);
    QTest::newRow("play from later")
        << QStringLiteral("play X from 250") << make(V::PlayFrom, QStringLiteral("X"), {}, 250);
    QTest::newRow("pause") << QStringLiteral("pause BGM") << make(V::Pause, QStringLiteral("BGM"));
    QTest::newRow("stop") << QStringLiteral("stop BGM") << make(V::Stop, QStringLiteral("BGM"));
    QTest::newRow("close") << QStringLiteral("close CLICK_2")
                           << make(V::Close, QStringLiteral("CLICK_2"));
}

void MciGrammarTest::valid()
{
    QFETCH(QString, text);
    QFETCH(MciCommand, expected);
    const std::optional<MciCommand> parsed = parseMciCommand(text);
    // A failed QVERIFY leaves the function, so the lines below never read an empty optional.
    QVERIFY(parsed.has_value());
    // Compared as int so that a mismatch prints both values.
    QCOMPARE(int(parsed->verb), int(expected.verb));
    QCOMPARE(parsed->alias, expected.alias);
    QCOMPARE(parsed->path, expected.path);
    QCOMPARE(parsed->number, expected.number);
}

void MciGrammarTest::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("unknown verb") << QStringLiteral("resume BGM");
    QTest::newRow("status query") << QStringLiteral("status BGM mode");
    // The second quote would end the path at /a/it, leaving s.wav" where the word "type" has to
    // stand.
    QTest::newRow("quote inside the path")
        << QStringLiteral("open \"/a/it\"s.wav\" type mpegvideo alias BGM");
    QTest::newRow("unterminated quote") << QStringLiteral("open \"/a.wav type mpegvideo alias BGM");
    QTest::newRow("other device type")
        << QStringLiteral("open \"/a.wav\" type waveaudio alias BGM");
    QTest::newRow("open without alias") << QStringLiteral("open \"/a.wav\" type mpegvideo");
    // Quotes are for the path only; an alias has to be a bare word.
    QTest::newRow("open with a quoted alias")
        << QStringLiteral("open \"/a.wav\" type mpegvideo alias \"BGM\"");
    // Nothing may follow a complete command, not even a flag such as "wait"; the "play with wait"
    // row holds play to the same rule.
    QTest::newRow("open with trailing word")
        << QStringLiteral("open \"/a.wav\" type mpegvideo alias BGM wait");
    QTest::newRow("volume not a number") << QStringLiteral("setaudio BGM volume to loud");
    // Refused as a whole rather than cut down to 55.
    QTest::newRow("volume fraction") << QStringLiteral("setaudio BGM volume to 55.9");
    // Twenty digits, past the largest qint64 (9223372036854775807): the number must be refused,
    // not wrapped or capped.
    QTest::newRow("volume overflow")
        << QStringLiteral("setaudio BGM volume to 99999999999999999999");
    QTest::newRow("volume missing") << QStringLiteral("setaudio BGM volume to");
    QTest::newRow("volume misspelt") << QStringLiteral("setaudio BGM volume at 10");
    QTest::newRow("play without flag") << QStringLiteral("play BGM");
    // Unlike a volume, a start position may not be negative, so the sign has to be judged per
    // command.
    QTest::newRow("play from negative") << QStringLiteral("play BGM from -1");
    QTest::newRow("play from nothing") << QStringLiteral("play BGM from");
    QTest::newRow("play with wait") << QStringLiteral("play BGM repeat wait");
    QTest::newRow("pause without alias") << QStringLiteral("pause");
    QTest::newRow("stop two aliases") << QStringLiteral("stop BGM HOVER_0");
    // The text is the bare verb, with no alias to act on; the row's name is not part of it.
    QTest::newRow("close all") << QStringLiteral("close");
}

void MciGrammarTest::refused()
{
    QFETCH(QString, text);
    QVERIFY(!parseMciCommand(text).has_value());
}

// The parser works on strings alone, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(MciGrammarTest)
#include "tst_mcigrammar.moc"
