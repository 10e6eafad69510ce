#pragma once

// The text file beside a month's report table ("Rep_2512.TXT"): one line a row the table could
// not take. Every studio of the station may append to it, and a studio brings its lines into the
// table meanwhile, so every change of it is made holding its lock (an open file description lock
// on the whole file, gone with the process that held it):
// - a writer appends its lines in one write, to the file the name stands for once the lock is
//   held (one taken away meanwhile is opened again by its name), and after a line break: a writer
//   that died in the middle of a line left half of one, which the next ends as unfinished
//   (UnfinishedLineEnd);
// - the one that brings the lines in reads only lines ended by a line break, and takes the file
//   away only holding the lock, once it has read every byte of it.
// So a line appended at any moment is read before the file goes, or is in a file of that name
// made afterwards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/rtl/UniqueFd.h"

// Ends a line that a writer did not finish (it died in the middle of it), put there by the next
// that holds the file: such a line is never a row, as its last field may be cut short (a length of
// "18" seconds where 183.25 was being written). Only a line whose line break its own writer wrote
// is finished; one without a line break at all is being written or was left so by a writer that
// died, and the mark is the only way to tell the two apart once a line break follows. It is one
// more field, which is no number, so that a reader that knows nothing of the mark finds no row in
// the line either (a line of eleven fields whose last is a number) and leaves it in the file.
inline constexpr std::string_view UnfinishedLineEnd = "\t<строка не дописана>\r\n";
// Whether a line of the file (its line break left out) is one its writer did not finish.
bool IsUnfinishedLine(std::string_view line);

// Which file a name stood for: a file made anew under the same name is another one.
struct TTextFileId {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const TTextFileId&) const = default;
};

// The file open for reading and writing, with its lock held, while the object lives.
class TLockedTextFile {
public:
    // Opens the file (made when missing, with `create`) and waits at most `waitMs` for its lock.
    TLockedTextFile(const std::filesystem::path& file, bool create, int waitMs);

    // Whether the file is open and locked. When not: Missing() (it is not there), Locked()
    // (another holds it past the wait), or else Failure() says why.
    bool Held() const { return fd_.valid(); }
    bool Missing() const { return missing_; }
    bool Locked() const { return locked_; }
    // Why the file could not be had, in the user's words ("нет доступа").
    const std::string& Failure() const { return failure_; }

    int Fd() const { return fd_.get(); }
    TTextFileId Id() const { return id_; }
    // Its size now.
    uint64_t Size() const;
    // Whether this object made it.
    bool Made() const { return made_; }

private:
    UniqueFd fd_;
    TTextFileId id_;
    bool missing_ = false;
    bool locked_ = false;
    bool made_ = false;
    std::string failure_;
};

// Appends whole lines ("...\r\n") to the file, made when missing, waiting at most `waitMs` for
// its lock; a write cut short (a disk that filled up) is taken back. Empty when done, else why
// not, in the user's words.
std::string AppendReportText(const std::filesystem::path& file, const std::string& lines,
                             int waitMs);

// How long a writer that is not the main tick waits for the text file (the program's end, which
// would lose the rows it cannot keep): the others hold it for a write and a flush.
inline constexpr int ReportTextWaitMs = 2000;
