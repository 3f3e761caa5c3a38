/*
 * Runs FcInit on a thread that finish joins once; later calls find nothing joinable.
 */
#include "FontConfigWarmup.h"

#ifdef NYXOR_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontConfigWarmup::FontConfigWarmup()
{
#ifdef NYXOR_HAVE_FONTCONFIG
    m_worker = std::thread([] { FcInit(); });
#endif
}

void FontConfigWarmup::finish()
{
    if (m_worker.joinable())
        m_worker.join();
}
