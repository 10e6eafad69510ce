/*
 * Carries a drag from a source list to a drop target as a bare number and turns grid mouse events
 * into such drags. A press in TGridDrag::Event arms TDragArm, a far enough move runs
 * StartSourceDrag, and a target's drag and drop events read the number back through DragSourceOf.
 * The global DragSourceKind ties the two ends together: a number counts only while it equals the
 * drag being run.
 */
#include "office/library/DragSource.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include "platform/ui/Grids.h"

int DragSourceKind = 0;

std::unique_ptr<QMimeData> DragSourceData(int code)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(kDragSourceMimeType, QByteArray::number(code));
    return data;
}

int DragSourceOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(kDragSourceMimeType))
        return 0;
    bool ok = false;
    const int code = data->data(kDragSourceMimeType).trimmed().toInt(&ok);
    // Only a drag this program runs counts: the drop takes the source list's selection here,
    // which another program's data naming a source must not reach.
    return ok && code > 0 && code == DragSourceKind ? code : 0;
}

Qt::DropAction StartSourceDrag(QWidget* source, int code, Qt::DropActions actions)
{
    // Qt deletes the QDrag itself, and setMimeData takes over the data, hence the release.
    auto* drag = new QDrag(source);
    drag->setMimeData(DragSourceData(code).release());
    // Set before exec, because targets are asked during it, and cleared once it returns, so later
    // data with the same code reads as 0.
    DragSourceKind = code;
    const Qt::DropAction done = drag->exec(actions);
    DragSourceKind = 0;
    return done;
}

void AnswerDrag(QDragMoveEvent& drag, bool accepted)
{
    if (accepted)
        drag.acceptProposedAction();
    else
        drag.ignore();
}

void TDragArm::Arm(const QPoint& at)
{
    at_ = at;
    armed_ = true;
}

bool TDragArm::Reached(const QMouseEvent& move)
{
    if (!armed_ || !(move.buttons() & Qt::LeftButton) ||
        (move.position().toPoint() - at_).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Released at once, so one press starts at most one drag.
    armed_ = false;
    return true;
}

int TGridDrag::DropIndex(const QPoint& at) const
{
    int col = -1, row = -1;
    Grid->MouseToCell(at.x(), at.y(), col, row);
    const int count = Count();
    // No cell was hit, yet the point is within the grid's width and below the header: the empty
    // space under the rows, which means append.
    if (row < 0 && at.x() >= 0 && at.x() < Grid->ClientWidth() && at.y() >= Grid->RowHeights(0))
        return count;
    if (row < 1)
        return -1;
    // Row 3 of 5 items gives index 2; a row past the items, such as row 1 of an empty list, gives
    // the end.
    return std::clamp(row - 1, 0, count);
}

bool TGridDrag::Event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        arm_.Disarm();
        int col = -1, row = -1;
        const QPoint at = mouse->position().toPoint();
        Grid->MouseToCell(at.x(), at.y(), col, row);
        // The header and rows past the items are left to the grid's own handling.
        if (row < 1 || row > Count())
            return false;
        Grid->setFocus(Qt::MouseFocusReason);
        if (Press(row - 1, mouse->button(), mouse->modifiers()) && mouse->button() == Qt::LeftButton) {
            MoveFlag = (mouse->modifiers() & Qt::ControlModifier) != 0;
            DragStart = row - 1;
            arm_.Arm(at);
        }
        return true;
    }
    case QEvent::MouseMove:
        if (arm_.Reached(*static_cast<QMouseEvent*>(event))) {
            StartSourceDrag(Grid, SourceCode, Qt::MoveAction | Qt::CopyAction);
            return true;
        }
        // Small moves of an armed press are used up here, so the grid does not act on them;
        // unarmed ones pass through.
        return arm_.Armed();
    case QEvent::MouseButtonRelease:
        arm_.Disarm();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Entering decides for the whole grid (one refused stops the moves that follow); each
        // move then tells whether the pointer is over a place to drop.
        auto& drag = *static_cast<QDragMoveEvent*>(event);
        AnswerDrag(drag, Accepts(DragSourceOf(drag.mimeData())) &&
                             (event->type() == QEvent::DragEnter || DropIndex(drag.position().toPoint()) >= 0));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const int code = DragSourceOf(drop->mimeData());
        const int index = DropIndex(drop->position().toPoint());
        if (!Accepts(code) || index < 0)
            return false;
        drop->acceptProposedAction();
        Drop(code, index);
        // Cleared after the handler, which can still see the running drag's code.
        DragSourceKind = 0;
        return true;
    }
    default: return false;
    }
}
