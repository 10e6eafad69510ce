#pragma once

// The roll schedule window of one by-schedule group of a minilist: the group's rolls, the
// grid of air times by days, and the totals.

#include <QDialog>

#include <random>

#include "office/minilists/F_MediaShedule.h"

class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class TGridFilterPanel;
class TStringGrid;

class TFr_MediaShedule : public QDialog {
    Q_OBJECT
public:
    explicit TFr_MediaShedule(QWidget* parent = nullptr);

    bool Open(const std::string& minilist, const std::string& group, int elementType);
    void SBSetDateClick();
    void ShowPlan();
    void SGRollClick();
    void SGMediaDblClick();
    void Mass(TMassMode mode);
    // "Групповое расставление расписания": the mass placement, then the schedule read again.
    void SBMagicClick();

    TRollSchedule Schedule;
    TStringGrid *SGRoll = nullptr, *SGMedia = nullptr;
    QDateEdit *DEStart = nullptr, *DEEnd = nullptr;
    QPushButton* SBSetDate = nullptr;
    QPushButton* SBMagic = nullptr;
    QLabel* SGItog = nullptr;
    QMenu* PopupMedia = nullptr;
    TGridFilterPanel* Filters = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::mt19937 random_{std::random_device{}()};
};

// Opens the roll schedule of the list's group modally; an unknown list gives an error.
void ShowRollSchedule(const std::string& minilist, const std::string& group, int elementType);
