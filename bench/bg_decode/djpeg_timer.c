/* Preloaded into djpeg by bench/background.sh: prints how long djpeg's own decode took, from
 * creating the decompressor to finishing the image, so that process start-up stays out of the
 * figure. Declared without jpeglib.h: only the two entry points are wrapped. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <time.h>

static double startMs;

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

void jpeg_CreateDecompress(void *cinfo, int version, size_t structsize)
{
    static void (*real)(void *, int, size_t);
    if (!real)
        real = (void (*)(void *, int, size_t))dlsym(RTLD_NEXT, "jpeg_CreateDecompress");
    startMs = nowMs();
    real(cinfo, version, structsize);
}

int jpeg_finish_decompress(void *cinfo)
{
    static int (*real)(void *);
    if (!real)
        real = (int (*)(void *))dlsym(RTLD_NEXT, "jpeg_finish_decompress");
    const int done = real(cinfo);
    fprintf(stderr, "djpeg-decode-ms %.4f\n", nowMs() - startMs);
    return done;
}
