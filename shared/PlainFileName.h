#pragma once

// Names a user types for a file or folder that must stay inside a folder of the station
// (a client's spot folder, a presenter text): one plain name, never a path.

#include <string_view>

// Whether the name is one plain file name: not empty, not "." or "..", without a slash,
// a backslash (a stored path's separator) or a zero byte.
bool IsPlainFileName(std::string_view name);
