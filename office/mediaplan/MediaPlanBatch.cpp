/*
 * Carries out batch operations on marked spots of the loaded media plan: copy, move, replace,
 * delete, and the taking back of the last one. The marks are the shared state; lookups and the
 * count of past marks depend on their order by block time. An operation passes its checks and the
 * user's question, then a backup is made, the model is changed, the touched blocks are written as
 * one change with a record of it, and the plan is loaded again. Spots that could not be handled
 * keep their marks. The record and the backup serve the roll-back until the user confirms the
 * batch or a new batch replaces them.
 */
#include "office/mediaplan/MediaPlanBatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <system_error>

#include "office/advertising/AdvTables.h"
#include "office/advertising/FSelect_ExecReplace.h"
#include "office/mediaplan/BatchRecord.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/Format.h"
#include "shared/ErrorReport.h"
#include "shared/station/FRMessage.h"

namespace {

// Block times are fractions of a day in floating point, so equal moments may differ in the last
// bits. The added hundredth of a second keeps a value a hair below a full second from falling into
// the previous one: 35999.9999 s becomes 36000, not 35999.
int64_t WholeSeconds(TDateTime when)
{
    return static_cast<int64_t>(std::floor(when * 86400 + 0.01));
}

std::string DateTimeText(TDateTime when)
{
    return FormatDateTime("dd.mm.yy hh:nn", when);
}

// Brings a file's modification time to the day-count form, so that it can be compared with and
// subtracted from Now.
TDateTime FileTime(const std::filesystem::path& file)
{
    const auto written = std::filesystem::last_write_time(file);
    const auto system = std::chrono::file_clock::to_sys(written);
    const double seconds = std::chrono::duration<double>(system.time_since_epoch()).count();
    // Local time of the station, as the clock's Now is.
    const std::time_t whole = static_cast<std::time_t>(seconds);
    // The calendar fields count years from 1900 and months from 0, hence the two corrections
    // below; the time of day is added as a fraction of 86400 seconds.
    std::tm local{};
    localtime_r(&whole, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

}  // namespace

// The order in which Marks must stand: by the second of the block, then by the running number in
// it. The binary searches use the same comparison, so a change here has to suit SameMark as well:
// two marks are the same exactly when neither is less.
bool MarkLess(const TSelectionMark& a, const TSelectionMark& b)
{
    const int64_t sa = WholeSeconds(a.Block);
    const int64_t sb = WholeSeconds(b.Block);
    if (sa != sb)
        return sa < sb;
    return a.Number < b.Number;
}

// A mark is identified by its place, not by the spot it holds: the Output field is left out of the
// comparison.
bool SameMark(const TSelectionMark& a, const TSelectionMark& b)
{
    return WholeSeconds(a.Block) == WholeSeconds(b.Block) && a.Number == b.Number;
}

// Decides whether a spot may join one type list of a block, and at which planned position. The
// same spot twice in a list is refused, whatever the positions. On success the output receives the
// position found; on refusal it is left as it was.
bool AcceptSpot(const std::vector<TAdvOutput>& list, TAdvOutput& output, bool lower)
{
    if (std::any_of(list.begin(), list.end(),
                    [&](const TAdvOutput& o) { return o.Roll == output.Roll; }))
        return false;
    // A stored position outside the enumeration counts as ppAny, so it takes no place from another
    // spot.
    const auto position = [](int8_t planPos) {
        return planPos < 0 || planPos >= ppCount ? ppAny : static_cast<TAdvPlanPos>(planPos);
    };
    const auto taken = [&](TAdvPlanPos p) {
        return std::any_of(list.begin(), list.end(),
                           [&](const TAdvOutput& o) { return position(o.PlanPos) == p; });
    };
    TAdvPlanPos p = position(output.PlanPos);
    if (p != ppAny && taken(p)) {
        // Before-start and after-end have no lower place to give way to, so they are refused even
        // when lowering is allowed.
        if (!lower || p == ppBeforeStart || p == ppAfterEnd)
            return false;
        // The steps run in this order so that one position can fall through several. With first
        // and second taken and third free, ppFirst becomes ppSecond, then ppThird, and stays
        // there; with third taken too it ends as ppAny. A taken ppLast goes straight to ppAny.
        if (p == ppFirst)
            p = ppSecond;
        if (p == ppSecond && taken(p))
            p = ppThird;
        if ((p == ppThird || p == ppLast) && taken(p))
            p = ppAny;
    }
    output.PlanPos = p;
    return true;
}

TMediaPlanBatch::TMediaPlanBatch(TAdvMediaPlan& plan) : plan_(plan) {}

// Gives the marks that the current view would select in one block, in the order of the type lists.
// An absent block gives an empty result.
std::vector<TSelectionMark> TMediaPlanBatch::BlockMarks(int day, int row) const
{
    std::vector<TSelectionMark> marks;
    const TAdvBlock* block = plan_.Block(row, day);
    if (!block || !block->Exists)
        return marks;
    const TAdvRollRec* current = plan_.Current();
    const TAdvOrderRec* order = plan_.Order();
    const auto& rolls = plan_.Lists().Rolls;
    // The other views compare with the current spot. Without this exit a missing current spot
    // would equal an output whose spot is unknown, and the client and mode views would read
    // through a null pointer.
    if (!current && View != mvOrder && View != mvAll)
        return marks;
    int32_t number = 0;
    for (const auto& list : block->Outputs)
        for (const TAdvOutput& output : list) {
            // Counted before the view is applied, so the number is the place among all spots of
            // the block. With two spots in the first type list and one in the second, the last is
            // number 3 even if it alone is taken. Locate counts the same way.
            ++number;
            const TAdvRollRec* roll =
                output.Roll >= 0 && output.Roll < static_cast<int32_t>(rolls.size())
                    ? rolls[static_cast<size_t>(output.Roll)].get()
                    : nullptr;
            const bool ofOrder =
                order && output.Order == order->Order && output.Year == order->Year;
            bool take = false;
            switch (View) {
                case mvRollInOrder:
                    take = ofOrder && roll == current;
                    break;
                case mvRollAllOrders:
                    take = roll == current;
                    break;
                case mvOrder:
                    take = ofOrder;
                    break;
                case mvClient:
                    take = roll && roll->Client && current->Client &&
                           roll->Client->ShortName == current->Client->ShortName;
                    break;
                case mvAll:
                    take = true;
                    break;
                case mvSameMode:
                    take = roll && roll->Mode == current->Mode;
                    break;
            }
            if (take)
                marks.push_back({plan_.BlockDateTime(row, day), number, output});
        }
    return marks;
}

// Changes the marks of a rectangle of days and rows, both ends included. Mode 1 adds what is
// missing, mode 2 removes what is held, and mode 0 does both, which flips each mark. Spots outside
// the current view keep their state.
void TMediaPlanBatch::SetDeSet(int firstDay, int firstRow, int mode, int lastRow, int lastDay)
{
    // The changes are collected first because the search needs Marks sorted and unchanged while
    // the rectangle is walked.
    std::vector<TSelectionMark> add;
    std::vector<TSelectionMark> remove;
    for (int day = firstDay; day <= lastDay; ++day)
        for (int row = firstRow; row <= lastRow; ++row)
            for (const TSelectionMark& mark : BlockMarks(day, row)) {
                const auto found = std::lower_bound(Marks.begin(), Marks.end(), mark, MarkLess);
                const bool held = found != Marks.end() && SameMark(*found, mark);
                if (!held && mode != 2)
                    add.push_back(mark);
                else if (held && mode != 1)
                    remove.push_back(mark);
            }
    // Erasing keeps the order, so the search stays valid from one removal to the next. The
    // additions below are appended in a lump and need the sort.
    for (const TSelectionMark& mark : remove) {
        const auto found = std::lower_bound(Marks.begin(), Marks.end(), mark, MarkLess);
        if (found != Marks.end() && SameMark(*found, mark))
            Marks.erase(found);
    }
    Marks.insert(Marks.end(), add.begin(), add.end());
    std::sort(Marks.begin(), Marks.end(), MarkLess);
}

// A negative day stands for all days of the row and a negative row for all rows of the day; both
// negative flip the whole loaded plan.
void TMediaPlanBatch::ClickInSelect(int day, int row)
{
    const int lastDay = plan_.Plan.Days() - 1;
    const int lastRow = static_cast<int>(plan_.Plan.Rows.size()) - 1;
    SetDeSet(day < 0 ? 0 : day, row < 0 ? 0 : row, 0, row < 0 ? lastRow : row,
             day < 0 ? lastDay : day);
}

// Compares by the block's second alone, so one marked spot is enough to show its block as marked.
bool TMediaPlanBatch::IsMarked(int row, int day) const
{
    if (!plan_.Block(row, day))
        return false;
    const int64_t block = WholeSeconds(plan_.BlockDateTime(row, day));
    return std::any_of(Marks.begin(), Marks.end(),
                       [&](const TSelectionMark& m) { return WholeSeconds(m.Block) == block; });
}

std::string TMediaPlanBatch::RollName(int32_t roll) const
{
    const auto& rolls = plan_.Lists().Rolls;
    return roll >= 0 && roll < static_cast<int32_t>(rolls.size())
               ? rolls[static_cast<size_t>(roll)]->Name
               : "Ролик не найден";
}

// Finds where a marked output stands now in the loaded plan. False means that its block is not
// loaded or that no equal output is left in it; the place may be used only after true.
bool TMediaPlanBatch::Locate(const TSelectionMark& mark, TPlace& place) const
{
    // The same hundredth of a second as in WholeSeconds, so that a block at midnight stored a hair
    // low is not counted to the day before.
    const int day = static_cast<int>(std::floor(mark.Block + 0.01 / 86400) - plan_.Plan.Start);
    const int64_t second = WholeSeconds(mark.Block);
    for (size_t r = 0; r < plan_.Plan.Rows.size(); ++r) {
        if (day < 0 || day >= plan_.Plan.Days() ||
            WholeSeconds(plan_.BlockDateTime(static_cast<int>(r), day)) != second)
            continue;
        const TAdvBlock& block = *plan_.Block(static_cast<int>(r), day);
        // The output at its running number, else (the block changed since) the first equal
        // output of the block.
        int32_t number = 0;
        // The fallback matters within a batch: when the first of two marked spots of a block is
        // removed, the second stands at number 1 while its mark still says 2, and it is found here
        // by its contents.
        TPlace equal;
        for (size_t t = 0; t < block.Outputs.size(); ++t)
            for (size_t i = 0; i < block.Outputs[t].size(); ++i) {
                ++number;
                if (!(block.Outputs[t][i] == mark.Output))
                    continue;
                const TPlace here{static_cast<int>(r), day, static_cast<int>(t), i};
                if (number == mark.Number) {
                    place = here;
                    return true;
                }
                if (equal.row < 0)
                    equal = here;
            }
        place = equal;
        return equal.row >= 0;
    }
    return false;
}

// Moves row and day forward to the first existing block, starting with the given one: down the
// rows of the day, then on to the first row of the next day. A row just past the last is allowed
// and leads to the next day. False when the period ends first, with row and day then no longer
// naming a block.
bool TMediaPlanBatch::StepToBlock(int& row, int& day) const
{
    const int rows = static_cast<int>(plan_.Plan.Rows.size());
    while (day < plan_.Plan.Days()) {
        if (day >= 0 && row >= 0 && row < rows && plan_.Block(row, day)->Exists)
            return true;
        if (++row >= rows) {
            row = 0;
            ++day;
        }
    }
    return false;
}

// Applies the batch's shift, counted in grid rows and days, to one mark's place. With 20 rows, row
// 18 of day 2 shifted by 5 rows and 1 day gives row 23, which wraps to row 3 of day 4. One wrap is
// enough because a row shift is the difference of two rows of the grid. If no block exists there,
// the next existing one is taken.
bool TMediaPlanBatch::TargetOf(const TPlace& place, int dayShift, int rowShift, int& row,
                               int& day) const
{
    const int rows = static_cast<int>(plan_.Plan.Rows.size());
    row = place.row + rowShift;
    day = place.day + dayShift;
    if (row < 0) {
        row += rows;
        --day;
    } else if (row >= rows) {
        row -= rows;
        ++day;
    }
    return day >= 0 && StepToBlock(row, day);
}

// A block that starts at this very moment already counts as past.
bool TMediaPlanBatch::InPast(TDateTime when) const
{
    return when <= Now();
}

// Relies on Marks being sorted by time: the past marks form the front of the list, so the count is
// also the index of the first future mark.
int TMediaPlanBatch::PastCount() const
{
    int count = 0;
    while (count < static_cast<int>(Marks.size()) &&
           InPast(Marks[static_cast<size_t>(count)].Block))
        ++count;
    return count;
}

// The index must name an existing mark; the callers have already turned away the case where all
// marks are past.
std::string TMediaPlanBatch::Range(int firstFuture) const
{
    return DateTimeText(Marks[static_cast<size_t>(firstFuture)].Block) + " - " +
           DateTimeText(Marks.back().Block);
}

// Runs one batch from question to reload. True means that at least one mark was dealt with and the
// write succeeded.
bool TMediaPlanBatch::Run(TBatchOp op, int day, int row, TPasteMode paste, TReplaceMode replace)
{
    if (Marks.empty()) {
        texts_.Dialog("NoMarks", mtInformation, mbOKOnly,
                      "Нет отмеченных роликов: отметьте ролики на вкладке \"Отметить\".");
        return false;
    }
    // Carries the user's answer about spots of other orders from the replacement's check to its
    // execution.
    bool otherOrder = false;
    const bool go = op == boCopy || op == boMove ? CheckCopyMove(op == boMove, day, row)
                    : op == boReplace            ? CheckReplace(otherOrder)
                                                 : CheckDelete();
    // The backup comes after the checks, because making it deletes the previous one: an operation
    // the user declines leaves the last batch open to roll-back.
    if (!go || !CreateBackup())
        return false;
    bool done = false;
    switch (op) {
        case boCopy:
        case boMove:
            done = ExecCopyMove(day, row, op == boMove, paste);
            break;
        case boReplace:
            done = ExecReplace(replace, otherOrder);
            break;
        case boDelete:
            done = ExecDelete();
            break;
    }
    // Loaded again whatever the outcome, since the execution changes the blocks in memory before
    // they are written.
    plan_.LoadMonth();
    return done;
}

// Checks a copy or a move whose first mark is to land on the given block, and asks the user. The
// marks and the model stay as they are.
bool TMediaPlanBatch::CheckCopyMove(bool move, int day, int row)
{
    if (!plan_.Block(row, day))
        return false;
    // Both ends belong to the period, so a difference of 6 is seven days.
    if (plan_.Plan.End - plan_.Plan.Start < 6) {
        texts_.Dialog("CopyErrF", mtError, mbOKOnly,
                      "Копирование и перенос возможны только в периоде не короче недели.");
        return false;
    }
    const TDateTime target = plan_.BlockDateTime(row, day);
    const TSelectionMark& first = Marks.front();
    if (std::abs(first.Block - target) * 86400 < 1) {
        texts_.Dialog("CopyErrP", mtError, mbOKOnly,
                      "Выбранный блок совпадает с блоком первого отмеченного ролика.");
        return false;
    }
    if (InPast(target)) {
        texts_.Dialog("CopyErrD", mtError, mbOKOnly, "Нельзя ставить ролики в прошедшие блоки.");
        return false;
    }
    // Every target must lie in the loaded period: a shift that carries marks past its end
    // (into another month) could not be checked against the blocks there.
    TPlace origin;
    if (!Locate(first, origin)) {
        texts_.Dialog("MarksOutside", mtError, mbOKOnly,
                      "Первый отмеченный ролик (%s) вне загруженного периода: загрузите период, "
                      "в котором лежат отмеченные ролики и место вставки.",
                      {DateTimeText(first.Block)});
        return false;
    }
    // A rehearsal of the shift for each mark with the same lookup the execution uses, so that a
    // batch is turned down as a whole before a block is touched.
    for (const TSelectionMark& mark : Marks) {
        TPlace place;
        int targetRow = 0;
        int targetDay = 0;
        if (!Locate(mark, place) ||
            !TargetOf(place, day - origin.day, row - origin.row, targetRow, targetDay)) {
            texts_.Dialog(
                "RangeOutside", mtError, mbOKOnly,
                "Отмеченный ролик %s после сдвига выходит за пределы загруженного "
                "периода (%s - %s). Загрузите период, вмещающий и отмеченные ролики, "
                "и место вставки.",
                {DateTimeText(mark.Block), DateToStr(plan_.Plan.Start), DateToStr(plan_.Plan.End)});
            return false;
        }
    }
    // For the question's text only. It shifts the last mark by time, while the placing counts rows
    // and days and may go on to a later existing block.
    const TDateTime lastTarget = Marks.back().Block - first.Block + target;
    if (!move)
        return texts_.Dialog("CheckCopy", mtConfirmation, mbYesNo,
                             "Скопировать %d отмеченных роликов (%s - %s) в %s - %s?",
                             {static_cast<int>(Marks.size()), DateTimeText(first.Block),
                              DateTimeText(Marks.back().Block), DateTimeText(target),
                              DateTimeText(lastTarget)}) == mrYes;
    // In a move the past marks are copied rather than moved, so they are named apart in the
    // question and taken off the number to be moved.
    const int past = PastCount();
    if (past == static_cast<int>(Marks.size())) {
        texts_.Dialog("ErrorMove", mtError, mbOKOnly,
                      "Все отмеченные ролики в прошлом: переносить нечего.");
        return false;
    }
    const std::string old =
        past ? texts_.Msg("InOld",
                          "Прошедшие ролики (%d) будут скопированы: прошедший эфир не меняется. ",
                          {past})
             : "";
    return texts_.Dialog("CheckMove", mtConfirmation, mbYesNo,
                         "%sПеренести %d отмеченных роликов (%s - %s) в %s - %s?",
                         {old, static_cast<int>(Marks.size()) - past, DateTimeText(first.Block),
                          DateTimeText(Marks.back().Block), DateTimeText(target),
                          DateTimeText(lastTarget)}) == mrYes;
}

// Checks a replacement and asks the user. The parameter first collects whether marks of other
// orders were met and leaves as the decision whether to bring them into the current order.
bool TMediaPlanBatch::CheckReplace(bool& otherOrder)
{
    const int past = PastCount();
    if (past == static_cast<int>(Marks.size())) {
        texts_.Dialog("OldTime", mtError, mbOKOnly, "Все отмеченные ролики в прошлом.");
        return false;
    }
    const TAdvRollRec* current = plan_.Current();
    if (!current) {
        texts_.Dialog("SelectRoll", mtError, mbOKOnly, "Выберите ролик в списке роликов.");
        return false;
    }
    const TAdvOrderRec* order = plan_.Order();
    const auto& rolls = plan_.Lists().Rolls;
    // Counts the marks the replacement will pass over: past ones, those without a spot and those
    // of another type. With 10 marks, 2 past and 3 of another type, the question speaks of 5
    // skipped and 5 replaced.
    int skipped = past;
    otherOrder = false;
    for (size_t i = static_cast<size_t>(past); i < Marks.size(); ++i) {
        const TAdvOutput& output = Marks[i].Output;
        if (output.Roll < 0) {
            ++skipped;
            continue;
        }
        const TAdvRollRec& roll = *rolls[static_cast<size_t>(output.Roll)];
        const std::string client = roll.Client ? roll.Client->ShortName : "";
        // Tested before the type, so a spot of another client stops the batch even if its type
        // would have been skipped. It also ensures that an order exists for the comparison below.
        if (!order || !order->Client || client != order->Client->ShortName) {
            texts_.Dialog("DiffClient", mtError, mbOKOnly,
                          "Среди отмеченных есть ролики другого клиента.");
            return false;
        }
        if (roll.Type != current->Type)
            ++skipped;
        if (output.Order != order->Order || output.Year != order->Year)
            otherOrder = true;
    }
    if (skipped == static_cast<int>(Marks.size())) {
        texts_.Dialog("OtherType", mtInformation, mbOKOnly,
                      "Отмеченные ролики другого типа, чем выбранный: заменять нечего.");
        return false;
    }
    const std::string old =
        skipped ? texts_.Msg("InOldSkip", "Пропускаются ролики (%d). ", {skipped}) : "";
    if (texts_.Dialog("CheckReplace", mtConfirmation, mbYesNo,
                      "%sЗаменить %d отмеченных роликов (%s)?",
                      {old, static_cast<int>(Marks.size()) - skipped, Range(past)}) != mrYes)
        return false;
    if (!otherOrder)
        return true;
    const TModalResult answer =
        texts_.Dialog("OtherOrder", mtConfirmation, mbYesNoCancel,
                      "Среди отмеченных есть ролики других заказов. Перевести их в текущий заказ?");
    // "Yes" moves such spots into the current order, "no" replaces the spot but leaves them in
    // their own orders, and cancel stops the whole batch.
    otherOrder = answer == mrYes;
    return answer != mrCancel;
}

bool TMediaPlanBatch::CheckDelete()
{
    const int past = PastCount();
    if (past == static_cast<int>(Marks.size())) {
        texts_.Dialog("OldTime", mtError, mbOKOnly, "Все отмеченные ролики в прошлом.");
        return false;
    }
    const std::string old =
        past ? texts_.Msg("InOldDel", "Прошедшие ролики (%d) не удаляются. ", {past}) : "";
    return texts_.Dialog("CheckDel", mtConfirmation, mbYesNo,
                         "%sУдалить %d отмеченных роликов (%s)?",
                         {old, static_cast<int>(Marks.size()) - past, Range(past)}) == mrYes;
}

std::filesystem::path TMediaPlanBatch::BackupPath()
{
    return BatchBackupPath();
}

// The form with an error code does not throw for a file system error: such a failure reads as no
// backup.
bool TMediaPlanBatch::HasBackup()
{
    std::error_code error;
    return std::filesystem::exists(BackupPath(), error);
}

bool TMediaPlanBatch::DeleteBackup()
{
    // The batch's record of its change goes first: a backup without it cannot be taken back.
    std::error_code error;
    // Removing a file that does not exist sets no error, so an absent backup is no failure here.
    if (DeleteBatchRecord())
        std::filesystem::remove(BackupPath(), error);
    if (!error && !std::filesystem::exists(BatchRecordPath(), error))
        return true;
    texts_.Dialog("ErrorDelFile", mtError, mbOKOnly, "Не удалось удалить файл %s",
                  {(error ? BackupPath() : BatchRecordPath()).string()});
    return false;
}

// Copies the block table's file before the batch changes it. If the old backup cannot be deleted
// or the copy fails, the result is false and Run stops before the execution.
bool TMediaPlanBatch::CreateBackup()
{
    if (!DeleteBackup())
        return false;
    try {
        paradox::CopyTableFile(AdvTablePath(kAdvBlockTable), BackupPath());
        return true;
    } catch (const std::exception&) {
        const TAdvTexts back("Back");
        back.Dialog("ErrorCreate", mtError, mbOKOnly,
                    "Не удалось создать файл возврата (backup) %s", {BackupPath().string()});
        return false;
    }
}

// Accepts the batch for good: with the backup gone, RollBack finds nothing to return to.
bool TMediaPlanBatch::ConfirmBatch()
{
    return DeleteBackup();
}

// Takes back the last batch after asking. A refusal or a failure leaves the backup in place, so
// the user can try again.
bool TMediaPlanBatch::RollBack()
{
    if (!HasBackup())
        return false;
    const TAdvTexts back("Back");
    const TDateTime written = FileTime(BackupPath());
    // The question names the state by its age: date and time for another day, the time alone when
    // it is more than 10 minutes old (1440 minutes make a day), otherwise just the previous state.
    const bool today = std::floor(written) == std::floor(Now());
    const TModalResult answer =
        !today ? back.Dialog("RetDay", mtConfirmation, mbYesNo, "Вернуть состояние рекламы на %s?",
                             {FormatDateTime("dd.mm.yy  hh:nn", written)})
        : (Now() - written) * 1440 > 10
            ? back.Dialog("RetDay", mtConfirmation, mbYesNo, "Вернуть состояние рекламы на %s?",
                          {FormatDateTime("hh:nn", written)})
            : back.Dialog("RetAll", mtConfirmation, mbYesNo, "Вернуть предыдущее состояние?");
    if (answer != mrYes)
        return false;
    try {
        // Only the rows the batch changed go back, in one atomic change: what other workplaces
        // wrote meanwhile stays, and a spot they changed again refuses the whole roll-back.
        if (const std::string changed = TakeBackBatch(); !changed.empty()) {
            back.Dialog("Changed", mtError, mbOKOnly,
                        "Возврат невозможен: после операции изменены затронутые ею ролики (%s). "
                        "Таблица рекламы оставлена без изменений.",
                        {changed});
            return false;
        }
    } catch (const std::exception& failure) {
        back.Dialog("Error", mtError, mbOKOnly, "Не удалось восстановить данные из %s (%s)",
                    {BackupPath().string(), FailureText(failure)});
        return false;
    }
    // The backup is used up, and the marks may name spots the roll-back has moved or removed, so
    // both go before the plan is loaded.
    DeleteBackup();
    Marks.clear();
    Marking = false;
    plan_.LoadMonth();
    return true;
}

// The single way of a batch to the table. The record is written inside StoreBlocks before the
// commit, so a failure to write it stops the change instead of leaving one that cannot be taken
// back.
bool TMediaPlanBatch::Store(const std::vector<std::pair<int, int>>& cells)
{
    // Also a batch that changed no block writes its (empty) record: a backup without one is
    // left from a batch that never came to its write.
    if (plan_.StoreBlocks(cells, {}, [](const TBlockWrite& write) { WriteBatchRecord(write); }))
        return true;
    // Nothing of the batch was written: there is nothing to take back.
    DeleteBackup();
    return false;
}

// Takes the marked output out of the model and notes its block for the later write. When it cannot
// be found, both the model and the list of blocks stay unchanged.
bool TMediaPlanBatch::RemoveOutput(const TSelectionMark& mark,
                                   std::vector<std::pair<int, int>>& cells)
{
    // Located afresh each time: a removal or insertion before it in the same block moved its
    // place, and an equal output stands for it (outputs that compare equal are the same spot
    // of the same order at the same planned position).
    TPlace place;
    if (!Locate(mark, place))
        return false;
    auto& list = plan_.Block(place.row, place.day)->Outputs[static_cast<size_t>(place.type)];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(place.index));
    cells.emplace_back(place.row, place.day);
    return true;
}

bool TMediaPlanBatch::ExecDelete()
{
    std::vector<TSelectionMark> kept;
    std::vector<std::pair<int, int>> cells;
    for (size_t i = 0; i < Marks.size(); ++i) {
        ShowProgress("Удаление роликов", static_cast<float>(i * 100 / Marks.size()));
        const TSelectionMark& mark = Marks[i];
        // The removal stands last so that it runs only for a future mark with a known spot;
        // whichever test fails, the mark is kept.
        if (InPast(mark.Block) || mark.Output.Roll < 0 || !RemoveOutput(mark, cells))
            kept.push_back(mark);
    }
    ShowProgress("", -1);
    if (!Store(cells))
        return false;
    const bool done = kept.size() < Marks.size();
    // The marks are replaced only after a successful write: if it fails, the selection is still
    // complete. The kept marks were gathered in order and need no sort.
    Marks = std::move(kept);
    return done;
}

// Places a copy of each marked spot at its shifted block and, for a move, removes the source.
// CheckCopyMove must have passed, since the first mark's place gives the shift.
bool TMediaPlanBatch::ExecCopyMove(int day, int row, bool move, TPasteMode paste)
{
    TPlace origin;
    Locate(Marks.front(), origin);
    const int dayShift = day - origin.day;
    const int rowShift = row - origin.row;
    // Towards later the marks are taken from the last: a block that is the target of one mark
    // and the source of a later one has given up that mark's spot before it is filled.
    const bool later = dayShift > 0 || (dayShift == 0 && rowShift > 0);
    const bool nextBlock = paste == pmNextSkip || paste == pmNextLower;
    const auto& rolls = plan_.Lists().Rolls;
    std::vector<TSelectionMark> kept;
    std::vector<std::pair<int, int>> cells;
    for (size_t n = 0; n < Marks.size(); ++n) {
        ShowProgress(move ? "Перенос роликов" : "Копирование роликов",
                     static_cast<float>(n * 100 / Marks.size()));
        const TSelectionMark& mark = Marks[later ? Marks.size() - 1 - n : n];
        TPlace place;
        int targetRow = 0;
        int targetDay = 0;
        if (mark.Output.Roll < 0 || !Locate(mark, place) ||
            !TargetOf(place, dayShift, rowShift, targetRow, targetDay)) {
            kept.push_back(mark);
            continue;
        }
        // The target list follows from the spot's type in the catalogue; the remainder keeps the
        // index within the block's type lists.
        const auto type =
            static_cast<size_t>(rolls[static_cast<size_t>(mark.Output.Roll)]->Type % AdvTypeCount);
        TAdvOutput output = mark.Output;
        const auto accepts = [&](int r, int d, bool lower) {
            // Each attempt starts again from the marked output, so nothing from the try at the
            // first block carries over to the next one.
            output = mark.Output;
            return !InPast(plan_.BlockDateTime(r, d)) &&
                   AcceptSpot(plan_.Block(r, d)->Outputs[type], output, lower);
        };
        // The next-block modes hold the target to its exact place and give a refused spot to
        // the block after it, where it is skipped at a conflict or placed lower.
        bool accepted = accepts(targetRow, targetDay, paste == pmLower);
        // One further block is tried, not a search to the end of the period: if it refuses too,
        // the spot stays where it was and keeps its mark.
        if (!accepted && nextBlock && StepToBlock(++targetRow, targetDay))
            accepted = accepts(targetRow, targetDay, paste == pmNextLower);
        if (!accepted) {
            kept.push_back(mark);
            continue;
        }
        plan_.Block(targetRow, targetDay)->Outputs[type].push_back(output);
        plan_.OrderBlock(targetRow, targetDay);
        cells.emplace_back(targetRow, targetDay);
        // A spot that went on air stays in its block: the move copies it.
        if (move && !InPast(mark.Block))
            RemoveOutput(mark, cells);
    }
    ShowProgress("", -1);
    if (!Store(cells))
        return false;
    const bool done = kept.size() < Marks.size();
    // Going from the last mark to the first gathers the kept ones backwards, and the searches in
    // Marks need them ascending.
    std::sort(kept.begin(), kept.end(), MarkLess);
    Marks = std::move(kept);
    return done;
}

// Puts other spots in the places of the marked ones, keeping each output's planned position.
// CheckReplace must have passed, as a current spot is taken for granted.
bool TMediaPlanBatch::ExecReplace(TReplaceMode mode, bool otherOrder)
{
    const TAdvRollRec* current = plan_.Current();
    const TAdvOrderRec* order = plan_.Order();
    const auto& catalogue = plan_.Lists();
    std::vector<const TAdvRollRec*> candidates;
    // Only the order's spots of the current spot's type can stand in, so the output remains in the
    // right type list of its block.
    for (const TAdvRollRec* roll : plan_.OrderRolls())
        if (roll->Type == current->Type)
            candidates.push_back(roll);
    std::vector<std::string> names;
    size_t next = 0;
    bool shuffle = false;
    bool started = false;
    std::mt19937 random{std::random_device{}()};
    const auto coin = [&random](int bound) {
        return std::uniform_int_distribution<int>(0, bound - 1)(random);
    };
    // The next replacement spot, nullptr when the run ends (the chooser closed or left empty).
    const auto take = [&]() -> const TAdvRollRec* {
        if (!started) {
            started = true;
            if (mode == rmChoose) {
                // Asked only once an output is about to be replaced.
                if (!ChooseReplacementRolls(candidates, names, shuffle))
                    names.clear();
            } else if (mode == rmCurrent) {
                names = {current->Name};
            } else {
                for (const TAdvRollRec* roll : candidates)
                    names.push_back(roll->Name);
                // Rotation starts at the current spot: with A, B, C and B current it gives B, C,
                // A, B. The random mode starts past the end, so the first call below already
                // shuffles.
                next = mode == rmRotate ? static_cast<size_t>(std::find(candidates.begin(),
                                                                        candidates.end(), current) -
                                                              candidates.begin())
                                        : names.size();
            }
        }
        if (names.empty())
            return nullptr;
        // A pass uses up the whole list before it starts again, so in random mode each name comes
        // once per shuffle. A chosen list runs in its given order first and is rearranged only
        // from the second pass, if that was asked for.
        if (next >= names.size()) {
            if (mode == rmRandom)
                std::shuffle(names.begin(), names.end(), random);
            else if (shuffle)
                ShuffleNeighbours(names, coin);
            next = 0;
        }
        return catalogue.FindRoll(names[next++]);
    };
    std::vector<TSelectionMark> kept;
    std::vector<std::pair<int, int>> cells;
    bool doubles = false;
    for (size_t i = 0; i < Marks.size(); ++i) {
        const TSelectionMark& mark = Marks[i];
        TPlace place;
        // These tests come before a replacement is drawn, so a skipped mark does not use up a turn
        // of the sequence.
        if (InPast(mark.Block) || mark.Output.Roll < 0 ||
            catalogue.Rolls[static_cast<size_t>(mark.Output.Roll)]->Type != current->Type ||
            !Locate(mark, place)) {
            kept.push_back(mark);
            continue;
        }
        const TAdvRollRec* roll = take();
        if (!roll) {
            // The run has ended: this mark and those after it stay marked, while the replacements
            // made so far are still written.
            kept.insert(kept.end(), Marks.begin() + static_cast<std::ptrdiff_t>(i), Marks.end());
            break;
        }
        ShowProgress("Замена роликов", static_cast<float>(i * 100 / Marks.size()));
        const int32_t index = catalogue.RollIndex(roll->Name);
        auto& list = plan_.Block(place.row, place.day)->Outputs[static_cast<size_t>(place.type)];
        // A replacement already in the same list would stand there twice, so the mark is kept and
        // the drawn spot is passed over. Replacing a spot by itself is allowed, which still lets
        // its order be changed.
        if (index != mark.Output.Roll &&
            std::any_of(list.begin(), list.end(),
                        [&](const TAdvOutput& o) { return o.Roll == index; })) {
            doubles = true;
            kept.push_back(mark);
            continue;
        }
        TAdvOutput& output = list[place.index];
        output.Roll = index;
        if (otherOrder && order) {
            output.Order = order->Order;
            output.Year = static_cast<uint16_t>(order->Year);
        }
        cells.emplace_back(place.row, place.day);
    }
    ShowProgress("", -1);
    if (!Store(cells))
        return false;
    const bool done = kept.size() < Marks.size();
    Marks = std::move(kept);
    // Told only after the write has succeeded, when the other replacements really stand in the
    // table.
    if (doubles)
        texts_.Dialog("CheckDouble", mtInformation, mbOKOnly,
                      "Некоторые ролики не заменены: в их блоках уже стоит ролик замены.");
    return done;
}
