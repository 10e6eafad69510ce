/*
 * Lists the elements of one kind with their play counts and reports on the selected one. A new
 * kind or date goes to SGBeatsShow, which queries into list_ and calls ShowList to sort it and
 * fill the table. A header click calls ShowList alone, so sorting needs no new query. Table row n
 * shows list_[n], and ExecuteClick relies on that to find the chosen element.
 */
#include "office/reports/F_Report_Beats.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/reports/ReportControls.h"
#include "office/reports/ReportOutput.h"
#include "shared/ZMLanguage.h"

TFr_Report_Beats::TFr_Report_Beats(QWidget* parent) : QFrame(parent)
{
    setObjectName("Fr_Report_Beats");
    auto* dates = new QGroupBox(QString::fromUtf8("Дата"), this);
    dates->setObjectName("GBDate");
    DES4 = NewDateEdit(dates, "DES4");
    DEE4 = NewDateEdit(dates, "DEE4");
    auto* dateLayout = new QHBoxLayout(dates);
    dateLayout->addWidget(DES4);
    dateLayout->addWidget(new QLabel("---", dates));
    dateLayout->addWidget(DEE4);

    auto* kinds = new QGroupBox(QString::fromUtf8("Отбивка"), this);
    kinds->setObjectName("GBBeats");
    RGBeats = new QButtonGroup(kinds);
    RGBeats->setObjectName("RGBeats");
    auto* kindLayout = new QVBoxLayout(kinds);
    // The button id is the element kind itself, so checkedId() can go straight to ElementList and
    // GenFileBeats.
    for (int kind = 0; kind < ekCount; ++kind) {
        auto* button =
            new QRadioButton(QString::fromStdString(TElementReports::KindCaption(kind)), kinds);
        button->setObjectName("RGBeats" + QString::number(kind));
        RGBeats->addButton(button, kind);
        kindLayout->addWidget(button);
    }
    Execute = new QPushButton(QString::fromUtf8("Выполнить"), this);
    Execute->setObjectName("Execute");

    SGBeats = new QTableWidget(0, 4, this);
    SGBeats->setObjectName("SGBeats");
    SGBeats->setHorizontalHeaderLabels(
        {QString::fromUtf8("Наименование"), QString::fromUtf8("Исполнитель"),
         QString::fromUtf8("Категория"), QString::fromUtf8("Выходов")});
    SGBeats->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGBeats->setSelectionMode(QAbstractItemView::SingleSelection);
    SGBeats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGBeats->verticalHeader()->hide();
    // The call without a column sets the mode of all columns, so it must come before the fixed
    // mode of column 3, or it would undo it.
    SGBeats->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SGBeats->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    SGBeats->setColumnWidth(3, 50);
    EFND = new QLineEdit(this);
    EFND->setObjectName("EFND");
    EFND->setToolTip(QString::fromUtf8("Строка поиска"));

    auto* left = new QVBoxLayout;
    left->addWidget(dates);
    left->addWidget(kinds);
    left->addWidget(Execute);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(SGBeats, 1);
    right->addWidget(EFND);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(RGBeats, &QButtonGroup::idClicked, this, [this] { SGBeatsShow(); });
    connect(DES4, &QDateEdit::dateChanged, this, [this] { SGBeatsShow(); });
    connect(DEE4, &QDateEdit::dateChanged, this, [this] { SGBeatsShow(); });
    connect(SGBeats->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFr_Report_Beats::HeaderClick);
    // Jumps to the first row whose name begins with the typed text, ignoring case; with no match
    // the selection stays. The isEmpty test matters because every name starts with an empty text,
    // so clearing the field would otherwise jump to row 0.
    connect(EFND, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int row = 0; row < SGBeats->rowCount() && !text.isEmpty(); ++row)
            if (SGBeats->item(row, 0)->text().startsWith(text, Qt::CaseInsensitive)) {
                SGBeats->selectRow(row);
                break;
            }
    });
    connect(Execute, &QPushButton::clicked, this, &TFr_Report_Beats::ExecuteClick);
}

void TFr_Report_Beats::Init()
{
    // Later calls leave the user's dates and sort order alone.
    if (prepared_)
        return;
    prepared_ = true;
    sortColumn_ = 0;
    descending_ = false;
    if (Lang)
        Lang->Translate(*this);
    const TDateTime today = Date();
    // Each setDate that changes a date raises dateChanged and so SGBeatsShow, which returns before
    // any query while no kind is picked.
    DES4->setDate(ToQDate(today - 14));
    DEE4->setDate(ToQDate(today));
}

TRepRange TFr_Report_Beats::Range() const
{
    TRepRange range;
    range.DateFrom = FromQDate(DES4->date());
    range.DateTo = FromQDate(DEE4->date());
    return range;
}

void TFr_Report_Beats::SGBeatsShow()
{
    const int kind = RGBeats->checkedId();
    // checkedId() is -1 until a button is checked.
    if (kind < 0)
        return;
    TElementReports reports;
    reports.Range = Range();
    try {
        list_ = reports.ElementList(kind);
    } catch (const std::exception& e) {
        // The rows of the previous kind or range must not stay under the new choice; ShowList
        // below then empties the table too.
        list_.clear();
        ShowReportFailure(e);
    }
    ShowList();
}

void TFr_Report_Beats::ShowList()
{
    const int kind = RGBeats->checkedId();
    // A sort by artist made for ekFillUp falls back to the name for any other kind. The column is
    // overwritten, so going back to ekFillUp does not bring the artist sort back; the direction is
    // kept.
    if (kind != ekFillUp && sortColumn_ == 1)
        sortColumn_ = 0;
    // Sorting is done on list_ and not by the table, which would break the match of row and entry
    // and compare counts as text, "10" before "9".
    TElementReports::SortList(list_, kind, sortColumn_, descending_);
    SGBeats->setColumnHidden(1, !TElementReports::KeepsArtist(kind));
    SGBeats->setRowCount(static_cast<int>(list_.size()));
    for (int row = 0; row < static_cast<int>(list_.size()); ++row) {
        const TElementEntry& entry = list_[static_cast<size_t>(row)];
        const QString cells[] = {
            QString::fromStdString(entry.Name), QString::fromStdString(entry.Artist),
            QString::fromStdString(entry.Category), QString::number(entry.Count)};
        // The table owns the new item and deletes the one it replaces.
        for (int col = 0; col < 4; ++col)
            SGBeats->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    if (!list_.empty())
        SGBeats->selectRow(0);
}

// A second click on the same column turns the direction; another column keeps it. From the start
// state, clicks on 3, 3 and 0 give plays ascending, plays descending, then names descending.
void TFr_Report_Beats::HeaderClick(int column)
{
    if (column == sortColumn_)
        descending_ = !descending_;
    else
        sortColumn_ = column;
    ShowList();
}

void TFr_Report_Beats::ExecuteClick()
{
    const int kind = RGBeats->checkedId();
    const int row = SGBeats->currentRow();
    // currentRow() is -1 with nothing current. The bounds are tested before list_ is indexed, and
    // an element without a name gets no report.
    if (kind < 0 || row < 0 || row >= static_cast<int>(list_.size()) ||
        list_[static_cast<size_t>(row)].Name.empty())
        return;
    TElementReports reports;
    reports.Range = Range();
    reports.GenFileBeats(list_[static_cast<size_t>(row)], kind);
}
