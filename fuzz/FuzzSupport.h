#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the input as bytes, a fresh sandbox folder for targets that
// touch files, whole-tree snapshots to prove nothing outside a folder changed, and a check
// that stops the run so libFuzzer keeps the input as a crash.
namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Prints what failed and aborts; libFuzzer saves the input that got here.
[[noreturn]] void fail(const char *check, const QString &detail);

// Every entry under folder as relative path -> content; folders end in "/" with no content.
// A subtree named by skip (relative, no trailing "/") is left out, folder and all.
using Tree = QMap<QString, QByteArray>;
Tree snapshot(const QString &folder, const QString &skip = QString());
// The first path at which the two trees differ, or empty when they are the same.
QString firstDifference(const Tree &before, const Tree &after);

// Writes content to path, creating its folders; aborts when the sandbox cannot be laid out.
void writeFile(const QString &path, const QByteArray &content);

// A fresh temporary folder per input: everything a target writes lies under it, and it is
// removed with everything in it afterwards.
class Sandbox
{
public:
    Sandbox();
    QString path(const QString &rel = QString()) const;

private:
    QTemporaryDir m_dir;
};

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::fail(#condition, (detail));                                                    \
    } while (false)
