/*
 * Shows the broadcast mode held in the shared ExclusionState: the mode running now, when it began
 * and ends, and the one that follows. ShowState copies that state into read-only fields and hides
 * those that have nothing to show. The update button sets the re-read time to now, runs
 * CheckExclusionMode and fills the fields again. ShowModesWindow keeps one window and brings it
 * back to the front when it is already open.
 */
#include "studio/shell/F_Mourning.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "shared/ZMLanguage.h"
#include "studio/shell/StudioExclusion.h"

namespace {

// The window deletes itself on closing; QPointer then turns null, so the next ShowModesWindow
// builds a new one.
QPointer<TF_Mourning> openWindow;

void ShowField(QFormLayout* form, QLineEdit* field, const std::string& text)
{
    field->setText(QString::fromStdString(text));
    field->setVisible(!text.empty());
    if (QWidget* label = form->labelForField(field))
        label->setVisible(!text.empty());
}

} // namespace

// Zero means no time and gives an empty text, which ShowField turns into a hidden row.
std::string ExclusionWindowTime(TDateTime value)
{
    return value == 0 ? std::string() : FormatDateTime("hh:nn    dd.mm.yy", value);
}

TF_Mourning::TF_Mourning(QWidget* parent) : QDialog(parent)
{
    setObjectName("Mourning");
    setWindowTitle("Режимы");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    E_Current = new QLineEdit(this);
    E_Start = new QLineEdit(this);
    E_To = new QLineEdit(this);
    E_NextStatus = new QLineEdit(this);
    E_NextTo = new QLineEdit(this);
    for (QLineEdit* field : {E_Current, E_Start, E_To, E_NextStatus, E_NextTo})
        field->setReadOnly(true);
    form->addRow(E_Current);
    form->addRow("Начат", E_Start);
    form->addRow("До", E_To);
    form->addRow("Следующий режим", E_NextStatus);
    form->addRow("До", E_NextTo);
    auto* buttons = new QDialogButtonBox(this);
    auto* update = buttons->addButton("Обновить", QDialogButtonBox::ActionRole);
    buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(update, &QPushButton::clicked, this, &TF_Mourning::UpdateClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    if (Lang) {
        TLanguageListVar texts;
        Lang->TranslateFormAs(*this, "Exclusion", texts);
    }
    ShowState();
}

void TF_Mourning::ShowState()
{
    // The static cast relies on the constructor having installed a QFormLayout.
    auto* form = static_cast<QFormLayout*>(layout());
    const TExclusionState& s = ExclusionState;
    E_Current->setText(QString::fromStdString(ExclusionModeName(s.CurrentMode)));
    ShowField(form, E_Start, ExclusionWindowTime(s.CurrentStart));
    ShowField(form, E_To, ExclusionWindowTime(s.NextChange));
    ShowField(form, E_NextStatus, s.NextMode != 0 ? ExclusionModeName(s.NextMode) : std::string());
    ShowField(form, E_NextTo, ExclusionWindowTime(s.NextEnd));
}

void TF_Mourning::UpdateClick()
{
    // Must precede the check, which works from the state's re-read time.
    ExclusionState.NextReread = Now();
    CheckExclusionMode();
    ShowState();
}

void ShowModesWindow()
{
    if (!openWindow)
        openWindow = new TF_Mourning;
    openWindow->ShowState();
    openWindow->show();
    openWindow->raise();
}
