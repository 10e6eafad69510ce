#include "platform/db/paradox/ParadoxTable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/FolderFiles.h"
#include "platform/db/paradox/JournalFormat.h"
#include "platform/db/paradox/ParadoxFormat.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/os/UniqueFd.h"
#include "platform/rtl/HugePages.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"

namespace fs = std::filesystem;

namespace paradox {

namespace {
std::atomic<int> defaultLockTimeoutMs{10000};
}

int DefaultLockTimeoutMs() { return defaultLockTimeoutMs.load(); }
void SetDefaultLockTimeoutMs(int ms) { defaultLockTimeoutMs.store(ms < 0 ? 0 : ms); }

namespace {
thread_local LockWaitBudget* currentBudget = nullptr;

class SteadyLockWaitTime : public LockWaitTime {
public:
    int64_t NowNs() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepNs(int64_t ns) override { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }
};

SteadyLockWaitTime steadyLockWaitTime;
std::atomic<LockWaitTime*> lockWaitTime{&steadyLockWaitTime};

LockWaitTime& WaitTime()
{
    return *lockWaitTime.load();
}
}  // namespace

void SetLockWaitTime(LockWaitTime* time)
{
    lockWaitTime.store(time ? time : &steadyLockWaitTime);
}

struct LockWaitBudgetAccess {
    // The end of the calling thread's innermost budget, if it has one.
    static std::optional<int64_t> DeadlineNs()
    {
        return currentBudget ? std::optional<int64_t>(currentBudget->deadlineNs_) : std::nullopt;
    }
    static void GaveUp(const std::string& name)
    {
        for (LockWaitBudget* budget = currentBudget; budget; budget = budget->outer_)
            if (std::find(budget->givenUp_.begin(), budget->givenUp_.end(), name) ==
                budget->givenUp_.end())
                budget->givenUp_.push_back(name);
    }
};

LockWaitBudget::LockWaitBudget(int ms)
    : deadlineNs_(WaitTime().NowNs() + int64_t(std::max(ms, 0)) * 1000000), outer_(currentBudget)
{
    if (outer_)
        deadlineNs_ = std::min(deadlineNs_, outer_->deadlineNs_);
    currentBudget = this;
}

LockWaitBudget::~LockWaitBudget()
{
    currentBudget = outer_;
}

using namespace detail;

// What a reader compares to notice a change: the file itself (a rebuilt table is a new
// inode), its size and times, and the header's counters.
struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};
    std::array<uint8_t, 0x78> head{};

    bool operator==(const FileSignature& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec &&
               head == o.head;
    }
};

namespace {

// Bytes of records. Unlike std::string it is never zero-filled before being read into: a
// table's records fill it straight from the file, so each load touches its memory once.
// Buffers of 2 MB and more come straight from the kernel, asking for huge pages: a few
// dozen page faults instead of one per 4 KB, which made opening a 50 MB table over fifty
// times faster on a virtual machine; and the last one freed is kept for the next read
// (SpareMapping), where the C library's heap would give fresh pages or not as it sees fit.
constexpr size_t kMappedBytes = size_t{2} << 20;

// The last large buffer freed, kept for the next large read: a big table read again after
// each change of another process reuses its memory instead of faulting in fresh pages.
// Snapshots are freed on any thread, hence the lock.
struct SpareMapping {
    std::mutex lock;
    char* bytes = nullptr;
    size_t length = 0;
};

SpareMapping& Spare()
{
    static SpareMapping spare;
    return spare;
}

struct ReleaseRecordBytes {
    size_t length = 0;
    void operator()(char* bytes) const
    {
        if (length < kMappedBytes) {
            delete[] bytes;
            return;
        }
        char* unmap = bytes;
        size_t unmapLength = length;
        {
            SpareMapping& spare = Spare();
            std::lock_guard guard(spare.lock);
            if (spare.length < length) {  // the larger one is kept
                unmap = std::exchange(spare.bytes, bytes);
                unmapLength = std::exchange(spare.length, length);
            }
        }
        if (unmap != nullptr)
            ::munmap(unmap, unmapLength);
    }
};

class RecordBuffer {
public:
    RecordBuffer() = default;
    RecordBuffer(const RecordBuffer& other) { Append(other.View()); }
    RecordBuffer& operator=(const RecordBuffer&) = delete;
    RecordBuffer(RecordBuffer&& other) noexcept { *this = std::move(other); }
    RecordBuffer& operator=(RecordBuffer&& other) noexcept
    {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    char* Data() { return bytes_.get(); }
    const char* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }
    std::string_view View() const { return {bytes_.get(), size_}; }

    // `size` bytes of unspecified content, for the caller to fill.
    void Allocate(size_t size)
    {
        bytes_ = NewBytes(size);
        size_ = capacity_ = size;
    }
    void Shrink(size_t size) { size_ = std::min(size, size_); }
    void Append(std::string_view more)
    {
        if (more.size() > capacity_ - size_) {
            size_t capacity = std::max(size_ + more.size(), capacity_ + capacity_ / 2);
            Bytes grown = NewBytes(capacity);
            if (size_ > 0)
                std::memcpy(grown.get(), bytes_.get(), size_);
            bytes_ = std::move(grown);
            capacity_ = capacity;
        }
        if (!more.empty())
            std::memcpy(bytes_.get() + size_, more.data(), more.size());
        size_ += more.size();
    }

private:
    using Bytes = std::unique_ptr<char[], ReleaseRecordBytes>;

    static Bytes NewBytes(size_t size)
    {
        if (size < kMappedBytes)
            return Bytes(new char[size], ReleaseRecordBytes{size});
        {
            SpareMapping& spare = Spare();
            std::lock_guard guard(spare.lock);
            // Not one far larger than needed: that would hold memory the snapshot never uses.
            if (spare.length >= size && spare.length / 2 <= size) {
                Bytes reused(std::exchange(spare.bytes, nullptr), ReleaseRecordBytes{spare.length});
                spare.length = 0;
                return reused;
            }
        }
        void* bytes =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes == MAP_FAILED)
            throw std::bad_alloc();
        AdviseHugePages(bytes, size);
        return Bytes(static_cast<char*>(bytes), ReleaseRecordBytes{size});
    }

    Bytes bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace

struct TableState {
    HeaderInfo info;
    std::string header;    // the whole header as read
    RecordBuffer records;  // every record on the chain, in chain order
    size_t count = 0;
    std::vector<uint32_t> blockCounts;  // records per chain block, in chain order
    // Blocks 1..n in physical chain order, no free blocks, file exactly n blocks long:
    // the layout our commits keep and build on.
    bool canonical = false;
    std::string damage;       // in the engine's words
    TFailureFinding finding;  // what it is
    std::string memo;  // the .MB file, for memo values beyond their leader
    FileSignature signature;
};

namespace {

// Lock bytes far past any table's data: one for "a statement is open", one for "the file
// is being read or written", and one for "a writer waits for the readers to finish", which
// keeps new readers back so that a steady stream of them cannot starve a writer.
constexpr off_t kWriterLockByte = 0x7FFFFF00;
constexpr off_t kDataLockByte = 0x7FFFFF01;
constexpr off_t kPendingLockByte = 0x7FFFFF02;
// Neighbours, so that a writer can take or give back several of them in one step.
static_assert(kDataLockByte == kWriterLockByte + 1 && kPendingLockByte == kDataLockByte + 1);

std::string NameOf(const fs::path& file)
{
    return file.filename().string();
}

[[noreturn]] void FailErrno(const fs::path& file, const std::string& what)
{
    const int error = errno;
    throw EParadoxError(NameOf(file) + ": " + what + ": " + std::strerror(error),
                        FailureCauseOfErrno(error), NameOf(file));
}

bool TryLock(int fd, short type, off_t byte, const fs::path& file, off_t bytes = 1)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = bytes;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR)
        return false;
    FailErrno(file, "cannot lock");
}

// Waits for the lock until the deadline of the wait or of the thread's budget, by the lock
// waits' time (LockWaitTime).
void Lock(int fd, short type, off_t byte, int timeoutMs, const fs::path& file)
{
    LockWaitTime& time = WaitTime();
    int64_t deadline = time.NowNs() + int64_t(timeoutMs) * 1000000;
    if (const std::optional<int64_t> bound = LockWaitBudgetAccess::DeadlineNs())
        deadline = std::min(deadline, *bound);
    int64_t pauseNs = 200000;
    while (!TryLock(fd, type, byte, file)) {
        const int64_t now = time.NowNs();
        if (now >= deadline) {
            LockWaitBudgetAccess::GaveUp(NameOf(file));
            throw EParadoxError(NameOf(file) + ": the table is locked by another user",
                                TFailureCause::Locked, NameOf(file));
        }
        time.SleepNs(std::min(pauseNs, deadline - now));
        pauseNs = std::min(pauseNs * 2, int64_t{5000000});
    }
}

void Unlock(int fd, off_t byte, off_t bytes = 1)
{
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = bytes;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Reads up to `size` bytes at `offset` into `into`; returns how many the file had.
size_t ReadInto(int fd, char* into, size_t size, uint64_t offset, const fs::path& file)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailErrno(file, "cannot read");
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

std::string ReadAt(int fd, size_t size, uint64_t offset, const fs::path& file)
{
    std::string data(size, '\0');
    data.resize(ReadInto(fd, data.data(), size, offset, file));
    return data;
}

// A stretch of a table file that a change writes. Its new bytes are made when the writer
// asks for them, a chunk of whole units at a time (`fill` gets the place within the
// extent), so that a change of a large table is never held in memory at once.
struct WriteExtent {
    uint64_t offset = 0;
    uint64_t length = 0;
    size_t unit = 1;
    std::function<void(uint64_t from, size_t size, char* into)> fill;
};

WriteExtent BytesExtent(uint64_t offset, std::string_view bytes)
{
    return {offset, bytes.size(), 1,
            [bytes](uint64_t from, size_t size, char* into) { std::memcpy(into, bytes.data() + from, size); }};
}

struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Two changed bytes this close share one journal entry (an entry's head is 16 bytes) ...
constexpr size_t kJournalJoinGap = 16;
// ... and one write: rewriting unchanged bytes costs less than another system call.
constexpr uint64_t kWriteJoinGap = 4096;
constexpr size_t kChunkBytes = 64 * 1024;

size_t ChunkBytes(size_t unit) { return std::max(unit, kChunkBytes / unit * unit); }

void AddRange(std::vector<ByteRange>& ranges, uint64_t offset, uint64_t length)
{
    if (!ranges.empty() && offset <= ranges.back().offset + ranges.back().length + kWriteJoinGap) {
        ByteRange& last = ranges.back();
        last.length = std::max(last.offset + last.length, offset + length) - last.offset;
        return;
    }
    ranges.push_back({offset, length});
}

// The first place from `from` on where the two differ; `to` when nowhere.
size_t FirstDifference(const char* a, const char* b, size_t from, size_t to)
{
    while (from + 8 <= to && std::memcmp(a + from, b + from, 8) == 0)
        from += 8;
    while (from < to && a[from] == b[from])
        ++from;
    return from;
}

size_t FirstSame(const char* a, const char* b, size_t from, size_t to)
{
    while (from < to && a[from] != b[from])
        ++from;
    return from;
}

bool ExtentsOverlap(const std::vector<WriteExtent>& extents)
{
    std::vector<ByteRange> sorted;
    for (const WriteExtent& x : extents)
        sorted.push_back({x.offset, x.length});
    std::sort(sorted.begin(), sorted.end(), [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].offset < sorted[i - 1].offset + sorted[i - 1].length)
            return true;
    return false;
}

// Writes the extents to the table file as one atomic step: the bytes about to change go to
// the journal beside the table first (synced, with its folder), then the extents are written,
// the file is cut or grown to `newLength` and synced, and the journal goes. Only bytes that
// really change are saved and written: a byte written with the value it already has is the
// same whether or not a crash let the write reach it, so rolling back the saved bytes (and
// the length) gives the old file exactly. Extents that overlap are saved and written whole,
// in order, so that the later one wins. Returns the file's first bytes (as many as the
// journal keeps) after the change. In a save (`save`: the table's part of the calling thread's
// save) the bytes go to the journal the save keeps, which stays when the change is written.
std::string WriteExtents(int fd, const fs::path& tableFile, const std::vector<WriteExtent>& extents,
                         uint64_t newLength, FileLayer& files, detail::SaveMember* save = nullptr)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        FailErrno(tableFile, "cannot examine the table");
    const uint64_t oldLength = static_cast<uint64_t>(st.st_size);
    const bool whole = ExtentsOverlap(extents);
    Journal journal;
    // Read first: the old bytes of a change within it (the header's) are taken from it.
    journal.headBefore = ReadAt(
        fd, static_cast<size_t>(std::min<uint64_t>(kJournalHeadBytes, oldLength)), 0, tableFile);
    const std::string& head = journal.headBefore;
    // Every old byte saved is read before anything is written, so the roll-back order does
    // not matter.
    std::vector<JournalEntry> entries;
    std::vector<std::vector<ByteRange>> writes(extents.size());
    std::vector<char> fresh, old;
    for (size_t e = 0; e < extents.size(); ++e) {
        const WriteExtent& x = extents[e];
        const size_t chunk = ChunkBytes(x.unit);
        fresh.resize(std::max(fresh.size(), chunk));
        old.resize(std::max(old.size(), chunk));
        for (uint64_t pos = 0; pos < x.length; pos += chunk) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, x.length - pos));
            const uint64_t at = x.offset + pos;
            size_t saved = at < oldLength ? static_cast<size_t>(std::min<uint64_t>(n, oldLength - at)) : 0;
            if (saved > 0 && at + saved <= head.size())
                std::memcpy(old.data(), head.data() + at, saved);
            else if (saved > 0)
                saved = ReadInto(fd, old.data(), saved, at, tableFile);
            if (whole) {
                std::string after;
                if (saved > 0 && save) {
                    x.fill(pos, n, fresh.data());
                    after.assign(fresh.data(), saved);
                }
                if (saved > 0)
                    entries.push_back({at, std::string(old.data(), saved), std::move(after)});
                AddRange(writes[e], at, n);
                continue;
            }
            if (saved > 0)
                x.fill(pos, n, fresh.data());
            for (size_t i = FirstDifference(fresh.data(), old.data(), 0, saved); i < saved;) {
                size_t end = FirstSame(fresh.data(), old.data(), i, saved);
                for (size_t next; (next = FirstDifference(fresh.data(), old.data(), end,
                                                          std::min(saved, end + kJournalJoinGap))) <
                                  std::min(saved, end + kJournalJoinGap);)
                    end = FirstSame(fresh.data(), old.data(), next, saved);
                entries.push_back({at + i, std::string(old.data() + i, end - i),
                                   save ? std::string(fresh.data() + i, end - i) : std::string()});
                AddRange(writes[e], at + i, end - i);
                i = FirstDifference(fresh.data(), old.data(), end, saved);
            }
            if (n > saved)  // beyond the old end: the length is restored instead
                AddRange(writes[e], at + saved, n - saved);
        }
    }
    if (newLength < oldLength)
        entries.push_back({newLength, ReadAt(fd, oldLength - newLength, newLength, tableFile)});
    journal.originalLength = oldLength;
    journal.leastLength = std::min(oldLength, newLength);
    journal.mostLength = std::max(oldLength, newLength);
    for (const WriteExtent& x : extents) {
        journal.mostLength = std::max(journal.mostLength, x.offset + x.length);
        const size_t chunk = ChunkBytes(x.unit);
        for (uint64_t pos = 0; pos < x.length && x.offset + pos < kJournalHeadBytes; pos += chunk) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, x.length - pos));
            x.fill(pos, n, fresh.data());
            const uint64_t at = x.offset + pos;
            const auto reach = static_cast<size_t>(std::min<uint64_t>(n, kJournalHeadBytes - at));
            journal.headWrites.push_back({at, std::string(fresh.data(), reach)});
        }
    }
    journal.entries = std::move(entries);
    const fs::path journalFile = JournalPath(tableFile);
    // Past the old end the file reads as zeros where nothing is written.
    std::string headAfter = head;
    headAfter.resize(kJournalHeadBytes, '\0');
    for (const JournalEntry& write : journal.headWrites)
        headAfter.replace(static_cast<size_t>(write.offset), write.bytes.size(), write.bytes);
    headAfter.resize(static_cast<size_t>(std::min<uint64_t>(kJournalHeadBytes, newLength)));

    bool journalReady = false;
    try {
        if (save) {
            JournalInSave(*save, journal, st.st_mode & 0666, files);
        } else {
            const std::string journalBytes = EncodeJournal(journal);
            // The statement holds the writer lock, under which every journal is made and
            // rolled back: nothing has the journal's name now, unless put there by hand.
            UniqueFd jfd = OpenFolderFile(journalFile, O_WRONLY | O_CREAT,
                                          "cannot create the journal", st.st_mode & 0666);
            if (!jfd)
                FailErrno(journalFile, "cannot create the journal");
            files.Write(jfd.get(), journalBytes.data(), journalBytes.size(), 0);
            files.Sync(jfd.get());
            jfd.reset();
            files.SyncFolder(journalFile.parent_path());
        }
        journalReady = true;
        for (size_t e = 0; e < extents.size(); ++e) {
            const WriteExtent& x = extents[e];
            const size_t chunk = ChunkBytes(x.unit);
            for (const ByteRange& range : writes[e]) {
                const uint64_t from = range.offset - x.offset, to = from + range.length;
                for (uint64_t pos = from / x.unit * x.unit; pos < to; pos += chunk) {
                    // Only the units the range reaches are made, not the rest of the chunk.
                    const uint64_t reach = (to - pos + x.unit - 1) / x.unit * x.unit;
                    const size_t n = static_cast<size_t>(std::min<uint64_t>({chunk, reach, x.length - pos}));
                    x.fill(pos, n, fresh.data());
                    const uint64_t first = std::max(pos, from), last = std::min(pos + n, to);
                    files.Write(fd, fresh.data() + (first - pos), static_cast<size_t>(last - first), x.offset + first);
                }
            }
        }
        if (newLength != oldLength)
            files.Truncate(fd, newLength);
        files.Sync(fd);
        if (!save)
            files.Remove(journalFile);
        return headAfter;
    } catch (const Exception& e) {
        try {
            if (journalReady)
                RollBackJournals(fd, {&journal, 1}, files);
            // A save's journal holds the save's earlier statements too: it stays to its end.
            if (!save)
                files.Remove(journalFile);
        } catch (const Exception&) {
            // The journal stays; the next open of the table rolls it back.
        }
        // Another kind of file under a name of the table's journal is told by its own name.
        throw EParadoxError(NameOf(tableFile) + ": the change was not saved: " + e.message(),
                            e.Cause(),
                            e.Cause() == TFailureCause::NotAFile ? e.Subject() : NameOf(tableFile));
    }
}

// The .MB file beside the table, whatever the letter case of its name (the other program's
// file system ignored case). One of another kind, or longer than a table's file can be, is
// refused; one that cannot be read leaves the memos' leaders.
std::string ReadMemoFile(const fs::path& table)
{
    const fs::path folder = table.parent_path().empty() ? fs::path(".") : table.parent_path();
    const std::string wanted = AnsiUpperCase(table.stem().string()) + ".MB";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (AnsiUpperCase(entry.path().filename().string()) != wanted)
            continue;
        const UniqueFd fd = OpenFolderFile(entry.path(), O_RDONLY, "cannot open the memo file");
        if (!fd)
            continue;
        const uint64_t length =
            FolderFileLength(fd.get(), entry.path(), kMostTableBytes, TFinding::LongerThanATable);
        try {
            return ReadFolderFileHead(fd.get(), entry.path(), static_cast<size_t>(length));
        } catch (const EParadoxError&) {
            return {};  // the leaders stay readable
        }
    }
    return {};
}

// Eight bytes at a time: texts are read far more often than they are converted.
bool IsAscii(std::string_view bytes)
{
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & kHighBits)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

}  // namespace

// TableSnapshot --------------------------------------------------------------------------

TableSnapshot::TableSnapshot(std::shared_ptr<const TableState> state,
                             std::shared_ptr<const std::vector<FieldDef>> fields)
    : state_(std::move(state)), fields_(std::move(fields))
{}

size_t TableSnapshot::RecordCount() const
{
    return state_->count;
}

const std::string& TableSnapshot::Damage() const
{
    return state_->damage;
}

const TFailureFinding& TableSnapshot::DamageFinding() const
{
    return state_->finding;
}

Value TableSnapshot::Get(size_t record, size_t field) const
{
    if (record >= state_->count || field >= fields_->size())
        throw EParadoxError("record " + std::to_string(record) + ", field " +
                            std::to_string(field) + " does not exist");
    const auto* data =
        reinterpret_cast<const uint8_t*>(state_->records.Data()) + record * state_->info.recordSize;
    return DecodeField(state_->info, field, data, state_->memo);
}

bool TableSnapshot::GetAlpha(size_t record, size_t field, std::string& text) const
{
    if (field < fields_->size() && (*fields_)[field].type != FieldType::Alpha)
        return false;
    if (record >= state_->count || field >= fields_->size())
        throw EParadoxError("record " + std::to_string(record) + ", field " +
                            std::to_string(field) + " does not exist");
    const auto* data =
        reinterpret_cast<const uint8_t*>(state_->records.Data()) + record * state_->info.recordSize;
    AssignTextFromTable(AlphaBytes(state_->info, field, data), state_->info.codePage, text);
    return true;
}

FieldView TableSnapshot::View(size_t record, size_t field, std::string& buffer) const
{
    if (record >= state_->count || field >= fields_->size())
        throw EParadoxError("record " + std::to_string(record) + ", field " +
                            std::to_string(field) + " does not exist");
    const auto* data =
        reinterpret_cast<const uint8_t*>(state_->records.Data()) + record * state_->info.recordSize;
    FieldView view;
    if ((*fields_)[field].type == FieldType::Alpha) {
        const std::string_view bytes = AlphaBytes(state_->info, field, data);
        if (bytes.empty())
            return view;
        view.kind = Value::Kind::Text;
        // ASCII reads the same in every code page and in UTF-8.
        if (state_->info.codePage != 866 && IsAscii(bytes)) {
            view.text = bytes;
            return view;
        }
        AssignTextFromTable(bytes, state_->info.codePage, buffer);
        view.text = buffer;
        return view;
    }
    if (DecodeNumber(state_->info, field, data, view))
        return view;
    const Value value = DecodeField(state_->info, field, data, state_->memo);
    view.kind = value.kind();
    if (view.kind == Value::Kind::Text) {
        buffer = value.asText();
        view.text = buffer;
    } else {
        view.integer = value.asInteger();
        view.real = value.asFloat();
    }
    return view;
}

std::optional<StoredTest> TableSnapshot::PrepareTest(size_t field, CompareOp op,
                                                     const Value& value) const
{
    return PrepareStoredTest(state_->info, field, op, value);
}

bool TableSnapshot::Passes(size_t record, const std::vector<StoredTest>& tests) const
{
    const auto* data =
        reinterpret_cast<const uint8_t*>(state_->records.Data()) + record * state_->info.recordSize;
    for (const StoredTest& test : tests)
        if (!PassesStoredTest(test, data))
            return false;
    return true;
}

Record TableSnapshot::GetRecord(size_t record) const
{
    Record values;
    values.reserve(fields_->size());
    for (size_t f = 0; f < fields_->size(); ++f)
        values.push_back(Get(record, f));
    return values;
}

// ParadoxTable ---------------------------------------------------------------------------

struct ParadoxTable::Impl {
    fs::path path;
    fs::path journal;
    OpenOptions options;
    FileLayer* files = nullptr;  // nullptr: the default layer at the moment of each change
    UniqueFd fd;
    // The file `fd` reaches, noted when it was opened (an open file stays the same file).
    dev_t fdDevice = 0;
    ino_t fdInode = 0;
    bool exclusive = false;  // opened Exclusive
    int exclusiveHolds = 0;  // HoldExclusive calls not yet let go
    FileSignature signature;
    bool signatureValid = false;
    bool writerHeld = false;
    short dataHeld = F_UNLCK;
    bool statementOpen = false;  // one write statement at a time per object
    int writerHolds = 0;         // HoldWriter calls not yet let go

    std::string Name() const { return NameOf(path); }
    FileLayer& Files() const { return files ? *files : DefaultFiles(); }
    // Whether the object keeps the writer and the data lock now: opened Exclusive, or held so.
    bool Excluding() const { return exclusive || exclusiveHolds > 0; }
    bool OpenForWriting() const { return options.mode != OpenMode::ReadOnly; }

    // Opens (or, when the table was replaced, opens again) the file; locks held on the old
    // file are taken on the new one.
    void OpenFile()
    {
        const int flags = OpenForWriting() ? O_RDWR : O_RDONLY;
        UniqueFd opened = OpenFolderFile(path, flags, "cannot open the table");
        if (!opened && errno == ENOENT && PutBackSteppedAside())
            opened = OpenFolderFile(path, flags, "cannot open the table");
        if (!opened)
            FailErrno(path, "cannot open the table");
        struct stat st {};
        if (::fstat(opened.get(), &st) != 0)
            FailErrno(path, "cannot examine the table");
        fd = std::move(opened);
        fdDevice = st.st_dev;
        fdInode = st.st_ino;
        const bool hadWriter = writerHeld;
        writerHeld = false;
        dataHeld = F_UNLCK;
        if (Excluding() || hadWriter)
            Lock(fd.get(), F_WRLCK, kWriterLockByte, options.lockTimeoutMs, path);
        writerHeld = hadWriter;
        if (Excluding()) {
            Lock(fd.get(), F_WRLCK, kDataLockByte, options.lockTimeoutMs, path);
            if (!exclusive)
                dataHeld = F_WRLCK;
        }
    }

    // A rebuild on a file system that cannot exchange two names steps the old file aside for
    // a moment; one cut off right then leaves the table under the step-aside name only. It
    // is put back (never over a file that took the name meanwhile). True when it was there.
    bool PutBackSteppedAside()
    {
        const fs::path aside = RebuildAsidePath(path);
        if (WhatNameHolds(aside) != NameHolds::RegularFile)
            return false;
        try {
            Files().Rename(aside, path);
            Files().SyncFolder(path.parent_path());
        } catch (const EFileExists&) {
            // another file has the name now: it is opened instead
        } catch (const EInOutError& e) {
            throw EParadoxError(
                Name() + ": the table was left aside by a rebuild and cannot be put back: " +
                    e.message(),
                e.Cause(), Name());
        }
        return true;
    }

    void AcquireWriter()
    {
        if (Excluding() || writerHeld)
            return;
        Lock(fd.get(), F_WRLCK, kWriterLockByte, options.lockTimeoutMs, path);
        writerHeld = true;
    }
    void ReleaseWriter()
    {
        if (Excluding() || !writerHeld || writerHolds > 0)
            return;
        Unlock(fd.get(), kWriterLockByte);
        writerHeld = false;
    }
    void AcquireData(short type)
    {
        if (Excluding())
            return;
        // A writer that meets no reader takes the pending and the data byte at once.
        if (type == F_WRLCK && TryLock(fd.get(), F_WRLCK, kDataLockByte, path, 2)) {
            dataHeld = type;
            return;
        }
        Lock(fd.get(), type, kPendingLockByte, options.lockTimeoutMs, path);
        try {
            Lock(fd.get(), type, kDataLockByte, options.lockTimeoutMs, path);
        } catch (...) {
            Unlock(fd.get(), kPendingLockByte);
            throw;
        }
        if (type == F_RDLCK)
            Unlock(fd.get(), kPendingLockByte);
        dataHeld = type;
    }
    void ReleaseData()
    {
        if (Excluding() || dataHeld == F_UNLCK)
            return;
        Unlock(fd.get(), kDataLockByte, dataHeld == F_WRLCK ? 2 : 1);  // a writer's: and pending
        dataHeld = F_UNLCK;
    }
    // At a statement's end: the data lock, then the writer lock, in one step where both go.
    void ReleaseDataAndWriter()
    {
        if (!Excluding() && dataHeld == F_WRLCK && writerHeld && writerHolds == 0) {
            Unlock(fd.get(), kWriterLockByte, 3);
            dataHeld = F_UNLCK;
            writerHeld = false;
            return;
        }
        ReleaseData();
        ReleaseWriter();
    }

    // `head`: the file's first bytes, when the caller knows them (it has just written them).
    FileSignature ReadSignature(const std::string* head = nullptr) const
    {
        FileSignature sig;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            FailErrno(path, "cannot examine the table");
        sig.device = st.st_dev;
        sig.inode = st.st_ino;
        sig.size = st.st_size;
        sig.modified = st.st_mtim;
        sig.changed = st.st_ctim;
        const std::string read = head ? std::string() : ReadAt(fd.get(), sig.head.size(), 0, path);
        const std::string& bytes = head ? *head : read;
        std::memcpy(sig.head.data(), bytes.data(), std::min(bytes.size(), sig.head.size()));
        return sig;
    }

    // The path may name another file now: the table was rebuilt or replaced.
    bool PathMovedOn() const
    {
        struct stat byPath {};
        if (::lstat(path.c_str(), &byPath) != 0)
            FailErrno(path, "the table is gone");
        return byPath.st_dev != fdDevice || byPath.st_ino != fdInode;
    }

    std::shared_ptr<TableState> Load() const;
    void RollBack(int rwFd);
    void Recover();
    void RemoveRebuildLeftovers();
};

std::shared_ptr<TableState> ParadoxTable::Impl::Load() const
{
    auto state = std::make_shared<TableState>();
    state->signature = ReadSignature();
    const size_t fileSize = static_cast<size_t>(state->signature.size);
    // The header is at most 64 KB (its size is a 16-bit number). The blocks are read apart,
    // straight into the buffer their records stay in: a large table is read without a
    // zero-filled temporary and copied no more than once.
    std::string head = ReadAt(fd.get(), std::min<size_t>(fileSize, 0x10000), 0, path);
    HeaderInfo info = ParseHeader(head, Name());
    head.resize(info.headerSize);
    state->header = std::move(head);
    const size_t blockBytes = info.BlockBytes();
    const size_t recordSize = info.recordSize;
    const size_t capacity = info.BlockCapacity();
    const size_t wanted =
        std::min<size_t>((fileSize - info.headerSize) / blockBytes, kMaxFileBlocks) * blockBytes;
    RecordBuffer blocks;
    blocks.Allocate(wanted);
    // A program that ignores our locks may have cut the file meanwhile: only what was read counts.
    const size_t got = ReadInto(fd.get(), blocks.Data(), wanted, info.headerSize, path);
    const size_t available = got / blockBytes;

    // Walk the chain with a step limit and a visited set: a damaged chain ends the walk, and
    // what was read so far stays readable.
    TFailureFinding damage;
    auto note = [&damage](TFinding what, int64_t number = 0, int64_t other = 0) {
        if (damage.What == TFinding::None)
            damage = {what, number, other};
    };
    // What lies past the blocks a table can have is never read, nor written back by a change.
    if (fileSize > kMostTableBytes)
        note(TFinding::LongerThanATable);
    std::vector<bool> visited(available + 1, false);
    std::vector<uint16_t> chain;
    uint16_t block = info.firstBlock;
    uint16_t previous = 0;
    size_t total = 0;
    while (block != 0) {
        if (block > available) {
            note(TFinding::ChainPastTheEnd, block);
            break;
        }
        if (visited[block]) {
            note(TFinding::ChainLoops, block);
            break;
        }
        visited[block] = true;
        const auto* b = reinterpret_cast<const uint8_t*>(blocks.Data()) + (block - 1) * blockBytes;
        uint16_t next = GetU16(b);
        if (GetU16(b + 2) != previous)
            note(TFinding::WrongBackLink, block);
        int offset = static_cast<int16_t>(GetU16(b + 4));
        size_t count = 0;
        if (offset >= 0 && static_cast<size_t>(offset) % recordSize == 0 &&
            static_cast<size_t>(offset) / recordSize < capacity) {
            count = static_cast<size_t>(offset) / recordSize + 1;
        } else if (offset != -static_cast<int>(recordSize)) {
            note(TFinding::ImpossibleRecordCount, block);
        }
        state->blockCounts.push_back(static_cast<uint32_t>(count));
        total += count;
        chain.push_back(block);
        previous = block;
        block = next;
    }

    // Records move together towards the buffer's start. In a chain that runs forward through
    // the file (ours always does) each block's records land at or before where they are, so
    // they move in place; any other chain is copied into a buffer of its own.
    const bool forward = std::is_sorted(chain.begin(), chain.end());
    auto recordsOf = [&](size_t i) {
        return std::string_view(blocks.Data() + (chain[i] - 1) * blockBytes + kBlockHeader,
                                state->blockCounts[i] * recordSize);
    };
    if (forward && total * recordSize * 2 >= blocks.Size()) {
        size_t at = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            std::string_view records = recordsOf(i);
            std::memmove(blocks.Data() + at, records.data(), records.size());
            at += records.size();
        }
        blocks.Shrink(at);
        state->records = std::move(blocks);
    } else {
        // Also when most of the file is free blocks: the snapshot keeps no more than its records.
        state->records.Allocate(total * recordSize);
        size_t at = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            std::string_view records = recordsOf(i);
            std::memcpy(state->records.Data() + at, records.data(), records.size());
            at += records.size();
        }
    }
    state->count = total;
    if (state->count != static_cast<size_t>(info.recordCount))
        note(TFinding::RecordCountWrong, info.recordCount, static_cast<int64_t>(state->count));
    if (chain.size() != info.usedBlocks)
        note(TFinding::UsedBlockCountWrong);
    if ((chain.empty() ? 0 : chain.back()) != info.lastBlock)
        note(TFinding::LastBlockWrong);
    if (info.fileBlocks > available)
        note(TFinding::ShorterThanItsBlocks);

    bool inOrder = true;
    for (size_t i = 0; i < chain.size(); ++i)
        inOrder = inOrder && chain[i] == i + 1;
    state->canonical = damage.What == TFinding::None && inOrder &&
                       chain.size() == info.fileBlocks && info.firstFreeBlock == 0 &&
                       got == wanted && fileSize == info.headerSize + chain.size() * blockBytes;
    state->damage = DescribeFinding(damage);
    state->finding = damage;
    if (info.hasMemo)
        state->memo = ReadMemoFile(path);
    state->info = std::move(info);
    return state;
}

// Puts back what the journal saved; the caller holds both locks exclusively. A journal that
// does not fit the file (another file took the table's name since) is set aside, never
// applied. A save's journal is put back while the save's super-journal is there (the save did
// not finish); without it the save happened, and the journal is dropped. Whatever is set aside
// is told, as is a save taken back.
void ParadoxTable::Impl::RollBack(int rwFd)
{
    std::string data;
    {
        const UniqueFd jfd = OpenFolderFile(journal, O_RDONLY, "cannot open the journal");
        if (!jfd)
            return;
        // A file of any size may have the name: none longer than a journal can be is taken for
        // one, and only one that begins as a journal of ours is read whole.
        const uint64_t length =
            FolderFileLength(jfd.get(), journal, kMostJournalBytes, TFinding::LongerThanAJournal);
        data = ReadFolderFileHead(jfd.get(), journal, kJournalMagicBytes);
        if (BeginsAsJournal(data))
            data = ReadFolderFileHead(jfd.get(), journal, static_cast<size_t>(length));
    }
    try {
        std::vector<Journal> journals;
        std::optional<TakeBack> setAside;
        fs::path superJournal;  // the save's in the table's folder, when there is one of ours
        bool ofSave = false;
        SaveJournalContent save;
        const SaveJournalKind kind = DecodeSaveJournal(data, save);
        if (kind == SaveJournalKind::Read) {
            switch (StateOfSave(journal, save.superJournal, save.save, superJournal)) {
                case SaveState::Live:
                    ofSave = true;
                    journals = std::move(save.journals);
                    // Its first part is on disk before the journal has its name.
                    if (journals.empty())
                        setAside = TakeBack::JournalDamaged;
                    break;
                case SaveState::Happened:
                    break;
                case SaveState::Damaged:
                    setAside = TakeBack::JournalDamaged;
                    break;
                case SaveState::Foreign:
                    setAside = TakeBack::ForeignFile;
                    break;
                case SaveState::Unknown:
                    setAside = TakeBack::OutcomeUnknown;
                    break;
            }
        } else if (kind == SaveJournalKind::EarlierFormat) {
            // Its parts kept no bytes they wrote, so nothing tells this table from another
            // that shows the same first bytes: it is set aside rather than put back blindly.
            setAside = TakeBack::EarlierVersion;
        } else {
            Journal saved;
            const JournalKind statement = kind == SaveJournalKind::NotOne
                                              ? DecodeJournal(data, saved)
                                              : JournalKind::Incomplete;
            if (statement == JournalKind::Unbound) {
                setAside = TakeBack::EarlierVersion;
            } else if (statement == JournalKind::Bound) {
                journals.push_back(std::move(saved));
            } else {
                // Cut off while written, before the table was touched, unless a save lists it.
                superJournal = SuperJournalListing(journal);
                if (!superJournal.empty())
                    setAside = TakeBack::JournalDamaged;
            }
        }
        if (!setAside && !journals.empty()) {
            struct stat st {};
            if (::fstat(rwFd, &st) != 0)
                FailErrno(path, "cannot examine the table");
            const auto length = static_cast<uint64_t>(st.st_size);
            if (!JournalFitsFile(journals, length, ReadAt(rwFd, kJournalHeadBytes, 0, path)) ||
                (ofSave && !SavedBytesFitFile(journals, rwFd, length)))
                setAside = save.damaged ? TakeBack::JournalDamaged : TakeBack::NotItsFile;
        }
        if (setAside) {
            Files().Rename(journal, UnmatchedJournalPath(path));
            Files().SyncFolder(journal.parent_path());
            ReportSaveTakenBack(path, *setAside);
        } else {
            RollBackJournals(rwFd, journals, Files());
            Files().Remove(journal);
            if (ofSave)
                ReportSaveTakenBack(path, TakeBack::Done);
        }
        if (!superJournal.empty())
            RemoveSuperJournalIfDone(superJournal, Files());
    } catch (const EInOutError& e) {
        throw EParadoxError(Name() + ": cannot roll back an unfinished change: " + e.message(),
                            e.Cause(), Name());
    }
}

// A journal left by a process that died while writing: roll it back under both locks.
void ParadoxTable::Impl::Recover()
{
    // A reader rolls back through a descriptor of its own, opened for writing.
    UniqueFd ownFd;
    if (!OpenForWriting()) {
        const char* why =
            "an unfinished change needs rolling back, but the table cannot be written";
        ownFd = OpenFolderFile(path, O_RDWR, why);
        if (!ownFd)
            FailErrno(path, why);
    }
    const int rwFd = ownFd ? ownFd.get() : fd.get();
    const bool hadWriter = writerHeld || Excluding();
    // The locks taken here are given back on every way out, exceptions included.
    struct Unlocker {
        int fd;
        bool data;
        bool writer;
        ~Unlocker()
        {
            if (data)
                Unlock(fd, kDataLockByte);
            if (writer)
                Unlock(fd, kWriterLockByte);
        }
    } unlocker{rwFd, !Excluding(), !hadWriter};
    if (!hadWriter)
        Lock(rwFd, F_WRLCK, kWriterLockByte, options.lockTimeoutMs, path);
    if (!Excluding())
        Lock(rwFd, F_WRLCK, kDataLockByte, options.lockTimeoutMs, path);
    if (NameTaken(journal))
        RollBack(rwFd);
}

namespace {

// Deletes a leftover file (and its journal) unless someone holds a lock on it: a statement
// of another process that still uses it. Under the name of another kind (a link, a FIFO ...)
// is no table anybody uses: the name goes, never what a link leads to.
void DeleteUnlessInUse(const fs::path& leftover, FileLayer& files)
{
    try {
        if (WhatNameHolds(leftover) == NameHolds::RegularFile) {
            const UniqueFd fd = OpenFolderFile(leftover, O_RDWR, "cannot remove a rebuild's copy");
            if (!fd || !TryLock(fd.get(), F_WRLCK, kWriterLockByte, leftover) ||
                !TryLock(fd.get(), F_WRLCK, kDataLockByte, leftover))
                return;
            files.Remove(JournalPath(leftover));
        }
        RemoveLeftover(leftover, files);
    } catch (const Exception&) {
        // left for the next open
    }
}

}  // namespace

// While a rebuild runs it holds the table's writer lock; holding it here (or already holding
// it) shows that the copy and step-aside names hold nothing a rebuild still needs.
// So does a save's journal of the table cut off before it got its name: a save writes it
// under the table's writer lock.
void ParadoxTable::Impl::RemoveRebuildLeftovers()
{
    const fs::path leftovers[] = {RebuildCopyPath(path), RebuildAsidePath(path)};
    const fs::path draft = JournalDraftPath(journal);
    if (!NameTaken(leftovers[0]) && !NameTaken(leftovers[1]) && !NameTaken(draft))
        return;
    const bool held = Excluding() || writerHeld;
    try {
        if (!held && !TryLock(fd.get(), F_WRLCK, kWriterLockByte, path))
            return;
        for (const fs::path& leftover : leftovers)
            DeleteUnlessInUse(leftover, Files());
        RemoveLeftover(draft, Files());
    } catch (const Exception&) {
        // left for the next open
    }
    if (!held)
        Unlock(fd.get(), kWriterLockByte);
}

ParadoxTable::ParadoxTable(fs::path path, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), impl_(std::move(impl))
{}

ParadoxTable::~ParadoxTable() = default;

int SaveTableAccess::Fd(ParadoxTable& table)
{
    return table.impl_->fd.get();
}

dev_t SaveTableAccess::Device(const ParadoxTable& table)
{
    return table.impl_->fdDevice;
}

ino_t SaveTableAccess::Inode(const ParadoxTable& table)
{
    return table.impl_->fdInode;
}

void SaveTableAccess::ReadAgain(ParadoxTable& table)
{
    table.impl_->signatureValid = false;
}

std::unique_ptr<ParadoxTable> ParadoxTable::Open(const fs::path& file, const OpenOptions& options)
{
    auto impl = std::make_unique<Impl>();
    impl->path = file;
    impl->journal = JournalPath(file);
    impl->options = options;
    impl->files = options.files;
    impl->exclusive = options.mode == OpenMode::Exclusive;
    impl->OpenFile();
    std::unique_ptr<ParadoxTable> table(new ParadoxTable(file, std::move(impl)));
    table->RefreshIfChanged();
    if (table->impl_->OpenForWriting())
        table->impl_->RemoveRebuildLeftovers();
    return table;
}

void ParadoxTable::HoldWriter()
{
    Impl& impl = *impl_;
    if (!impl.OpenForWriting())
        throw EParadoxError(impl.Name() + ": the table is open for reading only",
                            TFailureCause::NoAccess, impl.Name());
    impl.AcquireWriter();
    ++impl.writerHolds;
}

void ParadoxTable::LetGoWriter()
{
    Impl& impl = *impl_;
    if (impl.writerHolds == 0)
        return;
    --impl.writerHolds;
    if (!impl.statementOpen)
        impl.ReleaseWriter();
}

void ParadoxTable::HoldExclusive()
{
    Impl& impl = *impl_;
    if (!impl.OpenForWriting())
        throw EParadoxError(impl.Name() + ": the table is open for reading only",
                            TFailureCause::NoAccess, impl.Name());
    if (!impl.Excluding()) {
        const bool hadWriter = impl.writerHeld;
        impl.AcquireWriter();
        try {
            impl.AcquireData(F_WRLCK);
        } catch (...) {
            if (!hadWriter)
                impl.ReleaseWriter();
            throw;
        }
    }
    ++impl.exclusiveHolds;
}

void ParadoxTable::LetGoExclusive()
{
    Impl& impl = *impl_;
    if (impl.exclusiveHolds == 0 || --impl.exclusiveHolds > 0 || impl.exclusive)
        return;
    impl.ReleaseData();
    // An open statement keeps the writer lock to its end.
    if (!impl.statementOpen)
        impl.ReleaseWriter();
}

bool ParadoxTable::RefreshIfChanged()
{
    Impl& impl = *impl_;
    // The lock is released on every way out, exceptions included.
    struct DataLock {
        Impl& impl;
        explicit DataLock(Impl& i) : impl(i) { impl.AcquireData(F_RDLCK); }
        ~DataLock() { impl.ReleaseData(); }
    };
    for (int attempt = 0;; ++attempt) {
        // Asked again after each reopening: the file may have been exchanged once more while
        // the reopening waited for its lock, and a writer must end up holding the lock of the
        // file the path names, or its statement would go to a file that is then deleted.
        while (impl.PathMovedOn()) {
            impl.OpenFile();
            impl.signatureValid = false;
        }
        std::shared_ptr<TableState> state;
        {
            // The data lock keeps a reader from seeing a write half done; the holder of the
            // writer lock needs none: every change of the file (a statement, a roll-back, a
            // rebuild, a repair) is made under the writer lock.
            std::optional<DataLock> lock;
            if (!impl.writerHeld)
                lock.emplace(impl);
            if (CurrentSaveKeepsJournal(impl.fdDevice, impl.fdInode) || !NameTaken(impl.journal)) {
                FileSignature sig = impl.ReadSignature();
                if (impl.signatureValid && sig == impl.signature)
                    return false;
                state = impl.Load();
            }
        }
        if (!state) {
            if (attempt >= 3)
                throw EParadoxError(impl.Name() + ": an unfinished change keeps coming back");
            impl.Recover();
            continue;
        }
        impl.signature = state->signature;
        impl.signatureValid = true;
        // Unchanged fields keep the old list, so references to it stay good.
        if (!fields_ || *fields_ != state->info.fields)
            fields_ = std::make_shared<const std::vector<FieldDef>>(state->info.fields);
        snapshot_ = std::make_shared<const TableSnapshot>(std::move(state), fields_);
        return true;
    }
}

std::optional<size_t> ParadoxTable::FindField(std::string_view name) const
{
    for (size_t i = 0; i < fields_->size(); ++i)
        if (SameText((*fields_)[i].name, name))
            return i;
    return std::nullopt;
}

bool ParadoxTable::IsKeyed() const
{
    return snapshot_->state_->info.fileType == kFileTypeKeyed;
}

bool ParadoxTable::IsWritable() const
{
    const TableState& s = *snapshot_->state_;
    return impl_->OpenForWriting() && s.info.fileType == kFileTypeUnkeyed && !s.info.hasMemo &&
           s.damage.empty();
}

void ParadoxTable::CheckWritable() const
{
    const TableState& state = *snapshot_->state_;
    const std::string name = impl_->Name();
    if (!impl_->OpenForWriting())
        throw EParadoxError(name + ": the table is open for reading only", TFailureCause::NoAccess,
                            name);
    const TFailureFinding kind{state.info.fileType != kFileTypeUnkeyed ? TFinding::Keyed
                               : state.info.hasMemo                    ? TFinding::MemoFields
                                                                       : TFinding::None};
    if (kind.What != TFinding::None)
        throw EParadoxError(name + ": " + DescribeFinding(kind), TFailureCause::Refused, name,
                            kind);
    if (!state.damage.empty())
        throw EParadoxError(name + ": the table is damaged (" + state.damage + "); repair it first",
                            TFailureCause::Damaged, name, state.finding);
}

const std::string& ParadoxTable::Damage() const
{
    return snapshot_->Damage();
}

const TFailureFinding& ParadoxTable::DamageFinding() const
{
    return snapshot_->DamageFinding();
}

CreateOptions ParadoxTable::TableOptions() const
{
    const HeaderInfo& info = snapshot_->state_->info;
    CreateOptions options;
    options.version = std::max<uint8_t>(info.version, 5);
    options.blockSizeKb = info.blockSizeKb;
    options.rowsToHold = 0;
    options.sortOrder = info.sortOrder;
    options.codePage = info.codePage != 0 ? info.codePage : 1251;  // 3.x files name none
    options.sortOrderName = info.sortOrderName;
    return options;
}

void ParadoxTable::Create(const fs::path& file, const std::vector<FieldDef>& fields,
                          const CreateOptions& options, FileLayer* files)
{
    FileLayer& layer = files ? *files : DefaultFiles();
    const std::string header = BuildHeader(fields, options, NameOf(file));
    if (NameTaken(file))
        throw EParadoxError(NameOf(file) + ": the table already exists");
    // Made under a temporary name and moved into place without replacing anything, so
    // nobody ever sees half a header and an existing table is never overwritten.
    fs::path temporary = file;
    temporary += ".creating";
    try {
        layer.Remove(temporary);
    } catch (const EInOutError& e) {
        throw EParadoxError(NameOf(file) + ": " + e.message(), e.Cause(), NameOf(file));
    }
    {
        UniqueFd fd;
        try {
            fd = OpenFolderFile(temporary, O_RDWR | O_CREAT, "cannot create the table", 0666);
        } catch (const EParadoxError& e) {
            // The draft is the engine's own: what the user hears of is the table (its folder
            // not writable, say), unless another kind of file took the draft's name.
            throw EParadoxError(NameOf(file) + ": " + e.message(), e.Cause(),
                                e.Cause() == TFailureCause::NotAFile ? e.Subject() : NameOf(file));
        }
        if (!fd)
            FailErrno(file, "cannot create the table");
        try {
            layer.Write(fd.get(), header.data(), header.size(), 0);
            layer.Sync(fd.get());
        } catch (const EInOutError& e) {
            fd.close();
            ::unlink(temporary.c_str());
            throw EParadoxError(NameOf(file) + ": " + e.message(), e.Cause(), NameOf(file));
        }
    }
    try {
        RenameFileNoReplace(temporary, file, &layer);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    try {
        layer.SyncFolder(file.parent_path());
    } catch (const EInOutError& e) {
        throw EParadoxError(NameOf(file) + ": " + e.message(), e.Cause(), NameOf(file));
    }
}

// WriteStatement -------------------------------------------------------------------------

// What a statement changes. The lists by record id are made on the first update or deletion:
// a statement that only appends costs nothing per record the table already has.
struct StatementChanges {
    size_t baseCount = 0;              // records of the base
    std::vector<std::string> updated;  // per base record: new bytes, or empty
    std::vector<bool> deleted;         // base records, then appended ones; ids past its end stay
    std::vector<std::string> appended;
    size_t updatedCount = 0;
    size_t deletedCount = 0;
    uint32_t autoInc = 0;

    size_t Count() const { return baseCount + appended.size(); }
    bool IsDeleted(size_t id) const
    {
        return id >= Count() || (id < deleted.size() && deleted[id]);
    }
    // The new bytes of a base record the statement updated, else nullptr.
    const std::string* Updated(size_t id) const
    {
        return id < updated.size() && !updated[id].empty() ? &updated[id] : nullptr;
    }
    std::string& UpdateSlot(size_t id)
    {
        if (updated.empty())
            updated.resize(baseCount);
        return updated[id];
    }
    void Delete(size_t id)
    {
        if (deleted.size() < Count())
            deleted.resize(Count(), false);
        deleted[id] = true;
        ++deletedCount;
    }
};

WriteStatement::WriteStatement(ParadoxTable& table) : table_(table)
{
    ParadoxTable::Impl& impl = *table.impl_;
    if (!impl.OpenForWriting())
        throw EParadoxError(impl.Name() + ": the table is open for reading only",
                            TFailureCause::NoAccess, impl.Name());
    if (impl.statementOpen)
        throw EParadoxError(impl.Name() + ": another change of the table is still open");
    impl.AcquireWriter();
    try {
        table.RefreshIfChanged();
        table.CheckWritable();
    } catch (...) {
        impl.ReleaseWriter();
        throw;
    }
    impl.statementOpen = true;
    base_ = table.snapshot_;
    changes_ = std::make_unique<StatementChanges>();
    changes_->baseCount = base_->RecordCount();
    changes_->autoInc = base_->state_->info.autoIncValue;
}

WriteStatement::~WriteStatement()
{
    if (done_)
        return;
    table_.impl_->statementOpen = false;
    table_.impl_->ReleaseWriter();
}

namespace {

void CheckLive(bool done, const std::string& name)
{
    if (done)
        throw EParadoxError(name + ": the statement is already finished");
}

}  // namespace

const TableSnapshot& WriteStatement::Base() const
{
    CheckLive(done_, table_.impl_->Name());
    return *base_;
}

bool WriteStatement::IsDeleted(size_t id) const
{
    CheckLive(done_, table_.impl_->Name());
    return changes_->IsDeleted(id);
}

Record WriteStatement::Read(size_t id) const
{
    CheckLive(done_, table_.impl_->Name());
    const TableState& state = *base_->state_;
    if (IsDeleted(id))
        throw EParadoxError(table_.impl_->Name() + ": record " + std::to_string(id) +
                            " does not exist");
    const std::string* bytes = nullptr;
    size_t baseCount = state.count;
    if (id >= baseCount)
        bytes = &changes_->appended[id - baseCount];
    else
        bytes = changes_->Updated(id);
    const auto* data =
        bytes ? reinterpret_cast<const uint8_t*>(bytes->data())
              : reinterpret_cast<const uint8_t*>(state.records.Data()) + id * state.info.recordSize;
    Record values;
    for (size_t f = 0; f < state.info.fields.size(); ++f)
        values.push_back(DecodeField(state.info, f, data, state.memo));
    return values;
}

namespace {

// Encodes a whole record; AutoInc fields left blank get the next number (or keep `old`'s).
std::string EncodeRecord(const HeaderInfo& info, const Record& values, uint32_t& autoInc,
                         const std::string& name, const std::string* old)
{
    if (values.size() > info.fields.size())
        throw EParadoxError(name + ": more values than fields (" + std::to_string(values.size()) +
                            ")");
    std::string record(info.recordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(record.data());
    for (size_t f = 0; f < info.fields.size(); ++f) {
        const Value blank;
        const Value& value = f < values.size() ? values[f] : blank;
        try {
            if (info.fields[f].type == FieldType::AutoInc && value.isNull()) {
                if (old) {
                    std::memcpy(p + info.fieldOffsets[f], old->data() + info.fieldOffsets[f], 4);
                    continue;
                }
                if (autoInc >= 2147483647u)
                    throw EParadoxError("no more AutoInc numbers");
                EncodeField(info, f, Value::Integer(++autoInc), p);
                continue;
            }
            EncodeField(info, f, value, p);
            if (info.fields[f].type == FieldType::AutoInc &&
                value.asInteger() > static_cast<int64_t>(autoInc))
                autoInc = static_cast<uint32_t>(value.asInteger());
        } catch (const EParadoxError& e) {
            throw EParadoxError(name + ": " + e.message());
        }
    }
    return record;
}

}  // namespace

size_t WriteStatement::Append(const Record& values)
{
    CheckLive(done_, table_.impl_->Name());
    changes_->appended.push_back(EncodeRecord(base_->state_->info, values, changes_->autoInc,
                                              table_.impl_->Name(), nullptr));
    return changes_->Count() - 1;
}

// The bytes of a record the statement may change: its earlier change, else a copy of the
// base's bytes (counted as updated).
std::string& WriteStatement::ChangedBytes(size_t id)
{
    const TableState& state = *base_->state_;
    if (IsDeleted(id))
        throw EParadoxError(table_.impl_->Name() + ": record " + std::to_string(id) +
                            " does not exist");
    if (id >= state.count)
        return changes_->appended[id - state.count];
    std::string& target = changes_->UpdateSlot(id);
    if (target.empty()) {
        target = std::string(state.records.View().substr(id * state.info.recordSize, state.info.recordSize));
        ++changes_->updatedCount;
    }
    return target;
}

void WriteStatement::Update(size_t id, const Record& values)
{
    CheckLive(done_, table_.impl_->Name());
    std::string& target = ChangedBytes(id);
    target = EncodeRecord(base_->state_->info, values, changes_->autoInc, table_.impl_->Name(), &target);
}

void WriteStatement::UpdateFields(size_t id, const std::vector<std::pair<size_t, Value>>& values)
{
    CheckLive(done_, table_.impl_->Name());
    const HeaderInfo& info = base_->state_->info;
    for (const auto& [field, value] : values)
        if (field >= info.fields.size())
            throw EParadoxError(table_.impl_->Name() + ": no field " + std::to_string(field));
    std::string& target = ChangedBytes(id);
    // Encoded on a copy: a refused value leaves the record as it was.
    std::string record = target;
    auto* p = reinterpret_cast<uint8_t*>(record.data());
    for (const auto& [field, value] : values) {
        const bool autoInc = info.fields[field].type == FieldType::AutoInc;
        if (autoInc && value.isNull())
            continue;  // keeps its number, as in Update
        try {
            EncodeField(info, field, value, p);
        } catch (const EParadoxError& e) {
            throw EParadoxError(table_.impl_->Name() + ": " + e.message());
        }
        if (autoInc && value.asInteger() > static_cast<int64_t>(changes_->autoInc))
            changes_->autoInc = static_cast<uint32_t>(value.asInteger());
    }
    target = std::move(record);
}

void WriteStatement::Delete(size_t id)
{
    CheckLive(done_, table_.impl_->Name());
    if (IsDeleted(id))
        throw EParadoxError(table_.impl_->Name() + ": record " + std::to_string(id) +
                            " does not exist");
    changes_->Delete(id);
}

namespace {

// Where a statement's records go. Blocks before `keep` stay where they are (rewritten in
// place when a record in them changed); from `keep` on the records are packed anew, block
// after block, from `tail`.
struct BlockPlan {
    std::vector<size_t> blockStart;  // the base's first record id per block, and the count
    size_t keep = 0;
    std::string tail;
    size_t tailCount = 0;
    size_t newBlocks = 0;
    size_t newCount = 0;
};

// A record's bytes after the statement: its update, or the base's bytes.
std::string_view RecordBytes(const TableState& base, const StatementChanges& ch, size_t id)
{
    if (const std::string* updated = ch.Updated(id))
        return *updated;
    const size_t recordSize = base.info.recordSize;
    return base.records.View().substr(id * recordSize, recordSize);
}

bool ChangesAnything(const TableState& base, const StatementChanges& ch)
{
    return ch.updatedCount > 0 || ch.autoInc != base.info.autoIncValue || !ch.appended.empty() ||
           ch.deletedCount > 0;
}

BlockPlan PlanBlocks(const TableState& base, const StatementChanges& ch, const std::string& name)
{
    const size_t baseCount = base.count;
    const size_t oldBlocks = base.blockCounts.size();
    size_t firstDeleted = baseCount, deletedCount = 0, liveAppended = ch.appended.size();
    if (ch.deletedCount > 0) {  // the list then reaches past the base records
        const auto baseEnd = ch.deleted.begin() + static_cast<std::ptrdiff_t>(baseCount);
        firstDeleted =
            static_cast<size_t>(std::find(ch.deleted.begin(), baseEnd, true) - ch.deleted.begin());
        deletedCount = static_cast<size_t>(std::count(ch.deleted.begin(), baseEnd, true));
        liveAppended -= static_cast<size_t>(std::count(baseEnd, ch.deleted.end(), true));
    }

    BlockPlan plan;
    plan.blockStart.assign(oldBlocks + 1, 0);
    for (size_t j = 0; j < oldBlocks; ++j)
        plan.blockStart[j + 1] = plan.blockStart[j] + base.blockCounts[j];
    plan.keep = oldBlocks;
    if (!base.canonical)
        plan.keep = 0;
    else if (firstDeleted < baseCount)
        plan.keep = static_cast<size_t>(std::upper_bound(plan.blockStart.begin(), plan.blockStart.end(),
                                                         firstDeleted) -
                                        plan.blockStart.begin()) -
                    1;
    else if (liveAppended > 0)
        plan.keep = oldBlocks == 0 ? 0 : oldBlocks - 1;

    const size_t recordSize = base.info.recordSize;
    plan.tail.reserve((baseCount - plan.blockStart[plan.keep] + liveAppended) * recordSize);
    for (size_t id = plan.blockStart[plan.keep]; id < baseCount; ++id)
        if (!ch.IsDeleted(id))
            plan.tail += RecordBytes(base, ch, id);
    for (size_t i = 0; i < ch.appended.size(); ++i)
        if (!ch.IsDeleted(baseCount + i))
            plan.tail += ch.appended[i];
    plan.tailCount = plan.tail.size() / recordSize;
    const size_t capacity = base.info.BlockCapacity();
    plan.newBlocks = plan.keep + (plan.tailCount + capacity - 1) / capacity;
    if (plan.newBlocks > static_cast<size_t>(kMaxFileBlocks)) {
        const TFailureFinding full{TFinding::TableFull};
        throw EParadoxError(name + ": " + DescribeFinding(full), TFailureCause::Refused, name,
                            full);
    }
    plan.newCount = baseCount - deletedCount + liveAppended;
    return plan;
}

uint64_t BlockOffset(const HeaderInfo& info, size_t index) { return info.headerSize + index * info.BlockBytes(); }

// Writes block `index` (0-based) holding `records`, linked into a chain of `blocks`, into
// `into` (one block's bytes).
void FillBlock(char* into, const HeaderInfo& info, size_t index, size_t blocks, std::string_view records)
{
    auto* b = reinterpret_cast<uint8_t*>(into);
    PutU16(b, index + 1 < blocks ? static_cast<uint32_t>(index + 2) : 0);
    PutU16(b + 2, static_cast<uint32_t>(index));
    const int offset = (static_cast<int>(records.size() / info.recordSize) - 1) * static_cast<int>(info.recordSize);
    PutU16(b + 4, static_cast<uint32_t>(static_cast<uint16_t>(offset)));
    std::memcpy(b + kBlockHeader, records.data(), records.size());
    std::memset(b + kBlockHeader + records.size(), 0, info.BlockBytes() - kBlockHeader - records.size());
}

// The blocks to write: runs of kept blocks holding an updated record (and the last kept block
// when its successor changes), then every packed block in one run. Their bytes are made when
// the writer asks for them, a few blocks at a time, from the base and the statement's changes
// (both outlive the write).
std::vector<WriteExtent> BlockWrites(const TableState& base, const StatementChanges& ch, const BlockPlan& plan)
{
    const HeaderInfo& info = base.info;
    const size_t blockBytes = info.BlockBytes();
    const size_t oldBlocks = base.blockCounts.size();
    std::vector<WriteExtent> writes;
    for (size_t j = 0; j < plan.keep; ++j) {
        bool dirty = j + 1 == plan.keep && plan.newBlocks != oldBlocks;
        for (size_t id = plan.blockStart[j];
             !dirty && ch.updatedCount > 0 && id < plan.blockStart[j + 1]; ++id)
            dirty = ch.Updated(id) != nullptr;
        if (!dirty)
            continue;
        if (!writes.empty() && writes.back().offset + writes.back().length == BlockOffset(info, j)) {
            writes.back().length += blockBytes;
            continue;
        }
        const size_t first = j;
        writes.push_back({BlockOffset(info, j), blockBytes, blockBytes,
                          [&base, &ch, &plan, first, blockBytes](uint64_t from, size_t size, char* into) {
                              std::string records;
                              for (size_t done = 0; done < size; done += blockBytes) {
                                  const size_t j = first + static_cast<size_t>(from + done) / blockBytes;
                                  records.clear();
                                  for (size_t id = plan.blockStart[j]; id < plan.blockStart[j + 1]; ++id)
                                      records += RecordBytes(base, ch, id);
                                  FillBlock(into + done, base.info, j, plan.newBlocks, records);
                              }
                          }});
    }
    if (plan.newBlocks > plan.keep) {
        const size_t runBytes = info.BlockCapacity() * info.recordSize;
        writes.push_back({BlockOffset(info, plan.keep), (plan.newBlocks - plan.keep) * blockBytes, blockBytes,
                          [&info, &plan, runBytes, blockBytes](uint64_t from, size_t size, char* into) {
                              for (size_t done = 0; done < size; done += blockBytes) {
                                  const size_t k = static_cast<size_t>(from + done) / blockBytes;
                                  const size_t first = k * runBytes;
                                  FillBlock(into + done, info, plan.keep + k, plan.newBlocks,
                                            std::string_view(plan.tail).substr(first, std::min(runBytes, plan.tail.size() - first)));
                              }
                          }});
    }
    return writes;
}

// The new fixed header: exact counts, bumped change counters.
std::string CommittedHeader(const TableState& base, const StatementChanges& ch, const BlockPlan& plan)
{
    std::string header = base.header.substr(0, base.info.FixedHeaderBytes());
    auto* h = reinterpret_cast<uint8_t*>(header.data());
    const auto blocks = static_cast<uint32_t>(plan.newBlocks);
    PutU32(h + kRecordCount, static_cast<uint32_t>(plan.newCount));
    PutU16(h + kUsedBlocks, blocks);
    PutU16(h + kFileBlocks, blocks);
    PutU16(h + kFirstBlock, blocks > 0 ? 1 : 0);
    PutU16(h + kLastBlock, blocks);
    PutU16(h + kMaxBlocks, blocks);
    PutU16(h + kFirstFreeBlock, 0);
    PutU32(h + kAutoInc, ch.autoInc);
    PutU32(h + kStatementCounter, GetU32(h + kStatementCounter) + 1);
    h[kChangeCount] = static_cast<uint8_t>(h[kChangeCount] == 0xFF ? 1 : h[kChangeCount] + 1);
    if (base.info.version >= 5)
        PutU32(h + kUpdateTime, static_cast<uint32_t>(std::time(nullptr)));
    return header;
}

// The committed table in memory, built in place when no one else holds the base.
std::shared_ptr<TableState> CommittedState(std::shared_ptr<const TableState> base, const StatementChanges& ch,
                                           const BlockPlan& plan, const std::string& header)
{
    const size_t recordSize = base->info.recordSize;
    const size_t capacity = base->info.BlockCapacity();
    const size_t keptRecords = plan.blockStart[plan.keep];
    std::vector<uint32_t> counts(base->blockCounts.begin(),
                                 base->blockCounts.begin() + static_cast<std::ptrdiff_t>(plan.keep));
    for (size_t j = plan.keep; j < plan.newBlocks; ++j)
        counts.push_back(static_cast<uint32_t>(std::min(capacity, plan.tailCount - (j - plan.keep) * capacity)));
    std::shared_ptr<TableState> state = base.use_count() == 1 ? std::const_pointer_cast<TableState>(base)
                                                              : std::make_shared<TableState>(*base);
    base.reset();
    state->records.Shrink(keptRecords * recordSize);
    for (size_t id = 0; id < std::min(keptRecords, ch.updated.size()); ++id)
        if (const std::string* updated = ch.Updated(id))
            std::memcpy(state->records.Data() + id * recordSize, updated->data(), recordSize);
    state->records.Append(plan.tail);
    state->count = plan.newCount;
    state->blockCounts = std::move(counts);
    state->header.replace(0, header.size(), header);
    state->info.recordCount = static_cast<int32_t>(plan.newCount);
    state->info.usedBlocks = state->info.fileBlocks = state->info.lastBlock = static_cast<uint16_t>(plan.newBlocks);
    state->info.firstBlock = plan.newBlocks > 0 ? 1 : 0;
    state->info.firstFreeBlock = 0;
    state->info.autoIncValue = ch.autoInc;
    state->canonical = true;
    return state;
}

}  // namespace

void WriteStatement::Commit()
{
    ParadoxTable::Impl& impl = *table_.impl_;
    CheckLive(done_, impl.Name());
    done_ = true;
    struct Release {
        ParadoxTable::Impl& impl;
        ~Release()
        {
            impl.statementOpen = false;
            impl.ReleaseDataAndWriter();
        }
    } release{impl};

    std::shared_ptr<const TableState> base = base_->state_;
    const StatementChanges& ch = *changes_;
    if (!ChangesAnything(*base, ch))
        return;
    const BlockPlan plan = PlanBlocks(*base, ch, impl.Name());
    const std::string header = CommittedHeader(*base, ch, plan);
    std::vector<WriteExtent> writes = BlockWrites(*base, ch, plan);
    writes.insert(writes.begin(), BytesExtent(0, header));

    impl.AcquireData(F_WRLCK);
    std::string head;
    try {
        head =
            WriteExtents(impl.fd.get(), impl.path, writes, BlockOffset(base->info, plan.newBlocks),
                         impl.Files(), CurrentSaveMember(impl.fdDevice, impl.fdInode));
    } catch (const Exception&) {
        impl.signatureValid = false;  // whatever happened, read the file again next time
        throw;
    }

    FileSignature signature;
    bool signatureKnown = true;
    try {
        signature = impl.ReadSignature(&head);
    } catch (const Exception&) {
        signatureKnown = false;  // read the file again next time
    }
    base_.reset();
    table_.snapshot_.reset();
    std::shared_ptr<TableState> state = CommittedState(std::move(base), ch, plan, header);
    state->signature = signature;
    impl.signature = signature;
    impl.signatureValid = signatureKnown;
    table_.snapshot_ = std::make_shared<const TableSnapshot>(std::move(state), table_.fields_);
}

// File helpers ---------------------------------------------------------------------------

fs::path JournalPath(const fs::path& tableFile)
{
    fs::path journal = tableFile;
    journal += "-journal";
    return journal;
}

fs::path UnmatchedJournalPath(const fs::path& tableFile)
{
    fs::path aside = JournalPath(tableFile);
    aside += ".unmatched";
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(aside, error)); ++n) {
        aside = JournalPath(tableFile);
        aside += ".unmatched" + std::to_string(n);
    }
    return aside;
}

fs::path RebuildCopyPath(const fs::path& tableFile)
{
    fs::path copy = tableFile;
    copy += ".alter";
    return copy;
}

fs::path RebuildAsidePath(const fs::path& tableFile)
{
    fs::path aside = tableFile;
    aside += ".old";
    return aside;
}

void RenameFileNoReplace(const fs::path& from, const fs::path& to, FileLayer* files)
{
    try {
        (files ? *files : DefaultFiles()).Rename(from, to);
    } catch (const EFileExists&) {
        throw EParadoxError(NameOf(to) + ": the file already exists");
    } catch (const EInOutError& e) {
        throw EParadoxError(NameOf(from) + ": " + e.message(), e.Cause(), NameOf(from));
    }
}

namespace {

// NAME.PX, NAME.MB, NAME.VAL, NAME.TV, NAME.FAM, NAME.Xnn, NAME.Ynn, NAME.XGn, NAME.YGn.
bool IsFamilyExtension(const std::string& upper)
{
    if (upper == ".PX" || upper == ".MB" || upper == ".VAL" || upper == ".TV" || upper == ".FAM")
        return true;
    if (upper.size() != 4 || (upper[1] != 'X' && upper[1] != 'Y'))
        return false;
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    if (upper[2] == 'G')
        return isHex(upper[3]);
    return isHex(upper[2]) && isHex(upper[3]);
}

}  // namespace

std::vector<fs::path> TableFamily(const fs::path& tableFile)
{
    std::vector<fs::path> family{tableFile};
    const fs::path folder =
        tableFile.parent_path().empty() ? fs::path(".") : tableFile.parent_path();
    const std::string stem = AnsiUpperCase(tableFile.stem().string());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        if (AnsiUpperCase(p.stem().string()) == stem &&
            IsFamilyExtension(UpperCaseAscii(p.extension().string())))
            family.push_back(p);
    }
    return family;
}

void DeleteTable(const fs::path& tableFile, FileLayer* files)
{
    FileLayer& layer = files ? *files : DefaultFiles();
    const UniqueFd fd = OpenFolderFile(tableFile, O_RDWR, "cannot delete the table");
    if (!fd && errno == ENOENT)
        return;
    if (!fd)
        FailErrno(tableFile, "cannot delete the table");
    Lock(fd.get(), F_WRLCK, kWriterLockByte, DefaultLockTimeoutMs(), tableFile);
    Lock(fd.get(), F_WRLCK, kDataLockByte, DefaultLockTimeoutMs(), tableFile);
    std::vector<fs::path> doomed = TableFamily(tableFile);
    doomed.push_back(JournalPath(tableFile));
    std::string failed;
    TFailureCause cause = TFailureCause::Unknown;
    for (const fs::path& p : doomed) {
        try {
            layer.Remove(p);
        } catch (const EInOutError& e) {
            if (failed.empty()) {
                failed = e.message();
                cause = e.Cause();
            }
        }
    }
    if (!failed.empty())
        throw EParadoxError(NameOf(tableFile) + ": cannot delete the table: " + failed, cause,
                            NameOf(tableFile));
}

bool HeldByAnother(const fs::path& tableFile)
{
    UniqueFd fd;
    try {
        fd = OpenFolderFile(tableFile, O_RDONLY, "cannot open the table");
    } catch (const EParadoxError&) {
        return false;  // no table anybody holds
    }
    if (!fd)
        return false;
    // The lock a writer takes first and the one it needs to write: another writer holds the
    // one, readers and a committing writer the other.
    for (const off_t byte : {kWriterLockByte, kDataLockByte}) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = byte;
        lock.l_len = 1;
        if (::fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
            return true;
    }
    return false;
}

bool WaitForWriter(const fs::path& tableFile, int timeoutMs)
{
    if (WhatNameHolds(tableFile) != NameHolds::RegularFile)
        return true;  // no table anybody writes
    const UniqueFd fd = OpenFolderFile(tableFile, O_RDONLY, "cannot open the table");
    if (!fd && errno == ENOENT)
        return true;
    if (!fd)
        FailErrno(tableFile, "cannot open the table");
    // A shared lock on the writer's byte: it waits for the writer without keeping another
    // waiter out.
    try {
        Lock(fd.get(), F_RDLCK, kWriterLockByte, timeoutMs, tableFile);
    } catch (const EParadoxError&) {
        return false;
    }
    Unlock(fd.get(), kWriterLockByte);
    return true;
}

void WriteFileChanges(int fd, const fs::path& tableFile, const std::vector<FileChange>& changes,
                      uint64_t newLength, FileLayer* layer)
{
    std::vector<WriteExtent> extents;
    for (const FileChange& change : changes)
        extents.push_back(BytesExtent(change.offset, change.bytes));
    WriteExtents(fd, tableFile, extents, newLength, layer ? *layer : DefaultFiles());
}

namespace {

// One copy being written: a temporary file beside the target, renamed over it only once it
// is whole and on disk, so a copy cut off part-way leaves the old target as it was.
class PendingCopy {
public:
    explicit PendingCopy(fs::path target) : target_(std::move(target))
    {
        folder_ = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
        std::string pattern = (folder_ / ("." + target_.filename().string() + ".XXXXXX")).string();
        out_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!out_)
            FailErrno(target_, "cannot create the copy");
        temporary_ = pattern;
    }
    ~PendingCopy()
    {
        if (!placed_)
            ::unlink(temporary_.c_str());
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    // Copies all of `fd` (read from its start), replacing what an earlier try wrote; no file of a
    // table's family is longer than a table can be.
    void Fill(int fd, const fs::path& source)
    {
        FolderFileLength(fd, source, kMostTableBytes, TFinding::LongerThanATable);
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            FailErrno(source, "cannot examine the table");
        if (::ftruncate(out_.get(), 0) != 0)
            FailErrno(target_, "cannot write the copy");
        std::string buffer(256 * 1024, '\0');
        uint64_t offset = 0;
        for (;;) {
            const size_t got = ReadInto(fd, buffer.data(), buffer.size(), offset, source);
            // Through the process's layer, as every write of the engine: a full disk fails
            // the copy as it fails the tables.
            Named([&] { DefaultFiles().Write(out_.get(), buffer.data(), got, offset); });
            offset += got;
            if (got < buffer.size())
                break;
        }
        ::fchmod(out_.get(), st.st_mode & 0666);
    }

    void Place()
    {
        Named([&] { DefaultFiles().Sync(out_.get()); });
        if (out_.close() != 0)
            FailErrno(target_, "cannot write the copy to disk");
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            FailErrno(target_, "cannot put the copy in place");
        placed_ = true;
        UniqueFd directory(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory)
            ::fsync(directory.get());
    }

private:
    // A failure of the layer names the copy it was writing.
    template <typename Write>
    void Named(Write write)
    {
        try {
            write();
        } catch (const EInOutError& failure) {
            throw EParadoxError(NameOf(target_) + ": " + failure.message(), failure.Cause(),
                                NameOf(target_));
        }
    }

    fs::path target_;
    fs::path folder_;
    fs::path temporary_;
    UniqueFd out_;
    bool placed_ = false;
};

}  // namespace

// Both copies go through here, so every copy of a table's files is taken the same way.
void CopyTableWithFamily(const fs::path& tableFile, const fs::path& target,
                         const std::vector<std::pair<fs::path, fs::path>>& family)
{
    // Opening reads the table and rolls back a journal left by a process that died while
    // writing, so the bytes copied below are a state the table really had.
    std::unique_ptr<ParadoxTable> table = ParadoxTable::Open(tableFile, {OpenMode::ReadOnly});
    ParadoxTable::Impl& impl = *table->impl_;
    PendingCopy main(target);
    std::vector<std::unique_ptr<PendingCopy>> others;
    for (const auto& [source, copy] : family)
        others.push_back(std::make_unique<PendingCopy>(copy));

    for (int attempt = 0;; ++attempt) {
        while (impl.PathMovedOn())
            impl.OpenFile();
        bool leftover = false;
        impl.AcquireData(F_RDLCK);
        try {
            // Under the shared lock no statement can write, so the files read are whole.
            leftover = NameTaken(impl.journal);
            if (!leftover) {
                main.Fill(impl.fd.get(), tableFile);
                for (size_t i = 0; i < family.size(); ++i) {
                    const UniqueFd in =
                        OpenFolderFile(family[i].first, O_RDONLY, "cannot open the file to copy");
                    if (!in)
                        FailErrno(family[i].first, "cannot open the file to copy");
                    others[i]->Fill(in.get(), family[i].first);
                }
            }
        } catch (...) {
            impl.ReleaseData();
            throw;
        }
        impl.ReleaseData();
        if (!leftover)
            break;
        if (attempt >= 3)
            throw EParadoxError(impl.Name() + ": an unfinished change keeps coming back");
        impl.Recover();
    }
    main.Place();
    for (auto& copy : others)
        copy->Place();
}

void CopyTableFile(const fs::path& tableFile, const fs::path& target)
{
    CopyTableWithFamily(tableFile, target, {});
}

void CopyTableFiles(const fs::path& tableFile, const fs::path& targetFolder)
{
    std::vector<std::pair<fs::path, fs::path>> family;
    for (const fs::path& file : TableFamily(tableFile))
        if (file != tableFile)
            family.emplace_back(file, targetFolder / file.filename());
    CopyTableWithFamily(tableFile, targetFolder / tableFile.filename(), family);
}

}  // namespace paradox
