#include "platform/db/paradox/SaveJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/FolderFiles.h"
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

// One super-journal of the save.
struct SuperJournalFile {
    fs::path path;
    UniqueFd fd;  // holds the lock that shows the save lives
    uint64_t end = 0;
};

struct SaveJournal::State {
    SaveJournal* owner = nullptr;
    FileLayer* files = nullptr;
    uint64_t id = 0;  // the save's identity, in the head of each of its journals
    std::vector<std::unique_ptr<detail::SaveMember>> members;  // in the order they came
    // Empty until the save writes its first table; the first decides, one per other folder.
    std::vector<SuperJournalFile> supers;
    bool ended = false;

    FileLayer& Files() const { return files ? *files : DefaultFiles(); }
    detail::SaveMember* Find(dev_t device, ino_t inode) const;
    SuperJournalFile* SuperIn(const fs::path& folder);
    void Append(SuperJournalFile& super, const std::string& entry);
    void List(detail::SaveMember& member);
    void MakeSuperJournal(fs::path file, const std::string& content, bool nameTaken);
    void RemoveSuperJournals();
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

// A write lock on the whole file, through the descriptor (as the tables' locks are), so that
// it holds against every other open of the file, in this process too.
bool TryLockWholeFile(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool Empty(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == 0;
}

// Whether the name still leads to the file open as `fd` (nobody removed it meanwhile).
bool FileStillNamed(const fs::path& file, int fd)
{
    struct stat byName {};
    struct stat open {};
    return ::lstat(file.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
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

// `zmsave-<16 hex digits>.journal`, and nothing else: no folder, no other name.
bool IsSuperJournalName(const std::string& name)
{
    const std::string_view view(name);
    const size_t prefix = sizeof kSuperJournalPrefix - 1, suffix = sizeof kSuperJournalSuffix - 1;
    if (view.size() != prefix + 16 + suffix || !view.starts_with(kSuperJournalPrefix) ||
        !view.ends_with(kSuperJournalSuffix))
        return false;
    return std::all_of(view.begin() + prefix, view.end() - suffix,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
}

// The super-journal the name holds, read through `fd` (opened for reading at least): none when
// it is longer than any super-journal. Throws EParadoxError naming it when it cannot be read.
detail::SuperJournalContent ReadSuperJournal(int fd, const fs::path& file)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > detail::kMostSuperJournalBytes)
        return {};
    return detail::DecodeSuperJournal(
        detail::ReadFolderFileHead(fd, file, static_cast<size_t>(st.st_size)));
}

// The super-journal `file` names, which an open of a table must know of: EParadoxError naming
// it when it cannot be read (no rights, say).
detail::SuperJournalContent ReadNamedSuperJournal(const fs::path& file)
{
    const UniqueFd fd = detail::OpenFolderFile(file, O_RDONLY, "cannot read the save's journal");
    if (!fd)
        ThrowFileError(file, "cannot read the save's journal");
    return ReadSuperJournal(fd.get(), file);
}

// The super-journal the name holds, when it is a regular file that can be read; else none.
detail::SuperJournalContent ReadAnySuperJournal(const fs::path& file)
{
    try {
        const UniqueFd fd =
            detail::OpenFolderFile(file, O_RDONLY, "cannot read the save's journal");
        if (fd)
            return ReadSuperJournal(fd.get(), file);
    } catch (const Exception&) {
        // another kind of file, or one that cannot be read, is no super-journal of ours
    }
    return {};
}

bool Lists(const detail::SuperJournalContent& content, const std::string& journalName)
{
    return std::find(content.journals.begin(), content.journals.end(), journalName) !=
           content.journals.end();
}

// A super-journal's own identity, no link followed; none when nothing has the name (the save
// it belonged to is over).
std::optional<struct stat> ExaminedSuperJournal(const fs::path& file)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0)
        return st;
    if (errno == ENOENT)
        return std::nullopt;
    ThrowFileError(file, "cannot examine the save's journal");
}

// Whether the folder is there (a link leading to one counts, as for the tables' folders).
bool FolderThere(const fs::path& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    ThrowFileError(folder, "cannot examine the save's first folder");
}

// Whether a table journal in the folder names the super-journal `name` (its list may have
// lost the journal's name to damage). Only the journals' heads are read: a file of any size
// may have such a name.
bool FolderHasJournalOf(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.path().filename().string().ends_with("-journal"))
            continue;
        std::string head;
        try {
            const UniqueFd fd =
                detail::OpenFolderFile(entry.path(), O_RDONLY, "cannot read the journal");
            if (fd)
                head = detail::ReadFolderFileHead(fd.get(), entry.path(),
                                                  detail::SaveJournalHeadBytes(name));
        } catch (const Exception&) {
            continue;  // no journal of ours
        }
        detail::SaveJournalContent content;
        if (detail::DecodeSaveJournal(head, content) == detail::SaveJournalKind::Read &&
            content.superJournal == name)
            return true;
    }
    return false;
}

// How often a save tries to make a super-journal another one's name or clean-up is in the way of.
constexpr int kSuperJournalAttempts = 10;

// Before the same name is tried again: 1, 2, 4 ... ms, some 1 s in all.
void PauseBeforeAttempt(int attempt)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
}

// Drawn afresh each time, so that processes forked from one parent never draw alike.
uint64_t RandomNumber()
{
    std::random_device random;
    return (uint64_t{random()} << 32) | random();
}

std::string NewSuperJournalName()
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(RandomNumber()));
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

SuperJournalFile* SaveJournal::State::SuperIn(const fs::path& folder)
{
    for (SuperJournalFile& super : supers)
        if (SameFolder(FolderOf(super.path), folder))
            return &super;
    return nullptr;
}

// An entry cut off by a failed write is written over: only whole ones count.
void SaveJournal::State::Append(SuperJournalFile& super, const std::string& entry)
{
    if (super.end + entry.size() > detail::kMostSuperJournalBytes)
        throw EParadoxError(super.path.filename().string() +
                            ": the save names more tables than its journal can hold");
    Files().Write(super.fd.get(), entry.data(), entry.size(), super.end);
    Files().Sync(super.fd.get());
    super.end += entry.size();
}

// Names the member's journal in its folder's super-journal, making that first, before the
// journal is. Another folder's is named by the first before it is made.
void SaveJournal::State::List(detail::SaveMember& member)
{
    const fs::path folder = FolderOf(member.journal);
    const std::string entry = detail::SuperJournalEntry(member.journal.filename().string());
    if (SuperJournalFile* super = SuperIn(folder)) {
        Append(*super, entry);
    } else if (supers.empty()) {
        MakeSuperJournal(folder / NewSuperJournalName(), detail::SuperJournalHead(id) + entry,
                         false);
    } else {
        const fs::path first = supers.front().path;
        const fs::path file = folder / first.filename();
        Append(supers.front(), detail::SuperJournalEntry(PathFrom(FolderOf(first), file)));
        MakeSuperJournal(
            file, detail::OtherSuperJournalHead(PathFrom(folder, FolderOf(first)), id) + entry,
            true);
    }
    member.listed = true;
}

// `nameTaken`: the name is the save's already (another folder's); else another one is drawn
// when it is taken.
void SaveJournal::State::MakeSuperJournal(fs::path file, const std::string& content, bool nameTaken)
{
    const fs::path folder = FolderOf(file);
    // Super-journals of saves that died before they wrote a table: no table journal names them.
    try {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (IsSuperJournalName(entry.path().filename().string()))
                detail::RemoveSuperJournalIfDone(entry.path(), Files());
    } catch (const std::exception&) {
        // a folder that cannot be listed: they wait for a later save
    }

    for (int attempt = 0;; ++attempt) {
        UniqueFd fd = detail::OpenFolderFile(file, O_RDWR | O_CREAT,
                                             "cannot create the save's journal", 0666);
        if (!fd && errno == EEXIST && attempt < kSuperJournalAttempts) {
            // Another folder's has the save's name: one there is being removed by a clean-up
            // that found it empty (below).
            if (nameTaken)
                PauseBeforeAttempt(attempt);
            else
                file = folder / NewSuperJournalName();
            continue;
        }
        if (!fd)
            ThrowFileError(file, "cannot create the save's journal");
        // Until it is locked, the new file is an empty one nobody holds, which another save's
        // clean-up removes: the save makes another then.
        if (!TryLockWholeFile(fd.get()) || !FileStillNamed(file, fd.get())) {
            if (attempt >= kSuperJournalAttempts)
                ThrowFileError(file, "cannot lock the save's journal");
            fd.reset();
            if (nameTaken)
                PauseBeforeAttempt(attempt);
            else
                file = folder / NewSuperJournalName();
            continue;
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
        supers.push_back({file, std::move(fd), content.size()});
        return;
    }
}

// The other folders' super-journals first: the first one names them.
void SaveJournal::State::RemoveSuperJournals()
{
    while (!supers.empty()) {
        SuperJournalFile& super = supers.back();
        super.fd.reset();
        Files().Remove(super.path);
        supers.pop_back();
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
            if (detail::DecodeSaveJournal(
                    detail::ReadFolderFileHead(m.journalFd.get(), m.journal, m.journalEnd),
                    content) == detail::SaveJournalKind::Read)
                detail::RollBackJournals(detail::SaveTableAccess::Fd(*m.table), content.journals,
                                         Files());
        }
        for (const auto& member : members) {
            if (!member->journalFd)
                continue;
            member->journalFd.reset();
            Files().Remove(member->journal);
        }
        RemoveSuperJournals();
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
    supers.clear();
}

SaveJournal::SaveJournal(FileLayer* files) : state_(std::make_unique<State>())
{
    if (currentSave)
        throw EParadoxError("another save of this thread has not ended");
    state_->owner = this;
    state_->files = files;
    state_->id = RandomNumber();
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
    if (!save.supers.empty()) {
        const fs::path decides = save.supers.front().path;
        try {
            save.Files().Remove(decides);
        } catch (const EInOutError& e) {
            save.TakeBack();
            save.End();
            const std::string name = decides.filename().string();
            throw EParadoxError(name + ": the save was not finished: " + e.message(), e.Cause(),
                                name);
        }
        // The save has happened; the folder is synced so that it stays so after a power cut.
        // The tables' journals and the other super-journals are stale now: the next open
        // drops any left behind.
        try {
            save.supers.front().fd.reset();
            save.supers.erase(save.supers.begin());
            save.Files().SyncFolder(FolderOf(decides));
            for (const auto& member : save.members) {
                if (!member->journalFd)
                    continue;
                member->journalFd.reset();
                save.Files().Remove(member->journal);
            }
            save.RemoveSuperJournals();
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
    if (member.journalEnd == 0)
        bytes.insert(0, SaveJournalHead(save.supers.front().path.filename().string(), save.id));
    if (member.journalEnd + bytes.size() > kMostJournalBytes)
        throw EParadoxError(member.journal.filename().string() +
                            ": the save changes more of the table than its journal can hold");
    if (member.journalEnd == 0) {
        // Written whole under a name of its own first: a journal under its name that cannot
        // be read was damaged, never cut off by a crash.
        const fs::path fresh = JournalDraftPath(member.journal);
        // One left by a save cut off before it named the journal: the save holds the table's
        // writer lock, under which the drafts are written, so nobody uses it.
        RemoveLeftover(fresh, files);
        UniqueFd fd = OpenFolderFile(fresh, O_RDWR | O_CREAT, "cannot create the journal", mode);
        if (!fd)
            ThrowFileError(fresh, "cannot create the journal");
        try {
            files.Write(fd.get(), bytes.data(), bytes.size(), 0);
            files.Sync(fd.get());
            files.Rename(fresh, member.journal);
        } catch (const EInOutError&) {
            try {
                files.Remove(fresh);
            } catch (const EInOutError&) {
                // the next save of the table removes it
            }
            throw;
        }
        member.journalFd = std::move(fd);
        files.SyncFolder(FolderOf(member.journal));
        member.journalEnd = bytes.size();
        return;
    }
    // A part cut off by a failed write is written over: only whole ones count.
    files.Write(member.journalFd.get(), bytes.data(), bytes.size(), member.journalEnd);
    files.Sync(member.journalFd.get());
    member.journalEnd += bytes.size();
}

fs::path detail::JournalDraftPath(const fs::path& journal)
{
    return journal.string() + ".new";
}

detail::SaveState detail::StateOfSave(const fs::path& journal, const std::string& name,
                                      uint64_t save, fs::path& superJournal)
{
    if (!IsSuperJournalName(name))
        return SaveState::Foreign;
    const fs::path file = FolderOf(journal) / name;
    const std::optional<struct stat> st = ExaminedSuperJournal(file);
    if (!st)
        return SaveState::Happened;
    if (!S_ISREG(st->st_mode))
        return SaveState::Foreign;
    const SuperJournalContent content = ReadNamedSuperJournal(file);
    if (content.kind == SuperJournalContent::Kind::None)
        return SaveState::Damaged;
    // Another save's under the name (a copy of another station's, say) tells nothing of this
    // one, and is left alone.
    if (content.save != save)
        return SaveState::Unknown;
    superJournal = file;
    // A list that cannot be read whole may have lost the journal's name: the name it gives
    // is trusted then.
    if (content.whole && !Lists(content, journal.filename().string()))
        return SaveState::Foreign;
    if (content.kind == SuperJournalContent::Kind::First)
        return SaveState::Live;
    // Another folder's: the save lives while the first folder's is there, and happened once
    // it is gone from there. With the first folder gone itself (moved away), nobody can tell.
    const fs::path firstFolder = FolderOf(file) / content.firstFolder;
    if (!FolderThere(firstFolder))
        return SaveState::Unknown;
    const std::optional<struct stat> first = ExaminedSuperJournal(firstFolder / name);
    if (!first)
        return SaveState::Happened;
    if (!S_ISREG(first->st_mode))
        return SaveState::Foreign;
    const SuperJournalContent decides = ReadNamedSuperJournal(firstFolder / name);
    if (decides.kind != SuperJournalContent::Kind::First)
        return SaveState::Damaged;
    return decides.save == save ? SaveState::Live : SaveState::Unknown;
}

fs::path detail::SuperJournalListing(const fs::path& journal)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(FolderOf(journal), error))
        if (IsSuperJournalName(entry.path().filename().string()) &&
            Lists(ReadAnySuperJournal(entry.path()), journal.filename().string()))
            return entry.path();
    return {};
}

void detail::RemoveSuperJournalIfDone(const fs::path& superJournal, FileLayer& files)
{
    if (!IsSuperJournalName(superJournal.filename().string()))
        return;
    // Whatever stops it (a file that cannot be read, memory running out) leaves the
    // super-journal for a later open or save: the save or open that asked goes on.
    try {
        // Looked at for reading first: only a regular file with our head, or an empty one, is
        // opened for writing.
        const UniqueFd reader =
            OpenFolderFile(superJournal, O_RDONLY, "cannot read the save's journal");
        if (!reader ||
            (ReadSuperJournal(reader.get(), superJournal).kind == SuperJournalContent::Kind::None &&
             !Empty(reader.get())))
            return;
        const UniqueFd fd =
            OpenFolderFile(superJournal, O_RDWR, "cannot remove the save's journal");
        struct stat read {};
        struct stat written {};
        if (!fd || ::fstat(reader.get(), &read) != 0 || ::fstat(fd.get(), &written) != 0 ||
            read.st_ino != written.st_ino || read.st_dev != written.st_dev ||
            !TryLockWholeFile(fd.get()))
            return;
        // Empty under the lock: a save writes its super-journal only once it holds the lock, so
        // this one's save died before it wrote it (or lost it to this clean-up before it could
        // lock it, and makes another).
        if (Empty(fd.get())) {
            if (FileStillNamed(superJournal, fd.get()))
                files.Remove(superJournal);
            return;
        }
        const SuperJournalContent content = ReadSuperJournal(fd.get(), superJournal);
        // A list that cannot be read whole may have lost names of journals still there.
        if (content.kind == SuperJournalContent::Kind::None || !content.whole)
            return;
        const fs::path folder = FolderOf(superJournal);
        for (const std::string& journal : content.journals) {
            const fs::path listed = folder / journal;
            // Another folder's super-journal whose folder is gone (moved away): the journals
            // beside it may be anywhere, and this one tells them their save did not happen.
            if (NameTaken(listed) || !FolderThere(FolderOf(listed)))
                return;
        }
        if (FolderHasJournalOf(folder, superJournal.filename().string()))
            return;
        files.Remove(superJournal);
    } catch (const std::exception&) {
        // left for a later open or save
    }
}

namespace {

const char* WhyNotTakenBack(TakeBack result)
{
    switch (result) {
        case TakeBack::Done:
            break;
        case TakeBack::NotItsFile:
            return "the table file holds bytes the save did not write";
        case TakeBack::JournalDamaged:
            return "the journal or the save's journal is damaged";
        case TakeBack::EarlierVersion:
            return "the journal was written by an earlier version";
        case TakeBack::ForeignFile:
            return "the journal names a file that is not a save's journal";
        case TakeBack::OutcomeUnknown:
            return "whether the save finished cannot be known";
    }
    return "";
}

}  // namespace

void detail::ReportSaveTakenBack(const fs::path& table, TakeBack result)
{
    const std::lock_guard guard(TakenBackHandlerLock());
    if (const SaveTakenBackHandler& handler = TakenBackHandler()) {
        handler(table, result);
        return;
    }
    if (result == TakeBack::Done)
        std::fprintf(stderr,
                     "%s: a save that did not finish was taken back: the table is as before it\n",
                     table.string().c_str());
    else
        std::fprintf(stderr,
                     "%s: an unfinished change could not be taken back, its journal was set "
                     "aside: %s\n",
                     table.string().c_str(), WhyNotTakenBack(result));
}

void SetSaveTakenBackHandler(SaveTakenBackHandler handler)
{
    const std::lock_guard guard(TakenBackHandlerLock());
    TakenBackHandler() = std::move(handler);
}

}  // namespace paradox
