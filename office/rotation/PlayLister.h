#pragma once

// The day playlist generator: loads the rule tables into a working set, fills the slots of a
// day template with songs, jingles and block elements, lists the slots left unfilled and
// saves the day into the working day table (one EditList row a slot). It needs no window:
// the workbench passes the progress display and shows the unfilled list.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "office/rotation/PlayLister_Types.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MappedPool.h"

class TTableChange;

// Draws a whole number uniformly from 0 .. n-1 (n >= 1). Injected so that a seeded run is
// reproducible.
using TRandomSource = std::function<int(int n)>;
// A random source seeded from the system.
TRandomSource SystemRandomSource();
// A random source of a fixed seed.
TRandomSource SeededRandomSource(uint32_t seed);

struct TDayPartMask {
    FixedString<32> Name;
    bool Allowed[7][24] = {};
    int32_t Masks[7] = {};
};

// Fills the record (its name set) from DayPart: every hour allowed when there is no row.
// An empty name shows an error and leaves the record unchanged.
void ReadDayPart(TDayPartMask& record);
void DayPartMasksToFlags(TDayPartMask& record);
void DayPartFlagsToMasks(TDayPartMask& record);

struct TProtectRule {
    FixedString<64> Parm1;
    FixedString<64> Parm2;
    int32_t Code = 0;
    int32_t Depth = 0;
    int32_t Penalty = 1;
};

struct TProtection {
    FixedString<64> Name;
    uint16_t CutOff = 1;
    std::vector<TProtectRule> Rules;
};

struct TRelatedPair {
    FixedString<64> First;
    FixedString<64> Second;
};

struct TLoadDuet {
    int32_t GroupId = 0;
    std::vector<FixedString<64>> Artists;
};

struct TLoadedJingles {
    FixedString<64> Group;
    std::vector<TMediaFileRec> Jingles;  // in rotation order
};

// One played item of the history. Its texts lie in the generator's run pool (or, for an
// item given by hand, wherever the giver keeps them), each cut as its column is loaded: the
// artist and the title at 64 characters, the others at 40; the path keeps the column's whole
// width, so that it compares equal to a song's path exactly when the stored paths are equal.
struct TOldListItem {
    std::string_view Path;
    std::string_view Artist;
    std::string_view Title;
    std::string_view Style;
    std::string_view Mood;
    std::string_view Language;
    std::string_view Sex;
    std::string_view Tempo;
};

struct TPrefCondition {
    int32_t Kind = 0;
    bool Equal = false;
    FixedString<64> Value;
};

struct TLoadedPrefGroup {
    FixedString<64> Name;
    std::vector<TPrefCondition> Conditions;
};

struct TLoadedPreference {
    FixedString<64> Name;
    std::vector<TLoadedPrefGroup> Groups;
};

struct TLoadedFlowUnion {
    FixedString<64> Name;
    std::vector<std::string> Members;
    // The CatComby row number of each member position, as loaded (the order is written back
    // into these rows).
    std::vector<int32_t> RowNumbers;
};

// A slot left unfilled, as the error list shows it.
struct TUnfilledSlot {
    int Number = 0;    // running number from 1
    int Hour = 0;
    int Position = 0;  // from 1
    std::string Reason;
};

// The element kind a slot's row of the working day stores: music for a category slot (a
// floating or combined one once resolved), jingle, command; none for a slot left floating or
// combined.
std::optional<uint16_t> SlotElementKind(uint8_t slotKind);

// The reason texts of a status: the list's text and the short text saved in the row.
std::string UnfilledReasonText(const TPatternSlot& slot);
std::string UnfilledShortText(uint8_t status);

class TFPlayLister {
public:
    explicit TFPlayLister(TPlayListerData& data = PlayListerData, TRandomSource random = SystemRandomSource());
    ~TFPlayLister();
    TFPlayLister(const TFPlayLister&) = delete;
    TFPlayLister& operator=(const TFPlayLister&) = delete;

    // Progress display (text, per cent) and the idle step; both optional.
    std::function<void(const std::string&, int)> OnProgress;
    std::function<void()> OnIdle;
    // Called before each table's write while saving (tests stop the save there).
    std::function<void(size_t)> BeforeCommit;

    bool QuickSelection = false;
    bool IncompleteAnalysis = false;

    // The run: loads, builds, checks and saves the date; true when every slot was filled.
    // A table error ends the run and leaves the tables as they were.
    bool CreateList(const std::string& patternName, TDateTime date);
    // The unfilled slots of the last check.
    const std::vector<TUnfilledSlot>& Unfilled() const { return unfilled_; }

    // --- Working set ---
    void SetDate(TDateTime date);
    void ADJLoadDayPart();
    void LoadProtect();
    // The normal categories in load order, one a name; the names of further rows are kept in
    // RepeatedCategories and told in a warning.
    void LoadCategories();
    void LoadBaseSongByCategory();
    void LoadJingles();
    void Jingle_confuse(TLoadedJingles& group);
    void LoadOldLists();
    void LoadPreferences();
    void LoadPattern(const std::string& patternName);
    void LoadFlowAndUnion();
    void FreeMemoryADJ();

    int GetIndexProtect(std::string_view name) const;
    int GetIndexCategory(std::string_view name) const;
    static int FindInFlowUnion(const std::vector<TLoadedFlowUnion>& list, std::string_view name);
    bool CheckUseThisUnion(std::string_view combined, std::string_view category) const;
    const TLoadedPreference* FindInPreference(std::string_view name) const;
    void FillDuet(std::vector<std::string_view>& names, int32_t groupId) const;

    // --- Construction ---
    void OrderFlowAndSave();
    void Construct_Automatic_List();
    void Get_Song_From_Category(int k, int protect, int hour, int position, int& songIndex);
    bool Get_Penalty_Song(int k, int protect, int songIndex, int hour, int position, int pass, int& outIndex);
    void Move_Song_In_Category(int k, int songIndex, int hour);
    void GetJingle_FromCategory(int hour, int position, std::string_view group);
    void GetCommand(int hour, int position, int32_t typeParm);
    bool CheckSongInPreference(const TLoadedPreference* preference, const TLoadedSong& song) const;
    static bool PreferenceValueMatches(std::string_view songValue, std::string_view value, bool equal);

    // --- Check and save ---
    bool CheckPlayListOnError();
    void SaveWork();

    // The working set, open to the tests and the benchmark.
    TPlayListerData& Data;
    TDateTime Date = 0;
    int DayOfWeek = 0;
    std::vector<TDayPartMask> DayParts;
    std::vector<TProtection> Protections;
    std::vector<TRelatedPair> RelatedPairs;
    std::vector<TLoadDuet> ArtistGroups;
    std::vector<TLoadedJingles> JingleGroups;

private:
    // What the run needs only while it runs: the history's items and their texts (a month of
    // a station's plays), where each path and artist stands in it, and what each song looks
    // up. Let go of as a whole when the run ends (FreeMemoryADJ). Before History and the
    // lists that lie in it.
    TMappedPool runPool_;

public:
    // The played items by day back (0 = the day before the date) and hour.
    using THistoryHour = std::pmr::vector<TOldListItem>;
    std::array<std::array<THistoryHour, 24>, 31> History;
    std::vector<TLoadedPreference> Preferences;
    std::vector<TLoadedFlowUnion> Flows;
    std::vector<TLoadedFlowUnion> Unions;
    std::vector<std::string> RepeatedCategories;

private:
    struct Neighbour;
    struct Judgement;
    Neighbour Get_Delta_Song(int hour, int position, int offset) const;
    Neighbour Get_Delta_OldList(int offset) const;
    // The places (day × 24 + hour) of a text in the history, once for every row.
    using THistoryPlaces = std::pmr::vector<uint16_t>;
    // `places`: where the song's path (or, for the artist rule, its artist) stands in the
    // history; nullptr when nowhere.
    void CheckInOldList(const THistoryPlaces* places, int hour, int offset, int code,
                        int32_t weight, Judgement& j) const;
    const THistoryPlaces* HistoryPlaces(const TLoadedSong& song, int code) const;
    int32_t TitleArtistIndex(const TLoadedSong& song) const;
    // The neighbour `offset` slots away from the slot being filled, from the cache that
    // Get_Song_From_Category fills for its slot (the neighbours do not change while the
    // slot's candidates are judged).
    const Neighbour& NeighbourOf(int hour, int position, int offset, Neighbour& scratch) const;
    bool CheckArts(const Neighbour& song, const Neighbour& other) const;
    bool CheckArtsValue(const Neighbour& element, std::string_view name) const;
    bool RuleMatches(const TProtectRule& rule, const Neighbour& song, const Neighbour& other) const;
    TSlotAnalysis& AnalysisRecord(int hour, int position);
    void Progress(const std::string& text, int percent);
    void Idle();

    // Where each path and each artist text stands in the history, so that a history rule
    // counts its matches without walking the rows.
    void IndexHistory();
    using THistoryIndex = std::pmr::unordered_map<std::string_view, THistoryPlaces>;
    THistoryIndex historyPaths_{&runPool_};
    THistoryIndex historyArtists_{&runPool_};

    // What every judgement of a song looks up, found once a run: its place in
    // Data.TitleArtists and its places in the history. One list a category, kept in the order
    // of the category's songs (Move_Song_In_Category moves both).
    struct SongLookups {
        int32_t titleArtist = -1;
        const THistoryPlaces* pathPlaces = nullptr;
        const THistoryPlaces* artistPlaces = nullptr;
    };
    std::pmr::vector<std::pmr::vector<SongLookups>> songLookups_{&runPool_};
    void FindSongLookups();
    const SongLookups* LookupsOf(int k, int songIndex) const;
    struct NeighbourCache;
    std::unique_ptr<NeighbourCache> neighbours_;

    TRandomSource random_;
    std::vector<TUnfilledSlot> unfilled_;
    // Floating categories whose member order changed, written with the day.
    bool flowsChanged_ = false;
    TSlotAnalysis* current_ = nullptr;
};

// Generates the date from the template into EditList (which the workbench emptied), with the
// progress window; the unfilled slots are given back for the error list. True when all were
// filled.
bool MakeDayPlayList(const std::string& patternName, bool quickSelection, bool incompleteAnalysis, TDateTime date,
                     std::vector<TUnfilledSlot>* unfilled);
