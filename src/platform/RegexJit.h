#pragma once

// True where Qt's regular-expression JIT is switched off for the whole process (MinGW-w64 on
// Windows: its thread-local storage ends before the JIT's per-thread stack is destroyed).
bool regexJitUnsafeOnThisPlatform();
