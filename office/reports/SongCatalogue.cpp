/*
 * Reads the song table into memory and matches played songs to it. Load fills the song vector and
 * indexes each position by full artist and title and, for long artists, by the cut artist as well.
 * Find tries the full key first and the cut key second. It returns positions in the vector, so the
 * songs must not be reordered after Load.
 */
#include "office/reports/SongCatalogue.h"

#include <functional>

#include "office/library/LibraryTables.h"
#include "office/reports/RepRows.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"

void TSongCatalogue::Load(const std::function<void(int read, int count)>& progress)
{
    songs_.clear();
    exact_.clear();
    cut_.clear();
    TQuery query;
    query.SQL.Add(
        "SELECT FName, FArtist, FCategory, FTime, FIntro, FStyle, FMood, FSex, FLanguage, "
        "FAuthorM, "
        "FAuthorT, FPath, FSource FROM \"" +
        OfficeSettings.TablePaths[kBaseSongTable] + "\"");
    query.SQL.Add("ORDER BY FArtist, FName");
    query.Open();
    const int count = query.RecordCount();
    songs_.reserve(static_cast<size_t>(count));
    for (query.First(); !query.Eof(); query.Next()) {
        TCatalogueSong song;
        song.Title = query.Fields(0).AsString();
        song.Artist = query.Fields(1).AsString();
        song.Category = query.Fields(2).AsString();
        song.Length = DateTimeToSeconds(query.Fields(3).AsDateTime());
        song.Intro = DateTimeToSeconds(query.Fields(4).AsDateTime());
        song.Style = query.Fields(5).AsString();
        song.Mood = query.Fields(6).AsString();
        song.Sex = query.Fields(7).AsString();
        song.Language = query.Fields(8).AsString();
        song.AuthorM = query.Fields(9).AsString();
        song.AuthorT = query.Fields(10).AsString();
        song.Path = query.Fields(11).AsString();
        song.Source = query.Fields(12).AsString();
        const int index = static_cast<int>(songs_.size());
        // emplace keeps the entry already there, so for a repeated artist and title the look-up
        // gives the first song read.
        exact_.emplace(std::make_pair(song.Artist, song.Title), index);
        if (CharCount(song.Artist) > kOldReportArtistLength) {
            auto [it, added] = cut_.emplace(
                std::make_pair(CharLeft(song.Artist, kOldReportArtistLength), song.Title), index);
            // A second song under the same cut key makes the match ambiguous; the negative mark
            // makes Find answer -1, and later duplicates leave it negative.
            if (!added)
                it->second = -2;
        }
        songs_.push_back(std::move(song));
        if (progress && songs_.size() % 100 == 0)
            progress(static_cast<int>(songs_.size()), count);
    }
}

int TSongCatalogue::Find(const std::string& artist, const std::string& title) const
{
    const auto exact = exact_.find({artist, title});
    if (exact != exact_.end())
        return exact->second;
    // Only an artist of exactly the cut length can have been cut, so a shorter or longer one is
    // not tried.
    if (CharCount(artist) != kOldReportArtistLength)
        return -1;
    const auto cut = cut_.find({artist, title});
    return cut == cut_.end() || cut->second < 0 ? -1 : cut->second;
}
