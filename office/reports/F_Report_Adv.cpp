/*
 * Runs the page on which a user picks an advertising report, a date range and, for some reports,
 * an entry from a list. A change of report type or date goes through RGTypeClick, which switches
 * the option controls, reloads the list through SGShow and fits the widths again. ExecuteClick
 * reads the same controls and hands the range and the selected row's texts to TAdvReports or
 * TAdvReconciliation. Init sets the starting dates and reloads the list once more.
 */
#include "office/reports/F_Report_Adv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableWidget>

#include "office/reports/AdvReconciliation.h"
#include "office/reports/ReportControls.h"
#include "office/reports/ReportOutput.h"
#include "shared/ZMLanguage.h"

namespace {

// The choice list's column captions by report choice.
const char* const ListCaptions[arClient + 1][2] = {
    {"Дата", "Время"},
    {"Клиент", "Ролик"},
    {"Клиент", "Заказ"},
    {"Клиент", ""},
};

}  // namespace

// The child widgets belong to the frame through Qt's parent links, so nothing here deletes them.
TFr_Report_Adv::TFr_Report_Adv(QWidget* parent) : QFrame(parent)
{
    setObjectName("Fr_Report_Adv");
    auto* dates = new QGroupBox(QString::fromUtf8("Дата"), this);
    dates->setObjectName("GBDate");
    DES2 = NewDateEdit(dates, "DES2");
    DEE2 = NewDateEdit(dates, "DEE2");
    auto* dateLayout = new QHBoxLayout(dates);
    dateLayout->addWidget(new QLabel(QString::fromUtf8("с"), dates));
    dateLayout->addWidget(DES2);
    dateLayout->addWidget(new QLabel(QString::fromUtf8("до"), dates));
    dateLayout->addWidget(DEE2);

    // The captions go in by choice number, because the checked button's id is later used directly
    // as the choice.
    std::vector<const char*> choices;
    for (int choice = 0; choice < arChoiceCount; ++choice)
        choices.push_back(TAdvReports::ChoiceCaption(choice));
    QGroupBox* types = NewRadioGroup(this, "RGType", "Тип отчета", choices, RGType, -1);

    CBFull = new QCheckBox(QString::fromUtf8("Выводить полную информацию"), this);
    CBFull->setObjectName("CBFull");
    CBFull->setToolTip(QString::fromUtf8(
        "Выводить полную информацию по роликам:\r\nЧто рекламирует, диктор, автор, изготовитель."));
    CBCollation = new QComboBox(this);
    CBCollation->setObjectName("CBCollation");
    // Items are added in collation order, so that currentIndex can serve as the collation number
    // in ExecuteClick.
    for (int collation = 0; collation < acCollationCount; ++collation)
        CBCollation->addItem(QString::fromUtf8(TAdvReconciliation::CollationCaption(collation)));
    CBCollation->setCurrentIndex(0);
    Execute = new QPushButton(QString::fromUtf8("Выполнить"), this);
    Execute->setObjectName("Execute");

    SG = NewChoiceTable(this, "SG", {"", ""});
    // Interactive sections accept the widths that FrameResize sets; a stretching header would work
    // out its own.
    SG->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    EFND2 = new QLineEdit(this);
    EFND2->setObjectName("EFND2");
    EFnd3 = new QLineEdit(this);
    EFnd3->setObjectName("EFnd3");

    LayOutChoicePage(*this, {dates, types, CBFull, CBCollation, Execute}, *SG, *EFND2, *EFnd3);

    // The handlers touch the list, both edits and the option controls, so they are connected after
    // these have been created.
    connect(RGType, &QButtonGroup::idClicked, this, [this] { RGTypeClick(); });
    connect(DES2, &QDateEdit::dateChanged, this, [this] { RGTypeClick(); });
    connect(DEE2, &QDateEdit::dateChanged, this, [this] { RGTypeClick(); });
    connect(Execute, &QPushButton::clicked, this, &TFr_Report_Adv::ExecuteClick);
    RGTypeClick();
}

// Sets the range to the past week: on the 15th it runs from the 8th to the 15th.
void TFr_Report_Adv::Init()
{
    FrameResize();
    const TDateTime today = Date();
    {
        // setDate emits dateChanged, and each emission would reload the list, the first with only
        // one date updated. The signals stay blocked for this scope, and the RGTypeClick call at
        // the end reloads once.
        const QSignalBlocker blockFrom(DES2);
        const QSignalBlocker blockTo(DEE2);
        DES2->setDate(ToQDate(today - 7));
        DEE2->setDate(ToQDate(today));
    }
    if (Lang)
        Lang->Translate(*this);
    RGTypeClick();
}

TRepRange TFr_Report_Adv::SetWhere() const
{
    TRepRange range;
    range.DateFrom = FromQDate(DES2->date());
    range.DateTo = FromQDate(DEE2->date());
    return range;
}

// The collation choice applies to the act alone, and the full-information box to the other
// reports, so one replaces the other.
void TFr_Report_Adv::RGTypeClick()
{
    const int choice = RGType->checkedId();
    CBCollation->setVisible(choice == arAct);
    CBFull->setVisible(choice != arAct);
    SGShow();
    // The new rows may bring in a scroll bar that narrows the viewport, so the widths are fitted
    // after the list is filled.
    FrameResize();
}

// Reloads the list for the checked report type and the current dates, or hides it with its edits
// when the type has no list.
void TFr_Report_Adv::SGShow()
{
    const int choice = RGType->checkedId();
    if (!TAdvReports::ChoiceHasList(choice)) {
        SG->setVisible(false);
        EFND2->setVisible(false);
        EFnd3->setVisible(false);
        entries_.clear();
        return;
    }
    SG->setVisible(true);
    EFND2->setVisible(true);
    EFnd3->setVisible(true);
    // ListCaptions ends at arClient, so a choice for which ChoiceHasList is true must not lie
    // beyond it.
    SG->setHorizontalHeaderLabels(
        {QString::fromUtf8(ListCaptions[choice][0]), QString::fromUtf8(ListCaptions[choice][1])});
    TAdvReports reports;
    reports.Range = SetWhere();
    try {
        // A failed read is reported and leaves an empty list, and the table is still refilled
        // below, so no rows of the former choice remain.
        entries_ = reports.ChoiceList(choice);
    } catch (const std::exception& e) {
        entries_.clear();
        ShowReportFailure(e);
    }
    // At least one row is kept, so an empty list shows a single blank row and selectRow(0) has a
    // row to select.
    SG->setRowCount(std::max(static_cast<int>(entries_.size()), 1));
    for (int row = 0; row < SG->rowCount(); ++row) {
        const bool filled = row < static_cast<int>(entries_.size());
        const TAdvChoiceEntry entry =
            filled ? entries_[static_cast<size_t>(row)] : TAdvChoiceEntry{};
        // The table takes ownership of each item and deletes the one it replaces.
        SG->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(entry.First)));
        SG->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(entry.Second)));
    }
    SG->selectRow(0);
}

// The second column takes what the first leaves, so rounding loses no pixel: a width of 333 splits
// into 149 and 184. The edits follow their columns but never go below 20.
void TFr_Report_Adv::FrameResize()
{
    const int width = SG->viewport()->width();
    SG->setColumnWidth(0, width * 45 / 100);
    SG->setColumnWidth(1, width - width * 45 / 100);
    EFND2->setFixedWidth(std::max(SG->columnWidth(0), 20));
    EFnd3->setFixedWidth(std::max(SG->columnWidth(1) - 2, 20));
}

void TFr_Report_Adv::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

void TFr_Report_Adv::ExecuteClick()
{
    const int choice = RGType->checkedId();
    // No button is checked when the id is -1. Without this return the value would reach the
    // default branch and run the act.
    if (choice < 0)
        return;
    const int row = SG->currentRow();
    // Gives the text of the current row, or an empty string when there is no current row or no
    // item in the cell.
    const auto cell = [&](int col) {
        const QTableWidgetItem* item = row >= 0 ? SG->item(row, col) : nullptr;
        return item ? item->text().toStdString() : std::string();
    };
    TAdvReports reports;
    reports.Range = SetWhere();
    reports.Full = CBFull->isChecked();
    switch (choice) {
        case arBlock:
            reports.RepGetAdvBlock(cell(0), cell(1));
            break;
        case arOneRoll:
            reports.RepGetAdv1Roll(cell(0), cell(1));
            break;
        case arOrder:
            reports.RepGetAdvOrder(cell(0), cell(1));
            break;
        case arClient:
            reports.RepGetAdvClient(cell(0));
            break;
        case arAllRolls:
            reports.RepGetAdvAll();
            break;
        // Handles the unused-rolls report and the act, which need the other report class. A new
        // choice without its own case would end up here and run the act.
        default: {
            TAdvReconciliation reconciliation;
            reconciliation.Range = reports.Range;
            reconciliation.Collation = CBCollation->currentIndex();
            if (choice == arNotUsed)
                reconciliation.RepNotUsed();
            else
                reconciliation.Act_Of_Collation();
            break;
        }
    }
}
