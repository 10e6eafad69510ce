#include "platform/ui/WindowPlace.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {

// A window manager frames a window shown a moment ago, or much later on a busy machine; the
// window is looked at every 50 ms, for 5 s at most (a window it never frames, as a frameless
// one, is checked as it stands then). Until it is framed, a place asked for may still be taken
// for the client's own (Qt asks for a frame place only until the window's size changes), so
// one checked too early can end up with its title bar above the screen.
constexpr int FramePollMs = 50;
constexpr int FramePolls = 100;

// The frame asked for a window placed before the window manager framed it, and the client
// size it was given: the margins were only assumed then, so the place is asked again with the
// real ones once it is framed.
constexpr const char* WantedFrameProperty = "zmWantedFrame";
constexpr const char* PlacedSizeProperty = "zmPlacedSize";

QList<QRect> QtFreeAreas()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

// Once the window manager has framed a window, Qt knows its frame.
bool IsFramed(const QWidget& window)
{
    return window.testAttribute(Qt::WA_WState_Created) &&
           window.frameGeometry() != window.geometry();
}

QMargins MarginsSeen(const QWidget& window)
{
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// The margins of the last framed window stand for those of a window not framed yet; before
// any window was framed, a title bar of the style's height is assumed.
QMargins& LastMarginsSeen()
{
    static QMargins margins;
    return margins;
}

std::optional<QRect> QtFrame(const QWidget& window)
{
    if (!IsFramed(window))
        return std::nullopt;
    return window.frameGeometry();
}

QMargins QtFrameMargins(const QWidget& window)
{
    if (!window.isWindow() || (window.windowFlags() & Qt::FramelessWindowHint))
        return {};
    if (IsFramed(window))
        return LastMarginsSeen() = MarginsSeen(window);
    if (!LastMarginsSeen().isNull())
        return LastMarginsSeen();
    return {0,
            std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 1),
            0, 0};
}

// Windows whose place the rule looks after: the program's own top-level windows, not
// menus, tool tips or maximised and full-screen ones, whose place is the window manager's.
bool Watched(const QWidget& window)
{
    if (!window.isWindow())
        return false;
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::SplashScreen)
        return false;
    return !(window.windowState() &
             (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// Windows that come back where they were left: named ones of the program's own. Message
// boxes stay centred on their screen.
std::string PlaceKey(const QWidget& window)
{
    if (window.objectName().isEmpty() || qobject_cast<const QMessageBox*>(&window))
        return {};
    return std::string(window.metaObject()->className()) + "/" + window.objectName().toStdString();
}

}  // namespace

QRect FitFrameOnScreen(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame;
    // The screen the frame overlaps most; of screens it does not touch, the nearest.
    const QRect* best = &screens.front();
    long long bestArea = -1;
    int bestDistance = 0;
    const QPoint centre = frame.center();
    for (const QRect& screen : screens) {
        const QRect overlap = screen.intersected(frame);
        const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
        const int distance = std::max({screen.left() - centre.x(), 0, centre.x() - screen.right()}) +
                             std::max({screen.top() - centre.y(), 0, centre.y() - screen.bottom()});
        if (area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance)) {
            bestArea = area;
            bestDistance = distance;
            best = &screen;
        }
    }
    const QRect& screen = *best;
    const int width = std::min(frame.width(), screen.width());
    const int height = std::min(frame.height(), screen.height());
    const int x = std::clamp(frame.left(), screen.left(), screen.right() + 1 - width);
    const int y = std::clamp(frame.top(), screen.top(), screen.bottom() + 1 - height);
    return {x, y, width, height};
}

QRect FrameOfClient(const QRect& client, const QMargins& margins)
{
    return client.marginsAdded(margins);
}

QRect ClientOfFrame(const QRect& frame, const QMargins& margins)
{
    return frame.marginsRemoved(margins);
}

TWindowRequest RequestForFrame(const QRect& wanted, const QSize& minimumClient,
                               const QMargins& margins, const QList<QRect>& screens)
{
    // A stored size below the window's minimum grows to it first; then the whole frame is
    // fitted, and the minimum gives way where the screen is smaller than it.
    const QSize frameMargins(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize client =
        (wanted.size() - frameMargins).expandedTo(minimumClient).expandedTo(QSize(1, 1));
    const QRect fitted = FitFrameOnScreen(QRect(wanted.topLeft(), client + frameMargins), screens);
    TWindowRequest request;
    request.Client = ClientOfFrame(fitted, margins);
    request.Client.setSize(request.Client.size().expandedTo(QSize(1, 1)));
    request.Minimum = minimumClient.boundedTo(request.Client.size());
    return request;
}

TWindowSystem& WindowSystem()
{
    static TWindowSystem system{QtFreeAreas, QtFrameMargins, QtFrame};
    return system;
}

QRect WindowFrameRect(const QWidget& window)
{
    if (const std::optional<QRect> frame = WindowSystem().Frame(window))
        return *frame;
    // Not framed yet: a window's position is its frame's (as Qt moves top-level windows).
    const QMargins margins = WindowSystem().FrameMargins(window);
    return {window.pos(), window.size() + QSize(margins.left() + margins.right(),
                                                margins.top() + margins.bottom())};
}

QPoint WindowFramePosition(const QWidget& window)
{
    return WindowFrameRect(window).topLeft();
}

void PlaceWindow(QWidget& window, const QRect& frame)
{
    const TWindowRequest request =
        RequestForFrame(frame, window.minimumSize(), WindowSystem().FrameMargins(window),
                        WindowSystem().FreeAreas());
    if (request.Minimum != window.minimumSize())
        window.setMinimumSize(request.Minimum);
    window.resize(request.Client.size().boundedTo(window.maximumSize()));
    // Qt places a top-level window by its frame, before it is framed too: the window manager
    // is asked to put the frame's corner there.
    const QMargins margins = WindowSystem().FrameMargins(window);
    window.move(FrameOfClient(request.Client, margins).topLeft());
    if (!WindowSystem().Frame(window)) {
        window.setProperty(WantedFrameProperty, frame);
        window.setProperty(PlacedSizeProperty, window.size());
    }
}

void FitWindowSize(QWidget& window)
{
    const QList<QRect> areas = WindowSystem().FreeAreas();
    const QRect frame = WindowFrameRect(window);
    const QRect fitted = FitFrameOnScreen(frame, areas);
    if (fitted.size() == frame.size())
        return;
    // Only the size is taken from the request: no place is asked for.
    const TWindowRequest request =
        RequestForFrame(QRect(fitted.topLeft(), frame.size()), window.minimumSize(),
                        WindowSystem().FrameMargins(window), areas);
    if (request.Minimum != window.minimumSize())
        window.setMinimumSize(request.Minimum);
    window.resize(request.Client.size().boundedTo(window.maximumSize()));
}

void PlaceWindowFrame(QWidget& window, QPoint position)
{
    PlaceWindow(window, QRect(position, WindowFrameRect(window).size()));
}

void CentreOnScreen(QWidget& window)
{
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.adjustSize();
    const QRect area = screen->availableGeometry();
    const QSize size = WindowFrameRect(window).size();
    PlaceWindowFrame(window, area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// ---------------------------------------------------------------------------------------

TWindowPlaces::TWindowPlaces(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TWindowPlaces::~TWindowPlaces()
{
    qApp->removeEventFilter(this);
}

std::optional<QRect> TWindowPlaces::LeftAt(const QWidget& window) const
{
    const auto found = leftAt_.find(PlaceKey(window));
    if (found == leftAt_.end())
        return std::nullopt;
    return found->second;
}

bool TWindowPlaces::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
        !event->spontaneous()) {
        auto& window = static_cast<QWidget&>(*watched);
        if (Watched(window)) {
            if (type == QEvent::Show) {
                Shown(window);
            } else if (const std::string key = PlaceKey(window); !key.empty()) {
                leftAt_[key] = WindowFrameRect(window);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TWindowPlaces::Shown(QWidget& window)
{
    const std::optional<QRect> left = LeftAt(window);
    if (left && !window.testAttribute(Qt::WA_Moved)) {
        // A window of a kind closed before comes back where it was left.
        const bool resizable = window.minimumSize() != window.maximumSize();
        PlaceWindow(window,
                    resizable ? *left : QRect(left->topLeft(), WindowFrameRect(window).size()));
    } else if (window.testAttribute(Qt::WA_Moved)) {
        const QRect frame = WindowFrameRect(window);
        if (FitFrameOnScreen(frame, WindowSystem().FreeAreas()) != frame)
            PlaceWindow(window, frame);
    } else {
        // The window manager places it; only its size must fit the screen.
        FitWindowSize(window);
    }
    CheckWhenFramed(window, FramePolls);
}

void TWindowPlaces::CheckWhenFramed(QWidget& window, int checksLeft)
{
    QTimer::singleShot(FramePollMs, this, [this, window = QPointer<QWidget>(&window), checksLeft] {
        if (!window || !window->isVisible() || !Watched(*window))
            return;
        if (WindowSystem().Frame(*window) || checksLeft <= 1)
            Framed(*window);
        else
            CheckWhenFramed(*window, checksLeft - 1);
    });
}

void TWindowPlaces::Framed(QWidget& window)
{
    const QVariant wanted = window.property(WantedFrameProperty);
    if (wanted.isValid() && WindowSystem().Frame(window)) {
        // Placed with assumed margins: the frame asked for is asked again with the real ones,
        // so a place stored from the frame comes back the same at every start. A window the
        // program has resized since keeps its size and gets the place alone.
        const bool sizeKept = window.property(PlacedSizeProperty).toSize() == window.size();
        window.setProperty(WantedFrameProperty, QVariant());
        window.setProperty(PlacedSizeProperty, QVariant());
        if (sizeKept)
            PlaceWindow(window, wanted.toRect());
        else
            PlaceWindowFrame(window, wanted.toRect().topLeft());
        // The frame it gets is checked too: a window manager that took this ask for the
        // client's place as well would leave the title bar above the screen.
        CheckWhenFramed(window, FramePolls);
        return;
    }
    // Framed now: its real frame is checked, wherever the window manager put it.
    const QRect frame = WindowFrameRect(window);
    const QRect fitted = FitFrameOnScreen(frame, WindowSystem().FreeAreas());
    if (fitted != frame)
        PlaceWindow(window, fitted);
}
