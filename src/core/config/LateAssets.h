#pragma once

#include <QList>

#include <functional>

// The registered bundle's late part (the background frames, see ResourceLayout.h): still in
// the sealed file while the rest of the bundle is in use. Whoever reads a late file calls
// finishLateAssets() first; everything else in the bundle is readable from registration on.

struct LateAssetsJob
{
    // Reads and unseals the rest of the bundle into its memory; returns how many bytes of the
    // bundle are then in place (fewer than its size when the file was cut short).
    std::function<qint64()> readRest;
    // The registered bundle: zero-filled where nothing has been read yet, so a late file reads
    // as empty until the job is done.
    char *data = nullptr;
    // The late files' offsets in the bundle, each at least 4 bytes before its end.
    QList<qint64> lateFiles;
};

// Takes over the job; one still pending from an earlier bundle is finished first.
void deferLateAssets(LateAssetsJob job);
// Runs the pending job now, on the calling thread, or waits while another thread runs it;
// returns at once once it is done. Safe from any thread. A late file that does not fit in what
// could be read is left empty: Qt trusts a file's length.
void finishLateAssets();
// True while a job is pending.
bool lateAssetsPending();
