#pragma once

// The head station's hours: what the head station plays in the current hour and what it
// will play in the next, side by side. Shown while a mouse button is held on the hour
// clock's current-hour or next-hour label.

#include <string>
#include <vector>

#include <QWidget>

#include "shared/media/FixedString.h"

class TStringGrid;

struct TComHourEntry {
    FixedString<64> First;
    FixedString<64> Second;
};

// The head station's two hour lists. Nothing in the studio fills them yet, so the window
// shows its headers over one empty row; a source that learns the head station's hours
// (such as the relay source's block data) fills them here.
extern std::vector<TComHourEntry> ComCurrentHour;
extern std::vector<TComHourEntry> ComNextHour;

// One row per entry of the longer list: "first - second" of the current and of the next
// hour, empty below the shorter list; one empty row when both are empty.
std::vector<std::vector<std::string>> ComHoursRows(const std::vector<TComHourEntry>& current,
                                                   const std::vector<TComHourEntry>& next);

class TF_ComHours : public QWidget {
    Q_OBJECT
public:
    explicit TF_ComHours(QWidget* parent = nullptr);
    // Fills the grid from the two hour lists.
    void Com_Show();
    TStringGrid* Grid;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns();
};

// The hour clock's side: created and shown while the label is held, refreshed each tick,
// closed on release.
void ShowComHours();
void RefreshComHours();
void CloseComHours();
TF_ComHours* ComHoursWindow();
