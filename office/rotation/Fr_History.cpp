/*
 * Reads and deletes accepted playlists in the history table and shows them in a window of linked
 * grids. Selection flows one way: SGDateClick loads Hours for a date, ShowDate draws the chosen
 * hour, and SGPListClick loads Plays for the selected file and draws both the play list and the
 * map. Dates, Hours and Plays back the grids, with entry i on row i + 1 under the heading, so data
 * and grid must be refilled together. OpenPos and SGHistClick jump to a play through the same
 * steps in the same order.
 */
#include "office/rotation/Fr_History.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include "office/rotation/PlayLister_Types.h"
#include "platform/db/sql/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationCodes.h"

namespace {

std::string HistoryTable()
{
    // The table name is a path, so it needs the quotes to count as one identifier in the SQL text.
    return "\"" + GetTablePath(kHistoryTable) + "\"";
}

}  // namespace

std::string HistoryDateText(TDateTime date)
{
    // Reserved lists are known by whole day numbers, so a time part is dropped before the lookup.
    // Day 73050, for example, gives a list name and not 31.12.2099.
    const int64_t day = static_cast<int64_t>(std::floor(date));
    if (IsReservedDay(day))
        return std::string(ReservedListName(static_cast<int>(day)));
    return DateToStr(static_cast<TDateTime>(day));
}

std::vector<TDateTime> ReadHistoryDates()
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FDate FROM " + HistoryTable() + " ORDER BY FDate");
    q.Open();
    std::vector<TDateTime> dates;
    // Whole days let OpenPos and SGHistClick find a date by exact comparison.
    for (; !q.Eof(); q.Next())
        dates.push_back(std::floor(q.Fields(0).AsDateTime()));
    return dates;
}

std::array<std::vector<TMediaFileRec>, 24> ReadHistoryDate(TDateTime date)
{
    std::array<std::vector<TMediaFileRec>, 24> hours;
    TQuery q;
    // The loop reads the fields by index, so a change in this column order must be repeated there.
    // Sorting by FNumber puts the items into each hour in playlist order.
    q.SQL.Add("SELECT FHour, FType, FPath, FName, FArtist, FCategory, FStyle, FMood, FSex, FTemp, FLanguage, FTime FROM " +
              HistoryTable() + " WHERE FDate = :D AND FNumber >= 0 ORDER BY FHour, FNumber");
    q.ParamByName("D").SetAsDate(date);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int hour = q.Fields(0).AsInteger();
        // The hour indexes an array of 24, so a row outside 0..23 must be skipped before the push
        // below.
        if (hour < 0 || hour > 23)
            continue;
        TMediaFileRec e;
        const int type = q.Fields(1).AsInteger();
        // A stored type that is neither a voice track nor a jingle is read as music, so Kind takes
        // just these three values.
        e.Kind = static_cast<uint16_t>(type == etVoiceTrack || type == etJingle ? type : etMusic);
        e.Path = q.Fields(2).AsString();
        e.Title = q.Fields(3).AsString();
        e.Artist = q.Fields(4).AsString();
        e.Category = q.Fields(5).AsString();
        e.Style = q.Fields(6).AsString();
        e.Mood = q.Fields(7).AsString();
        e.Sex = q.Fields(8).AsString();
        e.Tempo = q.Fields(9).AsString();
        e.Language = q.Fields(10).AsString();
        e.Mix.Length = static_cast<float>(DateTimeToSeconds(q.Fields(11).AsDateTime()));
        hours[static_cast<size_t>(hour)].push_back(e);
    }
    return hours;
}

std::vector<THistoryPlay> ReadPlays(const std::string& path)
{
    TQuery q;
    // Two users rely on this order: PlayMap needs the plays of a date side by side, and
    // ShowSongHistory takes the first one as the newest. Hours are not filtered here, so later
    // code checks or clamps them.
    q.SQL.Add("SELECT FDate, FHour, FNumber FROM " + HistoryTable() +
              " WHERE FPath = :P ORDER BY FDate DESC, FHour DESC, FNumber DESC");
    q.ParamByName("P").SetAsString(path);
    q.Open();
    std::vector<THistoryPlay> plays;
    for (; !q.Eof(); q.Next())
        plays.push_back({std::floor(q.Fields(0).AsDateTime()), q.Fields(1).AsInteger(), q.Fields(2).AsInteger()});
    return plays;
}

std::vector<std::array<std::string, 25>> PlayMap(const std::vector<THistoryPlay>& plays)
{
    std::vector<std::array<std::string, 25>> rows;
    for (size_t i = 0; i < plays.size(); ++i) {
        // A new row starts when the date differs from the previous play, which works only for
        // input sorted by date; a date split in two places would get two rows.
        if (i == 0 || plays[i].Date != plays[i - 1].Date) {
            rows.emplace_back();
            rows.back()[0] = HistoryDateText(plays[i].Date);
        }
        // Column 0 holds the date, so hour 9 marks column 10. Several plays within one hour share
        // a single mark, and an hour out of range leaves none.
        if (plays[i].Hour >= 0 && plays[i].Hour <= 23)
            rows.back()[static_cast<size_t>(plays[i].Hour) + 1] = "X";
    }
    return rows;
}

bool DeleteNeedsWarning(TDateTime date, size_t dateCount, TDateTime today)
{
    // Dates from 2099 on, where the reserved lists lie, would always count as recent in the test
    // below. For them just the number of dates matters: with three the answer is false, with two
    // it is true.
    if (date >= EncodeDate(2099, 1, 1))
        return dateCount < 3;
    // If today is day 100, dates from 94 on need the warning and 93 does not; future dates need it
    // too. dateCount still includes the date about to be deleted.
    return date > std::floor(today) - 7 || dateCount < 3;
}

void DeleteHistoryDate(TDateTime date)
{
    TQuery q;
    // There is no condition on FNumber, so rows with negative numbers, which ReadHistoryDate
    // leaves out, go as well.
    q.SQL.Add("DELETE FROM " + HistoryTable() + " WHERE FDate = :D");
    q.ParamByName("D").SetAsDate(date);
    q.ExecSQL();
}

TFrm_History::TFrm_History(QWidget* parent) : QDialog(parent)
{
    setObjectName("Frm_History");
    setWindowTitle("История принятых плейлистов");
    resize(900, 620);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical);
    layout->addWidget(splitter);
    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    auto* left = new QVBoxLayout;
    SGDate = new TStringGrid(top);
    SGDate->SetColCount(1);
    SGDate->SetFixedCols(0);
    SGDate->SetRowCount(2);
    SGDate->SetCells(0, 0, "Дата");
    SGDate->SetColWidths(0, 120);
    SGDate->setMaximumWidth(150);
    left->addWidget(SGDate, 1);
    BtnDelete = new QPushButton("Удалить");
    BtnDelete->setToolTip("Удалить выделенные сутки");
    left->addWidget(BtnDelete);
    row->addLayout(left);
    auto* middle = new QVBoxLayout;
    auto* tabs = new QGridLayout;
    tabs->setSpacing(1);
    TabHour = new QButtonGroup(this);
    for (int h = 0; h < 24; ++h) {
        auto* tab = new QPushButton(QString::number(h));
        tab->setCheckable(true);
        TabHour->addButton(tab, h);
        tabs->addWidget(tab, h / 12, h % 12);
    }
    TabHour->button(0)->setChecked(true);
    middle->addLayout(tabs);
    SGPList = new TStringGrid(top);
    SGPList->SetColCount(6);
    SGPList->SetFixedCols(0);
    SGPList->SetRowCount(2);
    SGPList->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    const char* titles[6] = {"№", "Наименование", "Исполнитель", "Категория", "Длина", "Старт"};
    for (int c = 0; c < 6; ++c)
        SGPList->SetCells(c, 0, titles[c]);
    middle->addWidget(SGPList, 1);
    row->addLayout(middle, 1);
    SGHist = new TStringGrid(top);
    SGHist->SetColCount(3);
    SGHist->SetFixedCols(0);
    SGHist->SetRowCount(2);
    SGHist->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    SGHist->SetCells(0, 0, "Дата");
    SGHist->SetCells(1, 0, "Час");
    SGHist->SetCells(2, 0, "Позиция");
    SGHist->setMaximumWidth(230);
    row->addWidget(SGHist);
    splitter->addWidget(top);
    SGMap = new TStringGrid(this);
    SGMap->SetColCount(25);
    SGMap->SetFixedCols(0);
    SGMap->SetRowCount(2);
    SGMap->SetCells(0, 0, "Дата");
    for (int h = 0; h < 24; ++h) {
        SGMap->SetCells(h + 1, 0, std::to_string(h));
        SGMap->SetColWidths(h + 1, 26);
    }
    SGMap->SetColWidths(0, 90);
    // The map is painted by this handler, since default drawing is switched off below; it
    // therefore draws the headings and the text as well as the yellow cells.
    SGMap->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        TCanvas& canvas = SGMap->Canvas();
        canvas.Brush.Color = (state & gdFixed) ? clBtnFace : SGMap->Cells(col, row) == "X" ? clYellow : clWindow;
        canvas.Font.Color = clBlack;
        canvas.TextRect(rect, rect.Left + 2, rect.Top + 1, SGMap->Cells(col, row));
    };
    SGMap->SetDefaultDrawing(false);
    splitter->addWidget(SGMap);

    connect(SGDate, &TStringGrid::SelectionChanged, this, [this] { SGDateClick(); });
    // Hours already holds the whole date, so another hour needs a redraw but no new read of the
    // date. The plays are read again because the selected row now means another file.
    connect(TabHour, &QButtonGroup::idClicked, this, [this] {
        ShowDate();
        SGPListClick();
    });
    connect(SGPList, &TStringGrid::SelectionChanged, this, [this] { SGPListClick(); });
    connect(SGHist, &TStringGrid::CellDoubleClicked, this, [this] { SGHistClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    CreateDates();
}

// checkedId is -1 when no button is checked; hour 0 is taken then, so the result can index Hours.
int TFrm_History::ShownHour() const { return std::max(TabHour->checkedId(), 0); }

void TFrm_History::CreateDates()
{
    Dates = ReadHistoryDates();
    // The grid keeps at least one row under the heading. That row is blanked first, so an empty
    // history does not go on showing the last deleted date.
    SGDate->SetRowCount(std::max<int>(2, static_cast<int>(Dates.size()) + 1));
    SGDate->SetCells(0, 1, "");
    for (size_t i = 0; i < Dates.size(); ++i)
        SGDate->SetCells(0, static_cast<int>(i) + 1, HistoryDateText(Dates[i]));
    SGDateClick();
}

void TFrm_History::SGDateClick()
{
    const int index = SGDate->Row() - 1;
    // Cleared before the check, so that a row without a date shows an empty playlist and not the
    // previous one.
    Hours = {};
    if (index >= 0 && index < static_cast<int>(Dates.size()))
        Hours = ReadHistoryDate(Dates[static_cast<size_t>(index)]);
    ShowDate();
    SGPListClick();
}

void TFrm_History::ShowDate()
{
    const auto& hour = Hours[static_cast<size_t>(ShownHour())];
    SGPList->SetRowCount(std::max<int>(2, static_cast<int>(hour.size()) + 1));
    for (int c = 0; c < 6; ++c)
        SGPList->SetCells(c, 1, "");
    // The start is the sum of the lengths before the item, in seconds from the beginning of the
    // hour. After a first item of 180 seconds the second starts at 180, and dividing by 86400
    // turns that into the day fraction for DayTimeToText.
    double start = 0;
    for (size_t i = 0; i < hour.size(); ++i) {
        const TMediaFileRec& e = hour[i];
        const int r = static_cast<int>(i) + 1;
        SGPList->SetCells(0, r, std::to_string(i + 1));
        SGPList->SetCells(1, r, e.Title.str());
        SGPList->SetCells(2, r, e.Artist.str());
        SGPList->SetCells(3, r, e.Category.str());
        SGPList->SetCells(4, r, DayTimeToText(1, e.Mix.Length / 86400.0));
        SGPList->SetCells(5, r, DayTimeToText(1, start / 86400.0));
        start += e.Mix.Length;
    }
    GridSetColPercents(SGPList, {0, 35, 35, 30, 0, 0});
}

void TFrm_History::SGPListClick()
{
    const auto& hour = Hours[static_cast<size_t>(ShownHour())];
    const int index = SGPList->Row() - 1;
    // On an empty hour the index check fails and Plays stays empty, which also clears the list and
    // the map below.
    Plays.clear();
    if (index >= 0 && index < static_cast<int>(hour.size()))
        Plays = ReadPlays(hour[static_cast<size_t>(index)].Path.str());
    SGHist->SetRowCount(std::max<int>(2, static_cast<int>(Plays.size()) + 1));
    for (int c = 0; c < 3; ++c)
        SGHist->SetCells(c, 1, "");
    for (size_t i = 0; i < Plays.size(); ++i) {
        SGHist->SetCells(0, static_cast<int>(i) + 1, HistoryDateText(Plays[i].Date));
        SGHist->SetCells(1, static_cast<int>(i) + 1, std::to_string(Plays[i].Hour));
        // Positions are stored from 0 and shown from 1.
        SGHist->SetCells(2, static_cast<int>(i) + 1, std::to_string(Plays[i].Position + 1));
    }
    const auto map = PlayMap(Plays);
    SGMap->SetRowCount(std::max<int>(2, static_cast<int>(map.size()) + 1));
    for (int c = 0; c < 25; ++c)
        SGMap->SetCells(c, 1, "");
    for (size_t r = 0; r < map.size(); ++r)
        for (size_t c = 0; c < 25; ++c)
            SGMap->SetCells(static_cast<int>(c), static_cast<int>(r) + 1, map[r][c]);
    SGMap->update();
}

void TFrm_History::OpenPos(int hour, int position, TDateTime date)
{
    const auto found = std::find(Dates.begin(), Dates.end(), std::floor(date));
    if (found == Dates.end())
        return;
    // The steps depend on this order. Hours must hold the date before ShowDate draws it, and
    // ShowDate must set the row count before a row can be selected. Checking a button from code
    // does not emit idClicked, so ShowDate is called directly.
    GridSelectRow(*SGDate, static_cast<int>(found - Dates.begin()) + 1);
    Hours = ReadHistoryDate(*found);
    TabHour->button(std::clamp(hour, 0, 23))->setChecked(true);
    ShowDate();
    GridSelectRow(*SGPList, position + 1);
    SGPListClick();
}

void TFrm_History::SGHistClick()
{
    const int index = SGHist->Row() - 1;
    if (index < 0 || index >= static_cast<int>(Plays.size()))
        return;
    // Taken as a copy, because the selection changes below can run SGPListClick, which clears
    // Plays and would leave a reference dangling.
    const THistoryPlay play = Plays[static_cast<size_t>(index)];
    const auto found = std::find(Dates.begin(), Dates.end(), play.Date);
    if (found == Dates.end())
        return;
    const std::vector<THistoryPlay> keep = Plays;
    GridSelectRow(*SGDate, static_cast<int>(found - Dates.begin()) + 1);
    Hours = ReadHistoryDate(play.Date);
    // ReadPlays lets any stored hour through, and button() returns null for an id outside 0..23,
    // hence the clamp.
    TabHour->button(std::clamp(play.Hour, 0, 23))->setChecked(true);
    ShowDate();
    GridSelectRow(*SGPList, play.Position + 1);
    Plays = keep;
}

void TFrm_History::BtnDeleteClick()
{
    const int index = SGDate->Row() - 1;
    if (index < 0 || index >= static_cast<int>(Dates.size()))
        return;
    const TDateTime date = Dates[static_cast<size_t>(index)];
    if (DataBaseMessage("Вы действительно хотите удалить плейлист " + HistoryDateText(date) + " ?", mtConfirmation,
                        mbYesNo) != mrYes)
        return;
    // The second question comes only after a yes to the first; any other answer to either leaves
    // the history untouched.
    if (DeleteNeedsWarning(date, Dates.size(), Date()) &&
        DataBaseMessage("ВНИМАНИЕ! Удаление этого плейлиста может повлиять на ротацию песен.\rПодтвердите удаление!",
                        mtConfirmation, mbYesNo) != mrYes)
        return;
    DeleteHistoryDate(date);
    // Reads the dates again and reselects, so that row numbers and Dates agree after the delete.
    CreateDates();
}

void ShowSongHistory(const std::string& path)
{
    const std::vector<THistoryPlay> plays = ReadPlays(path);
    if (plays.empty()) {
        DataBaseMessage("В базе записей об этом файле не найдено!", mtInformation, mbOKOnly);
        return;
    }
    TFrm_History window;
    // The window has loaded Dates in its constructor, which OpenPos needs to find the play. The
    // plays come newest first, so front() is the latest.
    window.OpenPos(plays.front().Hour, plays.front().Position, plays.front().Date);
    Dialogs().RunModal(window);
}
