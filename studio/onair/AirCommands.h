#pragma once

// Command elements on air: what each studio command does, and when. Commands of an
// advertising or information block that start something (the list, the hour's reduction, a
// relay source, the relay's silence watch) act as the block is queued; the list's start and
// the end of unconditional relay act when a timed block breaks in; "song from the list" pulls
// the next song into the block on air as it comes on air; every other command acts when its
// element starts. Every command leaves a report row: the command's own row when it acted, an
// event row saying why when it could not (no relay, a source not configured, a text that names
// no command, a source module that did not answer), and the air goes on either way. A command
// to a relay source's modules is written once they answered it: only a module's answer tells
// that it took the command.

#include <functional>
#include <memory>
#include <string>

#include "shared/media/MediaFileRec.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/AirRelay.h"

// The studio commands by their place in the command table (FindCommand's answer).
enum TStudioCommandIndex : uint8_t {
    scRet = 0,
    scBrd,
    scStop,
    scRun,
    scRClock,
    scRunSrc1,
    scRunSrc4 = scRunSrc1 + 3,
    scActSrc1,
    scActSrc4 = scActSrc1 + 3,
    scStopSrc1,
    scStopSrc4 = scStopSrc1 + 3,
    scRunAbsRet,
    scStopAbsRet,
    scSilenceOff,
    scSilenceOn,
    scSngFromList,
};
static_assert(scSngFromList + 1 == CommandCount);

class TAirBlockQueue;
class THourClock;
class TOnAirHost;
class TZMPlayer;
struct TAirBlock;

class TAirCommands {
public:
    TAirCommands(TOnAirHost& host, TAirBlockQueue& queue, TZMPlayer& player);

    // The list's running state and its switch (the on-air panel's).
    std::function<bool()> ListRunning;
    std::function<void(bool running)> SetListRunning;
    // The hour clock and the relay, where the studio has them.
    std::function<THourClock*()> Clock;
    std::function<TAirRelay*()> Relay;

    // A command element started on air: it acts, the player resyncs, the status line shows
    // it and its report row is written.
    void ExecuteCommandElement(const TMediaFileRec& element);
    // An advertising or information block is being queued: its commands that act at once are
    // carried out and leave the block (under unconditional relay only when the block also
    // ends it).
    void ExecuteBlockCommands(TAirBlock& block);
    // A timed block breaks in: its list start and its end of unconditional relay act and leave.
    void ExecuteStartCommands(TAirBlock& block);
    // Blocks merged into the block on air: each "song from the list" there is replaced by the
    // songs of the queue up to the first song block (one that finds none is reported so).
    // Whether the block on air held such a command: only then do the player's channels need
    // to follow it.
    bool ExecuteSongFromList();

private:
    // Carries out the command and tells `done` what it came to: empty when it acted, else why
    // not (a relay command's once its source's modules answered it).
    void Execute(const TMediaFileRec& element, const TRelayCommandDone& done);
    void RelayCommand(int command, int source, const TRelayCommandDone& done);
    // The command's report row: its own when it acted, else an event row with the reason.
    void Report(const TMediaFileRec& element, const std::string& failure);
    // Writes the command's row when its outcome is told (and shows it on air when asked),
    // while these commands live.
    TRelayCommandDone Reporter(const TMediaFileRec& element, bool showOnAir);
    bool MoveSongsInto(size_t position);

    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    TZMPlayer& player_;
    std::shared_ptr<char> alive_;
};
