#pragma once

// The price grids of AdvCost as the tariff page edits them: the grid names, the duration
// ranges of one grid and spot type, the prices of one range by weekday and hour, and the
// writing of a rectangle of cells, new grids and ranges, and their deletion. A cell is the row
// of its grid, type, range bound, weekday and hour; the editor never writes a second row for
// a cell. Every change of several rows is one change of the table: all rows or none.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Graphics.h"

struct TPriceCellValues {
    double Cost = 0;
    std::array<double, 4> Up{};  // markups of the first, second, third and last spot, per cent
    int Mode = 0;                // 0 per minute, 1 per second, 2 per output
    bool operator==(const TPriceCellValues&) const = default;
};

struct TPriceCellPlace {
    int Day = 0;   // weekday, Monday 0
    int Hour = 0;  // 0..23
};

// Prices of one range: weekday (Monday 0) by hour; empty where the grid has no row.
using TRangePrices = std::array<std::array<std::optional<double>, 24>, 7>;

class TPriceGridEditor {
public:
    static constexpr int MaxBound = 3599;  // 59:59

    std::string Grid;  // empty: none chosen
    int Type = 0;
    int Bound = MaxBound;

    // The distinct grid names, sorted.
    static std::vector<std::string> GridNames();
    // The range bounds of the current grid and type, ascending; the last is always 3599.
    std::vector<int> Ranges() const;
    // "mm:ss - mm:ss": from the previous bound + 1 s (0 for the first range) to the bound.
    static std::string RangeText(int previousBound, int bound, bool first);

    TRangePrices Prices() const;
    std::optional<TPriceCellValues> Cell(int day, int hour) const;
    // Writes the values into every cell of the current grid, type and bound; false (after an
    // error message) when the table refused.
    bool WriteCells(const std::vector<TPriceCellPlace>& cells, const TPriceCellValues& values);
    bool DeleteGrid(const std::string& name);
    bool DeleteRange();

    static bool BoundAccepted(int seconds) { return seconds >= 1 && seconds <= MaxBound; }
    // The light form of a type's colour the range and price grids take: each byte b below
    // 255 becomes b + ((256 - b) div 3) * 2.
    static TColor LightColor(TColor color);
};
