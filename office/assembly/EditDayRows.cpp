/*
 * Turns one computed hour of the assembly day into grid rows, cell texts and colours, and deletes
 * a block on request. EditDayHourRows reads the start times, Cut flags and Overflow already stored
 * in the hour, so the timing has to be computed first. A block's row holds an index into
 * hour.Blocks instead of the texts, and EditDayCell looks the block up again through it. Rows
 * therefore fit only the hour they were built from, and go stale once its block list changes, as
 * it does in RemoveFromHour.
 */
#include "office/assembly/EditDayRows.h"

#include <cmath>

#include "platform/rtl/Format.h"
#include "shared/Engine.h"

namespace {

// Colours are $BBGGRR, so 0x0000FF is pure red and 0x408000 a green.
constexpr uint32_t kPast = 0xC0C0C0;
constexpr uint32_t kCutColour = 0x808080;
constexpr uint32_t kShort = 0x0000FF;
constexpr uint32_t kOver = 0x408000;

// Colours an element row by the kind of its single element; a kind without a case falls back to
// the grid's own colour.
uint32_t KindColour(uint16_t kind)
{
    switch (kind) {
        case 1:
        case 2:
        case 8:
        case 10:
        case 11:
        case 15:
            return 0xA0A0FF;
        case 3:
            return 0x80FF80;
        case 4:
            return 0xA0FFA0;
        case 5:
            return 0xFFFFA0;
        case 6:
            return 0xFFC0C0;
        case 7:
            return 0x40C0C0;
        case 12:
            return 0x80C0FF;
        case 255:
            return 0x0000FF;
        default:
            return kGridColour;
    }
}

// Serves the rows that show a block as a whole, and the two markers through edbMarker.
uint32_t BlockColour(int16_t type)
{
    switch (type) {
        case edbAdvBlock:
            return 0xA0A0FF;
        case edbMinilist:
            return 0xA0FFA0;
        case edbVoiceTrack:
            return 0x80FF80;
        case edbHook:
            return 0x80C0FF;
        case edbJingle:
            return 0xFFFFA0;
        case edbEffect:
            return 0xFFC0C0;
        case edbUnderlay:
            return 0x40C0C0;
        case edbEditorOwn:
            return 0x0000FF;
        case edbMarker:
            return 0x80FFFF;
        default:
            return kGridColour;
    }
}

TEditDayRow Marker(double time, double overflow, bool stop)
{
    TEditDayRow row;
    row.Marker = true;
    row.StopMarker = stop;
    row.Time = time;
    row.KindColour = BlockColour(edbMarker);
    // Allows one second either way: an overflow of 100 gives kOver, -570 gives kShort, and 0.5
    // keeps the marker's own colour.
    row.StateColour = overflow > 1 ? kOver : overflow < -1 ? kShort : row.KindColour;
    return row;
}

std::string Duration(double seconds)
{
    return DurationToText(6, seconds);
}

}  // namespace

// Yields one row per block plus two markers. Past the stop marker, row number and BlockIndex are
// two apart instead of one: with three blocks of which the last two are cut, row 1 is block 0, row
// 2 the stop marker and row 3 block 1.
std::vector<TEditDayRow> EditDayHourRows(const TEditDayHour& hour, double now)
{
    std::vector<TEditDayRow> rows{Marker(hour.PrevEnd, 0, false)};
    rows[0].StateColour = rows[0].KindColour;
    bool stopped = false;
    for (size_t i = 0; i < hour.Blocks.size(); ++i) {
        const TEditDayBlock& block = hour.Blocks[i];
        if (block.Cut && !stopped) {
            rows.push_back(Marker(hour.NextStart, hour.Overflow, true));
            stopped = true;
        }
        TEditDayRow row;
        row.BlockIndex = static_cast<int>(i);
        row.Time = block.Start;
        // The size test also guarantees that Elements[0] exists wherever HasElement is set, which
        // EditDayCell relies on.
        row.HasElement =
            block.Type != edbAdvBlock && block.Type != edbMinilist && block.Elements.size() == 1;
        row.KindColour =
            row.HasElement ? KindColour(block.Elements[0].Kind) : BlockColour(block.Type);
        // Cut outranks past, and past outranks the kind. A block starting exactly at `now` is not
        // past yet.
        row.StateColour = block.Cut ? kCutColour : now > block.Start ? kPast : row.KindColour;
        rows.push_back(row);
    }
    if (!stopped)
        rows.push_back(Marker(hour.NextStart, hour.Overflow, true));
    return rows;
}

std::string EditDayHourTime(int index, double seconds)
{
    const double relative = seconds - index * 3600.0;
    // Rounds the magnitude to whole tenths before splitting it, so a carry reaches the seconds and
    // minutes: 65.25 becomes 653 tenths and reads 01:05:3. The minutes do not wrap at 60.
    const int64_t tenths = static_cast<int64_t>(std::floor(std::fabs(relative) * 10 + 0.5));
    const std::string text =
        Format("%2.2d:%2.2d:%1.1d", {tenths / 600, tenths / 10 % 60, tenths % 10});
    return relative < 0 ? "-" + text : text;
}

std::string EditDayCell(const TEditDayHour& hour, int index, const TEditDayRow& row, char letter)
{
    // Markers are answered first because their BlockIndex is -1 and must not reach hour.Blocks.
    if (row.Marker) {
        switch (letter) {
            case 'A':
                return hour.NameHour.str();
            case 'B':
                return row.StopMarker ? "Стоп часа" : "Старт часа";
            case 'D':
                return EditDayHourTime(index, row.Time);
            case 'E':
                if (!row.StopMarker || std::fabs(hour.Overflow) < 0.1)
                    return {};
                return (hour.Overflow < 0 ? "-" : "") + Duration(std::fabs(hour.Overflow));
            default:
                return {};
        }
    }
    const TEditDayBlock& block = hour.Blocks[static_cast<size_t>(row.BlockIndex)];
    switch (letter) {
        case 'D':
            return EditDayHourTime(index, block.Start);
        case 'E':
            // Only lengths from 0 up to 0.1 are blanked; a negative one still goes to Duration.
            return block.Length >= 0 && block.Length < 0.1 ? "" : Duration(block.Length);
        case 'F':
            return EditDayHourTime(index, block.Start + block.Length);
        default:
            break;
    }
    if (!row.HasElement) {
        switch (letter) {
            case 'A':
                return block.Name.str();
            case 'B':
                return block.Text.str();
            case 'C':
                return block.Category.str();
            default:
                return {};
        }
    }
    const TMediaFileRec& e = block.Elements[0];
    switch (letter) {
        case 'A':
            return e.Title.str();
        case 'B':
            return e.Artist.str();
        case 'C':
            return e.Category.str();
        case 'G':
            return e.Mix.Intro >= 1 ? DurationToText(6, e.Mix.Intro).substr(0, 5) : "";
        case 'H':
            return e.Mix.Outro >= 1 ? DurationToText(6, e.Mix.Outro).substr(0, 5) : "";
        case 'I':
            return e.Mix.MixOut >= 0.1 ? Duration(e.Mix.MixOut) : "";
        case 'J':
            return e.Style.str();
        case 'K':
            return e.Language.str();
        case 'L':
            return e.Mood.str();
        case 'M':
            return e.Tempo.str();
        case 'N':
            return e.Sex.str();
        case 'O':
            return e.Mix.Liner.str();
        default:
            return {};
    }
}

// Only the index range is checked, so the row must come from the current block list. After a
// deletion the later blocks move down one index, while their times and Cut flags stay as they were
// until the timing is computed again.
bool RemoveFromHour(TEditDayHour& hour, const TEditDayRow& row, double now)
{
    if (row.Marker || row.BlockIndex < 0 || row.BlockIndex >= static_cast<int>(hour.Blocks.size()))
        return false;
    const TEditDayBlock& block = hour.Blocks[static_cast<size_t>(row.BlockIndex)];
    if (now > block.Start || block.Type == edbAdvBlock || block.Type == edbMinilist)
        return false;
    hour.Blocks.erase(hour.Blocks.begin() + row.BlockIndex);
    return true;
}

// Uses the same one-second limits as the stop marker, so tab and marker agree; a selected tab gets
// a darker shade.
uint32_t EditDayTabColour(const TEditDayHour& hour, bool selected)
{
    if (hour.Overflow < -1)
        return selected ? 0x000080 : kShort;
    if (hour.Overflow > 1)
        return selected ? 0x406000 : kOver;
    return kGridColour;
}

std::string EditDayCaption(int32_t date)
{
    if (date <= 0)
        return "Редактируемые сутки отсутствуют";
    return "Редактируемые сутки " + FormatDateTime("ddd, dd.mm.yy", date);
}
