#pragma once

// Hour presets: named lists of items cut into hour segments by hour breaks, kept in the
// table Charts with group type 1, and exported into the hours of the open day playlist from
// the hour the workbench shows. Charts (group type 0) share the table, the look-up of their
// items in the bases and the grid texts. The windows are in Fr_ClipHourWindow and
// Fr_ChartWindow.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

// The kind of an hour break item.
inline constexpr uint16_t kHourBreak = 32767;
inline constexpr const char* kClipboardPreset = "-=Clipboard=-";

inline constexpr int kChartGroupType = 0;
inline constexpr int kPresetGroupType = 1;

// The rows of a chart or preset in list order: kind, title, artist, path and length only.
std::vector<TMediaFileRec> ReadChartItems(const std::string& name, int groupType);
// Replaces the rows of the name (an empty list deletes the name).
void WriteChartItems(const std::string& name, int groupType, const std::vector<TMediaFileRec>& items);
std::vector<TMediaFileRec> ReadClipHour(const std::string& name);
void WriteClipHour(const std::string& name, const std::vector<TMediaFileRec>& items);

// The distinct names of a group type, ordered; and a name's rows as the name dialog previews
// them ("№№" from 1, title, artist).
std::vector<std::string> ReadChartNames(int groupType);
std::vector<std::array<std::string, 3>> ReadChartPreview(const std::string& name, int groupType);
// What the save dialog does with a typed name: nothing for an empty one, accept the name it
// opened with or a new one, ask before replacing another set of the same name in any case.
enum class TSaveNameVerdict { Ignore, Accept, AskReplace };
TSaveNameVerdict CheckSaveName(const std::string& typed, const std::string& openingName,
                               const std::vector<std::string>& names);

// The song base and the jingles as items, each sorted by path (plain byte order), loaded when
// a chart or preset is opened.
struct TChartBases {
    std::vector<TMediaFileRec> Songs;
    std::vector<TMediaFileRec> Jingles;
};
TChartBases LoadChartBases();
// The item of that path, or nullptr.
const TMediaFileRec* FindChartBaseItem(const std::vector<TMediaFileRec>& sorted, const std::string& path);
// Completes the items from the bases: a song or jingle found is replaced whole, one not found
// loses its category (it counts as missing); a voice track takes its artist as category, and
// in a preset beds, commands and hour breaks too.
void VerifyChartItems(std::vector<TMediaFileRec>& items, const TChartBases& bases, bool preset);

// The grid texts of a chart (numbered from the last song up; an hour break shows the hour
// that begins after it) or of a preset (numbered from 1 in each hour; a break shows its
// ordinal): "№№", title, artist, category, net length, running total of the hour.
std::vector<std::array<std::string, 6>> ChartGridRows(const std::vector<TMediaFileRec>& items, int startHour,
                                                      bool preset);

// The hour breaks of a preset.
int CountHourBreaks(const std::vector<TMediaFileRec>& items);
// The question before an export that would run past hour 23 (empty when it would not), and
// the confirmation of the export for the hours it reaches.
std::string ClipHourOverflowQuestion(int startHour, int breaks);
std::string ClipHourExportQuestion(int startHour, int breaks);

// Where an export writes: the items of an hour of the open day, and writing them back.
struct TClipHourTarget {
    std::function<std::vector<TMediaFileRec>(int hour)> LoadHour;
    std::function<void(int hour, const std::vector<TMediaFileRec>&)> RecordHour;
};
// Appends each segment of the preset to the end of its hour (the hours emptied first when
// `clear`), from `startHour` on; segments past hour 23 are dropped. Returns the hours written.
std::vector<int> ExportClipHour(const std::vector<TMediaFileRec>& items, int startHour, bool clear,
                                const TClipHourTarget& target);

// What the chart frame and the preset window use of the day playlist workbench, which lives
// in a folder above and fills this in when it starts. Unset members mean no workbench.
struct TWorkbenchLink {
    std::function<TDateTime()> CurrentDate;                   // 0: no day open
    std::function<int()> ShownHour;
    TClipHourTarget Hours;                                    // the open day's hours
    std::function<void(int hour)> ShowHour;                   // moves the hour tab and shows it
    std::function<void()> DayChanged;                         // marks the day changed, reloads
    std::function<bool(TMediaFileRec& element)> GetSelectedPosition;
};
TWorkbenchLink& WorkbenchLink();
TDateTime WorkbenchDate();

// Background and text colour of an item row of the chart (`preset` false) or preset grid;
// `grid` is the grid's own colour, `gridText` its text colour.
struct TChartRowColors {
    int32_t Background;
    int32_t Text;
};
TChartRowColors ChartRowColors(const TMediaFileRec& element, bool preset, bool selected);

// --- Dropping into a chart or preset ---
// Inserts the dropped songs (as kind-0 items) one after another from `index`. A song whose path
// a song item already has is a duplicate: `ask` gets the question and the buttons (yes/no for
// one dropped song; also no to all and yes to all for several) and returns the reply; yes to
// all then lets the rest in unchecked, no to all skips later duplicates unasked. Returns how
// many went in.
int InsertDroppedSongs(std::vector<TMediaFileRec>& items, int index, const std::vector<TMediaFileRec>& songs,
                       bool preset, const std::function<int(const std::string& question, bool several)>& ask);
// Moves an item within the list (a target past the end: the last item); true when it moved.
bool MoveChartItem(std::vector<TMediaFileRec>& items, int from, int to);
// The kind of an explorer file in a preset: a song, a jingle below the jingle folder, a voice
// track below the voice-track folder (folders compared as the settings hold them).
uint16_t PresetExplorerKind(const std::string& path);

// The file behind an item for pre-listening and the file check: the kind's media folder in
// front of the path (songs of an absolute path as they stand); empty for other kinds.
std::string ChartItemFile(const TMediaFileRec& element, bool preset);
