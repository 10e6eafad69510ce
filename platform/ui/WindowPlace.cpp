#include "platform/ui/WindowPlace.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

Q_DECLARE_METATYPE(TFrameKeeper)

namespace {

// A window manager that leaves a frame off the screen after this many asks in a row keeps it
// there; asking it again would only repeat the exchange.
constexpr int MaxUnansweredAsks = 3;

// What the window's keeper knows, kept with the window so that it goes with it.
constexpr const char* KeeperProperty = "zmFrameKeeper";

TFrameKeeper KeeperOf(const QWidget& window)
{
    return window.property(KeeperProperty).value<TFrameKeeper>();
}

void SetKeeper(QWidget& window, const TFrameKeeper& keeper)
{
    if (!(KeeperOf(window) == keeper))
        window.setProperty(KeeperProperty, QVariant::fromValue(keeper));
}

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

// The margins the window manager put around the window, asked of Qt's window, which learns
// them when the window manager publishes them (the widget's own copy is only renewed at its
// next move or resize). None while it is not framed: a window not yet reparented into a frame
// shows neither a border at its left nor a title bar.
std::optional<QMargins> FramedMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!window.testAttribute(Qt::WA_WState_Created) || !handle || !handle->handle())
        return std::nullopt;
    const QMargins margins = handle->frameMargins();
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0 ||
        (margins.left() == 0 && margins.top() == 0))
        return std::nullopt;
    return margins;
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
    const std::optional<QMargins> margins = FramedMargins(window);
    if (!margins)
        return std::nullopt;
    return window.windowHandle()->geometry().marginsAdded(*margins);
}

QMargins QtFrameMargins(const QWidget& window)
{
    if (!window.isWindow() || (window.windowFlags() & Qt::FramelessWindowHint))
        return {};
    if (const std::optional<QMargins> margins = FramedMargins(window))
        return LastMarginsSeen() = *margins;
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

void TFrameKeeper::AskedUnframed(const QRect& frame, QSize client)
{
    wanted_ = frame;
    wantedClient_ = client;
}

void TFrameKeeper::Seen(const std::optional<QRect>& frame, const QList<QRect>& screens)
{
    if (frame && FitFrameOnScreen(*frame, screens) == *frame)
        unansweredAsks_ = 0;
}

void TFrameKeeper::ProgramChanged()
{
    unansweredAsks_ = 0;
}

std::optional<QRect> TFrameKeeper::Answered(const std::optional<QRect>& frame, QSize client,
                                            const QList<QRect>& screens)
{
    if (!frame)
        return std::nullopt;
    QRect ask = *frame;
    if (wanted_) {
        // Asked with assumed margins: the frame asked for is asked again with the real ones,
        // so a place stored from the frame comes back the same at every start. A window the
        // program has resized since keeps its size and gets the place alone.
        ask = client == wantedClient_ ? *wanted_ : QRect(wanted_->topLeft(), frame->size());
        wanted_.reset();
    }
    const QRect fitted = FitFrameOnScreen(ask, screens);
    // Only an answer tells that a move asked was made: the frame as it stands may be the one
    // asked for last, which Qt reports until the window manager answers.
    if (fitted == *frame || unansweredAsks_ >= MaxUnansweredAsks)
        return std::nullopt;
    ++unansweredAsks_;
    return fitted;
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
    // Not framed yet: the client with the margins it is expected to get.
    return FrameOfClient(window.geometry(), WindowSystem().FrameMargins(window));
}

QPoint WindowFramePosition(const QWidget& window)
{
    return WindowFrameRect(window).topLeft();
}

void PlaceWindow(QWidget& window, const QRect& frame)
{
    const QMargins margins = WindowSystem().FrameMargins(window);
    const TWindowRequest request =
        RequestForFrame(frame, window.minimumSize(), margins, WindowSystem().FreeAreas());
    if (request.Minimum != window.minimumSize())
        window.setMinimumSize(request.Minimum);
    // The client's own place is asked for, never the frame's: Qt asks the window manager for a
    // frame place only until the window's size next changes, and then for the same point as
    // the client's, so a window resized before it was framed would end up with its title bar
    // above the asked place.
    window.setGeometry(request.Client);
    if (!WindowSystem().Frame(window)) {
        TFrameKeeper keeper = KeeperOf(window);
        keeper.AskedUnframed(frame, window.size());
        SetKeeper(window, keeper);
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
    qApp->installNativeEventFilter(this);
}

TWindowPlaces::~TWindowPlaces()
{
    qApp->removeNativeEventFilter(this);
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
    if (watched->isWidgetType()) {
        auto& window = static_cast<QWidget&>(*watched);
        if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous() &&
            Watched(window)) {
            if (type == QEvent::Show) {
                Shown(window);
            } else if (const std::string key = PlaceKey(window); !key.empty()) {
                leftAt_[key] = WindowFrameRect(window);
            }
        } else if ((type == QEvent::Move || type == QEvent::Resize) && window.isVisible() &&
                   Watched(window)) {
            // The window manager has moved or resized the window, or the program has: Qt tells
            // no answer that gives the window the place it already believes it has, so one to a
            // resize made with a stale place would go unseen.
            if (event->spontaneous())
                Answer(window);
            else if (!asking_)
                Changed(window);
        }
    } else if (type == QEvent::Expose && watched->isWindowType()) {
        // The window manager shows a window once it has framed it.
        const auto* handle = static_cast<const QWindow*>(watched);
        if (handle->handle() && handle->isVisible()) {
            if (QWidget* window = QWidget::find(handle->winId());
                window && window->isVisible() && Watched(*window))
                Answer(*window);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TWindowPlaces::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // An X window manager publishes the frame it put around a window as a property of the
    // window. Qt reads the margins from it but tells the window nothing, and a window framed
    // where the program asked for it is not moved either: the window is looked at once Qt has
    // taken the property in. A property's change is no answer to a move (Qt changes some
    // itself when it asks for one).
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (QWidget* window = QWidget::find(change->window);
        window && window->isVisible() && Watched(*window))
        CheckSoon(*window);
    return false;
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
    CheckSoon(window);
}

void TWindowPlaces::Answer(QWidget& window)
{
    TFrameKeeper keeper = KeeperOf(window);
    keeper.Seen(WindowSystem().Frame(window), WindowSystem().FreeAreas());
    SetKeeper(window, keeper);
    CheckSoon(window);
}

void TWindowPlaces::Changed(QWidget& window)
{
    TFrameKeeper keeper = KeeperOf(window);
    keeper.ProgramChanged();
    SetKeeper(window, keeper);
    CheckSoon(window);
}

void TWindowPlaces::CheckSoon(QWidget& window)
{
    if (!checkPending_.insert(&window).second)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, raw = &window, window = QPointer<QWidget>(&window)] {
            checkPending_.erase(raw);
            if (window)
                Check(*window);
        },
        Qt::QueuedConnection);
}

void TWindowPlaces::Check(QWidget& window)
{
    if (!window.isVisible() || !Watched(window))
        return;
    TFrameKeeper keeper = KeeperOf(window);
    const std::optional<QRect> ask =
        keeper.Answered(WindowSystem().Frame(window), window.size(), WindowSystem().FreeAreas());
    SetKeeper(window, keeper);
    if (ask) {
        const QScopedValueRollback<bool> asking(asking_, true);
        PlaceWindow(window, *ask);
    }
}
