#pragma once

// What the main window asks of each of its panels: to be brought up, started, stopped and
// released, in the orders of the start-up and shut-down, and (where it has one) a tick.

#include <array>
#include <cstdint>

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
