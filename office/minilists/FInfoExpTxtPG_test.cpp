#include "office/minilists/FInfoExpTxtPG.h"

#include <gtest/gtest.h>

#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaFileRec.h"

namespace {

const double kMonday = EncodeDate(2026, 3, 16);  // the clock stands at noon of the Sunday before
const double kNine = 9.0 / 24;
const double kTen = 10.0 / 24;

struct ExportStation : MinilistTestStation {
    ExportStation()
    {
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kNine)}});
        AddRow(kBlocksTimeTable,
               {{"FTime", SqlValue(kTen)}, {"FWaitTime", SqlValue(5.0 / 24 / 60)}});
        // News on Mondays at 10:00: a 30-second roll, a command and a roll by schedule.
        AddList("News", mtRegular);
        AddPlacement("News", 0, kTen);
        AddContent("News", 0, "Weather", etInfoRoll);
        AddContent("News", 1, "Stop", etCommand);
        AddContent("News", 2, "G", kKeySchedule + etInfoRoll);
        AddElement(kInfoRollsTable, "Any", "Weather", 30);
        AddElement(kInfoRollsTable, "G", "R1", 20);
        AddElement(kInfoRollsTable, "G", "R2", 40);
        AddSchedule("News", kMonday, kTen, "r1", etInfoRoll);
        // Sport on Tuesday and Wednesday at 09:00, ten commands, denied in mourning.
        AddList("Sport", mtAnnounce);
        Exec("UPDATE " + Quoted(BlockParmTable()) + " SET FDenied = 2 WHERE FName = 'Sport'");
        AddPlacement("Sport", 7, kNine, kMonday + 1);
        AddPlacement("Sport", 7, kNine, kMonday + 2);
        for (int i = 0; i < 10; ++i)
            AddContent("Sport", i, "Stop", etCommand);
        // Mourning over Tuesday.
        AddRow(kExclusionDaysTable, {{"FMode", SqlValue(int64_t(0))},
                                     {"FStartDate", SqlValue(int64_t(kMonday + 1))},
                                     {"FEndDate", SqlValue(int64_t(kMonday + 2))}});
        BuildGroupCatalogue();
        plan.Current = "News";
        plan.Load(kMonday, kMonday + 6, [](const std::string&) { return true; });
        settings.OutDir = (home.path() / "pg").string();
    }
    ~ExportStation() { FreeGroupCatalogue(); }

    std::string Day(int offset) const
    {
        return ReadWholeFile(home.path() / "pg" / FormatDateTime("yymmdd", kMonday + offset));
    }

    TMediaPlan plan;
    TExpTxtPGSettings settings;
    std::vector<std::string> asked, errors;
    TMinilistTextExport::TPrompts prompts{
        [this](const std::string& folder) {
            asked.push_back(folder);
            return true;
        },
        [this](const std::string& folder) { errors.push_back(folder); },
        [this](const std::string& text) { errors.push_back(text); }};
};

}  // namespace

TEST(MinilistTextExport, ThePeriodIsAtMostFiveDaysOfThePlan)
{
    ExportStation station;
    TMinilistTextExport exp(station.plan, kMonday + 0.5);
    EXPECT_EQ(exp.DateStart, kMonday);
    EXPECT_EQ(exp.DateEnd, kMonday + 4);
    EXPECT_TRUE(exp.CanExecute());
    exp.DateEnd = kMonday + 7;  // after the plan's last day
    EXPECT_FALSE(exp.CanExecute());
    exp.DateEnd = kMonday - 1;
    EXPECT_FALSE(exp.CanExecute());
}

TEST(MinilistTextExport, DayFilesKeepForeignLinesAndReplaceTheirOwn)
{
    ExportStation station;
    station.settings.Ext = "";
    std::filesystem::create_directories(station.home.path() / "pg");
    const std::string foreign = "9\t30\tSong\tX\t200\tm";
    station.home.write("pg/260316", foreign + "\r\n");
    TMinilistTextExport exp(station.plan, kMonday);
    exp.DateEnd = kMonday + 2;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(exp.Execute(station.settings, station.prompts));
        // 30 s, a command's 0.1 s and the scheduled R1's 20 s (its case differs in the
        // schedule).
        EXPECT_EQ(station.Day(0), foreign + "\r\n" +
                                      Utf8ToCp1251("10\t0\tМинилист\t:26.03.16-10:00:00\t50\t"
                                                   "News (10:00:00 ждет до 10:05:00)\r\n"));
        // Sport is denied in the mourning of Tuesday, and written on Wednesday.
        EXPECT_EQ(station.Day(1), "");
        EXPECT_EQ(station.Day(2), Utf8ToCp1251("9\t0\tМинилист\t:26.03.18-09:00:00\t1\t"
                                               "Sport (09:00:00 ждет до 09:00:00)\r\n"));
    }
    EXPECT_TRUE(station.asked.empty());
    EXPECT_TRUE(station.errors.empty());
}

TEST(MinilistTextExport, AMissingFolderIsCreatedOnlyWhenTheUserAgrees)
{
    ExportStation station;
    TMinilistTextExport exp(station.plan, kMonday);
    station.prompts.ConfirmCreate = [&](const std::string& folder) {
        station.asked.push_back(folder);
        return false;
    };
    EXPECT_FALSE(exp.Execute(station.settings, station.prompts));
    EXPECT_FALSE(std::filesystem::exists(station.home.path() / "pg"));
    EXPECT_EQ(station.asked, std::vector<std::string>{station.settings.OutDir});

    // A folder that cannot be made (a file stands in its way) is reported; nothing written.
    station.home.write("pg", "a file");
    station.prompts.ConfirmCreate = [](const std::string&) { return true; };
    EXPECT_FALSE(exp.Execute(station.settings, station.prompts));
    EXPECT_EQ(station.errors, std::vector<std::string>{station.settings.OutDir});
}

TEST(MinilistTextExport, AnUnreadableDayFileIsLeftAsItWas)
{
    ExportStation station;
    std::filesystem::create_directories(station.home.path() / "pg" / "260316.txt");
    TMinilistTextExport exp(station.plan, kMonday);
    exp.DateEnd = kMonday + 2;
    // A day that could not be written makes the export a failure, though the other days go out.
    EXPECT_FALSE(exp.Execute(station.settings, station.prompts));
    EXPECT_EQ(station.errors.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(station.home.path() / "pg" / "260316.txt"));
    EXPECT_TRUE(std::filesystem::exists(station.home.path() / "pg" / "260318.txt"));
}
