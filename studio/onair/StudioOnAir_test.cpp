#include "studio/onair/StudioOnAir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/ipc/IpcTestPeer.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/LockingChild.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shared/ErrorReport.h"
#include "shared/FitButton.h"
#include "shared/LedMetter.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/RepTables.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/F_Aphir.h"
#include "studio/onair/F_Broad.h"
#include "studio/onair/F_Playlist.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/StudioEmergency.h"
#include "studio/shell/StudioExclusion.h"
#include "studio/shell/StudioIndicators.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioPanels.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTableWaits.h"
#include "studio/shell/StudioTestStation.h"
#include "studio/shell/WinMSG.h"
#include "studio/shell/ZMStudio_Main.h"

namespace {

constexpr int kRate = 8000;
const double kDay = EncodeDate(2026, 12, 14);  // a Monday

QFrame* Place(QWidget& parent, const char* caption)
{
    auto* frame = new QFrame(&parent);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(caption, frame));
    return frame;
}

// The studio around the on-air side: its settings, the on-air player on the memory device,
// the remote state lines and the report writer, and the main loop's calls in their order.
class StudioRig {
public:
    explicit StudioRig(bool windows = false)
        : station(kDay + 10.0 / 24 + 0.5 / 86400)
    {
        StudioSettings = TStudioSettings{};
        ZMIni.IniFileName = station.folder.write("Demo.ini", "[Settings]\n").string();
        CloseStationIni();
        StudioSettings.Music = "D:\\MUSIC\\";
        StudioSettings.Jingles = "D:\\JINGLES\\";
        StudioSettings.PlayBack = "D:\\PLAYBACK\\";
        StudioSettings.VoiceTracks = "D:\\VOICE\\";
        StudioPlayers[AirPlayer] = std::make_unique<TZMPlayer>(false);
        player().SetSampleRate(kRate);
        EXPECT_TRUE(player().SelectDevice("memory"));
        EXPECT_EQ(player().OpenOutput(), 0);
        Remote = std::make_unique<TRemote>(nullptr);
        CreateReportWriter();
        NowParts.LastSecond = 99;
        UpdateNow();
        if (windows) {
            main = std::make_unique<QWidget>();
            broadPlace = Place(*main, "Часовой клок");
            aphirPlace = Place(*main, "Эфир");
            playlistPlace = Place(*main, "Плейлист");
        }
        onAir = std::make_unique<TStudioOnAir>(panels, broadPlace, aphirPlace, playlistPlace);
        onAir->CheckSpecialModes = nullptr;

        station.AddWeekAir(0, 0, "Day");
        station.AddPattern("Day", 10, "Morning");
        station.AddHour({"Morning"});
    }
    ~StudioRig()
    {
        onAir.reset();
        main.reset();
        FreeReportWriter();
        Remote.reset();
        FreeStudioPlayers();
        StudioSettings = TStudioSettings{};
        CloseStationIni();
        ZMIni.IniFileName.clear();
    }

    TZMPlayer& player() { return *StudioPlayers[AirPlayer]; }
    TStudioPanel& panel(TStudioPanelId id) { return *panels.Get(id); }

    // Start-up as the main window runs it.
    void Start()
    {
        panels.Call(&TStudioPanel::Init, TStudioPanelId::Aphir);
        panels.Each(&TStudioPanel::Init, TStudioPanelId::Broad, TStudioPanelId::Playlist);
        panels.Each(&TStudioPanel::Run, TStudioPanelId::Broad, TStudioPanelId::Playlist, TStudioPanelId::Aphir);
    }
    // The main tick and the on-air panel's timer, 20 ms of air.
    void Tick()
    {
        station.clock.Advance(20);
        if (panel(TStudioPanelId::Broad).Tick())
            panel(TStudioPanelId::Playlist).Tick();
        onAir->AphirTick();
    }
    void Run(double seconds)
    {
        for (int i = 0; i < int(seconds * 50); ++i)
            Tick();
    }
    void Bye()
    {
        panels.Each(&TStudioPanel::Bye, TStudioPanelId::Aphir, TStudioPanelId::Playlist, TStudioPanelId::Broad);
    }

    std::string RemoteLine(const std::string& key) const
    {
        for (const std::string& line : Remote->StateLines)
            if (line.compare(0, key.size(), key) == 0)
                return line.substr(key.size());
        return {};
    }

    TOnAirTestStation station;
    TStudioPanels panels;
    std::unique_ptr<QWidget> main;
    QWidget* broadPlace = nullptr;
    QWidget* aphirPlace = nullptr;
    QFrame* playlistPlace = nullptr;
    std::unique_ptr<TStudioOnAir> onAir;
};

std::vector<TPlayRow> ThreeSongs(TOnAirTestStation& station)
{
    std::vector<TPlayRow> rows;
    for (int i = 0; i < 3; ++i) {
        TPlayRow row;
        row.Path = station.MusicTone("SONG" + std::to_string(i) + ".WAV", 6, 0, 3000, kRate);
        row.Name = "Song " + std::to_string(i);
        row.Artist = "Band";
        row.Length = 6;
        row.MixOut = 1;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(StudioOnAir, TheMainLoopPlaysTheHourAndTheStudioHearsOfEveryStart)
{
    StudioRig rig;
    rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
    rig.Start();
    rig.Run(1);
    // The remote-control server gets the coming blocks as playlist lines.
    ASSERT_GE(Remote->PlaylistLines.size(), 3u);
    EXPECT_EQ(Remote->PlaylistLines.front(), "P=2");
    EXPECT_EQ(Remote->PlaylistLines[1].substr(0, 4), "PF1\t");
    EXPECT_EQ(Remote->PlaylistLines.back(), "P-");
    rig.Run(19);

    TStudioOnAir::TCore* core = rig.onAir->Core();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->Clock.Current.ClockName.str(), "Morning");
    ASSERT_EQ(core->Queue.History.size(), 3u);
    EXPECT_EQ(core->Queue.History[2].Element.Title.str(), "Song 0");
    EXPECT_EQ(core->Queue.History[0].Element.Title.str(), "Song 2");
    // Report rows: the clock's start and each song; the remote lines follow the air.
    std::vector<std::string> titles;
    for (const TReportRecord& row : ReportQueue())
        titles.push_back(std::to_string(row.Code) + " " + row.Title);
    EXPECT_EQ(titles, (std::vector<std::string>{"2 Старт часа Morning", "4 Song 0", "4 Song 1", "4 Song 2"}));
    EXPECT_EQ(rig.RemoteLine("HC"), "Morning");
    EXPECT_EQ(rig.RemoteLine("FN"), " ");  // idle again after the last song

    // The rest of the hour (nothing) is written back at shut-down; the logic goes with the clock.
    rig.Bye();
    EXPECT_EQ(rig.onAir->Core(), nullptr);
}

TEST(StudioOnAir, AStoppedClockNoLongerTicksThePlaylist)
{
    StudioRig rig;
    THourPlaylist* ready = nullptr;
    rig.onAir->OnPlaylistReady = [&ready](THourPlaylist& playlist) { ready = &playlist; };
    rig.Start();
    EXPECT_EQ(ready, &rig.onAir->Core()->Playlist);
    EXPECT_TRUE(rig.panel(TStudioPanelId::Broad).Tick());
    rig.panel(TStudioPanelId::Broad).Stop();
    EXPECT_FALSE(rig.panel(TStudioPanelId::Broad).Tick());
    rig.Bye();
}

TEST(StudioOnAir, TheFillUpAndRelayCallersReachThePlaylistWhileItLives)
{
    StudioRig rig;
    EXPECT_FALSE(HourPlaylistEntryPoints.CheckFreeBlock);
    rig.Start();
    ASSERT_TRUE(HourPlaylistEntryPoints.CheckFreeBlock);
    ASSERT_TRUE(HourPlaylistEntryPoints.RemoveBlockIntro);
    TAirBlockQueue& queue = rig.onAir->Core()->Queue;
    TMediaFileRec intro;
    intro.Kind = etBeginBlock;
    intro.Path = "D:\\MUSIC\\INTRO.WAV";
    queue.Queue.push_back(NewAirBlock(abAdvert, "Block", ""));
    queue.Queue.back()->Elements.push_back(intro);
    queue.Queue.push_back(NewAirBlock(abAdvert, "Emptied", ""));
    TAirBlock* emptied = queue.Queue.back().get();

    HourPlaylistEntryPoints.RemoveBlockIntro();
    EXPECT_TRUE(queue.Queue.front()->Elements.empty());
    HourPlaylistEntryPoints.CheckFreeBlock(emptied);
    EXPECT_EQ(emptied, nullptr);
    EXPECT_EQ(queue.Queue.size(), 1u);
    rig.Bye();
    EXPECT_FALSE(HourPlaylistEntryPoints.CheckFreeBlock);
    EXPECT_FALSE(HourPlaylistEntryPoints.RemoveBlockIntro);
}

TEST(StudioOnAir, AnEmergencyFileStartsAtOnceInLocalProgrammeAndQueuesFirstOtherwise)
{
    for (const bool local : {true, false}) {
        StudioRig rig;
        rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
        rig.Start();
        rig.Run(2);
        ASSERT_NE(PlayEmergencyFile, nullptr);
        const std::string path = rig.station.MusicTone("ALERT.WAV", 3, 1, 2000, kRate);
        EmergencyBlockState = [local] { return local; };
        ASSERT_TRUE(PlayEmergencyFile(ResolveStoredPath("D:\\MUSIC" + path).string(), "ALERT",
                                      "Emergency", 3));
        TAirBlockQueue& queue = rig.onAir->Core()->Queue;
        if (local) {
            EXPECT_EQ(queue.OnAir->KindByte(), abEmergency);
            rig.Run(0.5);
            ASSERT_FALSE(queue.History.empty());
            EXPECT_EQ(queue.History.front().Element.Title.str(), "ALERT") << "the song on air gave way at once";
            EXPECT_EQ(queue.History.size(), 2u);
        } else {
            ASSERT_FALSE(queue.Queue.empty());
            EXPECT_EQ(queue.Queue.front()->KindByte(), abEmergency);
            EXPECT_EQ(queue.Queue.front()->Elements.front().Title.str(), "ALERT");
        }
        rig.Bye();
        EXPECT_EQ(PlayEmergencyFile, nullptr);
    }
}

// A relay that holds one block state and keeps the air for itself otherwise.
struct HeldRelay : TAirRelay {
    uint8_t BlockState() const override { return block; }
    void SetBlockState(uint8_t) override {}
    bool RelayMuted() const override { return false; }
    void MuteRelay() override {}
    void RestoreRelay() override {}
    void UnmuteRelay() override {}
    bool RelayForced() const override { return false; }
    bool OwnBroadcast() const override { return false; }
    bool RelayAllowsAutoStart() override { return false; }
    uint8_t block = bsRelayOnAir;
};

TEST(StudioOnAir, TheRelaysBlockStateTellsTheHourClockAndTheEmergencyWhatIsOnAir)
{
    StudioRig rig(true);
    rig.Start();
    HeldRelay relay;
    rig.onAir->Relay = [&relay]() -> TAirRelay* { return &relay; };
    TF_Broad& band = *rig.onAir->BroadWindow();
    const auto colour = [&](int32_t c) {
        return band.PanCHour->styleSheet().contains(ToQColor(c).name());
    };
    // A relay that is not in use holds local broadcast: the own programme is on air.
    StudioSettings.Use_Retrans = false;
    rig.Tick();
    EXPECT_TRUE(LocalProgrammePlays());
    EXPECT_TRUE(colour(clGreen));

    StudioSettings.Use_Retrans = true;
    rig.Tick();
    EXPECT_FALSE(LocalProgrammePlays());
    EXPECT_TRUE(colour(clOlive));

    relay.block = bsBlockRequested;
    rig.Tick();
    EXPECT_TRUE(LocalProgrammePlays());
    EXPECT_TRUE(colour(clGreen));
    rig.onAir->Relay = nullptr;
    rig.Bye();
}

TEST(StudioOnAir, RemoteCommandsObeyOnlyTheRemoteControlModule)
{
    StudioRig rig;
    rig.Start();
    ASSERT_TRUE(Remote->OnS);
    // "ST": stop the list. Without a vouched-for sender nothing happens.
    const std::string stop = "ST1\r";
    Remote->Receive(256, reinterpret_cast<const uint8_t*>(stop.data()), stop.size());
    EXPECT_TRUE(rig.onAir->Core()->Panel.Running());
    rig.Bye();
    EXPECT_FALSE(Remote->OnS);
}

TEST(StudioOnAir, OnlyAConnectedRemoteControlModuleIsVouchedFor)
{
    TempFolder folder;
    setenv("ZM_IPC_DIR", folder.file("ipc").c_str(), 1);
    IpcLog = [](const std::string&) {};
    auto module = [](const TIpcMessage& message) -> int32_t {
        return message.msg == PeerCommandMessage && message.lParam == ((32767 << 16) | 32767) ? 3 : 0;
    };
    {
        TWinMSG link("TZMStudio_Main", false);
        link.SendTimeoutMs = IpcAnswerDueMs;
        link.HungTimeoutMs = IpcAnswerDueMs;
        ChildPeer remote("TZM_REMOTE", module);
        ChildPeer logger("TZM_LOGGER", module);
        ChildPeer microphone("TZM_MIC", module);
        link.RegisterPeerClass("TZM_REMOTE", 3, OutputModuleKey);
        link.RegisterPeerClass("TZM_LOGGER", 3, OutputModuleKey);
        link.RegisterPeerClass("TZM_MIC", 3, MicrophoneKey);
        link.ScanPeers();
        ASSERT_TRUE(
            ServeUntil(link.Endpoint(), [&] { return link.Endpoint().PendingAnswers() == 0; }));
        ASSERT_EQ(link.Peers().size(), 3u);
        // The station vouches for the program these modules run.
        StudioSettings.RemoteProgram = std::filesystem::read_symlink("/proc/self/exe").string();

        TPeerRemoteSender sender(&link);
        const struct {
            TIpcHandle handle;
            bool vouched;
        } cases[] = {{remote.handle, true}, {logger.handle, false}, {microphone.handle, false}, {0, false},
                     {remote.handle + 1, false}};
        for (const auto& c : cases) {
            sender.Current = c.handle;
            EXPECT_EQ(sender.IsAuthenticatedRemoteControl(), c.vouched) << c.handle;
        }
        link.Active = false;  // an inactive link vouches for nobody
        link.ScanPeers();
        sender.Current = remote.handle;
        EXPECT_FALSE(TPeerRemoteSender(nullptr).IsAuthenticatedRemoteControl());
        StudioSettings.RemoteProgram.clear();
    }
    unsetenv("ZM_IPC_DIR");
}

TEST(StudioOnAir, ModulesThatNeverReadOrNeverAnswerDoNotHoldTheAir)
{
    TempFolder ipc;
    setenv("ZM_IPC_DIR", ipc.file("ipc").c_str(), 1);
    IpcLog = [](const std::string&) {};
    {
        StudioRig rig;
        std::vector<TPlayRow> rows;
        for (int i = 0; i < 10; ++i) {
            TPlayRow row;
            row.Path =
                rig.station.MusicTone("SONG" + std::to_string(i) + ".WAV", 6, 0, 3000, kRate);
            row.Name = "Song " + std::to_string(i);
            row.Length = 6;
            row.MixOut = 1;
            rows.push_back(row);
        }
        rig.station.AddRows(kDay, 10, rows);
        StudioLink = std::make_unique<TWinMSG>("TZMStudio_Main", false);
        Remote = std::make_unique<TRemote>([](const std::string& block) {
            return StudioLink->SendDataToPeersByKey(OutputModuleKey, 256, block.data(),
                                                    block.size(), 256);
        });
        rig.Start();
        // An output module that answers its probe and then stops, a window of a module class that
        // never answers at all, and a program that sends to the studio and never reads.
        ChildPeer stopping("TZM_OUT", [](const TIpcMessage& message) -> int32_t {
            return message.msg == PeerCommandMessage && message.lParam == ((32767 << 16) | 32767)
                       ? 1
                       : 0;
        });
        const auto silent = SilentWindow("TZM_SILENT");
        StudioLink->RegisterPeerClass("TZM_OUT", 1, OutputModuleKey);
        StudioLink->RegisterPeerClass("TZM_SILENT", 1, OutputModuleKey);
        // The module answers its probe however late a loaded machine runs it.
        StudioLink->SendTimeoutMs = IpcAnswerDueMs;
        StudioLink->ScanPeers();
        ASSERT_TRUE(
            ServeUntil(StudioLink->Endpoint(), [] { return !StudioLink->Peers().empty(); }));
        ASSERT_EQ(StudioLink->Peers().size(), 1u);
        Remote->Connect("TZM_REMOTE");
        stopping.Pause();
        const auto deaf = DeafSender(StudioLink->OwnHandle(), "TZMStudio_Main");

        // The main tick's message work as the program does it: no send of it waits for a
        // module's answer. The link's waits are counted (a wait would end in the shortest
        // time-out, so that a tick that waited costs the test little and still shows).
        StudioLink->SendTimeoutMs = 1;
        const uint64_t waitsBefore = StudioLink->Endpoint().Waits();
        for (int tick = 0; tick < 50 * 55; ++tick) {
            if (tick % 5 == 0)
                StudioLink->ScanPeers();
            StudioLink->Endpoint().Serve(0);
            Remote->Tick();
            rig.Tick();
        }
        EXPECT_EQ(StudioLink->Endpoint().Waits(), waitsBefore) << "a tick waited for a module";
        TStudioOnAir::TCore* core = rig.onAir->Core();
        ASSERT_NE(core, nullptr);
        ASSERT_EQ(core->Queue.History.size(), 10u);
        // Newest first: each song starts 5 s (its length less its mix-out) after the one before.
        for (size_t i = 0; i + 1 < core->Queue.History.size(); ++i) {
            const double gap =
                (core->Queue.History[i].Start - core->Queue.History[i + 1].Start) * 86400.0;
            EXPECT_NEAR(gap, 5.0, 0.1) << core->Queue.History[i].Element.Title.str();
        }
        stopping.Resume();
        rig.Bye();
        Remote.reset();
        StudioLink.reset();
    }
    unsetenv("ZM_IPC_DIR");
}

TEST(StudioOnAirWindows, ThePanelsShowTheHourAndTheElementOnAir)
{
    StudioRig rig(true);
    rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
    rig.Start();
    rig.Run(1);
    TF_Aphir* aphir = rig.onAir->AphirWindow();
    TF_Broad* broad = rig.onAir->BroadWindow();
    ASSERT_NE(aphir, nullptr);
    ASSERT_NE(broad, nullptr);
    EXPECT_EQ(aphir->parentWidget(), rig.aphirPlace);
    EXPECT_FALSE(rig.aphirPlace->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->isVisibleTo(rig.aphirPlace));
    EXPECT_EQ(aphir->LabArtist->text().toStdString(), "Band : Song 0");
    EXPECT_EQ(aphir->LabTime->text().toStdString(), "00:04");  // 6 s − 1 s mix-out − 1 s played
    // The line shows the file as it lies on disk, shortened in its middle to the line's width;
    // its tool tip holds the whole of it.
    EXPECT_TRUE(aphir->LabStatus->toolTip().endsWith("/MUSIC/SONG0.WAV"));
    EXPECT_EQ(broad->Lab_Active->text().toStdString(), "Morning");
    EXPECT_EQ(broad->PanCHour->text().toStdString(), "B");
    EXPECT_EQ(broad->HDCountDown->text().toStdString(), "59:58");  // 10:00:01.5 to 11:00
    EXPECT_TRUE(broad->HDCountDown->isVisibleTo(broad));
    EXPECT_FALSE(broad->SBRunNextHour->isVisibleTo(broad));
    EXPECT_TRUE(broad->LabNHour->toolTip().isEmpty());  // its wording comes only from the language file

    // Stop toggles the list and the button counts down to the restart.
    aphir->LabTimeClick();
    EXPECT_EQ(aphir->LabTime->text().toStdString(), "00:00");  // the time played, in yellow
    EXPECT_TRUE(aphir->LabTime->styleSheet().contains("yellow"));
    aphir->LabTimeClick();
    aphir->SBStop->click();
    EXPECT_FALSE(rig.onAir->Core()->Panel.Running());
    EXPECT_EQ(aphir->SBStop->text().toStdString(), "Стоп 01:00:00");
    // Read whole in the button's own font, however narrow the panel: in the on-air column of a
    // 1024-pixel screen it has the room of its caption ("топ 00:59:5" was drawn in less).
    EXPECT_GE(aphir->SBStop->minimumSizeHint().width(),
              aphir->SBStop->fontMetrics().horizontalAdvance(aphir->SBStop->text()) + 8);
    const int clientWidth = 1020;
    rig.aphirPlace->resize((clientWidth - ClockColumnWidth(clientWidth) - 2) / 2, 560);
    rig.aphirPlace->layout()->activate();
    aphir->layout()->activate();
    EXPECT_GE(aphir->SBStop->width(),
              aphir->SBStop->fontMetrics().horizontalAdvance(aphir->SBStop->text()) + 8);
    EXPECT_EQ(static_cast<TFitButton*>(aphir->SBStop)->FittedFont().pointSizeF(),
              aphir->SBStop->font().pointSizeF());
    aphir->SBStop->click();
    EXPECT_TRUE(rig.onAir->Core()->Panel.Running());

    // Next fades the song out over the abort time; the next song follows.
    aphir->SBAbortDown->click();
    EXPECT_EQ(aphir->LabAbort->text().toStdString(), "01");
    aphir->SBNext->click();
    rig.Run(2);
    EXPECT_EQ(aphir->LabArtist->text().toStdString(), "Band : Song 1");
    aphir->PanFinishClick();
    EXPECT_EQ(aphir->PanFinish->text().toStdString(), "Item: Band - Song 0");

    // The hour playlist's view shows the playlist while it lives and goes with it.
    ASSERT_NE(rig.onAir->PlaylistWindow(), nullptr);
    EXPECT_EQ(rig.onAir->PlaylistWindow()->parentWidget(), rig.playlistPlace);

    // The meter shows the song's level; a click steps its range, which is kept for saving.
    EXPECT_GT(aphir->LedAphir->PaintedLeds(), 0);
    const uint8_t mode = aphir->LedAphir->GetLedMode();
    aphir->LedAphir->NextStatus();
    ASSERT_NE(aphir->LedAphir->GetLedMode(), mode);

    // The settings dialog's meter change reaches the running meter through the main window's
    // panel list.
    StudioSettings.Indicators[imAphir] = {0xFF, 0x27};
    rig.panel(TStudioPanelId::Aphir).ApplyIndicators();
    EXPECT_EQ(aphir->LedAphir->MaskShow(), 0xFF);
    EXPECT_EQ(aphir->LedAphir->GetLedMode(), 0x27);

    rig.Bye();
    EXPECT_TRUE(aphir->LabArtist->text().isEmpty());
    EXPECT_EQ(rig.onAir->PlaylistWindow(), nullptr);
    EXPECT_EQ(StudioSettings.Indicators[0].LedMode, aphir->LedAphir->GetLedMode());
}

// Every hot key of the on-air panel and the hour playlist, pressed as the main window runs
// it, does what its button does; the keys of the other panels are not the on-air side's.
TEST(StudioOnAirWindows, EachHotKeyActsOnTheAirOrTheHourPlaylist)
{
    StudioRig rig(true);
    rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
    rig.Start();
    rig.Run(1);
    TStudioOnAir::TCore& core = *rig.onAir->Core();
    TF_Playlist& view = *rig.onAir->PlaylistWindow();
    TF_Aphir& aphir = *rig.onAir->AphirWindow();
    int textsShown = 0;
    aphir.ShowTexts = [&textsShown] { ++textsShown; };
    auto panelBlock = [](const char* name) {
        TAirBlockPtr block = NewAirBlock(abSong, name, "");
        TMediaFileRec element;
        element.Title = name;
        element.Path = std::string("D:\\MUSIC\\") + name + ".WAV";
        block->Elements.push_back(element);
        return block;
    };
    view.Hooks.InfoBlock = [&](TAirBlock*) { return panelBlock("Minilist"); };
    view.Hooks.PanelBlock = [&](int source) {
        return source == dsUnderlays ? panelBlock("Bed") : TAirBlockPtr();
    };
    view.Hooks.SelectedSong = [&](bool fromGuide) {
        return fromGuide ? TAirBlockPtr() : panelBlock("Chosen");
    };
    auto firstQueued = [&core] {
        return core.Queue.Queue.empty() ? std::string() : core.Queue.Queue.front()->Name.str();
    };
    auto selectFirstRow = [&view] {
        view.GridMouseDown(2, 0, Qt::LeftButton, Qt::NoModifier);
        view.GridMouseUp();
    };
    struct Case {
        int id;
        std::function<void()> arrange;
        std::function<bool()> done;
    };
    const std::vector<Case> cases = {
        // Song 1 follows the faded song 0 long before song 0's own mix-out at 5 s.
        {1000, nullptr,
         [&] {
             rig.Run(2.5);
             return !core.Queue.History.empty() && core.Queue.History[0].Element.Title.str() == "Song 1";
         }},
        {1001, nullptr, [&] { return core.Panel.Hands[hbAdvert].State == hsHold; }},
        // A held block that is due is put on air by the key.
        {1004, [&] { core.Panel.Hands[hbAdvert].Ready = true; },
         [&] { return core.Panel.Hands[hbAdvert].State == hsReleased; }},
        {1002, nullptr, [&] { return core.Panel.Hands[hbInfo].State == hsHold; }},
        {1005, [&] { core.Panel.Hands[hbInfo].Ready = true; },
         [&] { return core.Panel.Hands[hbInfo].State == hsReleased; }},
        {1003, nullptr, [&] { return textsShown == 1; }},
        {1009, nullptr, [&] { return textsShown == 2; }},
        {1006, selectFirstRow, [&] { return firstQueued() == "Minilist"; }},
        {1007, selectFirstRow, [&] { return firstQueued() == "Bed"; }},
        {1011, selectFirstRow, [&] { return firstQueued() == "Chosen"; }},
        {1014, selectFirstRow, [&] { return firstQueued() == "Bed"; }},
        {1008, nullptr, [&] { return !core.Panel.Running(); }},
        {1008, nullptr, [&] { return core.Panel.Running(); }},
        {1017, nullptr, [&] { return core.Panel.MuteMode() == mmMuted; }},
        {1016, nullptr, [&] { return core.Panel.MuteMode() == mmUntilNext; }},
        {1018, nullptr, [&] { return rig.player().PlayState() == psPaused; }},
        {1018, nullptr, [&] { return rig.player().PlayState() != psPaused; }},
        {1020, nullptr, [&] { return core.Panel.Looping(); }},
        {1020, nullptr, [&] { return !core.Panel.Looping(); }},
        // The next-hour key ends the hour at once, joining window or not.
        {1012, nullptr, [&] { return core.Clock.Current.HourEnd <= CurrentClock().NowDateTime(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.arrange)
            c.arrange();
        EXPECT_TRUE(RunHotKeyAction(c.id));
        EXPECT_TRUE(c.done());
    }
    // The pre-listen, relay, effects and settings keys belong to other panels.
    for (const int id : {1010, 1013, 1015, 1019, 1021}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(rig.onAir->HotKey(id));
    }
    // The buttons the keys press carry their hints.
    EXPECT_EQ(HotKeyHintControls(1018), (std::vector<QWidget*>{aphir.SBPause, aphir.SBPlay}));
    EXPECT_EQ(HotKeyHintControls(1014), (std::vector<QWidget*>{view.SBDelete}));
    rig.Bye();
    EXPECT_FALSE(rig.onAir->HotKey(1008));
    rig.onAir.reset();
    EXPECT_FALSE(RunHotKeyAction(1008)) << "the keys go with the on-air side";
}

TEST(StudioOnAir, TheHourClockNamesTheSpecialModeInForceAndItsPeriod)
{
    TStudioOnAirHost host;
    const TDateTime now = 46000.5, start = 46000.25, end = 46001.0;
    ApplyExclusionRows({{start, end, 3}}, now);
    EXPECT_EQ(host.SpecialModeName(host.SpecialMode()), "Праздник");
    EXPECT_DOUBLE_EQ(host.SpecialModeStart(), start);
    EXPECT_DOUBLE_EQ(host.SpecialModeEnd(), end);

    ApplyExclusionRows({}, now);
    EXPECT_EQ(host.SpecialMode(), 0);
    EXPECT_DOUBLE_EQ(host.SpecialModeStart(), 0);
    EXPECT_DOUBLE_EQ(host.SpecialModeEnd(), 0);
}

// A mourning period begins while another workplace holds the playlist table: the hour clock
// and the advertising scheduler hear of it at once, the main window's fan-out is not broken
// off, and the hour playlist writes its hour back and plays the mode's list once the table is
// free, the scheduler not told a second time.
TEST(StudioOnAir, AModeChangeWhileThePlaylistTableIsHeldReachesEveryPartOnce)
{
    StudioRig rig;
    StudioSettings.Excl_Drop = true;
    rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
    std::vector<TPlayRow> mourning = ThreeSongs(rig.station);
    for (TPlayRow& row : mourning)
        row.Name = "Mourning " + row.Name;
    rig.station.AddRows(SpecialModeDay(1), 10, mourning);
    rig.Start();
    rig.Run(1);
    TAdvScheduler& scheduler = rig.onAir->Core()->Scheduler;
    const TDateTime now = CurrentClock().NowDateTime();
    {
        LockingChild other(ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList)), F_WRLCK);
        ASSERT_TRUE(other.locked());
        ApplyExclusionRows({{now - 1.0 / 24, now + 1.0 / 24, 0}}, now);
        scheduler.Adv.Base = now;
        {
            const TTickTableWaits tableWaits;
            EXPECT_NO_THROW(rig.panels.Each(&TStudioPanel::ChangeExclusion, TStudioPanelId::Broad,
                                            TStudioPanelId::Playlist));
        }
        EXPECT_EQ(scheduler.Adv.Base, 0) << "the scheduler heard of the mode";
        EXPECT_TRUE(rig.onAir->Core()->Playlist.ModeChangePending());
        scheduler.Adv.Base = now;
        for (int i = 0; i < 100; ++i) {
            const TTickTableWaits tableWaits;
            rig.Tick();
        }
    }
    rig.Run(2);
    EXPECT_FALSE(rig.onAir->Core()->Playlist.ModeChangePending());
    EXPECT_EQ(scheduler.Adv.Base, now) << "told once";
    const TAirBlockQueue& queue = rig.onAir->Core()->Queue;
    ASSERT_FALSE(queue.Queue.empty());
    EXPECT_EQ(queue.Queue.front()->Name.str().rfind("Mourning", 0), 0u)
        << queue.Queue.front()->Name.str();
    ApplyExclusionRows({}, now);
    rig.Bye();
}

namespace {

constexpr double kSecond = 1.0 / 86400;

// The office's rows for advertising blocks on the Monday at the given times of day: a 5 s spot
// of an order marked for air, a template of 20 s that puts it on air 5 s ahead and fills it
// from a group of 10 s and 15 s additions.
void AdvertisingAt(TOnAirTestStation& station, const std::vector<double>& times)
{
    for (int table :
         {kAdvNetTable, kAdvShapeTable, kAdvBlockTable, kAdvRollTable, kAdvOrderTable,
          kAdvStartsTable, kAdvEndsTable, kAdvFreesTable, kAdvAddsTable, kAdvAddShapeTable,
          kAdvAddHardTable, kDefaultFaderTable, kBaseSongTable, kCatCombyTable, kBlocksTable,
          kBlockParmTable, kBlocksTimeTable, kSetBlockTable})
        EXPECT_TRUE(CreateTable(GetTablePath(table), table));
    StudioSettings.Advertisting = "D:\\MUSIC\\";
    StudioSettings.AdvEmpty = "D:\\MUSIC\\";
    AddStationRow(kAdvShapeTable, {{"FName", "Std"},
                                   {"FSize", 20 * kSecond},
                                   {"FPreload", 5 * kSecond},
                                   {"FWaitTime", 0.0},
                                   {"FAddShape", "Fill"}});
    AddStationRow(kAdvAddShapeTable,
                  {{"FName", "Fill"}, {"FMainT", int64_t{0}}, {"FMainC", "Adds"}});
    for (const int seconds : {10, 15}) {
        const std::string name = "ADD" + std::to_string(seconds);
        AddStationRow(kAdvAddsTable,
                      {{"FGroup", "Adds"},
                       {"FName", name},
                       {"FPath", station.MusicTone(name + ".WAV", seconds, 1, 2000, kRate)},
                       {"FTime", seconds * kSecond}});
    }
    AddStationRow(kAdvOrderTable,
                  {{"FYear", int64_t{2026}}, {"FOrder", int64_t{1}}, {"FExec", true}});
    AddStationRow(kAdvRollTable, {{"FName", "Spot"},
                                  {"FType", int64_t{artCommercial}},
                                  {"FClient", "Client"},
                                  {"FPath", station.MusicTone("SPOT.WAV", 5, 1, 4000, kRate)},
                                  {"FSize", 5 * kSecond},
                                  {"FStartVol", int64_t{100}},
                                  {"FEndVol", int64_t{100}}});
    for (const double time : times) {
        AddStationRow(kAdvNetTable,
                      {{"FDayOfWeek", int64_t{0}}, {"FTime", time}, {"FAdvShape", "Std"}});
        AddStationRow(kAdvBlockTable, {{"FDate", kDay},
                                       {"FTime", time},
                                       {"FNumber", int64_t{0}},
                                       {"FName", "Spot"},
                                       {"FOrder", int64_t{1}},
                                       {"FYearOrder", int64_t{2026}},
                                       {"FPlanPos", int64_t{0}}});
    }
}

void AdvertisingAtTenPastTen(StudioRig& rig)
{
    AdvertisingAt(rig.station, {10.0 / 24 + 10 * kSecond});
}

}  // namespace

TEST(StudioOnAir, AnAdvertisingBlockComesOnAirFilledUnlessTheStationDropsItsFillUp)
{
    for (const bool dropFillUp : {false, true}) {
        SCOPED_TRACE(dropFillUp ? "additions dropped at air" : "filled at air");
        StudioRig rig;
        rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
        AdvertisingAtTenPastTen(rig);
        // Without a relay the station broadcasts itself: the setting alone decides.
        StudioSettings.Delete_Adv_Add = dropFillUp;
        rig.Start();
        rig.Run(40);
        std::vector<std::string> titles;
        for (const TReportRecord& row : ReportQueue())
            if (row.Code != 2)
                titles.push_back(row.Title);
        const std::vector<std::string> expected =
            dropFillUp ? std::vector<std::string>{"Song 0", "Spot", "Song 1", "Song 2"}
                       : std::vector<std::string>{"Song 0", "Spot", "ADD15", "Song 1", "Song 2"};
        EXPECT_EQ(titles, expected);
        rig.Bye();
    }
}

namespace {

// The tables of the block scheduler and the fill-up, and a fill-up template "Fill" of 10 s
// and 15 s additions.
void FillUpTables(StudioRig& rig)
{
    for (int table :
         {kAdvNetTable,     kAdvShapeTable,     kAdvBlockTable, kAdvRollTable,   kAdvOrderTable,
          kAdvStartsTable,  kAdvEndsTable,      kAdvFreesTable, kAdvAddsTable,   kAdvAddShapeTable,
          kAdvAddHardTable, kDefaultFaderTable, kBaseSongTable, kCatCombyTable,  kBlocksTable,
          kBlockParmTable,  kBlocksTimeTable,   kSetBlockTable, kBlockShedTable, kInfoRollsTable})
        EXPECT_TRUE(CreateTable(GetTablePath(table), table));
    StudioSettings.AdvEmpty = "D:\\MUSIC\\";
    StudioSettings.Blocks = "D:\\MUSIC\\";
    AddStationRow(kAdvAddShapeTable,
                  {{"FName", "Fill"}, {"FMainT", int64_t{0}}, {"FMainC", "Adds"}});
    for (const int seconds : {10, 15}) {
        const std::string name = "ADD" + std::to_string(seconds);
        AddStationRow(kAdvAddsTable,
                      {{"FGroup", "Adds"},
                       {"FName", name},
                       {"FPath", rig.station.MusicTone(name + ".WAV", seconds, 1, 2000, kRate)},
                       {"FTime", seconds * kSecond}});
    }
}

const TAirBlock* QueuedBlockOfKind(const TAirBlockQueue& queue, uint8_t kind)
{
    for (const TAirBlockPtr& block : queue.Queue)
        if (block->KindByte() == kind)
            return block.get();
    return nullptr;
}

}  // namespace

TEST(StudioOnAir, TheHourFillUpBlockJoinsTheListOnceTheJoiningWindowOpens)
{
    StudioRig rig;
    FillUpTables(rig);
    // The hour ends at 10:00:40 and its joining window opens at 10:00:10.
    ExecStationSql("UPDATE \"" + GetTablePath(TOnAirTestStation::kHour) +
                   "\" SET FMeetBefore = 3590, FMeetWait = 30, FAddShape = 'Fill'");
    TPlayRow song;
    song.Path = rig.station.MusicTone("LONG.WAV", 60, 0, 3000, kRate);
    song.Name = "Long";
    song.Length = 60;
    rig.station.AddRows(kDay, 10, {song});
    rig.Start();
    rig.Run(9);
    TStudioOnAir::TCore& core = *rig.onAir->Core();
    EXPECT_EQ(QueuedBlockOfKind(core.Queue, abAddHour), nullptr) << "not before the window";
    rig.Run(1);
    const TAirBlock* block = QueuedBlockOfKind(core.Queue, abAddHour);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->SecondName.str(), "Добивка часа");
    EXPECT_NEAR(block->Deadline, core.Clock.Current.HourEnd, 1e-9);
    ASSERT_FALSE(block->Elements.empty()) << "filled up to the hour's end";
    for (const TMediaFileRec& e : block->Elements)
        EXPECT_EQ(e.Kind & 0x3F, etAddition);
    EXPECT_TRUE(core.Clock.Current.AddShape.empty()) << "once an hour";
    rig.Bye();
}

namespace {

// The hour at 11 starts with the minilist "News" of one 4 s roll.
void RunInfoAtEleven(StudioRig& rig)
{
    FillUpTables(rig);
    rig.station.AddPattern("Day", 11, "Late");
    rig.station.AddHour({"Late"});
    ExecStationSql("UPDATE \"" + GetTablePath(TOnAirTestStation::kHour) +
                   "\" SET FRunInfo = 'News' WHERE FName = 'Late'");
    AddStationRow(
        kBlockParmTable,
        {{"FName", "News"}, {"FTypeBlock", int64_t{1}}, {"FSize", 0.0}, {"FStartDate", kDay - 1}});
    AddStationRow(kInfoRollsTable, {{"FGroup", "G"},
                                    {"FName", "Roll"},
                                    {"FPath", rig.station.MusicTone("ROLL.WAV", 4, 0, 3000, kRate)},
                                    {"FTime", 4 * kSecond}});
    AddStationRow(kSetBlockTable, {{"FName", "News"},
                                   {"FNumber", int64_t{0}},
                                   {"FRoll", "Roll"},
                                   {"FKey", int64_t{etInfoRoll}}});
    rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
}

}  // namespace

TEST(StudioOnAir, TheNextHoursRunInfoBlockGoesOnAirAtItsStart)
{
    StudioRig rig;
    RunInfoAtEleven(rig);
    rig.Start();
    rig.Tick();
    TStudioOnAir::TCore& core = *rig.onAir->Core();
    EXPECT_TRUE(rig.onAir->HotKey(1012));
    rig.station.clock.Advance(20);
    ASSERT_TRUE(rig.panel(TStudioPanelId::Broad).Tick());
    ASSERT_EQ(core.Clock.Current.Hour, 11);
    EXPECT_TRUE(core.Clock.Current.RunInfo.empty());
    const TAirBlock* block = QueuedBlockOfKind(core.Queue, abInfo);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name.str(), "News");
    ASSERT_EQ(block->Elements.size(), 1u);
    EXPECT_EQ(block->Elements[0].Title.str(), "Roll");
    rig.Bye();
}

// The minilist of the next hour's start cannot be read as the hour begins (its table held by
// another workplace's process, or damaged): the hour starts without it, and the work monitor
// says why in the error report's words.
TEST(StudioOnAir, TheNextHoursRunInfoBlockThatCannotBeReadIsTold)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "locked");
        ClearStudioMonitor();
        StudioRig rig;
        RunInfoAtEleven(rig);
        rig.Start();
        rig.Tick();
        TStudioOnAir::TCore& core = *rig.onAir->Core();
        const std::filesystem::path table = ResolveStoredPath(GetTablePath(kBlockParmTable));
        std::optional<UnreadableTable> fault(std::in_place, table, damaged);
        EXPECT_TRUE(rig.onAir->HotKey(1012));
        rig.station.clock.Advance(20);
        {
            // As the main tick runs it.
            const TTickTableWaits tableWaits;
            ASSERT_TRUE(rig.panel(TStudioPanelId::Broad).Tick());
        }
        ASSERT_EQ(core.Clock.Current.Hour, 11);
        EXPECT_EQ(QueuedBlockOfKind(core.Queue, abInfo), nullptr);
        EXPECT_TRUE(MonitorSaid("Минилист начала часа не загружен: " +
                                UnreadableTableCause(kBlockParmTable, damaged)));
        fault.reset();
        rig.Bye();
    }
}

TEST(StudioOnAirWindows, ThePlaylistHearsOfTheArtistExclusionsTheListsStateAndTheRelays)
{
    StudioRig rig(true);
    rig.Start();
    TStudioOnAir::TCore& core = *rig.onAir->Core();
    TF_Playlist* view = rig.onAir->PlaylistWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Hooks.ArtistExcluded);
    core.Exclusions.Add("Band");
    EXPECT_TRUE(view->Hooks.ArtistExcluded("band"));
    EXPECT_FALSE(view->Hooks.ArtistExcluded("Other band"));

    HeldRelay relay;
    relay.block = bsBlockRequested;
    rig.onAir->Relay = [&relay]() -> TAirRelay* { return &relay; };
    StudioSettings.Use_Retrans = true;
    core.Panel.SetAirPlayList(false);
    ASSERT_TRUE(view->Hooks.BlinkInputs);
    TBlinkInputs in;
    view->Hooks.BlinkInputs(in);
    EXPECT_FALSE(in.ListRuns);
    EXPECT_EQ(in.DetectorBlockState, bsBlockRequested);
    core.Panel.SetAirPlayList(true);
    relay.block = bsLocalPlaying;
    view->Hooks.BlinkInputs(in);
    EXPECT_TRUE(in.ListRuns);
    EXPECT_EQ(in.DetectorBlockState, bsLocalPlaying);
    rig.onAir->Relay = nullptr;
    rig.Bye();
}

// The office accepted the day; the studio plays the one song of ten o'clock and is closed while
// it plays, which writes back an hour with nothing left. Started again, the studio tells the
// presenter and the work monitor that the accepted day's hour has nothing left, not that no day
// is accepted; a day the office never accepted is told so.
TEST(StudioOnAirWindows, AStartInTheUsedUpHourOfAnAcceptedDaySaysTheDayIsAccepted)
{
    const std::string handList = "Играть нечего: поставьте элементы в плейлист часа вручную.";
    const struct {
        const char* what;
        bool accepted;
        std::string notice;
    } cases[] = {
        {"accepted", true,
         "В принятом плейлисте на 14.12.2026, 10 ч. не осталось элементов. " + handList},
        {"not accepted", false,
         "Нет принятого плейлиста на 14.12.2026, 10 ч. " + handList +
             " День принимается в ZMOffice."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StudioRig rig(true);
        ClearStudioMonitor();
        if (c.accepted) {
            std::vector<TPlayRow> ten = ThreeSongs(rig.station);
            ten.resize(1);
            rig.station.AddRows(kDay, -1, {TPlayRow{}}, -1);
            rig.station.AddRows(kDay, 10, ten);
            rig.station.AddRows(kDay, 11, ThreeSongs(rig.station));
        }
        rig.Start();
        rig.Run(1);  // the hour's one song is on air
        rig.Bye();
        ASSERT_TRUE(rig.station.HourRowNames(kDay, 10).empty()) << "nothing left to write back";
        ClearStudioMonitor();
        rig.Start();
        rig.Run(1);
        TF_Aphir* aphir = rig.onAir->AphirWindow();
        ASSERT_NE(aphir, nullptr);
        EXPECT_EQ(aphir->LabStatus->toolTip().toStdString(), c.notice);
        EXPECT_TRUE(MonitorSaid(c.notice));
        rig.Bye();
    }
}

// The system clock set back an hour and then forward: each step reaches the advertising
// scheduler through the main window's tick, so the hour set back gets its blocks at their
// times and a block passed by the step forward is not put on air late.
TEST(StudioOnAir, AClockSetBackOrForwardPutsTheBlocksOnAirAtTheirTimes)
{
    StudioRig rig;
    const double nineTwenty = 9.0 / 24 + 20.0 / 1440, tenFive = 10.0 / 24 + 5.0 / 1440;
    const double elevenTwenty = 11.0 / 24 + 20.0 / 1440;
    AdvertisingAt(rig.station, {nineTwenty, tenFive, elevenTwenty});
    TZMStudio_Main window({});
    window.MainTimer->stop();
    window.Panels.Set(TStudioPanelId::Playlist, &rig.panel(TStudioPanelId::Playlist));
    rig.Start();
    std::map<std::string, double> inserted;  // block name: the moment it came into the queue
    auto run = [&](double seconds) {
        // The main tick looks at the clock before it ticks the hour clock and the playlist.
        for (int i = 0; i < int(seconds * 50); ++i) {
            rig.station.clock.Advance(20);
            window.WMTimeChange();
            if (rig.panel(TStudioPanelId::Broad).Tick())
                rig.panel(TStudioPanelId::Playlist).Tick();
            rig.onAir->AphirTick();
            const TAirBlockQueue& queue = rig.onAir->Core()->Queue;
            for (const TAirBlockPtr& block : queue.Queue)
                if (block->KindByte() == abAdvert)
                    inserted.emplace(block->Name.str(), CurrentClock().NowDateTime());
        }
    };
    run(2);
    EXPECT_NEAR(rig.onAir->Core()->Scheduler.Adv.BlockTime, kDay + tenFive, 1e-7);

    rig.station.clock.SetNow(kDay + 9.0 / 24 + 19.0 / 1440);  // back to 09:19
    run(2);
    EXPECT_NEAR(rig.onAir->Core()->Scheduler.Adv.BlockTime, kDay + nineTwenty, 1e-7)
        << "the hour set back has its blocks";
    run(60);
    ASSERT_EQ(inserted.count("09:20 14.12.26"), 1u);
    EXPECT_NEAR((inserted["09:20 14.12.26"] - (kDay + nineTwenty)) * 86400, -5, 0.1)
        << "its preload ahead of its time";

    rig.station.clock.SetNow(kDay + 11.0 / 24 + 10.0 / 1440);  // forward to 11:10
    run(2);
    EXPECT_EQ(inserted.count("10:05 14.12.26"), 0u) << "the passed block does not come late";
    EXPECT_NEAR(rig.onAir->Core()->Scheduler.Adv.BlockTime, kDay + elevenTwenty, 1e-7);
    rig.Bye();
}

// The next-hour key early in an hour starts the next hour and keeps it: the hour before is not
// begun again, and nothing it played comes round again. An orderly close in the new hour and a
// start of the studio go on in that hour where it was.
TEST(StudioOnAir, TheNextHourKeyEarlyInTheHourNeverReplaysAndARestartGoesOn)
{
    StudioRig rig;
    rig.station.AddHour({"Eleven"});
    rig.station.AddPattern("Day", 11, "Eleven");
    rig.station.AddRows(kDay, 10, ThreeSongs(rig.station));
    std::vector<TPlayRow> eleven = ThreeSongs(rig.station);
    for (TPlayRow& row : eleven)
        row.Name = "Next " + row.Name;
    rig.station.AddRows(kDay, 11, eleven);
    auto played = [] {
        std::vector<std::string> titles;
        for (const TReportRecord& row : ReadReportRows(kDay))
            titles.push_back(std::to_string(row.Code) + " " + row.Title);
        return titles;
    };
    rig.Start();
    rig.Run(7);  // song 1 is on air
    EXPECT_TRUE(RunHotKeyAction(1012));
    rig.Run(9);  // song 1 plays to its end, and hour 11 follows
    FlushReports(false);
    EXPECT_EQ(played(), (std::vector<std::string>{"2 Старт часа Morning", "4 Song 0", "4 Song 1",
                                                  "3 Стоп часа Morning", "2 Старт часа Eleven",
                                                  "4 Next Song 0", "4 Next Song 1"}));
    EXPECT_EQ(rig.onAir->Core()->Clock.Current.Hour, 11);

    // Closed in order, as the main window does it, and started again in hour 10 by the clock:
    // hour 11 was on air, so it goes on with the rest the close wrote back; hour 10 does not
    // begin again.
    ReportTextEvent(rtExit, "", "");
    FlushReports(false);
    rig.Bye();
    rig.Start();
    rig.Run(10);
    FlushReports(false);
    std::vector<std::string> after = played();
    after.erase(after.begin(), after.begin() + 8);
    EXPECT_EQ(after, (std::vector<std::string>{"2 Старт часа Eleven", "4 Next Song 2"}));
    EXPECT_EQ(rig.onAir->Core()->Clock.Current.Hour, 11);
    EXPECT_EQ(rig.onAir->Core()->Clock.Next.Hour, 12);
}

namespace {

std::vector<TPlayRow> Songs(TOnAirTestStation& station, const std::string& prefix, int count)
{
    std::vector<TPlayRow> rows = ThreeSongs(station);
    while (int(rows.size()) < count) {
        TPlayRow row = rows.back();
        row.Path =
            station.MusicTone("SONG" + std::to_string(rows.size()) + ".WAV", 6, 0, 3000, kRate);
        rows.push_back(row);
    }
    rows.resize(size_t(count));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].Name = prefix + std::to_string(i);
    return rows;
}

// The report of the day as "code title" lines, from the row `from` on.
std::vector<std::string> ReportLines(size_t from = 0)
{
    FlushReports(false);
    std::vector<std::string> lines;
    for (const TReportRecord& row : ReadReportRows(kDay))
        lines.push_back(std::to_string(row.Code) + " " + row.Title);
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(std::min(from, lines.size())));
    return lines;
}

}  // namespace

// With 40 minutes of joining, hour 10 has ended by 10:27: a start then puts hour 11 on air at
// once, without a song of hour 10 or a second hour change. A row the presenter deleted and what
// hour 11 played stay gone after an orderly close and a start again.
TEST(StudioOnAir, AStartAfterTheHoursJoiningEndedJoinsTheNextHourOnceAndARestartGoesOn)
{
    StudioRig rig;
    rig.station.AddHour({"Eleven"});
    rig.station.AddPattern("Day", 11, "Eleven");
    ExecStationSql("UPDATE \"" + GetTablePath(TOnAirTestStation::kHour) +
                   "\" SET FMeetBefore = 2400");
    rig.station.AddRows(kDay, 10, Songs(rig.station, "Ten ", 3));
    rig.station.AddRows(kDay, 11, Songs(rig.station, "Eleven ", 5));
    rig.station.clock.SetNow(kDay + 10.0 / 24 + 27.0 / 1440);
    rig.Start();
    rig.Run(7);  // Eleven 1 is on air
    EXPECT_EQ(ReportLines(),
              (std::vector<std::string>{"2 Старт часа Eleven", "4 Eleven 0", "4 Eleven 1"}));
    TAirBlockQueue& queue = rig.onAir->Core()->Queue;
    EXPECT_EQ(rig.onAir->Core()->Clock.Current.Hour, 11);
    EXPECT_EQ(rig.onAir->Core()->Clock.Next.Hour, 12);
    ASSERT_EQ(queue.Queue.size(), 3u);
    ASSERT_EQ(queue.Queue[1]->Name.str(), "Eleven 3");
    queue.DeleteQueuedBlock(1);  // the presenter deletes a row

    ReportTextEvent(rtExit, "", "");
    rig.Bye();
    rig.station.clock.Advance(5000);
    rig.Start();
    rig.Run(20);
    EXPECT_EQ(ReportLines(4),
              (std::vector<std::string>{"2 Старт часа Eleven", "4 Eleven 2", "4 Eleven 4"}));
    rig.Bye();
}

namespace {

// Hour 10 of "Morning" joins from 10:55:00 and ends at 10:56:00 with the fill-up "Fill" (10 s
// and 15 s additions): a song "Long" of the seconds given and songs "After 0".. of 5 s behind
// it; hour 11 two songs.
void JoiningHourWithFillUp(StudioRig& rig, double songSeconds, int after)
{
    FillUpTables(rig);
    rig.station.AddHour({"Eleven"});
    rig.station.AddPattern("Day", 11, "Eleven");
    ExecStationSql(
        "UPDATE \"" + GetTablePath(TOnAirTestStation::kHour) +
        "\" SET FMeetBefore = 300, FMeetWait = 60, FAddShape = 'Fill' WHERE FName = 'Morning'");
    TPlayRow song;
    song.Path = rig.station.MusicTone("LONG.WAV", songSeconds, 0, 3000, kRate);
    song.Name = "Long";
    song.Length = songSeconds;
    std::vector<TPlayRow> rows = Songs(rig.station, "After ", after);
    rows.insert(rows.begin(), song);
    rig.station.AddRows(kDay, 10, rows);
    rig.station.AddRows(kDay, 11, Songs(rig.station, "Eleven ", 2));
}

}  // namespace

// The hour's fill-up block is made once, at the first tick after the joining window opens
// (10:55:00; the hour ends at 10:56:00), and filled for the time from then to the hour's end,
// whatever the song on air still has to play. It waits behind the song on air. When that song
// ends inside the window, the block is filled again for the time then left and is heard; when
// the song runs past the hour's end, the new hour clears the block from the list unheard.
TEST(StudioOnAir, TheHourFillUpIsHeardOnlyWhenTheSongOnAirEndsBeforeTheHourEnd)
{
    struct Case {
        double songSeconds;
        bool heard;
    };
    for (const Case c : {Case{90, false}, Case{40, true}}) {
        SCOPED_TRACE(c.songSeconds);
        StudioRig rig;
        JoiningHourWithFillUp(rig, c.songSeconds, 1);
        rig.station.clock.SetNow(kDay + 10.0 / 24 + 54.0 / 1440 + 50.0 / 86400);  // 10:54:50
        rig.Start();
        TStudioOnAir::TCore& core = *rig.onAir->Core();
        rig.Run(9.9);
        EXPECT_EQ(QueuedBlockOfKind(core.Queue, abAddHour), nullptr)
            << "not before the window opens";
        rig.Run(0.2);
        ASSERT_FALSE(core.Queue.Queue.empty());
        const TAirBlock& block = *core.Queue.Queue.front();
        ASSERT_EQ(block.KindByte(), abAddHour) << "behind the song on air, before the next song";
        EXPECT_EQ(block.SecondName.str(), "Добивка часа");
        EXPECT_NEAR(block.Deadline, kDay + 10.0 / 24 + 56.0 / 1440, 1e-9);
        // The two additions give 25 s of the 60 s to the hour's end; the rest cannot be filled.
        std::vector<std::string> additions;
        for (const TMediaFileRec& e : block.Elements)
            additions.push_back(e.Title.str());
        EXPECT_EQ(additions, (std::vector<std::string>{"ADD15", "ADD10"}));
        std::vector<std::string> lines = ReportLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2].rfind("20 Невозможно выбрать добивку (00:3", 0), 0u) << lines[2];

        rig.Run(90);
        EXPECT_EQ(core.Clock.Current.Hour, 11);
        EXPECT_EQ(QueuedBlockOfKind(core.Queue, abAddHour), nullptr);
        lines = ReportLines();
        const auto hourEnd = std::find(lines.begin(), lines.end(), "3 Стоп часа Morning");
        ASSERT_NE(hourEnd, lines.end());
        const std::vector<std::string> beforeEnd(lines.begin(), hourEnd);
        for (const char* addition : {"ADD15", "ADD10"}) {
            const std::string line = std::to_string(rtAddition) + " " + addition;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), c.heard ? 1 : 0) << addition;
            EXPECT_EQ(std::count(beforeEnd.begin(), beforeEnd.end(), line), c.heard ? 1 : 0)
                << addition;
        }
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "4 Eleven 0"), 1);
        rig.Bye();
    }
}

namespace {

// Tables opened meanwhile wait ten minutes for another holder's lock, unless the waiter bounds
// its own waits: a test that finishes shows that nothing waited on it.
class TenMinuteLockWaits : public TableLockWait {
public:
    TenMinuteLockWaits() : TableLockWait(600000) {}
};

}  // namespace

// Another workplace write-locks the music base as the joining window opens and the hour's
// fill-up of songs is to be made: the main tick gives the table up within its own short wait
// (the tables wait ten minutes otherwise), the fill-up is tried again every second, the lock is
// told in the work monitor once it has lasted 5 s, and the block is made once the base is free.
TEST(StudioOnAir, TheMainTickNeverWaitsOnALockedMusicBaseAndMakesTheHoursFillUpOnceItIsFree)
{
    const TenMinuteLockWaits waits;
    // The window first: it reads the product's drive table, which the station then sets.
    TZMStudio_Main window({});
    window.MainTimer->stop();
    StudioRig rig;
    FillUpTables(rig);
    ClearStudioMonitor();
    // The hour ends at 10:00:40 and its joining window opens at 10:00:10; its fill-up plays
    // songs of the category "Pop".
    ExecStationSql("UPDATE \"" + GetTablePath(TOnAirTestStation::kHour) +
                   "\" SET FMeetBefore = 3590, FMeetWait = 30, FAddShape = 'Fill'");
    ExecStationSql("UPDATE \"" + GetTablePath(kAdvAddShapeTable) +
                   "\" SET FMainT = 1, FMainC = 'Pop'");
    for (const int seconds : {10, 15}) {
        const std::string name = "POP" + std::to_string(seconds);
        AddStationRow(kBaseSongTable,
                      {{"FCategory", "Pop"},
                       {"FName", name},
                       {"FArtist", "Band"},
                       {"FPath", rig.station.MusicTone(name + ".WAV", seconds, 1, 2000, kRate)},
                       {"FTime", seconds * kSecond}});
    }
    TPlayRow song;
    song.Path = rig.station.MusicTone("LONG.WAV", 60, 0, 3000, kRate);
    song.Name = "Long";
    song.Length = 60;
    rig.station.AddRows(kDay, 10, {song});
    window.Panels.Set(TStudioPanelId::Broad, &rig.panel(TStudioPanelId::Broad));
    window.Panels.Set(TStudioPanelId::Playlist, &rig.panel(TStudioPanelId::Playlist));
    rig.Start();
    auto run = [&](double seconds) {
        for (int i = 0; i < int(seconds * 50); ++i) {
            rig.station.clock.Advance(20);
            window.MainTimer_Tick();
            rig.onAir->AphirTick();
        }
    };
    TStudioOnAir::TCore& core = *rig.onAir->Core();
    run(5);
    auto base =
        std::make_unique<LockingChild>(ResolveTablePath(GetTablePath(kBaseSongTable)), F_WRLCK);
    ASSERT_TRUE(base->locked());
    run(9);  // to 10:00:14: the window opened at 10:00:10
    EXPECT_EQ(QueuedBlockOfKind(core.Queue, abAddHour), nullptr);
    EXPECT_FALSE(core.Clock.Current.AddShape.empty()) << "kept for the next try";
    EXPECT_TRUE(MonitorSaid("Добивка часа: таблица «BaseSong.db» занята другим рабочим местом"));
    EXPECT_FALSE(MonitorSaid("Таблица «BaseSong.db» занята")) << "not before it lasted 5 s";
    run(3);
    EXPECT_TRUE(MonitorSaid("Таблица «BaseSong.db» занята другим рабочим местом уже 5 с"));
    EXPECT_TRUE(window.PendingError.empty()) << window.PendingError;
    base.reset();
    run(1.2);
    const TAirBlock* block = QueuedBlockOfKind(core.Queue, abAddHour);
    ASSERT_NE(block, nullptr);
    ASSERT_FALSE(block->Elements.empty());
    for (const TMediaFileRec& e : block->Elements)
        EXPECT_EQ(e.Kind & 0x3F, etAddSong) << e.Title.str();
    EXPECT_TRUE(core.Clock.Current.AddShape.empty());
    EXPECT_TRUE(MonitorSaid("Добивка часа: выполнено"));
    rig.Bye();
}

namespace {

// The station of a test station's folder as the studio program starts on it: the product ini
// with the drive D:, the station ini (the memory device), the language file; its hour 10 plays
// three songs.
class StudioStartHome {
public:
    explicit StudioStartHome(const std::string& settings = "")
        : station(kDay + 10.0 / 24 + 0.5 / 86400),
          program(station.folder, "[Drives]\nD=d\n",
                  "Bases=" + station.folder.path().string() + "/bases\nReport=" +
                      station.folder.path().string() + "/bases\nMusic=D:\\MUSIC\\\n" + settings)
    {
        station.AddWeekAir(0, 0, "Day");
        station.AddPattern("Day", 10, "Morning");
        station.AddHour({"Morning"});
        station.AddRows(kDay, 10, ThreeSongs(station));
        dialogs.Answer(mrYesToAll);  // the tables the station lacks are made
    }

    TOnAirTestStation station;
    StudioProgramHome program;
    ScriptedDialogService dialogs;
    ScopedDialogService scope{dialogs};
};

// The studio's main window with the on-air side, its timer stopped: the test runs its stages,
// and its main ticks with the on-air panel's own on the station's clock.
struct StartingStudio {
    explicit StartingStudio(ManualClock& stationClock) : clock(stationClock)
    {
        window.MainTimer->stop();
        window.ScreenSize = [] { return QSize(1280, 1024); };
        window.Terminate = [this] { ended = true; };
    }
    void Run(double seconds, const std::function<void()>& afterTick = {})
    {
        for (int i = 0; i < int(seconds * 50); ++i) {
            clock.Advance(20);
            window.MainTimer_Tick();
            onAir.AphirTick();
            if (afterTick)
                afterTick();
        }
    }
    bool OnAirNow() { return onAir.Core() && onAir.Core()->Player.PlayingChannelId() > 0; }

    ManualClock& clock;
    TZMStudio_Main window{{}};
    TStudioOnAir onAir{window.Panels, window.F_Broad1, window.F_Aphir1, window.F_Playlist};
    bool ended = false;
};

}  // namespace

// The tables the start reads after its table check are locked by another workplace or damaged
// as the studio goes into its main loop: the start ends in the main loop all the same (nothing
// stays busy), the air starts (at once, or once the hour's list can be read), what failed is
// told in the work monitor, and once the table is mended the hour has its clock.
TEST(StudioOnAirStart, TheStartGoesOnAirWhicheverTableItReadsIsLockedOrDamaged)
{
    const std::vector<std::pair<int, const char*>> tables = {
        {kWeekAirTable, "WeekAir"}, {kPatternsTable, "Patterns"},
        {kHourTable, "Hour"},       {kPlayListTable, "PlayList"},
        {kReportTable, "report"},   {kExclusionDaysTable, "ExclusionDays"},
        {kAdvNetTable, "AdvNet"},   {kBlocksTable, "Blocks"}};
    for (const auto& [table, name] : tables)
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(name) + (damaged ? " damaged" : " locked"));
            ClearStudioMonitor();
            StudioStartHome home;
            StartingStudio studio(home.station.clock);
            TZMStudio_Main& window = studio.window;
            window.MainTimer_Init();
            ASSERT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Run);
            const std::string path =
                table == kReportTable ? GetRepTableName(kReportTable, Date()) : GetTablePath(table);
            std::optional<UnreadableTable> fault(std::in_place, ResolveStoredPath(path), damaged);
            window.MainTimer_Run();
            EXPECT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Tick);
            EXPECT_FALSE(window.Busy);
            studio.Run(damaged ? 2 : 6);  // a lock is told once it has lasted 5 s
            EXPECT_FALSE(window.Busy);
            EXPECT_EQ(studio.OnAirNow(), table != kPlayListTable)
                << "the air starts while the table is faulty";
            // The report writer tells of its own table; an empty special-mode table reads as
            // before its damage.
            if (!damaged) {
                EXPECT_TRUE(MonitorSaid("занята другим рабочим местом"));
            } else if (table != kReportTable && table != kExclusionDaysTable) {
                EXPECT_TRUE(MonitorSaid("» повреждена"));
            }
            fault.reset();
            studio.Run(3);
            EXPECT_TRUE(studio.OnAirNow());
            EXPECT_EQ(studio.onAir.Core()->Clock.Current.ClockName.str(), "Morning");
            EXPECT_FALSE(studio.onAir.Core()->Playlist.HourListUnread());
            EXPECT_FALSE(studio.ended);
            window.Shutdown();
        }
}

// A table damaged before the studio starts: the start's check tells it (the table's caption,
// that it is damaged, that Tablefix repairs it) in the work monitor without a question, the
// start goes on into the main loop, and the air plays what does not need the table: with the
// hour's playlist damaged the advertising block at its time, with any other the hour's songs.
// Once the table is mended the hour has its list.
TEST(StudioOnAirStart, ATableDamagedBeforeTheStartIsToldAndTheAirGoesOnWithoutIt)
{
    for (const int table :
         {kPlayListTable, kBaseSongTable, kWeekAirTable, kAdvNetTable, kReportTable}) {
        const std::string caption = GetTableDescriptor(table)->description;
        SCOPED_TRACE(caption);
        ClearStudioMonitor();
        StudioStartHome home("Advertisting=D:\\MUSIC\\\nAdvEmpty=D:\\MUSIC\\\n");
        AdvertisingAt(home.station, {10.0 / 24 + 10 * kSecond});
        const std::string path =
            table == kReportTable ? GetRepTableName(kReportTable, Date()) : GetTablePath(table);
        if (!std::filesystem::exists(ResolveStoredPath(path))) {
            ASSERT_TRUE(CreateTable(path, table));
        }
        std::optional<UnreadableTable> fault(std::in_place, ResolveStoredPath(path), true);
        StartingStudio studio(home.station.clock);
        TZMStudio_Main& window = studio.window;
        window.MainTimer_Init();
        ASSERT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Run);
        for (const auto& asked : home.dialogs.asked())
            EXPECT_EQ(asked.message.text.find("Base_Error"), std::string::npos)
                << asked.message.text;
        const std::string file = ResolveStoredPath(path).filename().string();
        EXPECT_TRUE(MonitorSaid("Таблица «" + caption + "» (" + file +
                                ") повреждена: студия работает без неё; восстановите таблицу "
                                "программой Tablefix"));
        window.MainTimer_Run();
        EXPECT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Tick);
        std::set<uint8_t> heard;  // the kinds of the blocks on air
        const auto listen = [&studio, &heard] {
            if (studio.OnAirNow() && studio.onAir.Core()->Queue.OnAir)
                heard.insert(studio.onAir.Core()->Queue.OnAir->KindByte());
        };
        studio.Run(20, listen);
        EXPECT_EQ(heard.count(abAdvert) > 0, table != kAdvNetTable)
            << "the advertising block at 10:00:10";
        EXPECT_EQ(heard.count(abSong) > 0, table != kPlayListTable);
        EXPECT_FALSE(window.Busy);
        fault.reset();
        studio.Run(3);
        EXPECT_FALSE(studio.onAir.Core()->Playlist.HourListUnread());
        EXPECT_FALSE(studio.ended);
        window.Shutdown();
    }
}

// A table damaged early in the start's check leaves the tables after it checked all the same:
// a missing one is made and an outdated one gets the catalogue's structure.
TEST(StudioOnAirStart, ATableDamagedEarlyInTheCheckLeavesTheLaterTablesMadeAndUpdated)
{
    ClearStudioMonitor();
    StudioStartHome home;
    const std::filesystem::path missing = ResolveStoredPath(GetTablePath(kEffectsTable));
    const std::string outdated = GetTablePath(kAdvRollTable);
    paradox::DeleteTable(missing);
    if (!std::filesystem::exists(ResolveStoredPath(outdated))) {
        ASSERT_TRUE(CreateTable(outdated, kAdvRollTable));
    }
    {
        TQuery alter;
        alter.SQL.Add("ALTER TABLE \"" + outdated + "\"");
        alter.SQL.Add("DROP FDenied;");
        alter.ExecSQL();
    }
    const std::filesystem::path damaged = ResolveStoredPath(GetTablePath(kWeekAirTable));
    std::optional<UnreadableTable> fault(std::in_place, damaged, true);
    StartingStudio studio(home.station.clock);
    studio.window.MainTimer_Init();
    ASSERT_EQ(studio.window.CurrentStage(), &TZMStudio_Main::MainTimer_Run);
    EXPECT_TRUE(MonitorSaid("(" + damaged.filename().string() + ") повреждена"));
    EXPECT_TRUE(std::filesystem::exists(missing)) << "made";
    TTable table;
    table.TableName = outdated;
    table.Open();
    EXPECT_NE(table.FindField("FDenied"), nullptr) << "updated";
    table.Close();
    fault.reset();
    studio.window.Shutdown();
}

// The studio is ended (by the service manager's SIGTERM) while another workplace holds the
// playlist table, or while it is damaged. With the hour's own list to write back, the end tells
// in Russian, in the work monitor and the error log, that the hour playlist's close failed, and
// asks nothing; with nothing to write (the hand list) the table is not needed and nothing is
// told. The panels after the hour playlist close all the same, and the hour's rows stay as
// they were.
TEST(StudioOnAirStart, AnEndUnderAHeldOrDamagedPlaylistTableIsToldWithoutABoxAndEveryPanelCloses)
{
    const struct {
        const char* what;
        bool ownList;
        bool damaged;
        const char* cause;  // empty: nothing is told
    } cases[] = {
        {"own list, table held", true, false, "занята другим рабочим местом"},
        {"own list, table damaged", true, true, "повреждена"},
        {"hand list, table held", false, false, ""},
        {"hand list, table damaged", false, true, ""},
    };
    const std::string playlistClose =
        "Ошибка при завершении ZMStudio (закрытие панели «Плейлист часа»): ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStudioMonitor();
        StudioStartHome home;
        if (!c.ownList) {
            TQuery clear;
            clear.SQL.Add("DELETE FROM \"" + GetTablePath(kPlayListTable) + "\"");
            clear.ExecSQL();
        }
        const std::vector<std::string> rows = home.station.HourRowNames(kDay, 10);
        TErrorReport errors("ZMStudio");
        StartingStudio studio(home.station.clock);
        TZMStudio_Main& window = studio.window;
        window.MainTimer_Init();
        ASSERT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Run);
        window.MainTimer_Run();
        studio.Run(2);
        ASSERT_EQ(studio.OnAirNow(), c.ownList);
        std::optional<UnreadableTable> fault(
            std::in_place, ResolveStoredPath(GetTablePath(kPlayListTable)), c.damaged);
        const size_t asked = home.dialogs.asked().size();
        window.WMQueryEndSession();
        EXPECT_TRUE(studio.ended);
        EXPECT_EQ(home.dialogs.asked().size(), asked) << "nothing is asked";
        EXPECT_EQ(studio.onAir.Core(), nullptr) << "the hour clock closed after the playlist";
        const std::string told = playlistClose + "таблица «PlayList.db» " + c.cause;
        const std::string logged = ReadWholeFile(ErrorLogFile(Now()));
        if (*c.cause != 0) {
            EXPECT_TRUE(MonitorSaid(told)) << NewestSystemMessage();
            EXPECT_NE(logged.find("таблица «PlayList.db» " + std::string(c.cause)),
                      std::string::npos)
                << logged;
            EXPECT_NE(logged.find("(завершение ZMStudio, закрытие панели «Плейлист часа»)"),
                      std::string::npos)
                << logged;
            // Neither the engine's English nor the table's path on the machine.
            EXPECT_EQ(logged.find("table"), std::string::npos) << logged;
            EXPECT_EQ(logged.find(home.station.folder.path().string()), std::string::npos)
                << logged;
        } else {
            EXPECT_FALSE(MonitorSaid(playlistClose)) << NewestSystemMessage();
        }
        fault.reset();
        EXPECT_EQ(home.station.HourRowNames(kDay, 10), rows) << "as they were";
    }
    ClearStudioMonitor();
}

namespace {

// The studio's start as the main window runs it: the first main tick makes the hour current
// (and the joining window's fill-up), and the on-air panel's own timer starts the air a tick
// later.
void StartWithTheMainTickFirst(StudioRig& rig)
{
    rig.Start();
    rig.station.clock.Advance(20);
    if (rig.panel(TStudioPanelId::Broad).Tick())
        rig.panel(TStudioPanelId::Playlist).Tick();
    rig.station.clock.Advance(20);
    rig.onAir->AphirTick();
}

}  // namespace

// A start inside the joining window puts the hour's own song on air first: the fill-up waits
// behind it, as behind a song on air when the window opens, and does not push it past the
// hour's end.
TEST(StudioOnAir, AStartInsideTheJoiningWindowPlaysTheHoursSongBeforeItsFillUp)
{
    StudioRig rig;
    JoiningHourWithFillUp(rig, 40, 2);
    rig.station.clock.SetNow(kDay + 10.0 / 24 + 55.0 / 1440 + 30.0 / 86400);  // 10:55:30
    StartWithTheMainTickFirst(rig);
    rig.Run(60);
    std::vector<std::string> played;  // the songs and additions heard
    for (const std::string& line : ReportLines())
        if (line.rfind("4 ", 0) == 0 || line.rfind("12 ", 0) == 0)
            played.push_back(line);
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[0], "4 Long") << "the song at the start, not after the fill-up";
    EXPECT_EQ(std::count_if(played.begin(), played.end(),
                            [](const std::string& line) { return line.rfind("12 ", 0) == 0; }),
              0)
        << "the song runs to the hour's end; its fill-up is not heard";
    rig.Bye();
}

// The studio stopped while the hour's fill-up played and started again inside the window: the
// addition heard before is not heard again, the rest of the fill-up and of the hour goes on,
// and each failure to fill the block is written once.
TEST(StudioOnAir, ARestartInsideTheJoiningWindowDoesNotReplayTheHoursFillUp)
{
    StudioRig rig;
    JoiningHourWithFillUp(rig, 40, 2);
    rig.station.clock.SetNow(kDay + 10.0 / 24 + 54.0 / 1440 + 50.0 / 86400);  // 10:54:50
    rig.Start();
    rig.Run(45);  // the song ended at 10:55:27, the fill-up plays its 15 s addition
    ASSERT_EQ(ReportLines().back(), "12 ADD15");
    ReportTextEvent(rtExit, "", "");
    const size_t before = ReportLines().size();
    rig.Bye();
    rig.station.clock.Advance(3000);
    StartWithTheMainTickFirst(rig);
    rig.Run(60);
    const std::vector<std::string> after = ReportLines(before);
    auto count = [&after](const std::string& line) {
        return std::count(after.begin(), after.end(), line);
    };
    EXPECT_EQ(count("12 ADD15"), 0) << "heard before the restart";
    EXPECT_EQ(count("12 ADD10"), 1);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[1].rfind("20 Невозможно выбрать добивку", 0), 0u) << after[1];
    EXPECT_EQ(after[2], "4 After 0") << "the hour's song first";
    const std::set<std::string> unique(after.begin(), after.end());
    EXPECT_EQ(unique.size(), after.size()) << "no row twice";
    EXPECT_EQ(std::count(after.begin(), after.end(), "4 Eleven 0"), 1);
    rig.Bye();
}

// The block filled as the window opens and filled again as it comes on air a moment later
// fails the same way: one report row, not two alike.
TEST(StudioOnAir, AFillUpThatFailsAlikeTwiceIsReportedOnce)
{
    StudioRig rig;
    JoiningHourWithFillUp(rig, 40, 2);
    ExecStationSql("DELETE FROM \"" + GetTablePath(kPlayListTable) + "\" WHERE FHour = 10");
    rig.station.clock.SetNow(kDay + 10.0 / 24 + 55.0 / 1440 + 30.0 / 86400);  // 10:55:30
    StartWithTheMainTickFirst(rig);
    rig.Run(5);
    const std::vector<std::string> lines = ReportLines();
    const auto failures = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("20 Невозможно выбрать добивку", 0) == 0;
    });
    EXPECT_EQ(failures, 1);
    rig.Bye();
}

namespace {

// Hour 10 of "Morning" from 10:59:00 with three songs of 5 s of air ("Ten 0".."Ten 2"), hour 11
// of "Eleven" two. With a standby list the hour's tick "Загружать дежурный если пустой" is on
// and the standby list of hour 10 holds two songs, or two files that are not there.
enum class TStandby { None, Plays, Gone };

void HourBeforeEleven(StudioRig& rig, TStandby standby)
{
    rig.station.clock.SetNow(kDay + 10.0 / 24 + 59.0 / 1440);
    rig.station.AddHour({"Eleven"});
    rig.station.AddPattern("Day", 11, "Eleven");
    rig.station.AddRows(kDay, 10, Songs(rig.station, "Ten ", 3));
    rig.station.AddRows(kDay, 11, Songs(rig.station, "Eleven ", 2));
    if (standby == TStandby::None)
        return;
    ExecStationSql("UPDATE \"" + GetTablePath(TOnAirTestStation::kHour) +
                   "\" SET FGetDuty = TRUE WHERE FName = 'Morning'");
    std::vector<TPlayRow> rows = Songs(rig.station, "Standby ", 2);
    if (standby == TStandby::Gone)
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].Path = "\\GONE" + std::to_string(i) + ".WAV";
    rig.station.AddRows(kStandbyDay, 10, rows);
}

// The main tick as the station runs it: the report rows are written, then the clock, the hour
// playlist and the on-air panel.
void MainTick(StudioRig& rig)
{
    FlushReports(true);
    rig.Tick();
}

// The presenter presses "Далее" a second into every song until the hour's last row has started.
bool NextUntilTheLastRow(StudioRig& rig)
{
    TStudioOnAir::TCore& core = *rig.onAir->Core();
    const TAirPosition& onAir = core.Panel.Position();
    if (onAir.State != 0 && onAir.Position > 1 && onAir.Element.Title.str() != "Ten 2")
        core.Panel.Next();
    return !core.Queue.History.empty() && core.Queue.History.front().Element.Title.str() == "Ten 2";
}

// The studio's playout runs in a child process until `done` says so, and a second longer (its
// report rows are written by then), and is ended with SIGKILL, as a crash or a power cut ends
// it: nothing of an orderly stop runs. The test's clock goes on from where the child's stopped.
void KillStudioWhen(StudioRig& rig, const std::function<bool(StudioRig&)>& done)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    UniqueFd fromChild(fds[0]);
    UniqueFd toParent(fds[1]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fromChild.reset();
        rig.Start();
        for (int tick = 0; tick < 50 * 600 && !done(rig); ++tick)
            MainTick(rig);
        for (int tick = 0; tick < 50; ++tick)
            MainTick(rig);
        const double now = CurrentClock().NowDateTime();
        if (::write(toParent.get(), &now, sizeof now) != sizeof now)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    toParent.reset();
    double now = 0;
    const bool told = ::read(fromChild.get(), &now, sizeof now) == sizeof now;
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(told);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    rig.station.clock.SetNow(now);
}

void RunUntil(StudioRig& rig, double until)
{
    while (CurrentClock().NowDateTime() < until)
        rig.Tick();
}

size_t MonitorEntriesSaying(const std::string& text)
{
    return size_t(std::count_if(StudioMonitor.SystemMessages.begin(),
                                StudioMonitor.SystemMessages.end(),
                                [&text](const TMonitorEntry& entry) {
                                    return entry.Text.find(text) != std::string::npos;
                                }));
}

// Hour 11 began at 11:00:00 and its first song followed the air on it.
void ExpectElevenOnTime()
{
    FlushReports(false);
    const double eleven = kDay + 11.0 / 24;
    std::optional<double> started;
    for (const TReportRecord& row : ReadReportRows(kDay))
        if (row.Code == rtHourStart && row.Title == "Старт часа Eleven")
            started = row.Date + row.Time;
    ASSERT_TRUE(started);
    EXPECT_NEAR((*started - eleven) * 86400, 0.0, 0.1);
    const std::vector<std::string> lines = ReportLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "4 Eleven 0"), 1);
}

}  // namespace

// A studio killed after "Далее" brought the hour's last row on air and started again in the same
// hour finds every row of the hour played: it says so in the work monitor once and plays the
// standby list where the hour names it; without one the air waits, said once, for the next hour,
// which starts on time. No row of the hour is played twice.
TEST(StudioOnAir, AStartAfterAKillInAnHourWhoseRowsAllPlayedSaysSoAndPlaysTheStandbyList)
{
    for (const bool standby : {true, false}) {
        SCOPED_TRACE(standby ? "a standby list" : "none");
        ClearStudioMonitor();
        StudioRig rig;
        HourBeforeEleven(rig, standby ? TStandby::Plays : TStandby::None);
        KillStudioWhen(rig, NextUntilTheLastRow);
        const std::vector<std::string> killed = ReportLines();
        ASSERT_EQ(std::count(killed.begin(), killed.end(), "4 Ten 2"), 1);
        ASSERT_EQ(rig.station.HourRowNames(kDay, 10),
                  (std::vector<std::string>{"Ten 0", "Ten 1", "Ten 2"}))
            << "the kill wrote nothing back";
        rig.station.clock.Advance(3000);
        rig.Start();
        rig.Run(8);
        const std::string notice =
            std::string("В принятом плейлисте на 14.12.2026, 10 ч. не осталось элементов. ") +
            (standby ? "Играет дежурный список."
                     : "Играть нечего: поставьте элементы в плейлист часа вручную.");
        EXPECT_TRUE(MonitorSaid(notice));
        EXPECT_EQ(MonitorEntriesSaying("10 ч. не осталось элементов"), 1u);
        EXPECT_EQ(MonitorEntriesSaying("Эфир молчит"), 0u) << "the silence is told once";
        const std::vector<std::string> after = ReportLines(killed.size());
        EXPECT_EQ(std::count(after.begin(), after.end(), "4 Standby 0"), standby ? 1 : 0);
        for (const char* ten : {"4 Ten 0", "4 Ten 1", "4 Ten 2"})
            EXPECT_EQ(std::count(after.begin(), after.end(), ten), 0) << ten;
        RunUntil(rig, kDay + 11.0 / 24 + 5.0 / 86400);
        ExpectElevenOnTime();
        rig.Bye();
    }
}

// The hour's own list runs out in the hour's last minute ("Далее" pressed past its last row): the
// work monitor is told once each time the air runs dry, and the standby list plays where the hour
// names it, again each time it has played out; a standby list whose files are gone is reported
// once, queued once and said not to play. The next hour starts on time.
TEST(StudioOnAir, AnHourWhoseListRunsOutBeforeItsEndSaysSoAndPlaysWhatTheHourNames)
{
    const std::string dry = "В плейлисте часа 10 нет элементов до конца часа (11:00:00).";
    const std::string silent =
        "Эфир молчит: в плейлисте часа 10 нет элементов до конца часа "
        "(11:00:00). ";
    const struct {
        const char* what;
        TStandby standby;
        std::string silence;
    } cases[] = {
        {"no standby list", TStandby::None,
         silent + "Играть нечего: поставьте элементы в плейлист часа вручную."},
        {"a standby list that plays", TStandby::Plays, ""},
        {"a standby list whose files are gone", TStandby::Gone,
         silent + "Файлы дежурного списка не играются: поставьте элементы в плейлист часа "
                  "вручную."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStudioMonitor();
        StudioRig rig;
        HourBeforeEleven(rig, c.standby);
        rig.Start();
        for (int tick = 0; tick < 50 * 30 && !NextUntilTheLastRow(rig); ++tick)
            rig.Tick();
        rig.Run(1);
        rig.onAir->Core()->Panel.Next();
        rig.Run(1);
        rig.onAir->Core()->Panel.Next();  // past the last row
        RunUntil(rig, kDay + 10.0 / 24 + 3598.0 / 86400);
        EXPECT_EQ(rig.onAir->Core()->Clock.Current.Hour, 10);
        const std::vector<std::string> lines = ReportLines();
        auto count = [&lines](const std::string& line) {
            return size_t(std::count(lines.begin(), lines.end(), line));
        };
        // The monitor's line for each round of the standby list, its report row once.
        const size_t rounds = c.standby == TStandby::Plays  ? count("4 Standby 0")
                              : c.standby == TStandby::Gone ? 1
                                                            : 0;
        if (c.standby == TStandby::Plays) {
            EXPECT_GE(rounds, 3u) << "turned over while it plays";
        }
        EXPECT_EQ(MonitorEntriesSaying(dry + " Играет дежурный список."), rounds);
        EXPECT_EQ(count("23 Дежурный список 10"), std::min<size_t>(rounds, 1));
        EXPECT_EQ(MonitorEntriesSaying("Эфир молчит"), c.silence.empty() ? 0u : 1u);
        if (!c.silence.empty()) {
            EXPECT_TRUE(MonitorSaid(c.silence));
        }
        if (c.standby == TStandby::Gone) {
            for (const char* gone : {"255 don't exists: D:\\MUSIC\\GONE0.WAV",
                                     "255 don't exists: D:\\MUSIC\\GONE1.WAV"})
                EXPECT_EQ(count(gone), 1u) << gone;
        }
        RunUntil(rig, kDay + 11.0 / 24 + 5.0 / 86400);
        ExpectElevenOnTime();
        rig.Bye();
    }
}
