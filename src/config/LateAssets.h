#pragma once

#include <QList>

#include <memory>

class SealedFileReader;

// The registered bundle's late part (the background frames, see ResourceLayout.h): still in
// the sealed file while the rest of the bundle is in use. Whoever reads a late file calls
// finishLateAssets() first; everything else in the bundle is readable from registration on.

// Takes over a reader whose destination is the registered bundle's memory (zero-filled where it
// has not read yet, so a late file reads as empty until it is done) and which has read
// everything but the late part; lateFiles are the late files' offsets in the bundle (each at
// least 4 bytes before its end). A part
// still pending from an earlier bundle is finished first.
void deferLateAssets(std::unique_ptr<SealedFileReader> reader, const QList<qint64> &lateFiles);
// Reads and unseals the late part now, on the calling thread, or waits while another thread
// does; returns at once once it is done. Safe from any thread. A late file that does not fit
// in what could be read (the file was cut short) is left empty.
void finishLateAssets();
// True while a late part is still to be read.
bool lateAssetsPending();
