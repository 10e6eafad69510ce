/*
 * Checks the hand buttons by feeding CountDown fixed moments instead of a running clock, so each
 * expected number, text and state follows from the inputs alone. One test covers blocks still
 * ahead, one follows a due block through expiry and through release by hand, and one covers
 * switching with and without a delay.
 */
#include "studio/onair/HandButtons.h"

#include <gtest/gtest.h>

namespace {

constexpr double kSecond = 1.0 / 86400;
// The half day makes the time of day 43200 s, which the due-block expectations rely on.
constexpr double kNoon = 46000.5;

THandCountDown At(double insert, double now, int delay = 300)
{
    THandCountDown in;
    in.Insert = insert;
    in.BlockTime = insert;
    in.DelaySeconds = delay;
    in.Now = now;
    return in;
}

TEST(HandButtons, CountDownTextsAndDisplays)
{
    // The measuring row is only 30 s ahead yet expects the far-ahead number, and the empty block
    // stays plain at 10 s, where a filled one shows hdSoon.
    struct TCase {
        double Insert;
        bool Empty;
        bool Measuring;
        int32_t Number;
        const char* Text;
        uint8_t Display;
    } cases[] = {
        {0, false, false, kHandNoStart, "---", hdPlain},
        {kNoon + 2, false, false, kHandFarAhead, "<...>", hdPlain},
        {kNoon + 30 * kSecond, false, true, kHandFarAhead, "<...>", hdPlain},
        {kNoon + 90 * kSecond, false, false, 90, "00:01:30", hdPlain},
        {kNoon + 30 * kSecond, false, false, 30, "00:00:30", hdMinute},
        {kNoon + 10 * kSecond, false, false, 10, "00:00:10", hdSoon},
        {kNoon + 10 * kSecond, true, false, 10, "00:00:10", hdPlain},
    };
    for (const TCase& c : cases) {
        // A new object per case keeps an earlier display from carrying over.
        THandButtons hands;
        THandCountDown in = At(c.Insert, kNoon);
        in.Empty = c.Empty;
        in.Measuring = c.Measuring;
        hands.CountDown(hbAdvert, in);
        EXPECT_EQ(hands[hbAdvert].Number, c.Number) << c.Text;
        EXPECT_EQ(hands[hbAdvert].Text, c.Text);
        EXPECT_EQ(hands[hbAdvert].Display, c.Display) << c.Text;
        EXPECT_FALSE(hands[hbAdvert].Ready);
    }
}

TEST(HandButtons, DueBlockIsHeldUntilReleasedOrTheDelayEnds)
{
    THandButtons hands;
    hands.ToggleAuto(hbAdvert, 60);
    ASSERT_TRUE(hands.Holds(hbAdvert));
    const double due = kNoon;
    // This first due step sets the deadline from its own time, not from the insert moment: 1 s +
    // 60 s = 61 s after due. The number goes from 0 to -43201, hence true.
    EXPECT_TRUE(hands.CountDown(hbAdvert, At(due, due + kSecond, 60)));
    EXPECT_TRUE(hands[hbAdvert].Ready);
    EXPECT_EQ(hands[hbAdvert].Display, hdHolding);
    EXPECT_EQ(hands[hbAdvert].Number, ~int32_t(12 * 3600));
    EXPECT_EQ(hands[hbAdvert].Text, "> 12:00:00 <");
    // Still held half way through the delay, released when it has passed.
    hands.CountDown(hbAdvert, At(due, due + 30 * kSecond, 60));
    EXPECT_TRUE(hands.Holds(hbAdvert));
    // 62 s is past the 61 s deadline, so this step switches the button off.
    hands.CountDown(hbAdvert, At(due, due + 62 * kSecond, 60));
    EXPECT_EQ(hands[hbAdvert].State, hsOff);

    // By hand: Put releases the held block; after it went on air the next is held again.
    THandButtons byHand;
    byHand.ToggleAuto(hbInfo, 60);
    EXPECT_FALSE(byHand.Release(hbInfo));  // nothing due yet
    byHand.CountDown(hbInfo, At(due, due + kSecond, 60));
    EXPECT_TRUE(byHand.Release(hbInfo));
    EXPECT_EQ(byHand[hbInfo].State, hsReleased);
    byHand.BlockInserted(hbInfo);
    EXPECT_TRUE(byHand.Holds(hbInfo));
}

TEST(HandButtons, AutoNeedsADelay)
{
    THandButtons hands;
    hands.ToggleAuto(hbAdvert, 0);
    EXPECT_EQ(hands[hbAdvert].State, hsOff);
    hands.ToggleAuto(hbAdvert, 10);
    EXPECT_EQ(hands[hbAdvert].State, hsHold);
    hands.ToggleAuto(hbAdvert, 10);
    EXPECT_EQ(hands[hbAdvert].State, hsOff);
    // Putting a block on air must not turn an off button back to hold.
    hands.BlockInserted(hbAdvert);
    EXPECT_EQ(hands[hbAdvert].State, hsOff);
}

}  // namespace
