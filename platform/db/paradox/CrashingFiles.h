#pragma once

// For crash tests only: a file layer that stops after the N-th change, as if the process
// died there (optionally half-way into a write); from then on every change fails.

#include <functional>
#include <utility>

#include "platform/db/paradox/FileLayer.h"
#include "platform/rtl/Exceptions.h"

namespace paradox::testing {

class CrashingFiles final : public FileLayer {
public:
    // `canExchange` false plays a file system that cannot swap two names.
    CrashingFiles(int allowed, bool tornWrite, bool canExchange = true)
        : allowed_(allowed), torn_(tornWrite), canExchange_(canExchange)
    {}
    bool crashed() const { return crashed_; }
    // Runs at the stop, before the change that is one too many: a test that has the process
    // killed there never returns from it.
    void AtStop(std::function<void()> atStop) { atStop_ = std::move(atStop); }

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
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (Step())
            Die();
        SystemFiles().Rename(from, to);
    }
    bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override
    {
        if (!canExchange_)
            return false;
        if (Step())
            Die();
        return SystemFiles().Exchange(a, b);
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
        if (!crashed_ && done_ == allowed_) {
            crashed_ = true;
            if (atStop_)
                atStop_();
        }
        ++done_;
        return crashed_;
    }
    [[noreturn]] void Die() { throw EInOutError("simulated crash"); }

    int allowed_;
    bool torn_;
    bool canExchange_;
    int done_ = 0;
    bool crashed_ = false;
    bool tornDone_ = false;
    std::function<void()> atStop_;
};

}  // namespace paradox::testing
