#pragma once

// Small helpers the minilist windows share: message dialogs through the dialog service,
// dates between the tables and the date edits, and the special-mode check list.

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"

class QDate;
class QListWidget;
class QWidget;

TModalResult MinilistMessage(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons);

QDate ToQDate(TDateTime date);
TDateTime FromQDate(const QDate& date);

// A check list of the six special modes, each item on its mode's colour.
QListWidget* NewSpecialModeList(QWidget* parent);
void ShowDenied(QListWidget& list, int denied);
int GetDenied(const QListWidget& list);
