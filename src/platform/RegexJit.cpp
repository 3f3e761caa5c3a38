// Qt compiles regular expressions to machine code (PCRE2's JIT) and keeps each thread's JIT
// stack in a thread_local. MinGW-w64 frees a thread's thread-local storage before the
// destructors of the objects in it run, so a thread that matched a pattern (Qt does so itself,
// e.g. when it lists plugin files) read freed memory as it ended: while other threads allocated,
// the program crashed at start-up in most runs, or hung at exit. Matching without the JIT keeps
// nothing per thread. Qt reads the switch once, when it first compiles a pattern, so it is set
// during static initialisation, before main; the core's link options keep this file in every
// program (see src/CMakeLists.txt). A value set by the user is left alone.

#include "RegexJit.h"

#include <QByteArray>
#include <QtGlobal>

#if defined(Q_OS_WIN) && defined(Q_CC_MINGW)
namespace {
const bool regexJitSwitchedOff = [] {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
    return true;
}();
} // namespace

extern "C" void nyxorRegexJitOff() {}
#endif

bool regexJitUnsafeOnThisPlatform()
{
#if defined(Q_OS_WIN) && defined(Q_CC_MINGW)
    return true;
#else
    return false;
#endif
}
