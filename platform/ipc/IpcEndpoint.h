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
//
// Who sent a message is known from its connection, never from the frame: the first frame on
// a connection names its sender's handle, which must carry the process id the socket's
// credentials give and belong to an endpoint of the folder; the connection stays bound to it
// and a frame naming anyone else is dropped. Going out, a socket whose process is not the one
// its name says is refused. Nothing an endpoint writes waits for a peer that does not read:
// answers and posted messages go into the socket's own bounded queue, and a peer whose queue
// is full is dropped. Probes and the hung test can go out without waiting (SendAsync,
// PingAsync), their answers handed over when the endpoint is served.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include "platform/rtl/UniqueFd.h"

class QSocketNotifier;
class QTimer;

using TIpcHandle = uint32_t;

enum class TIpcKind : uint8_t { Post = 1, Send = 2, Reply = 3, CopyData = 4, Ping = 5 };

// One message as the receiver sees it.
struct TIpcMessage {
    TIpcKind kind = TIpcKind::Post;
    TIpcHandle sender =
        0;              // the wParam of a window message: the endpoint the connection is bound to
    int senderPid = 0;  // the sending process, by the socket's credentials
    std::string senderClass;
    uint32_t msg = 0;       // the message number (posted and sent)
    int32_t lParam = 0;
    uint32_t dwData = 0;    // copy-data: kind and value
    std::vector<uint8_t> data;
};

// Frame layouts on the wire (little-endian, the host's order here): a 12-byte head (kind,
// flags, two spare bytes, sequence number, sender), then by kind: posted and sent 8 bytes
// (message, lParam); reply 4 bytes (result); copy-data 8 bytes (dwData, cbData) and cbData
// bytes; ping nothing. A copy-data frame longer than a piece goes as pieces: the first with
// the flag "more", the next ones each a head with the flag "continued" (and "more" but for
// the last) followed by the following bytes.
inline constexpr size_t IpcHeadSize = 12;
inline constexpr size_t IpcMaxCopyData = 1 << 20;
// A socket takes about 200 KB in one frame; longer frames go in pieces of this size at most.
inline constexpr size_t IpcPieceSize = 128 * 1024;
inline constexpr uint8_t IpcFlagMore = 1;
inline constexpr uint8_t IpcFlagContinued = 2;
// Connections an endpoint keeps at most in all and from one process: a program holding
// connections open cannot lock the others out.
inline constexpr size_t IpcMaxConnections = 64;
inline constexpr size_t IpcMaxConnectionsPerPeer = 8;
// The shortest frame a kind needs; 0 for an unknown kind.
size_t IpcMinimumFrame(uint8_t kind);

// Where the messages of problems go (dropped frames, refused peers); stderr unless replaced.
extern std::function<void(const std::string&)> IpcLog;

// The user's folder of endpoints: $ZM_IPC_DIR, else the private user folder "zelmora-ipc"
// (PrivateUserFolder). Created with mode 0700; a folder that is a link, belongs to someone
// else or is open to others is refused (an exception), as checked on the opened folder.
std::string IpcFolder();
// Why the folder cannot be used, or nothing when it can: for a program to say so and end.
std::optional<std::string> IpcFolderProblem();

// The address of the endpoint socket `name` in the folder, for bind and connect: its path where
// it fits a socket's address (107 bytes), else the same name through a descriptor of the folder
// held while the address lives, so that a folder of any length serves (a long temporary
// folder).
class TIpcAddress {
public:
    TIpcAddress(const std::string& folder, const std::string& name);
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t size() const { return sizeof(address_); }

private:
    UniqueFd folder_;
    sockaddr_un address_{};
};

struct TIpcWindow {
    TIpcHandle handle = 0;
    std::string className;
};

// Every endpoint of the folder, sorted by handle; stale sockets (their process is gone) are
// removed on the way.
std::vector<TIpcWindow> IpcEnumWindows();
std::vector<TIpcHandle> IpcFindWindows(const std::string& className);
bool IpcWindowExists(TIpcHandle handle);
// Whether the process that made the endpoint still runs. One that ended may leave its sockets
// open in a child it forked, where nobody reads them: nothing is handed to it any more.
bool IpcEndpointAlive(TIpcHandle handle);

class TIpcEndpoint {
public:
    using Handler = std::function<int32_t(const TIpcMessage&)>;
    // The answer of a request sent without waiting; none when the peer is gone, does not
    // read or did not answer in time.
    using Answer = std::function<void(std::optional<int32_t>)>;

    // Creates the endpoint's socket; the handler answers what arrives (a posted message's
    // answer is dropped).
    TIpcEndpoint(std::string className, Handler handler);
    ~TIpcEndpoint();
    TIpcEndpoint(const TIpcEndpoint&) = delete;
    TIpcEndpoint& operator=(const TIpcEndpoint&) = delete;

    TIpcHandle Handle() const { return handle_; }
    const std::string& ClassName() const { return className_; }
    // The process that made the endpoint (a forked child inherits it, but does not serve it).
    pid_t Owner() const { return owner_; }

    // Fire and forget; false when the frame could not be handed over. Nothing is handed to a
    // peer whose process has ended, although a connection to it may still take frames (a child
    // it forked holds its sockets); a sent message to it fails at once.
    bool Post(TIpcHandle target, uint32_t msg, int32_t lParam);
    // The receiver's answer, or none when it is gone, refused or did not answer in time.
    std::optional<int32_t> Send(TIpcHandle target, uint32_t msg, int32_t lParam, int timeoutMs);
    std::optional<int32_t> SendCopyData(TIpcHandle target, uint32_t dwData, const void* data, size_t size,
                                        int timeoutMs);
    // The hung test: true when the peer exists but did not answer a ping within the time.
    bool IsHung(TIpcHandle target, int timeoutMs = 200);
    // A sent message, copy-data and the hung test without waiting: the answer comes when the
    // endpoint is served (from the event loop, or by Serve), at the latest once the time is
    // out. True when the frame was handed over (false: the answer will be none).
    bool SendAsync(TIpcHandle target, uint32_t msg, int32_t lParam, int timeoutMs, Answer answer);
    bool SendCopyDataAsync(TIpcHandle target, uint32_t dwData, const void* data, size_t size,
                           int timeoutMs, Answer answer);
    bool PingAsync(TIpcHandle target, int timeoutMs, Answer answer);
    size_t PendingAnswers() const { return pending_.size(); }
    // How many times so far a send waited for a live peer's answer (Send, SendCopyData, IsHung).
    uint64_t Waits() const { return waits_; }

    // Serves what has arrived, waiting up to timeoutMs for something (0: no wait).
    void Serve(int timeoutMs = 0);
    // Serves from the Qt event loop (when there is one) from now on.
    void AttachToEventLoop();

    // Frames dropped so far (too short, unknown kind, wrong length, another's name).
    int DroppedFrames() const { return dropped_; }
    size_t ConnectionCount() const { return connections_.size(); }

private:
    struct Connection;
    struct AsyncLink;
    struct Pending {
        uint32_t sequence = 0;
        TIpcHandle target = 0;
        int64_t deadline = 0;
        Answer answer;
    };
    std::optional<int32_t> Request(TIpcHandle target, std::vector<uint8_t> frame, int timeoutMs);
    bool StartAsync(TIpcHandle target, std::vector<uint8_t> frame, int timeoutMs, Answer answer);
    int ConnectTo(TIpcHandle target);
    void Accept();
    bool AdmitPeer(pid_t pid);
    // False when the connection ended or was dropped.
    bool ReadFrom(int fd);
    void Handle(Connection& connection, const uint8_t* bytes, size_t size);
    bool BindSender(Connection& connection, TIpcHandle sender);
    // Answers that came in on the links of requests sent without waiting; false when the
    // link ended.
    bool ReadAnswers(TIpcHandle target);
    void DropAsyncLink(TIpcHandle target);
    // Hands over the answers that are due: come in, or out of time.
    void DeliverAnswers(std::vector<std::pair<Answer, std::optional<int32_t>>> answers);
    void ExpireAnswers();
    bool AcceptPaused();
    void Watch(std::unique_ptr<QSocketNotifier>& notifier, int fd);
    // Logs a problem with a peer once, until it is forgotten.
    void LogOnce(const std::string& key, const std::string& text);

    std::string className_;
    Handler handler_;
    TIpcHandle handle_ = 0;
    pid_t owner_ = 0;
    std::string path_;
    UniqueFd listen_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::map<TIpcHandle, UniqueFd> outgoing_;
    std::vector<TIpcHandle> busyOutgoing_;
    uint32_t sequence_ = 0;
    int dropped_ = 0;
    uint64_t waits_ = 0;
    std::vector<uint8_t> buffer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> timer_;
    std::map<TIpcHandle, std::unique_ptr<AsyncLink>> async_;
    std::vector<Pending> pending_;
    // After the process ran out of descriptors, new connections wait until then.
    int64_t acceptPausedUntil_ = 0;
    int acceptBackOffMs_ = 0;
    std::vector<std::string> logged_;
};

// Serves every endpoint of the process once without waiting (what a waiting send does).
void IpcServeAll(int timeoutMs);
