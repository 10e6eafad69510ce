/*
 * Moves block templates between the AdvShape table and TAdvShapeRec and holds the rules a template
 * must meet. The column tables below pair a column with a record member, and ReadShape and
 * SetShape both walk them, so a pair added there is loaded as well as stored; the remaining fields
 * are named by hand in both functions and must be kept in step. LoadAdvShapes sorts the list with
 * NameLess, and the binary search in FindAdvShape depends on that order. WriteAdvShape runs
 * neither ApplyShapeRules nor AdvShapeProblem, so its caller applies them first.
 */
#include "office/advertising/AdvShapes.h"

#include <algorithm>

#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/StationTables.h"

namespace {

// The index here is also the index into FStart and FEnd, so changing the order in one place only
// would give a spot type the stings of another.
const char* const StartColumns[4] = {"FStartG", "FStartP", "FStartA", "FStartO"};
const char* const EndColumns[4] = {"FEndG", "FEndP", "FEndA", "FEndO"};

struct TFlagColumn {
    const char* column;
    bool TAdvShapeRec::*flag;
};
const TFlagColumn FlagColumns[] = {
    {"FAlways", &TAdvShapeRec::FAlways},   {"FNoFree1", &TAdvShapeRec::FNoFree1},
    {"FNoFree2", &TAdvShapeRec::FNoFree2}, {"FClear1", &TAdvShapeRec::FClear1},
    {"FClear2", &TAdvShapeRec::FClear2},   {"FControlTime", &TAdvShapeRec::FControlTime},
    {"FSRegion", &TAdvShapeRec::FSRegion}, {"FSkipNotRec", &TAdvShapeRec::FSkipNotRec},
    {"FStopAir", &TAdvShapeRec::FStopAir}, {"FCommonOut", &TAdvShapeRec::FCommonOut},
};

struct TTextColumn {
    const char* column;
    std::string TAdvShapeRec::*text;
};
const TTextColumn TextColumns[] = {
    {"FName", &TAdvShapeRec::FName},         {"FAnn", &TAdvShapeRec::FAnn},
    {"FAnn2", &TAdvShapeRec::FAnn2},         {"FShape", &TAdvShapeRec::FShape},
    {"FEnd2G", &TAdvShapeRec::FEnd2G},       {"FFreeG", &TAdvShapeRec::FFreeG},
    {"FAddShape", &TAdvShapeRec::FAddShape},
};

// AdvShapeProblem walks this table too, so a time added here is also checked against 0 and
// AdvShapeMaxTime.
struct TTimeColumn {
    const char* column;
    int32_t TAdvShapeRec::*ms;
};
const TTimeColumn TimeColumns[] = {
    {"FPreload", &TAdvShapeRec::FPreload},
    {"FSize", &TAdvShapeRec::FSize},
    {"FWaitTime", &TAdvShapeRec::FWaitTime},
    {"FAddReserv", &TAdvShapeRec::FAddReserv},
};

// Clamps before narrowing, because a bare cast would wrap: 256 would turn into 0 and -1 into 255,
// while here they become 255 and 0.
uint8_t SmallValue(int64_t value, int64_t limit)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, limit));
}

TAdvShapeRec ReadShape(const TRuleTable& table, size_t id)
{
    TAdvShapeRec shape;
    for (const TTextColumn& c : TextColumns)
        shape.*c.text = table.Text(id, c.column);
    for (const TTimeColumn& c : TimeColumns)
        shape.*c.ms = static_cast<int32_t>(table.Int(id, c.column));
    for (const TFlagColumn& c : FlagColumns)
        shape.*c.flag = table.Int(id, c.column) != 0;
    for (int t = 0; t < 4; ++t) {
        shape.FStart[static_cast<size_t>(t)] = table.Text(id, StartColumns[t]);
        shape.FEnd[static_cast<size_t>(t)] = table.Text(id, EndColumns[t]);
    }
    // An oversized value in the table stays recognisable as bad: FFreeOrder 256 is read as 255,
    // which AdvShapeProblem refuses, where a wrapped 0 would pass.
    shape.FFollow = SmallValue(table.Int(id, "FFollow"), 255);
    shape.FFreeOrder = SmallValue(table.Int(id, "FFreeOrder"), 255);
    shape.FDenied = SmallValue(table.Int(id, "FDenied"), 255);
    return shape;
}

// Touches just the columns named here, so whatever else the row passed in already holds is kept.
void SetShape(const TRuleTable& table, paradox::Record& row, const TAdvShapeRec& shape)
{
    for (const TTextColumn& c : TextColumns)
        table.Set(row, c.column, shape.*c.text);
    for (const TTimeColumn& c : TimeColumns)
        table.Set(row, c.column, int64_t{shape.*c.ms});
    for (const TFlagColumn& c : FlagColumns)
        table.SetBool(row, c.column, shape.*c.flag);
    for (int t = 0; t < 4; ++t) {
        table.Set(row, StartColumns[t], shape.FStart[static_cast<size_t>(t)]);
        table.Set(row, EndColumns[t], shape.FEnd[static_cast<size_t>(t)]);
    }
    table.Set(row, "FFollow", int64_t{shape.FFollow});
    table.Set(row, "FFreeOrder", int64_t{shape.FFreeOrder});
    table.Set(row, "FDenied", int64_t{shape.FDenied});
}

bool NameLess(const TAdvShapeRec& a, const TAdvShapeRec& b)
{
    return AnsiCompareText(a.FName, b.FName) < 0;
}

}  // namespace

void LoadAdvShapes(TAdvShapeList& list)
{
    list.clear();
    TRuleTable table(kAdvShapeTable);
    list.reserve(table.Count());
    for (size_t id = 0; id < table.Count(); ++id)
        list.push_back(ReadShape(table, id));
    // The stable sort leaves names that differ only in letter case in table order, so FindAdvShape
    // returns the earliest such row.
    std::stable_sort(list.begin(), list.end(), NameLess);
}

int FindAdvShape(const TAdvShapeList& list, const std::string& name)
{
    if (name.empty())
        return -1;
    // NameLess looks at FName alone, so the other fields of the key can keep their defaults.
    TAdvShapeRec key;
    key.FName = name;
    const auto found = std::lower_bound(list.begin(), list.end(), key, NameLess);
    // lower_bound gives the first name not less than the key, which may be a different name, hence
    // the second comparison.
    if (found == list.end() || AnsiCompareText(found->FName, name) != 0)
        return -1;
    return static_cast<int>(found - list.begin());
}

TAdvShapeRec NewAdvShape(const std::string& name)
{
    TAdvShapeRec shape;
    shape.FName = name;
    shape.FPreload = 2 * 60 * 1000;
    shape.FSize = 3 * 60 * 1000;
    shape.FWaitTime = 5 * 60 * 1000;
    return shape;
}

// The checks run in order and the first failure decides the message. The last one relies on the
// earlier ones: by then both FSize and FAddReserv are known to be in range.
std::string AdvShapeProblem(const TAdvShapeRec& shape)
{
    if (Trim(shape.FName).empty())
        return "Нет названия шаблона рекламного блока!";
    if (CharCount(shape.FName) > AdvShapeNameLength)
        return Format("Название шаблона длиннее %d знаков", {static_cast<int>(AdvShapeNameLength)});
    // Both ends are allowed: 1800000 ms passes and 1801000 does not. A zero FSize gets through
    // here and is caught by its own check below.
    for (const TTimeColumn& c : TimeColumns)
        if (shape.*c.ms < 0 || shape.*c.ms > AdvShapeMaxTime)
            return "Время шаблона должно быть от 00:00 до 30:00";
    if (shape.FFollow >= AdvFollowCount)
        return "Неверная последовательность типов в блоке";
    if (shape.FFreeOrder > 2)
        return "Неверное место пустышки блока";
    if (shape.FSize <= 0)
        return "Длина блока должна быть больше 00:00: в блок не войдет ни один ролик";
    // With FSize 180000, a reserve of 179000 passes and one of 180000 is refused.
    if (shape.FAddReserv >= shape.FSize)
        return "Резерв добивки (" + ShapeTimeText(shape.FAddReserv) + ") не меньше длины блока (" +
               ShapeTimeText(shape.FSize) + "): роликам не остается времени";
    return "";
}

// Edits the record in place; a flag cleared here does not come back when its condition is met
// again later.
void ApplyShapeRules(TAdvShapeRec& shape)
{
    if (!shape.FAlways)
        shape.FNoFree1 = shape.FNoFree2 = false;
    if (shape.FAnn.empty())
        shape.FClear1 = false;
    if (shape.FAnn2.empty())
        shape.FClear2 = false;
}

// The name is the key and is compared exactly, unlike in FindAdvShape. A template whose FName was
// changed is therefore appended as a new row, and the row under the old name stays until
// DeleteAdvShape removes it.
void WriteAdvShape(const TAdvShapeRec& shape)
{
    // An empty name stores nothing and raises no error.
    if (shape.FName.empty())
        return;
    TRuleTable table(kAdvShapeTable);
    const std::vector<size_t> ids =
        table.Where([&](size_t id) { return table.Text(id, "FName") == shape.FName; });
    // Starting from the stored row keeps the values of columns that SetShape does not set.
    paradox::Record row = ids.empty() ? table.NewRow() : table.Row(ids.front());
    SetShape(table, row, shape);
    if (ids.empty())
        table.Append(std::move(row));
    else
        table.Update(ids.front(), std::move(row));
    CommitTableChanges({&table});
}

std::string AdvShapeUse(const std::string& name)
{
    TRuleTable net(kAdvNetTable);
    for (size_t id = 0; id < net.Count(); ++id) {
        if (net.Text(id, "FAdvShape") != name)
            continue;
        // FTime is read as milliseconds of the day: 32700000 / 3600000 gives 9, and 32700000 /
        // 60000 = 545, whose remainder by 60 is 5, so the text ends in 09:05.
        const int64_t ms = net.Int(id, "FTime");
        return "Удалить шаблон нельзя: он используется в " +
               DayName(static_cast<int>(net.Int(id, "FDayOfWeek"))) + " " +
               Format("%2.2d:%2.2d",
                      {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60)});
    }
    return "";
}

// Does not ask AdvShapeUse; a caller that must keep templates in use asks it beforehand. If
// several rows share the name, one call removes the first of them.
bool DeleteAdvShape(const std::string& name)
{
    TRuleTable table(kAdvShapeTable);
    const std::vector<size_t> ids =
        table.Where([&](size_t id) { return table.Text(id, "FName") == name; });
    if (ids.empty())
        return false;
    table.Delete(ids.front());
    CommitTableChanges({&table});
    return true;
}

// Part seconds are cut off, not rounded: 30250 ms gives 00:30, and 1800000 ms gives 30:00.
std::string ShapeTimeText(int32_t ms)
{
    const int seconds = ms / 1000;
    return Format("%2.2d:%2.2d", {seconds / 60, seconds % 60});
}
