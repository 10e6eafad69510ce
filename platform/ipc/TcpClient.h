#pragma once

// A TCP client in the shape the line protocols of the system lean on: connect with a time-out
// or step by step without waiting, wait for received bytes with a time-out, write a buffer
// whole (or fail after a time-out) or hand it over without waiting, look without waiting
// whether bytes arrived or the peer closed, disconnect. Errors are ETcpError with a readable
// message. Blocking calls block the caller only up to their time-out.
//
// Step by step, nothing waits: the host name is resolved on a thread of its own (a resolver
// that never answers holds no caller), and what the socket does not take at once stays in
// the client's outgoing buffer until later calls hand it over.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/UniqueFd.h"

class ETcpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TTcpAddress {
    sockaddr_storage Address{};
    socklen_t Size = 0;
    int Family = 0, Type = 0, Protocol = 0;
};

// The addresses of a host and port, in the order to try them; ETcpError when the host is not
// found. Runs on the resolving thread.
using TTcpResolver =
    std::function<std::vector<TTcpAddress>(const std::string& host, uint16_t port)>;
// The system's resolver (getaddrinfo).
std::vector<TTcpAddress> SystemResolve(const std::string& host, uint16_t port);

class TTcpClient {
public:
    TTcpClient();
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    TTcpResolver Resolver = SystemResolve;

    // Resolves the host (name or address) and connects; ETcpError on failure or time-out.
    void Connect(const std::string& host, uint16_t port, int timeoutMs);
    // Starts resolving the host and connecting to its first address, without waiting.
    void StartConnect(const std::string& host, uint16_t port);
    // After StartConnect: whether the connection is made, looked at without waiting. A refused
    // attempt goes on with the host's next address; ETcpError when the host is not found or
    // no address is left.
    bool ConnectDone();
    bool Connecting() const { return resolving_ != nullptr || (fd_.valid() && connecting_); }
    bool Connected() const { return fd_.valid() && !connecting_; }
    void Disconnect();

    // Appends what has arrived to `received`, at most `maxBytes`, waiting up to `timeoutMs`
    // for the first byte (0: not at all). Returns false when the peer closed the connection or
    // it failed; the client is then disconnected. Never throws.
    bool Receive(std::string& received, int timeoutMs,
                 size_t maxBytes = std::numeric_limits<size_t>::max());

    // Writes all bytes in one go; ETcpError (and disconnected) when the peer takes nothing
    // for `timeoutMs` or the connection fails.
    void Write(std::string_view bytes, int timeoutMs);

    // Appends the bytes to the outgoing buffer and hands over what the socket takes, without
    // waiting; the rest goes with later calls of Flush.
    void Send(std::string_view bytes, int stallMs);
    // Hands over what the socket takes of the outgoing buffer without waiting. ETcpError (and
    // disconnected) when the connection fails, or when the peer has taken nothing of it for
    // `stallMs` of the programs' clock (CurrentClock).
    void Flush(int stallMs);
    size_t Unsent() const { return outgoing_.size() - outgoingSent_; }
    // Bytes the outgoing buffer holds: the unsent ones and sent ones not dropped yet. Send
    // drops the sent ones once they are as many as the unsent ones, so a peer that keeps
    // taking a little does not make the buffer grow beyond about twice what it has not taken.
    size_t Buffered() const { return outgoing_.size(); }

private:
    struct TResolving;
    // Starts an attempt on each address from the next one until one is under way or made.
    void TryNextAddress();
    [[noreturn]] void Fail(const std::string& message);

    UniqueFd fd_;
    bool connecting_ = false;
    std::shared_ptr<TResolving> resolving_;
    std::vector<TTcpAddress> addresses_;
    size_t nextAddress_ = 0;
    std::string lastError_;
    std::string outgoing_;
    size_t outgoingSent_ = 0;
    // When the peer last took bytes of the outgoing buffer (the programs' clock, milliseconds).
    uint64_t lastTakenMs_ = 0;
};
