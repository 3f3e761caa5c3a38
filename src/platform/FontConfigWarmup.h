#pragma once

// Loading the system's font configuration (parsing its XML files and mapping its caches) is the
// largest single cost of the first text a Qt program shows on Linux. It needs no application
// object, so it can run on a worker thread while the application object is built; Qt's own
// initialisation then finds it done. Where the platform has no font configuration library both
// calls do nothing.

// Starts loading the configuration on a worker thread. Call once, early in main.
void startFontConfigWarmup();
// Waits until the loading has finished; harmless when it never started.
void finishFontConfigWarmup();
