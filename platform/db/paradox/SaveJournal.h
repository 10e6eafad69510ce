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
//   which names every table journal of the save in its folder. Both carry the save's identity,
//   a number drawn for each save: the name alone never ties a journal to a super-journal.
// - Order on disk: the super-journal (naming the table's journal) and its folder are synced
//   before a table's journal is made; a table's journal is written whole under a name of its
//   own and renamed into place, and the folder synced, before the table bytes it saves are
//   written; the table is synced after each statement.
// - Commit() removes the super-journal and syncs its folder: this is the moment the save
//   happens. The tables' journals go after it. A save that ends without Commit() (destroyed;
//   a scope left by an exception) puts every table back as it was before the save, from their
//   journals, before it lets go of them (so does a save whose journal would grow longer than a
//   journal may be); what it cannot put back (the disk failing, the process dying) the next
//   open of the table does. Until then every read and write of such
//   a table fails, telling why, and tries the take-back again.
// - A table's journal names the super-journal of its save by name, in its own folder: a save
//   over tables of several folders keeps one in each, all of one name; the first folder's
//   decides whether the save happened and names the others, which name its folder.
// - The next open of a table (in any process) whose journal names a super-journal of its save
//   that is still there rolls the table back to its state before the save, as it rolls back a
//   statement's journal, and tells so (the handler set below, else standard error); a journal
//   whose super-journal is gone (and, in another folder than the save's first, the first
//   folder's is gone from that folder) belongs to a save that happened and is deleted unused.
// - A journal is never put back into bytes its save did not write. One that does not fit its
//   file, one whose super-journal is not one of ours (a name of another form, another kind of
//   file), one the super-journal lists that cannot be read, and one of an earlier version are
//   set aside (UnmatchedJournalPath) and told: the table stays as it stands, as the save that
//   did not finish left it. So is one whose save's outcome cannot be known: the super-journal
//   under its name is another save's (of this station or another), or the save's first folder
//   is gone (moved away) from where the super-journal of the journal's folder says.
// - Whatever else has a journal's name is no journal of ours, and is never followed or read
//   past what a journal can hold (FolderFiles.h): a table journal that is a link (one leading
//   nowhere too), FIFO, socket, folder or device fails the open (EParadoxError, cause NotAFile,
//   naming it), as one longer than a journal can be does (cause Damaged), and stays where it
//   is. Only the heads of the folder's `*-journal` files are read to learn which super-journal
//   they name. A journal's draft (`NAME.DB-journal.new`) left by a save cut off is removed,
//   whatever kind of file has its name (a link itself, never what it leads to), save a folder.
// - The engine removes, writes and locks only super-journals of its own: named
//   `zmsave-<16 hex digits>.journal` in the folder it works in, a regular file that begins
//   with their head, or an empty one (a save died between making it and writing it). The open
//   that rolls back a save's last table in a folder removes that folder's super-journal, once
//   every journal it lists is gone and no journal in the folder names it; one left so (the
//   process died before its first table was written, or the last table was opened from another
//   folder) is removed by the next save that makes one in its folder. The first folder's stays
//   while the folder of another folder's super-journal it lists is gone (moved away): the
//   journals there, wherever the folder went, learn from it that their save did not happen. A
//   live save's super-journals are locked (an fcntl lock on the whole file), so that nobody
//   removes them.
// - One save per thread at a time; it is the thread's until it ends. Tables the thread writes
//   without including them are written statement by statement, as ever.
// - Errors throw EParadoxError naming the table and what failed.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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

// What the open of a table did with the journal of a save (or statement) that did not finish.
enum class TakeBack {
    Done,            // the table is as it was before the save
    NotItsFile,      // the table file holds bytes the save did not write (another file)
    JournalDamaged,  // the journal, or its save's super-journal, cannot be read
    EarlierVersion,  // written by an earlier version, which did not note enough to check it
    ForeignFile,     // the journal names a file that is no super-journal of ours
    OutcomeUnknown,  // whether its save happened cannot be known: another save's super-journal
                     // has the name, or the save's first folder is gone
};

// Told of every table whose journal of an unfinished save (or statement) an open met: taken
// back, or set aside and left as it stands. On the thread that opened the table, while it
// holds the table's locks: it must not use the table. The handler may be set and replaced at
// any time; nullptr: standard error hears.
using SaveTakenBackHandler =
    std::function<void(const std::filesystem::path& table, TakeBack result)>;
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
// Where a save writes the table journal `journal` before it gives it its name.
std::filesystem::path JournalDraftPath(const std::filesystem::path& journal);
// What an open finds of the save `save` whose table journal `journal` names the super-journal
// `name`. Unknown: whether it happened cannot be known.
enum class SaveState { Live, Happened, Damaged, Foreign, Unknown };
// `superJournal`: the super-journal in the journal's folder, when the name is one of ours and
// not another save's.
SaveState StateOfSave(const std::filesystem::path& journal, const std::string& name, uint64_t save,
                      std::filesystem::path& superJournal);
// The super-journal in the journal's folder that lists it, or an empty path.
std::filesystem::path SuperJournalListing(const std::filesystem::path& journal);
// Removes the super-journal of the folder `superJournal` lies in when it is one of ours, no
// table journal it lists is left, the folder of every other folder's super-journal it lists is
// there, no journal in its folder names it, and no save holds it; and an empty file of a
// super-journal's name that no save holds.
void RemoveSuperJournalIfDone(const std::filesystem::path& superJournal, FileLayer& files);
// Tells what became of the table's journal.
void ReportSaveTakenBack(const std::filesystem::path& table, TakeBack result);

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
