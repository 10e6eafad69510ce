/*
 * Links the studio with the windows of other programs over the local message link, and sends them
 * commands and data by the key of the source they serve. Registrations say which window classes
 * and answer ids belong to a key; ScanPeers, run by a timer or by the caller, asks windows of
 * those classes for their id, and a matching answer makes the window a connected peer. Windows may
 * also say hello themselves and are then connected at the next scan. Peers are kept in handle
 * order, and event handlers may change that list while it is in use, so rounds over the peers walk
 * a copy. The free functions at the end read the module list, create and free the one studio link,
 * and check the program behind a remote control.
 */
#include "studio/shell/WinMSG.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include <QTimer>

#include "platform/rtl/Clock.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "studio/shell/F_Setting.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

// Null before CreateStudioLink and again after FreeStudioLink.
std::unique_ptr<TWinMSG> StudioLink;
std::vector<std::string> OutputGroups, MicrophoneGroups, InputGroups;

namespace {

// ReadIOGroupNames puts this entry first in each list it returns, and CreateStudioLink relies on
// that place when it skips the entry for the relay sources.
constexpr const char* NoGroup = "-- Нет --";

// The order registrations_ is kept in: class name, then key, then id. ProbeAnswered takes the
// first match, so this order also decides which key wins.
bool RegistrationLess(const TPeerRegistration& a, const TPeerRegistration& b)
{
    const int byClass = AnsiCompareText(a.ClassName, b.ClassName);
    if (byClass != 0)
        return byClass < 0;
    if (a.Key != b.Key)
        return a.Key < b.Key;
    return a.Id < b.Id;
}

bool SameRegistration(const TPeerRegistration& a, const std::string& className, int32_t id, int32_t key)
{
    return AnsiCompareText(a.ClassName, className) == 0 && a.Key == key && a.Id == id;
}

} // namespace

// The endpoint's callback and the timer hold this object's address, so it must stay where it was
// built. Without scanTimer nothing scans by itself, and the owner has to call ScanPeers.
TWinMSG::TWinMSG(const std::string& ownClass, bool scanTimer)
    : endpoint_(std::make_unique<TIpcEndpoint>(ownClass, [this](const TIpcMessage& message) { return Receive(message); }))
{
    endpoint_->AttachToEventLoop();
    if (scanTimer) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(100);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { ScanPeers(); });
        timer_->start();
    }
}

// Stops the scans only. The peers are told nothing here, so whoever ends the link calls SayGoodBye
// first, as FreeStudioLink does.
TWinMSG::~TWinMSG()
{
    if (timer_)
        timer_->stop();
}

TIpcHandle TWinMSG::OwnHandle() const
{
    return endpoint_->Handle();
}

// Takes each message that comes in and gives back the answer for its sender. Data goes to OnData,
// commands go through DecodeCommand, and what the link does not consume goes to OnCommand. With no
// handler set the answer is 0.
int32_t TWinMSG::Receive(const TIpcMessage& message)
{
    // While the link is inactive even hellos and goodbyes are dropped, so a window that greets
    // during that time is not noted.
    if (!Active)
        return 0;
    if (message.kind == TIpcKind::CopyData) {
        // The upper half is the kind and the lower half the value: 0x00050007 gives kind 5, value
        // 7. The kind is read as signed 16 bits, the value as 0..65535.
        const int kind = static_cast<int16_t>(message.dwData >> 16);
        const int value = static_cast<int>(message.dwData & 0xFFFF);
        return OnData ? OnData(message.sender, kind, value, message.data) : 0;
    }
    if (message.msg != PeerCommandMessage)
        return 0;
    int command = 0;
    int value = 0;
    // The link's own commands end here with answer 0 and do not reach OnCommand.
    if (DecodeCommand(message.sender, message.lParam, command, value))
        return 0;
    return OnCommand ? OnCommand(message.sender, command, value) : 0;
}

// Keeps peers_ sorted by handle, which FindPeer's binary search needs. It does not look for
// duplicates; both callers ask FindPeer first.
void TWinMSG::InsertPeer(TPeerRecord peer)
{
    const auto at = std::lower_bound(peers_.begin(), peers_.end(), peer.Wnd,
                                     [](const TPeerRecord& p, TIpcHandle wnd) { return p.Wnd < wnd; });
    peers_.insert(at, std::move(peer));
}

// Removes the window's record and, with fire, tells OnExitWindow. The record is erased before the
// event, so the handler already finds the window gone, and the search starts afresh each time
// because the handler may have changed the list. An unknown window is ignored.
void TWinMSG::RemovePeer(TIpcHandle window, bool fire)
{
    for (;;) {
        const auto it = std::find_if(peers_.begin(), peers_.end(), [window](const TPeerRecord& p) { return p.Wnd == window; });
        if (it == peers_.end())
            return;
        const TPeerRecord peer = *it;
        peers_.erase(it);
        if (fire && OnExitWindow)
            OnExitWindow(*this, peer);
    }
}

// Registering the same class, id and key twice has no effect. Nothing is connected here: windows
// of the class are found by the next scans.
void TWinMSG::RegisterPeerClass(const std::string& className, int32_t id, int32_t key)
{
    for (const TPeerRegistration& r : registrations_)
        if (SameRegistration(r, className, id, key))
            return;
    TPeerRegistration registration{id, key, CharLeft(className, 124)};
    registrations_.insert(std::upper_bound(registrations_.begin(), registrations_.end(), registration, RegistrationLess),
                          registration);
}

// Without disconnect, peers already connected under the registration stay in the list and still
// get messages, but Registered no longer holds for them, so they drop out of the counts.
void TWinMSG::UnregisterPeerClass(const std::string& className, int32_t id, bool disconnect, int32_t key)
{
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [&](const TPeerRegistration& r) { return SameRegistration(r, className, id, key); }),
                         registrations_.end());
    if (!disconnect)
        return;
    const std::vector<TPeerRecord> peers = peers_;
    for (const TPeerRecord& peer : peers)
        if (peer.ClassName == className && peer.Id == id && peer.Key == key) {
            peers_.erase(std::find_if(peers_.begin(), peers_.end(), [&](const TPeerRecord& p) { return p.Wnd == peer.Wnd; }));
            if (OnExitWindow)
                OnExitWindow(*this, peer);
        }
}

void TWinMSG::UnregisterPeersByKey(int32_t key)
{
    // UnregisterPeerClass erases from registrations_, so the loop needs its own copy.
    const std::vector<TPeerRegistration> registrations = registrations_;
    for (const TPeerRegistration& r : registrations)
        if (r.Key == key)
            UnregisterPeerClass(r.ClassName, r.Id, true, key);
}

// Packs the command into the upper 16 bits and the value into the lower: command 3, value 5 gives
// 0x00030005. The value is cut to 16 bits, so -1 arrives as 65535.
int32_t TWinMSG::CommandParam(int command, int value)
{
    // DecodeCommand reads the command as signed 16 bits, so anything above 32767 would arrive
    // negative.
    if (command < 0 || command > 32767)
        throw std::out_of_range("peer command " + std::to_string(command) + " is outside 0..32767");
    return static_cast<int32_t>((static_cast<uint32_t>(command) << 16) |
                                (static_cast<uint32_t>(value) & 0xFFFF));
}

// A synchronous send waits up to SendTimeoutMs and gives the peer's answer, or nothing if none
// came. A posted one gives 0 when it was handed over and nothing when it was not. A command out of
// range throws.
std::optional<int32_t> TWinMSG::Deliver(TIpcHandle window, int command, bool synchronous, int value)
{
    const int32_t lParam = CommandParam(command, value);
    if (synchronous)
        return endpoint_->Send(window, PeerCommandMessage, lParam, SendTimeoutMs);
    return endpoint_->Post(window, PeerCommandMessage, lParam) ? std::optional<int32_t>(0)
                                                               : std::nullopt;
}

// The result has two meanings. Synchronous: the peer's answer, with 0 also standing for no answer.
// Posted: 0 for handed over, 1 for failed.
int32_t TWinMSG::SendCommand(TIpcHandle window, int command, bool synchronous, int value)
{
    const std::optional<int32_t> answer = Deliver(window, command, synchronous, value);
    if (synchronous)
        return answer.value_or(0);
    return answer ? 0 : 1;
}

// Asynchronously it returns at once with the number of modules the command was handed to, and
// answered is told later how many replied. Synchronously the peers are waited for one after
// another, and both the result and answered give the number that replied.
int TWinMSG::SendToPeersByKey(int32_t key, int command, bool synchronous, int value,
                              ModulesAnswered answered)
{
    if (!synchronous) {
        int32_t lParam = 0;
        try {
            lParam = CommandParam(command, value);
        } catch (const std::out_of_range&) {
            // Like every failure towards the peers of a key: quietly, nothing reached.
            if (answered)
                answered(0);
            return 0;
        }
        return ToPeersOfKey(
            key,
            [this, lParam](TIpcHandle window, TIpcEndpoint::Answer answer) {
                return endpoint_->SendAsync(window, PeerCommandMessage, lParam, AnswerTimeoutMs,
                                            std::move(answer));
            },
            std::move(answered));
    }
    const std::vector<TPeerRecord> peers = peers_;
    int reached = 0;
    try {
        // Deliver is tested for having an answer, not for its value, so a peer answering 0 counts
        // as reached. Registered comes last on purpose: a window that only said hello gets the
        // command too but is not counted.
        for (const TPeerRecord& peer : peers)
            // A peer that failed the hung test would hold the interface for the whole time-out.
            if (peer.Key == key && peer.Active && !peer.Hung &&
                Deliver(peer.Wnd, command, true, value) && Registered(peer))
                ++reached;
    } catch (const std::exception&) {
        // Failures towards the peers of a key end the round quietly.
    }
    if (answered)
        answered(reached);
    return reached;
}

// Asks the peers of a key whether they still respond, without waiting; answered gets the number of
// registered modules that replied within AnswerTimeoutMs.
void TWinMSG::PingPeersByKey(int32_t key, ModulesAnswered answered)
{
    ToPeersOfKey(
        key,
        [this](TIpcHandle window, TIpcEndpoint::Answer answer) {
            return endpoint_->PingAsync(window, AnswerTimeoutMs, std::move(answer));
        },
        std::move(answered));
}

// Runs send for each active peer of the key and returns how many registered modules took it;
// answered is called once, when the last answer is settled.
int TWinMSG::ToPeersOfKey(int32_t key, const AsyncSend& send, ModulesAnswered answered)
{
    // Told once the last answer is in; every send's answer comes, none when it was not handed
    // over or the module ended.
    struct TCount {
        int Waiting = 1;  // the round itself until every send is out
        int Answered = 0;
        ModulesAnswered Done;
        void Settle()
        {
            // With two modules, one replying and one silent, Waiting goes 1, 2, 3 as they are sent
            // to, then 2 when the round settles itself, 1 and 0 as the answers settle, and Done
            // gets 1. Done is moved out before the call, so it cannot run twice.
            if (--Waiting == 0 && Done)
                std::exchange(Done, {})(Answered);
        }
    };
    // Shared with every answer's callback, since answers may come long after this method has
    // returned.
    const auto count = std::make_shared<TCount>();
    count->Done = std::move(answered);
    const std::vector<TPeerRecord> peers = peers_;
    int handed = 0;
    for (const TPeerRecord& peer : peers) {
        // Hung peers are not skipped, unlike in the synchronous round, because nothing here waits
        // for them.
        if (peer.Key != key || !peer.Active)
            continue;
        // Fixed at sending time, so a registration changed before the answer comes does not alter
        // the count. A peer that is no module still holds up the end of the round.
        const bool module = Registered(peer);
        ++count->Waiting;
        const bool taken = send(peer.Wnd, [count, module](std::optional<int32_t> answer) {
            count->Answered += module && answer ? 1 : 0;
            count->Settle();
        });
        handed += module && taken ? 1 : 0;
    }
    // Gives up the round's own share. With no peer to send to, this brings Waiting to 0 and
    // answered is told 0 before the method returns.
    count->Settle();
    return handed;
}

// Counts the active registered modules of a key whose endpoint is alive. Hung ones are included.
int TWinMSG::PeersOfKey(int32_t key) const
{
    return static_cast<int>(
        std::count_if(peers_.begin(), peers_.end(), [this, key](const TPeerRecord& p) {
            // A module that ended since the last scan is known gone at once.
            return p.Key == key && p.Active && Registered(p) && IpcEndpointAlive(p.Wnd);
        }));
}

bool TWinMSG::Registered(const TPeerRecord& peer) const
{
    // A window that only said hello is connected under key 0 without being any source's module.
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&peer](const TPeerRegistration& r) {
                           return SameRegistration(r, peer.ClassName, peer.Id, peer.Key);
                       });
}

// Reaches each active peer whatever its key. Hung peers are left out only of a synchronous round,
// where each could cost a full time-out.
void TWinMSG::SendToAllPeers(int command, int value, bool synchronous)
{
    const std::vector<TPeerRecord> peers = peers_;
    for (const TPeerRecord& peer : peers)
        if (peer.Active && !(synchronous && peer.Hung))
            SendCommand(peer.Wnd, command, synchronous, value);
}

// Waits up to SendTimeoutMs for the answer; nothing comes back if there was none. Kind and value
// are packed the way Receive unpacks them.
std::optional<int32_t> TWinMSG::SendData(TIpcHandle window, int kind, const void* data, size_t size, int value)
{
    const uint32_t dwData = (static_cast<uint32_t>(kind) << 16) | (static_cast<uint32_t>(value) & 0xFFFF);
    return endpoint_->SendCopyData(window, dwData, data, size, SendTimeoutMs);
}

// Does not wait for the answers. True means that every active peer of the key took the data, which
// also holds when there is no such peer; one hung peer makes it false, yet the others are still
// sent to.
bool TWinMSG::SendDataToPeersByKey(int32_t key, int kind, const void* data, size_t size, int value)
{
    const uint32_t dwData =
        (static_cast<uint32_t>(kind) << 16) | (static_cast<uint32_t>(value) & 0xFFFF);
    bool all = true;
    const std::vector<TPeerRecord> peers = peers_;
    for (const TPeerRecord& peer : peers) {
        if (peer.Key != key || !peer.Active)
            continue;
        // The answer only tells whether the module still answers.
        const TIpcHandle window = peer.Wnd;
        const bool taken = !peer.Hung && endpoint_->SendCopyDataAsync(
                                             window, dwData, data, size, SendTimeoutMs,
                                             [this, window](std::optional<int32_t> answer) {
                                                 // The callback keeps the handle rather than the
                                                 // record, because the peer may be gone by the time
                                                 // it runs; SetHung then finds nothing and does
                                                 // nothing.
                                                 SetHung(window, !answer.has_value());
                                             });
        all = taken && all;
    }
    return all;
}

// Fires OnHungup or OnRespond only when the flag really changes, so the repeated pings of the
// scans raise no repeated events.
void TWinMSG::SetHung(TIpcHandle window, bool hung)
{
    const auto it = std::find_if(peers_.begin(), peers_.end(),
                                 [window](const TPeerRecord& p) { return p.Wnd == window; });
    if (it == peers_.end() || (it->Hung != 0) == hung)
        return;
    it->Hung = hung ? 1 : 0;
    // The handler gets a copy, as it may change peers_ and invalidate the iterator.
    const TPeerRecord changed = *it;
    const PeerEvent& event = hung ? OnHungup : OnRespond;
    if (event)
        event(*this, changed);
}

// Splits lParam into command and value, and returns true if it was the link's own command and has
// been dealt with. A hello is noted for the next scan, a probe needs nothing more than the answer,
// and any other link value disconnects the sender.
bool TWinMSG::DecodeCommand(TIpcHandle sender, int32_t lParam, int& command, int& value)
{
    command = static_cast<int16_t>(static_cast<uint32_t>(lParam) >> 16);
    value = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
    if (command != LinkCommand)
        return false;
    if (value == LinkHello) {
        // A window that greets twice before the scan is noted once.
        const bool known = FindPeer(sender) != nullptr ||
                           std::any_of(pending_.begin(), pending_.end(), [sender](const TPeerRecord& p) { return p.Wnd == sender; });
        if (!known) {
            TPeerRecord peer;
            peer.Wnd = sender;
            pending_.push_back(peer);
        }
    } else if (value != LinkProbe) {
        RemovePeer(sender, true);
    }
    return true;
}

// Gives -1 for a window that is not connected; 0 cannot serve for that, since windows that said
// hello are connected under key 0.
int32_t TWinMSG::KeyOfWindow(TIpcHandle window) const
{
    const TPeerRecord* peer = FindPeer(window);
    return peer ? peer->Key : -1;
}

// The pointer leads into peers_ and holds only until the next insertion or removal.
const TPeerRecord* TWinMSG::FindPeer(TIpcHandle window) const
{
    const auto it = std::lower_bound(peers_.begin(), peers_.end(), window,
                                     [](const TPeerRecord& p, TIpcHandle wnd) { return p.Wnd < wnd; });
    return it != peers_.end() && it->Wnd == window ? &*it : nullptr;
}

// Sent synchronously, so each peer that does not answer may cost SendTimeoutMs; those known to be
// hung are skipped.
void TWinMSG::SayGoodBye()
{
    const std::vector<TPeerRecord> peers = peers_;
    for (const TPeerRecord& peer : peers)
        if (peer.Active && !peer.Hung)
            SendCommand(peer.Wnd, LinkCommand, true, LinkGoodBye);
}

// Drops all connections without firing OnExitWindow. The registrations stay, so later scans can
// connect the modules again.
void TWinMSG::SetOwnHandle()
{
    SayGoodBye();
    peers_.clear();
}

// One round, in an order that matters: settle answers, list the windows, connect those that said
// hello, drop the vanished, and only then probe the rest and ping the connected.
void TWinMSG::ScanPeers()
{
    // A handler called below may let the timer fire again; such a nested scan returns at once.
    if (scanning_)
        return;
    scanning_ = true;
    // Clears the flag on every way out, the early return below included; otherwise no scan would
    // run again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{scanning_};
    // Answers that came meanwhile (probes, hung tests) are settled first.
    endpoint_->Serve(0);
    std::vector<TIpcWindow> windows;
    try {
        windows = IpcEnumWindows();
    } catch (const std::exception&) {
        // With no list, nothing can be judged gone, so the peers stay as they are until the next
        // scan.
        return;
    }
    // The binary search relies on the windows being listed in handle order.
    const auto windowOf = [&windows](TIpcHandle handle) -> const TIpcWindow* {
        const auto it = std::lower_bound(windows.begin(), windows.end(), handle,
                                         [](const TIpcWindow& w, TIpcHandle h) { return w.handle < h; });
        return it != windows.end() && it->handle == handle ? &*it : nullptr;
    };

    // Hellos that arrive while the handlers run go into the emptied list and wait for the next
    // scan.
    const std::vector<TPeerRecord> pending = std::exchange(pending_, {});
    for (TPeerRecord peer : pending) {
        if (FindPeer(peer.Wnd))
            continue;
        if (const TIpcWindow* window = windowOf(peer.Wnd)) {
            peer.ClassName = CharLeft(window->className, 252);
            peer.Active = Active;
            InsertPeer(peer);
            if (OnStartWindow)
                OnStartWindow(*this, peer);
        } else if (OnExitWindow) {
            // The window ended before it could be connected: its exit is told although its start
            // never was.
            OnExitWindow(*this, peer);
        }
    }

    const std::vector<TPeerRecord> connected = peers_;
    for (const TPeerRecord& peer : connected) {
        const TIpcWindow* window = windowOf(peer.Wnd);
        // A different class under the same handle means another window has taken it over. The name
        // is cut as it was on connecting, or a long one would never match.
        if (!window || CharLeft(window->className, 252) != peer.ClassName)
            RemovePeer(peer.Wnd, true);
    }

    // Forgets the back-off of windows that are gone, but keeps an entry whose probe is still out
    // until ProbeAnswered has settled it.
    for (auto it = probes_.begin(); it != probes_.end();)
        it = windowOf(it->first) || it->second.Out ? std::next(it) : probes_.erase(it);
    for (const TIpcWindow& window : windows)
        if (window.handle != OwnHandle() && !FindPeer(window.handle))
            Probe(window);

    // The hung test: a ping out for each connected peer; its answer, or none in time, settles
    // the peer's flag.
    const std::vector<TPeerRecord> checked = peers_;
    for (const TPeerRecord& peer : checked) {
        const TIpcHandle window = peer.Wnd;
        // One ping at a time for each window: scans come every 100 ms and would otherwise pile up
        // pings on a peer that is slow to answer.
        if (std::find(pinging_.begin(), pinging_.end(), window) != pinging_.end())
            continue;
        pinging_.push_back(window);
        endpoint_->PingAsync(window, HungTimeoutMs, [this, window](std::optional<int32_t> answer) {
            pinging_.erase(std::remove(pinging_.begin(), pinging_.end(), window), pinging_.end());
            SetHung(window, !answer.has_value());
        });
    }
}

// Asks a window of a registered class for its id, unless a probe to it is still out or its
// back-off has not run out.
void TWinMSG::Probe(const TIpcWindow& window)
{
    const bool registered = std::any_of(
        registrations_.begin(), registrations_.end(),
        [&window](const TPeerRegistration& r) { return r.ClassName == window.className; });
    if (!registered)
        return;
    TProbeState& state = probes_[window.handle];
    if (state.Out || CurrentClock().TickMs() < state.NextAt)
        return;
    // Set before sending, so that an answer handled during the call clears it and it is not left
    // set afterwards.
    state.Out = true;
    const TIpcHandle handle = window.handle;
    const std::string className = window.className;
    const int32_t lParam = (LinkCommand << 16) | LinkProbe;
    endpoint_->SendAsync(handle, PeerCommandMessage, lParam, SendTimeoutMs,
                         [this, handle, className](std::optional<int32_t> answer) {
                             ProbeAnswered(handle, className, answer);
                         });
}

// Settles a probe: silence lengthens the back-off, and an answer equal to a registered id of the
// class connects the window.
void TWinMSG::ProbeAnswered(TIpcHandle window, const std::string& className,
                            std::optional<int32_t> answer)
{
    TProbeState& state = probes_[window];
    state.Out = false;
    if (!answer) {
        // Silent: asked again less and less often, never waited for.
        state.DelayMs =
            state.DelayMs == 0 ? ProbeBackOffMs : std::min(state.DelayMs * 2, ProbeBackOffMostMs);
        state.NextAt = CurrentClock().TickMs() + static_cast<uint64_t>(state.DelayMs);
        return;
    }
    // An answer, right or wrong: asked again at the next scan while it is not connected.
    state = TProbeState{};
    // The window may have been connected through its hello while the probe was out, and a second
    // record must not be made.
    if (FindPeer(window) || !Active)
        return;
    const std::vector<TPeerRegistration> registrations = registrations_;
    for (const TPeerRegistration& registration : registrations) {
        // If a class and id are registered under several keys, the lowest key gets the window, as
        // the registrations are sorted by key within a class.
        if (registration.ClassName != className || registration.Id != *answer)
            continue;
        TPeerRecord peer{static_cast<uint8_t>(Active), 0, window, registration.Id, registration.Key,
                         CharLeft(className, 252)};
        // This ends the life of the state reference above; it must not be used from here on.
        probes_.erase(window);
        InsertPeer(peer);
        if (OnStartWindow)
            OnStartWindow(*this, peer);
        return;
    }
}

// True only for an active output peer of the remote control's class whose process runs the very
// program file named in the settings. Any path that cannot be resolved gives false.
bool VouchedRemoteControl(const TPeerRecord& peer)
{
    if (!peer.Active || peer.Key != OutputModuleKey ||
        AnsiUpperCase(peer.ClassName) != "TZM_REMOTE")
        return false;
    const std::string program = Trim(StudioSettings.RemoteProgram);
    if (program.empty()) {
        // Said once for the life of the program, however often commands arrive.
        static bool told = false;
        if (!told)
            MonitorSystemMessage(
                "Удалённое управление: программа модуля не задана (RemoteProgram), "
                "его команды не выполняются",
                false);
        told = true;
        return false;
    }
    // The peer's handle carries its process id, which the link checked against the socket's
    // credentials when it connected.
    namespace fs = std::filesystem;
    std::error_code error;
    // Symbolic links are resolved because the /proc entry names the real file; without this, a
    // setting that goes through a link would never match.
    const fs::path wanted = fs::canonical(ResolveStoredPath(program), error);
    if (error)
        return false;
    // The process id sits above the lowest 10 bits of the handle: 1234567 >> 10 is process 1205.
    const fs::path running =
        fs::read_symlink("/proc/" + std::to_string(peer.Wnd >> 10) + "/exe", error);
    return !error && running == wanted;
}

std::string ModuleListFile()
{
    return (ProgramFolder() / (ProgramName() + ".IO")).string();
}

// The group names are the keys of the section. The "none" entry always comes first, so the list is
// never empty, even without a module list file.
std::vector<std::string> ReadIOGroupNames(const std::string& section)
{
    std::vector<std::string> names{NoGroup};
    TIniFile file(ModuleListFile());
    for (const std::string& key : file.ReadSection(section))
        names.push_back(key);
    return names;
}

// The group's value lists module names parted by commas or semicolons, and each becomes a class
// name: "A; B,,C" gives TZM_A, TZM_B and TZM_C. Empty parts are passed over.
std::vector<std::string> ReadIOPeerNames(const std::string& section, const std::string& group)
{
    std::vector<std::string> classes;
    if (section.empty() || group.empty())
        return classes;
    std::string value = TIniFile(ModuleListFile()).ReadString(section, group, "");
    std::replace(value.begin(), value.end(), ';', ',');
    size_t start = 0;
    while (start <= value.size()) {
        // Without a further comma the end of the text closes the last name, and start then moves
        // past the size, which ends the loop.
        const size_t comma = std::min(value.find(',', start), value.size());
        const std::string name = Trim(value.substr(start, comma - start));
        if (!name.empty())
            classes.push_back("TZM_" + name);
        start = comma + 1;
    }
    return classes;
}

// Replaces the modules of a key. The old ones are disconnected first, with their exit events;
// windows of the new classes are connected by later scans once they answer with id.
void RegisterIOPeers(TWinMSG& link, int32_t key, int32_t id, const std::vector<std::string>& classNames)
{
    link.UnregisterPeersByKey(key);
    for (const std::string& name : classNames)
        link.RegisterPeerClass(name, id, key);
}

// The settings get functions rather than copies, so they read the group lists as they stand at
// each call.
void CreateStudioLink()
{
    StudioLink = std::make_unique<TWinMSG>("TZMStudio_Main");
    OutputGroups = ReadIOGroupNames("Output");
    MicrophoneGroups = ReadIOGroupNames("Microphone");
    InputGroups = ReadIOGroupNames("Input");
    OutputGroupNames = [] { return OutputGroups; };
    MicrophoneGroupNames = [] { return MicrophoneGroups; };
    // The relay sources' list has its own empty first entry for "off".
    RelaySourceTypes = [] { return std::vector<std::string>(InputGroups.begin() + 1, InputGroups.end()); };
}

void FreeStudioLink()
{
    OutputGroups.clear();
    MicrophoneGroups.clear();
    InputGroups.clear();
    OutputGroupNames = nullptr;
    MicrophoneGroupNames = nullptr;
    // Must go along with the cleared InputGroups, since the function steps past a first entry that
    // no longer exists.
    RelaySourceTypes = nullptr;
    if (StudioLink) {
        // The goodbye needs the endpoint, so it comes before the link is destroyed. A second call
        // finds no link and skips this.
        StudioLink->SayGoodBye();
        StudioLink.reset();
    }
}
