/*
 * Builds a modal window showing an account in three read-only grids: the spots, the outputs of the
 * chosen spot and a single row of totals. The row and width functions declared in the header work
 * without widgets, and the window puts their results into the grids. Choosing a spot rebuilds the
 * outputs from the account, and a resize of the totals' viewport refits their columns. The window
 * keeps references to the account, the lists and the order, so these must outlive it. Spots and
 * totals are filled once, in the constructor, and don't follow later changes to the account.
 */
#include "office/mediaplan/Fr_Account_Print.h"

#include <algorithm>
#include <array>
#include <numeric>

#include <QEvent>
#include <QFontMetrics>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvTables.h"
#include "office/mediaplan/AccountPrint.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"

namespace {

// Pads with spaces to at least nine characters, so 100 becomes "   100.00".
std::string Money(TMoney amount)
{
    return Format("%9.2f", {amount.AsDouble()});
}

// The number of titles fixes the number of columns. The grid starts with no rows, so callers set
// the row count before SetRow, and the parent widget owns it.
QTableWidget* NewGrid(QWidget* parent, const char* name, const TAccountRow& titles)
{
    auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // The vertical header sets the row heights even while hidden.
    grid->verticalHeader()->setDefaultSectionSize(20);
    for (size_t c = 0; c < titles.size(); ++c)
        grid->setHorizontalHeaderItem(static_cast<int>(c),
                                      new QTableWidgetItem(QString::fromStdString(titles[c])));
    return grid;
}

// The first column left-aligned, the others centred.
void SetRow(QTableWidget& grid, int row, const TAccountRow& cells)
{
    // The row must exist already, since setItem adds none. The grid takes ownership of each item
    // and deletes the one it replaces.
    for (size_t c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(QString::fromStdString(cells[c]));
        item->setTextAlignment(Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignHCenter));
        grid.setItem(row, static_cast<int>(c), item);
    }
}

// One column takes the width the others leave.
void StretchColumn(QTableWidget& grid, int column)
{
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.horizontalHeader()->setSectionResizeMode(
            c, c == column ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

// Percent per totals column, adding up to 100. The array's size also gives the length of the blank
// row in AccountTotalsRow, so it must match the number of titles and values.
constexpr std::array<int, 9> TotalsPercents = {8, 8, 12, 12, 11, 11, 12, 12, 14};

// Room beside a cell's text: the grid's cell margins and the header's sort-free padding.
constexpr int CellPadding = 16;

// The width a column needs to show its heading and its value whole.
int NeededWidth(const QTableWidget& grid, int column)
{
    int text = 0;
    if (const QTableWidgetItem* header = grid.horizontalHeaderItem(column))
        text = QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance(header->text());
    // Heading and cells are measured each in their own font, as the two may differ. Cells without
    // an item are skipped.
    for (int row = 0; row < grid.rowCount(); ++row)
        if (const QTableWidgetItem* item = grid.item(row, column))
            text = std::max(text, QFontMetrics(grid.font()).horizontalAdvance(item->text()));
    return text + CellPadding;
}

}  // namespace

// Starts each column at the larger of its share and its need, then trims the excess or hands out
// the remainder. For 600 pixels and needs of 50 six times, 80, 80 and 60, the start is 50, 50, 72,
// 72, 66, 66, 80, 80, 84, which is 620 and so 20 too wide.
std::vector<int> AccountTotalsWidths(int available, const std::vector<int>& needed)
{
    const size_t count = needed.size();
    std::vector<int> widths(count);
    for (size_t c = 0; c < count; ++c) {
        // Columns beyond the ninth have no share and start at their need.
        const int percent = c < TotalsPercents.size() ? TotalsPercents[c] : 0;
        widths[c] = std::max(needed[c], available * percent / 100);
    }
    int excess = std::accumulate(widths.begin(), widths.end(), 0) - available;
    if (excess > 0) {
        // Take the excess from the spare room of the columns, in proportion to their spare.
        int spare = 0;
        for (size_t c = 0; c < count; ++c)
            spare += widths[c] - needed[c];
        // Even with all spare room given up the columns would at best just fit, so each falls back
        // to its need. Past this point spare is above zero, which the division below relies on.
        if (spare <= excess)
            return needed;
        // The proportions are taken from the full excess, as excess itself shrinks in the loop.
        const int total = excess;
        for (size_t c = 0; c < count && excess > 0; ++c) {
            const int own = widths[c] - needed[c];
            // Rounding up makes the cuts cover the whole excess, and the limit of what is left
            // stops them from taking more. With 20 to take from a spare of 100, the columns with
            // 22, 22, 16, 16 and 24 to spare lose 5, 5, 4, 4 and the last 2.
            const int cut = std::min({own, excess, (total * own + spare - 1) / spare});
            widths[c] -= cut;
            excess -= cut;
        }
    }
    // Whole-number shares can fall short: at 650 pixels they add up to 649, and the last column
    // gets the missing pixel.
    const int used = std::accumulate(widths.begin(), widths.end(), 0);
    if (count > 0 && used < available)
        widths.back() += available - used;
    return widths;
}

TAccountRow AccountSpotRow(const TAdvCatalogue& lists, const TAccountRollSum& sum)
{
    // sum.Roll must be a valid index into lists.Rolls.
    const TAdvRollRec& roll = *lists.Rolls[static_cast<size_t>(sum.Roll)];
    // The price is converted to money before the making cost is added: 100.00 and 20.00 give
    // 120.00 in the last column.
    const TMoney prices = PriceKopecks(sum.Sum);
    return {roll.Name,
            Format("%7.2f", {sum.MakeCost.AsDouble()}),
            SecondsToText(roll.CalcSize),
            std::to_string(sum.Count),
            Money(prices),
            Money(prices + sum.MakeCost)};
}

// An ordinal of zero marks an output without a place in the block and is shown as "Вне".
TAccountRow AccountOutputRow(const TAccountOutput& output)
{
    return {FormatDateTime("ddd", output.DateTime) + ", " +
                FormatDateTime("dd.mm.yy hh:nn", output.DateTime),
            output.Ordinal == 0 ? "Вне" : std::to_string(output.Ordinal),
            Money(PriceKopecks(output.Price))};
}

TAccountRow AccountTotalsTitles(const TAccount& account)
{
    const bool within = account.Rates.WithNDS;
    return {"Подач",  "Время", "Всего",
            "Прайс",  "Скидка", "Сумма",
            within ? "в т.ч. НДС" : "НДС", within ? "в т.ч. НнР" : "НнР", "К оплате"};
}

TAccountRow AccountTotalsRow(const TAccount& account, const TAdvCatalogue& lists)
{
    // Nine empty strings rather than an empty row, so that each totals cell still gets an item.
    if (account.RollList.empty())
        return TAccountRow(TotalsPercents.size());
    // "Всего" sums the spot summary's column of the same name: each spot's calculated length
    // times its outputs, so the screen and the invoice's summary add up alike.
    double spotTime = 0;
    // Each length is rounded to a tenth before it is multiplied: 30 s twice and 15 s once make 75
    // s, shown as 0:01:15.
    for (const TAccountRollSum& sum : account.RollList)
        spotTime += RoundToTenth(lists.Rolls[static_cast<size_t>(sum.Roll)]->CalcSize) * sum.Count;
    return {std::to_string(account.Outputs),
            HoursText(account.AirTime),
            HoursText(spotTime),
            Money(account.Gross),
            Money(account.Discount),
            Money(account.Net),
            Money(account.VAT),
            Money(account.Tax),
            Money(account.Total)};
}

TAccount_Print::TAccount_Print(const TAccount& account, const TAdvCatalogue& lists,
                               const TAdvOrderRec& order, QWidget* parent)
    : QDialog(parent), account_(account), lists_(lists), order_(order)
{
    setObjectName("Account_Print");
    setWindowTitle("Детальная информация по счету");
    SGRolls = NewGrid(this, "SGRolls",
                      {"Наименование ролика", "Изготовл.", "Р.время", "Кол-во", "Прайс на", "Сумма"});
    SGRolls->setToolTip("Сумма в расчетах подается уже с учетом скидки.");
    StretchColumn(*SGRolls, 0);
    SGOutputs = NewGrid(this, "SGOutputs", {"Дата, время", "Поз.", "Прайс"});
    StretchColumn(*SGOutputs, 2);
    GBTotals = new QGroupBox("Итого по счету", this);
    // The tax headings are read from the account here only, so its rates must be set before the
    // window is built.
    SGTotals = NewGrid(GBTotals, "SGTotals", AccountTotalsTitles(account));
    SGTotals->setRowCount(1);
    SGTotals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A window narrower than the totals' headings scrolls them rather than cutting them.
    SGTotals->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Room for the heading, the 20-pixel row and the scroll bar, which would otherwise cover the
    // row when it appears.
    SGTotals->setFixedHeight(SGTotals->horizontalHeader()->sizeHint().height() + 24 +
                             SGTotals->horizontalScrollBar()->sizeHint().height());
    SGTotals->viewport()->installEventFilter(this);
    auto* totalsLayout = new QVBoxLayout(GBTotals);
    totalsLayout->addWidget(SGTotals);

    auto* print = new QPushButton("Печать", this);
    print->setObjectName("SBPrint");
    auto* close = new QPushButton("Закрыть", this);
    close->setObjectName("SBClose");
    auto* grids = new QHBoxLayout;
    grids->addWidget(SGRolls, 3);
    grids->addWidget(SGOutputs, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addWidget(GBTotals);
    layout->addLayout(buttons);

    SGRolls->setRowCount(static_cast<int>(account.RollList.size()));
    for (size_t r = 0; r < account.RollList.size(); ++r)
        SetRow(*SGRolls, static_cast<int>(r), AccountSpotRow(lists, account.RollList[r]));
    SetRow(*SGTotals, 0, AccountTotalsRow(account, lists));
    // A click on the row that is already current changes no cell, and moving by keyboard makes no
    // click, so both signals are needed. When both fire for one click, the second merely rebuilds
    // the same rows.
    connect(SGRolls, &QTableWidget::cellClicked, this, [this](int row, int) { SGRollsClick(row); });
    connect(SGRolls, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SGRollsClick(row); });
    connect(print, &QPushButton::clicked, this, [this] { SBPrintClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the connections, since it is the change of current cell that fills the outputs
    // of the first spot.
    if (!account.RollList.empty())
        SGRolls->setCurrentCell(0, 0);
    resize(900, 520);
}

void TAccount_Print::SGRollsClick(int row)
{
    // Clearing first removes the previous spot's rows even when the new row is out of range, such
    // as the -1 Qt sends when no cell is current.
    SGOutputs->setRowCount(0);
    if (row < 0 || row >= static_cast<int>(account_.RollList.size()))
        return;
    const TAccountRollSum& sum = account_.RollList[static_cast<size_t>(row)];
    SGOutputs->setRowCount(sum.Count);
    // A spot's outputs lie side by side in OutputList, from First on, Count of them.
    for (int32_t i = 0; i < sum.Count; ++i)
        SetRow(*SGOutputs, i,
               AccountOutputRow(account_.OutputList[static_cast<size_t>(sum.First + i)]));
}

void TAccount_Print::SBPrintClick()
{
    PrintAccount(account_, lists_, order_);
}

bool TAccount_Print::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class's answer is returned, so the view still handles
    // its own resize.
    if (watched == SGTotals->viewport() && event->type() == QEvent::Resize)
        FitTotals();
    return QDialog::eventFilter(watched, event);
}

// Measures the present texts, so the totals row must be filled before the result counts. The
// vertical scroll bar is always off, so the viewport's width doesn't depend on the columns, and a
// resize caused by the horizontal bar yields the same widths again.
void TAccount_Print::FitTotals()
{
    std::vector<int> needed;
    for (int c = 0; c < SGTotals->columnCount(); ++c)
        needed.push_back(NeededWidth(*SGTotals, c));
    const std::vector<int> widths = AccountTotalsWidths(SGTotals->viewport()->width(), needed);
    for (size_t c = 0; c < widths.size(); ++c)
        SGTotals->setColumnWidth(static_cast<int>(c), widths[c]);
}

void ShowAccountDetails(const TAccount& account, const TAdvCatalogue& lists,
                        const TAdvOrderRec& order)
{
    // The window lives on the stack, so the references it keeps are needed only for this call.
    TAccount_Print window(account, lists, order);
    Dialogs().RunModal(window);
}
