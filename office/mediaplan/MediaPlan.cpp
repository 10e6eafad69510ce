/*
 * Keeps a media plan in memory as a grid of block times by days, and lets the current roll of an
 * order be put into or taken out of its blocks. LoadMonth builds the grid in stages: times, block
 * shapes, minilists, spots from two tables, then the computed fill of each block. Shapes are held
 * as indexes, so UpdateShapeAndConnect has to run before a period is loaded. SetDeSetRun drives an
 * edit: it checks a block, changes its lists, refreshes its fill and hands the changed cells to
 * StoreBlocks. Each block carries a fingerprint of its table rows, which StoreBlocks compares with
 * the table before it replaces them. Lengths are day fractions in TDateTime and tenths of a second
 * in the block sums.
 */
#include "office/mediaplan/MediaPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "office/advertising/AdvNetRows.h"
#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/DataBase.h"

namespace {

// A TDateTime counts days, so this factor turns a day fraction into milliseconds and back.
constexpr double DayMsD = 86400000.0;
const TDateTime LatestStart = EncodeDate(2050, 12, 31);

// Rounds instead of truncating, because times are later matched by equal milliseconds and a
// fraction such as 06:30 may sit just below its exact value. 06:30 gives 23400000, and a whole
// day, 86400000, still fits in 32 bits.
int32_t ToMs(TDateTime time)
{
    return static_cast<int32_t>(std::llround(time * DayMsD));
}

// FNV-1a of one AdvBlock row's name, number, order, year and planned position as their
// texts, a separator after each. A block's fingerprint is the sum over its rows, so the order
// of the rows in the table does not matter.
uint64_t RowHash(std::string_view name, int64_t number, int64_t order, int64_t year,
                 int64_t planPos)
{
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](std::string_view text) {
        for (const char c : text)
            hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        // The separator marks where a field ends, so a name's last characters cannot pass for the
        // start of the next field.
        hash = (hash ^ 0x1Fu) * 1099511628211ull;
    };
    add(name);
    // The numbers go in as their bytes: the fingerprints live only in memory, compared with
    // fingerprints made here too, and no digits need writing out for every row loaded.
    for (const int64_t value : {number, order, year, planPos}) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        add(std::string_view(bytes, sizeof bytes));
    }
    return hash;
}

// Must feed the same five fields in the same order as the calls in LoadRollMonth and StoreBlocks:
// their sums are compared with sums made here.
uint64_t RowHash(const TRuleTable& table, size_t id)
{
    return RowHash(table.Text(id, "FName"), table.Int(id, "FNumber"), table.Int(id, "FOrder"),
                   table.Int(id, "FYearOrder"), table.Int(id, "FPlanPos"));
}

}  // namespace

uint16_t TimeToTenths(TDateTime length)
{
    // A day has 864000 tenths. The small addition keeps a length such as 30 seconds at 300 when
    // the floating-point product comes out as 299.9999.
    const double tenths = std::trunc(length * 864000.0 + 0.001);
    if (tenths <= 0)
        return 0;
    return tenths >= 65535 ? 65535 : static_cast<uint16_t>(tenths);
}

// Takes a signed int, so the negative free time of an overfull block survives the conversion: -150
// gives minus 15 seconds.
TDateTime TenthsToTime(int tenths)
{
    return tenths / 864000.0;
}

TAdvMediaPlan::TAdvMediaPlan(TAdvCatalogue& lists) : lists_(lists) {}

// Gives null when no roll is selected or the index has fallen outside the list; the editing
// methods test for that before they go on.
const TAdvRollRec* TAdvMediaPlan::Current() const
{
    if (CurrentRoll < 0 || CurrentRoll >= static_cast<int>(rolls_.size()))
        return nullptr;
    return rolls_[static_cast<size_t>(CurrentRoll)];
}

// Replaces the roll list and keeps the selection on the same roll, found by pointer, even if its
// place changed. If the roll is no longer there, nothing is selected.
void TAdvMediaPlan::SetOrderRolls(std::vector<TAdvRollRec*> rolls)
{
    // Has to be read before the list is replaced, because CurrentRoll is an index into the old
    // one.
    const TAdvRollRec* current = Current();
    rolls_ = std::move(rolls);
    const auto found = std::find(rolls_.begin(), rolls_.end(), current);
    CurrentRoll = found == rolls_.end() ? -1 : static_cast<int>(found - rolls_.begin());
}

// ShapeIndex runs parallel to Shapes, and blocks hold plain indexes into both. Blocks loaded
// earlier keep their old indexes, so the month has to be loaded again before they are used with
// the new shapes.
void TAdvMediaPlan::UpdateShapeAndConnect()
{
    LoadAdvShapes(Shapes);
    TShapeConnections connections = LoadShapeConnections(Shapes);
    Means = std::move(connections.Means);
    ShapeIndex = std::move(connections.Index);
    Minilists = std::move(connections.Minilists);
}

// Picks the rolls whose client is the order's client and selects the first. A null order leaves
// the previous choice untouched, and the loaded plan is not changed in either case.
void TAdvMediaPlan::GoToOrder(TAdvOrderRec* order)
{
    if (!order)
        return;
    order_ = order;
    rolls_.clear();
    for (const auto& roll : lists_.Rolls)
        if (roll->Client == order->Client)
            rolls_.push_back(roll.get());
    CurrentRoll = rolls_.empty() ? -1 : 0;
}

// Also empties the grid, so Block gives null for every cell until a month is loaded again. The
// period itself is kept.
void TAdvMediaPlan::ForgetOrder()
{
    order_ = nullptr;
    rolls_.clear();
    CurrentRoll = -1;
    Plan.Rows.clear();
}

// Brings the period to whole days and loads it. Both ends are included: an end at or before the
// start gives a single day, and a longer span is cut to MaxPeriodDays.
void TAdvMediaPlan::SetPeriod(TDateTime start, TDateTime end)
{
    // The time of day is dropped because day offsets in the grid are counted from a whole date.
    start = std::min(std::trunc(start), LatestStart);
    end = std::trunc(end);
    if (end <= start)
        end = start;
    // The first day counts too, hence the minus one: a limit of 31 days ends at start + 30.
    if (end > start + MaxPeriodDays - 1)
        end = start + MaxPeriodDays - 1;
    Plan.Start = start;
    Plan.End = end;
    LoadMonth();
}

// Rebuilds the grid from the tables, so edits not yet stored are lost, and so are pointers to
// blocks taken earlier. The steps depend on each other and must keep their order.
void TAdvMediaPlan::LoadMonth()
{
    Plan.Rows.clear();
    LoadTimes();
    // Later steps index Blocks by day offset without checking the size, so every row needs its
    // full set of days first.
    for (TMediaMS_Time& row : Plan.Rows)
        row.Blocks.resize(static_cast<size_t>(Plan.Days()));
    LoadParmBlocks();
    LoadMinilistsToPlan(Plan, Shapes, ShapeIndex, Minilists);
    // A false result means repeated rows were due for deletion, so the fingerprints summed while
    // reading may no longer fit the table and are taken again.
    if (!LoadRollMonth(kAdvBlockTable, true))
        StoredFromTable();
    // Adds its spots to the same lists but leaves the fingerprints alone, since those describe
    // AdvBlock only.
    LoadRollMonth(kAdvStoreTable, false);
    // Comes last, because a block's fill depends on its shape, its minilists and its complete spot
    // lists.
    for (size_t r = 0; r < Plan.Rows.size(); ++r)
        for (int d = 0; d < Plan.Days(); ++d)
            Block_Content(d, static_cast<int>(r));
}

// The fingerprints of the blocks as AdvBlock holds them now.
void TAdvMediaPlan::StoredFromTable()
{
    TRuleTable table(kAdvBlockTable);
    // LoadRollMonth has already added to these sums, so they start again from zero.
    for (TMediaMS_Time& row : Plan.Rows)
        for (TAdvBlock& block : row.Blocks)
            block.Stored = 0;
    // Walks the whole table; rows outside the loaded dates or times get null from BlockAt and are
    // passed over. A block without rows ends up with 0.
    for (size_t id = 0; id < table.Count(); ++id)
        if (TAdvBlock* block =
                Plan.BlockAt(table.Int(id, "FDate"), static_cast<int32_t>(table.Int(id, "FTime"))))
            block->Stored += RowHash(table, id);
}

// Binary search, so Rows must stay sorted by Ms; LoadTimes ensures this by reading in time order.
// The pointer holds only until Rows changes.
TMediaMS_Time* TAdvMPlan::RowAt(int32_t ms)
{
    const auto row = std::lower_bound(Rows.begin(), Rows.end(), ms,
                                      [](const TMediaMS_Time& r, int32_t v) { return r.Ms < v; });
    return row == Rows.end() || row->Ms != ms ? nullptr : &*row;
}

// Finds a block by date number and milliseconds, or null outside the plan. With a start of 45000,
// date 45003 is day 3.
TAdvBlock* TAdvMPlan::BlockAt(int64_t date, int32_t ms)
{
    const int64_t day = date - static_cast<int64_t>(Start);
    TMediaMS_Time* row = day >= 0 && day < Days() ? RowAt(ms) : nullptr;
    return row ? &row->Blocks[static_cast<size_t>(day)] : nullptr;
}

// Makes one row for each time that passes the filter. The query is distinct by time and colour, so
// a time with two colours comes twice in a row, and comparing with the last row added keeps it
// single.
void TAdvMediaPlan::LoadTimes()
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FTime, FColor FROM " + AdvTable(kAdvNetTable) + " ORDER BY FTime");
    q.UniDirectional = true;  // walked once, front to back
    q.Open();
    const TField& fTime = q.FieldByName("FTime");
    const TField& fColor = q.FieldByName("FColor");
    for (; !q.Eof(); q.Next()) {
        const TDateTime time = fTime.AsFloat();
        const int32_t ms = ToMs(time);
        // A time is loaded when one of its colours passes the filter.
        if (!Filter.Shows(ms, fColor.AsInteger()) ||
            (!Plan.Rows.empty() && Plan.Rows.back().Ms == ms))
            continue;
        TMediaMS_Time row;
        row.Time = time;
        row.Ms = ms;
        // A provisional colour, white when the field is null; LoadParmBlocks overwrites it from
        // the net rows.
        row.Color = fColor.IsNull() ? 0xFFFFFF : fColor.AsInteger();
        Plan.Rows.push_back(std::move(row));
    }
}

// Spreads the weekly net over the days of the period: each net row marks its block as existing on
// every matching weekday and gives it a colour and shape. Blocks that no row reaches keep Exists
// as it was.
void TAdvMediaPlan::LoadParmBlocks()
{
    TQuery q;
    q.SQL.Add("SELECT FDayOfWeek, FTime, FColor, FAdvShape FROM " + AdvTable(kAdvNetTable) +
              " ORDER BY FTime");
    q.UniDirectional = true;  // walked once, front to back
    q.Open();
    const int firstWeekday = AdvWeekday(static_cast<int64_t>(Plan.Start));
    const int days = Plan.Days();
    // Shape names repeat from row to row, so each distinct name is searched for once.
    std::unordered_map<std::string, int> shapeIndexes;
    const TField& fWeekday = q.FieldByName("FDayOfWeek");
    const TField& fTime = q.FieldByName("FTime");
    const TField& fColor = q.FieldByName("FColor");
    const TField& fShape = q.FieldByName("FAdvShape");
    TMediaMS_Time* row = nullptr;
    for (; !q.Eof(); q.Next()) {
        const int weekday = fWeekday.AsInteger();
        if (weekday < 0 || weekday > 6)
            continue;
        const int32_t ms = ToMs(fTime.AsFloat());
        // The rows come by time: the weekdays of one time follow each other.
        if (!row || row->Ms != ms)
            row = Plan.RowAt(ms);
        // Times rejected by the filter in LoadTimes have no row here.
        if (!row)
            continue;
        const int32_t color = fColor.AsInteger();
        const std::string shapeName = fShape.AsString();
        auto cached = shapeIndexes.find(shapeName);
        if (cached == shapeIndexes.end())
            cached = shapeIndexes.emplace(shapeName, FindAdvShape(Shapes, shapeName)).first;
        const int shape = cached->second;
        // Offset of the first day with this weekday. If the period starts on weekday 3, weekday 1
        // gives -2, corrected to 5, and the loop then fills days 5, 12, 19 and so on.
        int first = weekday - firstWeekday;
        if (first < 0)
            first += 7;
        for (int d = first; d < days; d += 7) {
            TAdvBlock& block = row->Blocks[static_cast<size_t>(d)];
            block.Exists = true;
            block.Color = color;
            block.Shape = static_cast<int16_t>(shape);
        }
        // The last net row read for a time decides the colour of the whole row.
        row->Color = color;
    }
}

// Reads one table's spots for the period into the blocks and offers to delete a roll that stands
// twice in a block. Returns true when no repeat was marked for deletion, and false otherwise, even
// if the deletion failed.
bool TAdvMediaPlan::LoadRollMonth(TStationTable table, bool fingerprints)
{
    TQuery q;
    // Ordering by FNumber puts the spots into each type list in their stored sequence.
    q.SQL.Add("SELECT * FROM " + AdvTable(table) +
              " WHERE FDate BETWEEN :S AND :E ORDER BY FNumber");
    q.ParamByName("S").SetAsDateTime(Plan.Start);
    q.ParamByName("E").SetAsDateTime(Plan.End);
    q.UniDirectional = true;  // walked once, front to back
    q.Open();
    // Identifies a table row to delete once the query has been walked.
    struct TQueued {
        int64_t date;
        int32_t ms;
        int64_t number;
        std::string name;
    };
    std::vector<TQueued> queued;
    TField& fNumber = q.FieldByName("FNumber");
    TField& fDate = q.FieldByName("FDate");
    TField& fTime = q.FieldByName("FTime");
    TField& fName = q.FieldByName("FName");
    TField& fOrder = q.FieldByName("FOrder");
    TField& fYear = q.FieldByName("FYearOrder");
    TField& fPlanPos = q.FieldByName("FPlanPos");
    std::unordered_map<std::string, int> rollIndexes;
    // Remembers whether an order is executed, so the catalogue is searched once per order and
    // year.
    std::map<std::pair<int32_t, int32_t>, bool> accepted;  // by order and year
    for (; !q.Eof(); q.Next()) {
        const int64_t number = fNumber.AsInteger();
        const int64_t date = static_cast<int64_t>(fDate.AsFloat());
        const int32_t ms = ToMs(fTime.AsFloat());
        TAdvBlock* block = Plan.BlockAt(date, ms);
        if (!block)
            continue;
        const std::string name = fName.AsString();
        const int32_t orderNumber = fOrder.AsInteger();
        const int32_t year = fYear.AsInteger();
        const int pos = fPlanPos.AsInteger();
        // Comes before the checks that skip a row: StoreBlocks sums every table row of the block,
        // including those with a negative number or an unknown roll, and the two sums must agree.
        if (fingerprints)
            block->Stored += RowHash(name, number, orderNumber, year, pos);
        if (number < 0)
            continue;
        auto cached = rollIndexes.find(name);
        if (cached == rollIndexes.end())
            cached = rollIndexes.emplace(name, lists_.RollIndex(name)).first;
        const int roll = cached->second;
        if (roll < 0)
            continue;
        TAdvOutput output;
        output.Roll = roll;
        output.Order = orderNumber;
        output.Year = static_cast<uint16_t>(year);
        const std::pair<int32_t, int32_t> orderKey{orderNumber, year};
        auto known = accepted.find(orderKey);
        if (known == accepted.end()) {
            const TAdvOrderRec* order = lists_.FindOrder(orderNumber, year);
            // An order missing from the catalogue counts as not accepted.
            known = accepted.emplace(orderKey, order && order->Exec).first;
        }
        output.Accepted = known->second ? 1 : 0;
        // A position outside 0 to ppCount - 1 becomes ppAny, so later code can use the value as a
        // valid position.
        output.PlanPos = static_cast<int8_t>(pos >= 0 && pos < ppCount ? pos : ppAny);
        const TAdvRollRec& rec = *lists_.Rolls[static_cast<size_t>(roll)];
        // The remainder keeps a non-negative type within the array of lists; the editing methods
        // choose the list in the same way.
        auto& list = block->Outputs[rec.Type % AdvTypeCount];
        const bool repeat = std::any_of(list.begin(), list.end(),
                                        [&](const TAdvOutput& o) { return o.Roll == roll; });
        bool drop = false;
        if (repeat) {
            // This option bit keeps every repeat without asking.
            if (Confirm & 4)
                doubleAnswer_ = mrNoToAll;
            if (doubleAnswer_ == mrYesToAll)
                drop = true;
            else if (doubleAnswer_ != mrNoToAll) {
                doubleAnswer_ = texts_.Dialog(
                    "DoubleRollR", mtConfirmation,
                    mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll),
                    "В блоке %s ролик \"%s\" стоит дважды. Удалить повтор?",
                    {FormatDateTime("dd.mm.yy hh:nn", static_cast<double>(date) + ms / DayMsD),
                     name});
                drop = doubleAnswer_ == mrYes || doubleAnswer_ == mrYesToAll;
                // A plain yes or no holds for one repeat only. The two answers for all stay in
                // doubleAnswer_ and settle the following repeats.
                if (doubleAnswer_ == mrYes || doubleAnswer_ == mrNo)
                    doubleAnswer_ = mrNone;
            }
        }
        if (drop)
            queued.push_back({date, ms, number, name});
        else
            list.push_back(output);
    }
    if (queued.empty())
        return true;
    // The repeats go in one change: either all of them or none.
    try {
        TRuleTable rows(table);
        for (const TQueued& row : queued) {
            // Searched anew for each queued row, so no id found before an earlier Delete is used.
            const std::vector<size_t> ids = rows.Where([&](size_t id) {
                return rows.Int(id, "FDate") == row.date && rows.Int(id, "FTime") == row.ms &&
                       rows.Int(id, "FNumber") == row.number && rows.Text(id, "FName") == row.name;
            });
            // A row that has vanished aborts the whole change before the commit, so none of the
            // others is deleted either.
            if (ids.empty())
                throw EDatabaseError("row not found");
            // Only the first match goes: if two rows are equal in all four fields, one of them
            // stays.
            rows.Delete(ids.front());
        }
        CommitTableChanges({&rows});
    } catch (const std::exception&) {
        // After a failure the table still holds the repeats, while the plan in memory already
        // leaves them out.
        texts_.Dialog("DamageBase", mtError, mbOKOnly,
                      "Не удалось удалить повторы ролика из таблицы %s", {AdvTablePath(table)});
    }
    return false;
}

// Gives null for a cell outside the grid. The pointer leads into Plan and is lost when the month
// is reloaded.
TAdvBlock* TAdvMediaPlan::Block(int row, int day)
{
    if (row < 0 || row >= static_cast<int>(Plan.Rows.size()) || day < 0 || day >= Plan.Days())
        return nullptr;
    return &Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
}

// Does not check the row, so callers must pass one that exists in the grid.
TDateTime TAdvMediaPlan::BlockDateTime(int row, int day) const
{
    return Plan.Start + day + Plan.Rows[static_cast<size_t>(row)].Time;
}

// Takes the calculated or the entered length in seconds, as CalcSize selects, rounds it to
// milliseconds and returns days: 29.9996 becomes 30 seconds, or 30 / 86400.
TDateTime TAdvMediaPlan::RollLength(const TAdvRollRec& roll) const
{
    const double seconds = CalcSize ? roll.CalcSize : roll.Size;
    return std::round(seconds * 1000.0) / 1000.0 / 86400.0;
}

// Recomputes the block's Times and, when items is given, lists its contents in playing order. The
// sums come out the same with or without the list. Note that day comes before row here, the
// reverse of Block.
void TAdvMediaPlan::Block_Content(int day, int row, std::vector<TBlockItem>* items)
{
    if (items)
        items->clear();
    TAdvBlock* block = Block(row, day);
    if (!block)
        return;
    // Cleared before the early returns, so a block that does not exist shows zeros instead of old
    // sums.
    block->Times = {};
    if (!block->Exists)
        return;
    // Stand in for a shape that was not found, so the code below can read shape fields without
    // testing for null.
    static const TAdvShapeRec EmptyShape;
    static const TAdvShapeIndex EmptyIndex;
    const bool known = block->Shape >= 0 && block->Shape < static_cast<int>(Shapes.size());
    const TAdvShapeRec& shape = known ? Shapes[static_cast<size_t>(block->Shape)] : EmptyShape;
    const TAdvShapeIndex& index = known && block->Shape < static_cast<int>(ShapeIndex.size())
                                      ? ShapeIndex[static_cast<size_t>(block->Shape)]
                                      : EmptyIndex;
    TAdvBlockTimes& times = block->Times;
    // FSize is in milliseconds: 120000 gives 1200 tenths, two minutes.
    times.Block = TimeToTenths(shape.FSize / DayMsD);
    const bool empty = block->Empty();
    // An empty block gets no stings or minilists unless its shape has FAlways, so its whole length
    // counts as free.
    if (!shape.FAlways && empty)
        return;
    // Counts a length as something other than spots, whether or not lines are wanted, and stops at
    // 65535 instead of wrapping round.
    const auto add = [&](int8_t kind, const std::string& name, uint16_t length) {
        times.Other = static_cast<uint16_t>(std::min(65535, times.Other + length));
        if (items) {
            TBlockItem item;
            item.Name = name;
            item.Kind = kind;
            item.Length = length;
            items->push_back(std::move(item));
        }
    };
    // A negative index means the shape has no such group, and nothing is added.
    const auto group = [&](int mean, int8_t kind) {
        if (mean >= 0) {
            const TAdvGroupMean& m = Means[static_cast<size_t>(mean)];
            add(kind, m.Name, TimeToTenths(m.Mean));
        }
    };
    // Decides whether the Free group is used at all: it appears only when type 0 has no spots.
    const bool empty0 = block->Outputs[0].empty();
    // Counts the minilist's total once. The element lines are for display, and their lengths are
    // not added again.
    const auto minilist = [&](const TMinilistCopy& copy, int side) {
        if (!copy)
            return;
        const uint16_t length = TimeToTenths(copy->Total);
        times.Other = static_cast<uint16_t>(std::min(65535, times.Other + length));
        if (!items)
            return;
        TBlockItem line;
        line.Name = copy->Name;
        line.Kind = biMinilist;
        line.Second = side;
        line.Length = length;
        items->push_back(std::move(line));
        if (copy->ShowElements)
            for (const TMediaMinilistItem& element : copy->Items) {
                TBlockItem item;
                item.Name = element.Name;
                item.Kind = biMinilistElement;
                item.Second = element.Key;
                item.Length = TimeToTenths(element.Length);
                items->push_back(std::move(item));
            }
    };
    std::optional<size_t> commonEnd;  // the line of the type-0 end sting
    minilist(block->Before, 0);
    // The shape's FFollow sets the order in which the types play; each type goes through its
    // leading spots, start sting, inner spots, end sting and trailing spots.
    for (int i = 0; i < AdvTypeCount; ++i) {
        const size_t t = static_cast<size_t>(GetFollowType(shape.FFollow, i));
        const auto& list = block->Outputs[t];
        // Only spots between the stings count here. A type with nothing but spots before the start
        // or after the end does not get stings on their account.
        const bool has = std::any_of(list.begin(), list.end(),
                                     [](const TAdvOutput& o) { return o.PlanPos <= ppLast; });
        // Spots placed before the start sting or after the end sting stand outside it.
        const auto spots = [&](int pass) {
            for (const TAdvOutput& output : list) {
                const int place =
                    output.PlanPos == ppBeforeStart ? 0 : (output.PlanPos == ppAfterEnd ? 2 : 1);
                if (place != pass)
                    continue;
                // A spot without a catalogue roll still counts as one spot, with zero length.
                const TAdvRollRec* roll = output.Roll >= 0
                                              ? lists_.Rolls[static_cast<size_t>(output.Roll)].get()
                                              : nullptr;
                const uint16_t length = roll ? TimeToTenths(RollLength(*roll)) : 0;
                times.Count = static_cast<uint8_t>(std::min(255, times.Count + 1));
                times.Spots = static_cast<uint16_t>(std::min(65535, times.Spots + length));
                // Accepted spots are summed a second time on their own, so Block_FreeTime can use
                // either figure.
                if (output.Accepted)
                    times.AcceptedSpots =
                        static_cast<uint16_t>(std::min(65535, times.AcceptedSpots + length));
                if (items)
                    items->push_back({roll ? roll->Name : std::string(), biSpot,
                                      static_cast<int32_t>(t), output.Roll, output.PlanPos,
                                      output.Order, output.Year, output.Accepted != 0, length});
            }
        };
        spots(0);
        // Type 0 gets its start sting even without inner spots unless FNoFree1 is set; the other
        // types need at least one inner spot. FNoFree2 does the same for the end sting.
        if (t == 0 ? (has || !shape.FNoFree1) : has)
            group(index.Start[t], biStart);
        // FFreeOrder places the Free group: 0 puts it here between the stings, 1 after the closing
        // minilist, 2 after the added shape.
        if (t == 0 && empty0 && shape.FFreeOrder == 0)
            group(index.Free, biFree);
        spots(1);
        if (t == 0 ? (has || !shape.FNoFree2) : has) {
            // Remembers the position only when a line will really be added; otherwise it would
            // point at some other line.
            if (t == 0 && items && index.End[0] >= 0)
                commonEnd = items->size();
            group(index.End[t], biEnd);
        }
        spots(2);
    }
    // A common end: the end sting of type 0 closes the spots of every type.
    if (shape.FCommonOut && commonEnd && *commonEnd + 1 < items->size()) {
        // Only the line moves to the end, because the sting's length is already in the sums. It is
        // taken out before the erase, which destroys that element.
        TBlockItem end = std::move((*items)[*commonEnd]);
        items->erase(items->begin() + static_cast<std::ptrdiff_t>(*commonEnd));
        items->push_back(std::move(end));
    }
    minilist(block->After, 1);
    if (empty0 && shape.FFreeOrder == 1)
        group(index.Free, biFree);
    if (!shape.FAddShape.empty())
        add(biAddShape, shape.FAddShape, TimeToTenths(shape.FAddReserv / DayMsD));
    if (empty0 && shape.FFreeOrder == 2)
        group(index.Free, biFree);
    group(index.End2, biEnd);
}

// Relies on the Times left by the last Block_Content call. A block of 1200 with 150 of other items
// and 900 of spots leaves 150 tenths, 15 seconds; an overfull block gives a negative time. With
// OnlyExecute only accepted spots take up room.
TDateTime TAdvMediaPlan::Block_FreeTime(const TAdvBlock& block) const
{
    const int spots = OnlyExecute ? block.Times.AcceptedSpots : block.Times.Spots;
    return TenthsToTime(block.Times.Block - block.Times.Other - spots);
}

std::string TAdvMediaPlan::BlockText(int row, int day, bool seconds) const
{
    return FormatDateTime(seconds ? "dd.mm.yy hh:nn:ss" : "dd.mm.yy hh:nn",
                          BlockDateTime(row, day));
}

// Tells whether the current roll stands in the block for the current order; the same roll placed
// by another order does not count. The cell must lie within the grid.
bool TAdvMediaPlan::HasCurrent(int row, int day) const
{
    const TAdvRollRec* roll = Current();
    if (!roll || !order_)
        return false;
    const auto& blocks = Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
    const int index = lists_.RollIndex(roll->Name);
    const auto& list = blocks.Outputs[roll->Type % AdvTypeCount];
    return std::any_of(list.begin(), list.end(), [&](const TAdvOutput& o) {
        return o.Roll == index && o.Order == order_->Order && o.Year == order_->Year;
    });
}

std::vector<TRepeatEntry> TAdvMediaPlan::CheckRepeats() const
{
    std::vector<TRepeatEntry> entries;
    for (size_t r = 0; r < Plan.Rows.size(); ++r)
        for (int d = 0; d < Plan.Days(); ++d)
            BlockRepeats(static_cast<int>(r), d, entries);
    return entries;
}

// Adds an entry for each spot whose mode or announcer equals that of the spot before it. Three
// spots of one mode give two entries, for the second and the third. The last field is 0 for mode
// and 1 for announcer.
void TAdvMediaPlan::BlockRepeats(int row, int day, std::vector<TRepeatEntry>& entries) const
{
    const TAdvBlock& block = Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
    // Runs on through all the type lists, so a spot's number is its place in the block and not in
    // its own list.
    int32_t number = 0;
    for (const auto& list : block.Outputs) {
        // Neighbours are compared within one type list; a spot not in the catalogue is
        // counted and never compared.
        std::string lastMode;
        std::string lastAnnouncer;
        for (const TAdvOutput& output : list) {
            ++number;
            if (output.Roll < 0 || output.Roll >= static_cast<int>(lists_.Rolls.size()))
                continue;
            const TAdvRollRec& roll = *lists_.Rolls[static_cast<size_t>(output.Roll)];
            const TDateTime when = BlockDateTime(row, day);
            // A roll without a mode clears lastMode and so breaks the chain: A, none, A gives no
            // entry. A spot skipped above leaves it as it was, so A, unknown, A does give one.
            if (!roll.Mode.empty() && roll.Mode == lastMode)
                entries.push_back({when, number, lastMode, 0});
            else
                lastMode = roll.Mode;
            if (!roll.Announcer.empty() && roll.Announcer == lastAnnouncer)
                entries.push_back({when, number, lastAnnouncer, 1});
            else
                lastAnnouncer = roll.Announcer;
        }
    }
}

// Counts every spot of the current order in the block, whichever roll it is.
int TAdvMediaPlan::OrderOutputs(int row, int day) const
{
    if (!order_)
        return 0;
    int count = 0;
    for (const auto& list :
         Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)].Outputs)
        count += static_cast<int>(std::count_if(list.begin(), list.end(), [&](const TAdvOutput& o) {
            return o.Order == order_->Order && o.Year == order_->Year;
        }));
    return count;
}

// Asks or refuses before a spot is set: first whether it fits, then whether another order holds
// the same roll, then whether the client is already there. It leaves the spot lists as they are.
bool TAdvMediaPlan::CheckSet(int row, int day)
{
    const TAdvRollRec* roll = Current();
    TAdvBlock* block = Block(row, day);
    if (!roll || !block || !order_)
        return false;
    // Block_FreeTime reads the stored sums, so they are refreshed first.
    Block_Content(day, row);
    const TDateTime length = RollLength(*roll);
    const TDateTime free = Block_FreeTime(*block);
    // An overrun below one second passes without a question, and option bit 8 turns the question
    // off.
    if (free + 1.0 / 86400 < length && !(Confirm & 8)) {
        // Already in tenths, so 754 splits into 1 minute, 75 % 60 = 15 seconds and 4 tenths:
        // 01:15.4.
        const int excess = TimeToTenths(length - free);
        const std::string text =
            Format("%2.2d:%2.2d.%1.1d", {excess / 600, excess / 10 % 60, excess % 10});
        if (texts_.Dialog(
                "BlockOverTime", mtConfirmation, mbYesNo,
                "Ролик \"%s\" не помещается в блок %s: превышение %s. Всё равно поставить?",
                {roll->Name, BlockText(row, day, false), text}) != mrYes)
            return false;
    }
    const int index = lists_.RollIndex(roll->Name);
    const auto& list = block->Outputs[roll->Type % AdvTypeCount];
    for (const TAdvOutput& output : list)
        if (output.Roll == index && output.Order != order_->Order) {
            texts_.Dialog("BlockDoubleRoll", mtError, mbOKOnly,
                          "В блоке %s ролик \"%s\" уже стоит по заказу %s",
                          {BlockText(row, day, true), roll->Name,
                           std::to_string(output.Order) + "/" + std::to_string(output.Year)});
            return false;
        }
    return CheckClient(row, day, *roll) != 0;
}

// Returns 1 to allow and 0 to refuse. Clients are compared by short name, and a roll without a
// client raises no question. The cell must exist, since the block is used without a check.
int TAdvMediaPlan::CheckClient(int row, int day, const TAdvRollRec& roll)
{
    TAdvBlock& block = *Block(row, day);
    int result = 1;
    for (const TAdvOutput& output : block.Outputs[roll.Type % AdvTypeCount]) {
        const TAdvRollRec& other = *lists_.Rolls[static_cast<size_t>(output.Roll)];
        if (!other.Client || !roll.Client || other.Client->ShortName != roll.Client->ShortName)
            continue;
        // An earlier answer for all, 1 for yes and -1 for no, decides without asking. SetDeSetRun
        // clears it, so it lasts for one run.
        if (clientMemory_ != 0) {
            result = clientMemory_ > 0 ? 1 : 0;
            continue;
        }
        if (Confirm & 2) {
            result = 1;
            continue;
        }
        const TModalResult answer = texts_.Dialog(
            "DoubleClientRoll", mtConfirmation,
            mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll),
            "В блоке %s уже стоит ролик клиента %s (заказ %s, ролик \"%s\"). Поставить ещё один?",
            {BlockText(row, day, true), roll.Client->ShortName,
             std::to_string(output.Order) + "/" + std::to_string(output.Year), other.Name});
        if (answer == mrYesToAll)
            clientMemory_ = 1;
        else if (answer == mrNoToAll)
            clientMemory_ = -1;
        result = answer == mrYes || answer == mrYesToAll ? 1 : 0;
    }
    return result;
}

// The first spot with this roll decides, because DeSetRoll removes the first one it finds without
// looking at the order.
bool TAdvMediaPlan::CheckDeSet(int row, int day)
{
    const TAdvRollRec* roll = Current();
    TAdvBlock* block = Block(row, day);
    if (!roll || !block || !order_)
        return false;
    const int index = lists_.RollIndex(roll->Name);
    for (const TAdvOutput& output : block->Outputs[roll->Type % AdvTypeCount]) {
        if (output.Roll != index)
            continue;
        if (output.Order == order_->Order && output.Year == order_->Year)
            return true;
        texts_.Dialog("RemoveSetRoll", mtWarning, mbOKOnly,
                      "В блоке %s первым стоит этот ролик по заказу %s: снять его отсюда нельзя",
                      {BlockText(row, day, true),
                       std::to_string(output.Order) + "/" + std::to_string(output.Year)});
        return false;
    }
    return false;
}

// Puts the current roll into the block in memory only. The caller has to refresh the sums with
// Block_Content and write the block with StoreBlocks.
bool TAdvMediaPlan::SetRoll(int row, int day)
{
    const TAdvRollRec* roll = Current();
    TAdvBlock* block = Block(row, day);
    if (!roll || !block || !order_)
        return false;
    TAdvOutput output;
    output.Roll = lists_.RollIndex(roll->Name);
    if (output.Roll < 0)
        return false;
    output.Order = order_->Order;
    output.Year = static_cast<uint16_t>(order_->Year);
    output.Accepted = order_->Exec ? 1 : 0;
    output.PlanPos = static_cast<int8_t>(roll->InBlock < ppCount ? roll->InBlock : 0);
    const int type = roll->Type % AdvTypeCount;
    // May move the spot to another position, so it has to come before the insertion.
    if (!CanSetRoll(row, day, output, type))
        return false;
    auto& list = block->Outputs[static_cast<size_t>(type)];
    const int index = GetNumberSetRoll(row, day);
    list.insert(list.begin() + index, output);
    // The insertion index settles the order among spots of equal position; this call then moves
    // the numbered and outer positions to their places.
    OrderBlock(row, day);
    return true;
}

bool TAdvMediaPlan::DeSetRoll(int row, int day)
{
    const TAdvRollRec* roll = Current();
    TAdvBlock* block = Block(row, day);
    if (!roll || !block)
        return false;
    const int index = lists_.RollIndex(roll->Name);
    auto& list = block->Outputs[roll->Type % AdvTypeCount];
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const TAdvOutput& o) { return o.Roll == index; });
    if (found == list.end())
        return false;
    list.erase(found);
    OrderBlock(row, day);
    return true;
}

// Looks for a free plan position and writes it to output. A taken first place falls to second,
// then third, then any; every other taken position falls straight to any. With first and second
// held, a spot meant for first becomes third.
bool TAdvMediaPlan::CanSetRoll(int row, int day, TAdvOutput& output, int type)
{
    if (output.PlanPos == ppAny)
        return true;
    // Indexed by plan position, so the captions must stay in the order of those constants.
    static const char* const Captions[ppCount] = {
        "Любым", "Первым", "Вторым", "Третьим", "Последним", "Перед влетом", "После вылета"};
    const auto& list = Block(row, day)->Outputs[static_cast<size_t>(type)];
    const auto held = [&](int pos) {
        return std::any_of(list.begin(), list.end(),
                           [&](const TAdvOutput& o) { return o.PlanPos == pos; });
    };
    const int old = output.PlanPos;
    int pos = old;
    // Ends at ppAny at the latest, which any number of spots may share.
    while (pos != ppAny && held(pos))
        pos = pos == ppFirst ? ppSecond : (pos == ppSecond ? ppThird : ppAny);
    if (pos == old)
        return true;
    output.PlanPos = static_cast<int8_t>(pos);
    // This option bit accepts the changed position without asking.
    if (Confirm & 16)
        return true;
    return texts_.Dialog("PlanPosQuery", mtConfirmation, mbYesNo,
                         "В блоке %s позиция \"%s\" занята. Поставить ролик позицией \"%s\"?",
                         {BlockText(row, day, true), Captions[old], Captions[pos]}) == mrYes;
}

// Returns the index at which to insert, from 0 to the list's length. Position counts from 1: with
// five spots, 3 gives index 2, 9 is cut to 5, and 0 means the end.
int TAdvMediaPlan::GetNumberSetRoll(int row, int day)
{
    const TAdvRollRec* roll = Current();
    const auto& list = Block(row, day)->Outputs[roll->Type % AdvTypeCount];
    const int length = static_cast<int>(list.size());
    int index = Position > 0 ? std::min(Position - 1, length) : length;
    // Both bounds are included, so the slot after the last spot can be drawn too.
    if (Random)
        index = std::uniform_int_distribution<int>(0, length)(random_);
    if (CheckMode && !roll->Mode.empty()) {
        // Tells whether the slot keeps the roll away from neighbours of the same mode. The spot
        // now at the index would follow it, and the one before would precede it.
        const auto passes = [&](int at) {
            if (at < length) {
                const TAdvOutput& o = list[static_cast<size_t>(at)];
                if (o.Roll < 0)
                    return true;
                if (lists_.Rolls[static_cast<size_t>(o.Roll)]->Mode == roll->Mode)
                    return false;
            }
            for (int i = at - 1; i >= 0; --i) {
                const TAdvOutput& o = list[static_cast<size_t>(i)];
                if (o.Roll < 0)
                    return true;
                if (lists_.Rolls[static_cast<size_t>(o.Roll)]->Mode == roll->Mode)
                    return false;
                // OrderBlock moves ppLast spots towards the end, so the spot in front of them may
                // become the real neighbour and is compared as well.
                if (o.PlanPos != ppLast)
                    return true;
            }
            return true;
        };
        if (!passes(index)) {
            // Tries the later slots first, nearest first, then the earlier ones. If none passes,
            // the wanted slot is kept.
            int found = -1;
            for (int i = index + 1; i <= length && found < 0; ++i)
                if (passes(i))
                    found = i;
            for (int i = index - 1; i >= 0 && found < 0; --i)
                if (passes(i))
                    found = i;
            if (found >= 0)
                index = found;
        }
    }
    return std::min(index, length);
}

// Rebuilds each type list by plan position: the unplaced spots go in first, in their present
// order, and the others are then set around them.
void TAdvMediaPlan::OrderBlock(int row, int day)
{
    for (auto& list : Block(row, day)->Outputs) {
        if (list.empty())
            continue;
        std::vector<TAdvOutput> ordered;
        // The loop below copies only valid positions, so a spot with any other value would vanish
        // from the list.
        for (TAdvOutput& output : list)
            if (output.PlanPos < 0 || output.PlanPos >= ppCount)
                output.PlanPos = ppAny;
        for (int p = 0; p < ppCount; ++p)
            for (const TAdvOutput& output : list) {
                if (output.PlanPos != p)
                    continue;
                // With A and B unplaced, a first spot C gives C A B, and a second spot D then goes
                // in at index 1: C D A B. In a list too short for the place, the spot is simply
                // added at the end.
                if ((p >= ppFirst && p <= ppThird) && ordered.size() >= static_cast<size_t>(p))
                    ordered.insert(ordered.begin() + (p - 1), output);
                else if (p == ppBeforeStart && !ordered.empty())
                    ordered.insert(ordered.begin(), output);
                else
                    ordered.push_back(output);
            }
        list = std::move(ordered);
    }
}

// Replaces all table rows of the given cells, pairs of row and day, in one change. Returns true
// once it is committed. On a refusal or a failure the month is reloaded, which discards the edits
// in memory.
bool TAdvMediaPlan::StoreBlocks(std::vector<std::pair<int, int>> cells,
                                const std::function<void(size_t)>& beforeCommit,
                                const std::function<void(const TBlockWrite&)>& record)
{
    // A repeated block would keep a stale fingerprint and look changed by another workplace.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    try {
        TRuleTable table(kAdvBlockTable);
        // The rows of the blocks to write, found in one walk of the table.
        std::map<std::pair<int64_t, int32_t>, size_t> cellOf;
        for (size_t i = 0; i < cells.size(); ++i)
            cellOf.emplace(std::pair{static_cast<int64_t>(Plan.Start) + cells[i].second,
                                     Plan.Rows[static_cast<size_t>(cells[i].first)].Ms},
                           i);
        std::vector<std::vector<size_t>> ids(cells.size());
        std::vector<uint64_t> stored(cells.size());
        // Looked up once, because the walk below reads both fields for every row of the table.
        const size_t fDate = table.Field("FDate");
        const size_t fTime = table.Field("FTime");
        for (size_t id = 0; id < table.Count(); ++id) {
            const auto found =
                cellOf.find({table.Snapshot().Get(id, fDate).asInteger(),
                             static_cast<int32_t>(table.Snapshot().Get(id, fTime).asInteger())});
            if (found == cellOf.end())
                continue;
            ids[found->second].push_back(id);
            // Summed in the same way as at loading, so an unchanged block gives an equal figure
            // whatever the order of its rows. A block with no rows gives 0 on both sides.
            stored[found->second] += RowHash(table, id);
        }
        std::vector<std::string> changedElsewhere;
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto [row, day] = cells[i];
            if (stored[i] != Block(row, day)->Stored)
                changedElsewhere.push_back(BlockText(row, day, false));
        }
        if (!changedElsewhere.empty() &&
            texts_.Dialog("ChangedElsewhere", mtConfirmation, mbYesNo,
                          "Блоки (%s) изменены на другом рабочем месте после загрузки медиаплана. "
                          "Записать ваш вариант поверх? \"Нет\" загрузит медиаплан заново.",
                          {changedElsewhere.front() +
                           (changedElsewhere.size() > 1
                                ? " и ещё " + std::to_string(changedElsewhere.size() - 1)
                                : "")}) != mrYes) {
            // Brings in the other workplace's version in place of the local edits.
            LoadMonth();
            return false;
        }
        TBlockWrite write;
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto [row, day] = cells[i];
            const int64_t date = static_cast<int64_t>(Plan.Start) + day;
            const int32_t ms = Plan.Rows[static_cast<size_t>(row)].Ms;
            // These ids were collected before any change, so they have to stay valid through the
            // Delete and Append calls made for earlier cells.
            for (const size_t id : ids[i]) {
                if (record)
                    write.Before.push_back(table.Row(id));
                table.Delete(id);
            }
            uint64_t written = 0;
            for (const auto& list : Block(row, day)->Outputs)
                for (size_t j = 0; j < list.size(); ++j) {
                    const TAdvOutput& output = list[j];
                    // Without a catalogue roll there is no name to write. The spot is left out,
                    // and the numbers after it keep the gap.
                    if (output.Roll < 0)
                        continue;
                    paradox::Record values = table.NewRow();
                    const std::string& name = lists_.Rolls[static_cast<size_t>(output.Roll)]->Name;
                    table.Set(values, "FDate", date);
                    table.Set(values, "FTime", int64_t{ms});
                    table.Set(values, "FName", name);
                    // Counts from 1 within each type list. Different types may share a number,
                    // which does no harm on loading, where they go to separate lists again.
                    table.Set(values, "FNumber", static_cast<int64_t>(j + 1));
                    table.Set(values, "FOrder", int64_t{output.Order});
                    table.Set(values, "FYearOrder", int64_t{output.Year});
                    table.Set(values, "FPlanPos", int64_t{output.PlanPos});
                    if (record)
                        write.After.push_back(values);
                    table.Append(std::move(values));
                    written += RowHash(name, static_cast<int64_t>(j + 1), output.Order, output.Year,
                                       output.PlanPos);
                }
            // Set ahead of the commit. If the commit fails, LoadMonth in the handler replaces it
            // with the fingerprint from the table.
            Block(row, day)->Stored = written;
        }
        // The rows before and after are handed over before the commit, so an exception thrown by
        // record also stops the write.
        if (record) {
            write.Fields = table.Snapshot().Fields();
            record(write);
        }
        CommitTableChanges({&table}, beforeCommit ? beforeCommit : FaultBeforeCommit);
        return true;
    } catch (const std::exception& error) {
        texts_.Dialog("DamageBase", mtError, mbOKOnly, "Изменения не записаны в %s: %s",
                      {AdvTablePath(kAdvBlockTable), FailureText(error)});
        LoadMonth();
        return false;
    }
}

// Sets or removes the current roll in one block, or in every Step-th day from it on. Returns true
// only if something changed and was stored.
bool TAdvMediaPlan::SetDeSetRun(const TSetRun& run)
{
    // A step below 1 would never carry the loop past the last day.
    if (!Current() || !Block(run.Row, run.Day) || run.Step < 1)
        return false;
    clientMemory_ = 0;
    // The starting block decides the direction for the whole run: if the roll is there, it is only
    // removed, otherwise only set. Later days already in the wanted state are passed over.
    const bool remove = HasCurrent(run.Row, run.Day);
    std::vector<std::pair<int, int>> changed;
    bool skippedPast = false;
    // From day 2 with a step of 7 in a 31-day plan, this visits 2, 9, 16, 23 and 30. Without
    // Every, the step is the whole period, so one day is visited.
    for (int day = run.Day; day < Plan.Days(); day += run.Every ? run.Step : Plan.Days()) {
        const TAdvBlock& block = *Block(run.Row, day);
        if (BlockDateTime(run.Row, day) < Now()) {
            skippedPast = true;
            continue;
        }
        if (!block.Exists)
            continue;
        const bool here = HasCurrent(run.Row, day);
        bool done = false;
        // Skips CheckSet and sets the roll whatever the direction, though CanSetRoll may still ask
        // about the position.
        if (run.Direct)
            done = SetRoll(run.Row, day);
        else if (!remove && !here && CheckSet(run.Row, day))
            done = SetRoll(run.Row, day);
        else if (remove && here && CheckDeSet(run.Row, day))
            done = DeSetRoll(run.Row, day);
        if (done) {
            changed.emplace_back(run.Row, day);
            Block_Content(day, run.Row);
        }
    }
    // All changed days go in one call, so they are stored together or not at all.
    const bool stored = !changed.empty() && StoreBlocks(changed);
    if (skippedPast)
        texts_.Dialog("ChangePassTime", mtWarning, mbOKOnly,
                      "Прошедшие блоки не изменяются: они пропущены");
    return stored;
}
