#pragma once

// Saving a row a window read earlier, while another workplace may have changed it since.
//
// One rule for every window that keeps a row and saves it later (the cards of clients, spots,
// agents, songs and jingles, the account parameters of an order, the order reminders, the
// default fades and level defaults):
// - The window keeps the row's values as it read them. Its save takes the row's table as it
//   always did (inside its THeldTables scope), finds the row again and writes only the columns
//   whose value the user changed; what another workplace wrote meanwhile into the other
//   columns stays.
// - A column the user changed that another workplace also changed meanwhile, to another value,
//   is a conflict: nothing of the row is written, and the window asks the user
//   (AskRowConflict), naming each such field as the window shows it, with both values:
//   "Записать" saves again, the user's values over the values the questions of this save
//   showed in those columns (TRowWrite::OverShown, WithAnswered); a column another workplace
//   changed again meanwhile, or one the user changed that another workplace changed since, is
//   a conflict again and is asked about with its new value (SaveAskingConflicts asks until
//   none is left), while one still holding the value a question showed is not asked again;
//   "Перечитать" writes nothing: the window takes the row as it is stored now as its row as
//   read, and shows it with the user's changes that met no conflict, so that the next save
//   writes those.
// - A row that another workplace deleted (or renamed: its key moved) is not found: the save
//   says so (RowGoneText where the window has no words of its own) and writes nothing; it never
//   adds the row again.
// - A command that sets values on many rows at once (the user gives them for all of them)
//   writes only what it sets, over whatever is stored: TRowWrite::Overwrite.
// Values are compared as stored: a blank equals 0, "" and false, and numbers equal within a
// float's precision.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/sql/DB.h"

class QWidget;

// Puts a record's values into the current record's fields, as the save writes them.
using TRowWriter = std::function<void(TDataSet&)>;
// Takes a record's values from the current record's fields.
using TRowReader = std::function<void(TDataSet&)>;

struct TRowConflict {
    std::string Record;  // which row, for a message over several rows; may be empty
    std::string Column;
    std::string Stored;  // as the other workplace left it, as text
    std::string Mine;
    SqlValue StoredValue;  // Stored as the column holds it
};

// How a save meets what another workplace wrote meanwhile into the columns the user changed.
class TRowWrite {
public:
    enum TKind : uint8_t {
        Check,      // a conflict writes nothing
        Overwrite,  // the user's values go over whatever is stored
    };
    TRowWrite(TKind kind)
        : kind_(kind) {}  // NOLINT(google-explicit-constructor): a kind is a write
    // The user answered "Записать" to the questions that showed `shown`: a Check that takes
    // the user's values over those values; a column holding another value by now is a
    // conflict.
    static TRowWrite OverShown(std::vector<TRowConflict> shown);

    bool operator==(TKind kind) const { return kind_ == kind; }
    // The conflicts the questions showed; of a save over several rows, those of one row (their
    // Record).
    const std::vector<TRowConflict>& Shown() const { return shown_; }
    std::vector<TRowConflict> ShownOf(const std::string& record) const;

private:
    TKind kind_;
    std::vector<TRowConflict> shown_;
};

class TRowMerge {
public:
    // `row` stands on the row, found again under the save's held tables. `asRead` writes the
    // record as the window read it, `asTyped` as the user left it; the columns they write
    // differently are the user's changes. A changed column still holding the value `shown`
    // for it (TRowWrite::Shown) is no conflict: the user chose to write over that value.
    // Leaves `row` as it found it.
    TRowMerge(TDataSet& row, const TRowWriter& asRead, const TRowWriter& asTyped,
              const std::vector<TRowConflict>& shown = {});

    const std::vector<TRowConflict>& Conflicts() const { return conflicts_; }

    // Writes the user's changes into the row and posts it; with Check and a conflict, writes
    // nothing and gives false.
    bool Post(TRowWrite mode);
    // The row as stored now (after Post: as written).
    void ReadStored(const TRowReader& reader);
    // The row as stored now with the user's changes that meet no conflict: what the window
    // shows after "Перечитать".
    void ReadMerged(const TRowReader& reader);

private:
    // Whether the user changed any column.
    bool Changed() const;
    // The user's changes into the row being edited; the conflicting ones only when asked.
    void PutChanges(bool withConflicting);

    TDataSet& row_;
    std::vector<SqlValue> typed_;
    std::vector<bool> changed_;
    std::vector<bool> conflicting_;
    std::vector<TRowConflict> conflicts_;
};

// Whether two stored values are the same value.
bool SameStoredValue(const SqlValue& a, const SqlValue& b);

// The fields of the message, by column: named as the window the user saves from shows them.
struct TRowFieldCaption {
    std::string Column;
    std::string Caption;
};

// The captions of the columns `controls` edit, as their window shows them (ShownCaption): the
// labels the language file gave them included.
std::vector<TRowFieldCaption> ShownFieldCaptions(
    std::initializer_list<std::pair<const char*, const QWidget*>> controls);

// The captions of a sound's markup columns, as the markup editor shows them: the same on every
// card whose save writes them (songs, jingles, spots).
const std::vector<TRowFieldCaption>& SoundFieldCaptions();
// A card's own captions followed by SoundFieldCaptions.
std::vector<TRowFieldCaption> WithSoundFieldCaptions(std::vector<TRowFieldCaption> own);

enum class TRowConflictAnswer : uint8_t { Overwrite, Reread };
// Tells that another workplace changed what the user changed in `record` ("клиента «Кофейня
// Зерно»") and asks "Записать" or "Перечитать". An unanswered question re-reads (writes
// nothing).
TRowConflictAnswer AskRowConflict(const std::string& record,
                                  const std::vector<TRowConflict>& conflicts,
                                  const std::vector<TRowFieldCaption>& captions);

// The columns answered "Записать" so far in one save, with `shown`, those of the latest
// question, taken in: each column (of each row) keeps the stored value its last question
// showed, so that it is not asked about again while it still holds that value.
std::vector<TRowConflict> WithAnswered(std::vector<TRowConflict> answered,
                                       const std::vector<TRowConflict>& shown);

// Saves through `save`, asking about the conflicts it gives until none is left: first with
// Check; after each "Записать" again over the values every question of this save showed
// (WithAnswered), so that a value another workplace saved while a question was up is asked
// about in turn, and a value answered before is not. False when the user chose "Перечитать"
// (nothing more written); true when `save` gave no conflict.
bool SaveAskingConflicts(const std::string& record, const std::vector<TRowFieldCaption>& captions,
                         const std::function<std::vector<TRowConflict>(const TRowWrite&)>& save);

// A row the save no longer finds: "Запись <record> не найдена: ..."
std::string RowGoneText(const std::string& record);
