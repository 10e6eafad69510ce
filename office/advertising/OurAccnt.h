#pragma once

// The station's own requisites that head every invoice (name, address, bank account, bank,
// bank code, registration code, phones and a free line), kept in the station settings, and
// the dialog that edits them.

#include <array>
#include <string>

#include <QDialog>

#include "office/shell/SharedSettings.h"

class QLineEdit;

// One requisite: its settings key and field, dialog label, stored length, editor limit,
// what typing keeps (-1 anything, else the mode of PhoneDigitAllowed) and where the caret
// goes after the filter (true: to the end of the text).
struct TRequisiteField {
    const char* Key;
    std::string TRequisites::*Field;
    const char* Label;
    int Stored;
    int Limit;
    int Filter;
    bool CaretToEnd;
};
inline constexpr int RequisiteCount = 9;
const std::array<TRequisiteField, RequisiteCount>& RequisiteFields();

// The text as typing leaves it in a filtered editor: the characters the mode does not allow
// are dropped where they stand (blanks between digits stay; trimming waits for the save). The
// caret moves back over the characters dropped before it, or to the end with `caretToEnd`.
struct TTypedRequisite {
    std::string Text;
    int Caret = 0;
};
TTypedRequisite FilterTypedRequisite(const std::string& text, int caret, int mode, bool caretToEnd);

struct TRequisitesStore {
    std::string Problem;   // empty: stored
    bool Changed = false;  // another office stored requisites since the dialog showed them
};
// Stores the texts (in the order of RequisiteFields) trimmed and cut to their stored lengths
// into the station ini, when it still holds `shown`, the requisites the dialog showed (checked
// and written as one step under the ini's lock); only the requisites' keys are written.
TRequisitesStore StoreOurRequisites(const std::array<std::string, RequisiteCount>& texts,
                                    const TRequisites& shown);

// Whether the station holds any requisite: an invoice without them would carry no payee.
bool HasOurRequisites();

class TFOurAccnt : public QDialog {
    Q_OBJECT
public:
    explicit TFOurAccnt(QWidget* parent = nullptr);

    std::array<QLineEdit*, RequisiteCount> Edits{};
    void SBSaveClick();

private:
    void Show(const TRequisites& requisites);
    TRequisites shown_;
};

// Shows the requisites dialog modally.
void EditOurAccnt(QWidget* parent = nullptr);
