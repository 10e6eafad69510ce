#include "office/dayedit/StepCaption.h"

#include <algorithm>
#include <climits>

TFittedCaption FitCaption(const std::string& caption, int width, int size, int smallest,
                          const std::function<int(const std::string& text, int size)>& textWidth)
{
    for (int smaller = size; smaller >= smallest; --smaller)
        if (textWidth(caption, smaller) <= width)
            return {caption, smaller};
    TFittedCaption best{caption, size};
    int bestWidth = INT_MAX;
    for (size_t at = caption.find(' '); at != std::string::npos; at = caption.find(' ', at + 1)) {
        const std::string first = caption.substr(0, at);
        const std::string second = caption.substr(at + 1);
        const int widest = std::max(textWidth(first, size), textWidth(second, size));
        if (widest < bestWidth) {
            bestWidth = widest;
            best.Text = first + "\n" + second;
        }
    }
    return best;
}
