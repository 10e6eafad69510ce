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
class QTimeEdit;
class TAPHeadLabel;
class TGridFilterPanel;
class TStringGrid;

class TFr_IMediaPlan : public QDialog {
    Q_OBJECT
public:
    explicit TFr_IMediaPlan(const std::string& name, QWidget* parent = nullptr);

    void LoadMonth();
    void SBSetDateClick();
    // Sets the period an entry of the period menu chose and applies it; a warning instead when
    // the entry does not fit the current minilist.
    void ApplyMenuPeriod(const TPlanPeriod& period);
    void SGMediaDblClick();
    // A double click on the selected cell's minilist: after a question it becomes the
    // current minilist; the plan is not read again.
    void SGCurrDblClick();
    // The placing controls for the current minilist.
    void RGSetsClick();
    // The "X" of the current minilist, its day counts and total.
    void ShowTops();
    void ShowCaption();
    // The period header: whether the edits show the period in use.
    void ShowHeadSetDate();
    // "Экспорт в txt (PG)": the text export of the plan's days.
    void SBtxtPGClick();
    // The air-time grid: the selected row's time, wait and colour are the reference of the
    // time buttons.
    void SGMediaClick();
    void VerifyBtns();
    void SBAddClick();
    void SBChangeTimeClick();
    void SBChangeWaitClick();
    void SBDelTimeClick();
    void SelectOtherColor(int row);
    // The grid menu: the current minilist onto the free cells of the selection, or out of it.
    void Menu_SetRegion();
    void Menu_DesetRegion();
    // The filter panel's colours from the time grid; everything shown again.
    void LoadColors();

    TMediaPlan Plan;
    TStringGrid* SGMedia = nullptr;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    TAPHeadLabel* HDSetDate = nullptr;
    QPushButton* SBSetDate = nullptr;
    // The period menu: from today or tomorrow (or the active day), from an announcement's
    // first placement a month long, or its whole campaign.
    QPushButton* SBTomor = nullptr;
    QMenu* PopTomor = nullptr;
    QCheckBox* RGEvery = nullptr;  // "В каждый": an announcement on every step-th day
    QSpinBox* RxStep = nullptr;
    QLabel* EItog = nullptr;
    QPushButton* SBFile = nullptr;
    QMenu* PopPrint = nullptr;
    QMenu* PopM_SetDeset = nullptr;
    QAction* SBExport = nullptr;  // "Медиаплан в файл"
    QAction* SBtxtPG = nullptr;
    QTimeEdit *RAddTime = nullptr, *WAddTime = nullptr;
    TGridFilterPanel* Filters = nullptr;
    QPushButton *SBAdd = nullptr, *SBChangeTime = nullptr, *SBChangeWait = nullptr,
                *SBDelTime = nullptr;
    // The minilist of the selected cell and its elements.
    TStringGrid *SGCurr = nullptr, *SGSets = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Region(bool set);
    void ShowDetails(int list);
    double selectedTime_ = 0;
    double selectedWait_ = 0;
    int32_t selectedColor_ = 0xFFFFFF;
};

void ShowMinilistMediaPlan(const std::string& name);
