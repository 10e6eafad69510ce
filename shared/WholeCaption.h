#pragma once

// Room for captions that must be read whole, in the widget's own font: a combo box whose
// current choice names what a list beside it holds keeps the width that choice needs; a
// radio button or check box in a column narrower than its caption shows it on two lines.

#include <functional>
#include <string>

class QAbstractButton;
class QComboBox;
class QString;

// The width a combo box needs to show the text whole (frame and drop-down arrow included).
int ComboWidthForText(const QComboBox& combo, const QString& text);

// The combo box never gets narrower than its current choice needs, now and after every change
// of the choice or of the items' texts.
void KeepChoiceWhole(QComboBox& combo);

// The caption broken into two lines at the blank that leaves the shorter longest line (whole
// when it has no blank); `textWidth` measures a line.
std::string BreakCaptionInTwo(const std::string& caption,
                              const std::function<int(const std::string& line)>& textWidth);

// The radio button or check box gives way to a narrow column (it asks for no width of its
// own) and shows its caption on one line where that fits, else on two, in its own font. The
// caption is the button's text when this is called.
void WrapChoiceCaption(QAbstractButton& button);
