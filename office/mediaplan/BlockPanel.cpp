/*
 * Turns the content list and times of a media plan block into the texts, colours and sums a panel
 * shows, and applies the small edits made there. The functions keep no state between calls: the
 * caller passes the item list in, and line numbers taken or returned are indexes into that list.
 * An edit changes the block alone, so the list has to be rebuilt with Block_Content before the
 * lines are shown or dragged again. Times are counted in tenths of a second.
 */
#include "office/mediaplan/BlockPanel.h"

#include <algorithm>

#include "office/advertising/AdvTables.h"
#include "platform/rtl/Format.h"
#include "shared/station/AdvFollow.h"

std::string PlanPosText(int position)
{
    // The digits are the enum values themselves, so ppFirst to ppThird have to stay 1 to 3. ppAny
    // and unknown values give an empty text.
    switch (position) {
        case ppFirst:
        case ppSecond:
        case ppThird:
            return std::to_string(position);
        case ppLast:
        case -1:
            return "L";
        case ppBeforeStart:
            return "B";
        case ppAfterEnd:
            return "A";
        default:
            return "";
    }
}

std::string TenthsText(int tenths)
{
    // 754 gives 754 / 600 = 1, 75 % 60 = 15 and 754 % 10 = 4, so "01:15.4". Minutes do not wrap at
    // 60. BlockSummary passes a positive difference and adds the minus itself, as a negative value
    // would carry its sign into the separate parts.
    return Format("%2.2d:%2.2d.%1.1d", {tenths / 600, tenths / 10 % 60, tenths % 10});
}

std::string MusicListLetter(int key)
{
    // The mask drops the choice flags above bit 5, so 15 | kmSchedule is still looked up as 15.
    switch (key & 63) {
        case 1:
            return "I ";
        case 2:
            return "O ";
        case 3:
            return "V ";
        case 4:
            return "P ";
        case 5:
            return "J ";
        case 6:
            return "E ";
        case 7:
            return "U ";
        case 8:
            return "A ";
        case 9:
            return "C ";
        case 10:
            return "R ";
        case 15:
            return "F ";
        default:
            return "--";
    }
}

std::string MusicListModes(int key)
{
    // Schedule is tested first, so a key carrying both flags gives "+++".
    if (key & kmSchedule)
        return "+++";
    if (key & kmRandom)
        return "-?-";
    return "===";
}

std::vector<TBlockLine> BlockLines(const std::vector<TBlockItem>& items)
{
    std::vector<TBlockLine> lines;
    int spots = 0;
    // Every item gives exactly one line, so a line number is also an index into items, as
    // SpotLineOf and CanDropLine need.
    for (const TBlockItem& item : items) {
        TBlockLine line;
        line.Name = item.Name;
        line.Length = item.Length != 0 ? TenthsText(item.Length) : "";
        switch (item.Kind) {
            case biStart:
                line.Mark = "In";
                line.Color = RGB(255, 255, 128);
                break;
            case biEnd:
                line.Mark = "Out";
                line.Color = RGB(255, 255, 128);
                break;
            case biMinilist:
                line.Mark = "ML";
                line.Color = RGB(208, 128, 208);
                break;
            case biAddShape:
                line.Mark = "Add";
                line.Color = RGB(128, 128, 255);
                break;
            case biFree:
                line.Mark = "Emp";
                line.Color = RGB(255, 192, 255);
                break;
            case biMinilistElement:
                // Second is the element's key here, while in the default branch it is the
                // advertising type.
                line.Mark = MusicListLetter(item.Second) + "->";
                line.Pos = MusicListModes(item.Second);
                line.Color = RGB(224, 128, 224);
                break;
            default:
                // The counter moves in this branch alone, so stings and minilists between spots
                // leave no gap in the numbering.
                line.Mark = std::to_string(++spots);
                line.Pos = PlanPosText(item.PlanPos);
                line.Color = GetAdvTypeColor(item.Second);
                break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

TConflictStrip ConflictStrip(const std::vector<TRepeatEntry>& repeats)
{
    TConflictStrip strip;
    const TRepeatEntry* mode = nullptr;
    const TRepeatEntry* announcer = nullptr;
    // The first entry of each kind is kept and other kinds are ignored. The whole list is read
    // before choosing, because an announcer repeat may stand after an advertising one.
    for (const TRepeatEntry& entry : repeats) {
        if (entry.Kind == 1 && !announcer)
            announcer = &entry;
        if (entry.Kind == 0 && !mode)
            mode = &entry;
    }
    if (announcer)
        strip = {"Повтор диктора. Ролик " + std::to_string(announcer->Number), true,
                 RGB(255, 255, 0)};
    else if (mode)
        strip = {"Повтор рекламы. Ролик " + std::to_string(mode->Number), true, RGB(255, 0, 0)};
    return strip;
}

TBlockSummary BlockSummary(const TAdvBlockTimes& times, bool onlyAccepted, bool calcSize,
                           const std::string& calcSizeText)
{
    TBlockSummary summary;
    const int spots = onlyAccepted ? times.AcceptedSpots : times.Spots;
    summary.Rolls = TenthsText(spots) + " (" + std::to_string(times.Count) + ")";
    if (calcSize)
        summary.Rolls += " " + calcSizeText;
    // With 600 tenths of spots, 100 of other content and a block of 1800, 700 are used and 1100
    // are free: "01:50.0". A block filled exactly is not over and shows "00:00.0".
    const int used = spots + times.Other;
    summary.Total = TenthsText(used);
    summary.Length = TenthsText(times.Block);
    summary.Over = used > times.Block;
    summary.Free =
        summary.Over ? "-" + TenthsText(used - times.Block) : TenthsText(times.Block - used);
    return summary;
}

std::array<int, AdvTypeCount> SumByType(const std::vector<TBlockItem>& items)
{
    std::array<int, AdvTypeCount> sums{};
    // Second becomes an array index, so spots with a type outside the table are left out.
    for (const TBlockItem& item : items)
        if (item.Kind == biSpot && item.Second >= 0 && item.Second < AdvTypeCount)
            sums[static_cast<size_t>(item.Second)] += item.Length;
    return sums;
}

int SpotLineOf(const std::vector<TBlockItem>& items, int roll)
{
    // Spots missing from the catalogue carry a negative Roll themselves, so searching for -1 would
    // find one of them.
    if (roll < 0)
        return -1;
    const auto found = std::find_if(items.begin(), items.end(), [roll](const TBlockItem& item) {
        return item.Kind == biSpot && item.Roll == roll;
    });
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

bool CanDropLine(const std::vector<TBlockItem>& items, int from, int to)
{
    const int count = static_cast<int>(items.size());
    if (from < 0 || to < 0 || from >= count || to >= count)
        return false;
    const TBlockItem& start = items[static_cast<size_t>(from)];
    if (start.Kind != biSpot)
        return false;
    // Works for drags in both directions. A line dropped on itself passes here; MoveBlockSpot
    // refuses it.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
        const TBlockItem& item = items[static_cast<size_t>(i)];
        if (item.Kind != biSpot || item.Second != start.Second)
            return false;
    }
    return true;
}

bool MoveBlockSpot(TAdvBlock& block, const std::vector<TBlockItem>& items, int from, int to)
{
    if (from == to || !CanDropLine(items, from, to) || items[static_cast<size_t>(from)].Roll < 0)
        return false;
    const int type = items[static_cast<size_t>(from)].Second;
    // The places of both lines within the spot lines of that type.
    int place = 0;
    int a = -1;
    int b = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const TBlockItem& item = items[static_cast<size_t>(i)];
        if (item.Kind != biSpot || item.Second != type)
            continue;
        if (i == from)
            a = place;
        if (i == to)
            b = place;
        ++place;
    }
    auto& list = block.Outputs[static_cast<size_t>(type)];
    // The items may have been built before the block last changed, so the places are checked
    // against the list as it is now.
    if (a < 0 || b < 0 || a >= static_cast<int>(list.size()) || b >= static_cast<int>(list.size()))
        return false;
    // Copied first, since erase destroys the element. Inserting at b after the erase puts the spot
    // at index b either way: in X Y Z, moving 0 to 2 gives Y Z X, and 2 to 0 gives Z X Y.
    const TAdvOutput moved = list[static_cast<size_t>(a)];
    list.erase(list.begin() + a);
    list.insert(list.begin() + b, moved);
    return true;
}

bool ChangeViewMinilist(TAdvBlock& block, int which)
{
    TMinilistCopy& copy = which == 0 ? block.Before : block.After;
    if (!copy)
        return false;
    // Flips the flag alone; the element lines appear or vanish at the next Block_Content.
    copy->ShowElements = !copy->ShowElements;
    return true;
}

std::optional<TMediaFileRec> PreListenFile(const TAdvCatalogue& lists, const TBlockItem& item)
{
    if (item.Kind != biSpot || item.Roll < 0 || item.Roll >= static_cast<int>(lists.Rolls.size()))
        return std::nullopt;
    const TAdvRollRec& roll = *lists.Rolls[static_cast<size_t>(item.Roll)];
    TMediaFileRec file;
    file.Title = roll.Name;
    file.Artist = roll.Client ? roll.Client->ShortName : std::string();
    file.Path = SpotFileOnDisk(lists.AdvFolder, roll.Path);
    return file;
}

TOrderTotals OrderTotals(const TAdvMediaPlan& plan)
{
    TOrderTotals totals;
    const TAdvOrderRec* order = plan.Order();
    if (!order)
        return totals;
    const auto& rolls = plan.Lists().Rolls;
    for (const TMediaMS_Time& row : plan.Plan.Rows)
        for (const TAdvBlock& block : row.Blocks)
            for (const auto& list : block.Outputs)
                for (const TAdvOutput& output : list) {
                    // Number and year have to match together, as an order is identified by both.
                    if (output.Order != order->Order || output.Year != order->Year)
                        continue;
                    // Counted before the catalogue check, so an output whose spot is missing there
                    // adds to Count but not to Tenths.
                    ++totals.Count;
                    if (output.Roll >= 0 && output.Roll < static_cast<int>(rolls.size()))
                        totals.Tenths +=
                            TimeToTenths(plan.RollLength(*rolls[static_cast<size_t>(output.Roll)]));
                }
    return totals;
}

int ToggledPanelHeight(int height, int captionHeight, int fullHeight)
{
    // captionHeight has to stay below 20: a folded panel of 20 or more would be taken for an open
    // one and could not be opened again.
    return height >= 20 ? captionHeight : fullHeight;
}
