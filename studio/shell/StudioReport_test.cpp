#include "studio/shell/StudioReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/os/UniqueFd.h"
#include "platform/rtl/Format.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/LockingChild.h"
#include "shared/ErrorReport.h"
#include "shared/VersionCaption.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"
#include "shared/station/StationTables.h"
#include "studio/shell/SlowDiskTestSupport.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioReportText.h"
#include "studio/shell/StudioTableWaits.h"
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
    void TearDown() override
    {
        FreeReportWriter();
        ReportErrorSink = nullptr;
    }

    std::string Table(const char* yymm) const { return station.folder().file(std::string("Report/Rep_") + yymm + ".db").string(); }
    std::filesystem::path TextFile() const { return station.folder().file("Report/Rep_2512.TXT"); }

    // Rows of the detector at the moments given (hour, minute, second of the test's day),
    // each written by the main tick's flush as it comes.
    void QueueAt(int hour, int minute, int second, const std::string& title)
    {
        station.clock().SetNow(EncodeDate(2025, 12, 14) + EncodeTime(hour, minute, second, 0));
        ReportTextEvent(rtDetector, title, "");
        FlushReports(true);
    }
    // Main ticks, 20 ms apart, each flushing the report.
    void Ticks(int count)
    {
        for (int tick = 0; tick < count; ++tick) {
            station.clock().Advance(20);
            FlushReports(true);
        }
    }
    // The titles of the month's table's rows in time order.
    std::vector<std::string> Titles(const char* yymm = "2512")
    {
        std::vector<ReportRow> rows = ReadRows(Table(yymm));
        std::stable_sort(rows.begin(), rows.end(), [](const ReportRow& a, const ReportRow& b) {
            return a.date * MSecsPerDay + a.time < b.date * MSecsPerDay + b.time;
        });
        std::vector<std::string> titles;
        for (const ReportRow& row : rows)
            titles.push_back(row.name);
        return titles;
    }
    // What the writer told, one text a failure.
    std::vector<std::string> told;
    void Listen()
    {
        ReportErrorSink = [this](const std::string& text) { told.push_back(text); };
    }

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
              "14.12.25 10:00:00.000\t20\tsaved\tx\t\t\t\t\t\t\t0\r\n");
}

TEST_F(ReportWriterTest, StartRowCarriesTheVersionAndGoesToTheMonitor)
{
    ClearStudioMonitor();
    // In the words the program's windows give its version.
    SetReportVersionText(VersionCaption(1, 2, 3, 4, ""));
    TMediaFileRec none;
    ReportEvent(rtStart, none);
    FlushReports(false);
    const auto rows = ReadRows(Table("2512"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 0);
    TQuery start;
    start.SQL.Add("SELECT FArtist FROM \"" + Table("2512") + "\"");
    start.Open();
    EXPECT_EQ(start.Fields(0).AsString(), "Версия 1.2.3, сборка 4");
    ASSERT_FALSE(StudioMonitor.SystemMessages.empty());
    EXPECT_EQ(StudioMonitor.SystemMessages.front().Text,
              "Запуск программы. Версия 1.2.3, сборка 4");
    EXPECT_FALSE(StudioMonitor.RedrawMark);
}

// The flush at the program's end writes every row queued, over several batches and months,
// not only the batch a tick writes.
TEST_F(ReportWriterTest, TheLastFlushWritesTheWholeQueue)
{
    const size_t rows = 2 * ReportRowsPerFlush + 3;
    for (size_t i = 0; i < rows; ++i)
        ReportTextEvent(rtDetector, "row " + std::to_string(i), "");
    station.clock().SetNow(EncodeDate(2026, 1, 2));
    ReportTextEvent(rtDetector, "next month", "");
    FlushReports(false);
    EXPECT_TRUE(ReportQueue().empty());
    EXPECT_EQ(ReadRows(Table("2512")).size(), rows);
    EXPECT_EQ(ReadRows(Table("2601")).size(), 1u);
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

// A month's table that cannot be read gives no rows, and the work monitor says why in the
// error report's words rather than in the engine's English: one another workplace holds (read
// within an interface tick's bound), one that is damaged.
TEST_F(ReportWriterTest, AnUnreadableTableIsToldInRussianWhenItsRowsAreRead)
{
    const double day = EncodeDate(2025, 12, 14);
    station.clock().SetNow(day + EncodeTime(10, 5, 0, 0));
    ReportTextEvent(rtMusic, "first", "");
    FlushReports(true);
    const auto readRows = [&] {
        EXPECT_TRUE(ReadReportRows(day + EncodeTime(10, 0, 0, 0)).empty());
    };
    const struct {
        const char* what;
        std::function<void()> read;
        std::string told;
    } cases[] = {
        {"held by another workplace",
         [&] {
             LockingChild otherWorkplace(Table("2512"), F_WRLCK);
             ASSERT_TRUE(otherWorkplace.locked());
             const paradox::LockWaitBudget tick(TickLockWaitMs);
             readRows();
         },
         "таблица «Rep_2512.db» занята другим рабочим местом"},
        {"damaged",
         [&] {
             {
                 std::fstream file(Table("2512"), std::ios::binary | std::ios::in | std::ios::out);
                 file.write("\xFF\xFF\xFF\xFF\xFF\xFF", 6);
             }
             readRows();
         },
         "таблица «Rep_2512.db» повреждена: это не таблица данных Paradox (тип файла 255)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStudioMonitor();
        c.read();
        ASSERT_FALSE(StudioMonitor.SystemMessages.empty());
        EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, "Отчет эфира не прочитан: " + c.told);
    }
}

namespace {

bool Says(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// A table write-locked by another workplace: the rows go to the text file beside it, the
// user is told so and why, in the error log too; once the lock goes, the next write brings
// the file's rows into the table before its own, and the file goes.
TEST_F(ReportWriterTest, RowsOfALockedTableComeIntoTheTableOnceTheLockGoes)
{
    setenv("ZM_HOME", station.folder().path().c_str(), 1);
    TErrorReport report("ZMStudio");
    SendReportErrorsTo(&report);
    // The studio waits for another's lock a good deal less than its audio queue holds.
    paradox::SetDefaultLockTimeoutMs(50);
    QueueAt(9, 58, 0, "before");
    {
        LockingChild office(Table("2512"), F_WRLCK);
        ASSERT_TRUE(office.locked());
        QueueAt(9, 59, 0, "locked 1");
        QueueAt(9, 59, 0, "locked 2");  // due again only after the retry time
        station.clock().Advance(ReportRetryMs);
        FlushReports(true);
        EXPECT_TRUE(ReportQueue().empty());
        const std::string file = ReadWholeFile(TextFile());
        EXPECT_TRUE(Says(file, "\tlocked 1\t") && Says(file, "\tlocked 2\t")) << file;
    }
    paradox::SetDefaultLockTimeoutMs(10000);
    SendReportErrorsTo(nullptr);
    ASSERT_EQ(report.Errors().size(), 1u) << "told once while the lock lasts";
    const std::string message = report.Errors()[0].Text;
    EXPECT_TRUE(Says(message, "занята другим рабочим местом")) << message;
    EXPECT_TRUE(Says(message, "Rep_2512.TXT")) << message;
    EXPECT_TRUE(Says(ReadWholeFile(ErrorLogFile(Now())), "занята другим рабочим местом"));
    unsetenv("ZM_HOME");

    station.clock().Advance(ReportRetryMs);
    QueueAt(10, 1, 0, "after");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"before", "locked 1", "locked 2", "after"}));
    EXPECT_FALSE(std::filesystem::exists(TextFile()));
}

// A full disk, or a folder nobody may write to, takes the table and the text file both: the
// rows stay queued, the tick does not try again before the retry time, the user is told what
// became of them and why, and once the fault is over every row is in the table.
TEST_F(ReportWriterTest, RowsThatCanGoNowhereStayQueuedUntilTheyCanBeWritten)
{
    const struct {
        int error;
        const char* cause;
    } faults[] = {{ENOSPC, "на диске нет места"}, {EACCES, "нет доступа"}};
    int day = 14;
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.cause);
        CreateReportWriter();
        told.clear();
        Listen();
        QueueAt(9, 59, 0, "before");
        ASSERT_TRUE(ReportQueue().empty());
        std::vector<std::string> expected = {"before"};
        {
            paradox::testing::FailingFiles files;
            files.FailWith(fault.error);
            // Ten rows from 10:00:00 to 10:13:32 while the folder is unusable.
            for (int i = 0; i < 10; ++i) {
                const int second = 10 * 3600 + i * 812 / 9 * 9;
                const std::string title = "row " + std::to_string(i);
                QueueAt(second / 3600, second / 60 % 60, second % 60, title);
                expected.push_back(title);
            }
            EXPECT_EQ(ReportQueue().size(), 10u);
            const int refused = files.Refused();
            Ticks(10);
            EXPECT_EQ(files.Refused(), refused) << "no try before the retry time";
            ASSERT_FALSE(told.empty());
            EXPECT_TRUE(Says(told.back(), "ни в таблицу, ни в текстовый файл")) << told.back();
            EXPECT_TRUE(Says(told.back(), fault.cause)) << told.back();
        }
        EXPECT_EQ(told.size(), 1u) << "told once while the fault lasts";
        station.clock().Advance(ReportRetryMs);
        FlushReports(true);
        EXPECT_TRUE(ReportQueue().empty());
        EXPECT_EQ(Titles(), expected);
        EXPECT_FALSE(std::filesystem::exists(TextFile()));
        // The next fault begins on a table of its own.
        std::filesystem::remove(Table("2512"));
        FreeReportWriter();
        station.clock().SetNow(EncodeDate(2025, 12, ++day) + EncodeTime(10, 0, 0, 0));
    }
}

// The same with a reports folder that is really read-only (a user other than root).
TEST_F(ReportWriterTest, RowsWaitWhileTheReportsFolderIsReadOnly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    Listen();
    QueueAt(9, 59, 0, "before");
    const std::filesystem::path folder = station.folder().file("Report");
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    QueueAt(10, 0, 0, "while read-only");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReportQueue().size(), 1u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Says(told[0], "нет доступа")) << told[0];
    station.clock().Advance(ReportRetryMs);
    FlushReports(true);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"before", "while read-only"}));
}

// The rows of the text file come into the table with the next write, each once: a row the
// table holds already (a write that landed though it failed) is not added again, and a line
// that is no row stays in the file.
TEST_F(ReportWriterTest, TheTextFilesRowsAreBroughtInOnceAndItsOtherLinesKept)
{
    QueueAt(9, 0, 0, "in the table");
    station.folder().write(
        "Report/Rep_2512.TXT",
        "14.12.25 09:00:00\t20\tin the table\t\t\t\t\t\t\t\t0\r\n"
        "14.12.25 09:30:00\t5\tspot\tclient\t\t\t14.12.2025\t09:30:00\t\t\t30.5\r\n"
        "no row\r\n"
        "14.12.25 09:45:10\t4\tsong\tartist\t\t\t\t\t\t\t180\r\n");
    CreateReportWriter();  // a new run of the studio finds the file
    QueueAt(10, 0, 0, "new");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"in the table", "spot", "song", "new"}));
    EXPECT_EQ(ReadWholeFile(TextFile()), "no row\r\n");
    TQuery spot;
    spot.SQL.Add("SELECT FArtist, FStyle, FMood, FSize FROM \"" + Table("2512") +
                 "\" WHERE FType = 5");
    spot.Open();
    ASSERT_FALSE(spot.Eof());
    EXPECT_EQ(spot.Fields(0).AsString(), "client");
    EXPECT_EQ(spot.Fields(1).AsString(), "14.12.2025");
    EXPECT_EQ(spot.Fields(2).AsString(), "09:30:00");
    EXPECT_DOUBLE_EQ(spot.Fields(3).AsFloat(), 30.5);
}

// A line of the text file holds a row whole: a title with a tab or a line break in it does
// not split it, and what the writer writes the reader reads, the moment to its millisecond (a
// line written without them reads as at the second's start).
TEST_F(ReportWriterTest, AFallbackLineReadsBackAsItsRow)
{
    TReportRecord row;
    row.Date = EncodeDate(2025, 12, 14);
    row.Time = EncodeTime(10, 5, 7, 345);
    row.Code = rtAdv;
    row.Title = "Spot\twith\ntab";
    row.Artist = "Клиент";
    row.Style = "14.12.2025";
    row.Size = 29.75;
    ASSERT_TRUE(WriteReportFallback(GetRepTableName(kReportTable, row.Date), row));
    const std::string line = ReadWholeFile(TextFile());
    const auto back = ParseReportFallbackLine(line);
    ASSERT_TRUE(back.has_value()) << line;
    EXPECT_EQ(back->Date, row.Date);
    EXPECT_EQ(back->Time, row.Time);
    EXPECT_EQ(back->Code, rtAdv);
    EXPECT_EQ(back->Title, "Spot with tab");
    EXPECT_EQ(back->Artist, "Клиент");
    EXPECT_EQ(back->Style, "14.12.2025");
    EXPECT_DOUBLE_EQ(back->Size, 29.75);
    const auto withoutMs = ParseReportFallbackLine("14.12.25 10:05:07\t4\tt\t\t\t\t\t\t\t\t0");
    ASSERT_TRUE(withoutMs.has_value());
    EXPECT_EQ(withoutMs->Time, EncodeTime(10, 5, 7, 0));
    for (const char* bad : {"", "no row", "32.12.25 10:00:00\t4\tt\t\t\t\t\t\t\t\t0",
                            "14.12.25 10:00:00\t256\tt\t\t\t\t\t\t\t\t0",
                            "14.12.25 10:00:00\t4\tt\t\t\t\t\t\t\t\tnan-ish",
                            "14.12.25 10:00:00.5\t4\tt\t\t\t\t\t\t\t\t0",
                            "14.12.25 10:00:00. 12\t4\tt\t\t\t\t\t\t\t\t0",
                            "14.12.25 10:00:00.1234\t4\tt\t\t\t\t\t\t\t\t0"})
        EXPECT_FALSE(ParseReportFallbackLine(bad).has_value()) << bad;
}

// While rows can go nowhere the queue holds a bounded number of them; the rows beyond are
// counted and the user is told how many were lost. What was kept is all written later.
TEST_F(ReportWriterTest, AFullQueueTellsHowManyRowsWereLost)
{
    Listen();
    {
        paradox::testing::FailingFiles files;
        files.FailWith(ENOSPC);
        for (size_t i = 0; i < ReportQueueLimit + 7; ++i)
            ReportTextEvent(rtDetector, "row " + std::to_string(i), "");
        FlushReports(true);
        EXPECT_EQ(ReportQueue().size(), ReportQueueLimit);
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(Says(told[1], "потеряны")) << told[1];
    EXPECT_TRUE(Says(told[1], ": 7.")) << told[1];
    station.clock().Advance(ReportRetryMs);
    size_t flushes = 0;
    while (!ReportQueue().empty() && flushes++ < 2 * ReportQueueLimit / ReportRowsPerFlush)
        FlushReports(true);
    EXPECT_TRUE(ReportQueue().empty());
    EXPECT_EQ(flushes, ReportQueueLimit / ReportRowsPerFlush) << "a bounded number of rows a flush";
    EXPECT_EQ(ReadRows(Table("2512")).size(), ReportQueueLimit);
    EXPECT_EQ(told.size(), 2u);
}

// The month's table moved away while the studio runs is not silently made again empty: the
// rows go to the text file, the user is told, and they come into the table once it is back.
TEST_F(ReportWriterTest, AMonthsTableMovedAwayIsNotMadeAgainEmpty)
{
    Listen();
    QueueAt(9, 0, 0, "first");
    const std::filesystem::path aside = station.folder().file("Rep_2512.db");
    std::filesystem::rename(Table("2512"), aside);
    QueueAt(9, 30, 0, "while away");
    EXPECT_FALSE(std::filesystem::exists(Table("2512")));
    EXPECT_TRUE(ReportQueue().empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Says(told[0], "пропала из папки отчётов")) << told[0];
    EXPECT_TRUE(Says(told[0], "Rep_2512.TXT")) << told[0];
    std::filesystem::rename(aside, Table("2512"));
    station.clock().Advance(ReportRetryMs);
    QueueAt(10, 0, 0, "back");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"first", "while away", "back"}));
    EXPECT_FALSE(std::filesystem::exists(TextFile()));
}

namespace {

// A line of a text file beside the tables: a song of the moment.
std::string TextLine(TDateTime moment, const std::string& title)
{
    return FormatDateTime("dd.mm.yy hh:nn:ss", moment) + "\t4\t" + title +
           "\tИсполнитель\tАльбом\tПоп\t\t\t\t\t180\r\n";
}

// The lines of `rows` songs ("Песня 0" on), one every `apart` seconds from `first` seconds into
// December's first day.
std::string SongLines(int rows, int apart, int first)
{
    std::string text;
    for (int i = 0; i < rows; ++i)
        text += TextLine(EncodeDate(2025, 12, 1) + (i * apart + first) / 86400.0,
                         "Песня " + std::to_string(i));
    return text;
}

int CountRows(const std::string& table, const char* where)
{
    TQuery query;
    query.SQL.Add("SELECT COUNT(*) AS N, COUNT(DISTINCT FName) AS D FROM \"" + table + "\" WHERE " +
                  where);
    query.Open();
    const int rows = query.FieldByName("N").AsInteger();
    EXPECT_EQ(query.FieldByName("D").AsInteger(), rows) << "a row brought in twice";
    return rows;
}

}  // namespace

// The program's end with rows that can go nowhere (the disk of the reports folder is full):
// the end keeps them in the user's own data folder and says how many; the next start brings
// each into the table of its own month, once.
TEST_F(ReportWriterTest, RowsTheEndCouldWriteNowhereAreKeptAndBroughtInAtTheNextStart)
{
    Listen();
    const TDateTime from = EncodeDate(2025, 12, 31) + EncodeTime(23, 59, 0, 0);
    {
        paradox::testing::FailingFiles disk;
        disk.FailWith(ENOSPC);
        disk.FailOnlyUnder(station.folder().file("Report"));
        // A row a second from 23:59:00 to 00:00:59, then the exit row, as the end writes it.
        for (int i = 0; i < 120; ++i) {
            station.clock().SetNow(from + i / 86400.0);
            ReportTextEvent(rtDetector, "row " + std::to_string(i), "");
            FlushReports(true);
        }
        ReportTextEvent(rtExit, "", "");
        FlushReports(false);
        FreeReportWriter();
    }
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(Says(told.back(), "не записаны строки отчёта: 121.")) << told.back();
    EXPECT_TRUE(Says(told.back(), ReportKeptFolder().string())) << told.back();
    EXPECT_TRUE(std::filesystem::exists(ReportKeptFolder() / "Rep_2512.TXT"));
    EXPECT_TRUE(std::filesystem::exists(ReportKeptFolder() / "Rep_2601.TXT"));
    EXPECT_FALSE(std::filesystem::exists(TextFile())) << "the full disk took no line";

    // The next start, and one more: each row is in its month's table once.
    for (int start = 0; start < 2; ++start) {
        CreateReportWriter();
        Ticks(3);
        EXPECT_EQ(CountRows(Table("2512"), "FType = 20"), 60);
        EXPECT_EQ(CountRows(Table("2601"), "FType = 20"), 60);
        EXPECT_EQ(CountRows(Table("2601"), "FType = 1"), 1) << "the exit row";
        EXPECT_FALSE(std::filesystem::exists(ReportKeptFolder() / "Rep_2512.TXT"));
        EXPECT_FALSE(std::filesystem::exists(ReportKeptFolder() / "Rep_2601.TXT"));
    }
}

// With the user's own folder as full as the reports folder the rows are lost: the end says how
// many.
TEST_F(ReportWriterTest, RowsTheEndCannotKeepAnywhereAreToldLost)
{
    Listen();
    paradox::testing::FailingFiles disk;
    disk.FailWith(ENOSPC);
    for (int i = 0; i < 3; ++i)
        ReportTextEvent(rtDetector, "row " + std::to_string(i), "");
    FreeReportWriter();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(Says(told.back(), "не записаны строки отчёта: 3.")) << told.back();
    EXPECT_TRUE(Says(told.back(), "Строки (3) потеряны")) << told.back();
    EXPECT_TRUE(Says(told.back(), "на диске нет места")) << told.back();
    EXPECT_FALSE(std::filesystem::exists(ReportKeptFolder() / "Rep_2512.TXT"));
}

// A start in the new month finds last month's text file and this month's: each row goes into
// the table of its own month, whichever file holds it, also while last month's table was held
// by another workplace for a while; the lines that are no rows, however long, stay whole.
TEST_F(ReportWriterTest, EveryMonthsTextFileIsBroughtIntoTheTablesOfItsRowsMonths)
{
    station.clock().SetNow(EncodeDate(2025, 11, 30) + EncodeTime(23, 0, 0, 0));
    ReportTextEvent(rtDetector, "in the table", "");
    FlushReports(true);
    const TDateTime evening = EncodeDate(2025, 11, 30);
    station.folder().write("Report/Rep_2511.TXT",
                           TextLine(evening + EncodeTime(23, 10, 0, 0), "november 1") +
                               TextLine(evening + EncodeTime(23, 20, 0, 0), "november 2"));
    const std::string noRows = "no row\r\n" + std::string(300000, 'x') + "\r\n";
    station.folder().write(
        "Report/Rep_2512.TXT",
        TextLine(evening + EncodeTime(23, 30, 0, 0), "november 3") +
            TextLine(EncodeDate(2025, 12, 1) + EncodeTime(0, 10, 0, 0), "december 1") + noRows);
    station.clock().SetNow(EncodeDate(2025, 12, 1) + EncodeTime(9, 0, 0, 0));
    CreateReportWriter();  // the studio starts again in the new month
    ReportTextEvent(rtDetector, "on air", "");
    auto ticks = [this](int count) {
        for (int tick = 0; tick < count; ++tick) {
            const TTickTableWaits waits;
            station.clock().Advance(20);
            FlushReports(true);
        }
    };
    {
        LockingChild office(Table("2511"), F_WRLCK);
        ASSERT_TRUE(office.locked());
        ticks(3);
        EXPECT_EQ(ReadWholeFile(station.folder().file("Report/Rep_2511.TXT")),
                  TextLine(evening + EncodeTime(23, 10, 0, 0), "november 1") +
                      TextLine(evening + EncodeTime(23, 20, 0, 0), "november 2"));
    }
    station.clock().Advance(ReportRetryMs);
    ticks(6);
    EXPECT_EQ(Titles("2511"),
              (std::vector<std::string>{"in the table", "november 1", "november 2", "november 3"}));
    EXPECT_EQ(Titles("2512"), (std::vector<std::string>{"december 1", "on air"}));
    EXPECT_FALSE(std::filesystem::exists(station.folder().file("Report/Rep_2511.TXT")));
    EXPECT_EQ(ReadWholeFile(TextFile()), noRows);
}

// A long text file comes into the table a batch a tick, never more rows in one tick than
// ReportRowsPerFlush with the air's own; a start in the middle (the studio ended and started
// again) goes on bringing it in without a row twice.
TEST_F(ReportWriterTest, ALongTextFileIsBroughtInABatchATickEachRowOnce)
{
    constexpr int rows = 5000;
    std::string text;
    for (int i = 0; i < rows; ++i)
        text += TextLine(EncodeDate(2025, 12, 1) + i / 1440.0, "Песня номер " + std::to_string(i));
    station.folder().write("Report/Rep_2512.TXT", text);
    CreateReportWriter();
    int written = 0;
    int ticks = 0;
    auto tick = [&] {
        station.clock().Advance(20);
        ReportTextEvent(rtDetector, "air " + std::to_string(ticks), "");
        FlushReports(true);
        ++ticks;
        const int now = CountRows(Table("2512"), "1 = 1");
        EXPECT_LE(now - written, int(ReportRowsPerFlush)) << "tick " << ticks;
        written = now;
    };
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_GT(written, 3) << "text rows came in";
    CreateReportWriter();  // the studio ended and started again
    while (std::filesystem::exists(TextFile()) && ticks < 100)
        tick();
    EXPECT_FALSE(std::filesystem::exists(TextFile()));
    EXPECT_GE(ticks, rows / int(ReportRowsPerFlush));
    EXPECT_EQ(CountRows(Table("2512"), "FType = 4"), rows);
    EXPECT_EQ(CountRows(Table("2512"), "FType = 20"), ticks);
}

namespace {

// A row of the detector at the second of the test's day (from 10:00:00 on).
TReportRecord DetectorRow(int second, const std::string& title)
{
    TReportRecord row;
    row.Date = EncodeDate(2025, 12, 14);
    row.Time = EncodeTime(10, 0, 0, 0) + second / 86400.0;
    row.Code = rtDetector;
    row.Title = title;
    return row;
}

std::string DecemberTable()
{
    return GetRepTableName(kReportTable, EncodeDate(2025, 12, 14));
}

// A pipe both ends of which go with the object.
struct Pipe {
    Pipe()
    {
        int fds[2] = {-1, -1};
        if (::pipe(fds) == 0) {
            read.reset(fds[0]);
            write.reset(fds[1]);
        }
    }
    void Send() const { (void)!::write(write.get(), "x", 1); }
    bool Wait() const
    {
        char any;
        return ::read(read.get(), &any, 1) == 1;
    }
    UniqueFd read, write;
};

// A file layer whose first write tells that it has begun and waits until it is let go: the
// writer of another process is in the middle of its write, with the file open and whatever it
// holds, while the test's studio goes on. With `failFlush` the bytes are in the file while it
// waits, and its flush then fails (a disk that filled up): the write is taken back.
class HeldFirstWrite final : public paradox::PassThroughFiles {
public:
    HeldFirstWrite(const Pipe& begun, const Pipe& letGo, bool failFlush)
        : begun_(begun), letGo_(letGo), failFlush_(failFlush)
    {}

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        if (held_) {
            PassThroughFiles::Write(fd, data, size, offset);
            return;
        }
        held_ = true;
        if (failFlush_)
            PassThroughFiles::Write(fd, data, size, offset);
        begun_.Send();
        letGo_.Wait();
        if (!failFlush_)
            PassThroughFiles::Write(fd, data, size, offset);
    }
    void Sync(int fd) override
    {
        if (failFlush_)
            throw EInOutError("cannot flush to disk", TFailureCause::DiskFull);
        PassThroughFiles::Sync(fd);
    }

private:
    const Pipe& begun_;
    const Pipe& letGo_;
    const bool failFlush_;
    bool held_ = false;
};

// A file layer of a process that dies the moment the text file would go (taken away or put in
// its place): a studio killed after the file's rows went into the table.
class DieWhenTheTextFileGoes final : public paradox::PassThroughFiles {
public:
    explicit DieWhenTheTextFileGoes(std::filesystem::path file) : file_(std::move(file)) {}

    void Remove(const std::filesystem::path& file) override
    {
        DieAt(file);
        PassThroughFiles::Remove(file);
    }
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        DieAt(to);
        PassThroughFiles::Rename(from, to);
    }
    bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override
    {
        DieAt(a);
        DieAt(b);
        return PassThroughFiles::Exchange(a, b);
    }

private:
    void DieAt(const std::filesystem::path& file) const
    {
        if (file.filename() == file_.filename())
            ::_exit(0);
    }
    std::filesystem::path file_;
};

bool ExitedWell(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Another writer of the station (a second studio whose own table write met this one's
// statement) has the text file open and is in the middle of appending its row while this studio
// brings the file in and would take it away: the row comes into the table once it is written,
// and not at all when its write fails and is taken back (its writer keeps it and writes it again).
TEST_F(ReportWriterTest, ARowAppendedWhileTheTextFileIsBroughtInIsNotLost)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "its write fails" : "written");
        std::filesystem::remove(Table("2512"));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(
                WriteReportFallback(DecemberTable(), DetectorRow(i, "early " + std::to_string(i))));
        CreateReportWriter();  // a start of the studio finds the file
        const Pipe begun;
        const Pipe letGo;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const HeldFirstWrite files(begun, letGo, fails);
            const bool written = WriteReportFallback(DecemberTable(), DetectorRow(10, "late"));
            ::_exit(written != fails ? 0 : 1);
        }
        ASSERT_TRUE(begun.Wait());
        Ticks(5);
        letGo.Send();
        EXPECT_TRUE(ExitedWell(child));
        Ticks(5);
        std::vector<std::string> expected = {"early 0", "early 1", "early 2"};
        if (!fails)
            expected.push_back("late");
        EXPECT_EQ(Titles(), expected);
        EXPECT_FALSE(std::filesystem::exists(TextFile()));
    }
}

// Another process appends row after row through the studio's fallback writer while the studio
// brings the file in, tick after tick: every row comes into the table once, those of the last
// moments with the next start of the studio.
TEST_F(ReportWriterTest, EveryRowAnotherProcessAppendsComesInOnce)
{
    constexpr int rows = 300;
    ASSERT_TRUE(WriteReportFallback(DecemberTable(), DetectorRow(0, "row 0")));
    CreateReportWriter();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 1; i < rows; ++i)
            if (!WriteReportFallback(DecemberTable(), DetectorRow(i, "row " + std::to_string(i))))
                ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        station.clock().Advance(20);
        FlushReports(true);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CreateReportWriter();  // the next start
    for (int tick = 0; tick < 100 && std::filesystem::exists(TextFile()); ++tick) {
        station.clock().Advance(20);
        FlushReports(true);
    }
    EXPECT_FALSE(std::filesystem::exists(TextFile()));
    EXPECT_EQ(CountRows(Table("2512"), "FType = 20"), rows);
}

// A writer that died in the middle of a line left half of it at the file's end. The next
// writer's row begins on a line of its own and comes into the table; the half stays in the file
// as a line marked unfinished, also when nobody writes after it.
TEST_F(ReportWriterTest, AHalfWrittenLineKeepsNoRowFromTheTable)
{
    const std::string half = "14.12.25 10:0";
    for (const bool writtenAfter : {true, false}) {
        SCOPED_TRACE(writtenAfter ? "a row written after it" : "nothing after it");
        std::filesystem::remove(Table("2512"));
        station.folder().write(
            "Report/Rep_2512.TXT",
            TextLine(EncodeDate(2025, 12, 14) + EncodeTime(9, 0, 0, 0), "before") + half);
        std::vector<std::string> expected = {"before"};
        if (writtenAfter) {
            ASSERT_TRUE(WriteReportFallback(DecemberTable(), DetectorRow(60, "after")));
            expected.push_back("after");
        }
        CreateReportWriter();
        Ticks(5);
        EXPECT_EQ(Titles(), expected);
        EXPECT_EQ(ReadWholeFile(TextFile()), half + std::string(UnfinishedLineEnd));
    }
}

// A writer died inside the last field of a song's line, its length of 183.25 seconds, or before
// the line's break; another writer appends a row after it, or nobody does. The studio brings the
// file in: the cut line is no row (no song of 18 seconds is counted in the reports), it stays in
// the file and the work monitor is told; the whole lines come in.
TEST_F(ReportWriterTest, ALineItsWriterDidNotFinishIsNoRowAndIsTold)
{
    const std::string before =
        TextLine(EncodeDate(2025, 12, 14) + EncodeTime(9, 0, 0, 0), "before");
    const std::string song =
        FormatDateTime("dd.mm.yy hh:nn:ss", EncodeDate(2025, 12, 14) + EncodeTime(9, 30, 0, 0)) +
        "\t4\tcut song\tИсполнитель\t\t\t\t\t\t\t183.25\r\n";
    for (const size_t cut : {6, 2, 1}) {
        const std::string half = song.substr(0, song.size() - cut);
        for (const bool writtenAfter : {true, false}) {
            SCOPED_TRACE(half + (writtenAfter ? ", a row written after it" : ", nothing after it"));
            ClearStudioMonitor();
            std::filesystem::remove(Table("2512"));
            std::filesystem::remove(TextFile());
            // The writer that died: its lines end inside the song's.
            ASSERT_TRUE(RunInChildProcess([&] {
                return AppendReportText(TextFile(), before + half, ReportTextWaitMs).empty();
            }));
            std::vector<std::string> expected = {"before"};
            if (writtenAfter) {
                ASSERT_TRUE(RunInChildProcess(
                    [] { return WriteReportFallback(DecemberTable(), DetectorRow(60, "after")); }));
                expected.push_back("after");
            }
            CreateReportWriter();  // a start of the studio finds the file
            Ticks(5);
            EXPECT_EQ(Titles(), expected);
            for (const ReportRow& row : ReadRows(Table("2512")))
                EXPECT_NE(row.name, "cut song") << row.size;
            EXPECT_EQ(ReadWholeFile(TextFile()), half + std::string(UnfinishedLineEnd));
            EXPECT_TRUE(
                MonitorSaid("Отчет эфира: недописанные строки (1) не перенесены в таблицы и "
                            "остаются в файле «Rep_2512.TXT»: их запись оборвалась"));
            EXPECT_FALSE(MonitorSaid("не читаются как строки отчёта"));
        }
    }
}

// The mark of an unfinished line makes it no row whatever field the writer died in, also for a
// reader of the file's lines that does not know the mark; a finished line is never taken for one.
TEST_F(ReportWriterTest, ALineMarkedUnfinishedIsNoRowWhereverItWasCut)
{
    const std::string line = TextLine(EncodeDate(2025, 12, 14) + EncodeTime(9, 0, 0, 0), "Песня");
    ASSERT_TRUE(ParseReportFallbackLine(line).has_value());
    EXPECT_FALSE(IsUnfinishedLine(line));
    for (size_t cut = 1; cut < line.size(); ++cut) {
        const std::string marked =
            line.substr(0, line.size() - cut) + std::string(UnfinishedLineEnd);
        EXPECT_FALSE(ParseReportFallbackLine(marked).has_value()) << marked;
        EXPECT_TRUE(IsUnfinishedLine(marked.substr(0, marked.size() - 2))) << marked;
    }
}

// A studio killed after the text file's rows went into the table and before the file went: the
// next start reads the file again and adds none of its rows twice, whatever characters their
// titles hold (the table keeps those its code page lacks as "?").
TEST_F(ReportWriterTest, KilledBeforeTheTextFileWentItsRowsAreNotAddedTwice)
{
    const std::vector<std::string> titles = {"Песня", "Café № 5 ♪", "Song"};
    for (size_t i = 0; i < titles.size(); ++i)
        ASSERT_TRUE(WriteReportFallback(DecemberTable(), DetectorRow(int(i), titles[i])));
    CreateReportWriter();
    // The child ends well only by dying as the file goes.
    ASSERT_TRUE(RunInChildProcess([this] {
        const DieWhenTheTextFileGoes files(TextFile());
        Ticks(10);
        return false;
    })) << "the studio died as the file went";
    ASSERT_TRUE(std::filesystem::exists(TextFile()));
    ASSERT_EQ(ReadRows(Table("2512")).size(), titles.size());
    CreateReportWriter();  // the next start
    Ticks(5);
    EXPECT_FALSE(std::filesystem::exists(TextFile()));
    EXPECT_EQ(ReadRows(Table("2512")).size(), titles.size());
}

// On a slow disk the main tick writes a long queue (rows kept while the disk was full) and brings
// a long text file in (rows the table could not take in an earlier run), a batch a tick, each
// tick holding the month's table no longer than TickWriteHoldMs all told, well within the
// office's wait for a table; every row comes in once.
TEST_F(ReportWriterTest, OnASlowDiskNoTickHoldsTheTableLongerThanItsBound)
{
    constexpr int rows = 2000;
    station.clock().SetNow(EncodeDate(2025, 12, 1) + EncodeTime(10, 0, 0, 0));
    for (const bool textFile : {false, true}) {
        SCOPED_TRACE(textFile ? "a long text file" : "a long queue");
        std::filesystem::remove(Table("2512"));
        if (textFile) {
            std::string text;
            for (int i = 0; i < rows; ++i)
                text +=
                    TextLine(EncodeDate(2025, 12, 2) + i / 1440.0, "Песня " + std::to_string(i));
            station.folder().write("Report/Rep_2512.TXT", text);
        }
        // The studio starts: its first row is written by the first tick.
        CreateReportWriter();
        // The disk's time goes on the program's clock, in whole milliseconds.
        double owed = 0;
        SlowDisk disk([this, &owed](double ms) {
            owed += ms;
            station.clock().Advance(uint64_t(owed));
            owed -= std::floor(owed);
        });
        ReportTextEvent(rtStart, "", "");
        if (!textFile) {
            FlushReports(true);
            {
                paradox::testing::FailingFiles full;
                full.FailWith(ENOSPC);
                for (int i = 0; i < rows; ++i)
                    ReportTextEvent(rtMusic, "Песня " + std::to_string(i), "");
                FlushReports(true);
            }
            disk.Install();
            station.clock().Advance(ReportRetryMs);
        }
        uint64_t longest = 0;
        for (int tick = 0;
             tick < 1000 && (!ReportQueue().empty() || std::filesystem::exists(TextFile()));
             ++tick) {
            station.clock().Advance(20);
            const uint64_t began = station.clock().TickMs();
            FlushReports(true);
            longest = std::max(longest, station.clock().TickMs() - began);
        }
        EXPECT_TRUE(ReportQueue().empty());
        EXPECT_FALSE(std::filesystem::exists(TextFile()));
        EXPECT_LE(longest, TickWriteHoldMs);
        EXPECT_LE(ReportLongestHoldMs(), longest);
        EXPECT_EQ(CountRows(Table("2512"), "FType = 4"), rows);
    }
}

// A studio stopped while it brought a long text file in, and started again, reads the file from
// its start: the rows the table holds already are passed over, each tick going through as many
// as a tick takes while it keeps its bound on a slow disk, so that the rest comes in as soon as a
// first run brings in a file of that size; the table's rows are read once to find them, not once
// a batch; every row is in the table once.
TEST_F(ReportWriterTest, ARestartBringsTheRestOfATextFileInAsSoonAsAFirstRunDoes)
{
    constexpr int rows = 2000;
    constexpr int airRows = 3000;
    station.clock().SetNow(EncodeDate(2025, 12, 1));
    struct TRun {
        int ticks = 0;
        uint64_t longest = 0;
        uint64_t rowsRead = 0;
    };
    // The run of the studio that brings the text file in, with the file's first `inTable` rows
    // in the table already (a run before brought them in).
    auto bringIn = [&](int inTable) {
        std::filesystem::remove(Table("2512"));
        station.folder().write("Report/Rep_2512.TXT", SongLines(rows, 60, 30));
        CreateReportWriter();
        for (int i = 0; i < airRows; ++i) {
            station.clock().SetNow(EncodeDate(2025, 12, 1) + (i * 144 + 7) / 86400.0);
            ReportTextEvent(rtDetector, "air " + std::to_string(i), "");
        }
        FlushReports(false);
        CreateReportWriter();
        for (int i = 0; i < inTable; ++i) {
            station.clock().SetNow(EncodeDate(2025, 12, 1) + (i * 60 + 30) / 86400.0);
            ReportTextEvent(rtMusic, "Песня " + std::to_string(i), "");
        }
        FlushReports(false);
        // The studio starts (again) on a slow disk whose time goes on the program's clock.
        double owed = 0;
        SlowDisk disk([this, &owed](double ms) {
            owed += ms;
            station.clock().Advance(uint64_t(owed));
            owed -= std::floor(owed);
        });
        CreateReportWriter();
        ReportTextEvent(rtStart, "", "");
        TRun run;
        for (; run.ticks < 5000 && std::filesystem::exists(TextFile()); ++run.ticks) {
            station.clock().Advance(20);
            const uint64_t began = station.clock().TickMs();
            FlushReports(true);
            run.longest = std::max(run.longest, station.clock().TickMs() - began);
        }
        run.rowsRead = ReportTableRowsRead();
        EXPECT_FALSE(std::filesystem::exists(TextFile()));
        EXPECT_EQ(CountRows(Table("2512"), "FType = 4"), rows);
        EXPECT_EQ(CountRows(Table("2512"), "FType = 20"), airRows);
        return run;
    };
    const TRun first = bringIn(0);
    const TRun restart = bringIn(rows * 9 / 10);
    EXPECT_LE(restart.ticks, first.ticks);
    EXPECT_LE(restart.longest, TickWriteHoldMs);
    EXPECT_LE(restart.rowsRead, uint64_t(rows + airRows));
    EXPECT_LE(first.rowsRead, uint64_t(rows + airRows));
}

// Two studios of the station bring one text file in at once, tick by tick in turns, each also
// writing its own air rows to the month's table: what one keeps of the table's days is read
// again once the other wrote to it, so that no row comes in twice and no two rows take one
// moment.
TEST_F(ReportWriterTest, TwoStudiosBringingInOneTextFileAddEveryRowOnce)
{
    constexpr int rows = 1500;
    station.clock().SetNow(EncodeDate(2025, 12, 1) + EncodeTime(12, 0, 0, 0));
    ReportTextEvent(rtStart, "", "");
    FlushReports(true);
    station.folder().write("Report/Rep_2512.TXT", SongLines(rows, 30, 15));
    CreateReportWriter();
    Pipe childsTurn;
    Pipe parentsTurn;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        childsTurn.write.reset();
        parentsTurn.read.reset();
        // The other studio opens the table itself.
        SqlSession::Current().Forget(ResolveTablePath(DecemberTable()));
        for (int tick = 0; childsTurn.Wait(); ++tick) {
            station.clock().Advance(20);
            ReportTextEvent(rtDetector, "other " + std::to_string(tick), "");
            FlushReports(true);
            parentsTurn.Send();
        }
        ::_exit(0);
    }
    childsTurn.read.reset();
    parentsTurn.write.reset();
    int ticks = 0;
    for (; ticks < 100 && std::filesystem::exists(TextFile()); ++ticks) {
        station.clock().Advance(20);
        ReportTextEvent(rtDetector, "this " + std::to_string(ticks), "");
        FlushReports(true);
        childsTurn.Send();
        ASSERT_TRUE(parentsTurn.Wait());
    }
    childsTurn.write.reset();
    EXPECT_TRUE(ExitedWell(child));
    EXPECT_FALSE(std::filesystem::exists(TextFile()));
    EXPECT_EQ(CountRows(Table("2512"), "FType = 4"), rows);
    EXPECT_EQ(CountRows(Table("2512"), "FType = 20"), 2 * ticks);
    std::set<int64_t> moments;
    const std::vector<ReportRow> all = ReadRows(Table("2512"));
    for (const ReportRow& row : all)
        moments.insert(row.date * int64_t(MSecsPerDay) + row.time);
    EXPECT_EQ(moments.size(), all.size()) << "two rows of one moment";
}

namespace {

// What a line of the work monitor must not hold, or empty: a word in English (file names in «»
// aside), a folder of the machine, two sentences joined without a blank.
std::string Unfit(const std::string& text, const std::string& folder)
{
    if (text.find(folder) != std::string::npos)
        return "a folder of the machine";
    std::string words;  // the text without its file names
    const std::string open = "«", close = "»";
    for (size_t at = 0; at < text.size();) {
        const size_t named = text.find(open, at);
        words += text.substr(at, named == std::string::npos ? std::string::npos : named - at);
        if (named == std::string::npos)
            break;
        const size_t end = text.find(close, named);
        at = end == std::string::npos ? text.size() : end + close.size();
    }
    size_t latin = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(words[i]);
        latin = std::isalpha(c) ? latin + 1 : 0;
        if (latin == 3)
            return "a word in English";
        const unsigned char next =
            i + 2 < words.size() ? static_cast<unsigned char>(words[i + 1]) : 0;
        const unsigned char after =
            i + 2 < words.size() ? static_cast<unsigned char>(words[i + 2]) : 0;
        const bool capital = std::isupper(next) ||
                             (next == 0xD0 && (after == 0x81 || (after >= 0x90 && after <= 0xAF)));
        if ((c == '.' || c == ':' || c == ';') && capital)
            return "sentences joined without a blank";
        if (c == '\r' || c == '\n')
            return "a line break";
    }
    return {};
}

}  // namespace

// What the report writer tells the work monitor (rows that went to the text file, rows of a text
// file waiting for their table, brought in, lines kept that are no rows) is in Russian, names the
// files as the station does («Rep_2512.TXT») and reads as sentences.
TEST_F(ReportWriterTest, TheWorkMonitorIsToldInRussianNamingTheFilesAsTheStationDoes)
{
    ClearStudioMonitor();
    paradox::SetDefaultLockTimeoutMs(50);
    station.clock().SetNow(EncodeDate(2025, 11, 30) + EncodeTime(22, 0, 0, 0));
    ReportTextEvent(rtDetector, "in november", "");
    FlushReports(true);
    QueueAt(9, 0, 0, "before");
    station.folder().write(
        "Report/Rep_2511.TXT",
        TextLine(EncodeDate(2025, 11, 30) + EncodeTime(23, 0, 0, 0), "november") + "no row\r\n");
    CreateReportWriter();
    {
        LockingChild office(Table("2512"), F_WRLCK);
        ASSERT_TRUE(office.locked());
        QueueAt(9, 30, 0, "while locked");
    }
    {
        LockingChild office(Table("2511"), F_WRLCK);
        ASSERT_TRUE(office.locked());
        station.clock().Advance(ReportRetryMs);
        QueueAt(10, 0, 0, "after");
    }
    station.clock().Advance(ReportRetryMs);
    Ticks(5);
    paradox::SetDefaultLockTimeoutMs(10000);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"before", "while locked", "after"}));
    EXPECT_EQ(Titles("2511"), (std::vector<std::string>{"in november", "november"}));
    for (const char* told :
         {"«Rep_2512.TXT»", "ждут таблицу «Rep_2511.db»",
          "строки файла «Rep_2512.TXT» (1) перенесены", "в файле «Rep_2511.TXT» остаются строки"})
        EXPECT_TRUE(MonitorSaid(told)) << told;
    for (const TMonitorEntry& entry : StudioMonitor.SystemMessages)
        EXPECT_EQ(Unfit(entry.Text, station.folder().path().string()), "") << entry.Text;
}
