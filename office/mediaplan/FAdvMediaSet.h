#pragma once

// The tariff page of the advertising manager ("Расценки рекламы"): the station's money
// settings (currency, the rate of the conventional unit and whether prices follow it, VAT and
// advertising-tax rates, prices with or without them), kept in memory until "Сохранить
// значения" stores them.

#include <QWidget>

#include "office/mediaplan/MoneySettings.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class TAdvMediaSet : public QWidget {
    Q_OBJECT
public:
    explicit TAdvMediaSet(QWidget* parent = nullptr);

    QLineEdit* ECurrency;
    QDoubleSpinBox* ERate;
    QCheckBox* CBUseRate;
    QCheckBox* UseTAC;
    QDoubleSpinBox* ETAC;
    QCheckBox* UseTAA;
    QDoubleSpinBox* ETAA;
    QCheckBox* CBWithNDS;
    QPushButton* SBStore;

    // The settings as the controls stand.
    TMoneySettings Edited() const;
    void SBStoreClick();

private:
    void ShowSettings(const TMoneySettings& settings);
};
