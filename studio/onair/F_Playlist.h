#pragma once

// The hour playlist frame: the queue of the on-air model as a grid of three columns (time,
// image, text) with the expected start of every block, and the presenter's editing of it:
// delete, hold, move and insert blocks (drag and drop, hot keys, buttons), the double-song
// question, a block's content while the mouse is held on its image, the next hour's content
// while the next-clock button is held, pre-listening and the transition editor.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/ui/Graphics.h"
#include "studio/onair/HourPlaylistView.h"

class QFrame;
class QLabel;
class QListWidget;
class QToolButton;
class TStringGrid;
class THourPlaylist;

// What the frame needs of the panels and services around it. Every hook may stay empty:
// the frame then goes without that service.
struct TPlaylistViewHooks {
    // The studio's 28 theme colours ($00BBGGRR); none: the built-in greys.
    const std::array<uint32_t, 28>* Theme = nullptr;
    // Artists that may be heard twice (the artist exclusion list).
    std::function<bool(const std::string& artist)> ArtistExcluded;
    // The advertising scheduler's and the presenter texts' next moments.
    std::function<TBreakForecast()> Forecast;
    // What the relay, the detector and the players know for the blinking first row.
    std::function<void(TBlinkInputs&)> BlinkInputs;
    // The block a panel hands over for a drop (jingles, information blocks, underlays,
    // effects, voice tracks, advertising); none when the panel has nothing selected.
    std::function<TAirBlockPtr(int source)> PanelBlock;
    // The information blocks page's minilist dropped on a row: the block there is the target
    // (none below the list); none comes back when the minilist went into the target.
    std::function<TAirBlockPtr(TAirBlock* target)> InfoBlock;
    // The song selected in the music library or the file guide.
    std::function<TAirBlockPtr(bool fromGuide)> SelectedSong;
    // Pre-listening of an element: mode 1 for songs, 10 for other kinds.
    std::function<void(const TMediaFileRec& element, int mode)> PreListen;
    // The transition editor for a queue row, over the whole block or its first element.
    std::function<void(int row, bool wholeBlock)> OpenTransitionEditor;
    // The advertising and the information block the block scheduler is preparing (either may
    // be none): their command elements get their lengths at every rebuild.
    std::function<std::array<TAirBlock*, 2>()> PreparedBlocks;
    // The block scheduler recomputes its plan after the list changed.
    std::function<void()> RecheckSchedule;
    // The playlist for the output modules (sent at every rebuild when not empty).
    std::function<void(const std::vector<TPlaylistOutputEntry>&)> SendPlaylist;
    // The view mode changed: the panel state keys are saved.
    std::function<void(int mode)> ViewModeChanged;
    // Settings: timed advertising and information blocks may be deleted.
    bool EnableDeleteAdvBlock = false;
    bool EnableDeleteInfoBlock = false;
    // The stored view mode (kept within 0..4).
    int ViewMode = 0;
};

class TF_Playlist : public QWidget {
    Q_OBJECT
public:
    TF_Playlist(THourPlaylist& playlist, TPlaylistViewHooks hooks, QWidget* parent = nullptr);
    ~TF_Playlist() override;

    QLabel* PanShList;
    QToolButton* SBDelete;
    QToolButton* SBHoldNext;
    QToolButton* SBChangeMode;
    QToolButton* SBGetPlayBack;
    QToolButton* SBNextClock;
    TStringGrid* SGPList;
    QListWidget* InSide;  // the diagnostic list, shown only on a developer's machine

    TPlaylistViewHooks Hooks;

    const TPlaylistView& View() const { return view_; }
    int ViewMode() const { return viewMode_; }
    int SelectedRow() const;
    int BlinkStateNow() const { return blink_; }
    // The selected block's kind word has no flag byte (it is not held).
    bool FirstRowNotHeld() const { return firstRowNotHeld_; }

    void UpdateColors();
    // Every tick: the rows and their count-downs.
    void ViewCountDowns();
    // After a model change: rows, selection, the command lengths of the blocks being
    // prepared, the schedule, the playlist for the output modules. Its steps are control
    // points of the work monitor, "PlayList.1" to "PlayList.8", "PlayList.Create" and
    // "PlayList.CreateOK".
    void RefreshPlayList();
    void BlinkExecute();
    void ViewInSide();

    void SBDeleteClick();
    void SBHoldNextClick();
    void SBChangeModeClick();
    void SBGetPlayBackClick();
    void NextClockDown();
    void NextClockUp();

    // The grid's mouse, as the events deliver it (also called by tests).
    void GridMouseDown(int col, int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void GridMouseUp();
    void GridDoubleClick();
    // A drop of the current drag source on a grid row; a row past the last means the end,
    // a negative one cancels.
    void DropOnRow(int row);

    // Hot keys: the selected underlay or information block at the selected row.
    void HotKeyGetPlayBack();
    void HotKeyGetInfoBlock();
    void InsertMusFileInPList(bool fromGuide, int row);
    void SendToListen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintCell(int col, int row, const TRect& rect, uint8_t state);
    void PaintTimeCell(int rowIndex, const TRect& rect);
    void PaintImageCell(const TPlaylistViewRow& row, const TRect& rect);
    void PaintTextCell(const TPlaylistViewRow& row, const TRect& rect, bool selected);
    void PaintMarkers(int rowIndex, const TRect& rect);
    void BuildView();
    void ShowRows();
    void SelectionChanged();
    void FitColumns();
    void InsertPanelBlock(int source, int row);
    // A hot key gives the minilist a block of its own; a drop offers it the block at the row.
    void InsertInfoBlock(int row, bool onTarget);
    void StartDrag();
    uint32_t ThemeColor(int index) const;

    THourPlaylist& playlist_;
    TPlaylistView view_;
    int viewMode_ = 0;
    int blink_ = 0;
    int pressedRow_ = -1;
    bool modifierHeld_ = false;
    bool firstRowNotHeld_ = false;
    bool contentOpen_ = false;
    bool dragArmed_ = false;
    QPoint pressPoint_;
};

// Puts the hour playlist frame into its place in the studio's main window (F_Playlist) and
// wires it to the hour playlist's tick and view changes. The place owns the frame.
TF_Playlist* AttachHourPlaylistView(QFrame& place, THourPlaylist& playlist, TPlaylistViewHooks hooks = {});
