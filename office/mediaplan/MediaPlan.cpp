#include "office/mediaplan/MediaPlan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "office/advertising/AdvNetRows.h"
#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/DataBase.h"

namespace {

constexpr double DayMsD = 86400000.0;
const TDateTime LatestStart = EncodeDate(2050, 12, 31);

int32_t ToMs(TDateTime time)
{
    return static_cast<int32_t>(std::llround(time * DayMsD));
}

std::vector<std::string> RowFields(const TRuleTable& table, size_t id)
{
    return {table.Text(id, "FName"), std::to_string(table.Int(id, "FNumber")),
            std::to_string(table.Int(id, "FOrder")), std::to_string(table.Int(id, "FYearOrder")),
            std::to_string(table.Int(id, "FPlanPos"))};
}

TBlockRows StoredRows(const TRuleTable& table, int64_t from, int64_t to)
{
    TBlockRows rows;
    for (size_t id = 0; id < table.Count(); ++id) {
        const int64_t date = table.Int(id, "FDate");
        if (date >= from && date <= to)
            rows[{date, static_cast<int32_t>(table.Int(id, "FTime"))}].push_back(
                RowFields(table, id));
    }
    return rows;
}

}  // namespace

uint16_t TimeToTenths(TDateTime length)
{
    const double tenths = std::trunc(length * 864000.0 + 0.001);
    if (tenths <= 0)
        return 0;
    return tenths >= 65535 ? 65535 : static_cast<uint16_t>(tenths);
}

TDateTime TenthsToTime(int tenths)
{
    return tenths / 864000.0;
}

TAdvMediaPlan::TAdvMediaPlan(TAdvCatalogue& lists) : lists_(lists) {}

const TAdvRollRec* TAdvMediaPlan::Current() const
{
    if (CurrentRoll < 0 || CurrentRoll >= static_cast<int>(rolls_.size()))
        return nullptr;
    return rolls_[static_cast<size_t>(CurrentRoll)];
}

void TAdvMediaPlan::SetOrderRolls(std::vector<TAdvRollRec*> rolls)
{
    const TAdvRollRec* current = Current();
    rolls_ = std::move(rolls);
    const auto found = std::find(rolls_.begin(), rolls_.end(), current);
    CurrentRoll = found == rolls_.end() ? -1 : static_cast<int>(found - rolls_.begin());
}

void TAdvMediaPlan::UpdateShapeAndConnect()
{
    LoadAdvShapes(Shapes);
    LoadMeans();
}

// Mean play lengths of every sting and filler group a template names.
void TAdvMediaPlan::LoadMeans()
{
    Means.clear();
    ShapeIndex.clear();
    const auto meanIndex = [this](int16_t kind, const std::string& name) -> int {
        if (name.empty())
            return -1;
        for (size_t i = 0; i < Means.size(); ++i)
            if (Means[i].Kind == kind && Means[i].Name == name)
                return static_cast<int>(i);
        const TStationTable table =
            kind == 1 ? kAdvStartsTable : (kind == 2 ? kAdvEndsTable : kAdvFreesTable);
        TQuery q;
        q.SQL.Add("SELECT FTime, FStartTime, FMixOut, FMixIn FROM " + AdvTable(table) +
                  " WHERE FGroup=:G");
        q.ParamByName("G").SetAsString(name);
        q.Open();
        TAdvGroupMean mean{kind, name, 0, 0};
        double sum = 0;
        for (; !q.Eof(); q.Next()) {
            sum += q.FieldByName("FTime").AsFloat() - q.FieldByName("FStartTime").AsFloat() -
                   q.FieldByName("FMixOut").AsFloat() - q.FieldByName("FMixIn").AsFloat();
            ++mean.Count;
        }
        mean.Mean = mean.Count > 0 ? sum / mean.Count : 0;
        Means.push_back(mean);
        return static_cast<int>(Means.size() - 1);
    };
    for (const TAdvShapeRec& shape : Shapes) {
        TAdvShapeIndex index;
        for (size_t t = 0; t < AdvTypeCount; ++t) {
            index.Start[t] = meanIndex(1, shape.FStart[t]);
            index.End[t] = meanIndex(2, shape.FEnd[t]);
        }
        index.End2 = meanIndex(2, shape.FEnd2G);
        index.Free = meanIndex(15, shape.FFreeG);
        ShapeIndex.push_back(index);
    }
}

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

void TAdvMediaPlan::SetPeriod(TDateTime start, TDateTime end)
{
    start = std::min(std::trunc(start), LatestStart);
    end = std::trunc(end);
    if (end <= start)
        end = start;
    if (end > start + MaxPeriodDays - 1)
        end = start + MaxPeriodDays - 1;
    Plan.Start = start;
    Plan.End = end;
    LoadMonth();
}

void TAdvMediaPlan::LoadMonth()
{
    Plan.Rows.clear();
    LoadTimes();
    for (TMediaMS_Time& row : Plan.Rows)
        row.Blocks.assign(static_cast<size_t>(Plan.Days()), TAdvBlock{});
    LoadParmBlocks();
    TBlockRows stored;
    if (!LoadRollMonth(kAdvBlockTable, &stored))
        stored = StoredRows(TRuleTable(kAdvBlockTable), static_cast<int64_t>(Plan.Start),
                            static_cast<int64_t>(Plan.End));
    LoadRollMonth(kAdvStoreTable, nullptr);
    for (const auto& [key, rows] : stored) {
        const auto row =
            std::lower_bound(Plan.Rows.begin(), Plan.Rows.end(), key.second,
                             [](const TMediaMS_Time& r, int32_t v) { return r.Ms < v; });
        const int64_t day = key.first - static_cast<int64_t>(Plan.Start);
        if (row != Plan.Rows.end() && row->Ms == key.second && day >= 0 && day < Plan.Days())
            row->Blocks[static_cast<size_t>(day)].Stored = Fingerprint(rows);
    }
    for (size_t r = 0; r < Plan.Rows.size(); ++r)
        for (int d = 0; d < Plan.Days(); ++d)
            Block_Content(d, static_cast<int>(r));
}

void TAdvMediaPlan::LoadTimes()
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FTime, FColor FROM " + AdvTable(kAdvNetTable) + " ORDER BY FTime");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const TDateTime time = q.FieldByName("FTime").AsFloat();
        const int32_t ms = ToMs(time);
        // A time is loaded when one of its colours passes the filter.
        if (!Filter.Shows(ms, q.FieldByName("FColor").AsInteger()) ||
            (!Plan.Rows.empty() && Plan.Rows.back().Ms == ms))
            continue;
        TMediaMS_Time row;
        row.Time = time;
        row.Ms = ms;
        row.Color =
            q.FieldByName("FColor").IsNull() ? 0xFFFFFF : q.FieldByName("FColor").AsInteger();
        Plan.Rows.push_back(std::move(row));
    }
}

void TAdvMediaPlan::LoadParmBlocks()
{
    TQuery q;
    q.SQL.Add("SELECT FDayOfWeek, FTime, FColor, FAdvShape FROM " + AdvTable(kAdvNetTable) +
              " ORDER BY FTime");
    q.Open();
    const int firstWeekday = AdvWeekday(static_cast<int64_t>(Plan.Start));
    const int days = Plan.Days();
    std::unordered_map<std::string, int> shapeIndexes;
    for (; !q.Eof(); q.Next()) {
        const int weekday = q.FieldByName("FDayOfWeek").AsInteger();
        if (weekday < 0 || weekday > 6)
            continue;
        const int32_t ms = ToMs(q.FieldByName("FTime").AsFloat());
        const auto row =
            std::lower_bound(Plan.Rows.begin(), Plan.Rows.end(), ms,
                             [](const TMediaMS_Time& r, int32_t v) { return r.Ms < v; });
        if (row == Plan.Rows.end() || row->Ms != ms)
            continue;
        const int32_t color = q.FieldByName("FColor").AsInteger();
        const std::string shapeName = q.FieldByName("FAdvShape").AsString();
        auto cached = shapeIndexes.find(shapeName);
        if (cached == shapeIndexes.end())
            cached = shapeIndexes.emplace(shapeName, FindAdvShape(Shapes, shapeName)).first;
        const int shape = cached->second;
        int first = weekday - firstWeekday;
        if (first < 0)
            first += 7;
        for (int d = first; d < days; d += 7) {
            TAdvBlock& block = row->Blocks[static_cast<size_t>(d)];
            block.Exists = true;
            block.Color = color;
            block.Shape = static_cast<int16_t>(shape);
        }
        row->Color = color;
    }
}

bool TAdvMediaPlan::LoadRollMonth(TStationTable table, TBlockRows* stored)
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + AdvTable(table) +
              " WHERE FDate BETWEEN :S AND :E ORDER BY FNumber");
    q.ParamByName("S").SetAsDateTime(Plan.Start);
    q.ParamByName("E").SetAsDateTime(Plan.End);
    q.Open();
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
    for (; !q.Eof(); q.Next()) {
        const int64_t number = fNumber.AsInteger();
        const int64_t date = static_cast<int64_t>(fDate.AsFloat());
        const int32_t ms = ToMs(fTime.AsFloat());
        if (stored)
            (*stored)[{date, ms}].push_back(
                {fName.AsString(), std::to_string(number), std::to_string(fOrder.AsInteger()),
                 std::to_string(fYear.AsInteger()), std::to_string(fPlanPos.AsInteger())});
        if (number < 0)
            continue;
        const int day = static_cast<int>(date - static_cast<int64_t>(Plan.Start));
        const auto row =
            std::lower_bound(Plan.Rows.begin(), Plan.Rows.end(), ms,
                             [](const TMediaMS_Time& r, int32_t v) { return r.Ms < v; });
        if (row == Plan.Rows.end() || row->Ms != ms || day < 0 || day >= Plan.Days())
            continue;
        const std::string name = fName.AsString();
        auto cached = rollIndexes.find(name);
        if (cached == rollIndexes.end())
            cached = rollIndexes.emplace(name, lists_.RollIndex(name)).first;
        const int roll = cached->second;
        if (roll < 0)
            continue;
        TAdvOutput output;
        output.Roll = roll;
        output.Order = fOrder.AsInteger();
        output.Year = static_cast<uint16_t>(fYear.AsInteger());
        const TAdvOrderRec* order = lists_.FindOrder(output.Order, output.Year);
        output.Accepted = order && order->Exec ? 1 : 0;
        const int pos = fPlanPos.AsInteger();
        output.PlanPos = static_cast<int8_t>(pos >= 0 && pos < ppCount ? pos : ppAny);
        const TAdvRollRec& rec = *lists_.Rolls[static_cast<size_t>(roll)];
        auto& list = row->Blocks[static_cast<size_t>(day)].Outputs[rec.Type % AdvTypeCount];
        const bool repeat = std::any_of(list.begin(), list.end(),
                                        [&](const TAdvOutput& o) { return o.Roll == roll; });
        bool drop = false;
        if (repeat) {
            if (Confirm & 4)
                doubleAnswer_ = mrNoToAll;
            if (doubleAnswer_ == mrYesToAll)
                drop = true;
            else if (doubleAnswer_ != mrNoToAll) {
                doubleAnswer_ = texts_.Dialog(
                    "DoubleRollR", mtConfirmation,
                    mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll),
                    "В блоке %s ролик \"%s\" стоит дважды. Удалить повтор?",
                    {FormatDateTime("dd.mm.yy hh:nn", static_cast<double>(date) + row->Time),
                     name});
                drop = doubleAnswer_ == mrYes || doubleAnswer_ == mrYesToAll;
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
            const std::vector<size_t> ids = rows.Where([&](size_t id) {
                return rows.Int(id, "FDate") == row.date && rows.Int(id, "FTime") == row.ms &&
                       rows.Int(id, "FNumber") == row.number && rows.Text(id, "FName") == row.name;
            });
            if (ids.empty())
                throw EDatabaseError("row not found");
            rows.Delete(ids.front());
        }
        CommitTableChanges({&rows});
    } catch (const std::exception&) {
        texts_.Dialog("DamageBase", mtError, mbOKOnly,
                      "Не удалось удалить повторы ролика из таблицы %s", {AdvTablePath(table)});
    }
    return false;
}

TAdvBlock* TAdvMediaPlan::Block(int row, int day)
{
    if (row < 0 || row >= static_cast<int>(Plan.Rows.size()) || day < 0 || day >= Plan.Days())
        return nullptr;
    return &Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
}

TDateTime TAdvMediaPlan::BlockDateTime(int row, int day) const
{
    return Plan.Start + day + Plan.Rows[static_cast<size_t>(row)].Time;
}

TDateTime TAdvMediaPlan::RollLength(const TAdvRollRec& roll) const
{
    const double seconds = CalcSize ? roll.CalcSize : roll.Size;
    return std::round(seconds * 1000.0) / 1000.0 / 86400.0;
}

void TAdvMediaPlan::Block_Content(int day, int row, std::vector<TBlockItem>* items)
{
    if (items)
        items->clear();
    TAdvBlock* block = Block(row, day);
    if (!block)
        return;
    block->Times = {};
    if (!block->Exists)
        return;
    static const TAdvShapeRec EmptyShape;
    static const TAdvShapeIndex EmptyIndex;
    const bool known = block->Shape >= 0 && block->Shape < static_cast<int>(Shapes.size());
    const TAdvShapeRec& shape = known ? Shapes[static_cast<size_t>(block->Shape)] : EmptyShape;
    const TAdvShapeIndex& index = known && block->Shape < static_cast<int>(ShapeIndex.size())
                                      ? ShapeIndex[static_cast<size_t>(block->Shape)]
                                      : EmptyIndex;
    TAdvBlockTimes& times = block->Times;
    times.Block = TimeToTenths(shape.FSize / DayMsD);
    const bool empty = std::all_of(block->Outputs.begin(), block->Outputs.end(),
                                   [](const auto& list) { return list.empty(); });
    if (!shape.FAlways && empty)
        return;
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
    const auto group = [&](int mean, int8_t kind) {
        if (mean >= 0) {
            const TAdvGroupMean& m = Means[static_cast<size_t>(mean)];
            add(kind, m.Name, TimeToTenths(m.Mean));
        }
    };
    const bool empty0 = block->Outputs[0].empty();
    for (int i = 0; i < AdvTypeCount; ++i) {
        const size_t t = static_cast<size_t>(GetFollowType(shape.FFollow, i));
        const auto& list = block->Outputs[t];
        const bool has = std::any_of(list.begin(), list.end(),
                                     [](const TAdvOutput& o) { return o.PlanPos <= ppLast; });
        // Spots placed before the start sting or after the end sting stand outside it.
        const auto spots = [&](int pass) {
            for (const TAdvOutput& output : list) {
                const int place =
                    output.PlanPos == ppBeforeStart ? 0 : (output.PlanPos == ppAfterEnd ? 2 : 1);
                if (place != pass)
                    continue;
                const TAdvRollRec* roll = output.Roll >= 0
                                              ? lists_.Rolls[static_cast<size_t>(output.Roll)].get()
                                              : nullptr;
                const uint16_t length = roll ? TimeToTenths(RollLength(*roll)) : 0;
                times.Count = static_cast<uint8_t>(std::min(255, times.Count + 1));
                times.Spots = static_cast<uint16_t>(std::min(65535, times.Spots + length));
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
        if (t == 0 ? (has || !shape.FNoFree1) : has)
            group(index.Start[t], biStart);
        if (t == 0 && empty0 && shape.FFreeOrder == 0)
            group(index.Free, biFree);
        spots(1);
        if (t == 0 ? (has || !shape.FNoFree2) : has)
            group(index.End[t], biEnd);
        spots(2);
    }
    if (empty0 && shape.FFreeOrder >= 1 && shape.FFreeOrder <= 2)
        group(index.Free, biFree);
    if (!shape.FAddShape.empty())
        add(biAddShape, shape.FAddShape, TimeToTenths(shape.FAddReserv / DayMsD));
    group(index.End2, biEnd);
}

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

void TAdvMediaPlan::BlockRepeats(int row, int day, std::vector<TRepeatEntry>& entries) const
{
    const TAdvBlock& block = Plan.Rows[static_cast<size_t>(row)].Blocks[static_cast<size_t>(day)];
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

bool TAdvMediaPlan::CheckSet(int row, int day)
{
    const TAdvRollRec* roll = Current();
    TAdvBlock* block = Block(row, day);
    if (!roll || !block || !order_)
        return false;
    Block_Content(day, row);
    const TDateTime length = RollLength(*roll);
    const TDateTime free = Block_FreeTime(*block);
    if (free + 1.0 / 86400 < length && !(Confirm & 8)) {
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

int TAdvMediaPlan::CheckClient(int row, int day, const TAdvRollRec& roll)
{
    TAdvBlock& block = *Block(row, day);
    int result = 1;
    for (const TAdvOutput& output : block.Outputs[roll.Type % AdvTypeCount]) {
        const TAdvRollRec& other = *lists_.Rolls[static_cast<size_t>(output.Roll)];
        if (!other.Client || !roll.Client || other.Client->ShortName != roll.Client->ShortName)
            continue;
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
    if (!CanSetRoll(row, day, output, type))
        return false;
    auto& list = block->Outputs[static_cast<size_t>(type)];
    const int index = GetNumberSetRoll(row, day);
    list.insert(list.begin() + index, output);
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

bool TAdvMediaPlan::CanSetRoll(int row, int day, TAdvOutput& output, int type)
{
    if (output.PlanPos == ppAny)
        return true;
    static const char* const Captions[ppCount] = {
        "Любым", "Первым", "Вторым", "Третьим", "Последним", "Перед влетом", "После вылета"};
    const auto& list = Block(row, day)->Outputs[static_cast<size_t>(type)];
    const auto held = [&](int pos) {
        return std::any_of(list.begin(), list.end(),
                           [&](const TAdvOutput& o) { return o.PlanPos == pos; });
    };
    const int old = output.PlanPos;
    int pos = old;
    while (pos != ppAny && held(pos))
        pos = pos == ppFirst ? ppSecond : (pos == ppSecond ? ppThird : ppAny);
    if (pos == old)
        return true;
    output.PlanPos = static_cast<int8_t>(pos);
    if (Confirm & 16)
        return true;
    return texts_.Dialog("PlanPosQuery", mtConfirmation, mbYesNo,
                         "В блоке %s позиция \"%s\" занята. Поставить ролик позицией \"%s\"?",
                         {BlockText(row, day, true), Captions[old], Captions[pos]}) == mrYes;
}

int TAdvMediaPlan::GetNumberSetRoll(int row, int day)
{
    const TAdvRollRec* roll = Current();
    const auto& list = Block(row, day)->Outputs[roll->Type % AdvTypeCount];
    const int length = static_cast<int>(list.size());
    int index = Position > 0 ? std::min(Position - 1, length) : length;
    if (Random)
        index = std::uniform_int_distribution<int>(0, length)(random_);
    if (CheckMode && !roll->Mode.empty()) {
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
                if (o.PlanPos != ppLast)
                    return true;
            }
            return true;
        };
        if (!passes(index)) {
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

void TAdvMediaPlan::OrderBlock(int row, int day)
{
    for (auto& list : Block(row, day)->Outputs) {
        if (list.empty())
            continue;
        std::vector<TAdvOutput> ordered;
        for (TAdvOutput& output : list)
            if (output.PlanPos < 0 || output.PlanPos >= ppCount)
                output.PlanPos = ppAny;
        for (int p = 0; p < ppCount; ++p)
            for (const TAdvOutput& output : list) {
                if (output.PlanPos != p)
                    continue;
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

uint64_t TAdvMediaPlan::Fingerprint(const std::vector<std::vector<std::string>>& rows) const
{
    // FNV-1a of each row, a separator between fields; the rows are summed, so their order in
    // the table does not matter.
    uint64_t sum = 0;
    for (const auto& row : rows) {
        uint64_t hash = 1469598103934665603ull;
        for (const std::string& field : row) {
            for (const char c : field)
                hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
            hash = (hash ^ 0x1Fu) * 1099511628211ull;
        }
        sum += hash;
    }
    return sum;
}

bool TAdvMediaPlan::StoreBlocks(const std::vector<std::pair<int, int>>& cells,
                                const std::function<void(size_t)>& beforeCommit)
{
    try {
        TRuleTable table(kAdvBlockTable);
        const TBlockRows stored =
            StoredRows(table, static_cast<int64_t>(Plan.Start), static_cast<int64_t>(Plan.End));
        std::vector<std::string> changedElsewhere;
        for (const auto& [row, day] : cells) {
            const auto found = stored.find(
                {static_cast<int64_t>(Plan.Start) + day, Plan.Rows[static_cast<size_t>(row)].Ms});
            const uint64_t now = Fingerprint(
                found == stored.end() ? std::vector<std::vector<std::string>>{} : found->second);
            if (now != Block(row, day)->Stored)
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
            LoadMonth();
            return false;
        }
        for (const auto& [row, day] : cells) {
            const int64_t date = static_cast<int64_t>(Plan.Start) + day;
            const int32_t ms = Plan.Rows[static_cast<size_t>(row)].Ms;
            for (size_t id : table.Where([&](size_t id) {
                     return table.Int(id, "FDate") == date && table.Int(id, "FTime") == ms;
                 }))
                table.Delete(id);
            std::vector<std::vector<std::string>> written;
            for (const auto& list : Block(row, day)->Outputs)
                for (size_t j = 0; j < list.size(); ++j) {
                    const TAdvOutput& output = list[j];
                    if (output.Roll < 0)
                        continue;
                    paradox::Record record = table.NewRow();
                    const std::string& name = lists_.Rolls[static_cast<size_t>(output.Roll)]->Name;
                    table.Set(record, "FDate", date);
                    table.Set(record, "FTime", int64_t{ms});
                    table.Set(record, "FName", name);
                    table.Set(record, "FNumber", static_cast<int64_t>(j + 1));
                    table.Set(record, "FOrder", int64_t{output.Order});
                    table.Set(record, "FYearOrder", int64_t{output.Year});
                    table.Set(record, "FPlanPos", int64_t{output.PlanPos});
                    table.Append(std::move(record));
                    written.push_back({name, std::to_string(j + 1), std::to_string(output.Order),
                                       std::to_string(output.Year),
                                       std::to_string(output.PlanPos)});
                }
            Block(row, day)->Stored = Fingerprint(written);
        }
        CommitTableChanges({&table}, beforeCommit ? beforeCommit : FaultBeforeCommit);
        return true;
    } catch (const std::exception& error) {
        texts_.Dialog("DamageBase", mtError, mbOKOnly, "Изменения не записаны в %s: %s",
                      {AdvTablePath(kAdvBlockTable), std::string(error.what())});
        LoadMonth();
        return false;
    }
}

bool TAdvMediaPlan::SetDeSetRun(const TSetRun& run)
{
    if (!Current() || !Block(run.Row, run.Day) || run.Step < 1)
        return false;
    clientMemory_ = 0;
    const bool remove = HasCurrent(run.Row, run.Day);
    std::vector<std::pair<int, int>> changed;
    bool skippedPast = false;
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
    const bool stored = !changed.empty() && StoreBlocks(changed);
    if (skippedPast)
        texts_.Dialog("ChangePassTime", mtWarning, mbOKOnly,
                      "Прошедшие блоки не изменяются: они пропущены");
    return stored;
}
