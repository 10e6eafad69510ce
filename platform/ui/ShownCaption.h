#pragma once

// The caption a window shows for one of its controls, for messages that name the control the
// way the user sees it (after the language file gave the window its texts).

#include <string>

class QWidget;

// The text of the label of `control`: its row's label in a form layout (also when the row
// holds it among other controls), or the label whose buddy it is; else its own text (a check
// box); else the title of the group box holding it. Plain text, without the shortcut mark and
// a closing colon. A label that reads the same as another row's label of the window is told
// apart by its group's title: "Окончание, Длина". Labels are looked for in the control's frame
// (TFrame) or window. Empty when it shows no caption.
std::string ShownCaption(const QWidget& control);
