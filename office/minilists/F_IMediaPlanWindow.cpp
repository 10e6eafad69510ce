#include "office/minilists/F_IMediaPlanWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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
    DEStart = new QDateEdit(this);
    DEStart->setObjectName("DEStart");
    DEStart->setDisplayFormat("dd.MM.yyyy");
    DEEnd = new QDateEdit(this);
    DEEnd->setObjectName("DEEnd");
    DEEnd->setDisplayFormat("dd.MM.yyyy");
    SBSetDate = new QPushButton("Применить", this);
    SBSetDate->setObjectName("SBSetDate");
    RGEvery = new QCheckBox("В каждый", this);
    RGEvery->setObjectName("RGEvery");
    RxStep = new QSpinBox(this);
    RxStep->setObjectName("RxStep");
    RxStep->setRange(1, 32);
    EItog = new QLabel(this);
    EItog->setObjectName("EItog");
    for (QWidget* w :
         std::initializer_list<QWidget*>{DEStart, DEEnd, SBSetDate, RGEvery, RxStep, EItog})
        period->addWidget(w);
    period->addStretch();
    layout->addLayout(period);
    SGMedia = new TStringGrid(this);
    SGMedia->setObjectName("SGMedia");
    SGMedia->SetFixedCols(1);
    SGMedia->SetFixedRows(3);
    SGMedia->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                        goRangeSelect);
    SGMedia->SetDefaultColWidth(24);
    layout->addWidget(SGMedia, 1);
    SGMedia->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        TCanvas& canvas = SGMedia->Canvas();
        int32_t color = col < 1 || row < 3 ? 0xE0E0E0 : Plan.CellColor(col - 1, row - 3);
        if (col >= 1 && row >= 3 && color == 0xFFFFFF && DayOfWeekMon0(Plan.Start + col - 1) > 4)
            color = 0xF0F0FF;
        if (state & gdSelected)
            color = ScaleColor(color, 0.7);
        canvas.Brush.Color = color;
        canvas.FillRect(rect);
        canvas.Font.Color = ContrastTextColor(color);
        canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, SGMedia->Cells(col, row));
    };
    const TDateTime today = std::floor(CurrentClock().NowDateTime());
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    DEStart->setDate(ToQDate(today));
    DEEnd->setDate(ToQDate(today + DaysInAMonth(year, month)));
    connect(SBSetDate, &QPushButton::clicked, this, [this] { SBSetDateClick(); });
    connect(SGMedia, &TStringGrid::CellDoubleClicked, this, [this] { SGMediaDblClick(); });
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
    SGMedia->SetColCount(days + 1);
    SGMedia->SetRowCount(std::max<int>(static_cast<int>(Plan.Rows.size()), 1) + 3);
    SGMedia->SetColWidths(0, 70);
    SGMedia->SetCells(0, 0, "ДН");
    SGMedia->SetCells(0, 1, "Дата");
    SGMedia->SetCells(0, 2, "Итого");
    for (int d = 0; d < days; ++d) {
        const TDateTime date = Plan.Start + d;
        SGMedia->SetCells(d + 1, 0, DayShortName(DayOfWeekMon0(date)));
        SGMedia->SetCells(d + 1, 1, FormatDateTime("d", date));
        int count = 0;
        for (size_t r = 0; r < Plan.Rows.size(); ++r) {
            const bool mine =
                Plan.CurrentIndex >= 0 && Plan.Rows[r].Cells[size_t(d)] == Plan.CurrentIndex;
            SGMedia->SetCells(d + 1, static_cast<int>(r) + 3, mine ? "X" : "");
            count += mine;
        }
        SGMedia->SetCells(d + 1, 2, count ? std::to_string(count) : "");
    }
    for (size_t r = 0; r < Plan.Rows.size(); ++r)
        SGMedia->SetCells(0, static_cast<int>(r) + 3, DayTimeToText(1, Plan.Rows[r].Time));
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

void ShowMinilistMediaPlan(const std::string& name)
{
    TFr_IMediaPlan window(name);
    Dialogs().RunModal(window);
}
