#pragma once

// For the report writer's tests and benches: a slow disk, 2 MB a second and 5 ms a flush. The
// time each change takes is handed to `take` (ms): a test moves its clock on by it, a bench
// sleeps it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/db/paradox/PassThroughFiles.h"

class SlowDisk final : public paradox::PassThroughFiles {
public:
    static constexpr double BytesPerMs = 2048;
    static constexpr double FlushMs = 5;

    explicit SlowDisk(std::function<void(double ms)> take) : take_(std::move(take)) {}

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        PassThroughFiles::Write(fd, data, size, offset);
        take_(double(size) / BytesPerMs);
    }
    void Sync(int fd) override
    {
        PassThroughFiles::Sync(fd);
        take_(FlushMs);
    }
    void SyncFolder(const std::filesystem::path& folder) override
    {
        PassThroughFiles::SyncFolder(folder);
        take_(FlushMs);
    }

private:
    std::function<void(double ms)> take_;
};
