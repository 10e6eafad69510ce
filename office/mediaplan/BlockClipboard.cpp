/*
 * Holds a copy of one block's spots and changes blocks of the plan singly or over a range. Copy
 * and cut touch nothing but the held copy; a cut only remembers its cell, which the paste then
 * empties. Each changing command edits the plan's lists in memory, gathers the changed cells and
 * hands them to one StoreBlocks call at the end. Cells go in as row and day, while the methods
 * here take the day first.
 */
#include "office/mediaplan/BlockClipboard.h"

#include <algorithm>

#include "platform/rtl/Clock.h"

TBlockClipboard::TBlockClipboard(TAdvMediaPlan& plan) : plan_(plan) {}

bool TBlockClipboard::InPast(int day, int row) const
{
    return plan_.BlockDateTime(row, day) < Now();
}

bool TBlockClipboard::Writable(int day, int row) const
{
    const TAdvBlock* block = plan_.Block(row, day);
    return block && block->Exists && !InPast(day, row);
}

void TBlockClipboard::CopyBlock(int day, int row)
{
    const TAdvBlock* block = plan_.Block(row, day);
    // Cleared before the check, so a cell without a block leaves the clipboard empty and an
    // earlier cut is forgotten.
    Held = {};
    if (!block || !block->Exists)
        return;
    Held.Filled = true;
    Held.Outputs = block->Outputs;
}

void TBlockClipboard::CutBlock(int day, int row)
{
    CopyBlock(day, row);
    // A block already on air stays a plain copy, as Cut is not set for it.
    if (!Held.Filled || InPast(day, row))
        return;
    Held.Cut = true;
    Held.CutDay = day;
    Held.CutRow = row;
}

bool TBlockClipboard::PasteBlock(int day, int row)
{
    if (!Held.Filled || !Writable(day, row))
        return false;
    TAdvBlock& target = *plan_.Block(row, day);
    if (!target.Empty()) {
        texts_.Dialog("NoFreeBlock", mtError, mbOKOnly,
                      "Блок не пуст: вставить можно только в пустой блок.");
        return false;
    }
    std::vector<std::pair<int, int>> cells;
    // The cut block is emptied only while it is not on air yet; the clock may have passed it
    // since it was cut.
    const bool emptySource = Held.Cut && Writable(Held.CutDay, Held.CutRow) &&
                             !(Held.CutDay == day && Held.CutRow == row);
    // A paste back into the cut cell itself does not come here; otherwise that cell would be
    // listed for storing twice.
    if (emptySource) {
        for (auto& list : plan_.Block(Held.CutRow, Held.CutDay)->Outputs)
            list.clear();
        plan_.Block_Content(Held.CutDay, Held.CutRow);
        cells.emplace_back(Held.CutRow, Held.CutDay);
    }
    target.Outputs = Held.Outputs;
    plan_.Block_Content(day, row);
    cells.emplace_back(row, day);
    if (!plan_.StoreBlocks(cells))
        return false;
    // Filled stays, so later pastes copy; after a failed write Cut stays too, and the next paste
    // still tries to empty the source.
    Held.Cut = false;
    return true;
}

bool TBlockClipboard::MassSet(int firstDay, int firstRow, int lastDay, int lastRow)
{
    const TAdvRollRec* roll = plan_.Current();
    if (!roll || firstDay < 0 || firstRow < 0)
        return false;
    const int index = plan_.Lists().RollIndex(roll->Name);
    plan_.ForgetAnswers();
    std::vector<std::pair<int, int>> cells;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int day = firstDay; day <= lastDay; ++day) {
            if (!Writable(day, row))
                continue;
            const auto& list = plan_.Block(row, day)->Outputs[roll->Type % AdvTypeCount];
            // Any order's placing of the spot counts as held here, whereas MassDeSet also compares
            // order and year.
            if (std::any_of(list.begin(), list.end(),
                            [&](const TAdvOutput& o) { return o.Roll == index; }))
                continue;
            if (plan_.CheckSet(row, day) && plan_.SetRoll(row, day)) {
                plan_.Block_Content(day, row);
                cells.emplace_back(row, day);
            }
        }
    // A reversed range, or one in which nothing changed, leaves cells empty and gives false
    // without a write.
    return !cells.empty() && plan_.StoreBlocks(cells);
}

bool TBlockClipboard::MassDeSet(int firstDay, int firstRow, int lastDay, int lastRow)
{
    const TAdvRollRec* roll = plan_.Current();
    const TAdvOrderRec* order = plan_.Order();
    if (!roll || !order || firstDay < 0 || firstRow < 0)
        return false;
    const int index = plan_.Lists().RollIndex(roll->Name);
    std::vector<std::pair<int, int>> cells;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int day = firstDay; day <= lastDay; ++day) {
            if (!Writable(day, row))
                continue;
            auto& list = plan_.Block(row, day)->Outputs[roll->Type % AdvTypeCount];
            const auto removed = std::erase_if(list, [&](const TAdvOutput& o) {
                return o.Roll == index && o.Order == order->Order && o.Year == order->Year;
            });
            // Blocks that lost no spot are not stored again.
            if (removed == 0)
                continue;
            plan_.OrderBlock(row, day);
            plan_.Block_Content(day, row);
            cells.emplace_back(row, day);
        }
    return !cells.empty() && plan_.StoreBlocks(cells);
}
