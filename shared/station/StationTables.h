#pragma once

// The catalogue numbers of the station's tables: every unit names a table by these, never by
// its number. The numbers are the tables' places in the catalogue (DataBaseCatalogue.cpp).

enum TStationTable : int {
    kWeekAirTable = 0,         // the week's day templates
    kPatternsTable = 1,        // day templates: the music hour of each hour
    kHourTable = 2,            // music hours
    kFormatHourTable = 3,      // the slots of the music hours
    kUseStyleTable = 4,        // categories, styles, moods, languages, sexes, tempos
    kCatCombyTable = 5,        // members of combined and floating categories
    kProtectTable = 6,         // protection templates and their rules
    kDefaultFaderTable = 7,    // default mixes of the element kinds
    kPreferencesTable = 8,     // preference templates
    kDayPartTable = 9,         // day parts
    kDJEffectTable = 10,       // DJ effects
    kBaseSongTable = 11,       // the music base
    kSongGrpArtTable = 12,     // the artists of duets and groups
    kEditListTable = 13,       // the day playlist being edited
    kPlayListTable = 14,       // accepted day playlists
    kHistoryTable = 15,        // played playlists
    kChartsTable = 16,         // charts and hour presets
    kJinglesTable = 17,        // jingles
    kBlocksTimeTable = 18,     // minilist grid
    kBlockParmTable = 19,      // minilists
    kBlocksTable = 20,         // minilist start times
    kSetBlockTable = 21,       // minilist contents
    kBlockShedTable = 22,      // minilist schedules
    kTextNetTable = 23,        // announcement grid
    kTextSetTable = 24,        // announcement schedule
    kSamplesTable = 25,        // detector samples
    kSetSamplTable = 26,       // detector sample assignments
    kReportTable = 27,         // the work report (one file per month)
    kAdvNetTable = 28,         // advertising block grid
    kAdvShapeTable = 29,       // advertising block templates
    kAdvBlockTable = 30,       // advertising blocks
    kAdvStoreTable = 31,       // advertising archive
    kAdvRollTable = 32,        // advertising spots
    kAdvClientTable = 33,      // clients
    kAdvCostTable = 34,        // advertising prices
    kAdvAgentTable = 35,       // advertising agents
    kAdvOrderTable = 36,       // orders
    kExclusionDaysTable = 37,  // exclusion days
    kAdvAddShapeTable = 38,    // fill-up templates
    kAdvAddHardTable = 39,     // fixed fill-ups
    kAdvStartsTable = 40,      // block start stings
    kAdvEndsTable = 41,        // block end stings
    kAdvFreesTable = 42,       // empty-block fillers
    kAdvAddsTable = 43,        // block fillers
    kInfoRollsTable = 44,      // information rolls
    kUnderlaysTable = 45,      // beds
    kEffectsTable = 46,        // effects
};

inline constexpr int kTableCount = 47;
static_assert(kEffectsTable + 1 == kTableCount, "every catalogue table has a name");
