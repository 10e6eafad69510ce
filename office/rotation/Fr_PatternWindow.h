/*
 * Declares the page widget with its three grids and four buttons, and a helper that writes an hour
 * as a range. The page keeps the chosen template, its hours and the loaded music hours, and
 * refreshes them through the View methods.
 */
#pragma once

// The day template page of the clock manager.

#include <QWidget>

#include <string>
#include <vector>

#include "office/rotation/Fr_ADJ.h"
#include "office/rotation/Fr_Pattern.h"
#include "platform/ui/Graphics.h"

class QPushButton;
class TStringGrid;

// "00 - 01" .. "23 - 24".
std::string HourRangeText(int hour);

class TFR_Pattern : public QWidget {
    Q_OBJECT
public:
    explicit TFR_Pattern(QWidget* parent = nullptr);

    void Init();
    void ViewAll();
    void ViewListHour();
    void ViewPatterns();
    void SGPatternClick();
    void SetHour(const std::string& musicHour);
    void SGHourDblClick();
    void SBAllHourClick();
    void SBAddClick();
    void SBDelClick();
    void SBCalcClick();

    TStringGrid* SGPattern = nullptr;
    TStringGrid* SGDay = nullptr;
    TStringGrid* SGHour = nullptr;
    QPushButton *SBAdd = nullptr, *SBDel = nullptr, *SBAllHour = nullptr, *SBCalc = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TColor HourColor(const std::string& name) const;
    // Name of the chosen template; empty until one is selected, and then SetHour changes nothing.
    std::string pattern_;
    TDayHours day_;
    // The music hours in the order of the SGHour rows: row r shows entry r - 1.
    std::vector<THourName> hours_;
};
