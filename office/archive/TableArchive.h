#pragma once

// ZIP archives of table files: writing one, checking that every table in it reads back as
// it was archived, and restoring the tables from it. Every archive carries a list of its
// tables ("Tables.lst") with each table's record count and a digest of its values, taken
// from the copy that went into the archive; the check reads each table back through the
// engine and compares. No window here: the archive window and the launcher's forced archive
// call these.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/Exceptions.h"
#include "shared/station/RestoreJournal.h"

// An archive could not be written, read or restored; the message says which file and why.
class EArchiveError : public ERestoreError {
public:
    using ERestoreError::ERestoreError;
};

// Settings an archive carries beside its tables, by name, as text (no tab or line break).
using TArchiveSettings = std::map<std::string, std::string>;

struct TArchivedTable {
    std::string File;  // the table file's name in the archive ("BaseSong.db")
    uint64_t Rows = 0;
    uint64_t Digest = 0;  // of every value of every record, in the table's order
};

// The archive format this program writes; an archive of a higher number is refused. Format 2
// carries settings beside the tables.
inline constexpr int ArchiveFormat = 2;
inline constexpr const char* ArchiveListName = "Tables.lst";

// What an archive's directory declares for one entry.
struct TArchiveEntrySize {
    std::string Name;
    uint64_t Bytes = 0;
};
// An archive of a station's tables holds its list and the tables with their index and memo
// files: a few hundred entries. One that declares more is refused from the count at the end of
// its directory, before the directory itself is read (which takes a second for every hundred
// thousand entries).
inline constexpr uint64_t MaxArchiveEntries = 4096;
// The largest file a table (or a file of its family) can be: 65535 blocks of 32 KB and its
// header. The list of tables is read into memory and is a few lines per table.
inline constexpr uint64_t MaxArchiveEntryBytes = (uint64_t(65535) * 32 + 64) * 1024;
inline constexpr uint64_t MaxArchiveListBytes = uint64_t(1) << 20;
// What unpacking leaves free on the disk at least: bytes, and files that can still be made.
inline constexpr uint64_t ArchiveDiskReserve = uint64_t(64) << 20;
inline constexpr uint64_t ArchiveFilesReserve = 1000;
// What a file takes on a disk besides its blocks: its directory entry and, where the file
// system keeps inodes in its blocks, its inode.
inline constexpr uint64_t ArchiveEntryOverheadBytes = 512;

// What a disk has free, as statvfs tells it.
struct TDiskSpace {
    uintmax_t FreeBytes = 0;
    uintmax_t BlockBytes = 4096;  // a file takes whole blocks of this size
    uintmax_t FreeFiles = 0;
    bool FilesCounted = true;  // false where the file system keeps no count of its files
};
using TDiskSpaceReading = std::function<TDiskSpace(const std::filesystem::path& folder)>;
// The disk of `folder`; nothing free when it cannot be read.
TDiskSpace ReadDiskSpace(const std::filesystem::path& folder);
// What a file of `bytes` takes on a disk of blocks of `blockBytes`.
uintmax_t SpaceOnDisk(uint64_t bytes, uintmax_t blockBytes);
// Why an archive with these entries is not unpacked onto `disk` (an entry larger than a table
// can be, or more space or files in all than the disk takes with its reserve); empty when it
// may be. The list of tables is read into memory and takes no file.
std::string ArchiveSpaceProblem(const std::vector<TArchiveEntrySize>& entries,
                                const TDiskSpace& disk);

// Steps of a long run: what is done of the whole (0..100) and the table at hand.
using TArchiveProgress = std::function<void(int percent, const std::string& table)>;
// Whether this program knows a table's structure: empty when it does, else why not (a
// column of a newer structure).
using TStructureCheck = std::function<std::string(const std::string& file,
                                                  const std::vector<paradox::FieldDef>& fields)>;

// The record count and the digest of a table file as the engine reads it. Throws
// EParadoxError when it cannot be read, EArchiveError when it reads damaged.
TArchivedTable DigestTable(const std::filesystem::path& tableFile);

// Runs `copy`, which copies the table file `table`, and gives the settings that copy carries
// beside it (read as the copy is taken, so that they are those its rows stand with).
using TCopyCarrying = std::function<TArchiveSettings(const std::filesystem::path& table,
                                                     const std::function<void()>& copy)>;

// Copies each existing table (with its family files) through the engine's copy routine, so
// that each copy holds whole statements even while writers work, and packs the copies into
// `zipFile` with the settings they carry (`carrying`; none without it) in its list. The archive
// is written beside it under a temporary name, synced and renamed, so `zipFile` is either whole
// or absent. Missing tables are left out. Throws EArchiveError (nothing left behind) when a
// table cannot be copied or the archive cannot be written.
std::vector<TArchivedTable> WriteTableArchive(const std::vector<std::filesystem::path>& tableFiles,
                                              const std::filesystem::path& zipFile,
                                              const TArchiveProgress& progress = {},
                                              const TCopyCarrying& carrying = {});

struct TArchiveCheck {
    std::vector<TArchivedTable> Tables;  // as the archive's list gives them
    TArchiveSettings Settings;           // none in an archive of format 1
    std::vector<std::string> Problems;   // one line each; empty: the archive is sound
    bool Sound() const { return Problems.empty(); }
};

// Reads every table back from the archive (into a temporary folder) and compares it with
// the archive's list. A file that is not a ZIP archive, is cut short, declares more than
// MaxArchiveEntries entries, lacks the list, comes from a newer format, holds a file of no
// listed table or two files whose names differ only by letter case, or does not fit on the
// disk (`disk` reads it; by default statvfs) is refused before anything is unpacked; a table of a
// structure `structure` does not know is a problem, like a table that reads otherwise than it
// was archived. The progress is told at least every few files and megabytes unpacked.
TArchiveCheck CheckTableArchive(const std::filesystem::path& zipFile,
                                const TStructureCheck& structure = {},
                                const TArchiveProgress& progress = {},
                                const TDiskSpaceReading& disk = {});

// What a restore put in place: the table files, under the folder's names, and the settings
// they carry; and what was told of restores killed part-way that were settled before it.
struct TArchiveRestore {
    std::vector<std::string> Tables;
    TArchiveSettings Settings;
    std::vector<std::string> Settled;
};
// Runs once every table a restore replaces, and every copy that takes its place, is held
// against every writer, before the first file moves: what else the restored tables bring back
// (the prices' rate), as keys of the station ini with their values before and after. They are
// recorded with the restore and take their values after once its files are in place, while the
// tables are still held, so that no program writes a table, nor converts the prices, between
// the two; an undone restore, also one undone at the next start after a kill, gives them their
// values before. A throw refuses the restore, nothing moved.
using TRestorePlanning = std::function<TRestoreSettings(const TArchiveRestore& restoring)>;

// Replaces the tables of `folder` by those of the archive, after the archive passed its
// check (else EArchiveError with the problems, nothing touched). The folder's programs find a
// table by its name in any letter case: a file of the archive takes the place of the folder's
// file whose name differs from its own only by case, under the folder's name (a file of a
// table's family takes the stem of the folder's table), and a folder holding two such files
// for one of the archive's is refused (EArchiveError naming them). The restore is one change,
// also when the program is killed at any step of it (TRestoreJournal; its keys in the station
// ini): every table it replaces, and every copy that takes its place, is held against writers
// from before `planning` runs until the restore is whole (a table held by another program past
// the wait refuses the restore, naming it); each station file steps aside, exchanged with its
// copy in one step where the file system can, and the station's files are removed only once
// the restore is whole. Whatever fails (a file another program put under a name meanwhile, no
// rights, a full disk, `planning`, the keys), every station file is put back and checked under
// its name; one that cannot be stays aside, and the error says where. Restores of the folder
// killed part-way are settled first (one that cannot be refuses this one). Errors say in
// Russian what failed. Tables of the folder that the archive lacks stay as they are.
TArchiveRestore RestoreTableArchive(const std::filesystem::path& zipFile,
                                    const std::filesystem::path& folder,
                                    const TStructureCheck& structure = {},
                                    const TArchiveProgress& progress = {},
                                    const TDiskSpaceReading& disk = {},
                                    const TRestorePlanning& planning = {});

// Every table file of a folder of copies (a daily backup) read through the engine; one line
// per table that does not read, and per two files whose names differ only by letter case.
std::vector<std::string> CheckTableFolder(const std::filesystem::path& folder);
// Runs `copy`, which copies the tables of a folder of copies for a restore, while the folder
// holds one whole backup that nothing writes into, and gives the settings those very copies
// carry. Throws EArchiveError when it cannot.
using TCopiesTaking = std::function<TArchiveSettings(const std::function<void()>& copy)>;
// Replaces the tables of `folder` by those of a folder of copies, the same way as from an
// archive: every copy (taken through `taking`) must read first, names differing only by letter
// case are refused and matched the same way, and the restore is one change as above.
TArchiveRestore RestoreTableFolder(const std::filesystem::path& backupFolder,
                                   const std::filesystem::path& folder,
                                   const TCopiesTaking& taking = {},
                                   const TRestorePlanning& planning = {});
