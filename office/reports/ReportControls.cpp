#include "office/reports/ReportControls.h"

#include <cmath>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>

TDateTime DateOfEdit(const QDate& date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

QDate EditDateOf(TDateTime date)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(std::floor(date), year, month, day);
    return QDate(year, month, day);
}

TDateTime TimeOfEdit(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QDateEdit* NewDateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("dd.MM.yy");
    edit->setCalendarPopup(true);
    return edit;
}

QTimeEdit* NewTimeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QTimeEdit(QTime(0, 0), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("HH:mm");
    return edit;
}

TPeriodBox NewPeriodBox(QWidget* parent, const char* startName, const char* endName)
{
    TPeriodBox period{};
    period.box = new QGroupBox(QString::fromUtf8("Дата"), parent);
    period.box->setObjectName("GBDate");
    period.start = NewDateEdit(period.box, startName);
    period.end = NewDateEdit(period.box, endName);
    period.useTime = new QCheckBox(QString::fromUtf8("Учитывать интервал суток"), period.box);
    period.useTime->setObjectName("UseTimeInterval");
    period.timeStart = NewTimeEdit(period.box, "RxTimeStart");
    period.timeEnd = NewTimeEdit(period.box, "RxTimeEnd");
    period.timeLabel = new QLabel("---", period.box);
    period.timeLabel->setObjectName("LabTime");
    auto* layout = new QGridLayout(period.box);
    layout->addWidget(period.start, 0, 0);
    layout->addWidget(new QLabel("---", period.box), 0, 1);
    layout->addWidget(period.end, 0, 2);
    layout->addWidget(period.useTime, 1, 0, 1, 3);
    layout->addWidget(period.timeStart, 2, 0);
    layout->addWidget(period.timeLabel, 2, 1);
    layout->addWidget(period.timeEnd, 2, 2);
    return period;
}
