/*
 * Estimates how heavily a day template uses each song category. One list of categories is filled
 * first, then slots and songs are counted into it by name, and the text function turns a row into
 * songs per slot.
 */
#include "office/rotation/FCalcPattern.h"

#include "office/rotation/PlayLister_Types.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "shared/station/DataBase.h"

namespace {

// Counts the text for the first entry of that exact name; other names count nowhere.
void IncrCat(std::vector<TRotationEstimateRow>& rows, const std::string& name, bool songs)
{
    for (TRotationEstimateRow& row : rows)
        if (row.Name == name) {
            // The conditional yields a reference to the chosen counter, so the increment changes
            // the row itself.
            ++(songs ? row.Songs : row.Slots);
            return;
        }
}

}  // namespace

std::vector<TRotationEstimateRow> RunRotationEstimate(const std::string& templateName)
{
    std::vector<TRotationEstimateRow> rows;
    {
        // This query must run first, because IncrCat adds no rows and ignores names missing from
        // the list.
        TQuery q;
        q.SQL.Add("SELECT FName FROM " + Quoted(kUseStyleTable) +
                  " WHERE FType = " + std::to_string(usCategory) + " ORDER BY FName");
        q.Open();
        for (; !q.Eof(); q.Next())
            rows.push_back({q.Fields(0).AsString()});
    }
    {
        TQuery q;
        // The join repeats an hour's slots for each template hour using it: 6 slots in an hour
        // used 24 times count as 144.
        q.SQL.Add("SELECT F.FCategory FROM " + Quoted(kPatternsTable) + " P, " +
                  Quoted(kHourTable) + " H, " + Quoted(kFormatHourTable) + " F");
        q.SQL.Add(
            "WHERE P.FName = :n AND P.FNameHour = H.FName AND H.FName = F.FName AND F.FType = " +
            std::to_string(skCategory));
        q.ParamByName("n").SetAsString(templateName);
        q.Open();
        for (; !q.Eof(); q.Next())
            IncrCat(rows, q.Fields(0).AsString(), false);
    }
    TQuery q;
    q.SQL.Add("SELECT FCategory FROM " + Quoted(kBaseSongTable));
    q.Open();
    for (; !q.Eof(); q.Next())
        IncrCat(rows, q.Fields(0).AsString(), true);
    return rows;
}

std::string RotationEstimateText(const TRotationEstimateRow& row)
{
    // Also keeps the division below from dividing by zero.
    if (row.Slots <= 0)
        return "Не используется";
    // The cast avoids integer division: 5 songs over 144 slots give 0.03, not 0.
    return Format("%5.2f", {static_cast<double>(row.Songs) / row.Slots});
}
