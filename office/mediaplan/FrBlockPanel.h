#pragma once

// The block panel on the right of the media plan page: on "Блок" the selected block's lines in
// air order (the spots of one type reordered by dragging one line onto another), the strip
// that reports a repeat, the block's times, the details of the chosen line and the sub-totals
// per spot type; on "Параметры" the parameters of the block's template.

#include <array>
#include <functional>
#include <vector>

#include <QWidget>

#include "office/mediaplan/MediaPlan.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

class TFrBlockPanel : public QWidget {
    Q_OBJECT
public:
    TFrBlockPanel(TAdvMediaPlan& plan, QWidget* parent = nullptr);

    QTabWidget* PCR;
    QPushButton* SBModeIntellect;
    QTableWidget* ListSetRoll;
    QLineEdit* ERolls;
    QLineEdit* ETotal;
    QLineEdit* ELength;
    QLineEdit* EFree;
    QLineEdit* EType;
    QLineEdit* EOrder;
    QLineEdit* EClient;
    QLineEdit* EMode;
    QLineEdit* EAnnouncer;
    std::array<QLabel*, AdvTypeCount> PanSR;  // PanSR_G, PanSR_P, PanSR_A, PanSR_O
    QLineEdit* EShapeName;
    std::array<QLineEdit*, 4> EShapeTimes;  // size, preload, wait, fill-up reserve
    QLineEdit* EShapeSamples;
    std::array<QCheckBox*, 5> CBShapeFlags;
    std::array<QLabel*, AdvTypeCount> LFollow;
    std::array<QCheckBox*, 6> CBDenied;

    // The block was changed and stored here: the grid is refreshed.
    std::function<void()> OnBlockStored;
    // A spot line of another order, or of this one, was double-clicked.
    std::function<void(const TBlockItem& item)> OnSpotLine;

    // Shows the block (nothing for a cell outside the plan).
    void ViewBlock(int day, int row);
    void ListSetRollClick();
    void ListSetRollDblClick(int line);
    // A spot line dropped on another: reorders the spots of that type and stores the block.
    bool ListSetRollDragDrop(int from, int to);
    int SpotCount() const { return spotCount_; }
    const std::vector<TBlockItem>& Items() const { return items_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeBlockPage();
    QWidget* MakeShapePage();
    void View_Contents();
    void View_Summary();
    void View_SumRollType();
    void View_Shape();

    TAdvMediaPlan& plan_;
    std::vector<TBlockItem> items_;
    int day_ = -1;
    int row_ = -1;
    int spotCount_ = 0;
    int dragStart_ = -1;
    int follow_ = 0;
    QHBoxLayout* subs_ = nullptr;  // the sub-total strip
};
