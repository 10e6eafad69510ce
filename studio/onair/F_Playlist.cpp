/*
 * Draws the hour's block queue as a grid with times, images and texts, and turns clicks, drags and
 * keys into changes of that queue. BuildView computes the rows from the queue and the player,
 * ShowRows writes them into the cells as text, and the painters draw from both. A change of the
 * queue calls for RefreshPlayList, which also updates the schedule and the output; a tick only
 * renews the countdowns, the blinking and the diagnostic list. What belongs to other parts of the
 * studio is reached through Hooks, whose functions are tested before each call. Drags are
 * recognised by the shared StudioDragSource, and the row where a press began is kept in
 * pressedRow_.
 */
#include "studio/onair/F_Playlist.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/HourViews.h"
#include "studio/onair/OnAirHost.h"
#include "studio/shell/StudioMonitor.h"

namespace {

constexpr int kTimeWidth = 50;
constexpr int kImageWidth = 24;
constexpr int kRowHeight = 30;
// Each marker adds this height to its row: two markers make a row 30 + 2 * 7 = 44 high.
constexpr int kMarkerHeight = 7;

// The images of the two image lists, drawn as glyphs in white or in black.
const char* const kImageGlyphs[] = {"♪", "J", "$", "i", "*", "~", "V", "H", "+"};

// Without the studio's theme the frame stays in greys.
const std::array<uint32_t, 28>& PlainTheme()
{
    // Built once, on the first call; the entries not set one by one keep the light grey of fill().
    static const std::array<uint32_t, 28> colors = [] {
        std::array<uint32_t, 28> c{};
        c.fill(0xC0C0C0);
        c[0] = 0x000000;
        c[1] = 0x808080;
        c[2] = 0x000000;
        c[3] = 0x808080;
        return c;
    }();
    return colors;
}

// The element the player plays and the seconds left before its mix-out; false when none.
bool PlayingElement(TZMPlayer* player, TMediaFileRec& item, double& toMixOut)
{
    if (!player)
        return false;
    // The channel id goes into the item first, since GetChannelItem is given nothing else to find
    // the channel by.
    item.ChannelId = player->PlayingChannelId();
    if (item.ChannelId <= 0 || !player->GetChannelItem(item))
        return false;
    uint8_t state = 0;
    double length = 0, position = 0;
    player->GetChannelState(item.ChannelId, state, length, position);
    // With a length of 200, a mix-out of 5 and a position of 150, 45 seconds are left. Past the
    // mix-out the result is negative, and it is up to the caller to limit it.
    toMixOut = length - item.Mix.MixOut - position;
    return true;
}

}  // namespace

// The parameter hooks is moved into the member Hooks, and the view mode is then read from the
// member. Hooks therefore has to be declared before viewMode_ in the class.
TF_Playlist::TF_Playlist(THourPlaylist& playlist, TPlaylistViewHooks hooks, QWidget* parent)
    : QWidget(parent),
      PanShList(new QLabel(this)),
      SBDelete(new QToolButton(this)),
      SBHoldNext(new QToolButton(this)),
      SBChangeMode(new QToolButton(this)),
      SBGetPlayBack(new QToolButton(this)),
      SBNextClock(new QToolButton(this)),
      SGPList(new TStringGrid(this)),
      InSide(new QListWidget(this)),
      Hooks(std::move(hooks)),
      playlist_(playlist),
      viewMode_(ClampViewMode(Hooks.ViewMode))
{
    setObjectName("F_Playlist");
    const TOnAirHost& host = playlist_.Host();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    PanShList->setObjectName("PanShList");
    PanShList->setMinimumWidth(40);
    layout->addWidget(PanShList);
    // The buttons share the frame's width, so that none is cut in a narrow place.
    auto* bar = new QHBoxLayout();
    bar->setSpacing(2);
    struct Button {
        QToolButton* button;
        const char* name;
        const char* key;
        const char* caption;
    };
    for (const Button& b : {Button{SBDelete, "SBDelete", "BtnDelete", "Удалить"},
                            Button{SBHoldNext, "SBHoldNext", "BtnHold", "Держать"},
                            Button{SBChangeMode, "SBChangeMode", "BtnMode", "Вид"},
                            Button{SBGetPlayBack, "SBGetPlayBack", "BtnPlayBack", "Подложка"},
                            Button{SBNextClock, "SBNextClock", "BtnNextClock", "След. час"}}) {
        b.button->setObjectName(b.name);
        b.button->setText(QString::fromStdString(host.Text("Playlist", b.key, b.caption)));
        // A click on a button leaves the keyboard focus where it was.
        b.button->setFocusPolicy(Qt::NoFocus);
        b.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b.button->setMinimumWidth(20);
        bar->addWidget(b.button, 1);
    }
    layout->addLayout(bar);
    SGPList->setObjectName("SGPList");
    SGPList->SetColCount(3);
    SGPList->SetRowCount(1);
    // Without fixed rows a grid row number is directly an index into the view's rows and, as far
    // as the queue reaches, into the queue.
    SGPList->SetFixedRows(0);
    SGPList->SetFixedCols(0);
    SGPList->SetDefaultRowHeight(kRowHeight);
    SGPList->SetOptions(goHorzLine | goRowSelect);
    // The grid draws no cell content itself; PaintCell has to fill the whole cell, background
    // included.
    SGPList->SetDefaultDrawing(false);
    SGPList->SetColWidths(0, kTimeWidth);
    SGPList->SetColWidths(1, kImageWidth);
    SGPList->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        PaintCell(col, row, rect, state);
    };
    // Mouse and drop events reach the viewport, not the grid, so the filter is installed there.
    SGPList->viewport()->installEventFilter(this);
    SGPList->viewport()->setAcceptDrops(true);
    SGPList->viewport()->setMouseTracking(false);
    connect(SGPList, &TStringGrid::SelectionChanged, this, [this] { SelectionChanged(); });
    layout->addWidget(SGPList, 1);
    InSide->setObjectName("InSide");
    InSide->setMaximumHeight(70);
    // The developer's diagnostic list shows where a file named after the program with the
    // extension ".Author" lies beside it.
    const std::string author = QCoreApplication::applicationName().toStdString() + ".Author";
    // With the error code a failed look at the disk counts as "not there" and throws nothing.
    std::error_code error;
    InSide->setVisible(std::filesystem::exists(ProgramFolder() / author, error));
    layout->addWidget(InSide);

    connect(SBDelete, &QToolButton::clicked, this, [this] { SBDeleteClick(); });
    connect(SBHoldNext, &QToolButton::clicked, this, [this] { SBHoldNextClick(); });
    connect(SBChangeMode, &QToolButton::clicked, this, [this] { SBChangeModeClick(); });
    connect(SBGetPlayBack, &QToolButton::clicked, this, [this] { SBGetPlayBackClick(); });
    // Pressed and released are used in place of clicked, because the next hour's content is shown
    // just while the button is held.
    connect(SBNextClock, &QToolButton::pressed, this, [this] { NextClockDown(); });
    connect(SBNextClock, &QToolButton::released, this, [this] { NextClockUp(); });
    // The colours and a first full refresh come last, when the grid and the buttons they touch are
    // set up.
    UpdateColors();
    RefreshPlayList();
}

TF_Playlist::~TF_Playlist() = default;

// An index outside 0 to 27 gives the grid's own colour instead of reading beyond the theme.
uint32_t TF_Playlist::ThemeColor(int index) const
{
    const std::array<uint32_t, 28>& theme = Hooks.Theme ? *Hooks.Theme : PlainTheme();
    return index >= 0 && index < 28 ? theme[size_t(index)] : uint32_t(ColorToRGB(SGPList->Color()));
}

int TF_Playlist::SelectedRow() const { return SGPList->Row(); }

void TF_Playlist::UpdateColors()
{
    SGPList->SetColor(TColor(ThemeColor(3)));
    QPalette palette = PanShList->palette();
    palette.setColor(QPalette::Window, ToQColor(TColor(ThemeColor(0))));
    palette.setColor(QPalette::WindowText, ToQColor(ContrastTextColor(TColor(ThemeColor(0)))));
    PanShList->setAutoFillBackground(true);
    PanShList->setPalette(palette);
    SGPList->viewport()->update();
}

// The light refresh for ticks and view changes: it leaves out the buttons, the schedule check and
// the output that RefreshPlayList also handles.
void TF_Playlist::ViewCountDowns()
{
    BuildView();
    ShowRows();
}

// Time left on air counts only for an element that is not an underlay. It is also kept from going
// below zero, so that a player already past its mix-out does not shift the times of the queue
// backwards.
void TF_Playlist::BuildView()
{
    TAirBlockQueue& queue = playlist_.Queue();
    double onAirLeft = 0;
    TMediaFileRec item;
    if (PlayingElement(playlist_.Player(), item, onAirLeft) && item.Kind == etUnderlay)
        onAirLeft = 0;
    onAirLeft = std::max(0.0, onAirLeft);
    const TBreakForecast forecast = Hooks.Forecast ? Hooks.Forecast() : TBreakForecast{};
    view_ = BuildPlaylistView(queue, onAirLeft, viewMode_, forecast, CurrentClock().NowDateTime(), playlist_.Host());
}

void TF_Playlist::ShowRows()
{
    const double now = CurrentClock().NowDateTime();
    const int count = int(view_.Rows.size());
    bool changed = SGPList->RowCount() != count;
    if (changed) {
        const int selected = SGPList->Row();
        SGPList->SetRowCount(count);
        // The selection is kept inside the new row count: row 7 of a list that shrinks to 5 rows
        // becomes row 4.
        SGPList->SetRow(std::min(std::max(selected, 0), count - 1));
    }
    for (int r = 0; r < count; ++r) {
        const TPlaylistViewRow& row = view_.Rows[size_t(r)];
        // Markers lie above the row's content, so they make the row higher instead of covering it;
        // PaintCell takes the same height off again.
        const int height = kRowHeight + kMarkerHeight * view_.MarkersOn(r);
        if (SGPList->RowHeights(r) != height) {
            SGPList->SetRowHeights(r, height);
            changed = true;
        }
        // The cells hold what each row shows, so that a row is repainted only when it changes.
        const std::string cells[3] = {
            TimeColumnText(row, viewMode_, now),
            std::to_string(row.Kind) + "|" + LeadTimeText(row) + "|" + DurationToText(3, row.Length),
            row.FirstLine + "\n" + row.SecondLine};
        // The comparison keeps a tick cheap: if no text and no height has changed, nothing is
        // repainted. Anything new that a row is to show has to be part of these texts, or its
        // change would not be seen on a tick.
        for (int c = 0; c < 3; ++c)
            if (SGPList->Cells(c, r) != cells[c]) {
                SGPList->SetCells(c, r, cells[c]);
                changed = true;
            }
    }
    if (changed)
        SGPList->viewport()->update();
}

// The full refresh after a change of the queue. The view is built before anything is drawn or
// enabled from it, and the playlist is sent out last, after the prepared blocks' commands and the
// schedule have been dealt with. The control points between the steps tell the monitor how far the
// refresh has come.
void TF_Playlist::RefreshPlayList()
{
    MonitorControlPoint("PlayList.1");
    BuildView();
    MonitorControlPoint("PlayList.2");
    ShowRows();
    MonitorControlPoint("PlayList.3");
    SelectionChanged();
    // Both pointers start as null, and SetCommandLengths is called with them even when there is no
    // hook.
    std::array<TAirBlock*, 2> prepared{};
    if (Hooks.PreparedBlocks)
        prepared = Hooks.PreparedBlocks();
    MonitorControlPoint("PlayList.4");
    SetCommandLengths(prepared[0]);
    MonitorControlPoint("PlayList.5");
    SetCommandLengths(prepared[1]);
    MonitorControlPoint("PlayList.6");
    if (Hooks.RecheckSchedule)
        Hooks.RecheckSchedule();
    MonitorControlPoint("PlayList.7");
    FitColumns();
    MonitorControlPoint("PlayList.8");
    // Repaints in any case, since a change in something the cell texts do not hold would escape
    // ShowRows.
    SGPList->viewport()->update();
    PanShList->setText(QString::fromStdString(playlist_.SourceCaption));
    MonitorControlPoint("PlayList.Create");
    const std::vector<TPlaylistOutputEntry> entries = PlaylistForOutput(playlist_.Queue());
    // An empty list is not sent, so the receiver is not told here that the playlist has run out.
    if (!entries.empty() && Hooks.SendPlaylist)
        Hooks.SendPlaylist(entries);
    MonitorControlPoint("PlayList.CreateOK");
}

// Collects what the first row's blinking depends on and lets BlinkState choose the state. The hook
// runs after the inputs are filled, so it can add to them or replace them.
void TF_Playlist::BlinkExecute()
{
    TBlinkInputs in;
    in.OnPhase = BlinkOn(CurrentClock().TickMs(), 1);
    const TAirBlockQueue& queue = playlist_.Queue();
    const double now = CurrentClock().NowDateTime();
    in.QueueEmpty = queue.Queue.empty();
    // The front block exists only in a queue that is not empty; otherwise the inputs keep their
    // defaults.
    if (!queue.Queue.empty()) {
        const TAirBlock& first = *queue.Queue.front();
        in.FirstTimedDueIn = TimedBlockDueIn(first, now);
        in.FirstSkipNotRecognised = first.SkipNotRecognised;
        in.FirstIsAdvOrInfoWithoutStopAir =
            (first.KindByte() == abAdvert || first.KindByte() == abInfo) && !first.StopAir;
    }
    in.OnAirBlockEmpty = !queue.OnAir || queue.OnAir->Elements.empty();
    in.ClockType = playlist_.Clock().Current.ClockType;
    if (TZMPlayer* player = playlist_.Player()) {
        in.PlayerLoops = player->Looping;
        TMediaFileRec item;
        in.ElementPlays = PlayingElement(player, item, in.SecondsToMixOut);
    }
    if (Hooks.BlinkInputs)
        Hooks.BlinkInputs(in);
    const int state = BlinkState(in);
    // The blink state is no part of the cell texts, so its change has to ask for the repaint
    // itself; an unchanged state costs none.
    if (state != blink_) {
        blink_ = state;
        SGPList->viewport()->update();
    }
}

void TF_Playlist::ViewInSide()
{
    if (!InSide->isVisible())
        return;
    InSide->clear();
    TZMPlayer* player = playlist_.Player();
    if (!player)
        return;
    // The figures of the first four channels: state, element id, position and level.
    for (size_t i = 0; i < player->ChannelCount() && i < 4; ++i) {
        const TWPChannel& channel = player->ChannelAt(i);
        uint8_t state = 0;
        double length = 0, position = 0, left = 0, right = 0;
        player->GetChannelState(channel.Id(), state, length, position);
        player->GetChannelLevels(channel.Id(), left, right);
        InSide->addItem(QString::fromStdString(Format("%d: V=%d E=%d R=%4.1f S=%4.2f",
                                                      {channel.Id(), int(state), int(channel.Item().ElementId),
                                                       position, std::max(left, right)})));
    }
}

// Sets the buttons for the selected row. A row behind the queue's last block, such as the total,
// cannot be held. The flag firstRowNotHeld_ follows the selected row, whichever it is, and is true
// if no bit of the upper byte in the block's 16-bit kind is set.
void TF_Playlist::SelectionChanged()
{
    const TAirBlockQueue& queue = playlist_.Queue();
    const int row = SelectedRow();
    const bool block = row >= 0 && size_t(row) < queue.Queue.size();
    SBDelete->setEnabled(DeleteAllowed(queue, row, Hooks.EnableDeleteAdvBlock, Hooks.EnableDeleteInfoBlock));
    SBHoldNext->setEnabled(block);
    firstRowNotHeld_ = block && (queue.Queue[size_t(row)]->Kind & 0xFF00) == 0;
}

// The text column takes what the fixed ones leave: a client width of 300 with lines of 1 gives 300
// - 50 - 24 - 2 = 224. It does not go below 60.
void TF_Playlist::FitColumns()
{
    SGPList->SetColWidths(0, kTimeWidth);
    SGPList->SetColWidths(1, kImageWidth);
    SGPList->SetColWidths(2, std::max(60, SGPList->ClientWidth() - kTimeWidth - kImageWidth - 2 * SGPList->GridLineWidth()));
}

void TF_Playlist::SBDeleteClick()
{
    // The queue may have changed since the button was last set, so the permission is worked out
    // again before the block is deleted.
    SelectionChanged();
    if (!SBDelete->isEnabled())
        return;
    playlist_.Queue().DeleteQueuedBlock(SelectedRow());
    playlist_.Queue().OnAirChanged = true;
}

void TF_Playlist::SBHoldNextClick()
{
    SelectionChanged();
    if (!SBHoldNext->isEnabled())
        return;
    // modifierHeld_ comes from the last press in the grid, not from the click on this button. The
    // view is rebuilt next, and the buttons are then set for the blocks as they are now held.
    HoldBlocks(playlist_.Queue(), SelectedRow(), modifierHeld_);
    ViewCountDowns();
    SelectionChanged();
}

void TF_Playlist::SBChangeModeClick()
{
    viewMode_ = NextViewMode(viewMode_);
    playlist_.Queue().MarkViewChanged();
    if (Hooks.ViewModeChanged)
        Hooks.ViewModeChanged(viewMode_);
    ViewCountDowns();
}

// The button puts the underlay at the front of the queue, while the hot key puts it at the
// selected row.
void TF_Playlist::SBGetPlayBackClick()
{
    if (Hooks.PanelBlock)
        if (TAirBlockPtr block = Hooks.PanelBlock(dsUnderlays))
            playlist_.Queue().InsertAirBlock(std::move(block), 0);
}

void TF_Playlist::NextClockDown()
{
    // The next hour has to be read first, as the window shows the list that this reading leaves in
    // the queue.
    playlist_.ReadNextHour(playlist_.Clock().Next);
    ShowElementList(&playlist_.Queue().NextHour,
                    playlist_.Host().Text("Playlist", "Content.NextClock", "Содержание следующего музыкального часа"));
}

void TF_Playlist::NextClockUp() { CloseElementList(); }

// Selects the pressed row and decides what the press begins. A press in the time column or outside
// the cells does nothing. The row and the modifier keys are remembered because a double click, a
// drop and the hold button use them later.
void TF_Playlist::GridMouseDown(int col, int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (col <= 0 || row < 0 || row >= SGPList->RowCount())
        return;
    SGPList->SetRow(row);
    pressedRow_ = row;
    modifierHeld_ = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    SelectionChanged();
    TAirBlockQueue& queue = playlist_.Queue();
    const bool block = size_t(row) < queue.Queue.size();
    if (button == Qt::LeftButton) {
        // 0xFF stands for "no block", so that the total row matches none of the kinds below.
        const uint8_t kind = block ? queue.Queue[size_t(row)]->KindByte() : 0xFF;
        // On the image of such a block a press opens its content and arms no drag; the block can
        // still be dragged by its text column.
        if (col == 1 && (kind == abAdvert || kind == abInfo || kind == abAddHour)) {
            const char* key = kind == abAdvert ? "Content.Adv" : kind == abInfo ? "Content.Info" : "Content.ClockAdd";
            const char* fallback = kind == abAdvert  ? "Содержимое рекламного блока"
                                   : kind == abInfo ? "Содержимое блока минилиста"
                                                    : "Содержимое блока добивок часа";
            ShowElementList(&queue.Queue[size_t(row)]->Elements, playlist_.Host().Text("Playlist", key, fallback));
            contentOpen_ = true;
        } else if (block) {
            // The source is set at the press, before it is known whether a drag follows;
            // GridMouseUp takes it back if none does.
            StudioDragSource = dsPlaylist;
            dragArmed_ = true;
        }
    } else if (button == Qt::RightButton) {
        SendToListen(row);
    }
}

void TF_Playlist::GridMouseUp()
{
    if (contentOpen_ || ElementListWindow())
        CloseElementList();
    contentOpen_ = false;
    // A press that never became a drag leaves no drag behind.
    if (dragArmed_ && StudioDragSource == dsPlaylist)
        StudioDragSource = dsNone;
    dragArmed_ = false;
}

// The first press of the double click has set pressedRow_ and modifierHeld_. The drag it armed is
// dropped, so that a small movement does not pull the block out while the editor opens.
void TF_Playlist::GridDoubleClick()
{
    StudioDragSource = dsNone;
    dragArmed_ = false;
    if (pressedRow_ >= 0 && size_t(pressedRow_) < playlist_.Queue().Queue.size() && Hooks.OpenTransitionEditor)
        Hooks.OpenTransitionEditor(pressedRow_, !modifierHeld_);
}

// The source is read and cleared first, so whoever started the drag sees that it was taken and
// does not reset it. A row beyond the queue means its end: row 9 with 5 blocks becomes 5.
void TF_Playlist::DropOnRow(int row)
{
    const int source = StudioDragSource;
    StudioDragSource = dsNone;
    if (row < 0 || !PlaylistAcceptsDrag(source))
        return;
    TAirBlockQueue& queue = playlist_.Queue();
    row = std::min(row, int(queue.Queue.size()));
    switch (source) {
    // The block's origin is the row of the press, not the number in the drag's mime data.
    case dsPlaylist: MoveBlockInView(queue, pressedRow_, row); break;
    case dsLibrary: InsertMusFileInPList(false, row); break;
    case dsGuide: InsertMusFileInPList(true, row); break;
    // A drop hands over the block under it as the target, which the hot key does not do.
    case dsInfoBlocks:
        InsertInfoBlock(row, true);
        break;
    default: InsertPanelBlock(source, row); break;
    }
    queue.MarkViewChanged();
}

void TF_Playlist::InsertPanelBlock(int source, int row)
{
    if (!Hooks.PanelBlock)
        return;
    if (TAirBlockPtr block = Hooks.PanelBlock(source))
        playlist_.Queue().InsertAirBlock(std::move(block), row);
}

void TF_Playlist::HotKeyGetPlayBack() { InsertPanelBlock(dsUnderlays, std::max(SelectedRow(), 0)); }
void TF_Playlist::HotKeyGetInfoBlock()
{
    InsertInfoBlock(std::max(SelectedRow(), 0), false);
}

// The target is a plain pointer to a block the queue owns, and null behind the last one or without
// onTarget. The hook may answer with no block, in which case nothing is inserted.
void TF_Playlist::InsertInfoBlock(int row, bool onTarget)
{
    if (!Hooks.InfoBlock)
        return;
    TAirBlockQueue& queue = playlist_.Queue();
    TAirBlock* target =
        onTarget && size_t(row) < queue.Queue.size() ? queue.Queue[size_t(row)].get() : nullptr;
    if (TAirBlockPtr block = Hooks.InfoBlock(target))
        queue.InsertAirBlock(std::move(block), row);
}

// Inserts the selected song unless SongCheckDouble refuses it; a block without elements skips that
// check. A row outside the queue puts the song at the end, and a row equal to the queue's size
// does the same.
void TF_Playlist::InsertMusFileInPList(bool fromGuide, int row)
{
    if (!Hooks.SelectedSong)
        return;
    TAirBlockPtr block = Hooks.SelectedSong(fromGuide);
    if (!block)
        return;
    TAirBlockQueue& queue = playlist_.Queue();
    if (!block->Elements.empty() &&
        !SongCheckDouble(block->Elements.front(), queue, CurrentClock().NowDateTime(), playlist_.Host(),
                         Hooks.ArtistExcluded))
        return;
    if (row < 0 || size_t(row) > queue.Queue.size())
        row = int(queue.Queue.size());
    queue.InsertAirBlock(std::move(block), row);
}

// Passes on the first element alone. A missing row, an empty block or an absent hook ends the call
// quietly.
void TF_Playlist::SendToListen(int row)
{
    const TAirBlockQueue& queue = playlist_.Queue();
    if (row < 0 || size_t(row) >= queue.Queue.size() || queue.Queue[size_t(row)]->Elements.empty() || !Hooks.PreListen)
        return;
    const TAirBlock& block = *queue.Queue[size_t(row)];
    Hooks.PreListen(block.Elements.front(), block.KindByte() == abSong ? 1 : 10);
}

void TF_Playlist::StartDrag()
{
    // Cleared first because exec() handles events itself until the drag ends, and a move in that
    // time must not start another drag.
    dragArmed_ = false;
    auto* drag = new QDrag(SGPList->viewport());
    auto* mime = new QMimeData();
    mime->setData("application/x-zmstudio-block", QByteArray::number(pressedRow_));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    // Still dsPlaylist here means that no drop took the block, so the source is released.
    if (StudioDragSource == dsPlaylist)
        StudioDragSource = dsNone;
}

// Takes over the mouse and drop events of the grid's viewport. Returning true keeps them from the
// grid, whose own selection and dragging would otherwise act as well; a resize returns false, so
// the grid handles it too.
bool TF_Playlist::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != SGPList->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        SGPList->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        pressPoint_ = mouse->position().toPoint();
        GridMouseDown(col, row, mouse->button(), mouse->modifiers());
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A move counts as a drag only after the system's distance, so a slightly shaken click
        // stays a click.
        if (dragArmed_ && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
            StartDrag();
        return true;
    }
    case QEvent::MouseButtonRelease: GridMouseUp(); return true;
    case QEvent::MouseButtonDblClick: GridDoubleClick(); return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent is derived from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (PlaylistAcceptsDrag(StudioDragSource))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        int col = -1, row = -1;
        const QPoint at = drop->position().toPoint();
        SGPList->MouseToCell(at.x(), at.y(), col, row);
        // Below the last row means the end of the list.
        if (row < 0 && at.y() >= 0) {
            // If the last row ends at 120, a drop at 200 gets the row count, which DropOnRow then
            // limits to the size of the queue. A height of zero also counts as below the list.
            const TRect last = SGPList->CellRect(0, SGPList->RowCount() - 1);
            if (last.Bottom <= at.y() || last.Height() == 0)
                row = SGPList->RowCount();
        }
        DropOnRow(row);
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::Resize: FitColumns(); return false;
    default: return QWidget::eventFilter(watched, event);
    }
}

void TF_Playlist::PaintCell(int col, int row, const TRect& rect, uint8_t state)
{
    // The grid can have a row the view does not: it starts with one row before the first view is
    // built.
    if (row < 0 || size_t(row) >= view_.Rows.size())
        return;
    const TPlaylistViewRow& viewRow = view_.Rows[size_t(row)];
    const int markers = view_.MarkersOn(row);
    TRect body = rect;
    // The cell's content starts below its markers, which are painted into the strip left free at
    // the top.
    body.Top += kMarkerHeight * markers;
    switch (col) {
    case 0: PaintTimeCell(row, body); break;
    case 1: PaintImageCell(viewRow, body); break;
    default: PaintTextCell(viewRow, body, (state & gdSelected) != 0); break;
    }
    if (markers > 0)
        PaintMarkers(row, rect);
}

// Stacks the strips from the top in the order advertising, information, announcement, leaving out
// those that belong to another row. Each cell draws its own part, so a strip runs across all three
// columns.
void TF_Playlist::PaintMarkers(int rowIndex, const TRect& rect)
{
    TCanvas& canvas = SGPList->Canvas();
    int top = rect.Top;
    for (const auto& [markerRow, color] : {std::pair{view_.AdvertRow, 8}, std::pair{view_.InfoRow, 4},
                                           std::pair{view_.AnnounceRow, 6}}) {
        if (markerRow != rowIndex)
            continue;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = TColor(ThemeColor(color));
        canvas.FillRect(Rect(rect.Left, top, rect.Right, top + kMarkerHeight));
        top += kMarkerHeight;
    }
}

void TF_Playlist::PaintTimeCell(int rowIndex, const TRect& rect)
{
    TCanvas& canvas = SGPList->Canvas();
    int upper = 1, lower = 2;
    // Only the first row blinks; BlinkColors may replace its two gradient colours, and the text
    // colour follows the upper one.
    if (rowIndex == 0)
        BlinkColors(blink_, upper, lower);
    FillGradient(canvas, rect, TColor(ThemeColor(upper)), TColor(ThemeColor(lower)));
    canvas.Brush.Style = bsClear;
    canvas.Font.Style = fsBold;
    canvas.Font.Base.setPointSize(viewMode_ == 0 ? 12 : 8);
    canvas.Font.Color = ContrastTextColor(TColor(ThemeColor(upper)));
    // The text the last rebuild put into the cell, so that the cell shows what it was compared by.
    const std::string text = SGPList->Cells(0, rowIndex);
    // Without a line break the first part is the whole text and the second stays empty, so a
    // single line is centred alone.
    const size_t split = text.find('\n');
    const std::string lines[2] = {text.substr(0, split), split == std::string::npos ? std::string() : text.substr(split + 1)};
    const int count = lines[1].empty() ? 1 : 2;
    // The text keeps to the column: the font gives way before a clock time is cut.
    for (int size = canvas.Font.Base.pointSize(); size > 6; --size) {
        canvas.Font.Base.setPointSize(size);
        if (std::max(canvas.TextWidth(lines[0]), canvas.TextWidth(lines[1])) <= rect.Width() - 2)
            break;
    }
    const int lineHeight = canvas.TextHeight("0");
    int y = rect.Top + (rect.Height() - count * lineHeight) / 2;
    for (int i = 0; i < count; ++i, y += lineHeight)
        canvas.TextRect(rect, rect.Left + std::max(1, (rect.Width() - canvas.TextWidth(lines[i])) / 2), y, lines[i]);
    // The canvas is shared by all cells, so the brush is left solid for the next one.
    canvas.Brush.Style = bsSolid;
}

void TF_Playlist::PaintImageCell(const TPlaylistViewRow& row, const TRect& rect)
{
    TCanvas& canvas = SGPList->Canvas();
    const TColor back = TColor(ThemeColor(BlockColorIndex(uint8_t(row.Kind & 0xFF))));
    canvas.Brush.Style = bsSolid;
    // A row without a queue index, such as the total, takes the grid's colour and not that of a
    // block kind.
    canvas.Brush.Color = row.Index >= 0 ? back : SGPList->Color();
    canvas.FillRect(rect);
    if (row.Image < 0)
        return;
    // The image list that contrasts with the kind colour, or the other one when the kind
    // word asks for it.
    bool white = ColorToRGB(ContrastTextColor(back)) == clWhite;
    if (row.Kind & kBlockOtherImage)
        white = !white;
    canvas.Brush.Style = bsClear;
    canvas.Font.Style = fsBold;
    canvas.Font.Base.setPointSize(11);
    canvas.Font.Color = white ? clWhite : clBlack;
    // The image number is an index into nine glyphs: a negative one has returned above, and one
    // over 8 would read past the table.
    const std::string glyph = kImageGlyphs[row.Image];
    canvas.TextOut(rect.Left + (rect.Width() - canvas.TextWidth(glyph)) / 2,
                   rect.Top + (rect.Height() - canvas.TextHeight(glyph)) / 2, glyph);
    canvas.Brush.Style = bsSolid;
}

// Works from the right edge inwards: each item drawn moves textRight to the left, and the two text
// lines get what remains. With the right edge at 300 and a length 40 wide, textRight is 300 - 3 -
// 40 - 4 = 253; the mix dot makes it 243 and the padlock 231.
void TF_Playlist::PaintTextCell(const TPlaylistViewRow& row, const TRect& rect, bool selected)
{
    TCanvas& canvas = SGPList->Canvas();
    const TColor back = selected ? ColorToRGB(clHighlight)
                        : row.Index >= 0 ? TColor(ThemeColor(BlockColorIndex(uint8_t(row.Kind & 0xFF))))
                                         : SGPList->Color();
    const TColor text = selected ? ColorToRGB(clHighlightText) : ContrastTextColor(back);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = back;
    canvas.FillRect(rect);
    canvas.Brush.Style = bsClear;
    canvas.Font.Base.setPointSize(8);
    canvas.Font.Color = text;
    const int lineHeight = canvas.TextHeight("Ag");
    const int top = rect.Top + std::max(0, (rect.Height() - 2 * lineHeight) / 2);

    // Right edge: the length over the lead time; the marks to their left.
    canvas.Font.Style = fsBold;
    const std::string length = DurationToText(3, row.Length);
    const int lengthWidth = canvas.TextWidth(length);
    int right = rect.Right - 3;
    canvas.TextOut(right - lengthWidth, top, length);
    int textRight = right - lengthWidth - 4;
    const std::string lead = LeadTimeText(row);
    if (!lead.empty()) {
        if (row.Timed) {
            canvas.Font.Color = clYellow;
        } else {
            // The red corner: the song has an intro to talk over.
            QPainter& painter = canvas.Painter();
            const QPoint corner[3] = {QPoint(rect.Right - 8, rect.Top), QPoint(rect.Right, rect.Top),
                                      QPoint(rect.Right, rect.Top + 8)};
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(Qt::red));
            painter.drawPolygon(corner, 3);
        }
        const int leadWidth = canvas.TextWidth(lead);
        canvas.TextOut(right - leadWidth, top + lineHeight, lead);
        // The lead time may be wider than the length above it, so the narrower limit holds for
        // both lines.
        textRight = std::min(textRight, right - leadWidth - 4);
        canvas.Font.Color = text;
    }
    QPainter& painter = canvas.Painter();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (row.AutoMix) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(TColor(ThemeColor(4))));
        painter.drawEllipse(QRect(textRight - 6, top + lineHeight / 2 - 3, 6, 6));
        textRight -= 10;
    }
    if (row.Index >= 0 && (row.Kind & kBlockHeld)) {
        // A small padlock.
        const QColor ink = ToQColor(text);
        painter.setPen(QPen(ink, 1.5));
        painter.setBrush(Qt::NoBrush);
        const int x = textRight - 9;
        const int y = top + lineHeight + 1;
        // QPainter counts angles in sixteenths of a degree, so 180 * 16 is the half circle of the
        // shackle.
        painter.drawArc(QRect(x + 1, y, 6, 8), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRect(QRect(x, y + 4, 8, 6));
        textRight -= 12;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The right side is kept from falling left of the start, so a narrow column gives an empty
    // clip and not a negative width.
    const TRect clip = Rect(rect.Left + 3, rect.Top, std::max(rect.Left + 3, textRight), rect.Bottom);
    // The total row has one line, set at half a line's height so that it stands in the middle of
    // the two.
    if (row.Index < 0) {
        canvas.Font.Style = fsBold;
        canvas.TextRect(clip, clip.Left, top + lineHeight / 2,
                        playlist_.Host().Text("Playlist", "Total", "Всего до конца списка"));
        return;
    }
    canvas.Font.Style = 0;
    canvas.TextRect(clip, clip.Left, top, row.FirstLine);
    canvas.Font.Style = fsBold;
    canvas.TextRect(clip, clip.Left, top + lineHeight, row.SecondLine);
    canvas.Brush.Style = bsSolid;
}

// Creates the frame inside the place, which owns it as its parent, and connects it to the
// playlist's two callbacks. Both are replaced here, so a second view attached to the same playlist
// would leave the first without updates.
TF_Playlist* AttachHourPlaylistView(QFrame& place, THourPlaylist& playlist, TPlaylistViewHooks hooks)
{
    auto* frame = new TF_Playlist(playlist, std::move(hooks), &place);
    QLayout* layout = place.layout();
    if (!layout) {
        layout = new QVBoxLayout(&place);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(frame);
    // The place can delete the frame while the playlist still holds the callbacks; the guarded
    // pointer then reads as null and they do nothing.
    QPointer<TF_Playlist> alive(frame);
    playlist.OnViewChanged = [alive] {
        if (alive)
            alive->RefreshPlayList();
    };
    playlist.OnTick = [alive] {
        if (!alive)
            return;
        // The rows are renewed before the blinking is worked out, so both follow the same tick.
        alive->ViewCountDowns();
        alive->BlinkExecute();
        alive->ViewInSide();
    };
    return frame;
}
