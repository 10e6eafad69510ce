#pragma once

// The weekly advertising grid page ("Рекламная сетка"): a tab a weekday, the blocks of the
// chosen weekday in the columns of the stored layout, the selected block's properties (time,
// normal-mode template, one template a special mode, colour) and the tool bar: bulk creation,
// deletion, moving blocks from one minute to another, the hard fillers and the template
// editor; a filter panel by hours and colours with named filter templates.

#include <vector>

#include "platform/ui/Forms.h"

#include "office/advertising/AdvNetFilter.h"
#include "office/advertising/AdvNetRows.h"
#include "platform/ui/Graphics.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTabBar;
class QTimeEdit;
class QLabel;
class TStringGrid;

class TAdvNet : public TFrame {
    Q_OBJECT
public:
    explicit TAdvNet(QWidget* parent = nullptr);

    QTabBar* TabDays;
    TStringGrid* SGBlocks;
    QPushButton* SBAdd;
    QPushButton* SBDel;
    QPushButton* SBShift;
    QPushButton* SBHard;
    QPushButton* SBBeats;
    QPushButton* SBView;
    QPushButton* SBFilter;
    QWidget* PanFilter;
    QListWidget* RXFClock;
    QListWidget* RXFColor;
    QListWidget* LBFilters;
    QPushButton* SBCreateFilter;
    QPushButton* SBSaveFilter;
    QPushButton* SBDelFilter;
    QWidget* PanBlock;
    QTimeEdit* SETime;
    QPushButton* SBChangeTime;
    QListWidget* LBShapes;
    QPushButton* SBEditShape;
    QComboBox* CBExclusion;
    QComboBox* CBExclusionShape;
    QLabel* LSave;
    QPushButton* SBSave;

    void Init();
    void Run();
    void Close() {}

    int Day() const;
    void SetDay(int day);
    const std::vector<TAdvNetRow>& Rows() const { return rows_; }
    const TAdvShapeList& Shapes() const { return shapes_; }
    int Selected() const { return selected_; }

    void UpdateShape();
    void ViewBlocks();
    void SetBlkClick();
    void SBSaveClick();
    void SBChangeTimeClick();
    void SBDelBlkClick();
    void SBAddClick();
    void SBShiftClick();
    void SBEditShapeClick();
    void SBViewClick();
    void SelectOtherColor(int row);
    void LoadColors();
    void ShowFilters(bool shown);
    // The filter as the panel's checks stand.
    TNetFilter CheckedFilter() const;
    void LBFiltersClick();
    void SBCreateFilterClick();
    void SBSaveFilterClick();
    void SBDelFilterClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildFilterPanel();
    // The seven day tabs share the grid's width.
    void FitDayTabs();
    void ShowTheNet();
    void ApplyNetView();
    void ShowWorkRow();
    void ShowModified();
    void DrawCell(int col, int row, const TRect& rect);
    const TAdvShapeRec* ShapeOf(const TAdvNetRow& row) const;

    TAdvShapeList shapes_;
    std::vector<TAdvNetRow> rows_;
    std::string layout_;
    int selected_ = -1;
    TAdvNetRow work_;
    bool loading_ = false;
    bool modeChanged_ = false;
    std::vector<int32_t> colors_;
    TNetFilter filter_;  // what the shown day was loaded with
};
