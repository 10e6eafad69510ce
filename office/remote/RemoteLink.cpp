/*
 * Keeps the connection to the studio's server without blocking the window that shows it. Timer()
 * is the single engine: each call advances a login by the steps that are ready or reads what
 * arrived, applies queued lines to Data, lets the window redraw and sends queued commands. State
 * says what the next call does, and View is derived from the connection and the studio's status.
 * Received lines and commands each wait in a queue, and limits on both keep one cycle short. Text
 * is UTF-8 inside and code page 1251 on the wire.
 */
#include "office/remote/RemoteLink.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>

#include "office/remote/RemoteSettings.h"
#include "office/shell/OfficeEngine.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"

namespace {

// The programs' clock `ms` from now; a negative span is none.
uint64_t DeadlineMs(int ms)
{
    return CurrentClock().TickMs() + uint64_t(std::max(ms, 0));
}

}  // namespace

std::string LocalComputerName()
{
    char name[256] = {};
    // The buffer is zeroed and its last byte withheld, so a name cut to fit still ends with a
    // zero.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return name;
}

void TRemoteLink::SetStatus(const std::string& text)
{
    status_ = text;
    statusExpires_ = !text.empty();
    // Counts from the tick of the latest Timer() call. A text set at tick 1000 is still there at
    // 6000 and goes on the first cycle after that.
    statusExpiry_ = tick_ + 5000;
}

void TRemoteLink::SetView(uint8_t wanted)
{
    uint8_t view = wanted;
    // The wanted view is lowered to what is possible: without a connection it is offline, and the
    // work view needs the studio's status bit. Callers need not check either.
    if (!Connected())
        view = rvOffline;
    else if (view == rvWork && (Data.Studio.Status & 1) == 0)
        view = rvStudioOff;
    if (view != View) {
        // Stored before the callback, so that OnView reads the new view; an unchanged view calls
        // nothing.
        View = view;
        if (OnView)
            OnView();
    }
}

void TRemoteLink::Timer(uint64_t tick)
{
    tick_ = tick;
    if (statusExpires_ && statusExpiry_ < tick) {
        status_.clear();
        statusExpires_ = false;
    }
    // A login under way is continued before a new one is considered. A first login starts at once,
    // a repeated one waits for retryAt_.
    if (State == rlConnectWanted && LoggingIn())
        LoginStep();
    else if (State == rlConnectWanted && (!retrying_ || tick >= retryAt_))
        Login();
    else if (State == rlOnline)
        Receive();
    ExecuteReceived();
    if (OnShow)
        OnShow();
    // Sending comes last, so commands queued while lines were applied or shown leave in the same
    // cycle.
    SendQueued();
}

void TRemoteLink::Receive()
{
    // A cycle's worth of lines still waiting: they are applied first, and the server's bytes
    // wait in the kernel's buffer meanwhile.
    if (ReceiveQueue.size() >= Limits.LinesPerCycle)
        return;
    std::string bytes;
    const bool open = socket_.Receive(bytes, 0, Limits.ReadBytesPerCycle);
    if (!bytes.empty()) {
        std::vector<std::string> lines;
        if (reader_.Feed(bytes, lines) > 0)
            SetStatus("Строка сервера длиннее " + std::to_string(MaxRemoteLineBytes / 1024) +
                      " КБ отброшена");
        // Lines are queued before a closed connection is handled below, so what the server sent
        // just before closing is still applied.
        for (std::string& line : lines)
            ReceiveQueue.push_back(Cp1251ToUtf8(line));
    }
    if (!open)
        Lost();
}

void TRemoteLink::Lost()
{
    // The server closed or reset the link: shown at once, and a new login with the same
    // credentials follows after a pause that grows while the server stays away.
    socket_.Disconnect();
    reader_.Clear();
    retrying_ = true;
    // The pause starts at the first value, and LoginFailed() doubles it up to the cap. With a
    // first pause of 5 s and a cap of 60 s the waits would be 5, 10, 20, 40, 60, 60. A successful
    // login sets it back to 0.
    retryDelayMs_ = retryDelayMs_ == 0 ? Timeouts.RetryFirstMs
                                       : std::min(retryDelayMs_ * 2, Timeouts.RetryMostMs);
    retryAt_ = tick_ + uint64_t(retryDelayMs_);
    State = rlConnectWanted;
    SetView(rvOffline);
    SetStatus("Связь со Студией потеряна, повтор через " + std::to_string(retryDelayMs_ / 1000) +
              " с");
}

void TRemoteLink::ExecuteReceived()
{
    const double today = std::floor(CurrentClock().NowDateTime());
    // The share is measured on the programs' clock, as the workbench's timer that runs the cycle.
    const uint64_t until = DeadlineMs(Limits.ApplyMs);
    // The first line is applied whatever the time share, so the queue shrinks each cycle even if
    // the share is zero. Later lines need both time and count to spare.
    for (size_t applied = 0; applied < Limits.LinesPerCycle && !ReceiveQueue.empty() &&
                             (applied == 0 || CurrentClock().TickMs() < until);
         ++applied) {
        const std::string line = std::move(ReceiveQueue.front());
        // The line leaves the queue before it is applied, so a handler that clears the queue does
        // not touch the one in hand.
        ReceiveQueue.pop_front();
        std::string status, data;
        switch (Data.Apply(line, today, status, data)) {
            case TRemoteEvent::Status:
            case TRemoteEvent::Refused:
                SetStatus(status);
                break;
            case TRemoteEvent::OpenUserCard:
                if (OnUserCard)
                    OnUserCard(data);
                break;
            case TRemoteEvent::EndedByAdmin:
                EndedByAdmin();
                break;
            case TRemoteEvent::None:
                break;
        }
        // Moves between the work and studio-off views as the studio comes and goes; an offline
        // view is left alone.
        if (Data.StatusChanged && Connected()) {
            if ((Data.Studio.Status & 1) == 0 && View == rvWork)
                SetView(rvStudioOff);
            else if ((Data.Studio.Status & 1) != 0 && View == rvStudioOff)
                SetView(rvWork);
        }
    }
}

void TRemoteLink::EndedByAdmin()
{
    // With State off and no retry pending Timer() starts no new login, so the session stays ended
    // until a connection is asked for again.
    State = rlOff;
    retrying_ = false;
    socket_.Disconnect();
    SetView(rvOffline);
    SetStatus("Сеанс завершен администратором");
}

bool TRemoteLink::Queue(std::string line)
{
    // A line that would pass the limit is refused whole, and the false result tells the caller
    // that nothing was queued.
    if (sendQueueBytes_ + line.size() > Limits.QueuedBytes) {
        SetStatus("Сервер не принимает команды: команда не отправлена");
        return false;
    }
    // Counted before the move empties the line. SendQueued() subtracts the same UTF-8 size, not
    // the converted one, so the sum returns to zero with an empty queue.
    sendQueueBytes_ += line.size();
    sendQueue_.push_back(std::move(line));
    return true;
}

void TRemoteLink::DropQueued()
{
    sendQueue_.clear();
    sendQueueBytes_ = 0;
}

void TRemoteLink::SendQueued()
{
    const bool online = State == rlOnline && socket_.Connected();
    // Commands are dropped rather than kept for the next session, where the studio's list may have
    // changed and their item numbers would point elsewhere.
    if (!sendQueue_.empty() && (Rights == 0 || !online)) {
        if (Rights == 0)
            SetStatus("Недостаточно прав");
        DropQueued();
    }
    // A share of the commands a cycle, and none while a share waits for the server: the
    // connection's buffer and the cycle's work stay bounded however many the user queues.
    std::string block;
    // The size is checked before a line is added, so the last one may pass the limit: at a limit
    // of 4096, a block of 4000 still takes a 200-byte line. A line longer than the limit can thus
    // go out too.
    while (!sendQueue_.empty() && socket_.Unsent() + block.size() < Limits.SendBytesPerCycle) {
        block += Utf8ToCp1251(sendQueue_.front()) + "\r\n";
        sendQueueBytes_ -= sendQueue_.front().size();
        sendQueue_.pop_front();
    }
    // An empty block still needs a flush while bytes of an earlier cycle wait in the socket.
    if (online && (!block.empty() || socket_.Unsent() > 0))
        Flush(block);
}

void TRemoteLink::Flush(std::string_view more)
{
    try {
        if (more.empty())
            socket_.Flush(Timeouts.WriteMs);
        else
            socket_.Send(more, Timeouts.WriteMs);
    } catch (const ETcpError& error) {
        SetStatus(error.what());
        SetView(rvOffline);
    }
}

void TRemoteLink::Login()
{
    computer_ = CharLeft(ComputerName ? ComputerName() : LocalComputerName(), 255);
    ReceiveQueue.clear();
    // Off while the question is open: should Timer() run meanwhile it starts no second login, and
    // a declined question leaves the link off.
    State = rlOff;
    Rights = 0;
    if (retrying_) {
        // A retry asks nothing, so it needs stored credentials; without them it gives up.
        if (RemoteSettings.User.empty() || RemoteSettings.Pass.empty()) {
            retrying_ = false;
            return;
        }
    } else if (!AskConnection || !AskConnection(CtrlHeld)) {
        return;
    }
    if (!retrying_)
        SetStatus("Подключение...");
    // Copies, so that messages name the server actually tried even if the settings change during
    // the login.
    loginHost_ = RemoteSettings.IP;
    loginPort_ = RemoteSettings.Port;
    State = rlConnectWanted;
    socket_.Disconnect();
    reader_.Clear();
    pendingLines_.clear();
    try {
        socket_.StartConnect(loginHost_, uint16_t(loginPort_));
    } catch (const ETcpError& error) {
        LoginFailed(error.what());
        return;
    }
    login_ = TLoginStep::Connecting;
    loginUntil_ = DeadlineMs(Timeouts.ConnectMs);
    LoginStep();
}

// Gives one line of the answer, no value while it is worth waiting, and an empty line when no
// answer will come. Lines that arrive together stay in pendingLines_ for the next call.
std::optional<std::string> TRemoteLink::ReadLoginAnswer(bool greeting)
{
    if (pendingLines_.empty()) {
        std::string bytes;
        const bool open = socket_.Receive(bytes, 0, Limits.ReadBytesPerCycle);
        // An over-long line is no line of the protocol: it ends the wait like a silence.
        if (reader_.Feed(bytes, pendingLines_) > 0)
            return std::string();
        // Nor is a greeting that has grown longer than the greeting without ending.
        if (pendingLines_.empty() && greeting && reader_.PendingBytes() > RemoteGreeting.size() + 1)
            return std::string();
        // A closed connection or the time-out: the empty line of a silent server.
        if (pendingLines_.empty() && (!open || CurrentClock().TickMs() >= loginUntil_))
            return std::string();
    }
    if (pendingLines_.empty())
        return std::nullopt;
    std::string line = std::move(pendingLines_.front());
    pendingLines_.erase(pendingLines_.begin());
    return line;
}

void TRemoteLink::LoginStep()
{
    try {
        // The steps follow each other without returning when their data is already there, so a
        // quick server may get through several in one cycle. Each step has its own deadline.
        if (login_ == TLoginStep::Connecting) {
            if (!socket_.ConnectDone()) {
                if (CurrentClock().TickMs() >= loginUntil_)
                    throw ETcpError("Connect timed out.");
                return;
            }
            login_ = TLoginStep::Greeting;
            loginUntil_ = DeadlineMs(Timeouts.ReadMs);
        }
        if (login_ == TLoginStep::Greeting) {
            const std::optional<std::string> greeting = ReadLoginAnswer(true);
            if (!greeting)
                return;
            // Compared after conversion, so a greeting in either encoding is recognised. The
            // credentials are sent after this check, so a different service does not receive them.
            if (Utf8OrCp1251ToUtf8(*greeting) != RemoteGreeting) {
                LoginRefused(WrongServerMessage(loginHost_, loginPort_));
                return;
            }
            const std::string line =
                LoginLine(RemoteSettings.User,
                          ScrambleRemotePassword(RemoteSettings.Pass, RemoteKeyWord()), computer_);
            socket_.Send(Utf8ToCp1251(line) + "\r\n", Timeouts.WriteMs);
            login_ = TLoginStep::Reply;
            loginUntil_ = DeadlineMs(Timeouts.ReadMs);
        }
        // The login line may have gone out in part; the rest must leave before a reply can come.
        if (socket_.Unsent() > 0)
            socket_.Flush(Timeouts.WriteMs);
        const std::optional<std::string> reply = ReadLoginAnswer(false);
        if (!reply)
            return;
        const TRemoteLoginResult result =
            InterpretLoginReply(Cp1251ToUtf8(*reply), loginHost_, loginPort_);
        if (!result.Accepted) {
            LoginRefused(result.Message);
            return;
        }
        Rights = result.Rights;
        LoginEnd(true);
    } catch (const ETcpError& error) {
        LoginFailed(error.what());
    }
}

// The server answered and said no, or is the wrong one. Repeating the same login would bring the
// same answer, so retrying ends, unlike after a network error.
void TRemoteLink::LoginRefused(const std::string& message)
{
    State = rlOff;
    socket_.Disconnect();
    retrying_ = false;
    SetStatus(message);
    LoginEnd(false);
}

void TRemoteLink::LoginFailed(const std::string& error)
{
    State = rlOff;
    socket_.Disconnect();
    // Keeps the status on one line: "a\r\nb" becomes "a b".
    SetStatus(StringReplaceAll(StringReplaceAll(error, "\n", " "), "\r", ""));
    if (retrying_) {
        // The server is still away: try again later, waiting longer.
        State = rlConnectWanted;
        retryDelayMs_ = std::min(retryDelayMs_ * 2, Timeouts.RetryMostMs);
        retryAt_ = tick_ + uint64_t(retryDelayMs_);
    }
    LoginEnd(false);
}

void TRemoteLink::LoginEnd(bool online)
{
    login_ = TLoginStep::Idle;
    Data.Clear();
    if (online) {
        State = rlOnline;
        retrying_ = false;
        retryDelayMs_ = 0;
        SetStatus("Получение данных...");
        // Replaces the usual 5 seconds with one, as the studio's data is expected soon.
        statusExpiry_ = tick_ + 1000;
        SetView(rvStudioOff);
    } else {
        SetView(rvOffline);
    }
    // Lines that came right behind the reply already belong to the session; Timer() applies them
    // after this step.
    for (std::string& line : pendingLines_)
        ReceiveQueue.push_back(Cp1251ToUtf8(line));
    pendingLines_.clear();
}

// Ends the link on request: a login under way, a planned retry and unsent commands are all given
// up, so nothing carries over to the next connection.
void TRemoteLink::Close()
{
    login_ = TLoginStep::Idle;
    State = rlOff;
    retrying_ = false;
    retryDelayMs_ = 0;
    socket_.Disconnect();
    reader_.Clear();
    ReceiveQueue.clear();
    DropQueued();
    SetView(rvOffline);
}
