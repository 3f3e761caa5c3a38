#pragma once

#include <cstdio>

// True when the stream is an interactive terminal (live progress instead of plain lines).
bool isTerminal(std::FILE *stream);
