/*
 * Answers which colours, hours and days a media plan can show. The colour list read from the
 * weekly grid is passed by the caller into the two filter checks, which do no queries themselves.
 * Period presets are computed from a date given by the caller or, for the two placement presets,
 * from a query over the current and archive tables.
 */
#include "office/mediaplan/MediaPlanFilters.h"

#include <algorithm>
#include <cmath>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/Query.h"

std::vector<int32_t> PlanBlockColors()
{
    std::vector<int32_t> colors;
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FColor FROM " + AdvTable(kAdvNetTable) + " ORDER BY FColor DESC");
    q.Open();
    for (; !q.Eof(); q.Next())
        colors.push_back(q.FieldByName("FColor").AsInteger());
    return colors;
}

bool PlanFiltersOn(const TNetFilter& filter, const std::vector<int32_t>& colors)
{
    // Only colours in the list count, so a hidden colour that the grid no longer has doesn't turn
    // the filter on.
    return filter.Hours != TNetFilter::AllHours ||
           std::any_of(colors.begin(), colors.end(),
                       [&](int32_t c) { return !filter.ColorShown(c); });
}

std::string PlanFilterProblem(const TNetFilter& filter, const std::vector<int32_t>& colors)
{
    // Hours come first, so their key wins when no colour is shown either. Bits outside AllHours
    // don't count as a shown hour.
    if ((filter.Hours & TNetFilter::AllHours) == 0)
        return "DisableAllClocks";
    if (std::none_of(colors.begin(), colors.end(), [&](int32_t c) { return filter.ColorShown(c); }))
        return "DisableAllColors";
    return "";
}

std::optional<TPlanPeriod> OrderPlacementSpan(int32_t order, int32_t year)
{
    std::optional<TPlanPeriod> span;
    for (const TStationTable table : {kAdvBlockTable, kAdvStoreTable}) {
        TQuery q;
        q.SQL.Add("SELECT MIN(FDate) AS S, MAX(FDate) AS E FROM " + AdvTable(table) +
                  " WHERE FOrder=:O AND FYearOrder=:Y");
        q.ParamByName("O").SetAsInteger(order);
        q.ParamByName("Y").SetAsInteger(year);
        q.Open();
        // MIN and MAX without GROUP BY return one row even when nothing matches, with nulls in it,
        // so Eof alone would not detect an order without placements.
        if (q.Eof() || q.FieldByName("S").IsNull())
            continue;
        const TDateTime first = std::trunc(q.FieldByName("S").AsFloat());
        const TDateTime last = std::trunc(q.FieldByName("E").AsFloat());
        // Widens the span across both tables: 20 Feb to 1 Mar in one and 5 Apr in the other give
        // 20 Feb to 5 Apr.
        span = span ? TPlanPeriod{std::min(span->first, first), std::max(span->second, last)}
                    : TPlanPeriod{first, last};
    }
    return span;
}

std::optional<TPlanPeriod> PresetPeriod(TPlanPreset preset, TDateTime today, TDateTime orderDate,
                                        int32_t order, int32_t year)
{
    // A month from the start: as many days as the start's month has.
    const auto month = [](TDateTime start) {
        uint16_t y, m, d;
        DecodeDate(start, y, m, d);
        // Both ends are included, hence the - 1: from 10 Feb 2026, 28 days end on 9 Mar.
        return TPlanPeriod{start, start + DaysInAMonth(y, m) - 1};
    };
    // Drops the time of day, so that both ends are whole dates.
    today = std::trunc(today);
    switch (preset) {
        case TPlanPreset::Today:
            return month(today);
        case TPlanPreset::Tomorrow:
            return month(today + 1);
        case TPlanPreset::OrderDate:
            return month(std::trunc(orderDate));
        case TPlanPreset::FirstPlacement:
        case TPlanPreset::Campaign: {
            const std::optional<TPlanPeriod> span = OrderPlacementSpan(order, year);
            if (!span)
                return std::nullopt;
            return preset == TPlanPreset::Campaign ? *span : month(span->first);
        }
    }
    return std::nullopt;
}
