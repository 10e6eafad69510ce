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
#include <cstring>
#include <memory>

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

void TTcpClient::Disconnect()
{
    fd_.reset();
    connecting_ = false;
    addresses_.clear();
    nextAddress_ = 0;
}

void TTcpClient::StartConnect(const std::string& host, uint16_t port)
{
    Disconnect();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0)
        throw ETcpError("Host not found: " + host + " (" + gai_strerror(resolved) + ")");
    const std::unique_ptr<addrinfo, TAddrInfoFree> list(found);
    for (const addrinfo* at = list.get(); at; at = at->ai_next) {
        if (at->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TAddress address;
        std::memcpy(&address.Address, at->ai_addr, at->ai_addrlen);
        address.Size = at->ai_addrlen;
        address.Family = at->ai_family;
        address.Type = at->ai_socktype;
        address.Protocol = at->ai_protocol;
        addresses_.push_back(address);
    }
    lastError_ = "Connection failed";
    TryNextAddress();
}

void TTcpClient::TryNextAddress()
{
    while (nextAddress_ < addresses_.size()) {
        const TAddress& at = addresses_[nextAddress_++];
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
        connecting_ = true;
        return;
    }
    Disconnect();
    throw ETcpError(lastError_);
}

bool TTcpClient::ConnectDone()
{
    if (!fd_)
        throw ETcpError("Not connected.");
    if (!connecting_)
        return true;
    if (!WaitFor(fd_.get(), POLLOUT, 0))
        return false;
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0) {
        lastError_ = ErrorText(error);
        fd_.reset();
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
    const Steady::time_point until = Steady::now() + std::chrono::milliseconds(timeoutMs);
    StartConnect(host, port);
    while (!ConnectDone()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        if (left <= 0) {
            Disconnect();
            throw ETcpError("Connect timed out.");
        }
        WaitFor(fd_.get(), POLLOUT, int(left));
    }
}

bool TTcpClient::Receive(std::string& received, int timeoutMs, size_t maxBytes)
{
    if (!Connected())
        return false;
    if (!WaitFor(fd_.get(), POLLIN, timeoutMs))
        return true;
    char buffer[16384];
    size_t taken = 0;
    while (taken < maxBytes) {
        const size_t want = std::min(sizeof(buffer), maxBytes - taken);
        const ssize_t got = recv(fd_.get(), buffer, want, 0);
        if (got > 0) {
            received.append(buffer, size_t(got));
            taken += size_t(got);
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
        const std::string message =
            sent < 0 && errno != EAGAIN ? ErrorText(errno) : std::string("Write timed out.");
        Disconnect();
        throw ETcpError(message);
    }
}
