/*
 * Shows the dialog for a mass placement and carries the user's choices to the planner and back.
 * ShowMassPlacement fills a TMassPlacement from the schedule; the constructor builds the controls,
 * and Fill and ShowTimes copy the model into them. On the button, Execute reads the controls back,
 * checks them, plans, shows a preview and writes after it is confirmed. While the lists are filled
 * by code, filling_ keeps the colour handler from treating the changes as clicks.
 */
#include "office/minilists/F_MagicSetsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

#include "office/minilists/F_MagicShow.h"
#include "office/minilists/F_MediaShedule.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"

namespace {

QListWidget* NewCheckList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

void AddCheckItem(QListWidget& list, const QString& text, bool checked)
{
    // Constructed with the list as parent, the item is appended to it and owned by it. Callers
    // rely on this when they fetch the new item as the last row.
    auto* item = new QListWidgetItem(text, &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool Checked(const QListWidget& list, int row)
{
    return list.item(row)->checkState() == Qt::Checked;
}

// Red is in the low byte and blue in the third: 0x00FFFF gives red 255, green 255, blue 0, which
// is yellow.
QColor WindowsColor(int32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

double TimeOf(const QTimeEdit& edit)
{
    // Milliseconds to a fraction of a day: 06:00 is 21600000 ms, or 0.25.
    return edit.time().msecsSinceStartOfDay() / 86400000.0;
}

QTime ToQTime(double time)
{
    // Rounds instead of cutting off, since a fraction such as 10.0 / 24 may come out slightly
    // under the whole millisecond and would show one second less.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::llround(time * 86400000.0)));
}

// A radio group in a box; the buttons' ids are their indexes.
QButtonGroup* NewRadioGroup(QWidget* parent, QLayout& into, const char* caption,
                            std::initializer_list<const char*> items)
{
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const char* text : items) {
        auto* button = new QRadioButton(text, box);
        // The ids count from 0 and are used directly as mode values, both when the buttons are set
        // and when they are read.
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    into.addWidget(box);
    return group;
}

// "Все" under a check list.
void AddAllButton(QWidget* parent, QLayout& into, QListWidget& list,
                  const std::function<void()>& after)
{
    auto* button = new QPushButton("Все", parent);
    into.addWidget(button);
    // The list is held by reference, so it must live as long as the connection; `parent` is the
    // context object, and the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, parent, [&list, after] {
        std::vector<bool> checked;
        std::vector<bool> enabled;
        for (int i = 0; i < list.count(); ++i) {
            checked.push_back(Checked(list, i));
            // An item's enabled flag is what shuts it out of the choice: times of an unchecked
            // colour are disabled and so stay unchecked.
            enabled.push_back((list.item(i)->flags() & Qt::ItemIsEnabled) != 0);
        }
        TMassPlacement::SelectTotal(checked, enabled);
        for (int i = 0; i < list.count(); ++i)
            list.item(i)->setCheckState(checked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        // Runs after all the items have their final state, so it can read the whole list at once.
        after();
    });
}

}  // namespace

TFr_MagicSets::TFr_MagicSets(const TRollSchedule& schedule, TMassPlacement placement,
                             QWidget* parent)
    : QDialog(parent), Placement(std::move(placement)), schedule_(schedule)
{
    setObjectName("Fr_MagicSets");
    setWindowTitle("Планирование массовой расстановки роликов в расписание");
    setMinimumSize(800, 400);
    resize(1000, 560);
    auto* layout = new QHBoxLayout(this);

    auto* rolls = new QVBoxLayout;
    rolls->addWidget(new QLabel("Ролики", this));
    RxRoll = NewCheckList(this, "RxRoll");
    // The order reached by dragging becomes the order of the rotation when ReadControls rebuilds
    // the rolls.
    RxRoll->setDragDropMode(QAbstractItemView::InternalMove);
    rolls->addWidget(RxRoll, 1);
    AddAllButton(this, *rolls, *RxRoll, [] {});
    CBRandomRotate = new QCheckBox("Случайное ротирование", this);
    CBRandomRotate->setObjectName("CBRandomRotate");
    rolls->addWidget(CBRandomRotate);
    layout->addLayout(rolls, 2);

    auto* days = new QVBoxLayout;
    DateEStart = NewMinilistDateEdit(this, "DateEStart");
    DateEEnd = NewMinilistDateEdit(this, "DateEEnd");
    days->addWidget(DateEStart);
    days->addWidget(DateEEnd);
    auto* every = new QHBoxLayout;
    RxContDate = new QSpinBox(this);
    RxContDate->setObjectName("RxContDate");
    // The lowest step is 1, which takes every qualifying day.
    RxContDate->setRange(1, 31);
    every->addWidget(new QLabel("В каждый ", this));
    every->addWidget(RxContDate);
    every->addWidget(new QLabel("день", this));
    days->addLayout(every);
    RXWeek = NewCheckList(this, "RXWeek");
    // Row d stands for weekday d, Monday first, and ReadControls maps the rows back by the same
    // index.
    for (int d = 0; d < 7; ++d)
        AddCheckItem(*RXWeek, QString::fromStdString(DayName(d)), true);
    days->addWidget(RXWeek, 1);
    AddAllButton(this, *days, *RXWeek, [] {});
    layout->addLayout(days, 2);

    auto* times = new QVBoxLayout;
    auto* lists = new QHBoxLayout;
    auto* colorColumn = new QVBoxLayout;
    RXColor = NewCheckList(this, "RXColor");
    colorColumn->addWidget(RXColor, 1);
    // Passes every colour to the model, not just the changed ones, then redraws the times. As
    // SetColorChecked clears the ticks of a colour's times, they are enabled or disabled here but
    // left unticked.
    AddAllButton(this, *colorColumn, *RXColor, [this] {
        for (int i = 0; i < RXColor->count(); ++i)
            Placement.SetColorChecked(size_t(i), Checked(*RXColor, i));
        ShowTimes();
    });
    lists->addLayout(colorColumn);
    auto* timeColumn = new QVBoxLayout;
    RxTime = NewCheckList(this, "RxTime");
    timeColumn->addWidget(RxTime, 1);
    AddAllButton(this, *timeColumn, *RxTime, [] {});
    lists->addLayout(timeColumn);
    times->addLayout(lists, 1);
    auto* step = new QHBoxLayout;
    RxContTime = new QSpinBox(this);
    RxContTime->setObjectName("RxContTime");
    RxContTime->setRange(1, 31);
    step->addWidget(new QLabel("Каждое", this));
    step->addWidget(RxContTime);
    step->addWidget(new QLabel("время", this));
    times->addLayout(step);
    auto* range = new QHBoxLayout;
    RxStartTime = new QTimeEdit(this);
    RxStartTime->setObjectName("RxStartTime");
    RxEndTime = new QTimeEdit(this);
    RxEndTime->setObjectName("RxEndTime");
    for (QTimeEdit* edit : {RxStartTime, RxEndTime}) {
        edit->setDisplayFormat("HH:mm:ss");
        PrepareTypedEdit(*edit);
    }
    range->addWidget(RxStartTime);
    range->addWidget(new QLabel("---", this));
    range->addWidget(RxEndTime);
    times->addLayout(range);
    layout->addLayout(times, 3);

    auto* modes = new QVBoxLayout;
    // The order of the captions in these three groups carries meaning: the index is compared in
    // Plan and stored in the settings. A new choice in between would change what stored values
    // mean, and ReadMode's limits of 2, 3 and 2 must match the number of buttons.
    RGCreate = NewRadioGroup(this, *modes, "Создание новых  блоков",
                             {"Только если блок уже есть (требует расписания)",
                              "Создавать блоки и назначать из ротации"});
    RGOther =
        NewRadioGroup(this, *modes, "Другие блоки, имеющие эту же группу расписаний",
                      {"Пропускать любые другие (и неразмеченные)",
                       "Пропускать уже размеченные блоки", "Заменять назначение блока по ротации"});
    RGReplace = NewRadioGroup(this, *modes, "Замена назначений текущего блока",
                              {"Пропускать размеченный блок", "Заменять назначение на новое"});
    modes->addStretch();
    SBExec = new QPushButton("Показать размещение", this);
    SBExec->setObjectName("SBExec");
    modes->addWidget(SBExec);
    layout->addLayout(modes, 3);

    connect(RXColor, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Filling the list also raises itemChanged. Without this check, adding or colouring an
        // item would call SetColorChecked and clear the ticks of the times.
        if (filling_)
            return;
        // The row serves as the index into Placement.Colors, so the list must keep the order in
        // which Fill added the colours.
        Placement.SetColorChecked(size_t(RXColor->row(item)), item->checkState() == Qt::Checked);
        ShowTimes();
    });
    connect(SBExec, &QPushButton::clicked, this, [this] { Execute(); });
    // The stored modes must be read before Fill, which sets the radio buttons from them.
    Placement.ReadMode();
    Fill();
}

void TFr_MagicSets::Fill()
{
    filling_ = true;
    RxRoll->clear();
    for (const TMagicRoll& roll : Placement.Rolls)
        AddCheckItem(*RxRoll, QString::fromStdString(roll.Name), roll.Checked);
    // With the first roll current, the rotation starts there unless the user picks another one.
    if (RxRoll->count() > 0)
        RxRoll->setCurrentRow(0);
    RXColor->clear();
    for (const TMagicColor& colour : Placement.Colors) {
        AddCheckItem(*RXColor, QString::number(colour.Color), colour.Checked);
        RXColor->item(RXColor->count() - 1)->setBackground(WindowsColor(colour.Color));
    }
    ShowTimes();
    DateEStart->setDate(ToQDate(Placement.FirstDate));
    DateEEnd->setDate(ToQDate(Placement.LastDate));
    // A time edit holds its value within its range, so the range is set before the times.
    for (QTimeEdit* edit : {RxStartTime, RxEndTime})
        edit->setTimeRange(ToQTime(Placement.MinTime()), ToQTime(Placement.MaxTime()));
    RxStartTime->setTime(ToQTime(Placement.MinTime()));
    RxEndTime->setTime(ToQTime(Placement.MaxTime()));
    RGCreate->button(Placement.Create)->setChecked(true);
    RGOther->button(Placement.Other)->setChecked(true);
    RGReplace->button(Placement.Replace)->setChecked(true);
    filling_ = false;
}

void TFr_MagicSets::ShowTimes()
{
    // Fill calls this method while the flag is already set. Restoring the earlier value, not
    // false, keeps the handler off for the rest of Fill.
    const bool wasFilling = filling_;
    filling_ = true;
    RxTime->clear();
    for (const TMagicTime& time : Placement.Times) {
        AddCheckItem(*RxTime, QString::fromStdString(TimeToStr(time.Time)), time.Checked);
        QListWidgetItem* item = RxTime->item(RxTime->count() - 1);
        // A negative colour means the list's own colour, so such an item keeps the default look.
        if (time.Color >= 0) {
            item->setBackground(WindowsColor(time.Color));
            item->setForeground(WindowsColor(ContrastTextColor(time.Color)));
        }
        // A disabled item cannot be ticked by hand, and the button for all items passes it over.
        if (!time.Enabled)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    filling_ = wasFilling;
}

// Copies the state of the controls into Placement. It has to run before CheckParameters and Plan,
// because ticks on rolls, weekdays and times are not passed on when they are clicked.
void TFr_MagicSets::ReadControls()
{
    // The roll list may have been reordered by dragging: the rolls follow its order.
    std::vector<TMagicRoll> rolls;
    for (int i = 0; i < RxRoll->count(); ++i)
        rolls.push_back({RxRoll->item(i)->text().toStdString(), Checked(*RxRoll, i)});
    Placement.Rolls = std::move(rolls);
    // currentRow is -1 when no row is current; the rotation then starts with the first roll. The
    // row refers to the order after dragging, the same order as the rolls just stored.
    Placement.Selected = std::max(RxRoll->currentRow(), 0);
    Placement.Random = CBRandomRotate->isChecked();
    for (int d = 0; d < RXWeek->count(); ++d)
        Placement.Weekdays[size_t(d)] = Checked(*RXWeek, d);
    // Rows and times match by index, because ShowTimes adds one item for each time in order.
    for (int i = 0; i < RxTime->count(); ++i)
        Placement.Times[size_t(i)].Checked = Checked(*RxTime, i);
    Placement.FirstDate = FromQDate(DateEStart->date());
    Placement.LastDate = FromQDate(DateEEnd->date());
    Placement.DayStep = RxContDate->value();
    Placement.TimeStep = RxContTime->value();
    Placement.StartTime = TimeOf(*RxStartTime);
    Placement.EndTime = TimeOf(*RxEndTime);
    Placement.Create = RGCreate->checkedId();
    Placement.Other = RGOther->checkedId();
    Placement.Replace = RGReplace->checkedId();
}

// Goes from the controls to the tables in one pass. A failed check, an empty plan, a cancelled
// preview or a failed write each return with the dialog still open, so the user can change the
// choices and try again.
void TFr_MagicSets::Execute()
{
    ReadControls();
    if (const std::string error = Placement.CheckParameters(); !error.empty()) {
        MinilistMessage(error, mtError, mbOKOnly);
        return;
    }
    const auto placements = Placement.Plan(
        schedule_, CurrentClock().NowDateTime(),
        [this](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); });
    if (placements.empty()) {
        MinilistMessage("Нет новых размещений", mtInformation, mbOKOnly);
        return;
    }
    const auto& rows = schedule_.Rows();
    // The end day is passed before the start day.
    TFr_MagicShow preview(static_cast<int>(rows.size()), schedule_.End(), schedule_.Start(), this);
    for (size_t r = 0; r < rows.size(); ++r)
        preview.SetTime(static_cast<int>(r), rows[r].Color, rows[r].Time);
    for (const TMagicRoll& roll : Placement.Rolls)
        preview.AddRoll(roll.Name);
    // The present cells go in first and the planned ones are set over them; in the other order the
    // old rolls would hide the new ones.
    for (int d = 0; d < schedule_.Days(); ++d)
        for (size_t r = 0; r < rows.size(); ++r)
            preview.SetCell(
                d, static_cast<int>(r),
                {schedule_.CellColor(d, static_cast<int>(r)), rows[r].Cells[size_t(d)].Roll});
    for (const TMagicPlacement& p : placements) {
        // The column is the number of days from the schedule's start: a moment two days after it
        // goes into column 2.
        const auto day = static_cast<int>(std::floor(p.Moment) - std::floor(schedule_.Start()));
        const double time = p.Moment - std::floor(p.Moment);
        for (size_t r = 0; r < rows.size(); ++r)
            if (std::fabs(rows[r].Time - time) < 1.0 / 86400.0 / 1000.0)
                preview.SetCell(day, static_cast<int>(r), {0x00FFFF, p.NewRoll});
    }
    preview.Fill();
    // Up to here nothing has been stored, so leaving the preview changes neither the settings nor
    // the schedule.
    if (Dialogs().RunModal(preview) != mrOk)
        return;
    // Stored once the preview is confirmed and before the write, so the chosen modes are kept even
    // if the write fails.
    Placement.WriteMode();
    try {
        // Writes the very plan that was previewed. Planning again could give other rolls when the
        // rotation is random, and other moments as the clock moves on.
        Placement.Write(placements);
    } catch (const std::exception& error) {
        MinilistMessage(std::string("Расписание не изменено:\r") + FailureText(error), mtError,
                        mbOKOnly);
        return;
    }
    // Reached only after a write without an error, so an accepted dialog tells the caller that the
    // schedule was written.
    accept();
}

// Prepares a placement with everything ticked and the schedule's whole span as its dates, then
// runs the dialog until it closes.
void ShowMassPlacement(const TRollSchedule& schedule, const std::vector<int32_t>& colors)
{
    TMassPlacement placement(schedule.List().Name, schedule.List().Type, schedule.ElementType());
    for (const TMS_Roll& roll : schedule.Rolls())
        placement.Rolls.push_back({roll.Name, true});
    // AddTime also widens the smallest and largest time, which later become the range of the two
    // time edits.
    for (const TMS_Time& row : schedule.Rows())
        placement.AddTime(row.Color, true, row.Time);
    // A row whose colour is not in this list gets no placements, because the planner treats an
    // unlisted colour as unchecked.
    for (int32_t colour : colors)
        placement.Colors.push_back({colour, true});
    placement.FirstDate = schedule.Start();
    placement.LastDate = schedule.End();
    TFr_MagicSets window(schedule, std::move(placement));
    Dialogs().RunModal(window);
}
