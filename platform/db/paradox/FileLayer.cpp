/*
 * Carries out the engine's file changes with system calls and turns their failures into exceptions
 * that carry the cause of errno. One stateless object does the real work, and a process-wide
 * atomic pointer can put another layer in front of callers that ask for the default. Reading
 * stands apart as a plain function, so a substituted layer does not affect it.
 */
#include "platform/db/paradox/FileLayer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/UniqueFd.h"

namespace paradox {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    // Taken first, since building the message may allocate and change errno.
    const int error = errno;
    throw EInOutError(what + ": " + std::strerror(error), FailureCauseOfErrno(error));
}

class SystemFileLayer final : public FileLayer {
public:
    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        auto* bytes = static_cast<const char*>(data);
        // pwrite may take fewer bytes than asked, so the rest is written from where it stopped:
        // 100 bytes of which 60 were taken leave 40 at offset + 60.
        while (size > 0) {
            ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
            if (n < 0) {
                // A signal came before anything was written; the same range is tried again.
                if (errno == EINTR)
                    continue;
                Fail("cannot write");
            }
            bytes += n;
            size -= static_cast<size_t>(n);
            offset += static_cast<uint64_t>(n);
        }
    }
    void Sync(int fd) override
    {
        // Flushes the data and the metadata needed to read it back, such as a new length, but not
        // timestamps.
        if (::fdatasync(fd) != 0)
            Fail("cannot flush to disk");
    }
    void Truncate(int fd, uint64_t size) override
    {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
            Fail("cannot cut the file");
    }
    void Remove(const std::filesystem::path& file) override
    {
        // A file that is already gone counts as removed, so a removal can be repeated.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            Fail("cannot delete " + file.string());
    }
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno == EEXIST)
            throw EFileExists(to.filename().string() + ": the file already exists");
        // These two mean that the flag or the call is not supported, and only then is the hard
        // link tried; other errors are final.
        if (errno != EINVAL && errno != ENOSYS)
            Fail("cannot rename " + from.string() + " to " + to.string());
        // A file system without the no-replace rename: a hard link fails on a taken name too.
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno == EEXIST)
                throw EFileExists(to.filename().string() + ": the file already exists");
            Fail("cannot rename " + from.string() + " to " + to.string());
        }
        ::unlink(from.c_str());
    }
    bool Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override
    {
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
            return true;
        // Not supported here, and nothing has changed: the caller must find another way.
        if (errno == EINVAL || errno == ENOSYS)
            return false;
        Fail("cannot exchange " + a.string() + " and " + b.string());
    }
    void SyncFolder(const std::filesystem::path& folder) override
    {
        // A bare file name has an empty parent path, which stands for the current folder.
        UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd)
            Fail("cannot open folder " + folder.string());
        if (::fsync(fd.get()) != 0)
            Fail("cannot flush folder " + folder.string());
    }
};

}  // namespace

FileLayer& SystemFiles()
{
    // Made on first use, so it can be called during the start-up of other static objects.
    static SystemFileLayer files;
    return files;
}

namespace {
std::atomic<FileLayer*> defaultFiles{nullptr};
}

FileLayer& DefaultFiles()
{
    FileLayer* files = defaultFiles.load();
    // Looked up at each call, so a reference obtained earlier keeps pointing to the layer that was
    // current then.
    return files ? *files : SystemFiles();
}

void SetDefaultFiles(FileLayer* files)
{
    defaultFiles.store(files);
}

size_t ReadFileAt(int fd, void* into, size_t size, uint64_t offset)
{
    auto* bytes = static_cast<char*>(into);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot read");
        }
        // End of file: the caller gets the shorter count, not an error.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace paradox
