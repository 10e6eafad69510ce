#pragma once

// Urgent announcements: an audio file dropped into the emergency folder is shown with a
// 5-second countdown in which the presenter may cancel, then moved into "Played" and put on
// air (or into "Skiped" while another station is relayed and the setting says so). Only
// regular files are taken, a file still being written is left for a later scan, and a moved
// file never replaces an older one of the same name. A file is opened once, without following
// a link, when it is found; what is archived and played is that very file, whatever is put
// under its name during the countdown.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UniqueFd.h"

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
// Moves the opened file (`fd`, found under the name `file`) into the subfolder under its archive
// name: the archive is the opened file itself (or a copy made from it), and the name in the
// emergency folder goes only while it still is that file. The language message's name of what
// failed otherwise.
bool MoveEmergencyFile(int fd, const std::filesystem::path& file,
                       const std::filesystem::path& subfolder, TDateTime now, std::string& failure,
                       std::filesystem::path* moved = nullptr);

// Puts the moved file on air (the on-air panel does it); false when no block could be made.
extern std::function<bool(const std::string& path, const std::string& title, const std::string& artist)>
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
    uint64_t HoldUntil = 0;  // the error hold of too many files

    void SetFileName(const std::filesystem::path& file, UniqueFd fd);
    void TimerErrorStart(uint64_t holdUntil);
    void TimerFileTimer();
    bool ExecPlay();
    void SBCancelClick();

private:
    std::string Text(const char* name, const char* fallback, const std::string& argument = {}) const;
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
};

extern std::unique_ptr<TEmergency> Emergency;
