#include "studio/shell/StudioTableWaits.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "shared/ErrorReport.h"
#include "studio/shell/StudioMonitor.h"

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
    tables.Tell = [&told](const std::string& text) { told.push_back(text); };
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
              "Таблица PlayList.db занята другим рабочим местом уже 5 с: эфир её не ждёт и "
              "обращается к ней снова");
    EXPECT_TRUE(tables.Told("PlayList.db"));
    EXPECT_FALSE(tables.Told("Hour.db")) << "free for 14 s";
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
