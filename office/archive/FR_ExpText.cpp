/*
 * Builds the export dialog in code and turns its folder and two day fields into one run of the
 * text export. The save button passes the days to ExecExport, which reads the folder from its
 * field, checks the range, loads the stings and placements, writes the files and tells the outcome
 * itself. The dialog closes with success only when ExecExport returns true, so after a refusal or
 * failure the entered values stay there to be corrected.
 */
#include "office/archive/FR_ExpText.h"

#include <cmath>

#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/DayEdit.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

TFR_ExpTextForm::TFR_ExpTextForm(const std::string& folder, QWidget* parent) : QDialog(parent)
{
    setObjectName("FR_ExpTextForm");
    setWindowTitle(Q("Экспорт в текстовый файл"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* pathRow = new QHBoxLayout;
    DEPath = new QLineEdit(Q(folder), this);
    DEPath->setToolTip(Q("Папка в которую будет выполнен экспорт"));
    DEPath->setMinimumWidth(320);
    SBBrowse = new QPushButton("...", this);
    pathRow->addWidget(DEPath, 1);
    pathRow->addWidget(SBBrowse);
    form->addRow(Q("Удаленная папка"), pathRow);
    DEStart = new QDateEdit(this);
    DEEnd = new QDateEdit(this);
    for (QDateEdit* edit : {DEStart, DEEnd}) {
        PrepareDayEdit(*edit);
        edit->setCalendarPopup(true);
    }
    // A TDateTime counts whole days with the time as its fraction, so floor leaves midnight of
    // today and adding 14 gives the day two weeks later.
    SetDayEditValue(*DEStart, std::floor(Date()));
    SetDayEditValue(*DEEnd, std::floor(Date()) + 14);
    form->addRow(Q("Начиная с"), DEStart);
    form->addRow(Q("заканчивая"), DEEnd);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnSave = new QPushButton(Q("Выполнить"), this);
    BtnCancel = new QPushButton(Q("Отмена"), this);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    connect(SBBrowse, &QPushButton::clicked, this, [this] {
        // The typed text is cleaned and resolved just as ExecExport does it, so browsing starts
        // from the folder an export would use. A cancelled choice returns an empty string and
        // leaves the field alone.
        const QString chosen = QFileDialog::getExistingDirectory(
            this, Q("Удаленная папка"),
            Q(ResolveStoredPath(Unquote(Trim(DEPath->text().toStdString()))).string()));
        if (!chosen.isEmpty())
            DEPath->setText(chosen);
    });
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        if (ExecExport(DayEditValue(*DEStart), DayEditValue(*DEEnd)))
            accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFR_ExpTextForm::ExecExport(TDateTime start, TDateTime end)
{
    // The check returns the text of its refusal, or nothing when the range will do. It comes
    // first, so a refused range costs no loading.
    if (const std::string refused = CheckAdvTextRange(start, end); !refused.empty()) {
        DataBaseMessage(refused, mtError, mbOKOnly);
        return false;
    }
    std::string failure;
    const auto folder = ResolveStoredPath(Unquote(Trim(DEPath->text().toStdString())));
    // A failure can come back as text from the writer or as an exception from any step here. Both
    // end up in the same string, so the code below has one way to tell them.
    try {
        const TAdvStings stings = LoadAdvStings();
        ShowProgress("Загрузка назначений", 0);
        const std::vector<TAdvPlacement> placements = LoadAdvPlacements(start, end);
        ShowProgress("Выполнение экспорта", 0);
        failure = WriteAdvTextDays(folder, start, end, placements, stings, Choose,
                                   [](int percent) { SetProgress(static_cast<float>(percent)); });
    } catch (const std::exception& e) {
        failure = "Экспорт не выполнен: " + FailureText(e);
    }
    // Stands after the catch so that the progress display is ended on success and on failure
    // alike, before a message is shown.
    ShowProgress("", -1);
    if (failure.empty()) {
        DataBaseMessage(AdvTextWrittenText(folder, start, end), mtInformation, mbOKOnly);
        return true;
    }
    DataBaseMessage(failure, mtError, mbOKOnly);
    return false;
}

void ShowAdvTextExport(const std::string& folder)
{
    try {
        TFR_ExpTextForm form(folder);
        Dialogs().RunModal(form);
    } catch (const std::exception& e) {
        DataBaseMessage("Экспорт текстов рекламы невозможен: " + FailureText(e), mtError, mbOKOnly);
    }
}
