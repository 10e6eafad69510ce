/*
 * Saves an edited database row without silently overwriting what another workplace stored in the
 * meantime. TRowMerge lets the caller's writers fill the row twice, with the values as read and as
 * typed, and compares both with the stored ones to find the changed and the conflicting columns.
 * SaveAskingConflicts drives the exchange with the user: it saves with a check, shows the
 * conflicts that come back and saves again over those shown, until none are left or the user
 * prefers to reread. TRowMerge keeps a reference to the dataset, which must stay on the same row
 * from construction to Post.
 */
#include "office/shell/RowMerge.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownCaption.h"

namespace {

// Null, an empty text and zero all count as blank, as a window may write any of them back for a
// field left empty.
bool Blank(const SqlValue& value)
{
    if (IsNull(value))
        return true;
    if (const auto* text = std::get_if<std::string>(&value))
        return text->empty();
    if (const auto* number = std::get_if<int64_t>(&value))
        return *number == 0;
    // What remains has to be a double; std::get throws for any other type.
    return std::get<double>(value) == 0;
}

// Brings integers and doubles to one type, so 3 and 3.0 can be compared. For other values it gives
// false and leaves the output as it was.
bool Number(const SqlValue& value, double& number)
{
    if (const auto* i = std::get_if<int64_t>(&value)) {
        number = static_cast<double>(*i);
        return true;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        number = *d;
        return true;
    }
    return false;
}

std::vector<SqlValue> RowValues(TDataSet& row)
{
    std::vector<SqlValue> values;
    for (int i = 0; i < row.FieldCount(); ++i)
        values.push_back(row.Fields(i).Value());
    return values;
}

// The row's values as `write` leaves them; the row itself is left unchanged.
std::vector<SqlValue> Written(TDataSet& row, const TRowWriter& write)
{
    row.Edit();
    try {
        write(row);
    } catch (...) {
        // Leaves edit mode before the error goes on, so a failing writer does not leave the row
        // half changed.
        row.Cancel();
        throw;
    }
    // Must be read before Cancel, which throws the written values away.
    std::vector<SqlValue> values = RowValues(row);
    row.Cancel();
    return values;
}

// The text for the conflict message: nothing for null, words for a logical field.
std::string Shown(const TField& field)
{
    if (field.IsNull())
        return {};
    if (field.Kind() == ColumnKind::Logical)
        return field.AsBoolean() ? "да" : "нет";
    return field.AsString();
}

}  // namespace

bool SameStoredValue(const SqlValue& a, const SqlValue& b)
{
    // Two blank values are equal even when their types differ, so null turning into 0 or "" is no
    // change.
    if (Blank(a) || Blank(b))
        return Blank(a) && Blank(b);
    // Windows keep some numbers as floats: a value read and written back differs from the
    // stored double beyond a float's precision only.
    double x = 0, y = 0;
    // The tolerance grows with the value and never falls below 1e-6: 2000 and 2000.001 are equal
    // within 0.002, while 1 and 1.001 differ.
    if (Number(a, x) && Number(b, y))
        return std::fabs(x - y) <= 1e-6 * std::max({1.0, std::fabs(x), std::fabs(y)});
    // Here the types must match as well: the text "5" is not equal to the number 5.
    return a == b;
}

// Still a checking write, but one that carries the conflicts the user has already agreed to
// overwrite. A conflict that was not shown stops it as before.
TRowWrite TRowWrite::OverShown(std::vector<TRowConflict> shown)
{
    TRowWrite write(Check);
    write.shown_ = std::move(shown);
    return write;
}

// One save may cover several records, so each takes out just the conflicts that bear its own name.
std::vector<TRowConflict> TRowWrite::ShownOf(const std::string& record) const
{
    std::vector<TRowConflict> of;
    for (const TRowConflict& conflict : shown_)
        if (conflict.Record == record)
            of.push_back(conflict);
    return of;
}

TRowMerge::TRowMerge(TDataSet& row, const TRowWriter& asRead, const TRowWriter& asTyped,
                     const std::vector<TRowConflict>& shown)
    : row_(row)
{
    // The three lists run in step, one entry for each field of the row in field order.
    const std::vector<SqlValue> stored = RowValues(row);
    const std::vector<SqlValue> read = Written(row, asRead);
    typed_ = Written(row, asTyped);
    // An answer holds just for the stored value the user saw. If that value has changed again
    // since, the column conflicts anew.
    const auto answered = [&](const std::string& column, const SqlValue& value) {
        return std::any_of(shown.begin(), shown.end(), [&](const TRowConflict& conflict) {
            return conflict.Column == column && SameStoredValue(conflict.StoredValue, value);
        });
    };
    for (size_t i = 0; i < stored.size(); ++i) {
        const TField& field = row.Fields(static_cast<int>(i));
        // Typed is compared with read and not with stored, so a column the user left alone is not
        // written over another workplace's change.
        const bool changed = !SameStoredValue(read[i], typed_[i]);
        // With 10 read and 12 typed, a stored 11 conflicts. A stored 10 was not changed by others,
        // and a stored 12 is already what the user wants.
        const bool conflicting = changed && !SameStoredValue(stored[i], read[i]) &&
                                 !SameStoredValue(stored[i], typed_[i]) &&
                                 !answered(field.FieldName(), stored[i]);
        changed_.push_back(changed);
        conflicting_.push_back(conflicting);
        if (conflicting)
            conflicts_.push_back({{}, field.FieldName(), Shown(field), {}, stored[i]});
    }
    if (conflicts_.empty())
        return;
    // The typed values go into the row once more so that the fields themselves turn them into
    // text, the same way as the stored ones.
    row.Edit();
    PutChanges(true);
    // Walks along with the columns, as the conflicts were added in the same order.
    auto conflict = conflicts_.begin();
    for (size_t i = 0; i < stored.size(); ++i)
        if (conflicting_[i])
            (conflict++)->Mine = Shown(row.Fields(static_cast<int>(i)));
    row.Cancel();
}

bool TRowMerge::Changed() const
{
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

// The row must already be in edit mode. Without the conflicting columns, those keep their stored
// values.
void TRowMerge::PutChanges(bool withConflicting)
{
    for (size_t i = 0; i < changed_.size(); ++i)
        if (changed_[i] && (withConflicting || !conflicting_[i]))
            row_.Fields(static_cast<int>(i)).SetValue(typed_[i]);
}

bool TRowMerge::Post(TRowWrite mode)
{
    // Refuses before anything is written; the caller then has the conflicts to show.
    if (mode == TRowWrite::Check && !conflicts_.empty())
        return false;
    // Nothing typed means nothing to write, which counts as success and leaves the stored row
    // alone.
    if (!Changed())
        return true;
    row_.Edit();
    PutChanges(true);
    row_.Post();
    return true;
}

void TRowMerge::ReadStored(const TRowReader& reader)
{
    reader(row_);
}

// Shows the reader the stored row with the user's changes laid over it, except in conflicting
// columns, where the stored value stands. The edit is cancelled in either case, so nothing is
// saved.
void TRowMerge::ReadMerged(const TRowReader& reader)
{
    row_.Edit();
    PutChanges(false);
    try {
        reader(row_);
    } catch (...) {
        row_.Cancel();
        throw;
    }
    row_.Cancel();
}

TRowConflictAnswer AskRowConflict(const std::string& record,
                                  const std::vector<TRowConflict>& conflicts,
                                  const std::vector<TRowFieldCaption>& captions)
{
    MessageDialogRequest request;
    request.type = mtWarning;
    request.buttons = mbYesNo;
    request.captions[mbYes] = "Записать";
    request.captions[mbNo] = "Перечитать";
    request.text =
        "Запись " + record + " изменена другим рабочим местом, пока вы её редактировали:";
    for (const TRowConflict& conflict : conflicts) {
        // The column name is shown when no caption is known. If several captions fit, the last one
        // wins.
        std::string caption = conflict.Column;
        for (const TRowFieldCaption& known : captions)
            if (conflict.Column == known.Column)
                caption = known.Caption;
        request.text += "\r" + (conflict.Record.empty() ? "" : conflict.Record + ", ") + caption +
                        ": сохранено «" + conflict.Stored + "», у вас «" + conflict.Mine + "»";
    }
    request.text +=
        "\r\r«Записать» - сохранить ваши значения поверх.\r«Перечитать» - ничего не "
        "записывать и показать запись, как она сохранена сейчас; остальные ваши изменения "
        "останутся в окне.";
    // Any answer other than Yes counts as rereading, so the stored values are not overwritten
    // without a clear choice.
    return Dialogs().MessageDialog(request) == mrYes ? TRowConflictAnswer::Overwrite
                                                     : TRowConflictAnswer::Reread;
}

// Takes the captions from the window's own controls, so the message names fields as the user sees
// them. The pointers must not be null.
std::vector<TRowFieldCaption> ShownFieldCaptions(
    std::initializer_list<std::pair<const char*, const QWidget*>> controls)
{
    std::vector<TRowFieldCaption> captions;
    for (const auto& [column, control] : controls)
        captions.push_back({column, ShownCaption(*control)});
    return captions;
}

const std::vector<TRowFieldCaption>& SoundFieldCaptions()
{
    static const std::vector<TRowFieldCaption> captions = {{"FStartTime", "Начало"},
                                                           {"FFadeInLen", "Начало, Длина"},
                                                           {"FStartVol", "Начало, Громкость"},
                                                           {"FMixIn", "Выступ"},
                                                           {"FMixOut", "Микс"},
                                                           {"FFadeOutLen", "Окончание, Длина"},
                                                           {"FEndVol", "Окончание, Громкость"},
                                                           {"FNoAutoMix", "Автомикс"},
                                                           {"FHAmplif", "Усиление (dB)"}};
    return captions;
}

// The sound captions come last, so for a column named in both lists AskRowConflict uses the sound
// one.
std::vector<TRowFieldCaption> WithSoundFieldCaptions(std::vector<TRowFieldCaption> own)
{
    own.insert(own.end(), SoundFieldCaptions().begin(), SoundFieldCaptions().end());
    return own;
}

// Keeps one entry for each record and column, the latest. If 11 was shown first and 13 later, just
// 13 counts as answered, and a return to 11 is asked about again.
std::vector<TRowConflict> WithAnswered(std::vector<TRowConflict> answered,
                                       const std::vector<TRowConflict>& shown)
{
    for (const TRowConflict& conflict : shown) {
        const auto same =
            std::find_if(answered.begin(), answered.end(), [&](const TRowConflict& a) {
                return a.Record == conflict.Record && a.Column == conflict.Column;
            });
        if (same == answered.end())
            answered.push_back(conflict);
        else
            *same = conflict;
    }
    return answered;
}

bool SaveAskingConflicts(const std::string& record, const std::vector<TRowFieldCaption>& captions,
                         const std::function<std::vector<TRowConflict>(const TRowWrite&)>& save)
{
    std::vector<TRowConflict> conflicts = save(TRowWrite::Check);
    std::vector<TRowConflict> answered;
    while (!conflicts.empty()) {
        if (AskRowConflict(record, conflicts, captions) == TRowConflictAnswer::Reread)
            return false;
        // Earlier answers are kept from round to round; otherwise a save over the newest conflicts
        // would bring the older ones back.
        answered = WithAnswered(std::move(answered), conflicts);
        conflicts = save(TRowWrite::OverShown(answered));
    }
    // Reached when a save returns no conflicts, which is taken as the row being stored.
    return true;
}

std::string RowGoneText(const std::string& record)
{
    return "Запись " + record +
           " не найдена: другое рабочее место удалило или переименовало её. Изменения не "
           "сохранены";
}
