/*
 * Turns the studio's state into byte blocks and status lines and sends them to the output modules
 * over StudioLink. The Put helpers append fields to a growing vector, and the block builders call
 * them in the exact order the bytes must have, so reordering two calls changes the layout. The
 * builders only return bytes; the caller passes them to OutputSend with the matching code. The
 * status report takes its own path: OutputStatusTick checks a deadline shared across the file,
 * OutputStatusLines makes the text, and OutputSendLines joins and converts it before OutputSend.
 */
#include "studio/shell/StudioOutput.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/station/StationCodes.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/WinMSG.h"

namespace {

constexpr uint64_t StatusPeriodMs = 15000;
// Tick time in ms before which no status goes out. Zero is never later than the clock, so the next
// tick sends at once.
uint64_t statusDeadline = 0;

void Put8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The double goes out as its raw 64 bits, low byte first. Shifting the copied bits keeps that
// order whatever the byte order of the machine.
void PutDouble(std::vector<uint8_t>& out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Writes neither a length nor an end mark, so a text must be the last field of its block or be
// closed by the caller, as ClocksBlock does with a zero.
void PutText(std::vector<uint8_t>& out, const std::string& utf8)
{
    const std::string bytes = Utf8ToCp1251(utf8);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A length byte and up to 64 characters, the rest of the 65 bytes zero.
void PutShortString(std::vector<uint8_t>& out, const std::string& utf8)
{
    // The cut comes before the conversion, and code page 1251 takes one byte a character, so at
    // most 64 bytes remain and the padding count 64 - bytes.size() cannot wrap below zero.
    const std::string bytes = Utf8ToCp1251(CharLeft(utf8, 64));
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), 64 - bytes.size(), 0);
}

// Negative and NaN lengths become 0 through std::max, which keeps its first argument when the
// comparison fails. A length too great for 32 bits becomes 0 through value_or.
uint32_t MsOrZero(double seconds)
{
    return SecondsToMs(std::max(0.0, seconds)).value_or(0);
}

// The strict counterpart of MsOrZero: a length that SecondsToMs refuses ends the whole block with
// an exception.
uint32_t MsOrThrow(double seconds, const char* what)
{
    const auto ms = SecondsToMs(seconds);
    if (!ms)
        throw std::range_error(std::string(what) + " does not fit 32 bits of milliseconds");
    return *ms;
}

} // namespace

std::optional<uint32_t> SecondsToMs(double seconds)
{
    const double ms = std::trunc(seconds * 1000.0);
    // Written as !(ms >= 0) so that NaN is refused too. The upper bound is the greatest uint32_t,
    // about 49.7 days; beyond it the cast would be undefined. For example, 1.2345 s gives 1234.5,
    // truncated to 1234.
    if (!(ms >= 0) || ms > 4294967295.0)
        return std::nullopt;
    return static_cast<uint32_t>(ms);
}

std::vector<uint8_t> NowPlayingBlock(uint8_t blockKind, uint8_t elementKind, const std::string& text, double seconds)
{
    std::vector<uint8_t> out;
    Put8(out, blockKind);
    Put8(out, elementKind);
    Put32(out, MsOrZero(seconds));
    PutText(out, text);
    return out;
}

// The fields add up to 1 + 1 + 4 + 2 + 2 + 4 + 4 = 18 bytes, which is DrcpRecordSize; a field
// added here has to change that constant as well.
std::vector<uint8_t> DrcpBlock(const TDrcpRecord& record)
{
    std::vector<uint8_t> out;
    Put8(out, 1);
    Put8(out, record.BlockKind);
    Put32(out, record.Size);
    Put16(out, record.Begin);
    Put16(out, record.End);
    Put32(out, record.Over);
    Put32(out, record.Extr);
    return out;
}

std::vector<uint8_t> BlockInfoBlock(uint8_t blockKind, const std::string& text, double seconds)
{
    std::vector<uint8_t> out;
    Put8(out, blockKind);
    Put32(out, MsOrZero(seconds));
    PutText(out, CharLeft(text, 129));
    return out;
}

std::vector<uint8_t> DateTimeBlock(TDateTime now)
{
    std::vector<uint8_t> out;
    PutDouble(out, now);
    return out;
}

// Entries vary in length: one byte, four bytes, the name and a closing zero. The zero is what
// separates a name from the next entry. One clock whose length does not fit makes the call throw,
// and no block is returned.
std::vector<uint8_t> ClocksBlock(const std::vector<TOutputClockEntry>& clocks)
{
    std::vector<uint8_t> out;
    for (const TOutputClockEntry& clock : clocks) {
        Put8(out, clock.ClockType);
        Put32(out, MsOrThrow(clock.Seconds, "a clock's length"));
        PutText(out, clock.Name);
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> BlockListBlock(const std::vector<TOutputBlockEntry>& blocks)
{
    std::vector<uint8_t> out;
    // Entries beyond OutputBlockListMax are dropped from the end. Each takes 1 + 4 + 65 + 65 = 135
    // bytes, so a full list is 34 * 135 = 4590 bytes.
    for (size_t i = 0; i < blocks.size() && i < OutputBlockListMax; ++i) {
        Put8(out, blocks[i].BlockKind);
        Put32(out, MsOrZero(blocks[i].Seconds));
        PutShortString(out, blocks[i].SecondName);
        PutShortString(out, blocks[i].Name);
    }
    return out;
}

std::vector<uint8_t> PlayedListBlock(const std::vector<TOutputPlayedEntry>& played)
{
    std::vector<uint8_t> out;
    // The first OutputPlayedListMax entries are kept, each 8 + 1 + 4 + 65 + 65 = 143 bytes, so the
    // block is at most 9295 bytes.
    for (size_t i = 0; i < played.size() && i < OutputPlayedListMax; ++i) {
        PutDouble(out, played[i].Start);
        Put8(out, played[i].ElementKind);
        Put32(out, MsOrZero(played[i].Seconds));
        PutShortString(out, played[i].Artist);
        PutShortString(out, played[i].Title);
    }
    return out;
}

// Gives 12 lines, or 13 when a block is on air. OutputSendLines ends each line with "\r", so a
// value containing one would read as two lines.
std::vector<std::string> OutputStatusLines(const TOutputStatus& status, const std::string& systemMessage)
{
    std::vector<std::string> lines;
    lines.push_back("C_CLOCKTYPE=" + (status.OutputOpen
                                          ? std::string(HourTypeLetter(status.CurrentClockType))
                                          : std::string("E")));
    // The key with its "=" takes 12 characters, which leaves 64 for the name.
    lines.push_back(CharLeft("C_CLOCKNAME=" + status.CurrentClockName, 76));
    lines.push_back(std::string("N_CLOCKTYPE=") + HourTypeLetter(status.NextClockType));
    lines.push_back(CharLeft("N_CLOCKNAME=" + status.NextClockName, 76));
    lines.push_back("SOURCEINDEX=" + std::to_string(status.SourceIndex));
    lines.push_back("SOURCESTATUS=" + std::to_string(status.SourceStatus == 0 || status.SourceStatus == 1 ? status.SourceStatus : 2));
    lines.push_back(std::string("PLAYER=") + (status.BlockState ? "PLAY" : "STOP"));
    // An override of 1 or 2 wins over the mode. Otherwise modes 1 to 4 pick a letter from "IOHE",
    // mode 3 giving "H", and any other mode leaves "X".
    std::string detector = "X";
    if (status.DetectorOverride == 1)
        detector = "B";
    else if (status.DetectorOverride == 2)
        detector = "R";
    else if (status.DetectorMode >= 1 && status.DetectorMode <= 4)
        detector = std::string(1, "IOHE"[status.DetectorMode - 1]);
    lines.push_back("DETECTOR=" + detector);
    if (status.BlockKind)
        lines.push_back("BLOCKTYPE_C=" + std::to_string(*status.BlockKind));
    lines.push_back("EXCLMODE_C=" + std::to_string(status.ExclusionMode));
    lines.push_back("EXCLMODE_N=" + std::to_string(status.NextExclusionMode));
    lines.push_back("EXCLTIME_N=" + DateTimeToStr(status.NextExclusionChange));
    lines.push_back("SYSMSG=" + systemMessage);
    return lines;
}

void OutputSend(int code, const std::vector<uint8_t>& data)
{
    if (!StudioLink)
        return;
    // A standard exception from the link ends here, so callers neither see a failed send nor can
    // react to it.
    try {
        StudioLink->SendDataToPeersByKey(OutputModuleKey, 1, data.data(), data.size(), code);
    } catch (const std::exception&) {
        // One module that fails to take a block does not stop the studio.
    }
}

void OutputSendLines(int code, const std::vector<std::string>& lines)
{
    std::string block;
    for (const std::string& line : lines)
        if (!line.empty())
            block += line + "\r";
    // Lines that are all empty, or no lines at all, send nothing rather than an empty block.
    if (block.empty())
        return;
    const std::string bytes = Utf8ToCp1251(block);
    OutputSend(code, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void OutputStatusTick(const TOutputStatus& status)
{
    const uint64_t now = CurrentClock().TickMs();
    if (now < statusDeadline)
        return;
    // Set before sending and counted from this tick, not from the old deadline: a tick at 15030
    // puts the next report at 30030, and a late tick is not followed by a burst.
    statusDeadline = now + StatusPeriodMs;
    OutputSendLines(ocStatus, OutputStatusLines(status, NewestSystemMessage()));
}

void ResetOutputStatusDeadline()
{
    statusDeadline = 0;
}
