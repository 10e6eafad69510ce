#pragma once

// The studio's link with the outside programs (relay sources, output modules, the microphone
// module, the remote-control server): peers found by their window class, probed and
// connected, commands as message 2102 and data blocks as copy-data, and the module list
// "<program>.IO" that names which modules belong to which group.
//
// The studio's tick never waits on a module: probes and the hung test go out without waiting
// and are settled when their answers come; a window that does not answer its probe is asked
// again less and less often; data blocks to the output modules are handed over without
// waiting, and a module that does not answer them is taken for hung.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/IpcEndpoint.h"

class QTimer;

inline constexpr uint32_t PeerCommandMessage = 2102;
inline constexpr uint32_t PeerDataMessage = 0x004A;
inline constexpr int LinkCommand = 32767;
inline constexpr int LinkHello = 0;
inline constexpr int LinkGoodBye = 2;
inline constexpr int LinkProbe = 32767;
inline constexpr int32_t OutputModuleKey = 254;
inline constexpr int32_t MicrophoneKey = 255;

struct TPeerRegistration {
    int32_t Id = 0;
    int32_t Key = 0;
    std::string ClassName;
};

struct TPeerRecord {
    uint8_t Active = 0;
    uint8_t Hung = 0;
    TIpcHandle Wnd = 0;
    int32_t Id = 0;
    int32_t Key = 0;
    std::string ClassName;
};

class TWinMSG {
public:
    using PeerEvent = std::function<void(TWinMSG&, const TPeerRecord&)>;
    // A command (not a link command) or a copy-data block from a peer; the result is the answer.
    using CommandHandler = std::function<int32_t(TIpcHandle sender, int command, int value)>;
    using DataHandler =
        std::function<int32_t(TIpcHandle sender, int kind, int value, const std::vector<uint8_t>& data)>;

    // The link's own endpoint is a window of this class; `scanTimer`: scan every 100 ms from
    // the event loop (tests call ScanPeers themselves).
    explicit TWinMSG(const std::string& ownClass, bool scanTimer = true);
    ~TWinMSG();
    TWinMSG(const TWinMSG&) = delete;
    TWinMSG& operator=(const TWinMSG&) = delete;

    bool Active = true;
    // How long a synchronous send waits: shorter than the audio queued on the sound card.
    int SendTimeoutMs = 1000;
    // How long a peer may take to answer the hung test.
    int HungTimeoutMs = 100;
    // How long a module may take to answer a command sent without waiting before the command
    // counts as not carried out.
    int AnswerTimeoutMs = 5000;
    // A window that did not answer its probe is asked again after this long, doubling each
    // time up to the most.
    int ProbeBackOffMs = 200;
    int ProbeBackOffMostMs = 10000;
    PeerEvent OnExitWindow, OnStartWindow, OnHungup, OnRespond;
    CommandHandler OnCommand;
    DataHandler OnData;

    TIpcHandle OwnHandle() const;
    TIpcEndpoint& Endpoint() { return *endpoint_; }

    void RegisterPeerClass(const std::string& className, int32_t id, int32_t key);
    void UnregisterPeerClass(const std::string& className, int32_t id, bool disconnect, int32_t key);
    void UnregisterPeersByKey(int32_t key);
    const std::vector<TPeerRegistration>& Registrations() const { return registrations_; }

    // A command outside 0..32767 is refused (std::out_of_range). Synchronous: the answer, 0
    // when the peer did not answer in time; posted: 0, or 1 when it could not be handed over.
    int32_t SendCommand(TIpcHandle window, int command, bool synchronous, int value);
    // How many of a key's modules answered what was handed to them.
    using ModulesAnswered = std::function<void(int answered)>;
    // How many modules of the key took the command (connected, active peers that answered
    // the probe as a registration of the key): a synchronous one answered, one sent without
    // waiting handed over to a live endpoint; 0 when no running module got it. Sent without
    // waiting, the command goes as a message whose answer comes later: `answered` is told
    // once, when every module it was handed to answered it or could not (one that ended
    // before it read the command never does), how many of them answered it.
    int SendToPeersByKey(int32_t key, int command, bool synchronous, int value,
                         ModulesAnswered answered = {});
    // Asks the key's modules to answer, behind whatever was handed to them before; `answered`
    // as for a command sent without waiting.
    void PingPeersByKey(int32_t key, ModulesAnswered answered);
    // Connected, active modules of the key whose process still runs.
    int PeersOfKey(int32_t key) const;
    void SendToAllPeers(int command, int value, bool synchronous);
    // The answer; none when the peer is gone or did not answer in time.
    std::optional<int32_t> SendData(TIpcHandle window, int kind, const void* data, size_t size, int value);
    // Hands the block to every connected, active peer of the key without waiting for their
    // answers; false when any of them did not take it (hung, gone or not reading).
    bool SendDataToPeersByKey(int32_t key, int kind, const void* data, size_t size, int value);

    // Message 2102 as the link reads it; true for a link command (handled here).
    bool DecodeCommand(TIpcHandle sender, int32_t lParam, int& command, int& value);

    int32_t KeyOfWindow(TIpcHandle window) const;
    const TPeerRecord* FindPeer(TIpcHandle window) const;
    const std::vector<TPeerRecord>& Peers() const { return peers_; }
    // Says good-bye to every peer and forgets them; later scans connect them again.
    void SetOwnHandle();
    void ScanPeers();
    // Good-bye to every connected, active peer.
    void SayGoodBye();

private:
    // A window's probe: whether one is out, and when it may go again.
    struct TProbeState {
        bool Out = false;
        uint64_t NextAt = 0;
        int DelayMs = 0;
    };
    int32_t Receive(const TIpcMessage& message);
    // Message 2102's parameter: the command (0..32767, else std::out_of_range) and the value.
    static int32_t CommandParam(int command, int value);
    // The answer, 0 for a posted command that was handed over; none when it reached nobody.
    std::optional<int32_t> Deliver(TIpcHandle window, int command, bool synchronous, int value);
    // Hands the frame made by `send` to each connected, active module of the key; `answered`
    // is told how many registered ones answered, once all of them did or could not. How many
    // registered ones it was handed to.
    using AsyncSend = std::function<bool(TIpcHandle window, TIpcEndpoint::Answer answer)>;
    int ToPeersOfKey(int32_t key, const AsyncSend& send, ModulesAnswered answered);
    // Whether the peer was connected as a registered module (class, id and key).
    bool Registered(const TPeerRecord& peer) const;
    void RemovePeer(TIpcHandle window, bool fire);
    void InsertPeer(TPeerRecord peer);
    void Probe(const TIpcWindow& window);
    void ProbeAnswered(TIpcHandle window, const std::string& className,
                       std::optional<int32_t> answer);
    void SetHung(TIpcHandle window, bool hung);

    std::unique_ptr<TIpcEndpoint> endpoint_;
    std::vector<TPeerRegistration> registrations_;
    std::vector<TPeerRecord> peers_;
    std::vector<TPeerRecord> pending_;
    std::unique_ptr<QTimer> timer_;
    bool scanning_ = false;
    std::map<TIpcHandle, TProbeState> probes_;
    // Connected peers whose hung test is out.
    std::vector<TIpcHandle> pinging_;
};

// Whether the peer is the remote-control module the station vouches for: the module of class
// "TZM_REMOTE" connected among the output modules whose process runs the program named by the
// setting `RemoteProgram` (compared after every link is resolved). Without the setting the
// studio vouches for no module.
bool VouchedRemoteControl(const TPeerRecord& peer);

// The module list beside the program.
std::string ModuleListFile();
// The group names of a section ("Output", "Microphone", "Input"), "-- Нет --" first.
std::vector<std::string> ReadIOGroupNames(const std::string& section);
// The window classes of a group's modules: "TZM_" and each name of the group's value.
std::vector<std::string> ReadIOPeerNames(const std::string& section, const std::string& group);
void RegisterIOPeers(TWinMSG& link, int32_t key, int32_t id, const std::vector<std::string>& classNames);

extern std::unique_ptr<TWinMSG> StudioLink;
extern std::vector<std::string> OutputGroups, MicrophoneGroups, InputGroups;
void CreateStudioLink();
void FreeStudioLink();
