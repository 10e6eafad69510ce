#pragma once

// The tariff page of the advertising manager ("Расценки рекламы"): the price grids (a grid
// chosen by name, a spot type, a duration range, and the prices of that range by weekday and
// hour with their pricing mode and position markups, written into the selected cells), and
// the station's money settings (currency, the rate of the conventional unit and whether prices
// follow it, VAT and advertising-tax rates, prices with or without them), kept in the page
// until "Сохранить значения" stores them.

#include <string>
#include <vector>

#include <QWidget>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/MoneySettings.h"
#include "office/mediaplan/PriceGridEditor.h"
#include "platform/ui/RangeEdit.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

class TAdvMediaSet : public QWidget {
    Q_OBJECT
public:
    explicit TAdvMediaSet(QWidget* parent = nullptr);

    QComboBox* CBPay;
    QPushButton* SBAddPay;
    QPushButton* SBDelPay;
    QTableWidget* SGType;
    QTableWidget* SGRange;
    QPushButton* SBAddBlk;
    QPushButton* SBDelBlk;
    QWidget* PanCreate;
    QTimeEdit* RXSCreate;
    QPushButton* SBCreate;
    QPushButton* SBCancel;
    QWidget* PanPrices;
    QTableWidget* SGRec;
    QDoubleSpinBox* ECost;
    QLabel* LCurrency;
    std::vector<QDoubleSpinBox*> EUP;  // EUP1, EUP2, EUP3, EUPL
    QButtonGroup* RGMode;
    QPushButton* SBSave;

    QLineEdit* ECurrency;
    QDoubleSpinBox* ERate;
    QCheckBox* CBUseRate;
    QCheckBox* UseTAC;
    QDoubleSpinBox* ETAC;
    QCheckBox* UseTAA;
    QDoubleSpinBox* ETAA;
    QCheckBox* CBWithNDS;
    QPushButton* SBStore;

    const TPriceGridEditor& Editor() const { return editor_; }

    // Whenever the page is shown: the current type again and the grid list reloaded.
    void Run();
    void LoadGrids();
    void SGTypeClick(int type);
    void ShowRanges();
    void SGRangeClick();
    void SGRecClick();
    void SBSaveClick();
    void SBAddPayClick();
    void SBDelPayClick();
    void SBCreateClick();
    void SBDelBlkClick();

    // The settings as the controls stand.
    TMoneySettings Edited() const;
    void SBStoreClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakePriceEditors();
    QWidget* MakeMoneyEditors();
    void ShowSettings(const TMoneySettings& settings);
    void ShowPrices();
    void PaintGrids();
    // The price grid's selected cells, column by column and within a column row by row.
    std::vector<TPriceCellPlace> SelectedCells() const;
    TPriceCellValues EditedCell() const;

    TNumberEdit* rateEdit_ = nullptr;  // ERate
    // The money settings as the page last showed them from the station: storing refuses
    // when the station holds others then.
    TMoneySettings shown_;
    TPriceGridEditor editor_;
    std::vector<int> bounds_;
    TAdvTexts texts_{"AdvMediaSet"};
};
