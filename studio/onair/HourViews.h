#pragma once

// Windows that only show the on-air model: the files played during the last day and a list
// of elements (the next hour's content, a block's content). Each is made on demand, kept in
// one place while it is open, and frees itself when closed.

#include <deque>
#include <string>
#include <vector>

#include <QWidget>

#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"

class TStringGrid;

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
    TStringGrid* Grid;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class TFrmNextHour : public QWidget {
    Q_OBJECT
public:
    explicit TFrmNextHour(QWidget* parent = nullptr);
    void Fill(const std::vector<TMediaFileRec>& elements);
    TStringGrid* Grid;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

void ShowPlayedFiles(const TAirBlockQueue& queue);
void RefreshPlayedFiles(const TAirBlockQueue& queue);
// The open windows, or none.
TF_RunShow* PlayedFilesWindow();
TFrmNextHour* ElementListWindow();
// Nothing for no list.
void ShowElementList(const std::vector<TMediaFileRec>* elements, const std::string& caption);
void CloseElementList();

// The warning that the hour started without a music clock: shown from the first check of
// such an hour until five minutes after the hour began, until the hour gets a clock, or
// until its close button is pressed.
class TF_NoHour : public QWidget {
    Q_OBJECT
public:
    explicit TF_NoHour(QWidget* parent = nullptr);
    class QPushButton* CloseButton;
};

// Called whenever a new hour starts: the warning may show for the next five minutes.
void ArmNoHourWarning();
// The current hour has no clock: shows the warning inside its period, closes it after.
void CheckNoHourWarning();
void CloseNoHourWarning();
TF_NoHour* NoHourWindow();
