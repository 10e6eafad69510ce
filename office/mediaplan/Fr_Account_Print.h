#pragma once

// The detailed account of an order: the account per spot, the outputs of the chosen spot and
// the totals, with "Печать" for the invoice.

#include <string>
#include <vector>

#include <QDialog>

#include "office/mediaplan/Account.h"

class QGroupBox;
class QTableWidget;

using TAccountRow = std::vector<std::string>;

// "Наименование ролика", "Изготовл.", "Р.время", "Кол-во", "Прайс на", "Сумма".
TAccountRow AccountSpotRow(const TAdvCatalogue& lists, const TAccountRollSum& sum);
// "Дата, время", "Поз.", "Прайс".
TAccountRow AccountOutputRow(const TAccountOutput& output);
// The totals' headings: the taxes are "в т.ч." when the prices hold them.
TAccountRow AccountTotalsTitles(const TAccount& account);
// "Подач", "Время", "Всего", "Прайс", "Скидка", "Сумма", "НДС", "НнР", "К оплате"; blank when
// the account has no spots.
TAccountRow AccountTotalsRow(const TAccount& account, const TAdvCatalogue& lists);

// The totals' column widths in a grid `available` pixels wide: each column its share of the
// grid (8, 8, 12, 12, 11, 11, 12, 12, 14 %) but never narrower than `needed` (its heading and
// value whole); columns wider than they need give way to those that need more, and the last
// takes what is left. When the needs alone exceed the grid, each column gets its need.
std::vector<int> AccountTotalsWidths(int available, const std::vector<int>& needed);

class TAccount_Print : public QDialog {
    Q_OBJECT
public:
    TAccount_Print(const TAccount& account, const TAdvCatalogue& lists, const TAdvOrderRec& order,
                   QWidget* parent = nullptr);

    QTableWidget* SGRolls;
    QTableWidget* SGOutputs;
    QTableWidget* SGTotals;
    QGroupBox* GBTotals;

    // Fills the outputs of the spot summary in a row of SGRolls (none outside).
    void SGRollsClick(int row);
    void SBPrintClick();

protected:
    // The totals' columns follow the width of their grid's own view, which is laid out only
    // when the window is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitTotals();

    const TAccount& account_;
    const TAdvCatalogue& lists_;
    const TAdvOrderRec& order_;
};

// Shows the detailed account modally.
void ShowAccountDetails(const TAccount& account, const TAdvCatalogue& lists,
                        const TAdvOrderRec& order);
