#include "studio/shell/StudioPlayers.h"

#include <QTimer>

#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/shell/StudioSettings.h"

std::array<std::unique_ptr<TZMPlayer>, 2> StudioPlayers;

void CreateStudioPlayers()
{
    for (int i = 0; i < 2; ++i) {
        auto& player = StudioPlayers[static_cast<size_t>(i)];
        if (!player)
            player = std::make_unique<TZMPlayer>(false);
        player->SetBufferMs(StudioSettings.Buffer * 500);
        player->Prescan = !StudioSettings.QuickOpen;
        player->Index = i;
    }
    StudioPlayers[AirPlayer]->Output().SetGainDb(StudioSettings.A_Amlifier);
}

void FreeStudioPlayers()
{
    for (auto& player : StudioPlayers) {
        if (player && player->IsOutputOpen()) {
            player->StopAllAndFlush();
            player->CloseOutput();
        }
        player.reset();
    }
}

namespace {

void OpenPlayer(TZMPlayer& player, const std::string& name, int rate)
{
    if (player.IsOutputOpen() || name.empty())
        return;
    player.RefreshDevices();
    if (!player.SelectDevice(name))
        return;
    player.SetSampleRate(rate);
    const int code = player.OpenOutput();
    if (code == 0)
        return;
    MessageDialogRequest request;
    request.type = mtError;
    request.text = "Error start soundcard " + name + " with bitrate " + std::to_string(rate) + ".\r" +
                   "Error code: " + std::to_string(code);
    Dialogs().MessageDialog(request);
}

} // namespace

void OpenOutputDevices()
{
    if (!StudioPlayers[AirPlayer])
        return;
    if (StudioSettings.Use_Listen && StudioPlayers[ListenPlayer])
        OpenPlayer(*StudioPlayers[ListenPlayer], StudioSettings.Listen_Device, StudioSettings.L_Bitrate);
    OpenPlayer(*StudioPlayers[AirPlayer], StudioSettings.Air_Device, StudioSettings.A_Bitrate);
}

bool SoundCardsOk()
{
    if (!StudioPlayers[AirPlayer] || !StudioPlayers[AirPlayer]->IsOutputOpen())
        return false;
    return !StudioSettings.Use_Listen || (StudioPlayers[ListenPlayer] && StudioPlayers[ListenPlayer]->IsOutputOpen());
}

TPlayerPump::TPlayerPump(int playerIndex, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), index_(playerIndex)
{
    timer_->setInterval(Interval);
    connect(timer_, &QTimer::timeout, this, &TPlayerPump::Tick);
}

void TPlayerPump::Start() { timer_->start(); }
void TPlayerPump::Stop() { timer_->stop(); }

void TPlayerPump::Tick()
{
    TZMPlayer* player = StudioPlayers[static_cast<size_t>(index_)].get();
    if (busy_ || !player || !player->IsOutputOpen())
        return;
    busy_ = true;
    player->TimerTick();
    busy_ = false;
}
