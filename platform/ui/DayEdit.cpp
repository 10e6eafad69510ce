#include "platform/ui/DayEdit.h"

#include <cmath>

#include <QDateEdit>

#include "platform/ui/TypedEdit.h"

namespace {

const QDate DayZero(1899, 12, 30);

}  // namespace

void PrepareDayEdit(QDateEdit& edit)
{
    edit.setDisplayFormat("dd.MM.yyyy");
    edit.setMinimumDate(DayZero);
    // A spin box shows its special text at its minimum; an empty text would switch it off.
    edit.setSpecialValueText(" ");
    PrepareTypedEdit(edit);
}

void SetDayEditValue(QDateEdit& edit, TDateTime day)
{
    const double whole = std::floor(day);
    edit.setDate(whole <= 0 ? DayZero : DayZero.addDays(static_cast<qint64>(whole)));
}

TDateTime DayEditValue(const QDateEdit& edit)
{
    const QDate date = edit.date();
    return date.isValid() && date > DayZero ? static_cast<TDateTime>(DayZero.daysTo(date)) : 0;
}
