/* Stereo: both sides times the gain (0.5 by default). */
#include "TestPlugin.h"

TEST_PLUGIN("gain", 1)

static void TestRun(LADSPA_Handle h, unsigned long frames)
{
    TestInstance* p = (TestInstance*)h;
    for (unsigned long i = 0; i < frames; ++i) {
        p->ports[1][i] = p->ports[0][i] * *p->ports[4];
        p->ports[3][i] = p->ports[2][i] * *p->ports[4];
    }
}
