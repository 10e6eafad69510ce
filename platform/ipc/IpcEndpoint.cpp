/*
 * Passes messages between processes of one user over Unix sequenced-packet sockets, whose files
 * lie in one folder and are named by class name and handle, which is how peers find them. Incoming
 * frames go from Serve through ReadFrom and Handle to the handler, and its result returns as a
 * reply with the asker's sequence number. Request blocks for its reply but goes on serving this
 * process's endpoints, so handlers can nest and connections are looked up again after one has run.
 * Asynchronous sends park their callback in pending_, which ReadAnswers or ExpireAnswers empties
 * while serving.
 */
#include "platform/ipc/IpcEndpoint.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/rtl/PrivateFolder.h"

// Called without a test for an empty function, so a replacement has to be callable: an empty
// std::function would throw at the first message logged.
std::function<void(const std::string&)> IpcLog = [](const std::string& text) {
    std::fprintf(stderr, "ipc: %s\n", text.c_str());
};

namespace {

// Frames a connection may hand over in one serving round: a flood cannot hold the thread.
constexpr int FramesPerRound = 64;
// The longest whole frame, put together from its pieces.
constexpr size_t FrameLimit = IpcHeadSize + 8 + IpcMaxCopyData;
// After the process ran out of descriptors, accepting waits this long, doubling up to the most.
constexpr int AcceptBackOffFirstMs = 50;
// With these bounds the pauses run 50, 100, 200, 400, 800, 1600 and then 2000 ms; one accepted
// connection starts the series over.
constexpr int AcceptBackOffMostMs = 2000;
// How often an endpoint on the event loop hands over answers that are out of time.
constexpr int TidyPeriodMs = 50;

// Holds plain pointers it does not own: the constructor adds an endpoint once it listens and the
// destructor takes it out. Being a local static, the list is built at first use, whatever the
// order of static initialisation.
std::vector<TIpcEndpoint*>& AllEndpoints()
{
    static std::vector<TIpcEndpoint*> endpoints;
    return endpoints;
}

// The endpoints of this process: a child made by fork inherits its parent's list (and its
// sockets), which it must neither serve nor remove.
std::vector<TIpcEndpoint*> Endpoints()
{
    // A fresh list on each call, so a caller can go on iterating while a handler makes or frees
    // endpoints. The pointers in it may die meanwhile, which is why IpcServeAll checks each
    // against the shared list.
    std::vector<TIpcEndpoint*> own;
    for (TIpcEndpoint* endpoint : AllEndpoints())
        if (endpoint->Owner() == ::getpid())
            own.push_back(endpoint);
    return own;
}

// The steady clock does not jump when the system time is set, so deadlines keep their length. A
// deadline of 0 lies in the past and is used for "out of time already".
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lowest byte first, whatever the machine: 0x01020304 is appended as 04 03 02 01. Get32 reads the
// same order.
void Put32(std::vector<uint8_t>& frame, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Makes no range check: the caller has to know that four bytes exist at the offset. The cast comes
// before the shift because a byte would otherwise be promoted to int, and shifting by 24 could
// reach its sign bit.
uint32_t Get32(const std::vector<uint8_t>& frame, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(frame[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
}

// Byte 0 is the kind, byte 1 the flags that WriteFrame sets on pieces, bytes 2 and 3 stay zero,
// then come the sequence and the sender, four bytes each. These twelve bytes have to agree with
// IpcHeadSize, since Handle reads the body from that offset.
std::vector<uint8_t> Head(TIpcKind kind, uint32_t sequence, TIpcHandle sender)
{
    std::vector<uint8_t> frame{static_cast<uint8_t>(kind), 0, 0, 0};
    Put32(frame, sequence);
    Put32(frame, sender);
    return frame;
}

// The data length is written into the frame although the socket keeps message boundaries; Handle
// compares the two after joining pieces. Both callers check the size against IpcMaxCopyData first,
// and a null pointer is fine when the size is 0.
std::vector<uint8_t> CopyDataFrame(uint32_t sequence, TIpcHandle sender, uint32_t dwData,
                                   const void* data, size_t size)
{
    std::vector<uint8_t> frame = Head(TIpcKind::CopyData, sequence, sender);
    Put32(frame, dwData);
    Put32(frame, static_cast<uint32_t>(size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    frame.insert(frame.end(), bytes, bytes + size);
    return frame;
}

// Splits at the last dot, so a class name may contain dots itself: "a.b.5121" gives class "a.b"
// and handle 5121. Names such as "x.", ".5", "x.0" and "x.5y" are refused, as are the folder
// entries "." and "..", and the window is left untouched then.
bool ParseName(const std::string& name, TIpcWindow& window)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size())
        return false;
    char* end = nullptr;
    const unsigned long handle = std::strtoul(name.c_str() + dot + 1, &end, 10);
    if (*end != '\0' || handle == 0 || handle > 0xFFFFFFFFul)
        return false;
    window.handle = static_cast<TIpcHandle>(handle);
    window.className = name.substr(0, dot);
    return true;
}

// The process of an endpoint exists (it may have ended and wait to be reaped): a quick test,
// made before each message handed to a peer.
bool ProcessExists(TIpcHandle handle)
{
    // The handle carries the process id above its low ten bits, so 5121 >> 10 gives process 5. The
    // test for pid > 0 matters because kill with pid 0 addresses the caller's own process group
    // and would succeed. Signal 0 sends nothing, and a refusal other than ESRCH still proves that
    // the process exists.
    const pid_t pid = static_cast<pid_t>(handle >> 10);
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

bool ProcessAlive(TIpcHandle handle)
{
    if (!ProcessExists(handle))
        return false;
    // A process that has ended but was not yet reaped by its parent has closed its sockets.
    char path[32];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(handle >> 10));
    FILE* file = std::fopen(path, "r");
    // Doubt counts as alive, both here and for a line that does not parse below: IpcEnumWindows
    // removes the socket file of a process reported dead, and a live endpoint must not lose its
    // name that way.
    if (!file)
        return true;
    char state = 0;
    // Starred conversions are not counted, so a result of 1 means the state letter itself was
    // read: from "5 (demo) Z 1" it is Z, a process waiting to be reaped.
    const int read = std::fscanf(file, "%*d (%*[^)]) %c", &state);
    std::fclose(file);
    return read != 1 || state != 'Z';
}

// The kernel records these for the other end of the connection, so they do not depend on anything
// the peer writes in its frames. Accept and ConnectTo both base their checks on them.
std::optional<ucred> Credentials(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials;
}

// The process part of a handle, as the handle is made of it.
bool HandleOfProcess(TIpcHandle handle, pid_t pid)
{
    // The mask repeats the one the constructor applies when it makes the handle, so the two sides
    // compare equal: 5121 belongs to process 5, 6145 to process 6. Handle 0 belongs to no process.
    return handle != 0 && (handle >> 10) == (static_cast<uint32_t>(pid) & 0x3FFFFF);
}

// Waits until the descriptor can be written, up to the deadline.
bool WaitWritable(int fd, int64_t deadline)
{
    for (;;) {
        pollfd item{fd, POLLOUT, 0};
        // Computed anew in each pass, so a wait broken by a signal does not start over with the
        // full time. The lower bound of 0 is needed because poll takes a negative timeout as
        // waiting without end; with a deadline already past, this becomes a single look.
        const int left = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
        const int ready = ::poll(&item, 1, left);
        if (ready > 0)
            return (item.revents & POLLOUT) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A sequenced-packet socket takes a message whole or not at all, so there is no remainder to send
// after a short write. MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE
// that would end the process.
bool WritePiece(int fd, const uint8_t* bytes, size_t size, int64_t deadline)
{
    for (;;) {
        const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written == static_cast<ssize_t>(size))
            return true;
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd, deadline))
            continue;
        // StartAsync looks at errno after a failed write to tell a full queue from a lost peer, so
        // nothing that changes errno belongs between the failure above and this return.
        return false;
    }
}

// Writes a frame (in pieces when it is long), waiting for room up to the deadline; a sent
// message is waited for anyway.
bool WriteFrame(int fd, const std::vector<uint8_t>& frame, int64_t deadline)
{
    if (frame.size() <= IpcPieceSize)
        return WritePiece(fd, frame.data(), frame.size(), deadline);
    std::vector<uint8_t> piece(frame.begin(),
                               frame.begin() + static_cast<std::ptrdiff_t>(IpcPieceSize));
    // The first piece carries the real head with the "more" flag alone; the missing "continued"
    // flag is how Handle knows that a new frame starts here.
    piece[1] = IpcFlagMore;
    if (!WritePiece(fd, piece.data(), piece.size(), deadline))
        return false;
    // Further pieces repeat the head, which leaves less room for data. If a piece held 100 bytes
    // and the head 12, a frame of 250 bytes would go as pieces of 100, 100 and 74 bytes, carrying
    // the frame's bytes 0 to 99, 100 to 187 and 188 to 249. The last one has the "continued" flag
    // without "more".
    const size_t step = IpcPieceSize - IpcHeadSize;
    for (size_t at = IpcPieceSize; at < frame.size(); at += step) {
        const size_t size = std::min(step, frame.size() - at);
        piece.assign(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(IpcHeadSize));
        piece[1] =
            static_cast<uint8_t>(IpcFlagContinued | (at + size < frame.size() ? IpcFlagMore : 0));
        piece.insert(piece.end(), frame.begin() + static_cast<std::ptrdiff_t>(at),
                     frame.begin() + static_cast<std::ptrdiff_t>(at + size));
        // All pieces share one deadline. A failure here leaves the receiver with half a frame, so
        // the caller has to give up the connection, as Request and StartAsync do, and not write on
        // over it.
        if (!WritePiece(fd, piece.data(), piece.size(), deadline))
            return false;
    }
    return true;
}

// Full and Gone are kept apart because they call for different steps: after Gone, Post tries once
// more on a new connection, while after Full it gives up on the peer for this message.
enum class TWriteResult { Written, Full, Gone };

// A short frame written without waiting: a peer whose socket queue is full does not read.
TWriteResult WriteNow(int fd, const std::vector<uint8_t>& frame)
{
    for (;;) {
        const ssize_t written = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written == static_cast<ssize_t>(frame.size()))
            return TWriteResult::Written;
        if (written < 0 && errno == EINTR)
            continue;
        return written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? TWriteResult::Full
                                                                        : TWriteResult::Gone;
    }
}

} // namespace

// Gives the size of head plus fixed body: two 32-bit words for a post, send or copy-data frame,
// one for a reply, none for a ping. For copy-data this is also the offset where the data begins. A
// result of 0 stands for an unknown kind, which Handle drops.
size_t IpcMinimumFrame(uint8_t kind)
{
    switch (static_cast<TIpcKind>(kind)) {
    case TIpcKind::Post:
    case TIpcKind::Send:
    case TIpcKind::CopyData:
        return IpcHeadSize + 8;
    case TIpcKind::Reply:
        return IpcHeadSize + 4;
    case TIpcKind::Ping:
        return IpcHeadSize;
    }
    return 0;
}

// The path of a Unix socket has to fit the small fixed array sun_path, its ending zero included,
// hence the >= in both tests. A longer path is reached through an open descriptor of the folder,
// as in "/proc/self/fd/7/demo.5121"; the socket file still lands in the real folder under its
// usual name. That descriptor is a member because the short path works just as long as it stays
// open.
TIpcAddress::TIpcAddress(const std::string& folder, const std::string& name)
{
    address_.sun_family = AF_UNIX;
    std::string path = folder + "/" + name;
    if (path.size() >= sizeof(address_.sun_path)) {
        folder_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder_)
            throw std::runtime_error("ipc: cannot open the folder " + folder + ": " +
                                     std::strerror(errno));
        path = "/proc/self/fd/" + std::to_string(folder_.get()) + "/" + name;
        if (path.size() >= sizeof(address_.sun_path))
            throw std::runtime_error("ipc: socket name too long: " + name);
    }
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
}

// Worked out anew on each call, and it throws when the folder cannot be used. Processes find each
// other only when they arrive at the same folder, so ZM_IPC_DIR has to be equal for them; an empty
// value counts as not set.
std::string IpcFolder()
{
    if (const char* own = std::getenv("ZM_IPC_DIR"); own && *own) {
        EnsurePrivateFolder(own);
        return own;
    }
    return PrivateUserFolder("zelmora-ipc").string();
}

// Runs IpcFolder just for its exception and hands over the text, so a caller can report the
// trouble without catching anything; no value means the folder can be used.
std::optional<std::string> IpcFolderProblem()
{
    try {
        IpcFolder();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

// The folder is the register of endpoints: nothing else lists them across processes. A folder that
// cannot be opened gives an empty list, though IpcFolder itself may throw.
std::vector<TIpcWindow> IpcEnumWindows()
{
    const std::string folder = IpcFolder();
    std::vector<TIpcWindow> windows;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return windows;
    while (dirent* entry = ::readdir(dir)) {
        TIpcWindow window;
        if (!ParseName(entry->d_name, window))
            continue;
        // A killed process runs no destructor and leaves its socket file behind, so whoever lists
        // the folder next clears it away.
        if (!ProcessAlive(window.handle)) {
            ::unlink((folder + "/" + entry->d_name).c_str());
            continue;
        }
        windows.push_back(std::move(window));
    }
    ::closedir(dir);
    // The folder is read in no particular order; sorting makes the result repeatable and puts the
    // endpoints of one process side by side, as the process id forms the upper bits of the handle.
    std::sort(windows.begin(), windows.end(),
              [](const TIpcWindow& a, const TIpcWindow& b) { return a.handle < b.handle; });
    return windows;
}

// Several endpoints may share a class name, in one process or in many; their handles come in
// ascending order from IpcEnumWindows.
std::vector<TIpcHandle> IpcFindWindows(const std::string& className)
{
    std::vector<TIpcHandle> handles;
    for (const TIpcWindow& window : IpcEnumWindows())
        if (window.className == className)
            handles.push_back(window.handle);
    return handles;
}

// Tells about the process, not the endpoint: after an endpoint is freed in a program that runs on,
// this still gives true while IpcWindowExists gives false.
bool IpcEndpointAlive(TIpcHandle handle)
{
    return ProcessAlive(handle);
}

bool IpcWindowExists(TIpcHandle handle)
{
    for (const TIpcWindow& window : IpcEnumWindows())
        if (window.handle == handle)
            return true;
    return false;
}

// One incoming connection, on which peers ask and this endpoint answers. Members are destroyed in
// reverse order, so the notifier goes before the descriptor it watches is closed; keep that order.
struct TIpcEndpoint::Connection {
    UniqueFd fd;
    std::unique_ptr<QSocketNotifier> notifier;
    pid_t pid = 0;
    // The endpoint the connection is bound to by its first frame.
    TIpcHandle sender = 0;
    std::string senderClass;
    // The pieces of a long frame so far.
    std::vector<uint8_t> partial;
    // Handle marks the connection instead of erasing it, because ReadFrom further up the stack
    // still works with it. ReadFrom then returns false at its next look and Serve does the
    // erasing.
    bool dropped = false;
};

// An outgoing connection for asynchronous sends, apart from the ones in outgoing_: Request reads
// replies from its own connection and discards those it did not ask for, so sharing one would lose
// asynchronous answers. The notifier comes second for the same reason as in Connection.
struct TIpcEndpoint::AsyncLink {
    UniqueFd fd;
    std::unique_ptr<QSocketNotifier> notifier;
};

// Throws when no endpoint can be set up, and the object joins the list of endpoints only after
// listening has succeeded. A slash is refused in the class name because the name becomes part of a
// file name.
TIpcEndpoint::TIpcEndpoint(std::string className, Handler handler)
    : className_(std::move(className)), handler_(std::move(handler))
{
    if (className_.empty() || className_.find('/') != std::string::npos)
        throw std::invalid_argument("ipc: bad class name");
    const std::string folder = IpcFolder();
    listen_.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listen_)
        throw std::runtime_error(std::string("ipc: socket: ") + std::strerror(errno));
    // A name a live endpoint holds is never taken over: only a leftover that nobody listens
    // on any more (of an earlier process with this id) is removed and its name used.
    static uint32_t number = 0;
    // Tries each of the 1023 numbers at most once. The counter is shared by the endpoints of the
    // process and runs on from the last one used, so a number just freed is not taken again at
    // once.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 1023)
            throw std::runtime_error("ipc: no free endpoint name for " + className_);
        number = number % 1023 + 1;
        // Process id above, number in the low ten bits: process 5 with number 1 gives 5 * 1024 + 1
        // = 5121. The number runs from 1 to 1023 and never touches the process part, which
        // HandleOfProcess and ProcessExists take out again.
        handle_ = (static_cast<uint32_t>(::getpid()) & 0x3FFFFF) << 10 | number;
        const std::string name = className_ + "." + std::to_string(handle_);
        path_ = folder + "/" + name;
        const TIpcAddress address(folder, name);
        if (::bind(listen_.get(), address.get(), address.size()) == 0)
            break;
        if (errno != EADDRINUSE)
            throw std::runtime_error("ipc: cannot listen on " + path_ + ": " +
                                     std::strerror(errno));
        UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // A refused connection means that the file is there but nobody listens behind it. Other
        // outcomes, a full queue among them, are taken as a live holder, and the loop goes on to
        // the next number.
        if (probe && ::connect(probe.get(), address.get(), address.size()) != 0 &&
            errno == ECONNREFUSED) {
            ::unlink(path_.c_str());
            if (::bind(listen_.get(), address.get(), address.size()) == 0)
                break;
        }
        IpcLog("refused the name " + className_ + "." + std::to_string(handle_) +
               ": a live endpoint holds it");
    }
    if (::listen(listen_.get(), 64) != 0)
        throw std::runtime_error("ipc: cannot listen on " + path_ + ": " + std::strerror(errno));
    // Remembered so that a forked child, which has a copy of this object but another process id,
    // can be told from the owner.
    owner_ = ::getpid();
    AllEndpoints().push_back(this);
}

TIpcEndpoint::~TIpcEndpoint()
{
    auto& all = AllEndpoints();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // In a forked child the copy goes without removing the file, which still names the parent's
    // listening socket.
    if (owner_ == ::getpid())
        ::unlink(path_.c_str());
}

// Does nothing before AttachToEventLoop or when the descriptor is watched already, so callers need
// not ask first. Whichever descriptor wakes it, the notifier serves the whole endpoint without
// waiting.
void TIpcEndpoint::Watch(std::unique_ptr<QSocketNotifier>& notifier, int fd)
{
    if (!notifier_ || notifier)
        return;
    notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Serve(0); });
}

// Has no effect without a Qt application or when called a second time. An endpoint that is not
// attached works just as well, but then somebody has to call Serve or IpcServeAll.
void TIpcEndpoint::AttachToEventLoop()
{
    if (!QCoreApplication::instance() || notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(listen_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Serve(0); });
    // Connections opened before attaching get their notifiers now. This has to follow the making
    // of notifier_, since Watch takes an empty notifier_ as "not attached".
    for (auto& connection : connections_)
        Watch(connection->notifier, connection->fd.get());
    for (auto& [target, link] : async_)
        Watch(link->notifier, link->fd.get());
    // Answers out of time and a pause of accepting end even while nothing arrives.
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(TidyPeriodMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // With nothing pending and no pause, a tick costs no more than this test.
        if (!pending_.empty() || acceptPausedUntil_ != 0)
            Serve(0);
    });
    timer_->start();
}

// Keeps the last 256 keys and forgets the oldest first, so memory stays bounded; a forgotten key
// can be logged again. ConnectTo also removes the keys of a peer it has reached, so that a new
// trouble with that peer shows up.
void TIpcEndpoint::LogOnce(const std::string& key, const std::string& text)
{
    if (std::find(logged_.begin(), logged_.end(), key) != logged_.end())
        return;
    if (logged_.size() >= 256)
        logged_.erase(logged_.begin());
    logged_.push_back(key);
    IpcLog(text);
}

// Also ends a pause that has run out and turns the listening notifier back on. The back-off length
// stays as it is, so that a further failure doubles it; Accept resets it on success.
bool TIpcEndpoint::AcceptPaused()
{
    if (acceptPausedUntil_ == 0)
        return false;
    if (NowMs() < acceptPausedUntil_)
        return true;
    acceptPausedUntil_ = 0;
    if (notifier_)
        notifier_->setEnabled(true);
    return false;
}

// Two limits, per process and in total: without the first, one busy process could take up every
// place. Each refusal is logged once per key, and the caller closes the connection by letting its
// descriptor go.
bool TIpcEndpoint::AdmitPeer(pid_t pid)
{
    const size_t ofPeer = static_cast<size_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [pid](const auto& connection) { return connection->pid == pid; }));
    if (ofPeer >= IpcMaxConnectionsPerPeer) {
        LogOnce("many:" + std::to_string(pid),
                "refused more than " + std::to_string(IpcMaxConnectionsPerPeer) +
                    " connections from process " + std::to_string(pid) + " at " + className_);
        return false;
    }
    if (connections_.size() >= IpcMaxConnections) {
        LogOnce("full", "refused a connection from process " + std::to_string(pid) + " at " +
                            className_ + ": " + std::to_string(IpcMaxConnections) + " are open");
        return false;
    }
    return true;
}

void TIpcEndpoint::Accept()
{
    if (AcceptPaused())
        return;
    // Takes connections until the queue is empty, which accept4 reports as an error like any
    // other; lack of descriptors or memory is the one group that also starts a pause.
    for (;;) {
        UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection waits in the queue; trying again at once would only spin.
                acceptBackOffMs_ =
                    std::clamp(acceptBackOffMs_ * 2, AcceptBackOffFirstMs, AcceptBackOffMostMs);
                acceptPausedUntil_ = NowMs() + acceptBackOffMs_;
                // The waiting connection keeps the listening socket readable, so an enabled
                // notifier would fire again and again during the pause.
                if (notifier_)
                    notifier_->setEnabled(false);
                LogOnce("descriptors",
                        "out of descriptors at " + className_ + ": new connections wait");
            }
            return;
        }
        acceptBackOffMs_ = 0;
        const std::optional<ucred> credentials = Credentials(fd.get());
        if (!credentials || credentials->uid != ::getuid()) {
            IpcLog("refused a peer of another user at " + className_);
            continue;
        }
        if (!AdmitPeer(credentials->pid))
            continue;
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(fd);
        connection->pid = credentials->pid;
        Watch(connection->notifier, connection->fd.get());
        connections_.push_back(std::move(connection));
    }
}

// False tells Serve to erase the connection: the peer closed it, reading failed, or it was marked
// as dropped. True keeps it, also when it has vanished meanwhile and there is nothing left to
// erase.
bool TIpcEndpoint::ReadFrom(int fd)
{
    std::vector<uint8_t>& frame = buffer_;
    frame.resize(IpcPieceSize);
    for (int i = 0; i < FramesPerRound; ++i) {
        // A handler's send serves this endpoint meanwhile and may have ended the connection.
        const auto it =
            std::find_if(connections_.begin(), connections_.end(),
                         [fd](const auto& connection) { return connection->fd.get() == fd; });
        if (it == connections_.end())
            return true;
        Connection& connection = **it;
        if (connection.dropped)
            return false;
        // With MSG_TRUNC the call returns the real length of the message even when it did not fit,
        // which is how the test below notices a frame that was cut.
        const ssize_t got = ::recv(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (static_cast<size_t>(got) > frame.size()) {
            ++dropped_;
            IpcLog("dropped a frame larger than any message at " + className_);
            continue;
        }
        Handle(connection, frame.data(), static_cast<size_t>(got));
    }
    // After a full round the remaining frames wait in the socket, and the next poll reports it as
    // readable again.
    return true;
}

// The first frame ties the connection to one endpoint of the process at the other end; later
// frames are compared with that handle alone, without reading the folder again. A process 5 may so
// speak as 5121, but a frame naming 6145 is refused because that handle belongs to process 6.
bool TIpcEndpoint::BindSender(Connection& connection, TIpcHandle sender)
{
    if (connection.sender != 0) {
        if (sender == connection.sender)
            return true;
        IpcLog("dropped a frame in the name of " + std::to_string(sender) +
               " on the connection of " + connection.senderClass + "." +
               std::to_string(connection.sender) + " (process " + std::to_string(connection.pid) +
               ") at " + className_);
        return false;
    }
    std::string senderClass;
    bool registered = false;
    if (HandleOfProcess(sender, connection.pid)) {
        for (const TIpcWindow& window : IpcEnumWindows())
            if (window.handle == sender) {
                senderClass = window.className;
                registered = true;
            }
        // A program that has ended since it wrote (its endpoint gone with it) still sent what
        // its own connection carries.
        registered = registered || !ProcessAlive(sender);
    }
    if (!registered) {
        IpcLog("dropped a frame of process " + std::to_string(connection.pid) + " in the name of " +
               std::to_string(sender) + ", which is no endpoint of that process, at " + className_);
        return false;
    }
    connection.sender = sender;
    connection.senderClass = std::move(senderClass);
    return true;
}

// Takes one frame or piece through joining, checking, the handler and the reply. What does not
// pass a check is counted in dropped_ and logged, and the connection stays open for the next
// frame.
void TIpcEndpoint::Handle(Connection& connection, const uint8_t* bytes, size_t size)
{
    // A handler may send, and a waiting send serves this endpoint again into the same buffer:
    // the message takes its own copy of the bytes first.
    std::vector<uint8_t> frame(bytes, bytes + size);
    // A frame shorter than the head gets no flags and fails the length check further down. This
    // also makes the subtraction of the head size below unable to go under zero.
    const uint8_t flags = frame.size() >= IpcHeadSize ? frame[1] : 0;
    if (flags & (IpcFlagMore | IpcFlagContinued)) {
        // A continuing piece needs a frame already begun and must keep the sum within FrameLimit;
        // a first piece needs none begun and must be copy-data, the one kind that may be split.
        // The limit bounds what a peer can make this process store.
        const bool continued = (flags & IpcFlagContinued) != 0;
        const bool fits =
            continued ? !connection.partial.empty() &&
                            connection.partial.size() + frame.size() - IpcHeadSize <= FrameLimit
                      : connection.partial.empty() &&
                            frame[0] == static_cast<uint8_t>(TIpcKind::CopyData);
        if (!fits) {
            connection.partial.clear();
            ++dropped_;
            IpcLog("dropped a piece of a frame that does not fit at " + className_);
            return;
        }
        if (continued)
            connection.partial.insert(connection.partial.end(), frame.begin() + IpcHeadSize,
                                      frame.end());
        else
            connection.partial = std::move(frame);
        if (flags & IpcFlagMore)
            return;
        // Leaves partial empty for the next long frame. The kept head is that of the first piece,
        // so its "more" flag is cleared before the frame is treated like one that came whole.
        frame = std::exchange(connection.partial, {});
        frame[1] = 0;
    } else if (!connection.partial.empty()) {
        // A whole frame in the middle of a split one means that the rest will not come. The pieces
        // so far are dropped, and the new frame is still handled below.
        connection.partial.clear();
        ++dropped_;
        IpcLog("dropped an unfinished frame at " + className_);
    }
    // Replies are refused here because this side of a connection only receives requests; answers
    // are read by Request and ReadAnswers on the connections this process opened.
    const size_t minimum = frame.empty() ? 0 : IpcMinimumFrame(frame[0]);
    if (minimum == 0 || frame.size() < minimum || frame[0] == static_cast<uint8_t>(TIpcKind::Reply)) {
        ++dropped_;
        IpcLog("dropped a malformed frame at " + className_);
        return;
    }
    TIpcMessage message;
    message.kind = static_cast<TIpcKind>(frame[0]);
    const uint32_t sequence = Get32(frame, 4);
    if (!BindSender(connection, Get32(frame, 8))) {
        ++dropped_;
        return;
    }
    message.sender = connection.sender;
    message.senderPid = connection.pid;
    message.senderClass = connection.senderClass;
    if (message.kind == TIpcKind::CopyData) {
        message.dwData = Get32(frame, IpcHeadSize);
        const uint32_t size = Get32(frame, IpcHeadSize + 4);
        // The stated length has to equal what follows the fixed part: a frame 30 bytes longer than
        // the minimum must say 30.
        if (size != frame.size() - minimum) {
            ++dropped_;
            IpcLog("dropped a copy-data frame whose length does not match at " + className_);
            return;
        }
        message.data.assign(frame.begin() + static_cast<std::ptrdiff_t>(minimum), frame.end());
    } else if (message.kind != TIpcKind::Ping) {
        message.msg = Get32(frame, IpcHeadSize);
        message.lParam = static_cast<int32_t>(Get32(frame, IpcHeadSize + 4));
    }
    // Copied before the handler runs, because the handler may serve this endpoint again, which can
    // erase the connection and leave the reference dangling.
    const pid_t pid = connection.pid;
    const int fd = connection.fd.get();
    int32_t result = 0;
    // A ping does not reach the handler and is answered with 0: it shows that the endpoint is
    // being served, not what the program makes of a message.
    if (message.kind != TIpcKind::Ping && handler_)
        result = handler_(message);
    if (message.kind == TIpcKind::Post)
        return;
    // Carries the asker's sequence number, by which the asker finds the request this reply belongs
    // to.
    std::vector<uint8_t> reply = Head(TIpcKind::Reply, sequence, handle_);
    Put32(reply, static_cast<uint32_t>(result));
    // The handler may have served this endpoint again and the connection may be gone; a peer
    // that has gone meanwhile simply misses its answer.
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [fd](const auto& c) { return c->fd.get() == fd; });
    if (it == connections_.end())
        return;
    if (WriteNow(fd, reply) == TWriteResult::Full) {
        // Its socket's queue is full: the peer sends and does not read its answers.
        LogOnce("unread:" + std::to_string(pid), "dropped process " + std::to_string(pid) + " at " +
                                                     className_ + ": it does not read its answers");
        (*it)->dropped = true;
    }
}

// One round: answers and incoming frames that are ready, then new connections, then answers out of
// time. The timeout must not be negative, as it is the upper bound of the clamps below, which have
// 0 as the lower one.
void TIpcEndpoint::Serve(int timeoutMs)
{
    // Answers are read before any is taken as out of time: one that came in time while the
    // owner's thread was busy elsewhere (a long tick) waits in its socket and still counts.
    const bool paused = AcceptPaused();
    // While accepting is paused the place is kept with -1, which poll skips, so that item 0 stays
    // the listening socket and the index sums below hold.
    std::vector<pollfd> items{{paused ? -1 : listen_.get(), POLLIN, 0}};
    for (const auto& connection : connections_)
        items.push_back({connection->fd.get(), POLLIN, 0});
    std::vector<TIpcHandle> links;
    for (const auto& [target, link] : async_) {
        items.push_back({link->fd.get(), POLLIN, 0});
        links.push_back(target);
    }
    int wait = timeoutMs;
    if (paused)
        wait = static_cast<int>(std::clamp<int64_t>(acceptPausedUntil_ - NowMs(), 0, timeoutMs));
    if (!pending_.empty()) {
        int64_t first = pending_.front().deadline;
        for (const Pending& pending : pending_)
            first = std::min(first, pending.deadline);
        // Shortens the wait to the earliest deadline, so that an expired answer is told on time:
        // with a timeout of 1000 ms and an answer due in 300 ms, poll waits 300 ms.
        wait = static_cast<int>(std::clamp<int64_t>(first - NowMs(), 0, wait));
    }
    if (::poll(items.data(), items.size(), wait) <= 0) {
        ExpireAnswers();
        return;
    }
    // Handlers may send, and a waiting send serves this endpoint again: work on a snapshot.
    std::vector<int> ready;
    const size_t connectionItems = 1 + connections_.size();
    for (size_t i = 1; i < connectionItems; ++i)
        if (items[i].revents)
            ready.push_back(items[i].fd);
    std::vector<TIpcHandle> readyLinks;
    for (size_t i = connectionItems; i < items.size(); ++i)
        if (items[i].revents)
            readyLinks.push_back(links[i - connectionItems]);
    for (int fd : ready) {
        if (ReadFrom(fd))
            continue;
        const auto it =
            std::find_if(connections_.begin(), connections_.end(),
                         [fd](const auto& connection) { return connection->fd.get() == fd; });
        // Searched again by descriptor, as handlers may have changed the list while ReadFrom ran
        // and an earlier iterator would be invalid.
        if (it != connections_.end())
            connections_.erase(it);
    }
    // The count is checked because an answer delivered for one link may send again and drop
    // another link of this snapshot.
    for (TIpcHandle target : readyLinks)
        if (async_.count(target) && !ReadAnswers(target))
            DropAsyncLink(target);
    // Connections taken here were not part of this poll; their first frames are read in a later
    // round.
    if (items[0].revents)
        Accept();
    ExpireAnswers();
}

// The timeout applies to the endpoints one after another: three idle ones served with 100 ms can
// take 300 ms in total.
void IpcServeAll(int timeoutMs)
{
    // A handler may create or free endpoints: serve a copy of the list.
    const std::vector<TIpcEndpoint*> endpoints = Endpoints();
    for (TIpcEndpoint* endpoint : endpoints) {
        const std::vector<TIpcEndpoint*>& all = AllEndpoints();
        if (std::find(all.begin(), all.end(), endpoint) != all.end())
            endpoint->Serve(timeoutMs);
    }
}

// Returns a descriptor the caller has to own, or -1 after any failure. The checks run before a
// single message is written, so nothing is sent to a socket held by another user or by a process
// other than the one the handle names.
int TIpcEndpoint::ConnectTo(TIpcHandle target)
{
    std::string className;
    for (const TIpcWindow& window : IpcEnumWindows())
        if (window.handle == target)
            className = window.className;
    if (className.empty())
        return -1;
    const std::string name = className + "." + std::to_string(target);
    const TIpcAddress address(IpcFolder(), name);
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return -1;
    if (::connect(fd.get(), address.get(), address.size()) != 0) {
        // A process that is stopped or does not serve its endpoint leaves connections waiting
        // until its queue is full.
        if (errno == EAGAIN)
            LogOnce("stopped:" + name,
                    "cannot reach " + name + ": it takes no connections (stopped or not serving)");
        return -1;
    }
    const std::optional<ucred> credentials = Credentials(fd.get());
    if (!credentials) {
        LogOnce("credentials:" + name,
                "cannot check who holds " + name + ": " + std::strerror(errno));
        return -1;
    }
    if (credentials->uid != ::getuid()) {
        LogOnce("user:" + name, "refused to talk to a peer of another user: " + name);
        return -1;
    }
    if (!HandleOfProcess(target, credentials->pid)) {
        LogOnce("pid:" + name, "refused to talk to " + name + ": its socket belongs to process " +
                                   std::to_string(credentials->pid) +
                                   ", not to the one its name says");
        return -1;
    }
    // The peer was reached, so its earlier troubles may be logged again if they come back. Keys
    // end with the peer's name, as "stopped:demo.5121" ends with "demo.5121", which is what the
    // comparison of the tail looks for.
    logged_.erase(std::remove_if(logged_.begin(), logged_.end(),
                                 [&name](const std::string& key) {
                                     return key.size() > name.size() &&
                                            key.compare(key.size() - name.size(), name.size(),
                                                        name) == 0;
                                 }),
                  logged_.end());
    return fd.release();
}

// Sends a frame and waits for its reply. No value covers every way of failing: the process is
// gone, cannot be reached, closed the connection or did not answer in time; the caller cannot tell
// these apart. Handlers may run inside this call, so callers must expect their own state to change
// meanwhile.
std::optional<int32_t> TIpcEndpoint::Request(TIpcHandle target, std::vector<uint8_t> frame, int timeoutMs)
{
    const int64_t deadline = NowMs() + std::max(0, timeoutMs);
    const uint32_t sequence = Get32(frame, 4);
    if (!ProcessExists(target)) {
        outgoing_.erase(target);
        return std::nullopt;
    }
    ++waits_;
    // A send made while another to the same peer waits (a handler sending during a wait)
    // gets a connection of its own, so that each reads its own answer.
    const bool nested = std::find(busyOutgoing_.begin(), busyOutgoing_.end(), target) != busyOutgoing_.end();
    UniqueFd temporary;
    int fd = -1;
    if (nested) {
        temporary.reset(ConnectTo(target));
        fd = temporary.get();
    } else {
        auto it = outgoing_.find(target);
        if (it == outgoing_.end() || !it->second)
            it = outgoing_.insert_or_assign(target, UniqueFd(ConnectTo(target))).first;
        fd = it->second.get();
    }
    if (fd < 0 || !WriteFrame(fd, frame, deadline)) {
        if (!nested)
            outgoing_.erase(target);
        return std::nullopt;
    }
    // Marks the target as in use until this call ends, which makes a request from a handler open a
    // temporary connection.
    busyOutgoing_.push_back(target);
    // Clears the mark on every way out, exceptions included. It erases a single entry, since a
    // nested request to the same target has added one of its own.
    struct Release {
        std::vector<TIpcHandle>& busy;
        TIpcHandle target;
        ~Release() { busy.erase(std::find(busy.begin(), busy.end(), target)); }
    } release{busyOutgoing_, target};

    std::vector<uint8_t> reply(IpcHeadSize + 4 + 64);
    for (;;) {
        // Wait for the answer and, meanwhile, for anything that arrives for this process.
        std::vector<pollfd> items{{fd, POLLIN, 0}};
        for (TIpcEndpoint* endpoint : Endpoints()) {
            items.push_back(
                {endpoint->acceptPausedUntil_ ? -1 : endpoint->listen_.get(), POLLIN, 0});
            for (const auto& connection : endpoint->connections_)
                items.push_back({connection->fd.get(), POLLIN, 0});
            for (const auto& [handle, link] : endpoint->async_)
                items.push_back({link->fd.get(), POLLIN, 0});
        }
        const int64_t left = deadline - NowMs();
        if (left < 0)
            break;
        // Waits at most 50 ms at a time even when more is left, so that expired answers and a
        // finished pause are dealt with although no descriptor becomes ready.
        const int ready = ::poll(items.data(), items.size(),
                                 static_cast<int>(std::min<int64_t>(left, TidyPeriodMs)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            IpcServeAll(0);  // answers out of time, a pause of accepting that ended
            continue;
        }
        // The own answer is looked at before other work, so a reply that has arrived returns at
        // once without running handlers first.
        if (items[0].revents & POLLIN) {
            const ssize_t got = ::recv(fd, reply.data(), reply.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                break;
            if (got >= static_cast<ssize_t>(IpcHeadSize + 4) && reply[0] == static_cast<uint8_t>(TIpcKind::Reply) &&
                Get32(reply, 4) == sequence)
                return static_cast<int32_t>(Get32(reply, IpcHeadSize));
            continue;  // an answer to an earlier request that timed out
        }
        // Reached only when nothing is left to read, so an answer sent just before the peer closed
        // is still taken above.
        if (items[0].revents & (POLLHUP | POLLERR))
            break;
        IpcServeAll(0);
    }
    // Gone or too slow: the connection is not used again, so a late answer cannot be taken
    // for the answer of a later request.
    if (!nested)
        outgoing_.erase(target);
    return std::nullopt;
}

// Hands a message over without waiting for room or an answer. True means that the frame lies in
// the socket's queue, not that the peer has read it.
bool TIpcEndpoint::Post(TIpcHandle target, uint32_t msg, int32_t lParam)
{
    if (!ProcessExists(target)) {
        outgoing_.erase(target);
        return false;
    }
    std::vector<uint8_t> frame = Head(TIpcKind::Post, ++sequence_, handle_);
    Put32(frame, msg);
    Put32(frame, static_cast<uint32_t>(lParam));
    // A kept connection may have been closed by the peer since its last use, which shows only when
    // writing. The second attempt then connects afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = outgoing_.find(target);
        if (it == outgoing_.end() || !it->second)
            it = outgoing_.insert_or_assign(target, UniqueFd(ConnectTo(target))).first;
        if (!it->second)
            break;
        const TWriteResult result = WriteNow(it->second.get(), frame);
        if (result == TWriteResult::Written)
            return true;
        outgoing_.erase(target);
        if (result == TWriteResult::Full) {
            // Its queue is full: the peer does not read. It is dropped, never waited for.
            LogOnce("full:" + std::to_string(target), "dropped the connection to " +
                                                          std::to_string(target) +
                                                          ": it does not read its messages");
            return false;
        }
    }
    return false;
}

std::optional<int32_t> TIpcEndpoint::Send(TIpcHandle target, uint32_t msg, int32_t lParam, int timeoutMs)
{
    std::vector<uint8_t> frame = Head(TIpcKind::Send, ++sequence_, handle_);
    Put32(frame, msg);
    Put32(frame, static_cast<uint32_t>(lParam));
    return Request(target, std::move(frame), timeoutMs);
}

// Data over the limit is not sent at all and gives the same empty result as a request without an
// answer.
std::optional<int32_t> TIpcEndpoint::SendCopyData(TIpcHandle target, uint32_t dwData, const void* data, size_t size,
                                                  int timeoutMs)
{
    if (size > IpcMaxCopyData)
        return std::nullopt;
    return Request(target, CopyDataFrame(++sequence_, handle_, dwData, data, size), timeoutMs);
}

// A target that is not registered counts as not hung. One that is registered but cannot be
// reached, or does not serve its endpoint within the timeout, counts as hung.
bool TIpcEndpoint::IsHung(TIpcHandle target, int timeoutMs)
{
    if (!IpcWindowExists(target))
        return false;
    return !Request(target, Head(TIpcKind::Ping, ++sequence_, handle_), timeoutMs).has_value();
}

// The callback is told in either case: with the result, or with no value when time runs out. A
// return of false means that the frame was not handed over, and the callback then runs with no
// value at the next serving, not inside this call.
bool TIpcEndpoint::SendAsync(TIpcHandle target, uint32_t msg, int32_t lParam, int timeoutMs,
                             Answer answer)
{
    std::vector<uint8_t> frame = Head(TIpcKind::Send, ++sequence_, handle_);
    Put32(frame, msg);
    Put32(frame, static_cast<uint32_t>(lParam));
    return StartAsync(target, std::move(frame), timeoutMs, std::move(answer));
}

bool TIpcEndpoint::SendCopyDataAsync(TIpcHandle target, uint32_t dwData, const void* data,
                                     size_t size, int timeoutMs, Answer answer)
{
    // Target 0 and an empty frame make StartAsync skip connecting and just queue the callback, so
    // oversized data is reported the same way as other failures.
    if (size > IpcMaxCopyData)
        return StartAsync(0, {}, 0, std::move(answer));
    return StartAsync(target, CopyDataFrame(++sequence_, handle_, dwData, data, size), timeoutMs,
                      std::move(answer));
}

bool TIpcEndpoint::PingAsync(TIpcHandle target, int timeoutMs, Answer answer)
{
    return StartAsync(target, Head(TIpcKind::Ping, ++sequence_, handle_), timeoutMs,
                      std::move(answer));
}

// Shared path of the asynchronous sends: reuses or opens the link to the target, writes the frame
// and notes the callback under the frame's sequence number.
bool TIpcEndpoint::StartAsync(TIpcHandle target, std::vector<uint8_t> frame, int timeoutMs,
                              Answer answer)
{
    // An empty frame has no sequence number to read, so it gets 0; its entry expires at the next
    // serving and needs no match.
    Pending pending{frame.size() >= IpcHeadSize ? Get32(frame, 4) : 0, target,
                    NowMs() + std::max(0, timeoutMs), std::move(answer)};
    const bool alive = target != 0 && ProcessExists(target);
    if (target != 0 && !alive)
        DropAsyncLink(target);
    auto it = alive ? async_.find(target) : async_.end();
    if (alive && it == async_.end()) {
        UniqueFd fd(ConnectTo(target));
        if (fd) {
            auto link = std::make_unique<AsyncLink>();
            link->fd = std::move(fd);
            Watch(link->notifier, link->fd.get());
            it = async_.emplace(target, std::move(link)).first;
        }
    }
    if (it != async_.end()) {
        // Nothing is waited for: a frame the socket cannot take now is not handed over.
        const bool written = WriteFrame(it->second->fd.get(), frame, 0);
        if (!written) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                LogOnce("full:" + std::to_string(target), "dropped the connection to " +
                                                              std::to_string(target) +
                                                              ": it does not read its messages");
            // A frame cut off between its pieces cannot be finished on this link.
            DropAsyncLink(target);
            it = async_.end();
        }
    }
    const bool handedOver = it != async_.end();
    // Not handed over: the answer is none, told when the endpoint is served next.
    if (!handedOver)
        pending.deadline = 0;
    // Added after a possible DropAsyncLink above, which has marked the earlier requests on that
    // link; this one got its own deadline of 0. It is queued in both cases, so the callback is not
    // lost when the write fails.
    pending_.push_back(std::move(pending));
    return handedOver;
}

// Reads the replies waiting on one link; false means that the link is closed and Serve should drop
// it. Answers read before the closing was seen are still delivered.
bool TIpcEndpoint::ReadAnswers(TIpcHandle target)
{
    const int fd = async_.at(target)->fd.get();
    std::vector<std::pair<Answer, std::optional<int32_t>>> answers;
    bool open = true;
    uint8_t reply[IpcHeadSize + 4 + 64];
    for (int i = 0; i < FramesPerRound; ++i) {
        const ssize_t got = ::recv(fd, reply, sizeof(reply), MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            open = false;
            break;
        }
        if (got < 0)
            break;
        if (got < static_cast<ssize_t>(IpcHeadSize + 4) ||
            reply[0] != static_cast<uint8_t>(TIpcKind::Reply))
            continue;
        const std::vector<uint8_t> frame(reply, reply + got);
        const uint32_t sequence = Get32(frame, 4);
        // The target is compared along with the sequence, so a reply from one peer cannot settle a
        // request made to another.
        const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
            return p.target == target && p.sequence == sequence;
        });
        if (it == pending_.end())
            continue;  // an answer that came after its time
        // The callback is moved out and the entry erased before anything is called, since a
        // callback that sends again changes pending_ and would invalidate the iterator.
        answers.emplace_back(std::move(it->answer),
                             static_cast<int32_t>(Get32(frame, IpcHeadSize)));
        pending_.erase(it);
    }
    DeliverAnswers(std::move(answers));
    return open;
}

// Only marks the requests and calls nothing, because StartAsync gets here in the middle of its own
// work, where a callback that sends again would interfere.
void TIpcEndpoint::DropAsyncLink(TIpcHandle target)
{
    async_.erase(target);
    // What waits for an answer on it gets none, at the next serving.
    for (Pending& pending : pending_)
        if (pending.target == target)
            pending.deadline = 0;
}

// Entries with deadline 0, those not handed over or whose link was dropped, match here at once;
// the others when their time has come. Serve reads the waiting replies before it calls this.
void TIpcEndpoint::ExpireAnswers()
{
    if (pending_.empty())
        return;
    const int64_t now = NowMs();
    std::vector<std::pair<Answer, std::optional<int32_t>>> answers;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->deadline <= now) {
            answers.emplace_back(std::move(it->answer), std::nullopt);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    DeliverAnswers(std::move(answers));
}

// Takes the list by value, so it belongs to this call and nested sends cannot change it during the
// loop. An empty callback is skipped, which lets a sender pass none.
void TIpcEndpoint::DeliverAnswers(std::vector<std::pair<Answer, std::optional<int32_t>>> answers)
{
    // Taken out of the list first: an answer may send again.
    for (auto& [answer, value] : answers)
        if (answer)
            answer(value);
}
