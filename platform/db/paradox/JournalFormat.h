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
// A save's journal of one table (the same name): magic, the super-journal's path from the
// journal's folder, a checksum of both, then one statement's journal after another, each after
// its length. Each is on disk before its statement writes the table, so only the last may be
// cut off, and that one never reached the table.
//
// A save's super-journal: magic, then the paths of the save's table journals from its folder,
// each after its length and followed by its checksum; a path cut off was never a journal.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

class FileLayer;

namespace detail {

// How much of the file's start a journal keeps: the fixed header and the field counts.
constexpr size_t kJournalHeadBytes = 0x78;

struct JournalEntry {
    uint64_t offset = 0;
    std::string bytes;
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

// A save's journal of one table.
bool IsSaveJournal(std::string_view data);
std::string SaveJournalHead(const std::string& superJournal);
std::string SaveJournalPart(const Journal& journal);
struct SaveJournalContent {
    std::string superJournal;  // from the journal's folder
    std::vector<Journal> journals;
};
// False when even the head was cut off.
bool DecodeSaveJournal(std::string_view data, SaveJournalContent& content);

// A save's super-journal.
std::string SuperJournalHead();
std::string SuperJournalEntry(const std::string& tableJournal);
// The table journals it names (from its folder), as far as they were written whole.
std::vector<std::string> DecodeSuperJournal(std::string_view data);

}  // namespace detail
}  // namespace paradox
