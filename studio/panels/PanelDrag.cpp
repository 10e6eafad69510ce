/*
 * Runs a panel's drag from the mouse press to the drop. TPanelDragSource filters the events of a
 * list's viewport and, once the mouse has moved far enough, calls StartPanelDrag, which puts the
 * source code into the global StudioDragSource and blocks until the drag ends. Drop targets test
 * that code through IsOwnPanelDrag, so it has to stay set for the whole drag.
 */
#include "studio/panels/PanelDrag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "studio/onair/HourPlaylistView.h"

void StartPanelDrag(QWidget* from, int source)
{
    StudioDragSource = source;
    auto* drag = new QDrag(from);
    auto* mime = new QMimeData();
    mime->setData(PanelDragFormat, QByteArray::number(source));
    drag->setMimeData(mime);
    // Drag and drop events are delivered while exec runs, so the code must be set before it. The
    // targets change it meanwhile, hence the comparison afterwards: a code another handler has put
    // there is left alone.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    if (StudioDragSource == source)
        StudioDragSource = dsNone;
}

bool IsOwnPanelDrag(const QDropEvent& event, std::initializer_list<int> accepted)
{
    // A drag of another program has no source object inside this one.
    if (!event.source() || !event.mimeData() || !event.mimeData()->hasFormat(PanelDragFormat))
        return false;
    for (int code : accepted)
        if (code == StudioDragSource)
            return true;
    return false;
}

bool HandleDragOverItsSource(QEvent* event, int source)
{
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (IsOwnPanelDrag(*drag, {source}))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Handled even when refused, so the view's own drag handling never sees the event.
            return true;
        }
        case QEvent::Drop:
            // Let go over its own list: the drag ends without a drop.
            StudioDragSource = dsNone;
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        default:
            return false;
    }
}

TPanelDragSource::TPanelDragSource(QAbstractItemView& view, int source)
    : QObject(&view), view_(view), viewport_(view.viewport()), source_(source)
{
    // An item view receives its mouse and drag events on the viewport, so a filter on the view
    // itself would miss them.
    view.viewport()->installEventFilter(this);
    view.viewport()->setAcceptDrops(true);
}

bool TPanelDragSource::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the kept pointer: the viewport still sends events while the view is being
    // destroyed, when the view may no longer be asked for it.
    if (watched != viewport_)
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view_.indexAt(mouse->position().toPoint());
            // A press on the empty part of the list is swallowed, which keeps the current row
            // selected.
            if (!index.isValid())
                return true;
            view_.setCurrentIndex(index);
            if (mouse->button() == Qt::RightButton) {
                if (OnRightPress)
                    OnRightPress(index.row());
                return true;
            }
            pressed_ = index.row();
            pressPoint_ = mouse->position().toPoint();
            if (OnLeftPress)
                OnLeftPress(index.row());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The distance is the sum of both axes: with a drag distance of 10, a move of 6 right
            // and 4 down starts the drag.
            if (pressed_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // Cleared first, because the release that ends a drag may not arrive here, and a
                // row still marked as pressed would start a second drag on the next move.
                pressed_ = -1;
                StartPanelDrag(&view_, source_);
            }
            return pressed_ >= 0 || (mouse->buttons() & Qt::LeftButton);
        }
        case QEvent::MouseButtonRelease:
            pressed_ = -1;
            return true;
        case QEvent::MouseButtonDblClick: {
            const QModelIndex index =
                view_.indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid() && OnDoubleClick)
                OnDoubleClick(index.row());
            return true;
        }
        default:
            return HandleDragOverItsSource(event, source_);
    }
}
