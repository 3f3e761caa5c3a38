#include "KeyValues.h"

namespace {

// Steam's files nest three or four deep; this only keeps a hostile file from exhausting the
// stack.
constexpr int kMaxDepth = 64;

class Parser
{
public:
    explicit Parser(const QByteArray &text)
        : m_text(QString::fromUtf8(text))
    {
        if (m_text.startsWith(QChar(0xFEFF)))
            m_pos = 1;
    }

    // Entries until the end of the text (depth 0) or the closing brace of the block.
    bool parseEntries(std::vector<KeyValuesNode> &into, int depth)
    {
        for (;;) {
            Token key = next();
            if (key.kind == Token::End)
                return depth == 0;
            if (key.kind == Token::Close)
                return depth > 0;
            if (key.kind != Token::Word)
                return false;
            Token value = next();
            KeyValuesNode node;
            node.key = key.text;
            if (value.kind == Token::Word) {
                node.value = value.text;
                into.push_back(std::move(node));
            } else if (value.kind == Token::Open && depth < kMaxDepth) {
                node.isBlock = true;
                into.push_back(std::move(node));
                if (!parseEntries(into.back().children, depth + 1))
                    return false;
            } else {
                return false;
            }
        }
    }

private:
    struct Token
    {
        enum Kind
        {
            Word,
            Open,
            Close,
            End,
            Broken // a string without its closing quote
        } kind;
        QString text;
    };

    static bool isSpace(QChar c) { return c.isSpace(); }

    void skipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            if (isSpace(m_text.at(m_pos))) {
                ++m_pos;
            } else if (m_text.at(m_pos) == QLatin1Char('/') && m_pos + 1 < m_text.size() &&
                       m_text.at(m_pos + 1) == QLatin1Char('/')) {
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    Token next()
    {
        skipSpaceAndComments();
        if (m_pos >= m_text.size())
            return {Token::End, {}};
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('{')) {
            ++m_pos;
            return {Token::Open, {}};
        }
        if (c == QLatin1Char('}')) {
            ++m_pos;
            return {Token::Close, {}};
        }
        if (c == QLatin1Char('"'))
            return quoted();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar w = m_text.at(m_pos);
            if (isSpace(w) || w == QLatin1Char('{') || w == QLatin1Char('}') ||
                w == QLatin1Char('"'))
                break;
            ++m_pos;
        }
        return {Token::Word, m_text.mid(start, m_pos - start)};
    }

    Token quoted()
    {
        ++m_pos; // the opening quote
        QString text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return {Token::Word, text};
            if (c == QLatin1Char('\\') && m_pos < m_text.size()) {
                const QChar escaped = m_text.at(m_pos);
                if (escaped == QLatin1Char('"') || escaped == QLatin1Char('\\')) {
                    text += escaped;
                    ++m_pos;
                    continue;
                }
            }
            text += c;
        }
        return {Token::Broken, {}};
    }

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

const KeyValuesNode *KeyValuesNode::pair(const QString &name, Qt::CaseSensitivity cs) const
{
    for (const KeyValuesNode &child : children) {
        if (!child.isBlock && child.key.compare(name, cs) == 0)
            return &child;
    }
    return nullptr;
}

KeyValuesDocument parseKeyValues(const QByteArray &text)
{
    KeyValuesDocument document;
    Parser parser(text);
    document.complete = parser.parseEntries(document.nodes, 0);
    return document;
}
