#include "studio/shell/StudioReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/os/UniqueFd.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"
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
    // Rows refused while the queue was full, and how many of them the user was told of.
    size_t dropped = 0;
    size_t droppedTold = 0;
    // After a failed write the main tick tries again from this tick on.
    uint64_t retryAt = 0;
    // The failure told last: told once while it lasts, cleared by a write that works.
    std::string told;
    // The month tables found in place: one gone later was moved or deleted.
    std::set<std::string> seenTables;
    // Month tables whose fall-back file took rows that are not in the table yet.
    std::set<std::string> fallbackPending;
    // Month tables whose fall-back file was looked at since rows last went to it.
    std::set<std::string> fallbackLooked;
};

std::unique_ptr<TReportWriter> writer;
std::string versionText = "1.0.0.0";
// A fall-back file larger than this is not read into the table (it is no file of ours).
constexpr uintmax_t FallbackReadLimit = 64u << 20;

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

std::string FileNameOf(const std::string& stored)
{
    return "«" + OnDisk(stored).filename().string() + "»";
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

// Why a write to a table or a file failed, in the user's words: the cause the engine gave it, as
// the error report names it (the message names the table or file already); any other failure
// by its own text.
std::string CauseOf(const std::exception& failure, bool table = true)
{
    const std::string cause = FailureCauseText(FailureCauseOf(failure), {}, table);
    return cause.empty() ? failure.what() : cause;
}

// Makes sure the month's table is in place: empty when it is, else why it is not. A table the
// writer had and that is gone is not made again empty while the old one may be elsewhere: its
// rows wait in the text file until it is back (a new run of the studio starts a new one).
std::string MonthTableMissing(const std::string& name, int number, bool create)
{
    std::error_code error;
    if (fs::exists(OnDisk(name), error)) {
        // Its structure is checked once a run; a table damaged since fails the write itself.
        if (writer && writer->seenTables.count(name))
            return {};
        CheckTableStructure(name, number);
        if (writer)
            writer->seenTables.insert(name);
        return {};
    }
    if (!create)
        return "таблицы нет";
    if (writer && writer->seenTables.count(name))
        return "таблица пропала из папки отчётов (её перенесли или удалили); пока студия работает, "
               "новая пустая таблица не создаётся: верните прежнюю на место, и строки текстового "
               "файла "
               "перенесутся в неё (при следующем запуске студии создаётся новая таблица месяца)";
    // A missing reports folder is made: rows must not be lost for want of a folder.
    fs::create_directories(OnDisk(IncludeBackslash(StudioSettings.Report)), error);
    try {
        MakeTable(name, number);
    } catch (const std::exception& failure) {
        MonitorControlPoint(std::string("WriteReport: ") + failure.what());
        return "таблицу месяца не удалось создать: " + CauseOf(failure);
    }
    if (writer)
        writer->seenTables.insert(name);
    return {};
}

// Whole milliseconds since 30.12.1899 of a row's moment: the table's key.
int64_t KeyOf(int64_t day, int64_t ms)
{
    return day * static_cast<int64_t>(MSecsPerDay) + ms;
}

int64_t KeyOf(const TReportRecord& r)
{
    return KeyOf(static_cast<int64_t>(DateOf(r.Date)),
                 static_cast<int64_t>(TimeOf(r.Time) * MSecsPerDay + 0.5));
}

// What a row of the text file and a row of the table have in common: the second, the code
// and the title (the file keeps no milliseconds).
std::string Signature(int64_t key, int code, const std::string& title)
{
    return std::to_string(key / 1000) + '\t' + std::to_string(code) + '\t' + title;
}

// The report columns of a table, by name (a column the table lacks is left blank).
struct TReportColumns {
    std::optional<size_t> date, time, type, name, artist, album, category, style, mood, sex,
        language, size;

    explicit TReportColumns(const paradox::ParadoxTable& table)
        : date(table.FindField("FDate")),
          time(table.FindField("FTime")),
          type(table.FindField("FType")),
          name(table.FindField("FName")),
          artist(table.FindField("FArtist")),
          album(table.FindField("FAlbum")),
          category(table.FindField("FCategory")),
          style(table.FindField("FStyle")),
          mood(table.FindField("FMood")),
          sex(table.FindField("FSex")),
          language(table.FindField("FLanguage")),
          size(table.FindField("FSize"))
    {}
};

paradox::Record RecordOf(const TReportColumns& c, size_t fields, int64_t key,
                         const TReportRecord& r)
{
    paradox::Record record(fields);
    auto put = [&record](const std::optional<size_t>& at, paradox::Value value) {
        if (at)
            record[*at] = std::move(value);
    };
    const int64_t msPerDay = static_cast<int64_t>(MSecsPerDay);
    put(c.date, paradox::Value::Integer(key / msPerDay));
    put(c.time, paradox::Value::Integer(key % msPerDay));
    put(c.type, paradox::Value::Integer(r.Code));
    put(c.name, paradox::Value::Text(r.Title));
    put(c.artist, paradox::Value::Text(r.Artist));
    put(c.album, paradox::Value::Text(r.Album));
    put(c.category, paradox::Value::Text(r.Category));
    put(c.style, paradox::Value::Text(r.Style));
    put(c.mood, paradox::Value::Text(r.Mood));
    put(c.sex, paradox::Value::Text(r.Sex));
    put(c.language, paradox::Value::Text(r.Language));
    put(c.size, paradox::Value::Float(r.Size));
    return record;
}

// Appends, in one statement, the rows of the fall-back file that the table does not hold yet
// and then `rows`. The table's key is (FDate, FTime): a row whose moment is taken moves on by
// a millisecond until its key is free, so two rows of one millisecond both land.
void AppendRows(paradox::ParadoxTable& table, const std::vector<TReportRecord>& fromFile,
                const std::vector<TReportRecord>& rows)
{
    const TReportColumns c(table);
    if (!c.date || !c.time)
        throw EDatabaseError(table.FilePath().filename().string() + ": no FDate or FTime column");
    paradox::WriteStatement write(table);
    const paradox::TableSnapshot& base = write.Base();
    std::unordered_set<int64_t> taken;
    std::unordered_multiset<std::string> held;
    std::string text;
    for (size_t record = 0; record < base.RecordCount(); ++record) {
        const int64_t key =
            KeyOf(base.Get(record, *c.date).asInteger(), base.Get(record, *c.time).asInteger());
        taken.insert(key);
        if (!fromFile.empty() && c.type && c.name && base.GetAlpha(record, *c.name, text))
            held.insert(Signature(key, int(base.Get(record, *c.type).asInteger()), text));
    }
    auto append = [&](const TReportRecord& r) {
        int64_t key = KeyOf(r);
        for (int tries = 0; tries < 1000 && taken.count(key); ++tries)
            ++key;
        taken.insert(key);
        write.Append(RecordOf(c, base.Fields().size(), key, r));
    };
    for (const TReportRecord& r : fromFile) {
        // A row the table has already (a write that landed although it was reported failed)
        // is not added twice.
        const auto found = held.find(Signature(KeyOf(r), r.Code, CharLeft(r.Title, 64)));
        if (found != held.end())
            held.erase(found);
        else
            append(r);
    }
    for (const TReportRecord& r : rows)
        append(r);
    write.Commit();
}

// The rows of a month's fall-back file, and its lines that are no rows.
struct TFallbackFile {
    bool present = false;
    std::vector<TReportRecord> rows;
    std::string unreadable;
};

TFallbackFile ReadFallbackFile(const std::string& tableName)
{
    TFallbackFile file;
    const fs::path path = OnDisk(ReportFallbackName(tableName));
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size == 0)
        return file;
    if (size > FallbackReadLimit)
        throw EInOutError(path.string() + ": the file is too large to be the report's own");
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        throw EInOutError(path.string() + ": " + std::strerror(errno));
    file.present = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (Trim(line).empty())
            continue;
        if (auto row = ParseReportFallbackLine(line))
            file.rows.push_back(std::move(*row));
        else
            file.unreadable.append(line).append("\n");
    }
    return file;
}

// After its rows are in the table: the fall-back file goes, or keeps only the lines that are
// no rows (written beside it and put in its place, so that no row is ever in neither).
void FinishFallbackFile(const std::string& tableName, const TFallbackFile& file)
{
    if (!file.present)
        return;
    const fs::path path = OnDisk(ReportFallbackName(tableName));
    paradox::FileLayer& files = paradox::DefaultFiles();
    if (file.unreadable.empty()) {
        files.Remove(path);
        return;
    }
    fs::path kept = path;
    kept += ".part";
    {
        UniqueFd fd(::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd)
            throw EInOutError(kept.string() + ": " + std::strerror(errno));
        files.Write(fd.get(), file.unreadable.data(), file.unreadable.size(), 0);
        files.Sync(fd.get());
    }
    std::error_code error;
    fs::rename(kept, path, error);
    if (error)
        throw EInOutError(path.string() + ": " + error.message());
    MonitorSystemMessage(
        "Report: lines of " + path.filename().string() + " that are no report rows stay in it",
        true);
}

// Brings the month's fall-back rows and `rows` into its table. Empty when done, else why not.
std::string WriteToTable(const std::string& name, const std::vector<TReportRecord>& rows)
{
    try {
        if (std::string missing = MonthTableMissing(name, kReportTable, true); !missing.empty())
            return missing;
        TFallbackFile fromFile;
        const bool look = !writer->fallbackLooked.count(name);
        try {
            if (look)
                fromFile = ReadFallbackFile(name);
        } catch (const std::exception& failure) {
            // A text file that cannot be read stays as it is and keeps no row from the table.
            MonitorSystemMessage(std::string("Report: ") + failure.what(), true);
        }
        AppendRows(*SqlSession::Current().SharedTable(ResolveTablePath(name)), fromFile.rows, rows);
        if (look) {
            try {
                FinishFallbackFile(name, fromFile);
            } catch (const std::exception& failure) {
                // Its rows are in the table now; read again later, they are not added twice.
                MonitorSystemMessage(std::string("Report: ") + failure.what(), true);
                return {};
            }
            writer->fallbackLooked.insert(name);
            writer->fallbackPending.erase(name);
            if (!fromFile.rows.empty())
                MonitorSystemMessage("Report: " + std::to_string(fromFile.rows.size()) +
                                         " rows of " +
                                         OnDisk(ReportFallbackName(name)).filename().string() +
                                         " brought into the table",
                                     false);
        }
        return {};
    } catch (const std::exception& failure) {
        MonitorControlPoint(std::string("WriteReport: ") + failure.what());
        return CauseOf(failure);
    }
}

// The rows appended to the fall-back file in one write; a write cut short (a disk that filled
// up) is taken back, so that the file holds whole lines. Empty when done, else why not.
std::string WriteFallbackLines(const std::string& tableName,
                               const std::vector<TReportRecord>& rows);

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
    if (writer->queue.size() >= ReportQueueLimit) {
        ++writer->dropped;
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

namespace {

// What became of the rows of one write and why.
struct TWriteOutcome {
    enum { Written, SavedToText, Kept } fate = Written;
    std::string table;  // the month's table
    size_t rows = 0;
    std::string tableCause;
    std::string fileCause;
};

TWriteOutcome WriteQueueHead()
{
    TWriteOutcome outcome;
    if (!writer || writer->queue.empty())
        return outcome;
    // The rows of the first row's month; the next month's rows wait for the next flush.
    const std::string name = GetRepTableName(kReportTable, writer->queue.front().Date);
    std::vector<TReportRecord> rows;
    for (const TReportRecord& row : writer->queue) {
        if (rows.size() == ReportRowsPerFlush || GetRepTableName(kReportTable, row.Date) != name)
            break;
        rows.push_back(row);
    }
    outcome.table = name;
    outcome.rows = rows.size();
    outcome.tableCause = WriteToTable(name, rows);
    if (outcome.tableCause.empty()) {
        writer->queue.erase(writer->queue.begin(), writer->queue.begin() + rows.size());
        // The fault is over: the rows other months' files took go to their tables too.
        for (const std::string& pending : std::set(writer->fallbackPending))
            if (pending != name)
                WriteToTable(pending, {});
        return outcome;
    }
    outcome.fileCause = WriteFallbackLines(name, rows);
    if (!outcome.fileCause.empty()) {
        outcome.fate = TWriteOutcome::Kept;
        return outcome;
    }
    writer->queue.erase(writer->queue.begin(), writer->queue.begin() + rows.size());
    writer->fallbackPending.insert(name);
    writer->fallbackLooked.erase(name);
    outcome.fate = TWriteOutcome::SavedToText;
    return outcome;
}

// The user's words for a failed write: what became of the rows, and why.
std::string OutcomeText(const TWriteOutcome& outcome)
{
    const std::string table = FileNameOf(outcome.table);
    const std::string file = FileNameOf(ReportFallbackName(outcome.table));
    if (outcome.fate == TWriteOutcome::SavedToText)
        return Msg("Error_Record", "Ошибка записи отчёта: строки сохранены в текстовый файл") +
               "\r" + "Таблица " + table + ": " + outcome.tableCause + ".\rСтроки (" +
               std::to_string(outcome.rows) + ") записаны в файл " + file +
               " и будут перенесены в таблицу, как только в неё снова можно будет писать.";
    return Msg("Error_Record_Kept",
               "Строки отчёта не записаны ни в таблицу, ни в текстовый файл.") +
           "\r" + "Таблица " + table + ": " + outcome.tableCause + ".\rФайл " + file + ": " +
           outcome.fileCause + ".\rСтроки ждут в памяти студии (не больше " +
           std::to_string(ReportQueueLimit) +
           ") и будут записаны, как только запись снова станет возможной; при выходе из программы "
           "они пропадут.";
}

void Tell(const std::string& text)
{
    MonitorSystemMessage(text, true);
    if (ReportErrorSink)
        ReportErrorSink(text);
}

}  // namespace

void FlushReports(bool skip)
{
    if (!writer || (skip && writer->busy))
        return;
    // After a failure the tick leaves the rows queued until the retry is due; the last flush
    // at the program's end tries at once.
    if (skip && TickCount64() < writer->retryAt)
        return;
    writer->busy = true;
    // The tick writes one batch; the last flush writes batch after batch until the queue is
    // empty or a batch can go nowhere, since the rows left then go with the writer.
    TWriteOutcome outcome = WriteQueueHead();
    while (!skip && outcome.fate != TWriteOutcome::Kept && !writer->queue.empty())
        outcome = WriteQueueHead();
    if (outcome.fate == TWriteOutcome::Written) {
        writer->retryAt = 0;
        writer->told.clear();
    } else {
        writer->retryAt = TickCount64() + ReportRetryMs;
        const std::string state =
            std::to_string(outcome.fate) + outcome.table + outcome.tableCause + outcome.fileCause;
        if (state != writer->told) {
            writer->told = state;
            Tell(OutcomeText(outcome));
        }
    }
    if (writer->dropped > writer->droppedTold) {
        Tell(Msg("Error_Record_Lost",
                 "Строки отчёта потеряны: очередь незаписанных строк заполнена.") +
             "\r" + "В очереди " + std::to_string(ReportQueueLimit) +
             " строк, которые не удаётся записать; новых строк не сохранено: " +
             std::to_string(writer->dropped) + ".");
        writer->droppedTold = writer->dropped;
    }
    writer->busy = false;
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

namespace {

// A text as one field of a line: its tabs and line breaks would split the line.
std::string FieldText(const std::string& text)
{
    std::string field = text;
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return field;
}

std::string FallbackLine(const TReportRecord& r)
{
    std::string line = FormatDateTime("dd.mm.yy hh:nn:ss", DateOf(r.Date) + TimeOf(r.Time)) + '\t' +
                       std::to_string(r.Code);
    for (const std::string* text :
         {&r.Title, &r.Artist, &r.Album, &r.Category, &r.Style, &r.Mood, &r.Sex, &r.Language})
        line += '\t' + FieldText(*text);
    return line + '\t' + ShortestNumber(r.Size) + "\r\n";
}

std::string WriteFallbackLines(const std::string& tableName, const std::vector<TReportRecord>& rows)
{
    const fs::path file = OnDisk(ReportFallbackName(tableName));
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const bool made = !fd && errno == ENOENT;
    if (made)
        fd.reset(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd)
        return FileFailureReason(errno);
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0)
        return FileFailureReason(errno);
    std::string lines;
    for (const TReportRecord& r : rows)
        lines += FallbackLine(r);
    paradox::FileLayer& files = paradox::DefaultFiles();
    try {
        // One write for all the lines: appends never interleave with another writer's.
        files.Write(fd.get(), lines.data(), lines.size(), static_cast<uint64_t>(before.st_size));
        files.Sync(fd.get());
        return {};
    } catch (const std::exception& failure) {
        MonitorControlPoint(std::string("WriteReport: ") + failure.what());
        try {
            if (made)
                files.Remove(file);
            else
                files.Truncate(fd.get(), static_cast<uint64_t>(before.st_size));
        } catch (const std::exception&) {
            // what was written of the lines stays; their rows stay queued all the same
        }
        return CauseOf(failure, false);
    }
}

}  // namespace

bool WriteReportFallback(const std::string& tableName, const TReportRecord& r)
{
    return WriteFallbackLines(tableName, {r}).empty();
}

std::optional<TReportRecord> ParseReportFallbackLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        fields.emplace_back(
            line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos)
            break;
        at = tab + 1;
    }
    if (fields.size() != 11)
        return std::nullopt;
    int day, month, year, hour, minute, second, used = 0;
    if (std::sscanf(fields[0].c_str(), "%2d.%2d.%2d %2d:%2d:%2d%n", &day, &month, &year, &hour,
                    &minute, &second, &used) != 6 ||
        used != static_cast<int>(fields[0].size()))
        return std::nullopt;
    TReportRecord r;
    if (!TryEncodeDate(2000 + year, month, day, r.Date) ||
        !TryEncodeTime(hour, minute, second, 0, r.Time))
        return std::nullopt;
    char* end = nullptr;
    const long code = std::strtol(fields[1].c_str(), &end, 10);
    if (fields[1].empty() || *end != '\0' || code < 0 || code > 255)
        return std::nullopt;
    r.Code = static_cast<uint8_t>(code);
    r.Size = std::strtod(fields[10].c_str(), &end);
    if (fields[10].empty() || *end != '\0' || !std::isfinite(r.Size))
        return std::nullopt;
    r.Title = fields[2];
    r.Artist = fields[3];
    r.Album = fields[4];
    r.Category = fields[5];
    r.Style = fields[6];
    r.Mood = fields[7];
    r.Sex = fields[8];
    r.Language = fields[9];
    return r;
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
    return !name.empty() && MonthTableMissing(name, number, create).empty();
}

void SendReportErrorsTo(TErrorReport* report)
{
    if (!report) {
        ReportErrorSink = nullptr;
        return;
    }
    ReportErrorSink = [report](const std::string& text) {
        report->Report(TErrorKind{FileErrorKind, text}, "запись отчёта студии");
    };
}
