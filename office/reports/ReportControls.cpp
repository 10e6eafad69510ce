#include "office/reports/ReportControls.h"

#include <cmath>

#include <QDateEdit>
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
