/*
 * Moves the spots of one media plan block into other blocks within a time window and leaves
 * notices of what went where. FullParms proposes the settings; TestRun and RealRun both pass them
 * through the checks of Allocate_Exec to Execute, which takes the blocks listed by
 * Create_Block_List and puts each spot into the first one Can_Allocate accepts. Both runs change
 * the loaded plan in memory: a real run then stores the blocks and writes the reports, while a
 * test reloads the month to drop the changes. Analysis collects the log of a run.
 */
#include "office/mediaplan/BlockTransfer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr const char* AllocateSection = "Allocate";
constexpr const char* MotiveSection = "Motive";
constexpr int MotiveCount = 17;
constexpr const char* DefaultReason = "По техническим причинам";
constexpr TDateTime OneHour = 1.0 / 24;
constexpr TDateTime OneMinute = 1.0 / 1440;
const std::string Hyphens64(64, '-');
const std::string Hyphens100(100, '-');

TModalResult Message(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons = mbOKOnly)
{
    return DataBaseMessage(text, type, buttons);
}

// Whole minutes of a time of day, in days.
TDateTime CutToMinute(TDateTime time)
{
    // The small addend lifts times whose fraction of a day came out just below a full minute;
    // without it 10:15 could be cut to 10:14. 10:15:42 gives 10:15:00.
    return std::floor(time * 1440 + 1e-6) / 1440;
}

int HourOf(TDateTime time)
{
    // As in CutToMinute, the addend keeps a full hour from falling into the one before. The
    // remainder keeps times of 24:00 and later within 0 to 23.
    return static_cast<int>(std::floor(time * 24 + 1e-7)) % 24;
}

int MinuteOf(TDateTime time)
{
    return static_cast<int>(std::floor(time * 1440 + 1e-6)) % 60;
}

std::string ShortDate(TDateTime date)
{
    return FormatDateTime("dd.mm.yy", date);
}

std::string ShortTime(TDateTime time)
{
    // Seconds are cut and not rounded, so 14:05:59 shows as 14:05.
    const int minutes = static_cast<int>(std::floor(time * 1440 + 1e-6));
    return Format("%2.2d:%2.2d", {minutes / 60 % 24, minutes % 60});
}

// Appends the lines to a text file, writing the head first when the file is new. A file that
// cannot be written is left alone.
void AppendReport(const std::filesystem::path& file, const std::vector<std::string>& head,
                  const std::string& line)
{
    std::error_code error;
    // Has to be asked before the stream is opened, because opening for append creates the file and
    // the head would then never be written.
    const bool exists = std::filesystem::exists(file, error);
    std::ofstream out(file, std::ios::app);
    if (!out)
        return;
    if (!exists)
        for (const std::string& h : head)
            out << h << "\n";
    out << line << "\n";
}

// The reasons given before, the latest first; the default one when none was.
std::vector<std::string> ReadMotives(TIniFile& ini)
{
    std::vector<std::string> motives;
    // The list ends at the first empty key, so the reasons have to be stored under consecutive
    // numbers, as WriteParm does.
    for (int i = 0; i < MotiveCount; ++i) {
        const std::string reason = ini.ReadString(MotiveSection, "Motive" + std::to_string(i), "");
        if (reason.empty())
            break;
        motives.push_back(reason);
    }
    // The result has at least one entry, which lets FullParms take front() without a check.
    if (motives.empty())
        motives.push_back(DefaultReason);
    return motives;
}

}  // namespace

TAllocateSettings ReadAllocateSettings()
{
    TAllocateSettings s;
    TIniFile ini(DataBaseIniFile());
    s.DayShift = ini.ReadInteger(AllocateSection, "DayShift", 3);
    // A shift of 0 would end the window on the source's own day and time, so it becomes one day.
    if (s.DayShift == 0)
        s.DayShift = 1;
    // The value from the file has to name one of the dh choices: negative ones become 0, and those
    // from dhCount upwards fall back to two hours.
    s.DeltaHour = std::max(ini.ReadInteger(AllocateSection, "DeltaHour", dhTwoHours), 0);
    if (s.DeltaHour >= dhCount)
        s.DeltaHour = dhTwoHours;
    s.CheckMin = ini.ReadBool(AllocateSection, "CheckMin", true);
    s.Color = ini.ReadBool(AllocateSection, "Color", false);
    s.Mode = ini.ReadBool(AllocateSection, "Mode", true);
    s.Client = ini.ReadBool(AllocateSection, "Client", true);
    s.ResetPos = ini.ReadBool(AllocateSection, "ResetPos", true);
    s.Respons = ini.ReadString(AllocateSection, "Respons", "");
    s.Notice = ini.ReadString(AllocateSection, "Notice",
                              (DataBaseIniFile().parent_path() / "Notice").string());
    s.Motives = ReadMotives(ini);
    return s;
}

std::string NoticeFileName(const std::string& client)
{
    std::string name = client;
    // Replaces the characters Windows does not allow in file names, so a client "A/B" gets the
    // file name "A_B" and the slash is not taken for a folder.
    for (char& c : name)
        if (std::string_view("\"*?<>\\/|:").find(c) != std::string_view::npos)
            c = '_';
    return name;
}

// Keeps a reference to the plan, which has to outlive this object, and notes the block's date and
// time once. The row has to be a valid index, as it is used here unchecked.
TBlockTransfer::TBlockTransfer(TAdvMediaPlan& plan, int row, int day)
    : plan_(plan),
      row_(row),
      day_(day),
      sourceDate_(plan.Plan.Start + day),
      sourceTime_(plan.Plan.Rows[static_cast<size_t>(row)].Time)
{}

TAllocateRun TBlockTransfer::FullParms() const
{
    TAllocateRun run;
    run.Settings = ReadAllocateSettings();
    run.Reason = run.Settings.Motives.front();
    // With a shift of 3, a block of the 10th at 14:00 gets a window that ends on the 13th at
    // 14:00.
    run.EndDate = sourceDate_ + run.Settings.DayShift;
    run.EndTime = sourceTime_;
    TDateTime start = Now() + OneHour;
    // The window opens an hour from now, or a day after the source block if that block is still
    // further ahead. At 9:00 on the 10th, a block of that day at 14:00 gives a start on the 11th
    // at 14:00.
    if (sourceDate_ + sourceTime_ > start)
        start = sourceDate_ + sourceTime_ + 1;
    // Date and time are kept apart, as whole days and the fraction of a day; the other methods add
    // them together again.
    run.StartDate = std::floor(start);
    run.StartTime = start - run.StartDate;
    return run;
}

std::string TBlockTransfer::Caption() const
{
    return "Перенос блока " + DateToStr(sourceDate_) + " " + ShortTime(sourceTime_);
}

TDateTime TBlockTransfer::CheckEndDate(TDateTime endDate) const
{
    // Returns a date that can be used in place of the one entered: the plan's last day if it was
    // too late, the day after the source if it was before the source.
    if (endDate > plan_.Plan.End) {
        Message("Медиаплан загружен до " + DateToStr(plan_.Plan.End) +
                    "\rВы не можете указать более позднюю дату",
                mtError);
        return plan_.Plan.End;
    }
    if (endDate < sourceDate_) {
        Message("Распределить блок(и) на более ранние сроки невозможно", mtError);
        return sourceDate_ + 1;
    }
    return endDate;
}

std::vector<TAllocateCandidate> TBlockTransfer::Create_Block_List(const TAllocateRun& run) const
{
    std::vector<TAllocateCandidate> list;
    // The start is cut to the minute like the block times below, so a block standing in the start
    // minute is not lost over some seconds.
    const TDateTime start = run.StartDate + CutToMinute(run.StartTime);
    const TDateTime end = run.EndDate + run.EndTime;
    const TDateTime earliest = Now() + OneHour;
    const TMediaMS_Time& source = plan_.Plan.Rows[static_cast<size_t>(row_)];
    const int sourceHour = HourOf(sourceTime_);
    // Days run in ascending order and rows in the plan's order. Execute takes the first block that
    // fits, so this order decides where a spot lands.
    for (TDateTime date = std::floor(run.StartDate); date <= run.EndDate; date += 1) {
        const int day = static_cast<int>(date - plan_.Plan.Start);
        // The window may reach beyond the loaded period, for which there are no blocks to index.
        if (day < 0 || day >= plan_.Plan.Days())
            continue;
        for (size_t r = 0; r < plan_.Plan.Rows.size(); ++r) {
            const TMediaMS_Time& row = plan_.Plan.Rows[r];
            // Leaving out the source matters beyond the obvious: Execute appends to a target's
            // list while it erases from the source's, and the two must not be the same list.
            if (!row.Blocks[static_cast<size_t>(day)].Exists ||
                (day == day_ && static_cast<int>(r) == row_))
                continue;
            // The window includes a block standing exactly at its end.
            const TDateTime moment = date + CutToMinute(row.Time) + 1.0 / 86400000;
            if (moment < start || moment < earliest || moment - 1.0 / 86400000 > end + 1e-9)
                continue;
            if (run.Settings.Color && row.Color != source.Color)
                continue;
            if (run.Settings.CheckMin && MinuteOf(row.Time) != MinuteOf(sourceTime_))
                continue;
            // Hours are compared within the day. For a source at 14:00 the two-hour choice takes
            // blocks of hours 14 and 15 and the six-hour one hours 14 to 19. The difference does
            // not wrap at midnight, so a source at 23:00 gets just hour 23.
            const int hours = HourOf(row.Time) - sourceHour;
            const bool fits = run.Settings.DeltaHour == dhSameTime   ? row.Ms == source.Ms
                              : run.Settings.DeltaHour == dhTwoHours ? hours >= 0 && hours <= 1
                              : run.Settings.DeltaHour == dhSixHours ? hours >= 0 && hours <= 5
                                                                     : true;
            if (fits)
                list.push_back({day, static_cast<int>(r), date, row.Time});
        }
    }
    return list;
}

const TAdvRollRec* TBlockTransfer::RollOf(const TAdvOutput& output) const
{
    const auto& rolls = plan_.Lists().Rolls;
    // Null for a spot no longer in the catalogue; the callers then treat name, client and
    // advertised subject as empty.
    return output.Roll >= 0 && output.Roll < static_cast<int32_t>(rolls.size())
               ? rolls[static_cast<size_t>(output.Roll)].get()
               : nullptr;
}

std::string TBlockTransfer::BlockText(const TAllocateCandidate& candidate) const
{
    return ShortDate(candidate.Date) + " " + ShortTime(candidate.Time);
}

// Tests one spot against one block, from room to repeats to position, and logs the first reason
// for a refusal. It reads the block's Times, so Block_Content has to have run since the block last
// changed. On success it may change output, which is why Execute passes a copy.
bool TBlockTransfer::Can_Allocate(TAdvOutput& output, int type, const TAllocateCandidate& candidate,
                                  const TAllocateSettings& settings)
{
    TAdvBlock& block = *plan_.Block(candidate.Row, candidate.Day);
    const TAdvRollRec* roll = RollOf(output);
    const auto& list = block.Outputs[static_cast<size_t>(type)];
    const std::string where = BlockText(candidate);
    // The free time counts every order's spots, also those moved in by this run.
    const int free = block.Times.Block - block.Times.Other - block.Times.Spots;
    // Size times ten gives tenths, the unit of the block's times. A spot missing from the
    // catalogue counts as 0 and so passes unless the block is already over its length.
    const int length = roll ? static_cast<int>(std::lround(std::max(roll->Size, 0.0) * 10)) : 0;
    if (length > free) {
        Analysis.push_back("Мало места в " + where);
        return false;
    }
    // Looks through the target's spots of the same type, skipping those without a catalogue entry,
    // so the conditions can use the record directly.
    const auto any = [&](auto&& test) {
        return std::any_of(list.begin(), list.end(), [&](const TAdvOutput& other) {
            const TAdvRollRec* theirs = RollOf(other);
            return theirs && test(other, *theirs);
        });
    };
    if (any([&](const TAdvOutput& other, const TAdvRollRec&) {
            return other.Roll == output.Roll;
        })) {
        Analysis.push_back("Уже есть этот ролик в " + where);
        return false;
    }
    // An empty subject does not count as a repeat; otherwise two spots without one would exclude
    // each other.
    if (settings.Mode && roll && !roll->Mode.empty() &&
        any([&](const TAdvOutput&, const TAdvRollRec& r) { return r.Mode == roll->Mode; })) {
        Analysis.push_back("Запрет по рекламе в " + where);
        return false;
    }
    if (settings.Client && roll && roll->Client &&
        any([&](const TAdvOutput&, const TAdvRollRec& r) {
            return r.Client && r.Client->ShortName == roll->Client->ShortName;
        })) {
        Analysis.push_back("Есть клиент  в " + where);
        return false;
    }
    // Resetting the position makes the check below needless, since a spot planned for any position
    // cannot clash.
    if (settings.ResetPos) {
        output.PlanPos = ppAny;
        return true;
    }
    if (output.PlanPos != ppAny && any([&](const TAdvOutput& other, const TAdvRollRec&) {
            return other.PlanPos == output.PlanPos;
        })) {
        Analysis.push_back("Занята позиция в " + where);
        return false;
    }
    return true;
}

// Adds one move to two files: the common log, and a notice for the client that leaves out the
// client column because its head names the client. The head is written when a file is created, so
// moves added to an existing file stand under the reason and name already there.
void TBlockTransfer::Write_Report_About_Allocate(const TAllocateRun& run, const TAdvOutput& output,
                                                 size_t sourceIndex,
                                                 const TAllocateCandidate& candidate,
                                                 size_t newIndex)
{
    const TAdvRollRec* roll = RollOf(output);
    const std::string name = roll ? roll->Name : std::string();
    const std::string client = roll && roll->Client ? roll->Client->ShortName : std::string();
    const std::string order =
        std::to_string(output.Order) + "/" + Format("%2.2d", {output.Year - 2000});
    const std::string from = ShortDate(sourceDate_);
    const std::string fromTime = ShortTime(sourceTime_);
    const std::string to = ShortDate(candidate.Date);
    const std::string toTime = ShortTime(candidate.Time);
    // Indexes count from 0, the positions in the reports from 1.
    const std::string fromPos = std::to_string(sourceIndex + 1);
    const std::string toPos = std::to_string(newIndex + 1);
    const std::filesystem::path folder(run.Settings.Notice);
    AppendReport(
        folder / "$Log$.TXT",
        {"Список перемещенных роликов " + run.Reason, "",
         "Перемещение выполнял " + run.Settings.Respons, "", Hyphens100,
         Format("%-8s %-5s %-3s %-40s %-20s %-10s %-8s %-5s %-3s",
                {"Дата", "Время", "Поз", "Ролик", "Клиент", "Заказ", "В дату", "Время", "Поз"}),
         Hyphens100},
        Format("%-8s %-5s %-3s %-40s %-20s %-10s %-8s %-5s %-3s",
               {from, fromTime, fromPos, name, client, order, to, toTime, toPos}));
    AppendReport(folder / (NoticeFileName(client) + ".TXT"),
                 {"Уважаемый клиент " + client + "!",
                  run.Reason + " были перенесены выходы нижеследующих роликов", "",
                  "Ответственный: " + run.Settings.Respons, "", Hyphens100,
                  Format("%-8s %-5s %-3s %-40s %-10s %-8s %-5s %-3s",
                         {"Дата", "Время", "Поз", "Ролик", "Заказ", "В дату", "Время", "Поз"}),
                  Hyphens100},
                 Format("%-8s %-5s %-3s %-40s %-10s %-8s %-5s %-3s",
                        {from, fromTime, fromPos, name, order, to, toTime, toPos}));
}

bool TBlockTransfer::Execute(const TAllocateRun& run, bool test)
{
    const std::vector<TAllocateCandidate> candidates = Create_Block_List(run);
    Analysis.push_back("Отобрано " + std::to_string(candidates.size()) + " блоков. Список:");
    for (const TAllocateCandidate& candidate : candidates)
        Analysis.push_back(BlockText(candidate));
    // The candidates' room is read from their times: fresh ones, as a batch may have stored
    // blocks without working them out again.
    for (const TAllocateCandidate& candidate : candidates)
        plan_.Block_Content(candidate.Day, candidate.Row);
    TAdvBlock& source = *plan_.Block(row_, day_);
    // Pairs of row and day. A block that takes several spots is listed once for each.
    std::vector<std::pair<int, int>> changed;
    // The reports of the moves, written once the moves are stored.
    struct TMove {
        TAdvOutput Output;
        size_t From = 0;
        TAllocateCandidate To;
        size_t At = 0;
    };
    std::vector<TMove> moves;
    for (int type = 0; type < AdvTypeCount; ++type) {
        Analysis.push_back("");
        auto& list = source.Outputs[static_cast<size_t>(type)];
        size_t i = 0;
        while (i < list.size()) {
            const TAdvRollRec* roll = RollOf(list[i]);
            Analysis.push_back(Hyphens64);
            Analysis.push_back("Ролик  : " + (roll ? roll->Name : std::string()));
            Analysis.push_back("Клиент :" +
                               (roll && roll->Client ? roll->Client->ShortName : std::string()));
            Analysis.push_back("Реклама:" + (roll ? roll->Mode : std::string()));
            Analysis.push_back("");
            bool moved = false;
            // The first block that accepts the spot gets it, and the search stops there.
            for (const TAllocateCandidate& candidate : candidates) {
                // A copy for each attempt, so that the source's output stays as it was if no block
                // accepts it.
                TAdvOutput output = list[i];
                if (!Can_Allocate(output, type, candidate, run.Settings))
                    continue;
                auto& target =
                    plan_.Block(candidate.Row, candidate.Day)->Outputs[static_cast<size_t>(type)];
                // The spot stays in the type list it came from, so a target receives it under the
                // same type.
                target.push_back(output);
                Analysis.push_back("Перенесен в " + BlockText(candidate));
                if (!test) {
                    Analysis.push_back("Поставлен в " + BlockText(candidate) + " # " +
                                       std::to_string(target.size()));
                    moves.push_back({output, i, candidate, target.size() - 1});
                }
                // The next spot slides into place i, so i moves on just when nothing was moved.
                // With A B C and A moved, i = 0 is B in the next round.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                plan_.OrderBlock(candidate.Row, candidate.Day);
                // Works out the target's times again, so that the next spot is checked against the
                // room this one has left.
                plan_.Block_Content(candidate.Day, candidate.Row);
                changed.emplace_back(candidate.Row, candidate.Day);
                moved = true;
                break;
            }
            if (!moved)
                ++i;
        }
    }
    // The source has lost spots, so its order and times are brought up to date before it is
    // stored.
    plan_.OrderBlock(row_, day_);
    plan_.Block_Content(day_, row_);
    if (!test) {
        changed.emplace_back(row_, day_);
        // Every changed block in one change of AdvBlock; the source's rows of the archive go
        // once that is written.
        if (!plan_.StoreBlocks(changed))
            return false;
        TQuery q;
        q.SQL.Add("DELETE FROM " + AdvTable(kAdvStoreTable) +
                  " WHERE FDate = :Date AND FTime = :Time");
        q.ParamByName("Date").SetAsInteger(static_cast<int64_t>(sourceDate_));
        q.ParamByName("Time").SetAsInteger(plan_.Plan.Rows[static_cast<size_t>(row_)].Ms);
        q.ExecSQL();
        for (const TMove& move : moves)
            Write_Report_About_Allocate(run, move.Output, move.From, move.To, move.At);
    }
    Analysis.push_back(Hyphens64);
    // Spots that no block accepted stay in the source. The result is then false even though the
    // other moves have been made.
    if (!source.Empty()) {
        Message("Внимание! В блоке остались неперенесенные ролики.", mtWarning);
        return false;
    }
    return true;
}

void TBlockTransfer::WriteParm(const TAllocateRun& run) const
{
    TIniFile ini(DataBaseIniFile());
    const TAllocateSettings& s = run.Settings;
    // One step under the file's lock: the reasons are listed as the file holds them then, so one
    // another office gave meanwhile stays in the list.
    ini.LockedUpdate([&] {
        // Stored as the distance from the source's day and not as a date, so that FullParms can
        // apply it to another block. At least 1 is written.
        ini.WriteInteger(AllocateSection, "DayShift",
                         std::max(1, static_cast<int>(std::floor(run.EndDate) - sourceDate_)));
        ini.WriteInteger(AllocateSection, "DeltaHour", s.DeltaHour);
        ini.WriteBool(AllocateSection, "CheckMin", s.CheckMin);
        ini.WriteBool(AllocateSection, "Color", s.Color);
        ini.WriteBool(AllocateSection, "Mode", s.Mode);
        ini.WriteBool(AllocateSection, "Client", s.Client);
        ini.WriteBool(AllocateSection, "ResetPos", s.ResetPos);
        ini.WriteString(AllocateSection, "Respons", s.Respons);
        ini.WriteString(AllocateSection, "Notice", s.Notice);
        // Read before the section is erased. Erasing removes old keys that the new, perhaps
        // shorter, list would not overwrite.
        const std::vector<std::string> motives = ReadMotives(ini);
        ini.EraseSection(MotiveSection);
        const std::string reason = Trim(run.Reason);
        ini.WriteString(MotiveSection, "Motive0", reason);
        int key = 1;
        for (const std::string& other : motives) {
            if (key >= MotiveCount)
                break;
            // The new reason already stands first, so its earlier entry is left out, whatever its
            // case. After "B", a stored list of "A", "b", "C" becomes "B", "A", "C".
            if (AnsiUpperCase(other) == AnsiUpperCase(reason))
                continue;
            ini.WriteString(MotiveSection, "Motive" + std::to_string(key++), other);
        }
    });
}

bool TBlockTransfer::ClearFolder(const std::filesystem::path& folder) const
{
    std::error_code error;
    // Goes through the folder itself and not its subfolders. If it cannot be opened, the error
    // form of the iterator gives an empty range and the method returns true.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || AnsiUpperCase(entry.path().extension().string()) != ".TXT")
            continue;
        // A file another program holds open may stay: the user closes it and tries again, or
        // stops the run before anything is moved.
        while (true) {
            std::error_code removeError;
            // Write permission is added first, because Windows does not delete a file marked
            // read-only.
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, removeError);
            std::filesystem::remove(entry.path(), removeError);
            // Whether the file is still there decides, not the result of remove, so a file that
            // someone else has deleted meanwhile counts as done.
            if (!std::filesystem::exists(entry.path(), removeError))
                break;
            if (Message("Файл " + entry.path().string() +
                            " не удален. Возможно он открыт в другой программе.",
                        mtWarning, ButtonBit(mbRetry) | ButtonBit(mbCancel)) != mrRetry)
                return false;
        }
    }
    return true;
}

// Checks the settings, prepares the folder and starts the run. The checks that need nothing but
// the settings come first, so a wrong entry is reported before a folder is created, a file deleted
// or a setting stored.
bool TBlockTransfer::Allocate_Exec(const TAllocateRun& run, bool test)
{
    if (run.StartDate + run.StartTime > run.EndDate + run.EndTime) {
        Message("Время окончания меньше начального. Выполнение невозможно.", mtError);
        return false;
    }
    if (run.StartDate + run.StartTime < Now()) {
        Message("Начальное время должно быть хотя бы на час больше текущего.", mtError);
        return false;
    }
    if (Trim(run.Reason).empty()) {
        Message("Не указана причина переноса роликов", mtError);
        return false;
    }
    if (Trim(run.Settings.Respons).empty()) {
        Message("Не указан ответственный.", mtError);
        return false;
    }
    if (Trim(run.Settings.Notice).empty()) {
        Message("Укажите папку отчета переноса.", mtError);
        return false;
    }
    const std::filesystem::path folder(run.Settings.Notice);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Asks for the folder itself because create_directories also returns false when the folder
    // already exists.
    if (!std::filesystem::is_directory(folder, error)) {
        Message("Не удалось создать папку " + folder.string(), mtError);
        return false;
    }
    if (run.ClearFolder && !ClearFolder(folder))
        return false;
    // Stored before the run, so the entries are offered again next time even if spots remain
    // unmoved.
    WriteParm(run);
    return Execute(run, test);
}

void TBlockTransfer::TestRun(const TAllocateRun& run)
{
    Analysis.clear();
    Analysis.push_back("=== Режим теста ===");
    Allocate_Exec(run, true);
    Analysis.push_back("=== Тест завершен ===");
    // The test has moved spots in the loaded plan so that each one saw the room left by those
    // before it. Loading the month again brings back the stored state, also after a run that a
    // check stopped.
    plan_.LoadMonth();
}

bool TBlockTransfer::RealRun(const TAllocateRun& run)
{
    Analysis.clear();
    // Nothing is reloaded here: the plan in memory already holds the moves that Execute stores.
    return Allocate_Exec(run, false);
}
