/*
 * Shows the roll schedule of one minilist group as a grid of days and air times, and turns clicks
 * into edits of it. Open reads the minilist into Schedule, fills the roll list and filters, then
 * loads the period through SBSetDateClick. That method is the common reload path for the apply
 * button, the period menu, the filter panel and the mass placement dialog. Single edits and mass
 * commands go to Schedule first and ShowPlan then copies its cell texts and totals back into the
 * grids. The selected roll and the display mode also live in Schedule, so changing either needs
 * only ShowPlan, without a reload.
 */
#include "office/minilists/F_MediaSheduleWindow.h"

#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "office/library/F_SmallPlayer.h"
#include "office/minilists/F_MagicSetsWindow.h"
#include "office/minilists/GridFilterPanel.h"
#include "office/minilists/GroupBases.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"

namespace {

// A legend line: a swatch of the colour (a Windows colour value) and its meaning.
QWidget* LegendLine(QWidget* parent, int32_t color, const char* text)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(line);
    swatch->setFixedSize(24, 12);
    // The colour holds red in its lowest byte and blue in its third, so the bytes are taken from
    // the bottom up: 0x0000FF becomes rgb(255, 0, 0).
    swatch->setStyleSheet(QString("background: rgb(%1, %2, %3); border: 1px solid gray;")
                              .arg(color & 0xFF)
                              .arg((color >> 8) & 0xFF)
                              .arg((color >> 16) & 0xFF));
    layout->addWidget(swatch);
    layout->addWidget(new QLabel(text, line), 1);
    return line;
}

// A grid of captions and values: plain text on the grid's colour.
TStringGrid* NewCaptionGrid(QWidget* parent, const char* name,
                            std::initializer_list<const char*> captions)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName(name);
    grid->SetColCount(2);
    grid->SetRowCount(static_cast<int>(captions.size()));
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetOptions(goVertLine | goHorzLine);
    grid->SetDefaultRowHeight(18);
    int row = 0;
    for (const char* caption : captions)
        grid->SetCells(0, row++, caption);
    // The handler is stored in the grid it captures, so the raw pointer is valid whenever the grid
    // calls it.
    grid->OnDrawCell = [grid](int col, int row, const TRect& rect, TGridDrawState) {
        GridDrawCellText(*grid, col, row, rect, clDefault, clDefault, 0, 0, 2);
    };
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each row takes 18 pixels plus one for its line, with 4 to spare: four captions give 80. Both
    // scroll bars are off, so a row added later than this would be cut off.
    grid->setFixedHeight(static_cast<int>(captions.size()) * 19 + 4);
    return grid;
}

}  // namespace

// Builds the widgets and connects them last, so that setting initial values here runs none of the
// handlers. No schedule is read yet; the callbacks given to the grid and the filter panel look at
// Schedule only when they are called.
TFr_MediaShedule::TFr_MediaShedule(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_MediaShedule");
    setWindowTitle("Расписание выхода роликов группы в минилисте");
    resize(1100, 600);
    auto* layout = new QHBoxLayout(this);
    auto* panL = new QWidget(this);
    panL->setObjectName("PanL");
    panL->setMinimumWidth(230);
    panL->setMaximumWidth(300);
    auto* left = new QVBoxLayout(panL);
    left->setContentsMargins(0, 0, 0, 0);
    auto* selType = new QGroupBox("Отображать", panL);
    selType->setObjectName("SelType");
    auto* selLayout = new QVBoxLayout(selType);
    SelTypeNumber = new QRadioButton("Номер в списке п/п", selType);
    SelTypeNumber->setObjectName("SelTypeNumber");
    SelTypeCurrent = new QRadioButton("Только текущий (Х)", selType);
    SelTypeCurrent->setObjectName("SelTypeCurrent");
    // Matches the initial CurrentOnly = false of Schedule; the toggled handler is not connected
    // yet.
    SelTypeNumber->setChecked(true);
    selLayout->addWidget(SelTypeNumber);
    selLayout->addWidget(SelTypeCurrent);
    left->addWidget(selType);
    EFND = new QLineEdit(panL);
    EFND->setObjectName("EFND");
    EFND->setToolTip("Строка поиска");
    left->addWidget(EFND);
    SGRoll = new TStringGrid(panL);
    SGRoll->setObjectName("SGRoll");
    SGRoll->SetColCount(3);
    SGRoll->SetFixedCols(0);
    SGRoll->SetFixedRows(1);
    // The heading and one blank row, which also stays when the group has no rolls.
    SGRoll->SetRowCount(2);
    SGRoll->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    SGRoll->SetCells(0, 0, "№");
    SGRoll->SetCells(1, 0, "Наименование");
    SGRoll->SetCells(2, 0, "Время");
    SGRoll->SetColWidths(0, 30);
    SGRoll->SetColWidths(1, 160);
    SGRoll->SetColWidths(2, 50);
    left->addWidget(SGRoll, 1);
    layout->addWidget(panL);
    auto* right = new QVBoxLayout;
    auto* period = new QHBoxLayout;
    HDSetDate = NewPeriodHeader(this);
    DEStart = NewMinilistDateEdit(this, "DEStart");
    DEEnd = NewMinilistDateEdit(this, "DEEnd");
    SBSetDate = new QPushButton("Применить", this);
    SBSetDate->setObjectName("SBSetDate");
    SBTomor = new QPushButton("Период", this);
    SBTomor->setObjectName("SBTomor");
    SBTomor->setToolTip("Перейти к отображению медиаплана \r\nс завтрашней даты");
    PopTomor = new QMenu(this);
    PopTomor->setObjectName("PopTomor");
    PopTomor
        ->addAction("C сегодняшнего дня на месяц", this,
                    [this] { ApplyMenuPeriod(TSchedulePeriod::FromToday); })
        ->setObjectName("C1");
    PopTomor
        ->addAction("С начала активности месяц", this,
                    [this] { ApplyMenuPeriod(TSchedulePeriod::MonthFromActive); })
        ->setObjectName("N2");
    // Kept in a member, unlike the other two entries, because its enabled state depends on the
    // minilist and is set whenever the menu opens.
    N3 = PopTomor->addAction("Вся кампания", this,
                             [this] { ApplyMenuPeriod(TSchedulePeriod::Campaign); });
    N3->setObjectName("N3");
    for (QWidget* w : std::initializer_list<QWidget*>{HDSetDate, DEStart, DEEnd, SBSetDate, SBTomor})
        period->addWidget(w);
    period->addStretch();
    SBMagic = new QPushButton("Групповое расставление", this);
    SBMagic->setObjectName("SBMagic");
    SBMagic->setToolTip("Групповое расставление расписания");
    period->addWidget(SBMagic);
    right->addLayout(period);
    // The grid keeps no colours or times of its own: it asks Schedule through these callbacks,
    // with day and row counted from 0 without the headings.
    SGMedia = NewPlanGrid(
        this, [this](int day, int row) { return Schedule.CellColor(day, row); },
        [this] { return Schedule.Start(); },
        [this](int row) -> std::optional<TPlanRow> {
            // With no rows loaded even row 0 is out of range, so the bounds are checked before
            // indexing.
            const auto& rows = Schedule.Rows();
            if (row < 0 || row >= static_cast<int>(rows.size()))
                return std::nullopt;
            return TPlanRow{rows[size_t(row)].Time, rows[size_t(row)].Color};
        });
    // The panel's callback reloads the period instead of repainting, because rows that Shown
    // rejects are never loaded and could not reappear by a repaint.
    Filters = new TGridFilterPanel(this, [this] { SBSetDateClick(); });
    Schedule.Shown = [this](const TMS_Time& row) {
        return Filters->Filters.Shows(row.Time, row.Color);
    };
    right->addLayout(Filters->Beside(SGMedia), 1);
    auto* bottom = new QHBoxLayout;
    auto* gbCurr = new QGroupBox("Выделенный блок", this);
    gbCurr->setObjectName("GBCurr");
    SGCurr = NewCaptionGrid(gbCurr, "SGCurr", {"Минилист", "Размещение", "Дата/время"});
    SGCurr->SetColWidths(0, 90);
    SGCurr->setMinimumWidth(220);
    (new QVBoxLayout(gbCurr))->addWidget(SGCurr);
    auto* gbItog = new QGroupBox("Итого по медиаплану", this);
    gbItog->setObjectName("GBItog");
    SGItog = NewCaptionGrid(gbItog, "SGItog",
                            {"Мест размещений", "Размещено/Выбрано", "Продолжительность",
                             "Не размещено"});
    SGItog->SetColWidths(0, 150);
    SGItog->SetColWidths(1, 80);
    SGItog->setFixedWidth(236);
    (new QVBoxLayout(gbItog))->addWidget(SGItog);
    auto* gbLegend = new QGroupBox("Легенда", this);
    gbLegend->setObjectName("GBLegend");
    auto* legend = new QGridLayout(gbLegend);
    legend->setVerticalSpacing(2);
    // Same byte order as in LegendLine: 0x80FFFF is red 255, green 255, blue 128, a light yellow.
    // The loop below counts to 5, so a line added here needs that bound raised too.
    const struct {
        int32_t color;
        const char* text;
    } lines[] = {{0xC0C0C0, "Занято другим листом"},
                 {0xFFFFFF, "Место свободно"},
                 {0x00FF00, "Лист с такой же группой"},
                 {0x0000FF, "Требует планирования"},
                 {0x80FFFF, "Запланировано"}};
    for (int i = 0; i < 5; ++i)
        legend->addWidget(LegendLine(gbLegend, lines[i].color, lines[i].text), i, 0);
    bottom->addWidget(gbCurr, 1);
    bottom->addWidget(gbItog);
    bottom->addWidget(gbLegend);
    right->addLayout(bottom);
    layout->addLayout(right, 1);
    PopupMedia = new QMenu(this);
    PopupMedia->addAction("Назначить выделенный ролик", this,
                          [this] { Mass(TMassMode::SetSelected); });
    PopupMedia->addAction("Назначить случайный ролик", this,
                          [this] { Mass(TMassMode::SetShuffled); });
    PopupMedia->addSeparator();
    PopupMedia->addAction("Убрать выделенный ролик", this,
                          [this] { Mass(TMassMode::RemoveSelected); });
    PopupMedia->addAction("Убрать все ролики", this, [this] { Mass(TMassMode::RemoveAll); });
    // Mouse and resize events of a scrolling widget arrive at its viewport, so the filter is
    // installed there and eventFilter compares against the viewports.
    SGMedia->viewport()->installEventFilter(this);
    SGRoll->viewport()->installEventFilter(this);
    SGCurr->viewport()->installEventFilter(this);
    connect(SBSetDate, &QPushButton::clicked, this, [this] { SBSetDateClick(); });
    // Editing a date refreshes only the heading; the plan keeps the loaded period until
    // SBSetDateClick runs.
    connect(DEStart, &QDateEdit::dateChanged, this, [this] { ShowHeadSetDate(); });
    connect(DEEnd, &QDateEdit::dateChanged, this, [this] { ShowHeadSetDate(); });
    connect(SBTomor, &QPushButton::clicked, this, [this] {
        // Evaluated at each opening, since Open can bring in a minilist with another active range.
        N3->setEnabled(Schedule.CampaignAllowed());
        PopTomor->popup(QCursor::pos() + QPoint(10, 4));
    });
    connect(SBMagic, &QPushButton::clicked, this, [this] { SBMagicClick(); });
    connect(SGRoll, &TStringGrid::SelectionChanged, this, [this] { SGRollClick(); });
    connect(EFND, &QLineEdit::textChanged, this, [this] { EFNDChange(); });
    // The two radio buttons share a parent and exclude each other, so this one signal reports the
    // switch in both directions.
    connect(SelTypeCurrent, &QRadioButton::toggled, this, [this](bool on) {
        Schedule.CurrentOnly = on;
        ShowPlan();
    });
    connect(SGMedia, &TStringGrid::CellDoubleClicked, this, [this] { SGMediaDblClick(); });
    connect(SGMedia, &TStringGrid::SelectionChanged, this, [this] { SGMediaClick(); });
}

// Returns false, after telling the user, when the minilist cannot be read; the grids are then left
// unfilled and the window should not be shown.
bool TFr_MediaShedule::Open(const std::string& minilist, const std::string& group, int elementType)
{
    if (!Schedule.Open(minilist, group, elementType)) {
        MinilistMessage("Ошибка в базе минилистов. Имя минилиста не найдено!", mtError, mbOKOnly);
        return false;
    }
    const auto& rolls = Schedule.Rolls();
    // One heading row plus at least one more: 5 rolls give 6 rows, and none still gives 2.
    SGRoll->SetRowCount(std::max<int>(static_cast<int>(rolls.size()), 1) + 1);
    for (size_t i = 0; i < rolls.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SGRoll->SetCells(0, row, std::to_string(row));
        SGRoll->SetCells(1, row, rolls[i].Name);
        SGRoll->SetCells(2, row, DayTimeToText(6, rolls[i].Length));
    }
    DEStart->setDate(ToQDate(Schedule.Start()));
    DEEnd->setDate(ToQDate(Schedule.End()));
    // The filter template and colours must be in place before SBSetDateClick, because loading the
    // rows already consults the filters through Shown.
    const bool advertising = Schedule.List().Type == mtAdvert;
    Filters->Filters.TemplateFile = MinilistFilterFile(advertising);
    Filters->LoadColors(advertising ? AdvertMinilistColors(minilist) : BlocksTimeColors());
    SBSetDateClick();
    // Cells show no text while no roll is selected, so the current row of the list is taken over
    // now and the plan is drawn again with it.
    SGRollClick();
    return true;
}

// Loads the period in the date editors and redraws everything that depends on it. It also applies
// dates that were edited but not yet confirmed, whichever caller triggers it.
void TFr_MediaShedule::SBSetDateClick()
{
    // Keeps the editor in step with the period SetPeriod will use: a start of 10 May with an end
    // of 3 May becomes the single day 10 May.
    if (DEEnd->date() < DEStart->date())
        DEEnd->setDate(DEStart->date());
    Schedule.SetPeriod(FromQDate(DEStart->date()), FromQDate(DEEnd->date()));
    const int days = Schedule.Days();
    const auto& rows = Schedule.Rows();
    std::vector<double> times;
    for (const TMS_Time& row : rows)
        times.push_back(row.Time);
    // The headings come first, as they lay the grid out for the new number of days and rows that
    // ShowPlan then fills.
    ShowPlanHeaders(*SGMedia, Schedule.Start(), days, times);
    ShowPlan();
    // The same selected cell may now stand for another day or time, so its details are read again.
    SGMediaClick();
    ShowHeadSetDate();
}

// The member hides the free function of the same name, so the leading :: is needed to reach it. It
// receives both the edited dates and the loaded period.
void TFr_MediaShedule::ShowHeadSetDate()
{
    ::ShowHeadSetDate(*HDSetDate, *DEStart, *DEEnd, Schedule.Start(), Schedule.End());
}

// Writes the chosen period into the editors and reloads from them, so a menu choice passes the
// same end-before-start check as typed dates.
void TFr_MediaShedule::ApplyMenuPeriod(TSchedulePeriod entry)
{
    const auto [start, end] = Schedule.MenuPeriod(entry, CurrentClock().NowDateTime());
    DEStart->setDate(ToQDate(start));
    DEEnd->setDate(ToQDate(end));
    SBSetDateClick();
}

void TFr_MediaShedule::SGMediaClick()
{
    // Column 0 holds the times and rows 0 to 2 the headings, so grid column 4, row 5 is day 3,
    // time row 2. Of a larger selection only the top left cell is described.
    const TGridRect r = SGMedia->Selection();
    const std::vector<std::string> info = Schedule.CellInfo(r.Left - 1, r.Top - 3);
    for (size_t i = 0; i < info.size(); ++i)
        SGCurr->SetCells(1, static_cast<int>(i), info[i]);
}

// Searches the name column of the roll list while the user types; without a match the selected
// roll stays as it was.
void TFr_MediaShedule::EFNDChange()
{
    if (GridFindPrefix(EFND->text().toStdString(), *SGRoll, 1))
        SGRollClick();
}

// Plays a roll by its index in the roll list, counted from 0. An element without a path is passed
// over silently, while a missing file is reported and not played.
void TFr_MediaShedule::SmallPlayer(int index)
{
    const TMediaFileRec element = Schedule.ListenElement(index);
    if (element.Path.str().empty())
        return;
    if (const std::string missing = TGroupBase::MissingFile(element); !missing.empty()) {
        MinilistMessage(missing, mtError, mbOKOnly);
        return;
    }
    PlaySmallPlayer(element);
}

// Copies the state of Schedule into the grids without reading the database. Totals count the cells
// that show a text, so they change with the selected roll and the display mode and are rewritten
// together with the cells.
void TFr_MediaShedule::ShowPlan()
{
    const auto& rows = Schedule.Rows();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t d = 0; d < rows[r].Cells.size(); ++d)
            SGMedia->SetCells(static_cast<int>(d) + 1, static_cast<int>(r) + 3,
                              Schedule.CellValue(static_cast<int>(d), static_cast<int>(r)).Text);
    const TRollSchedule::TTotals t = Schedule.Totals();
    // Row 2, the last heading row, carries the number of placements per day; a zero is left blank.
    for (size_t d = 0; d < t.PerDay.size(); ++d)
        SGMedia->SetCells(static_cast<int>(d) + 1, 2, t.PerDay[d] ? std::to_string(t.PerDay[d]) : "");
    SGItog->SetCells(1, 0, std::to_string(t.Places));
    SGItog->SetCells(1, 1, std::to_string(t.Placed));
    SGItog->SetCells(1, 2, DayTimeToText(4, t.Length));
    SGItog->SetCells(1, 3, std::to_string(t.NotPlaced));
    // Cell colours are fetched from Schedule during painting, so a cell whose colour changed but
    // whose text did not still needs this repaint.
    SGMedia->update();
}

void TFr_MediaShedule::SGRollClick()
{
    // Row 1 is roll 0. The heading or the blank row of an empty list gives an index outside the
    // rolls and so an empty selection, which blanks the cell texts.
    const int index = SGRoll->Row() - 1;
    const auto& rolls = Schedule.Rolls();
    Schedule.SelectedRoll =
        index >= 0 && index < static_cast<int>(rolls.size()) ? rolls[size_t(index)].Name : "";
    ShowPlan();
}

void TFr_MediaShedule::SGMediaDblClick()
{
    const TGridRect r = SGMedia->Selection();
    const std::string message =
        Schedule.SetDeSet(r.Left - 1, r.Top - 3, [](const std::string& question) {
            // Any answer other than Yes counts as a refusal, including closing the question.
            return MinilistMessage(question, mtConfirmation, mbYesNo) == mrYes;
        });
    if (!message.empty())
        MinilistMessage(message, mtInformation, mbOKOnly);
    ShowPlan();
}

// Runs a mass command on the selected block. Both ends are inclusive: columns 2 to 4 and rows 3 to
// 5 become days 1 to 3 and time rows 0 to 2.
void TFr_MediaShedule::Mass(TMassMode mode)
{
    const TGridRect r = SGMedia->Selection();
    Schedule.Massive(mode, r.Left - 1, r.Right - 1, r.Top - 3, r.Bottom - 3, [this](int n) {
        // The distribution includes both its bounds, hence n - 1 for an index below n. It requires
        // n to be at least 1.
        return std::uniform_int_distribution<int>(0, n - 1)(random_);
    });
    ShowPlan();
}

void TFr_MediaShedule::SBMagicClick()
{
    // The colours of the time rows, highest first, each once.
    std::vector<int32_t> colors;
    for (const TMS_Time& row : Schedule.Rows())
        colors.push_back(row.Color);
    // unique drops only neighbouring duplicates, so the sort must come first: 255, 65280, 255
    // becomes 65280, 255, 255 and then 65280, 255. Rows hidden by the filters are not loaded and
    // contribute no colour.
    std::sort(colors.begin(), colors.end(), std::greater<>());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    ShowMassPlacement(Schedule, colors);
    // The dialog works on this same Schedule, so the plan is reloaded however the dialog was
    // closed.
    SBSetDateClick();
}

bool TFr_MediaShedule::eventFilter(QObject* watched, QEvent* event)
{
    // The roll names and the selected cell's values take the width the other columns leave.
    if (event->type() == QEvent::Resize) {
        // Three columns have three grid lines: a client width of 230 with columns of 30 and 50 and
        // 1-pixel lines leaves 147 for the name. The floor of 40 keeps it visible in a narrow
        // panel.
        if (watched == SGRoll->viewport())
            SGRoll->SetColWidths(1, std::max(SGRoll->ClientWidth() - SGRoll->ColWidths(0) -
                                                 SGRoll->ColWidths(2) - 3 * SGRoll->GridLineWidth(),
                                             40));
        if (watched == SGCurr->viewport())
            SGCurr->SetColWidths(1, std::max(SGCurr->ClientWidth() - SGCurr->ColWidths(0) -
                                                 2 * SGCurr->GridLineWidth(),
                                             40));
    }
    if (watched == SGRoll->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Any button selects the roll under the mouse; the right one also plays it.
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1;
        int row = -1;
        SGRoll->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // Row 0 is the heading and -1 means no cell was found. The blank row of an empty list
        // fails the second test, and such presses go on to the grid itself.
        if (row >= 1 && row - 1 < static_cast<int>(Schedule.Rolls().size())) {
            GridSelectRow(*SGRoll, row);
            if (mouse->button() == Qt::RightButton)
                SmallPlayer(row - 1);
            // The press is consumed because the row has already been selected here.
            return true;
        }
    }
    if (watched == SGMedia->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The press is kept from the grid, so it cannot alter the selected block that Mass
            // reads when a menu entry is chosen.
            PopupMedia->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window lives on the stack, which works because RunModal returns only after it is closed. If
// Open fails, its message has already been shown and no window appears.
void ShowRollSchedule(const std::string& minilist, const std::string& group, int elementType)
{
    TFr_MediaShedule window;
    if (window.Open(minilist, group, elementType))
        Dialogs().RunModal(window);
}
