#pragma once

// Pick lists, spin boxes and text edits showing a value read from a table or a settings file,
// which they cannot always hold: a name that is not among the list's items (or none), an item
// number the list has no item for, a number outside the spin box's range or one it rounds, a
// text longer than the edit takes, a time or a position beyond the edit's or slider's range.
// - A control that cannot show the stored value shows that: the list with no item chosen and,
//   in grey, its `blank` text for an empty value or the value marked "нет в списке"; the spin
//   box a text of its own in place of a number (nothing for a blank, else the stored number);
//   the text edit the whole text, its limit widened to hold it; a time edit and a slider,
//   which have no text of their own, their nearest limit.
// - A control the user left as it was shown gives the stored value back, unchanged: a save
//   writes only what the user changed. One the user changed gives what it shows.

#include <QString>
#include <Qt>

class QComboBox;
class QDoubleSpinBox;
class QAbstractSlider;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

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
// stored value (a text the edit shows at its lowest value of its own, "не задан", comes back
// with a value that fits).
void ShowStoredNumber(QSpinBox& edit, int stored);
void ShowStoredNumber(QDoubleSpinBox& edit, double stored);
int StoredNumber(const QSpinBox& edit);
double StoredNumber(const QDoubleSpinBox& edit);

// Shows `stored` whole in the edit; a text longer than the edit's limit widens the limit to
// its length (the limit comes back with the next text shown).
void ShowStoredText(QLineEdit& edit, const QString& stored);
QString StoredText(const QLineEdit& edit);

// Shows `storedMs`, a time in milliseconds, in the edit (at its nearest limit when it lies
// beyond the edit's range) and gives it back unless the user changes the time.
void ShowStoredTime(QTimeEdit& edit, qint64 storedMs);
qint64 StoredTime(const QTimeEdit& edit);

// Shows `stored` on the slider (at its nearest end when it lies beyond the range) and gives it
// back unless the user moves the slider.
void ShowStoredNumber(QAbstractSlider& slider, int stored);
int StoredNumber(const QAbstractSlider& slider);
