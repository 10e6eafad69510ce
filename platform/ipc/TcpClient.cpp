/*
 * Resolves a host name on a detached thread, connects to its addresses one after another over
 * non-blocking sockets, and then moves bytes either with waiting calls or through an outgoing
 * buffer. StartConnect begins an attempt and ConnectDone advances it a step per call until it
 * returns true; Connect drives the same two under one deadline. Send queues bytes and Flush pushes
 * what the socket will take, so a caller with bytes left over has to keep calling Flush. Fail
 * clears the connection state before it throws ETcpError.
 */
#include "platform/ipc/TcpClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/rtl/Clock.h"

namespace {

struct TAddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// Waits for the events on the socket; false on time-out.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

}  // namespace

std::vector<TTcpAddress> SystemResolve(const std::string& host, uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0)
        throw ETcpError("Host not found: " + host + " (" + gai_strerror(resolved) + ")");
    // Owns the list from here on, so it is freed even if growing the vector throws.
    const std::unique_ptr<addrinfo, TAddrInfoFree> list(found);
    std::vector<TTcpAddress> addresses;
    for (const addrinfo* at = list.get(); at; at = at->ai_next) {
        // Keeps the memcpy below within the fixed-size storage.
        if (at->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TTcpAddress address;
        std::memcpy(&address.Address, at->ai_addr, at->ai_addrlen);
        address.Size = at->ai_addrlen;
        address.Family = at->ai_family;
        address.Type = at->ai_socktype;
        address.Protocol = at->ai_protocol;
        addresses.push_back(address);
    }
    return addresses;
}

// A resolution under way. The thread holds its own share: a client that gives up (or is gone)
// leaves it to end whenever the resolver answers.
struct TTcpClient::TResolving {
    // Guards the fields below that the thread fills and the client takes; Finished goes true only
    // after the result is in place.
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::vector<TTcpAddress> Addresses;
    std::string Error;
};

TTcpClient::TTcpClient() = default;

TTcpClient::~TTcpClient() = default;

// Also gives up a resolution under way, by dropping the client's share of it. lastError_ stays as
// it is, because Fail may have been handed a reference to it.
void TTcpClient::Disconnect()
{
    fd_.reset();
    connecting_ = false;
    resolving_.reset();
    addresses_.clear();
    nextAddress_ = 0;
    outgoing_.clear();
    outgoingSent_ = 0;
}

void TTcpClient::StartConnect(const std::string& host, uint16_t port)
{
    Disconnect();
    auto resolving = std::make_shared<TResolving>();
    try {
        // Everything is captured by value, the resolver included, so the thread never touches the
        // client, which may be gone before it ends.
        std::thread([resolving, resolver = Resolver, host, port] {
            std::vector<TTcpAddress> addresses;
            std::string error;
            try {
                addresses = resolver(host, port);
            } catch (const std::exception& failure) {
                // An exception leaving the thread would end the program, so its text is carried
                // over for ConnectDone to throw.
                error = failure.what();
            }
            const std::lock_guard lock(resolving->Mutex);
            resolving->Addresses = std::move(addresses);
            resolving->Error = std::move(error);
            resolving->Finished = true;
            resolving->Done.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        throw ETcpError(std::string("Cannot resolve ") + host + ": " + error.what());
    }
    resolving_ = std::move(resolving);
}

void TTcpClient::TryNextAddress()
{
    while (nextAddress_ < addresses_.size()) {
        // The index moves on before the attempt, so a later call after a failure starts with the
        // following address.
        const TTcpAddress& at = addresses_[nextAddress_++];
        UniqueFd fd(socket(at.Family, at.Type | SOCK_NONBLOCK | SOCK_CLOEXEC, at.Protocol));
        if (!fd) {
            lastError_ = ErrorText(errno);
            continue;
        }
        const int error =
            connect(fd.get(), reinterpret_cast<const sockaddr*>(&at.Address), at.Size) == 0 ? 0
                                                                                            : errno;
        if (error != 0 && error != EINPROGRESS) {
            lastError_ = ErrorText(error);
            continue;
        }
        fd_ = std::move(fd);
        // Set even when connect succeeded at once, so that ConnectDone finishes both cases the
        // same way.
        connecting_ = true;
        return;
    }
    // Reached when no address is left, or when the resolver returned none; then the text is the
    // one ConnectDone set beforehand.
    Fail(lastError_);
}

void TTcpClient::Fail(const std::string& message)
{
    Disconnect();
    throw ETcpError(message);
}

bool TTcpClient::ConnectDone()
{
    if (resolving_) {
        std::vector<TTcpAddress> addresses;
        std::string error;
        {
            // The lock's scope ends before resolving_ is reset, since that may destroy the mutex.
            const std::lock_guard lock(resolving_->Mutex);
            if (!resolving_->Finished)
                return false;
            addresses = std::move(resolving_->Addresses);
            error = std::move(resolving_->Error);
        }
        resolving_.reset();
        if (!error.empty())
            Fail(error);
        addresses_ = std::move(addresses);
        nextAddress_ = 0;
        lastError_ = "Connection failed";
        TryNextAddress();
    }
    if (!fd_)
        throw ETcpError("Not connected.");
    if (!connecting_)
        return true;
    if (!WaitFor(fd_.get(), POLLOUT, 0))
        return false;
    // Writable means the attempt has ended, not that it succeeded; SO_ERROR tells which.
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0) {
        lastError_ = ErrorText(error);
        fd_.reset();
        // Throws if no address is left; otherwise a new attempt is under way and the caller must
        // ask again.
        TryNextAddress();
        return false;
    }
    const int on = 1;
    setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    connecting_ = false;
    addresses_.clear();
    return true;
}

void TTcpClient::Connect(const std::string& host, uint16_t port, int timeoutMs)
{
    using Steady = std::chrono::steady_clock;
    // One deadline covers the resolution and every address tried, not each separately.
    const Steady::time_point until = Steady::now() + std::chrono::milliseconds(timeoutMs);
    StartConnect(host, port);
    while (!ConnectDone()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        if (left <= 0)
            Fail("Connect timed out.");
        if (resolving_) {
            std::unique_lock lock(resolving_->Mutex);
            resolving_->Done.wait_until(lock, until, [this] { return resolving_->Finished; });
        } else {
            WaitFor(fd_.get(), POLLOUT, int(left));
        }
    }
}

// False means the connection has ended, yet bytes read earlier in the same call stay appended to
// received. A time-out returns true with nothing added.
bool TTcpClient::Receive(std::string& received, int timeoutMs, size_t maxBytes)
{
    if (!Connected())
        return false;
    if (!WaitFor(fd_.get(), POLLIN, timeoutMs))
        return true;
    char buffer[16384];
    size_t taken = 0;
    while (taken < maxBytes) {
        // With maxBytes 20000 the first read asks for 16384 bytes and the second for the remaining
        // 3616.
        const size_t want = std::min(sizeof(buffer), maxBytes - taken);
        const ssize_t got = recv(fd_.get(), buffer, want, 0);
        if (got > 0) {
            received.append(buffer, size_t(got));
            taken += size_t(got);
            // A short read means the socket held no more for now; an end of stream behind it shows
            // up at the next call.
            if (size_t(got) < want)
                return true;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        Disconnect();
        return false;
    }
    return true;
}

// Sends straight from the caller's bytes, not through outgoing_. The time-out applies to each wait
// for room, so a slow but moving peer can take longer in total.
void TTcpClient::Write(std::string_view bytes, int timeoutMs)
{
    if (!Connected())
        throw ETcpError("Not connected.");
    while (!bytes.empty()) {
        const ssize_t sent = send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitFor(fd_.get(), POLLOUT, timeoutMs))
            continue;
        Fail(sent < 0 && errno != EAGAIN ? ErrorText(errno) : std::string("Write timed out."));
    }
}

void TTcpClient::Send(std::string_view bytes, int stallMs)
{
    if (!Connected())
        throw ETcpError("Not connected.");
    if (Unsent() == 0) {
        outgoing_.clear();
        outgoingSent_ = 0;
        // The stall clock restarts with an empty buffer, so idle time before this call does not
        // count as a stall.
        lastTakenMs_ = CurrentClock().TickMs();
    } else if (outgoingSent_ >= Unsent()) {
        // The sent part goes once it is as long as the rest: each byte is moved once at most.
        outgoing_.erase(0, outgoingSent_);
        outgoingSent_ = 0;
    }
    outgoing_.append(bytes);
    Flush(stallMs);
}

void TTcpClient::Flush(int stallMs)
{
    if (!Connected())
        throw ETcpError("Not connected.");
    while (Unsent() > 0) {
        const ssize_t sent = send(fd_.get(), outgoing_.data() + outgoingSent_, Unsent(),
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            outgoingSent_ += size_t(sent);
            lastTakenMs_ = CurrentClock().TickMs();
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Progress resets the count: with stallMs 5000 and bytes last taken at 1000, a full
            // socket is tolerated at 5999 and fails at 6000. Zero or less fails at the first full
            // socket once nothing more is taken.
            if (CurrentClock().TickMs() - lastTakenMs_ >= uint64_t(std::max(stallMs, 0)))
                Fail("Write timed out.");
            return;
        }
        Fail(sent < 0 ? ErrorText(errno) : std::string("Connection closed."));
    }
    outgoing_.clear();
    outgoingSent_ = 0;
}
