#pragma once

// The mass placement window of a roll schedule: rolls and their rotation, days, air times and
// how existing blocks are treated; "Показать размещение" previews and, when applied, writes.

#include <QDialog>

#include <random>

#include "office/minilists/F_MagicSets.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class TFr_MagicSets : public QDialog {
    Q_OBJECT
public:
    TFr_MagicSets(const TRollSchedule& schedule, TMassPlacement placement,
                  QWidget* parent = nullptr);

    // Fills the lists from the placement's rolls, colours and times.
    void Fill();
    void Execute();

    TMassPlacement Placement;
    QListWidget *RxRoll = nullptr, *RXWeek = nullptr, *RXColor = nullptr, *RxTime = nullptr;
    QCheckBox* CBRandomRotate = nullptr;
    QDateEdit *DateEStart = nullptr, *DateEEnd = nullptr;
    QSpinBox *RxContDate = nullptr, *RxContTime = nullptr;
    QTimeEdit *RxStartTime = nullptr, *RxEndTime = nullptr;
    QButtonGroup *RGCreate = nullptr, *RGOther = nullptr, *RGReplace = nullptr;
    QPushButton* SBExec = nullptr;

private:
    void ReadControls();
    void ShowTimes();
    const TRollSchedule& schedule_;
    std::mt19937 random_{std::random_device{}()};
    bool filling_ = false;
};

// Opens the mass placement for the schedule's list and group with the colours to offer; the
// caller reads its schedule again afterwards, whether anything was written or not.
void ShowMassPlacement(const TRollSchedule& schedule, const std::vector<int32_t>& colors);
