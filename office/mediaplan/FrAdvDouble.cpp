/*
 * Shows the conflicts in a table and lets the user jump to one, resolve one, or resolve them all.
 * The window changes the media plan only through the callbacks in host_, and ShowList rebuilds the
 * table from list_ after each change. Once the list is empty ShowList closes the window. Every way
 * of closing goes through done(), which clears the list, so anything needed from an entry must be
 * taken before that.
 */
#include "office/mediaplan/FrAdvDouble.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shared/station/AdvFollow.h"

TFr_AdvDouble::TFr_AdvDouble(TAdvConflictList& list, TConflictHost host, QWidget* parent)
    : QDialog(parent), list_(list), host_(std::move(host))
{
    setObjectName("Fr_AdvDouble");
    setWindowTitle(QString::fromUtf8("Список конфликтующих роликов"));
    resize(820, 360);
    ListDbl = new QTableWidget(0, 7, this);
    ListDbl->setObjectName("ListDbl");
    ListDbl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListDbl->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListDbl->setSelectionMode(QAbstractItemView::SingleSelection);
    ListDbl->verticalHeader()->hide();
    ListDbl->verticalHeader()->setDefaultSectionSize(18);
    ListDbl->setHorizontalHeaderLabels(
        {QString::fromUtf8("№№"), QString::fromUtf8("Время"), QString::fromUtf8("Дата"),
         QString::fromUtf8("В блоке"), QString::fromUtf8("Тип"),
         QString::fromUtf8("Что рекламирует"), QString::fromUtf8("Диктор")});
    const int widths[5] = {28, 68, 80, 58, 117};
    for (int c = 0; c < 5; ++c)
        ListDbl->setColumnWidth(c, widths[c]);
    // The last two columns share what is left.
    ListDbl->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    ListDbl->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    SBGo = new QPushButton(QString::fromUtf8("Перейти"), this);
    SBInt1 = new QPushButton(QString::fromUtf8("Устранить"), this);
    SBIntAll = new QPushButton(QString::fromUtf8("Устранить все"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBGo);
    buttons->addStretch();
    buttons->addWidget(SBInt1);
    buttons->addWidget(SBIntAll);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListDbl, 1);
    layout->addLayout(buttons);
    connect(SBGo, &QPushButton::clicked, this, &TFr_AdvDouble::SBGoClick);
    connect(ListDbl, &QTableWidget::cellDoubleClicked, this, &TFr_AdvDouble::SBGoClick);
    connect(SBInt1, &QPushButton::clicked, this, &TFr_AdvDouble::SBInt1Click);
    connect(SBIntAll, &QPushButton::clicked, this, &TFr_AdvDouble::SBIntAllClick);
    ShowList();
}

// Rebuilds all rows from list_, or closes the window when nothing is left. Row numbers in the
// table equal indexes in list_, which the button handlers rely on, so call this after any change
// to the list.
void TFr_AdvDouble::ShowList()
{
    if (list_.Count() == 0) {
        reject();
        return;
    }
    // Read before the row count changes, since shrinking the table can move the current row. No
    // selection (-1) becomes row 0, and the last line limits it to the new size: row 4 with 3
    // entries left becomes row 2.
    const int selected = std::max(ListDbl->currentRow(), 0);
    ListDbl->setRowCount(list_.Count());
    for (int i = 0; i < list_.Count(); ++i) {
        const auto texts = list_.RowTexts(i);
        const TAdvConflict& entry = list_.Entry(i);
        for (int c = 0; c < 7; ++c) {
            auto* item =
                new QTableWidgetItem(QString::fromStdString(texts[static_cast<size_t>(c)]));
            if (c == 4)
                item->setBackground(ToQColor(GetAdvTypeColor(entry.List)));
            else if ((c == 5 && entry.Kind == 0) || (c == 6 && entry.Kind == 1))
                item->setBackground(QColor(255, 255, 0));
            // The table owns the item and deletes the one it replaces, so repeated rebuilding does
            // not leak.
            ListDbl->setItem(i, c, item);
        }
    }
    ListDbl->setCurrentCell(std::min(selected, list_.Count() - 1), 0);
}

void TFr_AdvDouble::SBGoClick()
{
    const int index = ListDbl->currentRow();
    if (index < 0 || index >= list_.Count())
        return;
    // A copy, not a reference: accept() leads to done(), which clears the list before GoTo uses
    // the day and row.
    const TAdvConflict entry = list_.Entry(index);
    accept();
    if (host_.GoTo)
        host_.GoTo(entry.Day, entry.Row);
}

void TFr_AdvDouble::SBInt1Click()
{
    list_.ResolveOne(ListDbl->currentRow(), host_.Resolve);
    ShowList();
    if (host_.Refresh)
        host_.Refresh();
}

void TFr_AdvDouble::SBIntAllClick()
{
    // A host that can arrange all blocks at once takes precedence. Otherwise the list resolves its
    // entries through Resolve and calls back with an index, so the grid and the table follow the
    // progress.
    if (host_.ResolveAll) {
        host_.ResolveAll();
        if (host_.Refresh)
            host_.Refresh();
        ShowList();
        return;
    }
    list_.ResolveAll(host_.Resolve, [this](int index) {
        if (host_.Refresh)
            host_.Refresh();
        // The index is limited to the entries still left, so 5 with 3 left selects row 2. It is
        // set before ShowList, which takes the current row as the selection to keep.
        if (list_.Count() > 0)
            ListDbl->setCurrentCell(std::min(index, list_.Count() - 1), 0);
        ShowList();
    });
    ShowList();
}

// accept(), reject() and the window's close button all end here. The list is cleared before
// Refresh, so the host redraws its grid after the conflicts are gone.
void TFr_AdvDouble::done(int result)
{
    // Whatever stayed unresolved, the list is spent once the window closes.
    list_.Clear();
    QDialog::done(result);
    if (host_.Refresh)
        host_.Refresh();
}

// Checking for an empty list first also keeps the ShowList call in the constructor from rejecting
// a dialog that is not yet open.
void ShowAdvConflicts(TAdvConflictList& list, const TConflictHost& host)
{
    if (list.empty())
        return;
    TFr_AdvDouble form(list, host);
    Dialogs().RunModal(form);
}
