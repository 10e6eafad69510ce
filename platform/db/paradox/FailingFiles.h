#pragma once

// For tests only: a file layer whose writes fail with a chosen system error while it is on
// (ENOSPC: the disk is full; EACCES: the folder lets nobody write), as they fail for a program
// that runs as root too. Put in as the process's default layer for the object's life, so every
// table and file the program writes through the default layer meets the fault.

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/db/paradox/FileLayer.h"
#include "platform/rtl/Exceptions.h"

namespace paradox::testing {

class FailingFiles final : public FileLayer {
public:
    FailingFiles() { SetDefaultFiles(this); }
    ~FailingFiles() override { SetDefaultFiles(nullptr); }
    FailingFiles(const FailingFiles&) = delete;
    FailingFiles& operator=(const FailingFiles&) = delete;

    // The error every write and flush fails with from now on; 0 lets them through again.
    void FailWith(int error) { error_ = error; }
    // Writes refused since the object was made.
    int Refused() const { return refused_; }

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        Check("cannot write");
        SystemFiles().Write(fd, data, size, offset);
    }
    void Sync(int fd) override
    {
        Check("cannot flush to disk");
        SystemFiles().Sync(fd);
    }
    void Truncate(int fd, uint64_t size) override { SystemFiles().Truncate(fd, size); }
    void Remove(const std::filesystem::path& file) override { SystemFiles().Remove(file); }
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        Check("cannot rename " + from.string());
        SystemFiles().Rename(from, to);
    }
    bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override
    {
        Check("cannot exchange " + a.string());
        return SystemFiles().Exchange(a, b);
    }
    void SyncFolder(const std::filesystem::path& folder) override
    {
        SystemFiles().SyncFolder(folder);
    }

private:
    void Check(const std::string& what)
    {
        if (error_ == 0)
            return;
        ++refused_;
        throw EInOutError(what + ": " + std::strerror(error_), FailureCauseOfErrno(error_));
    }

    int error_ = 0;
    int refused_ = 0;
};

}  // namespace paradox::testing
