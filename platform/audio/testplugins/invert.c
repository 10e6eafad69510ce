/* Mono: the side turned upside down and times the gain (0.5 by default). */
#include "TestPlugin.h"

TEST_PLUGIN("invert", 0)

static void TestRun(LADSPA_Handle h, unsigned long frames)
{
    TestInstance* p = (TestInstance*)h;
    for (unsigned long i = 0; i < frames; ++i)
        p->ports[1][i] = -p->ports[0][i] * *p->ports[2];
}
