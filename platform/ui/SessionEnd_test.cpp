#include "platform/ui/SessionEnd.h"

#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

int RunEventsUntil(const int& count, int wanted, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (count < wanted && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return count;
}

TEST(SessionEnd, TermAndHangUpRunTheHandlerOnceOnTheEventLoop)
{
    // SIGHUP ignored beforehand, as a program started with nohup has it.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignored, &before), 0);
    int ends = 0;
    {
        TSessionEndWatcher watcher([&ends] { ++ends; });
        ASSERT_EQ(raise(SIGTERM), 0);
        EXPECT_EQ(RunEventsUntil(ends, 1, 2000), 1);
        // A second signal while the program is going down does not start it again.
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_EQ(RunEventsUntil(ends, 2, 200), 1);
    }
    // The watcher gone, the previous dispositions are back.
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
