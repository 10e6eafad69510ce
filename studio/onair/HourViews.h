#pragma once

// Windows that only show the on-air model: the files played during the last day and a list
// of elements (the next hour's content, a block's content). Each is made on demand, kept in
// one place while it is open, and frees itself when closed.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include "shared/media/MediaFileRec.h"
#include "platform/ui/Graphics.h"
#include "studio/onair/AirBlocks.h"

class TStringGrid;

// The studio's 28 theme colours for the views' painting; none: plain greys.
void SetHourViewsTheme(const std::array<uint32_t, 28>* theme);
// The colour of an element kind in the on-air lists.
TColor ElementKindColor(uint16_t kind);
// The cell colour of an element in an element list.
TColor ElementListColor(uint16_t kind);
// Played elements of these kinds may be dragged into the hour playlist and pre-listened:
// music, voice tracks, jingles, effects, beds and hooks.
bool PlayedKindIsPlayable(uint16_t kind);
// Where a played element is pre-listened (the right button); the studio sets it.
extern std::function<void(const TMediaFileRec&)> PlayedFilesPreListen;
// The played element being dragged (drag source 13) as a block for the hour playlist;
// none when no played element is dragged.
TAirBlockPtr PlayedFilesDragBlock();

using TGridRows = std::vector<std::vector<std::string>>;

// Start time, artist, title, played length; one row per history entry, newest first.
TGridRows PlayedFilesRows(const std::deque<TPlayedEntry>& history);
// Number from 1, title, artist, playable length, and the intro of music elements.
TGridRows ElementListRows(const std::vector<TMediaFileRec>& elements);

class TF_RunShow : public QWidget {
    Q_OBJECT
public:
    explicit TF_RunShow(QWidget* parent = nullptr);
    void Fill(const std::deque<TPlayedEntry>& history);
    // A press on a grid row (also called by tests).
    void GridMouseDown(int row, Qt::MouseButton button);
    TStringGrid* Grid;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintCell(int col, int row, const TRect& rect, uint8_t state);
    std::vector<TMediaFileRec> elements_;
    QPoint pressPoint_;
    bool dragArmed_ = false;
};

class TFrmNextHour : public QWidget {
    Q_OBJECT
public:
    explicit TFrmNextHour(QWidget* parent = nullptr);
    void Fill(const std::vector<TMediaFileRec>& elements);
    TStringGrid* Grid;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintCell(int col, int row, const TRect& rect, uint8_t state);
    std::vector<uint16_t> kinds_;
};

void ShowPlayedFiles(const TAirBlockQueue& queue);
void RefreshPlayedFiles(const TAirBlockQueue& queue);
// The open windows, or none.
TF_RunShow* PlayedFilesWindow();
TFrmNextHour* ElementListWindow();
// Nothing for no list.
void ShowElementList(const std::vector<TMediaFileRec>* elements, const std::string& caption);
void CloseElementList();

// The notice that the hour started without a music clock: shown from the first check of
// such an hour until five minutes after the hour began, until the hour gets a clock, or
// until its close button is pressed. It stays in the middle of the studio's main window, as
// part of it: it never covers the dialogs opened over the window.
class TF_NoHour : public QFrame {
    Q_OBJECT
public:
    explicit TF_NoHour(QWidget* parent = nullptr);
    class QPushButton* CloseButton;
};

// The window the notice is shown in (the studio's main window); none: a window of its own in
// the middle of the screen.
void SetNoHourArea(QWidget* mainWindow);

// Called whenever a new hour starts: the warning may show for the next five minutes.
void ArmNoHourWarning();
// The current hour has no clock: shows the warning inside its period, closes it after.
void CheckNoHourWarning();
void CloseNoHourWarning();
TF_NoHour* NoHourWindow();
