#include "studio/shell/StudioTableWaits.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/rtl/Clock.h"
#include "shared/ErrorReport.h"
#include "studio/shell/StudioMonitor.h"

namespace {

void TellMonitor(const TMonitorText& text)
{
    MonitorSystemMessage(text, true);
}

}  // namespace

void TLockedTables::Note(const std::vector<std::string>& givenUp, uint64_t nowMs)
{
    for (const std::string& table : givenUp) {
        TRun& run = runs_[table];
        if (run.Last == 0 || nowMs - run.Last > LockedFreeAfterMs)
            run = TRun{nowMs, nowMs, false};
        run.Last = nowMs;
        if (!run.Told && nowMs - run.First >= LockedTellAfterMs) {
            run.Told = true;
            const TMonitorText text = "Таблица «" + MonitorName(table) +
                                      "» занята другим рабочим местом уже " +
                                      std::to_string((nowMs - run.First) / 1000) +
                                      " с: эфир её не ждёт и обращается к ней снова";
            (Tell ? Tell : TellMonitor)(text);
        }
    }
    for (auto it = runs_.begin(); it != runs_.end();)
        it = nowMs - it->second.Last > LockedFreeAfterMs ? runs_.erase(it) : std::next(it);
}

bool TLockedTables::Told(const std::string& table) const
{
    const auto run = runs_.find(table);
    return run != runs_.end() && run->second.Told;
}

TLockedTables& StudioLockedTables()
{
    static TLockedTables tables;
    return tables;
}

TTickTableWaits::~TTickTableWaits()
{
    // A message that cannot be shown must not escape the tick's end.
    try {
        StudioLockedTables().Note(budget_.GivenUp(), CurrentClock().TickMs());
    } catch (const std::exception&) {}
}

void TRetryStep::Failed(const std::exception& reason, uint64_t nowMs)
{
    retryAtMs_ = nowMs + StepRetryMs;
    if (failing_)
        return;
    failing_ = true;
    MonitorSystemMessage(what_ + ": " + FailureWords(reason) + "; попытка повторяется", true);
}

void TRetryStep::Succeeded()
{
    if (!failing_)
        return;
    failing_ = false;
    MonitorSystemMessage(what_ + ": выполнено", true);
}

namespace {

// A statement's time fitted by least squares; none while the statements are too near one size
// to tell a row's time from the clock's whole milliseconds (the steady pace of a disk), when the
// line fitted before stays.
template <class Statements>
std::optional<TWritePace::TLine> FitLine(const Statements& statements)
{
    const auto [fewest, most] =
        std::minmax_element(statements.begin(), statements.end(),
                            [](const auto& a, const auto& b) { return a.rows < b.rows; });
    if (most->rows < 2 * fewest->rows || most->rows == fewest->rows)
        return std::nullopt;
    double rows = 0;
    double ms = 0;
    for (const auto& statement : statements) {
        rows += double(statement.rows);
        ms += double(statement.ms);
    }
    rows /= double(statements.size());
    ms /= double(statements.size());
    double spread = 0;
    double together = 0;
    for (const auto& statement : statements) {
        spread += (double(statement.rows) - rows) * (double(statement.rows) - rows);
        together += (double(statement.rows) - rows) * (double(statement.ms) - ms);
    }
    TWritePace::TLine line;
    line.msPerRow = std::max(0.0, together / spread);
    line.fixedMs = std::max(0.0, ms - line.msPerRow * rows);
    return line;
}

// How far a statement's time may be from the time expected before it counts as a changed disk:
// the clock's whole milliseconds, or a quarter.
bool FarFrom(double expectedMs, uint64_t ms)
{
    return std::abs(double(ms) - expectedMs) > std::max(2.0, expectedMs / 4);
}

}  // namespace

size_t TWritePace::Rows(size_t most, uint64_t ms) const
{
    if (recent_.empty())
        return most;
    // Aimed at four fifths of the time: a statement's time wavers with the disk, and with where
    // in its block the table's rows end.
    const uint64_t aim = ms - ms / 5;
    // The largest statement seen (the slowest of those as large): one of more rows takes at
    // most as much longer a row as it took a row, as every statement pays a fixed time too. The
    // clock counts whole milliseconds: it took less than one more.
    const TStatement& large = *std::max_element(
        recent_.begin(), recent_.end(), [](const TStatement& a, const TStatement& b) {
            return a.rows != b.rows ? a.rows < b.rows : a.ms < b.ms;
        });
    const size_t sure = size_t(large.rows * aim / (large.ms + 1));
    size_t rows = sure;
    if (line_) {
        const double left = double(aim) - line_->fixedMs;
        const double fitted = left <= 0 ? 0.0
                              : line_->msPerRow <= 0
                                  ? double(most)
                                  : std::min(double(most), left / line_->msPerRow);
        rows = std::min(size_t(fitted), std::max(sure, 2 * large.rows));
    } else if (rows <= large.rows && large.ms + 1 < aim) {
        // Statements of one size only: one row more shows what a row takes.
        rows = large.rows + 1;
    }
    return std::min(rows, most);
}

void TWritePace::Wrote(size_t rows, uint64_t ms)
{
    longestMs_ = std::max(longestMs_, ms);
    if (line_ && FarFrom(line_->fixedMs + line_->msPerRow * double(rows), ms)) {
        // The disk is not what it was: the fixed part is taken as before, the rest put down to
        // the rows; a statement that added none took its whole time in the fixed part.
        recent_.clear();
        line_ = rows == 0
                    ? TLine{double(ms), line_->msPerRow}
                    : TLine{std::min(line_->fixedMs, double(ms)),
                            (double(ms) - std::min(line_->fixedMs, double(ms))) / double(rows)};
    }
    recent_.push_back({rows, ms});
    if (recent_.size() > Remembered)
        recent_.pop_front();
    if (std::optional<TLine> fitted = FitLine(recent_))
        line_ = fitted;
}
