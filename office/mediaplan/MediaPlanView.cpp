/*
 * Turns the placements of a plan's block into what one grid cell shows. The view mode decides
 * which placements count, the number mode how they are written, and the colour, fill bar and day
 * total are worked out from the same block by separate methods. CellText is the entry for text: it
 * has GetCellsNumber walk the block, which builds the string through AddOutStr and sums seconds,
 * and then swaps in a percentage or seconds where asked. The view only reads the plan it refers
 * to, so that plan must outlive it, and row and day must be valid indexes because they are not
 * checked. The last two functions keep the window's options in the station ini.
 */
#include "office/mediaplan/MediaPlanView.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "shared/ZMSetIni.h"

int MediaFreeSize = 30;
bool MediaTotalInSeconds = false;

namespace {

// The output settings (ModeOutPlan, ShowCash) use this section as well, so key names must stay
// distinct between the two.
const char* const Section = "MediaPlan";

}  // namespace

// Views that list one position per spot leave out the modes that say nothing there;
// pvRollAllOrders, pvOrder, pvClientMap and unknown values get all six.
std::vector<int> NumberModesOf(int view)
{
    switch (view) {
        case pvThisOrderRoll:
            return {pnPosition, pnPercent, pnSeconds};
        case pvFill:
            return {pnCount, pnPercent, pnSeconds};
        case pvMode:
            return {pnPosition};
        default:
            return {pnCount, pnOrder, pnRollNumber, pnPosition, pnPercent, pnSeconds};
    }
}

std::string TotalTimeText(double seconds)
{
    if (MediaTotalInSeconds)
        return Format("%.1f", {seconds});
    // Rounding to whole tenths comes first so that a carry reaches the minutes: 59.96 s is 600
    // tenths and shows as 00:01:00.0. For 3725.4 s the 37254 tenths give 1 h, 2 min, 5 s and 4
    // tenths, so 01:02:05.4. Hours are not wrapped at 24.
    const int64_t tenths = std::llround(seconds * 10);
    return Format("%2.2d:%2.2d:%2.2d.%1.1d",
                  {tenths / 36000, tenths / 600 % 60, tenths / 10 % 60, tenths % 10});
}

double TMediaPlanView::SpotSeconds(const TAdvRollRec& roll) const
{
    // The length is a fraction of a day, and a day has 864000 tenths of a second. A 30 s spot
    // gives 300 tenths, so 30.0; rounding here keeps floating-point noise out of the sums.
    return std::round(plan_.RollLength(roll) * 864000.0) / 10.0;
}

// Number and year must both match, so order 1 of another year does not count. With no order open
// nothing matches.
bool TMediaPlanView::IsThisOrder(const TAdvOutput& output) const
{
    const TAdvOrderRec* order = plan_.Order();
    return order && output.Order == order->Order && output.Year == order->Year;
}

// Adds one placement to the cell text. Order numbers and positions appear once each, while spot
// numbers repeat: two placements of spot 2 give "2,2". In the other modes the old text is replaced
// by `count`, so the caller has to pass a running count.
std::string TMediaPlanView::AddOutStr(const std::string& text, int count, int position, int roll,
                                      int order) const
{
    const auto add = [&](const std::string& item, bool once) {
        if (text.empty())
            return item;
        if (once) {
            // Whole items between commas are compared, not substrings: adding 1 to "12,3" gives
            // "12,3,1", while adding 3 leaves it unchanged. After the last item `start` becomes
            // size + 1, which ends the loop.
            size_t start = 0;
            while (start <= text.size()) {
                const size_t comma = text.find(',', start);
                const size_t end = comma == std::string::npos ? text.size() : comma;
                if (text.compare(start, end - start, item) == 0)
                    return text;
                start = end + 1;
            }
        }
        return text + "," + item;
    };
    switch (Number) {
        case pnOrder:
            return add(std::to_string(order), true);
        case pnRollNumber:
            // The index counts from 0 and the shown number from 1; a spot that is not in the order
            // comes in as -1 and shows as 0.
            return add(std::to_string(roll + 1), false);
        case pnPosition:
            return add(std::to_string(position + 1), true);
        default:
            return std::to_string(count);
    }
}

// Walks all placements of the block, skips those the view does not count, and gathers text,
// seconds and a result number. What `Result` means depends on the view: the last matching
// position, the last matching order number, or the count.
TCellText TMediaPlanView::GetCellsNumber(int row, int day, int view) const
{
    TCellText cell;
    const TAdvBlock& block =
        plan_.Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
    const TAdvCatalogue& lists = plan_.Lists();
    const TAdvRollRec* current = plan_.Current();
    // These four views compare with the current spot and dereference it below; pvOrder and pvFill
    // work without one.
    if (!current && (view == pvThisOrderRoll || view == pvRollAllOrders || view == pvClientMap ||
                     view == pvMode))
        return cell;
    const int currentIndex = current ? lists.RollIndex(current->Name) : -1;
    const auto& rolls = plan_.OrderRolls();
    // Finds a catalogue spot in the order's own list by pointer, giving its place there or -1.
    const auto orderRollIndex = [&](int roll) {
        const auto found =
            std::find(rolls.begin(), rolls.end(), lists.Rolls[static_cast<size_t>(roll)].get());
        return found == rolls.end() ? -1 : static_cast<int>(found - rolls.begin());
    };
    int count = 0;
    for (const auto& list : block.Outputs)
        for (size_t p = 0; p < list.size(); ++p) {
            const TAdvOutput& output = list[p];
            // A placement whose spot is not in the catalogue is skipped, but it still takes up its
            // position: the next one keeps its own `p`.
            if (output.Roll < 0 || output.Roll >= static_cast<int>(lists.Rolls.size()))
                continue;
            const TAdvRollRec& roll = *lists.Rolls[static_cast<size_t>(output.Roll)];
            const int position = static_cast<int>(p);
            switch (view) {
                case pvThisOrderRoll:
                    // `continue` inside the switch moves on to the next placement, so `count` and
                    // the text change only for those that match.
                    if (!IsThisOrder(output) || output.Roll != currentIndex)
                        continue;
                    cell.Seconds += SpotSeconds(*current);
                    cell.Text = AddOutStr(cell.Text, position + 1, position, plan_.CurrentRoll,
                                          output.Order);
                    cell.Result = position + 1;
                    break;
                case pvRollAllOrders:
                    if (output.Roll != currentIndex)
                        continue;
                    cell.Seconds += SpotSeconds(*current);
                    cell.Text =
                        AddOutStr(cell.Text, ++count, position, plan_.CurrentRoll, output.Order);
                    cell.Result = output.Order;
                    break;
                case pvOrder:
                case pvClientMap: {
                    // The order is tested first because only pvClientMap may touch `current` here.
                    // Clients are compared by short name, and a spot without a client matches
                    // nobody.
                    if (view == pvOrder ? !IsThisOrder(output)
                                        : !(roll.Client && current->Client &&
                                            roll.Client->ShortName == current->Client->ShortName))
                        continue;
                    const int index = orderRollIndex(output.Roll);
                    // A spot outside the order's list adds no seconds, though it still counts in
                    // the text and the result.
                    if (index >= 0)
                        cell.Seconds += SpotSeconds(roll);
                    cell.Text = AddOutStr(cell.Text, ++count, position, index, output.Order);
                    cell.Result = count;
                    break;
                }
                case pvFill:
                    cell.Seconds += SpotSeconds(roll);
                    cell.Text =
                        AddOutStr(cell.Text, ++count, position, plan_.CurrentRoll, output.Order);
                    cell.Result = count;
                    break;
                case pvMode:
                    // An empty mode matches nothing; otherwise all spots without one would count
                    // as the same. No seconds are summed, which fits this view offering positions
                    // only.
                    if (current->Mode.empty() || roll.Mode != current->Mode)
                        continue;
                    cell.Text = AddOutStr(cell.Text, position + 1, position, plan_.CurrentRoll,
                                          output.Order);
                    cell.Result = position + 1;
                    break;
                default:
                    break;
            }
        }
    return cell;
}

// For percentages and seconds the text built by GetCellsNumber is dropped and only its seconds are
// used; a cell without seconds stays blank instead of showing 0. With 1800 tenths in the block,
// none of them taken by others, 30 s gives 300 / 1800, shown as "17%".
std::string TMediaPlanView::CellText(int row, int day, int view, double* seconds) const
{
    const TCellText cell = GetCellsNumber(row, day, view);
    if (seconds)
        *seconds = cell.Seconds;
    const TAdvBlock& block =
        plan_.Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
    if (Number == pnPercent)
        return cell.Seconds > 0
                   ? std::to_string(std::lround(100 * GetPercentFulls(block.Times, cell.Seconds))) +
                         "%"
                   : "";
    if (Number == pnSeconds)
        return cell.Seconds > 0 ? std::to_string(std::lround(cell.Seconds)) : "";
    return cell.Text;
}

// `mode` is either a view mode or HighlightModeBase + 1 to 3 for the vertical highlight; anything
// else gives white. A block that does not exist is grey in every mode.
TColor TMediaPlanView::GetCellsColor(int row, int day, int mode) const
{
    using namespace PlanColors;
    const TAdvBlock& block =
        plan_.Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
    if (!block.Exists)
        return Grey;
    const TAdvCatalogue& lists = plan_.Lists();
    const TAdvRollRec* current = plan_.Current();
    const int currentIndex = current ? lists.RollIndex(current->Name) : -1;
    // Free time comes as a fraction of a day and is turned into seconds for comparison with
    // MediaFreeSize.
    const double freeSeconds = plan_.Block_FreeTime(block) * 86400.0;
    const auto fill = [&](TColor otherwise) {
        if (freeSeconds <= 0)
            return Red;
        // The + 1 makes the limit itself count as almost full, fractions included: with 30, a
        // block with 30.5 s free is yellow and one with 31 s is not.
        if (freeSeconds < MediaFreeSize + 1)
            return Yellow;
        return otherwise;
    };
    // Outputs are not filtered here as they are in GetCellsNumber, so an index outside the
    // catalogue must give null and callers must test for it.
    const auto rollOf = [&](const TAdvOutput& o) -> const TAdvRollRec* {
        return o.Roll >= 0 && o.Roll < static_cast<int>(lists.Rolls.size())
                   ? lists.Rolls[static_cast<size_t>(o.Roll)].get()
                   : nullptr;
    };
    const auto anyOutput = [&](const auto& test) {
        return std::any_of(block.Outputs.begin(), block.Outputs.end(), [&](const auto& list) {
            return std::any_of(list.begin(), list.end(), test);
        });
    };
    switch (mode) {
        case pvThisOrderRoll:
        case pvRollAllOrders:
            return anyOutput([&](const TAdvOutput& o) {
                // Without the last test a missing current spot (-1) would match placements whose
                // own index is -1.
                return IsThisOrder(o) && o.Roll == currentIndex && currentIndex >= 0;
            })
                       ? Yellow
                       : White;
        case pvOrder:
        case pvClientMap:
            return anyOutput([&](const TAdvOutput& o) { return IsThisOrder(o); }) ? Yellow : White;
        case pvFill:
            return fill(White);
        case pvMode: {
            if (!current || current->Mode.empty())
                return White;
            TColor result = White;
            for (const auto& list : block.Outputs) {
                const auto same = std::count_if(list.begin(), list.end(), [&](const TAdvOutput& o) {
                    const TAdvRollRec* roll = rollOf(o);
                    return roll && roll->Mode == current->Mode;
                });
                if (same == 0)
                    return result;
                static const TColor ByCount[5] = {Yellow, Orange, Red, Firebrick, DarkRed};
                // One spot of the same mode gives yellow, two orange, and five or more dark red.
                // The index cannot fall below 0 because a count of 0 has already returned.
                result = ByCount[std::min<long>(same, 5) - 1];
            }
            return result;
        }
        case HighlightModeBase + 1: {
            // A full or nearly full block stays red or yellow; green only tells a used block from
            // an empty one when there is room left.
            return fill(block.Empty() ? White : Green);
        }
        case HighlightModeBase + 2:
            // An InBlock of 0 turns this highlight off, so placements with position 0 are not
            // marked.
            return current && current->InBlock != 0 && anyOutput([&](const TAdvOutput& o) {
                       return o.PlanPos == current->InBlock;
                   })
                       ? Red
                       : White;
        case HighlightModeBase + 3:
            // The empty test keeps spots that have no mode from matching each other.
            return current && !current->Mode.empty() && anyOutput([&](const TAdvOutput& o) {
                       const TAdvRollRec* roll = rollOf(o);
                       return roll && roll->Mode == current->Mode;
                   })
                       ? Red
                       : White;
        default:
            return White;
    }
}

// Gives the block's share of the day total as a number of placements, whatever number mode is set.
// Where GetCellsNumber may return a position or an order number, this adds one per match.
int TMediaPlanView::GetCellsItog(int row, int day, int view) const
{
    const TAdvBlock& block =
        plan_.Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
    const TAdvCatalogue& lists = plan_.Lists();
    const TAdvRollRec* current = plan_.Current();
    if (!current && (view == pvThisOrderRoll || view == pvRollAllOrders || view == pvClientMap))
        return 0;
    // Positions of spots with the same mode have no meaningful sum, so this view contributes
    // nothing.
    if (view == pvMode)
        return 0;
    const int currentIndex = current ? lists.RollIndex(current->Name) : -1;
    int count = 0;
    for (const auto& list : block.Outputs)
        for (const TAdvOutput& o : list) {
            const TAdvRollRec* roll = o.Roll >= 0 && o.Roll < static_cast<int>(lists.Rolls.size())
                                          ? lists.Rolls[static_cast<size_t>(o.Roll)].get()
                                          : nullptr;
            switch (view) {
                case pvThisOrderRoll:
                    count += IsThisOrder(o) && o.Roll == currentIndex;
                    break;
                case pvRollAllOrders:
                    count += o.Roll == currentIndex;
                    break;
                case pvOrder:
                    count += IsThisOrder(o);
                    break;
                case pvClientMap:
                    count += roll && roll->Client && current->Client &&
                             roll->Client->ShortName == current->Client->ShortName;
                    break;
                // pvFill ends up here and counts each placement, including those whose spot is not
                // in the catalogue, which GetCellsNumber leaves out.
                default:
                    ++count;
                    break;
            }
        }
    return count;
}

// Share of the time not taken by others that `seconds` fills, from 0 to 1. Block times are in
// tenths, hence the factor 10: Block 1800, Other 600 and 30 s give 300 / 1200 = 0.25.
double TMediaPlanView::GetPercentFulls(const TAdvBlockTimes& times, double seconds)
{
    const int a = times.Block;
    const int b = times.Other;
    // The division happens only when the remaining time is larger than the time asked for, so it
    // cannot divide by zero or exceed 1. With nothing left over, any time at all counts as 1 and
    // none as 0.
    if (b < a && a - b > 10 * seconds)
        return 10 * seconds / (a - b);
    return b < a || seconds > 0 ? 1 : 0;
}

TCellFill TMediaPlanView::GetCellsFulls(const TAdvBlockTimes& times, int fillMode) const
{
    TCellFill fill;
    // Mode 0 draws no bar, and a block of zero length would divide by zero below.
    if (times.Block == 0 || fillMode == 0)
        return fill;
    // With OnlyExecute set only accepted spots count; mode 2 adds the time taken by others on top.
    int used = plan_.OnlyExecute ? times.AcceptedSpots : times.Spots;
    if (fillMode == 2)
        used += times.Other;
    fill.Fraction = used >= times.Block ? 1.0 : static_cast<double>(used) / times.Block;
    // The colour goes by whole tenths of the bar: 1350 of 1800 is 0.75, so 7 and green; from 0.8
    // it is yellow, and red only when full. Below 0.1 the colour is white, but the fraction is
    // still returned.
    const int b = static_cast<int>(std::trunc(10 * fill.Fraction));
    fill.Color = b == 0   ? PlanColors::White
                 : b <= 7 ? PlanColors::Green
                 : b <= 9 ? PlanColors::PureYellow
                          : PlanColors::Red;
    return fill;
}

TMediaPlanOptions ReadMediaPlanOptions()
{
    TMediaPlanOptions o;
    if (ZMIni.IniFileName.empty())
        return o;  // no station chosen
    // The ini object is used only between the open and close calls. If there is none after
    // opening, the defaults in `o` stay and pass the range checks below.
    OpenStationIni();
    if (TIniFile* ini = ZMIni.StationIni.get()) {
        o.Position = ini->ReadInteger(Section, "Position", 0);
        o.Number = ini->ReadInteger(Section, "Number", pnRollNumber);
        o.Show = ini->ReadInteger(Section, "Show", pvOrder);
        o.Backlight = ini->ReadInteger(Section, "Backlight", 0);
        o.FullMode = ini->ReadInteger(Section, "FullMode", 0);
        o.CheckMode = ini->ReadBool(Section, "CheckMode", false);
        o.Random = ini->ReadBool(Section, "Random", false);
        o.Used = ini->ReadBool(Section, "Used", false);
        o.ModeMM = ini->ReadBool(Section, "ModeMM", false);
        o.CalcSize = ini->ReadBool(Section, "CalcSize", false);
        o.AutoCheckError = ini->ReadBool(Section, "AutoCheckError", false);
        // Keeps the low eight bits, so a stored 259 is read as 3; saving masks in the same way.
        o.ConfirmMode = ini->ReadInteger(Section, "ConfirmMode", 0) & 0xFF;
    }
    CloseStationIni();
    // Values the boxes cannot show fall back to their defaults.
    const auto within = [](int value, int last, int fallback) {
        // A value out of range gives the fallback, not the nearest limit: a Number of 9 becomes
        // pnRollNumber, not pnSeconds.
        return value >= 0 && value <= last ? value : fallback;
    };
    o.Position = within(o.Position, 20, 0);
    // The limits here and for Show are the last enumerators, so a mode added after them is
    // rejected until its limit is moved.
    o.Number = within(o.Number, pnSeconds, pnRollNumber);
    o.Show = within(o.Show, pvMode, pvOrder);
    o.Backlight = within(o.Backlight, 3, 0);
    o.FullMode = within(o.FullMode, 2, 0);
    return o;
}

// Writes the same keys that ReadMediaPlanOptions reads, so a new option has to be added to both.
// Ranges are not checked here, only on reading, and with no station chosen nothing is saved.
void SaveMediaPlanOptions(const TMediaPlanOptions& o)
{
    if (ZMIni.IniFileName.empty())
        return;
    OpenStationIni();
    if (TIniFile* ini = ZMIni.StationIni.get()) {
        // The writes are grouped into one update, which EndUpdate must close before the ini is
        // closed.
        ini->BeginUpdate();
        ini->WriteInteger(Section, "Position", o.Position);
        ini->WriteInteger(Section, "Number", o.Number);
        ini->WriteInteger(Section, "Show", o.Show);
        ini->WriteInteger(Section, "Backlight", o.Backlight);
        ini->WriteInteger(Section, "FullMode", o.FullMode);
        ini->WriteBool(Section, "CheckMode", o.CheckMode);
        ini->WriteBool(Section, "Random", o.Random);
        ini->WriteBool(Section, "Used", o.Used);
        ini->WriteBool(Section, "ModeMM", o.ModeMM);
        ini->WriteBool(Section, "CalcSize", o.CalcSize);
        ini->WriteBool(Section, "AutoCheckError", o.AutoCheckError);
        ini->WriteInteger(Section, "ConfirmMode", o.ConfirmMode & 0xFF);
        ini->EndUpdate();
    }
    CloseStationIni();
}
