/*
 * Picks background and text colours for list rows from plain flags and the element's kind, with no
 * painting or state. Pocket cells build on the kind's colour.
 */
#include "office/library/LibraryColors.h"

#include "shared/Engine.h"
#include "shared/media/MediaFileRec.h"

namespace {

constexpr TColor DisabledText = 0x808080;

}  // namespace

TRowColors SongRowColors(bool selected, bool inWorkingDay, bool enabled, TColor list,
                         TColor highlight)
{
    TColor back = list;
    if (selected)
        back = inWorkingDay ? TColor(0x008080) : highlight;
    else if (inWorkingDay)
        back = 0xC0FFFF;
    // Disabling greys only the text; the background still shows selection and working day.
    return {back, enabled ? ContrastTextColor(back) : DisabledText};
}

TRowColors ElementRowColors(bool selected, bool enabled, TColor list)
{
    // Tested before selection, so a disabled list shows no navy row.
    if (!enabled)
        return {list, DisabledText};
    return selected ? TRowColors{clNavy, clWhite} : TRowColors{list, clBlack};
}

TColor GetColorFile(uint16_t kind, TColor grid)
{
    switch (kind) {
        case etVoiceTrack:
            return 0x80FF80;
        case etJingle:
            return 0xFFFFA0;
        case etUnderlay:
            return 0x40C0C0;
        case etCommand:
            return 0xC0C0FF;
        default:
            return grid;
    }
}

TRowColors PocketCellColors(uint16_t kind, bool selected, TColor grid, TColor highlight)
{
    const TColor own = GetColorFile(kind, grid);
    TColor back = own;
    // Compares colours, not kinds: a kind whose colour equals the grid's is highlighted too.
    // Otherwise 0xFFFFA0 darkens to 0xB3B370.
    if (selected)
        back = own == grid ? highlight : ScaleColor(own, 0.7);
    return {back, ContrastTextColor(back)};
}
