#pragma once

// Our own engine for Paradox table files (.DB).
//
// Contract:
// - A table is one `NAME.DB` file. We create, read and write unkeyed tables (file type 2);
//   keyed tables (type 0, .PX beside them) and tables with memo/BLOB fields are read only:
//   a write statement on them throws EParadoxError. Encrypted tables are refused at open.
// - Values cross the API in the value model below; text is UTF-8 in the API and the table's
//   code page (1251 for ours) on disk.
// - Reading works on snapshots: `Snapshot()` gives an immutable picture of every record, in
//   the table's own order (the block chain). Record ids are positions 0..RecordCount()-1 in
//   that snapshot; a snapshot a caller holds stays valid and unchanged even when the table
//   is refreshed or written.
// - `RefreshIfChanged()` notices another process's (or another object's) change through the
//   file's size, time stamp and header counters, and reads the table again. Readers take a
//   shared lock while reading, so they never see half a statement.
// - Writing goes through a `WriteStatement`: it takes the table's writer lock (fcntl, open
//   file description locks, so it also excludes other objects in the same process); when the
//   path names another file by then (the table was rebuilt and exchanged), it opens the path
//   again, takes the lock there and checks again, so a statement always goes to the file the
//   path names (its Base().Fields() are that file's, which may differ from the old). It brings
//   the snapshot up to date, collects appends, updates and deletes by record id of that snapshot
//   (ids stay valid for the whole statement; appended records get ids from RecordCount() on),
//   and `Commit()` writes them atomically: the bytes of the blocks and header that change go to
//   a journal beside the table (`NAME.DB-journal`), the journal is synced, the table written and
//   synced, the journal deleted. A leftover journal (a process died mid-write) is rolled back by
//   the next reader or writer, when it fits the file: it holds the file's first bytes before and
//   after the change and the lengths the change passes through, and one that another file cannot
//   show is set aside (UnmatchedJournalPath), never applied. A statement destroyed without
//   `Commit()` changes nothing.
// - The table, its journal, its family files and what the engine leaves beside it are opened
//   as regular files only, never through a link at their name and never waiting for a FIFO's
//   writer (FolderFiles.h): a link, FIFO, socket, folder or device under such a name fails with
//   EParadoxError naming it, cause NotAFile; a file longer than its kind can be (a file of
//   the table's family longer than the longest table, some 2 GB, a journal longer than four
//   times that) is never read and fails with cause Damaged, but for the table itself, which
//   opens damaged with its sound part read.
// - A save over several tables (SaveJournal.h) keeps each table's journal from its first
//   statement to the save's end, so that the save's statements are taken back together.
// - After a commit the table's snapshot shows the new state: surviving records keep their
//   order, appended ones follow at the end.
// - Every header count is exact after each commit; blocks are written in physical chain order,
//   full except the last, with no free blocks (a table written by another program in another
//   layout is compacted this way by its first write).
// - A damaged file opens with EParadoxError when its header is unusable, else reads what is
//   sound and reports the damage in `Damage()`; writes to a damaged table are refused.
// - Errors throw EParadoxError naming the table file and what failed; a damaged or refused table
//   with what the engine found (Exception::Finding), for the program to say it in its words.
// - A ParadoxTable and its WriteStatement are used by one thread at a time; a snapshot may
//   be read by any number of threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace paradox {

class FileLayer;
struct TableState;
namespace detail {
struct SaveTableAccess;
}

class EParadoxError : public Exception {
public:
    using Exception::Exception;
};

// Field type codes as stored in the header.
enum class FieldType : uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// A field as stored: `size` is the header's size byte: the length of Alpha and Bytes, the
// number of decimals of BCD, leader + 10 of memo/BLOB fields, the byte width of the others
// (Date/Long/Time/AutoInc 4, Short 2, Number/Money/Timestamp 8, Logical 1).
struct FieldDef {
    std::string name;  // UTF-8
    FieldType type = FieldType::Alpha;
    int size = 0;

    bool operator==(const FieldDef&) const = default;
};

// Bytes the field takes in a record (BCD: 17).
int FieldByteWidth(const FieldDef& field);
// The size byte of a fixed-width type (2 for Short ...); 0 for Alpha, Bytes, BCD, memo types.
int DefaultFieldSize(FieldType type);
// "Alpha", "Short" ... for messages.
const char* FieldTypeName(FieldType type);

// One value. Blank (all-zero bytes on disk) is Null.
//   Alpha, Memo kinds  -> Text (UTF-8); Bytes -> Text holding the raw bytes
//   Short, Long, AutoInc -> Integer
//   Date               -> Integer: whole TDateTime days (30.12.1899 = 0)
//   Time               -> Integer: milliseconds of the day
//   Number, Money, BCD -> Float
//   Timestamp          -> Float: TDateTime
//   Logical            -> Bool
// Writing converts between Integer, Float and Bool where the field needs it (a Float into an
// integer field must be whole), a Text holding a number into a number field, and an empty
// Text into a non-text field as Null. Alpha text is cut to the field's length in characters.
// Anything else, or a number out of the field's range, throws EParadoxError.
class Value {
public:
    enum class Kind : uint8_t { Null, Integer, Float, Text, Bool };

    Value() = default;
    static Value Integer(int64_t v);
    static Value Float(double v);
    static Value Text(std::string v);
    static Value Bool(bool v);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    // Integer, Bool (0/1) and Float (truncated) as integer; Null is 0.
    int64_t asInteger() const;
    // Any number kind as double; Null is 0.
    double asFloat() const;
    // Text as is; Null is empty; numbers are not converted (empty).
    const std::string& asText() const { return text_; }
    bool asBool() const { return asInteger() != 0; }

    bool operator==(const Value& other) const;

private:
    Kind kind_ = Kind::Null;
    int64_t integer_ = 0;
    double float_ = 0;
    std::string text_;
};

using Record = std::vector<Value>;

// The rows a new table of this system must be able to hold: a library of a million songs
// with as much again to grow, and far more than a month's (or a year's) report rows.
constexpr uint32_t kRowsOfANewTable = 2'000'000;

// Settings of a new table. Defaults make the tables this system writes: Paradox 7 file,
// blocks of 2 KB or larger, "Pdox ANSI Cyrillic" (code page 1251, sort order "ancyrr").
// `TableOptions()` of an open table gives its own, so a rebuild keeps them.
struct CreateOptions {
    uint8_t version = 0x0C;    // file version byte (0x0C = 7.x; 0x09 4.x; 0x0B 5.x)
    // The smallest block; it grows by the block sizes every reader accepts (1, 2, 4 KB, and
    // 16 and 32 KB in Paradox 5 and later files) until a record fits and the file's 65535
    // blocks hold `rowsToHold` rows (as far as 32 KB blocks can).
    uint8_t blockSizeKb = 2;
    uint32_t rowsToHold = kRowsOfANewTable;  // 0 for an existing table's: its block stays
    uint8_t sortOrder = 0x8F;  // language driver id
    uint16_t codePage = 1251;
    std::string sortOrderName = "ancyrr";
};

enum class OpenMode {
    ReadOnly,   // never writes; WriteStatement throws
    ReadWrite,  // writes through WriteStatement
    Exclusive,  // ReadWrite holding the writer lock for the object's life: other objects and
                // processes wait (and time out) for their writes
};

// The lock wait of tables opened without a wait of their own (the SQL layer's). A program
// whose interface thread must not stall longer than its audio queue sets it shorter.
int DefaultLockTimeoutMs();
void SetDefaultLockTimeoutMs(int ms);

// The time lock waits are measured and slept by: steady real time, for the other holder is
// another process or object, not something the program's clock drives. A test puts in time of
// its own to tell exactly how long the waits took.
class LockWaitTime {
public:
    virtual ~LockWaitTime() = default;
    virtual int64_t NowNs() = 0;
    virtual void SleepNs(int64_t ns) = 0;
};
// Every thread's lock waits go by `time` from now on (nullptr: real time again).
void SetLockWaitTime(LockWaitTime* time);

// Bounds every lock wait of the calling thread while it lives, whatever wait the tables were
// opened with: together the waits end `ms` after the scope began (0: a lock another holder
// has is given up at once). A scope inside another ends no later than the outer one. The
// tables whose lock was given up are noted, in this scope and every scope around it, so that
// a caller that must not wait (a timer of the interface thread) can try again later and tell
// when it lasts.
class LockWaitBudget {
public:
    explicit LockWaitBudget(int ms);
    ~LockWaitBudget();
    LockWaitBudget(const LockWaitBudget&) = delete;
    LockWaitBudget& operator=(const LockWaitBudget&) = delete;

    // The file names of the tables whose lock this scope gave up, each once, in order.
    const std::vector<std::string>& GivenUp() const { return givenUp_; }

private:
    friend struct LockWaitBudgetAccess;
    int64_t deadlineNs_;
    LockWaitBudget* outer_;
    std::vector<std::string> givenUp_;
};

// Whether another table object or process holds a lock that keeps a statement from writing
// to the table now: a writer's, or a reader's. Waits for nothing; a missing or unreadable
// file is held by nobody.
bool HeldByAnother(const std::filesystem::path& tableFile);

struct OpenOptions {
    OpenMode mode = OpenMode::ReadWrite;
    // How long to wait for another writer's or reader's lock before EParadoxError (0: fail
    // at once when the lock is taken).
    int lockTimeoutMs = DefaultLockTimeoutMs();
    // Where file changes go; nullptr = the real file system. Tests pass a failing layer.
    FileLayer* files = nullptr;
};

// A field's value as a scan hands it on one at a time, without a Value: `integer` holds
// Integer and Bool (0/1), `real` Float, `text` Text (see TableSnapshot::View for how long
// the text's bytes stay valid).
struct FieldView {
    Value::Kind kind = Value::Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

enum class CompareOp : uint8_t { Equal, Less, LessOrEqual, Greater, GreaterOrEqual };

// Whether `a op b` holds.
template <class T>
bool Holds(CompareOp op, T a, T b)
{
    switch (op) {
        case CompareOp::Equal:
            return a == b;
        case CompareOp::Less:
            return a < b;
        case CompareOp::LessOrEqual:
            return a <= b;
        case CompareOp::Greater:
            return a > b;
        case CompareOp::GreaterOrEqual:
            return a >= b;
    }
    return false;
}

// A comparison of one field with a constant, tested on a record's stored bytes so that a
// scan never decodes the records it rules out. Made by TableSnapshot::PrepareTest.
struct StoredTest {
    size_t offset = 0;
    size_t width = 0;
    FieldType type = FieldType::Alpha;
    CompareOp op = CompareOp::Equal;
    bool real = false;  // compare `number` (a Float constant) rather than `integer`
    int64_t integer = 0;
    double number = 0;
    std::string bytes;  // an Alpha constant in the table's own code page
};

// An immutable picture of a table's records.
class TableSnapshot {
public:
    TableSnapshot(std::shared_ptr<const TableState> state,
                  std::shared_ptr<const std::vector<FieldDef>> fields);

    const std::vector<FieldDef>& Fields() const { return *fields_; }
    size_t RecordCount() const;
    // Empty when the table read cleanly, else what was wrong (only the sound part was read).
    const std::string& Damage() const;
    // What Damage() says, as found (for a program to say it in its own words).
    const TFailureFinding& DamageFinding() const;
    Value Get(size_t record, size_t field) const;
    // The text of an Alpha field, as Get gives it, into `text` (its memory reused, so that a
    // scan of many records allocates nothing); false, and `text` untouched, for a field of
    // another type.
    bool GetAlpha(size_t record, size_t field, std::string& text) const;
    Record GetRecord(size_t record) const;
    // The value Get gives, as a view: an Alpha text that needs no conversion points into the
    // snapshot (valid while it lives), any other text into `buffer` (valid until its next use).
    FieldView View(size_t record, size_t field, std::string& buffer) const;

    // A test of `field` against `value` that gives what comparing the value Get gives would
    // (a blank field matches nothing, an Alpha one only an empty text): Alpha fields compare
    // texts for equality, fields of whole numbers (Short, Long, AutoInc, Date as its day
    // number, Time) and Number and Money fields compare with an Integer or Float value.
    // nullopt for any other field, value kind or operator: the caller then tests it itself.
    std::optional<StoredTest> PrepareTest(size_t field, CompareOp op, const Value& value) const;
    bool Passes(size_t record, const std::vector<StoredTest>& tests) const;

private:
    friend class ParadoxTable;
    friend class WriteStatement;
    std::shared_ptr<const TableState> state_;
    std::shared_ptr<const std::vector<FieldDef>> fields_;
};

class WriteStatement;
class ParadoxTable;
struct StatementChanges;

// The one way to copy a table's files without the engine reading them (backups, archives,
// exchange): the table is opened through the engine first, which rolls back what a writer
// that died left behind, and its file and family files (same name with .PX, .MB, .VAL ...,
// any letter case) are copied into `targetFolder` while a read lock keeps every writer out,
// so the copy holds whole statements only. Files of the same names in the target are
// replaced. Throws EParadoxError when the table cannot be opened, when an unfinished change
// cannot be rolled back (a journal stays beside it), or when a file cannot be copied.
void CopyTableFiles(const std::filesystem::path& tableFile,
                    const std::filesystem::path& targetFolder);

class ParadoxTable {
public:
    // Makes a new empty unkeyed table file; fails if `file` exists. Written beside the target
    // and linked into place, so no half-made table is ever seen.
    static void Create(const std::filesystem::path& file, const std::vector<FieldDef>& fields,
                       const CreateOptions& options = {}, FileLayer* files = nullptr);

    static std::unique_ptr<ParadoxTable> Open(const std::filesystem::path& file,
                                              const OpenOptions& options = {});
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const std::filesystem::path& FilePath() const { return path_; }
    // The fields as stored. A refresh that finds the table rebuilt by another process (other
    // fields) replaces the list; references to the old one stay valid through snapshots.
    const std::vector<FieldDef>& Fields() const { return *fields_; }
    // Index of the field named so, letters of any case (Cyrillic included).
    std::optional<size_t> FindField(std::string_view name) const;
    bool IsKeyed() const;
    // Whether WriteStatement may be used: opened for writing, unkeyed, no memo fields, sound.
    bool IsWritable() const;
    // Throws EParadoxError naming the table and why a statement may not be used where
    // IsWritable() is false: cause NoAccess for an object open for reading only, Refused
    // (finding Keyed or MemoFields) for a table of a kind that is only read, Damaged with its
    // finding for a damaged one.
    void CheckWritable() const;
    // Empty when the table read cleanly, else what was wrong (the sound part was read).
    const std::string& Damage() const;
    const TFailureFinding& DamageFinding() const;
    CreateOptions TableOptions() const;

    // The current snapshot (no file access).
    std::shared_ptr<const TableSnapshot> Snapshot() const { return snapshot_; }
    size_t RecordCount() const { return snapshot_->RecordCount(); }
    Value Get(size_t record, size_t field) const { return snapshot_->Get(record, field); }
    Record GetRecord(size_t record) const { return snapshot_->GetRecord(record); }

    // Reads the table again when the file changed since it was last read; true if it did.
    bool RefreshIfChanged();

    // Holds the writer lock of an object opened for writing across statements, so a caller
    // can look a record up and then write it with no other writer in between, without
    // opening (and reading) the table again as an Exclusive object would. Holds nest; the
    // lock goes with the last LetGoWriter. Other objects and processes wait for it as for a
    // statement. Throws EParadoxError when the object is read only or the lock times out.
    void HoldWriter();
    void LetGoWriter();

    // Holds the writer lock and keeps readers out as well, as an Exclusive object does, until
    // the last LetGoExclusive: for a save that writes several statements (or tables) one after
    // the other and must find every one of them writable once it has begun. The object's own
    // statements and reads go on meanwhile; other objects and processes wait for it (and time
    // out) for their reads and writes. Holds nest. Throws EParadoxError (cause Locked when
    // another holds the table past the wait) when the object is read only or a lock times
    // out; nothing is held then.
    void HoldExclusive();
    void LetGoExclusive();

private:
    friend class WriteStatement;
    friend struct detail::SaveTableAccess;
    friend void CopyTableWithFamily(
        const std::filesystem::path&, const std::filesystem::path&,
        const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>&);
    struct Impl;
    ParadoxTable(std::filesystem::path path, std::unique_ptr<Impl> impl);

    std::filesystem::path path_;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<const std::vector<FieldDef>> fields_;
    std::shared_ptr<const TableSnapshot> snapshot_;
};

// One atomic change of a table (RAII). Holds the writer lock from construction to
// Commit() or destruction; without Commit() nothing is written.
class WriteStatement {
public:
    explicit WriteStatement(ParadoxTable& table);
    ~WriteStatement();
    WriteStatement(const WriteStatement&) = delete;
    WriteStatement& operator=(const WriteStatement&) = delete;

    // The snapshot the record ids refer to (the table as it stood when the statement began).
    // Like every member below, only while the statement is live (before Commit()).
    const TableSnapshot& Base() const;
    // Records of the statement's own view: base records not deleted plus appended ones.
    Record Read(size_t id) const;
    bool IsDeleted(size_t id) const;

    // Appends a record (fields in table order; a short record is filled with blanks). A
    // blank AutoInc field gets the next number. Returns the new record's id.
    size_t Append(const Record& values);
    // Replaces a record (fields in table order).
    void Update(size_t id, const Record& values);
    // Replaces some fields of a record (by field index); the others keep their bytes.
    void UpdateFields(size_t id, const std::vector<std::pair<size_t, Value>>& values);
    void Delete(size_t id);

    // Writes everything atomically and releases the lock. Afterwards the statement is spent.
    void Commit();

private:
    std::string& ChangedBytes(size_t id);

    ParadoxTable& table_;
    std::shared_ptr<const TableSnapshot> base_;
    std::unique_ptr<StatementChanges> changes_;
    bool done_ = false;
};

// Copies a table file whole to `target`, even while another process writes to it: a journal
// left beside the table is rolled back first, the file is read under the engine's shared
// lock (no statement writes meanwhile), written to a temporary file beside the target,
// synced, and renamed over the target. Cut off part-way, it leaves the old target as it was.
// Throws EParadoxError naming the table or the target and what failed.
void CopyTableFile(const std::filesystem::path& tableFile, const std::filesystem::path& target);

// The table file's journal: beside it, named `<file name>-journal`.
std::filesystem::path JournalPath(const std::filesystem::path& tableFile);

// Where a leftover journal that does not fit the table file beside it is set aside (the
// table was removed and made again, or another copy put in its place, after a writer died):
// `<journal name>.unmatched`, or `.unmatched2` ... when that name is taken. Such a journal is
// never rolled back; the open that finds it tells the program's log.
std::filesystem::path UnmatchedJournalPath(const std::filesystem::path& tableFile);

// A rebuild's copy beside the table: `<file name>.alter`; and where the old file steps aside
// on a file system that cannot exchange two names: `<file name>.old`. Such files left by a
// rebuild that was cut off are removed by the next open of the table for writing, once no
// rebuild runs and no statement uses them.
std::filesystem::path RebuildCopyPath(const std::filesystem::path& tableFile);
std::filesystem::path RebuildAsidePath(const std::filesystem::path& tableFile);

// Renames `from` to `to`, failing (EParadoxError) if `to` exists: never replaces a file.
void RenameFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                         FileLayer* files = nullptr);

// The table file (listed first, whether it exists or not) and its family files beside it (same
// name with .PX, .MB, .VAL, .TV, .FAM, .Xnn, .Ynn, .XGn, .YGn), found without regard to
// letter case.
std::vector<std::filesystem::path> TableFamily(const std::filesystem::path& tableFile);

// Deletes a table file and its family files (same name with .PX, .MB, .VAL, .TV, .FAM,
// .Xnn, .Ynn, .XGn, .YGn, any letter case) and its journal. Waits for the writer lock so
// no statement is cut off, as long as a table opened now would (DefaultLockTimeoutMs). A missing
// table file is not an error. `files`: where the deletions go (nullptr: the real file system).
void DeleteTable(const std::filesystem::path& tableFile, FileLayer* files = nullptr);

// Waits until nobody holds the writer lock of the file `tableFile` names (a statement, or a
// rebuild of the table by ALTER), for up to `timeoutMs`. False when the wait ran out; a
// missing file, or a name that holds no regular file (a link, a folder ...), is nobody's.
// Throws EParadoxError when the file cannot be opened.
bool WaitForWriter(const std::filesystem::path& tableFile, int timeoutMs);

// One change of a table file's raw bytes.
struct FileChange {
    uint64_t offset = 0;
    std::string bytes;
};

// Writes raw changes to a table file as one atomic step, through the same journal as a
// statement's commit: the bytes about to be replaced go to the journal first, then the
// changes, and the file is cut or grown to `newLength`. A process killed at any moment
// leaves the file as before (the next open rolls the journal back) or as after; a failed
// write is rolled back at once when it can be. For tools that mend a file the engine itself
// cannot read (the repair tool): `fd` is open for reading and writing, and the caller keeps
// every other reader and writer out while it runs. Throws EParadoxError.
void WriteFileChanges(int fd, const std::filesystem::path& tableFile,
                      const std::vector<FileChange>& changes, uint64_t newLength,
                      FileLayer* files = nullptr);

}  // namespace paradox
