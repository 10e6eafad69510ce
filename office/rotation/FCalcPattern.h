#pragma once

// Rotation estimate of a day template: for each normal category, how many of its slots the
// template's music hours hold against how many songs it has, so how many days it takes to
// play every song once (protections, preferences, day parts, floating and combined slots
// left out).

#include <string>
#include <vector>

struct TRotationEstimateRow {
    std::string Name;
    int Slots = 0;  // "Обращений"
    int Songs = 0;  // "Песен"
};

// One row per normal category, in name order.
std::vector<TRotationEstimateRow> RunRotationEstimate(const std::string& templateName);
// Songs per slot as "%5.2f", or "Не используется" for a category without slots.
std::string RotationEstimateText(const TRotationEstimateRow& row);
