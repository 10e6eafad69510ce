#pragma once

// The captions of the workbench's step buttons in a narrow window.

#include <functional>
#include <string>

struct TFittedCaption {
    std::string Text;
    int Size;  // the font size
};
// The caption as it fits the width: on one line at the largest font size from `size` down to
// `smallest` that lets it; when none does, at `size`, broken into two lines at the blank that
// leaves the shorter longest line (whole when it has no blank). `textWidth` measures a text
// at a size.
TFittedCaption FitCaption(const std::string& caption, int width, int size, int smallest,
                          const std::function<int(const std::string& text, int size)>& textWidth);
