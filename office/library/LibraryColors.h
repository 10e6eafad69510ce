#pragma once

// The colours of the library's owner-drawn rows, chosen apart from the lists that paint them:
// the song browser by the working day, the jingle and bed lists by selection, the pocket by
// the element's kind.

#include <cstdint>

#include "platform/ui/Graphics.h"

struct TRowColors {
    TColor Back;
    TColor Text;
};

// A song row: olive when selected and in the working day, the highlight when only selected,
// pale yellow when only in the working day, else the list's colour; the text in the contrast
// colour of the background, grey while the list is disabled.
TRowColors SongRowColors(bool selected, bool inWorkingDay, bool enabled, TColor list,
                         TColor highlight);
// A row of the jingle or bed list: navy with white text when selected, else the list's colour
// with black text; grey text while the list is disabled.
TRowColors ElementRowColors(bool selected, bool enabled, TColor list);
// The colour of a pocket row by the element's kind; kinds without one of their own take the
// grid's colour.
TColor GetColorFile(uint16_t kind, TColor grid);
// A pocket data cell: the row's colour; selected, the highlight where that is the grid's
// colour, else the row's colour darkened to 0.7. The text in the contrast colour.
TRowColors PocketCellColors(uint16_t kind, bool selected, TColor grid, TColor highlight);
