#pragma once

// The block panel on the right of the media plan page: on "Блок" the selected block's lines in
// air order (the spots of one type reordered by dragging one line onto another), the strip
// that reports a repeat, the block's times, the details of the chosen line and the sub-totals
// per spot type, each information panel folding to its caption bar; on "Параметры" the
// parameters of the block's template.

#include <array>
#include <functional>
#include <vector>

#include <QWidget>

#include "office/mediaplan/MediaPlan.h"
#include "shared/media/MediaFileRec.h"

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QToolButton;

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
    // " Всего": the order's outputs in the loaded period, their time and the account's sum.
    QLineEdit* ETotalRolls;
    QLineEdit* ETotalTime;
    QLineEdit* ETotalSum;
    // " Текущий блок", " Информация по ролику ", " Всего" and their collapse buttons.
    std::array<QFrame*, 3> PanInfo;
    std::array<QToolButton*, 3> SBMR;         // SBMRBlock, SBMRRoll, SBMRTotal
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
    // The pre-listen player.
    std::function<void(const TMediaFileRec& file)> Play;

    // Shows the block (nothing for a cell outside the plan).
    void ViewBlock(int day, int row);
    void ListSetRollClick();
    // Selects the first line of the spot (a catalogue index), or none, and shows its details.
    void SelectSpot(int roll);
    // A minilist line shows or hides the minilist's elements; a spot line goes to its spot.
    void ListSetRollDblClick(int line);
    // Pre-listens the spot of a spot line (right button).
    void APlan_CallPlay(int line);
    // Folds an information panel to its caption bar, or opens it to its full height.
    void SBMRClick(size_t panel);
    // The " Всего" panel: the order's outputs and their time from the plan, the sum as given.
    void ShowOrderTotals(const std::string& sum);
    // A spot line dropped on another: reorders the spots of that type and stores the block.
    bool ListSetRollDragDrop(int from, int to);
    int SpotCount() const { return spotCount_; }
    const std::vector<TBlockItem>& Items() const { return items_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeBlockPage();
    QWidget* MakeShapePage();
    QFrame* MakeInfoPanel(size_t index, const char* caption, QWidget* body);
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
    std::array<QWidget*, 3> infoBodies_{};
    std::array<int, 3> infoHeights_{};  // full heights, taken when the panels are made
};
