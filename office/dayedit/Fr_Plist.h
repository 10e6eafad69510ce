#pragma once

// The day playlist workbench: the page of accepted days and the six steps of a day, and the
// hour editor with its hour tabs, tool bar and grid. The day itself and every edit live in
// TPListDay; the checks and acceptance in their own units. The library window ("Плейлисты и
// база песен") hosts it.

#include <QWidget>

#include <array>
#include <functional>

#include "office/dayedit/Fr_PlistDay.h"
#include "office/library/DragSource.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolBar;
class TAPHeadLabel;
class TF_Chart;
class TFRemote;
class TStringGrid;

class TPListFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPListFrame(QWidget* parent = nullptr);
    ~TPListFrame() override;

    TPListDay Day;

    // The host's full view (1) or normal view (0); unset, the view mode only changes columns.
    std::function<void(int mode)> SetFullViewMode;

    QTabWidget* PCLFr = nullptr;
    QWidget* TabLists = nullptr;
    QWidget* TabHourEditor = nullptr;
    QWidget* TabChart = nullptr;
    QWidget* TabRemote = nullptr;
    TFRemote* FRemote1 = nullptr;
    QPushButton* SBRemote = nullptr;
    TF_Chart* F_Chart1 = nullptr;
    QPushButton* SBClipHour = nullptr;
    TStringGrid* SGExists = nullptr;
    QPushButton* SBDelDay = nullptr;
    QSpinBox* RSStory = nullptr;
    QLineEdit* ECurrDate = nullptr;
    QComboBox* CBPattern = nullptr;
    // The six steps in order: next day, generate, edit, check files, print, accept.
    std::array<QPushButton*, 6> Steps{};
    std::array<TAPHeadLabel*, 6> StepHeaders{};
    std::array<QRadioButton*, 3> RGSelect{};
    QCheckBox* CBQuick = nullptr;
    QCheckBox* CBAnalyze = nullptr;
    QCheckBox* CBOutTxt = nullptr;
    QGroupBox* RGSave = nullptr;
    std::array<QRadioButton*, 2> RGSaveItems{};
    QDateEdit* DENew = nullptr;
    QComboBox* CBAnomalyDays = nullptr;
    std::array<QPushButton*, 24> TabHour{};
    QToolBar* ToolB = nullptr;
    QAction* TB_View = nullptr;
    QAction* TB_Show = nullptr;
    QAction* TB_Delete = nullptr;
    QAction* TB_Analyze = nullptr;
    QAction* TB_Sumarry = nullptr;
    QAction* TB_Mix = nullptr;
    QAction* N_Mix = nullptr;
    QAction* N2_Mix = nullptr;
    QAction* TB_History = nullptr;
    QAction* TB_Find = nullptr;
    QAction* N_Find = nullptr;
    QAction* TB_Play = nullptr;
    QAction* N_Play = nullptr;
    TStringGrid* SGPList = nullptr;
    QMenu* PMenu = nullptr;
    int ViewMode = 0;

    std::vector<TDateTime> AcceptedDates;

    void Init();
    void Run();
    void FormClose();

    // --- The first page ---
    void ViewExistsLists();
    void SBNextDayClick();
    void SGExistsClick();
    void SBDelDayClick();
    void GetPatterns();
    void SBAutoDJClick();
    bool CreateNewList();
    // Step 2 by one of the two imports, which writes the day under the current date.
    bool ImportNewList(bool (*import)(TDateTime target));
    void SBEditClick();
    void SBCheckFilesClick();
    // Step 5: the day's printout as a text file, an HTML page or a workbook.
    void SBOutClick();
    void SBSaveClick();
    void SetButtons(int mode);
    // Highlights the header of a step (1..6); 0 none.
    void SetViewGradient(int step);
    int HighlightedStep() const { return highlighted_; }
    void PCLFrChange();

    // --- The hour editor ---
    void RefreshList();
    void ShowPList();
    void TabHourChange(int hour);
    void SGPListClick();
    void MenuAndButtonStatus();
    void TB_ViewClick();
    void TB_ShowClick();
    void TB_SumarryClick();
    void NQuoteClick();
    void InsertBlock(int kind);
    void SGPListDblClick();
    // The transition editor over the selected element and the next one (n = 1) or two (n = 2).
    void CallTracker(int n);
    void N_AnalyzeClick();
    // Shows the selected element in its base: a song in the song base, a jingle in the jingles.
    void N_FindClick();
    // Pre-listens to the selected element with its full file name.
    void N_PlayClick();
    // Moves the selected element up (-1) or down (+1).
    void MoveSelected(int by);

    // --- Dragging from and dropping into the hour grid ---
    // Whether Ctrl was held at the last left mouse-down in the grid, and the row selected then.
    bool CtrlAtMouseDown = false;
    int DragStartRow = 0;
    // The grid's presses, drags and drops (the bottom row counts as the place past the end).
    TGridDrag Drag;
    // A press on a grid row: selects it; a left press with Shift opens the play history, else
    // it may begin a drag (true).
    bool SGPListMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
    // A drop of the source code on the grid row.
    void SGPListDragDrop(int code, int row);
    // Puts a copy of the selected element into the library's pocket; unless `copy` or Ctrl
    // was held at the last press, the element leaves the hour. False without a selection.
    bool fPocket_Copy(bool copy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildListsPage();
    void BuildEditorPage();
    void BuildRemotePage();
    void OnDayState();
    void ReadOptions();
    void WriteListMode();
    void TabHourResize();
    void PaintHourTabs();
    void DrawCell(int col, int row, const struct TRect& rect, uint8_t state);
    bool ChangeDateTo();
    bool CheckCurrList();
    bool CheckFullList();
    // The step's caption, in two lines where the button is too narrow for one.
    void SetStepCaption(int step, const std::string& caption);

    class QLabel* patternLabel_ = nullptr;
    bool loading_ = false;
    int highlighted_ = 0;
    int lastPage_ = 0;
    std::string viewText_;
    std::array<std::string, 6> stepCaptions_;
};

// The workbench is the left panel of the library window ("Плейлисты и база песен"), which
// the program hands these two: the panel made and started inside `parent`, and the question
// before the window closes (false while a day is generated or accepted, or when the user keeps
// unaccepted changes; true once the panel has let go of its day).
TPListFrame* CreateWorkbenchPanel(QWidget* parent);
bool CloseWorkbenchPanel(TPListFrame& frame);
