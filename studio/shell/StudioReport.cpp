#include "studio/shell/StudioReport.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/os/UniqueFd.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMTDate.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

namespace fs = std::filesystem;

std::function<void(const std::string& text)> ReportErrorSink;

namespace {

struct TReportWriter {
    std::deque<TReportRecord> queue;
    bool busy = false;
    TLanguageListVar texts;
    // The moment (date and time) of the row queued last.
    TDateTime lastMoment = 0;
};

std::unique_ptr<TReportWriter> writer;
// A month's table that could not be created is not tried again on every tick (its error
// box would come back every 20 ms): its rows go to the fall-back file for a minute.
std::string failedTable;
uint64_t retryCreateAt = 0;
constexpr uint64_t CreateRetryMs = 60000;
std::string versionText = "1.0.0.0";

std::string Msg(const char* name, const char* fallback)
{
    if (!Lang)
        return fallback;
    return Lang->GetValue(std::string("MSG.") + name, writer ? writer->texts.get() : nullptr, fallback);
}

fs::path OnDisk(const std::string& stored)
{
    return ResolveStoredPath(stored);
}

// Playable length: the element's length less its start and mix-out; 0 when it makes no sense.
double PlayableLength(const TMediaFileRec& element)
{
    const double size = double(element.Mix.Length) - element.Mix.Start - element.Mix.MixOut;
    return size < 0 || size > 7200 ? 0 : size;
}

std::string ShortestNumber(double value)
{
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

bool AppendRow(TTable& table, const TReportRecord& r)
{
    // The table's key is (FDate, FTime): a row whose moment is taken already moves on by a
    // millisecond until its key is free, so two rows of one millisecond both land.
    int64_t day = static_cast<int64_t>(DateOf(r.Date));
    int64_t ms = static_cast<int64_t>(TimeOf(r.Time) * MSecsPerDay + 0.5);
    for (int tries = 0; tries < 1000 && table.FindKey({SqlValue(day), SqlValue(ms)}); ++tries) {
        if (++ms >= static_cast<int64_t>(MSecsPerDay)) {
            ms = 0;
            ++day;
        }
    }
    table.Append();
    table.FieldByName("FDate").SetAsDateTime(static_cast<double>(day));
    table.FieldByName("FTime").SetAsDateTime(static_cast<double>(ms) / MSecsPerDay);
    table.FieldByName("FType").SetAsInteger(r.Code);
    table.FieldByName("FName").SetAsString(r.Title);
    table.FieldByName("FArtist").SetAsString(r.Artist);
    table.FieldByName("FAlbum").SetAsString(r.Album);
    table.FieldByName("FCategory").SetAsString(r.Category);
    table.FieldByName("FStyle").SetAsString(r.Style);
    table.FieldByName("FMood").SetAsString(r.Mood);
    table.FieldByName("FSex").SetAsString(r.Sex);
    table.FieldByName("FLanguage").SetAsString(r.Language);
    table.FieldByName("FSize").SetAsFloat(r.Size);
    table.Post();
    return true;
}

} // namespace

int ReportCodeOfKind(uint16_t kind)
{
    switch (kind) {
    case etMusic: return rtMusic;
    case etBeginBlock: return rtBlockBegin;
    case etFinishBlock: return rtBlockEnd;
    case etVoiceTrack: return rtVoiceTrack;
    case etInfoRoll:
    case etEmergency: return rtMiniList;
    case etJingle: return rtJingle;
    case etEffect: return rtEffect;
    case etUnderlay: return rtUnderlay;
    case etAddition:
    case etAddSong: return rtAddition;
    case etCommand: return rtCommand;
    case etAdvRoll: return rtAdv;
    case etHook: return rtHook;
    case etFreeBlock: return rtFreeBlock;
    default: return -1;
    }
}

void CreateReportWriter()
{
    writer = std::make_unique<TReportWriter>();
    if (Lang)
        Lang->LoadSection("Reports", writer->texts);
}

void FreeReportWriter()
{
    writer.reset();
}

bool ReportWriterExists()
{
    return writer != nullptr;
}

void SetReportVersionText(const std::string& text)
{
    versionText = text;
}

const std::deque<TReportRecord>& ReportQueue()
{
    static const std::deque<TReportRecord> none;
    return writer ? writer->queue : none;
}

void ReportEvent(uint8_t code, TMediaFileRec& element)
{
    // Rows need the program's date, which the clock panel sets first.
    if (!writer || NowParts.Date == 0) {
        element = TMediaFileRec{};
        return;
    }
    TReportRecord r;
    r.Date = Date();
    r.Time = TimeOf(Now());
    r.Code = code;
    r.Title = CharLeft(element.Title, 64);
    // The whole artist, as its column holds it: cut to 48 characters it never matched the
    // catalogue's longer artists in the office's reports.
    r.Artist = CharLeft(element.Artist, 64);
    r.Album = CharLeft(element.Album, 48);
    r.Category = CharLeft(element.Category, 32);
    r.Style = CharLeft(element.Style, 32);
    r.Mood = CharLeft(element.Mood, 32);
    r.Sex = CharLeft(element.Sex, 24);
    r.Language = CharLeft(element.Language, 24);
    r.Size = PlayableLength(element);
    switch (code) {
    case rtStart:
        r.Title = Msg("Run_ZM", "Запуск программы");
        r.Artist = "Version " + versionText;
        MonitorSystemMessage(Trim(r.Title + " " + r.Artist), false);
        StudioMonitor.RedrawMark = false;
        break;
    case rtExit:
        r.Title = Msg("Exit_ZM", "Выход из программы");
        MonitorSystemMessage(r.Title, true);
        StudioMonitor.RedrawMark = false;
        break;
    case rtHourStart:
        r.Title = CharLeft(Msg("Run_Hour", "Старт часа") + " " + r.Title, 64);
        r.Time += 20 / MSecsPerDay;
        break;
    case rtHourStop:
        r.Title = CharLeft(Msg("Exit_Hour", "Стоп часа") + " " + r.Title, 64);
        break;
    case rtDetectorSilence:
    case rtError:
        MonitorSystemMessage(r.Title, true);
        break;
    case rtDetectorSound:
        MonitorSystemMessage(r.Title, false);
        break;
    case rtBroadcasting:
        r.Title = Msg("Broadcasting", "Вещание");
        break;
    case rtRetranslate:
        r.Title = Msg("Retranslate", "Ретрансляция");
        break;
    default:
        break;
    }
    // Rows are written in the order they come. The hour's start is dated 20 ms late, so an
    // element started within those 20 ms would land before it: no row is given a moment
    // before the row queued ahead of it.
    const TDateTime moment = std::max(DateOf(r.Date) + r.Time, writer->lastMoment);
    r.Date = DateOf(moment);
    r.Time = moment - r.Date;
    writer->lastMoment = moment;
    element = TMediaFileRec{};
    writer->queue.push_back(std::move(r));
}

void ReportPlayedElement(TMediaFileRec& element)
{
    const int code = ReportCodeOfKind(element.Kind);
    if (code >= 0)
        ReportEvent(static_cast<uint8_t>(code), element);
}

void ReportTextEvent(uint8_t code, const std::string& title, const std::string& artist)
{
    TMediaFileRec element;
    element.Title = title;
    element.Artist = artist;
    ReportEvent(code, element);
}

void FlushReports(bool skip)
{
    if (!writer || (skip && writer->busy))
        return;
    writer->busy = true;
    if (!writer->queue.empty() && !WriteReportQueue() && ReportErrorSink)
        ReportErrorSink(Msg("Error_Record", "Ошибка записи отчёта: строки сохранены в текстовый файл"));
    if (writer)
        writer->busy = false;
}

bool WriteReportQueue()
{
    if (!writer || writer->queue.empty())
        return true;
    bool result = true;
    std::string runTable;
    std::unique_ptr<TTable> table;
    bool tableTried = false;
    while (!writer->queue.empty()) {
        const std::string name = GetRepTableName(kReportTable, writer->queue.front().Date);
        if (!runTable.empty() && name != runTable)
            break;  // the next month's rows wait for the next flush
        runTable = name;
        TReportRecord row = std::move(writer->queue.front());
        writer->queue.pop_front();
        bool written = false;
        try {
            if (!tableTried) {
                tableTried = true;
                if (EnsureReportTable(kReportTable, true, row.Date)) {
                    table = std::make_unique<TTable>();
                    table->TableName = name;
                    table->IndexFieldNames = "FDate;FTime";
                    table->Open();
                }
            }
            if (table)
                written = AppendRow(*table, row);
        } catch (const std::exception& failure) {
            MonitorControlPoint(std::string("WriteReport: ") + failure.what());
            if (table && table->State() != TDataSetState::dsBrowse)
                table->Cancel();
        }
        if (!written) {
            result = false;
            WriteReportFallback(name, row);
        }
    }
    if (table)
        table->Close();
    return result;
}

std::string ReportFallbackName(const std::string& tableName)
{
    std::string name = tableName;
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name + ".TXT";
}

bool WriteReportFallback(const std::string& tableName, const TReportRecord& r)
{
    const fs::path file = OnDisk(ReportFallbackName(tableName));
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd)
        return false;
    const std::string line = FormatDateTime("dd.mm.yy hh:nn:ss", DateOf(r.Date) + TimeOf(r.Time)) + '\t' +
                             std::to_string(r.Code) + '\t' + r.Title + '\t' + r.Artist + '\t' + r.Album + '\t' +
                             r.Category + '\t' + r.Style + '\t' + r.Mood + '\t' + r.Sex + '\t' + r.Language + '\t' +
                             ShortestNumber(r.Size) + "\r\n";
    // One write call a line: appends of one line never interleave with another writer's.
    const ssize_t done = ::write(fd.get(), line.data(), line.size());
    return done == static_cast<ssize_t>(line.size()) && fd.close() == 0;
}

std::vector<TReportRecord> ReadReportRows(TDateTime from)
{
    std::vector<TReportRecord> rows;
    try {
        if (!EnsureReportTable(kReportTable, false, from))
            return rows;
        TQuery query;
        query.SQL.Add("SELECT FDate, FTime, FType, FName, FArtist FROM \"" +
                      GetRepTableName(kReportTable, from) +
                      "\" WHERE FDate = :d AND FTime >= :t ORDER BY FTime");
        query.ParamByName("d").SetAsDate(DateOf(from));
        query.ParamByName("t").SetAsTime(TimeOf(from));
        query.Open();
        for (; !query.Eof(); query.Next()) {
            TReportRecord row;
            row.Date = query.FieldByName("FDate").AsDateTime();
            row.Time = query.FieldByName("FTime").AsDateTime();
            row.Code = uint8_t(query.FieldByName("FType").AsInteger());
            row.Title = query.FieldByName("FName").AsString();
            row.Artist = query.FieldByName("FArtist").AsString();
            rows.push_back(std::move(row));
        }
    } catch (const std::exception& failure) {
        MonitorSystemMessage(std::string("Report table not read: ") + failure.what(), true);
        rows.clear();
    }
    return rows;
}

bool EnsureReportTable(int number, bool create, TDateTime date)
{
    const std::string name = GetRepTableName(number, date);
    if (name.empty())
        return false;
    std::error_code error;
    if (fs::exists(OnDisk(name), error)) {
        CheckTableStructure(name, number);
        return true;
    }
    if (!create || (name == failedTable && TickCount64() < retryCreateAt))
        return false;
    // A missing reports folder is made: rows must not be lost for want of a folder.
    fs::create_directories(OnDisk(IncludeBackslash(StudioSettings.Report)), error);
    if (CreateTable(name, number)) {
        failedTable.clear();
        return true;
    }
    failedTable = name;
    retryCreateAt = TickCount64() + CreateRetryMs;
    return false;
}
