#pragma once

// A TCP client in the shape the line protocols of the system lean on: connect with a time-out,
// wait for received bytes with a time-out, write a buffer whole (or fail after a time-out),
// look without waiting whether bytes arrived or the peer closed, disconnect. Errors are
// ETcpError with a readable message. Blocking calls block the caller only up to their time-out.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class ETcpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTcpClient {
public:
    TTcpClient() = default;
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    // Resolves the host (name or address) and connects; ETcpError on failure or time-out.
    void Connect(const std::string& host, uint16_t port, int timeoutMs);
    bool Connected() const { return fd_ >= 0; }
    void Disconnect();

    // Appends what has arrived to `received`, waiting up to `timeoutMs` for the first byte
    // (0: not at all). Returns false when the peer closed the connection or it failed; the
    // client is then disconnected. Never throws.
    bool Receive(std::string& received, int timeoutMs);

    // Writes all bytes in one go; ETcpError (and disconnected) when the peer takes nothing
    // for `timeoutMs` or the connection fails.
    void Write(std::string_view bytes, int timeoutMs);

private:
    int fd_ = -1;
};
