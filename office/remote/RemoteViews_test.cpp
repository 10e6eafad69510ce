/*
 * Checks the view functions mostly at the edges of their ranges, where a changed comparison would
 * show first. The calls need no link or station: plain values go in, and the texts, styles and
 * flags that come out are compared.
 */
#include "office/remote/RemoteViews.h"

#include <gtest/gtest.h>

TEST(RemoteViews, CountdownAndBlockButtonStyles)
{
    // Both sides of each limit, and a negative number that must fall to silver.
    const std::pair<int, int> countdown[] = {{0, 3},  {1, 2},  {15, 2}, {16, 1},
                                             {60, 1}, {61, 0}, {-5, 0}};
    for (const auto& [seconds, style] : countdown)
        EXPECT_EQ(CountdownStyle(seconds), style) << seconds;
    struct Case {
        int32_t value;
        std::string text;
        int style;
    };
    // -86402 means 86401 seconds waited, one more than is shown as a time; 59 and 60 lie on either
    // side of the green limit.
    const Case blocks[] = {{-1, "> 00:00:00 <", 3}, {-86402, "---", 0},  {15, "00:00:15", 2},
                           {59, "00:00:59", 1},     {60, "00:01:00", 0}, {86400, "<...>", 0}};
    for (const Case& c : blocks) {
        const TStyledText shown = BlockButtonText(c.value);
        EXPECT_EQ(shown.Text, c.text) << c.value;
        EXPECT_EQ(shown.Style, c.style) << c.value;
    }
}

TEST(RemoteViews, CaptionsAndLabels)
{
    // 11 has no caption of its own and takes the default.
    EXPECT_EQ(RemoteKindCaption(11), "Музыка");
    EXPECT_EQ(RemoteKindCaption(5), "Джингл");
    EXPECT_EQ(RelayStateText(6), "Ретрансляция");
    EXPECT_EQ(RelayStateText(7), "");
    EXPECT_EQ(RightsLabel(0), "Наблюд");
    // 7 is 1 + 2 + 4: bit 0 picks the first wording and 7 >> 2 is 1. For 10, bit 0 is clear and 10
    // >> 2 is 2.
    EXPECT_EQ(RightsLabel(7), "А Р1");
    EXPECT_EQ(RightsLabel(10), "Ред.2");
    EXPECT_EQ(RemoteListColor(261), 0xFFFFA0);
    EXPECT_EQ(RemoteListColor(11), -1);
}

TEST(RemoteViews, TimeLabelOfTheCurrentElement)
{
    TRemoteCurrentFile current;
    current.Length = 200;
    current.MixOut = 5;
    current.Position = 15;
    EXPECT_EQ(RemoteTimeText(current, true), "03:00");
    EXPECT_EQ(RemoteTimeText(current, false), "00:15");
}

TEST(RemoteViews, ToolsFollowTheRightsAndTheSelectedKind)
{
    // The song keeps the record's initial Kind, which has to be one of those with mix, lock and
    // delete for the checks below to hold.
    TMediaFileRec song, blockStart;
    blockStart.Kind = etBeginBlock;
    // Rights of 1 lack the editor bit, so even a valid item gets no tools.
    EXPECT_FALSE(RemoteToolsFor(1, &song).Enabled);
    EXPECT_FALSE(RemoteToolsFor(2, nullptr).Enabled);
    const TRemoteTools songTools = RemoteToolsFor(2, &song);
    EXPECT_TRUE(songTools.Mix && songTools.Lock && songTools.Delete && !songTools.Countdown);
    // 6 is editor plus block deletion; the 14 below adds the count-down bit, 8.
    const TRemoteTools six = RemoteToolsFor(6, &blockStart);
    EXPECT_TRUE(six.Delete);
    EXPECT_FALSE(six.Countdown);
    const TRemoteTools fourteen = RemoteToolsFor(14, &blockStart);
    EXPECT_TRUE(fourteen.Delete && fourteen.Countdown);
}

TEST(RemoteViews, DialogButtonRules)
{
    EXPECT_TRUE(SettingsSaveEnabled("12345", "12345"));
    EXPECT_FALSE(SettingsSaveEnabled("1234", "1234"));
    EXPECT_TRUE(SettingsSaveEnabled("", "whatever"));
    EXPECT_FALSE(SettingsSaveEnabled("12345", "12346"));

    EXPECT_TRUE(ConnectEnabled("host", 1, "ivan", "12345"));
    // Long enough, but the space inside rules it out.
    EXPECT_FALSE(ConnectEnabled("host", 1, "ivan", "123 456789"));
    EXPECT_FALSE(ConnectEnabled("host", 0, "ivan", "12345"));
    EXPECT_FALSE(ConnectEnabled("", 1, "ivan", "12345"));

    EXPECT_TRUE(UserCardSaveEnabled("ivan;1 b", "12345"));
    EXPECT_TRUE(UserCardSaveEnabled("", "12345"));
    EXPECT_FALSE(UserCardSaveEnabled(";ivan", "12345"));
    EXPECT_FALSE(UserCardSaveEnabled(" ivan", "12345"));
    EXPECT_FALSE(UserCardSaveEnabled("iv=an", "12345"));
    // Five characters as typed, four once trimmed.
    EXPECT_FALSE(UserCardSaveEnabled("ivan", "1234 "));

    // The last two boxes are set but must not count without the editor box.
    EXPECT_EQ(RightsFromBoxes(false, false, true, true), 0);
    EXPECT_EQ(RightsFromBoxes(true, false, true, true), 1);
    EXPECT_EQ(RightsFromBoxes(false, true, true, false), 6);
    EXPECT_EQ(RightsFromBoxes(true, true, true, true), 15);
}

TEST(RemoteViewsTest, TheSpecialModeIndicatorFollowsTheSxLine)
{
    // Noon, so that a quarter of a day either way stays within the date.
    const TDateTime now = EncodeDate(2026, 3, 16) + 0.5;
    // Writes a moment in the link's form, day and seconds joined by a point. The added 0.5 rounds
    // to the nearest second, since the fraction times 86400 may fall just short: 0.75 has to give
    // 64800.
    const auto moment = [](TDateTime t) {
        const int64_t day = static_cast<int64_t>(t);
        return std::to_string(day) + "." +
               std::to_string(static_cast<int64_t>((t - day) * 86400 + 0.5));
    };
    const std::string start = moment(now - 1), soon = moment(now + 0.25), later = moment(now + 2);
    struct Case {
        std::string data;
        bool changes;
        int state;
    };
    // In order: a mode that is on, an end two days away, an end already past, an end of zero, a
    // negative mode taken as none, a mode number too high, and a line one field short.
    const Case cases[] = {
        {"1\t" + start + "\t" + soon + "\t0\t" + soon, true, 2},
        {"0\t" + start + "\t" + later + "\t2\t" + later, true, 0},
        {"0\t" + start + "\t" + moment(now - 0.5) + "\t0\t0.0", true, 1},
        {"0\t0.0\t0.0\t0\t0.0", true, 0},
        {"-3\t0.0\t0.0\t0\t0.0", true, 0},
        {"7\t" + start + "\t" + soon + "\t0\t" + soon, false, 0},
        {"1\t" + start + "\t" + soon + "\t0", false, 0},
    };
    for (const Case& c : cases) {
        TSpecialModeView view;
        ASSERT_EQ(DecodeSpecialMode(c.data, now, view), c.changes) << c.data;
        // A rejected line leaves the view alone, so its state says nothing about the data.
        if (c.changes) {
            EXPECT_EQ(view.State, c.state) << c.data;
        }
    }
    TSpecialModeView view;
    ASSERT_TRUE(DecodeSpecialMode(cases[0].data, now, view));
    // One day before noon is noon of the 15th, and a quarter of a day after it is 18:00 of the
    // 16th.
    EXPECT_EQ(view.Hint,
              "Текущий режим: Траурный.\rНачат 12:00:00 15.03.26 до 18:00:00 16.03.26\r"
              "Следующий режим: Обычный до 18:00:00 16.03.26");
    EXPECT_EQ(SpecialModeCaption(5), "Религиозный");
    EXPECT_EQ(SpecialModeCaption(0), "Обычный");
}
