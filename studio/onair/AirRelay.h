#pragma once

// What the on-air panel asks of the relay: the relay detector's block state and relay mute,
// and whether the relay lets the list start its next element by itself. The relay frame
// implements it; a studio without a relay frame plays its list as a station without relay.

#include <cstdint>
#include <functional>
#include <string>

// The relay detector's block state.
enum TBlockState : uint8_t { bsRelayOnAir = 0, bsBlockRequested = 1, bsLocalPlaying = 2 };

// What a command element asks of the relay.
enum TAirRelayCommand : uint8_t {
    arcRunSource = 0,
    arcActivateSource,
    arcStopSource,
    arcStartAbsRelay,
    arcStopAbsRelay,
    arcSilenceOff,
    arcSilenceOn,
};

// What a relay command came to: empty when it was carried out, else why not.
using TRelayCommandDone = std::function<void(const std::string& failure)>;

class TAirRelay {
public:
    virtual ~TAirRelay() = default;

    virtual uint8_t BlockState() const = 0;
    virtual void SetBlockState(uint8_t state) = 0;
    virtual bool RelayMuted() const = 0;
    // Fades the relay out for local content.
    virtual void MuteRelay() = 0;
    // Ends a local insert: the relay is heard again and the detector waits for the next block.
    virtual void RestoreRelay() = 0;
    // Lets the relay be heard without ending a local insert.
    virtual void UnmuteRelay() = 0;
    // The presenter forced the relay on air.
    virtual bool RelayForced() const = 0;
    // The detector's override: 0 automatic, 1 local broadcast, 2 relay forced.
    virtual uint8_t DetectorOverride() const { return RelayForced() ? 2 : 0; }
    // The station broadcasts itself: the presenter chose local broadcast (or the relay is
    // off), or the detector emulates the head station's blocks.
    virtual bool OwnBroadcast() const = 0;
    // May the list start its next element by itself? May reset the block state.
    virtual bool RelayAllowsAutoStart() = 0;
    // Carries out a command element's relay command (`source` 0..3 for the source commands)
    // and tells `done` once what it came to, for the report row: empty when it acted, else why
    // it could not. A command the source's modules carry out is told when they answered it
    // or could not (a module that ended never answers), the others at once. A relay that takes
    // no commands answers so.
    virtual void RelayCommand(TAirRelayCommand command, int source, TRelayCommandDone done)
    {
        (void)command;
        (void)source;
        done("ретрансляция не принимает команд");
    }
};
