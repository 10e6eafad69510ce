/*
 * Watches a folder for audio files that are to go on air at once and offers them one at a time in
 * a countdown window. TEmergency::Tick scans about every 10 seconds; TF_Emergency measures the
 * file off the interface thread, counts down 5 seconds and moves it to "Played" or "Skiped", or to
 * "Canceled" when it is cancelled or refused. The descriptor opened in TryFile goes with the file
 * through the window into MoveEmergencyFile, so the steps stay on one file even if its name is
 * reused. A refused file that cannot be moved is remembered in kept_ until it changes.
 */
#include "studio/shell/StudioEmergency.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/Engine.h"
#include "shared/PlainFileName.h"
#include "shared/ZMLanguage.h"
#include "shared/audio/Bass_Library.h"
#include "shared/audio/cbAudioBassReader.h"
#include "shared/audio/cbAudioFileReader.h"
#include "shared/station/StationTypes.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

namespace fs = std::filesystem;

std::unique_ptr<TEmergency> Emergency;
std::function<bool(const std::string&, const std::string&, const std::string&, double)>
    PlayEmergencyFile;
std::function<bool()> EmergencyBlockState;

namespace {

// What the work monitor's lines and the error log's name it.
constexpr char EmergencyKind[] = "Оповещение о ЧП";
constexpr uint64_t CountDownMs = 5000;
// Also the least wait between the first tick and the first scan.
constexpr uint64_t ScanPeriodMs = 10000;
// How long the notice of too many files stands, and scanning rests with it.
constexpr uint64_t TooManyHoldMs = 60000;
// How long a refused file's reason stays shown.
constexpr uint64_t RefusalShownMs = 10000;

uint64_t TickNow()
{
    return CurrentClock().TickMs();
}

} // namespace

// While no hook is set the answer is yes, so files are then played and not skipped.
bool LocalProgrammePlays()
{
    return !EmergencyBlockState || EmergencyBlockState();
}

std::vector<std::string> EmergencyFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // The entry itself, not what a link points at: a link may lead anywhere.
        if (!entry.is_regular_file(error) || entry.is_symlink(error))
            continue;
        // A directory entry may answer from the type it cached while listing; lstat asks the file
        // system again.
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (IsMediaFileExt(entry.path().extension().string()))
            names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting makes ScanFolder try the files by name.
    std::sort(names.begin(), names.end());
    return names;
}

// `file` may be a "/proc/self/fd" path without an extension, so the reader is chosen by `name`. A
// length of 50,000,000 units gives 5 seconds.
double EmergencyFileSeconds(const fs::path& file, const std::string& name)
{
    // The reader a channel of the on-air player takes for the name.
    try {
        const int64_t length = IsBassExtension(name) ? TcbAudioBassReader(file, true).Length()
                                                     : TcbAudioFileReader(file).Length();
        return double(length) / 1e7;  // the readers count 100 ns units
    } catch (const std::exception&) {
        // A file that no reader can open has length 0, which the window refuses as having no
        // sound.
        return 0;
    }
}

// O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
// waiting on a pipe. The type is checked on the descriptor, so it holds for the very file that
// later steps use.
UniqueFd OpenEmergencyFile(const fs::path& file)
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return UniqueFd();
    return fd;
}

// Only EAGAIN and EBUSY mean that it is open elsewhere; another error, as from a file system
// without leases, counts as not in use, so such files are still offered. The lease is given back
// at once, because another process opening the file would have to wait for it.
bool EmergencyFileInUse(int fd)
{
    // A write lease is granted only while no other process has the file open.
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return errno == EAGAIN || errno == EBUSY;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
}

bool EmergencyFileInUse(const fs::path& file)
{
    const UniqueFd fd = OpenEmergencyFile(file);
    // A file that cannot be opened counts as in use.
    return !fd || EmergencyFileInUse(fd.get());
}

// The name is the time to the second ("nn" is minutes) with the old extension; when it is taken,
// "-1", "-2" and so on are tried before the extension.
fs::path EmergencyArchiveName(const fs::path& folder, TDateTime now, const std::string& extension)
{
    const std::string stem = FormatDateTime("yymmdd-hhnnss", now);
    fs::path name = folder / (stem + extension);
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still takes its
    // name.
    for (int counter = 1; fs::exists(fs::symlink_status(name, error)); ++counter)
        name = folder / (stem + "-" + std::to_string(counter) + extension);
    return name;
}

namespace {

// Device and inode together identify a file whatever it is called; an inode number alone repeats
// across file systems.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new file `target` (never replacing one) with the bytes and mode of the opened file: 0, else
// the system's error number of what failed.
int CopyFromDescriptor(int fd, const fs::path& target, mode_t mode)
{
    UniqueFd out(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!out)
        return errno;
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0;;) {
        // pread works from its own offset, so the copy starts at byte 0 wherever the descriptor's
        // position stands.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        // A negative `got` is a failed read and 0 is the end of the file, which is no failure;
        // otherwise a write of fewer bytes than were read counts as failed.
        if (got <= 0 ? got < 0
                     : ::write(out.get(), buffer.data(), static_cast<size_t>(got)) != got) {
            // Kept before the clean-up, whose own calls may change errno. The partial copy is then
            // removed.
            const int failed = got < 0 || errno != 0 ? errno : ENOSPC;
            out.reset();
            ::unlink(target.c_str());
            return failed;
        }
        if (got == 0)
            break;
        at += got;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    return out.close() == 0 ? 0 : errno;
}

// `failure` names the window's message to show; `cause` is the reason that goes to the monitor.
TEmergencyMove MoveFailed(const char* failure, std::string cause)
{
    return TEmergencyMove{{}, failure, std::move(cause)};
}

}  // namespace

TEmergencyMove MoveEmergencyFile(int fd, const fs::path& file, const fs::path& subfolder,
                                 TDateTime now)
{
    const std::string folderName = "«" + subfolder.filename().string() + "»";
    std::error_code error;
    fs::create_directories(subfolder, error);
    // The subfolder itself, not where a link put there leads.
    std::error_code status;
    const fs::file_status found = fs::symlink_status(subfolder, status);
    // What stands at the path decides, not the result of create_directories; `error` only supplies
    // the reason, with ENOENT when it holds none.
    if (!fs::is_directory(found))
        return MoveFailed("ErrorCreate",
                          fs::exists(found)
                              ? folderName + " — не папка"
                              : "папка " + folderName + " не создаётся: " +
                                    FileFailureReason(error ? error.value() : ENOENT));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return MoveFailed("ErrorRename", "файл не читается: " + FileFailureReason(errno));
    const fs::path target = EmergencyArchiveName(subfolder, now, file.extension().string());
    // A second name for the opened file itself, never a replacing rename: an older file of the
    // name is never lost. Where no second name can be made (another file system), a copy.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Following the "/proc/self/fd" link makes the new name for the file behind the descriptor,
    // whatever `file` names by now. The new name comes before the old one goes, so the file is
    // never without a name.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (const int failed = CopyFromDescriptor(fd, target, opened.st_mode))
            return MoveFailed("ErrorRename", "в папку " + folderName +
                                                 " не записать: " + FileFailureReason(failed));
    }
    // The name in the emergency folder goes while it still is the file that was opened; what
    // was put there meanwhile is no file of ours.
    struct stat named {};
    if (::lstat(file.c_str(), &named) == 0 && SameFile(named, opened) &&
        ::unlink(file.c_str()) != 0) {
        // The new name is taken back, so the file does not stay in both folders and a later try
        // starts afresh.
        const int failed = errno;
        ::unlink(target.c_str());
        return MoveFailed("ErrorRename",
                          "из папки оповещений не убрать: " + FileFailureReason(failed));
    }
    return TEmergencyMove{target, {}, {}};
}

namespace {

// Name, size and modification time in nanoseconds: a change in one of them makes the stamp differ.
TEmergencyStamp StampOf(const struct stat& info, const std::string& name)
{
    return {name, int64_t(info.st_size),
            int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The opened file's stamp under its name.
TEmergencyStamp StampOf(int fd, const std::string& name)
{
    struct stat info {};
    // Size -1 matches no real file, so a stamp made after a failed fstat is dropped at the next
    // scan.
    return ::fstat(fd, &info) == 0 ? StampOf(info, name) : TEmergencyStamp{name, -1, 0};
}

}  // namespace

TF_Emergency::TF_Emergency(QWidget* parent) : QDialog(parent)
{
    setObjectName("Emergency");
    setWindowTitle("Оповещение о ЧП");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    resize(420, 170);
    auto* layout = new QVBoxLayout(this);
    LabShow = new QLabel("В папке немедленных оповещений обнаружен файл\nЕсли не отменить действие, то он будет воспроизведен.", this);
    LabFile = new QLabel(this);
    LabCountDown = new QLabel(this);
    LabCountDown->setAlignment(Qt::AlignCenter);
    QFont big = LabCountDown->font();
    big.setPointSize(big.pointSize() * 2);
    LabCountDown->setFont(big);
    SBCancel = new QPushButton("Отменить", this);
    for (QWidget* widget : std::initializer_list<QWidget*>{LabShow, LabFile, LabCountDown, SBCancel})
        layout->addWidget(widget);
    // Not started here: SetFileName, Refuse and TimerErrorStart start it once they have set the
    // time it counts to.
    TimerFile = new QTimer(this);
    TimerFile->setInterval(100);
    connect(TimerFile, &QTimer::timeout, this, &TF_Emergency::TimerFileTimer);
    connect(SBCancel, &QPushButton::clicked, this, &TF_Emergency::SBCancelClick);
    if (Lang) {
        TLanguageListVar texts;
        Lang->TranslateFormAs(*this, "Emergency", texts);
    }
}

TF_Emergency::~TF_Emergency() = default;

std::string TF_Emergency::Text(const char* name, const char* fallback, const std::string& argument) const
{
    std::string text = fallback;
    if (Lang) {
        TLanguageListVar texts;
        Lang->LoadSection("Emergency", texts);
        // An empty answer, or the name itself, is taken as no translation, and the fallback
        // stands.
        const std::string found = Lang->GetMsg(name, texts.get());
        if (!found.empty() && found != name)
            text = found;
    }
    return argument.empty() ? text : text + " " + argument;
}

void TF_Emergency::SetFileName(const fs::path& file, UniqueFd fd)
{
    File = file;
    FileFd = std::move(fd);
    // Countdown and measuring run side by side, so the measuring delays the start only when it
    // takes longer than the 5 seconds.
    Deadline = TickNow() + CountDownMs;
    seconds_.reset();
    // Measured through a descriptor of its own, which lives as long as the measuring does.
    const auto own = std::make_shared<UniqueFd>(::fcntl(FileFd.get(), F_DUPFD_CLOEXEC, 0));
    const std::string name = file.filename().string();
    // The "/proc/self/fd" path keeps leading to the opened file when it is renamed meanwhile. A
    // descriptor that could not be duplicated gives 0, the same as a file without sound.
    measuring_ = std::make_unique<TOffThread<double>>([own, name] {
        return own->valid()
                   ? EmergencyFileSeconds("/proc/self/fd/" + std::to_string(own->get()), name)
                   : 0.0;
    });
    TimerFile->start();
}

bool TF_Emergency::Measured() const
{
    return seconds_.has_value() || (measuring_ && measuring_->Ready());
}

// Called by TryFile for a file that is too big, with no countdown before it, and by TimerFileTimer
// for one without sound. It moves the file to "Canceled", shows the reason and leaves the closing
// to the timer through refused_ and HoldUntil.
void TF_Emergency::Refuse(const fs::path& file, UniqueFd fd, const std::string& why)
{
    File = file;
    FileFd = std::move(fd);
    refused_ = true;
    // Stamped under the name it has in the folder, because OfferedFiles compares it with what
    // lstat finds at that name.
    const TEmergencyStamp found = StampOf(FileFd.get(), File.filename().string());
    const TEmergencyMove move =
        MoveEmergencyFile(FileFd.get(), File, File.parent_path() / "Canceled", Now());
    const std::string movedNote =
        move ? "; " + Text("RefusedMoved", "он перенесён в папку Canceled под именем") + " «" +
                   move.Moved.filename().string() + "»"
             : std::string();
    // One that stays in the folder is told so once: the scans pass it by while it stays as it is.
    const std::string keptNote =
        move ? std::string()
             : Text("RefusedKept", "остался в папке оповещений:") + " " + move.Cause + "; " +
                   Text("RefusedNotAgain", "больше не предлагается, пока не изменится");
    // The monitor's lines keep the reasons and the name in "Canceled" whatever the file's name;
    // the error log keeps the whole lines.
    const TMonitorText named = "файл «" + MonitorName(File.filename().string()) + "» ";
    MonitorFailure(EmergencyKind, named + "не воспроизводится: " + why + movedNote);
    if (!move) {
        MonitorFailure(EmergencyKind, named + keptNote);
        if (KeptInFolder)
            KeptInFolder(found);
    }
    const std::string text = Text("Refused", "Файл не воспроизводится:") + " " + why + movedNote +
                             (move ? "" : "; " + keptNote);
    LabShow->setText(QString::fromStdString(text));
    LabShow->setWordWrap(true);
    LabFile->setText(QString::fromStdString(File.filename().string()));
    LabCountDown->clear();
    SBCancel->setEnabled(false);
    HoldUntil = TickNow() + RefusalShownMs;
    TimerFile->setInterval(100);
    TimerFile->start();
    show();
}

// `holdUntil` is the owner's own hold, so the shown countdown ends when scanning resumes.
void TF_Emergency::TimerErrorStart(uint64_t holdUntil)
{
    HoldUntil = holdUntil;
    SBCancel->setEnabled(false);
    LabShow->setText(QString::fromStdString(Text("Error", "В папке оповещений слишком много файлов")));
    TimerFile->start();
}

// Each tick takes the first stage that applies: a held notice, the running countdown, the wait for
// the measuring, refusal, and at last ExecPlay.
void TF_Emergency::TimerFileTimer()
{
    const uint64_t now = TickNow();
    if (HoldUntil) {
        // The notice of too many files has refused_ unset and is not closed here: it counts down
        // to 0, and TEmergency::Tick discards it.
        if (refused_ && now >= HoldUntil) {
            TimerFile->stop();
            close();
            return;
        }
        LabCountDown->setText(QString::fromStdString(DurationToText(6, (HoldUntil > now ? HoldUntil - now : 0) / 1000.0)));
        return;
    }
    // With the setting on and no local programme the window hides, but its countdown goes on, and
    // ExecPlay then moves the file to "Skiped".
    const bool visible = !StudioSettings.PlayBrd_Emergency || LocalProgrammePlays();
    if (visible != isVisible())
        setVisible(visible);
    // Ends the 5-second pause set after a failed ExecPlay and returns to ten ticks a second.
    if (TimerFile->interval() > 1000)
        TimerFile->setInterval(100);
    LabFile->setText(QString::fromStdString(File.filename().string()));
    if (now < Deadline) {
        LabCountDown->setText(QString::fromStdString(DurationToText(6, (Deadline - now) / 1000.0)));
        return;
    }
    if (!seconds_) {
        if (!Measured()) {
            LabCountDown->setText(QString::fromStdString(Text("Checking", "Проверка файла…")));
            return;
        }
        // Taken once and kept in seconds_, so a later try does not measure again.
        seconds_ = measuring_->Take();
    }
    if (*seconds_ <= 0) {
        Refuse(File, std::move(FileFd),
               Text("NoSound", "в нём нет звука, который может играть студия"));
        return;
    }
    if (ExecPlay()) {
        TimerFile->stop();
        close();
        return;
    }
    // The next tick comes after 5 seconds, so the failure text stays readable that long; the
    // countdown then shows the 5 seconds left of the 10.
    TimerFile->setInterval(5000);
    Deadline = now + 10000;
}

// Moves the file before it is played, so the player gets its new path. False makes the timer try
// again.
bool TF_Emergency::ExecPlay()
{
    const bool play = !StudioSettings.PlayBrd_Emergency || LocalProgrammePlays();
    const fs::path target = File.parent_path() / (play ? "Played" : "Skiped");
    TEmergencyMove move = MoveEmergencyFile(FileFd.get(), File, target, Now());
    // Played only from inside the emergency folder, where its links (if any) lead included.
    if (move && !RealPathInside(move.Moved, {File.parent_path()}))
        move = TEmergencyMove{
            {},
            "ErrorRename",
            "папка «" + target.filename().string() + "» ведёт за пределы папки оповещений"};
    if (!move) {
        LabCountDown->setText(QString::fromStdString(
            move.Failure == "ErrorCreate"
                ? Text("ErrorCreate", "Не удалось создать папку")
                : Text("ErrorRename", "Не удалось перенести файл", File.filename().string())));
        // Told once while the cause stays: the window itself tries again every 10 seconds.
        if (move.Cause != toldFailure_) {
            // Another cause is told anew; the same one at each retry is not.
            toldFailure_ = move.Cause;
            MonitorFailure(EmergencyKind, "файл «" + MonitorName(File.filename().string()) + "» " +
                                              (play ? "не выходит в эфир: " : "не пропущен: ") +
                                              move.Cause + "; попытка повторяется каждые 10 с");
        }
        return false;
    }
    const fs::path moved = move.Moved;
    if (!play)
        return true;
    const std::string title = CharLeft(File.stem().string(), 64);
    const std::string artist = Text("Artist", "Emergency");
    MonitorSystemMessage(std::string(EmergencyKind) + ": в эфир идёт файл «" +
                             MonitorName(File.filename().string()) + "»",
                         true);
    // With no player set the file counts as played.
    return !PlayEmergencyFile ||
           PlayEmergencyFile(moved.string(), title, artist, seconds_.value_or(0));
}

void TF_Emergency::SBCancelClick()
{
    const TEmergencyMove move =
        MoveEmergencyFile(FileFd.get(), File, File.parent_path() / "Canceled", Now());
    if (!move) {
        LabCountDown->setText(QString::fromStdString(
            move.Failure == "ErrorCreate"
                ? Text("ErrorCancel", "Не удалось создать папку")
                : Text("ErrorRename", "Не удалось перенести файл", File.filename().string())));
        return;
    }
    // Reached only once the file has left the folder; after a failed move the window and its timer
    // go on.
    TimerFile->stop();
    close();
}

TEmergency::TEmergency() = default;
TEmergency::~TEmergency() = default;

fs::path TEmergency::Folder() const
{
    const std::string folder = Trim(StudioSettings.Emergency);
    // A blank setting gives an empty path, in which EmergencyFiles finds nothing.
    return folder.empty() ? fs::path() : ResolveStoredPath(folder);
}

void TEmergency::Tick()
{
    if (Trim(StudioSettings.Emergency).empty() || Busy)
        return;
    // Keeps a tick that arrives while another is still at work from entering; the guard clears the
    // flag on each way out.
    Busy = true;
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{Busy};
    const uint64_t now = TickNow();
    if (now <= HoldUntil)
        return;
    // A hidden window whose timer still runs is only waiting out the absence of a local programme,
    // so it is kept.
    if (Window && !Window->isVisible() && !Window->TimerFile->isActive())
        Window.reset();  // a window that finished its work
    // 0 marks the first tick and the one after a hold. More than two files waiting then brings the
    // notice and no offers; with two or fewer, the first scan follows after more than 10 seconds.
    if (LastScan == 0) {
        LastScan = now;
        Window.reset();
        if (CountFiles() > 2) {
            ShowTooMany();
            return;
        }
    }
    if (now - LastScan > ScanPeriodMs) {
        // While a window is open no file is looked for, but the period restarts, so the next scan
        // can come up to 10 seconds after it is gone.
        if (!Window)
            ScanFolder();
        LastScan = now;
    }
}

// Both the count and the scan go through here, so kept files neither add to "too many" nor are
// offered.
std::vector<std::string> TEmergency::OfferedFiles()
{
    const fs::path folder = Folder();
    std::vector<std::string> names = EmergencyFiles(folder);
    // A kept file that changed, or went, is forgotten: changed, it is offered again.
    std::erase_if(kept_, [&folder](const TEmergencyStamp& kept) {
        struct stat info {};
        return ::lstat((folder / kept.Name).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
               StampOf(info, kept.Name) != kept;
    });
    std::erase_if(names, [this](const std::string& name) {
        return std::any_of(kept_.begin(), kept_.end(),
                           [&name](const TEmergencyStamp& kept) { return kept.Name == name; });
    });
    return names;
}

int TEmergency::CountFiles()
{
    return static_cast<int>(OfferedFiles().size());
}

void TEmergency::ScanFolder()
{
    // Stops at the first file that gets a window; those in use are passed over until a later scan.
    for (const std::string& name : OfferedFiles())
        if (TryFile(Folder() / name))
            return;
}

bool TEmergency::TryFile(const fs::path& file)
{
    // Left for a later scan while it is still being written; its attributes stay as they are.
    UniqueFd fd = OpenEmergencyFile(file);
    if (!fd || EmergencyFileInUse(fd.get()))
        return false;
    Window = std::make_unique<TF_Emergency>();
    // Set before Refuse can run, since Refuse reports a kept file through it.
    Window->KeptInFolder = [this](const TEmergencyStamp& kept) { kept_.push_back(kept); };
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && uintmax_t(info.st_size) > EmergencyFileMostBytes) {
        Window->Refuse(file, std::move(fd),
                       "он больше " + std::to_string(EmergencyFileMostBytes >> 20) + " МБ (" +
                           std::to_string(uintmax_t(info.st_size) >> 20) + " МБ)");
        // True for a refused file too: its notice takes up the window, so the scan must stop.
        return true;
    }
    Window->SetFileName(file, std::move(fd));
    Window->show();
    return true;
}

void TEmergency::ShowTooMany()
{
    Window = std::make_unique<TF_Emergency>();
    Window->LabFile->setText(QString::fromStdString(Folder().string()));
    HoldUntil = TickNow() + TooManyHoldMs;
    Window->TimerErrorStart(HoldUntil);
    Window->show();
    // Makes the first tick after the hold count the files again, so the notice returns while more
    // than two are waiting.
    LastScan = 0;
}
