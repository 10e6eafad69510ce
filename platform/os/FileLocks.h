#pragma once

#include <filesystem>

// Lock files other programs may still hold. Deleting a file in use succeeds silently on
// Linux, so a file is deleted only while this process holds a write lock over all of it:
// no other program holds a record lock on it then, and none can take one meanwhile.
enum class TLockedDelete { Deleted, Held, Failed };

// Held when another open file (of any process, this one included) has a record lock on
// the file; Failed when it cannot be opened for writing, is no regular file (a link, FIFO,
// device ...: left as it is) or the deletion was refused.
TLockedDelete DeleteFileIfUnlocked(const std::filesystem::path& file);
