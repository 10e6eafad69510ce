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
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

std::function<void(const std::string&)> IpcLog = [](const std::string& text) {
    std::fprintf(stderr, "ipc: %s\n", text.c_str());
};

namespace {

// Frames a connection may hand over in one serving round: a flood cannot hold the thread.
constexpr int FramesPerRound = 64;
constexpr size_t FrameBuffer = IpcHeadSize + 8 + IpcMaxCopyData;

std::vector<TIpcEndpoint*>& Endpoints()
{
    static std::vector<TIpcEndpoint*> endpoints;
    return endpoints;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Put32(std::vector<uint8_t>& frame, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Get32(const std::vector<uint8_t>& frame, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(frame[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
}

std::vector<uint8_t> Head(TIpcKind kind, uint32_t sequence, TIpcHandle sender)
{
    std::vector<uint8_t> frame{static_cast<uint8_t>(kind), 0, 0, 0};
    Put32(frame, sequence);
    Put32(frame, sender);
    return frame;
}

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

bool ProcessAlive(TIpcHandle handle)
{
    const pid_t pid = static_cast<pid_t>(handle >> 10);
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH))
        return false;
    // A process that has ended but was not yet reaped by its parent has closed its sockets.
    char path[32];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return true;
    char state = 0;
    const int read = std::fscanf(file, "%*d (%*[^)]) %c", &state);
    std::fclose(file);
    return read != 1 || state != 'Z';
}

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("ipc: socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool SameUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

// Waits until the descriptor can be written, up to the deadline.
bool WaitWritable(int fd, int64_t deadline)
{
    for (;;) {
        pollfd item{fd, POLLOUT, 0};
        const int left = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
        const int ready = ::poll(&item, 1, left);
        if (ready > 0)
            return (item.revents & POLLOUT) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool WriteFrame(int fd, const std::vector<uint8_t>& frame, int64_t deadline)
{
    for (;;) {
        const ssize_t written = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written == static_cast<ssize_t>(frame.size()))
            return true;
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd, deadline))
            continue;
        return false;
    }
}

} // namespace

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

std::string IpcFolder()
{
    std::string folder;
    if (const char* own = std::getenv("ZM_IPC_DIR"); own && *own)
        folder = own;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = std::string(runtime) + "/zelmora-ipc";
    else
        folder = "/tmp/zelmora-ipc-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("ipc: cannot create " + folder + ": " + std::strerror(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::runtime_error("ipc: cannot check " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        throw std::runtime_error("ipc: " + folder + " is not a private folder of this user");
    return folder;
}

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
        if (!ProcessAlive(window.handle)) {
            ::unlink((folder + "/" + entry->d_name).c_str());
            continue;
        }
        windows.push_back(std::move(window));
    }
    ::closedir(dir);
    std::sort(windows.begin(), windows.end(),
              [](const TIpcWindow& a, const TIpcWindow& b) { return a.handle < b.handle; });
    return windows;
}

std::vector<TIpcHandle> IpcFindWindows(const std::string& className)
{
    std::vector<TIpcHandle> handles;
    for (const TIpcWindow& window : IpcEnumWindows())
        if (window.className == className)
            handles.push_back(window.handle);
    return handles;
}

bool IpcWindowExists(TIpcHandle handle)
{
    for (const TIpcWindow& window : IpcEnumWindows())
        if (window.handle == handle)
            return true;
    return false;
}

struct TIpcEndpoint::Connection {
    UniqueFd fd;
    std::unique_ptr<QSocketNotifier> notifier;
};

TIpcEndpoint::TIpcEndpoint(std::string className, Handler handler)
    : className_(std::move(className)), handler_(std::move(handler))
{
    if (className_.empty() || className_.find('/') != std::string::npos)
        throw std::invalid_argument("ipc: bad class name");
    static uint32_t number = 0;
    number = number % 1023 + 1;
    handle_ = (static_cast<uint32_t>(::getpid()) & 0x3FFFFF) << 10 | number;
    path_ = IpcFolder() + "/" + className_ + "." + std::to_string(handle_);
    const sockaddr_un address = Address(path_);
    listen_.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listen_)
        throw std::runtime_error(std::string("ipc: socket: ") + std::strerror(errno));
    ::unlink(path_.c_str());  // a leftover of an earlier process with this id
    if (::bind(listen_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listen_.get(), 64) != 0)
        throw std::runtime_error("ipc: cannot listen on " + path_ + ": " + std::strerror(errno));
    Endpoints().push_back(this);
}

TIpcEndpoint::~TIpcEndpoint()
{
    auto& all = Endpoints();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    ::unlink(path_.c_str());
}

void TIpcEndpoint::AttachToEventLoop()
{
    if (!QCoreApplication::instance() || notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(listen_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Serve(0); });
}

void TIpcEndpoint::Accept()
{
    for (;;) {
        UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd)
            return;
        if (!SameUser(fd.get())) {
            IpcLog("refused a peer of another user at " + className_);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(fd);
        if (notifier_) {
            connection->notifier = std::make_unique<QSocketNotifier>(connection->fd.get(), QSocketNotifier::Read);
            QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, [this] { Serve(0); });
        }
        connections_.push_back(std::move(connection));
    }
}

bool TIpcEndpoint::ReadFrom(Connection& connection)
{
    std::vector<uint8_t>& frame = buffer_;
    frame.resize(FrameBuffer);
    for (int i = 0; i < FramesPerRound; ++i) {
        const ssize_t got = ::recv(connection.fd.get(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_TRUNC);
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
    return true;
}

void TIpcEndpoint::Handle(Connection& connection, const uint8_t* bytes, size_t size)
{
    // A handler may send, and a waiting send serves this endpoint again into the same buffer:
    // the message takes its own copy of the bytes first.
    const std::vector<uint8_t> frame(bytes, bytes + size);
    const size_t minimum = frame.empty() ? 0 : IpcMinimumFrame(frame[0]);
    if (minimum == 0 || frame.size() < minimum || frame[0] == static_cast<uint8_t>(TIpcKind::Reply)) {
        ++dropped_;
        IpcLog("dropped a malformed frame at " + className_);
        return;
    }
    TIpcMessage message;
    message.kind = static_cast<TIpcKind>(frame[0]);
    const uint32_t sequence = Get32(frame, 4);
    message.sender = Get32(frame, 8);
    if (message.kind == TIpcKind::CopyData) {
        message.dwData = Get32(frame, IpcHeadSize);
        const uint32_t size = Get32(frame, IpcHeadSize + 4);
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
    int32_t result = 0;
    if (message.kind != TIpcKind::Ping && handler_)
        result = handler_(message);
    if (message.kind == TIpcKind::Post)
        return;
    std::vector<uint8_t> reply = Head(TIpcKind::Reply, sequence, handle_);
    Put32(reply, static_cast<uint32_t>(result));
    // A peer that has gone meanwhile simply misses its answer.
    WriteFrame(connection.fd.get(), reply, NowMs() + 1000);
}

void TIpcEndpoint::Serve(int timeoutMs)
{
    std::vector<pollfd> items{{listen_.get(), POLLIN, 0}};
    for (const auto& connection : connections_)
        items.push_back({connection->fd.get(), POLLIN, 0});
    if (::poll(items.data(), items.size(), timeoutMs) <= 0)
        return;
    // Handlers may send, and a waiting send serves this endpoint again: work on a snapshot.
    std::vector<int> ready;
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].revents)
            ready.push_back(items[i].fd);
    for (int fd : ready) {
        auto it = std::find_if(connections_.begin(), connections_.end(),
                               [fd](const auto& connection) { return connection->fd.get() == fd; });
        if (it != connections_.end() && !ReadFrom(**it)) {
            it = std::find_if(connections_.begin(), connections_.end(),
                              [fd](const auto& connection) { return connection->fd.get() == fd; });
            if (it != connections_.end())
                connections_.erase(it);
        }
    }
    if (items[0].revents)
        Accept();
}

void IpcServeAll(int timeoutMs)
{
    // A handler may create or free endpoints: serve a copy of the list.
    const std::vector<TIpcEndpoint*> endpoints = Endpoints();
    for (TIpcEndpoint* endpoint : endpoints)
        if (std::find(Endpoints().begin(), Endpoints().end(), endpoint) != Endpoints().end())
            endpoint->Serve(timeoutMs);
}

int TIpcEndpoint::ConnectTo(TIpcHandle target)
{
    std::string className;
    for (const TIpcWindow& window : IpcEnumWindows())
        if (window.handle == target)
            className = window.className;
    if (className.empty())
        return -1;
    const sockaddr_un address = Address(IpcFolder() + "/" + className + "." + std::to_string(target));
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return -1;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
        errno != EINPROGRESS && errno != EAGAIN)
        return -1;
    if (!SameUser(fd.get())) {
        IpcLog("refused to talk to a peer of another user: " + className);
        return -1;
    }
    return fd.release();
}

std::optional<int32_t> TIpcEndpoint::Request(TIpcHandle target, std::vector<uint8_t> frame, int timeoutMs)
{
    const int64_t deadline = NowMs() + std::max(0, timeoutMs);
    const uint32_t sequence = Get32(frame, 4);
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
    busyOutgoing_.push_back(target);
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
            items.push_back({endpoint->listen_.get(), POLLIN, 0});
            for (const auto& connection : endpoint->connections_)
                items.push_back({connection->fd.get(), POLLIN, 0});
        }
        const int64_t left = deadline - NowMs();
        if (left < 0)
            break;
        const int ready = ::poll(items.data(), items.size(), static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (items[0].revents & POLLIN) {
            const ssize_t got = ::recv(fd, reply.data(), reply.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                break;
            if (got >= static_cast<ssize_t>(IpcHeadSize + 4) && reply[0] == static_cast<uint8_t>(TIpcKind::Reply) &&
                Get32(reply, 4) == sequence)
                return static_cast<int32_t>(Get32(reply, IpcHeadSize));
            continue;  // an answer to an earlier request that timed out
        }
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

bool TIpcEndpoint::Post(TIpcHandle target, uint32_t msg, int32_t lParam)
{
    std::vector<uint8_t> frame = Head(TIpcKind::Post, ++sequence_, handle_);
    Put32(frame, msg);
    Put32(frame, static_cast<uint32_t>(lParam));
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = outgoing_.find(target);
        if (it == outgoing_.end() || !it->second)
            it = outgoing_.insert_or_assign(target, UniqueFd(ConnectTo(target))).first;
        if (it->second && WriteFrame(it->second.get(), frame, NowMs() + 100))
            return true;
        outgoing_.erase(target);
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

std::optional<int32_t> TIpcEndpoint::SendCopyData(TIpcHandle target, uint32_t dwData, const void* data, size_t size,
                                                  int timeoutMs)
{
    if (size > IpcMaxCopyData)
        return std::nullopt;
    std::vector<uint8_t> frame = Head(TIpcKind::CopyData, ++sequence_, handle_);
    Put32(frame, dwData);
    Put32(frame, static_cast<uint32_t>(size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    frame.insert(frame.end(), bytes, bytes + size);
    return Request(target, std::move(frame), timeoutMs);
}

bool TIpcEndpoint::IsHung(TIpcHandle target, int timeoutMs)
{
    if (!IpcWindowExists(target))
        return false;
    return !Request(target, Head(TIpcKind::Ping, ++sequence_, handle_), timeoutMs).has_value();
}
