#pragma once

// The remote-control server's line protocol as the office speaks it: framing of received
// bytes into lines, the login exchange, the state lines the server relays from the studio
// and the command lines the office sends back.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/media/MediaFileRec.h"

// A line longer than this is no line of the protocol (the longest, a full live-list item,
// stays under 2 KiB); it is dropped whole and reported.
inline constexpr size_t MaxRemoteLineBytes = 16 * 1024;
inline constexpr int MaxRemoteListItems = 512;
inline constexpr int MaxRemoteUsers = 255;
inline constexpr std::string_view RemoteGreeting = "ZMRemote";

// Cuts received bytes into lines ending at LF; a CR just before the LF is dropped. Bytes of a
// line not yet complete wait for the next call.
class TRemoteLineReader {
public:
    // Appends bytes; complete lines go to `lines`. Returns the number of over-long lines
    // dropped (their bytes up to their LF are discarded, nothing else is lost).
    int Feed(std::string_view bytes, std::vector<std::string>& lines);
    bool HasPartialLine() const { return !partial_.empty() || skipping_; }
    // Bytes of the line not yet complete.
    size_t PendingBytes() const { return partial_.size(); }
    void Clear();

private:
    std::string partial_;
    bool skipping_ = false;
};

// The server's answer to the login line.
struct TRemoteLoginResult {
    bool Accepted = false;
    uint8_t Rights = 0;
    std::string Message;  // the refusal shown to the user; empty for a silent refusal
};
TRemoteLoginResult InterpretLoginReply(std::string_view reply, std::string_view host, int port);
std::string WrongServerMessage(std::string_view host, int port);
// The login line: user, scrambled password, computer name.
std::string LoginLine(std::string_view user, std::string_view scrambledPassword,
                      std::string_view computer);

// Rights bits of the login reply.
inline constexpr uint8_t RightAdmin = 1;
inline constexpr uint8_t RightEditor = 2;
inline constexpr uint8_t RightDeleteBlocks = 4;
inline constexpr uint8_t RightCountdown = 8;
// Bit of a live-list item's kind that marks it kept for the next hour.
inline constexpr uint16_t KeptForNextHour = 256;

struct TRemoteHourInfo {
    bool HintChanged = false;
    std::string Letter;  // "R", "B" or "X"
    std::string Name;
    int Hour = 0;
    int Date = 0;  // day number
    int MixIn = 0;
    int NextStart = 0;
};

struct TRemoteCurrentFile {
    std::string Title, Artist;
    uint8_t Kind = 0;
    double Length = 0, Start = 0, MixOut = 0, Span = 0, Position = 0;
};

struct TRemoteStudio {
    std::string SpecialMode;  // data of the last SX line, kept until shown
    bool SpecialModeWaiting = false;
    int32_t SA = 0, SM = 0, ST = 0;
    uint16_t Status = 0;
};

struct TRemoteRetrans {
    uint8_t State = 0;
    uint8_t Source = 0;
    uint16_t Sources = 0;
    std::string Info;
};

struct TRemoteUserEntry {
    std::string Name;
    uint8_t Rights = 0;
    std::string ConnectedFrom;
};

// What a received line asks of the link besides storing values.
enum class TRemoteEvent { None, Status, Refused, OpenUserCard, EndedByAdmin };

// Everything the server has told the office, with a changed flag per view.
struct TRemoteState {
    std::array<TRemoteHourInfo, 2> Hours;  // current, next
    int Countdown = 0;
    TRemoteCurrentFile Current;
    TRemoteStudio Studio;
    TRemoteRetrans Retrans;
    std::vector<TRemoteUserEntry> Users;
    std::vector<TMediaFileRec> List;

    bool HourChanged = false, CurrentChanged = false, StatusChanged = false, StudioChanged = false,
         RetransChanged = false, UsersChanged = false, ListChanged = false;

    // Applies one received line. `status` receives the status text of U and E lines; `data`
    // the line's data for UG. Lines too short, of unknown groups or kinds change nothing.
    TRemoteEvent Apply(std::string_view line, double today, std::string& status, std::string& data);
    void Clear();

private:
    TRemoteEvent ApplyList(char kind, std::string_view rest);
    TRemoteEvent ApplyUser(char kind, std::string_view rest, std::string& status,
                           std::string& data);
};

// Reads the five fields of HU and HE.
TRemoteHourInfo DecodeHourInfo(std::string_view data, double today);

// Whether the changed-item fields name the stored item: every A, P, T, M field equal and at
// least one of A, P, T present.
bool RemoteCompare(const TMediaFileRec& item, const std::vector<std::string>& fields);

// The media folder of a kind, for paths on the link.
using TMediaFolderOf = std::function<std::string(uint16_t kind)>;
// The path without the kind's media folder (any letter case); a leading backslash stays.
std::string RemoveRoot(const TMediaFileRec& item, const TMediaFolderOf& folderOf);

// Identification of an item: M kind, P path, A artist, T title, empty ones left out.
std::string CreateMPAT(const TMediaFileRec& item, const TMediaFolderOf& folderOf);
// Data of the insert line PA and of the change line PC (without "PA"/"PC" and position).
std::string InsertFields(const TMediaFileRec& item, const TMediaFolderOf& folderOf);
std::string ChangeFields(const TMediaFileRec& item, const TMediaFolderOf& folderOf);

// Command lines of the live list; positions count from 1.
std::string InsertLine(int position, const TMediaFileRec& item, const TMediaFolderOf& folderOf);
std::string ChangeLine(int position, const TMediaFileRec& item, const TMediaFolderOf& folderOf);
std::string ItemLine(std::string_view kind, int position, const TMediaFileRec& item,
                     const TMediaFolderOf& folderOf);
std::string MoveLine(int from, int to, const TMediaFileRec& item, const TMediaFolderOf& folderOf);

// User lines: UA/UC with name, scrambled password and rights; UD, UT, UG with the name.
std::string UserLine(std::string_view kind, std::string_view name,
                     std::string_view scrambledPassword, uint8_t rights);
