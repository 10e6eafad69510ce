#pragma once

// For crash tests only: a file layer that stops after the N-th change, as if the process
// died there (optionally half-way into a write); from then on every change fails.

#include "platform/db/paradox/FileLayer.h"
#include "platform/rtl/Exceptions.h"

namespace paradox::testing {

class CrashingFiles final : public FileLayer {
public:
    CrashingFiles(int allowed, bool tornWrite) : allowed_(allowed), torn_(tornWrite) {}
    bool crashed() const { return crashed_; }

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        if (Step() || crashed_) {
            if (torn_ && !tornDone_ && size > 1) {  // half of the bytes reach the disk
                tornDone_ = true;
                SystemFiles().Write(fd, data, size / 2, offset);
            }
            Die();
        }
        SystemFiles().Write(fd, data, size, offset);
    }
    void Sync(int fd) override
    {
        if (Step())
            Die();
        SystemFiles().Sync(fd);
    }
    void Truncate(int fd, uint64_t size) override
    {
        if (Step())
            Die();
        SystemFiles().Truncate(fd, size);
    }
    void Remove(const std::filesystem::path& file) override
    {
        if (Step())
            Die();
        SystemFiles().Remove(file);
    }
    void SyncFolder(const std::filesystem::path& folder) override
    {
        if (Step())
            Die();
        SystemFiles().SyncFolder(folder);
    }

private:
    // True when this change is one too many; from then on every change fails.
    bool Step()
    {
        if (!crashed_ && done_ == allowed_)
            crashed_ = true;
        ++done_;
        return crashed_;
    }
    [[noreturn]] void Die() { throw EInOutError("simulated crash"); }

    int allowed_;
    bool torn_;
    int done_ = 0;
    bool crashed_ = false;
    bool tornDone_ = false;
};

}  // namespace paradox::testing
