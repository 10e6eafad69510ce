/*
 * Shows what can be cleaned up before a chosen day and starts the deletions: a summary with the
 * grid clean-up, a tab of ended minilists and a tab of past schedules. DEChange is the centre: it
 * reads the tables into lists_ and sheds_ and redraws the grids from them. Ticks live in those two
 * vectors, not in the grids, so a click changes an entry and the grid is then drawn anew. The
 * delete buttons that depend on the date go through CheckDate first, and each finished deletion
 * ends in DEChange, so the window shows the tables as they now are.
 */
#include "office/minilists/F_MListClearOldWindow.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"

namespace {

constexpr const char* kTick = "✓";

TDateTime Today()
{
    return std::floor(CurrentClock().NowDateTime());
}

std::string ShortDate(TDateTime date)
{
    return FormatDateTime("dd.mm.yy", date);
}

}  // namespace

TF_MListClearOldForm::TF_MListClearOldForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_MListClearOld");
    setWindowTitle("Удаление старых минилистов и расписаний");
    resize(640, 460);
    auto* layout = new QVBoxLayout(this);
    PC = new QTabWidget(this);
    auto* all = new QWidget(PC);
    auto* allLayout = new QVBoxLayout(all);
    SGSummary = NewMinilistGrid(all, "SGSummary", {"", ""}, 0);
    // The summary has no heading row: all five rows hold data, in the order of the captions below,
    // which DEChange relies on.
    SGSummary->SetRowCount(5);
    const char* captions[] = {"Всего записей расписаний", "Прошедших расписаний",
                              "Более месяца назад", "Будущих расписаний", "Завершенных листов"};
    for (int r = 0; r < 5; ++r)
        SGSummary->SetCells(0, r, captions[r]);
    SGSummary->SetColWidths(0, 260);
    allLayout->addWidget(SGSummary, 1);
    SBDelete = new QPushButton("Удалить расписания и листы", all);
    SBDelete->setObjectName("SBDelete");
    allLayout->addWidget(SBDelete);
    allLayout->addWidget(new QLabel("Очистить сетку минилистов от пустых времен", all));
    SBNetClear = new QPushButton("Очистить", all);
    SBNetClear->setObjectName("SBNetClear");
    allLayout->addWidget(SBNetClear);
    PC->addTab(all, "Все расписания");

    auto* listsPage = new QWidget(PC);
    auto* listsLayout = new QVBoxLayout(listsPage);
    SGLists = NewMinilistGrid(listsPage, "SGLists",
                              {"", "Название минилиста", "Категория", "Тип", "Завершен"}, 1);
    SGLists->SetColWidths(0, 24);
    SGLists->SetColWidths(1, 200);
    listsLayout->addWidget(SGLists, 1);
    SBListsDelete = new QPushButton("Удалить", listsPage);
    SBListsDelete->setObjectName("SBListsDelete");
    listsLayout->addWidget(SBListsDelete);
    PC->addTab(listsPage, "Минилисты");

    auto* shedsPage = new QWidget(PC);
    auto* shedsLayout = new QVBoxLayout(shedsPage);
    SGSheds = NewMinilistGrid(shedsPage, "SGSheds",
                              {"", "Название минилиста", "Кол-во", "С даты", "До даты"}, 1);
    SGSheds->SetColWidths(0, 24);
    SGSheds->SetColWidths(1, 200);
    shedsLayout->addWidget(SGSheds, 1);
    SBShedsDelete = new QPushButton("Удалить", shedsPage);
    SBShedsDelete->setObjectName("SBShedsDelete");
    shedsLayout->addWidget(SBShedsDelete);
    PC->addTab(shedsPage, "Расписания");
    layout->addWidget(PC, 1);

    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel("До даты", this));
    DE = NewMinilistDateEdit(this, "DE");
    // The date is set before dateChanged is connected, so this causes no reload; the DEChange call
    // at the end of the constructor does the first load, once all grids and buttons exist.
    DE->setDate(ToQDate(Today() - 1));
    date->addWidget(DE);
    SBMonth = new QPushButton("Месяц", this);
    SBYesterday = new QPushButton("Вчера", this);
    date->addWidget(SBMonth);
    date->addWidget(SBYesterday);
    layout->addLayout(date);

    // Mouse events of a scrolling widget arrive at its viewport, so the filter has to sit there to
    // see clicks on the ticks.
    SGLists->viewport()->installEventFilter(this);
    SGSheds->viewport()->installEventFilter(this);
    connect(DE, &QDateEdit::dateChanged, this, [this] { DEChange(); });
    // Setting a different date emits dateChanged, which reloads the grids, so the two date buttons
    // need no call of their own.
    connect(SBMonth, &QPushButton::clicked, this,
            [this] { DE->setDate(ToQDate(OneMonthBefore(Today()))); });
    connect(SBYesterday, &QPushButton::clicked, this,
            [this] { DE->setDate(ToQDate(Today() - 1)); });
    connect(SBDelete, &QPushButton::clicked, this, [this] { SBDeleteClick(); });
    connect(SBListsDelete, &QPushButton::clicked, this, [this] { SBListsDeleteClick(); });
    connect(SBShedsDelete, &QPushButton::clicked, this, [this] { SBShedsDeleteClick(); });
    connect(SBNetClear, &QPushButton::clicked, this, [this] { SBNetClearClick(); });
    DEChange();
}

// Fresh entries come from the loaders already ticked, so after a change of date or a deletion any
// ticks the user had removed are back.
void TF_MListClearOldForm::DEChange()
{
    TScheduleCounters c;
    // Reference 0 means today: the summary does not follow the chosen date, unlike the two lists
    // below.
    CountScheduleRows(c, 0);
    // The order must match the captions set in the constructor, since the values are placed by row
    // number alone.
    const int values[] = {c.Total, c.PastMonth, c.OlderThanMonth, c.Future, c.FinishedLists};
    for (int r = 0; r < 5; ++r)
        SGSummary->SetCells(1, r, std::to_string(values[r]));
    const TDateTime before = FromQDate(DE->date());
    lists_ = LoadFinishedLists(before);
    sheds_ = LoadPastSchedules(before);
    ShowLists();
    ShowSheds();
}

void TF_MListClearOldForm::ShowLists()
{
    // There is one heading row and at least one row below it: no entries give 2 rows, three
    // entries give 4. The first data row is blanked beforehand because with no entries the loop
    // would leave its old text standing.
    SGLists->SetRowCount(std::max<int>(static_cast<int>(lists_.size()), 1) + 1);
    for (int c = 0; c < 5; ++c)
        SGLists->SetCells(c, 1, "");
    for (size_t i = 0; i < lists_.size(); ++i) {
        const TFinishedList& e = lists_[i];
        const int row = static_cast<int>(i) + 1;
        SGLists->SetCells(0, row, e.Ticked ? kTick : "");
        SGLists->SetCells(1, row, e.Name);
        SGLists->SetCells(2, row, e.Category);
        SGLists->SetCells(3, row, MinilistTypeCaption(e.Type, true, "???"));
        SGLists->SetCells(4, row, ShortDate(e.EndDate));
    }
    // An empty list has no ticked entry either, so the button is off in both cases.
    SBListsDelete->setEnabled(
        std::any_of(lists_.begin(), lists_.end(), [](const auto& e) { return e.Ticked; }));
}

void TF_MListClearOldForm::ShowSheds()
{
    // Keeps an empty row under the heading when there is nothing to show, by the same rule as
    // ShowLists.
    SGSheds->SetRowCount(std::max<int>(static_cast<int>(sheds_.size()), 1) + 1);
    for (int c = 0; c < 5; ++c)
        SGSheds->SetCells(c, 1, "");
    for (size_t i = 0; i < sheds_.size(); ++i) {
        const TPastSchedule& e = sheds_[i];
        const int row = static_cast<int>(i) + 1;
        SGSheds->SetCells(0, row, e.Ticked ? kTick : "");
        SGSheds->SetCells(1, row, e.Name);
        SGSheds->SetCells(2, row, std::to_string(e.Count));
        SGSheds->SetCells(3, row, ShortDate(e.First));
        SGSheds->SetCells(4, row, ShortDate(e.Last));
    }
    SBShedsDelete->setEnabled(
        std::any_of(sheds_.begin(), sheds_.end(), [](const auto& e) { return e.Ticked; }));
}

// Row 0 is the heading and acts on all entries; row n belongs to entry n - 1. The lambda is
// generic because the two vectors hold different types.
void TF_MListClearOldForm::ToggleTick(TStringGrid& grid, int row)
{
    auto flip = [row](auto& entries) {
        if (row == 0) {
            // One unticked entry is enough to tick them all; only when all are ticked does the
            // heading clear them. With ticks on, off, on, the first click gives three ticks and
            // the second gives none.
            const bool any = std::any_of(entries.begin(), entries.end(),
                                         [](const auto& e) { return !e.Ticked; });
            for (auto& e : entries)
                e.Ticked = any;
        } else if (row - 1 < static_cast<int>(entries.size())) {
            // The bound checked above leaves out the blank row of an empty list, where row 1 has
            // no entry 0.
            entries[size_t(row - 1)].Ticked = !entries[size_t(row - 1)].Ticked;
        }
    };
    if (&grid == SGLists) {
        flip(lists_);
        ShowLists();
    } else {
        flip(sheds_);
        ShowSheds();
    }
}

bool TF_MListClearOldForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == SGLists->viewport() || watched == SGSheds->viewport())) {
        TStringGrid& grid = watched == SGLists->viewport() ? *SGLists : *SGSheds;
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1;
        int row = -1;
        grid.MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // Only a left click in the tick column is taken, heading included; the row test drops
        // clicks outside the rows. Returning true keeps the grid from handling the press as well,
        // while other presses go on to it.
        if (mouse->button() == Qt::LeftButton && col == 0 && row >= 0) {
            ToggleTick(grid, row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TF_MListClearOldForm::CheckDate()
{
    // A day before today passes without a question. Today or later asks first, because a limit
    // such as tomorrow would take in today's schedule rows.
    if (FromQDate(DE->date()) < Today())
        return true;
    return MinilistMessage("Возможно, указана ошибочная дата. Продолжать?", mtConfirmation,
                           mbYesNo) == mrYes;
}

void TF_MListClearOldForm::Report(const TCleanupResult& result)
{
    // An empty text means no list was kept, and then no message appears.
    if (const std::string kept = KeptListsMessage(result); !kept.empty())
        MinilistMessage(kept, mtInformation, mbOKOnly);
}

void TF_MListClearOldForm::SBDeleteClick()
{
    if (!CheckDate())
        return;
    // This works from the date alone and ignores the ticks on the other two tabs.
    Report(ClearSchedulesAndLists(FromQDate(DE->date())));
    DEChange();
}

void TF_MListClearOldForm::SBListsDeleteClick()
{
    if (!CheckDate())
        return;
    std::vector<std::string> names;
    // Only the names are passed on; ClearLists checks again what still refers to each, so a ticked
    // list may be kept and reported.
    for (const TFinishedList& e : lists_)
        if (e.Ticked)
            names.push_back(e.Name);
    Report(ClearLists(names));
    DEChange();
}

void TF_MListClearOldForm::SBShedsDeleteClick()
{
    if (!CheckDate())
        return;
    // The date is the one the entries were loaded with, since changing it reloads them. ClearShed
    // returns nothing, so there is no report here; the reloaded grid shows the result.
    for (const TPastSchedule& e : sheds_)
        if (e.Ticked)
            ClearShed(e.Name, FromQDate(DE->date()));
    DEChange();
}

void TF_MListClearOldForm::SBNetClearClick()
{
    // Yes also deletes placements on times missing from the grid, No deletes only the unused
    // times, and Cancel changes nothing. The chosen date plays no part, so CheckDate is not asked.
    const TModalResult answer = MinilistMessage(
        "Удалять ошибочные назначения на несуществующее время?", mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return;
    MinilistMessage(CompactionMessage(CompactGrid(answer == mrYes)), mtInformation, mbOKOnly);
    DEChange();
}

void ShowMinilistCleanup()
{
    // The window lives on the stack, which is enough because the modal run ends before the
    // function returns.
    TF_MListClearOldForm window;
    Dialogs().RunModal(window);
}
