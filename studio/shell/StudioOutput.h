#pragma once

// What the studio tells the output modules: now playing, DRCP records, block data, the date
// and time, the clocks, the block and played lists (each a copy-data block of kind 1 whose
// value is the output code) and the status report every 15 seconds. Texts go out in code
// page 1251, numbers little-endian.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

enum TOutputCode : int {
    ocNowPlaying = 0,
    ocDrcp = 1,
    ocBlockInfo = 2,
    ocDateTime = 4,
    ocClocks = 15,
    ocBlockList = 16,
    ocPlayedList = 17,
    ocStatus = 32,
};

struct TDrcpRecord {
    uint8_t BlockKind = 0;
    uint32_t Size = 0;   // block length, ms
    uint16_t Begin = 0;  // first block-begin sting, ms
    uint16_t End = 0;    // last block-end sting, ms
    uint32_t Over = 0;
    uint32_t Extr = 0;
};
inline constexpr size_t DrcpRecordSize = 18;

struct TOutputClockEntry {
    uint8_t ClockType = 0;
    double Seconds = 0;  // to the hour's end, or the next hour's length
    std::string Name;
};

struct TOutputBlockEntry {
    uint8_t BlockKind = 0;
    double Seconds = 0;
    std::string SecondName, Name;
};
inline constexpr size_t OutputBlockEntrySize = 135;
inline constexpr size_t OutputBlockListMax = 34;

struct TOutputPlayedEntry {
    TDateTime Start = 0;
    uint8_t ElementKind = 0;
    double Seconds = 0;
    std::string Artist, Title;
};
inline constexpr size_t OutputPlayedEntrySize = 143;
inline constexpr size_t OutputPlayedListMax = 65;

// Whole milliseconds of a time in seconds (truncated); none when it does not fit 32 bits.
std::optional<uint32_t> SecondsToMs(double seconds);

std::vector<uint8_t> NowPlayingBlock(uint8_t blockKind, uint8_t elementKind, const std::string& text, double seconds);
std::vector<uint8_t> DrcpBlock(const TDrcpRecord& record);
std::vector<uint8_t> BlockInfoBlock(uint8_t blockKind, const std::string& text, double seconds);
std::vector<uint8_t> DateTimeBlock(TDateTime now);
std::vector<uint8_t> ClocksBlock(const std::vector<TOutputClockEntry>& clocks);
std::vector<uint8_t> BlockListBlock(const std::vector<TOutputBlockEntry>& blocks);
std::vector<uint8_t> PlayedListBlock(const std::vector<TOutputPlayedEntry>& played);

// What the status report says; the panels that know it fill it in.
struct TOutputStatus {
    bool OutputOpen = false;
    int CurrentClockType = 0;
    std::string CurrentClockName;
    int NextClockType = 0;
    std::string NextClockName;
    int SourceIndex = 0;
    int SourceStatus = 0;
    bool BlockState = false;
    int DetectorOverride = 0;
    int DetectorMode = 0;
    std::optional<int> BlockKind;  // none: no block on air
    int ExclusionMode = 0;
    int NextExclusionMode = 0;
    TDateTime NextExclusionChange = 0;
};
std::vector<std::string> OutputStatusLines(const TOutputStatus& status, const std::string& systemMessage);

// Sends a block to every connected output module; nothing happens without the link.
void OutputSend(int code, const std::vector<uint8_t>& data);
void OutputSendLines(int code, const std::vector<std::string>& lines);
// The status every 15 s (the first at once); `status` gives the panels' state.
void OutputStatusTick(const TOutputStatus& status);
void ResetOutputStatusDeadline();
