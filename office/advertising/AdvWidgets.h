#pragma once

// Controls the spot windows share: the editable value boxes, the type box painted in the
// type colours and the list of special modes whose checks make a denied set.

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;

// A button of the advertising windows, named for the language files, with its hint.
QPushButton* NewAdvButton(QWidget* parent, const char* name, const char* caption,
                          const char* hint = "");

// An editable box taking at most `maxLength` typed characters.
QComboBox* NewValueBox(QWidget* parent, const char* name, int maxLength);
// Refills a value box with the values, keeping its text.
void FillValueBox(QComboBox& box, const std::vector<std::string>& values);
// The type box: the full type names (the fixed ones when the language file has none), each
// on its type's colour.
QComboBox* NewTypeBox(QWidget* parent);
// The six special modes, each a check on its mode's colour (gradient down to `low`).
QListWidget* NewDeniedModeList(QWidget* parent, double low);
void SetDeniedModes(QListWidget& list, int16_t denied);
int16_t DeniedModes(const QListWidget& list);

// A choice list whose first item stands for "nothing" (stored as an empty text).
QComboBox* NewChoiceBox(QWidget* parent, const char* name);
// Refills it with the first item and the values, keeping the chosen text.
void FillChoiceBox(QComboBox& box, const char* first, const std::vector<std::string>& values);
// Selects the item of that text (the first item for an empty text); a stored text the box
// does not offer (a group or a template gone) is shown as such and kept until the user
// chooses another (platform/ui/StoredValue.h).
void SelectChoice(QComboBox& box, const std::string& text);
// The chosen text; empty for the first item.
std::string ChoiceText(const QComboBox& box);
