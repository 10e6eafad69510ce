#pragma once

// "Изменение рекламной сетки": moves the blocks of the checked weekdays and hours from one
// minute of the hour to another, with the spots placed in them, in one change.

#include <QDialog>

#include "office/advertising/AdvNetRows.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QLineEdit;

class TFAdvShiftForm : public QDialog {
    Q_OBJECT
public:
    explicit TFAdvShiftForm(QWidget* parent = nullptr);

    QListWidget* CLDays;
    QListWidget* CLHours;
    QPushButton* SBAllHours;
    QListWidget* LBMinutes;
    QGroupBox* GBMove;
    QLineEdit* EFrom;
    QSpinBox* SETo;
    QPushButton* SBExec;

    TAdvNetShift Shift() const;
    void ReadMinutes();
    void SBAllHoursClick();
    void SBExecClick();

private:
    void Verify();
};

void ShowAdvShift();
