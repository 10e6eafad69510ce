#include "office/shell/ZelmoraStart.h"

#include <gtest/gtest.h>

TEST(ZelmoraStart, LanguageFileBuildIsTheHighestListedButAtLeast134)
{
    EXPECT_EQ(LanguageFileBuild(""), 134);
    EXPECT_EQ(LanguageFileBuild("120"), 134);
    EXPECT_EQ(LanguageFileBuild("135,150, 140"), 150);
    EXPECT_EQ(LanguageBuildQuestion(134, "", "x.lng"), "");
    EXPECT_EQ(LanguageBuildQuestion(150, "150", "x.lng"), "");
    EXPECT_EQ(LanguageBuildQuestion(151, "140,150", "/p/ZMOffice.Russian.lng"),
              "A version of the language file build: 150\r/p/ZMOffice.Russian.lng\r\r"
              "Update the language file to version build: 151\rContinue execution?");
}

TEST(ZelmoraStart, ButtonsByAccessModeAndOptions)
{
    TButtonStates s = ActiveBroadStates(2, true, false);
    EXPECT_FALSE(s[lbAds]);
    EXPECT_FALSE(s[lbBlock]) << "minilists on the advertising side go with it";
    EXPECT_TRUE(s[lbText]);
    EXPECT_TRUE(s[lbOrg]);
    s = ActiveBroadStates(2, false, false);
    EXPECT_TRUE(s[lbBlock]);
    s = ActiveBroadStates(1, false, true);
    EXPECT_FALSE(s[lbOrg]);
    EXPECT_FALSE(s[lbNet]);
    EXPECT_TRUE(s[lbAds]);
    EXPECT_TRUE(s[lbText]);
    EXPECT_TRUE(s[lbUpdateBase]);

    s = DisabledBroadStates(0);
    EXPECT_TRUE(s[lbExclusion]);
    EXPECT_FALSE(s[lbUpdateBase]);
    EXPECT_FALSE(s[lbOrg]);
    EXPECT_TRUE(s[lbReport]);
    EXPECT_TRUE(s[lbCommon]);
    EXPECT_FALSE(DisabledBroadStates(1)[lbExclusion]);
}

TEST(ZelmoraStart, SlidingWidths)
{
    EXPECT_EQ(SlideOpenWidth(523, 0), 87);
    EXPECT_EQ(SlideOpenWidth(523, 10), 87 + 326);
}

// A place stored on another screen: the launcher's whole frame, title bar included, comes on
// the screen it starts on, as far as it slides open.
TEST(ZelmoraStart, TheLauncherFrameComesWhollyOnTheScreenItStartsOn)
{
    const QMargins frame(1, 20, 1, 1);
    const QSize open(523, 62);
    struct Case {
        QPoint stored;
        QRect area;
        QPoint placed;
    } cases[] = {
        {{0, 0}, {0, 0, 1366, 768}, {0, 0}},         {{800, 300}, {0, 0, 1366, 768}, {800, 300}},
        {{843, 300}, {0, 0, 1366, 768}, {841, 300}},  // its right border on the screen too
        {{843, 700}, {0, 0, 1024, 768}, {499, 685}},  // stored at 1366, started at 1024
        {{-30, -40}, {0, 0, 1366, 768}, {0, 0}},      // a title bar left above the screen
        {{0, 0}, {0, 30, 1366, 738}, {0, 30}},        // a panel on top of the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(LauncherFramePlace(c.stored, open, frame, {c.area}), c.placed)
            << c.stored.x() << "," << c.stored.y();
}
