#pragma once

// Names a user types for a file or folder that must stay inside a folder of the station
// (a client's spot folder, a presenter text): one plain name, never a path.

#include <filesystem>
#include <string>
#include <string_view>

// The longest name a file system takes for one file or folder, in bytes.
inline constexpr size_t MaxFileNameBytes = 255;

// Why the name cannot be one plain file name, in Russian, for the user; empty when it can.
// Refused: an empty name or one of blanks only (any kind of space), "." and "..", a slash or
// backslash (a stored path's separator), control characters (line ends, tabs, DEL, a zero
// byte, the second set's controls and the next-line character), the line and paragraph
// separators, marks that turn the direction of writing and characters that take no room on
// the screen (zero-width spaces and joiners, the byte-order mark), each named by its code,
// and names longer than `MaxFileNameBytes`.
std::string PlainFileNameRefusal(std::string_view name);

// Whether the name is one plain file name (no refusal).
bool IsPlainFileName(std::string_view name);

// A name on disk as the user sees it: as it is when it is UTF-8, else read in code page 1251
// (a file named by a program of that code page).
std::string ShownFileName(std::string_view onDisk);
// A path on disk as the user sees it: each of its names as `ShownFileName` shows it.
std::string ShownPath(const std::filesystem::path& onDisk);

// The name, as shown, of another file or folder of `folder` whose name differs from `name`
// only by letter case (compared as shown); empty when there is none. `except`, a name on
// disk, is passed over: the file being renamed. The station's folders tell letter case apart,
// its users and tables do not: such a name would be a second thing of the same name.
std::string CaseTwinOf(const std::filesystem::path& folder, std::string_view name,
                       std::string_view except = {});
// Why `name` cannot be made in `folder` for such a twin, in Russian, naming it; empty when
// there is none.
std::string CaseTwinRefusal(const std::filesystem::path& folder, std::string_view name,
                            std::string_view except = {});

// Why a file or folder could not be made, in Russian, from the system's error number.
std::string FileFailureReason(int error);
