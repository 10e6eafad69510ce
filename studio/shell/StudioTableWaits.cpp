#include "studio/shell/StudioTableWaits.h"

#include "platform/rtl/Clock.h"
#include "shared/ErrorReport.h"
#include "studio/shell/StudioMonitor.h"

namespace {

void TellMonitor(const std::string& text)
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
            const std::string text = "Таблица " + table + " занята другим рабочим местом уже " +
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
    MonitorSystemMessage(what_ + ": " + FailureText(reason) + "; попытка повторяется", true);
}

void TRetryStep::Succeeded()
{
    if (!failing_)
        return;
    failing_ = false;
    MonitorSystemMessage(what_ + ": выполнено", true);
}
