/*
 * Relays lines of text over TCP between one studio and the remote clients that have logged in.
 * Each call of Serve does one round: it polls, accepts, cuts the received bytes into lines,
 * handles them and sends what is queued. Lines from clients go out through ToStudio; lines from
 * the studio enter through FromStudio, which passes them on and keeps a snapshot that Login
 * replays to later clients. The public methods lock mutex_, while the private helpers rely on
 * their caller holding it. Clients are marked as closing and removed at the end of a round, so
 * references to them stay valid while lines are handled.
 */
#include "tools/peers/RemoteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/rtl/UniqueFd.h"

namespace {

// Limit on one received line, counted without its line feed; a longer one ends the connection.
constexpr size_t MaxLine = 64 * 1024;
// Compared before a line is added, so a queue can pass it by one line.
constexpr size_t MaxPending = 8 * 1024 * 1024;
constexpr size_t MaxClients = 16;

// Reverses Scramble: two hex digits make a byte, which is XORed with the key repeated over the
// text. With the key "k", "2a" is 0x2a ^ 0x6b = 0x41, the letter A. An odd last digit is ignored,
// and an empty key leaves the bytes as they are.
std::string Unscramble(std::string_view hex, std::string_view key)
{
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    for (size_t i = 0; i < text.size() && !key.empty(); ++i)
        text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
    return text;
}

std::string Scramble(std::string_view text, std::string_view key)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        // Made unsigned before the shift below, because a negative char would give an index
        // outside digits.
        const auto byte =
            static_cast<unsigned char>(key.empty() ? text[i] : text[i] ^ key[i % key.size()]);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Empty fields are kept, so "a\t\tb" gives "a", "" and "b". An empty line gives one empty field,
// which is why callers may read fields[0] unchecked.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Signs, spaces and an empty text are refused, so std::stoi is reached with digits alone.
bool IsNumber(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

struct TRemoteServer::TClient {
    UniqueFd fd;
    bool online = false;
    // Set instead of erasing at once, since Serve is walking clients_ when most of the reasons to
    // close arise.
    bool closing = false;
    bool skipping = false;
    // in holds the start of a line whose end has not arrived; out holds what the socket has not
    // yet taken.
    std::string in, out;
    std::string user, from;
    uint8_t rights = 0;
};

TRemoteServer::TRemoteServer(std::string keyWord, std::vector<TRemoteServerUser> users)
    : keyWord_(std::move(keyWord)), users_(std::move(users))
{}

// Defined here, where TClient is complete, as destroying the owned clients requires.
TRemoteServer::~TRemoteServer() = default;

// Returns the port actually bound: for port 0 the system picks a free one, and getsockname reads
// it back. Without everyAddress only this machine can connect.
uint16_t TRemoteServer::Listen(uint16_t port, bool everyAddress)
{
    std::lock_guard lock(mutex_);
    listen_.reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listen_)
        throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
    const int on = 1;
    // Lets a restarted server bind its port again while old connections are still in TIME_WAIT.
    setsockopt(listen_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(everyAddress ? INADDR_ANY : INADDR_LOOPBACK);
    if (bind(listen_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listen_.get(), 8) != 0)
        throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
    socklen_t size = sizeof(address);
    getsockname(listen_.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

void TRemoteServer::Serve(int timeoutMs)
{
    std::vector<pollfd> fds;
    {
        // Held only while the poll list is built. The wait itself runs unlocked, so other threads
        // can queue lines or drop clients meanwhile.
        std::lock_guard lock(mutex_);
        fds.push_back({listen_.get(), POLLIN, 0});
        // POLLOUT is asked for only with output waiting; an idle socket is nearly always writable
        // and would end every wait at once.
        for (const auto& client : clients_)
            fds.push_back({client->fd.get(),
                           short((answering_ ? POLLIN : 0) | (client->out.empty() ? 0 : POLLOUT)),
                           0});
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0)
        return;
    std::lock_guard lock(mutex_);
    if (fds[0].revents & POLLIN)
        Accept();
    for (auto& client : clients_) {
        // Matched by descriptor, not by position, because clients_ may have changed during the
        // wait. A client accepted just above is not in fds and waits for the next round.
        const auto it = std::find_if(fds.begin() + 1, fds.end(),
                                     [&](const pollfd& p) { return p.fd == client->fd.get(); });
        if (it == fds.end())
            continue;
        if ((it->revents & (POLLIN | POLLHUP | POLLERR)) && answering_ && !ReadFrom(*client))
            client->closing = true;
        // Also done for a client now closing, so that a last answer such as the "-" of a refused
        // login is sent before the removal below.
        if (answering_)
            Flush(*client);
    }
    std::erase_if(clients_, [](const std::unique_ptr<TClient>& client) { return client->closing; });
}

// Takes one connection per round; others stay in the backlog and make the next poll return
// immediately.
void TRemoteServer::Accept()
{
    UniqueFd fd(accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // Over the limit the connection has already been accepted, and fd closes it on return.
    if (!fd || clients_.size() >= MaxClients)
        return;
    const int on = 1;
    // Protocol lines are short, and without this the system could hold them back to fill a packet.
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    auto client = std::make_unique<TClient>();
    client->fd = std::move(fd);
    if (answering_)
        client->out = beforeGreeting_ + "ZMRemote\r\n";
    clients_.push_back(std::move(client));
}

// Reads until the socket has nothing more. False means the client is to be dropped; an empty or
// interrupted read is no reason for that.
bool TRemoteServer::ReadFrom(TClient& client)
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = recv(client.fd.get(), buffer, sizeof(buffer), 0);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        std::string_view bytes(buffer, size_t(got));
        while (!bytes.empty()) {
            const size_t lf = bytes.find('\n');
            // Without a line feed lf is npos and the whole rest is appended, so "ab" followed by
            // "c\r\n" in a later read becomes the line "abc".
            if (!client.skipping)
                client.in.append(bytes.substr(0, lf));
            if (client.in.size() > MaxLine) {
                // A client that sends no lines of the protocol is not served further.
                return false;
            }
            if (lf == std::string_view::npos)
                break;
            std::string line = std::move(client.in);
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // collects in it.
            client.in.clear();
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            bytes.remove_prefix(lf + 1);
            HandleLine(client, line);
            // Lines that follow a refused login in the same packet must not be handled.
            if (client.closing)
                return false;
        }
    }
}

// Until the client is online, whatever line it sends is taken as its login. Afterwards the first
// letter decides, and a refused line comes back with "E" in front.
void TRemoteServer::HandleLine(TClient& client, const std::string& line)
{
    if (!client.online) {
        Login(client, line);
        return;
    }
    if (line.size() < 2)
        return;
    if (line[0] == 'U') {
        UserCommand(client, line);
        return;
    }
    // Observers may send nothing; the studio's commands need the editor right.
    if ((client.rights & 2) == 0 ||
        std::string_view("HSRP").find(line[0]) == std::string_view::npos) {
        Send(client, "E" + line);
        return;
    }
    // Runs inside Serve with mutex_ held; the line is passed without its line ending.
    if (ToStudio)
        ToStudio(line);
}

// Expects name, scrambled password and optionally the client's origin, separated by tabs. The
// answers are "-" for a refusal, "=" with the other session's origin when the name is already
// online, or the rights as a number.
void TRemoteServer::Login(TClient& client, const std::string& line)
{
    const std::vector<std::string> fields = Split(line);
    TRemoteServerUser* user = fields.size() >= 2 ? FindUser(fields[0]) : nullptr;
    if (!user || Unscramble(fields[1], keyWord_) != user->Password) {
        Send(client, "-");
        client.closing = true;
        return;
    }
    if (TClient* other = FindOnline(user->Name)) {
        Send(client, "=" + other->from);
        client.closing = true;
        return;
    }
    client.online = true;
    client.user = user->Name;
    client.from = fields.size() > 2 ? fields[2] : std::string();
    // A copy, so changed rights count from the user's next login.
    client.rights = user->Rights;
    Send(client, std::to_string(user->Rights));
    // The snapshot follows the rights in this order, bringing a late client to the same state and
    // list as the others.
    for (const std::string& state : state_)
        Send(client, state);
    for (const std::string& item : list_)
        Send(client, item);
}

// Needs rights bit 1. The second letter picks the action and the rest is tab-separated, beginning
// with the user's name. HandleLine has already ensured the two characters read here.
void TRemoteServer::UserCommand(TClient& client, const std::string& line)
{
    if ((client.rights & 1) == 0) {
        Send(client, "E" + line);
        return;
    }
    const char kind = line[1];
    const std::vector<std::string> fields = Split(line.substr(2));
    const std::string& name = fields[0];
    switch (kind) {
        case 'R':
            SendUserList(client);
            return;
        case 'E':
            return;
        case 'A':
        case 'C': {
            if (fields.size() < 3 || !IsNumber(fields[2])) {
                Send(client, "E" + line);
                return;
            }
            const std::string password = Unscramble(fields[1], keyWord_);
            // Measured after unscrambling: five bytes arrive as ten hex digits.
            if (password.size() < 5) {
                Send(client, "UW");
                return;
            }
            TRemoteServerUser* user = FindUser(name);
            if (kind == 'A' && user) {
                Send(client, "UE" + name);
                return;
            }
            if (kind == 'C' && !user) {
                Send(client, "UN" + name);
                return;
            }
            // Only 'A' gets here without a user, as 'C' has returned above.
            if (!user)
                user = &users_.emplace_back(TRemoteServerUser{name, {}, 0});
            user->Password = password;
            // Keeps the low eight bits, so 258 is stored as 2.
            user->Rights = static_cast<uint8_t>(std::stoi(fields[2]) & 0xFF);
            Send(client, (kind == 'A' ? "UA" : "UR") + name);
            SendUserList(client);
            return;
        }
        case 'D': {
            if (name == client.user) {
                Send(client, "US");
                return;
            }
            // The change in size tells a deletion from an unknown name; the list is sent in both
            // cases.
            const auto before = users_.size();
            std::erase_if(users_, [&](const TRemoteServerUser& u) { return u.Name == name; });
            Send(client, (users_.size() < before ? "UD" : "UN") + name);
            SendUserList(client);
            return;
        }
        case 'T': {
            TClient* other = FindOnline(name);
            if (!other || other == &client) {
                Send(client, "UN" + name);
                return;
            }
            Send(*other, "UX");
            // Sent right away, because Serve's loop may already have passed this client and would
            // remove it at the end of the round with "UX" still queued.
            Flush(*other);
            other->closing = true;
            Send(client, "UT" + name);
            return;
        }
        case 'G': {
            const TRemoteServerUser* user = FindUser(name);
            if (!user)
                Send(client, "UN" + name);
            else
                Send(client, "UG" + user->Name + '\t' + Scramble(user->Password, keyWord_) + '\t' +
                                 std::to_string(user->Rights));
            return;
        }
        default:
            Send(client, "E" + line);
            return;
    }
}

// The count goes first, then one row per user numbered from 1. The origin is appended only for
// users who are online.
void TRemoteServer::SendUserList(TClient& client)
{
    Send(client, "UC" + std::to_string(users_.size()));
    for (size_t i = 0; i < users_.size(); ++i) {
        const TClient* online = FindOnline(users_[i].Name);
        Send(client, "UU" + std::to_string(i + 1) + '\t' + users_[i].Name + '\t' +
                         std::to_string(users_[i].Rights) +
                         (online ? '\t' + online->from : std::string()));
    }
}

// The pointer leads into users_ and is void once a user is added or erased.
TRemoteServerUser* TRemoteServer::FindUser(std::string_view name)
{
    const auto it = std::find_if(users_.begin(), users_.end(),
                                 [&](const TRemoteServerUser& u) { return u.Name == name; });
    return it == users_.end() ? nullptr : &*it;
}

// Clients being closed are passed over, so a name is free for a new login as soon as its session
// has been ended.
TRemoteServer::TClient* TRemoteServer::FindOnline(std::string_view name)
{
    for (auto& client : clients_)
        if (client->online && !client->closing && client->user == name)
            return client.get();
    return nullptr;
}

// Only queues; Flush does the sending. A client that does not read its data is closed once its
// queue has passed the limit.
void TRemoteServer::Send(TClient& client, const std::string& line)
{
    if (client.out.size() > MaxPending) {
        client.closing = true;
        return;
    }
    client.out += line + "\r\n";
}

// Sends as much as the socket takes. A full socket leaves the rest in out, for which Serve then
// polls with POLLOUT.
void TRemoteServer::Flush(TClient& client)
{
    while (!client.out.empty()) {
        const ssize_t sent =
            send(client.fd.get(), client.out.data(), client.out.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                client.closing = true;
            return;
        }
        client.out.erase(0, size_t(sent));
    }
}

// Splits the block at either line character. The empty piece between "\r" and "\n" falls under the
// length check and is skipped.
void TRemoteServer::FromStudio(std::string_view block)
{
    std::lock_guard lock(mutex_);
    size_t start = 0;
    while (start < block.size()) {
        const size_t end = std::min(block.find_first_of("\r\n", start), block.size());
        const std::string line(block.substr(start, end - start));
        start = end + 1;
        if (line.size() < 2)
            continue;
        if (line[0] == 'P') {
            // "P=" begins a new list, so the old items go; other P lines add to it.
            if (line[1] == '=')
                list_.clear();
            list_.push_back(line);
        } else {
            // Other lines are keyed by their first two characters, and the newest replaces its
            // predecessor in place: after "SS1", "SS0" leaves one entry.
            const auto it = std::find_if(state_.begin(), state_.end(), [&](const std::string& s) {
                return s.compare(0, 2, line, 0, 2) == 0;
            });
            if (it == state_.end())
                state_.push_back(line);
            else
                *it = line;
        }
        for (auto& client : clients_)
            if (client->online)
                Send(*client, line);
    }
    // Sent from the caller's thread, as a Serve already waiting in poll may not be watching these
    // sockets for output.
    for (auto& client : clients_)
        Flush(*client);
}

// Forgets everything the studio reported except "SS0", which is sent to those online and is all a
// later login gets until new lines come.
void TRemoteServer::StudioLeft()
{
    std::lock_guard lock(mutex_);
    list_.clear();
    state_.assign(1, "SS0");
    for (auto& client : clients_)
        if (client->online) {
            Send(*client, state_.front());
            Flush(*client);
        }
}

void TRemoteServer::SetBeforeGreeting(std::string bytes)
{
    std::lock_guard lock(mutex_);
    beforeGreeting_ = std::move(bytes);
}

// Adds no line ending and skips the queue limit. The bytes leave with the next Flush of each
// client.
void TRemoteServer::SendRaw(const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    for (auto& client : clients_)
        if (client->online)
            client->out += bytes;
}

// While off, Serve still accepts connections but neither reads nor sends, and a client accepted
// then is given no greeting later either.
void TRemoteServer::SetAnswering(bool answering)
{
    std::lock_guard lock(mutex_);
    answering_ = answering;
}

// Output still queued is lost with the clients. A Serve waiting in poll copes, since it looks
// clients up again afterwards.
void TRemoteServer::DropClients()
{
    std::lock_guard lock(mutex_);
    clients_.clear();
}

size_t TRemoteServer::OnlineCount()
{
    std::lock_guard lock(mutex_);
    return size_t(std::count_if(clients_.begin(), clients_.end(),
                                [](const auto& c) { return c->online && !c->closing; }));
}
