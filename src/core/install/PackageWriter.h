#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

// Writes entry records (path line, size line, payload) to a device, the form the entry reader
// takes. Entries are compressed on a private thread pool and written in the order they were
// added. Content is cut into blocks of BlockSize: an entry of one block gets exactly the payload
// encodePayload gives at the default level; a larger one is compressed block by block in
// parallel, each block primed with the 32 KiB before it, into one zlib stream (full flushes
// between blocks, the Adler-32 of the whole content at the end). The bytes depend only on the
// entries and the level, never on the thread count or timing. Memory stays at a few blocks per
// thread: the payload of an entry too large to hold is put together in a temporary file.
// Above zlib's levels the blocks are libdeflate's, each compressed without the window before it
// (libdeflate takes no dictionary), and made to join the same way.
class PackageWriter
{
public:
    static constexpr int MinLevel = 1;
    // 1 to 9 are zlib's levels; above them libdeflate's denser ones, for the smallest download.
    static constexpr int MaxLevel = 12;
    static constexpr int MaxZlibLevel = 9;
    static constexpr int DefaultLevel = 6; // zlib's default, the one qCompress uses
    static constexpr qint64 BlockSize = 1 << 20;
    // Payload lengths are signed 32-bit counts in the format; content stays clear of the limit.
    static constexpr qint64 MaxContent = 0x7f000000;

    struct Options
    {
        int level = DefaultLevel;
        // Compressing threads; 0: one per processor. 1: everything on the calling thread.
        int threads = 0;
        // Where the payload of a large entry is put together; empty: the system's temp folder.
        QString spillFolder;
    };

    PackageWriter(QIODevice &records, const QByteArray &packageKey);
    PackageWriter(QIODevice &records, const QByteArray &packageKey, const Options &options);
    ~PackageWriter();
    PackageWriter(const PackageWriter &) = delete;
    PackageWriter &operator=(const PackageWriter &) = delete;

    // Queues the file at sourceFile as the entry path. size is the file's size as listed: it
    // decides how the file is cut into blocks, and a file of more than one block that no longer
    // has it when read is a failure. May block until earlier entries are written; false once
    // the writer has failed.
    bool addFile(const QString &path, const QString &sourceFile, qint64 size);
    // Queues content held in memory (shared, not copied).
    bool addContent(const QString &path, const QByteArray &content);
    // Waits for every queued entry and writes it. False when any entry or write failed.
    bool finish();

    // The first failure, for a message after "nyxpack pack: ".
    QString errorString() const;
    // The failure was the records device refusing a write (rather than an entry).
    bool deviceFailed() const;

    // One record or one payload, built on the calling thread.
    static QByteArray record(const QString &path, const QByteArray &content,
                             const QByteArray &packageKey, int level = DefaultLevel);
    static QByteArray payload(const QByteArray &content, const QByteArray &packageKey,
                              int level = DefaultLevel);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
