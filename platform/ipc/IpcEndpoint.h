#pragma once

// What stands in for window messages between programs. Every program window that others
// address is a named endpoint: a SOCK_SEQPACKET socket named "<class>.<handle>" in a folder
// only the user can enter. The handle is the window handle of the messages: the process id
// times 1024 plus a number of the process's own, so a socket whose process is gone is known
// as stale by its name alone.
//
// Messages keep the window-message shapes: posted (two integers, no answer), sent (two
// integers, one integer answer, with a time-out), copy-data (kind and value, bytes, answered
// like a sent one) and the hung test (a ping with a short time-out). While a send waits, every
// endpoint of the process serves what arrives for it, as a window does for a sent message, so
// two programs that send to each other at once do not lock up.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/UniqueFd.h"

class QSocketNotifier;

using TIpcHandle = uint32_t;

enum class TIpcKind : uint8_t { Post = 1, Send = 2, Reply = 3, CopyData = 4, Ping = 5 };

// One message as the receiver sees it.
struct TIpcMessage {
    TIpcKind kind = TIpcKind::Post;
    TIpcHandle sender = 0;  // the wParam of a window message
    uint32_t msg = 0;       // the message number (posted and sent)
    int32_t lParam = 0;
    uint32_t dwData = 0;    // copy-data: kind and value
    std::vector<uint8_t> data;
};

// Frame layouts on the wire (little-endian, the host's order here): a 12-byte head (kind,
// flags, two spare bytes, sequence number, sender), then by kind: posted and sent 8 bytes
// (message, lParam); reply 4 bytes (result); copy-data 8 bytes (dwData, cbData) and cbData
// bytes; ping nothing.
inline constexpr size_t IpcHeadSize = 12;
inline constexpr size_t IpcMaxCopyData = 1 << 20;
// The shortest frame a kind needs; 0 for an unknown kind.
size_t IpcMinimumFrame(uint8_t kind);

// Where the messages of problems go (dropped frames, refused peers); stderr unless replaced.
extern std::function<void(const std::string&)> IpcLog;

// The user's folder of endpoints: $ZM_IPC_DIR, else $XDG_RUNTIME_DIR/zelmora-ipc, else the
// temporary folder with the user id in its name. Created with mode 0700; a folder that is a
// link, belongs to someone else or is open to others is refused (an exception).
std::string IpcFolder();

struct TIpcWindow {
    TIpcHandle handle = 0;
    std::string className;
};

// Every endpoint of the folder, sorted by handle; stale sockets (their process is gone) are
// removed on the way.
std::vector<TIpcWindow> IpcEnumWindows();
std::vector<TIpcHandle> IpcFindWindows(const std::string& className);
bool IpcWindowExists(TIpcHandle handle);

class TIpcEndpoint {
public:
    using Handler = std::function<int32_t(const TIpcMessage&)>;

    // Creates the endpoint's socket; the handler answers what arrives (a posted message's
    // answer is dropped).
    TIpcEndpoint(std::string className, Handler handler);
    ~TIpcEndpoint();
    TIpcEndpoint(const TIpcEndpoint&) = delete;
    TIpcEndpoint& operator=(const TIpcEndpoint&) = delete;

    TIpcHandle Handle() const { return handle_; }
    const std::string& ClassName() const { return className_; }

    // Fire and forget; false when the frame could not be handed over.
    bool Post(TIpcHandle target, uint32_t msg, int32_t lParam);
    // The receiver's answer, or none when it is gone, refused or did not answer in time.
    std::optional<int32_t> Send(TIpcHandle target, uint32_t msg, int32_t lParam, int timeoutMs);
    std::optional<int32_t> SendCopyData(TIpcHandle target, uint32_t dwData, const void* data, size_t size,
                                        int timeoutMs);
    // The hung test: true when the peer exists but did not answer a ping within the time.
    bool IsHung(TIpcHandle target, int timeoutMs = 200);

    // Serves what has arrived, waiting up to timeoutMs for something (0: no wait).
    void Serve(int timeoutMs = 0);
    // Serves from the Qt event loop (when there is one) from now on.
    void AttachToEventLoop();

    // Frames dropped so far (too short, unknown kind, wrong length).
    int DroppedFrames() const { return dropped_; }

private:
    struct Connection;
    std::optional<int32_t> Request(TIpcHandle target, std::vector<uint8_t> frame, int timeoutMs);
    int ConnectTo(TIpcHandle target);
    void Accept();
    // False when the connection ended.
    bool ReadFrom(Connection& connection);
    void Handle(Connection& connection, const uint8_t* bytes, size_t size);

    std::string className_;
    Handler handler_;
    TIpcHandle handle_ = 0;
    std::string path_;
    UniqueFd listen_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::map<TIpcHandle, UniqueFd> outgoing_;
    std::vector<TIpcHandle> busyOutgoing_;
    uint32_t sequence_ = 0;
    int dropped_ = 0;
    std::vector<uint8_t> buffer_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Serves every endpoint of the process once without waiting (what a waiting send does).
void IpcServeAll(int timeoutMs);
