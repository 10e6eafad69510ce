/*
 * Copies the page's controls into the report object it owns and runs that report as a workbook or
 * an HTML page. The report sees the controls only through SetWhere, which Init and ExecuteClick
 * call, so a changed tick or date counts from the next run. The constructor takes the first ticks
 * from the report's own defaults; Init then sets the dates and loads the captions.
 */
#include "office/reports/F_Report_All.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/reports/ReportControls.h"
#include "office/reports/ReportOutput.h"
#include "shared/ZMLanguage.h"

namespace {

// The order follows the numbers of TGeneralAirReport::GroupOfKind: item n of the list sets
// Groups[n], so moving a caption alone would put its tick on another group.
const char* const GroupCaptions[TGeneralAirReport::GroupCount] = {
    "Запуски-завершения",
    "Песни",
    "Джинглы",
    "Минилисты",
    "Рекламные блоки",
    "Образцы детектора",
    "Подложки, эффекты",
    "Лайнеры, VoiceTrack",
    "Прочие события",
    "Ошибки воспроизведения",
};

}  // namespace

TFr_Report_All::TFr_Report_All(QWidget* parent) : QFrame(parent)
{
    setObjectName("Fr_Report_All");
    const TPeriodBox period = NewPeriodBox(this, "DES3", "DEE3");
    QGroupBox* dates = period.box;
    DES3 = period.start;
    DEE3 = period.end;
    UseTimeInterval = period.useTime;
    RxTimeStart = period.timeStart;
    RxTimeEnd = period.timeEnd;
    LabTime = period.timeLabel;

    CBType = new QListWidget(this);
    CBType->setObjectName("CBType");
    // Items are added in group order because SetWhere finds them again by row number.
    for (int group = 0; group < TGeneralAirReport::GroupCount; ++group) {
        auto* item = new QListWidgetItem(QString::fromUtf8(GroupCaptions[group]), CBType);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(report_.Groups[static_cast<size_t>(group)] ? Qt::Checked
                                                                       : Qt::Unchecked);
    }
    Execute = new QPushButton(QString::fromUtf8("Выполнить"), this);
    Execute->setObjectName("Execute");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dates);
    layout->addWidget(CBType, 1);
    layout->addWidget(Execute);
    connect(UseTimeInterval, &QCheckBox::toggled, this, &TFr_Report_All::UseTimeIntervalClick);
    connect(Execute, &QPushButton::clicked, this, &TFr_Report_All::ExecuteClick);
    // toggled comes only with a change, so this first call matches the time fields to the box.
    UseTimeIntervalClick();
}

void TFr_Report_All::Init()
{
    const TDateTime today = Date();
    DES3->setDate(ToQDate(today - 7));
    DEE3->setDate(ToQDate(today));
    // Ticks and day window are not reset by Init; they are read again as they stand.
    SetWhere();
    if (Lang)
        Lang->Translate(*this);
    report_.LoadCaptions();
}

void TFr_Report_All::SetWhere()
{
    report_.Range.DateFrom = FromQDate(DES3->date());
    report_.Range.DateTo = FromQDate(DEE3->date());
    report_.Range.UseTime = UseTimeInterval->isChecked();
    report_.Range.TimeStart = TimeOfEdit(RxTimeStart->time());
    report_.Range.TimeEnd = TimeOfEdit(RxTimeEnd->time());
    for (int group = 0; group < TGeneralAirReport::GroupCount; ++group)
        report_.Groups[static_cast<size_t>(group)] =
            CBType->item(group)->checkState() == Qt::Checked;
}

void TFr_Report_All::ExecuteClick()
{
    SetWhere();
    if (OfficeOutputIsWorkbook())
        report_.Excel_GenFileByType();
    else
        report_.HTML_GenFileByType();
}

void TFr_Report_All::UseTimeIntervalClick()
{
    const bool on = UseTimeInterval->isChecked();
    RxTimeStart->setVisible(on);
    RxTimeEnd->setVisible(on);
    LabTime->setVisible(on);
}
