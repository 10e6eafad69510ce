#pragma once

// Window places are frame positions: the top-left corner of a top-level window with its
// title bar and border. They are read with WindowFramePosition and put back with
// PlaceWindowFrame, which also keeps the title bar on a screen so the window can be grabbed.

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

// The frame's top-left corner of a top-level window.
QPoint WindowFramePosition(const QWidget& window);

// Where a frame goes so that its title bar (the top `titleHeight` rows) lies on a screen:
// unchanged when at least a grip of it lies on one of `screens` (available areas);
// otherwise moved into the screen it overlaps most (the first when none) and, when it fits,
// wholly inside it.
QPoint KeepTitleBarOnScreen(const QRect& frame, const QList<QRect>& screens, int titleHeight);

// Puts the window's frame at `frame`, moved on screen when its title bar would be off every
// screen. Before the window is first shown its frame is not known and the window system may
// take the position as the client's; the place is then put right again once it is shown.
void PlaceWindowFrame(QWidget& window, QPoint frame);

// Centres the window's frame on the screen of its parent (the primary screen without one).
void CentreOnScreen(QWidget& window);
