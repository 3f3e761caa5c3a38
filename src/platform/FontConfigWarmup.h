#pragma once

#include <thread>

// Loading the system's font configuration (parsing its XML files and mapping its caches) is the
// largest single cost of the first text a Qt program shows on Linux. It needs no application
// object, so a worker loads it while the application object is built and Qt's own
// initialisation finds it done. Where there is no font configuration library it does nothing.
class FontConfigWarmup
{
public:
    // Starts loading on a worker; returns at once. Before the application object is fine.
    FontConfigWarmup();
    // Waits, so the library is never unloaded under a running load.
    ~FontConfigWarmup() { finish(); }
    FontConfigWarmup(const FontConfigWarmup &) = delete;
    FontConfigWarmup &operator=(const FontConfigWarmup &) = delete;

    // Waits until the loading has finished; harmless when it is done.
    void finish();

private:
    std::thread m_worker;
};
