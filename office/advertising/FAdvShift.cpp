/*
 * Builds a dialog that turns checked weekdays, checked hours and one minute picked from the grid
 * into a single move of advertising blocks to another minute. The widgets themselves hold the
 * state: Shift() collects them into a TAdvNetShift, and both Verify, which decides whether the
 * move may start, and SBExecClick, which starts it, take their values from there. After a move the
 * minute list is read again, which drops the selection, so the user has to pick a minute before
 * the next one.
 */
#include "office/advertising/FAdvShift.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/advertising/AdvWidgets.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"

namespace {

QListWidget* NewCheckList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

// Items start checked, so the dialog opens with the whole week and the whole day selected and the
// user only narrows it down.
void AddCheck(QListWidget& list, const std::string& text)
{
    auto* item = new QListWidgetItem(QString::fromStdString(text), &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

// Bit i stands for row i, so the lists must be filled in day and hour order and stay under 32
// rows. With only rows 0 and 2 checked the result is 1 | 4 = 5.
int CheckedBits(const QListWidget& list)
{
    int bits = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            bits |= 1 << i;
    return bits;
}

}  // namespace

TFAdvShiftForm::TFAdvShiftForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FAdvShiftForm");
    setWindowTitle(QString::fromUtf8("Изменение рекламной сетки"));
    auto* days = new QGroupBox(QString::fromUtf8(" Дни недели "), this);
    CLDays = NewCheckList(days, "CLDays");
    for (int day = 0; day < 7; ++day)
        AddCheck(*CLDays, DayName(day));
    (new QVBoxLayout(days))->addWidget(CLDays);

    auto* hours = new QGroupBox(QString::fromUtf8("Часы"), this);
    CLHours = NewCheckList(hours, "CLHours");
    CLHours->setFlow(QListView::TopToBottom);
    CLHours->setWrapping(true);
    CLHours->setMinimumWidth(300);
    // Row h covers the hour that starts at h, so the labels run from 00-01 to 23-24.
    for (int h = 0; h < 24; ++h)
        AddCheck(*CLHours, Format("%2.2d-%2.2d", {h, h + 1}));
    SBAllHours = NewAdvButton(hours, "SBAllHours", "Все", "Отметить/снять все часы");
    auto* hoursLayout = new QVBoxLayout(hours);
    hoursLayout->addWidget(CLHours);
    hoursLayout->addWidget(SBAllHours);

    auto* minutes = new QGroupBox(QString::fromUtf8("Минута"), this);
    LBMinutes = new QListWidget(minutes);
    LBMinutes->setObjectName("LBMinutes");
    LBMinutes->setFixedWidth(70);
    (new QVBoxLayout(minutes))->addWidget(LBMinutes);

    GBMove = new QGroupBox(QString::fromUtf8("Перенести"), this);
    GBMove->setObjectName("GBMove");
    EFrom = new QLineEdit(GBMove);
    EFrom->setObjectName("EFrom");
    EFrom->setReadOnly(true);
    SETo = new QSpinBox(GBMove);
    SETo->setObjectName("SETo");
    SETo->setRange(0, 59);
    SBExec = NewAdvButton(GBMove, "SBExec", "Выполнить");
    auto* move = new QFormLayout(GBMove);
    move->addRow(QString::fromUtf8("С минуты"), EFrom);
    move->addRow(QString::fromUtf8("На минуту"), SETo);
    move->addRow(SBExec);

    auto* right = new QVBoxLayout;
    right->addWidget(GBMove);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(days);
    layout->addWidget(hours, 1);
    layout->addWidget(minutes);
    layout->addLayout(right);

    // A null item means the list has lost its selection, and the move box is hidden. Otherwise the
    // target starts equal to the source, say 15 and 15, so the button stays disabled until the
    // user changes the target.
    connect(LBMinutes, &QListWidget::currentRowChanged, this, [this] {
        const QListWidgetItem* item = LBMinutes->currentItem();
        GBMove->setVisible(item != nullptr);
        if (item) {
            EFrom->setText(item->text());
            SETo->setValue(item->text().toInt());
        }
        Verify();
    });
    connect(SETo, &QSpinBox::valueChanged, this, [this] { Verify(); });
    connect(CLDays, &QListWidget::itemChanged, this, [this] { Verify(); });
    connect(CLHours, &QListWidget::itemChanged, this, [this] { Verify(); });
    connect(SBAllHours, &QPushButton::clicked, this, &TFAdvShiftForm::SBAllHoursClick);
    connect(SBExec, &QPushButton::clicked, this, &TFAdvShiftForm::SBExecClick);
    ReadMinutes();
}

void TFAdvShiftForm::ReadMinutes()
{
    LBMinutes->clear();
    for (int minute : AdvNetMinutes())
        LBMinutes->addItem(QString::fromStdString(Format("%2.2d", {minute})));
    GBMove->setVisible(false);
    Verify();
}

TAdvNetShift TFAdvShiftForm::Shift() const
{
    // Empty text in EFrom converts to 0, which is also a real minute. The result alone therefore
    // can't tell whether a minute was picked.
    TAdvNetShift shift;
    shift.Days = CheckedBits(*CLDays);
    shift.Hours = CheckedBits(*CLHours);
    shift.FromMinute = EFrom->text().toInt();
    shift.ToMinute = SETo->value();
    return shift;
}

void TFAdvShiftForm::Verify()
{
    const TAdvNetShift shift = Shift();
    // The current row is tested as well because EFrom keeps its old text after the list is
    // refilled.
    SBExec->setEnabled(LBMinutes->currentItem() != nullptr && shift.FromMinute != shift.ToMinute &&
                       shift.Days != 0 && shift.Hours != 0);
}

void TFAdvShiftForm::SBAllHoursClick()
{
    // 0xFFFFFF is 24 set bits, one for each hour. If even one hour is unchecked the click checks
    // them all, and only a full list is cleared.
    const bool all = CheckedBits(*CLHours) == 0xFFFFFF;
    for (int h = 0; h < CLHours->count(); ++h)
        CLHours->item(h)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

void TFAdvShiftForm::SBExecClick()
{
    SBExec->setEnabled(false);
    TAdvShapeList shapes;
    LoadAdvShapes(shapes);
    const TAdvNetShiftResult result = ShiftAdvNetBlocks(Shift(), shapes);
    // The minutes are read again after a failure as well as a success, and before the message, so
    // the list behind it is already current.
    ReadMinutes();
    if (!result.Problem.empty())
        RuleError(result.Problem);
    else
        DataBaseMessage("Перенос выполнен", mtInformation, mbOKOnly);
}

void ShowAdvShift()
{
    TFAdvShiftForm form;
    Dialogs().RunModal(form);
}
