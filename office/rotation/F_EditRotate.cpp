/*
 * Keeps the play order of a category's songs and the record of when each was last used.
 * LoadRotateSongs turns the stored order into a ranked list, DragRotateSong and ShuffleRotateSongs
 * rearrange that list in memory, and nothing reaches the table until WriteCategory stores the
 * ranks. The memory functions work on the table directly: ClearCategoryMemory blanks the last use
 * with one query, while ExecuteSetMemory gathers the latest play per path from the history and
 * then updates the song rows. Paths link songs to both lists and history, compared as exact text.
 */
#include "office/rotation/F_EditRotate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/TableChanges.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationCodes.h"

std::vector<TRotateCategory> ShowCategories()
{
    std::vector<TRotateCategory> list;
    {
        TQuery q;
        q.SQL.Add("SELECT DISTINCT FCategory FROM " + Quoted(kBaseSongTable) +
                  " ORDER BY FCategory");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const std::string name = q.Fields(0).AsString();
            // The name doubles as the target until the second query finds a style row for it;
            // style rows that no song's category matches are ignored.
            list.push_back({name, name});
        }
    }
    TQuery q;
    q.SQL.Add("SELECT FName, FCategorySlip FROM " + Quoted(kUseStyleTable) +
              " WHERE FType = " + std::to_string(usCategory) + " ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next())
        for (TRotateCategory& c : list)
            if (c.Name == q.Fields(0).AsString())
                c.Target = q.Fields(1).AsString();
    return list;
}

std::vector<TRotateSongRec> LoadRotateSongs(const std::string& category)
{
    TQuery q;
    q.SQL.Add("SELECT FName, FArtist, FPath, FRotate, FSlipDate, FSlipping, FDateUsed FROM " +
              Quoted(kBaseSongTable) + " WHERE FCategory = :c");
    q.ParamByName("c").SetAsString(category);
    q.Open();
    std::vector<std::pair<int, TRotateSongRec>> rows;
    for (; !q.Eof(); q.Next())
        rows.push_back({q.Fields(3).AsInteger(),
                        {q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(), 0,
                         q.Fields(4).AsDateTime(), q.Fields(5).AsInteger(), q.Fields(6).AsDateTime()}});
    // FRotate serves just for sorting here and isn't carried into the song records; stability
    // keeps equal values in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TRotateSongRec> songs;
    const int n = static_cast<int>(rows.size());
    for (int i = 0; i < n; ++i) {
        songs.push_back(std::move(rows[static_cast<size_t>(i)].second));
        // Ranks are renumbered without gaps whatever was stored: three songs with FRotate 9, 9 and
        // 2 become 3, 2 and 1.
        songs.back().Rank = n - i;
    }
    return songs;
}

void WriteCategory(const std::string& category, const std::vector<TRotateSongRec>& songs)
{
    TTableChange base(GetTablePath(kBaseSongTable));
    const size_t fCategory = base.Field("FCategory"), fPath = base.Field("FPath"), fRotate = base.Field("FRotate");
    const auto& snapshot = base.Snapshot();
    for (size_t id = 0; id < snapshot.RecordCount(); ++id) {
        paradox::Record row = snapshot.GetRecord(id);
        // The category is checked again on the current rows, so a song that has since moved to
        // another category keeps its rank.
        if (row[fCategory].asText() != category)
            continue;
        auto it = std::find_if(songs.begin(), songs.end(),
                               [&](const TRotateSongRec& s) { return s.Path == row[fPath].asText(); });
        // Rows absent from the list or already holding the right rank are not staged, which limits
        // the commit to real changes.
        if (it == songs.end() || row[fRotate].asInteger() == it->Rank)
            continue;
        row[fRotate] = paradox::Value::Integer(it->Rank);
        base.Update(id, std::move(row));
    }
    CommitTableChanges({&base});
}

bool DragRotateSong(std::vector<TRotateSongRec>& songs, int from, int to)
{
    const int n = static_cast<int>(songs.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return false;
    // Ranks belong to positions, not songs, so they are saved before the move and dealt out again
    // after it. With A, B, C, D ranked 4, 3, 2, 1, dragging 0 to 2 gives B 4, C 3, A 2, D 1.
    std::vector<int32_t> ranks;
    for (const TRotateSongRec& s : songs)
        ranks.push_back(s.Rank);
    TRotateSongRec dragged = songs[static_cast<size_t>(from)];
    songs.erase(songs.begin() + from);
    // The list is one shorter after the erase, so the largest `to`, n-1, is its end and still a
    // valid place to insert. The song lands at index `to` in both directions.
    songs.insert(songs.begin() + to, std::move(dragged));
    for (int i = 0; i < n; ++i)
        songs[static_cast<size_t>(i)].Rank = ranks[static_cast<size_t>(i)];
    return true;
}

void ShuffleRotateSongs(std::vector<TRotateSongRec>& songs, const std::function<int(int)>& random)
{
    const int n = static_cast<int>(songs.size());
    for (int i = 0; i < n; ++i) {
        // The callback must return 0 to n-1, since its result is used as an index unchecked.
        const int j = random(n);
        if (j != i)
            std::swap(songs[static_cast<size_t>(i)], songs[static_cast<size_t>(j)]);
    }
    // The last song gets 0 here, against 1 in LoadRotateSongs: three songs are ranked 2, 1, 0. The
    // descending order is the same.
    for (int i = 0; i < n; ++i)
        songs[static_cast<size_t>(i)].Rank = n - 1 - i;
}

void ClearCategoryMemory(const std::string& category)
{
    TQuery q;
    q.SQL.Add("UPDATE " + Quoted(kBaseSongTable) +
              " SET FDateUsed = NULL, FHourUsed = 0 WHERE FCategory = :c");
    q.ParamByName("c").SetAsString(category);
    q.ExecSQL();
}

std::string LastUseText(TDateTime dateUsed)
{
    const int64_t day = static_cast<int64_t>(std::floor(dateUsed));
    if (day == 0)
        return "-";
    // Asked before formatting, so that a reserved day shows its list's name and not a calendar
    // date.
    if (IsReservedDay(day))
        return std::string(ReservedListName(static_cast<int>(day)));
    return FormatDateTime("dd.mm.yy", dateUsed);
}

void ExecuteSetMemory(const TSetMemoryOptions& options, const std::function<void(const std::string&, int)>& progress)
{
    auto show = [&progress](const std::string& text, int percent) {
        if (progress)
            progress(text, percent);
    };
    show("Чтение базы истории плейлистов", 0);
    const int64_t today = static_cast<int64_t>(std::floor(::Date()));
    // Days after this one belong to special lists and follow options.SpecialLists; 1 December 2099
    // itself still counts as an ordinary day.
    const int64_t specialFrom = static_cast<int64_t>(EncodeDate(2099, 12, 1));
    // The latest play of each path, as a real date and hour (no day count that could overflow).
    std::map<std::string, std::pair<int64_t, int>> latest;
    {
        TQuery q;
        q.SQL.Add("SELECT FPath, FDate, FHour FROM " + Quoted(kHistoryTable) +
                  " WHERE FType = " + std::to_string(etMusic) + " ORDER BY FPath");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const std::string path = q.Fields(0).AsString();
            const int hour = q.Fields(2).AsInteger();
            if (Trim(path).empty() || hour < 0 || hour > 23)
                continue;
            const int64_t day = static_cast<int64_t>(std::floor(q.Fields(1).AsDateTime()));
            // For ordinary days with today at 45000, Days 0 accepts up to 44999, 1 also takes
            // 45000, and 2 takes later days too.
            const bool counted = day > specialFrom
                                     ? options.SpecialLists == 0 || (options.SpecialLists == 1 && day == kStandbyDay)
                                     : options.Days == 2 || (options.Days == 1 ? day <= today : day < today);
            if (!counted)
                continue;
            auto [it, added] = latest.try_emplace(path, day, hour);
            // Day and hour are compared as one hour count: day 45000 hour 23 is 1080023, so day
            // 45001 hour 0, 1080024, replaces it. A counted special list lies beyond the ordinary
            // days and therefore wins over them.
            if (!added && day * 24 + hour > it->second.first * 24 + it->second.second)
                it->second = {day, hour};
        }
    }
    show("Подготовка внесения данных", 50);
    TTableChange base(GetTablePath(kBaseSongTable));
    const size_t fCategory = base.Field("FCategory"), fPath = base.Field("FPath"), fDate = base.Field("FDateUsed"),
                 fHour = base.Field("FHourUsed");
    const auto& snapshot = base.Snapshot();
    for (size_t id = 0; id < snapshot.RecordCount(); ++id) {
        paradox::Record row = snapshot.GetRecord(id);
        if (!options.Category.empty() && row[fCategory].asText() != options.Category)
            continue;
        auto found = latest.find(row[fPath].asText());
        int64_t day = 0;
        int hour = 0;
        if (found != latest.end()) {
            std::tie(day, hour) = found->second;
            latest.erase(found);  // a second row of the same path counts as not found
        } else if (!options.ClearNotFound) {
            continue;
        }
        paradox::Record changed = row;
        // Day 0 means no play and is stored as an empty value, not as a date.
        changed[fDate] = day ? paradox::Value::Integer(day) : paradox::Value();
        changed[fHour] = paradox::Value::Integer(hour);
        // Comparing whole records leaves out rows whose date and hour are already right.
        if (!(changed == row))
            base.Update(id, std::move(changed));
    }
    CommitTableChanges({&base});
    // An empty text with -1 tells the progress callback that the work is over.
    show("", -1);
}
