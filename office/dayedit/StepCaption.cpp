/*
 * Fits a step button's caption by counting the font size down and stopping at the first fit; when
 * `smallest` exceeds `size` the loop does not run and the two-line break is used.
 */
#include "office/dayedit/StepCaption.h"

#include "shared/WholeCaption.h"

TFittedCaption FitCaption(const std::string& caption, int width, int size, int smallest,
                          const std::function<int(const std::string& text, int size)>& textWidth)
{
    for (int smaller = size; smaller >= smallest; --smaller)
        if (textWidth(caption, smaller) <= width)
            return {caption, smaller};
    return {
        BreakCaptionInTwo(caption, [&](const std::string& line) { return textWidth(line, size); }),
        size};
}
