#pragma once

// The fill-up template editor belongs to advertising, above the hour clock and minilist editors
// that open it on their chosen template; the office's start sets it here for them.

#include <functional>
#include <string>

// Opens the fill-up template editor modally on the template of the name and returns when it is
// closed; left unset (a window tested alone) nothing opens.
extern std::function<void(const std::string& name)> AddShapeEditor;
