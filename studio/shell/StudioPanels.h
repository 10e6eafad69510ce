#pragma once

// What the main window asks of each of its panels: to be brought up, started, stopped and
// released, in the orders of the start-up and shut-down, and (where it has one) a tick.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TPeerRecord;

class TStudioPanel {
public:
    virtual ~TStudioPanel() = default;
    virtual void Init() {}
    virtual void Run() {}
    virtual void Stop() {}
    virtual void Bye() {}
    // The hour clock's tick tells whether the hour playlist's tick runs after it.
    virtual bool Tick() { return false; }
    // A special broadcast mode changed.
    virtual void ChangeExclusion() {}
    // The level-meter settings changed: the panel's meters take them.
    virtual void ApplyIndicators() {}
    // The system clock was set by two minutes or more either way.
    virtual void TimeChange() {}
};

enum class TStudioPanelId : uint8_t {
    Broad,     // hour clock
    Playlist,  // hour playlist
    Aphir,     // on-air panel
    Timers,    // clock panel
    Retrans,   // relay frame
    PListen,   // pre-listen panel
    Synhro,    // sound-bite panel
    All,       // page host
};
inline constexpr size_t StudioPanelCount = 8;

// The panels of the main window, not owned; an empty place is skipped.
class TStudioPanels {
public:
    void Set(TStudioPanelId id, TStudioPanel* panel) { panels_[static_cast<size_t>(id)] = panel; }
    TStudioPanel* Get(TStudioPanelId id) const { return panels_[static_cast<size_t>(id)]; }

    template <typename... Ids>
    void Each(void (TStudioPanel::*step)(), Ids... ids) const
    {
        (Call(step, ids), ...);
    }
    void Call(void (TStudioPanel::*step)(), TStudioPanelId id) const
    {
        if (TStudioPanel* panel = Get(id))
            (panel->*step)();
    }

private:
    std::array<TStudioPanel*, StudioPanelCount> panels_{};
};

// What the shell hands on to the relay frame and asks of its input detector: the relay
// sources' audio, commands and information, their programs starting and ending, and the
// relay switched on or off in the settings. The relay frame fills it in when it is built; an
// empty entry is skipped (a studio without the relay frame ignores its sources).
struct TRelayLink {
    // The index of the active relay source, -1 when none.
    std::function<int()> ActiveSource;
    std::function<void(int source, const std::vector<uint8_t>& data, int value)> ReceiveData;
    std::function<void(const TPeerRecord& peer, int command, int value)> ReceiveCMD;
    std::function<void(const TPeerRecord& peer)> StartApp;
    std::function<void(const TPeerRecord& peer)> ExitApp;
    // The active source's title and block data: kind, length in ms, text.
    std::function<void(int kind, uint32_t lengthMs, const std::string& text)> New_TitleData;
    std::function<void(int kind, uint32_t lengthMs, const std::string& text)> New_BlockData;
    // True when the detector is automatic and waits for a block (its mode is 1 or 3).
    std::function<bool()> DetectorAwaitsBlock;
    std::function<void(int trigger, const std::string& text)> Detector_RealRecognize;
    // The relay was switched on or off in the settings.
    std::function<void()> ChangeRetrans;
};
extern TRelayLink RelayLink;

// The head-station command trigger of the relay detector.
inline constexpr int HeadStationTrigger = 1027;
