#pragma once

// Folders that belong to the user alone (sockets, locks): created with mode 0700 and checked
// on the opened folder itself, so that a link, another user's folder or one open to others is
// refused however it got there.

#include <filesystem>
#include <string>

// Creates the folder when it is missing and checks it: it must be a folder itself (not a link),
// belong to this user and be closed to others. Throws std::runtime_error saying why not.
void EnsurePrivateFolder(const std::filesystem::path& folder);

// The user's private folder of the given name: in $XDG_RUNTIME_DIR, else in the runtime folder
// the system keeps for the user (/run/user/<uid>), else "." + name in the home folder: places
// no other user can create. Only without all of them the shared temporary folder, with the user
// id in the name (where another user may have made it first: the check refuses it then).
// Throws std::runtime_error when the folder cannot be used.
std::filesystem::path PrivateUserFolder(const std::string& name);
