#pragma once

// A save that writes several tables, one statement after the other, all or nothing: also when
// the process dies at any step of it (killed, crashed, the power cut), and when one of its
// statements fails. The scheme is SQLite's super-journal.
//
// Contract:
// - Include() holds each table for the save until its end, as ParadoxTable::HoldExclusive does:
//   no other object or process reads or writes it meanwhile. The calling thread's statements
//   on it write through and read their own changes.
// - A statement on an included table journals the bytes it changes as every statement does,
//   but into the table's journal kept for the save (`NAME.DB-journal`), one statement's after
//   the other, instead of a journal that goes once the statement is written; it is the file's
//   journal, whichever object of the thread writes the file. That journal names the save's
//   super-journal: `zmsave-<16 hex digits>.journal` beside the first table the save writes,
//   which names every table journal of the save.
// - Order on disk: the super-journal (naming the table's journal) and its folder are synced
//   before a table's journal is made, a table's journal (and its folder, when new) before the
//   table bytes it saves are written, and the table after each statement.
// - Commit() removes the super-journal and syncs its folder: this is the moment the save
//   happens. The tables' journals go after it. A save that ends without Commit() (destroyed;
//   a scope left by an exception) puts every table back as it was before the save, from their
//   journals, before it lets go of them; what it cannot put back (the disk failing, the
//   process dying) the next open of the table does.
// - The next open of a table (in any process) whose journal names a super-journal that is
//   still there rolls the table back to its state before the save, as it rolls back a
//   statement's journal, and tells so (the handler set below, else standard error); a journal
//   whose super-journal is gone belongs to a save that happened and is deleted unused. A
//   journal that does not fit its file is set aside, never applied (UnmatchedJournalPath). The
//   open that rolls back a save's last table removes the super-journal; one that names no
//   table journal any more (the process died before its first table was written) is removed
//   by the next save that makes a super-journal in its folder. A live save's super-journal is
//   locked (an fcntl lock on the whole file), so that nobody removes it.
// - One save per thread at a time; it is the thread's until it ends. Tables the thread writes
//   without including them are written statement by statement, as ever.
// - Errors throw EParadoxError naming the table and what failed.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace paradox {

class FileLayer;
class ParadoxTable;

class SaveJournal {
public:
    // Becomes the calling thread's save; EParadoxError when the thread has one. `files`: where
    // the save's own changes go (nullptr: the default layer at each change); a statement's go
    // where its table's do.
    explicit SaveJournal(FileLayer* files = nullptr);
    // Without Commit(): takes every table of the save back (see above). Never throws.
    ~SaveJournal();
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // The calling thread's save, or nullptr.
    static SaveJournal* Current();

    // Holds the tables for the save (objects opened for writing); a table the save holds
    // already is left as it is. When one cannot be held (EParadoxError, cause Locked while
    // another holds it past the wait), none of those this call took stays held.
    void Include(const std::vector<std::shared_ptr<ParadoxTable>>& tables);

    // Makes the save happen and lets go of its tables. Throws EParadoxError when it cannot; the
    // tables are taken back then, as without Commit().
    void Commit();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Told of every table that an open took back to its state before a save that did not finish,
// on the thread that opened the table, while it holds the table's locks: it must not use the
// table. The handler may be set and replaced at any time; nullptr: standard error hears.
using SaveTakenBackHandler = std::function<void(const std::filesystem::path& table)>;
void SetSaveTakenBackHandler(SaveTakenBackHandler handler);

namespace detail {

// Internal to the engine: how a statement and an open meet the saves.
struct Journal;
struct SaveMember;
// The calling thread's save's part for the table file (device, inode), when the save holds it.
SaveMember* CurrentSaveMember(dev_t device, ino_t inode);
// Whether the calling thread's save has made the file's journal: it is then the save's own,
// never one a dead writer left.
bool CurrentSaveKeepsJournal(dev_t device, ino_t inode);
// Puts one statement's journal of the member's table on disk (see the contract for the order);
// `mode`: the table file's permissions, for a new journal.
void JournalInSave(SaveMember& member, const Journal& journal, mode_t mode, FileLayer& files);
// Removes the super-journal when no table journal it names is left and no save holds it.
void RemoveSuperJournalIfDone(const std::filesystem::path& superJournal, FileLayer& files);
// Tells that the table was taken back to its state before an unfinished save.
void ReportSaveTakenBack(const std::filesystem::path& table);

// What a save needs of a table object.
struct SaveTableAccess {
    static int Fd(ParadoxTable& table);
    static dev_t Device(const ParadoxTable& table);
    static ino_t Inode(const ParadoxTable& table);
    // The next read of the table takes the file afresh.
    static void ReadAgain(ParadoxTable& table);
};

}  // namespace detail
}  // namespace paradox
