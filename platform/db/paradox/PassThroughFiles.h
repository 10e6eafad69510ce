#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/db/paradox/FileLayer.h"

namespace paradox {

// A file layer that hands every change on to the real file system: a test's layer derives from
// it and overrides only the changes it plays a part in (a full or slow disk, a writer held or
// killed at a given change).
class ForwardingFiles : public FileLayer {
public:
    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        SystemFiles().Write(fd, data, size, offset);
    }
    void Sync(int fd) override { SystemFiles().Sync(fd); }
    void Truncate(int fd, uint64_t size) override { SystemFiles().Truncate(fd, size); }
    void Remove(const std::filesystem::path& file) override { SystemFiles().Remove(file); }
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        SystemFiles().Rename(from, to);
    }
    bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override
    {
        return SystemFiles().Exchange(a, b);
    }
    void SyncFolder(const std::filesystem::path& folder) override
    {
        SystemFiles().SyncFolder(folder);
    }
};

// A forwarding layer that stands in for the process's default layer while it lives.
class PassThroughFiles : public ForwardingFiles {
public:
    PassThroughFiles() { Install(); }
    ~PassThroughFiles() override { SetDefaultFiles(nullptr); }
    PassThroughFiles(const PassThroughFiles&) = delete;
    PassThroughFiles& operator=(const PassThroughFiles&) = delete;

    // Back in place after another layer stood in for it.
    void Install() { SetDefaultFiles(this); }
};

}  // namespace paradox
