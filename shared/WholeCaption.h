#pragma once

// Room for captions that must be read whole, in the widget's own font: a combo box whose
// current choice names what a list beside it holds keeps the width that choice needs.

class QComboBox;
class QString;

// The width a combo box needs to show the text whole (frame and drop-down arrow included).
int ComboWidthForText(const QComboBox& combo, const QString& text);

// The combo box never gets narrower than its current choice needs, now and after every change
// of the choice or of the items' texts.
void KeepChoiceWhole(QComboBox& combo);
