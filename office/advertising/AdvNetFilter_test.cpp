/*
 * Checks the hour and colour filter in memory first, then its named templates in an ini file. The
 * file tests work in a temporary folder and mostly go through the template functions, opening the
 * ini directly where the stored keys themselves matter. Creation reports through its returned
 * text, so these tests also read the file back to see what was really written.
 */
#include "office/advertising/AdvNetFilter.h"

#include <gtest/gtest.h>

#include "platform/rtl/IniFile.h"
#include "platform/testing/IniLockChild.h"
#include "platform/testing/TempFolder.h"

namespace {

TEST(NetFilter, HoursRunFromBit23ForHourZero)
{
    TNetFilter filter;
    filter.Hours = 1;
    // Hour h sits in bit 23 - h, so the value 1 (bit 0) shows hour 23 alone.
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(filter.HourShown(hour), hour == 23) << hour;
    filter.Hours = 0;
    filter.SetHour(0, true);
    EXPECT_EQ(filter.Hours, 0x800000u);
    filter.SetHour(0, false);
    EXPECT_EQ(filter.Hours, 0u);
}

TEST(NetFilter, ShowsByHourOfTimeAndColour)
{
    TNetFilter filter;
    filter.SetHour(10, false);
    filter.HiddenColors = {255};
    struct Case {
        int32_t time;
        int32_t color;
        bool shown;
    };
    // 10:59 is 39540000 ms, which divides down to hour 10, so hiding an hour hides its last
    // minutes too. Colours match exactly: 255 is hidden while 256 passes.
    for (const Case& c : {Case{10 * 3600000 + 59 * 60000, 0, false}, Case{11 * 3600000, 0, true},
                          Case{11 * 3600000, 255, false}, Case{9 * 3600000, 256, true}})
        EXPECT_EQ(filter.Shows(c.time, c.color), c.shown) << c.time << " " << c.color;
}

TEST(NetFilter, TemplateRoundTripsThroughTheIni)
{
    TempFolder folder;
    const auto ini = folder.file("Mediaplan.ini");
    TNetFilter filter;
    filter.SetHour(0, false);
    filter.SetHour(23, false);
    filter.HiddenColors = {16711680, 65280};
    EXPECT_EQ(CreateNetFilterTemplate(ini, "Утро", filter), "");
    EXPECT_EQ(CreateNetFilterTemplate(ini, "Вечер", TNetFilter{}), "");
    // "Вечер" was created second but comes first, so the order is from sorting, not from the file.
    EXPECT_EQ(NetFilterTemplates(ini), (std::vector<std::string>{"Вечер", "Утро"}));

    const TNetFilter read = ReadNetFilterTemplate(ini, "Утро");
    // Clearing bit 23 (hour 0) and bit 0 (hour 23) turns 0xFFFFFF into 0x7FFFFE.
    EXPECT_EQ(read.Hours, 0x7FFFFEu);
    EXPECT_EQ(read.HiddenColors, filter.HiddenColors);
    TIniFile file(ini);
    // The default is true, so false can only come from a stored key.
    EXPECT_FALSE(file.ReadBool("Утро", "65280", true));
    EXPECT_EQ(file.ReadInteger("Вечер", "Hours", 0), 0xFFFFFF);
}

TEST(NetFilter, AColourKeyHidesWhateverItsValue)
{
    TempFolder folder;
    // 128 is hidden although its value is 1; "Hours" and "Other" are not whole decimal numbers and
    // are skipped as colours.
    const auto ini = folder.write("Mediaplan.ini", "[T]\nHours=1\n128=1\nOther=0\n");
    const TNetFilter read = ReadNetFilterTemplate(ini, "T");
    EXPECT_EQ(read.Hours, 1u);
    EXPECT_EQ(read.HiddenColors, (std::set<int32_t>{128}));
    EXPECT_EQ(ReadNetFilterTemplate(ini, "Missing").Hours, TNetFilter::AllHours);
}

TEST(NetFilter, CreatingRefusesTakenAndUnreadableNamesAndWritesNothing)
{
    TempFolder folder;
    const auto ini = folder.file("Mediaplan.ini");
    TNetFilter first;
    first.Hours = 7;
    ASSERT_EQ(CreateNetFilterTemplate(ini, "Day", first), "");
    EXPECT_EQ(CreateNetFilterTemplate(ini, "Day", TNetFilter{}), "Такой шаблон уже существует");
    EXPECT_EQ(ReadNetFilterTemplate(ini, "Day").Hours, 7u);
    for (const char* bad : {"a]b", "[x", "two\nlines", " padded"})
        EXPECT_NE(CreateNetFilterTemplate(ini, bad, TNetFilter{}), "") << bad;
    // An empty name returns the same empty text as success, so only the section list below shows
    // that nothing was written.
    EXPECT_EQ(CreateNetFilterTemplate(ini, "", TNetFilter{}), "");
    EXPECT_EQ(NetFilterTemplates(ini), (std::vector<std::string>{"Day"}));
}

// Another office, a real second process, creates a template "Day" while this one's creation of
// a template of that name waits for the file's lock: this one is told the name is taken, and the
// other office's template stays as it wrote it.
TEST(NetFilter, ATemplateAnotherOfficeCreatesMeanwhileIsToldTakenNotOverwritten)
{
    TempFolder folder;
    const auto ini = folder.file("Mediaplan.ini");
    IniLockChild other(ini, [](TIniFile& file) { file.WriteInteger("Day", "Hours", 7); });
    std::string told;
    EXPECT_EQ(
        other.LetGoWhileWaiting([&] { told = CreateNetFilterTemplate(ini, "Day", TNetFilter{}); }),
        "changed");
    EXPECT_EQ(told, "Такой шаблон уже существует");
    // Overwriting would have left Hours=16777215, the default filter's full mask.
    EXPECT_EQ(TIniFile(ini).ReadSectionValues("Day"), (std::vector<std::string>{"Hours=7"}));
}

TEST(NetFilter, SavingRewritesTheSectionAndDeletingRemovesIt)
{
    TempFolder folder;
    const auto ini = folder.file("Mediaplan.ini");
    TNetFilter filter;
    filter.HiddenColors = {1, 2};
    WriteNetFilterTemplate(ini, "T", filter);
    filter.HiddenColors = {3};
    WriteNetFilterTemplate(ini, "T", filter);
    // Saving erases the section first; without that, the old keys 1 and 2 would still hide their
    // colours.
    EXPECT_EQ(ReadNetFilterTemplate(ini, "T").HiddenColors, (std::set<int32_t>{3}));
    DeleteNetFilterTemplate(ini, "T");
    EXPECT_TRUE(NetFilterTemplates(ini).empty());
}

}  // namespace
