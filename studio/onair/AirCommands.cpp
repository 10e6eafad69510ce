/*
 * Turns command elements into calls on the hour clock, the list switch or the relay, and writes a
 * report row for what came of each. Execute picks the action and passes the outcome to a callback,
 * where an empty text means success; Reporter builds that callback, which may run at once or much
 * later. The block methods pull out the commands due at their moment and run them through the same
 * path. "Song from the list" goes its own way, since it rewrites the block on air from the queue
 * instead of calling anything outside.
 */
#include "studio/onair/AirCommands.h"

#include <algorithm>
#include <memory>

#include "shared/audio/ZMPlayer.h"
#include "shared/station/ReportCodes.h"
#include "shared/station/StationCodes.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/OnAirHost.h"

namespace {

// Elements of other kinds give NoCommand whatever their path says, so a media file is never run as
// a command.
uint8_t CommandOf(const TMediaFileRec& element)
{
    return element.Kind == etCommand ? FindCommand(element.Path.view()) : NoCommand;
}

// Relies on the four sources of each action being consecutive in the enum: from scRunSrc1 = 5 it
// accepts 5 to 8.
bool IsSourceCommand(uint8_t command, uint8_t first)
{
    return command >= first && command < first + 4;
}

// The place marks of the advertising and information blocks the presenter put into the list:
// a mark that no block took passes without acting.
bool IsPlaceMark(const TMediaFileRec& element)
{
    return element.Path.view() == "0" || element.Path.view() == "1";
}

// The song blocks "song from the list" takes from the head of the queue.
bool IsSongLike(uint8_t kind)
{
    return kind == abSong || kind == abVoiceTrack || kind == abJingle || kind == abEffect ||
           kind == abUnderlay || kind == abHook;
}

} // namespace

// The host, queue and player are kept by reference and must outlive this object. The value in
// alive_ is never read; its lifetime alone tells late callbacks whether the object still exists.
TAirCommands::TAirCommands(TOnAirHost& host, TAirBlockQueue& queue, TZMPlayer& player)
    : host_(host), queue_(queue), player_(player), alive_(std::make_shared<char>())
{
}

void TAirCommands::RelayCommand(int command, int source, const TRelayCommandDone& done)
{
    // Calling an unset std::function throws, so an unset Relay is treated like one that returns
    // null.
    TAirRelay* relay = Relay ? Relay() : nullptr;
    if (!relay)
        return done(host_.Text("Aphir", "CmdNoRelay", "ретрансляция не подключена"));
    relay->RelayCommand(TAirRelayCommand(command), source, done);
}

// Each path either calls done itself or hands it on to RelayCommand, so a new case must do the
// same or its command leaves no row.
void TAirCommands::Execute(const TMediaFileRec& element, const TRelayCommandDone& done)
{
    const uint8_t command = CommandOf(element);
    THourClock* clock = Clock ? Clock() : nullptr;
    switch (command) {
        case scRet:
        case scBrd:
        case scRClock:
            if (!clock)
                return done(host_.Text("Aphir", "CmdNoClock", "часы эфира не запущены"));
            if (command == scRClock)
                clock->SetReductionByCmd();
            else
                clock->Current.ClockType = command == scRet ? htRelay : htBroadcast;
            return done({});
        case scStop:
        case scRun:
            // The switch is touched just when the state would change; running a list that already
            // runs still counts as done.
            if (ListRunning && SetListRunning && ListRunning() != (command == scRun))
                SetListRunning(command == scRun);
            return done({});
        case scRunAbsRet:
            return RelayCommand(arcStartAbsRelay, 0, done);
        case scStopAbsRet:
            return RelayCommand(arcStopAbsRelay, 0, done);
        case scSilenceOff:
            return RelayCommand(arcSilenceOff, 0, done);
        case scSilenceOn:
            return RelayCommand(arcSilenceOn, 0, done);
        case scSngFromList:
            // Carried out as its block comes on air; one that starts found nothing to take.
            return done(host_.Text("Aphir", "CmdNoSong", "в плейлисте нет песни"));
        case NoCommand:
            if (IsPlaceMark(element))
                return done({});
            return done(host_.Text("Aphir", "CmdUnknown", "неизвестная команда") + " \"" +
                        element.Path.str() + "\"");
        default:
            break;
    }
    // Sources are numbered from 0 for the relay: scRunSrc1 + 2 becomes source 2, the third one.
    if (IsSourceCommand(command, scRunSrc1))
        return RelayCommand(arcRunSource, command - scRunSrc1, done);
    if (IsSourceCommand(command, scActSrc1))
        return RelayCommand(arcActivateSource, command - scActSrc1, done);
    // Only the stop commands are left here, as the switch and the two range checks took the rest.
    // A command added to the enum without a case would arrive here too and give a wrong source
    // number.
    RelayCommand(arcStopSource, command - scStopSrc1, done);
}

void TAirCommands::Report(const TMediaFileRec& element, const std::string& failure)
{
    if (failure.empty()) {
        host_.ReportPlayedElement(element);
        return;
    }
    // The failure row is built afresh: the reason goes into Artist and the command's text into
    // Category, so the row still tells which command it was.
    TMediaFileRec row;
    row.Title = host_.Text("Aphir", "CmdFailed", "Не выполнено:") + " " + element.Title.str();
    row.Artist = failure;
    row.Category = element.Path.view();
    host_.ReportEvent(rtDetector, row);
}

// The element is captured by value because the block methods pass a local copy that is gone before
// a late answer. The expiry check has to stay ahead of any use of this.
TRelayCommandDone TAirCommands::Reporter(const TMediaFileRec& element, bool showOnAir)
{
    // A relay command's outcome may come after these commands are gone.
    return [this, alive = std::weak_ptr<char>(alive_), element,
            showOnAir](const std::string& failure) {
        if (alive.expired())
            return;
        if (showOnAir)
            host_.ShowAirMessage("-> " + element.Title.str() +
                                 (failure.empty() ? "" : ": " + failure));
        Report(element, failure);
    };
}

void TAirCommands::ExecuteCommandElement(const TMediaFileRec& element)
{
    Execute(element, Reporter(element, true));
    // Asked for right away, even when a relay command's outcome is still open.
    player_.RequestResync(true);
}

void TAirCommands::ExecuteBlockCommands(TAirBlock& block)
{
    // The end of unconditional relay is not in this set: it lets the others act under forced relay
    // but stays in the block itself until ExecuteStartCommands.
    auto acts = [](uint8_t command) {
        return command == scRun || command == scRClock || IsSourceCommand(command, scRunSrc1) ||
               command == scSilenceOff || command == scSilenceOn;
    };
    const TAirRelay* relay = Relay ? Relay() : nullptr;
    if (relay && relay->RelayForced() &&
        std::none_of(block.Elements.begin(), block.Elements.end(),
                     [](const TMediaFileRec& e) { return CommandOf(e) == scStopAbsRet; }))
        return;
    for (size_t i = 0; i < block.Elements.size();) {
        if (!acts(CommandOf(block.Elements[i]))) {
            ++i;
            continue;
        }
        // Copied first, because the deletion destroys the original. The index then stays put,
        // since the next element has moved into this place.
        const TMediaFileRec element = block.Elements[i];
        DeleteElementAt(block, i);
        Execute(element, Reporter(element, false));
    }
}

// There is no check for forced relay here, so a list start that was held back at queueing for that
// reason acts now.
void TAirCommands::ExecuteStartCommands(TAirBlock& block)
{
    for (size_t i = 0; i < block.Elements.size();) {
        const uint8_t command = CommandOf(block.Elements[i]);
        if (command != scRun && command != scStopAbsRet) {
            ++i;
            continue;
        }
        const TMediaFileRec element = block.Elements[i];
        DeleteElementAt(block, i);
        Execute(element, Reporter(element, false));
    }
}

// Needs a block on air, which the caller checks. With J, S1, S2 queued, the first song block is at
// index 1; J and S1 are taken and S2 stays. Without a song block the queue is left untouched,
// jingles included.
bool TAirCommands::MoveSongsInto(size_t position)
{
    size_t first = 0;
    while (first < queue_.Queue.size() && queue_.Queue[first]->KindByte() != abSong)
        ++first;
    if (first == queue_.Queue.size())
        return false;
    for (size_t n = 0; n <= first && !queue_.Queue.empty(); ++n) {
        TAirBlock& head = *queue_.Queue.front();
        if (!IsSongLike(head.KindByte()))
            continue;
        // Advancing the position with each insertion keeps the songs in order; it is a copy, so
        // the caller's index does not move.
        for (const TMediaFileRec& element : head.Elements)
            InsertElementAt(*queue_.OnAir, position++, element, false);
        head.Elements.clear();
        queue_.DeleteQueuedBlock(0);
        queue_.MarkViewChanged();
    }
    return true;
}

bool TAirCommands::ExecuteSongFromList()
{
    if (!queue_.OnAir)
        return false;
    bool changed = false;
    std::vector<TMediaFileRec>& elements = queue_.OnAir->Elements;
    for (size_t i = 0; i < elements.size();) {
        if (CommandOf(elements[i]) != scSngFromList) {
            ++i;
            continue;
        }
        const TMediaFileRec element = elements[i];
        // Removing the command first frees its place: A, command, B becomes A, B, and songs
        // inserted at 1 give A, J, S1, B. The index is not advanced, so the pulled elements are
        // scanned as well.
        DeleteElementAt(*queue_.OnAir, i);
        const bool moved = MoveSongsInto(i);
        Report(element, moved ? std::string() : host_.Text("Aphir", "CmdNoSong", "в плейлисте нет песни"));
        // Set even when no song was found, as the command has left the block either way.
        changed = true;
    }
    return changed;
}
