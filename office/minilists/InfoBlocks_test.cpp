/*
 * Checks the minilist functions beneath the window: categories, list summaries, sorting, content,
 * parameter rules and file checks. The tests share one station with three lists whose contents
 * cover a strict element, a group, a command and an element that is not in the catalogue. The
 * group catalogue is built once the elements exist and is needed for the group's length and file
 * check.
 */
#include "office/minilists/InfoBlocks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistTestStation.h"
#include "shared/Engine.h"

namespace {

// Morning holds one element of each kind, and "Gone" is deliberately never added to the catalogue.
// Evening has an empty category and no content. Noon has only Rain.
struct ListsStation : MinilistTestStation {
    ListsStation()
    {
        AddElement(kInfoRollsTable, "Weather", "Sun", 30);
        AddElement(kInfoRollsTable, "Weather", "Rain", 20);
        AddList("Morning", 0);
        AddList("Evening", 3, 0, 0, "");
        AddList("Noon", 1);
        AddContent("Morning", 0, "Sun", 4);
        AddContent("Morning", 1, "Weather", 68);
        AddContent("Morning", 2, ":Stop", 9);
        AddContent("Morning", 3, "Gone", 4);
        AddContent("Noon", 0, "Rain", 4);
        // Built after the elements are added, so that the group Weather includes both Sun and
        // Rain. The destructor frees it before the base station is torn down.
        BuildGroupCatalogue();
    }
    ~ListsStation() { FreeGroupCatalogue(); }
};

}  // namespace

TEST(InfoBlocks, AnEmptyCategoryBecomesDefault)
{
    ListsStation station;
    // Reading the categories also repairs the table: the empty category of Evening is written back
    // as Default. Evening is first by FName, hence row 0 below.
    EXPECT_EQ(ReadMinilistCategories(), (std::vector<std::string>{"Default", "News"}));
    EXPECT_EQ(station.Rows(kBlockParmTable, "FCategory", "FName")[0][0],
              SqlValue(std::string("Default")));
}

TEST(InfoBlocks, CountsAndEstimatedLengths)
{
    ListsStation station;
    std::vector<TMinilistEntry> lists = ReadMinilists("News");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].Name, "Morning");
    // The count takes in all four entries, including the command and the missing element that add
    // nothing to the length.
    EXPECT_EQ(lists[0].Count, 4);
    // Sun 30 s + the group's mean 25 s; a command and a missing element add nothing.
    EXPECT_NEAR(DateTimeToSeconds(lists[0].Length), 55, 1e-3);
    EXPECT_EQ(lists[0].EndDate, kNeverEnds);

    struct Case {
        int column;
        bool descending;
        const char* first;
    };
    // Morning leads with descending off and Noon with it on, in all four columns, even though Noon
    // has the smaller count (1 against 4) and the shorter length (20 s against 55 s).
    const Case cases[] = {{0, false, "Morning"}, {0, true, "Noon"},     {1, false, "Morning"},
                          {1, true, "Noon"},     {2, false, "Morning"}, {2, true, "Noon"},
                          {3, false, "Morning"}, {3, true, "Noon"}};
    for (const Case& c : cases) {
        SortMinilists(lists, c.column, c.descending);
        EXPECT_EQ(lists[0].Name, c.first) << c.column << " " << c.descending;
    }
    // An empty category selects the lists of all categories: Morning, Evening and Noon.
    EXPECT_EQ(ReadMinilists("").size(), 3u);
}

TEST(InfoBlocks, ContentFlagsMissingElementsButNeverCommands)
{
    ListsStation station;
    const auto content = ReadMinilistContent("Morning");
    ASSERT_EQ(content.size(), 4u);
    EXPECT_FALSE(content[0].Missing);
    EXPECT_FALSE(content[1].Missing);
    // ":Stop" is in no element table either, but a command is not looked up there and so is not
    // flagged.
    EXPECT_FALSE(content[2].Missing);
    EXPECT_TRUE(content[3].Missing);
    EXPECT_EQ(ContentElementCaption(content[2]), "Команда <СТОП>");
}

TEST(InfoBlocks, ParametersRules)
{
    ListsStation station;
    // Every field is filled for a list of type 4. The check accepts this, and creation drops what
    // the type does not use: Shape, AddShape, Size and Region come back empty, while End2 and
    // StopAir are kept.
    TMinilistParams p;
    p.Name = "  Promo  ";
    p.Category = "Ads";
    p.Type = 4;
    p.Shape = "Shape";
    p.AddShape = "Fill";
    p.Size = 0.001;
    p.Region = true;
    p.End2 = "Ends";
    p.StopAir = true;
    EXPECT_EQ(CheckMinilistParams(p), "");
    EXPECT_EQ(CreateMinilist(p), "");
    TMinilistParams read;
    ASSERT_TRUE(ReadMinilistParams("Promo", read));
    EXPECT_EQ(read.Shape, "");
    EXPECT_EQ(read.AddShape, "");
    EXPECT_EQ(read.Size, 0);
    EXPECT_FALSE(read.Region);
    EXPECT_EQ(read.End2, "Ends");
    EXPECT_TRUE(read.StopAir);

    TMinilistParams again = p;
    // The name is trimmed before the comparison, so a trailing blank does not make a second Promo.
    again.Name = "Promo ";
    EXPECT_EQ(CreateMinilist(again), "Минилист Promo уже существует в категории Ads");

    struct Case {
        const char* name;
        const char* category;
        int type;
        const char* error;
    };
    // Each case breaks one rule. Blanks alone count as no name, and the types -1 and 5 lie just
    // outside the range, whose upper end 4 was accepted above.
    const Case cases[] = {{"  ", "c", 0, "Не указано наименование минилиста"},
                          {"x", "", 0, "Не указана категория минилиста"},
                          {"x", "c", -1, "Не указан тип минилиста"},
                          {"x", "c", 5, "Не указан тип минилиста"}};
    for (const Case& c : cases) {
        TMinilistParams bad;
        bad.Name = c.name;
        bad.Category = c.category;
        bad.Type = c.type;
        EXPECT_EQ(CheckMinilistParams(bad), c.error);
    }
}

TEST(InfoBlocks, StrictElementFilesAndGroupFilesAreChecked)
{
    ListsStation station;
    // Only Sun's file is there.
    std::ofstream(station.home.path() / "info" / "Sun.WAV") << "RIFF";
    const auto content = ReadMinilistContent("Morning");
    TMediaFileRec item;
    ASSERT_TRUE(ContentElementItem(content[0], item));
    EXPECT_EQ(item.Title.str(), "Sun");
    // The path has a backslash before the file name although the file was written through the
    // local file system; the check below still finds it.
    EXPECT_EQ(item.Path.str(), (station.home.path() / "info").string() + "\\Sun.WAV");
    EXPECT_FALSE(ContentElementFileMissing(content[0]));
    EXPECT_TRUE(ContentElementFileMissing(content[3])) << "not in the catalogue";
    const auto noon = ReadMinilistContent("Noon");
    EXPECT_TRUE(ContentElementFileMissing(noon[0])) << "Rain has no file";

    const int group = FindGroupEntry(content[1].Key, content[1].Roll);
    ASSERT_GE(group, 0);
    struct Case {
        std::vector<TModalResult> answers;
        int examined, missing, asked;
    };
    const Case cases[] = {
        {{mrYes}, 2, 1, 1},     // told of the missing file
        {{mrNo}, 2, 1, 1},      // then checks on silently
        {{mrCancel}, 0, 1, 1},  // ends the check: nothing examined, nothing reported
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The callback is called for a missing file only, so Sun raises no question. Each case
        // supplies a single answer, and a second question would read past the end of the vector.
        const TGroupFileCheck check = CheckGroupFiles(group, [&](const std::string& question) {
            EXPECT_NE(question.find("Rain"), std::string::npos);
            return c.answers[size_t(asked++)];
        });
        EXPECT_EQ(check.Examined, c.examined);
        EXPECT_EQ(check.Missing, c.missing);
        EXPECT_EQ(asked, c.asked);
    }
    EXPECT_EQ(GroupFileCheckReport({2, 1}), "Проверено файлов: 2. Не найдено файлов: 1.");
    EXPECT_EQ(GroupFileCheckReport({2, 0}), "Проверено файлов: 2. Все файлы на месте.");
    // Nothing examined means a cancelled check, and its report is empty even with a missing file
    // counted.
    EXPECT_EQ(GroupFileCheckReport({0, 1}), "");
}
