/*
 * Builds and runs the chart frame, with the item, grid and icon helpers it has in common with the
 * preset window. Toolbar buttons, menu entries, keys and drops change `Items`, `Name` or
 * `SelIndex`; Show_Chart then rebuilds the grid from them and updates what is enabled. `Changed`
 * marks edits the chart table does not hold yet, until Write_Chart stores them. Init registers the
 * frame for ChartFrame and reads its settings, and Bye offers to save and takes the registration
 * back. Placing needs a target date and the hour callbacks of the workbench link.
 */
#include "office/rotation/Fr_ChartWindow.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "office/library/FOrgPlist.h"
#include "office/library/FR_Guide.h"
#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrg.h"
#include "office/library/Fr_Jingles.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongAttributes.h"
#include "office/rotation/Fr_Chart.h"
#include "office/rotation/Fr_OpenSaveChart.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"

namespace {

// Set by Init and cleared by Bye; as a QPointer it also turns null by itself when the frame is
// destroyed without Bye.
QPointer<TF_Chart> chartFrame;

}  // namespace

TF_Chart* ChartFrame() { return chartFrame.data(); }

// Without a library window the list stays empty, so callers need no check of their own.
std::vector<TSongCard> LibrarySelectedCards()
{
    std::vector<TSongCard> songs;
    if (TOrgPlist* window = LibraryWindow())
        window->OrgFrame1->FillList_SelectedSong(songs);
    return songs;
}

std::vector<TMediaFileRec> LibrarySelectedSongs()
{
    std::vector<TMediaFileRec> songs;
    for (const TSongCard& card : LibrarySelectedCards())
        songs.push_back(card.Element);
    return songs;
}

int AskDroppedDuplicate(const std::string& question, bool several)
{
    const TMsgDlgButtons buttons =
        several ? mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll) : mbYesNo;
    return DataBaseMessage(question, mtConfirmation, buttons);
}

void DrawChartCell(TCanvas& canvas, const TRect& rect, const std::string& text, int col, bool fixed,
                   const TMediaFileRec* element, bool preset, bool selected,
                   const std::vector<std::pair<std::string, int32_t>>& categoryColors)
{
    TChartRowColors colors{clBtnFace, clWindowText};
    // A row with no item behind it, such as the blank row of an empty chart, falls back to the
    // plain window colours.
    if (!fixed)
        colors = element ? ChartRowColors(*element, preset, selected) : TChartRowColors{clWindow, clWindowText};
    canvas.Brush.Color = colors.Background;
    canvas.Font.Color = colors.Text;
    canvas.Font.Style = fixed ? fsBold : 0;
    canvas.TextRect(rect, rect.Left + 2, rect.Top + 1, text);
    if (fixed || !element || col != 3 || element->Kind != etMusic || element->Category.empty())
        return;
    const std::string category = element->Category.str();
    const auto found = std::find_if(categoryColors.begin(), categoryColors.end(),
                                    [&category](const auto& entry) { return entry.first == category; });
    if (found == categoryColors.end())
        return;
    // Painted after the text, because TextRect fills the cell and would cover the square. The
    // square is 9 pixels wide, from Right - 12 to Right - 3.
    canvas.Brush.Color = found->second;
    canvas.FillRect({rect.Right - 12, rect.Top + 3, rect.Right - 3, rect.Bottom - 3});
}

void SetUpChartGrid(TStringGrid& grid, const std::vector<TMediaFileRec>& items, bool preset,
                    const std::vector<std::pair<std::string, int32_t>>& categoryColors)
{
    grid.SetColCount(6);
    grid.SetFixedCols(0);
    grid.SetRowCount(2);
    for (const auto& [col, width] : {std::pair{0, 36}, std::pair{4, 64}, std::pair{5, 64}})
        grid.SetColWidths(col, width);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    grid.SetDefaultDrawing(false);
    // The item list and the colours are captured by reference: later changes show at the next
    // paint without a new setup, but both vectors must outlive the painting of the grid. That is
    // why the frame passes its own members and not temporaries.
    grid.OnDrawCell = [&grid, &items, preset, &categoryColors](int col, int row, const TRect& rect,
                                                                TGridDrawState state) {
        // Grid row 0 holds the captions, so it gives item -1 and no element; grid row 1 is item 0.
        const int item = row - 1;
        const TMediaFileRec* element =
            item >= 0 && item < static_cast<int>(items.size()) ? &items[static_cast<size_t>(item)] : nullptr;
        DrawChartCell(grid.Canvas(), rect, grid.Cells(col, row), col, (state & gdFixed) != 0, element, preset,
                      (state & gdSelected) != 0, categoryColors);
    };
    const char* headers[6] = {"№№", "Наименование", "Исполнитель", "Категория", "Длина", "Стоп"};
    for (int c = 0; c < 6; ++c)
        grid.SetCells(c, 0, headers[c]);
}

void FitChartColumns(TStringGrid& grid) { GridSetColPercents(&grid, {0, 35, 35, 30, 0, 0}); }

void ShowChartRows(TStringGrid& grid, const std::vector<std::array<std::string, 6>>& rows, int& selIndex,
                   size_t itemCount)
{
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 6; ++c)
            grid.SetCells(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
    FitChartColumns(grid);
    // The index is pulled back before it is used to select a row. After the last of three items is
    // deleted, index 2 becomes 1; when the list is empty, 0 becomes -1, which ChartItemAt answers
    // with nullptr.
    if (selIndex >= static_cast<int>(itemCount))
        selIndex = static_cast<int>(itemCount) - 1;
    // An index of -1 is raised to 0 here, so the row below the captions is selected.
    GridSelectRow(grid, std::max(selIndex, 0) + 1);
    grid.update();
}

bool ChartViewportEvent(TStringGrid& grid, TGridDrag& drag, QEvent* event)
{
    // The drag handler sees the event first; when it takes it, the caller's event filter stops it
    // from reaching the grid.
    if (drag.Event(event))
        return true;
    // The result stays false after a resize, since the grid still has to handle its own new size.
    if (event->type() == QEvent::Resize)
        FitChartColumns(grid);
    return false;
}

void EnableChartItemActions(const TMediaFileRec* selected, QAction* remove, QAction* check, QAction* find,
                            QAction* play)
{
    // An hour break can be deleted like any other item, but it has no file to find or play.
    const bool file = selected && selected->Kind != kHourBreak;
    remove->setEnabled(selected != nullptr);
    check->setEnabled(selected != nullptr);
    find->setEnabled(file);
    play->setEnabled(file);
}

namespace {

// A small glyph on a transparent square in the palette's text colour.
template <typename Paint>
QIcon PaintedIcon(Paint paint)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is read when the icon is made, so an icon keeps its old colour if the palette
    // changes later.
    painter.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 2));
    paint(painter);
    return QIcon(pixmap);
}

}  // namespace

QIcon HourBreakIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.drawLine(1, 8, 15, 8);
        p.drawLine(4, 3, 4, 13);
        p.drawLine(12, 3, 12, 13);
    });
}

QIcon AddModeIcon(bool add)
{
    return PaintedIcon([add](QPainter& p) {
        p.drawRect(2, 2, 12, 12);
        // The frame and the horizontal stroke form a minus; the upright stroke added in add mode
        // turns it into a plus.
        p.drawLine(5, 8, 11, 8);
        if (add)
            p.drawLine(8, 5, 8, 11);
    });
}


int InsertHourBreak(std::vector<TMediaFileRec>& items, int selected)
{
    TMediaFileRec breakItem;
    breakItem.Kind = kHourBreak;
    // With three items, a selection of 1 puts the break at 1 and moves the old item 1 to 2, while
    // a selection of -1 appends it at 3.
    const size_t at =
        selected >= 0 && selected < static_cast<int>(items.size()) ? static_cast<size_t>(selected) : items.size();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), breakItem);
    return static_cast<int>(at);
}

// The element is taken by value, so replacing its path with the full one below does not reach the
// chart's own item.
void PreListenChartItem(TMediaFileRec element, bool preset)
{
    const std::string file = ChartItemFile(element, preset);
    if (file.empty())
        return;
    element.Path = file;
    PlaySmallPlayer(element);
}

void FindChartItemInBase(const TMediaFileRec& element)
{
    // The search runs in the library window's own pages, so nothing happens while that window does
    // not exist. Items other than songs and jingles fall through without effect.
    TOrgPlist* library = LibraryWindow();
    if (!library)
        return;
    // Switching the page initialises its frame.
    if (element.Kind == etMusic) {
        library->PC1->setCurrentWidget(library->OrgFrame1);
        library->OrgFrame1->FindSongInBase(element.Path.str());
    } else if (element.Kind == etJingle) {
        library->PC1->setCurrentWidget(library->F_Jingles1);
        library->F_Jingles1->FindJingleInBase(element.Path.str());
    }
}

TMediaFileRec ChartVoiceItem(TMediaFileRec voice)
{
    voice.Kind = etVoiceTrack;
    // Only the first 48 characters of the artist are kept: an artist of 50 characters loses its
    // last two.
    voice.Category = CharLeft(voice.Artist.str(), 48);
    // An empty result means the file is not below the voice-track folder, and the path then stays
    // whole. For a file Morning/hello.wav in that folder the path becomes \MORNING\HELLO.WAV.
    if (const std::string relative =
            GuideRelativePath(voice.Path.str(), OfficeSettings.VoiceTracks);
        !relative.empty())
        voice.Path = relative;
    return voice;
}

bool LibraryPageItem(int code, TMediaFileRec& element)
{
    // An element without a path counts as no selection. The output element may already have been
    // written by then, so callers must look at the result before using it.
    if (!LibrarySelectedElement(code, element) || element.Path.empty())
        return false;
    // Codes other than these three leave the kind as the page gave it.
    if (code == DragJingles)
        element.Kind = etJingle;
    else if (code == DragBeds)
        element.Kind = etUnderlay;
    else if (code == DragVoiceTracks)
        element = ChartVoiceItem(element);
    return true;
}

// The pointer goes into the vector, so it is valid only until items are inserted or erased; copy
// the item before changing the list.
TMediaFileRec* ChartItemAt(std::vector<TMediaFileRec>& items, int index)
{
    return index >= 0 && index < static_cast<int>(items.size()) ? &items[static_cast<size_t>(index)] : nullptr;
}

bool DeleteChartItem(std::vector<TMediaFileRec>& items, int index)
{
    // The check keeps erase away from an index of -1 or one past the end, for which vector erase
    // is undefined.
    if (!ChartItemAt(items, index))
        return false;
    items.erase(items.begin() + index);
    return true;
}

bool CheckChartItemFiles(std::vector<TMediaFileRec>& items, bool preset, const std::function<void(int index)>& select,
                         const std::function<void()>& changed)
{
    if (!RuleConfirm("Будет проверено существование файлов и пересчитана их длина.\rВы действительно хотите это выполнить?"))
        return false;
    // `select` runs before the file is looked at, so the user can follow the row being checked,
    // and `changed` runs after each altered item rather than once at the end. The size is read
    // again on each pass, so the loop ends properly if a callback shortens the list.
    for (size_t i = 0; i < items.size(); ++i) {
        select(static_cast<int>(i));
        if (CheckChartItemFile(items[i], preset))
            changed();
    }
    return true;
}

bool CheckChartItemFile(TMediaFileRec& e, bool preset)
{
    // Hour breaks and the remaining kinds are left untouched and count as unchanged.
    if (e.Kind != etMusic && e.Kind != etVoiceTrack && e.Kind != etJingle)
        return false;
    const std::string file = ChartItemFile(e, preset);
    if (!std::filesystem::exists(ResolveStoredPath(file))) {
        // The empty category is the mark of a missing file: ChartPlacementError refuses a chart
        // that holds such an item. A file that exists leaves the category alone, so a mark set
        // earlier is not lifted here.
        e.Category = "";
        return true;
    }
    const double length = GetFileDuration(e.Kind == etMusic ? e.Path.str() : file);
    // A stored length of 180 stays when the file measures 180.4 and is replaced when it measures
    // 181.
    if (std::fabs(length - e.Mix.Length) <= 0.5)
        return false;
    e.Mix.Length = static_cast<float>(length);
    return true;
}

// Builds the toolbar, the name and hour panel, the grid and the popup menu in that order, because
// the menu entries refer to the buttons and the handlers refer to the grid. Nothing is read from
// the settings here; that waits for Init.
TF_Chart::TF_Chart(QWidget* parent) : QWidget(parent)
{
    setObjectName("F_Chart");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar;
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Adds one icon button and connects it. The frame is the context object of the connection, so
    // the slot cannot run after the frame is gone.
    auto action = [this](const char* caption, const char* hint, const QIcon& icon, auto slot) {
        QAction* a = ToolBar->addAction(icon, caption);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const auto standard = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    TB_Open = action("Открыть", "Открыть чарт", standard(QStyle::SP_DialogOpenButton), [this] { TB_OpenClick(); });
    TB_Save = action("Сохранить", "Сохранить (можно задать другое имя)", standard(QStyle::SP_DialogSaveButton),
                     [this] { TB_SaveClick(); });
    ToolBar->addSeparator();
    TB_Cut = action("Разрыв", "Вставить разделитель часа", HourBreakIcon(), [this] { TB_CutClick(); });
    TB_Find = action("Найти", "Найти композицию в базе", standard(QStyle::SP_FileDialogContentsView),
                     [this] { TB_FindClick(); });
    TB_Check = action("Проверить", "Проверить наличие файлов и \r\nпересчитать их продолжительность",
                      standard(QStyle::SP_BrowserReload), [this] { TB_CheckClick(); });
    ToolBar->addSeparator();
    TB_Execute = action("Расставить", "Расставить чарт в плейлист и сохранить с тем же именем",
                        standard(QStyle::SP_ArrowForward), [this] { TB_ExecuteClick(); });
    TB_Delete = action("Удалить", "Удалить из чарта", standard(QStyle::SP_TrashIcon), [this] { TB_DeleteClick(); });
    TB_Play = action("Слушать", "Прослушать файл", standard(QStyle::SP_MediaPlay), [this] { TB_PlayClick(); });
    ToolBar->addSeparator();
    // Starts in the clearing look because AddMode starts false; ShowSaveClear brings it in line
    // once Init has read the stored mode.
    TB_ClearAdd = action("Очищать", "Очищать часы", AddModeIcon(false), [this] { TB_ClearAddClick(); });
    column->addWidget(ToolBar);

    auto* namePanel = new QHBoxLayout;
    EName = new QLineEdit;
    EName->setObjectName("EName");
    EName->setReadOnly(true);
    namePanel->addWidget(EName, 1);
    auto* label = new QLabel("Начиная с");
    label->setToolTip("Расставлять, начиная с часа");
    namePanel->addWidget(label);
    SEClock = new QSpinBox;
    SEClock->setObjectName("SEClock");
    SEClock->setRange(0, 23);
    SEClock->setToolTip("Расставлять, начиная с часа");
    namePanel->addWidget(SEClock);
    namePanel->setContentsMargins(0, 0, 4, 0);
    column->addLayout(namePanel);
    // The rows are built from the start hour, so a new hour needs a rebuilt grid. SGChart is still
    // null at this point: the value must not change before the grid is created below, as
    // Show_Chart uses the grid without a check.
    connect(SEClock, &QSpinBox::valueChanged, this, [this] { Show_Chart(); });

    SGChart = new TStringGrid(this);
    SGChart->setObjectName("SGChart");
    SetUpChartGrid(*SGChart, Items, false, CategoryColors);
    // Two filters are needed: key presses arrive at the grid, while mouse, drag and resize events
    // arrive at its viewport. The eventFilter method tells them apart by the watched object.
    SGChart->installEventFilter(this);
    SGChart->viewport()->installEventFilter(this);
    SGChart->viewport()->setAcceptDrops(true);
    Drag.Grid = SGChart;
    Drag.SourceCode = DragChartRows;
    Drag.Count = [this] { return static_cast<int>(Items.size()); };
    // Selecting on the press makes SelIndex name the row being dragged, which is the row
    // GetSelectedPosition hands to the window it is dropped on.
    Drag.Press = [this](int index, Qt::MouseButton, Qt::KeyboardModifiers) {
        SelectRow(index);
        return true;
    };
    // Beds, presets and explorer files are missing from this list on purpose of the chart's
    // content; SGChartDragDrop has a branch for each code accepted here, so extend both together.
    Drag.Accepts = [](int code) {
        return code == DragBrowserSongs || code == DragJingles || code == DragVoiceTracks ||
               code == DragChartRows;
    };
    Drag.Drop = [this](int code, int index) { SGChartDragDrop(code, index); };
    // Follows selections made in the grid itself, by keyboard for example. The caption row would
    // give -1, meaning no item.
    connect(SGChart, &TStringGrid::SelectionChanged, this, [this] {
        SelIndex = SGChart->Row() - 1;
        MenuAndButtonStatus();
    });
    // The button's state stands for the rule on playable items, so a double click on an hour break
    // does nothing.
    connect(SGChart, &TStringGrid::CellDoubleClicked, this, [this] {
        if (TB_Play->isEnabled())
            TB_PlayClick();
    });
    column->addWidget(SGChart, 1);

    PMenu = new QMenu(this);
    const std::pair<QAction*, std::pair<const char*, const char*>> items[] = {
        {TB_Open, {"Открыть чарт", "Ctrl+O"}},       {TB_Save, {"Сохранить чарт", "Ctrl+S"}},
        {TB_Cut, {"Разделить час", "Insert"}},       {TB_Find, {"Найти файл в базе", "Ctrl+F"}},
        {TB_Check, {"Проверить файлы", "Ctrl+U"}},   {TB_Execute, {"Расставить в плейлист", "Ctrl+E"}},
        {TB_Delete, {"Удалить запись", "Delete"}},   {TB_Play, {"Прослушать файл", "Ctrl+P"}},
        {TB_ClearAdd, {"Очищать часы", ""}}};
    for (const auto& [button, text] : items) {
        // A menu entry only triggers its toolbar button, so each command has a single handler.
        QAction* item = PMenu->addAction(text.first, button, &QAction::trigger);
        item->setShortcut(QKeySequence(text.second));
        // Only this entry gets a name, because ShowSaveClear looks it up by that name to change
        // its text.
        item->setObjectName(button == TB_ClearAdd ? "N_ClearAdd" : "");
        // Copies the enabled state whenever the button changes. Captions are not copied, since the
        // menu has its own, longer wording.
        connect(button, &QAction::changed, item, [button, item] { item->setEnabled(button->isEnabled()); });
    }
    SGChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGChart, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (ChartItemAt(Items, SelIndex))
            PMenu->popup(SGChart->mapToGlobal(at));
    });
    setMinimumSize(401, 501);
}

// Must run before other windows ask ChartFrame for the chart. The mode and the colours are read
// before the hour is set, because setting the hour can already redraw the grid.
void TF_Chart::Init()
{
    chartFrame = this;
    CategoryColors = ReadCategoryColors();
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    const std::string section = ZMIni.SettingsSection.empty() ? std::string("Settings") : ZMIni.SettingsSection;
    const int clock = ini.ReadInteger(section, "ChartClock", 0);
    AddMode = ini.ReadBool(section, "ChartSave", false);
    CloseStationIni();
    // A stored hour outside 0 to 23 falls back to 0.
    SEClock->setValue(clock >= 0 && clock <= 23 ? clock : 0);
    ShowSaveClear();
    // Needed even after setting the hour: the spin box signals only a value that differs, so a
    // stored 0 would leave the grid unfilled.
    Show_Chart();
}

void TF_Chart::ChartSetCurrentDate(TDateTime date)
{
    TargetDate = date;
    MenuAndButtonStatus();
}

void TF_Chart::Bye()
{
    // The question depends on a name because Write_Chart stores the items under `Name`.
    if (Changed && !Name.empty() &&
        RuleConfirm("Не сохранен редактируемый чарт " + Name + ". Сохранить изменения?"))
        Write_Chart();
    Items.clear();
    Bases = {};
    chartFrame = nullptr;
}

bool TF_Chart::GetSelectedPosition(TMediaFileRec& element)
{
    const TMediaFileRec* selected = ChartItemAt(Items, SelIndex);
    if (!selected)
        return false;
    // Copied before the deletion below, which makes the `selected` pointer invalid.
    element = *selected;
    if (Drag.MoveFlag) {
        DeleteChartItem(Items, SelIndex);
        Changed = true;
        Show_Chart();
    }
    return true;
}

void TF_Chart::SGChartDragDrop(int code, int index)
{
    // The drop position becomes the selection; if it lies beyond the last item, ShowChartRows
    // brings it back into range.
    SelIndex = index;
    TMediaFileRec element;
    if (code == DragBrowserSongs) {
        InsertDroppedSongs(Items, index, LibrarySelectedSongs(), false, AskDroppedDuplicate);
    } else if (code == DragJingles || code == DragVoiceTracks) {
        if (LibraryPageItem(code, element))
            Items.insert(Items.begin() + std::clamp(index, 0, static_cast<int>(Items.size())),
                         element);
    } else if (code == DragChartRows) {
        MoveChartItem(Items, Drag.DragStart, index);
    } else {
        // An unknown code returns before the chart is marked as changed.
        return;
    }
    Changed = true;
    Show_Chart();
}

// Stores the items under the current `Name`, so callers settle the name first. This and opening a
// chart are the two places that clear `Changed`.
void TF_Chart::Write_Chart()
{
    WriteChartItems(Name, kChartGroupType, Items);
    Changed = false;
}

void TF_Chart::TB_OpenClick()
{
    // Cancelling the save dialog does not cancel the opening: the edits stay unsaved and the open
    // dialog follows.
    if (Changed && RuleConfirm("Сохранить изменения текущего чарта?")) {
        std::string name = Name;
        if (SaveChartDialog(name, kChartGroupType)) {
            Name = name;
            Write_Chart();
        }
    }
    // The dialog works on a copy, so `Name` still belongs to the shown items if the user cancels.
    std::string name = Name;
    if (!OpenChartDialog(name, kChartGroupType))
        return;
    Name = name;
    // The bases are loaded anew for each opened chart, ahead of VerifyChartItems, which needs
    // them.
    Bases = LoadChartBases();
    Items = ReadChartItems(Name, kChartGroupType);
    Changed = false;
    VerifyChartItems(Items, Bases, false);
    SelIndex = Items.empty() ? -1 : 0;
    Show_Chart();
}

void TF_Chart::TB_SaveClick()
{
    // This only informs; the user can still back out in the dialog that follows.
    if (Items.empty())
        DataBaseMessage("Чарт пуст. Указанное имя чарта будет удалено!", mtInformation, mbOKOnly);
    std::string name = Name;
    if (!SaveChartDialog(name, kChartGroupType))
        return;
    Name = name;
    Write_Chart();
    Show_Chart();
}

void TF_Chart::TB_CutClick()
{
    // The new break becomes the selected row, so pressing the button again puts another break in
    // front of it.
    SelIndex = InsertHourBreak(Items, SelIndex);
    Changed = true;
    Show_Chart();
}

void TF_Chart::TB_DeleteClick()
{
    if (!DeleteChartItem(Items, SelIndex))
        return;
    Changed = true;
    // SelIndex is left as it was and now names the item that followed the deleted one, or the new
    // last item after ShowChartRows has limited it.
    Show_Chart();
}

void TF_Chart::TB_PlayClick()
{
    if (const TMediaFileRec* selected = ChartItemAt(Items, SelIndex))
        PreListenChartItem(*selected, false);
}

void TF_Chart::TB_FindClick()
{
    if (const TMediaFileRec* selected = ChartItemAt(Items, SelIndex))
        FindChartItemInBase(*selected);
}

void TF_Chart::TB_CheckClick()
{
    // Moves the grid's selection along with the check and waits briefly at each row.
    const auto select = [this](int index) {
        SelectRow(index);
        Delay(10);
    };
    if (!CheckChartItemFiles(Items, false, select, [this] { Show_Chart(); }))
        return;
    // The walk has left the selection on the last item, so it goes back to the first.
    SelIndex = Items.empty() ? -1 : 0;
    Show_Chart();
}

void TF_Chart::TB_ClearAddClick()
{
    // Toggles the mode for this frame only; TB_ExecuteClick is what writes it to the station
    // settings.
    AddMode = !AddMode;
    ShowSaveClear();
}

void TF_Chart::ShowSaveClear()
{
    TB_ClearAdd->setToolTip(AddMode ? "Добавлять к существующему плейлисту" : "Очищать часы");
    TB_ClearAdd->setText(AddMode ? "Добавлять" : "Очищать");
    TB_ClearAdd->setIcon(AddModeIcon(AddMode));
    if (QAction* item = PMenu->findChild<QAction*>("N_ClearAdd"))
        item->setText(AddMode ? "Добавлять в часы" : "Очищать часы");
}

// Saves the chart and the placing settings first, then checks, asks and places. A refused or
// declined placement therefore still leaves the chart saved under its name.
void TF_Chart::TB_ExecuteClick()
{
    if (Name.empty()) {
        std::string name;
        if (!SaveChartDialog(name, kChartGroupType))
            return;
        Name = name;
    }
    // The spin box can be emptied while typing, and value() would then still return a number the
    // user does not see.
    if (SEClock->text().isEmpty()) {
        DataBaseMessage("Укажите стартовый час!", mtWarning, mbOKOnly);
        return;
    }
    Write_Chart();
    const int hour = SEClock->value();
    OpenStationIni();
    const std::string section = ZMIni.SettingsSection.empty() ? std::string("Settings") : ZMIni.SettingsSection;
    ZMIni.StationIni->WriteInteger(section, "ChartClock", hour);
    ZMIni.StationIni->WriteBool(section, "ChartSave", AddMode);
    CloseStationIni();
    const std::string error = ChartPlacementError(Items, hour);
    if (!error.empty()) {
        DataBaseMessage(error, mtError, mbOKOnly);
        return;
    }
    if (!RuleConfirm(ChartPlacementQuestion(hour)))
        return;
    const TWorkbenchLink& link = WorkbenchLink();
    // Both callbacks are needed: calling an empty std::function throws, and add mode loads each
    // hour before recording it.
    if (!link.Hours.LoadHour || !link.Hours.RecordHour)
        return;
    PlaceChart(Items, hour, AddMode, link.Hours);
    SelIndex = Items.empty() ? -1 : 0;
    Show_Chart();
    // The link's optional callbacks come after all hours are written, first the notice that the
    // day changed, then the request to show the start hour.
    if (link.DayChanged)
        link.DayChanged();
    if (link.ShowHour)
        link.ShowHour(hour);
    DataBaseMessage("Расстановка завершена. Проверьте правильность расстановки часов", mtInformation, mbOKOnly);
}

void TF_Chart::SelectRow(int index)
{
    SelIndex = index;
    GridSelectRow(*SGChart, index + 1);
    // Called here as well because the grid may already stand on that row and then has no new
    // selection to report.
    MenuAndButtonStatus();
}

// The one way from the chart's data to the screen; call it after changing `Items`, `Name` or
// `SelIndex`. The start hour goes into the rows, so a break after the segment of hour 22 announces
// hour 23.
void TF_Chart::Show_Chart()
{
    EName->setText(QString::fromStdString(Name));
    ShowChartRows(*SGChart, ChartGridRows(Items, SEClock->value(), false), SelIndex, Items.size());
    MenuAndButtonStatus();
}

void TF_Chart::MenuAndButtonStatus()
{
    EnableChartItemActions(ChartItemAt(Items, SelIndex), TB_Delete, TB_Check, TB_Find, TB_Play);
    // Without a target date there is no day to place into, so placing and its mode are switched
    // off while editing stays possible.
    TB_Execute->setEnabled(TargetDate != 0);
    TB_ClearAdd->setEnabled(TargetDate != 0);
}

bool TF_Chart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGChart->viewport() && ChartViewportEvent(*SGChart, Drag, event))
        return true;
    if (watched == SGChart && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space, Insert and Delete work with or without Ctrl; O and S need it, so a plain letter
        // goes on to the grid.
        const bool ctrl = static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier;
        QAction* target = key == Qt::Key_Space                 ? TB_Play
                          : key == Qt::Key_Insert              ? TB_Cut
                          : key == Qt::Key_Delete              ? TB_Delete
                          : ctrl && key == Qt::Key_O           ? TB_Open
                          : ctrl && key == Qt::Key_S           ? TB_Save
                                                               : nullptr;
        if (target) {
            // A recognised key is swallowed even when its action is disabled, so the grid does not
            // give it a second meaning.
            if (target->isEnabled())
                target->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
