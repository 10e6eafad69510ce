#pragma once

// The generator's records that outlive a run: the pattern with its slots, the categories
// with their songs in rotation order, the title/artist list and the placement analysis.
// The day playlist workbench and the analysis window read them until the workbench releases
// them (FreePlayListerData).

#include <array>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/MappedPool.h"
#include "shared/media/FixedString.h"
#include "shared/media/SongCard.h"
#include "shared/station/StationCodes.h"
#include "shared/station/StationTables.h"

// Why a slot stays unfilled (0 = filled).
enum TSlotStatus : uint8_t {
    ssFilled = 0,
    ssNoCategory = 1,
    ssNoSongs = 2,
    ssProtectRefuses = 3,
    ssNoProtect = 4,
};

// Penalty codes the generator adds besides the rule codes.
constexpr uint8_t kPenaltyDayPart = 254;
constexpr uint8_t kPenaltyRotationHours = 255;

// The text of a song attribute without a value.
inline constexpr const char* kUnknownAttribute = "-?UNKNOWN?-";

struct TPatternSlot {
    uint8_t Status = ssFilled;
    uint8_t Kind = skCategory;
    FixedString<64> Category;
    FixedString<64> PrefMain;  // block slot: the planned length in whole seconds
    FixedString<64> PrefAlt;
    FixedString<64> Protect;   // empty: the category's own protection
    int16_t CategoryIndex = -1;
    int16_t ProtectIndex = 0;
    int32_t TypeParm = 0;
    TSongCard Element;         // all zero until the slot is filled
};

struct TFormatHour {
    FixedString<64> ClockName;  // empty: the template has no clock for this hour
    std::vector<TPatternSlot> Slots;
};

struct TPattern {
    FixedString<64> Name;
    std::array<TFormatHour, 24> Hours;
};

// A song of a category as a run keeps it: what judging it reads and what the day's row of its
// placement takes, its texts in the run's pool. A card keeps room for four bytes a character in
// every text (4 KB); a large base's songs kept as cards would take a fresh page each every day.
struct TLoadedSong {
    std::string_view Path;
    std::string_view Title;
    std::string_view Artist;
    std::string_view Category;
    std::string_view Style;
    std::string_view Mood;
    std::string_view Sex;
    std::string_view Tempo;
    std::string_view Language;
    std::string_view DayPart;
    float Length = 0;
    float Start = 0;
    float FadeIn = 0;
    float FadeOut = 0;
    float MixIn = 0;
    float MixOut = 0;
    float Abort = 0;
    float Intro = 0;
    float Outro = 0;
    float LinerTime = 0;
    float Amplification = 0;
    int32_t StartVolume = 0;
    int32_t EndVolume = 0;
    bool NoAutoMix = false;
    int32_t Rotation = 0;
    int32_t ArtistGroupId = 0;
    double LastUse = 0;  // the stored last use, then the run's placements
};

struct TLoadedCategory {
    FixedString<64> Name;
    int32_t RotationHours = 0;  // 0 or less: no minimum distance
    int32_t Priority = 0;
    int32_t ProtectIndex = -1;
    // The category's rotation order for the run (first = next to play); the songs lie in the
    // run's pool.
    std::pmr::vector<TLoadedSong*> Songs;
};

// Views of a song's texts (in the run's pool, as the song's own).
struct TTitleArtist {
    std::string_view Title;
    std::string_view Artist;
};

struct TPenaltyEntry {
    uint8_t Code = 0;
    uint16_t Value = 0;
};

// Its penalties are entries FirstPenalty .. FirstPenalty + PenaltyCount - 1 of its slot's list.
struct TCandidate {
    int32_t TitleArtistIndex = -1;
    int32_t Total = 0;
    uint32_t FirstPenalty = 0;
    uint32_t PenaltyCount = 0;
};

enum TAnalysisReason : uint8_t {
    arFound = 0,
    arMainPrefEmpty = 1,
    arAltPrefEmpty = 2,
    arManual = 3,
};

struct TSlotAnalysis {
    uint8_t Reason = arFound;
    uint8_t Hour = 0;
    int16_t Position = 0;
    int32_t BestTotal = -1;
    double BestKey = 99999.0;
    std::pmr::vector<TCandidate> Candidates;  // in judging order
    // The candidates' penalties, one candidate's after another's, each in the order found: one
    // list a slot instead of one a candidate (a large base's day judges millions of candidates).
    std::pmr::vector<TPenaltyEntry> Penalties;

    // A candidate judged after the others, its penalties to come.
    TCandidate& AddCandidate(int32_t titleArtistIndex);
    // A penalty of the last candidate.
    void AddPenalty(uint8_t code, uint16_t value);
    std::span<const TPenaltyEntry> PenaltiesOf(const TCandidate& candidate) const;
};

// Ordinal comparison of the artists, then of the titles.
int CompareTitleArtist(const TTitleArtist& a, const TTitleArtist& b);

struct TPlayListerData {
    // A run's songs, title/artist list and candidates: megabytes for a large base, in
    // thousands of pieces, made while the run's other working data come and go. Out of the
    // heap they leave no holes there when let go of, and nothing of the program's own can
    // settle above them and keep the heap from shrinking back.
    TMappedPool Pool;
    TPattern Pattern;
    std::vector<TLoadedCategory> Categories;
    std::pmr::vector<TTitleArtist> TitleArtists{&Pool};  // sorted by CompareTitleArtist
    std::vector<TSlotAnalysis> Analysis;
};

// The generator's records of the office program.
extern TPlayListerData PlayListerData;

// Frees the analysis, the title/artist list and the categories with their songs, and gives
// their pool back (the pattern stays until the program ends).
void FreePlayListerData(TPlayListerData& data = PlayListerData);

// The song of a card read from the base, its texts kept in the data's pool.
TLoadedSong* NewLoadedSong(TPlayListerData& data, const TSongCard& card);
// The song as a card (a placed song's slot element): its fields, the card's others blank.
void SongToCard(const TLoadedSong& song, TSongCard& card);
// An analysis record whose lists lie in the data's pool.
TSlotAnalysis PooledSlotAnalysis(TPlayListerData& data);
