#pragma once

// The generator's records that outlive a run: the pattern with its slots, the categories
// with their songs in rotation order, the title/artist list and the placement analysis.
// The day playlist workbench and the analysis window read them until the workbench releases
// them (FreePlayListerData).

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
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

// A run's cards lie in the generator's pool, which takes their memory back as a whole.
struct TSongCardDelete {
    void operator()(TSongCard* card) const { std::destroy_at(card); }
};
using TSongCardPtr = std::unique_ptr<TSongCard, TSongCardDelete>;

struct TLoadedCategory {
    FixedString<64> Name;
    int32_t RotationHours = 0;  // 0 or less: no minimum distance
    int32_t Priority = 0;
    int32_t ProtectIndex = -1;
    // The category's rotation order for the run (first = next to play).
    std::vector<TSongCardPtr> Songs;
};

struct TTitleArtist {
    FixedString<64> Title;
    FixedString<64> Artist;
};

struct TPenaltyEntry {
    uint8_t Code = 0;
    uint16_t Value = 0;
};

struct TCandidate {
    int32_t TitleArtistIndex = -1;
    int32_t Total = 0;
    std::pmr::vector<TPenaltyEntry> Penalties;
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
};

// Ordinal comparison of the artists, then of the titles.
int CompareTitleArtist(const TTitleArtist& a, const TTitleArtist& b);

struct TPlayListerData {
    // A run's cards, title/artist list and candidates: megabytes for a large base, in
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

// A blank card in the data's pool.
TSongCardPtr NewPooledSongCard(TPlayListerData& data);
// An analysis record and a candidate whose lists lie in the data's pool.
TSlotAnalysis PooledSlotAnalysis(TPlayListerData& data);
TCandidate PooledCandidate(const TSlotAnalysis& record);
