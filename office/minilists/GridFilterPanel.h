#pragma once

// The filter panel at the right edge of the minilist plan windows: hours and colours to
// show, the "OK" that applies them, and the filter templates. The window owns the button
// that opens and closes the panel and reloads its grid when the panel applies.

#include <QWidget>

#include <functional>

#include "office/minilists/GridFilters.h"

class QHBoxLayout;
class QListWidget;
class QPushButton;

class TGridFilterPanel : public QWidget {
    Q_OBJECT
public:
    // `apply` reloads the window's grid with the filters in force.
    TGridFilterPanel(QWidget* parent, std::function<void()> apply);

    TGridFilters Filters;

    // A row holding the grid, the show button and the panel, for the window's layout.
    QHBoxLayout* Beside(QWidget* grid);

    // A new colour list: everything shown; the show button is enabled only with colours.
    void LoadColors(std::vector<int32_t> colors);
    // ">>"/"<<": shows or hides the panel; hiding it shows everything again.
    void SBShowFiltersClick();
    void CloseColors();
    void SBFilterSetClick();
    void LoadShapeFilters();
    void SBPlusShapClick();
    void SBSaveShapClick();
    void SbDelShapClick();
    void LBShapeClick();

    QPushButton* SBShowFilters = nullptr;  // placed by the window
    QListWidget *RXFColor = nullptr, *RXFClock = nullptr, *LBShape = nullptr;
    QPushButton *SBAllColor = nullptr, *SBAllClock = nullptr, *SBColorSet = nullptr,
                *SBClockSet = nullptr, *SBPlusShap = nullptr, *SBSaveShap = nullptr,
                *SbDelShap = nullptr;

private:
    void ShowFilters();
    void TakeChecks();
    std::function<void()> apply_;
};
