#pragma once

// The air-time plan window of one minilist: the grid of air times by days, where a double
// click places the minilist or takes it out.

#include <QDialog>

#include <string>

#include "office/minilists/F_IMediaPlan.h"

class QAction;
class QCheckBox;
class QMenu;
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
    // "Экспорт в txt (PG)": the text export of the plan's days.
    void SBtxtPGClick();

    TMediaPlan Plan;
    TStringGrid* SGMedia = nullptr;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    QPushButton* SBSetDate = nullptr;
    QCheckBox* RGEvery = nullptr;  // "В каждый": an announcement on every step-th day
    QSpinBox* RxStep = nullptr;
    QLabel* EItog = nullptr;
    QPushButton* SBFile = nullptr;
    QMenu* PopPrint = nullptr;
    QAction* SBtxtPG = nullptr;
};

void ShowMinilistMediaPlan(const std::string& name);
