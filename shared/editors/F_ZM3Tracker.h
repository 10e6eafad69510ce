#pragma once

// The transition editor: two or three consecutive play items as stacked waveform tracks on
// one timeline, played through the program's own player, edited with the mouse and the
// buttons of each track. Both programs show it; the logic lives in TTransitionModel and
// TTransitionView, this window wires controls, player and renderer to it.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "shared/editors/TransitionModel.h"
#include "shared/editors/TransitionView.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TLedMetter;
class TPaintBox;
class TZMPlayer;
class TZMRender;

// What each program lends the editor of its own settings.
struct TTransitionSettings {
    std::string LinersFolder;
    int MuffleLiner = 20;
    int MuffleVoice = 20;
    // A muffle the user saved as the default (voice: for voice tracks, else under liners).
    std::function<void(bool voice, int value)> StoreMuffleDefault;
};

// A program's settings for the editor: its liner folder and its muffle values, which a saved
// default changes in place and in `iniSection` of the station ini.
TTransitionSettings ProgramTransitionSettings(const std::string& linersFolder, int& muffleLiner,
                                              int& muffleVoice, const std::string& iniSection);

// The caller's next item: gets the first track's item (to store), fills the variable with the
// item after the last track. 0 shifted; 1 end of the list; 2 the next item has no file.
using TNextItemCallback = std::function<int(TMediaFileRec& item)>;

class TFr_3Tracker : public QDialog {
public:
    static constexpr int TimerInterval = 20;  // ms

    TFr_3Tracker(TZMPlayer& player, const TTransitionSettings& settings, QWidget* parent = nullptr);
    ~TFr_3Tracker() override;

    // Takes the items (2 or 3) and the player's events, opens channels and render files.
    void Run(const std::vector<TMediaFileRec>& items);

    // Transport.
    void RunPlay(double x);
    void SBPlayClick();
    void SBPauseClick();
    void SBStopClick();
    void PressEnter();
    void PressSpace();
    int PlayState() const { return playState_; }
    void BtnGetNextClick();
    void OnRenderAllClick(int i);

    // The buttons of a track's strip.
    void OnMuteClick(int i);
    void OnIntroClick(int i);
    void OnOutroClick(int i);
    void OnScisSClick(int i, bool reset);
    void OnScisEClick(int i, bool reset);
    void OnSBToMixClick(int i);
    void OnSBToThisClick(int i);
    void OnSBTabClick();
    void OnSBLinerClick(int i);
    void OnMuffleClick(int i);
    void SetAmplification(int i, double db);

    // The mouse on a track picture (x, y in the picture; lane: the liner lane).
    int HitTest(int i, int x, int y, bool lane) const;
    void MouseDown(int i, int x, int y, bool lane, bool right);
    void MouseMove(int i, int x, int y, bool lane, bool ctrl);
    void MouseUp();
    void MouseDoubleClick(int x);
    int PictureHeight(int i) const;

    void TimerViewTimer();
    // Keeps the window's place and view switches in the station ini.
    void SavePlace();
    // Pixel geometry of a track picture of height h.
    static int PosY(int h, double percent, bool lower);
    static int WhereY(int h, int y, bool lower);

    TTransitionModel Model;
    TTransitionView View{Model};
    TNextItemCallback NextItem;
    double CurrentPosition = 0;
    double PlayCursor = 0;
    double MemoryPoint = -1;
    bool ShowIntroOutro = false;
    bool FollowPlay = true;
    bool ShowAmplifiers = false;
    bool MoveOnlyTrack = false;

    QPushButton* BtnSave;
    QPushButton* BtnCancel;
    QPushButton* BtnGetNext;
    QToolButton* SBPlay;
    QToolButton* SBStop;
    QToolButton* SBIO;

    // The title drawn on a track.
    QString TrackTitle(int i) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TTrackUi;

    void CreateModule(int i);
    void SpeedButtonsShow(int i);
    void LoadTrack(int i, bool force);
    void LoadTracks(bool force);
    void CheckLinerFile(int i);
    void CreateRenders(int i);
    void Synhro();
    void UpdateTitle(int i);
    void ChangedMix();
    void FitView();
    void SaveFunctions();
    void ConfigurePlayer();
    void RestoreFunctions();
    void TotalFree();
    void ReadXA(int id, uint16_t second);
    void CompleteXA(int id);
    int WhoIsI(int id, bool byRender) const;
    int IsLiner(int id) const;
    void CheckInOut();
    void DrawTrack(int i, QPainter& p, int w, int h);
    void DrawLane(int i, QPainter& p, int w, int h);
    void DrawRuler(QPainter& p, int w, int h);
    void DrawOverview(QPainter& p, int w, int h);
    void OverviewClick(int x);
    void RepaintAll();
    // The intro-outro display on or off; its button's hint tells what a click does.
    void ToggleIntroOutro();
    void Message(const std::string& text);

    TZMPlayer& player_;
    TTransitionSettings settings_;
    // The play button's hints, by whether a click plays or pauses.
    const QString playHint_;
    const QString pauseHint_;
    std::unique_ptr<TZMRender> render_;
    std::vector<std::unique_ptr<TTrackUi>> tracks_;
    QWidget* tracksPanel_;
    TPaintBox* overview_;
    TPaintBox* ruler_;
    TLedMetter* led_;
    QTimer* timer_;
    int playState_ = 0;
    bool suspended_ = false;
    bool firstTick_ = true;
    bool wasPlaying_ = false;
    uint64_t lastSecondEvent_ = 0;
    // The mouse.
    int hoverTrack_ = -1;
    int hoverCode_ = thEmpty;
    int dragMode_ = -1;
    int mouseX_ = 0, mouseY_ = 0, lastX_ = 0;
    bool ctrl_ = false;
    // The player's events as they were before the editor took them.
    std::function<bool(TMediaFileRec&)> savedCanStart_, savedCanClose_;
    std::function<void(TMediaFileRec&)> savedStart_, savedMix_, savedStop_;
    std::function<std::string(const std::string&)> savedLinerPath_;
};

// Opens the editor on the items (1 to 3: the studio may have a single one); true when the user
// saved: every track's block is then in the items, the first item's mix-in as given. False at once
// while one is open.
bool ShowMixEditor(TZMPlayer& player, std::vector<TMediaFileRec>& items, TNextItemCallback callback,
                   const TTransitionSettings& settings);
bool MixEditorOpen();
