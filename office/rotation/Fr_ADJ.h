#pragma once

// Music hours: the parameters of an hour (Hour) and its slots (FormatHour), the changes of
// the music hour editor and the mean lengths it shows. Every change of several slot rows is
// one statement, so an hour never holds two slots of one number nor loses a slot.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/station/StationCodes.h"

inline constexpr int kMaxHourSlots = 512;

struct TSlotRec {
    int32_t Number = 0;
    int32_t Kind = skCategory;
    int32_t TypeParm = bkNone;
    std::string Category;
    std::string Protect;
    std::string PrefMain;
    std::string PrefAlt;
    double Mean = 0;  // minutes
};

struct THourParams {
    int32_t Type = 0;
    bool DropIn = false;
    std::string RunInfo;
    int32_t Color = 0;
    bool SRegion = false;
    bool GetDuty = false;
    bool NoClear = false;
    int32_t MeetBefore = 0;
    int32_t MeetWait = 0;
    std::string AddShape;
    bool AutoSNH = false;
};

struct THourName {
    std::string Name;
    int32_t Color = 0;
};

// A name with the total length (day fraction) and count of what it holds.
struct TNameStat {
    std::string Name;
    int32_t Color = 0;
    double Total = 0;
    int32_t Count = 0;
};

struct THourNameLists {
    std::vector<TNameStat> Normal, Floating, Combined, Jingles;
    std::vector<std::string> Preferences;  // "Отсутствует" first
    std::vector<std::string> AddShapes;    // "Отсутствует" first
    std::vector<std::string> RunInfos;     // "Отсутствует" first
};

// The slot kinds in the editor's order (its radio buttons) and their letters.
enum TSlotItem { siCategory, siJingle, siBlock, siFloating, siCombined, siCount };
int SlotKindOfItem(int item);
int SlotItemOfKind(int kind);
const char* SlotKindLetter(int kind);

std::vector<THourName> ReadHours();
bool ReadHourParams(const std::string& hour, THourParams& params);
bool WriteHourParams(const std::string& hour, const THourParams& params);
// The name lists of the editor with the song, jingle and member statistics.
THourNameLists ReadHourNameLists();
// The fill-up templates' names, "Отсутствует" first (as THourNameLists::AddShapes).
std::vector<std::string> ReadAddShapeNames();
// Mean length of a slot in minutes.
double SlotMean(const THourNameLists& lists, const TSlotRec& slot);
// The colour of a slot's category for the grid and the pie.
int32_t SlotColor(const THourNameLists& lists, const std::string& name, int kind);

// Empty when every category, floating, combined and jingle slot names something that exists;
// else the warning that names the first slot whose name is gone (a table of an older program,
// or a change made elsewhere).
std::string MissingSlotWarning(const THourNameLists& lists, const std::string& hour, const std::vector<TSlotRec>& hourSlots);

// The slots in number order; numbers with gaps are closed up in the table (0, 1, 2 ...).
std::vector<TSlotRec> ReadSlots(const std::string& hour, const THourNameLists& lists);
// Writes the hour's slots anew, numbered by their place in the list (one statement).
// Refuses, writing nothing, an hour of more than kMaxHourSlots rows before or after.
bool ExecRecreateHour(const std::string& hour, std::vector<TSlotRec>& hourSlots);
// Replaces the slot of that number, or appends it.
bool StoreSlot(const std::string& hour, int position, const TSlotRec& slot);
// The slots at or after the position move down; the slot takes the position.
bool InsertSlot(const std::string& hour, int position, const TSlotRec& slot);
// The slot of that number goes; the later ones move up.
bool DeleteSlot(const std::string& hour, int number);
// The slot `from` takes the place `to`; the ones between move by one.
bool MoveSlot(const std::string& hour, int from, int to);

// The editor's hour changes; each tells the user why it refuses and returns false then.
bool NewHour(const std::string& answer, std::string& created);
bool CopyHour(const std::string& answer, const THourParams& params, std::vector<TSlotRec> hourSlots, std::string& created);
bool DeleteHour(const std::string& hour);
bool SaveHourColor(const std::string& hour, int32_t color);
