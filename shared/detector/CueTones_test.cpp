#include "shared/detector/CueTones.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CueTones, TheWrittenCueHasTheScriptsRhythm)
{
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText("[METHODS]\nMETHOD=A\nPULSE=50\nPAUSE=30\n[COMMANDS]\nA=1000\n"
                           "[SAMPLES]\nS=A,*\n"),
              dsfLoaded);
    const std::vector<int16_t> cue = MakeCueTones(dsf, "S", 8000, 2, 0.5);
    ASSERT_EQ(cue.size(), 2u * 2 * 8 * 80);
    // The tone sounds for 50 ms of the first slot; the gap and the "*" slot are silent.
    const auto toneEnd = cue.begin() + 2 * 8 * 50;
    EXPECT_GT(*std::max_element(cue.begin(), toneEnd), 16000);
    EXPECT_TRUE(std::all_of(toneEnd, cue.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(MakeCueTones(dsf, "OTHER", 8000, 2, 0.5).empty());
}
