/*
 * Turns rows of the station tables into blocks ready for air. ComposeAdvBlock builds an
 * advertising block from a template that ReadAdvTemplate has read: GetListAds places the spots and
 * stings, LoadMinilist supplies the content of up to two minilists, then filler, a closing sting
 * and the fill-up follow. LoadMinilist can also build a whole information block. The steps share
 * the block's element list and its marks, which are element counts into that list, so whatever is
 * inserted ahead of a mark has to move it. What is left out can be reported through the context's
 * list.
 */
#include "studio/onair/AdvComposition.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/ExclusionDays.h"
#include "shared/station/MinilistElements.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/BlockFillUp.h"

namespace {

// Plan positions of a spot; 0 stands for any position. The order of the values matters: GetListAds
// takes everything below kPositionBeforeStart as lying between the stings.
constexpr int kPositionFirst = 1;
constexpr int kPositionSecond = 2;
constexpr int kPositionThird = 3;
constexpr int kPositionLast = 4;
constexpr int kPositionBeforeStart = 5;
constexpr int kPositionAfterEnd = 6;
// An end date before 1.1.2000 stands for none.
constexpr double kNoEndBefore = 36526;  // 1.1.2000
// A manual minilist (the presenter's) has no schedule.
constexpr int kManualMinilistType = 2;

// The path goes in double quotes because its separators and dots could not stand in a bare SQL
// table name.
std::string Table(int number)
{
    return "\"" + GetTablePath(number) + "\"";
}

// The float field holds the whole numbers 0 to 6 exactly, so the cast back loses nothing.
int Position(const TMediaFileRec& spot)
{
    return static_cast<int>(spot.Mix.LinerTime);
}

// Sets this mark and the ones after it to the current element count. Sections reached later
// overwrite their own marks, so a section that is skipped keeps equal marks and reads as empty.
// Marks are bytes, hence the stop at 255.
void SetMarksFrom(TAirBlock& block, int first)
{
    for (int m = first; m < 6; ++m)
        block.Marks[size_t(m)] = uint8_t(std::min<size_t>(block.Elements.size(), 255));
}

// An empty group name means nothing is wanted here and passes silently, while a named group that
// yields no file is reported if the caller keeps a list.
void AppendFromGroup(TCompositionContext& context, uint16_t kind, const std::string& group,
                     TAirBlock& block)
{
    if (group.empty())
        return;
    TMediaFileRec element;
    if (context.Groups.NextItemOfGroup(uint8_t(kind), group, element))
        block.Elements.push_back(element);
    else if (context.Dropped)
        context.Dropped->push_back("группа \"" + group + "\" не дала файла");
}

}  // namespace

bool ReadAdvTemplate(const std::string& name, TAdvTemplate& shape)
{
    // Cleared before the lookup, so a name without a row leaves the defaults (Preload 0, for one)
    // and no values of the template read before.
    shape = TAdvTemplate{};
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Table(kAdvShapeTable) + " WHERE FName = :N");
    q.ParamByName("N").SetAsString(name);
    q.Open();
    if (q.Eof())
        return false;
    shape.Name = q.FieldByName("FName").AsString();
    shape.Size = q.FieldByName("FSize").AsDateTime();
    shape.Preload = q.FieldByName("FPreload").AsDateTime();
    shape.Wait = q.FieldByName("FWaitTime").AsDateTime();
    shape.Follow = q.IntegerOr("FFollow");
    shape.Ann = q.StringOr("FAnn");
    shape.Ann2 = q.StringOr("FAnn2");
    shape.Always = q.BooleanOr("FAlways");
    shape.CommonOut = q.BooleanOr("FCommonOut");
    shape.NoFree1 = q.BooleanOr("FNoFree1");
    shape.NoFree2 = q.BooleanOr("FNoFree2");
    shape.Clear1 = q.BooleanOr("FClear1");
    shape.Clear2 = q.BooleanOr("FClear2");
    shape.ControlTime = q.BooleanOr("FControlTime");
    shape.SRegion = q.BooleanOr("FSRegion");
    shape.SkipNotRec = q.BooleanOr("FSkipNotRec");
    shape.StopAir = q.BooleanOr("FStopAir");
    shape.Shape = q.StringOr("FShape");
    shape.StartG = q.StringOr("FStartG");
    shape.EndG = q.StringOr("FEndG");
    shape.StartP = q.StringOr("FStartP");
    shape.EndP = q.StringOr("FEndP");
    shape.StartA = q.StringOr("FStartA");
    shape.EndA = q.StringOr("FEndA");
    shape.StartO = q.StringOr("FStartO");
    shape.EndO = q.StringOr("FEndO");
    shape.End2G = q.StringOr("FEnd2G");
    shape.FreeG = q.StringOr("FFreeG");
    shape.AddShape = q.StringOr("FAddShape");
    shape.FreeOrder = q.IntegerOr("FFreeOrder");
    shape.Denied = q.IntegerOr("FDenied");
    return true;
}

// With A, B, C of any position and S for second, T for third place, S goes in at index 1 and T at
// index 2: A S T B C. Without S, T still lands at 2: A B T C. With a first-place spot F as well
// the result is F S T A B C. Spots of equal position keep the order they came in.
void AdvOrderList(std::vector<TMediaFileRec>& spots)
{
    auto of = [&](int position) {
        std::vector<TMediaFileRec> list;
        for (const TMediaFileRec& s : spots)
            if (Position(s) == position)
                list.push_back(s);
        return list;
    };
    std::vector<TMediaFileRec> result;
    // Spots of any position make the base list; the placed ones are inserted into it afterwards.
    for (const TMediaFileRec& s : spots)
        if (Position(s) < kPositionFirst || Position(s) > kPositionAfterEnd)
            result.push_back(s);
    auto insertAt = [&](size_t at, const std::vector<TMediaFileRec>& list) {
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), list.begin(), list.end());
    };
    insertAt(0, of(kPositionFirst));
    // The lower bound 1 keeps a second-place spot behind one spot even when no first-place spot
    // exists; the cap at the list's size covers a list too short for that.
    size_t at = std::min<size_t>(std::max<size_t>(of(kPositionFirst).size(), 1), result.size());
    insertAt(at, of(kPositionSecond));
    at = std::min<size_t>(std::max<size_t>(at + of(kPositionSecond).size(), 2), result.size());
    insertAt(at, of(kPositionThird));
    insertAt(result.size(), of(kPositionLast));
    // Positions 6 and 5 go in last, so they end up outside the rest: GetListAds relies on the 5s
    // being an unbroken run at the front and the 6s one at the back.
    insertAt(result.size(), of(kPositionAfterEnd));
    insertAt(0, of(kPositionBeforeStart));
    spots = std::move(result);
}

// Works in two passes: the placed spots are read and sorted into one list per roll type, then the
// types are laid out in the template's order with their stings. Only the commercial type sets
// marks along the way. If it comes first, with a start sting, three spots and an end sting, the
// marks are start sting 0, after start 1, end sting 4, after end 5.
bool GetListAds(const TAdvTemplate& shape, double blockTime, TCompositionContext& context,
                TAirBlock& block, bool& commercial)
{
    block.Elements.clear();
    block.Marks.fill(0);
    commercial = false;
    std::array<std::vector<TMediaFileRec>, AdvRollTypeCount> lists;
    std::array<bool, AdvRollTypeCount> has{};
    bool kept = false;

    // An order is known by its number and year together. The table is read once here, so that the
    // loop below needs no query per spot.
    std::set<std::pair<int, int>> executed;
    {
        TQuery q;
        q.SQL.Add("SELECT FOrder, FYear, FExec FROM " + Table(kAdvOrderTable));
        q.Open();
        for (; !q.Eof(); q.Next())
            if (q.Fields(2).AsBoolean())
                executed.insert({q.Fields(0).AsInteger(), q.Fields(1).AsInteger()});
    }
    // Block time is in days: the whole part is the date and the fraction the time of day, which
    // the table keeps in separate columns.
    const double date = std::floor(blockTime);
    TQuery refs;
    refs.SQL.Add("SELECT FName, FOrder, FYearOrder, FPlanPos FROM " + Table(kAdvBlockTable) +
                 " WHERE FDate = :D AND FTime = :T ORDER BY FNumber");
    refs.ParamByName("D").SetAsDate(date);
    refs.ParamByName("T").SetAsTime(blockTime - date);
    refs.Open();
    auto drop = [&](const std::string& what) {
        if (context.Dropped)
            context.Dropped->push_back(what);
    };
    for (; !refs.Eof(); refs.Next()) {
        const std::string name = refs.Fields(0).AsString();
        const int order = refs.Fields(1).AsInteger();
        const int year = refs.Fields(2).AsInteger();
        int position = refs.Fields(3).AsInteger();
        // A position outside 0 to 6 is treated as any position, so the spot stays in the block.
        if (position < 0 || position > kPositionAfterEnd)
            position = 0;
        if (executed.count({order, year}) == 0) {
            drop("ролик \"" + name + "\": заказ " + std::to_string(order) + "/" +
                 std::to_string(year) + " не выполняется");
            continue;
        }
        TQuery roll;
        roll.SQL.Add("SELECT * FROM " + Table(kAdvRollTable) + " WHERE FName = :N");
        roll.ParamByName("N").SetAsString(name);
        roll.Open();
        if (roll.Eof()) {
            drop("ролик \"" + name + "\" отсутствует в базе роликов");
            continue;
        }
        const int type = roll.IntegerOr("FType");
        if (type < 0 || type >= AdvRollTypeCount) {
            drop("ролик \"" + name + "\": неизвестный тип " + std::to_string(type));
            continue;
        }
        TMediaFileRec spot;
        const std::string stored = roll.FieldByName("FPath").AsString();
        spot.Path = GetMediaFolderForFile(etAdvRoll, stored) + stored;
        spot.Title = name;
        const std::string client = roll.FieldByName("FClient").AsString();
        spot.Category = client;
        spot.Artist = "Ролик " + client;
        spot.Mood = roll.StringOr("FMode");
        spot.Album = std::to_string(order) + "/" + std::to_string(year);
        spot.Style = FormatDateTime("dd.mm.yyyy", date);
        spot.Sex = FormatDateTime("hh:nn:ss", blockTime - date);
        spot.Kind = etAdvRoll;
        ReadMixFromQuery(roll, spot.Mix);
        // Must follow the reading of the mix: the liner time is reused to carry the plan position
        // that AdvOrderList sorts by.
        spot.Mix.Intro = spot.Mix.Outro = spot.Mix.Abort = 0;
        spot.Mix.LinerTime = static_cast<float>(position);
        if (ExclusionDenies(roll.IntegerOr("FDenied"), context.SpecialMode)) {
            drop("ролик \"" + name + "\" запрещён в особом режиме");
            continue;
        }
        kept = true;
        // Spots placed before the start or after the end count as kept but do not call for stings,
        // nor do they make the block commercial.
        if (position < kPositionBeforeStart)
            has[size_t(type)] = true;
        lists[size_t(type)].push_back(spot);
    }

    int number = 0;
    // Spots carry a running number from 1 across the types, in the order they are laid out.
    auto place = [&](const TMediaFileRec& spot) {
        TMediaFileRec placed = spot;
        placed.Language = std::to_string(++number);
        block.Elements.push_back(placed);
    };
    const std::array<const std::string*, AdvRollTypeCount> starts{&shape.StartG, &shape.StartP,
                                                                  &shape.StartA, &shape.StartO};
    const std::array<const std::string*, AdvRollTypeCount> ends{&shape.EndG, &shape.EndP,
                                                                &shape.EndA, &shape.EndO};
    std::vector<TMediaFileRec> heldEnd;
    for (int j = 0; j < AdvRollTypeCount; ++j) {
        const int t = GetFollowType(shape.Follow, j);
        std::vector<TMediaFileRec>& list = lists[size_t(t)];
        AdvOrderList(list);
        size_t next = 0;
        for (; next < list.size() && Position(list[next]) == kPositionBeforeStart; ++next)
            place(list[next]);
        const bool commercialType = t == artCommercial;
        // The commercial type gets its stings even without spots unless the template's NoFree flag
        // is set; other types get them only with spots. When this branch is skipped, the list
        // holds nothing but positions 5 and 6, so no spot is lost.
        if (commercialType ? (!shape.NoFree1 || has[size_t(t)]) : has[size_t(t)]) {
            if (commercialType)
                SetMarksFrom(block, bmStartSting);
            AppendFromGroup(context, etBeginBlock, *starts[size_t(t)], block);
            if (commercialType)
                SetMarksFrom(block, bmAfterStart);
            for (; next < list.size() && Position(list[next]) != kPositionAfterEnd; ++next)
                place(list[next]);
        }
        if (commercialType) {
            // Fill order 0 puts the filler between the stings, in place of the missing commercial
            // spots.
            if (!has[size_t(t)] && shape.FreeOrder == 0)
                AppendFromGroup(context, etFreeBlock, shape.FreeG, block);
            SetMarksFrom(block, bmEndSting);
        }
        if (commercialType ? (!shape.NoFree2 || has[size_t(t)]) : has[size_t(t)]) {
            if (commercialType)
                SetMarksFrom(block, bmEndSting);
            TMediaFileRec sting;
            if (!ends[size_t(t)]->empty() &&
                context.Groups.NextItemOfGroup(uint8_t(etFinishBlock), *ends[size_t(t)], sting)) {
                // With a common out the commercial end sting is held back until the other types
                // are laid out, so that it closes the whole block.
                if (commercialType && shape.CommonOut)
                    heldEnd.push_back(sting);
                else
                    block.Elements.push_back(sting);
            }
            if (commercialType)
                SetMarksFrom(block, bmAfterEnd);
        }
        for (; next < list.size(); ++next)
            place(list[next]);
    }
    if (!heldEnd.empty()) {
        block.Marks[bmEndSting] = uint8_t(block.Elements.size());
        place(heldEnd.front());
        SetMarksFrom(block, bmAfterEnd);
    }
    // Keeps an end mark from falling before its start mark. The first two lines may raise marks
    // that the last two compare against, so their order matters.
    block.Marks[bmAfterEnd] = std::max(block.Marks[bmAfterEnd], block.Marks[bmAfterStart]);
    block.Marks[bmEndSting] = std::max(block.Marks[bmEndSting], block.Marks[bmStartSting]);
    block.Marks[bmBlockEnd] = std::max(block.Marks[bmBlockEnd], block.Marks[bmAfterEnd]);
    block.Marks[bmContentEnd] = std::max(block.Marks[bmContentEnd], block.Marks[bmEndSting]);
    commercial = has[artCommercial];
    return kept;
}

// Validity is judged on the day passed in, which callers set to the block's air time, so a
// minilist prepared before midnight is checked for the day it plays.
bool LoadMinilist(TMinilistRequest& request, bool contentOnly, double today,
                  TCompositionContext& context, TBlockFillUp* fill)
{
    // The block is made before the checks, so the request holds a valid, empty block when false is
    // returned.
    request.Block = NewAirBlock(abInfo, request.Name, "");
    if (request.Name.empty())
        return false;
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Table(kBlockParmTable) + " WHERE FName = :N");
    q.ParamByName("N").SetAsString(request.Name);
    q.Open();
    if (q.Eof())
        return false;
    double end = q.FieldByName("FEndDate").AsDateTime();
    if (end < kNoEndBefore)
        end = EncodeDate(2099, 12, 31);
    // The end date is the minilist's last day on air, the whole of it.
    if (std::floor(end) < std::floor(today) ||
        q.FieldByName("FStartDate").AsDateTime() > std::floor(today))
        return false;
    request.Type = q.IntegerOr("FTypeBlock");
    request.Denied = q.IntegerOr("FDenied");
    request.End2 = q.StringOr("FEnd2");
    if (request.Type >= 5 || ExclusionDenies(request.Denied, context.SpecialMode))
        return false;
    TAirBlock& block = *request.Block;
    if (!contentOnly) {
        request.Length = q.FieldByName("FSize").AsDateTime();
        request.AddShape = q.StringOr("FAddShape");
        block.Shape = q.StringOr("FShape");
        block.SendDrcp = q.BooleanOr("FSRegion");
        request.ControlTime = q.BooleanOr("FControlTime");
        block.SkipNotRecognised = q.BooleanOr("FSkipNotRec");
        block.SkipAll = q.BooleanOr("FSkipAll");
        block.StopAir = q.BooleanOr("FStopAir");
    }
    TQuery set;
    set.SQL.Add("SELECT * FROM " + Table(kSetBlockTable) + " WHERE FName = :N ORDER BY FNumber");
    set.ParamByName("N").SetAsString(request.Name);
    set.Open();
    // Elements given by schedule resolve through the minilist's schedule at the block's time,
    // read once, at the first of them.
    TMinilistRollRefs schedule;
    bool scheduleRead = false;
    auto scheduled = [&](const std::string& roll, int key, TMediaFileRec& element) {
        if (!scheduleRead) {
            scheduleRead = true;
            // A manual minilist, or a request without a block time, resolves against an empty
            // schedule.
            if (request.Type != kManualMinilistType && request.BlockTime > 0)
                ReadMinilistSchedule(request.Name, schedule, request.BlockTime);
        }
        TMinilistRollRef ref{roll, key};
        return ResolveMinilistElementItem(ref, schedule, element);
    };
    for (; !set.Eof(); set.Next()) {
        if (ExclusionDenies(set.IntegerOr("FDenied"), context.SpecialMode))
            continue;
        const std::string roll = set.FieldByName("FRoll").AsString();
        const int key = set.IntegerOr("FKey");
        // The low six bits of the key are the element's kind and the range tells how the roll is
        // found. Keys 6, 70 and 134 all give kind 6: 6 loads the element named, 70 takes the next
        // item of a group, 134 goes through the schedule.
        const uint16_t kind = uint16_t(key & 63);
        TMediaFileRec element;
        bool found = false;
        // A command element has no table of its own: the roll is the command's key.
        if (kind == etCommand)
            found = MakeCommandItem(roll, element);
        else if (key < 64)
            found = LoadElementByName(roll, kind, element);
        else if (key < 128)
            found = context.Groups.NextItemOfGroup(uint8_t(key), roll, element);
        else
            found = scheduled(roll, key, element);
        if (found)
            block.Elements.push_back(element);
        else if (context.Dropped)
            context.Dropped->push_back("минилист \"" + request.Name + "\": элемент \"" + roll +
                                       "\" не найден");
        // Taken after the element went in: a start sting that comes first gives a count of 1, so
        // its marks are 0 and 1. If a kind of sting occurs twice, the later one sets the marks.
        const uint8_t count = uint8_t(std::min<size_t>(block.Elements.size(), 255));
        if (kind == etBeginBlock) {
            block.Marks[bmAfterStart] = count;
            block.Marks[bmStartSting] = uint8_t(count > 0 ? count - 1 : 0);
        } else if (kind == etFinishBlock) {
            block.Marks[bmAfterEnd] = count;
            block.Marks[bmEndSting] = uint8_t(count > 0 ? count - 1 : 0);
        }
    }
    // Set before the second end sting and the additions are appended, so those lie past the
    // content end.
    block.Marks[bmContentEnd] = block.Marks[bmBlockEnd] =
        uint8_t(std::min<size_t>(block.Elements.size(), 255));
    if (!contentOnly && fill) {
        if (!request.End2.empty())
            AppendFromGroup(context, etFinishBlock, request.End2, block);
        fill->PrepareBlockAdditions(block, request.AddShape, 0);
        // Days to milliseconds: 1/480 of a day is three minutes, 180000. Rounding matters because
        // most day fractions are not exact in binary and cutting off could lose a millisecond.
        block.TargetLength = int32_t(std::llround(request.Length * 86400000.0));
        fill->FillBlockWithAdditions(block, false, 0, true);
    }
    return true;
}

// The order of steps decides where things land: spots first, then minilists at the head and tail,
// then filler and second end sting, with the fill-up last since it works on the finished list.
void ComposeAdvBlock(const TAdvTemplate& shape, double blockTime, TCompositionContext& context,
                     TBlockFillUp& fill, TAirBlock& block, bool& commercial)
{
    block = TAirBlock{};
    block.Kind = abAdvert;
    const bool kept = GetListAds(shape, blockTime, context, block, commercial);
    if (!kept && !shape.Always) {
        // Without a spot the block stays empty: its stings and filler alone never reach air.
        block.Elements.clear();
        block.Marks.fill(0);
        return;
    }
    auto minilist = [&](const std::string& name, bool clear, bool atHead) {
        if (name.empty())
            return;
        TMinilistRequest request;
        request.Name = name;
        request.BlockTime = blockTime;
        if (!LoadMinilist(request, true, blockTime, context, nullptr))
            return;
        const std::vector<TMediaFileRec>& add = request.Block->Elements;
        // Here `clear` means that the minilist must fit. Lengths are in seconds: in a three-minute
        // template (180) a block of 150 refuses a minilist of 40 but takes one of 25. The second
        // minilist is measured with the first already in the block.
        if (clear &&
            (BlockLength(&block) + BlockLength(request.Block.get())) > shape.Size * 86400) {
            if (context.Dropped)
                context.Dropped->push_back("минилист \"" + name + "\" не помещается в блок");
            return;
        }
        if (atHead) {
            block.Elements.insert(block.Elements.begin(), add.begin(), add.end());
            // Two elements put at the head turn marks 0, 1, 4, 5 into 2, 3, 6, 7. Content end and
            // block end are set afresh below.
            for (int m = bmStartSting; m <= bmAfterEnd; ++m)
                block.Marks[size_t(m)] =
                    uint8_t(std::min<size_t>(block.Marks[size_t(m)] + add.size(), 255));
        } else {
            block.Elements.insert(block.Elements.end(), add.begin(), add.end());
        }
    };
    minilist(shape.Ann, shape.Clear1, true);
    minilist(shape.Ann2, shape.Clear2, false);
    // Fill order 1 puts the filler after the minilists but still inside the content; a higher
    // order puts it past the content end mark, before the second end sting.
    if (!commercial && shape.FreeOrder == 1)
        AppendFromGroup(context, etFreeBlock, shape.FreeG, block);
    SetCommandLengths(&block);
    block.Marks[bmContentEnd] = block.Marks[bmBlockEnd] =
        uint8_t(std::min<size_t>(block.Elements.size(), 255));
    if (!commercial && shape.FreeOrder > 1)
        AppendFromGroup(context, etFreeBlock, shape.FreeG, block);
    AppendFromGroup(context, etFinishBlock, shape.End2G, block);
    block.Name = FormatDateTime("hh:nn dd.mm.yy", blockTime);
    block.SecondName = "Рекламный блок";
    fill.PrepareBlockAdditions(block, shape.AddShape, blockTime);
    block.TargetLength = int32_t(std::llround(shape.Size * 86400000.0));
    fill.FillBlockWithAdditions(block, false, 0, true);
}
