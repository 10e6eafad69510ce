#include "studio/shell/StudioTableWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "shared/ErrorReport.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioTestStation.h"

namespace {

const Exception HourLocked("Table Hour.db: Hour.db: the table is locked by another user",
                           TFailureCause::Locked, "Hour.db");

}  // namespace

// The ticks give up a table again and again: it is told once, when it has been locked for
// 5 s, and a lock that comes back after the table was free for 10 s is a new one.
TEST(TickTableWaits, ALockIsToldOnceWhenItHasLastedAndAgainWhenItComesBack)
{
    TLockedTables tables;
    std::vector<std::string> told;
    tables.Tell = [&told](const TMonitorText& text) { told.push_back(text.Whole()); };
    struct Step {
        uint64_t ms;
        std::vector<std::string> givenUp;
        size_t toldSoFar;
    };
    const std::vector<Step> steps = {
        {1000, {"PlayList.db"}, 0},
        {3000, {}, 0},
        {5999, {"PlayList.db", "Hour.db"}, 0},
        {6000, {"PlayList.db"}, 1},  // 5 s since its first
        {9000, {"PlayList.db"}, 1},  // once
        {12000, {"Hour.db"}, 2},     // given up again within 10 s: the same lock, 6 s long
        {20000, {}, 2},
        {21000, {"PlayList.db"}, 2},  // free for 12 s: a new lock
        {25999, {"PlayList.db"}, 2},
        {26000, {"PlayList.db"}, 3},
    };
    for (const Step& step : steps) {
        tables.Note(step.givenUp, step.ms);
        EXPECT_EQ(told.size(), step.toldSoFar) << step.ms;
    }
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0],
              "Таблица «PlayList.db» занята другим рабочим местом уже 5 с: эфир её не ждёт и "
              "обращается к ней снова");
    EXPECT_TRUE(tables.Told("PlayList.db"));
    EXPECT_FALSE(tables.Told("Hour.db")) << "free for 14 s";
}

// A table's name as long as a file's may be: the monitor's line names it within its quotes,
// shortened in its middle, and keeps how long the lock has lasted and what the air does.
TEST(TickTableWaits, ALockedTableWithALongNameIsToldWithWhatTheAirDoes)
{
    ClearStudioMonitor();
    TLockedTables tables;
    const std::string table = LongFileName.substr(0, LongFileName.size() - 4) + ".db";
    tables.Note({table}, 1000);
    tables.Note({table}, 6000);
    ASSERT_EQ(StudioMonitor.SystemMessages.size(), 1u);
    const std::string entry = StudioMonitor.SystemMessages.front().Text;
    EXPECT_TRUE(entry.starts_with("Таблица «Срочное оповещение")) << entry;
    EXPECT_TRUE(entry.ends_with(
        ", объезд.db» занята другим рабочим местом уже 5 с: эфир её не ждёт и обращается к ней "
        "снова"))
        << entry;
    EXPECT_NE(entry.find("…"), std::string::npos) << entry;
}

// A step that fails is due again a second later; its first failure and the success that ends
// the run are told in the work monitor, the failures between are not.
TEST(TickTableWaits, AFailedStepIsDueASecondLaterAndItsRunIsToldOnce)
{
    ClearStudioMonitor();
    TRetryStep step("Клок часа");
    EXPECT_TRUE(step.Due(0));
    step.Failed(HourLocked, 1000);
    EXPECT_FALSE(step.Due(1999));
    EXPECT_TRUE(step.Due(2000));
    step.Failed(HourLocked, 2000);
    step.Succeeded();
    step.Succeeded();
    std::vector<std::string> texts;
    for (const TMonitorEntry& entry : StudioMonitor.SystemMessages)
        texts.insert(texts.begin(), entry.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Клок часа: таблица «Hour.db» занята другим рабочим местом; "
                         "попытка повторяется",
                         "Клок часа: выполнено"}));
}

TEST(TickTableWaits, ATablesFailureIsNamedByItsCauseWithoutTheEnginesText)
{
    const std::vector<std::pair<Exception, std::string>> cases = {
        {Exception("A.db: the table is locked by another user", TFailureCause::Locked, "A.db"),
         "таблица «A.db» занята другим рабочим местом"},
        {Exception("A.db: not a Paradox data table (file type 255)", TFailureCause::Damaged,
                   "A.db"),
         "таблица «A.db» повреждена"},
        {Exception("Table A.db: the table does not exist", TFailureCause::Missing, "A.db"),
         "таблица «A.db» не найдена"},
        {Exception("A.db: cannot open the table: Permission denied", TFailureCause::NoAccess,
                   "A.db"),
         "нет доступа к таблице «A.db»"},
        {Exception("A.db: the change was not saved: No space left on device",
                   TFailureCause::DiskFull, "A.db"),
         "на диске нет места (таблица «A.db»)"},
    };
    for (const auto& [error, cause] : cases)
        EXPECT_EQ(FailureText(error), cause);
    EXPECT_EQ(FailureText(std::runtime_error("the on-air player is not there")),
              "the on-air player is not there");
}

// Nothing learnt, a statement may write as many rows as it is allowed.
TEST(WritePace, NothingLearntAllowsTheRowBound)
{
    EXPECT_EQ(TWritePace().Rows(500, TickWriteHoldMs), 500u);
    EXPECT_LT(TickWriteHoldMs * 4, uint64_t(OfficeLockWaitMs)) << "well within the office's wait";
}

// Statements on disks of several speeds, each taking a fixed time and a time a row (whole
// milliseconds, as the clock counts them), the first of one row (the run's start row): once it
// has learnt, no statement holds its table past the time given, and the rows come near the most
// that fit four fifths of it (the rest is left to the disk's whims). On a disk whose fixed time
// alone takes that much, not even one row is expected to fit.
TEST(WritePace, StatementsKeepWithinTheirTimeOnEveryDisk)
{
    constexpr uint64_t given = TickWriteHoldMs;
    const struct {
        const char* disk;
        double fixedMs, msPerRow;
    } disks[] = {
        {"memory", 0, 0.001},
        {"fast", 2, 0.02},
        {"slow, flushes dominate", 31, 0.19},
        {"slow, rows dominate", 3, 1.5},
        {"very slow rows", 0.5, 15},
        {"flushes past the time", 45, 0.1},
    };
    for (const auto& d : disks) {
        SCOPED_TRACE(d.disk);
        TWritePace pace;
        auto cost = [&d](size_t rows) { return uint64_t(d.fixedMs + d.msPerRow * double(rows)); };
        // The rows that fit four fifths of the time given, at most 500.
        size_t most = 0;
        while (most < 500 && cost(most + 1) <= given * 4 / 5)
            ++most;
        pace.Wrote(1, cost(1));
        size_t rows = 0;
        for (int statement = 0; statement < 40; ++statement) {
            rows = pace.Rows(500, given);
            if (rows == 0)
                break;
            EXPECT_LE(cost(rows), given) << "statement " << statement << ": " << rows << " rows";
            pace.Wrote(rows, cost(rows));
        }
        EXPECT_LE(rows, most);
        EXPECT_GE(rows * 10, most * 8) << "near the most that fit";
    }
}

// A disk that slows down (another program writes a lot): the pace follows it down after one
// statement that took too long, and up again once it is fast again.
TEST(WritePace, ItFollowsADiskThatSlowsDownAndRecovers)
{
    constexpr uint64_t given = TickWriteHoldMs;
    double msPerRow = 0.05;
    auto cost = [&msPerRow](size_t rows) { return uint64_t(5 + msPerRow * double(rows)); };
    TWritePace pace;
    pace.Wrote(1, cost(1));
    auto statements = [&](int count) {
        size_t rows = 0;
        int over = 0;
        for (int statement = 0; statement < count; ++statement) {
            rows = pace.Rows(500, given);
            over += cost(rows) > given ? 1 : 0;
            pace.Wrote(rows, cost(rows));
        }
        return std::make_pair(rows, over);
    };
    EXPECT_EQ(statements(20), std::make_pair(size_t(500), 0));
    msPerRow = 1;
    const auto [slowRows, slowOver] = statements(20);
    EXPECT_LE(slowOver, 1) << "one statement learns it";
    EXPECT_LE(cost(slowRows), given);
    EXPECT_GE(cost(slowRows), given / 2) << "not needlessly few rows";
    msPerRow = 0.05;
    EXPECT_EQ(statements(20), std::make_pair(size_t(500), 0));
    EXPECT_EQ(pace.LongestMs(), 505u) << "the statement the slowing disk met";
}

// A statement that added no row (its rows were in the table already) teaches its time as well:
// the disk got busy while statements only passed over rows, and the first statement that adds
// rows again keeps within its time (one row at least, as the writer makes it); the longest hold
// counts them too. Once the disk is free again the rows grow back to the most.
TEST(WritePace, AStatementThatAddedNoRowTeachesItsTime)
{
    constexpr uint64_t given = TickWriteHoldMs;
    double fixedMs = 2;
    auto cost = [&fixedMs](size_t rows) { return uint64_t(fixedMs + 0.02 * double(rows)); };
    TWritePace pace;
    auto statements = [&](int count) {
        size_t rows = 0;
        for (int statement = 0; statement < count; ++statement) {
            rows = std::max<size_t>(1, pace.Rows(500, given));
            EXPECT_LE(cost(rows), given) << "statement " << statement << ": " << rows << " rows";
            pace.Wrote(rows, cost(rows));
        }
        return rows;
    };
    pace.Wrote(1, cost(1));
    ASSERT_EQ(statements(20), 500u);
    fixedMs = 45;
    for (int statement = 0; statement < 3; ++statement)
        pace.Wrote(0, cost(0));
    EXPECT_EQ(pace.LongestMs(), 45u);
    statements(1);
    fixedMs = 2;
    pace.Wrote(0, cost(0));
    EXPECT_EQ(statements(20), 500u);
}
