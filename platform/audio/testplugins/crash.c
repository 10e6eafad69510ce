/* Loads like a plug-in and crashes as soon as it is run. */
#include <signal.h>

#include "TestPlugin.h"

TEST_PLUGIN("crash", 1)

static void TestRun(LADSPA_Handle h, unsigned long frames)
{
    (void)h;
    (void)frames;
    raise(SIGSEGV);
}
