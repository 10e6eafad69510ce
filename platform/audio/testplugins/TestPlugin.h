/* One plug-in per library: audio ports first (mono: 1 in, 1 out; stereo: 2 in, 2 out), then
   one control input "Gain" between 0 and 1, defaulting to the middle. A library that defines
   TEST_INSTANTIATE_HOOK() before including this runs it at the start of every instantiate. */
#include <ladspa.h>
#include <stdlib.h>

typedef struct {
    /* Stereo uses all five slots: 0 and 1 are the left input and output, 2 and 3 the right, 4 the
       gain. Mono uses slots 0 to 2, and there slot 2 is the gain. */
    LADSPA_Data* ports[5];
} TestInstance;

static LADSPA_Handle TestInstantiate(const LADSPA_Descriptor* d, unsigned long rate)
{
    (void)d;
    (void)rate;
#ifdef TEST_INSTANTIATE_HOOK
    /* Runs before the allocation, so a hook that never returns leaves no instance behind. */
    TEST_INSTANTIATE_HOOK();
#endif
    /* Zeroed, so each port pointer is null until TestConnect sets it; TestCleanup frees the block. */
    return calloc(1, sizeof(TestInstance));
}

/* Keeps the host's pointer, not the value behind it, so a gain changed between runs is seen by the
   next TestRun. The port must be below the descriptor's port count, as it indexes the array
   directly. */
static void TestConnect(LADSPA_Handle h, unsigned long port, LADSPA_Data* data)
{
    ((TestInstance*)h)->ports[port] = data;
}

static void TestCleanup(LADSPA_Handle h)
{
    free(h);
}

/* Declared ahead because the descriptor in TEST_PLUGIN takes its address; the including source
   defines it after the macro. */
static void TestRun(LADSPA_Handle h, unsigned long frames);

/* The arrays have five entries either way, and a mono descriptor's count of 3 keeps the host off
   the last two. */
#define TEST_PLUGIN(label, stereo)                                                              \
    static const LADSPA_PortDescriptor kinds[] = {                                              \
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,          \
        stereo ? LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO : LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, \
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL};        \
    static const char* const names[] = {"In", "Out", stereo ? "In R" : "Gain", "Out R", "Gain"}; \
    static const LADSPA_PortRangeHint hints[] = {                                               \
        {0, 0, 0}, {0, 0, 0},                                                                   \
        {stereo ? 0 : LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1}, \
        {0, 0, 0},                                                                              \
        {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1}}; \
    static const LADSPA_Descriptor descriptor = {                                               \
        1, label, 0, label, "tests", "none", stereo ? 5 : 3, kinds, names, hints, NULL,         \
        TestInstantiate, TestConnect, NULL, TestRun, NULL, NULL, NULL, TestCleanup};           \
    const LADSPA_Descriptor* ladspa_descriptor(unsigned long index)                             \
    {                                                                                           \
        return index == 0 ? &descriptor : NULL;                                                 \
    }
