#include "FontConfigWarmup.h"

#ifdef NYXOR_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>

namespace {
std::future<void> &warmup()
{
    // Waited for at exit too, so the library is never unloaded under a running load.
    static std::future<void> loading;
    return loading;
}
} // namespace

void startFontConfigWarmup()
{
    std::future<void> &loading = warmup();
    if (!loading.valid())
        loading = std::async(std::launch::async, [] { FcInit(); });
}

void finishFontConfigWarmup()
{
    std::future<void> &loading = warmup();
    if (loading.valid())
        loading.get();
}
#else
void startFontConfigWarmup() {}
void finishFontConfigWarmup() {}
#endif
