// Whatever anybody puts under a name the engine opens in a table's folder (a link leading out
// of the folder or nowhere, a FIFO, a socket, a folder, a device, a file of 20 GB, one nobody
// may read) is refused with an error that names it, or removed where the name is the engine's
// own passing file's; the work ends in bounded time and memory, and nothing outside the folder
// is created, changed or removed.
#include "platform/db/paradox/FolderFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/SaveCrashLoop.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/db/paradox/TableRebuild.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TempFolder.h"

namespace paradox::folderfiles {
namespace {

namespace fs = std::filesystem;

// A child that hangs is killed after a minute; the memory it may take beyond what it has is far
// below the 20 GB of the largest file.
constexpr unsigned kWatchdogSeconds = 60;
constexpr uint64_t kChildMemory = uint64_t{1} << 30;
constexpr off_t kHugeFile = off_t{20} << 30;

const std::vector<FieldDef> kFields{{"Name", FieldType::Alpha, 10}, {"Qty", FieldType::Short, 2}};

void MakeTable(const fs::path& file, int rows)
{
    CreateOptions options;
    options.rowsToHold = 1000;
    ParadoxTable::Create(file, kFields, options);
    auto table = ParadoxTable::Open(file);
    WriteStatement st(*table);
    for (int i = 0; i < rows; ++i)
        st.Append({Value::Text("row " + std::to_string(i)), Value::Integer(i)});
    st.Commit();
}

void AppendRow(const fs::path& file)
{
    auto table = ParadoxTable::Open(file);
    WriteStatement st(*table);
    st.Append({Value::Text("new"), Value::Integer(99)});
    st.Commit();
}

const char* CauseName(TFailureCause cause)
{
    switch (cause) {
        case TFailureCause::Unknown:
            return "Unknown";
        case TFailureCause::Locked:
            return "Locked";
        case TFailureCause::Damaged:
            return "Damaged";
        case TFailureCause::Missing:
            return "Missing";
        case TFailureCause::NoAccess:
            return "NoAccess";
        case TFailureCause::DiskFull:
            return "DiskFull";
        case TFailureCause::NotAFile:
            return "NotAFile";
        case TFailureCause::Refused:
            return "Refused";
    }
    return "?";
}

const char* ResultName(TakeBack result)
{
    switch (result) {
        case TakeBack::Done:
            return "Done";
        case TakeBack::NotItsFile:
            return "NotItsFile";
        case TakeBack::JournalDamaged:
            return "JournalDamaged";
        case TakeBack::EarlierVersion:
            return "EarlierVersion";
        case TakeBack::ForeignFile:
            return "ForeignFile";
        case TakeBack::OutcomeUnknown:
            return "OutcomeUnknown";
    }
    return "?";
}

std::string Refused(TFailureCause cause, const std::string& subject)
{
    return std::string("refused ") + CauseName(cause) + " " + subject;
}

// What the work did, as a child process tells it: each table an open told of, then "done", or
// the error the engine refused it with (its cause and the file it names).
std::string WhatItDid(const std::function<void()>& work)
{
    std::string told;
    SetSaveTakenBackHandler([&told](const fs::path& table, TakeBack result) {
        told += "told " + table.filename().string() + " " + ResultName(result) + "; ";
    });
    std::string end = "done";
    try {
        work();
    } catch (const EParadoxError& e) {
        end = Refused(e.Cause(), e.Subject()) + " (" + e.message() + ")";
    }
    SetSaveTakenBackHandler(nullptr);
    return told + end;
}

// The words before the engine's own text of the refusal.
std::string Outcome(const std::string& told)
{
    return told.substr(0, told.find(" ("));
}

// Root reads and writes every file whatever its rights say: the child gives that up, as every
// other user is without it.
void GiveUpRootsRights()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[capability / 32].effective &= ~(1u << (capability % 32));
        data[capability / 32].permitted &= ~(1u << (capability % 32));
    }
    ::syscall(SYS_capset, &header, data);
}

// Runs the work in a child process bounded in time and memory, with the rights of a user.
std::string InABoundedChild(const std::function<void()>& work)
{
    return OutputOfBoundedChild(
        [&work] {
            GiveUpRootsRights();
            return WhatItDid(work);
        },
        kWatchdogSeconds, kChildMemory);
}

// Tells whether what a name holds (a FIFO, a device, the name itself for a link) was opened, by
// any process, while the object lived; the watch itself opens nothing.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& name) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_TRUE(fd_) << std::strerror(errno);
        EXPECT_GE(::inotify_add_watch(fd_.get(), name.c_str(), IN_OPEN | IN_DONT_FOLLOW), 0)
            << std::strerror(errno);
    }

    // The opens are queued as they happen: once the work is over, they are all there.
    bool Opened() const
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(fd_.get(), events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return false;
    }

private:
    UniqueFd fd_;
};

// A folder outside the station's, with a file and the name of one it lacks: links lead there.
struct Outside {
    TempFolder folder;
    fs::path file = folder.write("victim.db", "another folder's file");
    fs::path missing = folder.file("missing.db");

    // Empty when the folder holds its file alone, as it was made.
    std::string Touched() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        struct stat st {};
        if (names != std::set<std::string>{"victim.db"})
            return "the folder holds other files";
        if (ReadWholeFile(file) != "another folder's file")
            return "the file was written";
        if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 07777) != 0644)
            return "the file's rights were changed";
        return {};
    }
};

// A kind of file put under a name: what was there before goes, but for the huge file, which
// grows what was there (a table stays a table at its start), and the file nobody may read, which
// keeps its bytes. False when this machine lets no such file be made (a device without the
// right to make one).
struct Kind {
    const char* name;
    std::function<bool(const fs::path& at, const Outside& outside)> put;
    mode_t type;  // what lstat tells of it
};

bool Replace(const fs::path& at, const std::function<int()>& make)
{
    std::error_code error;
    fs::remove(at, error);
    return make() == 0;
}

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds{
        {"a link to a file outside the folder",
         [](const fs::path& at, const Outside& outside) {
             return Replace(at, [&] { return ::symlink(outside.file.c_str(), at.c_str()); });
         },
         S_IFLNK},
        {"a link leading nowhere",
         [](const fs::path& at, const Outside& outside) {
             return Replace(at, [&] { return ::symlink(outside.missing.c_str(), at.c_str()); });
         },
         S_IFLNK},
        {"a FIFO",
         [](const fs::path& at, const Outside&) {
             return Replace(at, [&] { return ::mkfifo(at.c_str(), 0666); });
         },
         S_IFIFO},
        {"a socket",
         [](const fs::path& at, const Outside&) {
             return Replace(at, [&] {
                 // Bound through a descriptor of its folder: a socket's address is short, the
                 // temporary folder may be long.
                 const UniqueFd folder(
                     ::open(at.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                 const std::string path =
                     "/proc/self/fd/" + std::to_string(folder.get()) + "/" + at.filename().string();
                 const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                 return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address),
                               sizeof address);
             });
         },
         S_IFSOCK},
        {"a folder",
         [](const fs::path& at, const Outside&) {
             return Replace(at, [&] { return ::mkdir(at.c_str(), 0777); });
         },
         S_IFDIR},
        {"a device",
         [](const fs::path& at, const Outside&) {
             return Replace(at,
                            [&] { return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)); });
         },
         S_IFCHR},
        {"a file of 20 GB, most of it never written",
         [](const fs::path& at, const Outside&) {
             const UniqueFd fd(::open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
             return fd && ::ftruncate(fd.get(), kHugeFile) == 0;
         },
         S_IFREG},
        {"a file nobody may read",
         [](const fs::path& at, const Outside&) {
             if (!fs::exists(at))
                 std::ofstream(at) << "bytes of no journal";
             return ::chmod(at.c_str(), 0) == 0;
         },
         S_IFREG},
    };
    return kinds;
}

// A station's folder: the table T.db and the memo table M.db.
class FolderFiles : public ::testing::Test {
protected:
    FolderFiles()
    {
        MakeTable(table_, 5);
        MakeMemoTable();
    }

    // A table with a memo field, read from M.MB beside it (written by another program: the
    // engine reads such tables only).
    void MakeMemoTable() const
    {
        const fs::path memo = dir_.file("M.db");
        CreateOptions options;
        options.rowsToHold = 1000;
        ParadoxTable::Create(memo, {{"Id", FieldType::Long, 4}, {"Note", FieldType::Alpha, 15}},
                             options);
        std::string bytes = ReadWholeFile(memo);
        bytes[0x78 + 2] = 0x0C;  // the Alpha(15) becomes a memo with a 5-byte leader
        dir_.write("M.db", bytes);
        dir_.write("M.MB", std::string(0x1000, '\0'));
    }

    // A save of the table that did not finish, as a killed process leaves it (its take-back
    // failed); its super-journal's path.
    fs::path LeaveAnUnfinishedSave() const
    {
        auto save = std::make_unique<SaveJournal>();
        const std::vector<std::shared_ptr<ParadoxTable>> tables{ParadoxTable::Open(table_)};
        save->Include(tables);
        WriteStatement st(*tables[0]);
        st.Delete(0);
        st.Commit();
        testing::FailingFiles failing;
        failing.FailWith(EIO);
        save.reset();
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string().starts_with("zmsave-"))
                return entry.path();
        ADD_FAILURE() << "the save left no super-journal";
        return {};
    }

    // Empties the folder before its image is put back: the image is written through the names,
    // which must not lead out of the folder, and made afresh with the rights it had.
    void ClearFolder() const
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            entries.push_back(entry.path());
        for (const fs::path& entry : entries)
            fs::remove_all(entry);
    }

    TempFolder dir_;
    const fs::path table_ = dir_.file("T.db");
};

// Every name the engine opens in a table's folder, with each kind of file under it: the work
// that opens it ends (a child that hangs is killed after a minute) in bounded memory with the
// file named in a refusal, or told, or the engine's own leftover removed; the name keeps what
// was put there unless it is such a leftover; what is no regular file is never opened; and
// nothing outside the folder is touched.
TEST_F(FolderFiles, AnythingUnderANameTheEngineOpensIsRefusedOrRemovedAndNothingOutsideIsTouched)
{
    using C = TFailureCause;
    // What each of the kinds above gives, in their order; "gone": removed, else the name keeps
    // what was put there.
    struct Case {
        const char* name;
        std::function<fs::path()> prepare;  // gives the name's path
        std::function<void()> work;
        std::vector<std::string> outcomes;
    };
    const std::string done = "done", gone = "done, gone";
    const Case cases[] = {
        {"the table itself",
         [this] { return table_; },
         [this] { AppendRow(table_); },
         {Refused(C::NotAFile, "T.db"), Refused(C::NotAFile, "T.db"), Refused(C::NotAFile, "T.db"),
          Refused(C::NotAFile, "T.db"), Refused(C::NotAFile, "T.db"), Refused(C::NotAFile, "T.db"),
          Refused(C::Damaged, "T.db"), Refused(C::NoAccess, "T.db")}},
        {"the table's journal",
         [this] { return JournalPath(table_); },
         [this] { ParadoxTable::Open(table_, {OpenMode::ReadOnly}); },
         {Refused(C::NotAFile, "T.db-journal"), Refused(C::NotAFile, "T.db-journal"),
          Refused(C::NotAFile, "T.db-journal"), Refused(C::NotAFile, "T.db-journal"),
          Refused(C::NotAFile, "T.db-journal"), Refused(C::NotAFile, "T.db-journal"),
          Refused(C::Damaged, "T.db-journal"), Refused(C::NoAccess, "T.db-journal")}},
        {"the draft of a save's journal of the table",
         [this] { return dir_.file("T.db-journal.new"); },
         [this] {
             SaveJournal save;
             const std::vector<std::shared_ptr<ParadoxTable>> tables{ParadoxTable::Open(table_)};
             save.Include(tables);
             WriteStatement st(*tables[0]);
             st.Append({Value::Text("saved"), Value::Integer(1)});
             st.Commit();
             save.Commit();
         },
         {gone, gone, gone, gone, Refused(C::NotAFile, "T.db-journal.new"), gone, gone, gone}},
        {"the super-journal a journal of an unfinished save names",
         [this] { return LeaveAnUnfinishedSave(); },
         [this] { ParadoxTable::Open(table_, {OpenMode::ReadOnly}); },
         {"told T.db ForeignFile; done", "told T.db ForeignFile; done",
          "told T.db ForeignFile; done", "told T.db ForeignFile; done",
          "told T.db ForeignFile; done", "told T.db ForeignFile; done",
          "told T.db JournalDamaged; done", Refused(C::NoAccess, "super-journal")}},
        {"the copy a rebuild left",
         [this] { return RebuildCopyPath(table_); },
         [this] {
             std::vector<FieldDef> fields = kFields;
             fields.push_back({"Extra", FieldType::Long, 4});
             RebuildTable(table_, fields);
         },
         {gone, gone, gone, gone, Refused(C::NotAFile, "T.db.alter"), gone, gone,
          Refused(C::NoAccess, "T.db.alter")}},
        {"the table's index, copied with it",
         [this] { return dir_.file("T.PX"); },
         [this] {
             const TempFolder backup;
             CopyTableFiles(table_, backup.path());
         },
         {Refused(C::NotAFile, "T.PX"), Refused(C::NotAFile, "T.PX"), Refused(C::NotAFile, "T.PX"),
          Refused(C::NotAFile, "T.PX"), Refused(C::NotAFile, "T.PX"), Refused(C::NotAFile, "T.PX"),
          Refused(C::Damaged, "T.PX"), Refused(C::NoAccess, "T.PX")}},
        {"the memo file of a table with memos",
         [this] { return dir_.file("M.MB"); },
         [this] { ParadoxTable::Open(dir_.file("M.db"), {OpenMode::ReadOnly}); },
         {Refused(C::NotAFile, "M.MB"), Refused(C::NotAFile, "M.MB"), Refused(C::NotAFile, "M.MB"),
          Refused(C::NotAFile, "M.MB"), Refused(C::NotAFile, "M.MB"), Refused(C::NotAFile, "M.MB"),
          Refused(C::Damaged, "M.MB"), Refused(C::NoAccess, "M.MB")}},
    };
    const testing::FolderImage image(dir_.path());
    for (const Case& c : cases) {
        ASSERT_EQ(c.outcomes.size(), Kinds().size()) << c.name;
        for (size_t k = 0; k < Kinds().size(); ++k) {
            const Kind& kind = Kinds()[k];
            SCOPED_TRACE(std::string(kind.name) + " as " + c.name);
            ClearFolder();
            image.Restore();
            const Outside outside;
            const fs::path name = c.prepare();
            if (!kind.put(name, outside)) {
                ASSERT_EQ(kind.type, static_cast<mode_t>(S_IFCHR)) << std::strerror(errno);
                std::printf("[   NOTE   ] no device can be made here: that kind is not tried\n");
                continue;
            }
            std::string expected = c.outcomes[k];
            const size_t super = expected.find("super-journal");
            if (super != std::string::npos)
                expected.replace(super, std::string("super-journal").size(),
                                 name.filename().string());
            const bool removed = expected == gone;
            // Anything but a regular file is never opened at all: a device's driver or a FIFO's
            // writer learns nothing of the engine.
            const std::optional<OpenWatch> watch =
                kind.type == S_IFREG ? std::nullopt : std::make_optional<OpenWatch>(name);
            const std::string told = InABoundedChild(c.work);
            EXPECT_EQ(Outcome(told), removed ? done : expected) << told;
            EXPECT_FALSE(watch && watch->Opened()) << "what the name holds was opened";
            struct stat st {};
            if (removed) {
                EXPECT_NE(::lstat(name.c_str(), &st), 0) << "the name was not removed";
            } else {
                EXPECT_EQ(::lstat(name.c_str(), &st), 0) << "the name was removed";
                EXPECT_EQ(st.st_mode & S_IFMT, kind.type) << "the name holds another file";
            }
            EXPECT_EQ(outside.Touched(), "");
        }
    }
}

// A link leading nowhere under the table's journal's name, put there before the table is opened
// or while a statement is open: the statement never makes a file where the link leads, and is
// refused naming the journal; the table stays as it was.
TEST_F(FolderFiles, ALinkUnderTheJournalsNameMakesNoFileWhereItLeads)
{
    const Outside outside;
    const std::string before = ReadWholeFile(table_);
    auto plant = [this, &outside] {
        ASSERT_EQ(::symlink(outside.missing.c_str(), JournalPath(table_).c_str()), 0);
    };
    for (const bool beforeTheOpen : {true, false}) {
        SCOPED_TRACE(beforeTheOpen ? "put there before the open"
                                   : "put there while a statement is open");
        fs::remove(JournalPath(table_));
        try {
            if (beforeTheOpen)
                plant();
            auto table = ParadoxTable::Open(table_);
            WriteStatement st(*table);
            st.Append({Value::Text("new"), Value::Integer(99)});
            if (!beforeTheOpen)
                plant();
            st.Commit();
            ADD_FAILURE() << "the statement was written";
        } catch (const EParadoxError& e) {
            EXPECT_EQ(e.Cause(), TFailureCause::NotAFile) << e.message();
            EXPECT_EQ(e.Subject(), "T.db-journal") << e.message();
        }
        EXPECT_EQ(outside.Touched(), "");
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside.missing)));
        EXPECT_TRUE(ReadWholeFile(table_) == before) << "the table was changed";
    }
}

// A FIFO under the table's journal's name: the open (for reading or writing) is refused at
// once, naming it, and keeps no lock of the table, so no other workplace is told it is busy.
// On a FIFO nobody writes to the opening would wait for ever: the child doing it is killed
// after a minute, and the test fails.
TEST_F(FolderFiles, AFifoUnderTheJournalsNameIsRefusedAndHoldsNoLock)
{
    ASSERT_EQ(::mkfifo(JournalPath(table_).c_str(), 0666), 0);
    const std::string told = OutputOfBoundedChild(
        [this] {
            std::string seen;
            for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
                seen += Outcome(WhatItDid([this, mode] { ParadoxTable::Open(table_, {mode}); }));
                seen += HeldByAnother(table_) ? ", held; " : ", free; ";
            }
            return seen;
        },
        kWatchdogSeconds, kChildMemory);
    const std::string refused = Refused(TFailureCause::NotAFile, "T.db-journal") + ", free; ";
    EXPECT_EQ(told, refused + refused);
    EXPECT_TRUE(fs::is_fifo(JournalPath(table_)));
}

// A link leading nowhere under the name of the draft a save writes the table's journal under,
// put there before the table is opened or after: every save goes on, the link goes, and no file
// is made where it leads.
TEST_F(FolderFiles, ALinkUnderTheDraftsNameNeverStopsASave)
{
    const Outside outside;
    const fs::path draft = dir_.file("T.db-journal.new");
    auto save = [](const std::shared_ptr<ParadoxTable>& table, int row) {
        SaveJournal save;
        save.Include({table});
        WriteStatement st(*table);
        st.Append({Value::Text("saved"), Value::Integer(row)});
        st.Commit();
        save.Commit();
    };
    for (const bool beforeTheOpen : {true, false}) {
        SCOPED_TRACE(beforeTheOpen ? "put there before the open" : "put there after the open");
        auto plant = [&outside, &draft] {
            ASSERT_EQ(::symlink(outside.missing.c_str(), draft.c_str()), 0);
        };
        if (beforeTheOpen)
            plant();
        const std::shared_ptr<ParadoxTable> table = ParadoxTable::Open(table_);
        if (!beforeTheOpen)
            plant();
        const size_t rows = table->RecordCount();
        EXPECT_NO_THROW(save(table, 1));
        EXPECT_NO_THROW(save(table, 2));
        EXPECT_EQ(ParadoxTable::Open(table_)->RecordCount(), rows + 2);
        EXPECT_FALSE(fs::exists(fs::symlink_status(draft)));
        EXPECT_EQ(outside.Touched(), "");
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside.missing)));
    }
}

}  // namespace
}  // namespace paradox::folderfiles
