#pragma once

// The roll schedule window of one by-schedule group of a minilist: the group's rolls with
// their search and pre-listening, the grid of air times by days, the period and its menu, the
// selected cell, the totals and the legend.

#include <QDialog>

#include <random>

#include "office/minilists/F_MediaShedule.h"

class QAction;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TAPHeadLabel;
class TGridFilterPanel;
class TStringGrid;

class TFr_MediaShedule : public QDialog {
    Q_OBJECT
public:
    explicit TFr_MediaShedule(QWidget* parent = nullptr);

    bool Open(const std::string& minilist, const std::string& group, int elementType);
    void SBSetDateClick();
    void ShowHeadSetDate();
    // Sets the period of a menu entry and applies it.
    void ApplyMenuPeriod(TSchedulePeriod entry);
    void ShowPlan();
    void SGRollClick();
    // Selects the first roll from the selection down whose name begins with the search text.
    void EFNDChange();
    // A right click on a roll plays it in the pre-listen player.
    void SmallPlayer(int index);
    // The selected cell's minilist, whether it may be scheduled, and its moment.
    void SGMediaClick();
    void SGMediaDblClick();
    void Mass(TMassMode mode);
    // "Групповое расставление расписания": the mass placement, then the schedule read again.
    void SBMagicClick();

    TRollSchedule Schedule;
    TStringGrid *SGRoll = nullptr, *SGMedia = nullptr;
    QLineEdit* EFND = nullptr;
    // "Отображать": the roll's number in the list, or "X" for the selected roll only.
    QRadioButton *SelTypeNumber = nullptr, *SelTypeCurrent = nullptr;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    TAPHeadLabel* HDSetDate = nullptr;
    QPushButton* SBSetDate = nullptr;
    QPushButton* SBTomor = nullptr;
    QMenu* PopTomor = nullptr;
    QAction* N3 = nullptr;  // "Вся кампания"
    QPushButton* SBMagic = nullptr;
    TStringGrid *SGItog = nullptr, *SGCurr = nullptr;
    QMenu* PopupMedia = nullptr;
    TGridFilterPanel* Filters = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::mt19937 random_{std::random_device{}()};
};

// Opens the roll schedule of the list's group modally; an unknown list gives an error.
void ShowRollSchedule(const std::string& minilist, const std::string& group, int elementType);
