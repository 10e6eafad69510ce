#include "office/minilists/F_MediaSheduleWindow.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "office/minilists/F_MagicSetsWindow.h"
#include "office/minilists/GridFilterPanel.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFr_MediaShedule::TFr_MediaShedule(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_MediaShedule");
    setWindowTitle("Расписание выхода роликов группы в минилисте");
    resize(1100, 600);
    auto* layout = new QHBoxLayout(this);
    SGRoll = new TStringGrid(this);
    SGRoll->setObjectName("SGRoll");
    SGRoll->SetColCount(3);
    SGRoll->SetFixedCols(0);
    SGRoll->SetFixedRows(1);
    SGRoll->SetRowCount(2);
    SGRoll->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    SGRoll->SetCells(0, 0, "№");
    SGRoll->SetCells(1, 0, "Наименование");
    SGRoll->SetCells(2, 0, "Время");
    SGRoll->SetColWidths(0, 30);
    SGRoll->SetColWidths(1, 160);
    SGRoll->setMaximumWidth(300);
    layout->addWidget(SGRoll);
    auto* right = new QVBoxLayout;
    auto* period = new QHBoxLayout;
    DEStart = NewMinilistDateEdit(this, "DEStart");
    DEEnd = NewMinilistDateEdit(this, "DEEnd");
    SBSetDate = new QPushButton("Применить", this);
    SBSetDate->setObjectName("SBSetDate");
    period->addWidget(DEStart);
    period->addWidget(DEEnd);
    period->addWidget(SBSetDate);
    period->addStretch();
    SBMagic = new QPushButton("Групповое расставление", this);
    SBMagic->setObjectName("SBMagic");
    SBMagic->setToolTip("Групповое расставление расписания");
    period->addWidget(SBMagic);
    right->addLayout(period);
    SGMedia = NewPlanGrid(
        this, [this](int day, int row) { return Schedule.CellColor(day, row); },
        [this] { return Schedule.Start(); });
    Filters = new TGridFilterPanel(this, [this] { SBSetDateClick(); });
    Schedule.Shown = [this](const TMS_Time& row) {
        return Filters->Filters.Shows(row.Time, row.Color);
    };
    right->addLayout(Filters->Beside(SGMedia), 1);
    SGItog = new QLabel(this);
    SGItog->setObjectName("SGItog");
    right->addWidget(SGItog);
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
    SGMedia->viewport()->installEventFilter(this);
    connect(SBSetDate, &QPushButton::clicked, this, [this] { SBSetDateClick(); });
    connect(SBMagic, &QPushButton::clicked, this, [this] { SBMagicClick(); });
    connect(SGRoll, &TStringGrid::SelectionChanged, this, [this] { SGRollClick(); });
    connect(SGMedia, &TStringGrid::CellDoubleClicked, this, [this] { SGMediaDblClick(); });
}

bool TFr_MediaShedule::Open(const std::string& minilist, const std::string& group, int elementType)
{
    if (!Schedule.Open(minilist, group, elementType)) {
        MinilistMessage("Ошибка в базе минилистов. Имя минилиста не найдено!", mtError, mbOKOnly);
        return false;
    }
    const auto& rolls = Schedule.Rolls();
    SGRoll->SetRowCount(std::max<int>(static_cast<int>(rolls.size()), 1) + 1);
    for (size_t i = 0; i < rolls.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SGRoll->SetCells(0, row, std::to_string(row));
        SGRoll->SetCells(1, row, rolls[i].Name);
        SGRoll->SetCells(2, row, DayTimeToText(6, rolls[i].Length));
    }
    DEStart->setDate(ToQDate(Schedule.Start()));
    DEEnd->setDate(ToQDate(Schedule.End()));
    const bool advertising = Schedule.List().Type == mtAdvert;
    Filters->Filters.TemplateFile = MinilistFilterFile(advertising);
    Filters->LoadColors(advertising ? AdvertMinilistColors(minilist) : BlocksTimeColors());
    SBSetDateClick();
    SGRollClick();
    return true;
}

void TFr_MediaShedule::SBSetDateClick()
{
    Schedule.SetPeriod(FromQDate(DEStart->date()), FromQDate(DEEnd->date()));
    const int days = Schedule.Days();
    const auto& rows = Schedule.Rows();
    std::vector<double> times;
    for (const TMS_Time& row : rows)
        times.push_back(row.Time);
    ShowPlanHeaders(*SGMedia, Schedule.Start(), days, times);
    ShowPlan();
}

void TFr_MediaShedule::ShowPlan()
{
    const auto& rows = Schedule.Rows();
    std::vector<int> perDay(static_cast<size_t>(Schedule.Days()), 0);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t d = 0; d < rows[r].Cells.size(); ++d) {
            const TMS_Cell& cell = rows[r].Cells[d];
            const int c =
                cell.SchedulesGroup && !cell.Roll.empty() ? Schedule.SearchDivider(cell.Roll) : -1;
            SGMedia->SetCells(static_cast<int>(d) + 1, static_cast<int>(r) + 3,
                              c >= 0 ? std::to_string(c + 1) : "");
            if (c >= 0)
                ++perDay[d];
        }
    for (size_t d = 0; d < perDay.size(); ++d)
        SGMedia->SetCells(static_cast<int>(d) + 1, 2, perDay[d] ? std::to_string(perDay[d]) : "");
    const TRollSchedule::TTotals t = Schedule.Totals();
    SGItog->setText(QString::fromStdString("Мест размещений: " + std::to_string(t.Places) +
                                           "   Размещено/Выбрано: " + std::to_string(t.Placed) +
                                           "   Продолжительность: " + DayTimeToText(4, t.Length) +
                                           "   Не размещено: " + std::to_string(t.NotPlaced)));
    SGMedia->update();
}

void TFr_MediaShedule::SGRollClick()
{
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
            return MinilistMessage(question, mtConfirmation, mbYesNo) == mrYes;
        });
    if (!message.empty())
        MinilistMessage(message, mtInformation, mbOKOnly);
    ShowPlan();
}

void TFr_MediaShedule::Mass(TMassMode mode)
{
    const TGridRect r = SGMedia->Selection();
    Schedule.Massive(mode, r.Left - 1, r.Right - 1, r.Top - 3, r.Bottom - 3, [this](int n) {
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
    std::sort(colors.begin(), colors.end(), std::greater<>());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    ShowMassPlacement(Schedule, colors);
    SBSetDateClick();
}

bool TFr_MediaShedule::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGMedia->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            PopupMedia->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowRollSchedule(const std::string& minilist, const std::string& group, int elementType)
{
    TFr_MediaShedule window;
    if (window.Open(minilist, group, elementType))
        Dialogs().RunModal(window);
}
