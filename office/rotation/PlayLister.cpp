/*
 * Builds the play list of one day and saves it. CreateList loads protections, songs, jingles,
 * history and the day template, then goes through the categories by priority and, for each,
 * through the slots of all 24 hours. Each song collects penalty points from its neighbours and the
 * history, and the lowest total under the cut-off wins. The chosen song moves to the end region of
 * its category, so earlier slots influence later ones. Protections must be loaded before
 * categories, and categories before the template, because each stores indexes into the one before.
 */
#include "office/rotation/PlayLister.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

#include "office/rotation/DayRowCodec.h"
#include "office/rotation/TableChanges.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

// LoadProtect copies the rules stored under this name into all protections.
constexpr const char* kCommonProtect = "--[COMMON]--";
// 01.12.2099: a last use after it came from a special-mode or standby list.
const double kSpecialLastUse = EncodeDate(2099, 12, 1);
// 01.01.2099: last uses from then on are not held back, dates from then on are not remembered.
const double kFarFuture = EncodeDate(2099, 1, 1);

// An attribute that is empty or marked unknown matches nothing, so two songs of unknown style do
// not count as songs of the same style.
bool HasValue(std::string_view attribute) { return !attribute.empty() && attribute != kUnknownAttribute; }

double FieldSeconds(TField& field) { return DateTimeToSeconds(field.AsDateTime()); }

// The whole hours from b to a, cut toward zero. Counted on whole milliseconds: the difference
// of two days' fractions times 24 can fall just short of a whole number (0.99999999994 for
// uses an hour apart), which a cut would take for one hour less.
int64_t WholeHoursBetween(TDateTime a, TDateTime b)
{
    constexpr int64_t kMsPerHour = 3600000;
    return (std::llround(a * MSecsPerDay) - std::llround(b * MSecsPerDay)) / kMsPerHour;
}

// The slot kinds a clock row may hold; any other value names no kind the generator fills.
uint8_t LoadedSlotKind(int stored)
{
    switch (stored) {
        case skCategory:
        case skJingle:
        case skBlock:
        case skCombined:
        case skFloating:
            return static_cast<uint8_t>(stored);
        default:
            return skUnknown;
    }
}

// The history's hours, each with its items in the pool.
template <size_t... Hours>
std::array<TFPlayLister::THistoryHour, 24> PooledDay(std::pmr::memory_resource* pool,
                                                     std::index_sequence<Hours...>)
{
    return {((void)Hours, TFPlayLister::THistoryHour(pool))...};
}

// Builds the nested arrays in place, one constructor call an hour, because each hour must receive
// the pool when it is constructed.
template <size_t... Days>
std::array<std::array<TFPlayLister::THistoryHour, 24>, 31> PooledHistory(
    std::pmr::memory_resource* pool, std::index_sequence<Days...>)
{
    return {((void)Days, PooledDay(pool, std::make_index_sequence<24>()))...};
}

}  // namespace

// Returns a function giving numbers from 0 to n - 1; an n of 1 or less gives 0. The engine is held
// by a shared pointer, so copies of the function draw from one sequence instead of repeating each
// other.
TRandomSource SystemRandomSource()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](int n) { return std::uniform_int_distribution<int>(0, std::max(1, n) - 1)(*engine); };
}

// The same seed repeats the same draws, which makes a run reproducible. The standard fixes the
// engine's numbers but not the distribution's, so another standard library may give different
// draws.
TRandomSource SeededRandomSource(uint32_t seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int n) { return std::uniform_int_distribution<int>(0, std::max(1, n) - 1)(*engine); };
}

// ---------------------------------------------------------------------------------------
// Day parts

void DayPartMasksToFlags(TDayPartMask& record)
{
    // Bit h of a day's mask stands for hour h: the mask 0x3C0 has bits 6 to 9 set and allows the
    // hours 6, 7, 8 and 9.
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h)
            record.Allowed[d][h] = ((record.Masks[d] >> h) & 1) != 0;
}

void DayPartFlagsToMasks(TDayPartMask& record)
{
    for (int d = 0; d < 7; ++d) {
        // The mask is built anew from the 24 flags, so whatever stood in bits 24 to 31 of the old
        // mask becomes zero.
        int32_t mask = 0;
        for (int h = 0; h < 24; ++h)
            if (record.Allowed[d][h])
                mask |= int32_t{1} << h;
        record.Masks[d] = mask;
    }
}

// Fills the record from the table row that bears its name. A name without a row gets all hours of
// all days allowed, so a missing day part restricts nothing.
void ReadDayPart(TDayPartMask& record)
{
    if (record.Name.empty()) {
        DataBaseMessage("Error in ReadDayPart: xName=\"\"", mtError, mbOKOnly);
        return;
    }
    // The name is the search key and must be saved before the whole record is reset.
    const FixedString<32> name = record.Name;
    record = TDayPartMask{};
    record.Name = name;
    // 24 set bits, one an hour; they stay when the query finds no row.
    for (int32_t& mask : record.Masks)
        mask = 0xFFFFFF;
    TQuery q;
    q.SQL.Add("SELECT FDOW0, FDOW1, FDOW2, FDOW3, FDOW4, FDOW5, FDOW6 FROM " +
              Quoted(kDayPartTable) + " WHERE FName = :n");
    q.ParamByName("n").SetAsString(name.view());
    q.Open();
    if (!q.Eof())
        for (int d = 0; d < 7; ++d)
            record.Masks[d] = q.Fields(d).AsInteger();
    DayPartMasksToFlags(record);
}

// ---------------------------------------------------------------------------------------
// Texts of unfilled hourSlots

std::string UnfilledReasonText(const TPatternSlot& slot)
{
    switch (slot.Status) {
    case ssNoCategory: return "Категория не найдена";
    case ssNoSongs: return "В категории нет песен";
    case ssProtectRefuses: return "Защита не позволяет набрать песню";
    case ssNoProtect:
        // The same status has two causes: the slot names no protection and its category gave none
        // either, or the protection the slot names was not found.
        return slot.Protect.empty() ? "Нет защиты у категории " + slot.Category.str()
                                    : "Не найдена защита " + slot.Protect.str();
    default: return "Неизвестная причина";
    }
}

std::string UnfilledShortText(uint8_t status)
{
    switch (status) {
    case ssNoCategory: return "Нет категории";
    case ssNoSongs: return "Нет песен в";
    case ssProtectRefuses: return "Запрет защит";
    case ssNoProtect: return "Нет защиты";
    default: return "Неизвестно";
    }
}

// ---------------------------------------------------------------------------------------

// A neighbour as the rules see it: a filled slot of the day or an item of the history.
struct TFPlayLister::Neighbour {
    bool exists = false;
    // The texts are views into a slot, a loaded song or the history pool. A neighbour must not be
    // used after its source is changed or freed.
    std::string_view path;
    std::string_view artist;
    std::string_view title;
    std::string_view style;
    std::string_view mood;
    std::string_view sex;
    std::string_view tempo;
    std::string_view language;
    int32_t groupId = 0;

    // The texts of an element or of a loaded song (both name them alike) and its artist group.
    template <class Texts>
    static Neighbour Of(const Texts& t, int32_t groupId)
    {
        // A slot without a path is unfilled. It still takes up a position when offsets are
        // counted, but no rule can match it.
        return {.exists = !t.Path.empty(),
                .path = t.Path,
                .artist = t.Artist,
                .title = t.Title,
                .style = t.Style,
                .mood = t.Mood,
                .sex = t.Sex,
                .tempo = t.Tempo,
                .language = t.Language,
                .groupId = groupId};
    }
};

// The neighbours of the slot being filled, offsets -depth .. depth.
struct TFPlayLister::NeighbourCache {
    // Hour and position tell which slot the cache belongs to. The neighbour at an offset stands at
    // offset + depth: with depth 3, offset -2 is entry 1.
    int hour = -1;
    int position = -1;
    int depth = 0;
    std::vector<Neighbour> around;
};

// The candidate being judged: the last of its slot's record.
struct TFPlayLister::Judgement {
    TSlotAnalysis* record = nullptr;
    // Refers to an entry of the record's candidate list, so a Judgement is meant for one song and
    // must not be used once the next candidate is added.
    TCandidate* candidate = nullptr;
    void Add(uint8_t code, int64_t value)
    {
        // An entry holds at most 65535 points; the total keeps the whole sum.
        record->AddPenalty(code, static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 65535)));
        // Added in 64 bits and then capped, so a very large total stays at the top instead of
        // wrapping to a negative number that would look like the best one. A value of 70000 enters
        // the list as 65535 but the total as 70000.
        candidate->Total = static_cast<int32_t>(std::min<int64_t>(int64_t{candidate->Total} + value, INT32_MAX));
    }
};

TFPlayLister::TFPlayLister(TPlayListerData& data, TRandomSource random)
    : Data(data),
      History(PooledHistory(&runPool_, std::make_index_sequence<31>())),
      random_(std::move(random))
{}

TFPlayLister::~TFPlayLister() = default;

void TFPlayLister::Progress(const std::string& text, int percent)
{
    if (OnProgress)
        OnProgress(text, percent);
}

void TFPlayLister::Idle()
{
    if (OnIdle)
        OnIdle();
}

void TFPlayLister::SetDate(TDateTime date)
{
    // The date is cut to a whole day because hours are added to it later as fractions: hour 6 of
    // the day is Date + 0.25.
    Date = std::floor(date);
    DayOfWeek = DayOfWeekMon0(Date);
}

void TFPlayLister::ADJLoadDayPart()
{
    DayParts.clear();
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + Quoted(kDayPartTable) + " ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TDayPartMask& part = DayParts.emplace_back();
        part.Name = q.Fields(0).AsString();
    }
    for (TDayPartMask& part : DayParts)
        ReadDayPart(part);
}

// Goes over the same rows twice. The first pass gives the common rules to all protections, the
// second lets each protection replace or extend them with its own, so the passes must not be
// swapped or merged.
void TFPlayLister::LoadProtect()
{
    Protections.clear();
    RelatedPairs.clear();
    {
        TQuery q;
        q.SQL.Add("SELECT DISTINCT FName FROM " + Quoted(kProtectTable) + " ORDER BY FName");
        q.Open();
        for (; !q.Eof(); q.Next())
            Protections.emplace_back().Name = q.Fields(0).AsString();
    }
    TQuery q;
    q.SQL.Add("SELECT FName, FType, FValue, FPenalty, FParm1, FParm2 FROM " +
              Quoted(kProtectTable));
    q.Open();
    // A cut-off outside the 16-bit range is held at its nearest end.
    auto cutOff = [](int value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); };
    auto rule = [&q]() {
        TProtectRule r;
        r.Parm1 = q.Fields(4).AsString();
        r.Parm2 = q.Fields(5).AsString();
        r.Code = q.Fields(1).AsInteger();
        r.Depth = q.Fields(2).AsInteger();
        // At least 1, so a rule stored with a zero or negative penalty still counts against a
        // song.
        r.Penalty = std::max(1, q.Fields(3).AsInteger());
        return r;
    };
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.Fields(0).AsString() != kCommonProtect)
            continue;
        const int code = q.Fields(1).AsInteger();
        if (code == pcArtistPair) {
            // Pairs of related artists are kept once for the whole run and not in a protection;
            // CheckArts reads them for whichever protection is in force.
            RelatedPairs.push_back({FixedString<64>(q.Fields(4).AsString()), FixedString<64>(q.Fields(5).AsString())});
        } else if (code == pcCutOff) {
            // A default for all protections; a protection's own cut-off row overwrites it in the
            // second pass.
            for (TProtection& p : Protections)
                p.CutOff = cutOff(q.Fields(2).AsInteger());
        } else {
            const TProtectRule r = rule();
            for (TProtection& p : Protections)
                p.Rules.push_back(r);
        }
    }
    // A row's protection is found by name. Pairs of related artists are passed over here, as they
    // are taken from the common rows alone.
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string name = q.Fields(0).AsString();
        if (name.empty() || name == kCommonProtect)
            continue;
        const int index = GetIndexProtect(name);
        if (index < 0)
            continue;
        TProtection& p = Protections[static_cast<size_t>(index)];
        const int code = q.Fields(1).AsInteger();
        // For codes in this range a protection holds one rule a code, so its own row replaces the
        // common one. Outside the range rows add up: two pcNotAfterArtist rows naming different
        // artists must both stay in force.
        if (code >= pcArtist && code < pcNotAfterArtist) {
            auto same = std::find_if(p.Rules.begin(), p.Rules.end(), [code](const TProtectRule& r) { return r.Code == code; });
            if (same != p.Rules.end())
                *same = rule();
            else
                p.Rules.push_back(rule());
        } else if (code == pcArtistPair) {
        } else if (code == pcCutOff) {
            p.CutOff = cutOff(q.Fields(2).AsInteger());
        } else {
            p.Rules.push_back(rule());
        }
    }
}

// Loads the categories in the order in which they will get their slots. Since
// Construct_Automatic_List follows this order, a category of higher priority chooses its songs
// first and later categories see them as neighbours.
void TFPlayLister::LoadCategories()
{
    Data.Categories.clear();
    RepeatedCategories.clear();
    std::vector<TLoadedCategory> rows;
    {
        TQuery q;
        q.SQL.Add("SELECT FName, FProtectName, FKRotate, FPriority FROM " + Quoted(kUseStyleTable) +
                  " WHERE FType = " + std::to_string(usCategory));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TLoadedCategory& c = rows.emplace_back(
                TLoadedCategory{.Songs = std::pmr::vector<TLoadedSong*>(&Data.Pool)});
            c.Name = q.Fields(0).AsString();
            // Stored as a position in Protections, or -1 for an unknown name, so the protections
            // must already be loaded and keep their order.
            c.ProtectIndex = GetIndexProtect(q.Fields(1).AsString());
            c.RotationHours = q.Fields(2).AsInteger();
            c.Priority = q.Fields(3).AsInteger();
        }
    }
    // Highest priority first, then by name; rows equal in both keep the table's order, so that
    // which of two rows of one name comes first does not depend on the sort.
    std::stable_sort(
        rows.begin(), rows.end(), [](const TLoadedCategory& a, const TLoadedCategory& b) {
            return a.Priority != b.Priority ? a.Priority > b.Priority
                                            : CompareCp1251(a.Name.view(), b.Name.view()) < 0;
        });
    // A name is one category: a second row of it (a table written by another program) would
    // take the first one's slots again and find them filled by a category without songs.
    for (TLoadedCategory& row : rows) {
        // The rows are sorted by now, so the first row of a name is the one with the highest
        // priority, and further rows find it already in the list.
        if (GetIndexCategory(row.Name) < 0)
            Data.Categories.push_back(std::move(row));
        else if (std::find(RepeatedCategories.begin(), RepeatedCategories.end(), row.Name.str()) ==
                 RepeatedCategories.end())
            RepeatedCategories.push_back(row.Name.str());
    }
    if (!RepeatedCategories.empty()) {
        std::string names;
        for (const std::string& name : RepeatedCategories)
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        DataBaseMessage("Категории описаны в таблице категорий несколько раз: " + names +
                            ".\rДействует первая строка каждой (с наибольшим приоритетом), "
                            "остальные не учтены.",
                        mtWarning, mbOKOnly);
    }
}

// Loads the songs of all categories in one pass, then prepares what the selection needs: the
// sorted list of titles with artists and the artist groups. It calls LoadCategories itself, which
// needs the protections.
void TFPlayLister::LoadBaseSongByCategory()
{
    LoadCategories();
    std::map<std::string, size_t, std::less<>> byName;
    for (size_t k = 0; k < Data.Categories.size(); ++k)
        byName.emplace(Data.Categories[k].Name.str(), k);

    // One reading of the whole base, each row going to its category, gives every category its
    // songs in the table's order, as a query a category would, at the cost of one query.
    // Row by row: the whole base held as a result would be a second copy of it in the heap,
    // in small texts made and freed among the cards.
    TQuery q;
    q.UniDirectional = true;
    q.SQL.Add("SELECT * FROM " + Quoted(kBaseSongTable));
    q.Open();
    TField& category = q.FieldByName("FCategory");
    const TSongRecordReader reader(q);  // the columns found once, not once a row
    const TDateTime today = std::floor(::Date());
    TSongCard card;  // each row read as the base's other readers read it
    size_t songCount = 0;
    for (; !q.Eof(); q.Next()) {
        const auto found = byName.find(category.AsString());
        // A song whose category is not in the list can fill no slot and is not loaded.
        if (found == byName.end())
            continue;
        reader.Read(card);
        if (card.LastUse > kSpecialLastUse) {
            const double fraction = card.LastUse - std::floor(card.LastUse);
            // Gives the song a made-up use 14 to 43 days ago at its stored time of day, in memory
            // alone. A draw of 0 gives 14 days and a draw of 29 gives 43; the spread keeps such
            // songs from all having the same age.
            card.LastUse = today - random_(30) - 14 + fraction;
        }
        Data.Categories[found->second].Songs.push_back(NewLoadedSong(Data, card));
        ++songCount;
    }
    // Made once its length is known, so that no outgrown copy is left in the pool.
    Data.TitleArtists.reserve(songCount);
    for (const TLoadedCategory& loaded : Data.Categories)
        for (const TLoadedSong* song : loaded.Songs)
            Data.TitleArtists.push_back({song->Title, song->Artist});
    const size_t n = Data.Categories.size();
    for (size_t k = 0; k < n; ++k) {
        auto& songs = Data.Categories[k].Songs;
        // Equal songs keep the table's order (the sort is stable).
        if (QuickSelection)
            std::stable_sort(songs.begin(), songs.end(), [](const auto& a, const auto& b) {
                const int64_t hours = WholeHoursBetween(a->LastUse, b->LastUse);
                return hours != 0 ? hours < 0 : a->Rotation > b->Rotation;
            });
        else
            std::stable_sort(songs.begin(), songs.end(),
                             [](const auto& a, const auto& b) { return a->Rotation > b->Rotation; });
        // Moves the progress from 5 to 15 percent: of four categories the first reports 5 + 10 / 4
        // = 7 in whole numbers. Without categories the loop does not run and nothing is divided by
        // zero.
        Progress("", static_cast<int>(5 + (10 * (k + 1)) / n));
        Idle();
    }
    ArtistGroups.clear();
    {
        TQuery g;
        g.SQL.Add("SELECT FID, FArtist FROM " + Quoted(kSongGrpArtTable) + " ORDER BY FID");
        g.Open();
        for (; !g.Eof(); g.Next()) {
            const int id = g.Fields(0).AsInteger();
            // Group numbers start at 1; CheckArts takes 0 or less to mean that an artist has no
            // group.
            if (id <= 0)
                continue;
            // The rows come ordered by group number, so comparing with the last group is enough to
            // notice a new one.
            if (ArtistGroups.empty() || ArtistGroups.back().GroupId != id)
                ArtistGroups.push_back({id, {}});
            ArtistGroups.back().Artists.emplace_back(g.Fields(1).AsString());
        }
    }
    // TitleArtistIndex searches by halving and needs exactly this order, so the list must be
    // sorted before FindSongLookups runs and must not change after it.
    std::sort(Data.TitleArtists.begin(), Data.TitleArtists.end(),
              [](const TTitleArtist& a, const TTitleArtist& b) { return CompareTitleArtist(a, b) < 0; });
}

// Finds the song's place in the sorted list, or -1. Songs with the same title and artist get the
// same index, that of the first equal entry.
int32_t TFPlayLister::TitleArtistIndex(const TLoadedSong& song) const
{
    const TTitleArtist key{song.Title, song.Artist};
    const auto& list = Data.TitleArtists;
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [](const TTitleArtist& a, const TTitleArtist& b) { return CompareTitleArtist(a, b) < 0; });
    if (it != list.end() && CompareTitleArtist(*it, key) == 0)
        return static_cast<int32_t>(it - list.begin());
    return -1;
}

void TFPlayLister::LoadJingles()
{
    JingleGroups.clear();
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Quoted(kJinglesTable) + " ORDER BY FGroup, FReserved DESC");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string group = q.FieldByName("FGroup").AsString();
        // A jingle without a group belongs to no group: no slot can name it.
        if (group.empty())
            continue;
        // The query orders by group, so a change of the name starts a new group and no search is
        // needed.
        if (JingleGroups.empty() || JingleGroups.back().Group != group)
            JingleGroups.emplace_back().Group = group;
        TMediaFileRec& e = JingleGroups.back().Jingles.emplace_back();
        e.Path = q.FieldByName("FPath").AsString();
        e.Title = q.FieldByName("FName").AsString();
        e.Category = group;
        e.Artist = "Джингл";
        e.Style = "Джингл";
        e.Mood = "Джингл";
        e.Sex = "Джингл";
        e.Language = "Джингл";
        e.Mix.Length = static_cast<float>(FieldSeconds(q.FieldByName("FTime")));
        e.Mix.Start = static_cast<float>(FieldSeconds(q.FieldByName("FStartTime")));
        e.Mix.FadeIn = static_cast<float>(FieldSeconds(q.FieldByName("FFadeInLen")));
        e.Mix.FadeOut = static_cast<float>(FieldSeconds(q.FieldByName("FFadeOutLen")));
        e.Mix.MixIn = static_cast<float>(FieldSeconds(q.FieldByName("FMixIn")));
        e.Mix.MixOut = static_cast<float>(FieldSeconds(q.FieldByName("FMixOut")));
        e.Mix.Abort = e.Mix.FadeOut;
        e.Mix.StartVolume = q.FieldByName("FStartVol").AsInteger();
        e.Mix.EndVolume = q.FieldByName("FEndVol").AsInteger();
        e.Mix.NoAutoMix = q.FieldByName("FNoAutoMix").AsBoolean();
    }
    for (TLoadedJingles& group : JingleGroups)
        Jingle_confuse(group);
}

// Shuffles the stored order lightly: each neighbouring pair is swapped with a chance of 1 in 5. A
// jingle can be carried forward several places by swaps in a row (two places with a chance of 1 in
// 25), but falls back by one place at most. The test with j + 1 also keeps an empty group out of
// the loop.
void TFPlayLister::Jingle_confuse(TLoadedJingles& group)
{
    for (size_t j = 0; j + 1 < group.Jingles.size(); ++j)
        if (random_(5) == 0)
            std::swap(group.Jingles[j], group.Jingles[j + 1]);
}

// Loads what was played in the 31 days before the date. History is indexed by day and hour, with
// day 0 for yesterday and day 30 for the oldest, so larger indexes lie further back.
void TFPlayLister::LoadOldLists()
{
    for (auto& day : History)
        for (auto& hour : day)
            hour.clear();
    if (Date >= kFirstReservedDay)  // special-mode lists and templates: no history
        return;
    // Row by row, as the base: a month of a large station's plays is tens of thousands of rows.
    TQuery q;
    q.UniDirectional = true;
    q.SQL.Add(
        "SELECT FDate, FHour, FPath, FArtist, FName, FStyle, FMood, FLanguage, FSex, FTemp FROM " +
        Quoted(kHistoryTable) +
        " WHERE FDate < :d AND FDate >= :f AND FNumber >= 0 ORDER BY FDate, FHour, FNumber");
    q.ParamByName("d").SetAsDate(Date);
    q.ParamByName("f").SetAsDate(Date - 31);
    q.Open();
    // The rows come an hour of a day after another: an hour's items are gathered first and laid
    // in the pool at their number, so that no outgrown list of them is left there.
    std::vector<TOldListItem> gathered;
    THistoryHour* gatheredHour = nullptr;
    auto lay = [&gathered, &gatheredHour] {
        // No hour has been gathered before the first row, so the first call lays nothing.
        if (gatheredHour)
            gatheredHour->insert(gatheredHour->end(), gathered.begin(), gathered.end());
        gathered.clear();
    };
    for (; !q.Eof(); q.Next()) {
        const int hour = q.Fields(1).AsInteger();
        if (hour < 0 || hour > 23)
            continue;
        // Yesterday gives 1 - 1 = 0 and the day 31 days back gives 30. Anything else would fall
        // outside the array and is skipped.
        const int day = static_cast<int>(std::trunc(Date - q.Fields(0).AsDateTime())) - 1;
        if (day < 0 || day >= 31)
            continue;
        THistoryHour& items = History[static_cast<size_t>(day)][static_cast<size_t>(hour)];
        // The query's order keeps the rows of an hour together, so a different target hour means
        // that the previous one is complete.
        if (&items != gatheredHour) {
            lay();
            gatheredHour = &items;
        }
        // Each text cut at the width the history keeps (TOldListItem), kept in the pool.
        auto text = [&q](int field) { return q.Fields(field).AsString(); };
        TMappedPool& pool = runPool_;
        gathered.push_back({.Path = pool.Keep(text(2)),
                            .Artist = pool.Keep(FixedString<64>(text(3))),
                            .Title = pool.Keep(FixedString<64>(text(4))),
                            .Style = pool.Keep(FixedString<40>(text(5))),
                            .Mood = pool.Keep(FixedString<40>(text(6))),
                            .Language = pool.Keep(FixedString<40>(text(7))),
                            .Sex = pool.Keep(FixedString<40>(text(8))),
                            .Tempo = pool.Keep(FixedString<40>(text(9)))});
    }
    // The last hour has no following row to trigger its storing.
    lay();
}

// Builds preferences, their groups and the groups' conditions from flat rows. The rows are ordered
// by name and group, so a change of either text opens a new entry.
void TFPlayLister::LoadPreferences()
{
    Preferences.clear();
    TQuery q;
    q.SQL.Add("SELECT FName, FGroup, FType, FEqual, FParm FROM " + Quoted(kPreferencesTable) +
              " ORDER BY FName, FGroup");
    q.Open();
    std::string lastName, lastGroup;
    for (; !q.Eof(); q.Next()) {
        const std::string name = q.Fields(0).AsString();
        const std::string group = q.Fields(1).AsString();
        if (name.empty() || group.empty())
            continue;
        if (Preferences.empty() || name != lastName) {
            Preferences.emplace_back().Name = name;
            lastName = name;
            // Lets a group of the same name in the next preference start afresh instead of
            // continuing the previous one.
            lastGroup.clear();
        }
        TLoadedPreference& p = Preferences.back();
        if (p.Groups.empty() || group != lastGroup) {
            p.Groups.emplace_back().Name = group;
            lastGroup = group;
        }
        p.Groups.back().Conditions.push_back(
            {q.Fields(2).AsInteger(), q.Fields(3).AsBoolean(), FixedString<64>(q.Fields(4).AsString())});
    }
    // FindInPreference searches by halving with this same byte comparison. The query's order may
    // rest on another text comparison, so the list is sorted again.
    std::sort(Preferences.begin(), Preferences.end(),
              [](const TLoadedPreference& a, const TLoadedPreference& b) { return a.Name.view() < b.Name.view(); });
}

// Finds the clock name of each hour first, then gives each hour the slots of its clock. An hour
// that has no row in the template keeps an empty clock name and gets no slots.
void TFPlayLister::LoadPattern(const std::string& patternName)
{
    TPattern& pattern = Data.Pattern;
    pattern.Name = patternName;
    for (TFormatHour& hour : pattern.Hours) {
        hour.ClockName.clear();
        hour.Slots.clear();
    }
    {
        TQuery q;
        q.SQL.Add("SELECT FHour, FNameHour FROM " + Quoted(kPatternsTable) +
                  " WHERE FName = :n ORDER BY FHour");
        q.ParamByName("n").SetAsString(patternName);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int hour = q.Fields(0).AsInteger();
            if (hour >= 0 && hour <= 23)
                pattern.Hours[static_cast<size_t>(hour)].ClockName = q.Fields(1).AsString();
        }
    }
    TQuery q;
    q.SQL.Add("SELECT FName, FType, FCategory, FPrefMain, FPrefAlt, FProtect, FTypeParm FROM " +
              Quoted(kFormatHourTable) + " ORDER BY FName, FNumber");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string clock = q.Fields(0).AsString();
        TPatternSlot slot;
        // A kind no clock editor writes (-1 of an imported table) stays unfilled with its reason.
        slot.Kind = LoadedSlotKind(q.Fields(1).AsInteger());
        slot.Category = q.Fields(2).AsString();
        slot.PrefMain = q.Fields(3).AsString();
        slot.PrefAlt = q.Fields(4).AsString();
        slot.Protect = q.Fields(5).AsString();
        slot.TypeParm = q.Fields(6).AsInteger();
        // Needs the loaded categories. A name that is not a category gives -1, and the index is
        // set again when a combined or floating slot is turned into a category.
        slot.CategoryIndex = static_cast<int16_t>(GetIndexCategory(slot.Category));
        slot.Status = ssFilled;
        slot.ProtectIndex = 0;
        for (TFormatHour& hour : pattern.Hours)
            if (!hour.ClockName.empty() && hour.ClockName == clock)
                hour.Slots.push_back(slot);
    }
}

// Loads the combined and floating categories with their members. The names come from one table and
// the members from another; a member row whose owner was not loaded is skipped.
void TFPlayLister::LoadFlowAndUnion()
{
    Flows.clear();
    Unions.clear();
    {
        TQuery q;
        q.SQL.Add("SELECT FName, FType FROM " + Quoted(kUseStyleTable) +
                  " WHERE FType = " + std::to_string(usCombined) +
                  " OR FType = " + std::to_string(usFloating) + " ORDER BY FName");
        q.Open();
        for (; !q.Eof(); q.Next())
            (q.Fields(1).AsInteger() == usFloating ? Flows : Unions).emplace_back().Name =
                q.Fields(0).AsString();
    }
    TQuery q;
    q.SQL.Add("SELECT FName, FType, FCategory, FNumber FROM " + Quoted(kCatCombyTable) +
              " ORDER BY FNumber");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int type = q.Fields(1).AsInteger();
        // The member table marks its rows with slot kinds, while the table of names above uses its
        // own type values; the two sets must not be mixed up.
        std::vector<TLoadedFlowUnion>* list = type == skCombined ? &Unions : type == skFloating ? &Flows : nullptr;
        if (!list)
            continue;
        const int index = FindInFlowUnion(*list, q.Fields(0).AsString());
        if (index < 0)
            continue;
        TLoadedFlowUnion& item = (*list)[static_cast<size_t>(index)];
        item.Members.push_back(q.Fields(2).AsString());
        // Members and RowNumbers run in parallel. OrderFlowAndSave later rotates the members
        // alone, so that SaveWork can read which member now belongs to which row number.
        item.RowNumbers.push_back(q.Fields(3).AsInteger());
    }
}

// Drops what was needed for the run alone and leaves Data, with its pattern and analysis, to the
// caller.
void TFPlayLister::FreeMemoryADJ()
{
    Preferences.clear();
    Flows.clear();
    Unions.clear();
    Protections.clear();
    DayParts.clear();
    ArtistGroups.clear();
    JingleGroups.clear();
    RelatedPairs.clear();
    DropPooled(songLookups_);
    DropPooled(historyPaths_);
    DropPooled(historyArtists_);
    for (auto& day : History)
        for (auto& hour : day)
            DropPooled(hour);
    // Must come last: the lookups and history hours dropped above hold memory of this pool and
    // would otherwise point into released memory.
    runPool_.Release();
}

int TFPlayLister::GetIndexProtect(std::string_view name) const
{
    for (size_t i = 0; i < Protections.size(); ++i)
        if (Protections[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

int TFPlayLister::GetIndexCategory(std::string_view name) const
{
    for (size_t i = 0; i < Data.Categories.size(); ++i)
        if (Data.Categories[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

int TFPlayLister::FindInFlowUnion(const std::vector<TLoadedFlowUnion>& list, std::string_view name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

// Tells whether the category is a member of the combined category. The combined name must match
// exactly, the members without regard to case.
bool TFPlayLister::CheckUseThisUnion(std::string_view combined, std::string_view category) const
{
    const int index = FindInFlowUnion(Unions, combined);
    if (index < 0)
        return false;
    const std::string upper = UpperCaseText(category);
    for (const std::string& member : Unions[static_cast<size_t>(index)].Members)
        if (UpperCaseText(member) == upper)
            return true;
    return false;
}

// Searches by halving in the list that LoadPreferences sorted; an unknown name gives null, which
// CheckSongInPreference takes as a preference no song meets.
const TLoadedPreference* TFPlayLister::FindInPreference(std::string_view name) const
{
    auto it = std::lower_bound(Preferences.begin(), Preferences.end(), name,
                               [](const TLoadedPreference& p, std::string_view n) { return p.Name.view() < n; });
    return it != Preferences.end() && it->Name == name ? &*it : nullptr;
}

// Replaces the names by the artists of the group. When no loaded group has this number the list is
// left alone, so the caller's single artist remains in it.
void TFPlayLister::FillDuet(std::vector<std::string_view>& names, int32_t groupId) const
{
    for (const TLoadDuet& group : ArtistGroups)
        if (group.GroupId == groupId) {
            names.clear();
            for (const FixedString<64>& artist : group.Artists)
                names.push_back(artist.view());
            return;
        }
}

// ---------------------------------------------------------------------------------------
// Construction

void TFPlayLister::OrderFlowAndSave()
{
    // Turns each floating slot into a plain slot of the next member category. With members A, B
    // and C, four slots of the day get A, B, C and A, and the next day starts with B. This must
    // happen before the songs are chosen, as the selection does not know floating slots.
    for (TFormatHour& hour : Data.Pattern.Hours)
        for (TPatternSlot& slot : hour.Slots) {
            if (slot.Kind != skFloating)
                continue;
            const int index = FindInFlowUnion(Flows, slot.Category);
            // A slot with an unknown or empty floating category keeps its kind, gets no song and
            // is later reported as having no category.
            if (index < 0)
                continue;
            std::vector<std::string>& members = Flows[static_cast<size_t>(index)].Members;
            if (members.empty())
                continue;
            slot.Kind = skCategory;
            slot.Category = members.front();
            slot.CategoryIndex = static_cast<int16_t>(GetIndexCategory(slot.Category));
            std::rotate(members.begin(), members.begin() + 1, members.end());
            flowsChanged_ = true;
        }
}

// Maps song paths and artists to the places where the history has them, so a rule needs one lookup
// a song instead of a walk through 31 days.
void TFPlayLister::IndexHistory()
{
    historyPaths_.clear();
    historyArtists_.clear();
    // Only the index a rule reads: the artist rule reads the artists', the others the paths'.
    bool byPath = false, byArtist = false;
    for (const TProtection& protection : Protections)
        for (const TProtectRule& rule : protection.Rules)
            if (IsHistoryRule(rule.Code))
                (rule.Code == pcArtistInHour ? byArtist : byPath) = true;
    size_t items = 0;
    for (const auto& day : History)
        for (const auto& hour : day)
            items += hour.size();
    // Buckets for every row at once: no outgrown bucket arrays are left in the pool.
    if (byPath)
        historyPaths_.reserve(items);
    if (byArtist)
        historyArtists_.reserve(items);
    for (size_t d = 0; d < History.size(); ++d)
        for (size_t h = 0; h < 24; ++h)
            for (const TOldListItem& item : History[d][h]) {
                // Day and hour in one number: yesterday at 23 is 23, the day before at 0 is 24.
                // The highest, 30 * 24 + 23 = 743, fits easily. A song played twice in an hour is
                // entered twice and later counted twice.
                const auto place = static_cast<uint16_t>(d * 24 + h);
                if (byPath)
                    historyPaths_[item.Path].push_back(place);
                if (byArtist)
                    historyArtists_[item.Artist].push_back(place);
            }
}

// Looks up the title index and history places of each song once for the whole run. The lists run
// in parallel with the songs of each category and point into the history index, so they must be
// built after it and follow every move of a song.
void TFPlayLister::FindSongLookups()
{
    songLookups_.clear();
    songLookups_.reserve(Data.Categories.size());
    for (const TLoadedCategory& category : Data.Categories) {
        std::pmr::vector<SongLookups>& lookups = songLookups_.emplace_back();
        lookups.reserve(category.Songs.size());
        for (const auto& song : category.Songs)
            lookups.push_back({TitleArtistIndex(*song), HistoryPlaces(*song, pcSongInHour),
                               HistoryPlaces(*song, pcArtistInHour)});
    }
}

// Gives the prepared lookups of a song. When the lists do not have the same length as the
// category's songs the answer is null, and the caller searches for itself.
const TFPlayLister::SongLookups* TFPlayLister::LookupsOf(int k, int songIndex) const
{
    const auto category = static_cast<size_t>(k);
    if (category >= songLookups_.size() || songLookups_[category].size() != Data.Categories[category].Songs.size())
        return nullptr;  // songs given by hand, not loaded by the run
    return &songLookups_[category][static_cast<size_t>(songIndex)];
}

// Fills the slots. Songs go first, category by category through the whole day, then jingles and
// commands. While songs are judged in a new list, jingle and command slots are still empty, so
// they count as positions but match no rule.
void TFPlayLister::Construct_Automatic_List()
{
    IndexHistory();
    FindSongLookups();
    TPattern& pattern = Data.Pattern;
    for (TFormatHour& hour : pattern.Hours)
        for (TPatternSlot& slot : hour.Slots)
            slot.Status = ssNoCategory;
    const size_t count = Data.Categories.size();
    // Song selection covers 60 percent, from 30 on. With three categories a step is 20, so the
    // second one at hour 12 shows 20 + 30 + 10 = 60.
    const double step = count ? 60.0 / static_cast<double>(count) : 0;
    for (size_t k = 0; k < count; ++k) {
        TLoadedCategory& category = Data.Categories[k];
        for (int h = 0; h < 24; ++h) {
            Progress("Составление листа (" + category.Name.str() + "): " + std::to_string(h) + " час",
                     static_cast<int>(step * static_cast<double>(k) + 30 + step / 24 * h));
            std::vector<TPatternSlot>& hourSlots = pattern.Hours[static_cast<size_t>(h)].Slots;
            for (size_t s = 0; s < hourSlots.size(); ++s) {
                TPatternSlot& slot = hourSlots[s];
                std::string combined;
                // A combined slot is tried as a plain slot of this member. The combined name is
                // remembered, because the slot has to be turned back if the member has no song
                // that passes.
                if (slot.Kind == skCombined && CheckUseThisUnion(slot.Category, category.Name)) {
                    combined = slot.Category.str();
                    slot.Kind = skCategory;
                    slot.Category = category.Name;
                    slot.CategoryIndex = static_cast<int16_t>(GetIndexCategory(slot.Category));
                }
                if (slot.Kind != skCategory || slot.Category != category.Name)
                    continue;
                if (category.Songs.empty()) {
                    slot.Status = ssNoSongs;
                    continue;
                }
                // The slot's own protection goes before the one of its category. A protection
                // named by the slot but not found is not replaced by the category's; the slot is
                // left unfilled.
                int protect = -1;
                if (!slot.Protect.empty())
                    protect = GetIndexProtect(slot.Protect);
                else if (slot.CategoryIndex >= 0)
                    protect = Data.Categories[static_cast<size_t>(slot.CategoryIndex)].ProtectIndex;
                if (protect >= static_cast<int>(Protections.size()))
                    protect = -1;
                slot.ProtectIndex = static_cast<int16_t>(protect);
                if (protect < 0) {
                    slot.Status = ssNoProtect;
                    continue;
                }
                // Assumed until a song is accepted: Get_Penalty_Song sets the status to filled at
                // the moment it chooses one.
                slot.Status = ssProtectRefuses;
                int songIndex = -1;
                Get_Song_From_Category(static_cast<int>(k), protect, h, static_cast<int>(s), songIndex);
                if (songIndex >= 0) {
                    Move_Song_In_Category(static_cast<int>(k), songIndex, h);
                } else if (!combined.empty()) {
                    // No song of this member passed, so the slot becomes combined again and
                    // members with lower priority can still try it.
                    slot.Kind = skCombined;
                    slot.Category = combined;
                    slot.CategoryIndex = static_cast<int16_t>(GetIndexCategory(combined));
                }
            }
        }
    }
    Progress("Расстановка джинглов", 90);
    for (int h = 0; h < 24; ++h) {
        std::vector<TPatternSlot>& hourSlots = pattern.Hours[static_cast<size_t>(h)].Slots;
        for (size_t s = 0; s < hourSlots.size(); ++s) {
            if (hourSlots[s].Kind == skJingle)
                GetJingle_FromCategory(h, static_cast<int>(s), hourSlots[s].Category.str());
            else if (hourSlots[s].Kind == skBlock)
                GetCommand(h, static_cast<int>(s), hourSlots[s].TypeParm);
        }
    }
}

// Returns the analysis of a slot and makes it at the first request. A combined slot tried by
// several categories collects their candidates in one record. A later call may add a record and so
// move the others, which is why the reference is taken anew for each slot.
TSlotAnalysis& TFPlayLister::AnalysisRecord(int hour, int position)
{
    for (TSlotAnalysis& record : Data.Analysis)
        if (record.Hour == hour && record.Position == position)
            return record;
    TSlotAnalysis& record = Data.Analysis.emplace_back(PooledSlotAnalysis(Data));
    record.Hour = static_cast<uint8_t>(hour);
    record.Position = static_cast<int16_t>(position);
    return record;
}

// Chooses a song in up to three passes: songs meeting the main preference, then the alternative
// one, then all songs. A later pass runs if the earlier ones chose nothing. songIndex comes in as
// -1 and stays so when no song is acceptable.
void TFPlayLister::Get_Song_From_Category(int k, int protect, int hour, int position, int& songIndex)
{
    TSlotAnalysis& record = AnalysisRecord(hour, position);
    current_ = &record;
    const TPatternSlot& slot = Data.Pattern.Hours[static_cast<size_t>(hour)].Slots[static_cast<size_t>(position)];
    // The neighbours stay as they are while this slot's candidates are judged (only this slot
    // changes); the cache goes with the call, as the next slot has others.
    struct DropCache {
        std::unique_ptr<NeighbourCache>& cache;
        ~DropCache() { cache.reset(); }
    } dropCache{neighbours_};
    neighbours_ = std::make_unique<NeighbourCache>();
    neighbours_->hour = hour;
    neighbours_->position = position;
    // The cache reaches as far as the deepest rule that compares neighbours; history rules do not
    // look at slots and are left out.
    for (const TProtectRule& rule : Protections[static_cast<size_t>(protect)].Rules)
        if (IsPositionRule(rule.Code) || IsNotAfterRule(rule.Code))
            neighbours_->depth = std::max(neighbours_->depth, rule.Depth);
    // Offset 0 is the slot itself. It gets an empty entry so that the positions in the cache stay
    // regular.
    for (int i = -neighbours_->depth; i <= neighbours_->depth; ++i)
        neighbours_->around.push_back(i == 0 ? Neighbour{} : Get_Delta_Song(hour, position, i));
    auto& songs = Data.Categories[static_cast<size_t>(k)].Songs;
    // A candidate a song in the usual single pass: the list made in one piece, not grown. A
    // quick selection stops at the first clean song and would leave the room unused.
    if (record.Candidates.empty() && !QuickSelection)
        record.Candidates.reserve(songs.size());
    // A preference that names no loaded template passes no song (as a template without
    // groups does), so the slot falls back and says that the preference gave nothing.
    const std::pair<const FixedString<64>*, uint8_t> passes[] = {{&slot.PrefMain, arMainPrefEmpty},
                                                                  {&slot.PrefAlt, arAltPrefEmpty}};
    for (int pass = 1; pass <= 2; ++pass) {
        const auto& [name, reason] = passes[pass - 1];
        if (name->empty())
            continue;
        const TLoadedPreference* preference = FindInPreference(*name);
        for (size_t i = 0; i < songs.size(); ++i) {
            if (!CheckSongInPreference(preference, *songs[i]))
                continue;
            // A song without any penalty cannot be beaten on points, so a quick selection takes
            // the first one and ends here.
            if (Get_Penalty_Song(k, protect, static_cast<int>(i), hour, position, pass, songIndex) && QuickSelection)
                return;
        }
        if (songIndex >= 0)
            return;
        // When both preferences give nothing, the alternative's reason overwrites the main one's.
        record.Reason = reason;
    }
    // Songs that failed in a preference pass are judged again here and appear in the record a
    // second time.
    for (size_t i = 0; i < songs.size(); ++i)
        if (Get_Penalty_Song(k, protect, static_cast<int>(i), hour, position, 0, songIndex) && QuickSelection)
            return;
}

// Judges one song for a slot and, if it is the best so far, puts it there. The result is true for
// an acceptable song without penalty points; false does not mean refused, as a song with some
// points may have been chosen all the same. The choice is reported through outIndex.
bool TFPlayLister::Get_Penalty_Song(int k, int protect, int songIndex, int hour, int position, int pass,
                                    int& outIndex)
{
    (void)pass;
    Idle();
    TSlotAnalysis& record = *current_;
    const TLoadedCategory& category = Data.Categories[static_cast<size_t>(k)];
    const TLoadedSong& song = *category.Songs[static_cast<size_t>(songIndex)];
    const TProtection& protection = Protections[static_cast<size_t>(protect)];
    const SongLookups* lookups = LookupsOf(k, songIndex);
    TCandidate& candidate =
        record.AddCandidate(lookups ? lookups->titleArtist : TitleArtistIndex(song));
    Judgement j{&record, &candidate};
    // "*" and an empty day part restrict nothing (an empty-named DayPart row is no day part).
    if (!song.DayPart.empty() && song.DayPart != "*") {
        for (const TDayPartMask& part : DayParts) {
            if (part.Name != song.DayPart)
                continue;
            if (!part.Allowed[DayOfWeek][hour]) {
                // Charging the whole cut-off marks the song as refused in the analysis too, where
                // the reason can be read.
                j.Add(kPenaltyDayPart, protection.CutOff);
                return false;
            }
            // A song whose day part is not among the loaded ones finds no match in this loop and
            // is not restricted.
            break;
        }
    }
    // Compared to the millisecond, so that hour 8 follows a use at hour 5 with 3 rotation hours
    // whatever the rounding of the fractions.
    constexpr double kMs = 1.0 / 86400000;
    if (song.LastUse < kFarFuture && category.RotationHours > 0 &&
        Date + hour / 24.0 < song.LastUse + category.RotationHours / 24.0 - kMs) {
        j.Add(kPenaltyRotationHours, protection.CutOff);
        return false;
    }
    const Neighbour self = Neighbour::Of(song, song.ArtistGroupId);
    // The song's places in the history, looked up once for all rules and depths.
    std::optional<const THistoryPlaces*> pathPlaces, artistPlaces;
    if (lookups) {
        pathPlaces = lookups->pathPlaces;
        artistPlaces = lookups->artistPlaces;
    }
    Neighbour scratch;
    for (const TProtectRule& rule : protection.Rules) {
        const int d = rule.Depth;
        if (d <= 0)
            continue;
        const bool history = IsHistoryRule(rule.Code);
        const bool neighbourRule = IsPositionRule(rule.Code) || IsNotAfterRule(rule.Code);
        if (!history && !neighbourRule)
            continue;  // a code the generator does not know never adds points
        for (int i = -d; i <= d; ++i) {
            if (i == 0)
                continue;
            // The nearer the neighbour, the heavier the penalty. With depth 3 and penalty 10,
            // offset 1 costs 30, offset 2 costs 20 and offset 3 costs 10, on either side.
            const int32_t weight = (d - std::abs(i) + 1) * rule.Penalty;
            if (history) {
                // The history lies in the past, so the positive half of the offsets means nothing
                // to these rules.
                if (i < 0) {
                    // An unset value means not searched yet, while a stored null means searched
                    // and not found. This keeps a song without history from being searched again
                    // at each depth.
                    auto& places = rule.Code == pcArtistInHour ? artistPlaces : pathPlaces;
                    if (!places)
                        places = HistoryPlaces(song, rule.Code);
                    CheckInOldList(*places, hour, i, rule.Code, weight, j);
                }
                continue;
            }
            const Neighbour& other = NeighbourOf(hour, position, i, scratch);
            if (!other.exists || !RuleMatches(rule, self, other))
                continue;
            j.Add(static_cast<uint8_t>(rule.Code), weight);
            // With incomplete analysis a song already worse than the best is given up at once.
            // This saves time, and its listed penalties then stop at this point.
            if (IncompleteAnalysis && record.BestTotal >= 0 && record.BestTotal < candidate.Total)
                return false;
        }
    }
    // A total equal to the cut-off is refused as well: with a cut-off of 100, 99 passes and 100
    // does not.
    if (candidate.Total >= protection.CutOff)
        return false;
    // The first acceptable song makes its own total the best one, so below it is compared by its
    // last use.
    if (record.BestTotal < 0)
        record.BestTotal = candidate.Total;
    if (candidate.Total > record.BestTotal)
        return false;
    // The tie-break key is the last use, a last use after tomorrow counting as yesterday at its
    // stored hour. The same key serves when the total is lower, so that the recorded best key
    // is always comparable with the next candidate's.
    const double key = song.LastUse <= Date + 1 ? song.LastUse : Date - 1 + (song.LastUse - std::floor(song.LastUse));
    // A lower total wins; at equal totals the song unused for longer wins. If the last use is
    // equal too, the earlier song in the category stays, so the order of the songs decides.
    const bool chosen = candidate.Total < record.BestTotal || record.BestKey > key;
    if (chosen) {
        record.BestKey = key;
        record.BestTotal = candidate.Total;
        outIndex = songIndex;
        TPatternSlot& slot = Data.Pattern.Hours[static_cast<size_t>(hour)].Slots[static_cast<size_t>(position)];
        // The slot is filled at once and overwritten if a better song follows. This does not
        // disturb the judging, as no rule looks at offset 0.
        slot.Status = ssFilled;
        SongToCard(song, slot.Element);
    }
    return candidate.Total == 0;
}

bool TFPlayLister::RuleMatches(const TProtectRule& rule, const Neighbour& song, const Neighbour& other) const
{
    auto same = [](std::string_view a, std::string_view b) { return HasValue(a) && a == b; };
    // The pair has a direction: the judged song must have the first value and the neighbour the
    // second, not the other way round.
    auto pair = [&rule](std::string_view a, std::string_view b) {
        return HasValue(a) && a == rule.Parm1.view() && b == rule.Parm2.view();
    };
    switch (rule.Code) {
        case pcArtist:
            return CheckArts(song, other);
        case pcStyle:
            return same(song.style, other.style);
        case pcMood:
            return same(song.mood, other.mood);
        case pcLanguage:
            return same(song.language, other.language);
        case pcSex:
            return same(song.sex, other.sex);
        case pcTempo:
            return same(song.tempo, other.tempo);
        case pcTitle:
            return song.title == other.title;
        case pcNotAfterArtist:
            // Artists are compared through their groups, so a rule naming one artist also holds
            // for a song credited to a group that contains the artist.
            return HasValue(song.artist) && CheckArtsValue(song, rule.Parm1) &&
                   CheckArtsValue(other, rule.Parm2);
        case pcNotAfterStyle:
            return pair(song.style, other.style);
        case pcNotAfterMood:
            return pair(song.mood, other.mood);
        case pcNotAfterLanguage:
            return pair(song.language, other.language);
        case pcNotAfterSex:
            return pair(song.sex, other.sex);
        case pcNotAfterTempo:
            return pair(song.tempo, other.tempo);
        default:
            return false;
    }
}

// Takes the neighbour from the cache if it was made for this slot and reaches far enough,
// otherwise works it out into scratch. The result may refer to scratch and is valid until scratch
// is filled again.
const TFPlayLister::Neighbour& TFPlayLister::NeighbourOf(int hour, int position, int offset, Neighbour& scratch) const
{
    if (neighbours_ && neighbours_->hour == hour && neighbours_->position == position &&
        std::abs(offset) <= neighbours_->depth)
        return neighbours_->around[static_cast<size_t>(offset + neighbours_->depth)];
    scratch = Get_Delta_Song(hour, position, offset);
    return scratch;
}

// Finds the slot a number of positions away, across hour borders. From hour 8, position 1, offset
// -3 gives -2; with 10 slots in hour 7 that becomes position 8 there. Hours without slots are
// passed over. After hour 23 there is no neighbour; before hour 0 the search goes on in the
// history.
TFPlayLister::Neighbour TFPlayLister::Get_Delta_Song(int hour, int position, int offset) const
{
    const auto& hours = Data.Pattern.Hours;
    int p = position + offset;
    int h = hour;
    if (offset > 0) {
        while (p >= static_cast<int>(hours[static_cast<size_t>(h)].Slots.size())) {
            p -= static_cast<int>(hours[static_cast<size_t>(h)].Slots.size());
            if (++h > 23)
                return {};
        }
    } else {
        while (p < 0) {
            if (h == 0)
                return Get_Delta_OldList(p);
            --h;
            p += static_cast<int>(hours[static_cast<size_t>(h)].Slots.size());
        }
    }
    const TSongCard& card = hours[static_cast<size_t>(h)].Slots[static_cast<size_t>(p)].Element;
    return Neighbour::Of(card.Element, card.ArtistGroupId);
}

// Walks back from the last item of yesterday, which is offset -1. Offset -3 with 2 items at hour
// 23 leaves -1, and 5 items at hour 22 then give 4, the last item of that hour. If the history is
// too short, the neighbour does not exist.
TFPlayLister::Neighbour TFPlayLister::Get_Delta_OldList(int offset) const
{
    for (size_t d = 0; d < History.size(); ++d)
        for (size_t h = 24; h-- > 0;) {
            const auto& items = History[d][h];
            offset += static_cast<int>(items.size());
            if (offset >= 0) {
                const TOldListItem& item = items[static_cast<size_t>(offset)];
                Neighbour n;
                // The artist group is left at 0, so CheckArts takes a history item by its artist
                // text alone.
                n.exists = true;
                n.artist = item.Artist;
                n.title = item.Title;
                n.style = item.Style;
                n.mood = item.Mood;
                n.sex = item.Sex;
                n.tempo = item.Tempo;
                n.language = item.Language;
                return n;
            }
        }
    return {};
}

// Gives the places where the history has the song's artist or path, or null when there are none.
// Except for pcArtistInHour, all codes use the path.
const TFPlayLister::THistoryPlaces* TFPlayLister::HistoryPlaces(const TLoadedSong& song,
                                                                int code) const
{
    const auto& index = code == pcArtistInHour ? historyArtists_ : historyPaths_;
    const auto found = index.find(code == pcArtistInHour ? song.Artist : song.Path);
    return found == index.end() ? nullptr : &found->second;
}

// Adds points for each play found at the places a rule looks at. Offset -1 means one step back: a
// day for most rules, a week for pcSongWeekday.
void TFPlayLister::CheckInOldList(const THistoryPlaces* found, int hour, int offset, int code,
                                  int32_t weight, Judgement& j) const
{
    if (found == nullptr)
        return;
    const int back = std::abs(offset);
    const int D = back - 1;
    // Each place's matches are counted as the place is found, in the rule's order of places.
    auto addPlace = [found, code, weight, &j](int day, int h) {
        // An hour before midnight belongs to the day before, which has the larger index; an hour
        // past 23 belongs to the day after. For yesterday at hour 0, one hour earlier is hour 23
        // of day 1.
        if (h < 0) {
            h += 24;
            ++day;
        } else if (h > 23) {
            h -= 24;
            --day;
        }
        // Hour 23 of yesterday plus one gives day -1, the day being built, which is not in the
        // history.
        if (day < 0 || day > 30)
            return;
        const auto place = static_cast<uint16_t>(day * 24 + h);
        // Repeated places are counted separately, so two plays within the hour cost twice the
        // weight.
        for (uint16_t at : *found)
            if (at == place)
                j.Add(static_cast<uint8_t>(code), weight);
    };
    switch (code) {
        case pcSongInHour:
        case pcArtistInHour:
            addPlace(D, hour);
            break;
        case pcSongNeighbourHours:
            addPlace(D, hour - 1);
            addPlace(D, hour + 1);
            break;
        case pcSongDayTime:
            // Three hours on each side; the hour itself is left to the pcSongInHour rule.
            for (int x = -3; x <= 3; ++x)
                if (x != 0)
                    addPlace(D, hour + x);
            break;
        case pcSongWeekday:
            for (int x = 0; x < 24; ++x)
                addPlace(7 * back - 1, x);
            break;
        default:
            return;
    }
}

// Tells whether two songs share an artist or have related ones. With groups each name of one side
// is compared with each of the other, and one match is enough.
bool TFPlayLister::CheckArts(const Neighbour& song, const Neighbour& other) const
{
    if (!HasValue(song.artist) || !HasValue(other.artist))
        return false;
    auto related = [this](std::string_view x, std::string_view y) {
        if (x == y)
            return true;
        for (const TRelatedPair& pair : RelatedPairs)
            if ((pair.First == x && pair.Second == y) || (pair.Second == x && pair.First == y))
                return true;
        return false;
    };
    // The common case without groups is settled here without building lists, as this runs for many
    // pairs of song and neighbour.
    if (song.groupId <= 0 && other.groupId <= 0)
        return related(song.artist, other.artist);
    std::vector<std::string_view> a{song.artist};
    if (song.groupId > 0)
        FillDuet(a, song.groupId);
    std::vector<std::string_view> b{other.artist};
    if (other.groupId > 0)
        FillDuet(b, other.groupId);
    for (std::string_view x : a)
        for (std::string_view y : b)
            if (related(x, y))
                return true;
    return false;
}

// Exact comparison with the artist, or with the members of the group when the element belongs to a
// loaded one.
bool TFPlayLister::CheckArtsValue(const Neighbour& element, std::string_view name) const
{
    std::vector<std::string_view> names{element.artist};
    if (element.groupId > 0)
        FillDuet(names, element.groupId);
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool TFPlayLister::PreferenceValueMatches(std::string_view songValue, std::string_view value, bool equal)
{
    return equal ? songValue == value : songValue != value;
}

// A song passes if it meets all conditions of at least one group. Without a preference or without
// groups it does not pass.
bool TFPlayLister::CheckSongInPreference(const TLoadedPreference* preference,
                                         const TLoadedSong& e) const
{
    if (!preference)
        return false;
    for (const TLoadedPrefGroup& group : preference->Groups) {
        // Conditions of an unknown kind are skipped, so a group made up of such conditions lets
        // all songs through.
        bool all = true;
        for (const TPrefCondition& c : group.Conditions) {
            std::string_view value;
            switch (c.Kind) {
            case 0: value = e.Artist; break;
            case 1: value = e.Style; break;
            case 2: value = e.Mood; break;
            case 3: value = e.Language; break;
            case 4: value = e.Sex; break;
            case 5: value = e.Tempo; break;
            default: continue;
            }
            if (!PreferenceValueMatches(value, c.Value, c.Equal)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

// Records the use and sends the song back in its category, so songs not used today come up first.
// The remaining songs keep their order among themselves.
void TFPlayLister::Move_Song_In_Category(int k, int songIndex, int hour)
{
    auto& songs = Data.Categories[static_cast<size_t>(k)].Songs;
    if (songIndex < 0 || songIndex >= static_cast<int>(songs.size()))
        return;
    // Set in memory during the run, so the rotation hours and the choice by last use already count
    // this play for the following slots.
    if (Date < kFarFuture)
        songs[static_cast<size_t>(songIndex)]->LastUse = Date + hour / 24.0;
    // The song goes to the last place, or in a category of ten or more songs by chance to the last
    // but one, so the order does not repeat exactly.
    int target = static_cast<int>(songs.size()) - 1;
    if (songs.size() > 9)
        target -= random_(2);
    // One target, drawn once, is used for both lists. Drawing separately could move the lookups to
    // another place than the song and give songs each other's history.
    auto move = [songIndex, target](auto& list) {
        auto from = list.begin() + songIndex;
        auto to = list.begin() + target;
        if (from < to)
            std::rotate(from, from + 1, to + 1);
        else if (from > to)
            std::rotate(to, from, from + 1);
    };
    if (LookupsOf(k, songIndex))
        move(songLookups_[static_cast<size_t>(k)]);
    move(songs);
}

// Puts the group's first jingle into the slot and moves it back, so the jingles of a group take
// turns. An unknown group leaves the slot with ssNoCategory, an empty one with ssNoSongs.
void TFPlayLister::GetJingle_FromCategory(int hour, int position, std::string_view group)
{
    TPatternSlot& slot = Data.Pattern.Hours[static_cast<size_t>(hour)].Slots[static_cast<size_t>(position)];
    slot.Status = ssNoCategory;
    for (TLoadedJingles& jingles : JingleGroups) {
        if (jingles.Group != group)
            continue;
        slot.Status = ssNoSongs;
        auto& list = jingles.Jingles;
        if (list.empty())
            return;
        // The place the used jingle moves to. With 10 jingles it is index 9 or 8; with a single
        // one it is 0 and the rotation changes nothing.
        int n = static_cast<int>(list.size()) - 1;
        if (list.size() > 8)
            n -= random_(2);
        slot.Element = TSongCard{};
        slot.Element.Element = list.front();
        slot.Status = ssFilled;
        std::rotate(list.begin(), list.begin() + 1, list.begin() + n + 1);
        return;
    }
}

// Fills a command slot from the slot itself, without any table. The command's number is written as
// text into the path, so the slot counts as an existing neighbour from then on.
void TFPlayLister::GetCommand(int hour, int position, int32_t typeParm)
{
    TPatternSlot& slot = Data.Pattern.Hours[static_cast<size_t>(hour)].Slots[static_cast<size_t>(position)];
    slot.Element = TSongCard{};
    TMediaFileRec& e = slot.Element.Element;
    e.Path = std::to_string(typeParm);
    e.Title = slot.Category.view();
    e.Artist = slot.Category.view();
    e.Category = slot.Category.view();
    // For a command slot the main preference holds the length as a whole number; a text that is
    // not a number gives 0.
    e.Mix.Length = static_cast<float>(StrToIntDef(slot.PrefMain.view(), 0));
    slot.Status = ssFilled;
}

// ---------------------------------------------------------------------------------------
// Check and save

bool TFPlayLister::CheckPlayListOnError()
{
    // Collects the unfilled slots for the user and writes the reason into each of them. True means
    // that the whole day is filled. This must run before SaveWork, which stores the elements as it
    // finds them.
    unfilled_.clear();
    for (int h = 0; h < 24; ++h) {
        std::vector<TPatternSlot>& hourSlots = Data.Pattern.Hours[static_cast<size_t>(h)].Slots;
        for (size_t s = 0; s < hourSlots.size(); ++s) {
            TPatternSlot& slot = hourSlots[s];
            if (slot.Status == ssFilled)
                continue;
            // The running number and the position start at 1 for the reader, the hour at 0: the
            // first slot of the day is hour 0, position 1.
            unfilled_.push_back({static_cast<int>(unfilled_.size()) + 1, h, static_cast<int>(s) + 1, UnfilledReasonText(slot)});
            // The status decides, not what the element kept from an earlier try: an unfilled
            // slot is saved with no path, so the workbench cannot accept it as a song.
            slot.Element = TSongCard{};
            slot.Element.Element.Artist = UnfilledShortText(slot.Status);
            slot.Element.Element.Category = slot.Category.view();
        }
    }
    return unfilled_.empty();
}

// Combined, floating and unknown slots give no kind; they are the ones the selection left
// unresolved.
std::optional<uint16_t> SlotElementKind(uint8_t slotKind)
{
    switch (slotKind) {
    case skCategory: return etMusic;
    case skJingle: return etJingle;
    case skBlock: return etCommand;
    default: return std::nullopt;
    }
}

// Writes the day to the edit list, one row a slot including the unfilled ones, and the new member
// order of the floating categories. Rows are first staged in both tables and then committed
// together.
void TFPlayLister::SaveWork()
{
    TTableChange editList(GetTablePath(kEditListTable));
    const TDayRowCodec codec(editList.Snapshot().Fields());
    // The rows of a day are keyed by date, hour and number: a day already there (the table was
    // not emptied) is refused rather than doubled.
    for (size_t id = 0; id < editList.Snapshot().RecordCount(); ++id)
        if (editList.Snapshot().Get(id, codec.fDate).asInteger() == static_cast<int64_t>(Date))
            throw EDatabaseError(GetTablePath(kEditListTable) + ": the day " + DateToStr(Date) +
                                 " has rows already");
    using paradox::Value;
    for (int h = 0; h < 24; ++h) {
        const std::vector<TPatternSlot>& hourSlots = Data.Pattern.Hours[static_cast<size_t>(h)].Slots;
        for (size_t s = 0; s < hourSlots.size(); ++s) {
            const TPatternSlot& slot = hourSlots[s];
            const std::optional<uint16_t> kind = SlotElementKind(slot.Kind);
            TMediaFileRec e = slot.Element.Element;
            e.Kind = kind.value_or(etMusic);
            editList.Append(codec.ToRecord(e, static_cast<int64_t>(Date), h, static_cast<int>(s),
                                           {.Kind = !kind.has_value(), .Liner = true}));
        }
    }
    // The floating categories' member order goes with the day, so that a failed save leaves
    // the next run starting where this one started.
    TTableChange catComby(GetTablePath(kCatCombyTable));
    // Nothing is staged for the second table if no floating slot was resolved in this run.
    if (flowsChanged_) {
        const auto& snap = catComby.Snapshot();
        const size_t cName = catComby.Field("FName"), cType = catComby.Field("FType"),
                     cCategory = catComby.Field("FCategory"), cNumber = catComby.Field("FNumber");
        for (size_t id = 0; id < snap.RecordCount(); ++id) {
            paradox::Record row = snap.GetRecord(id);
            if (row[cType].asInteger() != skFloating)
                continue;
            const int flow = FindInFlowUnion(Flows, row[cName].asText());
            if (flow < 0)
                continue;
            const TLoadedFlowUnion& f = Flows[static_cast<size_t>(flow)];
            // The row keeps its number and receives the member now standing at that place. After
            // one use of A, B, C the rows 1, 2 and 3 hold B, C and A.
            const auto at = std::find(f.RowNumbers.begin(), f.RowNumbers.end(), row[cNumber].asInteger());
            if (at == f.RowNumbers.end())
                continue;
            const std::string& member = f.Members[static_cast<size_t>(at - f.RowNumbers.begin())];
            // Rows that already hold the right member are not touched, for example when the
            // rotation has come full circle.
            if (row[cCategory].asText() == member)
                continue;
            row[cCategory] = Value::Text(member);
            catComby.Update(id, std::move(row));
        }
    }
    CommitTableChanges({&editList, &catComby}, BeforeCommit);
}

// Runs the whole job for one day and returns true when no slot stayed empty. A day with gaps is
// saved as well, with the reasons in its unfilled rows.
bool TFPlayLister::CreateList(const std::string& patternName, TDateTime date)
{
    SetDate(date);
    Idle();
    FreePlayListerData(Data);
    flowsChanged_ = false;
    unfilled_.clear();
    // Its destructor ends the progress display and frees the run's tables on every way out,
    // including an exception from loading or saving.
    struct CloseProgress {
        TFPlayLister& owner;
        ~CloseProgress()
        {
            owner.Progress("", -1);
            owner.FreeMemoryADJ();
        }
    } closeProgress{*this};
    Progress("Начало работы", 0);
    ADJLoadDayPart();
    Progress("Загрузка защит", 0);
    LoadProtect();
    Progress("Загрузка песен", 5);
    // Comes after the protections, whose indexes the categories store, and before the template,
    // whose slots store category indexes.
    LoadBaseSongByCategory();
    Progress("Загрузка джинглов", 10);
    LoadJingles();
    Progress("Загрузка истории", 15);
    LoadOldLists();
    Progress("Загрузка фильтров", 20);
    LoadPreferences();
    LoadPattern(patternName);
    Progress("Загрузка категорий", 25);
    LoadFlowAndUnion();
    // Needs the template's slots and the floating categories, and must finish before the
    // selection, which fills plain and combined slots.
    OrderFlowAndSave();
    Progress("Составление листа", 30);
    Construct_Automatic_List();
    Progress("Сохранение работы", 99);
    const bool result = CheckPlayListOnError();
    SaveWork();
    return result;
}

// Runs one generation with the application's idle and progress handlers. The list of unfilled
// slots is optional; it is filled after CreateList returns, so an exception leaves the caller's
// list unchanged.
bool MakeDayPlayList(const std::string& patternName, bool quickSelection, bool incompleteAnalysis, TDateTime date,
                     std::vector<TUnfilledSlot>* unfilled)
{
    TFPlayLister lister;
    lister.QuickSelection = quickSelection;
    lister.IncompleteAnalysis = incompleteAnalysis;
    lister.OnIdle = [] { IdleStep(); };
    lister.OnProgress = [](const std::string& text, int percent) { ShowProgress(text, static_cast<float>(percent)); };
    const bool result = lister.CreateList(patternName, date);
    if (unfilled)
        *unfilled = lister.Unfilled();
    return result;
}
