#include "studio/shell/StudioReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/sql/Query.h"
#include "platform/os/UniqueFd.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioTestStation.h"

namespace {

struct ReportRow {
    int64_t date;
    int64_t time;
    int type;
    std::string name;
    double size;
};

std::vector<ReportRow> ReadRows(const std::string& table)
{
    TQuery query;
    query.SQL.Add("SELECT FDate, FTime, FType, FName, FSize FROM \"" + table + "\"");
    query.Open();
    std::vector<ReportRow> rows;
    while (!query.Eof()) {
        rows.push_back({static_cast<int64_t>(query.FieldByName("FDate").AsFloat()),
                        static_cast<int64_t>(query.FieldByName("FTime").AsFloat() * MSecsPerDay + 0.5),
                        query.FieldByName("FType").AsInteger(), query.FieldByName("FName").AsString(),
                        query.FieldByName("FSize").AsFloat()});
        query.Next();
    }
    return rows;
}

class ReportWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
        CreateReportWriter();
    }
    void TearDown() override { FreeReportWriter(); }

    std::string Table(const char* yymm) const { return station.folder().file(std::string("Report/Rep_") + yymm + ".db").string(); }

    StudioTestStation station;
};

} // namespace

TEST_F(ReportWriterTest, PlayedElementsMapToTheirCodesAndSomeKindsLeaveNoRow)
{
    const std::vector<std::pair<uint16_t, int>> kinds = {
        {etMusic, 4}, {etBeginBlock, 10}, {etFinishBlock, 11}, {etVoiceTrack, 17}, {etInfoRoll, 6},
        {etEmergency, 6}, {etJingle, 7}, {etEffect, 16}, {etUnderlay, 15}, {etAddition, 12}, {etAddSong, 12},
        {etCommand, 8}, {etAdvRoll, 5}, {etHook, 18}, {etFreeBlock, 19}, {etSynhron, -1}, {etBaseMusic, -1}};
    for (const auto& [kind, code] : kinds) {
        EXPECT_EQ(ReportCodeOfKind(kind), code) << kind;
        TMediaFileRec element;
        element.Kind = kind;
        const size_t before = ReportQueue().size();
        ReportPlayedElement(element);
        EXPECT_EQ(ReportQueue().size(), before + (code >= 0 ? 1 : 0)) << kind;
    }
}

TEST_F(ReportWriterTest, RowsLandInTheMonthsTableWithTheirValues)
{
    TMediaFileRec song;
    song.Kind = etMusic;
    song.Title = "Песня";
    song.Mix.Length = 200;
    song.Mix.Start = 1;
    song.Mix.MixOut = 4;
    ReportPlayedElement(song);
    EXPECT_TRUE(song.Title.empty()) << "the caller's record is cleared";
    TMediaFileRec tooLong;
    tooLong.Mix.Length = 7300;
    ReportEvent(rtMusic, tooLong);
    TMediaFileRec clock;
    clock.Title = "Утро";
    ReportEvent(rtHourStart, clock);
    FlushReports(true);
    EXPECT_TRUE(ReportQueue().empty());
    const auto rows = ReadRows(Table("2512"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Песня");
    EXPECT_DOUBLE_EQ(rows[0].size, 195);
    EXPECT_EQ(rows[1].size, 0);
    EXPECT_EQ(rows[2].type, rtHourStart);
    EXPECT_EQ(rows[2].name, "Старт часа Утро");
    EXPECT_EQ(rows[2].time, 10 * 3600000 + 20) << "the hour's start is 20 ms later";
}

TEST_F(ReportWriterTest, ALongArtistIsWrittenWhole)
{
    const std::string artist =
        "Оркестр имени Первого Городского Фестиваля Песни и Танца";  // 56 characters
    TMediaFileRec song;
    song.Kind = etMusic;
    song.Title = "Песня";
    song.Artist = artist;
    ReportPlayedElement(song);
    FlushReports(true);
    TQuery query;
    query.SQL.Add("SELECT FArtist FROM \"" + Table("2512") + "\"");
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.Fields(0).AsString(), artist);
}

TEST_F(ReportWriterTest, TwoRowsOfOneMillisecondBothLand)
{
    for (int i = 0; i < 3; ++i)
        ReportTextEvent(rtDetector, "row " + std::to_string(i), "");
    FlushReports(true);
    const auto rows = ReadRows(Table("2512"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].time, 36000000);
    EXPECT_EQ(rows[1].time, 36000001);
    EXPECT_EQ(rows[2].time, 36000002);
    EXPECT_FALSE(std::filesystem::exists(station.folder().file("Report/Rep_2512.TXT")));
}

// The hour's start is dated 20 ms late; the hour's first element starts a few milliseconds
// after it, queued later, before or after the tick has written the start. The rows stand
// in the table in time order all the same.
TEST_F(ReportWriterTest, RowsAreWrittenInTimeOrderAfterTheHoursStart)
{
    for (const bool flushBetween : {false, true}) {
        SCOPED_TRACE(flushBetween ? "written between" : "written together");
        const TDateTime day = EncodeDate(2025, 12, flushBetween ? 2 : 1);
        station.clock().SetNow(day + EncodeTime(13, 0, 0, 896));
        TMediaFileRec hour;
        hour.Title = "13";
        ReportEvent(rtHourStop, hour);
        hour.Title = "14";
        ReportEvent(rtHourStart, hour);
        if (flushBetween)
            FlushReports(true);
        station.clock().Advance(14);
        TMediaFileRec song;
        song.Kind = etMusic;
        song.Title = "Песня";
        ReportPlayedElement(song);
        FlushReports(true);
    }
    const auto rows = ReadRows(Table("2512"));
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i].date * MSecsPerDay + rows[i].time,
                  rows[i - 1].date * MSecsPerDay + rows[i - 1].time)
            << rows[i - 1].name << " before " << rows[i].name;
    EXPECT_EQ(rows[1].time, 13 * 3600000 + 916) << "the hour's start stays 20 ms later";
    EXPECT_EQ(rows[2].name, "Песня");
}

TEST_F(ReportWriterTest, AnHourStartedJustBeforeMidnightIsTheNextDaysFirstRow)
{
    station.clock().SetNow(EncodeDate(2025, 12, 30) + EncodeTime(23, 59, 59, 990));
    TMediaFileRec hour;
    hour.Title = "0";
    ReportEvent(rtHourStart, hour);
    FlushReports(true);
    const auto rows = ReadRows(Table("2512"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, static_cast<int64_t>(EncodeDate(2025, 12, 31)));
    EXPECT_EQ(rows[0].time, 10);
}

TEST_F(ReportWriterTest, TheNewMonthsRowsWaitForTheNextFlush)
{
    station.clock().SetNow(EncodeDate(2025, 12, 31) + EncodeTime(23, 59, 59, 990));
    ReportTextEvent(rtDetector, "old year", "");
    station.clock().Advance(20);
    ReportTextEvent(rtDetector, "new year", "");
    FlushReports(true);
    EXPECT_EQ(ReportQueue().size(), 1u);
    EXPECT_EQ(ReadRows(Table("2512")).size(), 1u);
    FlushReports(true);
    ASSERT_EQ(ReadRows(Table("2601")).size(), 1u);
    EXPECT_EQ(ReadRows(Table("2601"))[0].name, "new year");
}

TEST_F(ReportWriterTest, AMissingReportsFolderIsCreated)
{
    std::filesystem::remove_all(station.folder().file("Report"));
    ReportTextEvent(rtDetector, "kept", "");
    FlushReports(true);
    EXPECT_EQ(ReadRows(Table("2512")).size(), 1u);
}

TEST_F(ReportWriterTest, ATableThatCannotBeWrittenSendsRowsToTheTextFile)
{
    // A damaged table file: rows go to the fall-back file beside it and the user is told.
    station.folder().write("Report/Rep_2512.db", "not a table");
    std::string shown;
    ReportErrorSink = [&](const std::string& text) { shown = text; };
    ReportTextEvent(rtDetector, "saved", "x");
    FlushReports(true);
    ReportErrorSink = nullptr;
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(ReadWholeFile(station.folder().file("Report/Rep_2512.TXT")),
              "14.12.25 10:00:00\t20\tsaved\tx\t\t\t\t\t\t\t0\r\n");
}

TEST_F(ReportWriterTest, StartRowCarriesTheVersionAndGoesToTheMonitor)
{
    ClearStudioMonitor();
    SetReportVersionText("1.2.3.4");
    TMediaFileRec none;
    ReportEvent(rtStart, none);
    FlushReports(false);
    const auto rows = ReadRows(Table("2512"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 0);
    ASSERT_FALSE(StudioMonitor.SystemMessages.empty());
    EXPECT_NE(StudioMonitor.SystemMessages.front().Text.find("Version 1.2.3.4"), std::string::npos);
    EXPECT_FALSE(StudioMonitor.RedrawMark);
}

// A studio killed while it writes rows loses none that it had reported as written: each is
// in the table or in the fall-back file.
TEST_F(ReportWriterTest, KilledWhileWritingLosesNoReportedRow)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        readEnd.reset();
        for (int n = 0;; ++n) {
            ReportTextEvent(rtDetector, "row " + std::to_string(n), "");
            FlushReports(true);
            if (::write(writeEnd.get(), &n, sizeof n) != sizeof n)
                ::_exit(1);
        }
    }
    writeEnd.reset();
    std::set<int> reported;
    int n = 0;
    while (reported.size() < 60 && ::read(readEnd.get(), &n, sizeof n) == sizeof n)
        reported.insert(n);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    while (::read(readEnd.get(), &n, sizeof n) == sizeof n)
        reported.insert(n);

    std::set<std::string> stored;
    for (const ReportRow& row : ReadRows(Table("2512")))
        stored.insert(row.name);
    const std::string fallback = ReadWholeFile(station.folder().file("Report/Rep_2512.TXT"));
    for (int row : reported) {
        const std::string name = "row " + std::to_string(row);
        EXPECT_TRUE(stored.count(name) || fallback.find("\t" + name + "\t") != std::string::npos) << name;
    }
    EXPECT_GE(reported.size(), 60u);
}

// The rows from a moment on come back in time order with their codes, titles and artists;
// rows before it and of other days stay out, and a month without a table gives none.
TEST_F(ReportWriterTest, RowsFromAMomentOnAreReadBackInTimeOrder)
{
    EXPECT_TRUE(ReadReportRows(EncodeDate(2025, 11, 3) + EncodeTime(10, 0, 0, 0)).empty());
    const double day = EncodeDate(2025, 12, 14);
    const struct {
        int hour, minute;
        uint8_t code;
        const char* title;
    } written[] = {{9, 59, rtMusic, "before"},
                   {10, 0, rtHourStart, "Clock"},
                   {10, 5, rtMusic, "first"},
                   {10, 7, rtExit, "exit"},
                   {11, 0, rtMusic, "next hour"}};
    for (const auto& row : written) {
        station.clock().SetNow(day + EncodeTime(row.hour, row.minute, 0, 0));
        ReportTextEvent(row.code, row.title, "Artist");
    }
    station.clock().SetNow(day + 1 + EncodeTime(0, 1, 0, 0));
    ReportTextEvent(rtMusic, "next day", "");
    FlushReports(true);
    FlushReports(true);
    std::vector<std::string> read;
    for (const TReportRecord& row : ReadReportRows(day + EncodeTime(10, 0, 0, 0)))
        read.push_back(std::to_string(row.Code) + " " + row.Title + " " + row.Artist);
    EXPECT_EQ(read,
              (std::vector<std::string>{"2 Старт часа Clock Artist", "4 first Artist",
                                        "1 Выход из программы Artist", "4 next hour Artist"}));
}
