#include "studio/shell/ZMStudio_Main.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/ToneFiles.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/Query.h"
#include "platform/ipc/IpcTestPeer.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"
#include "shared/station/RestoreJournal.h"
#include "shared/station/RestoreTestSupport.h"
#include "shared/station/StationTables.h"
#include "studio/shell/F_Timers.h"
#include "studio/shell/HotKeyActions.h"
#include "studio/shell/HotKeys.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTestStation.h"
#include "studio/shell/WinMSG.h"

namespace {

// A station in ZM_HOME with its language file; devices are the memory device.
class StudioHome {
public:
    StudioHome()
    {
        for (const char* sub : {"Bases", "Report"})
            std::filesystem::create_directories(folder.file(sub));
    }
    TempFolder folder;

private:
    StudioProgramHome program{folder, "",
                              "Bases=" + folder.path().string() +
                                  "/Bases\nReport=" + folder.path().string() + "/Report\n"};
};

// Runs the event loop until the condition holds or 20 s pass.
bool RunUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

int CountRows(const std::string& table, int type)
{
    TQuery query;
    query.SQL.Add("SELECT COUNT(*) AS N FROM \"" + table + "\" WHERE FType = :T");
    query.ParamByName("T").SetAsInteger(type);
    query.Open();
    return query.FieldByName("N").AsInteger();
}

} // namespace

TEST(ZMStudioMain, StartsIntoTheMainLoopAndShutsDownWhenTheExitIsConfirmed)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);  // the missing tables are created
    TZMStudio_Main window({});
    window.ScreenSize = [] { return QSize(1280, 1024); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return window.CurrentStage() == &TZMStudio_Main::MainTimer_Tick || ended; }));
    ASSERT_FALSE(ended);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.F_Timers1->LabTime->text().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(home.folder.file("Bases/BaseSong.db")));
    EXPECT_FALSE(std::filesystem::exists(home.folder.file("Bases/EditList.db"))) << "the office's day table";
    const std::string report = GetRepTableName(kReportTable, Date());
    ASSERT_TRUE(RunUntil([&] { return ReportQueue().empty(); }));
    EXPECT_EQ(CountRows(report, 0), 1);

    // No (or the 30 s running out) keeps the studio running unchanged; after Yes a changed
    // presenter text is offered for saving.
    int textsOffered = 0;
    window.SaveChangedTexts = [&textsOffered] { ++textsOffered; };
    dialogs.Answer(mrNo);
    window.RequestClose();
    EXPECT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Tick);
    EXPECT_EQ(textsOffered, 0);
    dialogs.Answer(mrYes);
    window.RequestClose();
    EXPECT_EQ(textsOffered, 1);
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    EXPECT_EQ(CountRows(report, 1), 1) << "the exit row";
}

TEST(ZMStudioMain, ASmallScreenEndsTheStart)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TZMStudio_Main window({});
    window.ScreenSize = [] { return QSize(999, 800); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
    EXPECT_FALSE(window.isVisible());
    Lang.reset();
}

TEST(ZMStudioMain, LanguageBuildIsTheLargestListedAndAtLeast134)
{
    EXPECT_EQ(LanguageFileBuild("120, 140"), 140);
    EXPECT_EQ(LanguageFileBuild(""), 134);
    EXPECT_EQ(LanguageFileBuild("141"), 141);
    EXPECT_EQ(LanguageFileBuild("x,100"), 134);
}

namespace {

// A panel that writes down each hook it is asked for.
class RecordingPanel : public TStudioPanel {
public:
    RecordingPanel(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Init() override { log_.push_back("Init " + name_); }
    void Run() override { log_.push_back("Run " + name_); }
    void Stop() override { log_.push_back("Stop " + name_); }
    void Bye() override { log_.push_back("Bye " + name_); }
    void ApplyIndicators() override { log_.push_back("ApplyIndicators " + name_); }
    bool Tick() override
    {
        ++ticks;
        return name_ == "Broad";
    }
    int ticks = 0;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& step)
{
    std::vector<std::string> names;
    for (const std::string& entry : log)
        if (entry.rfind(step + " ", 0) == 0)
            names.push_back(entry.substr(step.size() + 1));
    return names;
}

} // namespace

TEST(ZMStudioMain, PanelsAreBroughtUpAndDownInTheirOrder)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    std::vector<std::string> log;
    const std::vector<std::pair<TStudioPanelId, const char*>> ids = {
        {TStudioPanelId::Broad, "Broad"},     {TStudioPanelId::Playlist, "Playlist"},
        {TStudioPanelId::Aphir, "Aphir"},     {TStudioPanelId::Retrans, "Retrans"},
        {TStudioPanelId::PListen, "PListen"}, {TStudioPanelId::Synhro, "Synhro"},
        {TStudioPanelId::All, "All"}};
    std::vector<std::unique_ptr<RecordingPanel>> panels;
    TZMStudio_Main window({});
    for (const auto& [id, name] : ids) {
        panels.push_back(std::make_unique<RecordingPanel>(name, log));
        window.Panels.Set(id, panels.back().get());
    }
    window.ScreenSize = [] { return QSize(1280, 1024); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return panels[1]->ticks >= 2 || ended; }));
    ASSERT_FALSE(ended);
    EXPECT_EQ(Only(log, "Init"),
              (std::vector<std::string>{"All", "Retrans", "Aphir", "PListen", "Broad", "Playlist", "Synhro"}));
    EXPECT_EQ(Only(log, "Run"),
              (std::vector<std::string>{"PListen", "Broad", "Playlist", "Aphir", "All", "Retrans"}));
    EXPECT_GE(panels[4]->ticks, 2) << "the pre-listen panel ticks with the main loop";
    EXPECT_EQ(panels[2]->ticks, 0) << "the on-air panel keeps its own timer";
    // Closing the settings dialog hands the meter settings to every panel with a meter.
    log.clear();
    ASSERT_TRUE(window.F_Timers1->OnSettingsClosed);
    window.F_Timers1->OnSettingsClosed();
    EXPECT_EQ(Only(log, "ApplyIndicators"),
              (std::vector<std::string>{"Aphir", "Retrans", "PListen", "Synhro"}));
    dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    EXPECT_EQ(Only(log, "Stop"),
              (std::vector<std::string>{"PListen", "Broad", "Playlist", "Aphir", "All", "Retrans"}));
    EXPECT_EQ(Only(log, "Bye"),
              (std::vector<std::string>{"Aphir", "Playlist", "Retrans", "PListen", "Broad", "All"}));
}

TEST(ZMStudioMain, PeerMonitorLines)
{
    TPeerRecord peer{1, 0, 4097, 3, OutputModuleKey, "TZM_REMOTE"};
    EXPECT_EQ(PeerMonitorLine("Подключен", peer), "Подключен. Вывод > REMOTE: pID:3 wID=4097");
    peer.Key = 1;
    EXPECT_EQ(PeerMonitorLine("Завершение", peer), "Завершение. Источник 2 > REMOTE: pID:3 wID=4097");
    peer.Key = MicrophoneKey;
    peer.ClassName = "TZM";
    EXPECT_EQ(PeerMonitorLine("Подключен", peer), "Подключен. Микфн > : pID:3 wID=4097");
}

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values, const std::string& tail = {})
{
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<uint8_t>(value));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

} // namespace

TEST(ZMStudioMain, RelayInformationIsDecodedFromItsByteLayouts)
{
    // Title: kind, a byte the studio passes over, the length, the text up to its first zero.
    const std::string cp1251Text = "\xCF\xE5\xF1\xED\xFF";  // "Песня"
    const auto title = Decode_Title(Bytes({3, 9, 0x10, 0x27, 0, 0}, cp1251Text + std::string(1, '\0') + "tail"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Kind, 3);
    EXPECT_EQ(title->LengthMs, 10000u);
    EXPECT_EQ(title->Text, "Песня");
    EXPECT_FALSE(Decode_Title(Bytes({3, 9, 0x10, 0x27, 0, 0})));
    EXPECT_FALSE(Decode_Title(Bytes({3, 9, 0x10, 0x27, 0, 0, 0, 'A'}))) << "no text before the zero";
    EXPECT_FALSE(Decode_Title(Bytes({3, 9, 0x10, 0x27, 0})));

    const std::vector<uint8_t> drcp = Bytes({1, 16, 0xD4, 0x30, 0, 0, 0xE8, 0x03, 0xD0, 0x07,
                                             0x88, 0x13, 0, 0, 0x01, 0, 0, 0});
    const auto record = Get_DRCP_Data(drcp);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->BlockKind, 16);
    EXPECT_EQ(record->Size, 12500u);
    EXPECT_EQ(record->Begin, 1000);
    EXPECT_EQ(record->End, 2000);
    EXPECT_EQ(record->Over, 5000u);
    EXPECT_EQ(record->Extr, 1u);
    EXPECT_FALSE(Get_DRCP_Data(std::vector<uint8_t>(drcp.begin(), drcp.end() - 1))) << "17 bytes";
    EXPECT_EQ(DrcpBlock(*record), drcp) << "the record the studio sends has the same layout";

    const auto block = Get_NewBlockData(Bytes({2, 0x60, 0xEA, 0, 0}, "Name\rBlock"));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Kind, 2);
    EXPECT_EQ(block->LengthMs, 60000u);
    EXPECT_EQ(block->Text, "Name\rBlock");
    EXPECT_FALSE(Get_NewBlockData(Bytes({2, 0x60, 0xEA, 0})));
}

// Only the active relay source's information counts; a DRCP record is reported, and when the
// detector waits for a block and the on-air side took the record, the detector gets the
// head-station trigger (unless only recognised samples may cut in).
TEST(ZMStudioMain, RelayInformationGoesOnFromTheActiveSourceOnly)
{
    StudioTestStation station;
    // The rows it queues are written at its end: into this station's tables.
    SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
    CreateReportWriter();
    TZMStudio_Main window({});
    window.MainTimer->stop();
    std::vector<std::string> log;
    int active = -1;
    bool awaits = false;
    RelayLink.ActiveSource = [&] { return active; };
    RelayLink.New_TitleData = [&](int kind, uint32_t ms, const std::string& text) {
        log.push_back("title " + std::to_string(kind) + " " + std::to_string(ms) + " " + text);
    };
    RelayLink.New_BlockData = [&](int kind, uint32_t ms, const std::string& text) {
        log.push_back("block " + std::to_string(kind) + " " + std::to_string(ms) + " " + text);
    };
    RelayLink.DetectorAwaitsBlock = [&] { return awaits; };
    RelayLink.Detector_RealRecognize = [&](int trigger, const std::string&) {
        log.push_back("trigger " + std::to_string(trigger));
    };
    window.OnDrcpRecord = [&](const TDrcpRecord& record) {
        log.push_back("drcp " + std::to_string(record.Size));
        return true;
    };
    window.OnDrcpClock = [&] { log.push_back("clock"); };
    const std::vector<uint8_t> title = Bytes({1, 0, 0xE8, 3, 0, 0}, "T");
    TDrcpRecord record;
    record.Size = 30000;
    const std::vector<uint8_t> drcp = DrcpBlock(record);

    window.ReceiveInfoData(1, 0, title);
    EXPECT_TRUE(log.empty()) << "no source is active";
    active = 1;
    window.ReceiveInfoData(0, 0, title);
    EXPECT_TRUE(log.empty()) << "another source than the active one";
    window.ReceiveInfoData(1, 0, title);
    window.ReceiveInfoData(1, 2, Bytes({2, 0xE8, 3, 0, 0}, "B"));
    window.ReceiveInfoData(1, 4, {});
    window.ReceiveInfoData(1, 3, title);
    window.ReceiveInfoData(1, 1, drcp);
    EXPECT_EQ(log, (std::vector<std::string>{"title 1 1000 T", "block 2 1000 B", "clock"}))
        << "the detector was not waiting for a block";
    ASSERT_FALSE(ReportQueue().empty());
    EXPECT_EQ(ReportQueue().back().Code, rtDetector);
    EXPECT_EQ(ReportQueue().back().Artist, "> DRCP <");
    EXPECT_EQ(ReportQueue().back().Title, DrcpReportTitle(record));
    log.clear();
    awaits = true;
    window.ReceiveInfoData(1, 1, drcp);
    window.ReceiveInfoData(1, 1, std::vector<uint8_t>(drcp.begin(), drcp.end() - 1));
    StudioSettings.CheckAudioOnly = true;
    window.ReceiveInfoData(1, 1, drcp);
    EXPECT_EQ(log, (std::vector<std::string>{"drcp 30000", "trigger 1027", "drcp 30000"}));
    RelayLink = TRelayLink{};
    FreeReportWriter();
    Lang.reset();
}

TEST(ZMStudioMain, DrcpReportTitleGivesSecondsAndDurations)
{
    TDrcpRecord record;
    record.Size = 12500;
    record.Over = 61000;
    EXPECT_EQ(DrcpReportTitle(record), "Size=12.5 (00:12.5) Over=61.0 (01:01.0) Extr=0.0 (00:00.0) ");
}

// A wall clock that moves with the tick is no change; one set by a minute is below the
// scheduler's threshold, one set by three minutes (either way) is a change.
TEST(ZMStudioMain, ASetSystemClockIsNoticedByTheMainTick)
{
    TClockJumpWatch watch;
    const double start = EncodeDate(2025, 12, 14) + EncodeTime(10, 0, 0, 0);
    EXPECT_EQ(watch.Look(start, 1000), 0.0);
    EXPECT_NEAR(watch.Look(start + 20 / MSecsPerDay, 1020), 0.0, 1e-9);
    EXPECT_NEAR(watch.Look(start + 1 / MinsPerDay, 1040) * MinsPerDay, 1.0, 0.01);
    EXPECT_NEAR(watch.Look(start - 2 / MinsPerDay, 1060) * MinsPerDay, -3.0, 0.01);

    StudioTestStation station;
    TZMStudio_Main window({});
    window.MainTimer->stop();
    // Every panel hears of it; the advertising scheduler's is the one that acts.
    struct TClockPanel : TStudioPanel {
        int Changes = 0;
        void TimeChange() override { ++Changes; }
    } scheduler;
    window.Panels.Set(TStudioPanelId::Playlist, &scheduler);
    const int& changes = scheduler.Changes;
    window.WMTimeChange();
    station.clock().Advance(20);
    window.WMTimeChange();
    station.clock().SetNow(Now() + 1 / MinsPerDay);
    window.WMTimeChange();
    EXPECT_EQ(changes, 0);
    station.clock().SetNow(Now() - 3 / MinsPerDay);
    window.WMTimeChange();
    EXPECT_EQ(changes, 1);
}

// Data blocks and commands reach the relay frame by the sender's key: a relay source's audio
// and commands go on with its index, its information is decoded; the microphone module's
// and unknown windows' blocks change nothing.
TEST(ZMStudioMain, RelaySourcesReachTheRelayFrameByTheirKey)
{
    StudioHome home;
    IpcLog = [](const std::string&) {};
    TZMStudio_Main window({});  // its main timer runs, but no event is served: no stage starts
    StudioLink = std::make_unique<TWinMSG>("TZMStudio_Main", false);
    // The modules answer however late a loaded machine runs them.
    StudioLink->SendTimeoutMs = IpcAnswerDueMs;
    StudioLink->HungTimeoutMs = IpcAnswerDueMs;
    StudioLink->AnswerTimeoutMs = IpcAnswerDueMs;
    const auto probeAnswer = [](int32_t id) {
        return [id](const TIpcMessage& message) -> int32_t {
            return message.msg == PeerCommandMessage && message.lParam == ((32767 << 16) | 32767) ? id : 0;
        };
    };
    ChildPeer source("TZM_SRC", probeAnswer(3));
    ChildPeer microphone("TZM_MIC", probeAnswer(4));
    StudioLink->RegisterPeerClass("TZM_SRC", 3, 1);
    StudioLink->RegisterPeerClass("TZM_MIC", 4, MicrophoneKey);
    std::vector<std::string> log;
    RelayLink.ActiveSource = [] { return 1; };
    RelayLink.StartApp = [&](const TPeerRecord& peer) { log.push_back("start " + peer.ClassName); };
    RelayLink.ReceiveData = [&](int index, const std::vector<uint8_t>& data, int value) {
        log.push_back("data " + std::to_string(index) + " " + std::to_string(data.size()) + " " + std::to_string(value));
    };
    RelayLink.ReceiveCMD = [&](const TPeerRecord& peer, int command, int value) {
        log.push_back("cmd " + peer.ClassName + " " + std::to_string(command) + " " + std::to_string(value));
    };
    RelayLink.New_TitleData = [&](int, uint32_t, const std::string& text) { log.push_back("title " + text); };
    StudioLink->OnStartWindow = [&](TWinMSG&, const TPeerRecord& peer) { window.Extrenal_StartWindow(peer); };
    StudioLink->ScanPeers();
    ASSERT_TRUE(ServeUntil(StudioLink->Endpoint(),
                           [] { return StudioLink->Endpoint().PendingAnswers() == 0; }));
    ASSERT_EQ(StudioLink->Peers().size(), 2u);

    const std::vector<uint8_t> block(64, 1);
    window.WMCOPYDATA(source.handle, 0, 7, block);
    window.WMCOPYDATA(source.handle, 1, 0, Bytes({1, 0, 0, 0, 0, 0}, "Title"));
    window.WMCOPYDATA(microphone.handle, 0, 7, block);
    window.WMCOPYDATA(12345, 0, 7, block);
    window.ReceiveCMD(source.handle, 5, 6);
    window.ReceiveCMD(microphone.handle, 5, 6);
    StudioLink->Active = false;
    window.WMCOPYDATA(source.handle, 0, 7, block);
    window.ReceiveCMD(source.handle, 5, 6);
    EXPECT_EQ(log, (std::vector<std::string>{"start TZM_SRC", "data 1 64 7", "title Title", "cmd TZM_SRC 5 6"}));
    RelayLink = TRelayLink{};
    StudioLink.reset();
}

// The desktop session ending takes the running studio down at once, in order, without asking:
// the exit row is written and the program ends; a second notice changes nothing.
TEST(ZMStudioMain, TheSessionEndingShutsTheStudioDown)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    TZMStudio_Main window({});
    window.ScreenSize = [] { return QSize(1280, 1024); };
    int ended = 0;
    window.Terminate = [&] { ++ended; };
    ASSERT_TRUE(RunUntil([&] { return window.CurrentStage() == &TZMStudio_Main::MainTimer_Tick || ended; }));
    ASSERT_EQ(ended, 0);
    const size_t asked = dialogs.asked().size();
    const std::string report = GetRepTableName(kReportTable, Date());
    window.WMQueryEndSession();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(dialogs.asked().size(), asked) << "nothing is asked";
    EXPECT_FALSE(window.MainTimer->isActive());
    EXPECT_EQ(CountRows(report, 1), 1) << "the exit row";
    EXPECT_EQ(StudioLink, nullptr);
    window.WMQueryEndSession();
    EXPECT_EQ(ended, 1);
}

TEST(ZMStudioMain, TheRelayFramesPlaceShowsOnlyWhileTheRelayIsOnAndNotSlidAway)
{
    StudioHome home;
    TZMStudio_Main window({});
    // The client area of a 1024-pixel window, laid out without showing it.
    window.centralWidget()->setGeometry(0, 0, 1020, 700);
    StudioSettings.Use_Retrans = false;
    window.PanScreenResize();
    EXPECT_FALSE(window.F_Retrans1->isVisibleTo(&window));
    EXPECT_GE(window.F_Broad1->geometry().right() + 4, window.F_Timers1->x())
        << "the hour clock takes the room up to the clock panel";

    StudioSettings.Use_Retrans = true;
    window.PanScreenResize();
    EXPECT_TRUE(window.F_Retrans1->isVisibleTo(&window));
    EXPECT_GT(window.F_Retrans1->width(), 0);
    EXPECT_LT(window.F_Broad1->geometry().right(), window.F_Retrans1->x());

    // Slid away by the hour clock, it stays away through a new layout, and comes back with
    // the next slide in.
    window.SlideRelayFrame(0, true);
    window.PanScreenResize();
    EXPECT_FALSE(window.F_Retrans1->isVisibleTo(&window));
    window.SlideRelayFrame(10, true);
    EXPECT_TRUE(window.F_Retrans1->isVisibleTo(&window));
}

// The test library's way into Qt's shortcuts, exported by Qt's GUI module.
bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                  Qt::KeyboardModifiers modifiers, const QString& text = QString(),
                                  bool autoRepeat = false, ushort count = 1);

namespace {

// A key pressed in the window as the platform hands it over: the shortcuts are tried first,
// and a press no shortcut takes goes on to the window.
void PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers)
{
    if (qt_sendShortcutOverrideEvent(&window, 0, key, modifiers))
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&window, &press);
}

}  // namespace

// The default keys, pressed as Qt reports them on X11, run their commands. A key of the
// numeric pad comes with the pad's modifier, which Qt leaves out before it matches shortcuts,
// so no shortcut is made of such a key: the window looks it up from the press, and the main
// keys' plus is not the pad's.
TEST(ZMStudioMain, TheDefaultHotKeysActWhenPressed)
{
    StudioTestStation station;
    StudioSettings.DisableHotKeys = false;
    TZMStudio_Main window({});
    window.MainTimer->stop();
    InitHotKeys();
    std::vector<int> pressed;
    THotKeyBindings owner;
    for (int id = HotKeyFirstId; id < HotKeyFirstId + HotKeyCount; ++id)
        owner.Bind(id, [&pressed, id] { pressed.push_back(id); });
    // The shortcuts act in the active program only.
    window.show();
    window.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);
    window.FormActivate();
    for (const auto& shortcut : window.RegisteredHotKeys())
        EXPECT_FALSE(shortcut->key()[0].keyboardModifiers().testFlag(Qt::KeypadModifier));
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {1011}},  // Ctrl+numeric pad plus
        {Qt::Key_Plus, Qt::ControlModifier, {}},                           // a plus key off the pad
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_Equal, Qt::ControlModifier, {1015}},
        {Qt::Key_Space, Qt::ControlModifier, {1000}},
        {Qt::Key_P, Qt::ControlModifier, {1012}},
        {Qt::Key_Delete, Qt::ControlModifier, {1014}},
        {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, {1007}},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, {1017}},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, {1018}},
        {Qt::Key_F10, Qt::NoModifier, {1019}},
        {Qt::Key_F12, Qt::NoModifier, {1013}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        pressed.clear();
        PressKey(window, c.key, c.modifiers);
        EXPECT_EQ(pressed, c.ids);
    }
    window.FormDeactivate();
    pressed.clear();
    PressKey(window, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    PressKey(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(pressed.empty()) << "the keys act only while the studio is the active program";
}

// A pressed hot key runs what its owner bound, as long as the owner lives; the hints name the
// key on the controls it presses, the later of two keys on one control winning.
TEST(ZMStudioMain, HotKeysRunTheirOwnersActionsAndNameThemInTheHints)
{
    StudioTestStation station;
    StudioSettings.DisableHotKeys = false;
    TZMStudio_Main window({});
    window.MainTimer->stop();
    InitHotKeys();
    QWidget button;
    int pressed = 0;
    {
        THotKeyBindings owner;
        EXPECT_FALSE(owner.Bind(HotKeyFirstId + HotKeyCount, [] {}));
        owner.Bind(HotKeyFirstId + 3, [&pressed] { ++pressed; }, {&button});
        owner.Bind(HotKeyFirstId + 9, [&pressed] { pressed += 10; }, {&button});
        window.WMHotKey(HotKeyFirstId + 3);
        window.WMHotKey(HotKeyFirstId + 9);
        EXPECT_EQ(pressed, 11);
        window.ApplyHotKeyHints();
        EXPECT_EQ(button.toolTip().toStdString(), HotKeyHint(9));
        EXPECT_EQ(HotKeyHint(9), "Открыть ближайшее объявление (CTRL+'D')");
    }
    window.WMHotKey(HotKeyFirstId + 3);
    EXPECT_EQ(pressed, 11) << "the key went with its owner";
    EXPECT_TRUE(HotKeyHintControls(HotKeyFirstId + 3).empty());
    // The settings key is the clock panel's, which the window holds itself.
    EXPECT_EQ(HotKeyHintControls(HotKeyFirstId + 13), (std::vector<QWidget*>{window.F_Timers1->SBSetting}));
    window.ApplyHotKeyHints();
    EXPECT_EQ(window.F_Timers1->SBSetting->toolTip().toStdString(), HotKeyHint(13));
}

namespace {

// Presses a hot key as the keyboard does: the key event goes to the window and its shortcut
// answers.
void PressHotKey(QWidget& window, int index)
{
    const QKeyCombination combination =
        QKeyCombination::fromCombined(HotKeyToQtKey(ActiveHotKey(index)));
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(&window, &release);
}

}  // namespace

// A hot key whose action fails on a locked table while the air plays: the error is shown and
// logged without holding the studio, the air goes on without a gap, and the studio's timers
// and its other hot keys go on while the message is up.
TEST(ZMStudioMain, AFailingHotKeyIsReportedWhileTheAirPlaysOn)
{
    StudioTestStation station;
    setenv("ZM_HOME", station.folder().path().c_str(), 1);
    StudioSettings.DisableHotKeys = false;
    TZMStudio_Main window({});
    window.MainTimer->stop();
    InitHotKeys();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == &window; }));
    window.FormActivate();
    TErrorReport report("ZMStudio", TGuardedApplication::Instance());

    // The air: a player on the memory device, pumped by a timer as the on-air panel pumps it.
    const auto tone = station.folder().file("tone.wav");
    ASSERT_EQ(WriteToneFile(tone, {44100, 2, 5.0, 440.0, 0.3}), "");
    TZMPlayer air;
    air.SetSampleRate(44100);
    ASSERT_TRUE(air.SelectDevice("memory"));
    ASSERT_EQ(air.OpenOutput(), 0);
    TMediaFileRec element;
    element.Path = tone.string();
    element.Mix.StartVolume = 100;
    element.Mix.EndVolume = 100;
    ASSERT_TRUE(air.AddChannel(element));
    QTimer pump;
    pump.setInterval(0);
    int pumps = 0;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        air.TimerTick();
        ++pumps;
    });
    pump.start();

    THotKeyBindings owner;
    owner.Bind(HotKeyFirstId + 3,
               [] { throw EDatabaseError("Table REPORT.DB: the table is locked"); });
    int pressed = 0;
    owner.Bind(HotKeyFirstId + 9, [&pressed] { ++pressed; });

    // Two seconds of air, 10 ms a turn, each turn pumped once; the failing key at 0.2 s, the
    // working one at 1 s while the message is up.
    int pumpsWhileShown = 0;
    for (int turn = 0; turn < 200; ++turn) {
        station.clock().Advance(10);
        const int before = pumps;
        ASSERT_TRUE(RunUntil([&] { return pumps > before; })) << "turn " << turn;
        if (report.MessageShown())
            ++pumpsWhileShown;
        if (turn == 20)
            PressHotKey(window, 3);
        if (turn == 100) {
            ASSERT_TRUE(report.MessageShown());
            PressHotKey(window, 9);
        }
    }
    pump.stop();

    auto* memory = dynamic_cast<MemoryOutputDevice*>(air.Output().Device());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->Underruns(), 0u);
    EXPECT_GE(memory->PlayedSamples().size(), size_t(2 * 44100 * 19 / 10)) << "the tone played on";
    EXPECT_GE(pumpsWhileShown, 150);
    EXPECT_EQ(pressed, 1) << "the other hot key works while the message is up";
    ASSERT_TRUE(report.MessageShown());
    EXPECT_EQ(report.Window()->windowModality(), Qt::NonModal);
    ASSERT_EQ(report.Errors().size(), 1u);
    const TReportedError& error = report.Errors()[0];
    EXPECT_EQ(error.Kind, "Ошибка базы данных");
    EXPECT_EQ(error.Text, "Table REPORT.DB: the table is locked");
    EXPECT_EQ(error.Source.rfind("горячая клавиша «", 0), 0u) << error.Source;
    const std::string log = ReadWholeFile(ErrorLogFile(Now()));
    EXPECT_NE(log.find("Ошибка базы данных: Table REPORT.DB: the table is locked"),
              std::string::npos)
        << log;
    air.CloseOutput();
    unsetenv("ZM_HOME");
}

namespace {

// A panel whose start fails the first times on a table another workplace holds.
class LockedAtStartPanel : public TStudioPanel {
public:
    explicit LockedAtStartPanel(int failures) : failures_(failures) {}
    void Run() override
    {
        ++runs;
        if (failures_-- > 0)
            throw EDatabaseError(
                "Table WeekAir.db: cannot open: WeekAir.db: the table is locked by another user",
                TFailureCause::Locked, "WeekAir.db");
    }
    bool Tick() override
    {
        ++ticks;
        return false;
    }
    int runs = 0;
    int ticks = 0;

private:
    int failures_;
};

}  // namespace

// The hour clock's start meets a table another workplace holds: the start goes on into the
// main loop all the same (the later panels start, the main tick runs), the failure is told
// with its cause, and the hour clock's start is tried again every second until it succeeds.
TEST(ZMStudioMain, APanelStartMeetingALockedTableIsToldAndTriedAgainWhileTheMainLoopRuns)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    ClearStudioMonitor();
    std::vector<std::string> log;
    LockedAtStartPanel clock(2);
    RecordingPanel playlist("Playlist", log);
    RecordingPanel pages("All", log);
    TZMStudio_Main window({});
    window.Panels.Set(TStudioPanelId::Broad, &clock);
    window.Panels.Set(TStudioPanelId::Playlist, &playlist);
    window.Panels.Set(TStudioPanelId::All, &pages);
    window.ScreenSize = [] { return QSize(1280, 1024); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return clock.ticks >= 2 || ended; }));
    ASSERT_FALSE(ended);
    EXPECT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Tick);
    EXPECT_EQ(Only(log, "Run"), (std::vector<std::string>{"Playlist", "All"}));
    EXPECT_TRUE(MonitorSaid(
        "Запуск панели «Часовой клок»: таблица «WeekAir.db» занята другим рабочим местом"));
    ASSERT_TRUE(RunUntil([&] { return clock.runs >= 3; }));
    EXPECT_TRUE(MonitorSaid("Запуск панели «Часовой клок»: выполнено"));
    const int runs = clock.runs;
    const int ticks = clock.ticks;
    ASSERT_TRUE(RunUntil([&] { return clock.ticks >= ticks + 60; }));
    EXPECT_EQ(clock.runs, runs) << "started once it succeeded";
    dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
}

namespace {

// Runs the studio's start on a large enough screen until its main loop; false when the start
// ended the program instead (`ended` tells the program's end from then on).
bool RunIntoMainLoop(TZMStudio_Main& window, bool& ended)
{
    window.ScreenSize = [] { return QSize(1280, 1024); };
    window.Terminate = [&ended] { ended = true; };
    return RunUntil(
               [&] { return window.CurrentStage() == &TZMStudio_Main::MainTimer_Tick || ended; }) &&
           !ended;
}

// A home whose tables' folders are set and whose dialogs say yes to all (the tables missing are
// made), the work monitor cleared.
struct TablesHome {
    TablesHome()
    {
        dialogs.Answer(mrYesToAll);
        ClearStudioMonitor();
        SetTableFolders({home.folder.file("Bases").string(), home.folder.file("Report").string()});
    }
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope{dialogs};
};

}  // namespace

// Another workplace holds a table while the studio starts: a locked table is not a damaged one
// (which ends the start), so its check is left out with its reason and the studio runs.
TEST(ZMStudioMain, ATableLockedByAnotherWorkplaceIsNotTakenForADamagedOneAtTheStart)
{
    TablesHome tables;
    ScriptedDialogService& dialogs = tables.dialogs;
    ASSERT_TRUE(CreateTable(GetTablePath(kPlayListTable), kPlayListTable));
    LockingChild other(ResolveStoredPath(GetTablePath(kPlayListTable)), F_WRLCK);
    ASSERT_TRUE(other.locked());
    TZMStudio_Main window({});
    bool ended = false;
    ASSERT_TRUE(RunIntoMainLoop(window, ended));
    for (const auto& asked : dialogs.asked())
        EXPECT_EQ(asked.message.text.find("Base_Error"), std::string::npos) << asked.message.text;
    EXPECT_TRUE(MonitorSaid(
        "Таблица «PlayList.db» занята другим рабочим местом: её проверка при запуске пропущена"));
    dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
}

// A table the start cannot open (a link in its place, which the engine refuses) is told in one
// line of the work monitor with its caption, why, the table's file named in the cause, and what
// the studio does about it, all whole; the error log has the same words.
TEST(ZMStudioMain, ATableTheStartCannotOpenIsToldWithItsCaptionWhyAndWhatTheStudioDoes)
{
    TablesHome tables;
    const StudioHome& home = tables.home;
    const std::filesystem::path table = ResolveStoredPath(GetTablePath(kUnderlaysTable));
    ASSERT_TRUE(CreateTable(GetTablePath(kUnderlaysTable), kUnderlaysTable));
    std::filesystem::rename(table, home.folder.file("Underlays-elsewhere.db"));
    std::filesystem::create_symlink(home.folder.file("Underlays-elsewhere.db"), table);
    TZMStudio_Main window({});
    bool ended = false;
    ASSERT_TRUE(RunIntoMainLoop(window, ended));
    EXPECT_TRUE(MonitorSaid("Таблица «База подложек» не открывается: таблица «" +
                            table.filename().string() +
                            "» — не обычный файл (ссылка, канал, сокет, папка или устройство)…; "
                            "студия работает без неё"));
    tables.dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
}

namespace {

// A panel that cannot be brought up.
class FailingInitPanel : public TStudioPanel {
public:
    void Init() override { throw EDatabaseError("Table Jingles.db: the table does not exist"); }
};

}  // namespace

// A step of the start that fails unexpectedly: the studio says that its start stopped and why,
// and ends, instead of waiting at the splash with its start flag set while the error report
// says the program goes on.
TEST(ZMStudioMain, AStartStepThatFailsUnexpectedlyIsToldAndEndsTheStart)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    FailingInitPanel pages;
    TZMStudio_Main window({});
    window.Panels.Set(TStudioPanelId::All, &pages);
    window.ScreenSize = [] { return QSize(1280, 1024); };
    bool ended = false;
    window.Terminate = [&] { ended = true; };
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    ASSERT_FALSE(dialogs.asked().empty());
    const MessageDialogRequest& told = dialogs.asked().back().message;
    EXPECT_EQ(told.type, mtError);
    EXPECT_EQ(told.text, "Запуск ZMStudio прерван: Table Jingles.db: the table does not exist");
    EXPECT_NE(window.CurrentStage(), &TZMStudio_Main::MainTimer_Run);
    // What the start brought up goes, as at the program's end.
    window.Shutdown();
}

// A database folder the studio may not write (so says every write there): the start ends after
// the box, which names the folder rather than a file of the engine's, and leaves why in the work
// monitor, the monitor's log and the error log.
TEST(ZMStudioMain, ABaseFolderThatCannotBeWrittenEndsTheStartWithWhyInTheLogs)
{
    TempFolder folder;
    const std::filesystem::path bases = folder.file("Bases");
    for (const char* sub : {"Bases", "Report"})
        std::filesystem::create_directories(folder.file(sub));
    const StudioProgramHome program{
        folder, "",
        "Bases=" + bases.string() + "\nReport=" + folder.file("Report").string() + "\nLogFile=1\n"};
    folder.write(ProgramName() + ".Russian.lng",
                 "[Constants]\nLanguage=Русский\nVersion=134\n[ZMStudio_Main]\n"
                 "Dialog.ErrorBDE=Пробная таблица не создана: %s\n");
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrOk);
    ClearStudioMonitor();
    TErrorReport report("ZMStudio", TGuardedApplication::Instance());
    paradox::testing::FailingFiles readOnly;
    readOnly.FailOnlyUnder(bases);
    readOnly.FailWith(EACCES);
    TZMStudio_Main window({});
    bool ended = false;
    EXPECT_FALSE(RunIntoMainLoop(window, ended));
    EXPECT_TRUE(ended);
    ASSERT_FALSE(dialogs.asked().empty());
    const std::string why = "нет права записи в папку «" + bases.string() + "»";
    EXPECT_NE(dialogs.asked().back().message.text.find(why), std::string::npos)
        << dialogs.asked().back().message.text;
    const std::string said =
        "Запуск ZMStudio прерван: не удалось создать пробную таблицу в папке баз данных";
    EXPECT_TRUE(MonitorSaid(said));
    EXPECT_NE(ReadWholeFile(ResolveStoredPath(MonitorLogName(Now()))).find(said),
              std::string::npos);
    const std::string logged = ReadWholeFile(ErrorLogFile(Now()));
    EXPECT_NE(logged.find(said + ": " + why), std::string::npos) << logged;
    window.Shutdown();
}

// The studio ends while the disk of the reports folder is full: the report rows it could not
// write (a detector's row and the exit row) are kept in the user's own data folder and the end
// says how many; the next start brings them into the month's table and the kept file goes.
TEST(ZMStudioMain, ReportRowsTheEndCouldNotWriteComeIntoTheTableAtTheNextStart)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    ClearStudioMonitor();
    std::string report;
    std::filesystem::path kept;
    for (int start = 0; start < 2; ++start) {
        TZMStudio_Main window({});
        bool ended = false;
        ASSERT_TRUE(RunIntoMainLoop(window, ended));
        if (start == 1) {
            ASSERT_TRUE(RunUntil([&] { return !std::filesystem::exists(kept); }));
            EXPECT_EQ(CountRows(report, rtDetector), 1);
            EXPECT_EQ(CountRows(report, rtExit), 1) << "the first run's";
            window.WMQueryEndSession();
            break;
        }
        ASSERT_TRUE(RunUntil([&] { return ReportQueue().empty(); }));
        report = GetRepTableName(kReportTable, Date());
        kept = ReportKeptFolder() / ResolveStoredPath(ReportFallbackName(report)).filename();
        paradox::testing::FailingFiles disk;
        disk.FailWith(ENOSPC);
        disk.FailOnlyUnder(home.folder.file("Report"));
        ReportTextEvent(rtDetector, "while the disk was full", "");
        window.WMQueryEndSession();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(
            MonitorSaid("Отчет эфира: при выходе из программы не записаны строки (2); "
                        "сохранены (2) и перенесутся в таблицы при следующем запуске"))
            << NewestSystemMessage();
        EXPECT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(CountRows(report, rtDetector), 0);
    }
}

// Another program restoring the station's prices (with their rate 6 -> 12) was killed once the
// restored prices were in place: the studio's start puts the station's prices and rate back
// before it opens a table, leaves nothing of the restore in the database folder, and tells so in
// its work monitor and its error log.
TEST(ZMStudioMain, ARestoreKilledPartWayIsUndoneAtTheStartAndTold)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    ClearStudioMonitor();
    TErrorReport errors("ZMStudio");
    const std::filesystem::path bases = home.folder.file("Bases");
    const std::filesystem::path ini = home.folder.file("Demo.ini");
    SetTableFolders({bases.string(), home.folder.file("Report").string()});
    ASSERT_TRUE(CreateTable(GetTablePath(kAdvCostTable), kAdvCostTable));
    const std::filesystem::path prices = ResolveStoredPath(GetTablePath(kAdvCostTable));
    TempFolder copies;
    const std::filesystem::path copy = ChangedCopy(prices, copies.path());
    TIniFile(ini).WriteString("Settings", "Rate", "6");
    const std::string own = ReadWholeFile(prices);
    const auto restore = [&] {
        RestoreTables(bases, ini, "архива «ZM20251213-120000.zip»", {copy},
                      {{{"Settings", "Rate", "6", "12"}}, "курс у.е."});
    };
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 100) << "never killed with the prices in place";
        ASSERT_FALSE(RunKilledAtChange(n, restore));
        if (ReadWholeFile(prices) != own)
            break;
        SettleInterruptedRestores(bases, ini);
    }
    TZMStudio_Main window({});
    bool ended = false;
    ASSERT_TRUE(RunIntoMainLoop(window, ended));
    EXPECT_EQ(ReadWholeFile(prices), own);
    EXPECT_EQ(TIniFile(ini).ReadString("Settings", "Rate", ""), "6");
    for (const auto& entry : std::filesystem::directory_iterator(bases))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".restore-")) << entry.path();
    const std::string told =
        "Восстановление баз из архива «ZM20251213-120000.zip» было прервано и "
        "отменено: таблицы и курс у.е. оставлены прежними.";
    EXPECT_TRUE(MonitorSaid("Базы данных: " + told)) << NewestSystemMessage();
    EXPECT_NE(ReadWholeFile(ErrorLogFile(Now())).find("Базы данных: " + told), std::string::npos);
    dialogs.Answer(mrYes);
    window.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    ClearStudioMonitor();
}

namespace {

// The hour playlist's place: its stop and its release fail on a table another workplace holds.
class FailingClosePanel : public TStudioPanel {
public:
    explicit FailingClosePanel(std::vector<std::string>& log) : log_(log) {}
    void Stop() override { Fail("Stop"); }
    void Bye() override { Fail("Bye"); }

private:
    void Fail(const std::string& step)
    {
        log_.push_back(step + " Playlist");
        throw EDatabaseError(
            "Table /srv/zm/Bases/PlayList.db: PlayList.db: the table is locked by another user",
            TFailureCause::Locked, "PlayList.db");
    }
    std::vector<std::string>& log_;
};

}  // namespace

// Steps of the close fail: each failure is told in Russian in the work monitor and the error
// log, never in a box that nobody may be there to answer; every other panel is stopped and
// released, the exit row is written and the studio ends.
TEST(ZMStudioMain, ACloseStepThatFailsIsToldWithoutABoxAndTheCloseGoesOn)
{
    StudioHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialogs.Answer(mrYesToAll);
    ClearStudioMonitor();
    TErrorReport errors("ZMStudio");
    std::vector<std::string> log;
    FailingClosePanel playlist(log);
    std::vector<std::unique_ptr<RecordingPanel>> panels;
    TZMStudio_Main window({});
    window.Panels.Set(TStudioPanelId::Playlist, &playlist);
    for (const auto& [id, name] :
         {std::pair{TStudioPanelId::Broad, "Broad"}, std::pair{TStudioPanelId::Aphir, "Aphir"},
          std::pair{TStudioPanelId::Retrans, "Retrans"},
          std::pair{TStudioPanelId::PListen, "PListen"}, std::pair{TStudioPanelId::All, "All"}}) {
        panels.push_back(std::make_unique<RecordingPanel>(name, log));
        window.Panels.Set(id, panels.back().get());
    }
    bool ended = false;
    ASSERT_TRUE(RunIntoMainLoop(window, ended));
    ASSERT_TRUE(RunUntil([&] { return ReportQueue().empty(); }));
    const std::string report = GetRepTableName(kReportTable, Date());
    // The stages the confirmed close runs, by hand.
    window.MainTimer->stop();
    const size_t asked = dialogs.asked().size();
    log.clear();
    EXPECT_NO_THROW(window.MainTimer_Stop());
    EXPECT_EQ(window.CurrentStage(), &TZMStudio_Main::MainTimer_Bye);
    window.MainTimer_Bye();
    EXPECT_TRUE(ended);
    EXPECT_EQ(dialogs.asked().size(), asked) << "nothing is asked";
    EXPECT_TRUE(errors.Errors().empty()) << "no message";
    EXPECT_EQ(Only(log, "Stop"), (std::vector<std::string>{"PListen", "Broad", "Playlist", "Aphir",
                                                           "All", "Retrans"}));
    EXPECT_EQ(Only(log, "Bye"), (std::vector<std::string>{"Aphir", "Playlist", "Retrans", "PListen",
                                                          "Broad", "All"}));
    const std::string cause = "таблица «PlayList.db» занята другим рабочим местом";
    const std::string logged = ReadWholeFile(ErrorLogFile(Now()));
    for (const std::string step :
         {"остановка панели «Плейлист часа»", "закрытие панели «Плейлист часа»"}) {
        EXPECT_TRUE(MonitorSaid("Ошибка при завершении ZMStudio (" + step + "): " + cause)) << step;
        EXPECT_NE(logged.find("Ошибка базы данных: " + cause + " (завершение ZMStudio, " + step +
                              ")\r\n"),
                  std::string::npos)
            << logged;
    }
    EXPECT_EQ(logged.find("Table"), std::string::npos) << logged;
    EXPECT_EQ(CountRows(report, rtExit), 1) << "the exit row";
    ClearStudioMonitor();
}
