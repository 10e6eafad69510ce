/*
 * Shows one weekday's advertising blocks in a hand-painted grid and edits the selected one beside
 * it. The path runs from the stored day through the hour and colour checks into `rows_`, and from
 * there into the grid; a selected row is copied into `work_`, which the side panel changes and
 * Save writes back. `ViewBlocks` is the common refresh: handlers that change stored blocks end in
 * it, and it drops edits not yet saved. `Init` must run before `Run`, since the day tabs and
 * column layout come from it, and templates and colours must be loaded before the rows are shown.
 */
#include "office/advertising/AdvNet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSize>
#include <QTabBar>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvNetView.h"
#include "office/advertising/AdvWidgets.h"
#include "office/advertising/EAdsBlk.h"
#include "office/advertising/FAdvShift.h"
#include "office/advertising/FEditAdvView.h"
#include "office/advertising/FrAdvShape.h"
#include "office/advertising/Fr_AdvHard.h"
#include "office/minilists/GroupBasesWindow.h"
#include "office/minilists/MinilistModel.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DisabledWhile.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StoredValue.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"
#include "shared/station/AdvFollow.h"

namespace {

// Each edge is computed from the whole width, not by adding up a rounded part width, so
// neighbouring parts share an edge and the last one ends at the rectangle's right side. A width of
// 52 in 5 parts gives edges at 0, 10, 20, 31, 41 and 52.
void FillParts(TCanvas& canvas, const TRect& rect, int parts, int part, TColor color)
{
    TRect piece = rect;
    piece.Left = rect.Left + rect.Width() * part / parts;
    piece.Right = rect.Left + rect.Width() * (part + 1) / parts;
    canvas.Brush.Color = color;
    canvas.FillRect(piece);
}

// Uses the same edge arithmetic as `FillParts` but returns the piece, for cells that also need a
// letter in it. `part` counts from 0 and `parts` must not be 0, as it is the divisor.
TRect Part(const TRect& rect, int parts, int part)
{
    TRect piece = rect;
    piece.Left = rect.Left + rect.Width() * part / parts;
    piece.Right = rect.Left + rect.Width() * (part + 1) / parts;
    return piece;
}

// Fills the piece first and writes over it; an empty text leaves just the colour, which is how
// unset marks are drawn.
void TextOn(TCanvas& canvas, const TRect& piece, TColor color, const std::string& text)
{
    canvas.Brush.Color = color;
    canvas.FillRect(piece);
    if (text.empty())
        return;
    canvas.Font.Color = ContrastTextColor(color);
    // A clear brush keeps the text from painting its own background. It is set back to solid
    // afterwards because later cells are filled with the same canvas brush.
    canvas.Brush.Style = bsClear;
    canvas.TextOut(piece.Left + 1, piece.Top + 1, text);
    canvas.Brush.Style = bsSolid;
}

// Ties a boolean template field, through a member pointer, to the colour and letter that mark it
// in column K.
struct TFlagPart {
    bool TAdvShapeRec::*flag;
    TColor color;
    const char* letter;
};
// The order here is the order of the marks from left to right. `DrawCell` loops over exactly five
// entries and splits the cell in five, so a new flag needs both numbers changed there.
const TFlagPart FlagParts[] = {
    {&TAdvShapeRec::FAlways, 0x00A5FF, "A"},      {&TAdvShapeRec::FStopAir, 0x00FFFF, "S"},
    {&TAdvShapeRec::FControlTime, 0x008000, "C"}, {&TAdvShapeRec::FSkipNotRec, 0xFFFF00, "N"},
    {&TAdvShapeRec::FSRegion, 0xEE82EE, "R"},
};

// A mouse press on the grid's first column opens the colour of that row.
class TColorPress : public QObject {
public:
    // The grid is the Qt parent, so the filter object is destroyed together with the grid and
    // needs no owner of its own.
    TColorPress(TStringGrid& grid, TAdvNet& net) : QObject(&grid), grid_(grid), net_(net) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            int col = -1;
            int row = -1;
            const QPoint at = mouse->position().toPoint();
            // The filter sits on the viewport, so the event position is already in the coordinates
            // that the cell lookup works with.
            grid_.MouseToCell(at.x(), at.y(), col, row);
            // Row 0 is the header, so grid row 1 is entry 0 of `Rows()`. The upper bound matters
            // too: the grid can have a row with no block behind it, and that must not open the
            // colour choice.
            if (mouse->button() == Qt::LeftButton && col == 0 && row >= 1 &&
                row - 1 < static_cast<int>(net_.Rows().size())) {
                // Returning true below keeps the press from reaching the grid, so the grid won't
                // select the row by itself; it is done here before the colour choice opens.
                grid_.SetRow(row);
                net_.SelectOtherColor(row - 1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TStringGrid& grid_;
    TAdvNet& net_;
};

}  // namespace

TAdvNet::TAdvNet(QWidget* parent) : TFrame(parent)
{
    setObjectName("AdvNet");
    TabDays = new QTabBar(this);
    TabDays->setObjectName("TabDays");
    TabDays->setElideMode(Qt::ElideNone);
    TabDays->setUsesScrollButtons(true);
    SGBlocks = NewAdvGrid(this, "SGBlocks", {""});
    // With default drawing off, the cells' look comes from `DrawCell`, which is attached below
    // once the widgets exist.
    SGBlocks->SetDefaultDrawing(false);
    SGBlocks->viewport()->installEventFilter(new TColorPress(*SGBlocks, *this));
    SGBlocks->installEventFilter(this);
    // The viewport narrows when the vertical scroll bar comes: the columns are fitted again,
    // else the last one lies under the bar.
    SGBlocks->viewport()->installEventFilter(this);
    SBAdd = NewAdvButton(this, "SBAdd", "Добавить", "Добавить блок(и) (Insert)");
    SBDel = NewAdvButton(this, "SBDel", "Удалить", "Удалить блок рекламы (Del)");
    SBShift = NewAdvButton(this, "SBShift", "Перенести", "Перенести блоки на другое время");
    SBHard = NewAdvButton(this, "SBHard", "Жесткие", "Жесткие добивки");
    SBBeats = NewAdvButton(this, "SBBeats", "Отбивки", "Влеты, вылеты, добивки и пустышки");
    SBView = NewAdvButton(this, "SBView", "Вид", "Настроить отображение сетки");
    SBFilter = NewAdvButton(this, "SBFilter", ">>", "Показать/спрятать фильтры");
    auto* tools = new QHBoxLayout;
    for (QPushButton* button : {SBAdd, SBDel, SBShift, SBBeats, SBHard, SBView})
        tools->addWidget(button);
    tools->addStretch();
    tools->addWidget(SBFilter);
    BuildFilterPanel();

    // The templates stay reachable with an empty grid; the block's own properties show only
    // while a block is selected.
    auto* side = new QWidget(this);
    side->setFixedWidth(280);
    auto* shapesBox = new QGroupBox(QString::fromUtf8("Шаблон рекламного блока"), side);
    LBShapes = new QListWidget(shapesBox);
    LBShapes->setObjectName("LBShapes");
    SBEditShape = NewAdvButton(shapesBox, "SBEditShape", "Редактировать",
                               "Редактор шаблонов рекламных блоков");
    auto* shapesLayout = new QVBoxLayout(shapesBox);
    shapesLayout->addWidget(SBEditShape);
    shapesLayout->addWidget(LBShapes, 1);
    PanBlock = new QGroupBox(QString::fromUtf8("Свойства выделенного блока"), side);
    PanBlock->setObjectName("PanBlock");
    SETime = new QTimeEdit(PanBlock);
    SETime->setObjectName("SETime");
    SETime->setDisplayFormat("HH:mm");
    PrepareTypedEdit(*SETime);
    SBChangeTime = NewAdvButton(PanBlock, "SBChangeTime", "Переместить");
    CBExclusion = new QComboBox(PanBlock);
    CBExclusion->setObjectName("CBExclusion");
    // Mode 0 is left out because its template is the one chosen in `LBShapes`. Combo item i
    // therefore stands for mode i + 1, and code that reads the current index adds 1.
    for (size_t m = 1; m < SpecialModes.size(); ++m)
        CBExclusion->addItem(
            QString::fromUtf8(SpecialModes[m].Caption.data(),
                              static_cast<qsizetype>(SpecialModes[m].Caption.size())));
    CBExclusionShape = new QComboBox(PanBlock);
    CBExclusionShape->setObjectName("CBExclusionShape");
    LSave = new QLabel(PanBlock);
    LSave->setFixedHeight(6);
    SBSave = NewAdvButton(PanBlock, "SBSave", "Сохранить");
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(SETime);
    timeRow->addWidget(SBChangeTime);
    auto* modes = new QGroupBox(QString::fromUtf8("Шаблон блока при других режимах"), PanBlock);
    auto* modesLayout = new QFormLayout(modes);
    modesLayout->addRow(QString::fromUtf8("Режим"), CBExclusion);
    modesLayout->addRow(QString::fromUtf8("Шаблон"), CBExclusionShape);
    auto* panLayout = new QVBoxLayout(PanBlock);
    panLayout->addWidget(new QLabel(QString::fromUtf8("Время выхода блока"), PanBlock));
    panLayout->addLayout(timeRow);
    panLayout->addWidget(modes);
    panLayout->addWidget(LSave);
    panLayout->addWidget(SBSave);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(shapesBox, 1);
    sideLayout->addWidget(PanBlock);

    auto* left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(TabDays);
    left->addWidget(SGBlocks, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(PanFilter);
    layout->addWidget(side);

    SGBlocks->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState) {
        DrawCell(col, row, rect);
    };
    // Switching the day goes through the full refresh. Code that moves the tab itself blocks this
    // signal and refreshes on its own.
    connect(TabDays, &QTabBar::currentChanged, this, [this] { ViewBlocks(); });
    connect(SGBlocks, &TStringGrid::SelectionChanged, this, &TAdvNet::SetBlkClick);
    connect(SETime, &QTimeEdit::timeChanged, this, [this] { ShowModified(); });
    connect(LBShapes, &QListWidget::currentRowChanged, this, [this] { ShowModified(); });
    connect(CBExclusion, &QComboBox::currentIndexChanged, this, [this] { ShowWorkRow(); });
    connect(CBExclusionShape, &QComboBox::currentIndexChanged, this, [this](int index) {
        // `ShowWorkRow` also moves this combo while filling the panel; without this check, showing
        // a block would write to `work_` and mark it as changed.
        if (loading_)
            return;
        const size_t mode = static_cast<size_t>(CBExclusion->currentIndex() + 1);
        // Item 0 is the "not specified" entry and is kept as an empty string, so its caption never
        // gets into the row as a template name.
        work_.Shapes[mode] =
            index > 0 ? CBExclusionShape->itemText(index).toStdString() : std::string();
        modeChanged_ = true;
        ShowModified();
    });
    connect(SBSave, &QPushButton::clicked, this, &TAdvNet::SBSaveClick);
    connect(SBChangeTime, &QPushButton::clicked, this, &TAdvNet::SBChangeTimeClick);
    connect(SBDel, &QPushButton::clicked, this, &TAdvNet::SBDelBlkClick);
    connect(SBAdd, &QPushButton::clicked, this, &TAdvNet::SBAddClick);
    connect(SBShift, &QPushButton::clicked, this, &TAdvNet::SBShiftClick);
    connect(SBEditShape, &QPushButton::clicked, this, &TAdvNet::SBEditShapeClick);
    connect(SBView, &QPushButton::clicked, this, &TAdvNet::SBViewClick);
    connect(SBFilter, &QPushButton::clicked, this,
            [this] { ShowFilters(!PanFilter->isVisible()); });
    connect(SBBeats, &QPushButton::clicked, this, [this] {
        ShowBeatBases();
        ViewBlocks();
    });
    connect(SBHard, &QPushButton::clicked, this, [this] {
        const TDisabledWhile opening(*SBHard);
        ShowHardFillers();
    });
    // Insert and Delete call the same slots as the buttons, so the keys get the same checks, such
    // as doing nothing on Delete when no block is selected.
    auto* insert = new QShortcut(QKeySequence(Qt::Key_Insert), SGBlocks);
    connect(insert, &QShortcut::activated, this, &TAdvNet::SBAddClick);
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), SGBlocks);
    connect(remove, &QShortcut::activated, this, &TAdvNet::SBDelBlkClick);
}

void TAdvNet::Init()
{
    // Adding and removing tabs changes the current index. Blocking the signal keeps `ViewBlocks`
    // from running for half-built tabs and before `layout_` is loaded.
    const QSignalBlocker blocker(TabDays);
    while (TabDays->count() > 0)
        TabDays->removeTab(0);
    // The tab index is the day number, 0 to 6, that the load, save, move and delete calls receive
    // through `Day()`. Tabs must stay in this order.
    for (int day = 0; day < 7; ++day)
        TabDays->addTab(QString::fromStdString(DayName(day)));
    layout_ = LoadNetView();
}

// The colour checks and templates are loaded first because `ViewBlocks` reads both. `SetDay` is
// silent, so the day is loaded once, by the explicit call at the end.
void TAdvNet::Run()
{
    LoadColors();
    UpdateShape();
    SetDay(AdvWeekday(static_cast<int64_t>(Date())));
    ViewBlocks();
}

int TAdvNet::Day() const
{
    // A tab bar without tabs reports -1; this turns it into day 0.
    return std::max(0, TabDays->currentIndex());
}

// Moves the tab without reloading, so the caller has to call `ViewBlocks` afterwards.
void TAdvNet::SetDay(int day)
{
    const QSignalBlocker blocker(TabDays);
    TabDays->setCurrentIndex(day);
}

// Reloads the templates and refills both pickers in the order of `shapes_`: row n of `LBShapes` is
// template n, while the combo is shifted by one for its "not specified" entry. Clearing loses the
// current choice, so callers follow with `ViewBlocks`, which puts the selected block's templates
// back.
void TAdvNet::UpdateShape()
{
    LoadAdvShapes(shapes_);
    const QSignalBlocker a(LBShapes);
    const QSignalBlocker b(CBExclusionShape);
    LBShapes->clear();
    CBExclusionShape->clear();
    CBExclusionShape->addItem(QString::fromUtf8("= Не указано ="));
    for (const TAdvShapeRec& shape : shapes_) {
        LBShapes->addItem(QString::fromStdString(shape.FName));
        CBExclusionShape->addItem(QString::fromStdString(shape.FName));
    }
}

// Looks the template up by the name stored for mode 0 and returns null if no such template exists,
// which callers must handle. The pointer leads into `shapes_`, so it must not be kept across
// `UpdateShape`.
const TAdvShapeRec* TAdvNet::ShapeOf(const TAdvNetRow& row) const
{
    const int index = FindAdvShape(shapes_, row.Shapes[0]);
    return index < 0 ? nullptr : &shapes_[static_cast<size_t>(index)];
}

// Rebuilds the view from storage: remembers the grid row, reads the checks, loads the day, drops
// filtered rows and selects again. Selection is kept by position, not by block, so after a move or
// a filter change another block may be the selected one.
void TAdvNet::ViewBlocks()
{
    const int keep = SelectedDataRow(*SGBlocks);
    filter_ = CheckedFilter();
    rows_ = LoadAdvNetDay(Day());
    // A colour that came after the colour list was read has no check yet: it shows.
    std::erase_if(rows_,
                  [this](const TAdvNetRow& row) { return !filter_.Shows(row.FTime, row.FColor); });
    ShowTheNet();
    // Clamps to the new last row: with row 5 selected and five rows left, row 4 is taken; with no
    // rows the result is -1.
    SelectDataRow(*SGBlocks, std::min(keep, static_cast<int>(rows_.size()) - 1));
    // Called directly because a selection that lands on the same row need not raise a signal,
    // while `selected_` and `work_` must be taken from the new `rows_` in any case.
    SetBlkClick();
}

// Turns `rows_` into cell texts without reading storage, so a changed column layout can be shown
// cheaply. The column count is set before headings and cells are written, and the widths are
// fitted last, when the contents are in place.
void TAdvNet::ShowTheNet()
{
    const std::vector<char> letters = NetViewLetters(layout_);
    SGBlocks->SetColCount(static_cast<int>(letters.size()));
    TGridRows cells;
    for (const TAdvNetRow& row : rows_) {
        std::vector<std::string> line;
        for (char letter : letters)
            line.push_back(NetViewCellText(letter, row, ShapeOf(row)));
        cells.push_back(std::move(line));
    }
    for (size_t c = 0; c < letters.size(); ++c)
        SGBlocks->SetCells(static_cast<int>(c), 0, AdvNetColumn(letters[c])->Caption);
    FillAdvGrid(*SGBlocks, cells);
    ApplyNetView();
}

void TAdvNet::ApplyNetView()
{
    // The callback gives the width a column needs: its caption plus 8 pixels, and for column A at
    // least a full time. With a 30-pixel caption and a 50-pixel time text, A asks for max(38, 58)
    // = 58.
    const std::vector<int> widths =
        NetViewWidths(layout_, SGBlocks->ClientWidth(), [this](char letter) {
            TCanvas& canvas = SGBlocks->Canvas();
            const int caption = canvas.TextWidth(AdvNetColumn(letter)->Caption) + 8;
            return letter == 'A' ? std::max(caption, canvas.TextWidth("00:00:00") + 8) : caption;
        });
    for (size_t c = 0; c < widths.size(); ++c)
        SGBlocks->SetColWidths(static_cast<int>(c), widths[c]);
}

// Reacts to the resize and then hands the event on, so the grid still handles it. This also
// catches viewport changes that leave the frame's own size alone and so never reach `resizeEvent`.
bool TAdvNet::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == SGBlocks || watched == SGBlocks->viewport()) &&
        event->type() == QEvent::Resize) {
        ApplyNetView();
        FitDayTabs();
    }
    return QWidget::eventFilter(watched, event);
}

void TAdvNet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitDayTabs();
    ApplyNetView();
}

// Measures the longest day name in the current font and gives all tabs one width, worked out from
// the grid's width, the tab count and that measure.
void TAdvNet::FitDayTabs()
{
    int widest = 0;
    for (int tab = 0; tab < TabDays->count(); ++tab)
        widest = std::max(widest, TabDays->fontMetrics().horizontalAdvance(TabDays->tabText(tab)));
    // The padding is kept small so that a narrow screen still shows every day's whole name.
    TabDays->setStyleSheet(QString("QTabBar::tab { width: %1px; padding-left: 2px; "
                                   "padding-right: 2px; }")
                               .arg(DayTabWidth(SGBlocks->width(), TabDays->count(), widest)));
}

// Paints a cell according to its column's letter. Cases that return have painted the whole cell;
// cases that break, among them K and R for a block whose template isn't found, fall through to the
// plain text drawing at the end.
void TAdvNet::DrawCell(int col, int row, const TRect& rect)
{
    TCanvas& canvas = SGBlocks->Canvas();
    if (row == 0) {
        GridDrawCellDefault(*SGBlocks, col, row, rect, 0.8, 0, 2);
        return;
    }
    const int index = row - 1;
    // A grid row past the last block is painted blank; without this check the lookup below would
    // read beyond `rows_`.
    if (index >= static_cast<int>(rows_.size())) {
        canvas.Brush.Color = clWhite;
        canvas.FillRect(rect);
        return;
    }
    const TAdvNetRow& block = rows_[static_cast<size_t>(index)];
    const TAdvShapeRec* shape = ShapeOf(block);
    const bool selected = index == selected_;
    const std::vector<char> letters = NetViewLetters(layout_);
    const char letter =
        col < static_cast<int>(letters.size()) ? letters[static_cast<size_t>(col)] : ' ';
    switch (letter) {
        case 'A':
            // This cell keeps the block's own colour even when the row is selected, so the colour
            // stays visible and can be pressed to change it.
            GridDrawCellText(*SGBlocks, col, row, rect, static_cast<TColor>(block.FColor),
                             clDefault, 0.9, 0, 2);
            return;
        case 'D': {
            // A missing template is drawn with order 0 rather than left blank. `GetFollowType`
            // then gives the type that stands at each position of that order.
            const int order = shape ? shape->FFollow : 0;
            for (int i = 0; i < AdvRollTypeCount; ++i) {
                const int type = GetFollowType(order, i);
                TextOn(canvas, Part(rect, 4, i), GetAdvTypeColor(type), GetAdvTypeCaption(type));
            }
            return;
        }
        case 'G':
            // Starts at mode 1, so mode m fills part m - 1. A mode with its own template gets that
            // mode's colour; one without gets the colour of mode 0, or the highlight in the
            // selected row.
            for (int m = 1; m < AdvNetModes; ++m) {
                const TColor color =
                    block.Shapes[static_cast<size_t>(m)].empty()
                        ? (selected ? clHighlight : static_cast<TColor>(SpecialModes[0].Color))
                        : static_cast<TColor>(SpecialModes[static_cast<size_t>(m)].Color);
                FillParts(canvas, rect, 5, m - 1, color);
            }
            return;
        case 'K':
            if (!shape)
                break;
            for (int i = 0; i < 5; ++i) {
                const bool on = shape->*FlagParts[i].flag;
                TextOn(canvas, Part(rect, 5, i),
                       on ? FlagParts[i].color : (selected ? clHighlight : clWhite),
                       on ? FlagParts[i].letter : "");
            }
            return;
        case 'R':
            if (!shape)
                break;
            for (int m = 0; m < AdvNetModes; ++m) {
                // `FDenied` holds one bit per mode. A value of 5, binary 101, puts an X in parts 0
                // and 2.
                const bool denied = (shape->FDenied >> m) & 1;
                TextOn(canvas, Part(rect, 6, m),
                       denied ? static_cast<TColor>(SpecialModes[static_cast<size_t>(m)].Color)
                              : (selected ? clHighlight : clWhite),
                       denied ? "X" : "");
            }
            return;
        default:
            break;
    }
    GridDrawCellText(*SGBlocks, col, row, rect, selected ? clHighlight : clWhite, clDefault, 0.9, 0,
                     2);
}

// Makes the grid's selection the edited block: `selected_` becomes its index in `rows_` or -1, and
// `work_` a fresh copy, so edits left unsaved on the previous block are gone. The repaint is
// needed because the highlight is drawn from `selected_`.
void TAdvNet::SetBlkClick()
{
    const int index = SelectedDataRow(*SGBlocks);
    selected_ = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    PanBlock->setVisible(selected_ >= 0);
    modeChanged_ = false;
    if (selected_ >= 0)
        work_ = rows_[static_cast<size_t>(selected_)];
    ShowWorkRow();
    SGBlocks->viewport()->update();
}

// Puts `work_` into the side panel. `loading_` stays set while the widgets change, so their
// signals neither write to `work_` nor judge a half-filled panel; `ShowModified` then runs once,
// after the flag is cleared.
void TAdvNet::ShowWorkRow()
{
    loading_ = true;
    // `FTime` is in milliseconds from midnight: 37800000 gives 37800 seconds, that is hour 10 and
    // minute 630 % 60 = 30.
    const int32_t seconds = work_.FTime / 1000;
    SETime->setTime(QTime(seconds / 3600, seconds / 60 % 60));
    const int index = FindAdvShape(shapes_, work_.Shapes[0]);
    LBShapes->setCurrentRow(index);
    // Without a matching template the list must show no choice; `ShowModified` then finds no
    // current item and disables Save.
    if (index < 0)
        LBShapes->clearSelection();
    const size_t mode = static_cast<size_t>(CBExclusion->currentIndex() + 1);
    // A template gone is shown as such; the row keeps it until the user chooses another.
    const std::string& shape = work_.Shapes[mode];
    ShowStoredItem(*CBExclusionShape,
                   shape.empty() ? CBExclusionShape->itemText(0) : QString::fromStdString(shape),
                   {}, Qt::MatchFixedString);
    loading_ = false;
    ShowModified();
}

// Decides which action the panel offers. An edited time swaps Save and its strip for the move
// button, so moving and saving are separate steps; otherwise the strip turns green when a template
// differs from the stored one.
void TAdvNet::ShowModified()
{
    if (loading_)
        return;
    const QTime time = SETime->time();
    const int32_t edited = (time.hour() * 60 + time.minute()) * 60000;
    // The editor shows whole minutes, so the stored time is cut to the minute before comparing. A
    // block at 10:30:30 is 37830000, cut to 37800000, and equals the untouched 10:30 in the
    // editor.
    const bool moving = selected_ >= 0 && edited != work_.FTime / 60000 * 60000;
    SBChangeTime->setVisible(moving);
    SBSave->setVisible(!moving);
    LSave->setVisible(!moving);
    const QListWidgetItem* item = LBShapes->currentItem();
    SBSave->setEnabled(item != nullptr);
    // A new main template is seen by comparing the list with `work_`, which the list never writes
    // to. Templates of the other modes go straight into `work_`, so they need the separate flag.
    const bool changed = modeChanged_ || (item && item->text().toStdString() != work_.Shapes[0]);
    LSave->setStyleSheet(
        changed
            ? "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #66CC66, stop:1 #80FF80);"
            : "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 silver, stop:1 white);");
}

void TAdvNet::SBSaveClick()
{
    if (selected_ < 0)
        return;
    const QListWidgetItem* item = LBShapes->currentItem();
    if (!item) {
        RuleError("Укажите шаблон рекламного блока");
        return;
    }
    // The row keeps the time from `work_`, so saving never moves a block. The main template is
    // taken from the list here, the first point where that choice enters a row.
    TAdvNetRow row = work_;
    row.Shapes[0] = item->text().toStdString();
    const std::string problem = SaveAdvNetBlock(Day(), row, shapes_);
    if (!problem.empty()) {
        // A refused save puts the stored row back into `work_` before the message appears. This
        // has to happen while `selected_` still matches `rows_`, so before `ViewBlocks`.
        work_ = rows_[static_cast<size_t>(selected_)];
        RuleError(problem);
    }
    modeChanged_ = false;
    ViewBlocks();
}

void TAdvNet::SBChangeTimeClick()
{
    if (selected_ < 0)
        return;
    const QTime time = SETime->time();
    const int32_t to = (time.hour() * 60 + time.minute()) * 60000;
    // The old time is read from `rows_`, since the move finds the block by day and stored time. It
    // works on the stored block, so unsaved template choices are not carried along.
    const int32_t from = rows_[static_cast<size_t>(selected_)].FTime;
    if (to == from) {
        SBChangeTime->setVisible(false);
        return;
    }
    if (const std::string problem = MoveAdvNetBlock(Day(), from, to, shapes_); !problem.empty())
        RuleError(problem);
    ViewBlocks();
}

void TAdvNet::SBDelBlkClick()
{
    if (selected_ < 0)
        return;
    if (const std::string problem =
            DeleteAdvNetBlock(Day(), rows_[static_cast<size_t>(selected_)].FTime);
        !problem.empty())
        RuleError(problem);
    else if (AdvNetColors() != colors_)
        LoadColors();
    ViewBlocks();
}

// `row` is an index into `rows_`, not a grid row. The recolouring is given the block's time but no
// day, unlike the move and delete calls. The colour list is rebuilt before `ViewBlocks`, because
// that reads its checks.
void TAdvNet::SelectOtherColor(int row)
{
    TColor color = static_cast<TColor>(rows_[static_cast<size_t>(row)].FColor);
    if (!ChooseRuleColor(color))
        return;
    RecolorAdvNetTime(rows_[static_cast<size_t>(row)].FTime, static_cast<int32_t>(color));
    LoadColors();
    ViewBlocks();
}

// Templates and colours are both reloaded after the creator closes, so the new rows find their
// template and their colour has a check in the filter.
void TAdvNet::SBAddClick()
{
    ShowAdsBlockCreator();
    UpdateShape();
    LoadColors();
    ViewBlocks();
}

void TAdvNet::SBShiftClick()
{
    ShowAdvShift();
    ViewBlocks();
}

void TAdvNet::SBEditShapeClick()
{
    // The item belongs to `LBShapes`, which `UpdateShape` clears, so its text is taken before that
    // and the pointer must not be used afterwards.
    const QListWidgetItem* item = LBShapes->currentItem();
    {
        const TDisabledWhile editing(*SBEditShape);
        ShowAdvShapeEditor(item ? item->text().toStdString() : std::string());
    }
    UpdateShape();
    ViewBlocks();
}

void TAdvNet::SBViewClick()
{
    // The layout is passed in to be edited. A true result needs only a redraw, as the blocks
    // themselves are unchanged.
    if (ShowEditAdvView(layout_))
        ShowTheNet();
}

namespace {

QListWidget* NewCheckList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

// Checks every item unless all are checked already, then unchecks them all.
void ToggleAll(QListWidget& list)
{
    bool all = true;
    for (int i = 0; i < list.count(); ++i)
        all = all && list.item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

// Frames a check list with its two buttons; adding the list to the box's layout also makes the box
// its parent. Changing checks doesn't touch the grid until OK runs `ok`, so several can be set
// before one reload.
QGroupBox* CheckGroup(QWidget* parent, const char* caption, QListWidget* list,
                      const std::function<void()>& all, const std::function<void()>& ok)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    auto* allButton = NewAdvButton(box, "", "Все");
    auto* okButton = NewAdvButton(box, "", "OK");
    QObject::connect(allButton, &QPushButton::clicked, box, all);
    QObject::connect(okButton, &QPushButton::clicked, box, ok);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(allButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    return box;
}

}  // namespace

void TAdvNet::BuildFilterPanel()
{
    PanFilter = new QWidget(this);
    PanFilter->setObjectName("PanFilter");
    PanFilter->setFixedWidth(250);
    PanFilter->setVisible(false);
    RXFClock = NewCheckList(PanFilter, "RXFClock");
    // Two columns of hours: 00..11 down the first, 12..23 down the second.
    RXFClock->setFlow(QListView::TopToBottom);
    RXFClock->setWrapping(true);
    RXFClock->setResizeMode(QListView::Adjust);
    // Items are added in hour order, so the item's row is the hour. `CheckedFilter` and
    // `LBFiltersClick` depend on this.
    for (int hour = 0; hour < 24; ++hour) {
        auto* item = new QListWidgetItem(QString::asprintf("%02d", hour), RXFClock);
        item->setCheckState(Qt::Checked);
    }
    // Fixed cells so that exactly twelve hours stand in a column whatever the font.
    const int cell = RXFClock->fontMetrics().height() + 4;
    RXFClock->setGridSize(QSize(RXFClock->fontMetrics().horizontalAdvance("00") + 40, cell));
    RXFClock->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RXFClock->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Twelve cells plus the frame and 8 spare pixels: a cell of 20 with a frame of 1 gives 240 + 2
    // + 8 = 250. The spare is less than a cell, so hour 12 wraps to the second column.
    RXFClock->setFixedHeight(12 * cell + 2 * RXFClock->frameWidth() + 8);
    RXFColor = NewCheckList(PanFilter, "RXFColor");
    LBFilters = new QListWidget(PanFilter);
    LBFilters->setObjectName("LBFilters");
    SBCreateFilter = NewAdvButton(PanFilter, "SBCreateFilter", "Создать шаблон отображения");
    SBSaveFilter = NewAdvButton(PanFilter, "SBSaveFilter", "Сохранить шаблон отображения");
    SBDelFilter = NewAdvButton(PanFilter, "SBDelFilter", "Удалить шаблон отображения");
    auto reload = [this] { ViewBlocks(); };
    auto* layout = new QVBoxLayout(PanFilter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CheckGroup(
        PanFilter, "Ч а с ы", RXFClock, [this] { ToggleAll(*RXFClock); }, reload));
    layout->addWidget(CheckGroup(
        PanFilter, "Цвета", RXFColor, [this] { ToggleAll(*RXFColor); }, reload));
    layout->addWidget(LBFilters, 1);
    for (QPushButton* button : {SBCreateFilter, SBSaveFilter, SBDelFilter})
        layout->addWidget(button);
    connect(LBFilters, &QListWidget::itemClicked, this, &TAdvNet::LBFiltersClick);
    connect(SBCreateFilter, &QPushButton::clicked, this, &TAdvNet::SBCreateFilterClick);
    connect(SBSaveFilter, &QPushButton::clicked, this, &TAdvNet::SBSaveFilterClick);
    connect(SBDelFilter, &QPushButton::clicked, this, &TAdvNet::SBDelFilterClick);
}

// Rebuilds the colour list and checks everything, hours included, so any filter in force is reset.
// It doesn't refresh the grid; callers do that next. `colors_` keeps the set for the comparison
// after a deletion.
void TAdvNet::LoadColors()
{
    colors_ = AdvNetColors();
    RXFColor->clear();
    for (int32_t color : colors_) {
        auto* item = new QListWidgetItem(RXFColor);
        const QColor shown = ToQColor(static_cast<TColor>(color));
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, shown);
        gradient.setColorAt(
            1, QColor(shown.red() * 9 / 10, shown.green() * 9 / 10, shown.blue() * 9 / 10));
        item->setBackground(QBrush(gradient));
        // The number is stored with the item because the gradient is just for show; the filter
        // reads the colour back from here.
        item->setData(Qt::UserRole, color);
        item->setCheckState(Qt::Checked);
    }
    for (int i = 0; i < RXFClock->count(); ++i)
        RXFClock->item(i)->setCheckState(Qt::Checked);
    // The colour filter grows with the colours, from 1 to 12 rows.
    const int rows = std::clamp(static_cast<int>(colors_.size()), 1, 12);
    // An empty list has no row to measure and reports -1, so the minimum of 16 keeps the height
    // sensible. With 20 colours the height stops at 12 rows and the rest is reached by scrolling.
    RXFColor->setFixedHeight(rows * std::max(16, RXFColor->sizeHintForRow(0)) +
                             2 * RXFColor->frameWidth() + 4);
}

// Hours are recorded both ways, but colours only when unchecked. A colour missing from the list is
// thus not hidden.
TNetFilter TAdvNet::CheckedFilter() const
{
    TNetFilter filter;
    for (int hour = 0; hour < RXFClock->count(); ++hour)
        filter.SetHour(hour, RXFClock->item(hour)->checkState() == Qt::Checked);
    for (int i = 0; i < RXFColor->count(); ++i)
        if (RXFColor->item(i)->checkState() != Qt::Checked)
            filter.HiddenColors.insert(RXFColor->item(i)->data(Qt::UserRole).toInt());
    return filter;
}

// Opening the panel refills the template list and leaves the grid as it is. Creating or deleting a
// template calls this with true again just to refresh that list.
void TAdvNet::ShowFilters(bool shown)
{
    PanFilter->setVisible(shown);
    SBFilter->setText(shown ? "<<" : ">>");
    if (shown) {
        LBFilters->clear();
        for (const std::string& name : NetFilterTemplates(MediaplanIniPath()))
            LBFilters->addItem(QString::fromStdString(name));
        return;
    }
    // A hidden panel filters nothing: the whole day shows again at once.
    for (QListWidget* list : {RXFClock, RXFColor})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    ViewBlocks();
}

// Copies the template into the checks rather than into `filter_`, because `ViewBlocks` builds the
// filter from the checks each time.
void TAdvNet::LBFiltersClick()
{
    const QListWidgetItem* item = LBFilters->currentItem();
    if (!item)
        return;
    const TNetFilter filter = ReadNetFilterTemplate(MediaplanIniPath(), item->text().toStdString());
    for (int hour = 0; hour < RXFClock->count(); ++hour)
        RXFClock->item(hour)->setCheckState(filter.HourShown(hour) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < RXFColor->count(); ++i)
        RXFColor->item(i)->setCheckState(
            filter.ColorShown(RXFColor->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                             : Qt::Unchecked);
    ViewBlocks();
}

void TAdvNet::SBCreateFilterClick()
{
    const std::string name = InputTextDialog("", "Введите имя шаблона", 64);
    if (const std::string problem =
            CreateNetFilterTemplate(MediaplanIniPath(), name, CheckedFilter());
        !problem.empty()) {
        RuleError(problem);
        return;
    }
    // With an empty name and no problem reported, there is no new template to list, so the panel
    // is left alone.
    if (!name.empty())
        ShowFilters(true);
}

void TAdvNet::SBSaveFilterClick()
{
    if (const QListWidgetItem* item = LBFilters->currentItem())
        WriteNetFilterTemplate(MediaplanIniPath(), item->text().toStdString(), CheckedFilter());
}

void TAdvNet::SBDelFilterClick()
{
    const QListWidgetItem* item = LBFilters->currentItem();
    // The selection is tested first, so the question isn't asked when there is nothing to delete.
    if (!item || !RuleConfirm("Удалить этот шаблон отображения ?"))
        return;
    DeleteNetFilterTemplate(MediaplanIniPath(), item->text().toStdString());
    ShowFilters(true);
}
