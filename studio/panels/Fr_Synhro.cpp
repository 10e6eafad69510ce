/*
 * Runs a small set of sound slots that are filled by dragging and started or stopped by a button
 * in their row. The grid and the page work on one TSynhroSlots object: the grid draws it and turns
 * mouse and keys into selection, seeking and clearing, while the page fills slots, passes on
 * button clicks and advances playback from a timer. Init has to come before any click, because it
 * supplies the player the slots use. The timer runs between Run and Stop and moves the level meter
 * and the progress bar.
 */
#include "studio/panels/Fr_Synhro.h"

#include <algorithm>

#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/LedMetter.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioIndicators.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

namespace {

// Red is in the lowest byte, the reverse of the usual RRGGBB order: 0xFF8040 gives red 64, green
// 128, blue 255.
QColor ThemeQColor(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

// Keeps a reference to the slots, so their owner must outlive the grid.
TSynhroGrid::TSynhroGrid(TSynhroSlots& bites, QWidget* parent) : QWidget(parent), bites_(bites)
{
    setObjectName("SGPList");
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(RowHeight * SynhroSlotCount + 1);
    setMouseTracking(true);
}

int TSynhroGrid::RowAt(int y) const
{
    const int row = y / RowHeight;
    // The sign is tested on y and not on row, since integer division rounds toward zero and a
    // small negative y would pass as row 0.
    return y >= 0 && row < SynhroSlotCount ? row : -1;
}

// Turns a mouse x into a position on the playing slot's bar. With 200 pixels of inner width and a
// Length of 30, an offset of 100 gives 15. A mouse dragged past either end is held at 0 or Length,
// and the floor of 1 keeps a very narrow grid from dividing by zero.
double TSynhroGrid::PositionAt(int x) const
{
    const int inner = std::max(1, width() - ButtonWidth - 2);
    return std::clamp((x - ButtonWidth + 1) * bites_.Length / inner, 0.0, bites_.Length);
}

void TSynhroGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    for (int row = 0; row < SynhroSlotCount; ++row) {
        const QRect cell(0, row * RowHeight, width(), RowHeight - 1);
        const uint32_t base = ThemeColors[size_t(row == Selected ? tcBtnTop : tcBtnBot)];
        QLinearGradient gradient(0, cell.top(), 0, cell.bottom());
        gradient.setColorAt(0, ThemeQColor(base));
        gradient.setColorAt(1, ThemeQColor(base).darker(200));
        painter.fillRect(cell, gradient);
        const TMediaFileRec& slot = bites_.Slots[size_t(row)];
        // An empty path marks a free slot, which gets its background and nothing else.
        if (slot.Path.empty())
            continue;
        // The button: play, or stop on the playing slot.
        const QRect button(1, cell.top() + 1, ButtonWidth - 2, RowHeight - 3);
        painter.fillRect(button, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(button, Qt::AlignCenter, row == bites_.Playing ? "■" : "▶");
        const QString time = QString::fromStdString(bites_.TimeText(row));
        const int timeWidth = painter.fontMetrics().horizontalAdvance(time);
        const QString title = QString::fromStdString(
            std::string(slot.Title.empty() ? slot.Path.view() : slot.Title.view()));
        const QRect text(ButtonWidth + 2, cell.top() + 1, width() - ButtonWidth - timeWidth - 10,
                         14);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
        painter.drawText(QRect(width() - timeWidth - 3, cell.top() + 1, timeWidth, 14),
                         Qt::AlignRight, time);
        if (row != bites_.Playing)
            continue;
        const QRect bar(ButtonWidth + 1, cell.bottom() - 13, width() - ButtonWidth - 2, 12);
        painter.setPen(Qt::white);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        // The floor keeps the divisions below valid while the length is still zero.
        const double length = std::max(bites_.Length, 0.1);
        // The fill follows ShownPosition, which the mouse moves during a drag. A bar 202 pixels
        // wide has 200 inside its frame, so 15 of 30 fills 100 of them.
        const int played =
            int((bar.width() - 2) * std::clamp(bites_.ShownPosition / length, 0.0, 1.0));
        painter.fillRect(QRect(bar.left() + 1, bar.top() + 1, played, bar.height() - 2),
                         ThemeQColor(ThemeColors[14]));
        // During a drag the marker spans the gap between Position and the place under the mouse,
        // in either direction. The + 1 leaves a one-pixel line when the two meet.
        if (bites_.Dragging) {
            const int at = int((bar.width() - 2) * std::clamp(bites_.Position / length, 0.0, 1.0));
            const QRect marker(bar.left() + 1 + std::min(at, played), bar.top() + 3,
                               std::abs(played - at) + 1, bar.height() - 6);
            painter.fillRect(marker, ThemeQColor(ThemeColors[tcWng1On]));
        }
    }
}

void TSynhroGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int row = RowAt(at.y());
    if (row < 0)
        return;
    Selected = row;
    if (at.x() < ButtonWidth) {
        // The row is selected in any case, but the button of a free slot does nothing.
        if (!bites_.Slots[size_t(row)].Path.empty() && OnButton)
            OnButton(row);
    } else if (row == bites_.Playing && (row + 1) * RowHeight - at.y() <= 16) {
        // The 16 pixels above the row's lower edge take in the progress bar, whose top lies 15
        // above it. From here only the shown position moves; the seek waits for the release.
        bites_.Dragging = true;
        bites_.ShownPosition = PositionAt(at.x());
    }
    update();
}

void TSynhroGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so moves arrive with no button held as well and must not shift the
    // position.
    if (!bites_.Dragging)
        return;
    bites_.ShownPosition = PositionAt(int(event->position().x()));
    update();
}

void TSynhroGrid::mouseReleaseEvent(QMouseEvent*)
{
    // One seek for the whole drag, to the place last shown.
    if (bites_.Dragging)
        bites_.SeekShown();
    update();
}

void TSynhroGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        bites_.Clear(Selected);
        update();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The selection stops at the first and last slot and does not wrap round.
        Selected =
            std::clamp(Selected + (event->key() == Qt::Key_Up ? -1 : 1), 0, SynhroSlotCount - 1);
        update();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that the parent widget can
    // have them.
    QWidget::keyPressEvent(event);
}

void TSynhroGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsOwnPanelDrag(*event, {dsLibrary, dsGuide}))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSynhroGrid::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsOwnPanelDrag(*event, {dsLibrary, dsGuide}))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSynhroGrid::dropEvent(QDropEvent* event)
{
    if (!IsOwnPanelDrag(*event, {dsLibrary, dsGuide}))
        return;
    // Read before OnDrop is called, because DropOn sets StudioDragSource back to dsNone. The row
    // may be -1 here; DropOn turns that away.
    const int source = StudioDragSource;
    if (OnDrop)
        OnDrop(source, RowAt(int(event->position().y())));
    event->acceptProposedAction();
}

TF_Synhro::TF_Synhro(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Synhro");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout();
    ImgLed = new TLedMetter(this);
    ImgLed->setObjectName("ImgLed");
    ImgLed->setFixedHeight(14);
    SBClose = new QToolButton(this);
    SBClose->setObjectName("SBClose");
    SBClose->setText("✕");
    top->addWidget(ImgLed, 1);
    top->addWidget(SBClose);
    layout->addLayout(top);
    SGPList = new TSynhroGrid(Slots, this);
    layout->addWidget(SGPList);
    Timer = new QTimer(this);
    // In milliseconds, so the meter and the bar move up to 20 times a second.
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, &TF_Synhro::TimerTick);
    connect(SBClose, &QToolButton::clicked, this, [this] {
        if (OnClose)
            OnClose();
    });
    SGPList->OnDrop = [this](int source, int row) { DropOn(source, row); };
    SGPList->OnButton = [this](int row) {
        Slots.Click(row);
        SGPList->update();
    };
}

void TF_Synhro::Init()
{
    ImgLed->SetLevels(-90.3, -90.3);
    Slots.Playing = -1;
    Slots.OnListenPlayer = StudioSettings.Synhron_Card != 0;
    // The player is looked up at each call, not stored, so it follows OnListenPlayer. The slots
    // get a plain pointer, and StudioPlayers keeps the ownership.
    Slots.Player = [this] {
        return StudioPlayers[Slots.OnListenPlayer ? ListenPlayer : AirPlayer].get();
    };
    ApplyIndicators();
}

void TF_Synhro::Run()
{
    Timer->start();
}

// Playback is stopped before the timer, and the last repaint takes the bar and the stop sign off
// the row.
void TF_Synhro::Stop()
{
    if (Slots.Playing >= 0)
        Slots.StopPlaying();
    Timer->stop();
    SGPList->update();
}

void TF_Synhro::ApplyIndicators()
{
    ApplyIndicator(*ImgLed, imSynhro);
    // Set after the common indicator settings, so the meter lies flat whatever they chose.
    ImgLed->SetVertical(false);
}

void TF_Synhro::DropOn(int source, int row)
{
    // Cleared ahead of the checks, so the drag is over even when nothing gets filled.
    StudioDragSource = dsNone;
    if (row < 0 || !SourceBlock)
        return;
    // A slot holds one element, so just the first of the block is taken. With no block or an empty
    // one the slot keeps what it had.
    if (TAirBlockPtr block = SourceBlock(source); block && !block->Elements.empty())
        Slots.Fill(row, block->Elements.front());
    SGPList->update();
}

// With no slot playing it returns at once, so an idle page is not repainted. Otherwise the slots
// move on first, and the meter and grid then show the new state.
void TF_Synhro::TimerTick()
{
    if (Slots.Playing < 0)
        return;
    double left = -90.3, right = -90.3;
    Slots.Tick(left, right);
    ImgLed->SetLevels(right, left);
    SGPList->update();
}
