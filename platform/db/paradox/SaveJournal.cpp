#include "platform/db/paradox/SaveJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/JournalFormat.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/UniqueFd.h"

namespace fs = std::filesystem;

namespace paradox {

// A table of the save.
struct detail::SaveMember {
    SaveJournal::State* save = nullptr;
    // The file is the one the object has open now: an object that finds its table replaced
    // before the save's first statement on it takes the new file, which the save then holds.
    std::shared_ptr<ParadoxTable> table;
    fs::path journal;
    // Open once the save made the journal: from then on the journal is the save's.
    UniqueFd journalFd;
    // Where its whole parts end; 0 while not even its head is on disk.
    uint64_t journalEnd = 0;
    bool listed = false;  // the super-journal names the journal
};

struct SaveJournal::State {
    SaveJournal* owner = nullptr;
    FileLayer* files = nullptr;
    std::vector<std::unique_ptr<detail::SaveMember>> members;  // in the order they came
    fs::path superJournal;  // empty until the save writes its first table
    UniqueFd superFd;       // holds the lock that shows the save lives
    uint64_t superEnd = 0;
    bool ended = false;

    FileLayer& Files() const { return files ? *files : DefaultFiles(); }
    detail::SaveMember* Find(dev_t device, ino_t inode) const;
    void List(detail::SaveMember& member);
    void MakeSuperJournal(const fs::path& folder, const std::string& firstEntry);
    void TakeBack() noexcept;
    void End() noexcept;
};

namespace {

thread_local SaveJournal::State* currentSave = nullptr;

constexpr char kSuperJournalPrefix[] = "zmsave-";
constexpr char kSuperJournalSuffix[] = ".journal";

[[noreturn]] void ThrowFileError(const fs::path& file, const std::string& what)
{
    const int error = errno;
    throw EParadoxError(file.filename().string() + ": " + what + ": " + std::strerror(error),
                        FailureCauseOfErrno(error), file.filename().string());
}

bool FileExists(const fs::path& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

// A write lock on the whole file, through the descriptor (as the tables' locks are), so that
// it holds against every other open of the file, in this process too.
bool TryLockWholeFile(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether the name still leads to the file open as `fd` (nobody removed it meanwhile).
bool FileStillNamed(const fs::path& file, int fd)
{
    struct stat byName {};
    struct stat open {};
    return ::stat(file.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

std::string ReadAllOf(int fd, uint64_t size)
{
    std::string data(size, '\0');
    data.resize(ReadFileAt(fd, data.data(), data.size(), 0));
    return data;
}

fs::path FolderOf(const fs::path& file)
{
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The file `to` as reached from the folder `from`, both made absolute first.
std::string PathFrom(const fs::path& from, const fs::path& to)
{
    return fs::absolute(to).lexically_relative(fs::absolute(from)).string();
}

bool IsSuperJournalName(const std::string& name)
{
    const std::string_view view(name);
    return view.starts_with(kSuperJournalPrefix) && view.ends_with(kSuperJournalSuffix);
}

// Drawn afresh each time, so that processes forked from one parent never draw alike.
std::string NewSuperJournalName()
{
    std::random_device random;
    const uint64_t number = (uint64_t{random()} << 32) | random();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(number));
    return std::string(kSuperJournalPrefix) + hex + kSuperJournalSuffix;
}

SaveTakenBackHandler& TakenBackHandler()
{
    static SaveTakenBackHandler handler;
    return handler;
}

std::mutex& TakenBackHandlerLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

// Save -----------------------------------------------------------------------------------

detail::SaveMember* SaveJournal::State::Find(dev_t device, ino_t inode) const
{
    for (const auto& member : members)
        if (detail::SaveTableAccess::Device(*member->table) == device &&
            detail::SaveTableAccess::Inode(*member->table) == inode)
            return member.get();
    return nullptr;
}

// Names the member's journal in the super-journal, making that first, before the journal is.
void SaveJournal::State::List(detail::SaveMember& member)
{
    if (superJournal.empty()) {
        const fs::path folder = FolderOf(member.journal);
        MakeSuperJournal(folder, detail::SuperJournalEntry(PathFrom(folder, member.journal)));
    } else {
        const std::string entry =
            detail::SuperJournalEntry(PathFrom(FolderOf(superJournal), member.journal));
        // An entry cut off by a failed write is written over: only whole ones count.
        Files().Write(superFd.get(), entry.data(), entry.size(), superEnd);
        Files().Sync(superFd.get());
        superEnd += entry.size();
    }
    member.listed = true;
}

void SaveJournal::State::MakeSuperJournal(const fs::path& folder, const std::string& firstEntry)
{
    // Super-journals of saves that died before they wrote a table: no table journal names them.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (IsSuperJournalName(entry.path().filename().string()))
            detail::RemoveSuperJournalIfDone(entry.path(), Files());

    const std::string content = detail::SuperJournalHead() + firstEntry;
    for (int attempt = 0;; ++attempt) {
        const fs::path file = folder / NewSuperJournalName();
        UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno == EEXIST && attempt < 8)
            continue;
        if (!fd)
            ThrowFileError(file, "cannot create the save's journal");
        // A save that looks for finished super-journals may have found this one empty and
        // removed it before the lock was taken: then another name.
        if (!TryLockWholeFile(fd.get()) || !FileStillNamed(file, fd.get())) {
            if (attempt < 8)
                continue;
            ThrowFileError(file, "cannot lock the save's journal");
        }
        try {
            Files().Write(fd.get(), content.data(), content.size(), 0);
            Files().Sync(fd.get());
            Files().SyncFolder(folder);
        } catch (const EInOutError& e) {
            try {
                Files().Remove(file);
            } catch (const EInOutError&) {
                // no journal names it: the next save made in the folder removes it
            }
            throw EParadoxError(file.filename().string() + ": " + e.message(), e.Cause(),
                                file.filename().string());
        }
        superJournal = file;
        superFd = std::move(fd);
        superEnd = content.size();
        return;
    }
}

// Every table as before the save, from its journal; then the journals go. What cannot be put
// back now stays journaled, and the next open of the table rolls it back.
void SaveJournal::State::TakeBack() noexcept
{
    try {
        for (auto member = members.rbegin(); member != members.rend(); ++member) {
            detail::SaveMember& m = **member;
            if (!m.journalFd || m.journalEnd == 0)
                continue;
            detail::SaveJournalContent content;
            if (detail::DecodeSaveJournal(ReadAllOf(m.journalFd.get(), m.journalEnd), content))
                detail::RollBackJournals(detail::SaveTableAccess::Fd(*m.table), content.journals,
                                         Files());
        }
        for (const auto& member : members) {
            if (!member->journalFd)
                continue;
            member->journalFd.reset();
            Files().Remove(member->journal);
        }
        if (!superJournal.empty()) {
            superFd.reset();
            Files().Remove(superJournal);
        }
    } catch (const std::exception&) {
        // The failure the save ends with is told by whoever ended it; the journals stay.
    }
    for (const auto& member : members)
        if (member->listed)
            detail::SaveTableAccess::ReadAgain(*member->table);
}

void SaveJournal::State::End() noexcept
{
    ended = true;
    if (currentSave == this)
        currentSave = nullptr;
    for (auto member = members.rbegin(); member != members.rend(); ++member)
        (*member)->table->LetGoExclusive();
    members.clear();
    superFd.reset();
}

SaveJournal::SaveJournal(FileLayer* files) : state_(std::make_unique<State>())
{
    if (currentSave)
        throw EParadoxError("another save of this thread has not ended");
    state_->owner = this;
    state_->files = files;
    currentSave = state_.get();
}

SaveJournal::~SaveJournal()
{
    if (state_->ended)
        return;
    state_->TakeBack();
    state_->End();
}

SaveJournal* SaveJournal::Current()
{
    return currentSave ? currentSave->owner : nullptr;
}

void SaveJournal::Include(const std::vector<std::shared_ptr<ParadoxTable>>& tables)
{
    State& save = *state_;
    if (save.ended)
        throw EParadoxError("the save has ended");
    const size_t before = save.members.size();
    try {
        for (const std::shared_ptr<ParadoxTable>& table : tables) {
            if (save.Find(detail::SaveTableAccess::Device(*table),
                          detail::SaveTableAccess::Inode(*table)))
                continue;
            table->HoldExclusive();
            auto member = std::make_unique<detail::SaveMember>();
            member->save = &save;
            member->table = table;
            member->journal = JournalPath(table->FilePath());
            save.members.push_back(std::move(member));
        }
    } catch (...) {
        while (save.members.size() > before) {
            save.members.back()->table->LetGoExclusive();
            save.members.pop_back();
        }
        throw;
    }
}

void SaveJournal::Commit()
{
    State& save = *state_;
    if (save.ended)
        throw EParadoxError("the save has ended");
    if (!save.superJournal.empty()) {
        try {
            save.Files().Remove(save.superJournal);
        } catch (const EInOutError& e) {
            save.TakeBack();
            save.End();
            const std::string name = save.superJournal.filename().string();
            throw EParadoxError(name + ": the save was not finished: " + e.message(), e.Cause(),
                                name);
        }
        // The save has happened; the folder is synced so that it stays so after a power cut.
        // The tables' journals are stale now: the next open drops any left behind.
        try {
            save.Files().SyncFolder(FolderOf(save.superJournal));
            for (const auto& member : save.members) {
                if (!member->journalFd)
                    continue;
                member->journalFd.reset();
                save.Files().Remove(member->journal);
            }
        } catch (const EInOutError&) {}
    }
    save.End();
}

// Statements and opens ----------------------------------------------------------------------

detail::SaveMember* detail::CurrentSaveMember(dev_t device, ino_t inode)
{
    return currentSave ? currentSave->Find(device, inode) : nullptr;
}

bool detail::CurrentSaveKeepsJournal(dev_t device, ino_t inode)
{
    const SaveMember* member = CurrentSaveMember(device, inode);
    return member && member->journalFd;
}

void detail::JournalInSave(SaveMember& member, const Journal& journal, mode_t mode,
                           FileLayer& files)
{
    SaveJournal::State& save = *member.save;
    if (!member.listed)
        save.List(member);
    std::string bytes = SaveJournalPart(journal);
    const bool made = member.journalEnd > 0;
    if (!made) {
        if (!member.journalFd) {
            member.journalFd.reset(
                ::open(member.journal.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
            if (!member.journalFd)
                ThrowFileError(member.journal, "cannot create the journal");
        }
        bytes.insert(0, SaveJournalHead(PathFrom(FolderOf(member.journal), save.superJournal)));
    }
    // A part cut off by a failed write is written over: only whole ones count.
    files.Write(member.journalFd.get(), bytes.data(), bytes.size(), member.journalEnd);
    files.Sync(member.journalFd.get());
    if (!made)
        files.SyncFolder(FolderOf(member.journal));
    member.journalEnd += bytes.size();
}

void detail::RemoveSuperJournalIfDone(const fs::path& superJournal, FileLayer& files)
{
    UniqueFd fd(::open(superJournal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd || !TryLockWholeFile(fd.get()) || ::fstat(fd.get(), &st) != 0)
        return;
    try {
        for (const std::string& journal :
             DecodeSuperJournal(ReadAllOf(fd.get(), static_cast<uint64_t>(st.st_size))))
            if (FileExists(FolderOf(superJournal) / journal))
                return;
        files.Remove(superJournal);
    } catch (const Exception&) {
        // left for a later open or save
    }
}

void detail::ReportSaveTakenBack(const fs::path& table)
{
    const std::lock_guard guard(TakenBackHandlerLock());
    if (const SaveTakenBackHandler& handler = TakenBackHandler()) {
        handler(table);
        return;
    }
    std::fprintf(stderr,
                 "%s: a save that did not finish was taken back: the table is as before it\n",
                 table.string().c_str());
}

void SetSaveTakenBackHandler(SaveTakenBackHandler handler)
{
    const std::lock_guard guard(TakenBackHandlerLock());
    TakenBackHandler() = std::move(handler);
}

}  // namespace paradox
