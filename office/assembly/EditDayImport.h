#pragma once

// Rebuilding the hours still to come of the open assembly day from a day template's hour
// parameters, a playlist (an accepted day or another assembly day) and the minilists, keeping
// the day's advertising blocks and regional and hand-inserted minilists at their times.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "office/assembly/EditDay.h"

// Parts of an import (bits).
enum TEditDayImportPart : int {
    eipMinilists = 2,
    eipHourParams = 4,
    eipPlaylist = 8,
    eipAll = eipMinilists | eipHourParams | eipPlaylist,
};

// Items of the skip list ("Не импортировать"), bit i for item i, kept in ZM.ini.
enum TEditDaySkip : int {
    edsJingles = 1,
    edsVoiceTracks = 2,
    edsUnderlays = 4,
    edsEffects = 8,
    edsHandMinilists = 16,
};
int ReadEditDaySkipTypes();
void WriteEditDaySkipTypes(int mask);

enum class TEditDaySource { None, Accepted, DayFile };

struct TEditDayImportChoice {
    std::string Pattern;  // day template; empty: the hour parameters are not imported
    TEditDaySource Source = TEditDaySource::None;
    int32_t SourceDate = 0;  // the accepted day or the assembly day taken
    int SkipTypes = 0;
};

// The first hour an import rebuilds: the next hour when the open day is today, else 0 (24
// past 23:00).
int EditDayImportFirstHour(int32_t day, TDateTime now);

// Builds a minilist block of the minilist (BlockParm, SetBlock) valid on the open day; false
// (and no block) when it is missing, out of its dates or yields no element. `moment` is the
// air moment its by-schedule references are resolved for (0: they are dropped).
std::optional<TEditDayBlock> LoadMinilistBlock(const std::string& name, uint8_t placement,
                                               TDateTime moment);

// The minilists placed on the open day's air-time grid, as blocks at their air times.
std::vector<TEditDayBlock> EditDay_Import_Info();

// The whole import into the open day, ending with the day file written. Nothing happens (false)
// for a day before today; otherwise returns whether the file was written.
bool EditDay_Import(int parts, const TEditDayImportChoice& choice);

// The day templates' names in name order, and the template the air week gives a date (a row
// dated that day wins over the weekday's row); empty when there is none.
std::vector<std::string> EditDayPatternNames();
std::string EditDayPatternOfDate(TDateTime date);
