#pragma once

// How the engine opens, reads and removes the files it finds in a table's folder: the table and
// its family files, its journal and the journal's draft, the saves' super-journals, a rebuild's
// leftovers. Anybody may have put anything under such a name: a link (leading anywhere, or
// nowhere), a FIFO, a socket, a folder, a device, a file of any size or one nobody may read. The
// engine never goes through a link at the name, never opens anything but a regular file, never
// waits for a writer of a FIFO, and never reads more of a file than its kind can hold: such a
// file is refused with an error that names it, or left where it lies.
//
// Internal to the engine.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/UniqueFd.h"

namespace paradox {
class FileLayer;
}

namespace paradox::detail {

// Opens the regular file `file` has for its name. `flags`: O_RDONLY, O_RDWR or O_WRONLY, with
// O_CREAT (and `mode`) for a new file, which nothing may have the name of yet. Gives an invalid
// descriptor, with errno set, when nothing has the name (ENOENT) or, for a new file, a regular
// file has (EEXIST). Throws EParadoxError naming the file and saying `what` failed: cause
// NotAFile when the name holds anything but a regular file, the system's cause when the file
// cannot be opened (no rights, say).
UniqueFd OpenFolderFile(const std::filesystem::path& file, int flags, const std::string& what,
                        mode_t mode = 0);

// What has the name, the name itself looked at (a link is not followed). Other: a link (one that
// leads nowhere too), FIFO, socket or device, or a name that cannot be looked at.
enum class NameHolds { Nothing, RegularFile, Folder, Other };
NameHolds WhatNameHolds(const std::filesystem::path& file);

// Whether anything has the name: a link that leads nowhere does.
inline bool NameTaken(const std::filesystem::path& file)
{
    return WhatNameHolds(file) != NameHolds::Nothing;
}

// The length of the file `fd` (opened as `file`), which may not be longer than `most` bytes:
// EParadoxError (cause Damaged, finding `longer`) naming the file when it is, so that it is
// never read.
uint64_t FolderFileLength(int fd, const std::filesystem::path& file, uint64_t most,
                          TFinding longer);

// The first `bytes` bytes of the file `fd` (fewer when it is shorter). EParadoxError naming the
// file when it cannot be read.
std::string ReadFolderFileHead(int fd, const std::filesystem::path& file, size_t bytes);

// Removes, through `files`, what has the name of a file the engine leaves behind only when it is
// cut off (a journal's draft): a file of any kind, a link itself and never what it leads to. A
// folder stays: the file the engine makes under the name is refused then. Throws EInOutError.
void RemoveLeftover(const std::filesystem::path& file, FileLayer& files);

}  // namespace paradox::detail
