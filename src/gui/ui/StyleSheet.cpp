#include "StyleSheet.h"

#include <QRegularExpression>
#include <QStringView>

namespace {

// Each pattern is compiled, JIT included, inside its thread-safe static initialiser: the first
// call pays for it once and every later call, from any thread, shares the finished object.
// UseUnicodePropertiesOption stays off so that \w, \b and \s mean ASCII only; a letter such
// as "é" right before "hover" therefore does not hide the state word.
QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression re(pattern, options);
    re.optimize();
    Q_ASSERT(re.isValid());
    return re;
}

const QRegularExpression &commentPattern()
{
    static const QRegularExpression re =
        compiled(QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression &stateBlockPattern()
{
    static const QRegularExpression re = compiled(
        QStringLiteral(
            R"((?<![\w:!\-])(hover|pressed|disabled|checked|unchecked|focus|selected)\s*\{([^}]*)\})"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &blockPattern()
{
    static const QRegularExpression re =
        compiled(QStringLiteral(R"(([^{};]*)\{([^}]*)\})"), QRegularExpression::NoPatternOption);
    return re;
}

const QRegularExpression &classPattern()
{
    static const QRegularExpression re =
        compiled(QStringLiteral(R"(\bQ[A-Z][A-Za-z]*\b)"), QRegularExpression::NoPatternOption);
    return re;
}

// Walks the matches of re over text, hands each to onMatch and returns the text between
// them. Without any match the text itself is returned, shared rather than copied.
template <typename OnMatch>
QString textBetweenMatches(const QString &text, const QRegularExpression &re, OnMatch onMatch)
{
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    if (!it.hasNext())
        return text;

    const QStringView view(text);
    QString rest;
    rest.reserve(text.size());
    qsizetype copied = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        rest += view.sliced(copied, m.capturedStart() - copied);
        copied = m.capturedEnd();
        onMatch(m);
    }
    rest += view.sliced(copied);
    return rest;
}

void appendBody(QString &out, QStringView body)
{
    out += QLatin1String(" { ");
    out += body.trimmed();
    out += QLatin1String(" }\n");
}

// The class pattern has no capturing group, so nothing in id can act as a back-reference.
void appendScopedSelector(QString &out, QStringView selector, const QString &id)
{
    if (!selector.contains(u'Q')) {
        out += selector;
        return;
    }
    QString scoped = selector.toString();
    scoped.replace(classPattern(), id);
    out += scoped;
}

} // namespace

QString rewriteStyleSheet(const QString &objectName, const QString &styleSheet)
{
    if (QStringView(styleSheet).trimmed().isEmpty())
        return QString();

    const QString id = QLatin1Char('#') + objectName;

    const QString uncommented =
        textBetweenMatches(styleSheet, commentPattern(), [](const QRegularExpressionMatch &) {});

    QString states;
    const QString remainder =
        textBetweenMatches(uncommented, stateBlockPattern(), [&](const QRegularExpressionMatch &m) {
            states += id;
            states += u':';
            // Per character, so the word needs no temporary string of its own.
            for (const QChar c : m.capturedView(1))
                states += c.toLower();
            appendBody(states, m.capturedView(2));
        });

    QString blocks;
    const QString bare =
        textBetweenMatches(remainder, blockPattern(), [&](const QRegularExpressionMatch &m) {
            const QStringView selector = m.capturedView(1).trimmed();
            if (selector.isEmpty())
                blocks += id;
            else
                appendScopedSelector(blocks, selector, id);
            appendBody(blocks, m.capturedView(2));
        });

    const QStringView bareText = QStringView(bare).trimmed();
    if (bareText.isEmpty()) {
        blocks += states;
        return blocks;
    }

    // The bare rule leads even when the declarations were written after the blocks.
    QString result;
    result.reserve(id.size() + bareText.size() + 6 + blocks.size() + states.size());
    result += id;
    appendBody(result, bareText);
    result += blocks;
    result += states;
    return result;
}
