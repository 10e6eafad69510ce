#pragma once

// The on-air side of the studio's main window: the hour clock, the hour playlist and the
// on-air panel joined to the shell. The main loop drives them through the panel hooks (Init,
// Run, Tick, Stop, Bye, special-mode changes); the on-air panel has its own 20 ms timer that
// pumps the on-air player; the emergency watcher puts its files on air through here, and the
// remote-control module's commands reach the panel, the playlist and the clock only when the
// peer list vouches for their sender. While the playlist lives, its entry points take the
// fill-up engine's empty blocks and the relay frame's block-intro removals.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "studio/onair/AdvScheduler.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/BlockPages.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/OnAirPanel.h"
#include "studio/onair/OnAirRemote.h"
#include "studio/onair/StudioOnAirHost.h"
#include "studio/shell/HotKeyActions.h"

class QTimer;
class QWidget;
class TF_Aphir;
class TF_Broad;
class TF_Playlist;
class QFrame;
class TStudioPanel;
class TStudioPanels;
class TZMPlayer;
struct TOutputStatus;

class TStudioOnAir {
public:
    // The windows go into the given places; without places (tests of the logic) there are none.
    TStudioOnAir(TStudioPanels& panels, QWidget* broadPlace, QWidget* aphirPlace, QFrame* playlistPlace = nullptr);
    ~TStudioOnAir();
    TStudioOnAir(const TStudioOnAir&) = delete;
    TStudioOnAir& operator=(const TStudioOnAir&) = delete;

    TStudioOnAirHost Host;
    // The hour playlist exists (its panel's Init): its view may attach to it. The playlist
    // lives until the hour clock's Bye.
    std::function<void(THourPlaylist& playlist)> OnPlaylistReady;
    // Re-reads the special modes when due (the hour clock's tick asks first); tests replace it.
    std::function<void()> CheckSpecialModes;
    // The relay the on-air panel hands the air to (the relay frame's); none without it.
    std::function<TAirRelay*()> Relay;

    // The on-air logic, from the first panel's Init (the on-air player exists by then) to the
    // hour clock's Bye, the last of the three.
    struct TCore {
        TCore(TStudioOnAirHost& host, TZMPlayer& player);
        ~TCore();
        TCore(const TCore&) = delete;
        TCore& operator=(const TCore&) = delete;
        // The scheduler's 100 ms step, and the fill-up histories written when they changed.
        void TickScheduler();
        void SaveFillUpHistories();
        TZMPlayer& Player;
        TAirBlockQueue Queue;
        THourClock Clock;
        THourPlaylist Playlist;
        TOnAirPanel Panel;
        TOnAirRemote Remote;
        TPeerRemoteSender Sender;
        // The fill-up engine and the advertising and information block scheduler, ticked
        // every 100 ms from the main tick.
        TBlockFillUp Fill;
        TAdvScheduler Scheduler;
        TArtistExclusion Exclusions;
        // The information blocks page's selected minilist.
        TInfoBlocksPanel InfoBlocks;
        uint64_t SchedulerTick = 0;
    };
    // The relay detector's block state; a studio without a relay in use plays its own
    // programme (the detector of a switched-off relay holds local broadcast).
    int RelayBlockState() const;
    // The relay frame's relay while the station uses its relay; none otherwise.
    TAirRelay* UsedRelay() const;
    TCore* Core() const { return core_.get(); }
    TF_Aphir* AphirWindow() const { return aphirWindow_; }
    TF_Broad* BroadWindow() const { return broadWindow_; }
    TF_Playlist* PlaylistWindow() const;

    // The on-air panel's 20 ms timer: the panel's tick, which shows its window part by part.
    void AphirTick();
    // An emergency file goes on air: into the block on air while local programme plays (the
    // element starts now), else as an emergency block at the head of the queue. `seconds` is
    // its length, measured before (never here, on the air's thread).
    bool PlayEmergency(const std::string& path, const std::string& title, const std::string& artist,
                       double seconds);
    // A hot key of the studio's table (id 1000 + command index) that acts on the air or on
    // the hour playlist; false for the others. The on-air side binds its keys to it for the
    // main window while it lives.
    bool HotKey(int id);
    // What the status report to the output modules says of the hours and the block on air.
    void FillOutputStatus(TOutputStatus& status) const;

private:
    class TBroad;
    class TPlaylist;
    class TAphir;
    friend class TBroad;
    friend class TPlaylist;
    friend class TAphir;

    TCore& EnsureCore();
    void BindHotKeys();
    void HookRemote();
    void UnhookRemote();

    TStudioPanels& panels_;
    std::unique_ptr<TCore> core_;
    std::unique_ptr<TBroad> broad_;
    std::unique_ptr<TPlaylist> playlist_;
    std::unique_ptr<TAphir> aphir_;
    std::unique_ptr<QTimer> timer_;
    TF_Aphir* aphirWindow_ = nullptr;
    TF_Broad* broadWindow_ = nullptr;
    // The hour playlist's view lives from the playlist's Init to the hour clock's Bye, as the
    // playlist it shows does.
    QFrame* playlistPlace_ = nullptr;
    QPointer<QWidget> playlistWindow_;
    bool remoteHooked_ = false;
    THotKeyBindings hotKeys_;
    std::function<int32_t(uint32_t, int, int, const std::vector<uint8_t>&)> previousOnData_;
};
