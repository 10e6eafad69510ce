#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/rtl/Exceptions.h"

namespace paradox {

// Every change the engine makes to files goes through this layer, so a test can stop the
// changes after any one of them (as if the process died there) and check what is left.
// Reads and locks go to the system directly. Failures throw EInOutError.
class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Writes all `size` bytes at `offset`.
    virtual void Write(int fd, const void* data, size_t size, uint64_t offset) = 0;
    virtual void Sync(int fd) = 0;
    virtual void Truncate(int fd, uint64_t size) = 0;
    virtual void Remove(const std::filesystem::path& file) = 0;
    // Gives `from` the name `to`, never replacing a file: EFileExists when `to` is taken.
    virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Swaps the files behind two names in one step. False, and nothing changed, where the
    // file system cannot.
    virtual bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
    // Syncs a folder so that files created or removed in it stay so after a crash.
    virtual void SyncFolder(const std::filesystem::path& folder) = 0;
};

// A rename refused because the new name is taken.
class EFileExists : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The real file system.
FileLayer& SystemFiles();

// Where changes go when the caller names no layer: the real file system, unless a test has
// put a failing layer in its place for the whole process (a full disk, a folder without
// access). `files` must outlive its use; nullptr puts the real file system back.
FileLayer& DefaultFiles();
void SetDefaultFiles(FileLayer* files);

// Reads up to `size` bytes at `offset` into `into`, straight from the system; fewer only
// where the file ends. Returns how many were read. Throws EInOutError.
size_t ReadFileAt(int fd, void* into, size_t size, uint64_t offset);

}  // namespace paradox
