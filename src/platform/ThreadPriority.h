#pragma once

// Lowers the calling thread's scheduling priority (and only this thread's), for background
// work that should take only processor time the rest of the program leaves over: on Linux its
// nice value goes up by five, on Windows it runs below normal priority. Cannot be undone
// without privileges, so only for threads of one's own that end with their work.
void lowerCurrentThreadPriority();
