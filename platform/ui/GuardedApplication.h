#pragma once

// The Qt application of the programs and of the test runs. An exception that leaves an event
// handler (a slot of a button, menu, timer, dialog or shortcut, an event filter, a paint)
// would otherwise end the program; with a failure handler installed it is handed to that
// handler instead, and the event loop goes on with the next event. A window whose close
// handler failed stays open. Without one, the exception goes on as it would in a plain
// application.

#include <exception>
#include <functional>

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
    // Called on the thread that dispatched the event, inside the catch: the receiver is
    // still alive. It must not throw; what it throws is dropped.
    using TFailureHandler =
        std::function<void(std::exception_ptr error, QObject* receiver, QEvent* event)>;

    TGuardedApplication(int& argc, char** argv);

    // The running application when it is a guarded one, else nullptr.
    static TGuardedApplication* Instance();

    void SetFailureHandler(TFailureHandler handler);
    bool HasFailureHandler() const { return static_cast<bool>(handler_); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TFailureHandler handler_;
};
