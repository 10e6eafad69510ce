#pragma once

// Test helper of the library's tests: a station in a temporary folder with the library's
// tables created empty, a music folder, and scripted dialogs.

#include <filesystem>
#include <string>

#include "office/library/LibraryTables.h"
#include "office/library/SongAttributes.h"
#include "office/shell/ShellTestStation.h"
#include "platform/audio/ToneFiles.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "shared/media/SongCard.h"
#include "shared/station/DataBase.h"

class LibraryTestStation : public ShellTestStation {
public:
    LibraryTestStation()
    {
        const std::filesystem::path bases = home.path() / "Bases";
        music = home.path() / "Music";
        std::filesystem::create_directories(bases);
        std::filesystem::create_directories(music);
        SetTableFolders({bases.string(), bases.string()});
        for (int table : {kUseStyleTable, kDayPartTable, kBaseSongTable, kSongGrpArtTable, kEditListTable, kPlayListTable})
            CreateTable(LibraryTable(table), table);
        Exec("DELETE FROM " + Table(kUseStyleTable));  // no seed rows: each test sets its own
        OfficeSettings.Music = music.string();
        ClearStoredPathCache();
        for (auto& list : AttributeLists)
            list.clear();
    }
    ~LibraryTestStation() { SetTableFolders({}); }

    // A short tone file below the music folder.
    std::filesystem::path Tone(const std::string& relative, double seconds = 0.5)
    {
        const std::filesystem::path file = music / relative;
        std::filesystem::create_directories(file.parent_path());
        ToneParams tone;
        tone.seconds = seconds;
        WriteToneFile(file, tone);
        return file;
    }

    static void Exec(const std::string& sql)
    {
        TQuery query;
        query.SQL.Add(sql);
        query.ExecSQL();
    }
    // A row with only its path, given as a parameter.
    static void InsertPath(int table, const std::string& path)
    {
        TQuery query;
        query.SQL.Add("INSERT INTO " + Table(table) + " (FPath) VALUES (:P)");
        query.ParamByName("P").SetAsString(path);
        query.ExecSQL();
    }
    static int CountPath(int table, const std::string& path)
    {
        TQuery query;
        query.SQL.Add("SELECT COUNT(*) FROM " + Table(table) + " WHERE FPath = :P");
        query.ParamByName("P").SetAsString(path);
        query.Open();
        return static_cast<int>(query.Fields(0).AsInteger());
    }
    static int Count(const std::string& sql)
    {
        TQuery query;
        query.SQL.Add(sql);
        query.Open();
        return static_cast<int>(query.Fields(0).AsInteger());
    }
    // The song's row of BaseSong, as the library reads it; an empty card when there is none.
    static TSongCard StoredSong(const std::string& path)
    {
        TQuery query;
        query.SQL.Add("SELECT * FROM " + Table(kBaseSongTable) + " WHERE FPath = :P");
        query.ParamByName("P").SetAsString(path);
        query.Open();
        TSongCard card;
        if (!query.Eof())
            ReadSongRecord(query, card);
        return card;
    }
    static std::string Table(int number) { return "\"" + LibraryTable(number) + "\""; }

    std::filesystem::path music;
};
