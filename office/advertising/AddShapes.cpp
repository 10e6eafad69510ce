/*
 * Loads, checks, cleans and stores fill-up templates, and supplies the source names an editor can
 * offer for them. Three tables pair column names with record fields, and both loading and saving
 * walk them, so the two directions cover the same columns. Saving writes a template as given, so
 * the caller normalizes it and checks it for problems first. Likewise, deletion does not look for
 * users itself; the caller asks for them beforehand.
 */
#include "office/advertising/AddShapes.h"

#include <algorithm>

#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/station/StationTables.h"

// Indexed by the place number 0 to 5, in step with the colours below; AddShapeProblem refuses
// places outside that range.
const char* const AddPositionNames[6] = {"После добивки", "Перед добивкой", "После вылета",
                                         "Перед вылетом", "После влета",    "Перед влетом"};
const int32_t AddPositionColors[6] = {0x800000, 0xFF0000, 0xFFA500, 0xFFD700, 0x008000, 0x00FF00};

namespace {

// One integer column, its field and the range a stored value must fit. The range only guards
// reading; the tighter limits for editing are in AddShapeProblem.
struct TIntColumn {
    const char* column;
    int TAddShapeRec::*value;
    int64_t low;
    int64_t high;
    int fallBack;  // used when the stored value is out of range
};
// A stored FMainT of 300 exceeds 127 and is read as 1, while an FMixSec of 400 passes here and is
// refused only by AddShapeProblem.
const TIntColumn IntColumns[] = {
    {"FMainT", &TAddShapeRec::FMainT, -128, 127, 1},
    {"FMixSec", &TAddShapeRec::FMixSec, 0, 65535, 0},
    {"FMixT", &TAddShapeRec::FMixT, -128, 127, 0},
    {"FShiftT", &TAddShapeRec::FShiftT, -128, 127, 0},
    {"FShiftIn", &TAddShapeRec::FShiftIn, 0, 255, 0},
    {"FOverTime", &TAddShapeRec::FOverTime, 0, 65535, 0},
    {"FPrecision", &TAddShapeRec::FPrecision, 0, 255, 10},
    {"FProtectElm", &TAddShapeRec::FProtectElm, 0, 255, 0},
    {"FProtectArt", &TAddShapeRec::FProtectArt, 0, 255, 0},
    {"FInterT", &TAddShapeRec::FInterT, -128, 127, 0},
    {"FPromoT", &TAddShapeRec::FPromoT, -128, 127, 0},
    {"FPromoIn", &TAddShapeRec::FPromoIn, 0, 255, 0},
};
struct TTextColumn {
    const char* column;
    std::string TAddShapeRec::*text;
};
const TTextColumn TextColumns[] = {
    {"FName", &TAddShapeRec::FName},     {"FMainC", &TAddShapeRec::FMainC},
    {"FMixC", &TAddShapeRec::FMixC},     {"FShiftC", &TAddShapeRec::FShiftC},
    {"FInterC", &TAddShapeRec::FInterC}, {"FPromoC", &TAddShapeRec::FPromoC},
};
struct TFlagColumn {
    const char* column;
    bool TAddShapeRec::*flag;
};
const TFlagColumn FlagColumns[] = {
    {"FShiftPr", &TAddShapeRec::FShiftPr},
    {"FFidelity", &TAddShapeRec::FFidelity},
    {"FSort", &TAddShapeRec::FSort},
    {"FIgnMxIn", &TAddShapeRec::FIgnMxIn},
};

// The second argument says whether the source may be absent; main and mix fill-ups must have one.
bool ValidKind(int kind, bool none)
{
    return kind == AddSourceGroup || kind == AddSourceSong || (none && kind == AddSourceNone);
}

}  // namespace

// Tolerates tables that lack some columns: a missing text reads as empty, a missing number as its
// fall-back and a missing flag as false.
std::vector<TAddShapeRec> LoadAddShapes()
{
    TRuleTable table(kAdvAddShapeTable);
    std::vector<TAddShapeRec> list;
    for (size_t id = 0; id < table.Count(); ++id) {
        TAddShapeRec shape;
        for (const TTextColumn& c : TextColumns)
            shape.*c.text =
                table.OptionalField(c.column) < 0 ? std::string() : table.Text(id, c.column);
        for (const TIntColumn& c : IntColumns) {
            const int64_t value =
                table.OptionalField(c.column) < 0 ? c.fallBack : table.Int(id, c.column);
            // Checked in 64 bits before narrowing to int, so a huge stored value cannot wrap round
            // into the valid range.
            shape.*c.value = value < c.low || value > c.high ? c.fallBack : static_cast<int>(value);
        }
        for (const TFlagColumn& c : FlagColumns)
            shape.*c.flag = table.OptionalField(c.column) >= 0 && table.Int(id, c.column) != 0;
        // Runs after the range check, which lets 0 to 255 through: a stored 0 becomes 1 and 25
        // becomes 20, while 300 has already fallen back to 10.
        shape.FPrecision = std::clamp(shape.FPrecision, 1, 20);
        list.push_back(std::move(shape));
    }
    // Compared by CP1251 rules rather than by bytes; rows whose names compare equal keep their
    // table order.
    std::stable_sort(list.begin(), list.end(), [](const TAddShapeRec& a, const TAddShapeRec& b) {
        return CompareCp1251(a.FName, b.FName) < 0;
    });
    return list;
}

// The entry for any source comes first in either list. A kind other than the fill-up group takes
// the category path, AddSourceNone included.
std::vector<std::string> AddSources(int kind)
{
    std::vector<std::string> list{AnySource};
    if (kind == AddSourceGroup) {
        for (std::string& group : DistinctValues(kAdvAddsTable, "FGroup"))
            list.push_back(std::move(group));
        return list;
    }
    TQuery q;
    q.SQL.Add("SELECT FName, FType FROM " + AdvTable(kUseStyleTable) + " ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // Only styles of types 0 and 11 are offered; the others are read and passed over.
        const int type = q.Fields(1).AsInteger();
        if (type == 0 || type == 11)
            list.push_back(q.Fields(0).AsString());
    }
    return list;
}

TAddShapeRec NewAddShape(const std::string& name)
{
    TAddShapeRec shape;
    shape.FName = name;
    return shape;
}

// Clears whatever another setting has made meaningless, so templates that behave alike also
// compare equal. Running it twice changes nothing more.
void NormalizeAddShape(TAddShapeRec& shape)
{
    // The artist ban applies only when the main fill-ups are songs.
    if (shape.FMainT != AddSourceSong)
        shape.FProtectArt = 0;
    if (shape.FMixSec == 0) {
        shape.FMixT = 0;
        shape.FMixC.clear();
    }
    if (shape.FInterT == AddSourceNone)
        shape.FInterC.clear();
    if (shape.FPromoT == AddSourceNone)
        shape.FPromoC.clear();
    if (shape.FShiftT == AddSourceNone) {
        shape.FShiftC.clear();
        shape.FFidelity = false;
        shape.FShiftIn = 0;
    }
    // Which of the two goes first matters only when the aligning fill-up and the additional
    // element both exist and share a place: places 1 and 2 clear the flag, 2 and 2 keep it.
    if (shape.FShiftT == AddSourceNone || shape.FPromoT == AddSourceNone ||
        shape.FShiftIn != shape.FPromoIn)
        shape.FShiftPr = false;
    shape.FPrecision = std::clamp(shape.FPrecision, 1, 20);
}

// Returns the first problem found, so a template with several faults shows them one at a time as
// they are corrected. It changes nothing itself.
std::string AddShapeProblem(const TAddShapeRec& shape)
{
    // A name made only of blanks counts as missing.
    if (Trim(shape.FName).empty())
        return "Не указан редактируемый шаблон!";
    if (CharCount(shape.FName) > AddShapeNameLength)
        return Format("Название шаблона длиннее %d знаков", {static_cast<int>(AddShapeNameLength)});
    if (!ValidKind(shape.FMainT, false) || !ValidKind(shape.FMixT, false) ||
        !ValidKind(shape.FInterT, true) || !ValidKind(shape.FPromoT, true) ||
        !ValidKind(shape.FShiftT, true))
        return "Неверный вид источника добивки";
    if (shape.FShiftIn < 0 || shape.FShiftIn > 5 || shape.FPromoIn < 0 || shape.FPromoIn > 5)
        return "Неверное место шифта или дополнительного элемента";
    if (shape.FProtectElm < 0 || shape.FProtectElm > 24 || shape.FProtectArt < 0 ||
        shape.FProtectArt > 24)
        return "Запрет повтора: от 0 до 24 часов";
    if (shape.FMixSec < 0 || shape.FMixSec > 300)
        return "Время выбора миксов: от 0 до 300 секунд";
    if (shape.FOverTime < 0 || shape.FOverTime > 300)
        return "Переполнение: от 0 до 300 секунд";
    return "";
}

// Starts from the existing row when there is one, so columns not listed in the tables above keep
// their values. The name is written too: saving "ВЕЧЕР" over "Вечер" changes the spelling instead
// of adding a row.
void WriteAddShape(const TAddShapeRec& shape)
{
    TRuleTable table(kAdvAddShapeTable);
    const std::vector<size_t> ids =
        table.Where([&](size_t id) { return SameText(table.Text(id, "FName"), shape.FName); });
    paradox::Record row = ids.empty() ? table.NewRow() : table.Row(ids.front());
    for (const TTextColumn& c : TextColumns)
        table.Set(row, c.column, shape.*c.text);
    for (const TIntColumn& c : IntColumns)
        table.Set(row, c.column, int64_t{shape.*c.value});
    for (const TFlagColumn& c : FlagColumns)
        table.SetBool(row, c.column, shape.*c.flag);
    if (ids.empty())
        table.Append(std::move(row));
    else
        table.Update(ids.front(), std::move(row));
    // The edits are handed over in one commit at the end, once the row is complete.
    CommitTableChanges({&table});
}

// Looks through block templates first, then minilists, and names only the first user found; others
// may remain after that one is changed.
std::string AddShapeUse(const std::string& name)
{
    TRuleTable shapes(kAdvShapeTable);
    for (size_t id = 0; id < shapes.Count(); ++id)
        if (shapes.Text(id, "FAddShape") == name)
            return "Шаблон используется в шаблоне рекламы \"" + shapes.Text(id, "FName") + "\"";
    TRuleTable minilists(kBlockParmTable);
    for (size_t id = 0; id < minilists.Count(); ++id)
        if (minilists.Text(id, "FAddShape") == name)
            return "Шаблон используется в минилисте " + minilists.Text(id, "FName");
    return "";
}

void DeleteAddShape(const std::string& name)
{
    TRuleTable table(kAdvAddShapeTable);
    // The matching ids are gathered in full before the first deletion, so the search never runs
    // over a table that is being changed.
    for (size_t id : table.Where([&](size_t id) { return table.Text(id, "FName") == name; }))
        table.Delete(id);
    CommitTableChanges({&table});
}

// An empty name with a real kind means any source, while kind none hides even a name that is still
// filled in.
std::string AddSourceText(int kind, const std::string& name)
{
    if (kind == AddSourceNone)
        return "";
    return name.empty() ? AnySource : name;
}
