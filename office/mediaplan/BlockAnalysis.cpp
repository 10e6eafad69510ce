#include "office/mediaplan/BlockAnalysis.h"

#include <algorithm>

#include "office/advertising/AdvTexts.h"
#include "platform/rtl/DateTime.h"

namespace {

// The search gives up after this many trial placements in one type list, with the same
// warning as a list without an arrangement: lists are a handful of spots, so a sound block
// never comes near it, while a long list of spots that all advertise one thing would
// otherwise search for hours.
constexpr long MaxTrials = 200000;

struct TSpotKey {
    const std::string* Mode = nullptr;
    const std::string* Announcer = nullptr;
};

const std::string NoText;

TSpotKey KeyOf(const TAdvCatalogue& lists, const TAdvOutput& output)
{
    if (output.Roll < 0 || output.Roll >= static_cast<int>(lists.Rolls.size()))
        return {&NoText, &NoText};
    const TAdvRollRec& roll = *lists.Rolls[static_cast<size_t>(output.Roll)];
    return {&roll.Mode, &roll.Announcer};
}

// A before B: the same non-empty advertised thing, or (A advertising something) the same
// non-empty announcer. A spot advertising nothing never conflicts with what follows it.
bool PairConflicts(const TSpotKey& a, const TSpotKey& b)
{
    if (a.Mode->empty())
        return false;
    if (*a.Mode == *b.Mode)
        return true;
    return !a.Announcer->empty() && *a.Announcer == *b.Announcer;
}

// Depth-first search over the slots of one type list: the first pending output takes the
// earliest empty slot from which the rest can be placed.
class TArrangement {
public:
    explicit TArrangement(std::vector<TSpotKey> keys)
        : keys_(std::move(keys)), slots_(keys_.size(), -1)
    {}

    // Outputs with planned positions first to last keep their index; false when the list has
    // no arrangement.
    bool Run(const std::vector<TAdvOutput>& list)
    {
        for (int p = ppFirst; p <= ppLast; ++p)
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].PlanPos == p)
                    slots_[i] = static_cast<int>(i);
        for (size_t i = 0; i < list.size(); ++i)
            if (slots_[i] != static_cast<int>(i))
                pending_.push_back(static_cast<int>(i));
        if (pending_.empty())
            return true;
        // Every placement tests all neighbours, the pinned ones among them: a conflict of
        // two pinned spots fails every placement.
        for (size_t k = 0; k + 1 < slots_.size(); ++k)
            if (slots_[k] >= 0 && slots_[k + 1] >= 0 && Conflicts(k, k + 1))
                return false;
        return OneStep(0);
    }

    // The outputs in slot order.
    std::vector<TAdvOutput> Result(const std::vector<TAdvOutput>& list) const
    {
        std::vector<TAdvOutput> arranged;
        for (const int index : slots_)
            arranged.push_back(list[static_cast<size_t>(index)]);
        return arranged;
    }

private:
    bool Conflicts(size_t k, size_t next) const
    {
        return PairConflicts(keys_[static_cast<size_t>(slots_[k])],
                             keys_[static_cast<size_t>(slots_[next])]);
    }

    // Only the neighbours of the new slot can add a conflict: the others were tested before.
    bool FitsAt(size_t slot) const
    {
        if (slot > 0 && slots_[slot - 1] >= 0 && Conflicts(slot - 1, slot))
            return false;
        return slot + 1 >= slots_.size() || slots_[slot + 1] < 0 || !Conflicts(slot, slot + 1);
    }

    bool OneStep(size_t next)
    {
        if (next == pending_.size())
            return true;
        for (size_t slot = 0; slot < slots_.size(); ++slot) {
            if (slots_[slot] >= 0)
                continue;
            if (++trials_ > MaxTrials)
                return false;
            slots_[slot] = pending_[next];
            if (FitsAt(slot) && OneStep(next + 1))
                return true;
            slots_[slot] = -1;
        }
        return false;
    }

    std::vector<TSpotKey> keys_;
    std::vector<int> slots_;    // index into the list, -1 empty
    std::vector<int> pending_;  // in list order
    long trials_ = 0;
};

}  // namespace

size_t Analyze(const TAdvMediaPlan& plan)
{
    AdvConflictList.clear();
    const TAdvCatalogue& lists = plan.Lists();
    for (size_t r = 0; r < plan.Plan.Rows.size(); ++r) {
        const TMediaMS_Time& row = plan.Plan.Rows[r];
        for (size_t d = 0; d < row.Blocks.size(); ++d) {
            // The last spot of one type list is the neighbour of the first of the next.
            const std::string* lastMode = &NoText;
            const std::string* lastAnnouncer = &NoText;
            for (size_t t = 0; t < AdvTypeCount; ++t) {
                const auto& list = row.Blocks[d].Outputs[t];
                for (size_t i = 0; i < list.size(); ++i) {
                    const TSpotKey spot = KeyOf(lists, list[i]);
                    int32_t kind = -1;
                    if (!lastMode->empty() && *spot.Mode == *lastMode)
                        kind = ckMode;
                    else if (!lastAnnouncer->empty() && *spot.Announcer == *lastAnnouncer)
                        kind = ckAnnouncer;
                    if (kind >= 0)
                        AdvConflictList.push_back({static_cast<int32_t>(r), static_cast<int32_t>(d),
                                                   static_cast<int32_t>(t), static_cast<int32_t>(i),
                                                   row.Time,
                                                   plan.Plan.Start + static_cast<double>(d),
                                                   *spot.Announcer, *spot.Mode, kind});
                    lastMode = spot.Mode;
                    lastAnnouncer = spot.Announcer;
                }
            }
        }
    }
    return AdvConflictList.size();
}

namespace {

enum class TArrangeResult { Arranged, NotArranged, Untouchable };

// Arranges the block in the model, type list by type list; `changed` tells whether its outputs
// now differ. A block in the past is left alone (with its warning).
TArrangeResult ArrangeBlock(TAdvMediaPlan& plan, int day, int row, bool& changed)
{
    changed = false;
    TAdvBlock* block = plan.Block(row, day);
    if (!block)
        return TArrangeResult::Untouchable;
    if (plan.BlockDateTime(row, day) < Now()) {
        TAdvTexts("Fr_AMediaPlan")
            .Dialog("ChangePassTime", mtWarning, mbOKOnly,
                    "Прошедшие блоки не изменяются: они пропущены");
        return TArrangeResult::Untouchable;
    }
    const auto before = block->Outputs;
    bool arranged = true;
    for (size_t t = 0; t < AdvTypeCount && arranged; ++t) {
        auto& list = block->Outputs[t];
        std::vector<TSpotKey> keys;
        for (const TAdvOutput& output : list)
            keys.push_back(KeyOf(plan.Lists(), output));
        TArrangement search(std::move(keys));
        arranged = search.Run(list);
        if (arranged) {
            list = search.Result(list);
            plan.OrderBlock(row, day);
        }
    }
    changed = block->Outputs != before;
    if (changed)
        plan.Block_Content(day, row);
    return arranged ? TArrangeResult::Arranged : TArrangeResult::NotArranged;
}

void WarnNotArranged()
{
    TAdvTexts("Fr_AMediaPlan")
        .Dialog("NoFoundDec", mtWarning, mbOKOnly,
                "Расставить ролики блока без повторов рекламы и дикторов не удалось");
}

}  // namespace

bool IntellectMode(TAdvMediaPlan& plan, int day, int row)
{
    bool changed = false;
    const TArrangeResult result = ArrangeBlock(plan, day, row, changed);
    // An unchanged block is not written again: nothing would change but another workplace's
    // rows of it would be questioned for nothing.
    if (changed && !plan.StoreBlocks({{row, day}}))
        return false;
    if (result == TArrangeResult::NotArranged)
        WarnNotArranged();
    return result == TArrangeResult::Arranged;
}

size_t IntellectModeAll(TAdvMediaPlan& plan, TAdvConflictList& conflicts)
{
    const TAdvConflictList before = conflicts;
    std::vector<std::pair<int, int>> changedCells;
    TConflictList list(conflicts);
    list.ResolveAll([&](int day, int row) {
        bool changed = false;
        const TArrangeResult result = ArrangeBlock(plan, day, row, changed);
        const std::pair<int, int> cell{row, day};
        if (changed &&
            std::find(changedCells.begin(), changedCells.end(), cell) == changedCells.end())
            changedCells.push_back(cell);
        if (result == TArrangeResult::NotArranged)
            WarnNotArranged();
        return result == TArrangeResult::Arranged;
    });
    if (!changedCells.empty() && !plan.StoreBlocks(changedCells)) {
        conflicts = before;
        return 0;
    }
    return before.size() - conflicts.size();
}
