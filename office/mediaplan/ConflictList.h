#pragma once

// The conflict list of the media plan: neighbouring spots of one type list of a block that
// repeat what they advertise or their announcer, as the block analysis finds them, with the
// texts of the list window's rows and the resolving of entries one by one or all together.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "office/mediaplan/AdvConflict.h"

using TAdvConflictList = std::vector<TAdvConflict>;

// The automatic arrangement of one block (day, row): true when it was arranged and stored.
using TConflictResolver = std::function<bool(int day, int row)>;

class TConflictList {
public:
    explicit TConflictList(TAdvConflictList& list) : list_(list) {}

    int Count() const { return static_cast<int>(list_.size()); }
    const TAdvConflict& Entry(int index) const { return list_[static_cast<size_t>(index)]; }
    // "№№", "Время", "Дата", "В блоке", "Тип", "Что рекламирует", "Диктор".
    std::array<std::string, 7> RowTexts(int index) const;
    // Out-of-range indexes do nothing.
    void DeleteFromSpisok(int index);
    // Arranges the entry's block; the entry goes when that succeeded.
    bool ResolveOne(int index, const TConflictResolver& resolve);
    // Walks the list from the first entry, dropping each one resolved; `step` runs after each
    // entry with the index the walk stands at. What could not be resolved stays.
    void ResolveAll(const TConflictResolver& resolve, const std::function<void(int)>& step = {});
    void Clear() { list_.clear(); }

private:
    TAdvConflictList& list_;
};
