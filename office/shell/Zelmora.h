#pragma once

// The office program's launcher: a bar of buttons that open the work windows, with a help
// line under it. It owns the start sequence (splash, language check, station choice,
// settings, table paths, start password, database checks, shared player, command list), the
// 50 ms device-and-backup check, the 10 ms main timer, the open flag of every child window
// and the shut-down.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "office/shell/ZelmoraStart.h"
#include "platform/rtl/DateTime.h"
#include "shared/ZMLanguage.h"
#include "shared/station/LockWaits.h"

class QLabel;
class QTimer;
class QToolButton;
class TSetForm;
class TUpdateCheck;

// The launcher's language section "Main", loaded at creation and after the settings close.
extern TLanguageListVar MainList;
// One second as a date-time, read by the advertising and minilist windows.
extern TDateTime OneSecondTime;

// Open flags of the child windows, by index (0 music clocks ... 10 special modes).
inline constexpr int OpenFlagCount = 11;
inline constexpr int SettingsFlag = 2;
extern std::array<bool, OpenFlagCount> OpenFlags;

// The work windows sit above the shell: the program hands in what a launcher button opens
// (TLauncherButton); a button without one stays disabled.
void SetLauncherWindow(int button, std::function<void()> open);
// What runs once after the start's archive check: the media table check when the station asks
// for it at every start (handed in with that window, like the buttons' windows).
void SetStartMediaCheck(std::function<void()> check);
// What runs once right after the start's database check, before any work window can open:
// the settling of a change that a killed office left half done (handed in with the windows
// that make such changes), so that nothing reads the tables in between.
void SetStartSettlement(std::function<void()> settle);

// Asks every open window of the office but the launcher and `asking` to close (a window with
// unsaved work asks its user), before the tables they read are replaced; the first window
// that refused, else nullptr.
QWidget* CloseWorkWindows(const QWidget* asking);

class TZMOffice_Main : public QWidget {
    Q_OBJECT
public:
    static constexpr int StartInterval = 10;        // ms, the first tick runs the start
    static constexpr int DeviceCheckInterval = 50;  // ms
    static constexpr int MainInterval = 10;         // ms
    static constexpr int CloseWaitMs = 5000;

    explicit TZMOffice_Main(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TZMOffice_Main() override;

    QWidget* PanUsed;
    std::array<QToolButton*, lbButtonCount> Buttons{};
    QLabel* EHelp;
    QWidget* HDShow;
    QTimer* TimerStart;
    QTimer* MainTimer;

    bool Started = false;
    bool ArchiveCheckPending = false;
    TDateTime NextBackupTime = 0;

    // The nightly backup at 23:59 and at every orderly shut-down, and the archive check once
    // shortly after start: the launcher's own MakeBackup and CheckArchiveDate unless a test
    // sets others. Unset, nothing is done.
    std::function<void()> BackupBases;
    std::function<void()> ReadDateArhived;
    // The archive itself: open the archive window, export the database, close the window. It
    // comes with the archive window; unset, no archive can be made and none is asked for.
    std::function<void()> ArchiveBases;

    // Copies the tables into today's weekday folder; tables that could not be copied are
    // named in the help line.
    void MakeBackup();
    // Reads the date of the last archive, serves the command line's archive switches and
    // reminds of, or forces, the archive.
    void CheckArchiveDate();
    // The command line's archive when at least the switch's number of days has passed.
    void CallArhived(uint16_t days);
    // Asks the update server in the background; a newer version is announced when the
    // answer comes.
    void Call_UpdateProgram();

    // The start sequence, run once from the first tick of TimerStart.
    void TimerStartTimer();
    // Every 50 ms after start: the output device, and the nightly backup.
    void CheckBackupBase();
    void CheckStartDevice();
    void Player_Init();
    void MainTimerTick();
    void EchoActiveBroad();
    void DisableAllBroad();
    // Closes the other open windows; false when one of them refused.
    bool FinishWindows();
    void SBCommonClick();
    void SBAboutClick();
    // The texts of the shared player's file errors.
    void MsgErrorFile(const std::string& path);

    void ShowCaption(const std::string& text, QToolButton* button);
    void LeaveMouse();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FormCreate(const std::vector<std::string>& arguments);
    void FormClose();
    void EndProgram();
    std::string MsgText(const char* key, const char* fallback) const;
    void SetStatus(const char* key, const char* fallback);
    void ApplyButtonStates(const TButtonStates& states);
    void RunSettingsWindow();

    static constexpr int UpdateTimeoutMs = 1000;
    TUpdateCheck* updateCheck_ = nullptr;   // a child of the launcher, made at the first check
    int fullWidth_ = 0;
    bool mainBusy_ = false;
    bool backupBusy_ = false;
    int mainCounter_ = 0;
    bool terminated_ = false;
    bool closed_ = false;
    // While the start sequence runs, a close asked for waits for its end (closing deletes the
    // launcher, and the sequence goes on after each of its pauses).
    bool startRunning_ = false;
    bool closeAsked_ = false;
};
