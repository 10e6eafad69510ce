/*
 * Builds the widgets that report pages share and arranges a page from them. Each widget is created
 * under a Qt parent that owns it, so the returned pointers are for use and not for deletion. Once
 * a page is laid out, text typed into either search editor goes through a signal connection to
 * TableFindPrefix, which moves the selection in the choice list.
 */
#include "office/reports/ReportControls.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/ui/TypedEdit.h"

// A TDateTime holds the time as a fraction of a day, and a day has 86,400,000 milliseconds: 06:00
// is 21,600,000 of them and gives 0.25.
TDateTime TimeOfEdit(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QDateEdit* NewDateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("dd.MM.yy");
    edit->setCalendarPopup(true);
    PrepareTypedEdit(*edit);
    return edit;
}

QTimeEdit* NewTimeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QTimeEdit(QTime(0, 0), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("HH:mm");
    PrepareTypedEdit(*edit);
    return edit;
}

// The editors, check box and label are children of the group box, so the pointers in the result
// stay valid only as long as the box does. Nothing here ties the check box to the time editors;
// reacting to it is left to the page.
TPeriodBox NewPeriodBox(QWidget* parent, const char* startName, const char* endName)
{
    TPeriodBox period{};
    period.box = new QGroupBox(QString::fromUtf8("Дата"), parent);
    period.box->setObjectName("GBDate");
    period.start = NewDateEdit(period.box, startName);
    period.end = NewDateEdit(period.box, endName);
    period.useTime = new QCheckBox(QString::fromUtf8("Учитывать интервал суток"), period.box);
    period.useTime->setObjectName("UseTimeInterval");
    period.timeStart = NewTimeEdit(period.box, "RxTimeStart");
    period.timeEnd = NewTimeEdit(period.box, "RxTimeEnd");
    period.timeLabel = new QLabel("---", period.box);
    period.timeLabel->setObjectName("LabTime");
    auto* layout = new QGridLayout(period.box);
    layout->addWidget(period.start, 0, 0);
    layout->addWidget(new QLabel("---", period.box), 0, 1);
    layout->addWidget(period.end, 0, 2);
    // Spans all three columns, between the row of dates and the row of times.
    layout->addWidget(period.useTime, 1, 0, 1, 3);
    layout->addWidget(period.timeStart, 2, 0);
    layout->addWidget(period.timeLabel, 2, 1);
    layout->addWidget(period.timeEnd, 2, 2);
    return period;
}

// With the name "Kind", the box becomes "GBKind" and the buttons "Kind0", "Kind1" and so on. The
// button group is handed back through the reference and belongs to the box.
QGroupBox* NewRadioGroup(QWidget* parent, const char* name, const char* caption,
                         const std::vector<const char*>& items, QButtonGroup*& group, int checked)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString("GB") + name);
    group = new QButtonGroup(box);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(items[static_cast<size_t>(i)]), box);
        button->setObjectName(QString(name) + QString::number(i));
        // The item's index serves as the button's id, so the group's checkedId() gives the
        // position of the choice in the items.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // An id with no button, such as -1, gives null here and leaves the group with nothing ticked.
    if (QAbstractButton* button = group->button(checked))
        button->setChecked(true);
    return box;
}

QTableWidget* NewChoiceTable(QWidget* parent, const char* name,
                             const std::vector<const char*>& headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(name);
    QStringList labels;
    for (const char* header : headers)
        labels << QString::fromUtf8(header);
    table->setHorizontalHeaderLabels(labels);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // The columns share the full width between them, and the user cannot resize them.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

void TableFindPrefix(QTableWidget& table, int column, const QString& text)
{
    if (text.isEmpty())
        return;
    const int rows = table.rowCount();
    // With no current row, currentRow() is -1 and the search begins at the top. Beginning on the
    // current row itself keeps the selection in place while further letters still match it.
    const int start = std::max(table.currentRow(), 0);
    for (int step = 0; step < rows; ++step) {
        // Wraps past the end: with five rows and row 3 current, the order is 3, 4, 0, 1, 2. An
        // empty table never gets here, so there is no division by zero.
        const int row = (start + step) % rows;
        const QTableWidgetItem* item = table.item(row, column);
        // A cell that was never filled has no item and is passed over. If no row matches, the
        // selection stays as it was.
        if (item && item->text().startsWith(text, Qt::CaseInsensitive)) {
            table.selectRow(row);
            table.scrollToItem(item);
            return;
        }
    }
}

void LayOutChoicePage(QWidget& page, const std::vector<QWidget*>& left, QTableWidget& list,
                      QLineEdit& findFirst, QLineEdit& findSecond)
{
    auto* controls = new QVBoxLayout;
    for (QWidget* widget : left)
        controls->addWidget(widget);
    controls->addStretch(1);
    auto* finds = new QHBoxLayout;
    finds->setSpacing(2);
    finds->addWidget(&findFirst);
    finds->addWidget(&findSecond);
    auto* right = new QVBoxLayout;
    right->addWidget(&list, 1);
    right->addLayout(finds);
    auto* layout = new QHBoxLayout(&page);
    layout->addLayout(controls);
    // Only the right half has a stretch factor, so it takes the extra width when the page grows.
    layout->addLayout(right, 1);
    // The list is the connection's context object, so the connection ends with it and the captured
    // reference is not used afterwards. The editors search columns 0 and 1, which fixes the order
    // of the list's first two columns.
    QObject::connect(&findFirst, &QLineEdit::textChanged, &list,
                     [&list](const QString& text) { TableFindPrefix(list, 0, text); });
    QObject::connect(&findSecond, &QLineEdit::textChanged, &list,
                     [&list](const QString& text) { TableFindPrefix(list, 1, text); });
}
