#include "platform/ui/GuardedApplication.h"

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TGuardedApplication* TGuardedApplication::Instance()
{
    return dynamic_cast<TGuardedApplication*>(QCoreApplication::instance());
}

void TGuardedApplication::SetFailureHandler(TFailureHandler handler)
{
    handler_ = std::move(handler);
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    if (!handler_)
        return QApplication::notify(receiver, event);
    // The innermost dispatch catches: a failure inside a dialog's own loop stays in that loop,
    // and the dialog goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A close whose handler failed did not happen: the window stays with what was typed
        // in it (a close event comes accepted, and Qt closes the window unless it is ignored).
        if (event->type() == QEvent::Close)
            event->ignore();
        const TFailureHandler handler = handler_;
        try {
            handler(std::current_exception(), receiver, event);
        } catch (...) {
            qWarning("The failure of an event handler could not be reported");
        }
        return false;
    }
}
