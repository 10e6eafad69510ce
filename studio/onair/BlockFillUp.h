#pragma once

// The block fill-up: closes the gap between a block's content and its planned length (or its
// deadline) with additions chosen from the groups of a fill-up template, and, for advertising
// blocks, with the hard fillers planned for that very block. Candidates are loaded once per
// preparation and kept sorted by length, so a fill is a search and a short walk; a refill runs
// only when the gap changed. Two play histories (elements and artists) penalise or exclude
// what played recently.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"

// The addition types of a template's five fixed groups.
enum TAdditionType : uint8_t { atMain = 0, atMix = 1, atShift = 2, atInter = 3, atPromo = 4 };

struct TAddCandidate {
    TMediaFileRec Element;
    int32_t LengthMs = 0;  // playable length
    int32_t Penalty = 0;   // ms added for a recent play
    int32_t Sum = 0;       // length + penalty
    uint8_t Type = atMain;
};

struct TAddGroup {
    int Type = -1;  // 1 songs of a category, ≥ 0 additions of a group, < 0 not used
    uint8_t InPosition = 0;
    std::string Name;
    std::vector<TAddCandidate> List;  // sorted by length
    bool Used() const { return Type >= 0; }
    int32_t Shortest() const { return List.empty() ? 0 : List.front().LengthMs; }
    int32_t Longest() const { return List.empty() ? 0 : List.back().LengthMs; }
};

// A block's fill-up data.
struct TAddAdv {
    std::array<TAddGroup, 5> Groups;
    std::vector<TAddGroup> Hard;
    int OverTime = 5;  // seconds of allowed overrun
    int Precision = 10;
    int MixSec = 0;
    bool Sort = false;
    bool Fidelity = false;
    bool IgnoreMixIn = true;
    bool ShiftPr = false;
    int ProtectElm = 0;
    int ProtectArt = 0;
    bool MixSameAsMain = true;
    std::string TemplateName;
    // The fill failure last written to the report for the block: a refill that fails the
    // same way (the block filled again as it comes on air a moment later) writes no second row.
    std::string ReportedFailure;
};

// The length search in a group sorted by length: the first candidate at least v long (v below
// 0 counts as 0); −1 when v exceeds the longest, −2 for an empty group. Every candidate can be
// found, the shortest included.
int LengthSearchPosition(const TAddGroup& group, int32_t v);

// One history of plays: most recent first, the newest with the capacity as its counter.
class TFillUpHistory {
public:
    explicit TFillUpHistory(int capacity) : capacity_(capacity) {}
    struct TEntry {
        int Counter = 0;
        double Time = 0;
        std::string Key;
    };
    // The entry of the (upper-cased) key, or none.
    const TEntry* Find(const std::string& key) const;
    void Note(const std::string& key, double now);
    // The ".set" text: the time less 44100 with five decimals, a TAB, the key, a TAB.
    bool Load(const std::string& file, double now);
    bool Save(const std::string& file) const;
    const std::vector<TEntry>& Entries() const { return entries_; }
    bool Changed = false;

private:
    int capacity_;
    std::vector<TEntry> entries_;
};

// The artists whose songs may come back as fill-up without regard to repetition.
class TArtistExclusion {
public:
    // The file in the program folder; a missing file gives the two entries "-?UNKNOWN?-" and "-".
    void Load(const std::string& file);
    bool Save(const std::string& file, const std::vector<std::string>& names) const;
    bool Contains(const std::string& artist) const;
    std::vector<std::string> Names() const { return {names_.begin(), names_.end()}; }
    // Adds the upper-cased name; false when it is empty or on the list already.
    bool Add(const std::string& name);
    void Remove(const std::string& name) { names_.erase(name); }

private:
    std::set<std::string> names_;
};

class TBlockFillUp {
public:
    TBlockFillUp();

    // Monitor alarms and report text events (code 20) of failed fills.
    std::function<void(const std::string& text)> Alarm;
    std::function<void(int code, const std::string& artist, const std::string& text)> Report;
    // The folders of songs and additions (the join of folder and stored path).
    std::function<std::string(uint16_t kind)> Folder;
    const TArtistExclusion* Exclusions = nullptr;
    int DecTimeMs = 0;
    int AddCuts = 0;  // bit 4 advertising, bit 2 information, bit 1 hour fill-up blocks
    // Whether a block going on air loses its additions instead of being filled (the hour's
    // fill-up block never does): asked at air time only, so a change of the setting behind it
    // counts at once.
    std::function<bool()> DropAtAir;

    TFillUpHistory Elements{128};
    TFillUpHistory Artists{24};

    // Builds the block's fill-up data from the template (and, for an advertising block, the hard
    // fillers planned at `hardTime`).
    void PrepareBlockAdditions(TAirBlock& block, const std::string& templateName, double hardTime);
    // Fills the block to its target; the lead time counts only at air, where the fill-up data
    // is used up. True when the gap is closed or a pick succeeded; false when nothing could
    // close it.
    bool FillBlockWithAdditions(TAirBlock& block, bool atAir, int32_t leadMs, bool report);
    void FreeBlockAdditions(TAirBlock& block) { block.AddAdv.reset(); }
    // An element started on air: songs and song additions note their artist and path,
    // additions their path.
    void NoteAdditionPlayed(const TMediaFileRec& element);

    // Loads one group of a template from the tables (songs of a category and its combined
    // members, or additions of a group); public for the candidates' tests.
    void LoadGroup(TAddAdv& data, TAddGroup& group, uint8_t type, const std::string& blockText);
    // The candidate's history check: false when protection rejects it; the counter of its
    // element history entry, −1 when it has none.
    bool CheckHistory(const TAddAdv& data, const TAddCandidate& candidate, int& counter) const;

private:
    struct TSelection {
        int32_t Gap = 0;
        int ShiftAt = -1;
        int PromoAt = -1;
        bool MixFlag = false;
        std::vector<TAddCandidate> Chosen;
    };
    enum class TPick { Ok, Empty, Failed };
    // The fill to the block's target, less the lead time.
    bool Fill(TAirBlock& block, int32_t leadMs, bool report);
    TPick Pick(TAddAdv& data, TSelection& s);
    bool Promo(TAddAdv& data, TSelection& s);
    void TakeHard(TAddAdv& data, TAddGroup& hard, TSelection& s);
    void AddInter(TAddAdv& data, TSelection& s);
    bool Repeats(const TSelection& s, const TAddCandidate& c, bool songs) const;
    void Add(TSelection& s, const TAddCandidate& c);
    void Cut(TAirBlock& block, int32_t targetMs) const;
    void FailText(const std::string& what, int32_t gap, const TAirBlock& block, bool alsoReport);

    double defaultAbortSong_ = 0;
    double defaultAbortAddition_ = 0;
};

// Seconds as minutes, seconds and tenths, "mm:ss.t".
std::string GapText(int32_t ms);
