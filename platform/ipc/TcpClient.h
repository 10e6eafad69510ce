#pragma once

// A TCP client in the shape the line protocols of the system lean on: connect with a time-out
// or step by step without waiting, wait for received bytes with a time-out, write a buffer
// whole (or fail after a time-out), look without waiting whether bytes arrived or the peer
// closed, disconnect. Errors are ETcpError with a readable message. Blocking calls block the
// caller only up to their time-out.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/UniqueFd.h"

class ETcpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTcpClient {
public:
    // Resolves the host (name or address) and connects; ETcpError on failure or time-out.
    void Connect(const std::string& host, uint16_t port, int timeoutMs);
    // Resolves the host and starts connecting to its first address without waiting; ETcpError
    // when the host is not found or no address takes an attempt.
    void StartConnect(const std::string& host, uint16_t port);
    // After StartConnect: whether the connection is made, looked at without waiting. A refused
    // attempt goes on with the host's next address; ETcpError when none is left.
    bool ConnectDone();
    bool Connecting() const { return fd_.valid() && connecting_; }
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

private:
    struct TAddress {
        sockaddr_storage Address{};
        socklen_t Size = 0;
        int Family = 0, Type = 0, Protocol = 0;
    };
    // Starts an attempt on each address from the next one until one is under way or made.
    void TryNextAddress();

    UniqueFd fd_;
    bool connecting_ = false;
    std::vector<TAddress> addresses_;
    size_t nextAddress_ = 0;
    std::string lastError_;
};
