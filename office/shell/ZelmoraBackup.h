#pragma once

// The launcher's table backups and its archive reminders. A backup keeps a rolling week of
// copies of the tables: one folder a weekday inside the database folder's "Backup" folder,
// each copy a whole table even while the studio writes to it. The archive check reads the
// date of the last archive once after start, reminds of the archive or makes it compulsory,
// and serves the archive switches of the command line. The archive itself belongs to the
// archive window, reached through a hook.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UniqueFd.h"

struct TBackupResult {
    // False when nothing was copied: no database folder, or a backup folder that could not
    // be made (already told).
    bool Done = false;
    std::string Folder;                // the weekday folder, stored form
    std::vector<std::string> Failed;   // "<table or ini>: <why>" for everything not written
    size_t Copied = 0;                 // tables copied
    // True when every table was copied and the backup was recorded in "Backup.ini" and in
    // ZM.ini.
    bool Recorded = false;
    // Nothing was copied, but the previous backup's record could not be put back: its copies
    // are whole and no longer offered for a restore.
    bool PreviousRecordLost = false;
};

// Copies every table file of the database folder into today's weekday folder and, when every
// table was copied, records the backup in "Backup.ini" there and in "ZM.ini" of the database
// folder. `step` runs before each table is copied (the launcher's help line grows a dot). A
// table that cannot be copied keeps its previous copy and the others are still copied, but the
// weekday then holds no whole backup: its record is gone, so that the restore does not offer
// it, unless no copy was replaced (the previous record is put back then). A record that cannot
// be removed stops the backup before any copy, with the record as it was. The settings a copy
// carries (CopyCarrying) go into "Backup.ini" with it. The whole run holds the weekday folder's
// lock (TBackupFolderLock), waiting BackupFolderWaitMs at most for a restore that takes copies
// from it.
TBackupResult BackupTables(const std::function<void()>& step);

// What to tell the staff of a backup that was not made whole: the folder, everything not
// written with its cause, and whether the weekday's copy is still offered for a restore.
// Empty when the backup was recorded, or when nothing was tried (no database folder; a folder
// that could not be made is told as it fails).
std::string BackupFailureText(const TBackupResult& result);

// "Backup.ini" of a weekday folder.
inline constexpr const char* BackupIniName = "Backup.ini";
// Its section of the settings the copies carry (those of AdvCost's prices).
inline constexpr const char* BackupSettingsSection = "Settings";

// The lock between processes over a weekday folder ("Backup.lock" in it, an open-file lock of
// the whole file): a backup writes into the folder under it, and a restore takes the folder's
// copies, its settings and its record under it, so that a restore never takes copies a backup
// is replacing, and what it takes belongs to one backup. It goes with the object, or with the
// process.
inline constexpr const char* BackupLockName = "Backup.lock";
// How long a backup waits for the restores that take copies from its folder.
inline constexpr int BackupFolderWaitMs = 30000;
class TBackupFolderLock {
public:
    enum class TUse {
        Writing,  // a backup: no other backup, no restore
        Reading   // a restore: any number of restores, no backup
    };
    // Waits up to `waitMs` while another holds the folder otherwise. Throws EInOutError: cause
    // Locked when the wait runs out, NotAFile when something other than a file has the lock's
    // name, the system's cause when it cannot be made or opened.
    TBackupFolderLock(const std::filesystem::path& day, TUse use, int waitMs);

private:
    UniqueFd fd_;
};

// Where the archive check stands after reading "LastBackupBases" of ZM.ini.
struct TArchiveState {
    int Days = 0;             // days since the last archive; 0 when there is none
    bool Compulsory = false;  // more than 62 days, or never
    std::string Reminder;     // the text of the reminder; empty: none due
};

// What the archive check finds on `today` in ZM.ini of the database folder. `lastArchive`
// is the stored day (nullopt: no key); a value that is not a number counts as today - 32.
// A date in the future counts as an archive made today: it is not a reason to force one.
TArchiveState ArchiveStateOf(TDateTime today, const std::optional<std::string>& lastArchive,
                             const std::function<std::string(const char* key, const char* fallback)>& text);
// The stored "LastBackupBases" of ZM.ini in the database folder, nullopt without the key.
std::optional<std::string> ReadLastArchive();

// The day count passed to the command-line archive: beyond 65535 it stays 65535.
uint16_t ArchiveDayCount(int days);
