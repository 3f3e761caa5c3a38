/*
 * Checks the exact text that rewriteStyleSheet returns for an object name and a style sheet, so
 * spaces, line breaks and rule order count as well as content. The _data slots fill one shared
 * three-column table, and Qt Test runs the slot of the matching name once per row, which hands
 * over to compareRewrite. concurrentFirstUse has no table and calls the function from several
 * threads at once. The rows together fix the output order: bare declarations in one head rule,
 * then blocks with their selectors in written order, then blocks headed by a lone state word.
 */
#include "ui/StyleSheet.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The hover block is written before the QPushButton:disabled block but comes out after it, because
// state word blocks go last. The leading comment vanishes and the two bare declarations become the
// head rule.
const QString installButtonText =
    QStringLiteral("/* main */ color: white; font-weight: bold;\n"
                   "hover { border-image: url(:/Assets/Image/buttoninstallh.png); }\n"
                   "QPushButton:disabled { color: gray; }");
const QString installButtonRules = QStringLiteral(
    "#InstallButton { color: white; font-weight: bold; }\n"
    "#InstallButton:disabled { color: gray; }\n"
    "#InstallButton:hover { border-image: url(:/Assets/Image/buttoninstallh.png); }\n");

// Words that become a pseudo-state of the object when they stand alone before a block. Other
// words, such as "active" in stateWordContext_data, stay plain selectors.
const char *const stateWords[] = {"hover",     "pressed", "disabled", "checked",
                                  "unchecked", "focus",   "selected"};

void addColumns()
{
    // The names must match the QFETCH calls in compareRewrite, and the order must match the values
    // streamed into each row. All three columns are QString, so swapped values would not be caught
    // by type.
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QString>("expected");
}

// Most cases only care about the text, so they share the object name "N".
void addRow(const char *name, QStringView styleSheet, QStringView expected,
            QStringView objectName = u"N")
{
    // The object name is the last parameter here but the first column, so it is streamed first.
    QTest::newRow(name) << objectName.toString() << styleSheet.toString() << expected.toString();
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    // First, so that the patterns are compiled by racing threads.
    void concurrentFirstUse();
    // Qt Test pairs a slot with its table by the _data suffix, so both names must change together.
    void documentedExamples_data();
    void documentedExamples();
    void blankResult_data();
    void blankResult();
    void comments_data();
    void comments();
    void stateWordAnyCase_data();
    void stateWordAnyCase();
    void stateWordContext_data();
    void stateWordContext();
    void blocks_data();
    void blocks();
    void nonAsciiText_data();
    void nonAsciiText();
    void textIsCopiedLiterally_data();
    void textIsCopiedLiterally();

private:
    void compareRewrite();
};

// QFETCH reads the current row, so this works from any slot that has the three columns. A failing
// QCOMPARE returns from this helper only, not from the calling slot, so code placed after the call
// would still run.
void TestStyleSheet::compareRewrite()
{
    QFETCH(QString, objectName);
    QFETCH(QString, styleSheet);
    QFETCH(QString, expected);
    QCOMPARE(rewriteStyleSheet(objectName, styleSheet), expected);
}

void TestStyleSheet::concurrentFirstUse()
{
    constexpr int threadCount = 8;
    constexpr int callsPerThread = 200;
    std::atomic<bool> go{false};
    // Mismatches are counted rather than compared in the threads, since a failing QCOMPARE would
    // merely return from the lambda.
    std::atomic<int> wrong{0};

    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&] {
            // Threads wait here until all of them exist; otherwise the early ones could finish
            // their first call before the last one starts, and there would be no race.
            while (!go.load())
                std::this_thread::yield();
            for (int call = 0; call < callsPerThread; ++call) {
                if (rewriteStyleSheet(QStringLiteral("InstallButton"), installButtonText) !=
                    installButtonRules)
                    ++wrong;
            }
        });
    }
    go = true;
    // Joining must come before the comparison: the count is final only then, and a failing
    // QCOMPARE returns early, which would destroy joinable threads and end the program.
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(wrong.load(), 0);
}

void TestStyleSheet::documentedExamples_data()
{
    addColumns();
    addRow("plain hover word, class pseudo-state", installButtonText, installButtonRules,
           u"InstallButton");
    // Only the class name is replaced, so an id the author wrote stays attached: QLabel#Other
    // becomes #LabelLog#Other.
    addRow("class and class with author id",
           u"QLabel { color: #ffffff; }\nQLabel#Other { color: red; }",
           u"#LabelLog { color: #ffffff; }\n#LabelLog#Other { color: red; }\n", u"LabelLog");
    // The state word is lowered and single spaces are put around the body, while the text inside
    // the body keeps its own spacing.
    addRow("capitalised state word without spaces", u"Pressed{margin-top:2px}",
           u"#CloseButton:pressed { margin-top:2px }\n", u"CloseButton");
    addRow("bare rule first though written last", u"QPushButton { border: none; } color: red;",
           u"#ShortCutButton { color: red; }\n#ShortCutButton { border: none; }\n",
           u"ShortCutButton");
    // Each class in a selector list is replaced separately and duplicates are not merged, hence
    // the same id twice in the last rule.
    addRow("sub-control class and selector list",
           u"background: transparent; "
           u"QScrollBar:horizontal { height: 0px; } "
           u"QTextEdit, QLabel { color: #fff; }",
           u"#DirectoryBox { background: transparent; }\n"
           u"#DirectoryBox:horizontal { height: 0px; }\n"
           u"#DirectoryBox, #DirectoryBox { color: #fff; }\n",
           u"DirectoryBox");
    addRow("empty selector", u"{ color: red; }", u"#LabelTitle { color: red; }\n", u"LabelTitle");
    addRow("pseudo-state block then state words",
           u"QPushButton:hover { a: b; } unchecked { c: d; } checked {e:f}",
           u"#X:hover { a: b; }\n#X:unchecked { c: d; }\n#X:checked { e:f }\n", u"X");
    addRow("only spaces and line breaks", u"  \n \n   ", u"", u"InstallButton");
}

void TestStyleSheet::documentedExamples()
{
    compareRewrite();
}

void TestStyleSheet::blankResult_data()
{
    addColumns();
    // A null view becomes a null QString. QString treats null and empty as equal, so either result
    // satisfies the row.
    addRow("null text", QStringView(), u"");
    addRow("empty text", u"", u"");
    addRow("tabs and carriage returns", u"\t\r\n \t", u"");
    addRow("no-break space and line separator", u"\u00a0\u2028 ", u"");
    addRow("only a comment", u"/* nothing here */", u"");
    addRow("comments and white space", u"\n/* a */\n\t/* b\n */  ", u"");
}

void TestStyleSheet::blankResult()
{
    compareRewrite();
}

void TestStyleSheet::comments_data()
{
    addColumns();
    // A longest match would run from the first comment opening to the last closing and swallow
    // both declarations.
    addRow("shortest match keeps text between comments",
           u"/* a */ color: red; /* b */ QLabel { x: 1; } /* c */",
           u"#N { color: red; }\n#N { x: 1; }\n");
    addRow("comment across lines", u"/* first\nsecond\n*/color: red;", u"#N { color: red; }\n");
    addRow("unclosed comment stays", u"color: red; /* note", u"#N { color: red; /* note }\n");
    // The star of the opening cannot also serve as the star of the closing, so the comment runs on
    // to the later closing and takes "color: red;" with it.
    addRow("slash star slash does not close", u"/*/ color: red; */ color: blue;",
           u"#N { color: blue; }\n");
    // Comments have to go before blocks are looked for, or the brace inside this one would end the
    // block early.
    addRow("brace inside a comment inside a block", u"QLabel { color: red; /* } */ }",
           u"#N { color: red; }\n");
    addRow("comment inside a state block", u"hover { /* lit */ color: red; }",
           u"#N:hover { color: red; }\n");
    addRow("comment between state word and brace", u"hover/* x */{ color: red; }",
           u"#N:hover { color: red; }\n");
    // The hyphen is next to the word once the comment is gone.
    addRow("comment between hyphen and state word", u"x-/* x */hover { color: red; }",
           u"x-hover { color: red; }\n");
}

void TestStyleSheet::comments()
{
    compareRewrite();
}

void TestStyleSheet::stateWordAnyCase_data()
{
    addColumns();
    for (const char *word : stateWords) {
        const QString lower = QString::fromLatin1(word);
        const QString upper = lower.toUpper();
        const QString capitalised = upper.left(1) + lower.mid(1);
        const QString expected =
            QStringLiteral("#N:") + lower + QStringLiteral(" { color: red; }\n");
        // Three spellings per word, for example hover, HOVER and Hover, share one expected text in
        // lower case.
        for (const QString &written : {lower, upper, capitalised}) {
            QTest::addRow("%s", qPrintable(written))
                << QStringLiteral("N") << written + QStringLiteral(" { color: red; }") << expected;
        }
    }
}

void TestStyleSheet::stateWordAnyCase()
{
    compareRewrite();
}

void TestStyleSheet::stateWordContext_data()
{
    addColumns();
    // Not a state word: the block pass keeps these selectors as written.
    addRow("after colon", u"QPushButton:hover { a: b; }", u"#N:hover { a: b; }\n");
    addRow("after exclamation mark", u"QPushButton:!hover { a: b; }", u"#N:!hover { a: b; }\n");
    // With neither a state word nor a class name in the selector there is nothing to replace, so
    // the rule comes out without the object's id.
    addRow("after hyphen", u"x-hover { a: b; }", u"x-hover { a: b; }\n");
    addRow("after letter", u"xhover { a: b; }", u"xhover { a: b; }\n");
    addRow("after digit", u"2hover { a: b; }", u"2hover { a: b; }\n");
    addRow("after underscore", u"_hover { a: b; }", u"_hover { a: b; }\n");
    // "unchecked" is ruled out by the hyphen and the "checked" within it by the letter before it.
    addRow("checked inside hyphenated unchecked", u"-unchecked { a: b; }",
           u"-unchecked { a: b; }\n");
    addRow("followed by more letters", u"hovered { a: b; }", u"hovered { a: b; }\n");
    addRow("other pseudo-state word", u"active { a: b; }", u"active { a: b; }\n");
    // A no-break space does not link a state word to its brace, so this is an ordinary selector;
    // the space is then trimmed from its end.
    addRow("no-break space before brace", u"hover\u00a0{ a: b; }", u"hover { a: b; }\n");
    addRow("without a block", u"qproperty-x: hover;", u"#N { qproperty-x: hover; }\n");
    // Without a closing brace there is no block, so the whole text counts as bare declarations and
    // is wrapped as it stands.
    addRow("unclosed block", u"hover { a: b;", u"#N { hover { a: b; }\n");

    // A state word.
    addRow("unchecked as a whole word", u"unchecked { a: b; }", u"#N:unchecked { a: b; }\n");
    addRow("after closing brace", u"QLabel { a: b; }hover { c: d; }",
           u"#N { a: b; }\n#N:hover { c: d; }\n");
    addRow("after semicolon", u"a: b;hover { c: d; }", u"#N { a: b; }\n#N:hover { c: d; }\n");
    addRow("line break and tab before brace", u"hover\n\t{ a: b; }", u"#N:hover { a: b; }\n");
    addRow("vertical tab and form feed before brace", u"hover\v\f{ a: b; }",
           u"#N:hover { a: b; }\n");
    addRow("body trimmed", u"pressed {\n\tmargin-top: 2px;\n}",
           u"#N:pressed { margin-top: 2px; }\n");
    // State rules follow the order of the text, not that of stateWords.
    addRow("state rules last, in written order",
           u"focus { a: 1; } QLabel { b: 2; } selected { c: 3; } checked { d: 4; }",
           u"#N { b: 2; }\n#N:focus { a: 1; }\n#N:selected { c: 3; }\n#N:checked { d: 4; }\n");
    // Only the block itself is cut out, so the line breaks on both sides remain and leave an empty
    // line.
    addRow("declarations around it are kept as written", u"a: 1;\nhover { b: 2; }\nc: 3;",
           u"#N { a: 1;\n\nc: 3; }\n#N:hover { b: 2; }\n");
}

void TestStyleSheet::stateWordContext()
{
    compareRewrite();
}

void TestStyleSheet::blocks_data()
{
    addColumns();
    addRow("selector starts after last semicolon", u"a: 1; b: 2; QLabel { c: 3; }",
           u"#N { a: 1; b: 2; }\n#N { c: 3; }\n");
    addRow("declarations between blocks are joined",
           u"a: 1; QLabel { b: 2; } c: 3; QFrame { d: 4; } e: 5;",
           u"#N { a: 1; c: 3; e: 5; }\n#N { b: 2; }\n#N { d: 4; }\n");
    addRow("blocks only give no head rule", u"QLabel { a: 1; }\nQFrame { b: 2; }",
           u"#N { a: 1; }\n#N { b: 2; }\n");
    addRow("declarations only give just the head rule", u"  a: 1;\n b: 2;  ",
           u"#N { a: 1;\n b: 2; }\n");
    addRow("empty selector after semicolon", u"a: 1; { b: 2; }", u"#N { a: 1; }\n#N { b: 2; }\n");
    // The two spaces are those placed on either side of the body, which is empty here.
    addRow("empty block", u"QLabel {}", u"#N {  }\n");
    addRow("descendant selector", u"QWidget QLabel { a: 1; }", u"#N #N { a: 1; }\n");
    addRow("sub-control and pseudo-state", u"QScrollBar::handle:hover { a: 1; }",
           u"#N::handle:hover { a: 1; }\n");
    addRow("attribute selector", u"QPushButton[flat=\"true\"] { a: 1; }",
           u"#N[flat=\"true\"] { a: 1; }\n");
    addRow("author id kept", u"#Other, QLabel { a: 1; }", u"#Other, #N { a: 1; }\n");
    addRow("not class names", u"Qlabel, Q, QLabel2, _QLabel, QLabel_x { a: 1; }",
           u"Qlabel, Q, QLabel2, _QLabel, QLabel_x { a: 1; }\n");
    addRow("class names outside selectors kept", u"color: QRed; QLabel { qproperty-icon: QIcon; }",
           u"#N { color: QRed; }\n#N { qproperty-icon: QIcon; }\n");
    // A block ends at the first closing brace, so the body is "a { b". The second brace is left
    // over as bare text and lands in the head rule.
    addRow("nested braces leave a stray brace", u"QWidget { a { b } }",
           u"#N { } }\n#N { a { b }\n");
    addRow("unclosed block stays bare", u"QLabel { a: 1;", u"#N { QLabel { a: 1; }\n");
    // A closing brace also ends the search for the start of a selector, so the selector is just
    // QLabel and "a: 1; }" stays bare.
    addRow("stray closing brace stays bare", u"a: 1; } QLabel { b: 2; }",
           u"#N { a: 1; } }\n#N { b: 2; }\n");
}

void TestStyleSheet::blocks()
{
    compareRewrite();
}

// Word characters are ASCII only, while case-insensitive matching still folds the few
// non-ASCII letters that Unicode pairs with ASCII ones.
void TestStyleSheet::nonAsciiText_data()
{
    addColumns();
    // The accented letter does not count as part of the word, so hover is still recognised and the
    // letter is left behind as bare text.
    addRow("accented letter before state word", u"\u00e9hover { a: b; }",
           u"#N { \u00e9 }\n#N:hover { a: b; }\n");
    addRow("Cyrillic letter before state word", u"\u0434focus { a: b; }",
           u"#N { \u0434 }\n#N:focus { a: b; }\n");
    addRow("supplementary-plane letter before state word", u"\U0001D400checked { a: b; }",
           u"#N { \U0001D400 }\n#N:checked { a: b; }\n");
    addRow("superscript digit before state word", u"\u00b2pressed { a: b; }",
           u"#N { \u00b2 }\n#N:pressed { a: b; }\n");
    addRow("accented letter inside state word", u"h\u00f6ver { a: b; }", u"h\u00f6ver { a: b; }\n");
    addRow("accented letter before class name", u"\u00e9QLabel { a: b; }", u"\u00e9#N { a: b; }\n");
    addRow("accented letter after class name", u"QLabel\u00e9 { a: b; }", u"#N\u00e9 { a: b; }\n");
    addRow("non-ASCII capital after Q", u"Q\u00c4rger { a: b; }", u"Q\u00c4rger { a: b; }\n");
    // Long s folds to s when matching, but it is already lower case, so lowering the word leaves
    // it in the output. The Kelvin sign in the next row does lower to a plain k.
    addRow("long s matches s and stays", u"pre\u017f\u017fed { a: b; }",
           u"#N:pre\u017f\u017fed { a: b; }\n");
    addRow("Kelvin sign matches k and lowers to k", u"chec\u212aed { a: b; }",
           u"#N:checked { a: b; }\n");
    addRow("non-ASCII object name", u"QLabel { a: b; } hover { c: d; }",
           u"#N\u00fat { a: b; }\n#N\u00fat:hover { c: d; }\n", u"N\u00fat");
}

void TestStyleSheet::nonAsciiText()
{
    compareRewrite();
}

// Nothing the author or the object name brings is read as a placeholder or a back-reference.
void TestStyleSheet::textIsCopiedLiterally_data()
{
    addColumns();
    addRow("placeholders in bodies", u"a: %1; QLabel { b: %2; } hover { c: %3; }",
           u"#N { a: %1; }\n#N { b: %2; }\n#N:hover { c: %3; }\n");
    // Filling a template with chained QString::arg calls would replace the %1 and %3 that come
    // from the name itself.
    addRow("placeholders in object name", u"a: %2; QLabel { b: 1; } focus { c: %1; }",
           u"#%1%3 { a: %2; }\n#%1%3 { b: 1; }\n#%1%3:focus { c: %1; }\n", u"%1%3");
    // In a regular expression replacement, \1 and \0 would be read as captured text. The name must
    // appear unchanged for both classes.
    addRow("back-references in object name", u"QLabel QFrame { a: 1; }",
           u"#\\1$1&\\0 #\\1$1&\\0 { a: 1; }\n", u"\\1$1&\\0");
}

void TestStyleSheet::textIsCopiedLiterally()
{
    compareRewrite();
}

// A guiless main is enough because the tests handle strings only. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
