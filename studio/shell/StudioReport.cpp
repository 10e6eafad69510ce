#include "studio/shell/StudioReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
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
#include "platform/rtl/Clock.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMTDate.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"
#include "shared/station/TablePaths.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioReportText.h"
#include "studio/shell/StudioTableWaits.h"

namespace fs = std::filesystem;

std::function<void(const std::string& text)> ReportErrorSink;

namespace {

// A text file whose rows are being brought into the tables, a batch a tick.
struct TTextImport {
    fs::path file;
    // The file read, once it was; one made anew under the name is read from its start.
    std::optional<TTextFileId> id;
    // Bytes read and done with: their rows are in the tables. The last of them, to tell that
    // the file read on is still the one read so far.
    uint64_t offset = 0;
    std::string tail;
    // The lines read that are no rows; they stay in the file.
    std::string unreadable;
    size_t rows = 0;
    // After a failure it is tried again from this tick on; the failure told last.
    uint64_t retryAt = 0;
    std::string told;
};

// Signatures (second, code and title) of a table's rows.
using TRowSignatures = std::unordered_multiset<std::string>;

// A day of a month's table as the statements that write to it need it: the moments its rows
// take and their signatures.
struct TDayRows {
    std::unordered_set<int64_t> keys;
    TRowSignatures signatures;
    // The statement that needed the day last.
    uint64_t neededBy = 0;
};

// The days of a month's table read so far, kept while nobody else changes the table, so that a
// statement does not read a whole day's rows again for every batch it writes.
struct TTableDays {
    // The table as the days were read and kept up to date: a statement that finds the table
    // otherwise (another workplace wrote to it, or it was read anew) reads its days again.
    std::weak_ptr<const paradox::TableSnapshot> snapshot;
    std::map<int64_t, TDayRows> days;
};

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
    // The month tables whose structure was checked.
    std::set<std::string> checkedTables;
    // The text files whose rows go into the tables, the one under way first.
    std::deque<TTextImport> imports;
    // How many rows a statement may write within the tick's time for holding a table.
    TWritePace pace;
    // The text rows this run brought into the tables: a text row that the table holds besides
    // them is there already (a write that landed although it was reported failed, a
    // bringing-in cut short by the program's end) and is not added twice. Forgotten once no
    // text file is left.
    TRowSignatures imported;
    // The days of the month tables the recent statements wrote to, by table file.
    std::map<fs::path, TTableDays> tableDays;
    uint64_t statements = 0;
    // The table rows read to learn those days.
    uint64_t rowsRead = 0;
};

std::unique_ptr<TReportWriter> writer;
std::string versionText;
// A fall-back file larger than this is not read into the table (it is no file of ours).
constexpr uintmax_t FallbackReadLimit = 64u << 20;
// Bytes of a text file one tick reads at most: a whole batch of the usual rows (some 390 rows
// of the longest texts).
constexpr size_t TextBatchBytes = 256u << 10;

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

// The folder of the month tables, on disk.
fs::path ReportsFolder()
{
    return OnDisk(IncludeBackslash(GetTableFolders().report));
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

// Why a write to a table failed, in the user's words: the cause the engine gave it, as the error
// report names it (the message names the table already); any other failure by its own text.
std::string CauseOf(const std::exception& failure)
{
    const std::string cause =
        FailureCauseText(FailureCauseOf(failure), {}, true, FailureFindingOf(failure));
    return cause.empty() ? failure.what() : cause;
}

// Makes sure the month's table is in place: empty when it is, else why it is not. A table the
// writer had and that is gone is not made again empty while the old one may be elsewhere: its
// rows wait in the text file until it is back (a new run of the studio starts a new one).
// With `check` a table found is brought to the catalogue's structure, once a run (a table
// damaged since fails the write itself). The check reads the whole table: the rows brought in
// from text files, a batch a tick, leave it to the rows of the air (a column the table lacks
// is left blank meanwhile).
std::string MonthTableMissing(const std::string& name, int number, bool create, bool check = true)
{
    std::error_code error;
    if (fs::exists(OnDisk(name), error)) {
        if (check && (!writer || writer->checkedTables.insert(name).second))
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
    fs::create_directories(ReportsFolder(), error);
    try {
        MakeTable(name, number);
    } catch (const std::exception& failure) {
        MonitorControlPoint(MonitorLine("WriteReport: " + FailureText(failure)));
        return "таблицу месяца не удалось создать: " + CauseOf(failure);
    }
    if (writer) {
        writer->seenTables.insert(name);
        writer->checkedTables.insert(name);
    }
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

// A title as the month's table gives it back: 64 characters of its code page, those it lacks
// as "?".
std::string StoredTitle(const std::string& title)
{
    return Cp1251ToUtf8(Utf8ToCp1251(CharLeft(title, 64)));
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

constexpr int64_t MsPerDay = static_cast<int64_t>(MSecsPerDay);

// A day is kept while one of this many of the latest statements needed it: the air's day and
// the days a text file's rows are brought into stay while both go on.
constexpr uint64_t DayKeptStatements = 16;

// Adds a row of the table to the days kept, when its day is one of them.
void KeepRow(const paradox::TableSnapshot& table, const TReportColumns& c, size_t record,
             TTableDays& kept, std::string& text)
{
    const int64_t key =
        KeyOf(table.Get(record, *c.date).asInteger(), table.Get(record, *c.time).asInteger());
    const auto day = kept.days.find(key / MsPerDay);
    if (day == kept.days.end())
        return;
    day->second.keys.insert(key);
    if (c.type && c.name && table.GetAlpha(record, *c.name, text))
        day->second.signatures.insert(
            Signature(key, int(table.Get(record, *c.type).asInteger()), text));
}

// Makes sure the days from `first` to `last` are kept: those that are not are read in one walk
// over the table, which passes the other days' rows over by their stored bytes.
void ReadDays(const paradox::TableSnapshot& table, const TReportColumns& c, int64_t first,
              int64_t last, TTableDays& kept)
{
    TTableDays reading;
    for (int64_t day = first; day <= last; ++day)
        if (!kept.days.count(day))
            reading.days[day];
    if (reading.days.empty())
        return;
    std::vector<paradox::StoredTest> days;
    for (const auto& [op, day] :
         {std::pair(paradox::CompareOp::GreaterOrEqual, reading.days.begin()->first),
          std::pair(paradox::CompareOp::LessOrEqual, reading.days.rbegin()->first)})
        if (std::optional<paradox::StoredTest> test =
                table.PrepareTest(*c.date, op, paradox::Value::Integer(day)))
            days.push_back(std::move(*test));
    std::string text;
    for (size_t record = 0; record < table.RecordCount(); ++record) {
        if (days.size() == 2 && !table.Passes(record, days))
            continue;
        ++writer->rowsRead;
        KeepRow(table, c, record, reading, text);
    }
    kept.days.merge(reading.days);
}

// Forgets the days no recent statement needed, and the tables left without days.
void ForgetOldDays()
{
    for (auto table = writer->tableDays.begin(); table != writer->tableDays.end();) {
        std::erase_if(table->second.days, [](const auto& day) {
            return day.second.neededBy + DayKeptStatements < writer->statements;
        });
        table = table->second.days.empty() ? writer->tableDays.erase(table) : std::next(table);
    }
}

// What a statement did: how long it held the table, how many of its rows it went through (the
// first ones, in order: those after were left for a later statement) and how many of them it
// added.
struct TStatementDone {
    uint64_t heldMs = 0;
    size_t rows = 0;
    size_t added = 0;
};

// Appends `rows` in one statement. The table's key is (FDate, FTime): a row whose moment is
// taken moves on by a millisecond until its key is free, so two rows of one millisecond both
// land. Rows of a text file come with `imported`, the text rows this run brought in already:
// a text row the table holds besides them is not added again, and is passed over at little cost,
// so that the statement goes on to the rows after it; it ends before the row past `mostAdded`
// rows added. Only the table's rows of the days the rows fall on, and of the next (a taken
// moment moves on past midnight), can hold their keys or be them already: those days are read
// once and kept while nobody else writes to the table. The writer's pace learns how long the
// statement held the table from the rows it added, none or more.
TStatementDone AppendRows(paradox::ParadoxTable& table, const std::vector<TReportRecord>& rows,
                          TRowSignatures* imported, size_t mostAdded)
{
    const TReportColumns c(table);
    if (!c.date || !c.time)
        throw EDatabaseError(table.FilePath().filename().string() + ": no FDate or FTime column");
    ++writer->statements;
    TTableDays& kept = writer->tableDays[table.FilePath()];
    const uint64_t began = CurrentClock().TickMs();
    paradox::WriteStatement write(table);
    const paradox::TableSnapshot& base = write.Base();
    if (kept.snapshot.lock().get() != &base)
        kept.days.clear();
    // Until the statement is done the days kept are the table's as it was before it.
    kept.snapshot.reset();
    int64_t firstDay = KeyOf(rows.front()) / MsPerDay;
    int64_t lastDay = firstDay;
    for (const TReportRecord& r : rows) {
        firstDay = std::min(firstDay, KeyOf(r) / MsPerDay);
        lastDay = std::max(lastDay, KeyOf(r) / MsPerDay);
    }
    ReadDays(base, c, firstDay, lastDay + 1, kept);
    for (int64_t day = firstDay; day <= lastDay + 1; ++day)
        kept.days.at(day).neededBy = writer->statements;
    const auto dayOf = [&kept](int64_t key) -> const TDayRows& {
        return kept.days.at(key / MsPerDay);
    };
    std::unordered_set<int64_t> taken;
    std::vector<std::string> appended;
    TRowSignatures matched;
    TStatementDone done;
    for (const TReportRecord& r : rows) {
        if (imported) {
            std::string signature = Signature(KeyOf(r), r.Code, StoredTitle(r.Title));
            if (dayOf(KeyOf(r)).signatures.count(signature) >
                imported->count(signature) + matched.count(signature)) {
                matched.insert(std::move(signature));
                ++done.rows;
                continue;
            }
            if (done.added == mostAdded)
                break;
            appended.push_back(std::move(signature));
        }
        int64_t key = KeyOf(r);
        for (int tries = 0; tries < 1000 && (taken.count(key) || dayOf(key).keys.count(key));
             ++tries)
            ++key;
        taken.insert(key);
        write.Append(RecordOf(c, base.Fields().size(), key, r));
        ++done.added;
        ++done.rows;
    }
    const size_t baseRows = base.RecordCount();
    write.Commit();
    done.heldMs = CurrentClock().TickMs() - began;
    writer->pace.Wrote(done.added, done.heldMs);
    if (imported)
        for (std::string& signature : appended)
            imported->insert(std::move(signature));
    // The rows added follow the table's rows as they were: the days kept take them as read.
    const std::shared_ptr<const paradox::TableSnapshot> now = table.Snapshot();
    std::string text;
    for (size_t record = baseRows; record < now->RecordCount(); ++record)
        KeepRow(*now, c, record, kept, text);
    kept.snapshot = now;
    ForgetOldDays();
    return done;
}

// Writes rows into the month's table: empty when done, else why not. Rows of a text file come
// with the text rows brought in already, and at most `mostAdded` of them are added (see
// AppendRows). `done` gets what the statement did.
std::string WriteToTable(const std::string& name, const std::vector<TReportRecord>& rows,
                         TRowSignatures* imported, size_t mostAdded, TStatementDone& done)
{
    done = {};
    try {
        if (std::string missing = MonthTableMissing(name, kReportTable, true, !imported);
            !missing.empty())
            return missing;
        done = AppendRows(*SqlSession::Current().SharedTable(ResolveTablePath(name)), rows,
                          imported, mostAdded);
        return {};
    } catch (const std::exception& failure) {
        MonitorControlPoint(MonitorLine("WriteReport: " + FailureText(failure)));
        return CauseOf(failure);
    }
}

// The rows appended to a text file in one write, waiting at most `waitMs` for it; a write cut
// short (a disk that filled up) is taken back, so that the file holds whole lines. Empty when
// done, else why not.
std::string WriteTextLines(const fs::path& file, const std::vector<TReportRecord>& rows,
                           int waitMs);

// A text file as the monitor names it.
std::string TextFileName(const fs::path& file)
{
    return "«" + file.filename().string() + "»";
}

// The month's text file beside its table, on disk.
fs::path FallbackFileOf(const std::string& tableName)
{
    return OnDisk(ReportFallbackName(tableName));
}

// Whether a file's name is that of a month's text file ("Rep_2512.TXT", letters of any case).
bool IsMonthTextFile(const fs::path& file)
{
    const std::string name = file.filename().string();
    return name.size() == 12 && SameText(name.substr(0, 4), "Rep_") &&
           std::all_of(name.begin() + 4, name.begin() + 8,
                       [](char c) { return c >= '0' && c <= '9'; }) &&
           SameText(name.substr(8), ".TXT");
}

// The text files whose rows wait for their tables: every month's file beside the tables and
// the files the program's end kept, each folder's in the order of their months.
std::vector<fs::path> TextFilesFound()
{
    std::vector<fs::path> found;
    if (GetTableFolders().report.empty())
        return found;
    for (const fs::path& folder : {ReportsFolder(), ReportKeptFolder()}) {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code kind;
            if (IsMonthTextFile(it->path()) && it->is_regular_file(kind))
                files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        found.insert(found.end(), files.begin(), files.end());
    }
    return found;
}

// Rows went to the text file: the ticks bring them in. A file listed already (found at the start
// under another spelling of its path) is not listed twice, which would read its rows twice.
void BringInLater(const fs::path& file)
{
    const bool listed = std::any_of(
        writer->imports.begin(), writer->imports.end(), [&file](const TTextImport& import) {
            std::error_code error;
            return import.file == file || fs::equivalent(import.file, file, error);
        });
    if (!listed)
        writer->imports.push_back({file});
}

// The next rows of a text file from where its bringing-in stands: at most `most` rows, all of
// one month, and the bytes read for them, with the lines among them that are no rows. Nothing is
// read while a writer holds the file (its write may yet be taken back), and only lines ended by a
// line break.
struct TTextBatch {
    std::vector<TReportRecord> rows;
    std::string unreadable;
    TTextFileId id;
    // Read from its start again: the file was made anew since it was read from.
    bool anew = false;
    uint64_t from = 0;
    uint64_t bytes = 0;
    std::string tail;    // the last bytes read
    bool atEnd = false;  // no whole line is left in the file after it
    // The bytes read from `from` on, and where each row's line ends in them, with the size
    // `unreadable` has there.
    std::string text;
    struct TRowEnd {
        size_t bytes = 0;
        size_t unreadable = 0;
    };
    std::vector<TRowEnd> ends;
};

// Bytes of the reading's end that tell the file read on from one made anew.
constexpr size_t TailBytes = 64;

std::string TailOf(const std::string& text, size_t bytes)
{
    return text.substr(bytes - std::min(bytes, TailBytes), std::min(bytes, TailBytes));
}

// Only the batch's first `count` rows are done with: the lines after them are read again.
void KeepRows(TTextBatch& batch, size_t count)
{
    if (count >= batch.rows.size())
        return;
    batch.rows.resize(count);
    batch.bytes = count == 0 ? 0 : batch.ends[count - 1].bytes;
    batch.unreadable.resize(count == 0 ? 0 : batch.ends[count - 1].unreadable);
    batch.tail = TailOf(batch.text, batch.bytes);
    batch.atEnd = false;
}

[[noreturn]] void FailToRead(const fs::path& file, int error)
{
    throw EInOutError("файл " + TextFileName(file) + " не читается: " + FileFailureReason(error),
                      FailureCauseOfErrno(error), file.filename().string());
}

TTextBatch ReadTextBatch(const TTextImport& import, size_t most)
{
    UniqueFd fd(::open(import.file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        FailToRead(import.file, errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        FailToRead(import.file, errno);
    if (static_cast<uintmax_t>(status.st_size) > FallbackReadLimit)
        throw EInOutError("файл " + TextFileName(import.file) + " больше " +
                          std::to_string(FallbackReadLimit >> 20) +
                          " МБ: это не файл строк отчёта студии");
    TTextBatch batch;
    batch.id = {status.st_dev, status.st_ino};
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_OFD_SETLK, &shared) != 0) {
        batch.anew = import.id != batch.id;
        batch.from = batch.anew ? 0 : import.offset;
        return batch;
    }
    // The reading goes on where it stood while the file is the one read so far: the same file
    // (a file made anew may get the same number), with the bytes read last where they were.
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    const uint64_t back = import.tail.size();
    bool same = import.id == batch.id && import.offset <= size && back <= import.offset;
    if (same && back > 0) {
        std::string last(back, '\0');
        last.resize(paradox::ReadFileAt(fd.get(), last.data(), back, import.offset - back));
        same = last == import.tail;
    }
    batch.anew = !same;
    batch.from = same ? import.offset : 0;
    std::string& text = batch.text;
    text.assign(TextBatchBytes, '\0');
    text.resize(paradox::ReadFileAt(fd.get(), text.data(), text.size(), batch.from));
    const bool toEnd = text.size() < TextBatchBytes;
    std::string month;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            // A line longer than a whole read is no row: it stays in the file, read in parts.
            if (at == 0 && !toEnd) {
                batch.unreadable = text;
                at = text.size();
            }
            break;
        }
        const std::string_view line(text.data() + at, end - at);
        if (std::optional<TReportRecord> row = ParseReportFallbackLine(line)) {
            const std::string table = GetRepTableName(kReportTable, row->Date);
            if (batch.rows.size() == most || (!batch.rows.empty() && table != month))
                break;
            month = table;
            batch.rows.push_back(std::move(*row));
            batch.ends.push_back({end + 1, batch.unreadable.size()});
        } else if (!Trim(line).empty()) {
            batch.unreadable.append(line).append("\n");
        }
        at = end + 1;
    }
    batch.bytes = at;
    batch.tail = TailOf(text, at);
    batch.atEnd = toEnd && text.find('\n', at) == std::string::npos;
    return batch;
}

// Why a text file could not be taken away, in the user's words.
[[noreturn]] void FailToFinish(const fs::path& file, const std::string& why)
{
    throw EInOutError("файл " + TextFileName(file) + " не убран: " + why);
}

// The lines of a text file that are no rows, by why: lines their writers did not finish, and
// others.
struct TKeptLines {
    size_t unfinished = 0;
    size_t others = 0;
};

TKeptLines KeptLinesOf(std::string_view lines)
{
    TKeptLines kept;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        ++(IsUnfinishedLine(lines.substr(at, end - at)) ? kept.unfinished : kept.others);
        at = end + 1;
    }
    return kept;
}

// Once every line read of a text file is in the tables, the file goes, or keeps only the lines
// that are no rows (written beside it and put in its place, so that no row is ever in neither):
// holding its lock, and only while it is the file read and holds nothing more. True when it is
// done with; false when its reading goes on (a line came since, a writer holds it, it was made
// anew). A line a writer that died left without its end is ended as unfinished: read next, it is
// no row and stays in the file.
bool FinishTextFile(const TTextImport& import)
{
    const TLockedTextFile text(import.file, false, 0);
    if (text.Missing())
        return true;  // another studio brought it in and took it away
    if (text.Locked())
        return false;
    if (!text.Held())
        FailToFinish(import.file, text.Failure());
    if (text.Id() != import.id)
        return false;
    paradox::FileLayer& files = paradox::DefaultFiles();
    const uint64_t size = text.Size();
    if (size < import.offset)
        return false;  // not the file read any more
    if (size > import.offset) {
        std::string rest(size - import.offset, '\0');
        rest.resize(paradox::ReadFileAt(text.Fd(), rest.data(), rest.size(), import.offset));
        if (rest.find('\n') == std::string::npos) {
            files.Write(text.Fd(), UnfinishedLineEnd.data(), UnfinishedLineEnd.size(), size);
            files.Sync(text.Fd());
        }
        return false;
    }
    if (import.unreadable.empty()) {
        files.Remove(import.file);
        return true;
    }
    fs::path kept = import.file;
    kept += ".part";
    {
        UniqueFd fd(::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd)
            FailToFinish(import.file, FileFailureReason(errno));
        files.Write(fd.get(), import.unreadable.data(), import.unreadable.size(), 0);
        files.Sync(fd.get());
    }
    std::error_code error;
    fs::rename(kept, import.file, error);
    if (error)
        FailToFinish(import.file, FileFailureReason(error.value()));
    const TKeptLines left = KeptLinesOf(import.unreadable);
    if (left.unfinished > 0)
        MonitorSystemMessage("Отчет эфира: недописанные строки (" +
                                 std::to_string(left.unfinished) +
                                 ") не перенесены в таблицы и остаются в файле " +
                                 TextFileName(import.file) + ": их запись оборвалась",
                             true);
    if (left.others > 0)
        MonitorSystemMessage("Отчет эфира: в файле " + TextFileName(import.file) +
                                 " остаются строки, которые не читаются как строки отчёта",
                             true);
    return true;
}

// Brings the next batch of a text file's rows into the table of their month, from the first
// file that is due: at most `most` rows, of which the table takes as many as the pace expects to
// fit `ms` (one at least when the tick wrote nothing else); those it holds already (a run before
// brought them in) are passed over. A failure leaves them in the file, tried again later, while
// the other files go on.
void BringInTextRows(size_t most, uint64_t ms, bool wroteAny)
{
    size_t added = writer->pace.Rows(most, ms);
    if (added == 0 && !wroteAny)
        added = 1;
    if (added == 0)
        return;
    const uint64_t now = TickCount64();
    for (auto import = writer->imports.begin(); import != writer->imports.end();) {
        if (now < import->retryAt) {
            ++import;
            continue;
        }
        TTextBatch batch;
        try {
            batch = ReadTextBatch(*import, most);
        } catch (const std::exception& failure) {
            // A file that is gone has nothing left to bring in; one that cannot be read stays
            // as it is and keeps no row from the tables.
            if (FailureCauseOf(failure) != TFailureCause::Missing)
                MonitorSystemMessage(
                    "Отчет эфира: строки текстового файла не переносятся в таблицы: " +
                        FailureWords(failure),
                    true);
            import = writer->imports.erase(import);
            continue;
        }
        if (!batch.rows.empty()) {
            const std::string table = GetRepTableName(kReportTable, batch.rows.front().Date);
            TStatementDone done;
            const std::string failure =
                WriteToTable(table, batch.rows, &writer->imported, added, done);
            if (!failure.empty()) {
                import->retryAt = now + ReportRetryMs;
                if (failure != import->told) {
                    import->told = failure;
                    MonitorSystemMessage("Отчет эфира: строки файла " + TextFileName(import->file) +
                                             " ждут таблицу " + FileNameOf(table) + ": " + failure,
                                         true);
                }
                return;
            }
            KeepRows(batch, done.rows);
        }
        import->told.clear();
        if (batch.anew)
            import->unreadable.clear();
        import->id = batch.id;
        import->offset = batch.from + batch.bytes;
        if (batch.bytes > 0)
            import->tail = batch.tail;
        import->unreadable += batch.unreadable;
        import->rows += batch.rows.size();
        if (batch.atEnd) {
            bool done = true;
            try {
                done = FinishTextFile(*import);
            } catch (const std::exception& failure) {
                // Its rows are in the tables; read again later, they are not added twice.
                MonitorSystemMessage(
                    "Отчет эфира: " + FailureWords(failure) + "; его строки уже в таблицах отчёта",
                    true);
            }
            if (done) {
                const TTextImport finished = std::move(*import);
                writer->imports.erase(import);
                if (writer->imports.empty())
                    writer->imported.clear();
                if (finished.rows > 0)
                    MonitorSystemMessage(
                        "Отчет эфира: строки файла " + TextFileName(finished.file) + " (" +
                            std::to_string(finished.rows) + ") перенесены в таблицы отчёта",
                        false);
            }
        }
        return;
    }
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

uint64_t ReportTableRowsRead()
{
    return writer ? writer->rowsRead : 0;
}

uint64_t ReportLongestHoldMs()
{
    return writer ? writer->pace.LongestMs() : 0;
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
        r.Artist = versionText;
        MonitorSystemMessage(r.Artist.empty() ? r.Title : r.Title + ". " + r.Artist, false);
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
    uint64_t heldMs = 0;  // how long the table was held
    std::string tableCause;
    std::string fileCause;
};

// The queue's first rows, at most `most`, all of the first row's month: the next month's rows
// go into another table.
std::vector<TReportRecord> QueueHead(size_t most)
{
    std::vector<TReportRecord> rows;
    if (writer->queue.empty())
        return rows;
    const std::string name = GetRepTableName(kReportTable, writer->queue.front().Date);
    for (const TReportRecord& row : writer->queue) {
        if (rows.size() == most || GetRepTableName(kReportTable, row.Date) != name)
            break;
        rows.push_back(row);
    }
    return rows;
}

// The queue's first rows (as many as the pace expects to fit `ms`, one at least) into their
// table, else into its text file, waiting at most `waitMs` for the file.
TWriteOutcome WriteQueueHead(uint64_t ms, int waitMs)
{
    TWriteOutcome outcome;
    const std::vector<TReportRecord> rows =
        QueueHead(std::max<size_t>(1, writer->pace.Rows(ReportRowsPerFlush, ms)));
    if (rows.empty())
        return outcome;
    const std::string name = GetRepTableName(kReportTable, rows.front().Date);
    outcome.table = name;
    outcome.rows = rows.size();
    TStatementDone done;
    outcome.tableCause = WriteToTable(name, rows, nullptr, rows.size(), done);
    outcome.heldMs = done.heldMs;
    if (!outcome.tableCause.empty()) {
        const fs::path file = FallbackFileOf(name);
        outcome.fileCause = WriteTextLines(file, rows, waitMs);
        if (!outcome.fileCause.empty()) {
            outcome.fate = TWriteOutcome::Kept;
            return outcome;
        }
        BringInLater(file);
        outcome.fate = TWriteOutcome::SavedToText;
    }
    writer->queue.erase(writer->queue.begin(), writer->queue.begin() + rows.size());
    return outcome;
}

// The user's words for a failed write: what became of the rows, and why.
std::string OutcomeText(const TWriteOutcome& outcome)
{
    const std::string table = FileNameOf(outcome.table);
    const std::string file = FileNameOf(ReportFallbackName(outcome.table));
    if (outcome.fate == TWriteOutcome::SavedToText)
        return Msg("Error_Record", "Ошибка записи отчёта: строки сохранены в текстовый файл.") +
               "\r" + "Таблица " + table + ": " + outcome.tableCause + ".\rСтроки (" +
               std::to_string(outcome.rows) + ") записаны в файл " + file +
               " и будут перенесены в таблицу, как только в неё снова можно будет писать.";
    return Msg("Error_Record_Kept",
               "Строки отчёта не записаны ни в таблицу, ни в текстовый файл.") +
           "\r" + "Таблица " + table + ": " + outcome.tableCause + ".\rФайл " + file + ": " +
           outcome.fileCause + ".\rСтроки ждут в памяти студии (не больше " +
           std::to_string(ReportQueueLimit) +
           ") и будут записаны, как только запись снова станет возможной; при выходе из программы "
           "они сохраняются в папке «" +
           ReportKeptFolder().string() + "» и переносятся в таблицы при следующем запуске студии.";
}

// The work monitor's line of a failed write: what became of the rows and why, short enough for
// its line.
std::string OutcomeLine(const TWriteOutcome& outcome)
{
    const std::string table = FileNameOf(outcome.table);
    const std::string file = FileNameOf(ReportFallbackName(outcome.table));
    const std::string rows = "строки (" + std::to_string(outcome.rows) + ")";
    if (outcome.fate == TWriteOutcome::SavedToText)
        return "Отчет эфира: " + rows + " записаны в файл " + file + ", в таблицу " + table +
               " не записаны: " + outcome.tableCause;
    return "Отчет эфира: " + rows + " ждут в памяти студии. " + table + ": " + outcome.tableCause +
           "; " + file + ": " + outcome.fileCause;
}

// Tells a failure: the work monitor gets its line, the error report the whole message.
void Tell(const std::string& line, const std::string& message)
{
    MonitorSystemMessage(line, true);
    if (ReportErrorSink)
        ReportErrorSink(message);
}

// The program's end: the rows still queued could go nowhere. They are kept in the month's
// file of the kept folder, and the user is told how many rows were not written and where
// they are, or that they are lost.
void KeepQueuedRows()
{
    const fs::path folder = ReportKeptFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    size_t kept = 0;
    size_t lost = 0;
    std::string failure;
    while (!writer->queue.empty()) {
        const std::vector<TReportRecord> rows = QueueHead(writer->queue.size());
        const std::string name = GetRepTableName(kReportTable, rows.front().Date);
        const std::string why =
            WriteTextLines(folder / FallbackFileOf(name).filename(), rows, ReportTextWaitMs);
        if (why.empty()) {
            kept += rows.size();
        } else {
            lost += rows.size();
            failure = why;
        }
        writer->queue.erase(writer->queue.begin(), writer->queue.begin() + rows.size());
    }
    std::string text =
        Msg("Error_Record_Exit", "При выходе из программы не записаны строки отчёта:") + " " +
        std::to_string(kept + lost) + ".";
    std::string line = "Отчет эфира: при выходе из программы не записаны строки (" +
                       std::to_string(kept + lost) + ")";
    if (kept > 0) {
        text += "\rСтроки (" + std::to_string(kept) + ") сохранены в папке «" + folder.string() +
                "» и будут перенесены в таблицы отчётов при следующем запуске студии.";
        line += "; сохранены (" + std::to_string(kept) +
                ") и перенесутся в таблицы при следующем запуске";
    }
    if (lost > 0) {
        text += "\rСтроки (" + std::to_string(lost) +
                ") потеряны: их не удалось сохранить и в папке «" + folder.string() +
                "»: " + failure + ".";
        line += "; потеряны (" + std::to_string(lost) + "): " + failure;
    }
    Tell(line, text);
}

}  // namespace

void CreateReportWriter()
{
    writer = std::make_unique<TReportWriter>();
    if (Lang)
        Lang->LoadSection("Reports", writer->texts);
    for (fs::path& file : TextFilesFound())
        writer->imports.push_back({std::move(file)});
}

void FreeReportWriter()
{
    if (writer && !writer->queue.empty()) {
        FlushReports(false);
        if (!writer->queue.empty())
            KeepQueuedRows();
    }
    writer.reset();
}

void FlushReports(bool skip)
{
    if (!writer || (skip && writer->busy))
        return;
    writer->busy = true;
    // After a failure the tick leaves the rows queued until the retry is due; the last flush
    // at the program's end tries at once.
    const uint64_t now = TickCount64();
    TWriteOutcome outcome;
    if (!skip || now >= writer->retryAt) {
        // The tick writes one batch; the last flush writes batch after batch until the queue
        // is empty or a batch can go nowhere, each within a tick's time for holding a table.
        // The tick waits for a text file no longer than for a table.
        const int waitMs = skip ? TickLockWaitMs : ReportTextWaitMs;
        outcome = WriteQueueHead(TickWriteHoldMs, waitMs);
        while (!skip && outcome.fate != TWriteOutcome::Kept && !writer->queue.empty())
            outcome = WriteQueueHead(TickWriteHoldMs, waitMs);
        if (outcome.fate == TWriteOutcome::Written) {
            writer->retryAt = 0;
            writer->told.clear();
        } else {
            writer->retryAt = now + ReportRetryMs;
            const std::string state = std::to_string(outcome.fate) + outcome.table +
                                      outcome.tableCause + outcome.fileCause;
            if (state != writer->told) {
                writer->told = state;
                Tell(OutcomeLine(outcome), OutcomeText(outcome));
            }
        }
    }
    // The rest of the tick's rows, and of its time for holding a table, go to the text files;
    // the program's end leaves them to the next start.
    if (skip && outcome.fate == TWriteOutcome::Written && outcome.rows < ReportRowsPerFlush)
        BringInTextRows(ReportRowsPerFlush - outcome.rows,
                        TickWriteHoldMs - std::min(TickWriteHoldMs, outcome.heldMs),
                        outcome.rows > 0);
    if (writer->dropped > writer->droppedTold) {
        Tell("Отчет эфира: очередь незаписанных строк заполнена (" +
                 std::to_string(ReportQueueLimit) +
                 "), новых строк не сохранено: " + std::to_string(writer->dropped),
             Msg("Error_Record_Lost",
                 "Строки отчёта потеряны: очередь незаписанных строк заполнена.") +
                 "\r" + "В очереди " + std::to_string(ReportQueueLimit) +
                 " строк, которые не удаётся записать; новых строк не сохранено: " +
                 std::to_string(writer->dropped) + ".");
        writer->droppedTold = writer->dropped;
    }
    writer->busy = false;
}

fs::path ReportKeptFolder()
{
    return UserDataFolder() / "ZMStudio" / "ReportRows" /
           fs::absolute(ReportsFolder()).relative_path();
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

// The moment with its milliseconds: rows of one second keep their order and their own keys in
// the table they are brought into.
std::string FallbackLine(const TReportRecord& r)
{
    std::string line = FormatDateTime("dd.mm.yy hh:nn:ss.zzz", DateOf(r.Date) + TimeOf(r.Time)) +
                       '\t' + std::to_string(r.Code);
    for (const std::string* text :
         {&r.Title, &r.Artist, &r.Album, &r.Category, &r.Style, &r.Mood, &r.Sex, &r.Language})
        line += '\t' + FieldText(*text);
    return line + '\t' + ShortestNumber(r.Size) + "\r\n";
}

std::string WriteTextLines(const fs::path& file, const std::vector<TReportRecord>& rows, int waitMs)
{
    std::string lines;
    for (const TReportRecord& r : rows)
        lines += FallbackLine(r);
    return AppendReportText(file, lines, waitMs);
}

}  // namespace

bool WriteReportFallback(const std::string& tableName, const TReportRecord& r)
{
    return WriteTextLines(FallbackFileOf(tableName), {r}, ReportTextWaitMs).empty();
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
    // "dd.mm.yy hh:nn:ss.zzz"; a line written without the milliseconds reads as at 000.
    const std::string& moment = fields[0];
    int day, month, year, hour, minute, second, used = 0, ms = 0;
    if (std::sscanf(moment.c_str(), "%2d.%2d.%2d %2d:%2d:%2d%n", &day, &month, &year, &hour,
                    &minute, &second, &used) != 6)
        return std::nullopt;
    const auto digit = [&moment](size_t at) { return moment[at] >= '0' && moment[at] <= '9'; };
    const size_t seconds = static_cast<size_t>(used);
    if (moment.size() == seconds + 4 && moment[seconds] == '.' && digit(seconds + 1) &&
        digit(seconds + 2) && digit(seconds + 3))
        ms = std::stoi(moment.substr(seconds + 1));
    else if (moment.size() != seconds)
        return std::nullopt;
    TReportRecord r;
    if (!TryEncodeDate(2000 + year, month, day, r.Date) ||
        !TryEncodeTime(hour, minute, second, ms, r.Time))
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
        MonitorSystemMessage("Отчет эфира не прочитан: " + FailureWords(failure), true);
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
