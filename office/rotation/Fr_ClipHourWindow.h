#pragma once

// The hour presets window "-=Clipboard=-": a named list of items of any kind cut into hours,
// exported into the open day from the hour the workbench shows. Non-modal, on top, one at a
// time.

#include <QDialog>

#include <string>
#include <vector>

#include "office/rotation/Fr_ChartWindow.h"
#include "office/rotation/Fr_ClipHour.h"

class QAction;
class QMenu;
class QToolBar;
class TStringGrid;

class TFClipHour : public QDialog {
    Q_OBJECT
public:
    explicit TFClipHour(QWidget* parent = nullptr);
    ~TFClipHour() override;

    QToolBar* ToolBar = nullptr;
    QAction* TB_Open = nullptr;
    QAction* TB_Save = nullptr;
    QAction* TB_Find = nullptr;
    QAction* TB_Check = nullptr;
    QAction* TB_Delete = nullptr;
    QAction* TB_Execute = nullptr;
    QAction* TB_Play = nullptr;
    QAction* N_Cut = nullptr;
    TStringGrid* SGView = nullptr;
    QMenu* PMenu = nullptr;

    std::string Name = kClipboardPreset;
    std::vector<TMediaFileRec> Items;
    TChartBases Bases;
    int SelIndex = -1;
    bool Changed = false;
    std::vector<std::pair<std::string, int32_t>> CategoryColors;
    TGridDrag Drag;

    // The selected item for a drop elsewhere (an empty category becomes the explorer marker),
    // taken out of the preset when the drag began with Ctrl held; false when none.
    bool GetSelectedPosition(TMediaFileRec& element);
    // A drop of the source code at the item index.
    void SGViewDragDrop(int code, int index);

    void Read_ClipHour();
    void Show_ClipHour();
    void MenuAndButtonStatus();
    void TB_OpenClick();
    void TB_SaveClick();
    void TB_CutClick();
    void TB_DeleteClick();
    void TB_PlayClick();
    void TB_FindClick();
    void TB_CheckClick();
    void TB_ExecuteClick();
    // Offers a changed preset for saving.
    void TryClose_ClipHour();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// Opens the window, or brings the open one forward.
void ShowClipHour();
TFClipHour* ClipHourWindow();
