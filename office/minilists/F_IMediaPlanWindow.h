#pragma once

// The air-time plan window of one minilist: the grid of air times by days, where a double
// click places the minilist or takes it out.

#include <QDialog>

#include <string>

#include "office/minilists/F_IMediaPlan.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class TStringGrid;

class TFr_IMediaPlan : public QDialog {
    Q_OBJECT
public:
    explicit TFr_IMediaPlan(const std::string& name, QWidget* parent = nullptr);

    void LoadMonth();
    void SBSetDateClick();
    void SGMediaDblClick();

    TMediaPlan Plan;
    TStringGrid* SGMedia = nullptr;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    QPushButton* SBSetDate = nullptr;
    QCheckBox* RGEvery = nullptr;  // "В каждый": an announcement on every step-th day
    QSpinBox* RxStep = nullptr;
    QLabel* EItog = nullptr;
};

void ShowMinilistMediaPlan(const std::string& name);
