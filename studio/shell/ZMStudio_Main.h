#pragma once

// The studio's main window: it brings every service up in stages while the splash shows the
// progress, drives the broadcast from one 20 ms timer, and takes everything down again in a
// fixed order. All of it runs on the interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include "platform/ipc/IpcEndpoint.h"
#include "shared/ZMLanguage.h"
#include "studio/shell/HotKeyActions.h"
#include "studio/shell/StudioOutput.h"
#include "studio/shell/StudioPanels.h"
#include "studio/shell/StudioTableWaits.h"

class QFrame;
class QShortcut;
class QTimer;
class TF_Timers;
class TPlayerPump;
class TStudioPresent;
class TWavePlayer;

// Notices that the wall clock was set: between two looks it moved on by another amount than
// the steady tick did.
class TClockJumpWatch {
public:
    // The jump in days since the last look (0 at the first look).
    double Look(double now, uint64_t tickMs);

private:
    bool started_ = false;
    double lastNow_ = 0;
    uint64_t lastTick_ = 0;
};

// The width of the clock panel and of the page host under it in a client area of the given
// width: three tenths of it, so that the pages' captions (field choices, grid headers,
// buttons) read whole on a narrow screen too, between the clock panel's 260 pixels and 400.
int ClockColumnWidth(int clientWidth);

// The hour clock slides the relay frame in and out with a fader from 0 (gone) to 10 (all
// there): 50 pixels a step, standing 2 pixels short of the clock panel.
int RelayFrameWidth(double slide);

class TZMStudio_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TZMStudio_Main(std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~TZMStudio_Main() override;

    QTimer* MainTimer;
    TF_Timers* F_Timers1;
    // The places of the hour clock, the relay frame, the on-air panel, the hour playlist and
    // the page host. The relay frame's place is hidden while the relay is off or the hour
    // clock folds it away.
    QFrame* F_Broad1;
    QFrame* F_Retrans1;
    QFrame* F_Aphir1;
    QFrame* F_Playlist;
    QFrame* F_All1;
    // The eight panels' hooks; the clock panel is there from the start, the others join as
    // their windows are built.
    TStudioPanels Panels;
    // The on-air panel's 20 ms timer that keeps the on-air device's queue filled.
    TPlayerPump* AirPump;

    bool Busy = false;
    std::string PendingError;
    bool Terminated = false;
    bool HotKeyHintsPending = false;
    // The screen the window is shown on (tests give one of their own).
    std::function<QSize()> ScreenSize;
    // Ends the program; tests replace it.
    std::function<void()> Terminate;
    // The panels fill in what the status report to the output modules says.
    std::function<void(struct TOutputStatus&)> OnOutputStatus;
    // The active relay source sent a DRCP record: the on-air side fills the first advertising
    // or information block of the queue with it (adding Over and Extr while the fill falls
    // short) and answers whether a block took it.
    std::function<bool(const TDrcpRecord& record)> OnDrcpRecord;
    // The active relay source asks for the hour clock's DRCP clock.
    std::function<void()> OnDrcpClock;
    // The close was confirmed: the presenter is offered to save a changed text.
    std::function<void()> SaveChangedTexts;

    void MainTimer_Init();
    void MainTimer_Run();
    void MainTimer_Tick();
    void MainTimer_Stop();
    void MainTimer_Bye();
    // Takes everything down once, in its fixed order.
    void Shutdown();
    // The desktop session ends: shut down from whatever stage and end the program.
    void WMQueryEndSession();
    // A special broadcast mode changed: the hour clock, the hour playlist and the page host follow.
    void Exclusion_Change();

    bool VerifyDataBases();
    bool CheckBDE();
    void FreeBDE();

    void SetScreenMode();
    void PanScreenResize();
    // A step of the relay frame's slide; at its end the window is laid out again, without
    // the frame when it slid out.
    void SlideRelayFrame(double slide, bool finished);
    void WriteSizeStudio();
    void UpdateIndicators();
    void UpdateColorTheme();
    // Asks the timed exit question; a Yes starts the shut-down stages.
    void RequestClose();

    void FormActivate();
    void FormDeactivate();
    void ApplyHotKeyHints();
    void WMHotKey(int id);
    void Write_Error_Player(TWavePlayer& output, int code);
    // Copy-data and commands of the peers, and the link's connect and exit events.
    int32_t WMCOPYDATA(TIpcHandle sender, int kind, int value, const std::vector<uint8_t>& data);
    int32_t ReceiveCMD(TIpcHandle sender, int command, int value);
    void Extrenal_StartWindow(const struct TPeerRecord& peer);
    void Extrenal_ExitWindow(const struct TPeerRecord& peer);
    // Looks each main tick whether the system clock was set (there is no message for it
    // here): a jump of two minutes or more either way is told to every panel (the advertising
    // scheduler recomputes its plan).
    void WMTimeChange();
    // Information data of a relay source: taken only from the active one.
    void ReceiveInfoData(int source, int type, const std::vector<uint8_t>& data);
    const std::vector<std::unique_ptr<QShortcut>>& RegisteredHotKeys() const { return hotKeys_; }

    // The stage handler now set, for tests.
    using Stage = void (TZMStudio_Main::*)();
    Stage CurrentStage() const { return stage_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetStage(Stage stage);
    void TimerFired();
    bool AskLanguageBuild();
    // The named steps of MainTimer_Init; a step that ends the program answers false.
    bool StartLanguage();
    bool StartStation();
    void StartStudioLink();
    bool StartDataBases();
    // A panel's Run; one that fails is told and tried again by the main tick.
    void RunPanel(TStudioPanelId id);
    void RetryPanelRuns();
    void StartPlayers();
    void InitPanels();
    void StartKernel();
    TModalResult Ask(const char* name, TMsgDlgType type, TMsgDlgButtons buttons, TFormatArgs args = {});
    void EndProgram();

    std::vector<std::string> arguments_;
    Stage stage_ = nullptr;
    TLanguageListVar texts_;
    QPointer<TStudioPresent> splash_;
    int appliedScreenMode_ = -1;
    bool layoutOn_ = true;
    // The hour clock has slid the relay frame all the way out.
    bool relaySlidAway_ = false;
    std::vector<std::unique_ptr<QShortcut>> hotKeys_;
    // The hot keys on the numeric pad, which no shortcut matches.
    std::unique_ptr<TKeypadHotKeys> keypadHotKeys_;
    TClockJumpWatch clockJump_;
    // The settings key belongs to the clock panel, which the window holds from the start.
    THotKeyBindings hotKeyActions_;
    bool shutDown_ = false;
    // The panels whose Run failed at the start.
    struct TPendingRun {
        TStudioPanelId Id;
        TRetryStep Step;
    };
    std::vector<TPendingRun> pendingRuns_;
};

// The newest language-file build the file says it serves: the largest number of its
// "Version" list, at least 134.
int LanguageFileBuild(const std::string& versionList);

// A relay source's title (information type 0) or new block (type 2): the block's kind, its
// length in ms and its text.
struct TRelayInfoText {
    uint8_t Kind = 0;
    uint32_t LengthMs = 0;
    std::string Text;
};
// Kind at byte 0, length at bytes 2..5, the text up to its first zero byte; none when shorter
// than 6 bytes or without text.
std::optional<TRelayInfoText> Decode_Title(const std::vector<uint8_t>& data);
// The 18-byte DRCP record; none when shorter.
std::optional<TDrcpRecord> Get_DRCP_Data(const std::vector<uint8_t>& data);
// Kind at byte 0, length at bytes 1..4, the rest as text; none when shorter than 5 bytes.
std::optional<TRelayInfoText> Get_NewBlockData(const std::vector<uint8_t>& data);
// The report row's title for a DRCP record: "Size=S (D) Over=O (D) Extr=E (D) ".
std::string DrcpReportTitle(const TDrcpRecord& record);

// The work monitor's line about a peer that connected or ended: the event, the peer's kind,
// its class without "TZM_", its id and its window handle.
std::string PeerMonitorLine(const std::string& event, const struct TPeerRecord& peer);
