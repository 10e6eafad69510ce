/*
 * Asks for a date range and seven display options, then makes the block plan report of a loaded
 * media plan from them. ShowPlanBlocks runs the dialog modally; the constructor fills the boxes
 * from ReadPlanBlocksOptions and the dates from the plan's own period. On save the dates are
 * checked first, and only an accepted period goes on to MakePlanBlocksReport together with
 * Options(). The plan is held by reference, so it must outlive the dialog.
 */
#include "office/mediaplan/FAdvSetExp.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/shell/OfficeTDate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypedEdit.h"

TFAdvSetExp::TFAdvSetExp(TAdvMediaPlan& plan, QWidget* parent) : QDialog(parent), plan_(plan)
{
    setObjectName("FAdvSetExp");
    setWindowTitle(QString::fromUtf8("План блоков"));
    DateStart = new QDateEdit(this);
    DateEnd = new QDateEdit(this);
    for (QDateEdit* edit : {DateStart, DateEnd}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("dd.MM.yyyy");
        PrepareTypedEdit(*edit);
    }
    const auto box = [this](const char* caption) {
        return new QCheckBox(QString::fromUtf8(caption), this);
    };
    CBShowBeats = box("Показывать влеты и вылеты");
    CBShowRolls = box("Включать в отчет список роликов");
    CBMode = box("Показать расчетное время ролика");
    CBShowMinilist = box("Отображать минилисты в блоках");
    CBShowFree = box("Показывать остаток времени блока");
    CBShowTotal = box("Показывать общее время роликов");
    CBShowFreeBlocks = box("Показывать пустые блоки");
    BtnSave = new QPushButton(QString::fromUtf8("Сформировать"), this);
    BtnSave->setObjectName("BtnSave");
    BtnSave->setDefault(true);
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    BtnCancel->setObjectName("BtnCancel");

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QString::fromUtf8("С"), this));
    dates->addWidget(DateStart);
    dates->addWidget(new QLabel(QString::fromUtf8("по"), this));
    dates->addWidget(DateEnd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    for (QCheckBox* option : {CBShowBeats, CBShowRolls, CBMode, CBShowMinilist, CBShowFree,
                              CBShowTotal, CBShowFreeBlocks})
        layout->addWidget(option);
    layout->addLayout(buttons);

    const TPlanBlocksOptions o = ReadPlanBlocksOptions();
    CBShowBeats->setChecked(o.ShowBeats);
    CBShowRolls->setChecked(o.ShowRolls);
    CBMode->setChecked(o.Mode);
    CBShowMinilist->setChecked(o.ShowMinilist);
    CBShowFree->setChecked(o.ShowFree);
    CBShowTotal->setChecked(o.ShowTotal);
    CBShowFreeBlocks->setChecked(o.ShowFreeBlocks);
    // A week at most, from the first day of the loaded period.
    const TDateTime start = plan.Plan.Start;
    DateStart->setDate(ToQDate(start));
    // TDateTime counts days, so a 30-day plan is offered with an end date seven days after its
    // start, while a 5-day plan keeps its own end. This only presets the field: the user can pick
    // other dates, which BtnSaveClick checks.
    DateEnd->setDate(ToQDate(plan.Plan.End - start > 7 ? start + 7 : plan.Plan.End));

    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Reads back the same seven boxes the constructor fills. A new option needs a line in both places,
// or the user's choice is lost on the way to the report.
TPlanBlocksOptions TFAdvSetExp::Options() const
{
    TPlanBlocksOptions o;
    o.ShowBeats = CBShowBeats->isChecked();
    o.ShowRolls = CBShowRolls->isChecked();
    o.Mode = CBMode->isChecked();
    o.ShowMinilist = CBShowMinilist->isChecked();
    o.ShowFree = CBShowFree->isChecked();
    o.ShowTotal = CBShowTotal->isChecked();
    o.ShowFreeBlocks = CBShowFreeBlocks->isChecked();
    return o;
}

void TFAdvSetExp::BtnSaveClick()
{
    const TDateTime from = FromQDate(DateStart->date());
    const TDateTime to = FromQDate(DateEnd->date());
    // The dates are passed on as picked, even if the first is later than the second. A refused
    // period returns before the report is made and leaves the window open with its settings
    // intact.
    if (!CheckPlanBlocksPeriod(plan_, from, to))
        return;
    MakePlanBlocksReport(plan_, from, to, Options());
    done(mrOk);
}

void ShowPlanBlocks(TAdvMediaPlan& plan)
{
    TFAdvSetExp form(plan);
    // The modal result can be ignored because BtnSaveClick has already made the report by the time
    // the window closes.
    Dialogs().RunModal(form);
}
