#pragma once

// A bar of controls sharing a panel's width: controls with a percentage share the free width
// by it, the others keep their own width; all are placed side by side from the left.

#include <vector>

class QWidget;

struct TBarSlot {
    bool Visible = true;
    int Left = 0;
    int Width = 0;  // in: the control's own width; out: its placed width
};

// Places the bar as the controls of a bar `width` pixels wide; a slot without a percentage
// (the list is shorter) or with 0 keeps its width. Hidden bar take no space.
void LayoutBarSlots(std::vector<TBarSlot>& bar, const std::vector<double>& percentages, int width);

// The same on the controls of a panel; a width below 1 means the panel's width − 1.
void PanelLayoutPercent(QWidget& panel, const std::vector<QWidget*>& controls,
                        const std::vector<double>& percentages, int width = 0);
