/*
 * Turns the Qt event loop in slices of about 10 ms, asking the condition before each one.
 */
#include "platform/testing/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

bool ProcessEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that a condition met in the last slice still counts.
    return condition();
}
