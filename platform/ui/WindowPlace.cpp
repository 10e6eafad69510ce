#include "platform/ui/WindowPlace.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <QtGui/qguiapplication_platform.h>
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

// A title bar can be grabbed where a piece of it this wide, and of its whole height, lies on one
// screen's free area: wide enough for some of the caption beside the window manager's buttons at
// either end. A narrower title bar must lie there whole.
constexpr int GrabbableTitleBarWidth = 100;

bool TitleBarGrabbable(const QRect& frame, const QMargins& margins, const QList<QRect>& screens)
{
    const QRect titleBar(frame.left(), frame.top(), frame.width(), margins.top());
    if (titleBar.isEmpty())
        return false;
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect shown = screen.intersected(titleBar);
        return shown.height() == titleBar.height() &&
               shown.width() >= std::min(GrabbableTitleBarWidth, titleBar.width());
    });
}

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

// The window as the X server has it now: the client's rectangle on the screen and the margins
// the window manager published around it, none until it has framed the window. Qt's own copies
// lag behind: it reports a place it asked for as the window's until an answer tells otherwise,
// and it may have read the margins before the window manager published them. Not on X: none.
struct TServerWindow {
    QRect Client;
    std::optional<QMargins> Margins;
};

template <typename Reply>
using TReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
TReply<Reply> Owned(Reply* reply)
{
    return TReply<Reply>(reply, &std::free);
}

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection)
{
    static xcb_connection_t* askedOf = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (askedOf != connection) {
        constexpr std::string_view name = "_NET_FRAME_EXTENTS";
        const auto reply = Owned(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr));
        atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        askedOf = connection;
    }
    return atom;
}

xcb_connection_t* XConnection()
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X server counts device pixels; the widgets count Qt's, scaled by this ratio.
qreal DeviceRatio(const QWidget& window)
{
    return window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1.0;
}

std::optional<TServerWindow> ServerWindow(const QWidget& window)
{
    xcb_connection_t* connection = XConnection();
    const QWindow* handle = window.windowHandle();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created) || !handle || !handle->handle())
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    const xcb_atom_t extentsAtom = FrameExtentsAtom(connection);
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, id);
    const xcb_get_property_cookie_t extentsAsked =
        xcb_get_property(connection, 0, id, extentsAtom, XCB_ATOM_CARDINAL, 0, 4);
    const auto geometry = Owned(xcb_get_geometry_reply(connection, geometryAsked, nullptr));
    const auto extents = Owned(xcb_get_property_reply(connection, extentsAsked, nullptr));
    if (!geometry)
        return std::nullopt;
    const auto onRoot = Owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!onRoot)
        return std::nullopt;
    const auto scaled = [ratio = DeviceRatio(window)](int pixels) {
        return qRound(pixels / ratio);
    };
    TServerWindow seen;
    seen.Client = QRect(scaled(onRoot->dst_x), scaled(onRoot->dst_y), scaled(geometry->width),
                        scaled(geometry->height));
    if (extentsAtom != XCB_ATOM_NONE && extents && extents->type == XCB_ATOM_CARDINAL &&
        extents->format == 32 && xcb_get_property_value_length(extents.get()) == 16) {
        const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
        // Left, right, top, bottom.
        seen.Margins =
            QMargins(scaled(static_cast<int>(sides[0])), scaled(static_cast<int>(sides[2])),
                     scaled(static_cast<int>(sides[1])), scaled(static_cast<int>(sides[3])));
    }
    return seen;
}

// Asks the X window manager for the client place Qt was just asked for, where the server has the
// window elsewhere. Qt sends no request for a place it believes the window has already, and its
// belief can be wrong: a window manager may answer a resize by moving the window without
// telling it where, as openbox does by the border's width for a window whose place is its
// client's. The request is the one Qt sends itself. Not on X, or not framed yet: nothing.
void AskServerForClient(const QWidget& window, const QRect& client)
{
    const std::optional<TServerWindow> seen = ServerWindow(window);
    if (!seen || !seen->Margins || seen->Client == client)
        return;
    const auto device = [ratio = DeviceRatio(window)](int pixels) {
        return static_cast<int32_t>(qRound(pixels * ratio));
    };
    xcb_connection_t* connection = XConnection();
    const uint32_t values[] = {static_cast<uint32_t>(device(client.x())),
                               static_cast<uint32_t>(device(client.y())),
                               static_cast<uint32_t>(std::max(device(client.width()), 1)),
                               static_cast<uint32_t>(std::max(device(client.height()), 1))};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window.windowHandle()->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
}

// The margins the window manager put around the window: on X as it published them; elsewhere
// as Qt's window learnt them. None while it is not framed: a window not yet reparented into a
// frame shows neither a border at its left nor a title bar.
std::optional<QMargins> FramedMargins(const QWidget& window)
{
    if (XConnection()) {
        const std::optional<TServerWindow> seen = ServerWindow(window);
        return seen ? seen->Margins : std::nullopt;
    }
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

std::optional<QRect> PlatformFrame(const QWidget& window)
{
    if (XConnection()) {
        const std::optional<TServerWindow> seen = ServerWindow(window);
        if (!seen || !seen->Margins)
            return std::nullopt;
        return seen->Client.marginsAdded(*seen->Margins);
    }
    const std::optional<QMargins> margins = FramedMargins(window);
    if (!margins)
        return std::nullopt;
    return window.windowHandle()->geometry().marginsAdded(*margins);
}

QMargins PlatformFrameMargins(const QWidget& window)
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
    settled_ = false;
}

void TFrameKeeper::Seen(const std::optional<QRect>& frame, const QList<QRect>& screens)
{
    // Only a frame left where the last ask found it shows a window manager that does not move
    // the window when asked. Any other frame answers something: the ask, or a move or resize
    // the program asked for before it, which a busy window manager answers late with the place
    // the program had then.
    if (frame && (FitFrameOnScreen(*frame, screens) == *frame || frame != askedFrom_))
        unansweredAsks_ = 0;
}

void TFrameKeeper::ProgramChanged()
{
    unansweredAsks_ = 0;
    settled_ = false;
}

std::optional<QRect> TFrameKeeper::Answered(const std::optional<QRect>& frame, QSize client,
                                            const QMargins& margins, const QList<QRect>& screens)
{
    if (!frame || (settled_ && TitleBarGrabbable(*frame, margins, screens)))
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
    if (fitted == *frame) {
        // An answer with another size is one to an earlier resize: the latest is still to come.
        if (frame->size() == FrameOfClient(QRect(QPoint(), client), margins).size()) {
            settled_ = true;
            unansweredAsks_ = 0;
        }
        return std::nullopt;
    }
    // Only an answer tells that a move asked was made: the frame as it stands may be the one
    // asked for last, which Qt reports until the window manager answers.
    if (unansweredAsks_ >= MaxUnansweredAsks)
        return std::nullopt;
    ++unansweredAsks_;
    askedFrom_ = *frame;
    settled_ = false;
    return fitted;
}

TWindowSystem& WindowSystem()
{
    static TWindowSystem system{QtFreeAreas, PlatformFrameMargins, PlatformFrame};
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
    AskServerForClient(window, window.geometry());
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
    // An X window manager answers with events Qt does not always pass on: it publishes the frame
    // it put around a window as a property, and a move that leaves the client where Qt believes
    // it is (the place Qt asked for) changes no widget. Every such answer is looked at, once Qt
    // has taken it in. Other properties are no answer: Qt changes some itself when it asks for a
    // place.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t answered = XCB_WINDOW_NONE;
    switch (event->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY:
            answered = static_cast<const xcb_configure_notify_event_t*>(message)->window;
            break;
        case XCB_REPARENT_NOTIFY:
            answered = static_cast<const xcb_reparent_notify_event_t*>(message)->window;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            if (xcb_connection_t* connection = XConnection();
                connection && change->atom == FrameExtentsAtom(connection))
                answered = change->window;
            break;
        }
        default:
            break;
    }
    if (answered == XCB_WINDOW_NONE)
        return false;
    if (QWidget* window = QWidget::find(answered);
        window && window->isVisible() && Watched(*window))
        Answer(*window);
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
    Changed(window);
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
        keeper.Answered(WindowSystem().Frame(window), window.size(),
                        WindowSystem().FrameMargins(window), WindowSystem().FreeAreas());
    SetKeeper(window, keeper);
    if (ask) {
        const QScopedValueRollback<bool> asking(asking_, true);
        PlaceWindow(window, *ask);
    }
}
