#pragma once

#include <QtGlobal>

// How much of a package the entry reader holds in memory. Payloads up to InMemoryPayload whose
// content is at most InMemoryContent are decoded whole on the decoding threads; anything larger
// is streamed through in chunks of StreamChunk, so one huge entry costs no more memory than a
// small one.
namespace EntryLimits {
inline constexpr qint64 InMemoryPayload = 16 << 20;
inline constexpr quint32 InMemoryContent = 32 << 20;
inline constexpr qint64 ReadAheadBytes = 96 << 20; // payload and content bytes held at once
inline constexpr qint64 StreamChunk = 1 << 20;
} // namespace EntryLimits
