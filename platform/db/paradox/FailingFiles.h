#pragma once

// For tests only: a file layer whose writes fail with a chosen system error while it is on
// (ENOSPC: the disk is full; EACCES: the folder lets nobody write), as they fail for a program
// that runs as root too. Put in as the process's default layer for the object's life, so every
// table and file the program writes through the default layer meets the fault, or only those
// below one folder (the disk that holds it is full, another one is not).

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/rtl/Exceptions.h"

namespace paradox::testing {

class FailingFiles final : public ForwardingFiles {
public:
    FailingFiles() { SetDefaultFiles(this); }
    ~FailingFiles() override { SetDefaultFiles(nullptr); }
    FailingFiles(const FailingFiles&) = delete;
    FailingFiles& operator=(const FailingFiles&) = delete;

    // The error every write and flush fails with from now on; 0 lets them through again.
    void FailWith(int error) { error_ = error; }
    // Only the files below `folder` meet the fault from now on; empty: every file.
    void FailOnlyUnder(const std::filesystem::path& folder)
    {
        folder_ = folder.empty() ? folder : std::filesystem::weakly_canonical(folder);
    }
    // Writes refused since the object was made.
    int Refused() const { return refused_; }

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        Check("cannot write", FileOf(fd));
        SystemFiles().Write(fd, data, size, offset);
    }
    void Sync(int fd) override
    {
        Check("cannot flush to disk", FileOf(fd));
        SystemFiles().Sync(fd);
    }
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        Check("cannot rename " + from.string(), from);
        SystemFiles().Rename(from, to);
    }
    bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override
    {
        Check("cannot exchange " + a.string(), a);
        return SystemFiles().Exchange(a, b);
    }

private:
    static std::filesystem::path FileOf(int fd)
    {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    }
    bool Concerns(const std::filesystem::path& file) const
    {
        if (folder_.empty())
            return true;
        const std::filesystem::path relative =
            std::filesystem::weakly_canonical(file).lexically_relative(folder_);
        return !relative.empty() && *relative.begin() != "..";
    }
    void Check(const std::string& what, const std::filesystem::path& file)
    {
        if (error_ == 0 || !Concerns(file))
            return;
        ++refused_;
        throw EInOutError(what + ": " + std::strerror(error_), FailureCauseOfErrno(error_));
    }

    int error_ = 0;
    int refused_ = 0;
    std::filesystem::path folder_;
};

}  // namespace paradox::testing
