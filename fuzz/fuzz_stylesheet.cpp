// rewriteStyleSheet on configuration text. The first input line is the object name, the rest
// the style sheet. Checks that a blank sheet gives nothing and that the result is a sequence
// of whole rules (it ends with a line break), and that the rewrite is a pure function.

#include "FuzzSupport.h"

#include "ui/StyleSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QString name = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QString sheet = newline < 0 ? QString() : QString::fromUtf8(input.mid(newline + 1));

    const QString rewritten = rewriteStyleSheet(name, sheet);
    if (sheet.trimmed().isEmpty())
        FUZZ_CHECK(rewritten.isEmpty(), QStringLiteral("blank sheet gave rules"));
    FUZZ_CHECK(rewritten.isEmpty() || rewritten.endsWith(QLatin1Char('\n')),
               QStringLiteral("result does not end with a whole rule"));
    FUZZ_CHECK(rewriteStyleSheet(name, sheet) == rewritten,
               QStringLiteral("two calls with the same text differ"));
    return 0;
}
