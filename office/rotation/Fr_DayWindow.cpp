/*
 * Shows the air week in four grids and lets the user give day templates to weekdays, dated days
 * and special modes. An edit turns the target row into a day number, stores it through
 * ReplaceWeekAir and then calls ViewDays, which reads everything back, so the grids show what was
 * stored. The template comes from the row selected in SGPattern. week_ must match the rows of
 * SGWeek, because RowDay uses it to turn a row back into a day. The constructor builds the widgets
 * but loads no data; that takes a call of ViewDays.
 */
#include "office/rotation/Fr_DayWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/rotation/Fr_PatternWindow.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFr_Day::TFr_Day(QWidget* parent) : QWidget(parent)
{
    setObjectName("Fr_Day");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* weekBox = new QGroupBox("Расписание эфирной недели", this);
    auto* weekLayout = new QVBoxLayout(weekBox);
    SGWeek = MakeListGrid(weekBox, "SGWeek", {"День/Дата", "Шаблон"});
    weekLayout->addWidget(SGWeek, 1);
    auto* weekButtons = new QHBoxLayout;
    SBAdd = MakeRuleButton(weekBox, "SBAdd", "Добавить сутки");
    SBDel = MakeRuleButton(weekBox, "SBDel", "Удалить сутки");
    weekButtons->addWidget(SBAdd);
    weekButtons->addWidget(SBDel);
    weekLayout->addLayout(weekButtons);
    left->addWidget(weekBox, 3);
    auto* modeBox = new QGroupBox("Особые режимы", this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    SGAnomaly = MakeListGrid(modeBox, "SGAnomaly", {"Режим", "Шаблон"});
    SGAnomaly->SetRowCount(kSpecialModeCount + 1);
    // Modes count from 1 and row 0 is the heading, so mode m sits on row m and the click handlers
    // use the row number directly as the mode.
    for (int m = 1; m <= kSpecialModeCount; ++m)
        SGAnomaly->SetCells(0, m, std::string(SpecialModeNames[size_t(m)]));
    modeLayout->addWidget(SGAnomaly, 1);
    auto* modeButtons = new QHBoxLayout;
    SBAddAnomaly = MakeRuleButton(modeBox, "SBAddAnomaly", "Назначить шаблон", "Назначить шаблон на особый режим работы");
    SBDelAnomaly = MakeRuleButton(modeBox, "SBDelAnomaly", "Снять шаблон",
                                  "Если снять шаблон, то при особом режиме\nработы будет выполняться шаблон суток.");
    modeButtons->addWidget(SBAddAnomaly);
    modeButtons->addWidget(SBDelAnomaly);
    modeLayout->addLayout(modeButtons);
    left->addWidget(modeBox, 2);
    layout->addLayout(left, 1);
    auto* patternBox = new QGroupBox("Шаблоны суток", this);
    auto* patternLayout = new QVBoxLayout(patternBox);
    SGPattern = MakeListGrid(patternBox, "SGPattern", {"Наименование"});
    patternLayout->addWidget(SGPattern);
    layout->addWidget(patternBox, 1);
    auto* dayBox = new QGroupBox("Содержимое шаблона", this);
    auto* dayLayout = new QVBoxLayout(dayBox);
    SGDay = MakeListGrid(dayBox, "SGDay", {"Час", "Музыкальный час"});
    SGDay->SetRowCount(25);
    for (int h = 0; h < 24; ++h)
        SGDay->SetCells(0, h + 1, HourRangeText(h));
    dayLayout->addWidget(SGDay);
    layout->addWidget(dayBox, 1);

    // The colour is found by the music hour name in column 1, from hours_ as it stands at the
    // call, so another template or a reload needs no new callback. A name that hours_ does not
    // hold gives -1.
    auto hourColor = [this](int row) {
        for (const THourName& h : hours_)
            if (h.Name == SGDay->Cells(1, row))
                return h.Color;
        return TColor(-1);
    };
    PaintColorColumn(*SGDay, 0, hourColor);
    KeepColPercents(*SGWeek, {40, 60});
    KeepColPercents(*SGAnomaly, {40, 60});
    KeepColPercents(*SGPattern, {100});
    KeepColPercents(*SGDay, {0, 100});
    connect(SGPattern, &TStringGrid::SelectionChanged, this, [this] { SGPatternClick(); });
    connect(SGWeek, &TStringGrid::CellDoubleClicked, this, [this] { SGWeekDblClick(); });
    connect(SGAnomaly, &TStringGrid::CellDoubleClicked, this, [this] { SBAddAnomalyClick(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { SBAddClick(); });
    connect(SBDel, &QPushButton::clicked, this, [this] { SBDelClick(); });
    connect(SBAddAnomaly, &QPushButton::clicked, this, [this] { SBAddAnomalyClick(); });
    connect(SBDelAnomaly, &QPushButton::clicked, this, [this] { SBDelAnomalyClick(); });
}

void TFr_Day::Init() {}

void TFr_Day::ViewDays()
{
    week_ = ReadAirWeek();
    const int row = SGWeek->Row();
    // Row 0 is the heading and rows 1..7 are the weekdays, so dated days start at row 8. Two dated
    // days make 10 rows, the last being row 9.
    SGWeek->SetRowCount(8 + int(week_.Dated.size()));
    for (int d = 0; d < 7; ++d) {
        SGWeek->SetCells(0, d + 1, DayName(d));
        SGWeek->SetCells(1, d + 1, week_.Weekdays[size_t(d)]);
    }
    for (size_t i = 0; i < week_.Dated.size(); ++i) {
        SGWeek->SetCells(0, int(i) + 8, DateToStr(week_.Dated[i].Day));
        SGWeek->SetCells(1, int(i) + 8, week_.Dated[i].Pattern);
    }
    SGWeek->SetRowCount(7 + int(week_.Dated.size()) + 1);
    // The list may have become shorter. With the cursor on row 9 and one of two dated days
    // deleted, 9 rows remain and the cursor goes to row 8.
    SGWeek->SetRow(std::clamp(row, 1, SGWeek->RowCount() - 1));
    for (int m = 1; m <= kSpecialModeCount; ++m)
        SGAnomaly->SetCells(1, m, week_.Modes[size_t(m)]);
    // Loaded before SGPatternClick runs below, so that the colours belong to the same state as the
    // hour names.
    hours_ = ReadHours();
    const std::string selected = SelectedCell(*SGPattern, 0);
    {
        // Refilling the list and restoring the selection would otherwise run SGPatternClick on a
        // half-filled grid. The single call after the block does that work once.
        QSignalBlocker block(SGPattern);
        FillGridColumn(*SGPattern, 0, ReadPatternNames());
        SelectGridText(*SGPattern, 0, selected);
    }
    SGPatternClick();
}

void TFr_Day::SGPatternClick()
{
    const std::string name = SelectedCell(*SGPattern, 0);
    if (name.empty())
        return;
    const TDayHours day = ReadPatternHours(name);
    for (int h = 0; h < 24; ++h)
        SGDay->SetCells(1, h + 1, day[size_t(h)]);
    // The colour of column 0 depends on the text in column 1, so the whole grid is repainted and
    // not just the cells that changed.
    SGDay->update();
}

double TFr_Day::RowDay(int row) const
{
    // Weekday rows 1..7 give the day numbers 0..6 that ReplaceWeekAir takes for weekdays; row 8
    // gives the first dated day. The heading falls through to -1, which callers test as day < 0.
    if (row >= 1 && row <= 7)
        return row - 1;
    const int i = row - 8;
    return i >= 0 && i < int(week_.Dated.size()) ? week_.Dated[size_t(i)].Day : -1;
}

void TFr_Day::SGWeekDblClick()
{
    const std::string pattern = SelectedCell(*SGPattern, 0);
    const double day = RowDay(SGWeek->Row());
    // A double click without a template or on no day is ignored silently, unlike the buttons,
    // which ask for a template.
    if (pattern.empty() || day < 0)
        return;
    ReplaceWeekAir(day, pattern);
    ViewDays();
}

void TFr_Day::SBAddClick()
{
    const std::string pattern = SelectedCell(*SGPattern, 0);
    if (pattern.empty()) {
        RuleError("Выберите шаблон суток");
        return;
    }
    const std::string answer = InputTextDialog(DateToStr(Date() + 1), "Введите дату суток", 0);
    int day = 0;
    // An empty answer ends quietly, and ParseAirDate has already shown its own error for a bad
    // date, so nothing is reported here.
    if (answer.empty() || !ParseAirDate(answer, day))
        return;
    ReplaceWeekAir(day, pattern);
    ViewDays();
}

void TFr_Day::SBDelClick()
{
    const int row = SGWeek->Row();
    const double day = RowDay(row);
    if (day < 0)
        return;
    // Numbers 0..6 are weekdays, larger ones are dates. The questions differ because a dated row
    // disappears from the grid, while a weekday row stays with an empty template.
    const std::string question = day > 6 ? "Вы действительно хотите удалить сутки " + DateToStr(day)
                                         : "Вы действительно хотите снять назначение шаблона с \"" + DayName(int(day)) + "\"?";
    if (!RuleConfirm(question))
        return;
    ReplaceWeekAir(day, "");
    ViewDays();
}

void TFr_Day::SBAddAnomalyClick()
{
    const std::string pattern = SelectedCell(*SGPattern, 0);
    const int mode = SGAnomaly->Row();
    if (pattern.empty()) {
        RuleError("Выберите шаблон суток");
        return;
    }
    if (mode < 1 || mode > kSpecialModeCount)
        return;
    // A special mode is stored in the same table as the days, under its reserved day number, so
    // the same writer serves both.
    ReplaceWeekAir(SpecialModeDay(mode), pattern);
    ViewDays();
}

void TFr_Day::SBDelAnomalyClick()
{
    const int mode = SGAnomaly->Row();
    if (mode < 1 || mode > kSpecialModeCount)
        return;
    if (!RuleConfirm("Вы действительно хотите снять шаблон суток с режима \"" + std::string(SpecialModeNames[size_t(mode)]) +
                     "\"?\r\rЕсли шаблон на особый режим не назначен, то будет загружаться шаблон дня недели"))
        return;
    ReplaceWeekAir(SpecialModeDay(mode), "");
    ViewDays();
}
