/*
 * Collects the search window, rules and paperwork details for moving a block of the media plan,
 * and passes them to TBlockTransfer, which does the work. FullParms loads the proposed run into
 * the controls once, and Run() turns the controls back into a TAllocateRun for each test or real
 * run. After either run, ShowAnalysis copies the lines from transfer_ into a side list that can be
 * folded away. ShowBlockTransfer opens the dialog and reloads the plan if a real run was started.
 */
#include "office/mediaplan/F_AdvAllocate.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/shell/OfficeTDate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypedEdit.h"

// A time that moves only by its arrows, through the media plan's block times.
class TBlockTimeEdit : public QTimeEdit {
public:
    TBlockTimeEdit(const TAdvMediaPlan& plan, int row, QWidget* parent)
        : QTimeEdit(parent), plan_(plan), row_(row)
    {
        setDisplayFormat("HH:mm");
        lineEdit()->setReadOnly(true);
    }
    // Takes a time as a fraction of a day: 0.5 becomes 43200000 ms, shown as 12:00. Rounding hides
    // floating-point error, and the remainder wraps times past midnight, so 1.0625 (25.5 hours)
    // shows as 01:30 and Value() returns 0.0625. Pass a time, not a full date: the milliseconds
    // are converted to int, which holds less than 25 days of them.
    void SetTime(TDateTime time)
    {
        const int ms = static_cast<int>(std::lround(time * 86400000.0)) % 86400000;
        setTime(QTime::fromMSecsSinceStartOfDay(ms));
    }
    TDateTime Value() const { return time().msecsSinceStartOfDay() / 86400000.0; }
    // Moves by rows of the plan instead of by hours or minutes. The position is kept in row_, not
    // worked out from the time shown, and it stops at the ends: with 10 rows, a step up from row 9
    // stays at 9. The row count is read afresh each time because the plan can be reloaded while
    // the dialog is open.
    void stepBy(int steps) override
    {
        const int last = static_cast<int>(plan_.Plan.Rows.size()) - 1;
        // With no rows, last is -1; std::max raises the upper bound to 0 because std::clamp needs
        // a lower bound no greater than the upper one. The time shown then stays as it was.
        row_ = std::clamp(row_ + steps, 0, std::max(last, 0));
        if (last >= 0)
            SetTime(plan_.Plan.Rows[static_cast<size_t>(row_)].Time);
    }

protected:
    // Both arrows stay enabled because the limits are the plan's rows, held in stepBy, and not the
    // earliest and latest time of day that QTimeEdit would go by.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    const TAdvMediaPlan& plan_;
    int row_;
};

TF_AdvAllocateForm::TF_AdvAllocateForm(TAdvMediaPlan& plan, int row, int day, QWidget* parent)
    : QDialog(parent), transfer_(plan, row, day)
{
    setObjectName("F_AdvAllocateForm");
    DateMinSearch = new QDateEdit(this);
    DateMaxSearch = new QDateEdit(this);
    for (QDateEdit* edit : {DateMinSearch, DateMaxSearch}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("dd.MM.yyyy");
        PrepareTypedEdit(*edit);
    }
    TimeMinSearch = new TBlockTimeEdit(plan, row, this);
    TimeMaxSearch = new TBlockTimeEdit(plan, row, this);
    auto* deltaBox = new QGroupBox(QString::fromUtf8("В какой блок переносить"), this);
    auto* deltaLayout = new QVBoxLayout(deltaBox);
    for (const char* caption : {"Только в это же время", "В ближайшие 2 часа",
                                "В это время суток (6 часов) ", "В любой блок"}) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), deltaBox);
        deltaLayout->addWidget(button);
        // The position in this vector is the DeltaHour value, so "В любой блок", the fourth
        // caption, stands for 3. Keep the order of the captions when changing them.
        RGDeltaHour.push_back(button);
    }
    auto* rules = new QGroupBox(QString::fromUtf8("Запреты"), this);
    auto* rulesLayout = new QVBoxLayout(rules);
    CBMode = new QCheckBox(QString::fromUtf8("Запрет по \"Что рекламирует\""), rules);
    CBClient = new QCheckBox(QString::fromUtf8("Запрет по клиенту"), rules);
    CBReset = new QCheckBox(QString::fromUtf8("Сбросить планируемую позицию"), rules);
    CBColor = new QCheckBox(QString::fromUtf8("Ставить в блок такого же цвета"), rules);
    CBMinute = new QCheckBox(QString::fromUtf8("Соблюдать минуту часа"), rules);
    for (QCheckBox* box : {CBMode, CBClient, CBReset, CBColor, CBMinute})
        rulesLayout->addWidget(box);
    CBMotive = new QComboBox(this);
    CBMotive->setEditable(true);
    EFIO = new QLineEdit(this);
    DENotice = new QLineEdit(this);
    CBClear = new QCheckBox(QString::fromUtf8("Очистить папку перед выполнением"), this);
    BtnTest = new QPushButton(QString::fromUtf8("Тест"), this);
    BtnTest->setObjectName("BtnTest");
    BtnSave = new QPushButton(QString::fromUtf8("Выполнить"), this);
    BtnSave->setObjectName("BtnSave");
    BtnClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
    SBVars = new QPushButton(">>", this);
    SBVars->setToolTip(QString::fromUtf8("Анализ выполненных действий"));
    SBVars->setMaximumWidth(32);
    LBVars = new QListWidget(this);
    LBVars->setObjectName("LBVars");
    LBVars->setMinimumWidth(380);
    LBVars->setFont(QFont("Monospace"));
    LBVars->hide();

    auto* window = new QGridLayout;
    window->addWidget(new QLabel(QString::fromUtf8("С"), this), 0, 0);
    window->addWidget(DateMinSearch, 0, 1);
    window->addWidget(TimeMinSearch, 0, 2);
    window->addWidget(new QLabel(QString::fromUtf8("по"), this), 1, 0);
    window->addWidget(DateMaxSearch, 1, 1);
    window->addWidget(TimeMaxSearch, 1, 2);
    auto* choices = new QHBoxLayout;
    choices->addWidget(deltaBox);
    choices->addWidget(rules);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QString::fromUtf8("Причина переноса блоков"), CBMotive);
    form->addRow(QString::fromUtf8("Фамилия и инициалы ответственного"), EFIO);
    form->addRow(QString::fromUtf8("Папка с отчетом переноса и уведомлений"), DENotice);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBVars);
    buttons->addStretch();
    buttons->addWidget(BtnTest);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnClose);
    auto* left = new QVBoxLayout;
    left->addLayout(window);
    left->addLayout(choices);
    left->addLayout(form);
    left->addWidget(CBClear);
    left->addStretch();
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(LBVars, 1);

    // Runs after all controls exist, since it fills them, and before the connections below, so
    // that presetting the dates does not set off DateChanged.
    FullParms();
    connect(DateMaxSearch, &QDateEdit::dateChanged, this, &TF_AdvAllocateForm::DateChanged);
    connect(BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(SBVars, &QPushButton::clicked, this, [this] { SBVarsClick(); });
}

// Shows the run proposed by transfer_ in the controls. It is meant to run once: the reasons are
// appended to CBMotive without clearing it, so a second call would list them twice.
void TF_AdvAllocateForm::FullParms()
{
    const TAllocateRun run = transfer_.FullParms();
    // Kept as the base for Run(), so a setting that has no control here goes back to the transfer
    // with its loaded value.
    settings_ = run.Settings;
    setWindowTitle(QString::fromStdString(transfer_.Caption()));
    const QSignalBlocker startBlocker(DateMinSearch);
    const QSignalBlocker endBlocker(DateMaxSearch);
    DateMinSearch->setDate(ToQDate(run.StartDate));
    TimeMinSearch->SetTime(run.StartTime);
    DateMaxSearch->setDate(ToQDate(run.EndDate));
    TimeMaxSearch->SetTime(run.EndTime);
    // DeltaHour must be 0 to 3, the index of one of the four buttons; the vector access does not
    // check it.
    RGDeltaHour[static_cast<size_t>(run.Settings.DeltaHour)]->setChecked(true);
    CBMode->setChecked(run.Settings.Mode);
    CBClient->setChecked(run.Settings.Client);
    CBReset->setChecked(run.Settings.ResetPos);
    CBColor->setChecked(run.Settings.Color);
    CBMinute->setChecked(run.Settings.CheckMin);
    for (const std::string& reason : run.Settings.Motives)
        CBMotive->addItem(QString::fromStdString(reason));
    CBMotive->setCurrentIndex(0);
    EFIO->setText(QString::fromStdString(run.Settings.Respons));
    DENotice->setText(QString::fromStdString(run.Settings.Notice));
    CBClear->setChecked(false);
    SBVars->setEnabled(false);
}

// Lets transfer_ correct the end date as soon as it is changed, and writes to the field only if
// the answer differs.
void TF_AdvAllocateForm::DateChanged()
{
    const TDateTime date = FromQDate(DateMaxSearch->date());
    const TDateTime checked = transfer_.CheckEndDate(date);
    if (checked != date) {
        // Without the blocker, setDate would emit dateChanged and enter this method again.
        const QSignalBlocker blocker(DateMaxSearch);
        DateMaxSearch->setDate(ToQDate(checked));
    }
}

TAllocateRun TF_AdvAllocateForm::Run() const
{
    TAllocateRun run;
    run.StartDate = FromQDate(DateMinSearch->date());
    run.StartTime = TimeMinSearch->Value();
    run.EndDate = FromQDate(DateMaxSearch->date());
    run.EndTime = TimeMaxSearch->Value();
    // Starts from the loaded settings and overwrites what the controls show. If no radio button
    // were checked, DeltaHour would keep its loaded value.
    run.Settings = settings_;
    for (size_t i = 0; i < RGDeltaHour.size(); ++i)
        if (RGDeltaHour[i]->isChecked())
            run.Settings.DeltaHour = static_cast<int>(i);
    run.Settings.Mode = CBMode->isChecked();
    run.Settings.Client = CBClient->isChecked();
    run.Settings.ResetPos = CBReset->isChecked();
    run.Settings.Color = CBColor->isChecked();
    run.Settings.CheckMin = CBMinute->isChecked();
    run.Settings.Respons = EFIO->text().toStdString();
    run.Settings.Notice = DENotice->text().toStdString();
    run.Settings.Motives.clear();
    for (int i = 0; i < CBMotive->count(); ++i)
        run.Settings.Motives.push_back(CBMotive->itemText(i).toStdString());
    // The box is editable, so the reason may be typed text that is not among its items; Motives
    // above carries the items alone.
    run.Reason = CBMotive->currentText().toStdString();
    run.ClearFolder = CBClear->isChecked();
    return run;
}

void TF_AdvAllocateForm::ShowAnalysis()
{
    LBVars->clear();
    for (const std::string& line : transfer_.Analysis)
        LBVars->addItem(QString::fromStdString(line));
    // The button that unfolds the list works only when there are lines to show.
    SBVars->setEnabled(LBVars->count() > 0);
}

void TF_AdvAllocateForm::SBVarsClick()
{
    // isHidden() tells whether the list itself was folded away; isVisible() would also be false
    // whenever the dialog is not on screen.
    const bool show = LBVars->isHidden();
    LBVars->setVisible(show);
    SBVars->setText(show ? "<<" : ">>");
    adjustSize();
}

// Makes a test run and unfolds the list if it is folded. It leaves ran_ alone, so a test by itself
// does not make ShowBlockTransfer reload the plan.
void TF_AdvAllocateForm::BtnTestClick()
{
    transfer_.TestRun(Run());
    ShowAnalysis();
    if (LBVars->isHidden())
        SBVarsClick();
}

void TF_AdvAllocateForm::BtnSaveClick()
{
    // Set before the run and kept even if it returns false, because a run that did not succeed may
    // still have left the plan in memory different from the table.
    ran_ = true;
    const bool done = transfer_.RealRun(Run());
    ShowAnalysis();
    if (done) {
        // The class name is needed because the local variable done hides the method.
        QDialog::done(mrOk);
        return;
    }
    if (LBVars->isHidden() && LBVars->count() > 0)
        SBVarsClick();
}

void ShowBlockTransfer(TAdvMediaPlan& plan, int row, int day)
{
    // A cell without a block has nothing to move, so the dialog is not opened.
    if (!plan.Block(row, day))
        return;
    TF_AdvAllocateForm form(plan, row, day);
    Dialogs().RunModal(form);
    // Depends on Ran() and not on the modal result: after a failed run the user leaves with
    // "Закрыть", which gives mrCancel, yet the plan must still be reloaded.
    if (form.Ran())
        plan.LoadMonth();
}
