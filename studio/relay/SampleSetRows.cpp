/*
 * Fills a sample set from the database. The set's shape name, or the clock name when that is
 * empty, selects the assignment rows, which are joined to their samples, filtered, brought into
 * range and added in order of sample name. Nothing here empties the set first, so earlier samples
 * are the caller's concern.
 */
#include "studio/relay/SampleSetRows.h"

#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

#include <cmath>

namespace {

// Shape sets are keyed 1, clock sets 0.
constexpr int kShapeSet = 1;
constexpr int kClockSet = 0;

}  // namespace

void Load_Samples(TSamples& set, const std::string& clockName, const std::string& samplesFolder)
{
    const bool shape = !set.ShapeName().empty();
    const std::string name = shape ? set.ShapeName() : clockName;
    std::string folder = samplesFolder;
    // FPath is appended as it stands, so it has to bring its own leading separator.
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();

    TQuery query;
    // The join needs name and type to agree: an assignment whose sample exists under another type
    // yields no row.
    query.SQL.Add(
        "SELECT S.FSKey, S.FType, P.FName, P.FPath, P.FFide, P.FMethod, P.FEnableAdv, P.FDelay "
        "FROM " +
        Quoted(kSetSamplTable) + " S, " + Quoted(kSamplesTable) +
        " P WHERE S.FName = P.FName AND S.FType = P.FType AND S.FNameBrd = :name ORDER BY P.FName");
    query.ParamByName("name").SetAsString(name);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        // A clock and a shape may bear the same name; the key tells their rows apart.
        if (query.FieldByName("FSKey").AsInteger() != (shape ? kShapeSet : kClockSet))
            continue;
        const int type = query.FieldByName("FType").AsInteger();
        if (type < stBlockStart || type > stReduction)
            continue;
        TSampleDef definition;
        definition.Type = type;
        definition.Name = CharLeft(query.FieldByName("FName").AsString(), 64);
        definition.Path =
            CharLeft(AnsiUpperCase(folder + query.FieldByName("FPath").AsString()), 255);
        const int method = query.FieldByName("FMethod").AsInteger();
        definition.View = static_cast<uint8_t>(method >= 0 && method <= cvRight ? method : cvMid);
        definition.Fide = query.FieldByName("FFide").AsInteger();
        const double delay = query.FieldByName("FDelay").AsFloat();
        // Seconds become whole milliseconds, cut and not rounded: 0.0015 gives 1. Negative or
        // non-finite delays become 0.
        definition.DelayMs =
            std::isfinite(delay) && delay > 0 ? static_cast<int64_t>(std::trunc(delay * 1000)) : 0;
        definition.AdvOnly = query.FieldByName("FEnableAdv").AsBoolean();
        set.Add(definition);
    }
}
