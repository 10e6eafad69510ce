/*
 * Reads the song table for the music library page and turns its rows into value lists, song cards,
 * information lines and playlist blocks. The value lists are loaded first, the second one narrowed
 * by the chosen root value; LoadSongs then fills the songs and counts them into those lists. Every
 * load first sets the two field codes right and reads the hidden categories anew, so a changed
 * setting shows at the next load. Indexes given to Element and Block refer to the current order of
 * the songs, which a load or a sort changes.
 */
#include "studio/panels/SongBrowser.h"

#include <algorithm>
#include <cmath>

#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/StudioSettings.h"

namespace {

// The name goes straight into the SQL text, as a column cannot be bound as a parameter; the loads
// therefore run CheckFieldCodes before they ask for one.
std::string Column(int code)
{
    std::string name;
    SongFieldName(code, name);
    return name;
}

// Used both for the listed values and for the values counted in LoadSongs: cut alike, a long value
// still finds its entry.
std::string Cut64(const std::string& text)
{
    return text.substr(0, 64);
}

}  // namespace

std::string SongUsedText(double lastUse, const std::string& format)
{
    // The hour is stored beside the day as a twenty-fourth of it.
    const double day = std::floor(lastUse + 1e-9);
    // Rounds instead of cutting off, since 14/24 has no exact binary form and could come back as
    // 13.999. The small addition above likewise keeps a day stored a hair too low from falling to
    // the day before.
    const int hour = static_cast<int>(std::lround((lastUse - day) * 24));
    // Zero and negative values both end here, before any date is made of them.
    if (day < 1)
        return "---";
    // Days above 73000 are no real dates, so only the hour is shown: 73050 + 7/24 gives "|-> 7
    // <-|".
    if (day > 73000)
        return "|-> " + std::to_string(hour) + " <-|";
    const std::string date = DateToStr(day);
    try {
        return Format(format, {date, hour});
    } catch (const std::exception&) {
        // A language file whose format does not take a date and an hour.
        return Format("%s в %d часе", {date, hour});
    }
}

std::array<std::string, SongInfoLineCount> SongInfoLines(const TSongCard* song,
                                                         const TSongInfoCaption& caption)
{
    std::array<std::string, SongInfoLineCount> lines;
    const auto line = [&](TSongInfoLine index, const char* key, const char* fallback,
                          const std::string& value) {
        lines[size_t(index)] = caption(key, fallback) + " " + (song ? value : std::string());
    };
    // An empty record stands in when there is no song, so the fields below can be read without a
    // check at each line.
    const TMediaFileRec element = song ? song->Element : TMediaFileRec{};
    line(siPath, "Path", "Путь к файлу:", element.Path.str());
    line(siArtist, "Artist", "Исполнитель:", element.Artist.str());
    line(siCategory, "CatAndfSlip", "Категория (Схождение):",
         song ? element.Category.str() + " ( " + std::to_string(song->Slipping) + " )" : "");
    line(siStyle, "Style", "Стиль:", element.Style.str());
    line(siMood, "Mood", "Настроение:", element.Mood.str());
    line(siTempo, "Temp", "Темп:", element.Tempo.str());
    // Here the joined text is never empty, even without a song; the check inside the line helper
    // is what drops the lone slash.
    line(siLangSex, "LangSex", "Язык/Пол:", element.Language.str() + " / " + element.Sex.str());
    // A song without a date added shows none rather than the calendar's day zero.
    line(siAdded, "AddToBase", "Добавлен:",
         song && song->DateAdded >= 1 ? DateToStr(std::floor(song->DateAdded)) : "");
    line(siUsed, "UsedList", "В плейлисте:",
         song ? SongUsedText(song->LastUse, caption("FormatUsed", "%s в %d часе")) : "");
    // Two captions and two values share this line, so it is built by hand and stays untouched
    // without a song.
    if (song)
        lines[siIntroOutro] = caption("Intro", "Интро:") + " " +
                              DurationToText(3, element.Mix.Intro) + ". " +
                              caption("Outro", "Аутро:") + " " +
                              DurationToText(3, element.Mix.Outro);
    line(siTime, "TimeLeng", "Время звучания:",
         song ? DurationToText(6, GetPlayLength(element)) : "");
    return lines;
}

// Brings both codes into 0..11 and makes them differ, changing the root only when it is out of
// range. For example 3 and 3 become 3 and 4, and 11 and 11 become 11 and 0.
void CheckFieldCodes(int& root, int& second)
{
    root = std::max(root, 0);
    second = std::max(second, 0);
    if (root >= SongFieldCount)
        root = 0;
    if (root == second)
        second = root + 1;
    if (second >= SongFieldCount)
        second = 0;
    // Needed once more because a second code that was too large has just become 0, which may be
    // the root: 0 and 20 end as 0 and 1.
    if (root == second)
        second = (root + 1) % SongFieldCount;
}

// LoadSongs compares the filter with upper-case titles, so a filter must pass through here before
// it is stored; "rock" typed in quotes becomes ROCK.
std::string TSongBrowser::CleanFilter(const std::string& typed)
{
    std::string clean;
    for (char c : typed)
        if (c != '"' && c != '\'')
            clean += c;
    return UpperText(clean);
}

std::set<std::string> TSongBrowser::LoadHidden() const
{
    std::set<std::string> hidden;
    try {
        TQuery query;
        query.SQL.Add("SELECT FName FROM " + Quoted(kUseStyleTable) +
                      " WHERE FType = 0 AND FHidden = TRUE");
        query.Open();
        for (; !query.Eof(); query.Next())
            hidden.insert(query.FieldByName("FName").AsString());
    } catch (const std::exception& error) {
        // Without the category table nothing is hidden; one that is there but cannot be read
        // would show the hidden categories' songs.
        if (FailureCauseOf(error) != TFailureCause::Missing)
            throw;
    }
    return hidden;
}

// Lists the distinct values of one field, all of them or only those of songs where another field
// has the given value. The value is bound as a parameter, so quotes in an artist's name cannot
// break the statement. Counts start at 0 and are filled by LoadSongs.
std::vector<TFilterValue> TSongBrowser::LoadValues(int code, const std::string& whereColumn,
                                                   const std::string& whereValue,
                                                   const std::set<std::string>& hidden) const
{
    std::vector<TFilterValue> values;
    const std::string column = Column(code);
    TQuery query;
    query.SQL.Add("SELECT DISTINCT " + column + " FROM " + Quoted(kBaseSongTable));
    if (!whereColumn.empty())
        query.SQL.Add("WHERE " + whereColumn + " = :V");
    // Dates come newest first, the other fields in ascending order.
    query.SQL.Add("ORDER BY " + column + (code == sfDateAdded ? " DESC" : ""));
    if (!whereColumn.empty())
        query.ParamByName("V").SetAsString(whereValue);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        // Hidden names are left out only when the list itself shows categories.
        const std::string value = Cut64(query.Fields(0).AsString());
        if (code == sfCategory && hidden.count(value))
            continue;
        values.push_back({value, 0});
    }
    return values;
}

void TSongBrowser::LoadRoot()
{
    CheckFieldCodes(Root, Second);
    RootValues = LoadValues(Root, {}, {}, LoadHidden());
}

// Depends on the root value chosen at the time of the call and has to run again when that changes;
// with no root value it lists the whole table.
void TSongBrowser::LoadSecond()
{
    CheckFieldCodes(Root, Second);
    SecondValues = LoadValues(Second, RootValue.empty() ? std::string() : Column(Root), RootValue,
                              LoadHidden());
}

// Reads the rows that match the chosen values in one pass, which also counts the songs of each
// listed value, and sorts what is kept. The lists must be loaded before, as values missing from
// them are not counted.
void TSongBrowser::LoadSongs(const std::function<bool()>& stop)
{
    CheckFieldCodes(Root, Second);
    Songs.clear();
    Filtered = false;
    const std::set<std::string> hidden = LoadHidden();
    // Root counts need every row of the table; once a value is chosen the query returns only a
    // part, so they are not taken from it.
    const bool countRoot = RootValue.empty() && SecondValue.empty();
    const bool countSecond = SecondValue.empty();
    if (RootValue.empty())
        for (TFilterValue& value : RootValues)
            value.Count = 0;
    if (countSecond)
        for (TFilterValue& value : SecondValues)
            value.Count = 0;
    TQuery query;
    query.UniDirectional = true;
    query.SQL.Add("SELECT * FROM " + Quoted(kBaseSongTable));
    std::string where;
    if (!RootValue.empty())
        where = Column(Root) + " = :R";
    // With both values chosen the condition reads "root = :R AND second = :S"; the two fields
    // differ thanks to the check at the top.
    if (!SecondValue.empty())
        where += (where.empty() ? "" : " AND ") + Column(Second) + " = :S";
    if (!where.empty())
        query.SQL.Add("WHERE " + where);
    // A parameter exists only when its condition was written above, so the binding follows the
    // same tests.
    if (!RootValue.empty())
        query.ParamByName("R").SetAsString(RootValue);
    if (!SecondValue.empty())
        query.ParamByName("S").SetAsString(SecondValue);
    query.Open();
    const auto count = [](std::vector<TFilterValue>& values, const std::string& value) {
        for (TFilterValue& entry : values)
            if (entry.Name == value) {
                ++entry.Count;
                return;
            }
    };
    TSongRecordReader reader(query);
    for (; !query.Eof(); query.Next()) {
        // Clearing here keeps a stopped load from leaving part of the library on show, unsorted.
        if (stop && stop()) {
            Songs.clear();
            return;
        }
        // Comes before the counting, so a hidden song adds to no count.
        if (hidden.count(query.FieldByName("FCategory").AsString()))
            continue;
        if (countRoot)
            count(RootValues, Cut64(query.FieldByName(Column(Root)).AsString()));
        if (countSecond)
            count(SecondValues, Cut64(query.FieldByName(Column(Second)).AsString()));
        // The filter matches anywhere in the title and is applied after the counting, so the
        // counts stay those of the whole selection.
        if (!Filter.empty() &&
            UpperText(query.FieldByName("FName").AsString()).find(Filter) == std::string::npos) {
            Filtered = true;
            continue;
        }
        TSongCard card;
        reader.Read(card);
        Songs.push_back(card);
    }
    Sort();
}

// Any mode other than 1 and 2 orders by title, and equal titles by play length. The sort is
// stable: songs with equal keys keep the order they had.
void TSongBrowser::Sort()
{
    const auto length = [](const TSongCard& card) { return GetPlayLength(card.Element); };
    std::stable_sort(Songs.begin(), Songs.end(), [&](const TSongCard& a, const TSongCard& b) {
        switch (SortMode) {
            case 1:
                return length(a) < length(b);
            case 2:
                return a.LastUse < b.LastUse;
            default: {
                const int order = a.Element.Title.str().compare(b.Element.Title.str());
                return order != 0 ? order < 0 : length(a) < length(b);
            }
        }
    });
}

// Works on a copy, so the card in the list keeps the path as stored in the table. An index outside
// the list, such as -1 for no selection, gives an empty record.
TMediaFileRec TSongBrowser::Element(int index) const
{
    if (index < 0 || size_t(index) >= Songs.size())
        return {};
    TMediaFileRec song = Songs[size_t(index)].Element;
    song.Path = MediaFilePath(StudioSettings.Music, song.Path.view());
    song.Kind = etMusic;
    return song;
}

TAirBlockPtr TSongBrowser::Block(int index) const
{
    // Checked here as well, because Element would answer with an empty record and a block would be
    // made of it.
    if (index < 0 || size_t(index) >= Songs.size())
        return nullptr;
    return PanelElementBlock(abSong, Element(index));
}
