#pragma once

// The one drag protocol of the presenter panels: a drag carries the studio's drag-source code
// (StudioDragSource) for its whole life and the block format of the hour playlist; a drop
// counts only when it comes from a drag of this program that is still under way, so text or
// files dragged in from other programs are never taken for a panel's element.

#include <functional>
#include <initializer_list>

#include <QObject>
#include <QPoint>

class QAbstractItemView;
class QDropEvent;
class QEvent;
class QDragMoveEvent;
class QWidget;

inline constexpr const char* PanelDragFormat = "application/x-zmstudio-block";

// Starts a drag from the widget with the source code and waits until it ends; the code is
// cleared afterwards unless the drop target cleared or changed it already.
void StartPanelDrag(QWidget* from, int source);

// True when the event is this program's own panel drag and its code is one of `accepted`.
bool IsOwnPanelDrag(const QDropEvent& event, std::initializer_list<int> accepted);

// Handles a drag event over the widget that started the drag of `source`: accepted while this
// program's own drag of that source runs, and let go there the drag ends without a drop. False
// for every other event kind.
bool HandleDragOverItsSource(QEvent* event, int source);

// Makes a list view a drag source of the protocol: a left press selects the row under the
// mouse, moving past the drag distance starts the drag; a right press selects and reports
// the row. The view accepts a drag over itself only while its own drag runs, and a drop
// there ends it.
class TPanelDragSource : public QObject {
    Q_OBJECT
public:
    TPanelDragSource(QAbstractItemView& view, int source);

    std::function<void(int row)> OnLeftPress;
    std::function<void(int row)> OnRightPress;
    std::function<void(int row)> OnDoubleClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView& view_;
    QObject* viewport_;
    int source_;
    int pressed_ = -1;
    QPoint pressPoint_;
};
