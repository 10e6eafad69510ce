#pragma once

// What the hour playlist view shows and how the presenter edits the queue through it, kept
// apart from the window: the view rows with their expected starts and the break forecast,
// the row texts, images and colours of each block kind, the blinking of the first row, the
// double-song check before a song goes in, holding, moving, deleting and dropping blocks,
// and the playlist sent to the output modules.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/station/StationCodes.h"
#include "studio/onair/AirBlocks.h"

class TOnAirHost;

// The studio-wide drag source: set by the panel where a drag starts, read by the drop
// target, reset by every drop on the hour playlist and by a double click on it.
extern int StudioDragSource;

enum TDragSource : int {
    dsNone = 0,
    dsPlaylist = 1,
    dsLibrary = 2,
    dsJingles = 3,
    dsInfoBlocks = 4,
    dsUnderlays = 5,
    dsAdvRows = 6,   // a row of the advertising page's prepared block
    dsInfoRows = 7,  // a row of the advertising page's prepared information block
    dsEffects = 8,
    dsGuide = 9,
    dsVoiceTracks = 12,
    dsAdvertising = 13,
};

// The hour playlist accepts drags from every source but none and the rows of the advertising
// page's prepared blocks, whose elements come on air with their block.
bool PlaylistAcceptsDrag(int source);

// High-byte flag of the kind word: the block's image comes from the other image list.
constexpr uint16_t kBlockOtherImage = 0x0200;

// Image index of a block kind (-1: none) and the theme colour index of its rows (-1: the
// grid's own colour).
int BlockImageIndex(uint8_t kind);
int BlockColorIndex(uint8_t kind);
// Timed blocks: advertising, information and emergency blocks.
bool IsTimedBlockKind(uint8_t kind);
// Seconds until a timed block with a wait-until is due, never below 0; -1 for any other block.
double TimedBlockDueIn(const TAirBlock& block, double now);

struct TPlaylistViewRow {
    int Index = -1;  // queue index; -1 for the closing row
    int Image = -1;
    uint16_t Kind = abSong;
    std::string FirstLine;
    std::string SecondLine;
    bool AutoMix = false;
    double StartOffset = 0;  // seconds from now
    double Length = 0;       // seconds
    double LeadTime = 0;     // seconds; 0 for none
    bool Timed = false;
};

// What the advertising scheduler and the presenter texts foresee; 0 for an unknown moment.
struct TBreakForecast {
    double AdvertInsert = 0;  // date-time
    double AdvertLength = 0;  // seconds
    double InfoInsert = 0;
    double InfoLength = 0;
    double Announcement = 0;
};

struct TPlaylistView {
    std::vector<TPlaylistViewRow> Rows;  // the block rows and the closing row
    // Rows before which the next advertising block, information block and presenter
    // announcement are expected; -2 for none.
    int AdvertRow = -2;
    int InfoRow = -2;
    int AnnounceRow = -2;

    // How many markers fall on the row (each makes it 7 pixels higher).
    int MarkersOn(int row) const;
};

// The first and second line of a block's row.
void BlockRowTexts(const TAirBlock& block, const TOnAirHost& host, std::string& first, std::string& second);

// The rows of the queue. `onAirLeft` is what remains of the element on air (seconds, 0 when
// nothing plays); the block on air's own length is added to it. View modes 1 to 4 apply the
// break forecast.
TPlaylistView BuildPlaylistView(const TAirBlockQueue& queue, double onAirLeft, int viewMode,
                                const TBreakForecast& forecast, double now, const TOnAirHost& host);

// The time column of a row by the view mode: the row number, the count-down to its start
// or its expected clock time; lines separated by "\n".
std::string TimeColumnText(const TPlaylistViewRow& row, int viewMode, double now);
// The lead time of a row: "-" and the time to its wait-until for timed blocks, "In: " and
// the intro for songs; empty without one.
std::string LeadTimeText(const TPlaylistViewRow& row);

// The next view mode, 0 → 1 → 2 → 3 → 4 → 0, and any stored mode kept within 0..4.
int NextViewMode(int mode);
int ClampViewMode(int mode);

// The blinking state of the first row: 0 none, 1 the element on air is about to end,
// 2 a timed block is due within 15 s, 3 it is due and will be skipped.
struct TBlinkInputs {
    bool OnPhase = true;          // the blink's on phase
    double FirstTimedDueIn = -1;  // seconds until the first queued timed block is due; <0 none
    bool FirstSkipNotRecognised = false;
    bool RelayForced = false;     // the detector is forced to relay
    bool ElementPlays = false;
    bool OnAirBlockEmpty = false;
    bool PlayerLoops = false;
    bool ListRuns = true;
    int DetectorBlockState = 0;
    double SecondsToMixOut = 1e9;
    int DetectorOverride = 0;     // 0 automatic, 2 forced relay
    int ClockType = htBroadcast;
    bool QueueEmpty = false;
    bool FirstIsAdvOrInfoWithoutStopAir = false;
};
int BlinkState(const TBlinkInputs& in);
// The theme colour indices of the time column by blink state: {text background, text}.
void BlinkColors(int state, int& first, int& second);

// May the selected block be deleted? Timed advertising and information blocks need their
// settings.
bool DeleteAllowed(const TAirBlockQueue& queue, int row, bool enableDeleteAdv, bool enableDeleteInfo);

// Holds (or, when the selected block is held, releases) the selected block or, with
// `range`, every block from the first to the selected one; only songs, voice tracks,
// jingles and hooks take the flag.
void HoldBlocks(TAirBlockQueue& queue, int selected, bool range);

// Moves a block; the target is kept within the queue.
void MoveBlockInView(TAirBlockQueue& queue, int from, int to);

// The first queued advertising, information or command block; -1 for none.
int FirstAdvOrInfoBlock(const TAirBlockQueue& queue);
// A queued block whose element list ran empty goes; true when it went.
bool DropEmptyQueuedBlock(TAirBlockQueue& queue, const TAirBlock* block);
// A relay switched over: a block intro at the head of the first queued block goes, and its
// channel with it.
void RemoveLeadingBlockIntro(TAirBlockQueue& queue, class TZMPlayer* player);

// The double-song check: the question to ask before the element goes in, or empty when
// nothing stands against it. `artistExcluded` tells artists that may repeat.
std::string DoubleSongQuestion(const TMediaFileRec& element, const TAirBlockQueue& queue, double now,
                               const TOnAirHost& host,
                               const std::function<bool(const std::string& artist)>& artistExcluded);
// Asks the question through the dialog service; true when the song may go in.
bool SongCheckDouble(const TMediaFileRec& element, const TAirBlockQueue& queue, double now, const TOnAirHost& host,
                     const std::function<bool(const std::string& artist)>& artistExcluded);

// One block of the playlist sent to the output modules.
struct TPlaylistOutputEntry {
    uint8_t Kind = abSong;
    uint32_t Milliseconds = 0;
    std::string SecondName;
    std::string Name;
};
// The first 34 queued blocks.
std::vector<TPlaylistOutputEntry> PlaylistForOutput(const TAirBlockQueue& queue);
