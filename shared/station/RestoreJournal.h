#pragma once

// A restore of tables into the station's database folder as one change, also when the program
// restoring is killed at any step (a crash, a power cut): the scheme of a rollback journal.
//
// Contract:
// - A restore is known by a number drawn for it, its token (16 hex digits). Its files, all in
//   the database folder: its record ".restore-<token>-<state>.journal", the folder the restored
//   copies are gathered in ".restore-new-<token>" and the folder the station's files step aside
//   into ".restore-old-<token>".
// - A record is written whole under its name with ".part" added, synced, renamed into place
//   and the folder synced before anything it covers happens; the record of the next state is
//   in place before the one before it goes. States: 1 gathering (the record names the two
//   folders, made after it; the copies are gathered; nothing of the station changes); 2 moving
//   (it names every file that takes a station name: the copy's name, the station name, the
//   identity (inode, and birth time where the file system keeps one) of the station's file under
//   that name and of the copy; and the station ini keys the restore changes, each with its value
//   before and after); 3 done, the commit point, written once every file is in place, the folder
//   synced and the keys written. Then the station's files are removed, then the folders, then
//   the record.
// - A live restore keeps its records locked (an open-file lock, gone with the process).
// - Settling, at either program's start before it opens a table and by a restore before it
//   starts, takes each restore whose records no live restore holds. One whose last record is 1
//   or 2 is undone: every file that took a station name goes back into the copies' folder and
//   what stepped aside from under the name comes back under it, the keys take their values
//   before, the copies and folders go. One whose last record is 3 is finished: the keys take
//   their values after, the station's files that stepped aside go. Settling is idempotent: one
//   killed is settled again. It moves or removes only files the record proves the restore's own
//   (by identity), and what the restore itself took from under a name; a file another program
//   put under a name stays. Tables are held against writers while they move (TRestoreHolds).
//   Where a station's file cannot come back under its name, the record and the folders stay,
//   and each settling says where the file is.
// - A record that is no regular file, cannot be read, is damaged, or names anything but plain
//   names of the folder and the restore's own folders, is set aside ("<name>.unmatched") and
//   told, never followed. Nothing here follows a link at any of these names.
// - What is told is in Russian; errors throw ERestoreError (or the engine's, with their cause).

#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/Exceptions.h"

// A restore could not go on; the message says in Russian what failed.
class ERestoreError : public Exception {
public:
    using Exception::Exception;
};

// Why a step of a restore failed, to be said in Russian after what failed: an ERestoreError's own
// text, the cause of an error that carries one (a table locked, damaged or missing, no access, a
// full disk), a lack of memory or of file descriptors; empty when nothing true can be said in
// Russian (the error's own text is the engine's or the system's, in English).
std::string RestoreFailureCause(const std::exception& failure);
// `what` failed, with the cause where it can be said in Russian.
std::string RestoreStepFailure(const std::string& what, const std::exception& failure);

// What a name holds, the name itself looked at (a link is not followed): its inode, and its
// birth time where the file system keeps one. Two identities are the same file when their inodes
// are and, where both have a birth time, their birth times are (a share seen from another machine
// may show none).
struct TFileIdentity {
    uint64_t Inode = 0;
    int64_t BirthSeconds = 0;  // 0 with BirthNanoseconds 0: none kept
    uint32_t BirthNanoseconds = 0;
};
bool operator==(const TFileIdentity& a, const TFileIdentity& b);
// Nothing when nothing has the name.
std::optional<TFileIdentity> IdentityAt(const std::filesystem::path& file);

// Tables held against writers from before the first file of a restore moves until the object
// goes: no program writes a table meanwhile, nor converts the prices and stores their rate, and a
// writer that waited goes on in the table the name then holds.
class TRestoreHolds {
public:
    // A station table: one that does not read as a table (damaged) takes no writer and is not
    // held. ERestoreError "Таблица «…» занята другой программой" past the wait.
    void HoldStation(const std::filesystem::path& file);
    // A restored copy, which must read.
    void HoldCopy(const std::filesystem::path& file);

private:
    void Hold(const std::filesystem::path& file);
    std::vector<std::unique_ptr<paradox::ParadoxTable>> tables_;
};

// A file of a restore that takes a name of the station: its name among the copies and the name
// it takes, and what each name holds when the restore is recorded (Own: the station's file, none
// where the station has no such file; Ours: the copy).
struct TRestoreMove {
    std::string From;
    std::string To;
    std::optional<TFileIdentity> Own;
    std::optional<TFileIdentity> Ours;
};

// A key of the station ini a restore changes, with its value before and after (none: no key).
struct TRestoreKey {
    std::string Section;
    std::string Key;
    std::optional<std::string> Before;
    std::optional<std::string> After;
};
// Makes the keys of `ini` take their values after (or before) as one change, leaving a key that
// has it as it is. Throws EInOutError when the ini cannot be written.
void PutRestoreKeys(const std::filesystem::path& ini, const std::vector<TRestoreKey>& keys,
                    bool after);

// What a restore changes besides its files: station ini keys, and how the staff call what they
// hold ("курс у.е."), for what is told.
struct TRestoreSettings {
    std::vector<TRestoreKey> Keys;
    std::string Caption;
};

// The live side of a restore into `folder`. `ini`: the station ini its keys are in. `source`:
// what is restored, as told ("архива ZM20240131-140500.zip"). `files`: where its changes go
// (nullptr: the default layer at each change).
class TRestoreJournal {
public:
    // Writes the first record and makes the restore's two folders. Throws ERestoreError.
    TRestoreJournal(const std::filesystem::path& folder, const std::filesystem::path& ini,
                    std::string source, paradox::FileLayer* files = nullptr);
    // Without Commit(): Undo(). Never throws.
    ~TRestoreJournal();
    TRestoreJournal(const TRestoreJournal&) = delete;
    TRestoreJournal& operator=(const TRestoreJournal&) = delete;

    // Where the copies are gathered: each file in it takes the station name a move gives it.
    const std::filesystem::path& Incoming() const;

    // Records the moves (every file of Incoming(), in the order they are placed) and the
    // settings, then puts every copy under its station name: the station's file there steps
    // aside, exchanged with the copy in one step where the file system can. Then syncs the
    // folder and gives the keys their values after. Throws ERestoreError at the first thing that
    // fails: a file another program put under a name meanwhile ("Таблица «T3.DB» заменена другой
    // программой во время восстановления"), no rights, a full disk.
    void Place(std::vector<TRestoreMove> moves, TRestoreSettings settings);
    // The commit point, then the station's files that stepped aside go. Throws ERestoreError
    // when the commit cannot be written (Undo() then); what fails after it is left to the next
    // settling.
    void Commit();
    // Puts the station back as it was (see the contract), removing the restore's files and
    // folders when it is whole again; what could not be put back, one line each with where the
    // station's file is (the record stays then). Never throws; once is enough.
    std::vector<std::string> Undo();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// What settling found of one restore.
struct TRestoreNote {
    std::string Text;
    bool Problem = false;  // told as an error
    bool Left = false;     // the restore is not settled: its record stays for the next settling
};
// Settles every restore of `folder` killed part-way, its keys in `ini` (see the contract); one
// note each. Never throws: what fails is a note.
std::vector<TRestoreNote> SettleInterruptedRestores(const std::filesystem::path& folder,
                                                    const std::filesystem::path& ini);
// The same for the station's database folder and its ini, as the programs have chosen them.
std::vector<TRestoreNote> SettleStationRestores();
