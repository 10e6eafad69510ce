#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include "platform/rtl/Clock.h"
#include "platform/rtl/LongRunHeap.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/SessionEnd.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ErrorReport.h"
#include "shared/ProgramKind.h"
#include "shared/TakenBackSaves.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/editors/AirTransitions.h"
#include "shared/station/StationCodes.h"
#include "studio/onair/DrcpBlocks.h"
#include "studio/onair/F_Adv.h"
#include "studio/onair/F_Aphir.h"
#include "studio/onair/F_Broad.h"
#include "studio/onair/F_InfoBlk.h"
#include "studio/onair/F_Playlist.h"
#include "studio/onair/HourViews.h"
#include "studio/onair/StudioOnAir.h"
#include "studio/panels/FrN_Listen.h"
#include "studio/panels/Fr_All.h"
#include "studio/panels/Fr_Effect.h"
#include "studio/panels/Fr_Synhro.h"
#include "studio/panels/Fr_Text.h"
#include "studio/panels/PreListen.h"
#include "studio/panels/StudioPresenters.h"
#include "studio/relay/Fr_Retrans.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_Timers.h"
#include "studio/shell/StudioInstance.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioPresent.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/ZMStudio_Main.h"
#include "studio/video/F_Video.h"

namespace {

// The transition editor over the broadcast for a queue row (-1: the element on air) and a
// count of elements; it plays on the listen player, never on air.
using TTransitionOpener = std::function<void(int row, int count)>;

void ShowStartError(const std::string& text)
{
    MessageDialogRequest request;
    request.title = "ZMStudio";
    request.type = mtError;
    request.text = text;
    Dialogs().MessageDialog(request);
}

// One studio per user: the running one holds the lock for its whole life.
bool FirstInstance(const TStudioInstance& instance)
{
    if (instance.Acquired())
        return true;
    ShowStartError(instance.Failure().empty()
                       ? "ZMStudio уже запущена: вторая копия программы не запускается."
                       : "ZMStudio не может проверить, запущена ли она уже:\r" + instance.Failure());
    return false;
}

// Without its folder of message endpoints the studio cannot talk with its modules: it says
// why and ends, rather than failing later.
bool MessageFolderUsable()
{
    const std::string problem = StudioStartProblem();
    if (problem.empty())
        return true;
    ShowStartError("ZMStudio не может запуститься: папка сообщений между программами недоступна:\r" + problem);
    return false;
}

// The relay frame takes the whole of its place: the place's caption and margins go.
TF_Retrans* PlaceRelayFrame(TZMStudio_Main& window)
{
    auto* relay = new TF_Retrans(window.F_Retrans1);
    for (QLabel* caption : window.F_Retrans1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        caption->hide();
    window.F_Retrans1->layout()->setContentsMargins(0, 0, 0, 0);
    window.F_Retrans1->layout()->addWidget(relay);
    window.Panels.Set(TStudioPanelId::Retrans, relay);
    return relay;
}

// What the relay frame asks of the on-air side, and the relay the on-air panel hands the air
// to and takes it back from.
void JoinRelayAndAir(TF_Retrans* relay, TStudioOnAir& onAir)
{
    TStudioOnAir* air = &onAir;
    relay->OnAir.RelayHour = [air] {
        return air->Core() && air->Core()->Clock.Current.ClockType == htRelay;
    };
    relay->OnAir.HourStart = [air] {
        return air->Core()
                   ? air->Core()->Clock.Current.Date + air->Core()->Clock.Current.Hour / 24.0
                   : -1.0;
    };
    relay->OnAir.ClockName = [air] {
        return air->Core() ? std::string(air->Core()->Clock.Current.ClockName.view())
                           : std::string();
    };
    relay->OnAir.HourEndLessMeetWait = [air] {
        return air->Core() && air->Core()->Clock.Current.HourEnd > 0
                   ? air->Core()->Clock.Current.HourEnd - air->Core()->Clock.Current.MeetWait
                   : 1e9;
    };
    relay->OnAir.EndHourNow = [air] {
        if (air->Core())
            air->Core()->Clock.Current.HourEnd = CurrentClock().NowDateTime();
    };
    relay->OnAir.FirstBlockIsAdvOrInfo = [air] {
        return air->Core() && air->Core()->Queue.FirstBlockIsAdvOrInfo();
    };
    relay->OnAir.FirstBlockStopsAir = [air] {
        return air->Core() && !air->Core()->Queue.Queue.empty() &&
               air->Core()->Queue.Queue.front()->StopAir;
    };
    relay->OnAir.OnAirQueueEmpty = [air] {
        return air->Core() && air->Core()->Queue.Queue.empty();
    };
    relay->OnAir.FinishBlock = [air, relay](bool all) {
        return !air->Core() ||
               air->Core()->Panel.FinishBlock(
                   all, relay->Control() && relay->Control()->Detector().BreakAdvBlock);
    };
    relay->OnAir.PlayingKind = [air] {
        return air->Core() ? air->Core()->Panel.PlayingKind() : -1;
    };
    relay->OnAir.ResyncPlayer = [air] {
        if (air->Core())
            air->Core()->Player.RequestResync(false);
    };
    relay->OnAir.TakeShapeCheck = [air] {
        return air->Core() ? air->Core()->Queue.TakeShapeCheck() : std::nullopt;
    };
    relay->OnAir.PlayerLoops = [air] { return air->Core() && air->Core()->Player.Looping; };
    relay->OnAir.FadeOutAll = [air] {
        if (air->Core())
            air->Core()->Player.FadeOutAll();
    };
    onAir.Relay = [relay]() -> TAirRelay* { return relay->Control(); };
}

// The transition editor over the broadcast: from the hour playlist's rows and from the element
// on air in the band. It shares the listen player with the pre-listen panel and the sound bites.
TTransitionOpener TransitionOpener(TStudioOnAir& onAir, std::shared_ptr<TListenHandover> handover)
{
    TStudioOnAir* air = &onAir;
    return [air, handover](int row, int count) {
        TStudioOnAir::TCore* core = air->Core();
        TZMPlayer* listen = StudioPlayers[ListenPlayer].get();
        if (!core || !listen)
            return;
        TAirModelAccess access;
        access.Blocks = [core] {
            std::vector<std::vector<TMediaFileRec>*> blocks = {
                core->Queue.OnAir ? &core->Queue.OnAir->Elements : nullptr};
            for (TAirBlockPtr& block : core->Queue.Queue)
                blocks.push_back(&block->Elements);
            return blocks;
        };
        access.AirPlayer = &core->Player;
        access.MarkViewChanged = [core] { core->Queue.MarkViewChanged(); };
        const TTransitionSettings settings =
            ProgramTransitionSettings(StudioSettings.Liner, StudioSettings.MuffleLiner,
                                      StudioSettings.MuffleVoice, "Settings");
        OpenAirTransitionEditor(row, count, access, *listen, settings, *handover);
    };
}

// The presenter panels: the effects pad ducks the relay while an effect sounds over it and
// plays only during a local window when the settings say so; their blocks go into the hour
// playlist at its selected row or where they are dropped; the video page follows the element
// on air.
void JoinPresentersAndAir(TStudioPresenters& presenters, TZMStudio_Main& window, TF_Retrans* relay,
                          TStudioOnAir& onAir)
{
    TStudioOnAir* air = &onAir;
    presenters.Effects->Pad.Player = [] { return StudioPlayers[AirPlayer].get(); };
    presenters.Effects->Pad.RelayVolume = [relay](bool on, int volume, double seconds) {
        if (relay->Control())
            relay->Control()->SetVolume(on, volume, seconds);
    };
    presenters.Effects->Pad.LocalBroadcast = [air] { return air->RelayBlockState() != 0; };
    presenters.Host->OnAirPosition = [](TMediaFileRec& element, double& position) {
        TZMPlayer* player = StudioPlayers[AirPlayer].get();
        if (!player)
            return false;
        int id = 0;
        double length = 0;
        player->GetCurrentChannel(id, position, length);
        element.ChannelId = id;
        return id != 0 && player->GetChannelItem(element);
    };
    auto* video = new TF_Video;
    presenters.Host->AddPanel("TF_Video", video, video);
    video->OnAirPosition = presenters.Host->OnAirPosition;
    window.F_Timers1->OnSettingsClosed = [closed = window.F_Timers1->OnSettingsClosed,
                                          host = presenters.Host] {
        if (closed)
            closed();
        host->ChangeVideo();
    };
    presenters.InsertAtSelection = [air](TAirBlockPtr block) {
        TF_Playlist* view = air->PlaylistWindow();
        if (!air->Core() || !view)
            return;
        TAirBlockQueue& queue = air->Core()->Playlist.Queue();
        queue.InsertAirBlock(std::move(block), std::max(view->SelectedRow(), 0));
        queue.MarkViewChanged();
    };
    presenters.Texts->OnNext = [air] {
        if (TF_Aphir* aphir = air->AphirWindow())
            aphir->SBNextClick();
    };
    TStudioPresenters* panels = &presenters;
    window.SaveChangedTexts = [panels] { panels->Texts->CheckChange(); };
}

// The hour playlist's view, once it is there, asks the panels for their blocks and songs,
// pre-listens and opens the transition editor.
void JoinPlaylistViewAndPanels(TStudioOnAir& onAir, TStudioPresenters& presenters, const TTransitionOpener& openTransitions)
{
    TStudioOnAir* air = &onAir;
    TStudioPresenters* panels = &presenters;
    onAir.OnPlaylistReady = [air, panels, openTransitions](THourPlaylist&) {
        if (TF_Playlist* view = air->PlaylistWindow()) {
            view->Hooks.OpenTransitionEditor = [openTransitions](int row, bool wholeBlock) {
                openTransitions(row, wholeBlock ? 3 : 2);
            };
            view->Hooks.PanelBlock = [panels](int source) { return panels->PanelBlock(source); };
            view->Hooks.SelectedSong = [panels](bool fromGuide) {
                return panels->SelectedSong(fromGuide);
            };
            view->Hooks.PreListen = [](const TMediaFileRec& element, int mode) {
                SendElementToListen(element, mode);
            };
        }
    };
    PlayedFilesPreListen = [](const TMediaFileRec& element) {
        SendElementToListen(element, lsPlayed);
    };
}

// The advertising page and the information blocks page show the on-air side's scheduler and
// minilists once it is there.
struct TBlockPages {
    TF_Adv* Adv;
    TF_InfoBlk* Info;
};
TBlockPages AddBlockPages(TStudioOnAir& onAir, TStudioPresenters& presenters)
{
    TStudioOnAir* air = &onAir;
    auto* advPage = new TF_Adv;
    advPage->Scheduler = [air] { return air->Core() ? &air->Core()->Scheduler : nullptr; };
    advPage->Queue = [air] { return air->Core() ? &air->Core()->Queue : nullptr; };
    advPage->PreListen = [](const TMediaFileRec& element) {
        SendElementToListen(element, lsAdvert);
    };
    presenters.Host->AddPanel("TF_Adv", advPage, nullptr);
    auto* infoPage = new TF_InfoBlk;
    infoPage->Panel = [air] { return air->Core() ? &air->Core()->InfoBlocks : nullptr; };
    infoPage->PreListen = [](const TMediaFileRec& element) {
        SendElementToListen(element, lsInfoRoll);
    };
    presenters.Host->AddPanel("TF_InfoBlk", infoPage, nullptr);
    return {advPage, infoPage};
}

// The on-air panel's text buttons, the band's transition editor and its sliding of the relay
// frame and the sound-bite panel.
void JoinAirWindowsAndPanels(TStudioOnAir& onAir, TZMStudio_Main& window, TStudioPresenters& presenters,
                             const TTransitionOpener& openTransitions)
{
    TStudioPresenters* panels = &presenters;
    if (TF_Aphir* aphir = onAir.AphirWindow()) {
        aphir->ShowTexts = [panels] { panels->Texts->OpenCurrentText(false); };
        aphir->StartTexts = [panels] { panels->Texts->SBStart->click(); };
    }
    if (TF_Broad* band = onAir.BroadWindow()) {
        band->OpenTransitionEditor = [openTransitions](int elementCount) {
            openTransitions(-1, elementCount);
        };
        band->OnRelayPanel = [&window](double slide, bool finished) {
            window.SlideRelayFrame(slide, finished);
        };
        band->OnSynhroPanel = [panels](double slide, bool finished) {
            panels->SlideSynhro(slide, finished);
        };
        panels->Synhro->OnClose = [band] { band->SBSynhroClick(); };
    }
}

// The main window's own calls into the on-air side: the status for the output modules, and a
// relay source's DRCP record, which sets the length of the first queued block and fills it.
void JoinWindowAndAir(TZMStudio_Main& window, TStudioOnAir& onAir)
{
    TStudioOnAir* air = &onAir;
    SetHourViewsTheme(&ThemeColors);
    SetNoHourArea(&window);
    window.OnOutputStatus = [air](TOutputStatus& status) { air->FillOutputStatus(status); };
    window.OnDrcpRecord = [air](const TDrcpRecord& record) {
        return air->Core() &&
               ApplyDrcpRecord(air->Core()->Queue, air->Core()->Fill, record,
                               {StudioSettings.MinTimeMS, StudioSettings.UseShortAlgo});
    };
    // The active relay source's clock request ends the hour inside its joining window.
    window.OnDrcpClock = [air] {
        if (air->Core())
            air->Core()->Clock.GetDrcpClock();
    };
}

// Every link made above is undone before the parts go, the on-air side first.
void Unjoin(TZMStudio_Main& window, TStudioOnAir& onAir, const TBlockPages& pages)
{
    window.OnOutputStatus = nullptr;
    window.OnDrcpRecord = nullptr;
    window.OnDrcpClock = nullptr;
    window.SaveChangedTexts = nullptr;
    SetNoHourArea(nullptr);
    if (TF_Broad* band = onAir.BroadWindow()) {
        band->OnRelayPanel = nullptr;
        band->OnSynhroPanel = nullptr;
        band->OpenTransitionEditor = nullptr;
    }
    PlayedFilesPreListen = nullptr;
    pages.Adv->Scheduler = nullptr;
    pages.Adv->Queue = nullptr;
    pages.Info->Panel = nullptr;
    if (TF_Aphir* aphir = onAir.AphirWindow()) {
        aphir->ShowTexts = nullptr;
        aphir->StartTexts = nullptr;
    }
    onAir.OnPlaylistReady = nullptr;
    onAir.Relay = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    PrepareHeapForLongRun();
    SetProgramKind(TProgramKind::Studio);
    TGuardedApplication app(argc, argv);
    // An error that leaves a button, timer or hot key is reported without holding the studio:
    // the air, the timers and the hot keys go on while the message is up.
    TErrorReport errorReport("ZMStudio", &app);
    // The report writer's failures too: shown and logged with what became of the rows.
    SendReportErrorsTo(&errorReport);
    // A save of the office cut off part-way may be taken back by the studio's opening of its
    // table: the report says so as the office's would.
    const TTakenBackSavesReport takenBackSaves;
    TWindowPlaces windowPlaces;
    QApplication::setApplicationName("Zelmora");
    StudioVersion = {ZM_VERSION_MAJOR, ZM_VERSION_MINOR, ZM_VERSION_RELEASE, ZM_VERSION_BUILD, ""};
    TStudioInstance instance("ZMStudio");
    if (!FirstInstance(instance) || !MessageFolderUsable())
        return 1;

    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    app.setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<TZMStudio_Main>(arguments);
    auto onAir = std::make_unique<TStudioOnAir>(window->Panels, window->F_Broad1, window->F_Aphir1, window->F_Playlist);
    TF_Retrans* relay = PlaceRelayFrame(*window);
    JoinRelayAndAir(relay, *onAir);
    auto handover = std::make_shared<TListenHandover>();
    const TTransitionOpener openTransitions = TransitionOpener(*onAir, handover);
    auto presenters = std::make_unique<TStudioPresenters>(window->Panels, *window->F_All1);
    JoinPresentersAndAir(*presenters, *window, relay, *onAir);
    TStudioPresenters* panels = presenters.get();
    *handover = EditorListenHandover([panels] { panels->Listen->SBCloseClick(); });
    panels->Synhro->Slots.CloseTransitionEditor = [] { CloseAirTransitionEditor(); };
    JoinPlaylistViewAndPanels(*onAir, *presenters, openTransitions);
    const TBlockPages pages = AddBlockPages(*onAir, *presenters);
    JoinAirWindowsAndPanels(*onAir, *window, *presenters, openTransitions);
    JoinWindowAndAir(*window, *onAir);
    // Stopped by the service manager or a closed terminal: the studio goes down as at the
    // desktop session's end, so the hour's rest is saved and the next start goes on from it.
    TSessionEndWatcher sessionEnd([&window] { window->WMQueryEndSession(); });
    const int result = app.exec();
    Unjoin(*window, *onAir, pages);
    onAir.reset();
    presenters.reset();
    return result;
}
