#pragma once

// A column of controls in a scroll area: the mouse wheel over one of its lists or number
// boxes scrolls the column unless that box has the keyboard focus, so that scrolling past a
// box never changes a value nobody clicked (an operation list turned from "Скопировать" to
// "Удалить" on the way down, say). A box takes the focus by a click or Tab, as before.

class QScrollArea;

// Covers the lists and number boxes the area's widget holds now.
void LetWheelScrollColumn(QScrollArea& area);
