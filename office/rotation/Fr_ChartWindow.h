#pragma once

// The chart frame: one page of the day playlist workbench where staff keep named charts of
// songs, jingles and voice tracks cut into hours, and place them into the open day.

#include <QIcon>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "office/library/DragSource.h"
#include "office/rotation/Fr_ClipHour.h"
#include "platform/ui/Graphics.h"
#include "shared/media/SongCard.h"

class QAction;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolBar;
class TCanvas;
class TStringGrid;

// What the chart frame and the preset window do alike with an item list.
// Inserts an hour break at the selection (at the end without one); the new break's index.
int InsertHourBreak(std::vector<TMediaFileRec>& items, int selected);
// Hands the item to the pre-listen player with its full path; nothing for other kinds.
void PreListenChartItem(TMediaFileRec element, bool preset);
// Shows a song in the library window's song base, a jingle in its jingle page.
void FindChartItemInBase(const TMediaFileRec& element);
// The item a drag from a library page brings (3 jingles, 5 beds, 17 voice tracks): the page's
// element with the kind of its page; a voice track shows its artist as category and keeps its
// path below the voice-track folder. False when the page has nothing selected.
bool LibraryPageItem(int code, TMediaFileRec& element);
// The voice track as a chart or preset item.
TMediaFileRec ChartVoiceItem(TMediaFileRec voice);
// The file check of one item: a missing file loses the category, an existing one takes its
// length when that differs by more than half a second. True when the item changed.
bool CheckChartItemFile(TMediaFileRec& element, bool preset);
// Asks, then checks every item's file: `select` shows the item first, `changed` follows an item
// that changed. False when the user declined.
bool CheckChartItemFiles(std::vector<TMediaFileRec>& items, bool preset, const std::function<void(int index)>& select,
                         const std::function<void()>& changed);
// The item at the index; nullptr when the index names none.
TMediaFileRec* ChartItemAt(std::vector<TMediaFileRec>& items, int index);
// Removes the item at the index; false when the index names none.
bool DeleteChartItem(std::vector<TMediaFileRec>& items, int index);
// The songs selected in the library window's song base, in selection order: their cards, and
// their elements.
std::vector<TSongCard> LibrarySelectedCards();
std::vector<TMediaFileRec> LibrarySelectedSongs();
// The duplicate question of a drop as a message dialog: yes/no, or with no to all and yes to
// all for several songs.
int AskDroppedDuplicate(const std::string& question, bool several);

// The chart or preset grid's six columns: captions, widths, lines and row selection; its cells
// are drawn from the items (the window's own list, read at each paint) by DrawChartCell.
void SetUpChartGrid(TStringGrid& grid, const std::vector<TMediaFileRec>& items, bool preset,
                    const std::vector<std::pair<std::string, int32_t>>& categoryColors);
// Columns 1 to 3 share what the others leave.
void FitChartColumns(TStringGrid& grid);
// Fills the grid below its captions with the rows, keeps the selected index within the
// items and selects its row (the first one when none is selected).
void ShowChartRows(TStringGrid& grid, const std::vector<std::array<std::string, 6>>& rows, int& selIndex,
                   size_t itemCount);
// The viewport events of a chart or preset grid: the drag's, and a new size fits the columns
// again. True when the drag took the event.
bool ChartViewportEvent(TStringGrid& grid, TGridDrag& drag, QEvent* event);
// Enables what needs a selected item (delete, check) and what needs a file (find, play).
void EnableChartItemActions(const TMediaFileRec* selected, QAction* remove, QAction* check, QAction* find,
                            QAction* play);

// Draws a cell of the chart or preset grid: the row's colours, its text, and in the
// "Категория" cell of a song a square in its category's colour when the category has one.
void DrawChartCell(TCanvas& canvas, const TRect& rect, const std::string& text, int col, bool fixed,
                   const TMediaFileRec* element, bool preset, bool selected,
                   const std::vector<std::pair<std::string, int32_t>>& categoryColors);


class TF_Chart : public QWidget {
    Q_OBJECT
public:
    explicit TF_Chart(QWidget* parent = nullptr);

    QToolBar* ToolBar = nullptr;
    QAction* TB_Open = nullptr;
    QAction* TB_Save = nullptr;
    QAction* TB_Cut = nullptr;
    QAction* TB_Find = nullptr;
    QAction* TB_Check = nullptr;
    QAction* TB_Execute = nullptr;
    QAction* TB_Delete = nullptr;
    QAction* TB_Play = nullptr;
    QAction* TB_ClearAdd = nullptr;
    QLineEdit* EName = nullptr;
    QSpinBox* SEClock = nullptr;
    TStringGrid* SGChart = nullptr;
    QMenu* PMenu = nullptr;

    std::string Name;
    std::vector<TMediaFileRec> Items;
    TChartBases Bases;
    int SelIndex = -1;
    bool Changed = false;
    bool AddMode = false;
    TDateTime TargetDate = 0;
    std::vector<std::pair<std::string, int32_t>> CategoryColors;
    TGridDrag Drag;

    void Init();
    void ChartSetCurrentDate(TDateTime date);
    void Bye();
    // The selected item for a drop elsewhere, taken out of the chart when the drag began with
    // Ctrl held; false when none is selected.
    bool GetSelectedPosition(TMediaFileRec& element);
    // A drop of the source code at the item index: songs of the library, or a move of a row.
    void SGChartDragDrop(int code, int index);

    void TB_OpenClick();
    void TB_SaveClick();
    void TB_CutClick();
    void TB_DeleteClick();
    void TB_PlayClick();
    void TB_FindClick();
    void TB_CheckClick();
    void TB_ClearAddClick();
    void TB_ExecuteClick();
    void Show_Chart();
    void MenuAndButtonStatus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Write_Chart();
    void ShowSaveClear();
    void SelectRow(int index);
};

// The chart frame of the workbench, while it lives.
TF_Chart* ChartFrame();
// Toolbar glyphs of the chart and preset windows drawn here: an hour break, and the add mode
// (adding to the hours or clearing them).
QIcon HourBreakIcon();
QIcon AddModeIcon(bool add);
