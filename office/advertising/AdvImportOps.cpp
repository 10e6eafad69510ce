/*
 * Turns the bytes of a text file into dated blocks of spot names and writes the blocks that fit
 * the weekly grid to the database. ParseAdvImport collects its complaints in Errors; ExecAdvImport
 * receives the blocks alone, so the caller has to stop on errors itself. CheckAdvBlock must run in
 * between, because Importable is false until it does and ExecAdvImport skips such blocks. The
 * import settles the order number and year once, holds the four tables it writes, and then stores
 * the placements, their order and client, and finally the spots.
 */
#include "office/advertising/AdvImportOps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvTables.h"
#include "office/library/LibraryTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/StationTypes.h"

namespace fs = std::filesystem;

namespace {

// Length given to a spot when neither a bracketed number nor its file yields a usable one.
constexpr double kDefaultSeconds = 20;

// The casts matter where char is signed: a byte of 0x80 or more would be negative there and be
// trimmed as if it were a control. The carriage return that SplitLines leaves at the end of a CR
// LF line goes here too.
std::string TrimControls(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Pure ASCII reads the same in UTF-8 and in code page 1251, so ParseAdvImport questions the
// encoding only when this is true or a byte order mark is present.
bool HasNonAscii(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// One number of a header: its digits (a leading blank allowed) and the one character that ends
// it; `limit` caps the number with its terminator (0: no cap). None when the text ends first.
std::optional<int> HeaderNumber(std::string_view text, size_t& pos, size_t limit)
{
    const size_t start = pos;
    std::string digits;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            continue;
        }
        // A blank is skipped only as the very first character, so " 5." reads as 5; anywhere else
        // it ends the number.
        if (c == ' ' && digits.empty() && pos - start == 1)
            continue;
        // The terminator has been consumed by now and is counted: "05." makes 3 and passes a limit
        // of 3, "005." makes 4 and fails.
        if (limit > 0 && pos - start > limit)
            return std::nullopt;
        // Nine digits fit an int, ten may not, and atoi has no defined result for a number out of
        // range.
        if (digits.size() > 9)
            return std::nullopt;
        // A terminator without digits gives 0; the date and time checks in ParseAdvImport have the
        // last word on such a value.
        return digits.empty() ? 0 : std::atoi(digits.c_str());
    }
    return std::nullopt;
}

// Raw numbers as written in the header; nothing here says that such a date or time exists.
struct THeader {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// The numbers of a "[" line, or none when it is not a header.
std::optional<THeader> DecodeHeader(std::string_view line)
{
    // The caller has already seen the '[' at index 0, so the line is not empty and substr(1) is
    // valid.
    std::string_view text = line.substr(1);
    size_t pos = 0;
    THeader h;
    // HeaderNumber moves pos past what it read, so the numbers have to be taken in this order, and
    // a failure stops the chain. In "[05.06.2009 14:30]" the dots end 5 and 6, the blank ends
    // 2009, the colon ends 14 and the closing bracket ends 30.
    const auto day = HeaderNumber(text, pos, 3);
    const auto month = day ? HeaderNumber(text, pos, 3) : std::nullopt;
    const auto year = month ? HeaderNumber(text, pos, 0) : std::nullopt;
    if (!year)
        return std::nullopt;
    // Trimming lets several blanks stand between date and time. In "[05.06.2009]" the bracket ends
    // the year and nothing is left for a time, so it is no header.
    const std::string rest = TrimControls(text.substr(pos));
    if (rest.empty())
        return std::nullopt;
    size_t at = 0;
    const auto hour = HeaderNumber(rest, at, 3);
    const auto minute = hour ? HeaderNumber(rest, at, 3) : std::nullopt;
    if (!minute)
        return std::nullopt;
    return THeader{*year, *month, *day, *hour, *minute};
}

// Empty lines are kept as entries, so that index plus 1 stays the line number shown in an error.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// One placement. Number is its place in the block, counted from 1; Order and Year together name
// the import's order, Year being the year of the import and not that of Date.
struct TBlockRow {
    TDateTime Date, Time;
    int Number;
    std::string Name;
    int64_t Order, Year;
};

// Clears the block whatever order its rows belong to: an imported block replaces other clients'
// placements at that date and time as well.
void DeleteBlock(TDateTime date, TDateTime time)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + AdvTable(kAdvBlockTable) + " WHERE FDate = :Date AND FTime = :Time");
    q.ParamByName("Date").SetAsDate(date);
    q.ParamByName("Time").SetAsTime(time);
    q.ExecSQL();
}

void InsertBlockRow(const TBlockRow& row)
{
    TQuery q;
    q.SQL.Add("INSERT INTO " + AdvTable(kAdvBlockTable) +
              " (FDate, FTime, FNumber, FName, FOrder, FYearOrder)"
              " VALUES (:Date, :Time, :Number, :Name, :Order, :Year)");
    q.ParamByName("Date").SetAsDate(row.Date);
    q.ParamByName("Time").SetAsTime(row.Time);
    q.ParamByName("Number").SetAsInteger(row.Number);
    q.ParamByName("Name").SetAsString(row.Name);
    q.ParamByName("Order").SetAsInteger(row.Order);
    q.ParamByName("Year").SetAsInteger(row.Year);
    q.ExecSQL();
}

// Replaces the blocks' rows; a failure takes them back with the rest of the import (the
// import's tables are held as one save).
void ExecAdvFile(const std::vector<const TImportBlock*>& blocks, int32_t order, int32_t year)
{
    for (const TImportBlock* block : blocks) {
        // The deletion comes before the block's own rows go in. If the file has the same date and
        // time twice, the later block therefore removes the rows of the earlier one.
        DeleteBlock(block->Date, block->Time);
        int number = 0;
        for (const std::string& line : block->Lines)
            InsertBlockRow({block->Date, block->Time, ++number, line, order, year});
    }
}

void ExecImpOrder(int32_t order, int32_t year, TDateTime today)
{
    TTable orders;
    orders.TableName = AdvTablePath(kAdvOrderTable);
    orders.Open();
    // An order kept from an earlier import of the year is edited in place and keeps its FDate;
    // only a new one gets its number, year and today's date.
    if (orders.Locate("FOrder;FYear", {SqlValue(int64_t{order}), SqlValue(int64_t{year})})) {
        orders.Edit();
    } else {
        orders.Append();
        orders.FieldByName("FOrder").SetAsInteger(order);
        orders.FieldByName("FYear").SetAsInteger(year);
        orders.FieldByName("FDate").SetAsDateTime(std::floor(today));
    }
    orders.FieldByName("FAgent").SetAsString("");
    orders.FieldByName("FClient").SetAsString(OwnAdvertisingClient);
    orders.FieldByName("FExec").SetAsBoolean(true);
    // FindField is used because this column may be absent; the other columns are taken for
    // granted.
    if (TField* forAgent = orders.FindField("ForAgent"))
        forAgent->SetAsFloat(0);
    orders.Post();

    TTable clients;
    clients.TableName = AdvTablePath(kAdvClientTable);
    clients.Open();
    // The client is looked up by its short name, the same text that the order and the spots carry
    // in FClient.
    if (!clients.Locate("FShortName", {SqlValue(std::string(OwnAdvertisingClient))})) {
        clients.Append();
        clients.FieldByName("FName").SetAsString(OwnAdvertisingClient);
        clients.FieldByName("FShortName").SetAsString(OwnAdvertisingClient);
        clients.Post();
    }
}

// The spot's file: the name itself when it has a playable extension, else with ".MP3" or
// ".WAV"; none when neither exists.
std::optional<std::string> SpotFile(const std::string& advFolder, const std::string& name)
{
    // Passing an error code makes is_regular_file answer false instead of throwing when the path
    // cannot be examined.
    std::error_code error;
    const auto exists = [&](const std::string& stored) -> std::optional<std::string> {
        const std::string file = SpotFileOnDisk(advFolder, "\\" + stored);
        if (fs::is_regular_file(file, error))
            return file;
        return std::nullopt;
    };
    // The extension comes with its dot, hence the size check and substr(1). A name such as
    // "Spot.v2", whose ending is no media type, goes on to "Spot.v2.MP3" and "Spot.v2.WAV".
    const std::string extension = fs::path(name).extension().string();
    if (extension.size() > 1 && IsMediaFileExt(extension.substr(1)))
        if (auto file = exists(name))
            return file;
    if (auto file = exists(name + ".MP3"))
        return file;
    return exists(name + ".WAV");
}

// A number in brackets wins over the file's real length, so "Spot (30)" gives 30 without opening
// anything. Text that is not a number reads as 0 and, like any value below 2, becomes 20. A
// measured length must lie between 2 and 1000 seconds, otherwise it becomes 20 too.
double SpotSeconds(const std::string& fullPath, bool found)
{
    const size_t bracket = fullPath.find('(');
    if (bracket != std::string::npos) {
        const double value = std::strtod(fullPath.c_str() + bracket + 1, nullptr);
        return value < 2 ? kDefaultSeconds : value;
    }
    if (!found)
        return kDefaultSeconds;
    const double seconds = GetFileDuration(fullPath);
    return seconds < 2 || seconds > 1000 ? kDefaultSeconds : seconds;
}

// Brings the spot table in line with the names in the blocks. A name used several times is handled
// once, and the result lists come out in alphabetical order because the names are sorted first.
void ExecExistRoll(const std::vector<const TImportBlock*>& blocks, const std::string& advFolder,
                   TDateTime today, TImportResult& result)
{
    std::vector<std::string> names;
    for (const TImportBlock* block : blocks)
        names.insert(names.end(), block->Lines.begin(), block->Lines.end());
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    std::vector<std::string> unique;
    for (std::string& name : names)
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
            unique.push_back(std::move(name));

    TTable rolls;
    rolls.TableName = AdvTablePath(kAdvRollTable);
    rolls.Open();
    std::vector<std::string> unknown;
    // Spots already in the table change owner and leave the archive, but keep their path, length
    // and mixing values. The rest are set aside for the second loop.
    for (const std::string& name : unique) {
        if (!rolls.Locate("FName", {SqlValue(name)})) {
            unknown.push_back(name);
            continue;
        }
        rolls.Edit();
        rolls.FieldByName("FClient").SetAsString(OwnAdvertisingClient);
        rolls.FieldByName("FRecycle").SetAsBoolean(false);
        rolls.Post();
    }
    rolls.FlushBuffers();
    // Normalised in the same way as the spot's path below, so that the prefix comparison sees two
    // paths of the same form.
    const std::string folder = fs::path(advFolder).lexically_normal().string();
    for (const std::string& name : unknown) {
        const std::optional<std::string> file = SpotFile(advFolder, name);
        (file ? result.NewRolls : result.MissingFiles).push_back(name);
        // A spot without a file still gets a row, with the path its ".MP3" would have, and is
        // reported in MissingFiles.
        const std::string full = file ? *file : SpotFileOnDisk(advFolder, "\\" + name + ".MP3");
        const double seconds = SpotSeconds(full, file.has_value());
        std::string path = fs::path(full).lexically_normal().string();
        // The table stores the path relative to the advertising folder, with backslashes, a
        // leading one and in upper case. With the folder "/adv", "/adv/New.WAV" becomes
        // "/New.WAV", then "\New.WAV", and is stored as "\NEW.WAV". If the folder itself ends in a
        // separator, the cut removes it too and the check below puts one back.
        path = path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
        std::replace(path.begin(), path.end(), '/', '\\');
        if (path.empty() || path[0] != '\\')
            path = "\\" + path;
        rolls.Append();
        rolls.FieldByName("FName").SetAsString(name);
        rolls.FieldByName("FPath").SetAsString(UpperCaseText(path));
        rolls.FieldByName("FSize").SetAsDateTime(SecondsToTime(seconds));
        rolls.FieldByName("FCalcSize").SetAsDateTime(SecondsToTime(seconds));
        rolls.FieldByName("FAfterPlay").SetAsInteger(0);
        rolls.FieldByName("FInBlock").SetAsInteger(0);
        rolls.FieldByName("FStartVol").SetAsInteger(100);
        rolls.FieldByName("FEndVol").SetAsInteger(0);
        rolls.FieldByName("FStartTime").SetAsDateTime(0);
        rolls.FieldByName("FFadeInLen").SetAsDateTime(0);
        // The 0.1 s written to FMixOut counts against the airtime: ReadRollFields in AdvLists.cpp
        // subtracts it from FSize, so an imported 30 s spot is listed with a Size of 29.9 and a
        // CalcSize of 30.
        rolls.FieldByName("FFadeOutLen").SetAsDateTime(SecondsToTime(0.1));
        rolls.FieldByName("FMixOut").SetAsDateTime(SecondsToTime(0.1));
        rolls.FieldByName("FMixIn").SetAsDateTime(0);
        rolls.FieldByName("FNoAutoMix").SetAsBoolean(true);
        rolls.FieldByName("FDate").SetAsDateTime(std::floor(today));
        rolls.FieldByName("FClient").SetAsString(OwnAdvertisingClient);
        rolls.FieldByName("FRotateCnt").SetAsInteger(0);
        rolls.FieldByName("FMode").SetAsString("");
        rolls.FieldByName("FRecycle").SetAsBoolean(false);
        rolls.Post();
    }
    rolls.FlushBuffers();
}

}  // namespace

TImportFile ParseAdvImport(std::string_view bytes)
{
    TImportFile file;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || (HasNonAscii(bytes) && IsValidUtf8(bytes))) {
        file.Errors.push_back({0,
                               "Файл записан не в кодировке Windows-1251 (похоже, в UTF-8): "
                               "сохраните его в кодировке Windows-1251"});
        return file;
    }
    const std::vector<std::string> lines = SplitLines(Cp1251ToUtf8(bytes));
    TImportBlock* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        // The cut to 255 characters comes before the trimming, so leading blanks use up part of
        // the allowance.
        const std::string line = TrimControls(CharLeft(lines[i], 255));
        if (line.empty())
            continue;
        if (line[0] != '[') {
            if (!current) {
                file.Errors.push_back({number, "строка ролика до первого заголовка блока"});
                continue;
            }
            current->Lines.push_back(line);
            continue;
        }
        // A rejected header leaves current on the block before it, and the following lines are
        // added there without errors of their own. One bad header thus yields one message, and the
        // recorded error marks the whole file as not importable.
        const std::optional<THeader> h = DecodeHeader(line);
        if (!h) {
            file.Errors.push_back({number,
                                   "заголовок блока не разобран (ожидается "
                                   "[дд.мм.гггг чч:мм])"});
            continue;
        }
        TImportBlock block;
        // The lower bound catches two-digit years: "[05.06.09 14:30]" decodes as the year 9.
        if (h->year < 1900 || !TryEncodeDate(h->year, h->month, h->day, block.Date)) {
            file.Errors.push_back({number, "нет такой даты"});
            continue;
        }
        if (!TryEncodeTime(h->hour, h->minute, 0, 0, block.Time)) {
            file.Errors.push_back({number, "нет такого времени"});
            continue;
        }
        file.Blocks.push_back(std::move(block));
        // push_back may move the blocks in memory, so the pointer is taken anew after each one and
        // never kept across it.
        current = &file.Blocks.back();
    }
    return file;
}

TImportFile LoadAdvFile(const std::string& path)
{
    // Binary mode hands the bytes over unchanged, which the encoding check in ParseAdvImport
    // depends on.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TImportFile file;
        file.Errors.push_back({0, "файл не удалось открыть: " + path});
        return file;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseAdvImport(bytes);
}

// Overwrites Importable in both directions, so it can be run again after the grid has changed.
void CheckAdvBlock(std::vector<TImportBlock>& blocks)
{
    // Times are compared as whole milliseconds, since two doubles for the same time of day may
    // differ in their last bits: 14:30 is 52200000 on both sides.
    std::vector<std::pair<int, int64_t>> grid;
    TQuery q;
    q.SQL.Add("SELECT FDayOfWeek, FTime FROM " + AdvTable(kAdvNetTable));
    q.Open();
    for (; !q.Eof(); q.Next())
        grid.emplace_back(q.Fields(0).AsInteger(),
                          std::llround(q.Fields(1).AsFloat() * 86400000.0));
    for (TImportBlock& block : blocks) {
        // Converts a week that starts with Sunday as 1 to the grid's Monday as 0: Friday is 6, and
        // (6 + 5) % 7 gives 4; Sunday is 1 and gives 6.
        const int weekday = (DayOfWeek(block.Date) + 5) % 7;
        const int64_t ms = std::llround(block.Time * 86400000.0);
        block.Importable =
            std::find(grid.begin(), grid.end(), std::pair{weekday, ms}) != grid.end();
    }
}

// Finding the existing order is what lets repeated imports of one year share a number. With no own
// order and 7 as the year's largest number, the result is 8.
int32_t ImportOrderNumber(int32_t year)
{
    TQuery q;
    q.SQL.Add("SELECT FOrder FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FClient = :Client AND FYear = :Year");
    q.ParamByName("Client").SetAsString(OwnAdvertisingClient);
    q.ParamByName("Year").SetAsInteger(year);
    q.Open();
    return q.Eof() ? GetMaxOrder(year) + 1 : q.Fields(0).AsInteger();
}

TImportResult ExecAdvImport(const std::vector<TImportBlock>& blocks, const std::string& advFolder,
                            TDateTime today)
{
    TImportResult result;
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    result.Year = year;
    result.Order = ImportOrderNumber(year);
    // These pointers refer into the caller's vector, which stays unchanged for the whole call.
    std::vector<const TImportBlock*> importable;
    for (const TImportBlock& block : blocks)
        if (block.Importable)
            importable.push_back(&block);
    // The placements, their order, its client and the spots go in together or not at all.
    const THeldTables held({AdvTablePath(kAdvBlockTable), AdvTablePath(kAdvOrderTable),
                            AdvTablePath(kAdvClientTable), AdvTablePath(kAdvRollTable)});
    // The steps share the hold declared above, which has to live until the last of them is done.
    ExecAdvFile(importable, result.Order, result.Year);
    ExecImpOrder(result.Order, result.Year, today);
    ExecExistRoll(importable, advFolder, today, result);
    return result;
}
