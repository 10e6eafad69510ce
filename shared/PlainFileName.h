#pragma once

// Names a user types for a file or folder that must stay inside a folder of the station
// (a client's spot folder, a presenter text): one plain name, never a path.

#include <string>
#include <string_view>

// The longest name a file system takes for one file or folder, in bytes.
inline constexpr size_t MaxFileNameBytes = 255;

// Why the name cannot be one plain file name, in Russian, for the user; empty when it can.
// Refused: an empty name or one of blanks only, "." and "..", a slash or backslash (a stored
// path's separator), control characters (line ends, tabs, DEL, a zero byte), and names
// longer than `MaxFileNameBytes`.
std::string PlainFileNameRefusal(std::string_view name);

// Whether the name is one plain file name (no refusal).
bool IsPlainFileName(std::string_view name);

// Why a file or folder could not be made, in Russian, from the system's error number.
std::string FileFailureReason(int error);
