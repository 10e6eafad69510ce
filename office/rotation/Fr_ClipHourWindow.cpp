/*
 * Lets the user edit a named list of items and export it into the open day. Stored items load into
 * Items and are checked against Bases, and ShowChartRows draws them with the selection. Buttons,
 * shortcuts and drops change Items and SelIndex, set Changed where the edit is to be offered for
 * saving, and then redraw through Show_ClipHour. Export reaches the day only through the callbacks
 * in WorkbenchLink. The window deletes itself after closing, and openWindow goes null with it, so
 * the next ShowClipHour builds a new one.
 */
#include "office/rotation/Fr_ClipHourWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "office/library/FR_Guide.h"
#include "office/library/SongAttributes.h"
#include "office/rotation/Fr_ChartWindow.h"
#include "office/rotation/Fr_OpenSaveChart.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTypes.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"

namespace {

QPointer<TFClipHour> openWindow;

}  // namespace

TFClipHour::TFClipHour(QWidget* parent) : QDialog(parent)
{
    setObjectName("FClipHour");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(620, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar;
    PMenu = new QMenu(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto standard = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    // Creates a toolbar action and a menu entry that triggers it, so the slot is connected once.
    // The shortcut sits on the menu entry alone; putting it on both would make the key ambiguous.
    auto command = [this](const char* caption, const char* hint, const char* menu, const char* keys, const QIcon& icon,
                          auto slot) {
        QAction* a = ToolBar->addAction(icon, caption);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        QAction* item = PMenu->addAction(menu, a, &QAction::trigger);
        item->setShortcut(QKeySequence(keys));
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The menu entry carries the shortcut, so it has to follow the button's enabled state.
        // MenuAndButtonStatus then needs to set only the toolbar actions.
        connect(a, &QAction::changed, item, [a, item] { item->setEnabled(a->isEnabled()); });
        return a;
    };
    TB_Open = command("Открыть", "Открыть заготовку", "Открыть заготовку", "Ctrl+O", standard(QStyle::SP_DialogOpenButton), [this] { TB_OpenClick(); });
    TB_Save = command("Сохранить", "Сохранить (можно задать другое имя)", "Сохранить заготовку", "Ctrl+S",
                      standard(QStyle::SP_DialogSaveButton), [this] { TB_SaveClick(); });
    ToolBar->addSeparator();
    TB_Find = command("Найти", "Найти композицию в базе", "Найти файл в базе", "Ctrl+F", standard(QStyle::SP_FileDialogContentsView),
                      [this] { TB_FindClick(); });
    TB_Check = command("Проверить", "Проверить наличие файлов и \r\nпересчитать их продолжительность",
                       "Проверить файлы", "Ctrl+U", standard(QStyle::SP_BrowserReload), [this] { TB_CheckClick(); });
    TB_Delete = command("Удалить", "Удалить из заготовки", "Удалить запись", "Delete", standard(QStyle::SP_TrashIcon),
                        [this] { TB_DeleteClick(); });
    ToolBar->addSeparator();
    TB_Execute = command("В плейлист", "Вставить заготовку в текущий час плейлиста", "Расставить в плейлист",
                         "Ctrl+E", standard(QStyle::SP_ArrowForward), [this] { TB_ExecuteClick(); });
    TB_Play = command("Слушать", "Прослушать файл", "Прослушать файл", "Ctrl+P", standard(QStyle::SP_MediaPlay),
                     [this] { TB_PlayClick(); });
    // N_Cut has no toolbar button, and MenuAndButtonStatus does not touch it.
    N_Cut = PMenu->addAction("Разорвать час", this, [this] { TB_CutClick(); });
    N_Cut->setShortcut(QKeySequence(Qt::Key_Insert));
    N_Cut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    column->addWidget(ToolBar);

    SGView = new TStringGrid(this);
    SGView->setObjectName("SGView");
    SetUpChartGrid(*SGView, Items, true, CategoryColors);
    // The shortcuts work only while a widget holding the action, or a child of it, has focus.
    // Adding the actions to the grid gives them that widget, and it must come after the menu is
    // filled.
    SGView->addActions(PMenu->actions());
    // Mouse and drop events of a scrolling view arrive at its viewport, so the filter goes there
    // and eventFilter hands them on with Drag.
    SGView->viewport()->installEventFilter(this);
    SGView->viewport()->setAcceptDrops(true);
    Drag.Grid = SGView;
    Drag.SourceCode = DragHourPresets;
    Drag.Count = [this] { return static_cast<int>(Items.size()); };
    // Grid row 0 is the header, so item 0 is row 1. Every conversion between SelIndex and a grid
    // row in this window adds or takes off that one.
    Drag.Press = [this](int index, Qt::MouseButton, Qt::KeyboardModifiers) {
        SelIndex = index;
        GridSelectRow(*SGView, index + 1);
        MenuAndButtonStatus();
        return true;
    };
    // Keep these codes the same as the cases in SGViewDragDrop: a code accepted only here would
    // reach the default case there and be dropped without effect.
    Drag.Accepts = [](int code) {
        return code == DragHourGrid || code == DragBrowserSongs || code == DragJingles ||
               code == DragBeds || code == DragExplorerFiles || code == DragVoiceTracks ||
               code == DragChartRows || code == DragHourPresets;
    };
    Drag.Drop = [this](int code, int index) { SGViewDragDrop(code, index); };
    connect(SGView, &TStringGrid::SelectionChanged, this, [this] {
        SelIndex = SGView->Row() - 1;
        MenuAndButtonStatus();
    });
    connect(SGView, &TStringGrid::CellDoubleClicked, this, [this] {
        if (TB_Play->isEnabled())
            TB_PlayClick();
    });
    SGView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (ChartItemAt(Items, SelIndex))
            PMenu->popup(SGView->mapToGlobal(at));
    });
    column->addWidget(SGView, 1);
    // Read_ClipHour checks the items against Bases and then redraws the grid and the actions, so
    // it has to come last.
    Bases = LoadChartBases();
    CategoryColors = ReadCategoryColors();
    Read_ClipHour();
}

TFClipHour::~TFClipHour() = default;

// Replaces Items with what is stored under Name; unsaved edits must be offered for saving before
// this call. Changed is cleared here, and what VerifyChartItems fills in does not count as a
// user's edit.
void TFClipHour::Read_ClipHour()
{
    Items = ReadClipHour(Name);
    Changed = false;
    VerifyChartItems(Items, Bases, true);
    Show_ClipHour();
}

void TFClipHour::Show_ClipHour()
{
    setWindowTitle(QString::fromStdString(Name));
    ShowChartRows(*SGView, ChartGridRows(Items, 0, true), SelIndex, Items.size());
    MenuAndButtonStatus();
}

// Runs after each redraw and selection change. A day opened or closed in between does not call it,
// which is why TB_ExecuteClick tests the date again.
void TFClipHour::MenuAndButtonStatus()
{
    EnableChartItemActions(ChartItemAt(Items, SelIndex), TB_Delete, TB_Check, TB_Find, TB_Play);
    TB_Execute->setEnabled(!Items.empty() && WorkbenchDate() != 0);
}

bool TFClipHour::GetSelectedPosition(TMediaFileRec& element)
{
    const TMediaFileRec* selected = ChartItemAt(Items, SelIndex);
    if (!selected)
        return false;
    // The copy is taken before the deletion below, because selected points into Items and would no
    // longer be valid after it.
    element = *selected;
    if (element.Category.empty())
        element.Category = ExplorerText;
    if (Drag.MoveFlag) {
        DeleteChartItem(Items, SelIndex);
        Changed = true;
        Show_ClipHour();
    }
    return true;
}

void TFClipHour::SGViewDragDrop(int code, int index)
{
    SelIndex = index;
    const auto insert = [this, index](const TMediaFileRec& element) {
        // The drop index may lie past the end, and an iterator outside the vector is undefined.
        // With 3 items, index 7 is held to 3 and appends.
        Items.insert(Items.begin() + std::clamp(index, 0, static_cast<int>(Items.size())), element);
    };
    TMediaFileRec element;
    switch (code) {
    case DragHourGrid:
        // The workbench callback may be unset, so it is tested before the call.
        if (WorkbenchLink().GetSelectedPosition && WorkbenchLink().GetSelectedPosition(element))
            insert(element);
        break;
    case DragBrowserSongs:
        // The fourth argument chooses the preset wording of the duplicate question instead of the
        // chart one.
        InsertDroppedSongs(Items, index, LibrarySelectedSongs(), true, AskDroppedDuplicate);
        break;
    case DragExplorerFiles:
        if (!GuideSelectedItem.Path.empty()) {
            element = GuideSelectedItem;
            element.Kind = PresetExplorerKind(element.Path.str());
            insert(element);
        }
        break;
    case DragJingles:
    case DragBeds:
    case DragVoiceTracks:
        if (LibraryPageItem(code, element))
            insert(element);
        break;
    case DragChartRows:
        if (TF_Chart* chart = ChartFrame(); chart && chart->GetSelectedPosition(element))
            insert(element);
        break;
    case DragHourPresets:
        // A move inside the preset changes it only when the item moved.
        if (MoveChartItem(Items, Drag.DragStart, index))
            Changed = true;
        break;
    default: return;
    }
    if (code != DragHourPresets)
        Changed = true;
    // A voice track comes complete from its page.
    if (code != DragVoiceTracks)
        VerifyChartItems(Items, Bases, true);
    Show_ClipHour();
}

// Callers go on whatever the answer is. After a refusal or a cancelled dialog Items and Changed
// stay as they were, so an open that is then cancelled loses nothing.
void TFClipHour::TryClose_ClipHour()
{
    if (!Changed || !RuleConfirm("Сохранить изменения текущей заготовки?"))
        return;
    std::string name = Name;
    if (SaveChartDialog(name, kPresetGroupType)) {
        Name = name;
        WriteClipHour(Name, Items);
        Changed = false;
    }
}

void TFClipHour::TB_OpenClick()
{
    TryClose_ClipHour();
    // Name is read after TryClose_ClipHour, which may have just saved the preset under another
    // name.
    std::string name = Name;
    if (!OpenChartDialog(name, kPresetGroupType))
        return;
    Name = name;
    Bases = LoadChartBases();
    Read_ClipHour();
}

void TFClipHour::TB_SaveClick()
{
    if (Items.empty())
        DataBaseMessage("Заготовка пуста. Указанное имя заготовки будет удалено!", mtInformation, mbOKOnly);
    // The clipboard preset opens the dialog with a blank name. If the name is still empty
    // afterwards, the last assignment turns it back into kClipboardPreset.
    std::string name = Name == kClipboardPreset ? std::string() : Name;
    if (SaveChartDialog(name, kPresetGroupType)) {
        WriteClipHour(name, Items);
        Changed = false;
    }
    Name = name.empty() ? std::string(kClipboardPreset) : name;
    Show_ClipHour();
}

void TFClipHour::TB_CutClick()
{
    // InsertHourBreak returns the index to select afterwards.
    SelIndex = InsertHourBreak(Items, SelIndex);
    Changed = true;
    Show_ClipHour();
}

void TFClipHour::TB_DeleteClick()
{
    if (!DeleteChartItem(Items, SelIndex))
        return;
    Changed = true;
    Show_ClipHour();
}

void TFClipHour::TB_PlayClick()
{
    if (const TMediaFileRec* selected = ChartItemAt(Items, SelIndex))
        PreListenChartItem(*selected, true);
}

void TFClipHour::TB_FindClick()
{
    if (const TMediaFileRec* selected = ChartItemAt(Items, SelIndex))
        FindChartItemInBase(*selected);
}

void TFClipHour::TB_CheckClick()
{
    // Moves the selection along with the check, so the user sees which item it has reached.
    const auto select = [this](int index) {
        SelIndex = index;
        GridSelectRow(*SGView, SelIndex + 1);
        IdleStep();
    };
    if (!CheckChartItemFiles(Items, true, select, [this] { Show_ClipHour(); }))
        return;
    SelIndex = Items.empty() ? -1 : 0;
    Show_ClipHour();
}

// Checks run from the preset to the target, then come the questions, and the day is written only
// after the last of them.
void TFClipHour::TB_ExecuteClick()
{
    if (Items.empty()) {
        DataBaseMessage("Заготовка пуста. Нечего экспортировать", mtError, mbOKOnly);
        return;
    }
    // VerifyChartItems leaves an item without a category when it is not found in the bases, and
    // that blocks the export. Hour breaks have no category by nature, so they are exempt.
    const auto missing = std::find_if(Items.begin(), Items.end(), [](const TMediaFileRec& e) {
        return e.Kind != kHourBreak && e.Category.empty();
    });
    if (missing != Items.end()) {
        DataBaseMessage("Не найден в базе " + missing->Artist.str() + " - " + missing->Title.str() +
                            "\rУдалите из заготовки отсутствующие файлы и повторите",
                        mtError, mbOKOnly);
        return;
    }
    // Each break moves on one hour, so 3 breaks starting at 20 reach hour 23.
    int breaks = CountHourBreaks(Items);
    const TWorkbenchLink& link = WorkbenchLink();
    if (WorkbenchDate() == 0 || !link.ShownHour || !link.Hours.LoadHour) {
        DataBaseMessage("Не открытого плейлиста. Некуда экспортировать", mtError, mbOKOnly);
        return;
    }
    const int hour = link.ShownHour();
    const std::string overflow = ClipHourOverflowQuestion(hour, breaks);
    if (!overflow.empty()) {
        if (!RuleConfirm(overflow))
            return;
        // Limits the range named in the next question: from 21 with 3 breaks it becomes 2, so the
        // user reads 21 to 23. Items still goes over whole, and ExportClipHour itself stops at
        // hour 23.
        breaks = 23 - hour;
    }
    if (!RuleConfirm(ClipHourExportQuestion(hour, breaks)))
        return;
    // Answering no here does not cancel the export; the items are then appended to what the hours
    // already hold.
    const bool clear = RuleConfirm("Очищать часы плейлиста при экспортировании ?");
    ExportClipHour(Items, hour, clear, link.Hours);
    if (link.DayChanged)
        link.DayChanged();
    if (link.ShowHour)
        link.ShowHour(hour);
}

// The question comes first, while Items still exists. deleteLater puts off the destruction until
// control is back in the event loop, since this object is still handling the event.
void TFClipHour::closeEvent(QCloseEvent* event)
{
    TryClose_ClipHour();
    QDialog::closeEvent(event);
    deleteLater();
}

void ShowClipHour()
{
    // The QPointer is null before the first call and again once a closed window has been
    // destroyed. Centring subtracts half the window from the screen's centre: on a free area of
    // 1920x1080 at the origin, a 620x520 window goes to (650, 280).
    if (!openWindow) {
        openWindow = new TFClipHour;
        openWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        // Centred on the screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            openWindow->move(screen->availableGeometry().center() - openWindow->rect().center());
    }
    openWindow->show();
    openWindow->raise();
    openWindow->activateWindow();
}

// Null while no window exists, so callers must test it.
TFClipHour* ClipHourWindow() { return openWindow.data(); }

// Returning true stops the event before the grid sees it; what ChartViewportEvent does not take
// goes on as usual.
bool TFClipHour::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGView->viewport() && ChartViewportEvent(*SGView, Drag, event))
        return true;
    return QDialog::eventFilter(watched, event);
}
