#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// The desktop's "the session is ending" for programs run outside a session manager: the
// service manager stops a program with SIGTERM, a closed terminal sends SIGHUP. While one
// of these watchers lives, either signal runs the handler once on the event loop's thread
// (never inside the signal handler), so the program goes down in its own order instead of
// being cut off mid-write.
class TSessionEndWatcher {
public:
    explicit TSessionEndWatcher(std::function<void()> onEnd);
    ~TSessionEndWatcher();

    TSessionEndWatcher(const TSessionEndWatcher&) = delete;
    TSessionEndWatcher& operator=(const TSessionEndWatcher&) = delete;

private:
    std::function<void()> onEnd_;
    bool fired_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};
