/*
 * Joins the hour clock, the hour playlist and the on-air panel into one core and drives it through
 * three shell panels plus a 20 ms timer. The first panel whose Init runs builds the core around
 * the on-air player, and its constructor links the parts to each other with callbacks. After that,
 * the shell's ticks move the clock, playlist and scheduler, while the timer ticks the on-air
 * panel. Remote commands, hot keys and emergency files enter the same core from outside. The clock
 * panel's Bye destroys the core, so it has to run after the Bye of the other two panels, which
 * still use it.
 */
#include "studio/onair/StudioOnAir.h"

#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <filesystem>

#include "platform/rtl/Clock.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/F_Aphir.h"
#include "studio/onair/F_ArtistExclusion.h"
#include "studio/onair/F_Broad.h"
#include "studio/onair/F_Playlist.h"
#include "studio/onair/HourViews.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_Setting.h"
#include "studio/shell/StudioEmergency.h"
#include "studio/shell/StudioExclusion.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioOutput.h"
#include "studio/shell/StudioPanels.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTableWaits.h"
#include "studio/shell/WinMSG.h"

namespace {

// Milliseconds between ticks of the on-air panel's timer.
constexpr int kAphirInterval = 20;
// Milliseconds that must pass between two scheduler steps; the main tick may come more often.
constexpr uint64_t kSchedulerInterval = 100;

// The panel's window takes the whole place; the place's own caption goes.
template <typename Window>
Window* PlaceWindow(QWidget* place)
{
    // Without a place there is no window, and the callers test the returned pointer before using
    // it.
    if (!place)
        return nullptr;
    // Labels deeper inside the place are left visible; just its direct children are its captions.
    for (QLabel* caption : place->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        caption->hide();
    // The place becomes the window's Qt parent and deletes it, so the returned pointer does not
    // own it.
    auto* window = new Window(place);
    if (QLayout* layout = place->layout()) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(window);
    }
    return window;
}

// The media folder of an element kind from the studio settings, without its trailing backslash.
std::string StudioMediaFolder(uint16_t kind)
{
    const TStudioSettings& s = StudioSettings;
    std::string folder;
    // The low six bits select the folder and the top bits are masked off, so a kind with 0x80 set
    // gets the same folder as the kind without it.
    switch (kind & 0x3F) {
        case etBeginBlock:
        case etFinishBlock:
            folder = s.Beats;
            break;
        case etVoiceTrack:
            folder = s.VoiceTracks;
            break;
        case etInfoRoll:
            folder = s.Blocks;
            break;
        case etJingle:
            folder = s.Jingles;
            break;
        case etEffect:
            folder = s.Effect;
            break;
        case etUnderlay:
            folder = s.PlayBack;
            break;
        case etAddition:
        case etFreeBlock:
            folder = s.AdvEmpty;
            break;
        // A command has no media folder, so the result stays empty instead of falling to the music
        // folder below.
        case etCommand:
            break;
        case etAdvRoll:
            folder = s.Advertisting;
            break;
        // Any kind not listed above is looked for among the music.
        default:
            folder = s.Music;
    }
    // The empty test must come first, because back() on an empty string is undefined. One
    // backslash is dropped: "D:\Jingles\" gives "D:\Jingles".
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// In the program folder (the station's folder under ZM_HOME), where the settings dialog's
// window edits it.
std::string ArtistExclusionFile()
{
    return (ProgramFolder() / "ArtistExclusion.Set").string();
}

// The fill-up history file in the database folder; none while the station has no such folder.
std::string FillUpHistoryFile(const std::string& name)
{
    std::string folder = StudioSettings.Bases;
    // The empty result is what SaveFillUpHistories tests to skip writing.
    if (folder.empty())
        return {};
    // The setting may be stored with or without a final separator. "D:\Base" and "AdvAdd" make
    // "D:\Base\AdvAdd.set", which is then resolved as a stored path.
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return ResolveStoredPath(folder + name + ".set").string();
}

}  // namespace

// Writes what changed since the last scheduler step. The members are still alive in the
// destructor's body, so the histories can be read here.
TStudioOnAir::TCore::~TCore()
{
    SaveFillUpHistories();
}

// Each history is written just when its own flag is set, so calling this on every scheduler step
// costs little while nothing changes.
void TStudioOnAir::TCore::SaveFillUpHistories()
{
    if (Fill.Elements.Changed && !FillUpHistoryFile("AdvAdd").empty())
        Fill.Elements.Save(FillUpHistoryFile("AdvAdd"));
    if (Fill.Artists.Changed && !FillUpHistoryFile("AdvArtist").empty())
        Fill.Artists.Save(FillUpHistoryFile("AdvArtist"));
    // The flags are cleared even when there is no folder to write to. The entries then stay in
    // memory, and a later change makes the next write.
    Fill.Elements.Changed = Fill.Artists.Changed = false;
}

void TStudioOnAir::TCore::TickScheduler()
{
    const uint64_t now = CurrentClock().TickMs();
    // With the last step at 5000, a call at 5099 returns and one at 5100 runs. The subtraction is
    // unsigned, so a tick count that went backwards gives a huge difference and runs the step at
    // once.
    if (now - SchedulerTick < kSchedulerInterval)
        return;
    // Takes the present time instead of adding 100, so a long delay is followed by one step and
    // not by a burst of missed ones.
    SchedulerTick = now;
    Scheduler.Tick();
    // Comes after the scheduler's tick, so a history changed by that tick is written in the same
    // step.
    SaveFillUpHistories();
}

// Members are built in the order the struct declares them, not in the order of this list. The
// queue and the clock must stay declared ahead of the playlist, panel and remote that receive
// them, and the fill-up engine ahead of the scheduler. The callbacks below capture this object's
// address, which holds because the core can be neither copied nor assigned.
TStudioOnAir::TCore::TCore(TStudioOnAirHost& host, TZMPlayer& player)
    : Player(player),
      Queue(&player),
      Clock(host),
      Playlist(host, Queue, Clock, &player),
      Panel(host, Queue, player),
      Remote(host, Queue, Panel, Clock, player),
      Sender(StudioLink.get()),
      Scheduler(host, Queue, Fill, GroupQueues()),
      InfoBlocks(GroupQueues(), &Fill)
{
    // A function is handed over, not a folder, and it reads the studio settings at each call.
    SetElementMediaFolders(StudioMediaFolder);
    Fill.Folder = StudioMediaFolder;
    Fill.Alarm = [](const std::string& text) { MonitorSystemMessage(text, true); };
    // The callback gets the artist before the text, while the report takes the text before the
    // artist; the code is narrowed to one byte.
    Fill.Report = [](int code, const std::string& artist, const std::string& text) {
        ReportTextEvent(uint8_t(code), text, artist);
    };
    // These two settings are copied as values, unlike the folders above, which are read through a
    // function.
    Fill.DecTimeMs = StudioSettings.DecTimeMS;
    Fill.AddCuts = StudioSettings.AddCuts;
    Exclusions.Load(ArtistExclusionFile());
    // The engine keeps a pointer to the list, so loading the file into the same object again later
    // needs no new link.
    Fill.Exclusions = &Exclusions;
    Fill.Elements.Load(FillUpHistoryFile("AdvAdd"), CurrentClock().NowDateTime());
    Fill.Artists.Load(FillUpHistoryFile("AdvArtist"), CurrentClock().NowDateTime());
    // Copies the callback, so it has to follow the assignment of Fill.Alarm.
    Scheduler.Alarm = Fill.Alarm;
    Scheduler.Hands = &Panel.Hands;
    // A file the player cannot measure gives -1 instead of an exception, which would otherwise
    // break out of the scheduler's work.
    Scheduler.FileDuration = [this](const std::string& path) {
        try {
            return Player.FileDuration(path);
        } catch (const std::exception&) {
            return -1.0;
        }
    };
    // The host is captured by reference. It is declared before the core in the owner, so it is
    // destroyed after it.
    InfoBlocks.SpecialMode = [&host] { return host.SpecialMode(); };
    // Another copy: the scheduler's callback must be set by now.
    InfoBlocks.FileDuration = Scheduler.FileDuration;
    Scheduler.ClockType = [this] { return Clock.Current.ClockType; };
    // Runs after the alarm, duration and clock type callbacks are in place, so that they can be
    // used during Init.
    Scheduler.Init();
    // At air the blocks are filled once more; a station that broadcasts itself may have them
    // lose their additions instead (a studio without a relay plays its own programme).
    Panel.Fill = &Fill;
    // The panel's relay is asked for at call time because EnsureCore sets that callback after this
    // constructor has returned. With the setting on, no relay gives true, and a relay that is not
    // on its own broadcast gives false.
    Fill.DropAtAir = [this] {
        const TAirRelay* relay = Panel.Relay ? Panel.Relay() : nullptr;
        return StudioSettings.Delete_Adv_Add && (!relay || relay->OwnBroadcast());
    };
    Panel.OnElementStarted = [this](const TMediaFileRec& element) {
        Fill.NoteAdditionPlayed(element);
        Scheduler.NoteElementStarted();
    };
    Panel.Attach(&Playlist, &Clock);
    // The clock is built before the playlist and knows nothing of it, so the new hour reaches the
    // playlist through this callback.
    Clock.OnNewHour = [this](bool hadPreviousHour) { Playlist.RunNewClock(hadPreviousHour); };
    // The hour fill-up block and the hour's run-info block.
    Clock.Queue = &Queue;
    Clock.Fill = &Fill;
    Playlist.RunInfoBlock = [this](const std::string& name) {
        return InfoBlocks.RunInfoBlock(name, CurrentClock().NowDateTime());
    };
    Clock.OnHourStarted = ArmNoHourWarning;
    Clock.OnShowClock = [](bool hasClock) { hasClock ? CloseNoHourWarning() : CheckNoHourWarning(); };
}

// The hour clock: its tick re-reads the special modes when due, passes the clock and shows it.
class TStudioOnAir::TBroad : public TStudioPanel {
public:
    explicit TBroad(TStudioOnAir& owner) : owner_(owner) {}

    // Builds the core if no other panel has done so yet, which throws when the on-air player is
    // missing.
    void Init() override
    {
        TCore& core = owner_.EnsureCore();
        // Lets a panel that was stopped earlier tick again.
        stopped_ = false;
        if (owner_.broadWindow_) {
            owner_.broadWindow_->Bind(&core.Clock);
            owner_.broadWindow_->BindAir(&core.Queue, &core.Panel.Position());
        }
    }
    void Run() override
    {
        if (TCore* core = owner_.Core())
            core->Clock.Run();
    }
    // Just silences the tick; the core stays until Bye.
    void Stop() override { stopped_ = true; }
    // The order matters: the windows let go of the clock, queue and panel first, then the
    // callbacks from outside are removed, and the core is destroyed last.
    void Bye() override
    {
        CloseNoHourWarning();
        if (owner_.broadWindow_) {
            owner_.broadWindow_->BindAir(nullptr, nullptr);
            owner_.broadWindow_->Bind(nullptr);
        }
        // The last of the three to go: the on-air logic goes with it, and the view of its playlist.
        delete owner_.playlistWindow_.data();
        owner_.UnhookRemote();
        HourPlaylistEntryPoints = {};
        // Destroying the core also writes the changed fill-up histories.
        owner_.core_.reset();
    }
    bool Tick() override
    {
        TCore* core = owner_.Core();
        if (stopped_ || !core)
            return false;
        // Asked before the clock's tick, so the clock already works with the new mode in the same
        // pass.
        if (owner_.CheckSpecialModes)
            owner_.CheckSpecialModes();
        const bool ticked = core->Clock.Tick();
        core->Clock.ShowRelayState(owner_.RelayBlockState());
        // Drawn last, after both the tick and the relay state have been passed to the clock.
        if (owner_.broadWindow_)
            owner_.broadWindow_->View();
        return ticked;
    }
    void ChangeExclusion() override
    {
        if (TCore* core = owner_.Core())
            core->Clock.ChangeExclusion();
    }

private:
    TStudioOnAir& owner_;
    bool stopped_ = false;
};

// The hour playlist's logic (its view is a window of its own).
class TStudioOnAir::TPlaylist : public TStudioPanel {
public:
    explicit TPlaylist(TStudioOnAir& owner) : owner_(owner) {}

    void Init() override
    {
        TCore& core = owner_.EnsureCore();
        core.Queue.ResetElementIds();
        // A repeated Init keeps a view that still lives, and without a place the playlist runs
        // with no view.
        if (owner_.playlistPlace_ && !owner_.playlistWindow_) {
            TPlaylistViewHooks hooks;
            hooks.Theme = &ThemeColors;
            hooks.EnableDeleteAdvBlock = StudioSettings.EnableDeleteAdvBlock;
            hooks.EnableDeleteInfoBlock = StudioSettings.EnableDeleteInfoBlock;
            hooks.ViewMode = ShowModePlaylist;
            hooks.ViewModeChanged = [](int mode) {
                ShowModePlaylist = int8_t(mode);
                SaveQuickSettings();
            };
            hooks.SendPlaylist = [](const std::vector<TPlaylistOutputEntry>& entries) {
                std::vector<TOutputBlockEntry> blocks;
                // Lengths go out in seconds: 183500 ms becomes 183.5.
                for (const TPlaylistOutputEntry& e : entries)
                    blocks.push_back({e.Kind, e.Milliseconds / 1000.0, e.SecondName, e.Name});
                OutputSend(ocBlockList, BlockListBlock(blocks));
            };
            // This pointer and the ones to the exclusions and information blocks below point into
            // the core. They stay valid because the clock panel's Bye deletes the view before it
            // resets the core.
            TAdvScheduler* scheduler = &core.Scheduler;
            // The advertising block comes first and the information block second. Either may be
            // null, and both remain owned by the scheduler.
            hooks.PreparedBlocks = [scheduler] {
                return std::array<TAirBlock*, 2>{scheduler->Adv.Block.get(),
                                                 scheduler->Info.Request.Block.get()};
            };
            hooks.RecheckSchedule = [scheduler] { scheduler->AdvNeedUpdate(); };
            // A song by an artist of the exclusion list may be heard twice.
            const TArtistExclusion* exclusions = &core.Exclusions;
            hooks.ArtistExcluded = [exclusions](const std::string& artist) {
                return exclusions->Contains(artist);
            };
            // The first row blinks by the list's running state and the relay detector's.
            hooks.BlinkInputs = [this](TBlinkInputs& in) {
                TCore* alive = owner_.Core();
                if (!alive)
                    return;
                in.ListRuns = alive->Panel.Running();
                in.DetectorBlockState = owner_.RelayBlockState();
                // Without a relay in use the two relay fields keep the values the caller put
                // there.
                if (const TAirRelay* relay = owner_.UsedRelay()) {
                    in.DetectorOverride = relay->DetectorOverride();
                    in.RelayForced = relay->RelayForced();
                }
            };
            TInfoBlocksPanel* infoBlocks = &core.InfoBlocks;
            hooks.InfoBlock = [infoBlocks](TAirBlock* target) {
                return infoBlocks->TakeToPlayList(target, CurrentClock().NowDateTime());
            };
            // A break is reported when it has both a time and a prepared block; otherwise its
            // fields keep their defaults.
            hooks.Forecast = [scheduler] {
                TBreakForecast forecast;
                if (scheduler->Adv.InsertTime > 0 && scheduler->Adv.Block) {
                    forecast.AdvertInsert = scheduler->Adv.InsertTime;
                    forecast.AdvertLength = BlockLength(scheduler->Adv.Block.get());
                }
                if (scheduler->Info.Request.BlockTime > 0 && scheduler->Info.Request.Block) {
                    forecast.InfoInsert = scheduler->Info.Request.BlockTime;
                    forecast.InfoLength = BlockLength(scheduler->Info.Request.Block.get());
                }
                return forecast;
            };
            owner_.playlistWindow_ = AttachHourPlaylistView(*owner_.playlistPlace_, core.Playlist, std::move(hooks));
            // The delete button exists from here on. The key itself was bound in the constructor
            // with no control attached.
            owner_.hotKeys_.Hint(1014, owner_.PlaylistWindow()->SBDelete);
        }
        // The fill-up engine's empty-block callback and the relay frame's block-intro removal
        // reach the hour playlist through its entry points while it lives.
        HourPlaylistEntryPoints.CheckFreeBlock = [this](TAirBlock*& block) {
            if (TCore* alive = owner_.Core())
                alive->Playlist.OnCheckFreeBlk(block);
        };
        HourPlaylistEntryPoints.RemoveBlockIntro = [this] {
            if (TCore* alive = owner_.Core())
                alive->Playlist.OnRemoveVlet();
        };
        // Called last, when the view and the entry points are already in place for the listener.
        if (owner_.OnPlaylistReady)
            owner_.OnPlaylistReady(core.Playlist);
    }
    bool Tick() override
    {
        TCore* core = owner_.Core();
        if (!core)
            return true;
        // The playlist lines follow every rebuild of the view.
        const bool viewChanged = core->Queue.ViewChanged;
        core->Playlist.TimerTick();
        GroupQueues().ExpireGroupQueues();
        core->TickScheduler();
        if (viewChanged && !core->Queue.ViewChanged)
            core->Remote.SendPlayList();
        core->Remote.SendCountDown();
        return true;
    }
    void Bye() override
    {
        TCore* core = owner_.Core();
        if (!core)
            return;
        // The list goes whether or not the hour could be written back; a failure is the
        // caller's to tell.
        const auto release = qScopeGuard([core] {
            core->Queue.NextHour.clear();
            while (!core->Queue.Queue.empty())
                core->Queue.Queue.pop_back();
        });
        // The unplayed rest of the hour is written back only in normal air.
        if (owner_.Host.SpecialMode() == 0 && core->Clock.Current.HourEnd > 0)
            core->Playlist.SavePlayList();
    }
    void ChangeExclusion() override
    {
        if (TCore* core = owner_.Core()) {
            core->Playlist.ChangeExclusion();
            core->Scheduler.ChangeExclusion();
        }
    }
    // The system clock was set: the advertising and information blocks are looked for again
    // from the new now, so an hour set back is not left without its blocks and one set
    // forward does not put a passed block on air late.
    void TimeChange() override
    {
        if (TCore* core = owner_.Core())
            core->Scheduler.TimeChange();
    }

private:
    TStudioOnAir& owner_;
};

// The on-air panel: the player's events, the remote commands, the emergency files, its timer.
class TStudioOnAir::TAphir : public TStudioPanel {
public:
    explicit TAphir(TStudioOnAir& owner) : owner_(owner) {}

    // The core comes first, because HookRemote does nothing without one.
    void Init() override
    {
        TCore& core = owner_.EnsureCore();
        // The DSP chain is loaded by the main window right after this (one place reports and
        // drops the plug-ins that fail).
        core.Panel.Init(StudioSettings.Status);
        owner_.HookRemote();
        PlayEmergencyFile = [this](const std::string& path, const std::string& title,
                                   const std::string& artist, double seconds) {
            return owner_.PlayEmergency(path, title, artist, seconds);
        };
        // True means local programme, so that PlayEmergency can break into the block on air.
        // Without a relay in use the state is bsLocalPlaying, which also gives true.
        EmergencyBlockState = [this] { return owner_.RelayBlockState() != bsRelayOnAir; };
        ApplyIndicators();
        if (owner_.aphirWindow_)
            owner_.aphirWindow_->Bind(&core.Panel, &core.Queue);
    }
    void ApplyIndicators() override
    {
        if (owner_.aphirWindow_)
            owner_.aphirWindow_->ApplyIndicators();
    }
    void Run() override
    {
        // The output and microphone peers are registered just when there is a link; the timer
        // starts either way.
        if (StudioLink) {
            RegisterIOPeers(*StudioLink, OutputModuleKey, StudioSettings.DSTPID,
                            ReadIOPeerNames("Output", StudioSettings.DSTMode));
            RegisterIOPeers(*StudioLink, MicrophoneKey, StudioSettings.MicPID,
                            ReadIOPeerNames("Microphone", StudioSettings.MicMode));
        }
        owner_.timer_->start();
    }
    void Stop() override { owner_.timer_->stop(); }
    // The timer stops first, so no tick reaches the panel while it is being closed. The window
    // keeps its indicators and is unbound before the panel's own Bye.
    void Bye() override
    {
        owner_.timer_->stop();
        PlayEmergencyFile = nullptr;
        EmergencyBlockState = nullptr;
        if (owner_.aphirWindow_) {
            owner_.aphirWindow_->KeepIndicators();
            owner_.aphirWindow_->Bind(nullptr, nullptr);
        }
        if (TCore* core = owner_.Core())
            core->Panel.Bye();
    }

private:
    TStudioOnAir& owner_;
};

// Creates the windows, panels and timer but no core, as the player may not exist yet. The panels'
// Init calls build it later.
TStudioOnAir::TStudioOnAir(TStudioPanels& panels, QWidget* broadPlace, QWidget* aphirPlace, QFrame* playlistPlace)
    : CheckSpecialModes(CheckExclusionMode), panels_(panels), broad_(std::make_unique<TBroad>(*this)),
      playlist_(std::make_unique<TPlaylist>(*this)), aphir_(std::make_unique<TAphir>(*this)),
      timer_(std::make_unique<QTimer>()), playlistPlace_(playlistPlace)
{
    timer_->setInterval(kAphirInterval);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { AphirTick(); });
    broadWindow_ = PlaceWindow<TF_Broad>(broadPlace);
    if (broadWindow_)
        broadWindow_->RelayBlockState = [this] { return RelayBlockState(); };
    aphirWindow_ = PlaceWindow<TF_Aphir>(aphirPlace);
    // The settings dialog's button opens the artist exclusion list; the fill-up engine reads
    // the file again after every save and close.
    ShowArtistExclusion = [this] {
        // The list may be closed when the core is already gone, hence the test before loading.
        ShowArtistExclusions(ArtistExclusionFile(), [this] {
            if (core_)
                core_->Exclusions.Load(ArtistExclusionFile());
        });
    };
    if (aphirWindow_)
        Host.OnAirMessage = [window = aphirWindow_](const std::string& text) { window->ShowMessage(text); };
    // The shell gets plain pointers while this object keeps ownership; the destructor takes them
    // back before the panels are destroyed.
    panels_.Set(TStudioPanelId::Broad, broad_.get());
    panels_.Set(TStudioPanelId::Playlist, playlist_.get());
    panels_.Set(TStudioPanelId::Aphir, aphir_.get());
    // Comes after both windows are created, because the bindings name their buttons.
    BindHotKeys();
}

TStudioOnAir::~TStudioOnAir()
{
    timer_->stop();
    ShowArtistExclusion = nullptr;
    // No question may hold the studio's end: unsaved exclusions are dropped.
    if (TF_ArtistExclusion* window = ArtistExclusionWindow())
        window->Discard();
    // After this the shell can no longer call a panel that is about to be destroyed.
    for (TStudioPanelId id : {TStudioPanelId::Broad, TStudioPanelId::Playlist, TStudioPanelId::Aphir})
        panels_.Set(id, nullptr);
    // A core still here means the clock panel's Bye has not run, so the global callbacks that
    // capture this object are removed now. The core is then destroyed with the other members.
    if (core_) {
        PlayEmergencyFile = nullptr;
        EmergencyBlockState = nullptr;
        HourPlaylistEntryPoints = {};
        UnhookRemote();
    }
}

// Null when no relay callback is set, when the setting is off, or when the callback itself returns
// none.
TAirRelay* TStudioOnAir::UsedRelay() const
{
    return Relay && StudioSettings.Use_Retrans ? Relay() : nullptr;
}

int TStudioOnAir::RelayBlockState() const
{
    TAirRelay* relay = UsedRelay();
    return relay ? int(relay->BlockState()) : int(bsLocalPlaying);
}

TF_Playlist* TStudioOnAir::PlaylistWindow() const { return static_cast<TF_Playlist*>(playlistWindow_.data()); }

// Called by each panel's Init, so the three may start in any order and still share one core.
TStudioOnAir::TCore& TStudioOnAir::EnsureCore()
{
    if (!core_) {
        TZMPlayer* player = StudioPlayers[AirPlayer].get();
        if (!player)
            throw std::logic_error("the on-air player is not there");
        core_ = std::make_unique<TCore>(Host, *player);
        // Looks the relay up at each call, so it may be assigned after the core is built. Unlike
        // UsedRelay, it does not consider whether the station's setting uses the relay.
        core_->Panel.Relay = [this] { return Relay ? Relay() : nullptr; };
        core_->Playlist.RelayBlockState = [this] { return RelayBlockState(); };
    }
    return *core_;
}

void TStudioOnAir::HookRemote()
{
    // Hooking twice would save our own handler as the previous one, and it would then call itself
    // without end.
    if (remoteHooked_ || !core_)
        return;
    remoteHooked_ = true;
    if (Remote) {
        Remote->OnS = [this](char letter, const std::string& text) {
            if (core_)
                core_->Remote.ReceiveS(core_->Sender, letter, text);
        };
        Remote->OnP = [this](char letter, const std::string& text) {
            if (core_)
                core_->Remote.ReceiveP(core_->Sender, letter, text);
        };
        Remote->OnH = [this](char letter, const std::string& text) {
            if (core_)
                core_->Remote.ReceiveH(core_->Sender, letter, text);
        };
    }
    // The sender of the block being handled is noted for the commands it carries.
    if (StudioLink) {
        // The earlier handler is kept, called from ours for each block, and put back by
        // UnhookRemote.
        previousOnData_ = StudioLink->OnData;
        StudioLink->OnData = [this](TIpcHandle sender, int kind, int value, const std::vector<uint8_t>& data) {
            if (!core_)
                return previousOnData_ ? previousOnData_(sender, kind, value, data) : 0;
            // Set before the earlier handler runs, so that commands handled inside that call can
            // be matched to their sender.
            core_->Sender.Current = sender;
            const int32_t answer = previousOnData_ ? previousOnData_(sender, kind, value, data) : 0;
            // Tested again because handling the block may have ended the core. Clearing the sender
            // keeps a later command from being credited to it.
            if (core_)
                core_->Sender.Current = 0;
            return answer;
        };
    }
}

void TStudioOnAir::UnhookRemote()
{
    // Without this test, a call with nothing hooked would replace the link's handler with an empty
    // one.
    if (!remoteHooked_)
        return;
    remoteHooked_ = false;
    if (Remote) {
        Remote->OnS = nullptr;
        Remote->OnP = nullptr;
        Remote->OnH = nullptr;
    }
    // Must come before the saved handler is cleared below.
    if (StudioLink)
        StudioLink->OnData = previousOnData_;
    previousOnData_ = nullptr;
}

void TStudioOnAir::AphirTick()
{
    if (!core_)
        return;
    // The panel's tick keeps the audio queued: it never waits long on a table.
    const TTickTableWaits tableWaits;
    core_->Panel.Tick();
}

// Puts the file on air in one of two ways: at the front of the block on air while local programme
// plays, or as a block of its own at the head of the queue while the relay is on air. Returns
// false when there is no core.
bool TStudioOnAir::PlayEmergency(const std::string& path, const std::string& title,
                                 const std::string& artist, double seconds)
{
    if (!core_)
        return false;
    TZMPlayer& player = core_->Player;
    TAirBlockQueue& queue = core_->Queue;
    player.SetLoop(false);
    TMediaFileRec element;
    element.Path = path;
    element.Title = title;
    element.Artist = artist;
    element.Kind = etEmergency;
    // No automatic mixing, and the same volume at start and end, so the announcement keeps one
    // level throughout.
    element.Mix.NoAutoMix = true;
    element.Mix.StartVolume = 100;
    element.Mix.EndVolume = 100;
    element.Mix.Length = float(seconds);
    // With no callback set, local programme is assumed.
    const bool localProgramme = !EmergencyBlockState || EmergencyBlockState();
    if (localProgramme) {
        // A block made here is already an emergency block, so the stop further down is skipped.
        if (!queue.OnAir)
            queue.OnAir = NewAirBlock(abEmergency, title, artist);
        TAirBlock& onAir = *queue.OnAir;
        queue.AddElementToBlock(onAir, element);
        // Moves the element just added at the end to the front: blocks A, B, E become E, A, B.
        std::rotate(onAir.Elements.begin(), onAir.Elements.end() - 1, onAir.Elements.end());
        // Changing the kind makes this happen once per block. A second file that arrives while the
        // block is already an emergency one goes to the front without cutting off what plays.
        if (onAir.KindByte() != abEmergency) {
            onAir.Kind = abEmergency;
            // What plays stops now, queued audio and all, so the announcement starts at once.
            player.StopAllAndFlush();
        }
    } else {
        TAirBlockPtr block = NewAirBlock(abEmergency, title, artist);
        // The waiting time is set to now, so the block has nothing left to wait for.
        block->WaitUntil = CurrentClock().NowDateTime();
        block->MayStartAtOnce = true;
        // The element has to be added before the block is moved into the queue, as the pointer is
        // empty afterwards.
        queue.AddElementToBlock(*block, element);
        queue.InsertAirBlock(std::move(block), 0);
    }
    // Both ways end here: a paused player goes on, and the queue is told that the air and the view
    // have changed and that it has to prepare.
    player.Resume();
    queue.OnAirChanged = true;
    queue.MarkViewChanged();
    queue.Prepare = true;
    return true;
}

// True means the id belongs to the on-air side, even if the key had no effect, such as Next while
// it is disabled. Without a core, every id gives false.
bool TStudioOnAir::HotKey(int id)
{
    if (!core_)
        return false;
    TOnAirPanel& panel = core_->Panel;
    // Null while the playlist has no view; the keys that need it then do nothing.
    TF_Playlist* playlist = PlaylistWindow();
    switch (id) {
    case 1000:  // NextFile
        if (panel.NextEnabled())
            panel.Next();
        break;
    case 1001: panel.ToggleHandAuto(false); break;  // TimerAdv
    case 1002: panel.ToggleHandAuto(true); break;   // TimerInfo
    case 1003:                                      // TimerText
    case 1009:                                      // OpenCurrentText
        if (aphirWindow_ && aphirWindow_->ShowTexts)
            aphirWindow_->ShowTexts();
        break;
    case 1004: panel.PutHandBlock(false); break;  // GetWaitAdv
    case 1005: panel.PutHandBlock(true); break;   // GetWaitInfo
    case 1006:                                    // GetCurrInfo
        if (playlist)
            playlist->HotKeyGetInfoBlock();
        break;
    case 1007:  // GetPlayBack
        if (playlist)
            playlist->HotKeyGetPlayBack();
        break;
    case 1008: panel.SetAirPlayList(!panel.Running()); break;  // StopPList
    case 1011:                                                  // SendToPList
        if (playlist)
            playlist->InsertMusFileInPList(false, playlist->SelectedRow());
        break;
    case 1012: core_->Clock.RunNextHourNow(); break;  // ExitBrd: even outside the joining window
    case 1014:                                        // DeletePList
        if (playlist)
            playlist->SBDeleteClick();
        break;
    case 1016:
        // Pressing the key again unmutes. From a full mute, it first switches to muting until the
        // next element. Key 1017 works the same way the other way round.
        panel.SetMute(panel.MuteMode() == mmUntilNext ? mmNone : mmUntilNext);
        break;  // FadeOneSong
    case 1017:
        panel.SetMute(panel.MuteMode() == mmMuted ? mmNone : mmMuted);
        break;  // FadeAllSong
    // Plays just from the paused state; from any other state the key pauses.
    case 1018: core_->Player.PlayState() == psPaused ? panel.Play() : panel.Pause(); break;  // PressPause
    case 1020: panel.ToggleLoop(); break;  // LoopElement
    default: return false;
    }
    // Shows the effect of the key at once instead of waiting for the timer's tick.
    if (aphirWindow_)
        aphirWindow_->View();
    return true;
}

void TStudioOnAir::BindHotKeys()
{
    // The keys of the on-air panel and of the hour playlist, with the controls they press.
    const std::vector<std::pair<int, std::vector<QWidget*>>> keys = {
        {1000, {aphirWindow_ ? aphirWindow_->SBNext : nullptr}},
        {1001, {aphirWindow_ ? aphirWindow_->SB_A_Auto : nullptr}},
        {1002, {aphirWindow_ ? aphirWindow_->SB_I_Auto : nullptr}},
        {1003, {aphirWindow_ ? aphirWindow_->SB_T_Auto : nullptr}},
        {1004, {aphirWindow_ ? aphirWindow_->SB_A_Hand : nullptr}},
        {1005, {aphirWindow_ ? aphirWindow_->SB_I_Hand : nullptr}},
        {1006, {}},
        {1007, {}},
        {1008, {aphirWindow_ ? aphirWindow_->SBStop : nullptr}},
        {1009, {aphirWindow_ ? aphirWindow_->SB_T_Auto : nullptr}},
        {1011, {}},
        {1012, {broadWindow_ ? broadWindow_->SBRunNextHour : nullptr}},
        {1014, {}},
        {1016, {aphirWindow_ ? aphirWindow_->SBMuteOne : nullptr}},
        {1017, {aphirWindow_ ? aphirWindow_->SBMute : nullptr}},
        {1018, {aphirWindow_ ? aphirWindow_->SBPause : nullptr, aphirWindow_ ? aphirWindow_->SBPlay : nullptr}},
        {1020, {aphirWindow_ ? aphirWindow_->SBCycle : nullptr}},
    };
    for (const auto& [id, hints] : keys)
        hotKeys_.Bind(id, [this, id] { HotKey(id); }, hints);
}

void TStudioOnAir::FillOutputStatus(TOutputStatus& status) const
{
    // Without a core the caller's values stay as they are.
    if (!core_)
        return;
    const THourClock& clock = core_->Clock;
    status.CurrentClockType = clock.Current.ClockType;
    status.CurrentClockName = clock.Current.ClockName.str();
    status.NextClockType = clock.Next.ClockType;
    status.NextClockName = clock.Next.ClockName.str();
    // The block kind is left untouched when nothing is on air.
    if (core_->Queue.OnAir)
        status.BlockKind = core_->Queue.OnAir->KindByte();
}
