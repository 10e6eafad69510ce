#pragma once

// Urgent announcements: an audio file dropped into the emergency folder is shown with a
// 5-second countdown in which the presenter may cancel, then moved into "Played" and put on
// air (or into "Skiped" while another station is relayed and the setting says so). Only
// regular files are taken, a file still being written is left for a later scan, and a moved
// file never replaces an older one of the same name. A file is opened once, without following
// a link, when it is found; what is archived and played is that very file, whatever is put
// under its name during the countdown. Nothing the folder holds is read on the window's
// thread before it plays: the file's length is measured on a thread of the pool during the
// countdown, and a file larger than EmergencyFileMostBytes, or one without sound, is refused:
// moved into "Canceled", with the reason shown for a while and told in the work monitor and,
// whatever the file's name, whole in the error log. A refused file that cannot be moved (the
// folder cannot be written, "Canceled" is no folder) is told so, with why, once: it is not
// offered again while it stays as it was found (its name, size and time). An announcement that
// cannot be moved into "Played" is not played; that is told, with why, in the work monitor and
// the error log, and tried again every 10 seconds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/OffThread.h"

class QLabel;
class QPushButton;
class QTimer;

// The playable files of the folder by name: regular files with a media extension (links,
// folders and other files are never taken).
std::vector<std::string> EmergencyFiles(const std::filesystem::path& folder);
// The file opened for reading when it is a regular file itself (a link is never followed).
UniqueFd OpenEmergencyFile(const std::filesystem::path& file);
// True while another process has the file open (it is still being copied, or in use).
bool EmergencyFileInUse(int fd);
bool EmergencyFileInUse(const std::filesystem::path& file);
// "YYMMDD-HHNNSS" and the extension in the folder; "-1", "-2", ... added while that name exists.
std::filesystem::path EmergencyArchiveName(const std::filesystem::path& folder, TDateTime now,
                                           const std::string& extension);
// What became of a move into a subfolder.
struct TEmergencyMove {
    std::filesystem::path Moved;  // the archive name; empty when the move failed
    std::string Failure;          // the language message's name of what failed
    std::string Cause;  // why, in Russian ("папку «Canceled» не удалось создать: ...")
    explicit operator bool() const { return Failure.empty(); }
};
// Moves the opened file (`fd`, found under the name `file`) into the subfolder under its archive
// name: the archive is the opened file itself (or a copy made from it), and the name in the
// emergency folder goes only while it still is that file.
TEmergencyMove MoveEmergencyFile(int fd, const std::filesystem::path& file,
                                 const std::filesystem::path& subfolder, TDateTime now);

// A file of the folder as it was found: its name, size and time.
struct TEmergencyStamp {
    std::string Name;
    int64_t Size = 0;
    int64_t TimeNs = 0;
    bool operator==(const TEmergencyStamp&) const = default;
};

// The largest file the folder's announcements may be: a bigger one is refused with a message
// rather than read on the window's thread (its reading would hold the air).
inline constexpr uintmax_t EmergencyFileMostBytes = 100ull << 20;
// The file's length in seconds as the on-air player reads it (the same readers, none of the
// player's state, so any thread may ask); 0 when it holds no sound the player plays. `name`
// is the file's name as found, whose extension chooses the reader.
double EmergencyFileSeconds(const std::filesystem::path& file, const std::string& name);

// Puts the moved file on air with its length (the on-air panel does it); false when no block
// could be made.
extern std::function<bool(const std::string& path, const std::string& title,
                          const std::string& artist, double seconds)>
    PlayEmergencyFile;
// Whether local programme is playing (the relay detector's block state); without a relay it is.
extern std::function<bool()> EmergencyBlockState;
bool LocalProgrammePlays();

class TF_Emergency : public QDialog {
    Q_OBJECT
public:
    explicit TF_Emergency(QWidget* parent = nullptr);
    ~TF_Emergency() override;

    QLabel* LabShow;
    QLabel* LabFile;
    QLabel* LabCountDown;
    QPushButton* SBCancel;
    QTimer* TimerFile;
    std::filesystem::path File;
    UniqueFd FileFd;  // the file as it was found
    uint64_t Deadline = 0;
    uint64_t HoldUntil = 0;  // the error hold of too many files, or a refusal shown

    void SetFileName(const std::filesystem::path& file, UniqueFd fd);
    void TimerErrorStart(uint64_t holdUntil);
    // The found file is not played: it goes into "Canceled" and the window says why (in the
    // work monitor too) until it closes itself a while later. One that cannot be moved there is
    // handed to KeptInFolder.
    void Refuse(const std::filesystem::path& file, UniqueFd fd, const std::string& why);
    std::function<void(const TEmergencyStamp&)> KeptInFolder;
    // Whether the file's length is known (it is measured while the countdown runs).
    bool Measured() const;
    void TimerFileTimer();
    bool ExecPlay();
    void SBCancelClick();

private:
    std::string Text(const char* name, const char* fallback, const std::string& argument = {}) const;
    std::unique_ptr<TOffThread<double>> measuring_;
    std::optional<double> seconds_;
    bool refused_ = false;
    std::string toldFailure_;  // why the last try to play failed, as the monitor was told
};

class TEmergency {
public:
    TEmergency();
    ~TEmergency();

    bool Busy = false;
    uint64_t LastScan = 0;
    uint64_t HoldUntil = 0;
    std::unique_ptr<TF_Emergency> Window;

    void Tick();
    int CountFiles();
    void ScanFolder();
    bool TryFile(const std::filesystem::path& file);
    void ShowTooMany();

private:
    std::filesystem::path Folder() const;
    // The playable files of the folder but those refused and kept there as they were found (the
    // others are forgotten).
    std::vector<std::string> OfferedFiles();
    std::vector<TEmergencyStamp> kept_;
};

extern std::unique_ptr<TEmergency> Emergency;
