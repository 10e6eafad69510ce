/*
 * Reads the day's hard fillers into the weekly grid's blocks, lets a block take a song and writes
 * that choice back to the table. LoadHardSongs supplies the sorted song list that ReadHardBlocks
 * and AssignHardSong pass on to MatchCount. The functions share no state: the caller holds songs
 * and blocks and must call SaveHardBlock after an assignment to make it last. An empty path in a
 * block means a choice by title and artist, a filled one means that very file.
 */
#include "office/advertising/HardFillers.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "office/advertising/AdvNetRows.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/station/StationTables.h"

std::vector<THardSongRec> LoadHardSongs()
{
    TRuleTable base(kBaseSongTable);
    std::vector<THardSongRec> songs;
    songs.reserve(base.Count());
    for (size_t id = 0; id < base.Count(); ++id) {
        THardSongRec song;
        song.Title = base.Text(id, "FName");
        song.Artist = base.Text(id, "FArtist");
        song.Path = base.Text(id, "FPath");
        // Start offset and both mix lengths come off the full time; a negative result counts as 0.
        // A 200 s song that starts at 1 s gets 199.
        const int64_t ms = base.Int(id, "FTime") - base.Int(id, "FStartTime") -
                           base.Int(id, "FMixOut") - base.Int(id, "FMixIn");
        song.Length = static_cast<double>(std::max<int64_t>(ms, 0)) / 1000.0;
        songs.push_back(std::move(song));
    }
    // Songs equal in artist, title and length keep their table order, so the list does not shuffle
    // between loads.
    std::stable_sort(songs.begin(), songs.end(), [](const THardSongRec& a, const THardSongRec& b) {
        if (int c = CompareStr(a.Artist, b.Artist); c != 0)
            return c < 0;
        if (int c = CompareStr(a.Title, b.Title); c != 0)
            return c < 0;
        return a.Length < b.Length;
    });
    return songs;
}

int MatchCount(const THardBlockRec& block, const std::vector<THardSongRec>& songs)
{
    if (block.Artist.empty() && block.Title.empty())
        return 0;
    int count = 0;
    for (const THardSongRec& song : songs) {
        if (song.Artist != block.Artist)
            continue;
        // With a path the title is not compared, and the first hit ends the search because one
        // file is enough.
        if (!block.Path.empty()) {
            if (song.Path == block.Path)
                return 1;
        } else if (song.Title == block.Title) {
            ++count;
        }
    }
    return count;
}

std::vector<THardBlockRec> ReadHardBlocks(int64_t day, const TAdvShapeList& shapes,
                                          const std::vector<THardSongRec>& songs)
{
    std::vector<THardBlockRec> blocks;
    for (const TAdvNetRow& row : LoadAdvNetDay(AdvWeekday(day))) {
        THardBlockRec block;
        block.Color = row.FColor;
        block.Time = row.FTime;
        // A template that is not in the list leaves the block in place with length 0.
        const int index = FindAdvShape(shapes, row.Shapes[0]);
        block.Length = index < 0 ? 0 : shapes[static_cast<size_t>(index)].FSize;
        blocks.push_back(std::move(block));
    }
    TRuleTable hard(kAdvAddHardTable);
    for (size_t id = 0; id < hard.Count(); ++id) {
        if (hard.Int(id, "FDate") != day)
            continue;
        const int64_t seconds = hard.Int(id, "FTime") / 1000;
        // Times are compared in whole seconds, so 36000400 and 36000000 meet at 36000. The break
        // leaves only the block loop: a later row for the same second overwrites an earlier one.
        for (THardBlockRec& block : blocks)
            if (block.Time / 1000 == seconds) {
                block.Title = hard.Text(id, "FName");
                block.Artist = hard.Text(id, "FArtist");
                block.Path = CharLeft(hard.Text(id, "FPath"), HardPathLength);
                block.Count = MatchCount(block, songs);
                break;
            }
    }
    return blocks;
}

void AssignHardSong(THardBlockRec& block, const THardSongRec& song, bool exact,
                    const std::vector<THardSongRec>& songs)
{
    block.Title = song.Title;
    block.Artist = song.Artist;
    // Set before MatchCount, which picks its rule by the path. Without `exact` a path from an
    // earlier assignment is wiped.
    block.Path = exact ? CharLeft(song.Path, HardPathLength) : std::string();
    block.Count = MatchCount(block, songs);
}

void SaveHardBlock(int64_t day, const THardBlockRec& block)
{
    TRuleTable hard(kAdvAddHardTable);
    const std::vector<size_t> ids = hard.Where([&](size_t id) {
        return hard.Int(id, "FDate") == day && hard.Int(id, "FTime") == block.Time;
    });
    // The title alone decides between deleting and storing; with no title and no row nothing is
    // committed.
    if (block.Title.empty()) {
        if (ids.empty())
            return;
        hard.Delete(ids.front());
    } else {
        // An edit starts from the stored row, so columns not set here keep their values.
        paradox::Record row = ids.empty() ? hard.NewRow() : hard.Row(ids.front());
        hard.Set(row, "FDate", day);
        hard.Set(row, "FTime", int64_t{block.Time});
        hard.Set(row, "FName", block.Title);
        hard.Set(row, "FArtist", block.Artist);
        hard.Set(row, "FPath", block.Path);
        if (ids.empty())
            hard.Append(std::move(row));
        else
            hard.Update(ids.front(), std::move(row));
    }
    CommitTableChanges({&hard});
}

bool CarriesSong(const THardBlockRec& block, const THardSongRec& song)
{
    // A path decides alone, even when title and artist agree.
    if (!block.Path.empty())
        return block.Path == song.Path;
    return !block.Title.empty() && block.Title == song.Title && block.Artist == song.Artist;
}

std::string ReadShownText(const std::filesystem::path& file, std::string& problem)
{
    problem.clear();
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // On some platforms a folder opens as a stream without error, so it is ruled out separately;
    // the error code keeps that test from throwing.
    if (!in || std::filesystem::is_directory(file, ec)) {
        problem = "Не удалось открыть файл " + file.string();
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        problem = "Не удалось прочитать файл " + file.string();
        return {};
    }
    return Utf8OrCp1251ToUtf8(bytes.str());
}

std::array<std::string, 4> HardSongInfo(const THardSongRec& song,
                                        const std::vector<THardBlockRec>& blocks)
{
    std::string use = "не используется";
    for (const THardBlockRec& block : blocks)
        if (CarriesSong(block, song)) {
            // 43200000 ms gives 12 hours and 720 % 60 = 0 minutes, shown as 12:00.
            use = Format("%2.2d:%2.2d", {block.Time / 3600000, block.Time / 60000 % 60});
            break;
        }
    return {"Путь к файлу: " + song.Path, "Наименование: " + song.Title,
            "Исполнитель: " + song.Artist, "В текущих сутках: " + use};
}
