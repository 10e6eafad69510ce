#pragma once

// What the media plan loads and over which days: the hour and colour filter of its rows (the
// weekly grid's filter, with the block colours of the grid as its colour list), the check
// that leaves at least one hour and one colour, and the period presets of "Переход...".

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "office/advertising/AdvNetFilter.h"
#include "platform/rtl/DateTime.h"

// The distinct block colours of the weekly grid, descending.
std::vector<int32_t> PlanBlockColors();
// Whether any hour or any of the colours is hidden.
bool PlanFiltersOn(const TNetFilter& filter, const std::vector<int32_t>& colors);
// Empty when at least one hour and one of the colours are shown, else the dialog's key:
// "DisableAllClocks" (no hour) or "DisableAllColors" (no colour, also when there are none).
std::string PlanFilterProblem(const TNetFilter& filter, const std::vector<int32_t>& colors);

enum class TPlanPreset { Today, Tomorrow, OrderDate, FirstPlacement, Campaign };
using TPlanPeriod = std::pair<TDateTime, TDateTime>;

// The first and last date of the order's placements in AdvBlock and AdvStore; none when it
// has none.
std::optional<TPlanPeriod> OrderPlacementSpan(int32_t order, int32_t year);
// The period a preset gives; none when it needs placements and the order has none.
std::optional<TPlanPeriod> PresetPeriod(TPlanPreset preset, TDateTime today, TDateTime orderDate,
                                        int32_t order, int32_t year);
