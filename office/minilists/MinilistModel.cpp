/*
 * Holds the rules the minilist windows share: which types count as weekly, what a change of type
 * keeps, how types and keys read on screen, and what is deleted with a list. A list is known by
 * its name across the tables, and its type decides where its placements lie: in rows of their own,
 * or as references in the advertising block templates. Both deletions hold the tables they touch
 * and then run one statement after another.
 */
#include "office/minilists/MinilistModel.h"

#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

// Runs one statement whose only parameter is the minilist's name.
void ExecForName(const std::string& sql, const std::string& name)
{
    // The name is bound as a parameter, so quotes inside it cannot break the statement.
    TQuery q;
    q.SQL.Add(sql);
    q.ParamByName("name").SetAsString(name);
    q.ExecSQL();
}

}  // namespace

const std::array<std::string_view, 5> MinilistTypeTexts = {
    "Еженедельные, выходят независимо от типа вещания",
    "Еженедельные, при ретрансляции пропускаются",
    "Ручные листы. Отображаются в Студии.",
    "Листы промо, заставок, и авторских программ",
    "Листы, присоединенные к рекламным блокам",
};

// The position is the bit in FDenied: the second entry is bit 1, value 2.
const std::array<TSpecialMode, 6> SpecialModes = {{
    {"Обычный", 0xFFFFFF},
    {"Траур", 0x404040},
    {"День памяти", 0x333399},
    {"Региональный", 0x008000},
    {"Праздник", 0x0000FF},
    {"Религия", 0x3399CC},
}};

bool IsWeeklyMinilist(int type)
{
    return type == mtRegular || type == mtBroadcast || type == mtLiner;
}

bool TypeChangeKeepsPlacements(int oldType, int newType)
{
    // The liner type is left out here, so changing it to another weekly type does not keep
    // placements. A manual list has none to lose: 0 to 1 and 2 to 3 keep, 0 to 3 does not.
    const bool bothWeekly = (oldType == mtRegular || oldType == mtBroadcast) &&
                            (newType == mtRegular || newType == mtBroadcast);
    return oldType == newType || bothWeekly || oldType == mtManual;
}

std::string MinilistTypeCaption(int type, bool withLiner, std::string_view unknown)
{
    static constexpr std::string_view kCaptions[] = {"Регулярный", "Вещание",   "Ручной",
                                                     "Анонс",      "Рекламный", "Лайнеровый"};
    // The bound also guards the array index; type 5 without withLiner gives the unknown text.
    if (type >= 0 && type <= (withLiner ? 5 : 4))
        return std::string(kCaptions[type]);
    return std::string(unknown);
}

std::string ElementTypeCaption(int type)
{
    switch (type) {
        case etInfoRoll:
            return "Инфо";
        case etJingle:
            return "Джингл";
        case etUnderlay:
            return "Подложка";
        case etCommand:
            return "Команда";
        case etAdvRoll:
            return "Клиент";
        case etBeginBlock:
            return "Влет";
        case etFinishBlock:
            return "Вылет";
        case etMusic:
        case etBaseMusic:
            return "Песня";
        default:
            return "???";
    }
}

std::string ElementModeCaption(int key)
{
    static constexpr std::string_view kModes[] = {"Строго", "Случайно", "Расписание", "???"};
    // The mode is two bits, so the index stays within the four texts: key 130 has mode 2, the
    // schedule.
    return std::string(kModes[KeyMode(key)]);
}

TDateTime MinilistActiveFrom(double stored)
{
    return stored < 1 ? EncodeDate(2001, 1, 1) : stored;
}

TDateTime MinilistActiveTo(double stored, double unsetBelow)
{
    // With the default threshold 36499 counts as unset, while 36500 is kept as a real end.
    return stored < unsetBelow ? kNeverEnds : stored;
}

std::string BlockParmTable()
{
    return GetTablePath(kBlockParmTable);
}
std::string SetBlockTable()
{
    return GetTablePath(kSetBlockTable);
}
std::string BlocksTable()
{
    return GetTablePath(kBlocksTable);
}
std::string BlocksTimeTable()
{
    return GetTablePath(kBlocksTimeTable);
}
std::string BlockShedTable()
{
    return GetTablePath(kBlockShedTable);
}
std::string AdvShapeTable()
{
    return GetTablePath(kAdvShapeTable);
}

std::string PlacementTable(int type)
{
    return type == mtAdvert ? AdvShapeTable() : BlocksTable();
}

// A template may name the list in either field or in both, so each is cleared by its own statement
// and the template rows stay. It holds no tables itself; the two callers here do.
void ClearAdvShapeReferences(const std::string& name)
{
    ExecForName("UPDATE " + Quoted(AdvShapeTable()) + " SET FAnn = \"\" WHERE FAnn = :name", name);
    ExecForName("UPDATE " + Quoted(AdvShapeTable()) + " SET FAnn2 = \"\" WHERE FAnn2 = :name",
                name);
}

void DeleteMinilist(const std::string& name)
{
    // A list without a parameter row is treated as regular, so leftover rows under its name are
    // still deleted.
    int type = mtRegular;
    {
        // The type is read before its row is deleted below, and the inner scope ends the query
        // before the tables are held.
        TQuery q;
        q.SQL.Add("SELECT FTypeBlock FROM " + Quoted(BlockParmTable()) + " WHERE FName = :name");
        q.ParamByName("name").SetAsString(name);
        q.Open();
        if (!q.Eof())
            type = q.FieldByName("FTypeBlock").AsInteger();
    }
    // The list goes from every table or from none.
    const THeldTables held(
        {BlockShedTable(), SetBlockTable(), BlockParmTable(), PlacementTable(type)});
    ExecForName("DELETE FROM " + Quoted(BlockShedTable()) + " WHERE FName = :name", name);
    ExecForName("DELETE FROM " + Quoted(SetBlockTable()) + " WHERE FName = :name", name);
    ExecForName("DELETE FROM " + Quoted(BlockParmTable()) + " WHERE FName = :name", name);
    // Templates outlive the list, so an advertising list is only unnamed in them.
    if (type == mtAdvert)
        ClearAdvShapeReferences(name);
    else
        ExecForName("DELETE FROM " + Quoted(BlocksTable()) + " WHERE FName = :name", name);
}

// The old type is passed in because it tells where the existing placements lie. The parameter row
// is not touched, so storing the new type is left to the caller.
void DeletePlacementsForTypeChange(const std::string& name, int oldType)
{
    const THeldTables held({BlockShedTable(), PlacementTable(oldType)});
    ExecForName("DELETE FROM " + Quoted(BlockShedTable()) + " WHERE FName = :name", name);
    if (oldType == mtAdvert)
        ClearAdvShapeReferences(name);
    else
        ExecForName("DELETE FROM " + Quoted(BlocksTable()) + " WHERE FName = :name", name);
}
