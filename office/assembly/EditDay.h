#pragma once

// The open assembly day: a broadcast day put together by hand out of blocks of elements, kept
// in one text file a day ("YY-MM-DD.Air") in the folder of assembly days. One day is open at a
// time: 24 hours, each with its blocks in play order, each block with its elements.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/FixedString.h"
#include "shared/media/MediaFileRec.h"

// Block types of an assembly day; the editor's own rows use the last two and never enter it.
enum TEditDayBlockType : int16_t {
    edbMusic = 0,
    edbAdvBlock = 1,
    edbMinilist = 2,
    edbVoiceTrack = 3,
    edbHook = 4,
    edbJingle = 5,
    edbEffect = 6,
    edbUnderlay = 7,
    edbEditorOwn = 254,
    edbMarker = 255,
};

// Where the import took a minilist block from (bits; not stored in the file).
enum TEditDayPlacement : uint8_t {
    edpGrid = 0,
    edpRegional = 1,
    edpByHand = 2,
    edpRunInfo = 4,
};

struct TOpenEditDay {
    int32_t Date = 0;        // day number; 0 when no day is open
    std::string Name;        // "YY-MM-DD"
    int64_t FileStamp = -1;  // the file's modification stamp when it was read; -1 without a file
};

struct TEditDayBlock {
    FixedString<64> Name;
    FixedString<64> Text;
    FixedString<64> Category;  // not stored in the file
    int16_t Type = edbMusic;
    uint8_t Placement = edpGrid;  // the import's only; not stored in the file
    uint8_t Spare = 0;
    double Start = 0;   // seconds from midnight, computed
    double Length = 0;  // sum of the elements' net lengths, computed
    double PlannedStart = 0;
    double LatestStart = 0;
    bool Cut = false;  // at or after the block that closed the hour, computed
    std::vector<TMediaFileRec> Elements;
};

struct TEditDayHour {
    FixedString<40> NameHour;  // hour format of the day template
    uint8_t ClockType = 0;     // 0 relay, 1 broadcast
    bool DropIn = false;
    bool SRegion = false;
    bool GetDuty = false;
    bool AutoSNH = false;
    int16_t MeetBefore = 0;
    int16_t MeetWait = 0;
    FixedString<64> RunInfo;
    // Computed by the day timing, never stored.
    double Overflow = 0;
    double PrevEnd = 0;
    double NextStart = 0;
    double Start = 0;
    std::vector<TEditDayBlock> Blocks;
};

using TEditDayHours = std::vector<TEditDayHour>;

extern TOpenEditDay OpenEditDay;
extern TEditDayHours EditDayHours;

// The block type a single element takes by its kind: voice track, jingle, effect, underlay and
// hook keep their own, everything else is music.
int16_t BlockTypeOfKind(uint16_t kind);
// The block type of a kind that stands alone in a day (music, voice track, jingle, effect,
// underlay, hook); nothing for the others, which a day file or a playlist import drops.
std::optional<int16_t> SingleBlockType(uint16_t kind);

// --- The day buffer -------------------------------------------------------------------
// 24 cleared hours.
void Prepare_DayBuffer();
// Clears one hour (fields, computed values and blocks); an hour outside the array is ignored.
// The hour's block list is always kept (an empty vector stands for "no list").
void EditDay_ClearHour(int hour);
// Clears every hour; when releasing, the array is emptied.
void EditDay_Close(bool release);

// --- The day file ---------------------------------------------------------------------
// "YY-MM-DD" of a date.
std::string EditDayStem(TDateTime date);
// The folder of assembly days on disk (the office setting); empty when it is not set.
std::filesystem::path EditDayFolder();
// The open day's file in the folder.
std::filesystem::path EditDayFile();
// The file's modification stamp; -1 when there is none.
int64_t EditDayFileStamp(const std::filesystem::path& file);

// The lines of a day file for the hours (UTF-8, without line ends). Throws ERangeError for an
// amplification the file cannot hold.
std::vector<std::string> EditDayFileLines(const TEditDayHours& hours);
// Reads the lines of a day file (UTF-8) into cleared hours; true when at least one line other
// than a comment was read.
bool ReadEditDayLines(const std::vector<std::string>& lines, TEditDayHours& hours);

// Opens the day of the date (0 or less: no day): the content is cleared, and a day above 0 is
// read from its file (EditDay_Create). Returns what the reading returned.
bool EditDay_Open(TDateTime date);
// Clears the content, reads the open day's file and computes the day's times.
bool EditDay_Create();
// Reads the open day's file; true when at least one line other than a comment was read.
bool EditDay_ReadFile();
// Writes the open day's hours into its file: all lines are made first, then written to a
// temporary file beside it, synced and renamed over the old file, so that a failure leaves
// the previous day file whole. False when anything failed (the range error included).
bool EditDay_WriteFile();
