/*
 * Drives the studio's main window from one timer whose slot calls the current stage: start-up,
 * panel start, the repeating tick, the panels' stop with a fade-out, and the final release. A
 * stage names its successor through SetStage, and the Busy flag keeps a timer event that arrives
 * in the middle of a stage from entering it again. The start goes in order, language, station
 * settings, tables, players, panels, because the later steps use what the earlier ones set up.
 * Events and data from outside modules come in through StudioLink's handlers and go by the peer's
 * key to Remote or to the RelayLink callbacks. The rest lays out the panels, decodes relay blocks
 * and binds hot keys.
 */
#include "studio/shell/ZMStudio_Main.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <initializer_list>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/VersionCaption.h"
#include "shared/ZMDialogs.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCheck.h"
#include "shared/station/FPathBDE.h"
#include "shared/station/RepTables.h"
#include "shared/station/RestoreJournal.h"
#include "shared/station/ZMCommands.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_CheckCard.h"
#include "studio/shell/F_Setting.h"
#include "studio/shell/F_Timers.h"
#include "studio/shell/HotKeys.h"
#include "studio/shell/StudioEmergency.h"
#include "studio/shell/StudioExclusion.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioOutput.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioPresent.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSelradio.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTableWaits.h"
#include "studio/shell/WinMSG.h"

namespace fs = std::filesystem;

// Callbacks that carry events of peers with neither the output nor the microphone key to the relay
// side. One may be unset, so the code here tests a callback before it calls it.
TRelayLink RelayLink;

namespace {

// The start is refused on a screen below these two values. They are smaller than the window's own
// minimum below, so a 1000 x 600 screen passes the check and SetScreenMode leaves the fitting to
// PlaceWindow.
constexpr int MinScreenWidth = 1000;
constexpr int MinScreenHeight = 600;
constexpr int MinWidth = 1020;
constexpr int MinHeight = 734;

// The panel's name as staff know it.
std::string StudioPanelCaption(TStudioPanelId id)
{
    switch (id) {
        case TStudioPanelId::Broad:
            return "Часовой клок";
        case TStudioPanelId::Playlist:
            return "Плейлист часа";
        case TStudioPanelId::Aphir:
            return "Эфир";
        case TStudioPanelId::Timers:
            return "Часы";
        case TStudioPanelId::Retrans:
            return "Ретрансляция";
        case TStudioPanelId::PListen:
            return "Предпрослушивание";
        case TStudioPanelId::Synhro:
            return "Звуковые фрагменты";
        case TStudioPanelId::All:
            return "Библиотека";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a panel id
    // added without a caption. A value that matches no case gets an empty caption.
    return {};
}

// Makes a captioned frame for a panel's place. The parent owns the frame, and the frame owns its
// layout and label, so the caller keeps a plain pointer and must not delete it.
QFrame* PanelPlace(QWidget* parent, const char* name, const std::string& caption)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    SetComponentClass(*frame, "TPanel");
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    auto* label = new QLabel(QString::fromStdString(caption), frame);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return frame;
}

// A table the start could not open (damaged, say) is told in the work monitor and the error
// report, with why and how it is mended (short enough for the work monitor's line). What needs
// the table at the start (a panel's start, the report writer, a tick's step) tells its own
// failure and reads the table again a second later: the air goes on with whatever does not
// need it, so the start goes on too.
void TellUnopenedTable(const std::string& caption, const std::string& file,
                       const std::exception_ptr& failure)
{
    // A null failure leaves the cause Unknown. Unknown is worded below like Damaged and points to
    // Tablefix; another cause, such as a table that cannot be reached, is put into words without
    // calling the table damaged.
    TFailureCause cause = TFailureCause::Unknown;
    TFailureFinding finding;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        cause = FailureCauseOf(error);
        finding = FailureFindingOf(error);
    }
    const std::string goesOn = "студия работает без неё";
    const TMonitorText text =
        cause == TFailureCause::Damaged || cause == TFailureCause::Unknown
            ? "Таблица «" + MonitorName(caption) + "» (" + MonitorName(file) +
                  ") повреждена: " + goesOn + "; восстановите таблицу программой Tablefix"
            : "Таблица «" + MonitorName(caption) +
                  "» не открывается: " + FailureCauseWords(cause, file, true, finding) + "; " +
                  goesOn;
    MonitorSystemMessage(text, true);
    // The error report is optional: without a current one the line already in the work monitor is
    // what remains. The report gets the whole text, not a shortened line.
    if (TErrorReport* report = TErrorReport::Current()) {
        TErrorKind kind;
        kind.Kind = DatabaseErrorKind;
        kind.Text = text.Whole();
        report->Report(kind, "Проверка таблиц при запуске ZMStudio");
    }
}

// A step of the studio's close. One that fails is told in the work monitor and the error log,
// never in a box that nobody may be there to answer (an unattended station's shut-down), and
// the close goes on with its next step.
void CloseStep(const std::string& what, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& failure) {
        MonitorSystemMessage(
            "Ошибка при завершении ZMStudio (" + what + "): " + FailureWords(failure), true);
        if (TErrorReport* report = TErrorReport::Current())
            report->LogOnly(std::current_exception(), "завершение ZMStudio, " + what);
    }
}

// One step of the close for each panel, in the order given: "<action> панели «<caption>»".
void ClosePanels(const TStudioPanels& panels, const std::string& action,
                 void (TStudioPanel::*step)(), std::initializer_list<TStudioPanelId> ids)
{
    // A separate CloseStep for each panel means that one panel's failure does not keep the next
    // from its turn. The lambda may hold the panels by reference because CloseStep runs it before
    // it returns.
    for (TStudioPanelId id : ids)
        CloseStep(action + " панели «" + StudioPanelCaption(id) + "»",
                  [&panels, step, id] { panels.Call(step, id); });
}

} // namespace

// Builds the monitor's line for a peer event. The first four characters of the class name, the
// "TZM_" prefix, are cut, and relay sources are numbered from 1: key 0 with class "TZM_RDS" reads
// "Источник 1 > RDS". A class name of four characters or fewer gives an empty name, which also
// covers a peer whose class is not known.
std::string PeerMonitorLine(const std::string& event, const TPeerRecord& peer)
{
    const std::string kind = peer.Key == OutputModuleKey ? "Вывод"
                             : peer.Key == MicrophoneKey ? "Микфн"
                                                         : "Источник " + std::to_string(peer.Key + 1);
    const std::string name = peer.ClassName.size() > 4 ? peer.ClassName.substr(4) : std::string();
    return event + ". " + kind + " > " + name + ": pID:" + std::to_string(peer.Id) + " wID=" + std::to_string(peer.Wnd);
}

namespace {

// Reads four bytes, lowest first, whatever the machine's byte order or the alignment: 10 27 00 00
// in hex gives 10000. There is no range check, so the caller must make sure that at + 3 lies
// inside the data.
uint32_t Get32(const std::vector<uint8_t>& data, size_t at)
{
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// The two bytes are widened to int for the shift and cut back to 16 bits by the cast. As with
// Get32 the caller checks the size first, here up to at + 1.
uint16_t Get16(const std::vector<uint8_t>& data, size_t at)
{
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

// Converts the bytes from `from` up to but not including `to`. The caller keeps from <= to <=
// data.size(); equal bounds give an empty text.
std::string RelayText(const std::vector<uint8_t>& data, size_t from, size_t to)
{
    return Cp1251ToUtf8(std::string(data.begin() + static_cast<std::ptrdiff_t>(from),
                                    data.begin() + static_cast<std::ptrdiff_t>(to)));
}

} // namespace

// Reads a title block: the kind in byte 0, the length in ms in bytes 2 to 5, the text from byte 6
// up to the first zero byte or the block's end. The bytes 01 00 10 27 00 00 41 42 00 give kind 1,
// 10000 ms and "AB". A block that is too short or has an empty text gives none, so an empty title
// does not reach the relay side.
std::optional<TRelayInfoText> Decode_Title(const std::vector<uint8_t>& data)
{
    if (data.size() < 6)
        return std::nullopt;
    size_t end = 6;
    while (end < data.size() && data[end] != 0)
        ++end;
    if (end == 6)
        return std::nullopt;
    return TRelayInfoText{data[0], Get32(data, 2), RelayText(data, 6, end)};
}

// Takes a record from fixed offsets; bytes past the record are ignored. The last field ends at
// byte 17, so DrcpRecordSize must stay at 18 or more for the single size check to cover the reads
// below it.
std::optional<TDrcpRecord> Get_DRCP_Data(const std::vector<uint8_t>& data)
{
    if (data.size() < DrcpRecordSize)
        return std::nullopt;
    TDrcpRecord record;
    record.BlockKind = data[1];
    record.Size = Get32(data, 2);
    record.Begin = Get16(data, 6);
    record.End = Get16(data, 8);
    record.Over = Get32(data, 10);
    record.Extr = Get32(data, 14);
    return record;
}

// The layout differs from a title's: the length starts at byte 1 instead of 2, and the text runs
// to the end of the block without a search for a zero byte. A block of exactly five bytes is valid
// and has an empty text.
std::optional<TRelayInfoText> Get_NewBlockData(const std::vector<uint8_t>& data)
{
    if (data.size() < 5)
        return std::nullopt;
    return TRelayInfoText{data[0], Get32(data, 1), RelayText(data, 5, data.size())};
}

// Writes the three times of a record for the report, in seconds with one decimal and again as a
// duration: a Size of 90500 ms begins "Size=90.5 (". Begin and End are not part of the title.
std::string DrcpReportTitle(const TDrcpRecord& record)
{
    std::string title;
    // The first element names std::pair because the list's type is deduced from it; the other two
    // are bare braces converted to the same type.
    for (const auto& [name, ms] : {std::pair{"Size=", record.Size}, {"Over=", record.Over}, {"Extr=", record.Extr}}) {
        const double seconds = ms / 1000.0;
        title += name + Format("%.1f", {seconds}) + " (" + DurationToText(6, seconds) + ") ";
    }
    return title;
}

// Tells how far the wall clock moved beyond the time that passed on the tick counter, in days and
// with a sign. If 20 ms passed and the clock went one hour ahead, the result is 1/24; set back one
// hour, -1/24. The first call has nothing to compare with and gives 0. The base moves with each
// call, so a jump is told once.
double TClockJumpWatch::Look(double now, uint64_t tickMs)
{
    const double jump = started_ ? (now - lastNow_) - static_cast<double>(tickMs - lastTick_) / MSecsPerDay : 0.0;
    started_ = true;
    lastNow_ = now;
    lastTick_ = tickMs;
    return jump;
}

// Takes the highest build in a comma-separated list, but at least 134. "130,140" gives 140, while
// an empty list, or one with words that are not numbers, gives 134.
int LanguageFileBuild(const std::string& versionList)
{
    int build = 134;
    for (int i = 1; i <= WordCount(versionList, ','); ++i)
        build = std::max(build, StrToIntDef(Trim(ExtractWord(versionList, i, ',')), 0));
    return build;
}

TZMStudio_Main::TZMStudio_Main(std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(std::move(arguments))
{
    setObjectName("ZMStudio_Main");
    auto* client = new QWidget(this);
    setCentralWidget(client);
    F_Timers1 = new TF_Timers(client);
    F_Broad1 = PanelPlace(client, "F_Broad1", StudioPanelCaption(TStudioPanelId::Broad));
    F_Retrans1 = PanelPlace(client, "F_Retrans1", StudioPanelCaption(TStudioPanelId::Retrans));
    F_Aphir1 = PanelPlace(client, "F_Aphir1", StudioPanelCaption(TStudioPanelId::Aphir));
    F_Playlist = PanelPlace(client, "F_Playlist", StudioPanelCaption(TStudioPanelId::Playlist));
    F_All1 = PanelPlace(client, "F_All1", StudioPanelCaption(TStudioPanelId::All));
    Panels.Set(TStudioPanelId::Timers, F_Timers1);
    hotKeyActions_.Bind(HotKeyFirstId + 13, [this] { F_Timers1->SBSettingClick(); }, {F_Timers1->SBSetting});
    AirPump = new TPlayerPump(AirPlayer, this);
    F_Timers1->OnSettingsClosed = [this] {
        PanScreenResize();
        HotKeyHintsPending = true;
        UpdateIndicators();
        UpdateColorTheme();
    };
    ScreenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize();
    };
    // Terminated is set before the event loop is told to end, because closeEvent refuses to close
    // the window until it is set.
    Terminate = [this] {
        Terminated = true;
        QCoreApplication::exit(0);
    };
    InitProductIniPath();
    MainTimer = new QTimer(this);
    MainTimer->setInterval(50);
    connect(MainTimer, &QTimer::timeout, this, &TZMStudio_Main::TimerFired);
    // The desktop session is ending (the user logs out or the machine shuts down).
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { WMQueryEndSession(); });
    // Hot keys follow the application's active state only while the main tick is the current
    // stage. During the start MainTimer_Run sets them at its end, and once the close has begun an
    // activation must not bring them back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (stage_ != &TZMStudio_Main::MainTimer_Tick)
            return;
        if (state == Qt::ApplicationActive)
            FormActivate();
        else
            FormDeactivate();
    });
    // The start runs from the timer rather than here, since a start that fails ends the program
    // through QCoreApplication::exit, which has no effect before the event loop runs.
    SetStage(&TZMStudio_Main::MainTimer_Init);
    MainTimer->start();
}

TZMStudio_Main::~TZMStudio_Main() = default;

// The new stage gets its first call when the timer next fires, not from here, so a stage can name
// its successor and still finish its own work.
void TZMStudio_Main::SetStage(Stage stage)
{
    stage_ = stage;
}

void TZMStudio_Main::TimerFired()
{
    if (stage_)
        (this->*stage_)();
}

// Needs Lang, so it can be used only after StartLanguage has made the language and before Shutdown
// releases it.
TModalResult TZMStudio_Main::Ask(const char* name, TMsgDlgType type, TMsgDlgButtons buttons, TFormatArgs args)
{
    return Lang->MessageDlgFmt(name, type, buttons, texts_.get(), args);
}

// Ends a start that could not go on. It does not go through Shutdown: the timer stops, the splash
// closes and the event loop is told to end. The caller must return at once and start nothing more.
void TZMStudio_Main::EndProgram()
{
    MainTimer->stop();
    if (splash_)
        splash_->close();
    if (Terminate)
        Terminate();
}

// Asks only when the program's build is higher than the file's. With program build 140 a file
// listing "130,136" counts as 136 and brings up the question, while one listing 140 or more passes
// silently. Any answer but Yes makes the caller end the start.
bool TZMStudio_Main::AskLanguageBuild()
{
    const int fileBuild = LanguageFileBuild(Lang->GetConst("Version", ""));
    if (StudioVersion.Build <= fileBuild)
        return true;
    const std::string text = "A version of the language file build: " + std::to_string(fileBuild) + "\r" +
                             fs::path(Lang->CurrentFile()).filename().string() + "\r\r" +
                             "Update the language file to version build: " + std::to_string(StudioVersion.Build) +
                             "\r" + "Continue execution?";
    return Lang->ShowTextDlg(text, mtConfirmation, mbYesNo) == mrYes;
}

void TZMStudio_Main::MainTimer_Init()
{
    if (Busy)
        return;
    Busy = true;  // stays set when a step ends the program
    try {
        // The first false stops the chain, and the step that gave it has already called
        // EndProgram, so a plain return is enough. The order matters: the station step takes its
        // texts from the language, and the table step uses the folders set by the station step.
        if (!StartLanguage() || !StartStation() || !StartDataBases())
            return;
        StartPlayers();
        InitPanels();
        StartKernel();
        AirPump->Start();
        // The start row comes after InitPanels because that is where the report writer is made.
        ReportTextEvent(rtStart, "", "");
    } catch (const std::exception& failure) {
        // A start that cannot go on says so and ends, rather than waiting at the splash.
        MessageDialogRequest request;
        request.title = "ZMStudio";
        request.type = mtError;
        request.text = std::string("Запуск ZMStudio прерван: ") + FailureText(failure);
        Dialogs().MessageDialog(request);
        EndProgram();
        return;
    }
    SetStage(&TZMStudio_Main::MainTimer_Run);
    Busy = false;
}

// Splash, language file and its build, the window's texts and the screen.
bool TZMStudio_Main::StartLanguage()
{
    splash_ = new TStudioPresent;
    splash_->show();
    setWindowTitle(QString::fromStdString("Zelmora " + StudioVersion.Text()));

    SplashStatusText = "Load Language...";
    IdleStep(false);
    LoadLanguageSetting();
    Lang = std::make_unique<TLanguage>(ProgramName() + ".");
    if (!Lang->Init(ProductIniPath, "Language", StudioLanguage)) {
        Lang.reset();
        EndProgram();
        return false;
    }
    if (!AskLanguageBuild()) {
        EndProgram();
        return false;
    }
    Lang->TranslateForm(*this, texts_);

    const QSize screen = ScreenSize();
    // One side that is too short is enough to refuse the start. With no primary screen ScreenSize
    // gives an empty QSize, whose sides are -1, so that case is refused here too.
    if (screen.width() < MinScreenWidth || screen.height() < MinScreenHeight) {
        Ask("Screen_Error", mtError, mbOKOnly);
        EndProgram();
        return false;
    }
    return true;
}

// The station, the link with the modules, the settings and what hangs on them.
bool TZMStudio_Main::StartStation()
{
    MonitorControlPoint("Init");
    SplashStatusText = Lang->GetMsg("Init", texts_.get());
    IdleStep(false);
    // The settings go back to their defaults before the station's are loaded, so a value the
    // station does not set cannot come from an earlier state.
    StudioSettings = TStudioSettings{};
    ChooseStation(arguments_);

    SplashStatusText = Lang->GetMsg("StartIO", texts_.get());
    StartStudioLink();
    bool loaded = LoadStudioSettings();
    // Settings that fail to load get one more chance: on Yes the settings window opens and they
    // are loaded again. A second failure ends the start without another question.
    if (!loaded) {
        if (Ask("Settings_Error", mtConfirmation, mbYesNo) != mrYes) {
            close();
            EndProgram();
            return false;
        }
        ShowStudioSettings();
        if (!LoadStudioSettings()) {
            EndProgram();
            return false;
        }
    }
    // The hot keys are the chosen station's: the table is built once its ini is current.
    InitHotKeys();
    SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
    // The interface thread never waits on a table longer than a part of the queued audio.
    paradox::SetDefaultLockTimeoutMs(InterfaceWaitLimitMs());
    // Replaces the link's default of 1000 ms, so a synchronous command to a module holds the
    // interface thread no longer than a wait for a table lock may.
    StudioLink->SendTimeoutMs = InterfaceWaitLimitMs();
    return true;
}

// The link object and its peer events.
void TZMStudio_Main::StartStudioLink()
{
    // Several handlers set below hold this window's pointer, so the link must not outlive the
    // window; Shutdown frees it. They find the peer's group by its key, and the two that tell of a
    // hung or recovered peer only write to the monitor.
    CreateStudioLink();
    StudioLink->OnStartWindow = [this](TWinMSG&, const TPeerRecord& peer) { Extrenal_StartWindow(peer); };
    StudioLink->OnExitWindow = [this](TWinMSG&, const TPeerRecord& peer) { Extrenal_ExitWindow(peer); };
    StudioLink->OnHungup = [](TWinMSG&, const TPeerRecord& peer) {
        MonitorSystemMessage(PeerMonitorLine("Не отвечает", peer), false);
    };
    StudioLink->OnRespond = [](TWinMSG&, const TPeerRecord& peer) {
        MonitorSystemMessage(PeerMonitorLine("Снова отвечает", peer), false);
    };
    StudioLink->OnData = [this](TIpcHandle sender, int kind, int value, const std::vector<uint8_t>& data) {
        return WMCOPYDATA(sender, kind, value, data);
    };
    StudioLink->OnCommand = [this](TIpcHandle sender, int command, int value) {
        return ReceiveCMD(sender, command, value);
    };
}

// The database engine's leftovers and probe, then every table of the catalogue.
bool TZMStudio_Main::StartDataBases()
{
    // A restore killed part-way is undone or finished before any table is opened.
    for (const TRestoreNote& note : SettleStationRestores())
        MonitorFailure("Базы данных", MonitorLine(note.Text));
    SplashStatusText = Lang->GetMsg("Start_BDE", texts_.get());
    Delay(10);
    FreeBDE();
    IdleStep(false);
    RegisterBuiltInEngine();
    CheckBDEInstall();
    if (!CheckBDE()) {
        EndProgram();
        return false;
    }

    SplashStatusText = Lang->GetMsg("Check_Bases", texts_.get());
    IdleStep(false);
    if (!VerifyDataBases()) {
        EndProgram();
        return false;
    }
    return true;
}

// The plug-ins, the remote-state object, the two players and their output devices.
void TZMStudio_Main::StartPlayers()
{
    SplashStatusText = Lang->GetMsg("Start_Plugins", texts_.get());
    IdleStep(false);
    ListDspPlugins(StudioSettings.Plugins);
    // Sends a block of state lines to the output modules in code page 1251, with 256 as both kind
    // and value; WMCOPYDATA takes the modules' own blocks under the same kind. With no link the
    // block counts as delivered, and the result is false only when a link exists and some module
    // did not take the block.
    Remote = std::make_unique<TRemote>([](const std::string& block) {
        const std::string bytes = Utf8ToCp1251(block);
        return !StudioLink || StudioLink->SendDataToPeersByKey(OutputModuleKey, 256, bytes.data(), bytes.size(), 256);
    });
    CreateStudioPlayers();
    // The error handler is in place before the devices are opened, so an error raised during the
    // opening also reaches Write_Error_Player.
    for (auto& player : StudioPlayers)
        player->OnDeviceError = [this](TWavePlayer& output, int code) { Write_Error_Player(output, code); };
    OpenOutputDevices();
}

// Every panel's Init in its order, and the services brought up between them.
void TZMStudio_Main::InitPanels()
{
    SplashStatusText = Lang->GetMsg("Init_Windows", texts_.get());
    IdleStep(false);
    LoadColorTheme(StudioSettings.ColorTheme);
    for (TStudioPanelId id : {TStudioPanelId::All, TStudioPanelId::Timers, TStudioPanelId::Retrans,
                              TStudioPanelId::Aphir, TStudioPanelId::PListen}) {
        Panels.Call(&TStudioPanel::Init, id);
        // The on-air player's DSP chain is part of bringing the on-air panel up.
        if (id == TStudioPanelId::Aphir)
            LoadAirPlugins();
        IdleStep(false);
    }
    // The exclusion state exists before the hour clock and the playlist are initialised, and the
    // handler is set only after the state has been made.
    CreateExclusionState();
    ExclusionChangeHandler = [this] { Exclusion_Change(); };
    Panels.Each(&TStudioPanel::Init, TStudioPanelId::Broad, TStudioPanelId::Playlist);
    IdleStep(false);
    CreateReportWriter();
    SetReportVersionText(VersionCaption(StudioVersion.Major, StudioVersion.Minor,
                                        StudioVersion.Release, StudioVersion.Build,
                                        StudioVersion.Suffix));
    LoadCommands();
    IdleStep(false);
    Panels.Call(&TStudioPanel::Init, TStudioPanelId::Synhro);
    Emergency = std::make_unique<TEmergency>();
}

// The colour theme, the window's place, and the window shown with its fade-in.
void TZMStudio_Main::StartKernel()
{
    SplashStatusText = Lang->GetMsg("Start_Kernel", texts_.get());
    UpdateColorTheme();
    if (StudioSettings.ScreenMode == 0) {
        // PlaceWindow changes the size and so causes a resize event. With the layout off that
        // event does nothing, and the panels are laid out once, by PanScreenResize below. A
        // station without stored values gets 1024 x 768 at the top left corner.
        layoutOn_ = false;
        OpenStationIni();
        TIniFile& ini = *ZMIni.StationIni;
        // The place is the window's frame, stored and put back as such.
        PlaceWindow(*this,
                    QRect(ini.ReadInteger("Studio", "Left", 0), ini.ReadInteger("Studio", "Top", 0),
                          ini.ReadInteger("Studio", "Width", 1024),
                          ini.ReadInteger("Studio", "Height", 768)));
        CloseStationIni();
    }
    layoutOn_ = true;
    PanScreenResize();
    HotKeyHintsPending = true;
    show();
    setWindowOpacity(15 / 255.0);
    // Fades in over fifteen steps, from 15 to 239, with 10 ms between them, which is about 150 ms.
    // The last step falls short of full opacity, so it is set exactly afterwards.
    for (int opacity = 15; opacity < 240; opacity += 16) {
        setWindowOpacity(opacity / 255.0);
        Delay(10);
    }
    setWindowOpacity(1.0);
}

void TZMStudio_Main::MainTimer_Run()
{
    if (Busy)
        return;
    // The rollback clears Busy on every way out, an exception included. MainTimer_Init works
    // differently and leaves the flag set when the start ends the program.
    const QScopedValueRollback<bool> busy(Busy, true);
    SplashStatusText = Lang->GetMsg("Start_Sheduler", texts_.get());
    IdleStep(false);
    for (TStudioPanelId id :
         {TStudioPanelId::Timers, TStudioPanelId::PListen, TStudioPanelId::Broad,
          TStudioPanelId::Playlist, TStudioPanelId::Aphir})
        RunPanel(id);
    SplashStatusText.clear();
    for (TStudioPanelId id : {TStudioPanelId::All, TStudioPanelId::Retrans})
        RunPanel(id);
    // The air starts whatever step failed: a failed one is tried again by the main tick.
    SetStage(&TZMStudio_Main::MainTimer_Tick);
    if (splash_) {
        splash_->close();
        splash_ = nullptr;
    }
    // An application that became active during the start was ignored by the state handler, which
    // listens only in the tick stage. Without this call the hot keys would stay dead until the
    // user left the program and came back.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        FormActivate();
}

// Starts one panel and keeps pendingRuns_ true to the outcome. The first failure adds an entry,
// later failures go into that same entry, and a success removes it, so a panel has at most one.
// The failure does not leave this method, which lets the caller go on to the next panel.
void TZMStudio_Main::RunPanel(TStudioPanelId id)
{
    auto pending = std::find_if(pendingRuns_.begin(), pendingRuns_.end(),
                                [id](const TPendingRun& run) { return run.Id == id; });
    try {
        // However its tables were opened, a panel's start waits on another workplace's locks
        // no longer than a tick: what it gives up is tried again.
        const TTickTableWaits tableWaits;
        Panels.Call(&TStudioPanel::Run, id);
    } catch (const std::exception& error) {
        if (pending == pendingRuns_.end())
            pending = pendingRuns_.insert(
                pending, {id, TRetryStep("Запуск панели «" + StudioPanelCaption(id) + "»")});
        pending->Step.Failed(error, CurrentClock().TickMs());
        return;
    }
    if (pending != pendingRuns_.end()) {
        pending->Step.Succeeded();
        pendingRuns_.erase(pending);
    }
}

void TZMStudio_Main::RetryPanelRuns()
{
    const uint64_t now = CurrentClock().TickMs();
    // The due ids are collected first because RunPanel erases an entry when the panel starts,
    // which would spoil a loop running over pendingRuns_ itself.
    std::vector<TStudioPanelId> due;
    for (const TPendingRun& run : pendingRuns_)
        if (run.Step.Due(now))
            due.push_back(run.Id);
    for (TStudioPanelId id : due)
        RunPanel(id);
}

// One round of the studio's repeated work. A step that throws ends the round: the failure is kept
// in PendingError and the next round begins again from the top. Panel starts and sound cards come
// before the players' ticks, and the output status is gathered after the panels have had theirs.
void TZMStudio_Main::MainTimer_Tick()
{
    if (Busy)
        return;
    Busy = true;
    // No step of the tick waits long on a table another workplace holds.
    const TTickTableWaits tableWaits;
    try {
        // Tells the failure kept by an earlier round. It is cleared once told, so one failure
        // gives one line, and a step that goes on failing gives a new line each round.
        if (!PendingError.empty()) {
            MonitorSystemMessage("Внутренняя ошибка: " + PendingError, true);
            PendingError.clear();
        }
        // The timer was started at 50 ms for the start-up stages; from the first tick on it fires
        // every 20 ms.
        MainTimer->setInterval(20);
        RetryPanelRuns();
        WMTimeChange();
        CheckSoundCards();
        MonitorControlPoint("Player.L.Tick");
        if (StudioPlayers[ListenPlayer] && StudioPlayers[ListenPlayer]->IsOutputOpen())
            StudioPlayers[ListenPlayer]->TimerTick();
        if (TStudioPanel* listen = Panels.Get(TStudioPanelId::PListen))
            listen->Tick();
        if (HotKeyHintsPending) {
            HotKeyHintsPending = false;
            ApplyHotKeyHints();
        }
        MonitorControlPoint("WriteReport.Tick");
        FlushReports(true);
        MonitorControlPoint("Broad.Tick");
        // The playlist gets its tick only in a round where the hour clock's tick returned true,
        // and always after it.
        if (TStudioPanel* clock = Panels.Get(TStudioPanelId::Broad); clock && clock->Tick())
            if (TStudioPanel* playlist = Panels.Get(TStudioPanelId::Playlist))
                playlist->Tick();
        // The status starts with whether the on-air output is open, goes to OnOutputStatus if that
        // is set, and then to OutputStatusTick, so the hook has its turn before the status is
        // used.
        TOutputStatus status;
        status.OutputOpen = StudioPlayers[AirPlayer] && StudioPlayers[AirPlayer]->IsOutputOpen();
        if (OnOutputStatus)
            OnOutputStatus(status);
        OutputStatusTick(status);
        MonitorControlPoint("Emergency_Tick");
        if (Emergency)
            Emergency->Tick();
        if (Remote)
            Remote->Tick();
    } catch (const std::exception& failure) {
        // The text begins with the monitor's current control point, which tells which step failed.
        // A new step in the round should set its own point, or its failures are reported under the
        // step before it. The line is cut to 255 characters.
        PendingError = CharLeft(
            MonitorLine("(" + StudioMonitor.CurrentControlPoint + ") " + FailureText(failure)),
            255);
    }
    Busy = false;
}

void TZMStudio_Main::MainTimer_Stop()
{
    if (Busy)
        return;
    Busy = true;
    {
        // The inner braces limit this lock-wait budget to the panels' stops, so it has ended
        // before the fade-out begins.
        const paradox::LockWaitBudget closeWaits(CloseLockWaitMs);
        ClosePanels(Panels, "остановка", &TStudioPanel::Stop,
                    {TStudioPanelId::Timers, TStudioPanelId::PListen, TStudioPanelId::Broad,
                     TStudioPanelId::Playlist, TStudioPanelId::Aphir, TStudioPanelId::All,
                     TStudioPanelId::Retrans});
    }
    for (int opacity = 255; opacity > 16; opacity -= 16) {
        setWindowOpacity(opacity / 255.0);
        Delay(10);
    }
    setWindowOpacity(0);
    // The fade is over and the window fully transparent; the last stage comes 100 ms later, at the
    // timer's next firing.
    MainTimer->setInterval(100);
    SetStage(&TZMStudio_Main::MainTimer_Bye);
    Busy = false;
}

void TZMStudio_Main::MainTimer_Bye()
{
    // Stopping the timer makes this stage run once. If the session's end has already shut the
    // studio down, Shutdown returns at once and only the end of the event loop is left to do.
    MainTimer->stop();
    CloseStep("освобождение текстов горячих клавиш", [] { FreeHotKeyLanguage(); });
    Shutdown();
    if (Terminate)
        Terminate();
}

void TZMStudio_Main::WMQueryEndSession()
{
    // The studio takes itself down in order (exit row, players, peers' good-byes) and ends:
    // left shut down but running, it would play nothing should the session go on.
    if (shutDown_)
        return;
    Shutdown();
    // This way skips the stop stage, so the panels get Bye without a Stop before it. A panel's Bye
    // must therefore not count on Stop having run.
    if (Terminate)
        Terminate();
}

void TZMStudio_Main::Shutdown()
{
    if (shutDown_)
        return;
    // Set before the first step, so a second request that comes in while the steps run, such as
    // the session ending during a normal close, returns at once and nothing is released twice.
    shutDown_ = true;
    // With the timer stopped WMCOPYDATA refuses incoming blocks, and once the link is set inactive
    // below ReceiveCMD ignores commands too, so modules cannot reach objects that are being
    // released.
    MainTimer->stop();
    Delay(50);
    // Each step is guarded on its own: one that fails does not keep the later ones (the
    // exit row, each panel, the players, the language service) from being released, and no
    // step waits long for a table another workplace holds.
    const paradox::LockWaitBudget closeWaits(CloseLockWaitMs);
    if (StudioLink)
        StudioLink->Active = false;
    using TCloseSteps = std::vector<std::pair<std::string, std::function<void()>>>;
    // These steps need things that are released later: the window's place goes to the station's
    // ini, and the exit row must be written and flushed while the report writer still exists.
    const TCloseSteps before = {
        {"запись места окна", [this] { WriteSizeStudio(); }},
        {"строка выхода в отчёте",
         [] {
             ReportTextEvent(rtExit, "", "");
             FlushReports(false);
         }},
        {"снятие горячих клавиш", [this] { FormDeactivate(); }},
    };
    // The order follows who uses whom. The pump stops before the players it feeds are freed, and
    // the language goes last, because the steps before it may still need its texts. A new step
    // belongs ahead of whatever it relies on.
    const TCloseSteps after = {
        {"остановка подачи звука в эфир", [this] { AirPump->Stop(); }},
        {"закрытие записи отчёта",
         [] {
             FreeReportWriter();
             ReportErrorSink = nullptr;
         }},
        {"закрытие строк состояния", [] { Remote.reset(); }},
        {"освобождение списка команд", [] { FreeCommands(); }},
        {"сохранение настроек индикаторов", [] { SaveIndicators("LedS-", false); }},
        {"закрытие плееров", [] { FreeStudioPlayers(); }},
        {"закрытие связи с модулями", [] { FreeStudioLink(); }},
        {"закрытие срочных оповещений", [] { Emergency.reset(); }},
        {"освобождение особых режимов", [] { FreeExclusionState(); }},
        {"закрытие окна проверки звуковой карты", [] { CloseCheckCardWindow(); }},
        {"освобождение языка",
         [this] {
             texts_.reset();
             Lang.reset();
         }},
    };
    for (const auto& [what, step] : before)
        CloseStep(what, step);
    ClosePanels(Panels, "закрытие", &TStudioPanel::Bye,
                {TStudioPanelId::Aphir, TStudioPanelId::Playlist, TStudioPanelId::Retrans,
                 TStudioPanelId::Timers, TStudioPanelId::PListen, TStudioPanelId::Broad,
                 TStudioPanelId::All});
    for (const auto& [what, step] : after)
        CloseStep(what, step);
}

void TZMStudio_Main::Exclusion_Change()
{
    Panels.Each(&TStudioPanel::ChangeExclusion, TStudioPanelId::Broad, TStudioPanelId::Playlist,
                TStudioPanelId::All);
}

bool TZMStudio_Main::CheckBDE()
{
    TDataBaseCheck check;
    check.Texts = texts_.get();
    // The start ends after the box: the monitor's log and the error log keep why.
    check.Failed = [](const std::string& why) { MonitorFailure("Запуск ZMStudio прерван", why); };
    return check.CheckBDE();
}

void TZMStudio_Main::FreeBDE()
{
    TDataBaseCheck().FreeBDE();
}

// Checks the catalogue's tables one by one, creates missing ones and brings their structure up to
// date. It returns false in two cases only: the user declines to create a missing table, or a
// structure cannot be updated. A damaged table or one held by another workplace is told in the
// monitor and passed over.
bool TZMStudio_Main::VerifyDataBases()
{
    bool yesToAll = false;
    for (int number = 0; number < kTableCount; ++number) {
        IdleStep(false);
        if (number == kEditListTable)
            continue;  // the office's working day table
        auto descriptor = GetTableDescriptor(number);
        // The report table's name depends on today's date, so its absence is ordinary at the start
        // of a new period. That is why it is created below, with its folder, without a question.
        const std::string path =
            number == kReportTable ? GetRepTableName(kReportTable, Date()) : GetTablePath(number);
        std::error_code error;
        if (!fs::exists(ResolveStoredPath(path), error)) {
            if (number != kReportTable && !yesToAll) {
                const TModalResult answer = Ask("Base_Dnt_Exists", mtWarning, mbOKCancel | ButtonBit(mbYesToAll),
                                                {descriptor->description});
                // Yes to all creates this table and the later missing ones without asking again;
                // OK creates just this one. Any other answer, closing the box included, ends the
                // start.
                if (answer == mrYesToAll)
                    yesToAll = true;
                else if (answer != mrOk)
                    return false;
            }
            if (number == kReportTable)
                fs::create_directories(ResolveStoredPath(IncludeBackslash(StudioSettings.Report)), error);
            CreateTable(path, number);
        }
        std::exception_ptr openFailure;
        // TableHeldByAnother, 1 (could not be opened) and 2 (structure not updated) are handled
        // below; another result means the table is ready. For result 1 openFailure carries the
        // reason to TellUnopenedTable.
        const int result = CheckTableStructure(path, number, &openFailure);
        const std::string file = fs::path(ResolveStoredPath(path)).filename().string();
        if (result == TableHeldByAnother) {
            // Locked is not damaged: the table is checked at a later start, and this one goes on.
            MonitorSystemMessage(
                "Таблица «" + MonitorName(file) +
                    "» занята другим рабочим местом: её проверка при запуске пропущена",
                true);
            continue;
        }
        if (result == 1) {
            TellUnopenedTable(descriptor->description, file, openFailure);
            continue;
        }
        if (result == 2) {
            MonitorSystemMessage(
                "Запуск ZMStudio прерван: не удалось обновить структуру таблицы «" +
                    MonitorName(descriptor->description) + "» (" + MonitorName(file) + ")",
                true);
            Ask("Base_Update_Error", mtError, mbOKOnly, {descriptor->description});
            close();
            return false;
        }
    }
    return true;
}

void TZMStudio_Main::SetScreenMode()
{
    const bool layout = layoutOn_;
    // Changing the flags and showing the window cause resize events, which lead to
    // PanScreenResize. As appliedScreenMode_ still holds the old mode, that method would call this
    // one again; with the layout off it returns at once. The earlier state is put back at the end.
    layoutOn_ = false;
    const int mode = StudioSettings.ScreenMode;
    if (mode == 1) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
        showMaximized();
    } else if (mode == 2) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        showMaximized();
    } else {
        setMinimumSize(MinWidth, MinHeight);
        // Only a window coming from mode 1 or 2 needs its ordinary flags back. Qt hides a window
        // when its flags change, so showNormal must follow, as showMaximized does in the other
        // modes.
        if (appliedScreenMode_ > 0) {
            setWindowFlags(Qt::Window);
            showNormal();
        }
        // On a screen smaller than the minimum the minimum gives way; the window lies on it.
        PlaceWindow(*this, WindowFrameRect(*this));
    }
    appliedScreenMode_ = mode;
    layoutOn_ = layout;
}

void TZMStudio_Main::PanScreenResize()
{
    if (!layoutOn_)
        return;
    if (appliedScreenMode_ != StudioSettings.ScreenMode)
        SetScreenMode();
    // With an area 1200 wide the clock column takes 360 and starts at x 840. That leaves 838 for
    // the upper band; below it the on-air panel takes 0 to 419, the playlist starts at 420 with a
    // width of 418, and the library stands under the clock.
    const QRect area = centralWidget()->rect();
    const int clockWidth = ClockColumnWidth(area.width());
    const int top = 150;
    F_Timers1->setGeometry(area.width() - clockWidth, 0, clockWidth, top);
    // The relay frame stands between the hour clock and the clock panel while it is shown (the
    // hour clock slides it; laid out here it has slid all the way in). On a narrow window the
    // hour clock's band keeps its whole texts as long as the relay frame keeps room for its
    // own; short of that the band's clock names give way first.
    const int bandRoom = area.width() - clockWidth - 2;
    F_Retrans1->setVisible(StudioSettings.Use_Retrans && !relaySlidAway_);
    int relayWidth = 0;
    // isVisibleTo looks at the frame's own state below this window, so the relay frame is also
    // given room when the layout runs before the window is shown, as it does in StartKernel.
    if (F_Retrans1->isVisibleTo(this)) {
        // An example with 838 of room: if the hour clock needs at least 300 and prefers 500, and
        // the relay frame needs 250, then most is 500, least is 250, and the relay frame gets 838
        // - 1 - 500 = 337. The band is then set to exactly its preferred 500.
        const int most =
            std::clamp(bandRoom - F_Broad1->minimumSizeHint().width(), 0, RelayFrameWidth(10));
        // The minimum is held to `most`, because std::clamp requires its lower bound not to exceed
        // the upper one.
        const int least = std::min(F_Retrans1->minimumSizeHint().width(), most);
        // The band ends 1 pixel short of the relay frame.
        relayWidth = std::clamp(bandRoom - 1 - F_Broad1->sizeHint().width(), least, most);
    }
    const int broadWidth = bandRoom - relayWidth;
    F_Broad1->setGeometry(0, 0, broadWidth - 1, top);
    F_Retrans1->setGeometry(broadWidth, 0, relayWidth, top);
    const int half = (area.width() - clockWidth - 2) / 2;
    F_Aphir1->setGeometry(0, top + 1, half, area.height() - top - 5);
    F_Playlist->setGeometry(half + 1, top + 1, area.width() - clockWidth - half - 3, area.height() - top - 5);
    F_All1->setGeometry(area.width() - clockWidth, top + 1, clockWidth - 4, area.height() - top - 5);
    WriteSizeStudio();
}

// Three tenths of the width, held between 260 and 400: 1200 gives 360, 800 gives 260 and 1600
// gives 400.
int ClockColumnWidth(int clientWidth)
{
    return std::clamp(clientWidth * 3 / 10, 260, 400);
}

// The slide runs from 0 (away) to 10 (fully in) at 50 pixels a unit, so 5 gives 250 and 10 gives
// 500. Values outside the range are held to its ends.
int RelayFrameWidth(double slide)
{
    return int(std::clamp(slide, 0.0, 10.0) * 50);
}

// During the slide only the relay frame moves, with its right edge kept 2 pixels short of the
// clock panel: with the clock at x 840 and slide 5 the frame is 250 wide and starts at 588. The
// full layout waits for the finished call, which also records in relaySlidAway_ whether the frame
// is gone, so that a later resize does not show it again.
void TZMStudio_Main::SlideRelayFrame(double slide, bool finished)
{
    F_Retrans1->setVisible(!finished || slide > 0);
    if (finished) {
        relaySlidAway_ = slide <= 0;
        PanScreenResize();
        return;
    }
    const int width = RelayFrameWidth(slide);
    F_Retrans1->setGeometry(F_Timers1->x() - width - 2, F_Retrans1->y(), width,
                            F_Retrans1->height());
}

void TZMStudio_Main::WriteSizeStudio()
{
    // Only the ordinary window's place is kept; a maximised one would overwrite the place to go
    // back to. Before a station's ini is chosen there is nowhere to write, and a hidden window's
    // place is not worth keeping. StartKernel reads the same four values back.
    if (StudioSettings.ScreenMode != 0 || ZMIni.IniFileName.empty() || !isVisible())
        return;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    ini.BeginUpdate();
    const QRect frame = WindowFrameRect(*this);
    ini.WriteInteger("Studio", "Left", frame.x());
    ini.WriteInteger("Studio", "Top", frame.y());
    ini.WriteInteger("Studio", "Width", frame.width());
    ini.WriteInteger("Studio", "Height", frame.height());
    ini.EndUpdate();
    CloseStationIni();
}

void TZMStudio_Main::UpdateIndicators()
{
    ApplyPlayerSettings();
    // Meters left on their old settings would write those back at shut-down.
    Panels.Each(&TStudioPanel::ApplyIndicators, TStudioPanelId::Aphir, TStudioPanelId::Retrans,
                TStudioPanelId::PListen, TStudioPanelId::Synhro);
}

void TZMStudio_Main::UpdateColorTheme()
{
    LoadColorTheme(StudioSettings.ColorTheme);
    ApplyColorTheme(*this);
    update();
}

void TZMStudio_Main::RequestClose()
{
    // A close is taken only from the main tick, so a request during the start, or a second one
    // while the studio is already closing, is ignored.
    if (stage_ != &TZMStudio_Main::MainTimer_Tick)
        return;
    const std::string text = Lang->GetDialogText("Exit", texts_.get());
    if (ZMMessageDlgTimed(text, mtConfirmation, mbYesNo, mrNo, 30) != mrYes)
        return;
    if (SaveChangedTexts)
        SaveChangedTexts();
    // From here on resize events no longer lay out the panels, which the next stage begins to
    // stop.
    layoutOn_ = false;
    SetStage(&TZMStudio_Main::MainTimer_Stop);
    MainTimer->start();
}

void TZMStudio_Main::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: a confirmed request runs the shut-down stages.
    if (!Terminated) {
        event->ignore();
        RequestClose();
        return;
    }
    event->accept();
}

void TZMStudio_Main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PanScreenResize();
}

// Builds the shortcuts afresh from the current table. The old ones are dropped first, so a
// repeated call does not register a key twice, and with hot keys switched off none remain. A key
// with no Qt code or no name in the table is passed over.
void TZMStudio_Main::FormActivate()
{
    FormDeactivate();
    if (StudioSettings.DisableHotKeys)
        return;
    std::vector<std::pair<THotKey, int>> keypad;
    for (int i = 0; i < HotKeyCount; ++i) {
        const int combined = HotKeyToQtKey(ActiveHotKey(i));
        if (combined == 0 || HotKeys[static_cast<size_t>(i)].Name.empty())
            continue;
        // Keypad keys are gathered for a handler of their own instead of becoming QShortcuts. Both
        // ways lead to WMHotKey with the same id, HotKeyFirstId plus the place in the table.
        if (HotKeyOnKeypad(ActiveHotKey(i))) {
            keypad.emplace_back(ActiveHotKey(i), HotKeyFirstId + i);
            continue;
        }
        auto shortcut = std::make_unique<QShortcut>(QKeySequence(QKeyCombination::fromCombined(combined)), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        const int id = HotKeyFirstId + i;
        connect(shortcut.get(), &QShortcut::activated, this, [this, id] { WMHotKey(id); });
        hotKeys_.push_back(std::move(shortcut));
    }
    if (!keypad.empty())
        keypadHotKeys_ =
            std::make_unique<TKeypadHotKeys>(std::move(keypad), [this](int id) { WMHotKey(id); });
}

void TZMStudio_Main::FormDeactivate()
{
    hotKeys_.clear();
    keypadHotKeys_.reset();
}

void TZMStudio_Main::ApplyHotKeyHints()
{
    // In the table's order: a control named by two keys shows the later one's hint.
    for (int i = 0; i < HotKeyCount; ++i)
        for (QWidget* control : HotKeyHintControls(HotKeyFirstId + i))
            control->setToolTip(QString::fromStdString(HotKeyHint(i)));
    // Dropping and rebuilding the shortcuts puts a changed key table into force at once. While the
    // program is not active they are only dropped, and the next activation builds them.
    FormDeactivate();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive || isActiveWindow())
        FormActivate();
}

void TZMStudio_Main::WMHotKey(int id)
{
    RunHotKeyAction(id);
}

// Acts on a clock jump of two minutes or more in either direction: 90 seconds is ignored, an hour
// is passed on. Look is called on every tick and moves its base, so several smaller corrections on
// different ticks do not add up to a jump.
void TZMStudio_Main::WMTimeChange()
{
    const double jump = clockJump_.Look(Now(), CurrentClock().TickMs());
    if (std::abs(jump) < 2.0 / MinsPerDay)
        return;
    UpdateNow();
    Panels.Each(&TStudioPanel::TimeChange, TStudioPanelId::Broad, TStudioPanelId::Playlist,
                TStudioPanelId::Aphir, TStudioPanelId::Timers, TStudioPanelId::Retrans,
                TStudioPanelId::PListen, TStudioPanelId::Synhro, TStudioPanelId::All);
}

void TZMStudio_Main::Extrenal_StartWindow(const TPeerRecord& peer)
{
    if (StudioLink)
        StudioLink->SendCommand(peer.Wnd, LinkCommand, true, LinkHello);
    MonitorSystemMessage(PeerMonitorLine("Подключен", peer), false);
    if (peer.Key == OutputModuleKey) {
        if (Remote)
            Remote->Connect(peer.ClassName);
    } else if (peer.Key == MicrophoneKey) {
        // The command goes to every microphone module, not just the one that has connected, and
        // without waiting for an answer.
        if (StudioLink)
            StudioLink->SendToPeersByKey(MicrophoneKey, 0, false, 3);
    } else if (RelayLink.StartApp) {
        RelayLink.StartApp(peer);
    }
}

void TZMStudio_Main::Extrenal_ExitWindow(const TPeerRecord& peer)
{
    MonitorSystemMessage(PeerMonitorLine("Завершение", peer), false);
    if (peer.Key == OutputModuleKey) {
        // Shutdown releases Remote before it closes the link, so an exit told after that finds no
        // Remote.
        if (Remote)
            Remote->Disconnect(peer.ClassName);
    } else if (peer.Key != MicrophoneKey && RelayLink.ExitApp) {
        RelayLink.ExitApp(peer);
    }
}

int32_t TZMStudio_Main::WMCOPYDATA(TIpcHandle sender, int kind, int value, const std::vector<uint8_t>& data)
{
    // Copy-data is taken only while the main loop runs and the link is active.
    if (!MainTimer->isActive() || !StudioLink || !StudioLink->Active)
        return 0;
    // The key decides the way. An unknown sender has a negative key and is dropped, as are blocks
    // from a microphone module; an output module's blocks go to Remote; for the rest the key is
    // the relay source's number. The sender gets 0 in every case, so the answer does not show
    // whether the block was used.
    const int32_t key = StudioLink->KeyOfWindow(sender);
    if (key < 0 || key == MicrophoneKey)
        return 0;
    if (key == OutputModuleKey) {
        if (kind == 256 && Remote) {
            const std::string text = Cp1251ToUtf8(std::string(data.begin(), data.end()));
            // The length passed on is that of the converted text: a Cyrillic letter takes one byte
            // in code page 1251 and two in UTF-8.
            Remote->Receive(value, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }
        return 0;
    }
    // Kind 0 is the source's own data and passes through undecoded with its value. With kind 1 the
    // value names the type of information that ReceiveInfoData decodes.
    if (kind == 0 && RelayLink.ReceiveData)
        RelayLink.ReceiveData(key, data, value);
    else if (kind == 1)
        ReceiveInfoData(key, value, data);
    return 0;
}

int32_t TZMStudio_Main::ReceiveCMD(TIpcHandle sender, int command, int value)
{
    if (!StudioLink || !StudioLink->Active)
        return 0;
    // The peer is null for a sender the link does not know, and its command is dropped. Commands
    // from output and microphone modules are not passed on either.
    const TPeerRecord* peer = StudioLink->FindPeer(sender);
    if (peer && peer->Key != OutputModuleKey && peer->Key != MicrophoneKey && RelayLink.ReceiveCMD)
        RelayLink.ReceiveCMD(*peer, command, value);
    return 0;
}

void TZMStudio_Main::ReceiveInfoData(int source, int type, const std::vector<uint8_t>& data)
{
    // Only the source now in use is heard; titles and records from other connected sources are
    // dropped, as is everything when there is no way to ask which source is active.
    if (!RelayLink.ActiveSource || RelayLink.ActiveSource() != source)
        return;
    switch (type) {
    case 0:
        if (const auto title = Decode_Title(data); title && RelayLink.New_TitleData)
            RelayLink.New_TitleData(title->Kind, title->LengthMs, title->Text);
        break;
    case 1: {
        const auto record = Get_DRCP_Data(data);
        if (!record)
            break;
        // Every readable record goes into the report, whether or not the detector is waiting for
        // one. What follows concerns only a waiting detector.
        ReportTextEvent(rtDetector, DrcpReportTitle(*record), "> DRCP <");
        if (!RelayLink.DetectorAwaitsBlock || !RelayLink.DetectorAwaitsBlock())
            break;
        // OnDrcpRecord stands first, so it sees the record even when the studio goes by audio
        // alone. The detector is triggered only if the hook accepted the record and CheckAudioOnly
        // is off.
        if (OnDrcpRecord && OnDrcpRecord(*record) && !StudioSettings.CheckAudioOnly && RelayLink.Detector_RealRecognize)
            RelayLink.Detector_RealRecognize(HeadStationTrigger, "");
        break;
    }
    case 2:
        if (const auto block = Get_NewBlockData(data); block && RelayLink.New_BlockData)
            RelayLink.New_BlockData(block->Kind, block->LengthMs, block->Text);
        break;
    case 4:
        if (OnDrcpClock)
            OnDrcpClock();
        break;
    default:
        break;
    }
}

void TZMStudio_Main::Write_Error_Player(TWavePlayer& output, int code)
{
    TMediaFileRec element;
    element.Kind = etError;
    // The card number comes from comparing addresses: the on-air player's output is 0 and another
    // output is 1, so the on-air player must exist when an error is told. The code is written in
    // hex, so 10 appears as A, and the title is cut to 64 characters.
    element.Title = CharLeft("Error Soundcard" + std::to_string(&output == &StudioPlayers[AirPlayer]->Output() ? 0 : 1) +
                                 ", Code =" + IntToHex(static_cast<uint32_t>(code), 1),
                             64);
    ReportEvent(rtError, element);
}
