#include "platform/ipc/TcpClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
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

TTcpClient::~TTcpClient()
{
    Disconnect();
}

void TTcpClient::Disconnect()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

void TTcpClient::Connect(const std::string& host, uint16_t port, int timeoutMs)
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
    std::string lastError = "Connection failed";
    for (addrinfo* at = list.get(); at; at = at->ai_next) {
        const int fd =
            socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) {
            lastError = ErrorText(errno);
            continue;
        }
        int error = connect(fd, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            if (!WaitFor(fd, POLLOUT, timeoutMs)) {
                close(fd);
                throw ETcpError("Connect timed out.");
            }
            socklen_t size = sizeof(error);
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        }
        if (error != 0) {
            lastError = ErrorText(error);
            close(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        fd_ = fd;
        return;
    }
    throw ETcpError(lastError);
}

bool TTcpClient::Receive(std::string& received, int timeoutMs)
{
    if (fd_ < 0)
        return false;
    if (!WaitFor(fd_, POLLIN, timeoutMs))
        return true;
    char buffer[16384];
    for (;;) {
        const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        if (got > 0) {
            received.append(buffer, size_t(got));
            if (size_t(got) < sizeof(buffer))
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
}

void TTcpClient::Write(std::string_view bytes, int timeoutMs)
{
    if (fd_ < 0)
        throw ETcpError("Not connected.");
    while (!bytes.empty()) {
        const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitFor(fd_, POLLOUT, timeoutMs))
            continue;
        const std::string message =
            sent < 0 && errno != EAGAIN ? ErrorText(errno) : std::string("Write timed out.");
        Disconnect();
        throw ETcpError(message);
    }
}
