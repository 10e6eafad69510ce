#include "office/minilists/F_IMediaPlanWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/minilists/FInfoExpTxtPGWindow.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFr_IMediaPlan::TFr_IMediaPlan(const std::string& name, QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_IMediaPlan");
    setWindowTitle(QString::fromStdString("Медиаплан минилиста :" + name));
    resize(1100, 560);
    Plan.Current = name;
    auto* layout = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    DEStart = NewMinilistDateEdit(this, "DEStart");
    DEEnd = NewMinilistDateEdit(this, "DEEnd");
    SBSetDate = new QPushButton("Применить", this);
    SBSetDate->setObjectName("SBSetDate");
    RGEvery = new QCheckBox("В каждый", this);
    RGEvery->setObjectName("RGEvery");
    RxStep = new QSpinBox(this);
    RxStep->setObjectName("RxStep");
    RxStep->setRange(1, 32);
    EItog = new QLabel(this);
    EItog->setObjectName("EItog");
    SBFile = new QPushButton("Файл", this);
    SBFile->setObjectName("SBFile");
    PopPrint = new QMenu(this);
    PopPrint->setObjectName("PopPrint");
    SBtxtPG = PopPrint->addAction("Экспорт в txt (PG)");
    SBtxtPG->setObjectName("SBtxtPG");
    for (QWidget* w :
         std::initializer_list<QWidget*>{DEStart, DEEnd, SBSetDate, RGEvery, RxStep, EItog, SBFile})
        period->addWidget(w);
    period->addStretch();
    layout->addLayout(period);
    SGMedia = NewPlanGrid(
        this, [this](int day, int row) { return Plan.CellColor(day, row); },
        [this] { return Plan.Start; });
    layout->addWidget(SGMedia, 1);
    const TDateTime today = std::floor(CurrentClock().NowDateTime());
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    DEStart->setDate(ToQDate(today));
    DEEnd->setDate(ToQDate(today + DaysInAMonth(year, month)));
    connect(SBSetDate, &QPushButton::clicked, this, [this] { SBSetDateClick(); });
    connect(SGMedia, &TStringGrid::CellDoubleClicked, this, [this] { SGMediaDblClick(); });
    connect(SBFile, &QPushButton::clicked, this,
            [this] { PopPrint->popup(QCursor::pos() + QPoint(10, 2)); });
    connect(SBtxtPG, &QAction::triggered, this, [this] { SBtxtPGClick(); });
    SBSetDateClick();
}

void TFr_IMediaPlan::SBSetDateClick()
{
    TDateTime start = std::min(FromQDate(DEStart->date()), EncodeDate(2050, 12, 31));
    TDateTime end = FromQDate(DEEnd->date());
    if (end <= start)
        end = start + 7;
    if (end > start + 366)
        end = start + 366;
    DEStart->setDate(ToQDate(start));
    DEEnd->setDate(ToQDate(end));
    Plan.Start = start;
    Plan.End = end;
    LoadMonth();
}

void TFr_IMediaPlan::LoadMonth()
{
    Plan.Load(Plan.Start, Plan.End, [](const std::string& text) {
        return MinilistMessage(text, mtWarning, mbYesNo) == mrYes;
    });
    if (Plan.CurrentIndex < 0)
        MinilistMessage("Этот минилист не предназначен для использования в медиаплане", mtError,
                        mbOKOnly);
    const int days = Plan.Days();
    std::vector<double> times;
    for (const TMediaTime& row : Plan.Rows)
        times.push_back(row.Time);
    ShowPlanHeaders(*SGMedia, Plan.Start, days, times);
    for (int d = 0; d < days; ++d) {
        int count = 0;
        for (size_t r = 0; r < Plan.Rows.size(); ++r) {
            const bool mine =
                Plan.CurrentIndex >= 0 && Plan.Rows[r].Cells[size_t(d)] == Plan.CurrentIndex;
            SGMedia->SetCells(d + 1, static_cast<int>(r) + 3, mine ? "X" : "");
            count += mine;
        }
        SGMedia->SetCells(d + 1, 2, count ? std::to_string(count) : "");
    }
    EItog->setText(QString::fromStdString("Итого размещений: " + std::to_string(Plan.Total())));
    const bool announcement =
        Plan.CurrentIndex >= 0 && Plan.Lists[size_t(Plan.CurrentIndex)].Type == mtAnnounce;
    RGEvery->setEnabled(announcement);
    if (!announcement)
        RGEvery->setChecked(false);
    SGMedia->update();
}

void TFr_IMediaPlan::SGMediaDblClick()
{
    const TGridRect r = SGMedia->Selection();
    const std::string message =
        Plan.Toggle(r.Top - 3, r.Left - 1, RGEvery->isChecked(), RxStep->value());
    if (!message.empty())
        MinilistMessage(message, mtInformation, mbOKOnly);
    LoadMonth();
}

void TFr_IMediaPlan::SBtxtPGClick()
{
    ShowMinilistTextExport(Plan, Plan.Start);
}

void ShowMinilistMediaPlan(const std::string& name)
{
    TFr_IMediaPlan window(name);
    Dialogs().RunModal(window);
}
