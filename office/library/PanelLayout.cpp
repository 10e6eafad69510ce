/*
 * Spreads a bar of controls over a width in two passes: the first takes gaps and fixed widths off
 * the total, the second places slots from the left and sizes the weighted ones. PanelLayoutPercent
 * copies the widgets' state into slots, runs that arithmetic and writes the geometry back.
 */
#include "office/library/PanelLayout.h"

#include <cmath>

#include <QWidget>

void LayoutBarSlots(std::vector<TBarSlot>& bar, const std::vector<double>& percentages, int width)
{
    std::vector<double> weights(bar.size(), 0.0);
    for (size_t i = 0; i < bar.size() && i < percentages.size(); ++i)
        weights[i] = percentages[i] / 100;
    int free = width;
    double sum = 0;
    for (size_t i = 0; i < bar.size(); ++i) {
        if (!bar[i].Visible)
            continue;
        free -= 1;
        if (weights[i] == 0)
            free -= bar[i].Width;
        sum += weights[i];
    }
    const double factor = sum > 0 ? 1 / sum : 1;
    int x = 1;
    int lastWeighted = -1;
    for (size_t i = 0; i < bar.size(); ++i) {
        TBarSlot& slot = bar[i];
        slot.Left = x;
        if (!slot.Visible)
            continue;
        if (weights[i] != 0) {
            // Two slots at 50 in a width of 201: free is 199, 99.5 truncates to 99, less 1 gives
            // 98.
            slot.Width = static_cast<int>(std::trunc(free * weights[i] * factor)) - 1;
            lastWeighted = static_cast<int>(i);
        }
        x = slot.Left + slot.Width + 2;
    }
    if (lastWeighted < 0)
        return;
    TBarSlot& last = bar[static_cast<size_t>(lastWeighted)];
    // Truncation leaves pixels over, so the last weighted slot is stretched to the bar's end or to
    // the next slot's Left, which hidden slots have too.
    if (static_cast<size_t>(lastWeighted) + 1 == bar.size())
        last.Width = width - last.Left;
    else
        last.Width = bar[static_cast<size_t>(lastWeighted) + 1].Left - last.Left;
}

void PanelLayoutPercent(QWidget& panel, const std::vector<QWidget*>& controls,
                        const std::vector<double>& percentages, int width)
{
    if (width < 1)
        width = panel.width() - 1;
    std::vector<TBarSlot> bar;
    for (QWidget* control : controls)
        bar.push_back({!control->isHidden(), control->x(), control->width()});
    LayoutBarSlots(bar, percentages, width);
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setGeometry(bar[i].Left, controls[i]->y(), bar[i].Width, controls[i]->height());
}
