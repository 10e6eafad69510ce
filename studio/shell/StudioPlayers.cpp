/*
 * Holds the studio's two players, the air one and the listen one, and keeps the air player's
 * plug-in chain in step with StudioSettings.PluginList. Players are created first, then their
 * devices are opened, and only then can LoadAirPlugins fill the chain, since it needs an open
 * output. Plug-ins added later load on their own while a timer polls a queue, and each joins both
 * the chain and the list when its turn comes. List rows and chain positions may differ, so the
 * row-based functions translate through AirPluginIndex. TPlayerPump drives one player's periodic
 * work.
 */
#include "studio/shell/StudioPlayers.h"

#include <QCoreApplication>
#include <QTimer>

#include <vector>

#include "platform/audio/LadspaPlugin.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/audio/Filters.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

std::array<std::unique_ptr<TZMPlayer>, 2> StudioPlayers;

// May be called again: players that exist are kept and only take the current settings.
void CreateStudioPlayers()
{
    for (int i = 0; i < 2; ++i) {
        auto& player = StudioPlayers[static_cast<size_t>(i)];
        if (!player)
            player = std::make_unique<TZMPlayer>(false);
        // Buffer counts in half seconds: a setting of 2 gives 1000 ms.
        player->SetBufferMs(StudioSettings.Buffer * 500);
        player->Prescan = !StudioSettings.QuickOpen;
        // Must be set before ApplyPlayerSettings runs, which tells the air player from the other
        // by this index.
        player->Index = i;
    }
    ApplyPlayerSettings();
}

void ApplyPlayerSettings()
{
    for (auto& player : StudioPlayers) {
        if (!player)
            continue;
        // The amplifier setting is for the air player alone; the other one is put back to 0 dB.
        player->Output().SetGainDb(player->Index == AirPlayer ? StudioSettings.A_Amlifier : 0);
        player->AutoMixLevel = StudioSettings.AutoMix_Level;
    }
}

// An open player is stopped, loses its plug-ins and has its output closed before it is destroyed.
// The slots stay null afterwards, so code that runs later has to check them, as the pump and
// AirChain do.
void FreeStudioPlayers()
{
    for (auto& player : StudioPlayers) {
        if (player && player->IsOutputOpen()) {
            player->StopAllAndFlush();
            player->FreePlugins();
            player->CloseOutput();
        }
        player.reset();
    }
}

namespace {

// An output that is already open, an empty name and a device that cannot be selected all return
// without a message; only a failed opening shows a dialog. The caller learns the outcome through
// SoundCardsOk.
void OpenPlayer(TZMPlayer& player, const std::string& name, int rate)
{
    if (player.IsOutputOpen() || name.empty())
        return;
    player.RefreshDevices();
    if (!player.SelectDevice(name))
        return;
    // The device and the rate are both set before OpenOutput, which is the call that uses them.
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
    // Without an air player nothing is opened, not even the listen device.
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
    // The listen player counts only while Use_Listen is on; with it off, an open air output is
    // enough.
    return !StudioSettings.Use_Listen || (StudioPlayers[ListenPlayer] && StudioPlayers[ListenPlayer]->IsOutputOpen());
}

namespace {

std::string PluginFolder()
{
    return ResolveStoredPath(ExcludeBackslash(StudioSettings.Plugins)).string();
}

// Gives null when there is no air player or it has no chain. It does not check that the output is
// open, so LoadAirPlugins asks for that separately.
TZMPlayer* AirChain()
{
    TZMPlayer* player = StudioPlayers[AirPlayer].get();
    return player && player->Plugins() ? player : nullptr;
}

} // namespace

namespace {

// The system loader's reason in Russian where it is one of the usual ones, else as it says it.
std::string LoaderReasonText(const std::string& reason)
{
    // Compared as whole strings, so a reason worded even slightly differently is passed on
    // untranslated.
    if (reason == "file too short")
        return "файл слишком короткий";
    if (reason == "invalid ELF header")
        return "у файла нет заголовка библиотеки";
    return reason;
}

}  // namespace

// Builds the reason from parts: MonitorName marks a name and CausePart a cause, both of which a
// monitor entry may shorten, while Whole() gives the full text. Reason::None gives an empty text,
// which PollPendingAirPlugins passes on as an empty failure.
TMonitorText PluginRefusalWords(const LadspaRefusal& refusal)
{
    using Reason = LadspaRefusal::Reason;
    // Puts the folder from Detail into the shared sentence, so each case supplies only its ending:
    // "не читается" gives "папка «…» над папкой плагинов не читается".
    const auto above = [&refusal](const std::string& what) {
        return TMonitorText("папка «") + MonitorName(refusal.Detail) +
               CausePart("» над папкой плагинов " + what);
    };
    switch (refusal.What) {
        case Reason::None:
            return {};
        case Reason::NoFolder:
            return CausePart("папки плагинов нет");
        case Reason::FolderUnresolved:
            return CausePart("путь к папке плагинов не читается до конца");
        case Reason::FolderOfOther:
            return CausePart("папка плагинов принадлежит другому пользователю");
        case Reason::FolderOpen:
            return CausePart("в папку плагинов могут писать другие пользователи");
        case Reason::AboveUnreadable:
            return above("не читается");
        case Reason::AboveOfOther:
            return above("принадлежит другому пользователю");
        case Reason::AboveOpen:
            return above("открыта для записи другим пользователям");
        case Reason::NotAFileName:
            return CausePart("это не имя файла");
        case Reason::NoFile:
            return CausePart("такого файла нет в папке плагинов");
        case Reason::Link:
            return TMonitorText("файл — ссылка (на «") + MonitorName(refusal.Detail) +
                   CausePart("»), а подключаются только файлы самой папки плагинов");
        case Reason::NotAPlainFile:
            return CausePart("это не обычный файл");
        case Reason::FileOfOther:
            return CausePart("файл принадлежит другому пользователю");
        case Reason::FileOpen:
            return CausePart("в файл могут писать другие пользователи");
        case Reason::NoCheckProgram:
            return CausePart("рядом со студией нет программы проверки плагинов zm-ladspa-check");
        case Reason::CheckNotStarted:
            return CausePart("проверка плагина не запустилась");
        case Reason::CheckHung:
            return CausePart("плагин не закончил пробный прогон в отведённое время");
        // What Detail means depends on the reason: a signal number here, an exit code for
        // CheckNoReport, the link's target for Link and the loader's words for NotALibrary.
        case Reason::CheckCrashed:
            return CausePart("плагин аварийно завершился в пробном прогоне (сигнал " +
                             refusal.Detail + ")");
        case Reason::CheckNoReport:
            return CausePart("плагин оборвал пробный прогон (код выхода " + refusal.Detail + ")");
        case Reason::CheckUnclean:
            return CausePart("проверка плагина завершилась с ошибкой");
        case Reason::CheckLost:
            return CausePart("проверка плагина потеряна");
        case Reason::NotALibrary:
            return CausePart("это не библиотека плагина: " + LoaderReasonText(refusal.Detail));
        case Reason::NoPlugin:
            return CausePart("в библиотеке нет плагина LADSPA");
        case Reason::NoPorts:
            return CausePart("у плагина нет звуковых входов и выходов моно или стерео");
        case Reason::NotStarted:
            return CausePart("плагин не запустился");
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new reason is left out.
    return {};
}

void LoadAirPlugins()
{
    TZMPlayer* player = AirChain();
    // A chain that already holds plug-ins is left alone, so a second call cannot load the list
    // twice.
    if (!player || !player->IsOutputOpen() || player->Plugins()->Count() > 0)
        return;
    auto& list = StudioSettings.PluginList;
    for (auto name = list.begin(); name != list.end();) {
        if (player->LoadPlugin(*name, PluginFolder()) >= 0) {
            ++name;
            continue;
        }
        // The name is read before erase below invalidates the iterator. Taking a refused plug-in
        // off the list keeps the remaining rows matched to the chain.
        MonitorFailure("DSP-плагин", "«" + MonitorName(*name) + "» не подключён: " +
                                         PluginRefusalWords(player->Plugins()->LastError()) +
                                         "; он убран из цепочки эфира, студия работает без него");
        // erase returns the next entry, which is why the loop header does not advance the iterator
        // itself.
        name = list.erase(name);
    }
}

namespace {

// One requested plug-in: its name, the load in progress, which it owns, and the callback that gets
// the outcome.
struct TPendingAirPlugin {
    std::string Name;
    std::unique_ptr<LadspaPluginLoad> Load;
    std::function<void(const std::string&)> Done;
};

std::vector<TPendingAirPlugin> PendingAirPlugins;
// True while a single-shot poll is outstanding, so that several requests share one timer.
bool PendingPollArmed = false;
constexpr char NoAirPlayerText[] = "эфирный плеер не открыт";

void PollPendingAirPlugins()
{
    // The shot that led here is spent, so the mark is cleared before deciding whether another is
    // needed.
    PendingPollArmed = false;
    // Handed over in the order they were asked for, so that the list keeps the chain's order.
    std::vector<TPendingAirPlugin> finished;
    // Stops at the first load still running. If A is running and B, asked for later, is finished,
    // B waits for A.
    while (!PendingAirPlugins.empty() && PendingAirPlugins.front().Load->Finished()) {
        finished.push_back(std::move(PendingAirPlugins.front()));
        PendingAirPlugins.erase(PendingAirPlugins.begin());
    }
    if (!PendingAirPlugins.empty()) {
        PendingPollArmed = true;
        QTimer::singleShot(TPlayerPump::Interval, QCoreApplication::instance(),
                           PollPendingAirPlugins);
    }
    // Callbacks run after the finished loads have left the queue and the timer is armed again. A
    // callback may therefore call AddAirPlugin, which appends to the queue, without disturbing
    // this loop or starting a second timer.
    for (TPendingAirPlugin& pending : finished) {
        LadspaRefusal refusal;
        std::unique_ptr<LadspaPlugin> plugin = pending.Load->Take(refusal);
        // Looked up for each plug-in, because the player may have been freed while the load was
        // running or by an earlier callback.
        TZMPlayer* player = AirChain();
        std::string failure = PluginRefusalWords(refusal).Whole();
        if (plugin && !player)
            failure = NoAirPlayerText;
        // The name joins the list only after the chain has taken the plug-in, so a rejected one
        // leaves no row behind.
        if (plugin && player && player->AddPlugin(pending.Name, std::move(plugin)) >= 0)
            StudioSettings.PluginList.push_back(pending.Name);
        pending.Done(failure);
    }
}

}  // namespace

// The callback runs inside this call when there is no air chain, otherwise later from the poll.
// Callers must be ready for both.
void AddAirPlugin(const std::string& name, std::function<void(const std::string& failure)> done)
{
    TZMPlayer* player = AirChain();
    if (!player) {
        done(NoAirPlayerText);
        return;
    }
    // The plug-in is loaded for the sample rate the chain has at the moment of the request.
    PendingAirPlugins.push_back(
        {name,
         std::make_unique<LadspaPluginLoad>(PluginFolder(), name, player->Plugins()->SampleRate()),
         std::move(done)});
    if (!PendingPollArmed) {
        PendingPollArmed = true;
        QTimer::singleShot(TPlayerPump::Interval, QCoreApplication::instance(),
                           PollPendingAirPlugins);
    }
}

// Returns the chain position of a list row, or -1 when the row is out of range or its plug-in is
// not loaded. Names are compared upper-cased and cut to 192 characters, so entries that differ
// only in case count as the same name.
int AirPluginIndex(int row)
{
    const auto& list = StudioSettings.PluginList;
    TZMPlayer* player = AirChain();
    if (!player || row < 0 || row >= static_cast<int>(list.size()))
        return -1;
    // The n-th entry of a name in the list is the n-th plug-in of that name in the chain
    // (a list whose plug-ins were not loaded at start has fewer of them in the chain).
    const std::string name = CharLeft(AnsiUpperCase(list[static_cast<size_t>(row)]), 192);
    // Counts the same name in earlier rows. With list A, B, A and row 2 it is 1; in a chain A, B,
    // A the search then passes index 0 and returns 2, while a chain holding one A gives -1.
    int before = 0;
    for (int i = 0; i < row; ++i)
        if (CharLeft(AnsiUpperCase(list[static_cast<size_t>(i)]), 192) == name)
            ++before;
    const TFilters& chain = *player->Plugins();
    for (int index = 0; index < chain.Count(); ++index)
        if (chain.Name(index) == name && before-- == 0)
            return index;
    return -1;
}

// An invalid row gives an empty text. A row without a loaded plug-in gets the name and folder
// only; the player is used below only once an index is found, which proves it exists.
std::string AirPluginProperties(int row)
{
    const auto& list = StudioSettings.PluginList;
    if (row < 0 || row >= static_cast<int>(list.size()))
        return {};
    const int index = AirPluginIndex(row);
    std::string text = "Плагин: " + list[static_cast<size_t>(row)] + "\rПапка: " + PluginFolder() + "\r";
    if (index < 0)
        return text + "Не загружен в эфирный плеер.";
    // LADSPA plug-ins have no settings window of their own (configuring one does nothing): the
    // player keeps the defaults each plug-in declares for its controls, and the text says so.
    return text + "Название: " + StudioPlayers[AirPlayer]->Plugins()->Description(index) +
           "\rМесто в цепочке эфирного плеера: " + std::to_string(index + 1) +
           "\rСвоего окна настроек у плагина нет: его регуляторы стоят так, как задал сам плагин.";
}

void RemoveAirPlugin(int row)
{
    auto& list = StudioSettings.PluginList;
    if (row < 0 || row >= static_cast<int>(list.size()))
        return;
    // The index has to be found while the row is still in the list, since AirPluginIndex counts
    // the rows before it. An entry that was never loaded is simply erased.
    if (const int index = AirPluginIndex(row); index >= 0)
        StudioPlayers[AirPlayer]->UnloadPlugin(index);
    list.erase(list.begin() + row);
}

void MoveAirPlugin(int row, int step)
{
    auto& list = StudioSettings.PluginList;
    const int other = row + step;
    if (row < 0 || other < 0 || row >= static_cast<int>(list.size()) || other >= static_cast<int>(list.size()))
        return;
    // Both positions are taken before the swap; afterwards the same rows would name each other's
    // plug-ins. The chain is touched only if both are loaded, but the list changes either way.
    const int from = AirPluginIndex(row);
    const int to = AirPluginIndex(other);
    std::swap(list[static_cast<size_t>(row)], list[static_cast<size_t>(other)]);
    if (from >= 0 && to >= 0)
        StudioPlayers[AirPlayer]->MovePlugin(from, to);
}

// Keeps the player's index rather than a pointer, so the pump can be built before its player and
// outlive it.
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
    // The busy mark stops a nested call: if TimerTick runs an event loop, such as a dialog's, the
    // timer can fire again before the first call has returned.
    if (busy_ || !player || !player->IsOutputOpen())
        return;
    busy_ = true;
    player->TimerTick();
    busy_ = false;
}
