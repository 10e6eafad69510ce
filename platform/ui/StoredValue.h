#pragma once

// Pick lists and spin boxes showing a value read from a table or a settings file, which they
// cannot always hold: a name that is not among the list's items (or none), an item number the
// list has no item for, a number outside the spin box's range or one it rounds.
// - A control that cannot show the stored value shows that: the list with no item chosen and,
//   in grey, its `blank` text for an empty value or the value marked "нет в списке"; the spin
//   box a text of its own in place of a number (nothing for a blank, else the stored number).
// - A control the user left as it was shown gives the stored value back, unchanged: a save
//   writes only what the user changed. One the user changed gives what it shows.

#include <QString>
#include <Qt>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// Chooses the item reading `stored` (exactly, unless `match` says otherwise), else none.
void ShowStoredItem(QComboBox& list, const QString& stored, const QString& blank,
                    Qt::MatchFlags match = Qt::MatchExactly | Qt::MatchCaseSensitive);
QString StoredItem(const QComboBox& list);

// For a list whose items stand for the numbers 0, 1 ...: chooses the item of `stored`, else
// none.
void ShowStoredIndex(QComboBox& list, int stored);
int StoredIndex(const QComboBox& list);

// Shows `stored` in the edit, or, outside its range (a blank 0 among them), its own text:
// below the edit's lowest value lies one step more, which shows that text and stands for the
// stored value.
void ShowStoredNumber(QSpinBox& edit, int stored);
void ShowStoredNumber(QDoubleSpinBox& edit, double stored);
int StoredNumber(const QSpinBox& edit);
double StoredNumber(const QDoubleSpinBox& edit);
