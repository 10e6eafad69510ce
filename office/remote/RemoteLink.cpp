#include "office/remote/RemoteLink.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "office/remote/RemoteSettings.h"
#include "office/shell/OfficeEngine.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"

std::string LocalComputerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return name;
}

void TRemoteLink::SetStatus(const std::string& text)
{
    status_ = text;
    statusExpires_ = !text.empty();
    statusExpiry_ = tick_ + 5000;
}

void TRemoteLink::SetView(uint8_t wanted)
{
    uint8_t view = wanted;
    if (!Connected())
        view = rvOffline;
    else if (view == rvWork && (Data.Studio.Status & 1) == 0)
        view = rvStudioOff;
    if (view != View) {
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
    if (State == rlConnectWanted && (!retrying_ || tick >= retryAt_))
        Login();
    else if (State == rlOnline)
        Receive();
    ExecuteReceived();
    if (OnShow)
        OnShow();
    SendQueued();
}

void TRemoteLink::Receive()
{
    std::string bytes;
    const bool open = socket_.Receive(bytes, 0);
    if (!bytes.empty()) {
        std::vector<std::string> lines;
        if (reader_.Feed(bytes, lines) > 0)
            SetStatus("Строка сервера длиннее " + std::to_string(MaxRemoteLineBytes / 1024) +
                      " КБ отброшена");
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
    size_t at = 0;
    while (at < ReceiveQueue.size()) {
        const std::string line = std::move(ReceiveQueue[at++]);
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
        if (Data.StatusChanged && Connected()) {
            if ((Data.Studio.Status & 1) == 0 && View == rvWork)
                SetView(rvStudioOff);
            else if ((Data.Studio.Status & 1) != 0 && View == rvStudioOff)
                SetView(rvWork);
        }
    }
    ReceiveQueue.clear();
}

void TRemoteLink::EndedByAdmin()
{
    State = rlOff;
    retrying_ = false;
    socket_.Disconnect();
    SetView(rvOffline);
    SetStatus("Сеанс завершен администратором");
}

void TRemoteLink::SendQueued()
{
    if (SendQueue.empty())
        return;
    if (Rights == 0) {
        SetStatus("Недостаточно прав");
    } else if (socket_.Connected()) {
        std::string block;
        for (const std::string& line : SendQueue)
            block += Utf8ToCp1251(line) + "\r\n";
        try {
            socket_.Write(block, Timeouts.WriteMs);
        } catch (const ETcpError& error) {
            SetStatus(error.what());
            SetView(rvOffline);
        }
    }
    SendQueue.clear();
}

std::string TRemoteLink::ReadLine(int timeoutMs)
{
    // Network waits are real time, whatever clock the program's ticks follow.
    using Steady = std::chrono::steady_clock;
    const Steady::time_point until = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!pendingLines_.empty()) {
            std::string line = std::move(pendingLines_.front());
            pendingLines_.erase(pendingLines_.begin());
            return line;
        }
        const Steady::time_point now = Steady::now();
        if (now >= until || !socket_.Connected())
            return {};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        std::string bytes;
        if (!socket_.Receive(bytes, int(std::min<int64_t>(left + 1, 100))))
            return {};
        // An over-long line is no line of the protocol: it ends the wait like a silence.
        if (reader_.Feed(bytes, pendingLines_) > 0)
            return {};
    }
}

void TRemoteLink::Login()
{
    const std::string computer = CharLeft(ComputerName ? ComputerName() : LocalComputerName(), 255);
    ReceiveQueue.clear();
    const bool retry = retrying_;
    State = rlOff;
    Rights = 0;
    if (retry) {
        if (RemoteSettings.User.empty() || RemoteSettings.Pass.empty()) {
            retrying_ = false;
            return;
        }
    } else if (!AskConnection || !AskConnection(CtrlHeld)) {
        return;
    }
    if (!retry)
        SetStatus("Подключение...");
    const std::string host = RemoteSettings.IP;
    const int port = RemoteSettings.Port;
    State = rlConnectWanted;
    bool refused = false;
    try {
        socket_.Disconnect();
        reader_.Clear();
        pendingLines_.clear();
        socket_.Connect(host, uint16_t(port), Timeouts.ConnectMs);
        if (Utf8OrCp1251ToUtf8(ReadLine(Timeouts.ReadMs)) != RemoteGreeting) {
            State = rlOff;
            socket_.Disconnect();
            retrying_ = false;
            SetStatus(WrongServerMessage(host, port));
            refused = true;
        } else {
            const std::string line =
                LoginLine(RemoteSettings.User,
                          ScrambleRemotePassword(RemoteSettings.Pass, RemoteKeyWord()), computer);
            socket_.Write(Utf8ToCp1251(line) + "\r\n", Timeouts.WriteMs);
            const TRemoteLoginResult result =
                InterpretLoginReply(Cp1251ToUtf8(ReadLine(Timeouts.ReadMs)), host, port);
            if (!result.Accepted) {
                State = rlOff;
                socket_.Disconnect();
                retrying_ = false;
                SetStatus(result.Message);
                refused = true;
            } else {
                Rights = result.Rights;
            }
        }
    } catch (const ETcpError& error) {
        State = rlOff;
        socket_.Disconnect();
        SetStatus(StringReplaceAll(StringReplaceAll(error.what(), "\n", " "), "\r", ""));
        if (retry) {
            // The server is still away: try again later, waiting longer.
            State = rlConnectWanted;
            retryDelayMs_ = std::min(retryDelayMs_ * 2, Timeouts.RetryMostMs);
            retryAt_ = tick_ + uint64_t(retryDelayMs_);
        }
        refused = true;
    }
    Data.Clear();
    if (!refused && State == rlConnectWanted) {
        State = rlOnline;
        retrying_ = false;
        retryDelayMs_ = 0;
        SetStatus("Получение данных...");
        statusExpiry_ = tick_ + 1000;
        SetView(rvStudioOff);
    } else {
        SetView(rvOffline);
    }
    for (std::string& line : pendingLines_)
        ReceiveQueue.push_back(Cp1251ToUtf8(line));
    pendingLines_.clear();
}

void TRemoteLink::Close()
{
    State = rlOff;
    retrying_ = false;
    retryDelayMs_ = 0;
    socket_.Disconnect();
    reader_.Clear();
    ReceiveQueue.clear();
    SendQueue.clear();
    SetView(rvOffline);
}
