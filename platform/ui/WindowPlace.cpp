#include "platform/ui/WindowPlace.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

// The part of a title bar that must stay on a screen for the window to be grabbed.
constexpr int MinimumGrip = 40;
// How long after the first show the window manager has framed the window.
constexpr int FramedAfterMs = 100;

QList<QRect> AvailableScreens()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

int TitleHeight(const QWidget& window)
{
    const int strut = window.geometry().top() - window.frameGeometry().top();
    if (strut > 0)
        return strut;
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 1);
}

// The frame a window would have at `position`: its size with the frame once it is known,
// else the client size with an estimated title bar on top.
QRect FrameAt(const QWidget& window, QPoint position)
{
    QSize size = window.frameGeometry().size();
    if (size == window.size())
        size.rheight() += TitleHeight(window);
    return QRect(position, size);
}

// Puts the frame right once the shown window has been framed.
class FrameFixer : public QObject {
public:
    static constexpr const char* Name = "FrameFixer";

    FrameFixer(QWidget& window, QPoint frame) : QObject(&window), window_(&window), frame_(frame)
    {
        setObjectName(Name);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            const QPoint shownAt = window_->pos();
            // A window moved meanwhile (by the user or the program) keeps its new place.
            QTimer::singleShot(FramedAfterMs, this, [this, shownAt] {
                if (window_ && window_->pos() == shownAt &&
                    WindowFramePosition(*window_) != frame_)
                    window_->move(frame_);
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint frame_;
};

} // namespace

QPoint WindowFramePosition(const QWidget& window)
{
    return window.frameGeometry().topLeft();
}

QPoint KeepTitleBarOnScreen(const QRect& frame, const QList<QRect>& screens, int titleHeight)
{
    if (screens.isEmpty())
        return frame.topLeft();
    const QRect title(frame.left(), frame.top(), frame.width(), std::max(titleHeight, 1));
    const int grip = std::min(MinimumGrip, frame.width());
    // The screen the frame overlaps most; of screens it does not touch, the nearest.
    const QRect* best = &screens.front();
    int bestArea = -1;
    int bestDistance = 0;
    const QPoint centre = frame.center();
    for (const QRect& screen : screens) {
        const QRect onScreen = screen.intersected(title);
        if (onScreen.width() >= grip && onScreen.height() == title.height())
            return frame.topLeft();
        const QRect overlap = screen.intersected(frame);
        const int area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        const int distance = std::max({screen.left() - centre.x(), 0, centre.x() - screen.right()}) +
                             std::max({screen.top() - centre.y(), 0, centre.y() - screen.bottom()});
        if (area > bestArea || (area == bestArea && distance < bestDistance)) {
            bestArea = area;
            bestDistance = distance;
            best = &screen;
        }
    }
    const QRect& screen = *best;
    const int x = std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height()));
    return {x, y};
}

void PlaceWindowFrame(QWidget& window, QPoint frame)
{
    const QPoint place = KeepTitleBarOnScreen(FrameAt(window, frame), AvailableScreens(), TitleHeight(window));
    window.move(place);
    // Only the latest place is put right.
    for (QObject* older : window.findChildren<QObject*>(FrameFixer::Name, Qt::FindDirectChildrenOnly))
        delete older;
    if (!window.isVisible())
        new FrameFixer(window, place);
}

void CentreOnScreen(QWidget& window)
{
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.adjustSize();
    const QRect area = screen->availableGeometry();
    const QRect frame = FrameAt(window, {});
    PlaceWindowFrame(window, area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
