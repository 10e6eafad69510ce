#pragma once

// The history of accepted day playlists (table History): where a file was played, each
// accepted day hour by hour, and deleting whole days from the history. The window
// "История принятых плейлистов" opens through ShowSongHistory on a file's newest play.

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

class QPushButton;
class QButtonGroup;
class TStringGrid;

struct THistoryPlay {
    TDateTime Date = 0;
    int32_t Hour = 0;
    int32_t Position = 0;  // FNumber
};

// A date as the history lists it: a reserved list's name, else the short date.
std::string HistoryDateText(TDateTime date);
// The distinct dates of History, ascending.
std::vector<TDateTime> ReadHistoryDates();
// The items of a date by hour; rows of other hours or negative positions are left out.
std::array<std::vector<TMediaFileRec>, 24> ReadHistoryDate(TDateTime date);
// Every play of a path, newest first.
std::vector<THistoryPlay> ReadPlays(const std::string& path);
// The map: one row per date (newest first), "X" in the column of every hour played.
std::vector<std::array<std::string, 25>> PlayMap(const std::vector<THistoryPlay>& plays);
// Whether deleting a date needs the second warning.
bool DeleteNeedsWarning(TDateTime date, size_t dateCount, TDateTime today);
void DeleteHistoryDate(TDateTime date);

class TFrm_History : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_History(QWidget* parent = nullptr);

    TStringGrid* SGDate = nullptr;
    QPushButton* BtnDelete = nullptr;
    QButtonGroup* TabHour = nullptr;
    TStringGrid* SGPList = nullptr;
    TStringGrid* SGHist = nullptr;
    TStringGrid* SGMap = nullptr;

    std::vector<TDateTime> Dates;
    std::array<std::vector<TMediaFileRec>, 24> Hours;
    std::vector<THistoryPlay> Plays;

    void OpenPos(int hour, int position, TDateTime date);
    void CreateDates();
    void SGDateClick();
    void ShowDate();
    void SGPListClick();
    void SGHistClick();
    void BtnDeleteClick();
    int ShownHour() const;
};

// Opens the window on the newest play of the path, modally; a message when it never played.
void ShowSongHistory(const std::string& path);
