/* Never comes back from its instantiate. */
#include <unistd.h>

#define TEST_INSTANTIATE_HOOK() \
    for (;;)                    \
    pause()
#include "TestPlugin.h"

TEST_PLUGIN("hang", 1)

static void TestRun(LADSPA_Handle h, unsigned long frames)
{
    (void)h;
    (void)frames;
}
