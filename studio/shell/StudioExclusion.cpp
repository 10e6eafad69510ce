/*
 * Keeps the special mode now in force and the next change, worked out from a table of dated
 * periods. A regular tick calls CheckExclusionMode, which reads nothing until the re-read time or
 * the next change has come. ReadExclusionModes then loads the rows, ApplyExclusionRows turns them
 * into the shared ExclusionState, and PushExclusionState sends that to the remote side. The change
 * handler runs last, and only from CheckExclusionMode, so it sees the new state.
 */
#include "studio/shell/StudioExclusion.h"

#include <cmath>
#include <random>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "shared/ErrorReport.h"
#include "shared/ZMLanguage.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTableWaits.h"

TExclusionState ExclusionState;
std::function<void()> ExclusionChangeHandler;

namespace {

TLanguageListVar exclusionTexts;

// Finds the table by its catalogue name; the path is empty when the catalogue has no such entry.
std::string ExclusionTablePath()
{
    for (int number = 0; number < kTableCount; ++number)
        if (auto descriptor = GetTableDescriptor(number); descriptor && descriptor->name == "ExclusionDays")
            return GetTablePath(number);
    return {};
}

// The re-read comes 10 minutes, plus up to 4 minutes and 59 seconds, after this one.
TDateTime NextRereadAfter(TDateTime now)
{
    // Seeded once and kept, so successive calls draw from one running sequence.
    static std::mt19937 random{std::random_device{}()};
    const int minutes = std::uniform_int_distribution<int>(0, 4)(random);
    const int seconds = std::uniform_int_distribution<int>(0, 59)(random);
    // Times are in days, hence the divisions by 1440 minutes and 86400 seconds.
    return now + (10 + minutes) / 1440.0 + seconds / 86400.0;
}

// A table that could not be read is read again this long after.
constexpr TDateTime kRetryAfterFailure = 5.0 / 86400;
// No check reads the table before this moment. A value other than 0 also marks that the present
// run of failures has already been reported.
TDateTime retryAfterFailure = 0;

} // namespace

void CreateExclusionState()
{
    ExclusionState = TExclusionState{};
    if (Lang)
        Lang->LoadSection("Exclusion", exclusionTexts);
    // Stands as the start of the normal mode until a period in force brings its own start.
    ExclusionState.CurrentStart = Now();
    // A time of day alone lies before any date: the first check re-reads at once.
    ExclusionState.NextReread = Time();
}

void FreeExclusionState()
{
    exclusionTexts.reset();
    ExclusionChangeHandler = nullptr;
}

void CheckExclusionMode()
{
    const TDateTime now = Now();
    // NextChange is 0 when no change is known; without the test for that, every check would read
    // the table.
    const bool due = now >= ExclusionState.NextReread ||
                     (ExclusionState.NextChange > 0 && now > ExclusionState.NextChange);
    // After a failed open NextChange may already lie in the past, which would make each tick due;
    // the retry time holds the reads five seconds apart.
    if (!due || now < retryAfterFailure)
        return;
    if (ReadExclusionModes(now) && ExclusionChangeHandler)
        ExclusionChangeHandler();
}

bool ApplyExclusionRows(const std::vector<TExclusionRow>& rows, TDateTime now)
{
    struct Candidate {
        bool set = false;
        uint8_t mode = 0;
        TDateTime start = 0, end = 0;
    } current, next;
    // Among overlapping periods in force the last row in table order wins. Among coming ones the
    // earliest start wins, and the later row on a tie.
    for (const TExclusionRow& row : rows) {
        // A period that ends exactly now is over, while one that starts exactly now is in force.
        if (!(row.End > now) || !(row.End > row.Start))
            continue;
        // The low byte is capped at 7 and raised by one, because 0 means that no period is in
        // force: 0 gives 1, 3 gives 4, and 9 gives 8.
        const uint8_t mode = static_cast<uint8_t>(std::min(row.FMode & 0xFF, 7) + 1);
        if (!(row.Start > now))
            current = {true, mode, row.Start, row.End};
        else if (!next.set || !(row.Start > next.start))
            next = {true, mode, row.Start, row.End};
    }
    // Compared before the state is overwritten. Only the mode counts: passing into another period
    // of the same mode is no change.
    const bool changed = current.mode != ExclusionState.CurrentMode;
    ExclusionState.CurrentMode = current.mode;
    if (current.set)
        ExclusionState.CurrentStart = current.start;
    // With 10-12 in force and 12-14 to come, the change at 12 leads straight to the second mode.
    // With 13-14 to come, it leads to mode 0 at 12, lasting until 13. With no period at all, the
    // zeros of next clear the three fields.
    if (!current.set || current.end == next.start) {
        ExclusionState.NextChange = next.start;
        ExclusionState.NextEnd = next.end;
        ExclusionState.NextMode = next.mode;
    } else {
        ExclusionState.NextChange = current.end;
        ExclusionState.NextEnd = next.start;
        ExclusionState.NextMode = 0;
    }
    return changed;
}

bool ReadExclusionModes(TDateTime now)
{
    // Set before the table is touched; only a failed open below replaces it with the shorter wait.
    ExclusionState.NextReread = NextRereadAfter(now);
    try {
        LoadTimingValues();
    } catch (const std::exception&) {
        // The timing values keep what they held.
    }
    std::vector<TExclusionRow> rows;
    const std::string path = ExclusionTablePath();
    TQuery query;
    query.SQL.Add("SELECT FStartDate, FStartTime, FEndDate, FEndTime, FMode FROM \"" + path + "\"");
    try {
        query.Open();
    } catch (const std::exception& error) {
        // A table that is there but cannot be opened now (another workplace holds it) says
        // nothing of the modes: the mode in force stays, and the table is read again shortly.
        if (FailureCauseOf(error) != TFailureCause::Missing) {
            // Reported once per run of failures, not at every retry.
            if (retryAfterFailure == 0)
                MonitorSystemMessage("Особые режимы: " + FailureWords(error) +
                                         "; режим в силе остаётся, таблица читается снова",
                                     true);
            // NextReread makes the check due again after five seconds, and retryAfterFailure keeps
            // it from coming sooner.
            retryAfterFailure = ExclusionState.NextReread = now + kRetryAfterFailure;
            return false;
        }
    }
    // A missing table gets here too: it yields no rows, so the mode becomes 0.
    retryAfterFailure = 0;
    try {
        while (query.Active() && !query.Eof()) {
            TExclusionRow row;
            // Date and time of day are separate columns; their sum is the moment.
            row.Start = query.FieldByName("FStartDate").AsFloat() + query.FieldByName("FStartTime").AsFloat();
            row.End = query.FieldByName("FEndDate").AsFloat() + query.FieldByName("FEndTime").AsFloat();
            row.FMode = query.FieldByName("FMode").AsInteger();
            rows.push_back(row);
            query.Next();
        }
    } catch (const std::exception&) {
        // The rows read before the failure decide.
    }
    const bool changed = ApplyExclusionRows(rows, now);
    PushExclusionState();
    return changed;
}

bool ExclusionModeInSet(uint16_t mask)
{
    // Bit n of the mask stands for mode n, and bit 0 for the normal mode: mode 3 is in mask 8 but
    // not in mask 7.
    const int bit = ExclusionState.CurrentMode & 31;
    return bit < 16 && ((mask >> bit) & 1);
}

std::string ExclusionModeName(int mode)
{
    static const char* const keys[] = {"Normal", "Mourning", "Memorial", "Regional", "Holiday", "Religion"};
    static const char* const names[] = {"Обычный", "Траур", "День памяти", "Региональный", "Праздник", "Религия"};
    // Modes outside 1 to 5, such as the capped 8, take the normal name.
    const int index = mode >= 1 && mode <= 5 ? mode : 0;
    if (!Lang)
        return names[index];
    const std::string text = Lang->GetMsg(keys[index], exclusionTexts.get());
    // An empty text or the bare key counts as untranslated, and the built-in name is used.
    return text.empty() || text == keys[index] ? names[index] : text;
}

std::string ExclusionTimeText(TDateTime value)
{
    // Rounding the whole value before splitting it carries into the day: 2.999999 gives "3.0", not
    // day 2 with 86400 seconds.
    const auto seconds = static_cast<int64_t>(std::llround(value * 86400.0));
    return std::to_string(seconds / 86400) + "." + std::to_string(seconds % 86400);
}

void PushExclusionState()
{
    if (!Remote)
        return;
    const TExclusionState& s = ExclusionState;
    // The receiver gets five fields split by tabs, in this order: mode, its start, next change,
    // next mode, end of the next mode.
    Remote->SetValue("SX", std::to_string(s.CurrentMode) + "\t" + ExclusionTimeText(s.CurrentStart) + "\t" +
                               ExclusionTimeText(s.NextChange) + "\t" + std::to_string(s.NextMode) + "\t" +
                               ExclusionTimeText(s.NextEnd));
}
