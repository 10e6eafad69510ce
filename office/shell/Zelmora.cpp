/*
 * Builds the office launcher, a narrow bar of buttons with a help line, and carries the program
 * from start to shut-down. The constructor loads the language and arms TimerStart, whose first
 * tick runs the start sequence: station, settings, password, database checks, player and commands.
 * TimerStart then serves the device and backup check, MainTimer the player and the archive check.
 * EndProgram can cut the start short at several points. Started is set only when the sequence has
 * run through, and FormClose uses it to decide what there is to release.
 */
#include "office/shell/Zelmora.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/shell/FPresent.h"
#include "office/shell/FWaitDevice.h"
#include "office/shell/OfficeCommandLine.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Selradio.h"
#include "office/shell/ZelmoraBackup.h"
#include "office/shell/ZelmoraUpdate.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/VersionCaption.h"
#include "shared/ZMPassword.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCheck.h"
#include "shared/station/FAccess.h"
#include "shared/station/FRMessage.h"
#include "shared/station/RestoreJournal.h"
#include "shared/station/ZMCommands.h"

TLanguageListVar MainList;
TDateTime OneSecondTime = 0;
std::array<bool, OpenFlagCount> OpenFlags{};

namespace {

constexpr int ClientWidth = 523;
constexpr int ClientHeight = 62;
constexpr int ButtonWidth = 36;
constexpr int ButtonHeight = 32;
constexpr int PlayerBlockBytes = 4000;
constexpr int PlayerPieceBytes = 100;

// The row index is the button number, shared with Buttons, ButtonWindows and the button states, so
// rows cannot be reordered on their own. `hint` is the text used when no language is loaded, and
// the fallback for `hintKey`.
struct ButtonInfo {
    const char* name;
    const char* hintKey;
    const char* hint;
    const char* glyph;
};
const ButtonInfo ButtonInfos[lbButtonCount] = {
    {"SBOrg", "PlayList", "Редактор плейлистов, базы песен и джинглов", "♫"},
    {"SBAds", "Adv", "Менеджер рекламы", "$"},
    {"SBText", "Text", "Менеджер текстовых объявлений", "T"},
    {"SBEffects", "Effect", "Редактор эффектов", "✦"},
    {"SBBlock", "Minilist", "Редактор миниплейлистов", "☰"},
    {"SBChk", "Detector", "Настройка детектора начала рекламы", "◉"},
    {"SBNet", "Clocks", "Редактор муз. часов, стилей и категорий", "◷"},
    {"SBExclusion", "Exclusion", "Планирование особых режимов (траурных, праздничных)", "✝"},
    {"SBReport", "Report", "Процессор отчетов", "▤"},
    {"SBChange", "Exchange", "Обмен базами данных в сети", "⇄"},
    {"SBArh", "Arhiv", "Архивирование и обслуживание", "▣"},
    {"SBUpdateBase", "Update", "Обновить информацию в базах о файлах", "↻"},
    {"SBCommon", "Setting", "Настройки Zelmora 3 Office", "⚙"},
    {"SBAbout", "About", "О программе", "?"},
};

// Kept outside the launcher, so windows can be registered before one exists. A window registered
// later enables its button only at the next ApplyButtonStates.
std::array<std::function<void()>, lbButtonCount> ButtonWindows;

// The windows behind the buttons that exist so far; the others stay disabled until theirs
// are built.
bool ButtonWindowBuilt(int button)
{
    // Settings and About are opened by the launcher's own methods and need no entry in
    // ButtonWindows.
    return button == lbCommon || button == lbAbout || ButtonWindows[static_cast<size_t>(button)];
}

void SetGradient(QWidget& widget, const QColor& start, const QColor& end)
{
    widget.setStyleSheet(QString("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
                             .arg(start.name(), end.name()));
}

} // namespace

namespace {
// Called at the end of CheckArchiveDate; while it is empty no media check is started.
std::function<void()> StartMediaCheck;
}  // namespace

void SetStartMediaCheck(std::function<void()> check) { StartMediaCheck = std::move(check); }

// Called during the start sequence, after the databases are verified and before the player is
// created; it may stay empty.
std::function<void()> StartSettlement;

void SetStartSettlement(std::function<void()> settle)
{
    StartSettlement = std::move(settle);
}

void SetLauncherWindow(int button, std::function<void()> open)
{
    // A number outside the buttons is ignored, and an empty function takes a window away again.
    if (button >= 0 && button < lbButtonCount)
        ButtonWindows[static_cast<size_t>(button)] = std::move(open);
}

// ---------------------------------------------------------------------------------------
// The About box

class TAboutForm : public QDialog {
public:
    explicit TAboutForm(QWidget* parent) : QDialog(parent, Qt::Tool)
    {
        setObjectName("AboutForm");
        setWindowTitle(QString::fromUtf8("О программе"));
        auto* product = new QLabel("Zelmora 3", this);
        product->setObjectName("LabProduct");
        QFont font = product->font();
        font.setPointSize(font.pointSize() * 2);
        font.setBold(true);
        product->setFont(font);
        auto* thanks = new QLabel(QString::fromUtf8("Благодарности\n\nСотрудникам радиостанций, "
                                                    "испытавшим программу в эфире."),
                                  this);
        thanks->setObjectName("PanThanks");
        auto* close = new QPushButton(QString::fromUtf8("Закрыть"), this);
        close->setObjectName("SBClose");
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(product);
        layout->addWidget(thanks);
        layout->addWidget(close);
        if (Lang)
            Lang->Translate(*this);
        // Set after Translate, so that the caption with the version stands whatever title the
        // language file gives.
        setWindowTitle(QString::fromStdString(VersionCaption(MainVersion.Major, MainVersion.Minor,
                                                             MainVersion.Release, MainVersion.Build,
                                                             MainVersion.Suffix)));
        CentreOnScreen(*this);
    }
};

// ---------------------------------------------------------------------------------------

TZMOffice_Main::TZMOffice_Main(const std::vector<std::string>& arguments, QWidget* parent) : QWidget(parent)
{
    setObjectName("ZMOffice_Main");
    setWindowTitle(QString::fromStdString(ApplicationTitle));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Qt deletes the launcher after an accepted close, so it has to be created with new and must
    // not be used by its creator after that.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(palette);
    setAutoFillBackground(true);

    PanUsed = new QWidget(this);
    PanUsed->setObjectName("PanUsed");
    PanUsed->setStyleSheet("background: black;");
    HDShow = new QWidget(PanUsed);
    HDShow->setObjectName("HDShow");
    SetGradient(*HDShow, QColor(160, 160, 160), QColor(64, 64, 64));
    for (int i = 0; i < lbButtonCount; ++i) {
        auto* button = new QToolButton(PanUsed);
        button->setObjectName(ButtonInfos[i].name);
        button->setText(QString::fromUtf8(ButtonInfos[i].glyph));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        // A disabled button's glyph is dimmed, so the buttons that cannot be used stand out.
        button->setStyleSheet("QToolButton { color: white; background: transparent; }"
                              "QToolButton:disabled { color: rgb(88, 88, 88); }");
        // Buttons stand 37 pixels apart: button 3 starts at 2 + 3 * 37 = 113, and button 13 covers
        // 483 to 519, inside the width of 523.
        button->setGeometry(2 + i * (ButtonWidth + 1), 0, ButtonWidth, ButtonHeight);
        // Without tracking Qt reports moves only while a mouse button is held, and eventFilter
        // needs plain moves to show the hint.
        button->setMouseTracking(true);
        button->installEventFilter(this);
        // Stays so through the start sequence; the first device check after it enables what may be
        // used.
        button->setEnabled(false);
        Buttons[static_cast<size_t>(i)] = button;
    }
    PanUsed->setGeometry(0, 0, ClientWidth, ButtonHeight);
    EHelp = new QLabel(this);
    EHelp->setObjectName("EHelp");
    EHelp->setStyleSheet("background: black; color: white; padding-left: 4px;");
    EHelp->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EHelp->setGeometry(0, ButtonHeight, ClientWidth, ClientHeight - ButtonHeight);

    connect(Buttons[lbCommon], &QToolButton::clicked, this, &TZMOffice_Main::SBCommonClick);
    connect(Buttons[lbAbout], &QToolButton::clicked, this, &TZMOffice_Main::SBAboutClick);
    for (size_t i = 0; i < ButtonWindows.size(); ++i) {
        // The entry is looked up at the click and not at the connect, so a window registered later
        // works without a new connection. For Settings and About this handler does nothing while
        // their entries are empty.
        connect(Buttons[i], &QToolButton::clicked, this, [i] {
            if (ButtonWindows[i])
                ButtonWindows[i]();
        });
    }

    TimerStart = new QTimer(this);
    TimerStart->setObjectName("TimerStart");
    MainTimer = new QTimer(this);
    MainTimer->setObjectName("MainTimer");
    MainTimer->setInterval(MainInterval);
    connect(MainTimer, &QTimer::timeout, this, &TZMOffice_Main::MainTimerTick);
    // Both are called through function objects that are tested for empty before each call:
    // BackupBases by the nightly check, the archive run and the close, ReadDateArhived by
    // MainTimerTick.
    BackupBases = [this] { MakeBackup(); };
    ReadDateArhived = [this] { CheckArchiveDate(); };
    FormCreate(arguments);
}

// Covers a launcher that is destroyed without a close event; after an accepted close the release
// has already been done.
TZMOffice_Main::~TZMOffice_Main()
{
    if (!closed_)
        FormClose();
}

std::string TZMOffice_Main::MsgText(const char* key, const char* fallback) const
{
    return Lang ? Lang->GetText("MSG", key, MainList.get(), fallback) : fallback;
}

void TZMOffice_Main::SetStatus(const char* key, const char* fallback)
{
    SetStatusText(MsgText(key, fallback));
}

void TZMOffice_Main::FormCreate(const std::vector<std::string>& arguments)
{
    // Before any table is opened: a table keeps the wait it was opened with.
    paradox::SetDefaultLockTimeoutMs(OfficeLockWaitMs);
    Lang.reset();
    Started = false;
    backupBusy_ = false;
    LeaveMouse();

    InitProductIniPath();
    TIniFile productIni(ProductIniPath);
    const std::string languageFile = CharLeft(productIni.ReadString("Language", "Language", "Russian.lng"), 32);
    // An extension is dropped and a dot added: "ZMOffice.exe" and "ZMOffice" both give
    // "ZMOffice.", the start of the language file names.
    const std::string prefix = std::filesystem::path(ProgramName().empty() ? "ZMOffice" : ProgramName())
                                   .replace_extension("")
                                   .string() + ".";
    Lang = std::make_unique<TLanguage>(prefix);
    if (!Lang->Init(ProductIniPath, "Language", languageFile)) {
        Lang.reset();
        // The start timer stays off; without a language the program cannot go on, and a
        // hidden window must not keep it running.
        return EndProgram();
    }
    // The thread locale of the language ("Locale" constant) has no counterpart here: texts are
    // UTF-8 and dates are formatted by the runtime's own rules.
    Lang->LoadSection("Main", MainList);
    // The switches must be known before the start sequence, where ChooseStation and later the
    // archive check depend on them.
    AnalyzeParms(arguments);

    // The place is the frame's: stored from the frame, put back as the frame, so that the
    // window does not creep by its title bar from one run to the next.
    int place[4] = {0, 0, 0, 0};
    ReadWindowPos(0, place);
    PlaceWindowFrame(
        *this, LauncherFramePlace(QPoint(place[0], place[1]), QSize(ClientWidth, ClientHeight),
                                  WindowSystem().FrameMargins(*this), WindowSystem().FreeAreas()));

    hide();
    // The window starts 10 pixels wide and is slid open later, so the real width is kept here;
    // FormClose stores this one too.
    fullWidth_ = ClientWidth;
    setFixedSize(10, ClientHeight);
    TimerStart->setInterval(StartInterval);
    connect(TimerStart, &QTimer::timeout, this, &TZMOffice_Main::TimerStartTimer);
    TimerStart->start();
}

// Marks the end and calls the hook, but does not unwind its caller: code in the start sequence has
// to return right after it. terminated_ lets it be called twice, as happens when the database
// check ends the program and TimerStartTimer then does so again.
void TZMOffice_Main::EndProgram()
{
    if (terminated_)
        return;
    terminated_ = true;
    // The same value the closeSplash hook sets, so an end in mid-start takes the splash down too.
    RefreshCounter = SplashCloseCount;
    if (TerminateProgram)
        TerminateProgram();
}

void TZMOffice_Main::TimerStartTimer()
{
    TimerStart->stop();
    // TimerStart is used again for CheckBackupBase; left connected, its later timeouts would run
    // the start sequence again.
    disconnect(TimerStart, &QTimer::timeout, this, &TZMOffice_Main::TimerStartTimer);
    // Asks MainTimerTick for the archive check, which is made there once the start has gone
    // through.
    ArchiveCheckPending = true;
    // The pauses of the sequence let the user's Alt+F4 through: it is carried out at the end.
    startRunning_ = true;
    // Runs on every way out, early returns included. The remembered close is queued, so closeEvent
    // sees it after this method has returned and with startRunning_ down.
    const auto startEnded = qScopeGuard([this] {
        startRunning_ = false;
        if (closeAsked_)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });

    // Eleven widths, for i from 0 to 10. The window is shown only once the first is set, and the
    // full width is set outright afterwards, so the end does not depend on what SlideOpenWidth
    // gives last.
    for (int i = 0; i <= 10; ++i) {
        setFixedSize(SlideOpenWidth(fullWidth_, i), ClientHeight);
        if (i == 0)
            show();
        Delay(10);
    }
    setFixedSize(fullWidth_, ClientHeight);
    Delay(100);

    auto* splash = new TPresent;
    // These hooks let the shared station code report to the splash without knowing the office.
    // They are set before the restore and database checks, which come later in the sequence.
    DataBaseUi().setSplashStatus = [](const std::string& text) { SetStatusText(text); };
    DataBaseUi().closeSplash = [] { RefreshCounter = SplashCloseCount; };
    DataBaseUi().showProgress = [](const std::string& text, int percent) {
        ShowProgress(text, static_cast<float>(percent));
    };
    SetStatus("Init", "Инициализация");
    splash->show();
    Delay(100);

    const std::string question = LanguageBuildQuestion(MainVersion.Build, Lang->GetConst("Version", ""), Lang->CurrentFile());
    // An empty question means there is nothing to ask. Any answer but Yes ends the program.
    if (!question.empty() && DataBaseMessage(question, mtConfirmation, mbYesNo) != mrYes)
        return EndProgram();

    const std::string version = MainVersion.Text + "." + std::to_string(MainVersion.Build) + MainVersion.Suffix;
    setWindowTitle(QString::fromStdString(ApplicationTitle + " " + version));

    // TDateTime counts days, and a day has 86400 seconds.
    OneSecondTime = 1.0 / 86400.0;
    UpdateNow();

    // Raised only around the station choice, which may wait for the user as long as the window is
    // open.
    SplashPaused = true;
    const bool several = ChooseStation(false, this);
    SplashPaused = false;

    SetStatus("LoadParm", "Загрузка параметров");
    Delay(10);
    // Settings that cannot be loaded give the user one pass through the settings window; a second
    // failure ends the program.
    if (!LoadSettings()) {
        RunSettingsWindow();
        if (!LoadSettings()) {
            // While startRunning_ is up this only records the wish in closeAsked_; the real close
            // follows when the sequence has returned. The same goes for the CloseLauncher hook
            // below.
            close();
            return EndProgram();
        }
    }

    Delay(10);
    if (several)
        setWindowTitle(QString::fromStdString("ZMOffice " + ZMIni.StationName + " (" + version + ")"));
    ApplicationTitle = windowTitle().toStdString();

    BuildTablePaths();

    // Asked before the restore and database steps touch the station's files. The dialog can also
    // hand back a new password, and an empty one means no change. The flag true stores the
    // password for the start, false in SBCommonClick the one for the settings.
    if (PasswordIsSet(OfficeSettings.AccRun)) {
        std::string replacement;
        if (!AskPassword(OfficeSettings.AccRun, MsgText("PassRun", "запуска программы"), &replacement))
            return EndProgram();
        if (!replacement.empty())
            ReplaceStoredPassword(true, OfficeSettings.AccRun, replacement);
    }

    // A restore killed part-way is undone or finished before any table is opened.
    for (const TRestoreNote& note : SettleStationRestores())
        DataBaseMessage(note.Text, note.Problem ? mtError : mtInformation, mbOKOnly);

    // The database check ends the program itself on the failures it reports.
    TDataBaseCheck check;
    check.VersionText = MainVersion.Text;
    check.Terminate = [this] { EndProgram(); };
    check.CloseLauncher = [this] { close(); };
    check.ShowSettingsWindow = [this] {
        hide();
        TSetForm form;
        Dialogs().RunModal(form);
    };
    SetStatus("RunBDE", "Запуск BDE");
    Delay(10);
    if (!check.StartBDE())
        return EndProgram();

    SetStatus("CheckBase", "Проверка баз данных");
    if (!check.VerifyDataBases())
        return EndProgram();
    if (StartSettlement)
        StartSettlement();

    // The checks above may have taken a while, so the time parts are brought up to date before
    // they are used again.
    UpdateNow();
    Player_Init();

    SetStatus("RunSched", "Запуск планировщика");
    Delay(5);
    LoadCommands();

    // From here on a close also frees the player and the commands, makes a backup and stores the
    // window's place, so the flag may go up only after the steps above.
    Started = true;
    SetStatusText("");
    // One minute before the coming midnight, as a day has 1440 minutes: started on day 45000, the
    // backup is due at 45001 - 1/1440, which is 23:59 of that day. An office started after 23:59
    // makes it at its first check.
    NextBackupTime = Date() + 1.0 - 1.0 / 1440.0;
    connect(TimerStart, &QTimer::timeout, this, &TZMOffice_Main::CheckBackupBase);
    // The first device check comes one interval after the start, and the buttons stay disabled
    // until then.
    TimerStart->setInterval(DeviceCheckInterval);
    TimerStart->start();
    MainTimer->start();
}

// Creates and sets up the shared player without opening a device; that is left to
// CheckStartDevice, which can try again.
void TZMOffice_Main::Player_Init()
{
    TZMPlayer& player = CreateSharedPlayer();
    player.SetSampleRate(ValidBitrate(OfficeSettings.Bitrate));
    player.SetBlockBytes(std::max(PlayerBlockBytes, 1024));
    player.SetPieceBytes(PlayerPieceBytes);
    player.SilentWhenPaused = true;
    player.Prescan = !OfficeSettings.QuickOpen;
    // The handler holds this launcher, so the player must not outlive it; FormClose frees the
    // player first.
    player.OnErrorFile = [this](TMediaFileRec& element) { MsgErrorFile(element.Path.str()); };
}

void TZMOffice_Main::MsgErrorFile(const std::string& path)
{
    if (Lang)
        Lang->MessageDlgFmt("ErrorFile", mtError, mbOKOnly, MainList.get(), {path});
}

// The device window and the backup's pauses let events through, so the timer can fire again while
// a check is running. backupBusy_ drops such calls, and FormClose waits on the same flag.
void TZMOffice_Main::CheckBackupBase()
{
    if (backupBusy_)
        return;
    backupBusy_ = true;
    try {
        CheckStartDevice();
        UpdateNow();
        if (NowParts.Now > NextBackupTime) {
            // Moved on before the backup runs, so one that throws is not started again at the next
            // check. Adding a day to the planned time, not to the present one, keeps it at 23:59.
            NextBackupTime += 1.0;
            if (BackupBases)
                BackupBases();
        }
    } catch (...) {
        // Left up, the flag would stop every later check and make the close wait its full time.
        backupBusy_ = false;
        throw;
    }
    backupBusy_ = false;
}

// Tries once to get the output open and shows the result in the buttons and the waiting window. An
// output already open only takes that window down. Because the timer calls this again and again, a
// device connected later is picked up without a restart.
void TZMOffice_Main::CheckStartDevice()
{
    TZMPlayer* player = SharedPlayer();
    if (!player)
        return;
    if (player->IsOutputOpen()) {
        WaitOutputDevice(0);
        return;
    }
    int code = 0;
    bool found = false;
    // With no device set the first one is taken. A named device that cannot be selected gives
    // DeviceNotFound and no other is tried, so the sound does not move to a different output
    // unnoticed.
    if (OfficeSettings.Device.empty())
        found = player->DeviceCount() > 0 && player->SelectDevice(player->DeviceName(0));
    else
        found = player->SelectDevice(OfficeSettings.Device);
    if (found)
        code = player->OpenOutput();
    else
        code = OfficeSettings.Device.empty() ? NoPlaybackDevices : DeviceNotFound;

    if (code == 0)
        EchoActiveBroad();
    else
        DisableAllBroad();

    const int choice = WaitOutputDevice(code);
    if (choice == WaitChoiceSettings) {
        // The waiting window is held back while the user is in the settings. backupBusy_ stays up
        // during that modal window, so the next device check, with whatever device was chosen,
        // comes after it has closed.
        SuspendWaitDevice();
        WaitOutputDevice(0);
        SBCommonClick();
        ResumeWaitDevice();
    } else if (choice == WaitChoiceQuit) {
        WaitOutputDevice(0);
        // Closed once this check has returned: the shut-down waits for a running check.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// A button needs both the access state and a window behind it, so the states may allow buttons
// that have no window yet.
void TZMOffice_Main::ApplyButtonStates(const TButtonStates& states)
{
    for (int i = 0; i < lbButtonCount; ++i)
        Buttons[static_cast<size_t>(i)]->setEnabled(states[static_cast<size_t>(i)] && ButtonWindowBuilt(i));
}

void TZMOffice_Main::EchoActiveBroad()
{
    ApplyButtonStates(ActiveBroadStates(OfficeSettings.AccMode, OfficeSettings.ModeAdsMiniList, OfficeSettings.ModeAdsText));
}

void TZMOffice_Main::DisableAllBroad()
{
    ApplyButtonStates(DisabledBroadStates(OfficeSettings.AccMode));
}

// The dialogs of the archive check run their own event loop, in which MainTimer goes on firing.
// mainBusy_ drops those ticks whole, the player's TimerTick included.
void TZMOffice_Main::MainTimerTick()
{
    if (mainBusy_)
        return;
    mainBusy_ = true;
    try {
        if (TZMPlayer* player = SharedPlayer())
            player->TimerTick();
        // The player is served on each tick that gets this far, the clock and the archive check on
        // every sixth.
        if (++mainCounter_ >= 6) {
            mainCounter_ = 0;
            if (UpdateNow()) {
                if (ArchiveCheckPending && ReadDateArhived)
                    ReadDateArhived();
                // Cleared after the check has returned: one that throws leaves the flag set and is
                // tried again on a later pass.
                if (Started)
                    ArchiveCheckPending = false;
            }
        }
    } catch (...) {
        mainBusy_ = false;
        throw;
    }
    mainBusy_ = false;
}

void TZMOffice_Main::MakeBackup()
{
    std::string line = MsgText("Backup", "Backup Database Files.");
    EHelp->setText(QString::fromStdString(line));
    // Painted at once, since the copying would otherwise hold up the drawing of the line and its
    // dots.
    EHelp->repaint();
    const TBackupResult result = BackupTables([&] {
        line += ".";
        EHelp->setText(QString::fromStdString(line));
        EHelp->repaint();
        Delay(10);
    });
    // The tables that were not copied stay named in the help line until the mouse moves
    // over the buttons; the log names them with the reason.
    std::string failed;
    // An entry reads as a table, a colon and the reason: "AdvClient.db: disk full" adds
    // "AdvClient.db". Without a colon the whole entry is kept.
    for (const std::string& entry : result.Failed)
        failed += (failed.empty() ? "" : ", ") + entry.substr(0, entry.find(':'));
    EHelp->setText(failed.empty() ? QString() : QString::fromStdString("Резервная копия не сохранена: " + failed));
    // Told where the staff see it, also at the close: the one closing the office is the one
    // who can free the disk and start it again for a whole backup.
    if (const std::string told = BackupFailureText(result); !told.empty())
        DataBaseMessage(told, mtError, mbOKOnly);
}

void TZMOffice_Main::CheckArchiveDate()
{
    const TArchiveState state = ArchiveStateOf(Date(), ReadLastArchive(), [](const char* key, const char* fallback) {
        return Lang ? Lang->GetText("Dialog", key, MainList.get(), fallback) : std::string(fallback);
    });
    std::string reminder = state.Reminder;
    // A run with the archive switch asks nothing: the reminder is dropped and CallArhived decides
    // by the number of days. With CloseAfterArchive the office closes even when no archive was
    // due, and the media and update checks are left out.
    if (CommandLineSwitches.Archive) {
        reminder.clear();
        CallArhived(ArchiveDayCount(state.Days));
        if (CommandLineSwitches.CloseAfterArchive) {
            close();
            return;
        }
    }
    if (!reminder.empty() && ArchiveBases && Lang) {
        // A compulsory archive is only announced and then made; any other needs a Yes.
        if (state.Compulsory) {
            Lang->MessageDlgFmt("Forced", mtInformation, mbOKOnly, MainList.get(), {reminder});
            ArchiveBases();
        } else if (Lang->MessageDlgFmt("ExecuteArh", mtWarning, mbYesNo, MainList.get(), {reminder}) == mrYes) {
            ArchiveBases();
        }
    }
    if (StartMediaCheck)
        StartMediaCheck();
    // Whole days are compared: with the last check on day 45000 the next is due from day 45008,
    // because 45007 - 7 is not yet greater than 45000.
    if (!OfficeSettings.NoUpdate && Date() - 7 > OfficeSettings.DateUpdate)
        Call_UpdateProgram();
}

void TZMOffice_Main::Call_UpdateProgram()
{
    const TUpdateSettings settings = ReadUpdateSettings();
    if (settings.Server.empty())
        return;
    if (!updateCheck_)
        updateCheck_ = new TUpdateCheck(this);
    // The site is captured by value, as the answer may come after this method has returned and
    // `settings` is gone.
    updateCheck_->Start(settings.Server, UpdateTimeoutMs, [site = settings.Site](std::optional<std::string> line) {
        // No answer records nothing, so the check is tried again at the next start.
        if (!line)
            return;
        // Recorded for any answer, also one that names no newer version, so the server is not
        // asked again for a week.
        OfficeSettings.DateUpdate = Date();
        RecordUpdateDate(OfficeSettings.DateUpdate);
        if (CheckUpdateVersion(*line, MainVersion) && Lang)
            Lang->MessageDlgFmt("NewVersion", mtInformation, mbOKOnly, MainList.get(), {CharLeft(*line, 64), site});
    });
}

void TZMOffice_Main::CallArhived(uint16_t days)
{
    // With ArchiveDays at 3, two days return here and three go on. The return skips the backup
    // below as well, but a close after a completed start makes its own in FormClose.
    if (days < CommandLineSwitches.ArchiveDays)
        return;
    if (ArchiveBases)
        ArchiveBases();
    if (CommandLineSwitches.CloseAfterArchive && BackupBases)
        BackupBases();
}

void TZMOffice_Main::SBCommonClick()
{
    // CheckStartDevice calls this too, so a call can come without a click; while the settings are
    // open it does nothing.
    if (OpenFlags[SettingsFlag])
        return;
    // As the station holds it now: another office may have set or changed it since this one
    // started.
    const std::string password = ReadSettingsPassword();
    if (PasswordIsSet(password)) {
        std::string replacement;
        if (!AskPassword(password, MsgText("PassSet", "изменений настроек"), &replacement))
            return;
        if (!replacement.empty())
            ReplaceStoredPassword(false, password, replacement);
    }
    RunSettingsWindow();
    // Read again so that MainList holds the texts of the language as it stands after the settings
    // window.
    if (Lang)
        Lang->LoadSection("Main", MainList);
    // The access mode and the advertising sides may have changed, so the buttons are worked out
    // anew. If no device is open, the next device check disables them again.
    if (Started)
        EchoActiveBroad();
}

void TZMOffice_Main::RunSettingsWindow()
{
    // Down again however the window ends, also when it fails to open, so that it can be opened
    // again.
    OpenFlags[SettingsFlag] = true;
    const auto flagDown = qScopeGuard([] { OpenFlags[SettingsFlag] = false; });
    TSetForm form(this);
    Dialogs().RunModal(form);
}

void TZMOffice_Main::SBAboutClick()
{
    TAboutForm about(this);
    Dialogs().RunModal(about);
}

// Closes the visible top-level windows other than `asking` and the launcher, and returns the first
// that refuses, or nullptr when none did. Windows closed before the refusal stay closed.
QWidget* CloseWorkWindows(const QWidget* asking)
{
    // Closing one window may delete another on the list; its QPointer then reads null and it is
    // skipped.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != asking && !qobject_cast<TZMOffice_Main*>(window))
            windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible() && !window->close())
            return window;
    return nullptr;
}

bool TZMOffice_Main::FinishWindows()
{
    // The first window that refuses stops the shut-down. The modal settings window cannot be
    // open here: it is closed by its own loop before the launcher can close.
    return CloseWorkWindows(this) == nullptr;
}

void TZMOffice_Main::ShowCaption(const std::string& text, QToolButton* button)
{
    EHelp->setText(QString::fromStdString(text));
    // HDShow and the buttons share the parent PanUsed, so the button's geometry fits as it is.
    // Lowered, the highlight shows through the button's transparent background without covering
    // the glyph.
    HDShow->setGeometry(button->geometry());
    HDShow->lower();
}

void TZMOffice_Main::LeaveMouse()
{
    EHelp->setText("Zelmora 3 Office");
    // PanUsed is only 32 pixels high, so at y = 200 the highlight is clipped away without being
    // hidden.
    HDShow->setGeometry(0, 200, 1, ButtonHeight);
}

void TZMOffice_Main::leaveEvent(QEvent* event)
{
    LeaveMouse();
    QWidget::leaveEvent(event);
}

// Watches the buttons for the hint and the highlight but swallows nothing: the events go on, so
// clicks still reach the buttons.
bool TZMOffice_Main::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < lbButtonCount; ++i) {
        QToolButton* button = Buttons[static_cast<size_t>(i)];
        if (watched != button)
            continue;
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
            const std::string text = Lang ? Lang->GetText("Hint", ButtonInfos[i].hintKey, MainList.get(), ButtonInfos[i].hint)
                                          : ButtonInfos[i].hint;
            ShowCaption(text, button);
        } else if (event->type() == QEvent::MouseButtonPress &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Green while the left button is held; the release of any mouse button brings the grey
            // back.
            SetGradient(*HDShow, QColor(0, 255, 0), QColor(0, 128, 0));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            SetGradient(*HDShow, QColor(160, 160, 160), QColor(64, 64, 64));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TZMOffice_Main::closeEvent(QCloseEvent* event)
{
    if (startRunning_) {
        // Remembered and not lost: the guard in TimerStartTimer sends a new close when the
        // sequence ends.
        closeAsked_ = true;
        event->ignore();
        return;
    }
    // The open windows are asked before anything is released: a refusal keeps the program
    // whole, launcher, player and language included.
    if (!closed_ && !FinishWindows()) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TZMOffice_Main::FormClose()
{
    if (closed_)
        return;
    // Set before the waits below, which let events through, so that a second close cannot enter
    // the release again.
    closed_ = true;
    MainTimer->stop();
    // A launcher closed before its start sequence began must not begin it afterwards.
    TimerStart->stop();
    // After closeEvent the windows have already agreed and closed. From the destructor this is the
    // only call, and a refusal can no longer stop the release.
    FinishWindows();
    if (Started) {
        // The deadline bounds the wait, so a check that does not end cannot hold up the close for
        // good.
        const uint64_t deadline = TickCount64() + CloseWaitMs;
        while (backupBusy_ && TickCount64() < deadline)
            IdleStep(false);
        if (SharedPlayer()) {
            // Playing is stopped and flushed before the output is closed, and the player is freed
            // last.
            SharedPlayer()->StopAllAndFlush();
            SharedPlayer()->CloseOutput();
            FreeSharedPlayer();
        }
        FreeCommands();
        // Made while Lang still exists, because MakeBackup takes its help line from it.
        if (BackupBases)
            BackupBases();
        const QPoint frame = WindowFramePosition(*this);
        // Stored before the window slides shut, and with the full width. FormCreate uses only the
        // first two numbers, the frame's position.
        const int place[4] = {frame.x(), frame.y(), fullWidth_, ClientHeight};
        WriteWindowPos(0, place);
        // The step is taken once from the full width: 523 / 16 gives 32, so eleven steps take off
        // 352 and the bar is hidden at 171 pixels.
        const int step = width() / 16;
        for (int i = 0; i < 11; ++i) {
            setFixedSize(std::max(width() - step, 1), ClientHeight);
            Delay(10);
        }
        hide();
    }
    // Outside the Started block, so the waiting window is taken down whatever point the start
    // reached.
    WaitOutputDevice(0);
    if (Lang) {
        // The section is freed through Lang and so has to go before it.
        Lang->FreeSection(MainList);
        Lang.reset();
    }
    Delay(20);
}
