/*
 * Builds three studio windows: the list of played elements, a plain element list, and a notice
 * that no music hour is set for the current time. Each is created on demand and deletes itself on
 * close. The two lists turn records into text rows for a grid and keep the kinds or elements
 * beside it in the same order, so painting and clicks can look up grid row r at index r - 1. A
 * left press in the played list stores its element in file-level state, which PlayedFilesDragBlock
 * later turns into an air block. The notice depends on a deadline: ArmNoHourWarning sets it, and
 * repeated calls of CheckNoHourWarning show and close the window.
 */
#include "studio/onair/HourViews.h"

#include <cmath>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"
#include "studio/onair/HourPlaylistView.h"

// Called on a right click on a playable row of the played list; while it is empty, such a click
// only selects the row.
std::function<void(const TMediaFileRec&)> PlayedFilesPreListen;

namespace {

// These pointers turn null by themselves once Qt has destroyed a closed window, so a null test
// tells whether a new window has to be built.
QPointer<TF_RunShow> playedWindow;
QPointer<TFrmNextHour> elementWindow;
QPointer<TF_NoHour> noHourWindow;
QPointer<QWidget> noHourArea;
// In days, on the scale of CurrentClock. The initial 0 lies behind any present-day clock reading,
// so nothing is shown until ArmNoHourWarning runs.
double noHourDeadline = 0;
// Borrowed, not copied: the array must outlive its use here. Null selects the plain colours in
// Theme.
const std::array<uint32_t, 28>* viewsTheme = nullptr;
// The played element a drag from the played list carries.
TMediaFileRec draggedPlayed;
// Set by a left press on a playable row, cleared when PlayedFilesDragBlock takes the element or
// when an unplayable row is pressed.
bool playedDragged = false;

// The index is not checked, so callers must keep it within 0 to 27; a kind without a colour (-1)
// has to be handled before the call.
TColor Theme(int index)
{
    static const std::array<uint32_t, 28> plain = [] {
        std::array<uint32_t, 28> c{};
        c.fill(0xC0C0C0);
        c[0] = 0x404040;
        return c;
    }();
    return TColor((viewsTheme ? *viewsTheme : plain)[size_t(index)]);
}

// Rows may be shorter than the header but must not be longer, because the column count comes from
// the header alone.
void FillGrid(TStringGrid& grid, const std::vector<std::string>& header, const TGridRows& rows)
{
    grid.SetColCount(int(header.size()));
    // An empty list keeps one empty row under the header.
    grid.SetRowCount(int(std::max<size_t>(rows.size(), 1)) + 1);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    for (size_t c = 0; c < header.size(); ++c)
        grid.SetCells(int(c), 0, header[c]);
    // Clears the first data row, which would otherwise keep the text of an earlier fill when the
    // new list is empty.
    for (size_t c = 0; c < header.size(); ++c)
        grid.SetCells(int(c), 1, "");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCells(int(c), int(r) + 1, rows[r][c]);
}

// The columns without a fixed width share what the fixed ones leave.
void ShareWidths(TStringGrid& grid, int windowWidth, const std::vector<int>& fixed)
{
    // The window's width, less room for a vertical scroll bar: the grid's own viewport is
    // laid out only after the window's resize.
    int free = windowWidth - grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
    int shared = 0;
    for (int width : fixed) {
        if (width > 0)
            free -= width + grid.GridLineWidth();
        else
            ++shared;
    }
    // With a window of 500, a scroll bar of 16, grid lines of 1 and fixed widths 36, 64 and 48,
    // 480 - 37 - 65 - 49 leaves 329, so two shared columns get 329 / 2 - 1 = 163 each. The lower
    // bound of 20 keeps a column visible when the window is too narrow, and max(shared, 1) avoids
    // a division by zero when every column is fixed.
    for (size_t c = 0; c < fixed.size(); ++c)
        grid.SetColWidths(int(c), fixed[c] > 0 ? fixed[c] : std::max(20, free / std::max(shared, 1) - grid.GridLineWidth()));
}

// Start time 56 and length 50 pixels, wider where the font needs it so that no time is cut
// (the start time leaves room for the kind strip).
std::vector<int> PlayedWidths(TStringGrid& grid)
{
    TCanvas& canvas = grid.Canvas();
    // The 14 extra pixels hold the strip of 8 that PaintCell draws at the right edge, plus 6 of
    // margin.
    return {std::max(56, canvas.TextWidth("00:00:00") + 14), 0, 0, std::max(50, canvas.TextWidth("00:00.0") + 6)};
}

}  // namespace

TGridRows PlayedFilesRows(const std::deque<TPlayedEntry>& history)
{
    TGridRows rows;
    // Times are in days: a start of 45000.75 leaves 0.75, which is 18:00:00, and a played length
    // of 0.002 becomes 172.8 seconds. A negative length is shown as zero.
    for (const TPlayedEntry& entry : history)
        rows.push_back({DayTimeToText(1, entry.Start - std::floor(entry.Start)), entry.Element.Artist.str(), entry.Element.Title.str(),
                        DurationToText(6, std::max(0.0, entry.PlayedLength * 86400.0))});
    return rows;
}

TGridRows ElementListRows(const std::vector<TMediaFileRec>& elements)
{
    TGridRows rows;
    int number = 1;
    for (const TMediaFileRec& element : elements) {
        // Only music shows an intro; other kinds get an empty cell rather than a zero time.
        const std::string intro = element.Kind == etMusic ? DurationToText(3, element.Mix.Intro) : std::string();
        rows.push_back({std::to_string(number++), element.Title.str(), element.Artist.str(),
                        DurationToText(6, std::max(0.0, PlayLength(element, true))), intro});
    }
    return rows;
}

TF_RunShow::TF_RunShow(QWidget* parent) : QWidget(parent), Grid(new TStringGrid(this))
{
    setWindowTitle(QStringLiteral("Список воспроизведенных файлов"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    // The grid draws no cells itself; PaintCell has to fill every cell completely, background
    // included.
    Grid->SetDefaultDrawing(false);
    Grid->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        PaintCell(col, row, rect, state);
    };
    // Mouse events of a scrolling widget arrive at its viewport, so the filter has to sit there
    // and not on the grid.
    Grid->viewport()->installEventFilter(this);
    resize(520, 400);
}

// Copies the elements, so clicks and painting do not depend on the history staying unchanged until
// the next fill.
void TF_RunShow::Fill(const std::deque<TPlayedEntry>& history)
{
    elements_.clear();
    for (const TPlayedEntry& entry : history)
        elements_.push_back(entry.Element);
    FillGrid(*Grid, {"Время", "Исполнитель", "Название", "Длина"}, PlayedFilesRows(history));
    ShareWidths(*Grid, width(), PlayedWidths(*Grid));
    Grid->viewport()->update();
}

void TF_RunShow::PaintCell(int col, int row, const TRect& rect, uint8_t state)
{
    TCanvas& canvas = Grid->Canvas();
    canvas.Brush.Style = bsSolid;
    if (row == 0) {
        const std::string text = Grid->Cells(col, row);
        canvas.Brush.Color = Theme(0);
        canvas.FillRect(rect);
        canvas.Font.Style = fsBold;
        canvas.Font.Color = ContrastTextColor(Theme(0));
        canvas.Brush.Style = bsClear;
        canvas.TextRect(rect, rect.Left + std::max(2, (rect.Width() - canvas.TextWidth(text)) / 2), rect.Top + 1, text);
        canvas.Brush.Style = bsSolid;
        return;
    }
    // The header has returned above, so the subtraction cannot wrap. The empty row of an empty
    // list gives index 0 with no element behind it.
    const size_t index = size_t(row - 1);
    const bool hasElement = index < elements_.size();
    const bool playable = hasElement && PlayedKindIsPlayable(elements_[index].Kind);
    // An unplayable element stays silver even when its row is selected; playable and empty rows
    // show the highlight.
    const TColor back =
        ColorToRGB(!hasElement || playable ? ((state & gdSelected) ? ColorToRGB(clHighlight) : Grid->Color()) : clSilver);
    canvas.Font.Style = 0;
    GridDrawCellText(*Grid, col, row, rect, back, clDefault, 0, 0, 0);
    // The kind's colour is drawn last, over the right edge of the time cell, so the cell's
    // background does not cover it.
    if (col == 0 && hasElement) {
        canvas.Brush.Color = ElementKindColor(elements_[index].Kind);
        canvas.FillRect(Rect(rect.Right - 8, rect.Top, rect.Right, rect.Bottom));
    }
}

// Selects the row whatever its kind, then prepares a drag or a pre-listen for playable kinds only.
// A press on the header or outside the rows changes nothing.
void TF_RunShow::GridMouseDown(int row, Qt::MouseButton button)
{
    if (row < 1 || row >= Grid->RowCount())
        return;
    Grid->SetRow(row);
    const size_t index = size_t(row - 1);
    if (index >= elements_.size() || !PlayedKindIsPlayable(elements_[index].Kind)) {
        // Withdraws an element remembered from an earlier press, so that it cannot be dropped in
        // place of this one.
        StudioDragSource = dsNone;
        playedDragged = false;
        return;
    }
    if (button == Qt::LeftButton) {
        draggedPlayed = elements_[index];
        playedDragged = true;
        // PlayedFilesDragBlock hands out the element only while this source is set, so both places
        // must use the same value.
        StudioDragSource = dsAdvertising;
        dragArmed_ = true;
    } else if (button == Qt::RightButton && PlayedFilesPreListen) {
        PlayedFilesPreListen(elements_[index]);
    }
}

bool TF_RunShow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Grid->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        Grid->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        pressPoint_ = mouse->position().toPoint();
        GridMouseDown(row, mouse->button());
        // The grid does not see the press; selection happens through SetRow in GridMouseDown.
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press becomes a drag only after the pointer has moved far enough, counted as
        // horizontal plus vertical distance: with a threshold of 10, a move of 6 right and 4 down
        // starts it.
        if (dragArmed_ && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed before exec, which runs its own event loop until the drop; the release that
            // ends the drag may never reach this filter.
            dragArmed_ = false;
            auto* drag = new QDrag(Grid->viewport());
            // The data is empty because the element travels in draggedPlayed and StudioDragSource,
            // but Qt needs a data object to start a drag.
            drag->setMimeData(new QMimeData());
            drag->exec(Qt::CopyAction);
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        dragArmed_ = false;
    return QWidget::eventFilter(watched, event);
}

void TF_RunShow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShareWidths(*Grid, width(), PlayedWidths(*Grid));
}

TFrmNextHour::TFrmNextHour(QWidget* parent) : QWidget(parent, Qt::Tool), Grid(new TStringGrid(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
    Grid->SetFixedColor(clBlack);
    Grid->SetDefaultDrawing(false);
    Grid->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        PaintCell(col, row, rect, state);
    };
    resize(500, 400);
}

void TFrmNextHour::PaintCell(int col, int row, const TRect& rect, uint8_t state)
{
    (void)state;
    TCanvas& canvas = Grid->Canvas();
    const std::string text = Grid->Cells(col, row);
    // For the header this wraps to a huge value, which is harmless because row 0 is tested first
    // and the other branches compare the index with the size.
    const size_t index = size_t(row - 1);
    TColor back = clWhite;
    if (row == 0) {
        back = ColorToRGB(Grid->FixedColor());
        canvas.Brush.Color = back;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(rect);
    } else if (col == 0 && index < kinds_.size()) {
        back = RGB(64, 64, 64);
        FillGradient(canvas, rect, back, clBlack);
        // The text contrast is worked out from one colour, so black stands for the whole gradient.
        back = clBlack;
    } else {
        back = index < kinds_.size() ? ElementListColor(kinds_[index]) : clWhite;
        canvas.Brush.Color = back;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(rect);
    }
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 1;
    canvas.MoveTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Right - 1, rect.Top);
    canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas.LineTo(rect.Left, rect.Bottom - 1);
    canvas.LineTo(rect.Left, rect.Top);
    canvas.Font.Style = row == 0 ? fsBold : 0;
    canvas.Font.Color = ContrastTextColor(back);
    canvas.Brush.Style = bsClear;
    const bool centred = row == 0 || col == 0;
    // Centred text keeps at least 2 pixels on the left: in a cell of 36, a text of 16 starts at
    // 10, while one of 34 would start at 1 and is moved to 2.
    const int x = centred ? rect.Left + std::max(2, (rect.Width() - canvas.TextWidth(text)) / 2) : rect.Left + 2;
    // The height of a fixed sample with a capital and a descender puts every cell's text on the
    // same line, whatever letters it holds.
    canvas.TextRect(rect, x, rect.Top + std::max(1, (rect.Height() - canvas.TextHeight("Ag")) / 2), text);
    canvas.Brush.Style = bsSolid;
}

void TFrmNextHour::Fill(const std::vector<TMediaFileRec>& elements)
{
    // Only the kinds are kept, for colouring; the texts live in the grid.
    kinds_.clear();
    for (const TMediaFileRec& element : elements)
        kinds_.push_back(element.Kind);
    FillGrid(*Grid, {"№№", "Наименование", "Исполнитель", "Длина", "Intro"}, ElementListRows(elements));
    // The same widths stand in resizeEvent; change both together, or the columns jump at the first
    // resize.
    ShareWidths(*Grid, width(), {36, 0, 0, 64, 48});
    Grid->viewport()->update();
}

void TFrmNextHour::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShareWidths(*Grid, width(), {36, 0, 0, 64, 48});
}

void ShowPlayedFiles(const TAirBlockQueue& queue)
{
    if (!playedWindow)
        playedWindow = new TF_RunShow();
    playedWindow->Fill(queue.History);
    playedWindow->show();
}

// Does nothing while the window is closed, so it never opens the list by itself.
void RefreshPlayedFiles(const TAirBlockQueue& queue)
{
    if (playedWindow)
        playedWindow->Fill(queue.History);
}

TF_RunShow* PlayedFilesWindow() { return playedWindow; }
TFrmNextHour* ElementListWindow() { return elementWindow; }

// Reuses an open window with a new caption and content; a null list leaves it as it was.
void ShowElementList(const std::vector<TMediaFileRec>* elements, const std::string& caption)
{
    if (!elements)
        return;
    if (!elementWindow)
        elementWindow = new TFrmNextHour();
    elementWindow->setWindowTitle(QString::fromStdString(caption));
    elementWindow->Fill(*elements);
    elementWindow->show();
}

void CloseElementList()
{
    if (elementWindow)
        elementWindow->close();
}

// With a parent the notice is a child lying inside it; without one it becomes a frameless window
// of its own.
TF_NoHour::TF_NoHour(QWidget* parent)
    : QFrame(parent, parent ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint),
      CloseButton(new QPushButton("x", this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Set before the button and the notice are placed, since both positions are computed from this
    // size.
    setFixedSize(451, 112);
    setFrameShape(QFrame::Box);
    // A notice, not an alarm: the theme's colours for hints, in one place.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    auto* first = new QLabel(QStringLiteral("На текущее время не назначен музыкальный час."), this);
    auto* second = new QLabel(
        QStringLiteral(
            "Это означает, что Студии не указано что \nделать: вещать или ретранслировать."),
        this);
    QFont bold = first->font();
    bold.setBold(true);
    first->setFont(bold);
    layout->addWidget(first);
    layout->addWidget(second);
    CloseButton->setFixedSize(20, 20);
    CloseButton->move(width() - 24, 4);
    // Closing ends the warning's period: it does not come back in this hour.
    connect(CloseButton, &QPushButton::clicked, this, [] {
        // Without this, the next CheckNoHourWarning would open a new notice until the armed five
        // minutes had run out.
        noHourDeadline = CurrentClock().NowDateTime();
        CloseNoHourWarning();
    });
    // Inside the main window it lies in the middle of it, under any dialog the studio opens
    // over the window, and takes clicks whenever the window does; without one, in the middle
    // of the screen.
    QRect area;
    if (parent)
        area = parent->rect();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Placed once, at creation. In a parent of 1280 by 720 the centre is (639, 359), and taking
    // off half of 451 by 112 gives (414, 303).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

// Takes effect when the next notice is created; one already open stays where it is.
void SetNoHourArea(QWidget* mainWindow) { noHourArea = mainWindow; }

// A day has 1440 minutes, so this allows five minutes from now; arming again restarts the period.
void ArmNoHourWarning() { noHourDeadline = CurrentClock().NowDateTime() + 5.0 / 1440; }

// Has to be called regularly, since no timer here closes the notice when the deadline passes.
// Repeated calls within the period keep the one window.
void CheckNoHourWarning()
{
    if (CurrentClock().NowDateTime() > noHourDeadline) {
        CloseNoHourWarning();
        return;
    }
    if (!noHourWindow) {
        noHourWindow = new TF_NoHour(noHourArea);
        noHourWindow->show();
        noHourWindow->raise();
    }
}

void CloseNoHourWarning()
{
    if (noHourWindow)
        noHourWindow->close();
}

TF_NoHour* NoHourWindow() { return noHourWindow; }

// Does not repaint open windows; they pick up the new colours when they are next painted.
void SetHourViewsTheme(const std::array<uint32_t, 28>* theme) { viewsTheme = theme; }

namespace {

// The theme colour index of an element kind in the on-air lists; -1 for a kind without one.
int ElementKindThemeIndex(uint16_t kind)
{
    switch (kind) {
    case etMusic: return 14;
    case etBeginBlock:
    case etFinishBlock: return 10;
    case etVoiceTrack: return 20;
    case etInfoRoll: return 17;
    case etJingle: return 15;
    case etEffect: return 19;
    case etUnderlay: return 18;
    case etAdvRoll:
    case etEmergency:
    case etFreeBlock: return 21;
    case etHook: return 26;
    // The element record keeps no addition type, so additions take the fill-up colour.
    case etAddition:
    case etAddSong: return 24;
    default: return -1;
    }
}

}  // namespace

// A kind without a colour falls back to index 0, the colour of the played list's header.
TColor ElementKindColor(uint16_t kind) { return Theme(std::max(0, ElementKindThemeIndex(kind))); }

TColor ElementListColor(uint16_t kind)
{
    // An element list leaves emergency and free blocks, and kinds without a colour, white.
    const int index = ElementKindThemeIndex(kind);
    return index < 0 || kind == etEmergency || kind == etFreeBlock ? clWhite : Theme(index);
}

// The one rule behind the silver rows, dragging and pre-listening in the played list, so a kind
// added here gains all three. Check the switch in PlayedFilesDragBlock as well, where an unlisted
// kind becomes a song block.
bool PlayedKindIsPlayable(uint16_t kind)
{
    return kind == etMusic || kind == etVoiceTrack || kind == etJingle || kind == etEffect || kind == etUnderlay ||
           kind == etHook;
}

TAirBlockPtr PlayedFilesDragBlock()
{
    if (!playedDragged || StudioDragSource != dsAdvertising)
        return nullptr;
    // The element is handed out once per press; a second call returns null until another playable
    // row is pressed.
    playedDragged = false;
    // Music is the only playable kind not named in the switch, so it keeps this value.
    uint16_t kind = abSong;
    switch (draggedPlayed.Kind) {
    case etVoiceTrack: kind = abVoiceTrack; break;
    case etJingle: kind = abJingle; break;
    case etEffect: kind = abEffect; break;
    case etUnderlay: kind = abUnderlay; break;
    case etHook: kind = abHook; break;
    default: break;
    }
    TAirBlockPtr block = NewAirBlock(kind, draggedPlayed.Title.view(), draggedPlayed.Artist.view());
    TMediaFileRec element = draggedPlayed;
    // The identifiers of the played element are cleared in the copy, so the new block does not
    // carry them; the other fields stay as played.
    element.ChannelId = 0;
    element.ElementId = 0;
    block->Elements.push_back(element);
    return block;
}
