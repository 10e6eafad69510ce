/* Ends the whole process with status 0 as soon as it is instantiated. */
#include <unistd.h>

#define TEST_INSTANTIATE_HOOK() _exit(0)
#include "TestPlugin.h"

TEST_PLUGIN("exit", 1)

static void TestRun(LADSPA_Handle h, unsigned long frames)
{
    (void)h;
    (void)frames;
}
