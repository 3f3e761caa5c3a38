#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Valve's KeyValues text, the format of Steam's libraryfolders.vdf and appmanifest_*.acf:
// "key" "value" pairs and "key" { ... } blocks, quoted or bare words, // comments, any
// whitespace and line ends. Inside quotes \" and \\ stand for one quote and one backslash;
// any other backslash is kept as written (a hand-edited "D:\Games" stays a path).
struct KeyValuesNode
{
    QString key;
    QString value; // a pair's value; empty for a block
    bool isBlock = false;
    std::vector<KeyValuesNode> children; // a block's entries, in file order

    // The first pair among children whose key matches, null when there is none.
    const KeyValuesNode *pair(const QString &name, Qt::CaseSensitivity cs) const;
};

struct KeyValuesDocument
{
    std::vector<KeyValuesNode> nodes; // the top-level entries
    // False when the text ends inside a block or a string, or holds something that is not
    // KeyValues: what came before it is kept, open blocks as far as they got.
    bool complete = false;
};

KeyValuesDocument parseKeyValues(const QByteArray &text);
