#include "studio/shell/StudioReportText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/paradox/FileLayer.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"

namespace fs = std::filesystem;

namespace {

// A name that keeps standing for another file (made and taken away again and again) is given up
// after this many openings.
constexpr int MostOpenings = 100;

bool TryLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Waits for the lock by the real clock: the other holder is another process, which the
// program's clock does not drive.
bool Lock(int fd, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::microseconds(200);
    while (!TryLock(fd)) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    return true;
}

TTextFileId IdOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

}  // namespace

TLockedTextFile::TLockedTextFile(const fs::path& file, bool create, int waitMs)
{
    for (int opening = 0; opening < MostOpenings; ++opening) {
        made_ = false;
        UniqueFd fd(::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
        if (!fd && errno == ENOENT && create) {
            fd.reset(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            made_ = fd.valid();
            if (!fd && errno == EEXIST)
                continue;  // another writer made it first
        }
        if (!fd) {
            missing_ = errno == ENOENT && !create;
            failure_ = FileFailureReason(errno);
            return;
        }
        if (!Lock(fd.get(), waitMs)) {
            locked_ = true;
            failure_ = "файл занят другим рабочим местом";
            return;
        }
        // The name may stand for another file by now: this one was taken away (or put aside
        // for a new one) while the lock was awaited.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) != 0) {
            failure_ = FileFailureReason(errno);
            return;
        }
        const bool stillNamed = ::stat(file.c_str(), &named) == 0;
        if (stillNamed && IdOf(named) == IdOf(opened) && opened.st_nlink > 0) {
            fd_ = std::move(fd);
            id_ = IdOf(opened);
            return;
        }
        if (!stillNamed && !create) {
            missing_ = true;
            return;
        }
    }
    failure_ = "файл всё время заменяется другим";
}

bool IsUnfinishedLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    std::string_view mark = UnfinishedLineEnd;
    mark.remove_suffix(2);  // its line break
    return line.ends_with(mark);
}

uint64_t TLockedTextFile::Size() const
{
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0)
        throw EInOutError(std::string("cannot examine the file: ") + std::strerror(errno),
                          FailureCauseOfErrno(errno));
    return static_cast<uint64_t>(status.st_size);
}

std::string AppendReportText(const fs::path& file, const std::string& lines, int waitMs)
{
    const TLockedTextFile text(file, true, waitMs);
    if (!text.Held())
        return text.Failure();
    paradox::FileLayer& files = paradox::DefaultFiles();
    uint64_t size = 0;
    try {
        size = text.Size();
        // A line a writer that died left without its end is ended as unfinished: the lines begin
        // on their own.
        std::string block;
        char last = '\n';
        if (size > 0 && paradox::ReadFileAt(text.Fd(), &last, 1, size - 1) == 1 && last != '\n')
            block = UnfinishedLineEnd;
        block += lines;
        // One write for all the lines, at the end of the file that nobody else writes meanwhile.
        files.Write(text.Fd(), block.data(), block.size(), size);
        files.Sync(text.Fd());
        return {};
    } catch (const std::exception& failure) {
        try {
            if (text.Made())
                files.Remove(file);
            else
                files.Truncate(text.Fd(), size);
        } catch (const std::exception&) {
            // what was written of the lines stays; their rows stay queued all the same
        }
        const std::string cause = FailureCauseText(FailureCauseOf(failure), {}, false);
        return cause.empty() ? failure.what() : cause;
    }
}
