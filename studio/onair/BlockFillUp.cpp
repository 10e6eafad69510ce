/*
 * Fills the time a block has left with additions, so that it ends at its target length or
 * deadline. Preparation reads a template and the scheduled songs from the station tables into
 * length-sorted candidate lists kept on the block. Filling then measures the gap left by the
 * block's own content, chooses from those lists until the gap is closed or nothing fits, and
 * inserts the choice. A block has to be prepared before it can be filled, and a fill at air uses
 * the prepared data up. Histories of played elements and artists keep recent ones out of the lists
 * or make them cost more.
 */
#include "studio/onair/BlockFillUp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

// Times are kept in days, as TDateTime does, so a minute is 1/1440.
constexpr double kMinuteDays = 1.0 / 1440;
// History files store times as days after this day number, and an entry without a readable time is
// taken as played on it, long enough ago for no protection to hold it back.
constexpr double kHistoryEpoch = 44100;
// Pick gives up once the share of the gap it tries to fill falls below this many ms.
constexpr int32_t kSmallestShare = 100;
constexpr int kMaxShares = 50;
// Additions shorter than this, in ms, keep their places when the template asks for sorting by
// length.
constexpr int32_t kSortFrom = 30000;

// The path is quoted because it stands in the SQL text as a table name.
std::string Table(int number)
{
    return "\"" + GetTablePath(number) + "\"";
}

int32_t ElementMs(const TMediaFileRec& element)
{
    return static_cast<int32_t>(std::trunc(PlayLength(element, true) * 1000));
}

// What the block's own content plays, in ms: every element but additions and commands.
int32_t ContentMs(const TAirBlock& block)
{
    int32_t total = 0;
    for (const TMediaFileRec& e : block.Elements)
        if (!IsAddition(e) && e.Kind != etCommand)
            total += ElementMs(e);
    return total;
}

int32_t AdditionsMs(const TAirBlock& block)
{
    int32_t total = 0;
    for (const TMediaFileRec& e : block.Elements)
        if (IsAddition(e))
            total += ElementMs(e);
    return total;
}

// Goes from the back, so that a deletion does not shift the elements still to be looked at.
void RemoveAdditions(TAirBlock& block)
{
    for (size_t i = block.Elements.size(); i-- > 0;)
        if (IsAddition(block.Elements[i]))
            DeleteElementAt(block, i);
}

// Turns a template's position number into an element index through the block's marks. A number
// above 5 counts as 0, the block's end, and a block without elements gives 0, whatever its marks
// hold.
size_t MarkIndex(const TAirBlock& block, uint8_t inPosition)
{
    static constexpr std::array<TBlockMark, 6> kByPosition{bmBlockEnd, bmContentEnd, bmAfterEnd,
                                                           bmEndSting, bmAfterStart, bmStartSting};
    if (block.Elements.empty())
        return 0;
    return block.Marks[kByPosition[inPosition > 5 ? 0 : inPosition]];
}

}  // namespace

// Shows minutes, seconds and tenths, cutting off the rest: 83456 ms gives 834 tenths and so
// "01:23.4". Minutes run on past 59, and a negative gap shows as zero.
std::string GapText(int32_t ms)
{
    const int32_t tenths = std::max(ms, 0) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d.%1.1d", tenths / 600, tenths / 10 % 60,
                  tenths % 10);
    return text;
}

// The list has to be sorted by length. Returns -2 for an empty list and -1 when even the longest
// candidate is shorter than v. With lengths 10000, 20000, 20000 and 30000, v = 15000 and v = 20000
// both give 1, the first of the equals, and 31000 gives -1.
int LengthSearchPosition(const TAddGroup& group, int32_t v)
{
    if (group.List.empty())
        return -2;
    v = std::max(v, 0);
    if (v > group.Longest())
        return -1;
    // The first candidate at least v long. A halving that never looks at the first place would
    // pass over an exact fit at the shortest length.
    const auto it =
        std::lower_bound(group.List.begin(), group.List.end(), v,
                         [](const TAddCandidate& c, int32_t value) { return c.LengthMs < value; });
    return static_cast<int>(it - group.List.begin());
}

// ---- histories -------------------------------------------------------------------------

const TFillUpHistory::TEntry* TFillUpHistory::Find(const std::string& key) const
{
    // Keys are stored in upper case, so the search key is raised too. The pointer returned points
    // into entries_ and does not outlive the next Note or Load.
    const std::string upper = AnsiUpperCase(key);
    for (const TEntry& entry : entries_)
        if (entry.Key == upper)
            return &entry;
    return nullptr;
}

// Moves the key to the front and renumbers the rest, so the newest entry has the counter capacity_
// and each older one has one less. With a capacity of 3 and the entries A, B, C, noting D gives
// D=3, A=2, B=1, and C falls to 0 and is dropped.
void TFillUpHistory::Note(const std::string& key, double now)
{
    const std::string upper = AnsiUpperCase(Trim(key));
    if (upper.empty())
        return;
    // The old entry goes first, so that a key is held once and a repeated play does not push
    // another key out.
    std::erase_if(entries_, [&](const TEntry& e) { return e.Key == upper; });
    entries_.insert(entries_.begin(), TEntry{capacity_, now, upper});
    int counter = capacity_;
    for (TEntry& entry : entries_)
        entry.Counter = counter--;
    std::erase_if(entries_, [](const TEntry& e) { return e.Counter <= 0; });
    // Tells the owner that the history differs from its file; nothing is written here.
    Changed = true;
}

// Reads lines of time, tab and key, newest first, and stops after capacity_ entries. Old entries
// are gone even when the file cannot be opened and false is returned.
bool TFillUpHistory::Load(const std::string& file, double now)
{
    entries_.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    int counter = capacity_;
    while (counter > 0 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Trim(line).empty())
            continue;
        std::vector<std::string> words;
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            const std::string word =
                line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            // Empty fields are dropped, so the closing tab that Save writes adds no word, and a
            // line with an empty time field is read as a key alone.
            if (!word.empty())
                words.push_back(word);
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        if (words.empty())
            continue;
        double time = kHistoryEpoch;
        std::string key = words[0];
        if (words.size() >= 2) {
            std::string number = words[0];
            // A decimal comma is accepted as well as a point: "12,5" becomes 12.5 and so day
            // 44112.5.
            std::replace(number.begin(), number.end(), ',', '.');
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            // The whole word has to be a number. Otherwise the time stays at the epoch, and the
            // second word is still the key.
            if (end && *end == '\0' && end != number.c_str())
                time = value + kHistoryEpoch;
            key = words[1];
        }
        // A time in the future, as after the clock was set back, would block the element until
        // then, so it is taken as a day ago.
        if (time > now)
            time = now - 1;
        key = AnsiUpperCase(Trim(key));
        if (key.empty())
            continue;
        // Only a kept entry uses up a counter, so skipped lines leave no holes in the numbering.
        entries_.push_back({counter--, time, key});
    }
    return true;
}

bool TFillUpHistory::Save(const std::string& file) const
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const TEntry& entry : entries_) {
        char time[64];
        // Five decimals of a day are a little under a second, which is enough for protections
        // counted in hours.
        std::snprintf(time, sizeof time, "%.5f", entry.Time - kHistoryEpoch);
        out << time << '\t' << entry.Key << "\t\r\n";
    }
    return bool(out);
}

// ---- artist exclusions ------------------------------------------------------------------

void TArtistExclusion::Load(const std::string& file)
{
    names_.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Without a file these two placeholder names stand in, so that songs with no real artist
        // do not block each other. A file that opens but is empty gives an empty list.
        names_ = {"-?UNKNOWN?-", "-"};
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names_.insert(AnsiUpperCase(line));
    }
}

// Writes the list it is given, not names_; the names in use change only through Load and Add.
bool TArtistExclusion::Save(const std::string& file, const std::vector<std::string>& names) const
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& name : names)
        out << name << "\r\n";
    return bool(out);
}

bool TArtistExclusion::Contains(const std::string& artist) const
{
    return names_.count(AnsiUpperCase(artist)) > 0;
}

// Returns true only when the name is new: an empty name, or one already there in any letter case,
// gives false.
bool TArtistExclusion::Add(const std::string& name)
{
    const std::string upper = AnsiUpperCase(Trim(name));
    return !upper.empty() && names_.insert(upper).second;
}

// ---- preparation -----------------------------------------------------------------------

TBlockFillUp::TBlockFillUp()
{
    // Empty handlers let the rest of the class call these three without a check. DropAtAir gets
    // none here, so it is tested before its call.
    Alarm = [](const std::string&) {};
    Report = [](int, const std::string&, const std::string&) {};
    Folder = [](uint16_t) { return std::string(); };
}

// Tells whether the protections let the candidate in. The counter returned is the element's place
// in the history, higher for a later play, or -1 when it is not there; LoadGroup turns it into a
// penalty.
bool TBlockFillUp::CheckHistory(const TAddAdv& data, const TAddCandidate& candidate,
                                int& counter) const
{
    const double now = CurrentClock().NowDateTime();
    counter = -1;
    if (const TFillUpHistory::TEntry* entry = Elements.Find(candidate.Element.Path.str())) {
        counter = entry->Counter;
        // The protection is in hours and ends ten minutes early, so that an element can come back
        // in the same place of a later hour: with 2 hours, a play at 12:00 blocks until 13:50.
        // With no protection set, only a play time still ahead of the clock refuses it.
        if (data.ProtectElm >= 1 ? now < entry->Time + data.ProtectElm / 24.0 - 10 * kMinuteDays
                                 : now < entry->Time)
            return false;
    }
    // Songs without an artist and artists on the exclusion list are not held back by artist.
    const std::string artist = candidate.Element.Artist.str();
    if (data.ProtectArt > 0 && !artist.empty() && !(Exclusions && Exclusions->Contains(artist)))
        if (const TFillUpHistory::TEntry* entry = Artists.Find(artist))
            if (now < entry->Time + data.ProtectArt / 24.0 - 10 * kMinuteDays)
                return false;
    return true;
}

// Builds one group's list from the songs or additions table. The histories are consulted here and
// not when the block is filled, so plays noted after the preparation do not change the lists.
void TBlockFillUp::LoadGroup(TAddAdv& data, TAddGroup& group, uint8_t type,
                             const std::string& blockText)
{
    group.List.clear();
    if (!group.Used())
        return;
    const bool songs = group.Type == 1;
    std::set<std::string> names;
    if (!group.Name.empty())
        names.insert(group.Name);
    // A song group's name may stand for a combination of categories. Its members are added to the
    // set, so a song passes with the name itself or with any member; with no name every row
    // passes.
    if (songs && !group.Name.empty()) {
        TQuery q;
        q.SQL.Add("SELECT FCategory FROM " + Table(kCatCombyTable) +
                  " WHERE FName = :N AND FType = 11");
        q.ParamByName("N").SetAsString(group.Name);
        q.Open();
        for (; !q.Eof(); q.Next())
            names.insert(q.Fields(0).AsString());
    }
    // Protections and the penalty are the main group's alone; the other groups take any
    // candidate at its bare length.
    const bool protect = type == atMain;
    // Precision runs from 1 to 20 for a template read from the table, so the main group's base
    // runs from 7 down to 2/3.
    const double base = protect ? (22.0 - data.Precision) / 3 : 22.0 / 3;
    const int32_t budget = data.OverTime * 1000 - 1;
    // Shifts and inters keep their mix-in whatever the template says; the other groups lose it on
    // request.
    const bool ignoreMixIn = type == atShift || type == atInter ? false : data.IgnoreMixIn;
    TAddAdv request = data;
    if (!protect)
        request.ProtectElm = request.ProtectArt = 0;

    TQuery q;
    q.SQL.Add("SELECT * FROM " + Table(songs ? kBaseSongTable : kAdvAddsTable));
    q.Open();
    const char* column = songs ? "FCategory" : "FGroup";
    const uint16_t kind = songs ? etAddSong : etAddition;
    for (; !q.Eof(); q.Next()) {
        if (!names.empty() && names.count(q.FieldByName(column).AsString()) == 0)
            continue;
        TAddCandidate c;
        c.Type = type;
        TMediaFileRec& e = c.Element;
        e.Path = Folder(kind) + q.FieldByName("FPath").AsString();
        e.Title = q.FieldByName("FName").AsString();
        e.Category = q.FieldByName(column).AsString();
        if (songs)
            e.Artist = q.FieldByName("FArtist").AsString();
        e.Kind = kind;
        ReadMixFromQuery(q, e.Mix);
        // These floors and the default abort make up for rows with missing mix data, so that an
        // element has some length and a fade.
        e.Mix.Length = std::max(e.Mix.Length, 1.0f);
        if (ignoreMixIn)
            e.Mix.MixIn = 0;
        if (e.Mix.Abort == 0)
            e.Mix.Abort = static_cast<float>(songs ? defaultAbortSong_ : defaultAbortAddition_);
        e.Mix.Abort = std::max(e.Mix.Abort, 0.1f);
        e.Mix.NoAutoMix = true;
        e.Mix.Intro = e.Mix.Outro = e.Mix.LinerTime = 0;
        const double play = PlayLength(e, false);
        // A negative play length counts as 0.1 s, which gives 100 ms, so a candidate cannot widen
        // the gap when it is subtracted.
        c.LengthMs = static_cast<int32_t>(std::trunc((play < 0 ? 0.1 : play) * 1000));
        int counter = -1;
        if (!CheckHistory(request, c, counter))
            continue;
        // An element found in the history costs extra ms that count in the choice but not in the
        // time filled. With precision 10 the base is 4, and with an overtime of 5 s the budget is
        // 4999: counter 64 costs 9998 and counter 128 costs 19996. In the other groups the base is
        // 22/3, and an element found in the history is charged there as well.
        c.Penalty = counter > 0 && budget > 0 && base > 0
                        ? static_cast<int32_t>(std::trunc(std::pow(base, counter / 128.0) * budget))
                        : 0;
        c.Sum = c.LengthMs + c.Penalty;
        group.List.push_back(std::move(c));
    }
    if (group.List.empty()) {
        static constexpr const char* kEmpty[] = {
            "Список основных добивок в шаблоне ", "Список миксов в шаблоне ",
            "Список шифтов в шаблоне ", "Список перебивок в шаблоне ",
            "Список доп.элементов в шаблоне "};
        Alarm(std::string(kEmpty[type]) + data.TemplateName + " пуст: " + blockText);
        return;
    }
    // LengthSearchPosition searches by halves, and the scans in Pick, Promo and TakeHard stop at
    // the first candidate that is too long; both need this order.
    std::stable_sort(
        group.List.begin(), group.List.end(),
        [](const TAddCandidate& a, const TAddCandidate& b) { return a.LengthMs < b.LengthMs; });
}

// Gives the block fresh fill data from the template and, for an advert block, from the songs
// scheduled for hardTime. An empty template name leaves only the scheduled songs.
void TBlockFillUp::PrepareBlockAdditions(TAirBlock& block, const std::string& templateName,
                                         double hardTime)
{
    {
        // Reads the default aborts, turned from days into seconds, before the groups are loaded,
        // as LoadGroup uses them for rows without their own.
        TQuery q;
        q.SQL.Add("SELECT FType, FAbort FROM " + Table(kDefaultFaderTable));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const double abort = q.Fields(1).AsDateTime() * 86400;
            if (q.Fields(0).AsInteger() == etMusic)
                defaultAbortSong_ = abort;
            else if (q.Fields(0).AsInteger() == etAddition)
                defaultAbortAddition_ = abort;
        }
    }
    block.AddAdv = std::make_shared<TAddAdv>();
    // Forgets the last gap filled, so that the next fill does not take the block for already done
    // with the old lists.
    block.LastFitted = 0;
    TAddAdv& data = *block.AddAdv;
    data.TemplateName = templateName;
    const std::string blockText = block.Name.str() + " " + block.SecondName.str();
    bool found = false;
    if (!templateName.empty()) {
        TQuery q;
        q.SQL.Add("SELECT * FROM " + Table(kAdvAddShapeTable) + " WHERE FName = :N");
        q.ParamByName("N").SetAsString(templateName);
        q.Open();
        found = !q.Eof();
        if (!found) {
            Alarm("Шаблон добивок " + templateName + " не найден");
        } else {
            data.MixSec = q.IntegerOr("FMixSec", 0);
            data.Groups[atMain] = {q.IntegerOr("FMainT", 1), 0, q.StringOr("FMainC"), {}};
            if (data.MixSec != 0)
                data.Groups[atMix] = {q.IntegerOr("FMixT", 0), 0, q.StringOr("FMixC"), {}};
            data.Groups[atShift] = {q.IntegerOr("FShiftT", -1),
                                    uint8_t(std::max(q.IntegerOr("FShiftIn", 0), 0)),
                                    q.StringOr("FShiftC"),
                                    {}};
            data.Groups[atInter] = {q.IntegerOr("FInterT", -1), 0, q.StringOr("FInterC"), {}};
            data.Groups[atPromo] = {q.IntegerOr("FPromoT", -1),
                                    uint8_t(std::max(q.IntegerOr("FPromoIn", 0), 0)),
                                    q.StringOr("FPromoC"),
                                    {}};
            for (TAddGroup& g : data.Groups)
                if (g.Type > 127)  // a byte of 255 reads as "not used"
                    g.Type = -1;
            data.ShiftPr = q.BooleanOr("FShiftPr", false);
            data.Fidelity = q.BooleanOr("FFidelity", false);
            data.OverTime = q.IntegerOr("FOverTime", 5);
            // The overtime limits how far a choice may run past the gap; zero is raised to one
            // second.
            if (data.OverTime == 0)
                data.OverTime = 1;
            data.Sort = q.BooleanOr("FSort", false);
            data.Precision = std::clamp(q.IntegerOr("FPrecision", 10), 1, 20);
            data.IgnoreMixIn = q.BooleanOr("FIgnMxIn", false);
            data.ProtectElm = std::clamp(q.IntegerOr("FProtectElm", 0), 0, 48);
            data.ProtectArt = std::clamp(q.IntegerOr("FProtectArt", 0), 0, 48);
        }
    }
    if (block.KindByte() == abAdvert) {
        TQuery q;
        q.SQL.Add("SELECT * FROM " + Table(kAdvAddHardTable) +
                  " WHERE FDate = :D AND FTime = :T ORDER BY FNumber");
        // The table keeps date and time of day apart, so hardTime is split into its whole days and
        // the fraction.
        q.ParamByName("D").SetAsDate(std::floor(hardTime));
        q.ParamByName("T").SetAsTime(hardTime - std::floor(hardTime));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const std::string path = q.FieldByName("FPath").AsString();
            const std::string name = q.FieldByName("FName").AsString();
            const std::string artist = q.FieldByName("FArtist").AsString();
            TQuery songs;
            songs.SQL.Add("SELECT * FROM " + Table(kBaseSongTable) + " WHERE ");
            // A row names its song by path, else by title and artist, else by artist alone, which
            // offers all of the artist's songs to choose from. A title alone is not enough, and
            // such a row is skipped.
            if (!path.empty()) {
                songs.SQL.Add("FPath = :P");
                songs.ParamByName("P").SetAsString(path);
            } else if (!name.empty() && !artist.empty()) {
                songs.SQL.Add("FName = :N AND FArtist = :A");
                songs.ParamByName("N").SetAsString(name);
                songs.ParamByName("A").SetAsString(artist);
            } else if (!artist.empty()) {
                songs.SQL.Add("FArtist = :A");
                songs.ParamByName("A").SetAsString(artist);
            } else {
                continue;
            }
            songs.Open();
            if (songs.Eof())
                continue;
            TAddGroup hard;
            hard.Type = 1;
            for (; !songs.Eof(); songs.Next()) {
                TAddCandidate c;
                TMediaFileRec& e = c.Element;
                e.Path = Folder(etAddSong) + songs.FieldByName("FPath").AsString();
                e.Title = songs.FieldByName("FName").AsString();
                e.Artist = songs.FieldByName("FArtist").AsString();
                e.Category = songs.FieldByName("FCategory").AsString();
                e.Kind = etAddSong;
                ReadMixFromQuery(songs, e.Mix);
                e.Mix.Length = std::max(e.Mix.Length, 1.0f);
                if (data.IgnoreMixIn)
                    e.Mix.MixIn = 0;
                e.Mix.Abort = std::max(e.Mix.Abort, 0.1f);
                e.Mix.NoAutoMix = true;
                const double play = PlayLength(e, false);
                // Scheduled songs bypass the histories, so their cost is their bare length.
                c.LengthMs = c.Sum =
                    static_cast<int32_t>(std::trunc((play < 0 ? 0.1 : play) * 1000));
                hard.List.push_back(std::move(c));
            }
            std::stable_sort(hard.List.begin(), hard.List.end(),
                             [](const TAddCandidate& a, const TAddCandidate& b) {
                                 return a.LengthMs < b.LengthMs;
                             });
            data.Hard.push_back(std::move(hard));
        }
    }
    if (templateName.empty())
        return;
    // With neither a template nor a scheduled song there is nothing to fill from. Dropping the
    // data makes FillBlockWithAdditions return false for this block.
    if (!found && data.Hard.empty()) {
        Alarm("Отсутствует шаблон " + templateName + " добивок для блока " + blockText);
        block.AddAdv.reset();
        return;
    }
    const TAddGroup& main = data.Groups[atMain];
    const TAddGroup& mix = data.Groups[atMix];
    // When the mix group is the same as the main one, or mixes are off, its list is not loaded and
    // Pick stays with the main list.
    data.MixSameAsMain = data.MixSec == 0 || (mix.Type == main.Type && mix.Name == main.Name);
    for (uint8_t type = atMain; type <= atPromo; ++type) {
        if (type == atMix && data.MixSameAsMain)
            continue;
        LoadGroup(data, data.Groups[type], type, blockText);
    }
    // Inters are taken from the front of their list, so shuffling varies them from block to block.
    // Their list is no longer sorted by length and must not be given to LengthSearchPosition.
    static std::mt19937 random{std::random_device{}()};
    std::vector<TAddCandidate>& inter = data.Groups[atInter].List;
    for (size_t i = 0; i + 1 < inter.size(); ++i)
        if (const size_t j = std::uniform_int_distribution<size_t>(0, inter.size() - 1)(random);
            j != i)
            std::swap(inter[i], inter[j]);
}

// ---- filling ---------------------------------------------------------------------------

bool TBlockFillUp::Repeats(const TSelection& s, const TAddCandidate& c, bool songs) const
{
    // Compares with what this fill has chosen so far, scheduled songs included, but not with the
    // block's own content. For songs one artist in any letter case is a repeat too, and two empty
    // artists count as the same.
    for (const TAddCandidate& chosen : s.Chosen) {
        if (chosen.Element.Title.str() == c.Element.Title.str())
            return true;
        if (songs &&
            AnsiUpperCase(chosen.Element.Artist.str()) == AnsiUpperCase(c.Element.Artist.str()))
            return true;
    }
    return false;
}

void TBlockFillUp::Add(TSelection& s, const TAddCandidate& c)
{
    s.Chosen.push_back(c);
    // The gap shrinks by the bare length, without the penalty, and may go below zero when the
    // choice runs over.
    s.Gap -= c.LengthMs;
}

// Takes at most one song of a scheduled row, the longest that fits, with a shift behind it if that
// closes the gap.
void TBlockFillUp::TakeHard(TAddAdv& data, TAddGroup& hard, TSelection& s)
{
    const int32_t limit = s.Gap + data.OverTime * 1000;
    if (hard.List.empty() || hard.Shortest() > limit)
        return;
    const TAddGroup& shift = data.Groups[atShift];
    // When even the longest fits inside the gap it is taken at once, and the rest is left for the
    // next songs and for Pick.
    if (s.Gap >= hard.Longest() && hard.Longest() < limit) {
        Add(s, hard.List.back());
        return;
    }
    int start = LengthSearchPosition(hard, s.Gap - shift.Longest());
    if (start < 0)
        return;
    // One step back lets in a song that falls short even with a shift. With a gap of 200 s, an
    // overtime of 5 s, no shifts and songs of 150 s and 210 s, the search finds 210 s, which is
    // too long, and the step back gives 150 s.
    if (start > 0)
        --start;
    int accepted = -1;
    int acceptedShift = -1;
    int32_t acceptedTotal = 0;
    for (size_t k = size_t(start); k < hard.List.size(); ++k) {
        const TAddCandidate& c = hard.List[k];
        if (c.LengthMs > limit)
            break;
        int shiftAt = -1;
        if (c.LengthMs < s.Gap)
            shiftAt = LengthSearchPosition(shift, s.Gap - c.LengthMs);
        const int32_t total =
            c.LengthMs + (shiftAt >= 0 ? shift.List[size_t(shiftAt)].LengthMs : 0);
        if (total > limit)
            continue;
        // Lengths ascend, so a later song replaces an earlier one and the longest wins. Among
        // songs of equal length a larger total with the shift does not replace a smaller one.
        if (accepted >= 0 && hard.List[size_t(accepted)].LengthMs == c.LengthMs &&
            total > acceptedTotal)
            continue;
        accepted = int(k);
        acceptedShift = shiftAt < 0 ? -1 : shiftAt;
        acceptedTotal = total;
        if (c.LengthMs >= s.Gap)
            break;
    }
    if (accepted < 0)
        return;
    Add(s, hard.List[size_t(accepted)]);
    if (acceptedShift >= 0) {
        // Remembers where the shift lies in the choice, as Fill places it apart. A shift is taken
        // only when it is at least as long as what is left, so it closes the gap and there is at
        // most one.
        s.ShiftAt = int(s.Chosen.size());
        Add(s, shift.List[size_t(acceptedShift)]);
    }
}

// Chooses one addition for the gap. It looks for one that fills the whole gap, then half of it,
// then a third and so on, so that several additions of about equal length can fill a gap too long
// for one.
TBlockFillUp::TPick TBlockFillUp::Pick(TAddAdv& data, TSelection& s)
{
    const TAddGroup& shift = data.Groups[atShift];
    bool promoTried = false;
    for (int i = 1; i <= kMaxShares;) {
        int32_t b = s.Gap / i;
        if (b < kSmallestShare)
            return TPick::Failed;
        // Once a share is shorter than MixSec, the mix list takes over for the rest of this fill
        // and the search starts again with the whole gap. With MixSec 60 and a gap of 150 s, the
        // shares 150 and 75 use the main list, and at 50 the mix list is tried from 150 again.
        if (!s.MixFlag && data.MixSec * 1000 > b && data.MixSec != 0 && !data.MixSameAsMain) {
            s.MixFlag = true;
            i = 1;
            b = s.Gap;
        }
        TAddGroup& group = data.Groups[s.MixFlag && !data.MixSameAsMain ? atMix : atMain];
        // A candidate below this length could not reach the share even with the longest shift.
        const int start = LengthSearchPosition(group, b - shift.Longest());
        if (start == -2)
            return TPick::Empty;
        if (start >= 0) {
            const int32_t limit = b + data.OverTime * 1000;
            int best = -1;
            int bestShift = -1;
            int32_t bestExcess = 0;
            int32_t bestTotal = 0;
            for (size_t k = size_t(start); k < group.List.size() && group.List[k].LengthMs <= limit;
                 ++k) {
                const TAddCandidate& c = group.List[k];
                int shiftAt = -1;
                int32_t sl = 0;
                // A shift closes the block, so it is considered only when the candidate is meant
                // for the whole gap.
                if (c.LengthMs < b && i == 1) {
                    shiftAt = LengthSearchPosition(shift, b - c.LengthMs);
                    if (shiftAt >= 0)
                        sl = shift.List[size_t(shiftAt)].LengthMs;
                }
                if (c.LengthMs + sl > limit)
                    continue;
                // The cost over the share decides, penalty included. For a share of 100 s, a fresh
                // song of 101 s costs 1000 and beats one of exactly 100 s with a penalty of 9998.
                // A negative value means that the share would not be filled.
                const int32_t excess = c.Sum + sl - b;
                if (excess < 0 || Repeats(s, c, group.Type == 1))
                    continue;
                if (data.Fidelity && shiftAt >= 0 && best >= 0 && c.Sum + sl > bestTotal)
                    continue;
                if (best < 0 || excess < bestExcess) {
                    best = int(k);
                    bestShift = shiftAt;
                    bestExcess = excess;
                    bestTotal = c.Sum + sl;
                }
            }
            if (best >= 0) {
                Add(s, group.List[size_t(best)]);
                if (bestShift >= 0) {
                    s.ShiftAt = int(s.Chosen.size());
                    Add(s, shift.List[size_t(bestShift)]);
                }
                return TPick::Ok;
            }
        }
        // When the list has nothing for this share, a promo may change the gap into one that can
        // be filled. On success the same share count is tried again with the smaller gap; a
        // selection takes one promo at most.
        if (data.Groups[atPromo].Used() && s.PromoAt < 0 && !promoTried) {
            promoTried = true;
            if (Promo(data, s))
                continue;
        }
        ++i;
        promoTried = false;
    }
    return TPick::Failed;
}

// Chooses the promo whose remainder can be filled at the lowest penalty. Only the promo is added
// here; the remainder is left to Pick and to the shift step in Fill.
bool TBlockFillUp::Promo(TAddAdv& data, TSelection& s)
{
    const TAddGroup& promo = data.Groups[atPromo];
    const TAddGroup& shift = data.Groups[atShift];
    const int32_t limit = s.Gap + data.OverTime * 1000;
    int best = -1;
    int64_t bestScore = 0;
    for (size_t k = 0; k < promo.List.size() && promo.List[k].LengthMs <= limit; ++k) {
        const TAddCandidate& p = promo.List[k];
        const int32_t r = s.Gap - p.LengthMs;
        // A score of -1 means that nothing was found to go with this promo.
        int64_t score = -1;
        // The remainder is short enough for a shift alone. If the shift that covers it would break
        // the limit, the promo is passed over.
        if (r > 0 && r <= shift.Longest()) {
            const int at = LengthSearchPosition(shift, r);
            if (at >= 0 && p.LengthMs + shift.List[size_t(at)].LengthMs <= limit)
                score = p.Penalty;
        } else if (r > 0) {
            const TAddGroup& group =
                data.Groups[r < data.MixSec * 1000 && s.MixFlag && !data.MixSameAsMain ? atMix
                                                                                       : atMain];
            // The remainder needs an addition, possibly with a shift, so the cheapest one that
            // keeps within the limit is added to the score.
            const int from = LengthSearchPosition(group, r - shift.Longest());
            for (int j = std::max(from, 0); from >= 0 && size_t(j) < group.List.size() &&
                                            p.LengthMs + group.List[size_t(j)].LengthMs <= limit;
                 ++j)
                if (score < 0 || p.Penalty + group.List[size_t(j)].Penalty < score)
                    score = p.Penalty + group.List[size_t(j)].Penalty;
        } else {
            score = p.Penalty;
        }
        if (score >= 0 && (best < 0 || score < bestScore)) {
            best = int(k);
            bestScore = score;
            // No penalty at all cannot be beaten, so the search ends.
            if (score < 1)
                break;
        }
    }
    if (best < 0)
        return false;
    s.PromoAt = int(s.Chosen.size());
    Add(s, promo.List[size_t(best)]);
    return true;
}

// Takes the first inter that does not repeat the choice, or the first of the list when all of them
// do. Its length is not checked against the gap, so it may run over.
void TBlockFillUp::AddInter(TAddAdv& data, TSelection& s)
{
    const std::vector<TAddCandidate>& inter = data.Groups[atInter].List;
    if (inter.empty())
        return;
    for (const TAddCandidate& c : inter)
        if (!Repeats(s, c, data.Groups[atInter].Type == 1)) {
            Add(s, c);
            return;
        }
    Add(s, inter.front());
}

void TBlockFillUp::FailText(const std::string& what, int32_t gap, const TAirBlock& block,
                            bool alsoReport)
{
    const std::string text =
        what + " (" + GapText(gap) + ") : " + block.Name.str() + " " + block.SecondName.str();
    Alarm(text);
    // The alarm is raised each time, but the report row is written once for the same text. The gap
    // is part of the text, so a failure with another gap is reported again.
    if (!alsoReport || (block.AddAdv && block.AddAdv->ReportedFailure == text))
        return;
    if (block.AddAdv)
        block.AddAdv->ReportedFailure = text;
    Report(20, "> Block add <", text);
}

// Shortens the additions of a block that runs over its target, if AddCuts has the bit of the
// block's kind; other kinds are left as they are.
void TBlockFillUp::Cut(TAirBlock& block, int32_t targetMs) const
{
    const int bit = block.KindByte() == abAdvert    ? 4
                    : block.KindByte() == abInfo    ? 2
                    : block.KindByte() == abAddHour ? 1
                                                    : 0;
    if ((AddCuts & bit) == 0)
        return;
    for (;;) {
        const double over = (ContentMs(block) + AdditionsMs(block) - targetMs) / 1000.0;
        if (over < 0.1)
            return;
        int longest = -1;
        for (size_t i = 0; i < block.Elements.size(); ++i)
            if (IsAddition(block.Elements[i]) &&
                (longest < 0 ||
                 ElementMs(block.Elements[i]) >= ElementMs(block.Elements[size_t(longest)])))
                longest = int(i);
        if (longest < 0)
            return;
        TMediaFileRec& e = block.Elements[size_t(longest)];
        // An addition shorter than the overrun goes whole, and the sum is taken again. With 30 s
        // of content, additions of 4 s and 3 s and a target of 31 s, the overrun is 6 s: the first
        // is deleted, and the second has its mix-out moved by the remaining 2 s.
        if (PlayLength(e, true) < over) {
            DeleteElementAt(block, size_t(longest));
            continue;
        }
        e.Mix.MixOut += static_cast<float>(over);
        e.Mix.EndVolume = 0;
        // The cut end gets the element's abort fade down to silence, so that it does not break
        // off.
        e.Mix.FadeOut = e.Mix.Abort;
        return;
    }
}

// Returns false for a block without fill data, either not prepared or already filled at air.
bool TBlockFillUp::FillBlockWithAdditions(TAirBlock& block, bool atAir, int32_t leadMs, bool report)
{
    if (!block.AddAdv)
        return false;
    // At air the owner may ask for the additions to be dropped instead; abAddHour blocks are
    // filled regardless.
    if (atAir && block.KindByte() != abAddHour && DropAtAir && DropAtAir()) {
        RemoveAdditions(block);
        block.AddAdv.reset();
        return true;
    }
    const bool result = Fill(block, atAir ? leadMs : 0, report);
    // At air the fill is the block's last, whichever way it ended (a gap already closed or
    // unchanged included): kept, the data would have the block filled again at every start.
    if (atAir)
        block.AddAdv.reset();
    return result;
}

bool TBlockFillUp::Fill(TAirBlock& block, int32_t leadMs, bool report)
{
    TAddAdv& data = *block.AddAdv;
    int32_t target = block.TargetLength;
    // A deadline takes the place of the planned length: the target is the time left until it, less
    // the lead. Thirty minutes ahead with a lead of 500 ms gives 1799500 ms, and a deadline
    // already passed gives 0.
    if (block.Deadline > 1) {
        const double now = CurrentClock().NowDateTime();
        target = now < block.Deadline
                     ? std::max<int32_t>(
                           int32_t(std::llround((block.Deadline - now) * 86400000.0)) - leadMs, 0)
                     : 0;
    }
    target -= DecTimeMs;
    const int32_t gap = target - ContentMs(block);
    // The content alone reaches the target, so earlier additions go.
    if (gap <= 0) {
        RemoveAdditions(block);
        block.LastFitted = 0;
        return true;
    }
    // The gap is measured without additions, so the same gap means that those already in the block
    // still stand.
    if (gap == block.LastFitted)
        return true;
    RemoveAdditions(block);
    block.LastFitted = gap;
    TSelection s;
    s.Gap = gap;
    for (TAddGroup& hard : data.Hard)
        if (s.Gap > 0)
            TakeHard(data, hard, s);
    bool picked = false;
    while (s.Gap > 0) {
        const TPick pick = Pick(data, s);
        if (pick == TPick::Empty)
            break;
        if (pick == TPick::Failed) {
            const TAddGroup& shift = data.Groups[atShift];
            // No failure is told when a shift may still close the gap below, or when a promo taken
            // inside Pick has already closed it.
            if (!(!shift.List.empty() && s.Gap < shift.Longest()) && report && s.Gap > 0)
                FailText(s.MixFlag ? "Невозможно выбрать микс" : "Невозможно выбрать добивку",
                         s.Gap, block, true);
            break;
        }
        picked = true;
        // An inter separates this addition from the next, so none is added once the gap is closed
        // or the mix list is in use.
        if (!s.MixFlag && s.Gap > 0 && data.Groups[atInter].Used())
            AddInter(data, s);
    }
    bool result = picked || s.Gap <= 0;
    const TAddGroup& shift = data.Groups[atShift];
    // Closes what is left with a shift, if none was taken yet and the list holds at least two.
    if (shift.Used() && shift.List.size() > 1 && s.Gap > 0 && s.ShiftAt < 0) {
        const int at = LengthSearchPosition(shift, s.Gap);
        if (at >= 0) {
            s.ShiftAt = int(s.Chosen.size());
            Add(s, shift.List[size_t(at)]);
        } else {
            if (report)
                FailText("Невозможно выбрать шифт", s.Gap, block, false);
            result = false;
        }
    }
    std::optional<TAddCandidate> promo;
    std::optional<TAddCandidate> closing;
    std::vector<TAddCandidate> rest;
    for (int k = 0; k < int(s.Chosen.size()); ++k) {
        if (k == s.PromoAt)
            promo = s.Chosen[size_t(k)];
        else if (k == s.ShiftAt)
            closing = s.Chosen[size_t(k)];
        else
            rest.push_back(s.Chosen[size_t(k)]);
    }
    // Puts the long additions in ascending order and leaves the short ones, such as inters, where
    // they are: 200 s, 10 s, 150 s becomes 150 s, 10 s, 200 s.
    if (data.Sort)
        for (size_t i = 0; i < rest.size(); ++i)
            for (size_t j = i + 1; j < rest.size(); ++j)
                if (rest[i].LengthMs >= kSortFrom && rest[j].LengthMs >= kSortFrom &&
                    rest[j].LengthMs < rest[i].LengthMs)
                    std::swap(rest[i], rest[j]);
    // The additions follow the content one after another, in the order of the choice.
    size_t at = block.Elements.empty() ? 0 : block.Marks[bmContentEnd];
    for (const TAddCandidate& c : rest)
        InsertElementAt(block, at++, c.Element, true);
    auto place = [&](const TAddCandidate& c, uint8_t inPosition) {
        // The mark is looked up at each insertion, as the insertions before it may have moved it.
        InsertElementAt(block, MarkIndex(block, inPosition), c.Element, false);
    };
    const uint8_t promoIn = data.Groups[atPromo].InPosition;
    const uint8_t shiftIn = shift.InPosition;
    // With one position for both, ShiftPr decides which of the two is inserted first.
    if (promo && closing && promoIn == shiftIn) {
        place(data.ShiftPr ? *closing : *promo, promoIn);
        place(data.ShiftPr ? *promo : *closing, promoIn);
    } else {
        if (promo)
            place(*promo, promoIn);
        if (closing)
            place(*closing, shiftIn);
    }
    // Comes last, because it measures the elements now in the block.
    Cut(block, target);
    return result;
}

// Feeds the histories that CheckHistory reads. Ordinary music counts as well as added songs, so
// both hold back their artist; an addition is noted by its path alone. The path has to be the same
// text LoadGroup builds, folder included, or the play is not found again.
void TBlockFillUp::NoteAdditionPlayed(const TMediaFileRec& element)
{
    const double now = CurrentClock().NowDateTime();
    if (element.Kind == etMusic || element.Kind == etAddSong) {
        Artists.Note(element.Artist.str(), now);
        Elements.Note(element.Path.str(), now);
    } else if (element.Kind == etAddition) {
        Elements.Note(element.Path.str(), now);
    }
}
