#pragma once

// The journals of the engine's changes as they lie on disk, and how they are put back.
// Internal to the engine; ParadoxTable.h and SaveJournal.h say what the journals promise.
//
// A statement's journal (`NAME.DB-journal`): magic, the file's length before the change and the
// least and most it may have while the change is written, its first bytes before and after
// the change, the entries (offset, length, bytes) and a checksum over all of it. A journal that
// does not check out was cut off while being written, before the table was touched, and is
// simply dropped. The lengths and first bytes tell which file the journal belongs to: the
// header changes with every statement (its statement counter at least), so a table removed and
// made again, or an older copy put in its place, does not show the bytes the journal expects,
// and rolling the journal back into it would damage it. (The file's inode is no proof either
// way: a new file often gets the number of a removed one, and a folder copied elsewhere keeps
// its journals good.)
//
// A save's journal of one table (the same name): magic, the name of the save's super-journal in
// the journal's folder, the save's identity, a checksum of them, then one part for each
// statement, each after its length: the statement's journal, the bytes each of its entries
// wrote, and a checksum. Each part is on disk before its statement writes the table, so only the
// last may be cut off, and that one never reached the table; the journal gets its name only once
// its head and first part are on disk, so one that cannot be read was damaged. The bytes written
// tell the table the save wrote from another table that shows the same first bytes: every byte a
// part saved must hold a value one of the parts saved or wrote there.
//
// A save's super-journal: magic, a folder's path (empty in the first folder's), the save's
// identity and a checksum of them, then the names of the save's table journals in its folder
// (and, in the first folder's, the paths of the other folders' super-journals), each after its
// length and followed by its checksum; a name cut off was never a journal. A save over several
// folders has one in each, all of one name: the first folder's decides whether the save happened
// and names the others (by their path from its folder); each other one names, after its magic, the
// first one's folder from its own.
//
// The save's identity (a number drawn at random for each save) ties the journals and
// super-journals of one save together: a super-journal put under the name of another save's
// (a copy of another station's, say) is never taken for the one its journals name.
//
// No journal the engine writes is longer than kMostJournalBytes, and no super-journal longer
// than kMostSuperJournalBytes: a longer file under such a name is none of ours, and is never
// read whole.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/paradox/ParadoxFormat.h"

namespace paradox {

class FileLayer;

namespace detail {

// How much of the file's start a journal keeps: the fixed header and the field counts.
constexpr size_t kJournalHeadBytes = 0x78;

// The longest journal of one table: a statement's keeps each byte of the table (no longer than
// kMostTableBytes) once at most, with the head of its entry; a save's parts keep what their
// statements wrote as well. A save that would need more fails and is taken back.
constexpr uint64_t kMostJournalBytes = 4 * kMostTableBytes;
// The longest super-journal: a save over far more tables and folders than a station has.
constexpr uint64_t kMostSuperJournalBytes = 1 << 20;

struct JournalEntry {
    uint64_t offset = 0;
    std::string bytes;
    std::string after;  // what the change wrote there (kept by a save's parts only)
};

// One statement's change of a table file.
struct Journal {
    uint64_t originalLength = 0;
    uint64_t leastLength = 0;
    uint64_t mostLength = 0;
    std::string headBefore;
    std::vector<JournalEntry> headWrites;
    std::vector<JournalEntry> entries;
};

std::string EncodeJournal(const Journal& journal);

// Whether the data (of at least kJournalMagicBytes) begins as a journal of ours does, of any
// kind or version: only such a file is worth reading whole.
constexpr size_t kJournalMagicBytes = 8;
bool BeginsAsJournal(std::string_view data);

// Incomplete: cut off (or no journal of ours); Unbound: an earlier version's, naming no file.
enum class JournalKind { Incomplete, Unbound, Bound };
JournalKind DecodeJournal(std::string_view data, Journal& journal);

// Whether the file is one the journals' changes may have reached, in any order and part-way
// (a write, or a roll-back, cut off): its length lies between the least and the most they
// pass through, and every byte of its start is a byte it had before one of them or one of
// them writes there.
bool JournalFitsFile(std::span<const Journal> journals, uint64_t length, std::string_view head);

// Puts back what the journals saved, the last first, cuts the file to its length before the
// first and syncs it.
void RollBackJournals(int fd, std::span<const Journal> journals, FileLayer& files);

// Whether the file's bytes where the journals saved some hold values the save's statements
// left there, in any order and part-way: before one of them or written by one. Bytes beyond
// the file's end, and where a statement grew the file, are not asked.
bool SavedBytesFitFile(std::span<const Journal> journals, int fd, uint64_t length);

// A save's journal of one table; `save`: the save's identity.
std::string SaveJournalHead(const std::string& superJournal, uint64_t save);
std::string SaveJournalPart(const Journal& journal);
struct SaveJournalContent {
    std::string superJournal;  // the name of a file in the journal's folder, as written
    uint64_t save = 0;         // the save's identity
    std::vector<Journal> journals;
    // A part after them is all there but does not check out (or is what a failed write of a
    // part left, written over by a shorter one).
    bool damaged = false;
};
// NotOne: no save's journal (a statement's, or nothing); Unreadable: a save's whose head does
// not check out; EarlierFormat: one of an earlier version, whose parts kept no written bytes or
// whose head no identity of its save. Only the head is needed to tell its super-journal and
// save: the rest of the data may be left out.
enum class SaveJournalKind { NotOne, Unreadable, EarlierFormat, Read };
SaveJournalKind DecodeSaveJournal(std::string_view data, SaveJournalContent& content);

// The bytes of a save journal's head naming the super-journal `superJournal`.
inline size_t SaveJournalHeadBytes(const std::string& superJournal)
{
    return 8 + 8 + superJournal.size() + 8 + 8;
}

// A save's super-journal.
std::string SuperJournalHead(uint64_t save);
// Of a super-journal in another folder than the save's first: `firstFolder` is the first
// one's folder from its own.
std::string OtherSuperJournalHead(const std::string& firstFolder, uint64_t save);
std::string SuperJournalEntry(const std::string& tableJournal);
struct SuperJournalContent {
    enum class Kind { None, First, Other } kind = Kind::None;  // None: no head of ours
    std::string firstFolder;                                   // an Other's
    uint64_t save = 0;                                         // the save's identity
    std::vector<std::string> journals;  // the names it lists, as far as written whole
    bool whole = false;                 // read to its end
};
SuperJournalContent DecodeSuperJournal(std::string_view data);

}  // namespace detail
}  // namespace paradox
