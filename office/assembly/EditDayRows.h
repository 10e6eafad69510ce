#pragma once

// The rows the assembly day editor shows for one hour: the start marker, a row per block (an
// element row for a block of one element), the stop marker before the first cut block or at
// the end; their cells by column letter, colours, and the edits the editor makes.

#include <string>
#include <vector>

#include "office/assembly/EditDay.h"

struct TEditDayRow {
    bool Marker = false;
    bool StopMarker = false;  // "Стоп часа"; the other marker is "Старт часа"
    bool HasElement = false;  // the row shows the block's single element
    int BlockIndex = -1;      // -1 for the markers
    double Time = 0;          // the block's start, or the marker's time (seconds from midnight)
    uint32_t KindColour = 0;  // $BBGGRR; kGridColour for the grid's own colour
    uint32_t StateColour = 0;
};

constexpr uint32_t kGridColour = 0xFFFFFFFF;

// The rows of the hour; `now` is seconds from the day's midnight (past blocks are grey).
std::vector<TEditDayRow> EditDayHourRows(const TEditDayHour& hour, double now);
// The text of the row's cell for the column letter.
std::string EditDayCell(const TEditDayHour& hour, int index, const TEditDayRow& row, char letter);
// A time relative to the start of the hour as minutes, seconds and tenths, "-" before it.
std::string EditDayHourTime(int index, double seconds);

// Deletes the row's block when it lies in the future and is neither an advertising block nor a
// minilist; true when it did.
bool RemoveFromHour(TEditDayHour& hour, const TEditDayRow& row, double now);

// The tab colour of an hour by its overflow: red short, green over, the face colour between.
uint32_t EditDayTabColour(const TEditDayHour& hour, bool selected);

// The status line of the open day: "Редактируемые сутки " and the date or "отсутствуют".
std::string EditDayCaption(int32_t date);
