#pragma once

// One rule for the places of top-level windows. A place is the window's frame: its rectangle
// with the title bar and border the window manager puts around the client area. Places are
// read as frames and put back as frames, so that a window does not creep by its title bar
// from one run to the next. Every place the program gives a window (shown, put back, asked,
// resized) lies wholly on a screen's free area (the screen without panels), never wider or
// taller than it. A window the user moves stays where the user put it, also partly off the
// screen, as long as its title bar can still be grabbed; a window the user closes comes back
// where it was left when it is shown again, wholly on the screen.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// --- The rule itself, on plain rectangles ------------------------------------------------

// The frame moved, and shrunk where it is larger, to lie wholly in the free area of the
// screen it overlaps most (the nearest one when it touches none). No screens: unchanged.
QRect FitFrameOnScreen(const QRect& frame, const QList<QRect>& screens);

// The frame of a client rectangle with the window manager's margins around it, and back.
QRect FrameOfClient(const QRect& client, const QMargins& margins);
QRect ClientOfFrame(const QRect& frame, const QMargins& margins);

// What a window asks of the window system to get a wanted frame: its client rectangle, and
// the minimum client size lowered where the screen is too small for the one the window has.
struct TWindowRequest {
    QRect Client;
    QSize Minimum;
};
TWindowRequest RequestForFrame(const QRect& wanted, const QSize& minimumClient,
                               const QMargins& margins, const QList<QRect>& screens);

// Keeps one window's frame on the screen through the window manager's answers, which come
// late on a busy machine and more than once (every resize the program makes is answered
// again). A place asked before the window was framed, when the margins were only assumed, is
// asked again with the real ones once it is framed; a frame an answer to the program's own
// place or size leaves partly off the screen is moved wholly onto it. A window manager that
// keeps a frame off the screen however often it is asked is asked no more after a few times,
// so the two never argue without end.
// The window is settled once a look finds its frame wholly on the screen at the size the
// program gave it, with nothing asked: the window manager answers in order, so every answer
// to the program's earlier places has come by then. A later move the program did not make is
// the user's: it is left alone while the title bar can still be grabbed; one that leaves no
// title bar to grab brings the whole frame back onto the screen, as a place of the program's.
class TFrameKeeper {
public:
    // The program asked for `frame` before the window manager framed the window, whose client
    // size was `client` then.
    void AskedUnframed(const QRect& frame, QSize client);
    // An answer as it comes: a frame wholly on the screen, or one not where the last ask found
    // it, shows that the window manager moves the window when asked.
    void Seen(const std::optional<QRect>& frame, const QList<QRect>& screens);
    // The program itself showed, moved or resized the window: what the window manager answers
    // to that is a new exchange, and the place is the program's again.
    void ProgramChanged();
    // The window as it stands after the answers that came: its frame (none while it is not
    // framed), the client size the program gave it and the frame's margins. Gives the frame to
    // ask for, if any.
    std::optional<QRect> Answered(const std::optional<QRect>& frame, QSize client,
                                  const QMargins& margins, const QList<QRect>& screens);

    bool operator==(const TFrameKeeper&) const = default;

private:
    std::optional<QRect> wanted_;
    QSize wantedClient_;
    // Moves asked in a row, each answered by the frame staying where the ask found it.
    int unansweredAsks_ = 0;
    std::optional<QRect> askedFrom_;
    // The window manager has answered every place and size the program gave: moves since are
    // the user's.
    bool settled_ = false;
};

// --- What the rule asks of the window system ----------------------------------------------

// The screens' free areas, the margins around a window's client area and the frame the
// window manager gave a shown window (none until it has framed it). The programs ask the X
// server (Qt elsewhere); the tests script them (a window manager's frame cannot be seen
// headless).
struct TWindowSystem {
    std::function<QList<QRect>()> FreeAreas;
    std::function<QMargins(const QWidget&)> FrameMargins;
    std::function<std::optional<QRect>(const QWidget&)> Frame;
};
TWindowSystem& WindowSystem();

// --- Windows ----------------------------------------------------------------------------

// The window's frame rectangle: its client rectangle with the frame margins around it.
QRect WindowFrameRect(const QWidget& window);
QPoint WindowFramePosition(const QWidget& window);

// Puts the window's frame at `frame` (position and size), fitted on a screen.
void PlaceWindow(QWidget& window, const QRect& frame);
// Shrinks a window whose frame is larger than the screen's free area to fit it, leaving its
// place to the window manager.
void FitWindowSize(QWidget& window);
// Puts the window's frame at `position` keeping its size, fitted on a screen.
void PlaceWindowFrame(QWidget& window, QPoint position);
// Centres the window's frame on the screen of its parent (the primary screen without one).
void CentreOnScreen(QWidget& window);

// Watches every top-level window of the application: each one shown is fitted on a screen,
// and its frame is looked at again at each answer of the window manager (framing, the frame's
// margins published, moves and resizes), however late they come, and kept as its frame keeper
// says; and a named window closed and later shown again, also as a new object of the same
// class, comes back to the frame it was left with, fitted on a screen, unless the program placed
// it itself. One per program, made in main().
class TWindowPlaces : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TWindowPlaces(QObject* parent = nullptr);
    ~TWindowPlaces() override;

    // The frame a window of this class and name was left with, if any.
    std::optional<QRect> LeftAt(const QWidget& window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Shown(QWidget& window);
    // The window manager has answered: framed, moved or resized the window.
    void Answer(QWidget& window);
    // The program has shown, moved or resized the window: it is looked at once that is
    // answered.
    void Changed(QWidget& window);
    // One look at the window once the events now waiting have been handled: a burst of
    // answers is looked at once, as it stands after the last of them.
    void CheckSoon(QWidget& window);
    void Check(QWidget& window);

    std::map<std::string, QRect> leftAt_;
    std::set<const QWidget*> checkPending_;
    // A place asked by the look at a window is under way (its own events are no news).
    bool asking_ = false;
};
