#pragma once

// The station choice at the studio's start: the only station, the one the command line's
// "/N:" switch names, the remembered one after a count-down, or the presenter's choice.

#include <string>
#include <vector>

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;

// The list entry the "/N:" switch selects: -1 when there is no such switch or its number is
// negative, 0 when it is beyond the list; otherwise the number.
int CommandLineStation(const std::vector<std::string>& arguments, int stationCount);

class TStudioSelrad : public QDialog {
    Q_OBJECT
public:
    TStudioSelrad(const std::vector<std::string>& stations, QWidget* parent = nullptr);

    QListWidget* LBRadio;
    QPushButton* BtnSave;
    QToolButton* SBParm;
    QWidget* PanB;
    QSlider* TBar;
    QLabel* LabDelay;
    QCheckBox* CBAutoSelect;
    QPushButton* SBSaveParam;
    QProgressBar* GTimer;
    QTimer* TimerSelect;
    int Delay = 0;

    void LBRadioClick();
    // The delay label: the kept caption with the seconds.
    void ShowDelay(int seconds);
    void TimerSelectTimer();
    void ProgressStop();
    void BtnSaveClick();
    void SBSaveParamClick();
    void CheckParmOnN(const std::vector<std::string>& arguments);

private:
    bool building_ = true;
    QString delayCaption_;
};

// Chooses the station and makes it current; the station's position goes to StationIndex.
void ChooseStation(const std::vector<std::string>& arguments);
