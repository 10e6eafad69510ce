#pragma once

// What the workbench's hour grid shows, without the grid: the text of every cell of the
// shown hour under a view (see FPlayListView.h), the bottom row with the hour's running
// total, and the background of an item's row.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Graphics.h"
#include "shared/media/MediaFileRec.h"

struct THourGridText {
    std::vector<std::vector<std::string>> Rows;  // one per item, one text per view word
    std::vector<std::string> Total;              // the bottom row
};

// `penalty` gives the placement penalty text of a position (column Q).
THourGridText HourGridText(const std::vector<TMediaFileRec>& hour, const std::string& view,
                           const std::function<std::string(int position)>& penalty);

// The background of an item's row (kRowPlain: the grid's own colour), and of its title and
// artist cells when a liner is set.
inline constexpr TColor kRowPlain = -1;
TColor HourRowColor(const TMediaFileRec& element);
TColor HourCellColor(const TMediaFileRec& element, int column);
