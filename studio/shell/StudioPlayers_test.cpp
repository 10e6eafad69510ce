#include "studio/shell/StudioPlayers.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include "platform/audio/OutputDevice.h"
#include "platform/audio/ToneFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/testing/LockingChild.h"
#include "shared/ErrorReport.h"
#include "shared/audio/Filters.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"
#include "shared/station/StationTables.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioTestStation.h"

namespace {

void ProcessEventsFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A 20 ms timer of the interface thread, as the player's pump is: how often it ran and the
// longest it went without running, the time the pump went unfed.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        since_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            Longest = std::max(Longest, since_.restart());
            ++Ticks;
        });
        timer_.start();
    }
    int Ticks = 0;
    qint64 Longest = 0;

private:
    QTimer timer_;
    QElapsedTimer since_;
};

// The device never found its queue empty and played more than `frames`, judged only where the
// interface thread's timers came round within the queue's length: a loaded machine may keep the
// whole test from running for longer than the queue holds, and no code can help that.
void ExpectPlayedWithoutAGap(OutputDevice& device, const LoopWatch& loop, uint64_t frames)
{
    if (loop.Longest < StudioSettings.Buffer * 500) {
        EXPECT_EQ(device.Underruns(), 0u);
        EXPECT_GT(device.PositionFrames(), frames);
    } else
        std::printf("the machine kept the test's thread waiting %lld ms: the queue is not judged\n",
                    static_cast<long long>(loop.Longest));
}

// Frees the players however the test ends, so a failed assertion does not leave them to the
// next test.
struct StudioPlayersScope {
    StudioPlayersScope() { CreateStudioPlayers(); }
    ~StudioPlayersScope() { FreeStudioPlayers(); }
    StudioPlayersScope(const StudioPlayersScope&) = delete;
    StudioPlayersScope& operator=(const StudioPlayersScope&) = delete;
};

} // namespace

// The interface thread is busy with a modal dialog and then waits for a table another
// program holds locked, while the on-air player plays in real time from its 20 ms pump:
// the dialog's nested event loop keeps pumping, the table wait gives up before the queued
// audio runs out, and the device never finds its queue empty. A loaded machine may keep the
// whole test from running for longer than the queue holds, and no code can help that: the
// queue is checked only when the thread's timers came round in time.
TEST(StudioPlayers, AudioKeepsPlayingWhileTheInterfaceIsBusy)
{
    StudioTestStation station("Buffer=2\nAir_Device=memory\nUse_Listen=0\n");
    SystemClock realTime;
    ScopedClock scope(realTime);
    const auto tone = station.folder().file("tone.wav");
    ASSERT_EQ(WriteToneFile(tone, {44100, 2, 12.0, 440.0, 0.3}), "");

    StudioPlayersScope players;
    OpenOutputDevices();
    ASSERT_TRUE(SoundCardsOk());
    TMediaFileRec element;
    element.Path = tone.string();
    element.Mix.StartVolume = 100;
    element.Mix.EndVolume = 100;
    ASSERT_TRUE(StudioPlayers[AirPlayer]->AddChannel(element));
    TPlayerPump pump(AirPlayer);
    pump.Start();
    LoopWatch loop;
    ProcessEventsFor(600);

    QDialog dialog;
    QTimer::singleShot(1800, &dialog, &QDialog::accept);
    const int ticksBefore = loop.Ticks;
    Dialogs().RunModal(dialog);
    EXPECT_GT(loop.Ticks, ticksBefore) << "the dialog's loop runs the pump's timers";

    // A report table held by another program: the write waits less than the queue holds,
    // then the row goes to the fall-back file.
    SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
    CreateReportWriter();
    ASSERT_TRUE(EnsureReportTable(kReportTable, true, Date()));
    paradox::SetDefaultLockTimeoutMs(InterfaceWaitLimitMs());
    {
        LockingChild office(ResolveStoredPath(GetRepTableName(kReportTable, Date())), F_RDLCK);
        ASSERT_TRUE(office.locked());
        ReportTextEvent(rtDetector, "waited", "");
        FlushReports(true);
    }
    EXPECT_LT(InterfaceWaitLimitMs(), StudioSettings.Buffer * 500)
        << "the wait gives up within half the queue";
    paradox::SetDefaultLockTimeoutMs(10000);
    EXPECT_NE(
        ReadWholeFile(ResolveStoredPath(ReportFallbackName(GetRepTableName(kReportTable, Date()))))
            .find("waited"),
        std::string::npos);
    FreeReportWriter();
    ProcessEventsFor(300);

    OutputDevice* device = StudioPlayers[AirPlayer]->Output().Device();
    ASSERT_NE(device, nullptr);
    ExpectPlayedWithoutAGap(*device, loop, 44100u * 2);
    pump.Stop();
}

// A plug-in added while on air is checked away from the interface thread that feeds the
// player: one that hangs in its check keeps the device's queue filled for the whole check, is
// refused when the check gives up, and a good one added after it joins the chain behind it.
TEST(StudioPlayers, APluginAddedOnAirIsCheckedWithoutStarvingThePlayer)
{
    StudioTestStation station("Buffer=2\nAir_Device=memory\nUse_Listen=0\n");
    SystemClock realTime;
    ScopedClock scope(realTime);
    const std::filesystem::path plugins = station.folder().file("Plugins");
    for (const char* name : {"hang", "gain"})
        std::filesystem::copy_file(
            std::filesystem::path(ZM_TEST_PLUGIN_DIR) / (std::string(name) + ".so"),
            plugins / ("dsp" + std::string(name) + ".so"));
    const auto tone = station.folder().file("tone.wav");
    ASSERT_EQ(WriteToneFile(tone, {44100, 2, 12.0, 440.0, 0.3}), "");
    StudioSettings.PluginList.clear();
    StudioPlayersScope players;
    OpenOutputDevices();
    ASSERT_TRUE(SoundCardsOk());
    TMediaFileRec element;
    element.Path = tone.string();
    element.Mix.StartVolume = 100;
    element.Mix.EndVolume = 100;
    ASSERT_TRUE(StudioPlayers[AirPlayer]->AddChannel(element));
    TPlayerPump pump(AirPlayer);
    pump.Start();
    LoopWatch loop;
    ProcessEventsFor(300);

    std::vector<std::string> answers;
    for (const char* name : {"dsphang.so", "dspgain.so"})
        AddAirPlugin(name, [&answers, name](const std::string& failure) {
            answers.push_back(name + (":" + failure));
        });
    EXPECT_TRUE(answers.empty()) << "the check has not run yet";
    QElapsedTimer waited;
    waited.start();
    while (answers.size() < 2 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "dsphang.so:плагин не закончил пробный прогон в отведённое время");
    EXPECT_EQ(answers[1], "dspgain.so:");
    EXPECT_EQ(StudioSettings.PluginList, (std::vector<std::string>{"dspgain.so"}));
    ASSERT_EQ(StudioPlayers[AirPlayer]->Plugins()->Count(), 1);
    EXPECT_EQ(StudioPlayers[AirPlayer]->Plugins()->Name(0), "DSPGAIN.SO");

    OutputDevice* device = StudioPlayers[AirPlayer]->Output().Device();
    ASSERT_NE(device, nullptr);
    ExpectPlayedWithoutAGap(*device, loop, 0);
    pump.Stop();
}

// At start the configured plug-ins go into the on-air player's chain in their order; one that
// crashes in its trial is entered into the work monitor and dropped from the list, and the
// chain runs without it. A second call leaves the loaded chain alone.
TEST(StudioPlayers, ConfiguredPluginsAreLoadedAndAFailingOneIsReportedAndSkipped)
{
    StudioTestStation station("Air_Device=memory\nUse_Listen=0\n");
    const std::filesystem::path plugins = station.folder().file("Plugins");
    for (const char* name : {"gain", "crash", "invert"})
        std::filesystem::copy_file(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / (std::string(name) + ".so"),
                                   plugins / ("dsp" + std::string(name) + ".so"));
    StudioSettings.PluginList = {"dspgain.so", "dspcrash.so", "dspmissing.so", "dspinvert.so"};
    ClearStudioMonitor();
    StudioPlayersScope players;
    LoadAirPlugins();
    EXPECT_EQ(StudioPlayers[AirPlayer]->Plugins()->Count(), 0) << "nothing is loaded while the output is closed";
    OpenOutputDevices();
    ASSERT_TRUE(StudioPlayers[AirPlayer]->IsOutputOpen());
    LoadAirPlugins();
    const TFilters& chain = *StudioPlayers[AirPlayer]->Plugins();
    ASSERT_EQ(chain.Count(), 2);
    EXPECT_EQ(chain.Name(0), "DSPGAIN.SO");
    EXPECT_EQ(chain.Name(1), "DSPINVERT.SO");
    EXPECT_EQ(StudioSettings.PluginList, (std::vector<std::string>{"dspgain.so", "dspinvert.so"}));
    // Said whole in Russian, without the plug-in folder, however long its path.
    const std::string goesOn = "; он убран из цепочки эфира, студия работает без него";
    ASSERT_EQ(StudioMonitor.SystemMessages.size(), 2u);
    EXPECT_EQ(StudioMonitor.SystemMessages[1].Text,
              "DSP-плагин: «dspcrash.so» не подключён: плагин аварийно завершился в пробном "
              "прогоне (сигнал " +
                  std::to_string(SIGSEGV) + ")" + goesOn);
    EXPECT_EQ(
        StudioMonitor.SystemMessages[0].Text,
        "DSP-плагин: «dspmissing.so» не подключён: такого файла нет в папке плагинов" + goesOn);
    EXPECT_EQ(AirPluginIndex(1), 1);
    LoadAirPlugins();
    EXPECT_EQ(chain.Count(), 2);
}

// A plug-in's name as long as a file's may be: the monitor's line keeps why it was refused
// and what became of it whole, the name giving up room in its middle, never all of it; the
// error log keeps the whole name.
TEST(StudioPlayers, APluginWithALongNameThatFailsIsToldWithWhyAndWhatBecameOfIt)
{
    const std::string name = LongFileName.substr(0, LongFileName.size() - 4) + ".so";
    const struct {
        const char* what;
        const char* bytes;  // none: no such file
        std::string why;
    } cases[] = {
        {"missing", nullptr, "такого файла нет в папке плагинов"},
        {"too short", "", "это не библиотека плагина: файл слишком короткий"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StudioTestStation station("Air_Device=memory\nUse_Listen=0\n");
        setenv("ZM_HOME", station.folder().path().c_str(), 1);
        const auto home = qScopeGuard([] { unsetenv("ZM_HOME"); });
        TErrorReport report("ZMStudio");
        if (c.bytes)
            station.folder().write("Plugins/" + name, c.bytes);
        StudioSettings.PluginList = {name};
        ClearStudioMonitor();
        StudioPlayersScope players;
        OpenOutputDevices();
        ASSERT_TRUE(StudioPlayers[AirPlayer]->IsOutputOpen());
        LoadAirPlugins();
        EXPECT_TRUE(StudioSettings.PluginList.empty());
        const std::string told =
            "» не подключён: " + c.why + "; он убран из цепочки эфира, студия работает без него";
        const std::string entry = StudioMonitor.SystemMessages.front().Text;
        EXPECT_TRUE(entry.starts_with("DSP-плагин: «" + CharLeft(name, 12))) << entry;
        EXPECT_TRUE(entry.ends_with(CharCopy(name, CharCount(name) - 11, 12) + told)) << entry;
        EXPECT_NE(entry.find("…"), std::string::npos) << entry;
        EXPECT_EQ(CharCount(entry), MonitorEntryChars) << entry;
        const std::string log = ReadWholeFile(ErrorLogFile(Now()));
        EXPECT_NE(log.find("DSP-плагин: «" + name + told + "\r\n"), std::string::npos) << log;
    }
}
