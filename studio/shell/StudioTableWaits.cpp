#include "studio/shell/StudioTableWaits.h"

#include <algorithm>
#include <iterator>

#include "platform/rtl/Clock.h"
#include "studio/shell/StudioMonitor.h"

namespace {

void TellMonitor(const std::string& text)
{
    MonitorSystemMessage(text, true);
}

bool Has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// What the engine says of a file it cannot take for a sound table.
constexpr const char* kDamage[] = {"damaged",    "Paradox",  "header",
                                   "impossible", "unknown ", "negative record"};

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

void TRetryStep::Failed(const std::string& reason, uint64_t nowMs)
{
    retryAtMs_ = nowMs + StepRetryMs;
    if (failing_)
        return;
    failing_ = true;
    MonitorSystemMessage(what_ + ": " + TableFailureText(reason) + "; попытка повторяется", true);
}

void TRetryStep::Succeeded()
{
    if (!failing_)
        return;
    failing_ = false;
    MonitorSystemMessage(what_ + ": выполнено", true);
}

std::string TableFailureText(const std::string& engineText)
{
    std::string cause;
    if (Has(engineText, "locked by another"))
        cause = "таблица занята другим рабочим местом";
    else if (Has(engineText, "does not exist") || Has(engineText, "No such file"))
        cause = "таблицы нет";
    else if (Has(engineText, "Permission denied") || Has(engineText, "Read-only file system"))
        cause = "нет доступа к таблице";
    else if (Has(engineText, "No space left"))
        cause = "диск полон";
    else if (std::any_of(std::begin(kDamage), std::end(kDamage),
                         [&engineText](const char* word) { return Has(engineText, word); }))
        cause = "таблица повреждена или не читается";
    return cause.empty() ? engineText : cause + " (" + engineText + ")";
}
