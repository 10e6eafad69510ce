/*
 * Turns SIGTERM and SIGHUP into a callback on the Qt event loop by way of a pipe: the signal
 * handler writes a byte, the notifier wakes on the read end, empties the pipe and runs the
 * callback the first time. The pipe and the previous dispositions are globals, because a signal
 * handler receives no object.
 */
#include "platform/ui/SessionEnd.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/rtl/UniqueFd.h"

namespace {

// One watcher at a time owns the pipe the handler writes to.
UniqueFd ReadEnd;
UniqueFd WriteEnd;
std::array<struct sigaction, 2> Previous{};
constexpr std::array<int, 2> Watched{SIGTERM, SIGHUP};

extern "C" void NoteSessionEnd(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(WriteEnd.get(), &byte, 1);
    errno = saved;
}

}  // namespace

TSessionEndWatcher::TSessionEndWatcher(std::function<void()> onEnd) : onEnd_(std::move(onEnd))
{
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ReadEnd.reset(ends[0]);
    WriteEnd.reset(ends[1]);
    notifier_ = std::make_unique<QSocketNotifier>(ReadEnd.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        // Ends when the empty non-blocking pipe makes read() fail; a blocking one would halt the
        // event loop here.
        std::array<char, 16> drained{};
        while (read(ReadEnd.get(), drained.data(), drained.size()) > 0) {
        }
        if (fired_)
            return;
        fired_ = true;
        if (onEnd_)
            onEnd_();
    });
    struct sigaction action {};
    action.sa_handler = NoteSessionEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Watched.size(); ++i)
        sigaction(Watched[i], &action, &Previous[i]);
}

TSessionEndWatcher::~TSessionEndWatcher()
{
    if (!notifier_)
        return;
    // Restored before the pipe closes, so no signal writes to a closed descriptor.
    for (size_t i = 0; i < Watched.size(); ++i)
        sigaction(Watched[i], &Previous[i], nullptr);
    notifier_.reset();
    WriteEnd.reset();
    ReadEnd.reset();
}
