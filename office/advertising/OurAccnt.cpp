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

const std::array<TRequisiteField, RequisiteCount>& RequisiteFields()
{
    static const std::array<TRequisiteField, RequisiteCount> fields{{
        {"Name", &TOfficeSettings::Name, "Наименование", 64, 64, -1, false},
        {"Address", &TOfficeSettings::Address, "Адрес", 80, 80, -1, false},
        {"Accnt", &TOfficeSettings::Accnt, "Р/сч", 32, 32, 1, false},
        {"Bank", &TOfficeSettings::Bank, "в", 80, 80, -1, false},
        {"MFO", &TOfficeSettings::MFO, "МФО", 32, 8, 1, true},
        {"OKPO", &TOfficeSettings::OKPO, "ОКПО", 32, 16, 1, false},
        {"Phone", &TOfficeSettings::Phone, "Тел.", 24, 24, 0, false},
        {"FAX", &TOfficeSettings::FAX, "FAX", 24, 24, 0, false},
        {"Add", &TOfficeSettings::Add, "Дополнительно", 128, 128, -1, false},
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

bool StoreOurRequisites(const std::array<std::string, RequisiteCount>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        const TRequisiteField& field = RequisiteFields()[i];
        OfficeSettings.*field.Field = CharLeft(Trim(texts[i]), field.Stored);
    }
    return SaveSettings();
}

bool HasOurRequisites()
{
    for (const TRequisiteField& field : RequisiteFields())
        if (!Trim(OfficeSettings.*field.Field).empty())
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
        edit->setText(QString::fromStdString(OfficeSettings.*field.Field));
        if (field.Filter >= 0)
            connect(edit, &QLineEdit::textChanged, this, [edit, field](const QString& text) {
                const TTypedRequisite typed = FilterTypedRequisite(
                    text.toStdString(), edit->cursorPosition(), field.Filter, field.CaretToEnd);
                const QString kept = QString::fromStdString(typed.Text);
                if (kept == text)
                    return;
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
}

void TFOurAccnt::SBSaveClick()
{
    std::array<std::string, RequisiteCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = Edits[i]->text().toStdString();
    // SaveSettings has shown why when it could not write: the dialog stays open with the texts.
    if (StoreOurRequisites(texts))
        accept();
}

void EditOurAccnt(QWidget* parent)
{
    TFOurAccnt dialog(parent);
    Dialogs().RunModal(dialog);
}
