/*
 * Checks that an exception leaving a Qt event handler reaches the installed failure handler
 * together with its receiver, and that the receiver and the event loop go on working afterwards.
 * The tests share one running application, so a FailureCatcher installs its handler for the length
 * of a test and clears it at the end; a test without a catcher sees the exception come through.
 * The failures are raised by a direct send, by timers, by clicks, inside a dialog's loop and while
 * closing a window.
 */
#include "platform/ui/GuardedApplication.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/TypeKeys.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The receiver serves only for comparing addresses, which the tests do while the object still
// lives.
struct Failure {
    std::string text;
    QObject* receiver = nullptr;
};

// Collects the failures of the test application's event handlers while it lives.
class FailureCatcher {
public:
    // The handler captures this, so the catcher must stay in place until its destructor has
    // cleared the handler.
    FailureCatcher()
    {
        app().SetFailureHandler([this](std::exception_ptr error, QObject* receiver, QEvent*) {
            try {
                // An exception_ptr gives its text only by being rethrown and caught.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                failures.push_back({e.what(), receiver});
            }
        });
    }
    // Leaves an empty handler behind, so the tests that expect none pass in whatever order they
    // run.
    ~FailureCatcher() { app().SetFailureHandler(nullptr); }
    static TGuardedApplication& app() { return *TGuardedApplication::Instance(); }
    std::vector<Failure> failures;
};

class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("the table is locked");
        return QObject::event(event);
    }
};

}  // namespace

TEST(GuardedApplication, TheTestsRunInIt)
{
    ASSERT_NE(TGuardedApplication::Instance(), nullptr);
    EXPECT_FALSE(TGuardedApplication::Instance()->HasFailureHandler());
}

TEST(GuardedApplication, WithoutAHandlerTheExceptionGoesOnAsInAPlainApplication)
{
    ThrowingObject object;
    QEvent event(QEvent::User);
    // sendEvent dispatches before it returns, so the exception comes up through this very call.
    EXPECT_THROW(QCoreApplication::sendEvent(&object, &event), std::runtime_error);
}

TEST(GuardedApplication, AFailingTimerKeepsFiringAndEachFailureReachesTheHandler)
{
    FailureCatcher catcher;
    QTimer timer;
    timer.setInterval(1);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] {
        ++ticks;
        throw std::runtime_error("tick " + std::to_string(ticks));
    });
    timer.start();
    // The count grows before the throw, so the third tick is counted although it fails. More ticks
    // may come before the wait ends, hence the comparison with ticks and not with 3.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticks >= 3; }));
    timer.stop();
    ASSERT_EQ(catcher.failures.size(), static_cast<size_t>(ticks));
    EXPECT_EQ(catcher.failures[0].text, "tick 1");
    EXPECT_EQ(catcher.failures[2].text, "tick 3");
    EXPECT_EQ(catcher.failures[0].receiver, &timer);
}

TEST(GuardedApplication, AFailingButtonStaysUsable)
{
    FailureCatcher catcher;
    QPushButton button("Сохранить");
    button.resize(100, 30);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        if (++clicks == 1)
            throw std::runtime_error("the disk is full");
    });
    ClickCentre(button);
    ASSERT_EQ(catcher.failures.size(), 1u);
    EXPECT_EQ(catcher.failures[0].text, "the disk is full");
    EXPECT_EQ(catcher.failures[0].receiver, &button);
    // A button left down by the failed click would not be ready for the next one.
    EXPECT_FALSE(button.isDown());
    ClickCentre(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(catcher.failures.size(), 1u) << "the second click went through";
}

TEST(GuardedApplication, AFailureInsideADialogsLoopStaysInThatLoop)
{
    FailureCatcher catcher;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [] { throw std::runtime_error("the table is damaged"); });
    // This timer can close the dialog only if its loop outlived the exception of the first one;
    // exec() then returns Accepted.
    QTimer::singleShot(20, &dialog, [&dialog] { dialog.done(QDialog::Accepted); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(catcher.failures.size(), 1u);
    EXPECT_EQ(catcher.failures[0].text, "the table is damaged");
}

// A window whose close handler fails stays open: what was typed in it is not lost.
TEST(GuardedApplication, AWindowWhoseCloseFailsStaysOpen)
{
    FailureCatcher catcher;
    class FailingClose : public QWidget {
    public:
        int closes = 0;

    protected:
        void closeEvent(QCloseEvent*) override
        {
            // A QCloseEvent starts out accepted and nothing here ignores it, so it is the throw
            // alone that keeps the window open the first time.
            if (++closes == 1)
                throw std::runtime_error("the table is locked");
        }
    } window;
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(catcher.failures.size(), 1u);
    EXPECT_EQ(catcher.failures[0].receiver, &window);
    EXPECT_TRUE(window.close()) << "a close that works closes";
    EXPECT_FALSE(window.isVisible());
}
