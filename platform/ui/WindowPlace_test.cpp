#include "platform/ui/WindowPlace.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/testing/EventLoop.h"

#include <xcb/xcb.h>

namespace {

const QRect Screen1024(0, 0, 1024, 768);
const QRect Screen1366(0, 0, 1366, 768);
// A window manager's frame: a border of 4 and a title bar of 24 pixels.
const QMargins Frame(4, 24, 4, 4);

// Runs the event loop for a while, as a window's timers need.
void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool Inside(const QRect& frame, const QRect& screen)
{
    return screen.contains(frame);
}

TEST(WindowPlace, AFrameIsFittedWhollyOnAScreen)
{
    const QList<QRect> one = {Screen1366};
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    const struct {
        const char* what;
        QRect frame;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"on screen", QRect(100, 200, 531, 94), one, QRect(100, 200, 531, 94)},
        {"title bar above the screen", QRect(100, -24, 531, 94), one, QRect(100, 0, 531, 94)},
        {"crept far up", QRect(100, -300, 531, 94), one, QRect(100, 0, 531, 94)},
        {"past the right edge", QRect(1300, 300, 531, 94), one, QRect(1366 - 531, 300, 531, 94)},
        {"below the bottom", QRect(10, 760, 531, 94), one, QRect(10, 768 - 94, 531, 94)},
        {"partly left of the screen", QRect(-480, 300, 531, 94), one, QRect(0, 300, 531, 94)},
        {"wider than the screen", QRect(0, 0, 1400, 700), one, QRect(0, 0, 1366, 700)},
        {"larger than the screen", QRect(-50, -50, 2500, 1300), one, Screen1366},
        {"on the second screen", QRect(2000, 100, 531, 94), two, QRect(2000, 100, 531, 94)},
        {"below the shorter second screen", QRect(2000, 980, 531, 94), two,
         QRect(2000, 1000 - 94, 531, 94)},
        {"off every screen goes to the nearest", QRect(4000, 100, 531, 94), two,
         QRect(3200 - 531, 100, 531, 94)},
        {"no screens known", QRect(-50, -50, 100, 100), {}, QRect(-50, -50, 100, 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitFrameOnScreen(c.frame, c.screens), c.expected) << c.what;
}

TEST(WindowPlace, AMinimumLargerThanTheScreenGivesWay)
{
    const TWindowRequest request =
        RequestForFrame(QRect(0, 0, 800, 600), QSize(1400, 530), Frame, {Screen1366});
    EXPECT_EQ(FrameOfClient(request.Client, Frame), QRect(0, 0, 1366, 600));
    EXPECT_EQ(request.Minimum, QSize(1366 - 8, 530));
}

// A window manager's answers in turn, and the frame the keeper asks for after each.
// An answer only seen (as it comes) is not looked at for a frame to ask for; one after the
// program's own resize comes after a new exchange.
struct Answer {
    std::optional<QRect> frame;
    QSize client;
    std::optional<QRect> ask;
    bool seenOnly = false;
    bool afterProgramResize = false;
};

// The launcher's frame as the window manager puts it: a border of 1 and a title bar of 20.
const QMargins LauncherFrame(1, 20, 1, 1);

// Gives the keeper the answers in turn and checks what it asks after each.
void ExpectAsks(const char* what, TFrameKeeper& keeper, const std::vector<Answer>& answers,
                const QMargins& margins, const QList<QRect>& screens)
{
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        if (a.afterProgramResize)
            keeper.ProgramChanged();
        if (a.seenOnly)
            keeper.Seen(a.frame, screens);
        else
            EXPECT_EQ(keeper.Answered(a.frame, a.client, margins, screens), a.ask)
                << what << ", answer " << i;
    }
}

TEST(WindowPlace, AFrameKeeperMovesTheProgramsPlacesLeftOffTheScreenOntoIt)
{
    const QSize launcher(523, 62);
    // The window manager's frame: a border of 1 and a title bar of 20 pixels.
    const QRect atTop(0, 0, 525, 83);
    const QRect titleBarAbove(-1, -20, 525, 83);
    const QRect elsewhere(300, 200, 525, 83);
    const struct {
        const char* what;
        std::optional<QRect> askedUnframed;
        QSize askedClient;
        std::vector<Answer> answers;
    } cases[] = {
        {"not framed yet", {}, {}, {{{}, launcher, {}}}},
        {"framed on the screen", {}, {}, {{atTop, launcher, {}}, {elsewhere, launcher, {}}}},
        {"framed late, the place asked taken for the client's",
         atTop,
         launcher,
         {{{}, launcher, {}},
          {{}, launcher, {}},
          {titleBarAbove, launcher, atTop},
          {atTop, launcher, {}}}},
        {"the place asked before framing asked again with the real margins",
         QRect(200, 150, 600, 424),
         QSize(600, 400),
         {{QRect(199, 154, 602, 421), QSize(600, 400), QRect(200, 150, 600, 424)},
          {QRect(200, 150, 600, 424), QSize(598, 403), {}}}},
        {"resized since its place was asked: the place alone",
         QRect(200, 150, 600, 424),
         QSize(600, 400),
         {{QRect(199, 154, 302, 421), QSize(300, 400), QRect(200, 150, 302, 421)}}},
        {"a later answer moves it off again",
         {},
         {},
         {{atTop, launcher, {}},
          {titleBarAbove, launcher, atTop},
          {atTop, launcher, {}},
          {titleBarAbove, launcher, atTop},
          {QRect(1000, -50, 525, 83), launcher, QRect(1366 - 525, 0, 525, 83)}}},
        {"moved on when asked, and put back each time by a late answer",
         {},
         {},
         {{titleBarAbove, launcher, atTop},
          {atTop, launcher, {}, true},
          {titleBarAbove, launcher, atTop},
          {atTop, launcher, {}, true},
          {titleBarAbove, launcher, atTop},
          {atTop, launcher, {}, true},
          {titleBarAbove, launcher, atTop}}},
        {"the window manager keeps it where it is",
         {},
         {},
         {{titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, {}},
          {titleBarAbove, launcher, {}}}},
        {"the window manager keeps it where it is, each answer seen as it comes",
         {},
         {},
         {{titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, {}, true},
          {titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, {}, true},
          {titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, {}, true},
          {titleBarAbove, launcher, {}}}},
        // A busy window manager answers the resizes of the launcher's slide-open after the last
        // of them, each with the client back at the place it had before it was framed.
        {"late answers to the program's resizes, each with its old place",
         {},
         {},
         {{QRect(-1, 4, 321, 83), QSize(319, 62), {}, true},
          {QRect(-1, 4, 321, 83), QSize(319, 62), QRect(0, 4, 321, 83)},
          {QRect(-1, 4, 387, 83), QSize(385, 62), {}, true},
          {QRect(-1, 4, 387, 83), QSize(385, 62), QRect(0, 4, 387, 83)},
          {QRect(-1, 4, 453, 83), QSize(451, 62), {}, true},
          {QRect(-1, 4, 453, 83), QSize(451, 62), QRect(0, 4, 453, 83)},
          {QRect(-1, 4, 525, 83), launcher, {}, true},
          {QRect(-1, 4, 525, 83), launcher, QRect(0, 4, 525, 83)},
          {QRect(0, 4, 525, 83), launcher, {}, true},
          {QRect(0, 4, 525, 83), launcher, {}}}},
        {"the program resizes it between answers left off the screen",
         {},
         {},
         {{titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, atTop},
          {titleBarAbove, launcher, atTop, false, true}}},
        {"larger than the screen",
         {},
         {},
         {{QRect(-20, 10, 1400, 800), QSize(1398, 779), Screen1366}}},
    };
    for (const auto& c : cases) {
        TFrameKeeper keeper;
        if (c.askedUnframed)
            keeper.AskedUnframed(*c.askedUnframed, c.askedClient);
        ExpectAsks(c.what, keeper, c.answers, LauncherFrame, {Screen1366});
    }
}

// Once the window manager has answered the program's places, a move the program did not make is
// the user's: it stands while 100 pixels of the title bar, of its whole height, lie on a
// screen; otherwise the whole frame is brought back onto the screen.
TEST(WindowPlace, AFrameKeeperLeavesAUsersMoveAloneWhileTheTitleBarCanBeGrabbed)
{
    const QSize launcher(523, 62);
    const QSize size(525, 83);
    const QRect atTop(QPoint(0, 0), size);
    const QRect second(1366, 0, 1280, 1024);
    const struct {
        const char* what;
        std::vector<Answer> answers;
        QMargins margins = LauncherFrame;
        QList<QRect> screens = {Screen1366};
    } cases[] = {
        {"framed partly off the screen: the program's place",
         {{QRect(QPoint(1300, 300), size), launcher, QRect(QPoint(1366 - 525, 300), size)}}},
        {"dragged partly off the right, 100 pixels of the title bar left",
         {{atTop, launcher, {}},
          {QRect(QPoint(1366 - 150, 300), size), launcher, {}},
          {QRect(QPoint(1366 - 100, 300), size), launcher, {}}}},
        {"dragged further right: the whole frame comes back",
         {{atTop, launcher, {}},
          {QRect(QPoint(1366 - 99, 300), size), launcher, QRect(QPoint(1366 - 525, 300), size)}}},
        {"dragged partly off the left",
         {{atTop, launcher, {}},
          {QRect(QPoint(-425, 300), size), launcher, {}},
          {QRect(QPoint(-426, 300), size), launcher, QRect(QPoint(0, 300), size)}}},
        {"dragged down until the title bar's last row is on the screen",
         {{atTop, launcher, {}},
          {QRect(QPoint(300, 768 - 20), size), launcher, {}},
          {QRect(QPoint(300, 768 - 19), size), launcher, QRect(QPoint(300, 768 - 83), size)}}},
        {"title bar dragged above the screen",
         {{atTop, launcher, {}}, {QRect(QPoint(300, -1), size), launcher, QRect(300, 0, 525, 83)}}},
        {"brought back, and dragged partly off once more",
         {{atTop, launcher, {}},
          {QRect(QPoint(300, -30), size), launcher, QRect(300, 0, 525, 83)},
          {QRect(300, 0, 525, 83), launcher, {}},
          {QRect(QPoint(1200, 300), size), launcher, {}}}},
        {"the program's resize after the user's move: wholly on the screen",
         {{atTop, launcher, {}},
          {QRect(QPoint(1200, 300), size), launcher, {}},
          {QRect(1200, 300, 600, 83), QSize(598, 62), QRect(1366 - 600, 300, 600, 83), false,
           true}}},
        {"an answer to an earlier resize settles nothing",
         {{QRect(0, 4, 321, 83), launcher, {}},
          {QRect(QPoint(-1, 4), size), launcher, QRect(QPoint(0, 4), size)},
          {QRect(QPoint(0, 4), size), launcher, {}},
          {QRect(QPoint(-1, 4), size), launcher, {}}}},
        {"dragged onto the second screen, partly off it",
         {{atTop, launcher, {}},
          {QRect(QPoint(1366 - 50, 900), size), launcher, {}},
          {QRect(QPoint(2646 - 99, 300), size), launcher, QRect(QPoint(2646 - 525, 300), size)}},
         LauncherFrame,
         {Screen1366, second}},
        {"a title bar narrower than 100 pixels must lie on the screen whole",
         {{QRect(10, 10, 80, 60), QSize(78, 39), {}},
          {QRect(0, 300, 80, 60), QSize(78, 39), {}},
          {QRect(-1, 300, 80, 60), QSize(78, 39), QRect(0, 300, 80, 60)}}},
        {"no title bar to grab",
         {{QRect(10, 10, 80, 60), QSize(80, 60), {}},
          {QRect(-1, 300, 80, 60), QSize(80, 60), QRect(0, 300, 80, 60)}},
         QMargins()},
    };
    for (const auto& c : cases) {
        TFrameKeeper keeper;
        ExpectAsks(c.what, keeper, c.answers, c.margins, c.screens);
    }
}

// A window manager with a scripted frame: it puts the client where it is asked and draws its
// frame around it. The program keeps the frame when the window closes and asks for it back
// at the next show, as every window with a stored place does; the user drags the window in
// between. Frame and client places must not be taken for one another.
TEST(WindowPlace, WindowsComeBackWhereTheyWereLeftAtEveryScreenSize)
{
    struct Window {
        const char* what;
        QRect stored;
        QSize minimum;
    };
    const Window windows[] = {
        {"launcher", QRect(200, 150, 531, 94), QSize(523, 62)},
        {"title bar stored above the screen", QRect(300, -24, 531, 94), QSize(523, 62)},
        {"library wider than a small screen", QRect(0, 0, 1380, 760), QSize(1230, 530)},
        {"studio stored with its client place", QRect(0, 24, 1024, 768), QSize(800, 600)},
        {"dialog below the screen", QRect(400, 700, 500, 300), QSize(300, 200)},
    };
    for (const QRect& screen : {Screen1024, Screen1366}) {
        for (const Window& w : windows) {
            QRect stored = w.stored;
            QRect left;
            for (int round = 0; round < 5; ++round) {
                const TWindowRequest request = RequestForFrame(stored, w.minimum, Frame, {screen});
                const QRect frame = FrameOfClient(request.Client, Frame);
                SCOPED_TRACE(std::string(w.what) + " on " + std::to_string(screen.width()) +
                             ", round " + std::to_string(round));
                EXPECT_TRUE(Inside(frame, screen)) << "frame wholly on the screen";
                EXPECT_GE(frame.top(), screen.top()) << "title bar reachable";
                if (round > 0) {
                    EXPECT_EQ(frame, left) << "back where it was left";
                }
                // The user drags it by its title bar, within the screen, and closes it.
                left = FitFrameOnScreen(
                    frame.translated(round % 2 ? -37 : 41, round % 2 ? 19 : -13), {screen});
                stored = left;
            }
        }
    }
}

// A window manager scripted by a test, as the programs meet it on a busy machine: it frames a
// window only when told (the program learns the real margins then), and answers when told,
// putting the client where it chooses; its frame lies around the client.
class LateWindowManager {
public:
    LateWindowManager(QMargins real, QMargins assumed) : real_(real)
    {
        WindowSystem().FrameMargins = [this, real, assumed](const QWidget&) {
            return framed_ ? real : assumed;
        };
        WindowSystem().Frame = [this](const QWidget& window) -> std::optional<QRect> {
            if (!framed_)
                return std::nullopt;
            return window.geometry().marginsAdded(real_);
        };
    }

    // Frames the window around its client where it stands and shows it framed.
    void FrameIt(QWidget& window)
    {
        framed_ = true;
        QExposeEvent expose(QRegion(window.rect()));
        QCoreApplication::sendEvent(window.windowHandle(), &expose);
    }

    // Puts the client at `client` at once, as a window manager that took the frame place the
    // program asked for as the client's, or answered a resize with an old place.
    static void PutClient(QWidget& window, QPoint client)
    {
        window.setGeometry(QRect(client, window.size()));
    }

private:
    QMargins real_;
    bool framed_ = false;
};

// The same with real windows, headless: the free areas and the window manager are scripted.
// The windows have no frame of the headless platform's own (it would shift them by its own
// margins); the scripted window manager frames each window at once around its client unless a
// test frames it late.
class WindowPlacesTest : public ::testing::TestWithParam<QRect> {
protected:
    void SetUp() override
    {
        saved_ = WindowSystem();
        const QRect screen = GetParam();
        WindowSystem().FreeAreas = [screen] { return QList<QRect>{screen}; };
        WindowSystem().FrameMargins = [](const QWidget&) { return Frame; };
        WindowSystem().Frame = [](const QWidget& window) -> std::optional<QRect> {
            return window.geometry().marginsAdded(Frame);
        };
    }
    void TearDown() override { WindowSystem() = saved_; }

    static QRect FrameOf(const QWidget& window) { return WindowFrameRect(window); }

    // The window manager moves the window's frame to `frame` (the user dragged it, or it moved
    // it itself) and tells only with the X server's configure notice: Qt still believes the
    // window stands where it was. A client place the program asks afterwards, other than that
    // one, is granted.
    static void MoveFrameAndTellOnly(TWindowPlaces& places, const QWidget& window,
                                     const QRect& frame)
    {
        WindowSystem().Frame = [moved = &window, from = window.geometry(),
                                frame](const QWidget& w) -> std::optional<QRect> {
            return &w == moved && w.geometry() == from ? frame : w.geometry().marginsAdded(Frame);
        };
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = notice.window = static_cast<xcb_window_t>(window.winId());
        static_cast<QAbstractNativeEventFilter&>(places).nativeEventFilter("xcb_generic_event_t",
                                                                           &notice, nullptr);
    }

    // Handles the events waiting and those their handling posts, a few rounds deep: a look at
    // a window, the place it asks and the answer to that.
    static void HandleWhatIsWaiting()
    {
        for (int round = 0; round < 8; ++round)
            QApplication::processEvents();
    }

    template <typename Window = QWidget>
    static std::unique_ptr<Window> MakeWindow(const char* name)
    {
        auto window = std::make_unique<Window>();
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->setObjectName(name);
        return window;
    }

    // A named window of 700x500 shown, with everything its show brings handled: the window
    // manager has answered its place.
    static std::unique_ptr<QWidget> ShownAndAnswered(const char* name)
    {
        auto window = MakeWindow(name);
        window->resize(700, 500);
        window->show();
        HandleWhatIsWaiting();
        return window;
    }

    // The launcher as it starts: its frame place asked before the window manager framed it,
    // slid open, and put with the place taken for the client's: its title bar lies above.
    static std::unique_ptr<QWidget> SlidOpenLauncher()
    {
        auto launcher = MakeWindow("Launcher");
        launcher->resize(300, 62);
        PlaceWindowFrame(*launcher, QPoint(0, 0));
        launcher->setFixedSize(10, 62);
        for (int step = 0; step <= 10; ++step) {
            launcher->setFixedSize(523 / 6 + 523 * step / 16, 62);
            if (step == 0)
                launcher->show();
            QApplication::processEvents();
        }
        launcher->setFixedSize(523, 62);
        LateWindowManager::PutClient(*launcher, QPoint(0, 0));
        return launcher;
    }

    TWindowSystem saved_;
};

TEST_P(WindowPlacesTest, ANamedWindowShownMovedClosedAndShownAgainComesBack)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    QRect left;
    for (int round = 0; round < 5; ++round) {
        auto window = MakeWindow("Clocks");
        window->resize(700, 500);
        window->show();
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(ProcessEventsUntil([&] { return screen.contains(FrameOf(*window)); }));
        if (round > 0) {
            EXPECT_EQ(FrameOf(*window).topLeft(), left.topLeft());
        }
        PlaceWindowFrame(*window, FrameOf(*window).topLeft() +
                                      QPoint(round % 2 ? -60 : 90, round % 2 ? -20 : 30));
        left = FrameOf(*window);
        window->close();
    }
}

TEST_P(WindowPlacesTest, AWindowLargerThanTheScreenIsShrunkOntoIt)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    auto window = MakeWindow("Library");
    window->setMinimumSize(1400, 900);
    window->show();
    EXPECT_TRUE(ProcessEventsUntil([&] { return screen.contains(FrameOf(*window)); }))
        << "frame within the screen's free area";
    EXPECT_LE(window->minimumWidth(), screen.width() - Frame.left() - Frame.right());
}

TEST_P(WindowPlacesTest, AWindowPlacedWithItsTitleBarOffTheScreenIsMovedOn)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    auto dialog = MakeWindow<QDialog>("Question");
    dialog->resize(300, 120);
    dialog->move(200, -80);
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(FrameOf(*dialog)));
    EXPECT_EQ(FrameOf(*dialog).top(), 0) << "title bar on the screen";
    EXPECT_LE(std::abs(FrameOf(*dialog).left() - 200), 4) << "moved down only";
}

// A window manager on a busy machine frames a window long after it was shown, and puts it
// with the asked frame place taken for the client's: the frame's title bar lies above the
// screen. The frame is looked at again once it is there.
TEST_P(WindowPlacesTest, AWindowFramedLateWithItsTitleBarAboveTheScreenIsMovedOn)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    LateWindowManager manager(Frame, Frame);
    auto launcher = MakeWindow("Launcher");
    launcher->setFixedSize(523, 62);
    launcher->move(0, 0);
    launcher->show();
    ProcessEventsFor(400);
    manager.PutClient(*launcher, QPoint(0, 0));
    manager.FrameIt(*launcher);
    EXPECT_TRUE(ProcessEventsUntil([&] { return screen.contains(FrameOf(*launcher)); }))
        << "frame at " << FrameOf(*launcher).x() << "," << FrameOf(*launcher).y();
    EXPECT_EQ(FrameOf(*launcher).topLeft(), QPoint(0, 0));
}

// A program stores its main window's frame at the end and puts it back before the next
// show, when the window manager's margins are not known yet (a title bar alone is assumed,
// no border). Once framed, the window must have the stored frame: save and restore are a
// fixed point, the window does not grow by its border at every start.
TEST_P(WindowPlacesTest, AFrameStoredAndPutBackBeforeFramingStaysTheSameAtEveryStart)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    const QMargins assumed(0, 24, 0, 0);
    const QMargins real(1, 23, 1, 1);
    QRect stored(0, 0, 1024, 700);
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        LateWindowManager manager(real, assumed);
        auto studio = MakeWindow("Studio");
        studio->setMinimumSize(800, 600);
        PlaceWindow(*studio, stored);
        studio->show();
        manager.FrameIt(*studio);
        const QRect expected = FitFrameOnScreen(stored, {screen});
        EXPECT_TRUE(ProcessEventsUntil([&] { return FrameOf(*studio) == expected; }))
            << "frame at " << FrameOf(*studio).x() << "," << FrameOf(*studio).y() << " "
            << FrameOf(*studio).width() << "x" << FrameOf(*studio).height();
        stored = FrameOf(*studio);
    }
}

// The launcher is placed at its stored frame place before it is framed, then slides open:
// its size changes before the window manager frames it. It keeps its new size, and its
// frame, title bar included, comes to the stored place.
TEST_P(WindowPlacesTest, AWindowResizedAfterItsPlaceWasAskedGetsThePlaceAndKeepsItsSize)
{
    TWindowPlaces places;
    const QMargins real(1, 23, 1, 1);
    LateWindowManager manager(real, QMargins(0, 24, 0, 0));
    auto launcher = SlidOpenLauncher();
    manager.FrameIt(*launcher);
    const QRect expected(QPoint(0, 0), QSize(523, 62).grownBy(real));
    EXPECT_TRUE(ProcessEventsUntil([&] { return FrameOf(*launcher) == expected; }))
        << "frame at " << FrameOf(*launcher).x() << "," << FrameOf(*launcher).y();
}

// A window manager that, framing the window, moves it onto the screen when asked and then puts
// it back with the place taken for the client's once more (the launcher restored from a place
// stored at another screen size): the frame it then gives is checked once more, and the title
// bar comes onto the screen.
TEST_P(WindowPlacesTest, APlaceAskedAgainAtFramingIsCheckedOnceMore)
{
    TWindowPlaces places;
    LateWindowManager manager(Frame, QMargins(0, 24, 0, 0));
    // Puts the client, after the next place it gives, at the frame's place once more.
    struct ClientPlaceTaker : QObject {
        int left = 1;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Move && left > 0) {
                --left;
                auto* window = static_cast<QWidget*>(watched);
                QTimer::singleShot(0, window, [window] {
                    window->setGeometry(
                        QRect(window->geometry().topLeft() - QPoint(Frame.left(), Frame.top()),
                              window->size()));
                });
            }
            return false;
        }
    };
    auto launcher = SlidOpenLauncher();
    ClientPlaceTaker taker;
    launcher->installEventFilter(&taker);
    manager.FrameIt(*launcher);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return taker.left == 0 && FrameOf(*launcher).topLeft() == QPoint(0, 0);
    })) << "frame at "
        << FrameOf(*launcher).x() << "," << FrameOf(*launcher).y()
        << (taker.left == 0 ? "" : ", the place was not asked again at framing");
}

// The launcher asks for its frame place before it is shown, slides open, and is framed only
// afterwards, with the place taken for the client's: its title bar lies above the screen. A
// late answer to one of its resizes puts it there once more. Each time its frame comes back
// onto the screen, at the place asked.
TEST_P(WindowPlacesTest, AWindowFramedLateAndAnsweredAgainEndsWithItsFrameOnTheScreen)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    LateWindowManager manager(Frame, QMargins(0, 24, 0, 0));
    auto launcher = SlidOpenLauncher();
    const auto onScreen = [&] { return screen.contains(FrameOf(*launcher)); };
    manager.FrameIt(*launcher);
    EXPECT_TRUE(ProcessEventsUntil(onScreen))
        << "framed: frame at " << FrameOf(*launcher).x() << "," << FrameOf(*launcher).y();

    manager.PutClient(*launcher, QPoint(0, 0));
    EXPECT_TRUE(ProcessEventsUntil(onScreen))
        << "answered again: frame at " << FrameOf(*launcher).x() << "," << FrameOf(*launcher).y();
    EXPECT_EQ(FrameOf(*launcher), QRect(QPoint(0, 0), QSize(523, 62).grownBy(Frame)));
}

// An X window manager's answer that Qt passes on to no widget: the window manager moved the
// frame above the screen, and Qt still believes the window stands where it was shown. The X
// server's notice of the answer alone makes the frame looked at, as the server has it, and moved
// back onto the screen.
TEST_P(WindowPlacesTest, AnAnswerOnlyTheXServerTellsOfIsLookedAt)
{
    TWindowPlaces places;
    auto launcher = MakeWindow("Launcher");
    launcher->setFixedSize(523, 62);
    PlaceWindowFrame(*launcher, QPoint(200, 200));
    launcher->show();
    // Everything the show brings is looked at before the window manager's answer comes.
    ASSERT_TRUE(ProcessEventsUntil([&] { return launcher->windowHandle()->isExposed(); }));
    QApplication::processEvents();
    QApplication::processEvents();
    const QRect shown = launcher->geometry();
    const QRect titleBarAbove(QPoint(-1, -20), FrameOf(*launcher).size());
    MoveFrameAndTellOnly(places, *launcher, titleBarAbove);
    EXPECT_TRUE(ProcessEventsUntil([&] { return launcher->geometry() != shown; }))
        << "the answer was not looked at";
    EXPECT_EQ(FrameOf(*launcher), QRect(QPoint(0, 0), titleBarAbove.size()));
}

// The user drags a window by its title bar, once the window manager has answered its place:
// partly off the screen, the window stays where it was put as long as its title bar can still
// be grabbed; dragged further, its whole frame comes back onto the screen.
TEST_P(WindowPlacesTest, AWindowTheUserDragsPartlyOffTheScreenStaysWhileItsTitleBarCanBeGrabbed)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    auto window = ShownAndAnswered("Clocks");
    const QSize size = FrameOf(*window).size();

    const QRect partlyOff(QPoint(screen.right() + 1 - 200, 150), size);
    MoveFrameAndTellOnly(places, *window, partlyOff);
    HandleWhatIsWaiting();
    EXPECT_EQ(FrameOf(*window), partlyOff)
        << "frame at " << FrameOf(*window).x() << "," << FrameOf(*window).y();

    const QRect titleBarBelow(QPoint(300, screen.bottom() - 10), size);
    MoveFrameAndTellOnly(places, *window, titleBarBelow);
    const QRect back = FitFrameOnScreen(titleBarBelow, {screen});
    EXPECT_TRUE(ProcessEventsUntil([&] { return FrameOf(*window) == back; }))
        << "frame at " << FrameOf(*window).x() << "," << FrameOf(*window).y();
}

// A window shown again is the program's to place once more: a frame the window manager then
// leaves partly off the screen is moved onto it, although its title bar could be grabbed.
TEST_P(WindowPlacesTest, AWindowShownAgainIsKeptWhollyOnTheScreenOnceMore)
{
    TWindowPlaces places;
    auto window = ShownAndAnswered("Clocks");
    window->close();
    const QRect borderOff(QPoint(-1, FrameOf(*window).top() + 30), FrameOf(*window).size());
    window->show();
    MoveFrameAndTellOnly(places, *window, borderOff);
    EXPECT_TRUE(ProcessEventsUntil([&] { return FrameOf(*window).left() == 0; }))
        << "frame at " << FrameOf(*window).x() << "," << FrameOf(*window).y();
}

// A window the user left partly off the screen is put back at its next show as a place of the
// program's: wholly on the screen.
TEST_P(WindowPlacesTest, AWindowLeftPartlyOffTheScreenComesBackWhollyOnIt)
{
    TWindowPlaces places;
    const QRect screen = GetParam();
    auto window = ShownAndAnswered("Clocks");
    const QRect partlyOff(QPoint(-300, 200), FrameOf(*window).size());
    MoveFrameAndTellOnly(places, *window, partlyOff);
    HandleWhatIsWaiting();
    window->close();
    ASSERT_EQ(places.LeftAt(*window), partlyOff);

    auto again = ShownAndAnswered("Clocks");
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return FrameOf(*again) == FitFrameOnScreen(partlyOff, {screen});
    })) << "frame at "
        << FrameOf(*again).x() << "," << FrameOf(*again).y();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacesTest, ::testing::Values(Screen1024, Screen1366));

TEST(WindowPlace, CentredOnTheScreen)
{
    QWidget window;
    window.setMinimumSize(200, 120);
    CentreOnScreen(window);
    window.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = WindowFrameRect(window).center();
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 40) << "within the estimated title bar";
}

} // namespace
