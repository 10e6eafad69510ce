#pragma once

// The air week page of the clock manager.

#include <QWidget>

#include <string>
#include <vector>

#include "office/rotation/Fr_ADJ.h"
#include "office/rotation/Fr_Day.h"
#include "platform/ui/Graphics.h"

class QPushButton;
class TStringGrid;

class TFr_Day : public QWidget {
    Q_OBJECT
public:
    explicit TFr_Day(QWidget* parent = nullptr);

    void Init();
    void ViewDays();
    void SGPatternClick();
    void SGWeekDblClick();
    void SBAddClick();
    void SBDelClick();
    void SBAddAnomalyClick();
    void SBDelAnomalyClick();

    TStringGrid* SGWeek = nullptr;
    TStringGrid* SGAnomaly = nullptr;
    TStringGrid* SGPattern = nullptr;
    TStringGrid* SGDay = nullptr;
    QPushButton *SBAdd = nullptr, *SBDel = nullptr, *SBAddAnomaly = nullptr, *SBDelAnomaly = nullptr;

private:
    // The day number of a row of the week grid, -1 for none.
    double RowDay(int row) const;
    TAirWeek week_;
    std::vector<THourName> hours_;
};
