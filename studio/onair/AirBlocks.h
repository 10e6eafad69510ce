#pragma once

// The studio's on-air model: the block on air, the ordered queue of the blocks that follow
// it, element ids, block lengths and the played-items history. One object that every panel
// shares (the studio keeps one instance).

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

class TAirCommands;
class TZMPlayer;

// Block kinds (low byte of a block's kind word).
enum TAirBlockKind : uint8_t {
    abSong = 0,
    abAdvert = 1,
    abInfo = 2,
    abVoiceTrack = 3,
    abJingle = 5,
    abEffect = 6,
    abUnderlay = 7,
    abAddHour = 10,
    abHook = 12,
    abEmergency = 14,
    abCommand = 16,
    abOtherSong = 32,  // a song block of the second song kind: listed, timed and saved as a song
};

// High-byte flag of the kind word: the block stays when the list is cleared for a new hour.
constexpr uint16_t kBlockHeld = 0x0100;

struct TAddAdv;

// The six insertion marks of a block, element indexes: the start sting and the element after
// it, the end sting and the element after it, the end of the content and the end of the block.
enum TBlockMark : uint8_t {
    bmStartSting = 0,
    bmAfterStart = 1,
    bmEndSting = 2,
    bmAfterEnd = 3,
    bmContentEnd = 4,
    bmBlockEnd = 5,
};

struct TAirBlock {
    uint16_t Kind = abSong;
    FixedString<64> Name;
    FixedString<64> SecondName;
    double WaitUntil = 0;    // date-time before which a timed block waits; 0 for none
    double Deadline = 0;
    int32_t TargetLength = 0;
    bool MayStartAtOnce = false;
    bool SkipNotRecognised = false;
    bool StopAir = false;
    bool SkipAll = false;
    bool SendDrcp = false;  // its DRCP record goes to the output modules with its summary
    uint8_t DeniedModes = 0;
    // The relay detector's sample set the block is recognised by; empty: the hour's clock's.
    FixedString<64> Shape;
    std::vector<TMediaFileRec> Elements;
    std::array<uint8_t, 6> Marks{};
    // The fill-up's candidates and the gap it last filled (ms); shared by the copies a view
    // takes of the block.
    std::shared_ptr<TAddAdv> AddAdv;
    int32_t LastFitted = 0;

    uint8_t KindByte() const { return uint8_t(Kind & 0xFF); }
};

using TAirBlockPtr = std::unique_ptr<TAirBlock>;

TAirBlockPtr NewAirBlock(uint16_t kind, std::string_view name, std::string_view secondName);

// Inserts the element before the index (clamped to the block); the marks at or after the
// index move on by one, or only the block-end mark when `onlyBlockEnd`.
void InsertElementAt(TAirBlock& block, size_t index, const TMediaFileRec& element,
                     bool onlyBlockEnd);
// Removes the element at the index; the marks after it move back by one.
void DeleteElementAt(TAirBlock& block, size_t index);
// Whether the element is a fill-up addition (an addition or a song as addition).
bool IsAddition(const TMediaFileRec& element);

// Start kept within 0..length, fade-out within 0..length, mix-out at least the fade-out.
void ClampElementMix(TMediaFileRec& element);
// No element's mix-in reaches back past the start of the block.
void ClampMixIns(TAirBlock& block);
// length − start − mix-out (− mix-in when asked); 0 when the length is 0.
double PlayLength(const TMediaFileRec& element, bool withMixIn);
// The sum of the play lengths with mix-in of the non-command elements, never below 0.
double BlockLength(const TAirBlock* block);
// Command elements whose text reads as the number 0, 1, 2, 4 or 5 (a command key reads as 0)
// take 0.1 s, so that a block's length counts them as the moment they are.
void SetCommandLengths(TAirBlock* block);

struct TDrcpRecord;
class TAirBlockQueue;
// The block's DRCP record: its length, its first start sting and last end sting, and the
// lengths of the queued blocks at `next` and `next` + 1 (0 when absent).
TDrcpRecord BlockDrcpRecord(const TAirBlock& block, const TAirBlockQueue& queue, size_t next);

struct TPlayedEntry {
    TMediaFileRec Element;
    double PlayedLength = 0;  // date-time value
    double Start = 0;         // date-time
};

class TAirBlockQueue {
public:
    explicit TAirBlockQueue(TZMPlayer* player = nullptr) : player_(player) {}

    // The block on air: the elements of the playing block that have not started yet.
    TAirBlockPtr OnAir;
    std::deque<TAirBlockPtr> Queue;
    // The coming hour's elements, for display.
    std::vector<TMediaFileRec> NextHour;
    std::deque<TPlayedEntry> History;  // newest first

    // Status flags, set by every change and cleared by their consumers.
    bool Prepare = false;
    bool ViewChanged = false;
    bool OnAirChanged = false;
    bool HistoryChanged = false;

    int DeleteJingle = 0;  // the setting that lets automatic insertion pass over jingles
    // The command elements' executor (the on-air panel's): the commands of an advertising or
    // information block that act at once do so as the block is inserted; none leaves them in.
    TAirCommands* Commands = nullptr;

    // The playlist tick turns a changed view into a preparation of the player's channels.
    void MarkViewChanged() { ViewChanged = true; }

    // The next element id, 1..65534 round; after a wrap ids still held by an element of the
    // model are passed over, so that two elements never share one.
    int16_t NextElementId();
    void ResetElementIds() { nextId_ = 1; }

    // Takes the block; position ≥ 0 places it there (at the end when beyond the queue),
    // −1 and −2 place it automatically (−2 also passes over leading jingle blocks).
    void InsertAirBlock(TAirBlockPtr block, int position);
    void DeleteQueuedBlock(int index);
    void MoveQueuedBlock(int from, int to);
    void AddElementToBlock(TAirBlock& block, const TMediaFileRec& element);
    bool FirstBlockIsAdvOrInfo() const;
    // The relay's shape check, when the block on air changed since the last one (the flag is
    // cleared): the shape of the block on air, else the first shape of the queue, else empty.
    std::optional<std::string> TakeShapeCheck();
    const TMediaFileRec* TopMusicElement(bool skipCommands) const;
    // Finds the element with the channel id: the block index (−1 for the block on air) and
    // the element index; false when no element of the model has that channel.
    bool FindByChannel(int channelId, int& block, int& element) const;
    bool HasElementId(int16_t id) const;
    void AddToPlayedHistory(const TMediaFileRec& element, double now);

private:
    TZMPlayer* player_;
    int nextId_ = 1;
};
