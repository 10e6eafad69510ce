/*
 * Edits the station's own requisites through one table that gives each field its key, label,
 * lengths and typing filter. The editors, the texts to save and the table share one order, so an
 * index means the same requisite in all three. Show fills the editors and remembers what it
 * showed; SBSaveClick hands the texts and that memory to StoreOurRequisites, which writes only
 * when the station still holds the same values.
 */
#include "office/advertising/OurAccnt.h"

#include <algorithm>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvComm.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredValue.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"

// Limit bounds what can be typed and Stored what is saved, and they may differ: the bank code
// takes 8 typed characters but keeps up to 32. Reordering rows reorders the dialog and the texts
// StoreOurRequisites expects.
const std::array<TRequisiteField, RequisiteCount>& RequisiteFields()
{
    static const std::array<TRequisiteField, RequisiteCount> fields{{
        {"Name", &TRequisites::Name, "Наименование", 64, 64, -1, false},
        {"Address", &TRequisites::Address, "Адрес", 80, 80, -1, false},
        {"Accnt", &TRequisites::Accnt, "Р/сч", 32, 32, 1, false},
        {"Bank", &TRequisites::Bank, "в", 80, 80, -1, false},
        {"MFO", &TRequisites::MFO, "МФО", 32, 8, 1, true},
        {"OKPO", &TRequisites::OKPO, "ОКПО", 32, 16, 1, false},
        {"Phone", &TRequisites::Phone, "Тел.", 24, 24, 0, false},
        {"FAX", &TRequisites::FAX, "FAX", 24, 24, 0, false},
        {"Add", &TRequisites::Add, "Дополнительно", 128, 128, -1, false},
    }};
    return fields;
}

TTypedRequisite FilterTypedRequisite(const std::string& text, int caret, int mode, bool caretToEnd)
{
    // The allowed characters are all ASCII, so bytes and characters count alike here.
    TTypedRequisite typed;
    int dropped = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (PhoneDigitAllowed(text[i], mode))
            typed.Text += text[i];
        else if (static_cast<int>(i) < caret)
            ++dropped;
    }
    const int length = static_cast<int>(typed.Text.size());
    typed.Caret = caretToEnd ? length : std::clamp(caret - dropped, 0, length);
    return typed;
}

TRequisitesStore StoreOurRequisites(const std::array<std::string, RequisiteCount>& texts,
                                    const TRequisites& shown)
{
    TRequisitesStore result;
    // A failure to write becomes a message with Changed still false, which tells the caller to
    // keep the typed texts.
    try {
        TRequisites requisites;
        for (size_t i = 0; i < texts.size(); ++i) {
            const TRequisiteField& field = RequisiteFields()[i];
            // Trimmed first, so leading blanks do not use up the stored length.
            requisites.*field.Field = CharLeft(Trim(texts[i]), field.Stored);
        }
        if (!ReplaceRequisites(shown, requisites)) {
            result.Changed = true;
            result.Problem =
                "Реквизиты изменены на другом рабочем месте, пока окно было открыто. Ничего не "
                "записано. Показаны записанные реквизиты: проверьте их и внесите изменения снова.";
        }
    } catch (const std::exception& failure) {
        result.Problem = "Реквизиты не записаны: " + FailureText(failure);
    }
    return result;
}

// Reads the station's settings on each call; a field of blanks counts as empty.
bool HasOurRequisites()
{
    const TRequisites requisites = ReadRequisites();
    for (const TRequisiteField& field : RequisiteFields())
        if (!Trim(requisites.*field.Field).empty())
            return true;
    return false;
}

TFOurAccnt::TFOurAccnt(QWidget* parent) : QDialog(parent)
{
    setObjectName("FOurAccnt");
    setWindowTitle(QString::fromUtf8("Редактирование своих реквизитов"));
    auto* form = new QFormLayout;
    for (size_t i = 0; i < Edits.size(); ++i) {
        const TRequisiteField& field = RequisiteFields()[i];
        QLineEdit* edit = new QLineEdit(this);
        edit->setObjectName(QString("E") + field.Key);
        edit->setMaxLength(field.Limit);
        edit->setMinimumWidth(360);
        // A negative filter means free text, so no handler is attached.
        if (field.Filter >= 0)
            connect(edit, &QLineEdit::textChanged, this, [edit, field](const QString& text) {
                const TTypedRequisite typed = FilterTypedRequisite(
                    text.toStdString(), edit->cursorPosition(), field.Filter, field.CaretToEnd);
                const QString kept = QString::fromStdString(typed.Text);
                // Returning when nothing was dropped leaves the caret where the user has it.
                if (kept == text)
                    return;
                // setText would raise textChanged again from inside its own handler. It also moves
                // the caret to the end, which is why the position was read earlier and is set
                // afterwards.
                const QSignalBlocker blocker(edit);
                edit->setText(kept);
                edit->setCursorPosition(typed.Caret);
            });
        form->addRow(QString::fromUtf8(field.Label), edit);
        Edits[i] = edit;
    }
    auto* save = new QPushButton(QString::fromUtf8("Сохранить реквизиты"), this);
    save->setObjectName("SBSave");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("SBCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TFOurAccnt::SBSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because Show writes to every editor.
    Show(ReadRequisites());
}

void TFOurAccnt::Show(const TRequisites& requisites)
{
    // The next save is compared with this copy, so it must be replaced whenever the editors are
    // refilled.
    shown_ = requisites;
    // Shown as stored, whole (the ОКПО the station holds may be longer than the field takes),
    // and stored again as it is unless the user changes it: the typing filter is for what the
    // user types.
    for (size_t i = 0; i < Edits.size(); ++i) {
        const QSignalBlocker blocker(Edits[i]);
        ShowStoredText(*Edits[i], QString::fromStdString(requisites.*RequisiteFields()[i].Field));
    }
}

void TFOurAccnt::SBSaveClick()
{
    std::array<std::string, RequisiteCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = StoredText(*Edits[i]).toStdString();
    const TRequisitesStore stored = StoreOurRequisites(texts, shown_);
    if (stored.Problem.empty()) {
        accept();
        return;
    }
    // The dialog stays open: with the texts typed, or with the station's requisites again.
    DataBaseMessage(stored.Problem, stored.Changed ? mtWarning : mtError, mbOKOnly);
    // Reloading drops the typed changes and renews the copy to compare with, so the next save can
    // succeed. After other failures the texts stay for another try.
    if (stored.Changed)
        Show(ReadRequisites());
}

// Returns nothing to the caller: a successful save is already written before the dialog closes,
// and a cancel writes nothing.
void EditOurAccnt(QWidget* parent)
{
    TFOurAccnt dialog(parent);
    Dialogs().RunModal(dialog);
}
