#pragma once

// Test helper: monthly report tables and a song catalogue with the rows a test gives.

#include <algorithm>
#include <filesystem>
#include <string>

#include "office/library/LibraryTables.h"
#include "office/reports/RepRows.h"
#include "office/reports/Workbook.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"

// The text of a sheet's cell; empty when the cell holds none.
inline std::string CellText(const TSheet& sheet, int row, int col)
{
    const auto cell = sheet.Find(row, col);
    return cell ? std::string(cell->text) : std::string();
}

// Appends a row to the month's report table (created when missing).
inline void AddReportRow(const TRepRow& row)
{
    const std::string path = GetRepTableName(kReportTable, row.Date);
    if (!std::filesystem::exists(path))
        CreateTable(path, kReportTable);
    TQuery query;
    query.SQL.Add("INSERT INTO \"" + path +
                  "\" (FDate, FTime, FType, FSize, FName, FArtist, FAlbum, FCategory, "
                  "FStyle, FMood, FSex, FLanguage)");
    query.SQL.Add("VALUES (:D, :T, :K, :S, :N, :A, :L, :C, :St, :M, :Sx, :Lg)");
    query.ParamByName("D").SetAsDate(row.Date);
    query.ParamByName("T").SetAsTime(row.Time);
    query.ParamByName("K").SetAsInteger(row.Type);
    query.ParamByName("S").SetAsFloat(row.Size);
    query.ParamByName("N").SetAsString(row.Name);
    query.ParamByName("A").SetAsString(row.Artist);
    query.ParamByName("L").SetAsString(row.Album);
    query.ParamByName("C").SetAsString(row.Category);
    query.ParamByName("St").SetAsString(row.Style);
    query.ParamByName("M").SetAsString(row.Mood);
    query.ParamByName("Sx").SetAsString(row.Sex);
    query.ParamByName("Lg").SetAsString(row.Language);
    query.ExecSQL();
}

// A row at day.month.year hh:mm:ss.
inline TRepRow RepRow(int day, int month, int year, int hour, int minute, int second, int type,
                      double size, const std::string& name, const std::string& artist = "",
                      const std::string& category = "")
{
    TRepRow row;
    row.Date = EncodeDate(year, month, day);
    row.Time = (hour * 3600 + minute * 60 + second) / 86400.0;
    row.Type = type;
    row.Size = size;
    row.Name = name;
    row.Artist = artist;
    row.Category = category;
    return row;
}

struct TFixtureSong {
    std::string title;
    std::string artist;
    double seconds;
    std::string authorM;
    std::string authorT;
    std::string source;
    std::string category = "";
};

// The catalogue table's path in the settings; the table created when missing.
inline void UseTable(int table)
{
    std::string& path = OfficeSettings.TablePaths[static_cast<size_t>(table)];
    path = GetTablePath(table);
    if (!std::filesystem::exists(path))
        CreateTable(path, table);
}

inline void UseBaseSong()
{
    UseTable(kBaseSongTable);
}

// An advertising row as the studio writes it: aired at day.month.year hh:mm, the roll, its
// client and order, the planned block's date and time texts and the place in the block.
inline TRepRow AdvRow(int day, int month, int year, int hour, int minute, const std::string& roll,
                      const std::string& client, const std::string& order,
                      const std::string& blockDate, const std::string& blockTime,
                      const std::string& position, double size)
{
    TRepRow row = RepRow(day, month, year, hour, minute, 0, rtAdv, size, roll, "", client);
    row.Album = order;
    row.Style = blockDate;
    row.Sex = blockTime;
    row.Language = position;
    return row;
}

inline void AddSong(const TFixtureSong& song)
{
    UseBaseSong();
    TQuery query;
    query.SQL.Add("INSERT INTO \"" + OfficeSettings.TablePaths[kBaseSongTable] +
                  "\" (FName, FArtist, FTime, FAuthorM, FAuthorT, FSource, FCategory, FPath)");
    query.SQL.Add("VALUES (:N, :A, :T, :M, :L, :S, :C, :P)");
    query.ParamByName("N").SetAsString(song.title);
    query.ParamByName("A").SetAsString(song.artist);
    query.ParamByName("T").SetAsTime(song.seconds / 86400.0);
    query.ParamByName("M").SetAsString(song.authorM);
    query.ParamByName("L").SetAsString(song.authorT);
    query.ParamByName("S").SetAsString(song.source);
    query.ParamByName("C").SetAsString(song.category);
    query.ParamByName("P").SetAsString("\\" + song.title + ".MP3");
    query.ExecSQL();
}

// A month's report table written in one statement: `count` rows spread over the month's
// days in time order, of the kinds a station's air log holds (mostly songs, then jingles,
// adverts, fill-ups and events), with artists and titles from small pools.
inline void WriteReportMonth(int year, int month, int count)
{
    const std::string path = GetRepTableName(kReportTable, EncodeDate(year, month, 1));
    std::filesystem::remove(path);
    CreateTable(path, kReportTable);
    using paradox::Value;
    auto table = paradox::ParadoxTable::Open(path);
    paradox::WriteStatement statement(*table);
    const int days = DaysInAMonth(year, month);
    const TDateTime first = EncodeDate(year, month, 1);
    const int kinds[] = {rtMusic, rtMusic,    rtMusic, rtJingle, rtMusic, rtAdv,
                         rtMusic, rtAddition, 2,       rtMusic,  20,      3};
    const int perDay = std::max(count / days, 1);
    const int64_t slotCount = perDay + count % days + 1;
    for (int i = 0; i < count; ++i) {
        const int dayIndex = std::min(i / perDay, days - 1);
        const int64_t day = static_cast<int64_t>(first) + dayIndex;
        const int64_t ms = static_cast<int64_t>(i - dayIndex * perDay) * 86400000LL / slotCount;
        const int kind = kinds[i % 12];
        const int song = (i * 7919) % 2000;
        statement.Append({Value::Integer(day), Value::Integer(ms), Value::Integer(kind),
                          Value::Float(kind == rtMusic ? 120 + song % 180 + 0.5 : 5),
                          Value::Text("Песня номер " + std::to_string(song)),
                          Value::Text(kind == rtMusic || kind == rtAddition
                                          ? "Исполнитель " + std::to_string(song % 300)
                                          : std::string()),
                          Value::Text(""), Value::Text("Категория " + std::to_string(song % 7)),
                          Value::Text("Стиль " + std::to_string(song % 5)), Value::Text(""),
                          Value::Text(""), Value::Text("")});
    }
    statement.Commit();
}
