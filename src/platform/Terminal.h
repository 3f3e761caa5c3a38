#pragma once

#include <QString>

#include <cstdio>

// True when the stream is an interactive terminal (live progress instead of plain lines).
bool isTerminal(std::FILE *stream);

// Writes text to stdout or stderr as it is: UTF-8, each "\n" one byte. On Windows a console
// gets the text through wide writes (its code page is rarely UTF-8, so a Vietnamese name would
// come out as question marks), and a file or pipe gets the UTF-8 bytes without the C
// runtime's "\r\n" translation.
void writeTerminalText(std::FILE *stream, const QString &text);
