#include "studio/shell/StudioEmergency.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Text.h"
#include "platform/testing/FileModes.h"
#include "shared/ErrorReport.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioTestStation.h"

namespace fs = std::filesystem;

namespace {

class EmergencyFolder {
public:
    explicit EmergencyFolder(const std::string& extra = "")
        : station("Emergency=" + (fs::temp_directory_path() / "unused").string() + "\n" + extra)
    {
        folder = station.folder().file("Emergency");
        fs::create_directories(folder);
        StudioSettings.Emergency = folder.string();
    }
    ~EmergencyFolder()
    {
        PlayEmergencyFile = nullptr;
        EmergencyBlockState = nullptr;
    }
    // A file of the folder that holds no sound.
    void Put(const std::string& name) { station.folder().write("Emergency/" + name, "RIFF"); }
    // A WAV file of a tone in the folder (or a subfolder).
    void PutTone(const std::string& name, double seconds = 2)
    {
        ToneParams tone;
        tone.seconds = seconds;
        ASSERT_EQ(WriteToneFile(folder / name, tone), "");
    }
    // Ticks the watcher through the given milliseconds in steps of 100 ms. The length of a
    // file is measured on another thread: each step waits for it (its time is not the
    // clock's).
    void Run(TEmergency& watcher, int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            for (int waited = 0; waited < 20000 && watcher.Window && !watcher.Window->Measured() &&
                                 watcher.Window->Deadline > 0;
                 ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            station.clock().Advance(100);
            watcher.Tick();
            if (watcher.Window && watcher.Window->TimerFile->isActive())
                watcher.Window->TimerFileTimer();
        }
    }
    StudioTestStation station;
    fs::path folder;
};

// The folder of a station that is the program's home, with the program's error report: what is
// told goes into the work monitor (cleared first) and the error log.
struct EmergencyHome : EmergencyFolder {
    EmergencyHome()
    {
        setenv("ZM_HOME", station.folder().path().c_str(), 1);
        ClearStudioMonitor();
    }
    ~EmergencyHome() { unsetenv("ZM_HOME"); }
    TErrorReport report{"ZMStudio"};
};

} // namespace

TEST(Emergency, OnlyRegularMediaFilesAreTaken)
{
    EmergencyFolder home;
    home.Put("b.wav");
    home.Put("a.mp3");
    home.Put("notes.txt");
    fs::create_directories(home.folder / "sub.wav");
    fs::create_symlink(home.folder / "a.mp3", home.folder / "link.wav");
    EXPECT_EQ(EmergencyFiles(home.folder), (std::vector<std::string>{"a.mp3", "b.wav"}));
}

TEST(Emergency, AFileStillOpenElsewhereIsLeftAlone)
{
    EmergencyFolder home;
    home.Put("a.wav");
    EXPECT_FALSE(EmergencyFileInUse(home.folder / "a.wav"));
    int opened[2];
    ASSERT_EQ(::pipe(opened), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open((home.folder / "a.wav").c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::write(opened[1], "o", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    // The writer has the file open once it says so, however late a loaded machine runs it.
    char mark = 0;
    ASSERT_EQ(::read(opened[0], &mark, 1), 1);
    ::close(opened[0]);
    ::close(opened[1]);
    EXPECT_TRUE(EmergencyFileInUse(home.folder / "a.wav"));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_FALSE(EmergencyFileInUse(home.folder / "a.wav"));
}

TEST(Emergency, ArchivedFilesNeverReplaceOlderOnes)
{
    EmergencyFolder home;
    const TDateTime now = EncodeDate(2025, 12, 14) + EncodeTime(10, 5, 7, 0);
    fs::create_directories(home.folder / "Played");
    home.Put("Played/251214-100507.wav");
    home.Put("Played/251214-100507-1.wav");
    EXPECT_EQ(EmergencyArchiveName(home.folder / "Played", now, ".wav").filename(), "251214-100507-2.wav");
    home.Put("x.wav");
    const mode_t mode = 0640;
    ::chmod((home.folder / "x.wav").c_str(), mode);
    const UniqueFd fd = OpenEmergencyFile(home.folder / "x.wav");
    ASSERT_TRUE(fd.valid());
    const TEmergencyMove move =
        MoveEmergencyFile(fd.get(), home.folder / "x.wav", home.folder / "Played", now);
    ASSERT_TRUE(move) << move.Cause;
    const fs::path moved = move.Moved;
    EXPECT_FALSE(fs::exists(home.folder / "x.wav"));
    EXPECT_EQ(moved.filename(), "251214-100507-2.wav");
    EXPECT_TRUE(fs::exists(home.folder / "Played/251214-100507.wav"));
    struct stat info {};
    ASSERT_EQ(::stat(moved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << "attributes stay as they were";
}

TEST(Emergency, AFileIsPlayedAfterTheCountdown)
{
    EmergencyFolder home;
    std::vector<std::string> played;
    double length = 0;
    PlayEmergencyFile = [&](const std::string& path, const std::string& title,
                            const std::string& artist, double seconds) {
        played.push_back(fs::path(path).parent_path().filename().string() + "|" + title + "|" + artist);
        length = seconds;
        return true;
    };
    TEmergency watcher;
    watcher.Tick();
    home.PutTone("Пожар.wav", 3);
    home.Run(watcher, 10300);
    ASSERT_TRUE(watcher.Window);
    EXPECT_EQ(watcher.Window->LabFile->text(), "Пожар.wav");
    EXPECT_TRUE(played.empty());
    home.Run(watcher, 5100);
    EXPECT_EQ(played, std::vector<std::string>{"Played|Пожар|Emergency"});
    EXPECT_TRUE(MonitorSaid("Оповещение о ЧП: в эфир идёт файл «Пожар.wav»"));
    EXPECT_NEAR(length, 3, 0.01) << "measured while the countdown ran";
    EXPECT_TRUE(EmergencyFiles(home.folder).empty());
}

TEST(Emergency, CancelledSkippedAndTooMany)
{
    EmergencyFolder home;
    int played = 0;
    PlayEmergencyFile = [&](const std::string&, const std::string&, const std::string&, double) {
        return ++played > 0;
    };
    TEmergency watcher;
    watcher.Tick();
    home.PutTone("a.wav");
    home.Run(watcher, 10300);
    ASSERT_TRUE(watcher.Window);
    watcher.Window->SBCancelClick();
    EXPECT_EQ(EmergencyFiles(home.folder / "Canceled").size(), 1u);

    // While another station is relayed, the file is skipped.
    StudioSettings.PlayBrd_Emergency = true;
    EmergencyBlockState = [] { return false; };
    home.PutTone("b.wav");
    home.Run(watcher, 16000);
    EXPECT_EQ(EmergencyFiles(home.folder / "Skiped").size(), 1u);
    EXPECT_EQ(played, 0);

    // Three files at once: the error hold, nothing played.
    TEmergency fresh;
    home.Put("c.wav");
    home.Put("d.wav");
    home.Put("e.wav");
    fresh.Tick();
    ASSERT_TRUE(fresh.Window);
    EXPECT_FALSE(fresh.Window->SBCancel->isEnabled());
    home.Run(fresh, 30000);
    EXPECT_EQ(EmergencyFiles(home.folder).size(), 3u);
    EXPECT_EQ(played, 0);
}

TEST(Emergency, AFileSwappedForALinkDuringTheCountdownIsPlayedAndArchivedAsFound)
{
    EmergencyFolder home;
    const fs::path secret = home.station.folder().write("private/secret.wav", "SECRET");
    std::vector<std::string> played;
    PlayEmergencyFile = [&](const std::string& path, const std::string&, const std::string&,
                            double) {
        std::ifstream file(path, std::ios::binary);
        played.push_back(std::string(std::istreambuf_iterator<char>(file), {}));
        return true;
    };
    TEmergency watcher;
    watcher.Tick();
    home.PutTone("alert.wav");
    const std::string found = [&home] {
        std::ifstream tone(home.folder / "alert.wav", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(tone), {});
    }();
    home.Run(watcher, 10300);
    ASSERT_TRUE(watcher.Window);
    // Someone puts a link to another file under the name while the countdown runs.
    fs::remove(home.folder / "alert.wav");
    fs::create_symlink(secret, home.folder / "alert.wav");
    home.Run(watcher, 5100);
    EXPECT_EQ(played, std::vector<std::string>{found});
    std::vector<fs::path> archived;
    for (const auto& entry : fs::directory_iterator(home.folder / "Played"))
        archived.push_back(entry.path());
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(archived[0])));
    EXPECT_EQ(fs::file_size(archived[0]), found.size());
    EXPECT_TRUE(fs::exists(secret)) << "the other file stays where it is";
}

TEST(Emergency, ALinkIsNeverOpenedAsAnEmergencyFile)
{
    EmergencyFolder home;
    const fs::path secret = home.station.folder().write("private/secret.wav", "SECRET");
    fs::create_symlink(secret, home.folder / "link.wav");
    EXPECT_FALSE(OpenEmergencyFile(home.folder / "link.wav").valid());
    EXPECT_FALSE(OpenEmergencyFile(home.folder).valid());
    home.Put("real.wav");
    EXPECT_TRUE(OpenEmergencyFile(home.folder / "real.wav").valid());
}

// A file bigger than an announcement can be (a 2 GB sparse ".mp3") is refused as it is found,
// by its size, before anything reads it; one that holds no sound is found so while the
// countdown runs, on another thread. Neither is played: each goes into "Canceled", the window
// says why and closes itself a while later, the work monitor is told, and a good file dropped
// next plays.
TEST(Emergency, AFileTooBigOrWithoutSoundIsRefusedAndNeverReadOnTheWindowsThread)
{
    EmergencyFolder home;
    ClearStudioMonitor();
    std::vector<std::string> played;
    PlayEmergencyFile = [&](const std::string&, const std::string& title, const std::string&,
                            double) {
        played.push_back(title);
        return true;
    };
    TEmergency watcher;
    watcher.Tick();
    {
        std::ofstream(home.folder / "big.mp3").put('\xFF');
        fs::resize_file(home.folder / "big.mp3", uintmax_t(2) << 30);
    }
    home.Run(watcher, 10300);
    ASSERT_TRUE(watcher.Window);
    EXPECT_FALSE(watcher.Window->Measured()) << "refused before any reading";
    const std::vector<std::string> canceled = EmergencyFiles(home.folder / "Canceled");
    ASSERT_EQ(canceled.size(), 1u);
    EXPECT_TRUE(EmergencyFiles(home.folder).empty());
    // The message names the file under the name it has in "Canceled".
    EXPECT_EQ(watcher.Window->LabShow->text().toStdString(),
              "Файл не воспроизводится: он больше 100 МБ (2048 МБ); он перенесён в папку "
              "Canceled под именем «" +
                  canceled[0] + "»");
    EXPECT_TRUE(
        MonitorSaid("Оповещение о ЧП: файл «big.mp3» не воспроизводится: он больше "
                    "100 МБ (2048 МБ); он перенесён в папку Canceled под именем «" +
                    canceled[0] + "»"));
    home.Run(watcher, 10000);
    EXPECT_FALSE(watcher.Window && watcher.Window->isVisible()) << "closed by itself";

    home.station.folder().write("Emergency/noise.mp3", std::string(1 << 20, '\0'));
    home.Run(watcher, 10300);
    ASSERT_TRUE(watcher.Window);
    EXPECT_EQ(watcher.Window->LabFile->text(), "noise.mp3");
    home.Run(watcher, 5100);
    std::vector<std::string> canceledNow = EmergencyFiles(home.folder / "Canceled");
    ASSERT_EQ(canceledNow.size(), 2u);
    std::erase(canceledNow, canceled[0]);
    ASSERT_EQ(canceledNow.size(), 1u);
    EXPECT_TRUE(MonitorSaid(
        "Оповещение о ЧП: файл «noise.mp3» не воспроизводится: в нём нет звука, который может "
        "играть студия; он перенесён в папку Canceled под именем «" +
        canceledNow[0] + "»"));
    home.Run(watcher, 10000);

    home.PutTone("real.wav");
    home.Run(watcher, 20000);
    EXPECT_EQ(played, std::vector<std::string>{"real"});
    EXPECT_EQ(EmergencyFiles(home.folder / "Canceled").size(), 2u);
}

// An announcement's name as long as the staff give one: the work monitor's line keeps the
// reason a file is refused and its name in "Canceled", and the name of a file played ends with
// its closing quote; the file's name is shortened in its middle. The error log keeps the whole
// line of a refusal.
TEST(Emergency, ALongNameIsShortenedInTheMonitorWhileTheReasonAndTheNewNameStay)
{
    const std::string longer =
        "Срочное оповещение ГО и ЧС: перекрыто движение по Московскому проспекту и Садовой улице "
        "из-за аварии на теплотрассе, объезд.wav";
    const struct {
        const char* what;
        std::string name;
        std::string why;  // empty: the file plays
    } cases[] = {
        {"without sound", LongFileName, "в нём нет звука, который может играть студия"},
        {"too big", LongFileName, "он больше 100 МБ (2048 МБ)"},
        {"played", longer, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmergencyHome home;
        PlayEmergencyFile = [](const std::string&, const std::string&, const std::string&, double) {
            return true;
        };
        TEmergency watcher;
        watcher.Tick();
        if (c.why.empty()) {
            home.PutTone(c.name);
        } else if (c.what == std::string("too big")) {
            std::ofstream(home.folder / c.name).put('\xFF');
            fs::resize_file(home.folder / c.name, uintmax_t(2) << 30);
        } else {
            home.Put(c.name);
        }
        home.Run(watcher, 15400);
        const std::vector<std::string> canceled = EmergencyFiles(home.folder / "Canceled");
        ASSERT_EQ(canceled.size(), c.why.empty() ? 0u : 1u);
        const std::string start =
            c.why.empty() ? "Оповещение о ЧП: в эфир идёт файл «" : "Оповещение о ЧП: файл «";
        const std::string end = c.why.empty() ? "»"
                                              : "» не воспроизводится: " + c.why +
                                                    "; он перенесён в папку Canceled под именем «" +
                                                    canceled[0] + "»";
        ASSERT_FALSE(StudioMonitor.SystemMessages.empty());
        const std::string entry = StudioMonitor.SystemMessages.front().Text;
        EXPECT_EQ(entry.rfind(start + CharLeft(c.name, 4), 0), 0u) << entry;
        EXPECT_TRUE(entry.ends_with(".wav" + end)) << entry;
        EXPECT_NE(entry.find("…"), std::string::npos) << entry;
        EXPECT_LE(CharCount(entry), MonitorEntryChars);
        const std::string log = ReadWholeFile(ErrorLogFile(Now()));
        EXPECT_EQ(log.find(start + c.name + end + "\r\n") != std::string::npos, !c.why.empty())
            << log;
    }
}

namespace {

// How many lines of the work monitor, and of the error log, hold the text.
size_t MonitorLinesWith(const std::string& text)
{
    return size_t(std::count_if(StudioMonitor.SystemMessages.begin(),
                                StudioMonitor.SystemMessages.end(),
                                [&text](const TMonitorEntry& entry) {
                                    return entry.Text.find(text) != std::string::npos;
                                }));
}

size_t LogLinesWith(const std::string& text)
{
    const std::string log = ReadWholeFile(ErrorLogFile(Now()));
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// The emergency folder the studio may read but not write: a "Canceled" that is a plain file, or
// a folder without the right to write (the test thread's rights bound by the modes, where the
// tests run as root).
struct UnwritableFolder {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> mend;
    std::string cause;
};

const UnwritableFolder UnwritableFolders[] = {
    {"Canceled is a plain file",
     [](const fs::path& folder) { std::ofstream(folder / "Canceled") << "not a folder"; },
     [](const fs::path& folder) { fs::remove(folder / "Canceled"); }, "«Canceled» — не папка"},
    {"a read-only folder", [](const fs::path& folder) { ::chmod(folder.c_str(), 0555); },
     [](const fs::path& folder) { ::chmod(folder.c_str(), 0755); },
     "папка «Canceled» не создаётся: нет доступа"},
};

}  // namespace

// A refused file (no sound) that cannot be moved into "Canceled" is told once, with why it is
// refused and why it stays, in the work monitor and the error log, and the window comes up once;
// the scans pass it by while it stays as it was found, and take it again once it changes.
TEST(Emergency, ARefusedFileThatCannotBeMovedIsToldOnceAndNotOfferedAgainWhileItStaysAsItWas)
{
    for (const UnwritableFolder& c : UnwritableFolders) {
        SCOPED_TRACE(c.what);
        EmergencyHome home;
        home.Put("тишина.wav");
        c.make(home.folder);
        const auto mended = qScopeGuard([&] { c.mend(home.folder); });
        const FileModesBindThisThread modes;
        TEmergency watcher;
        watcher.Tick();
        home.Run(watcher, 120000);
        const std::string refused =
            "Оповещение о ЧП: файл «тишина.wav» не воспроизводится: в нём нет звука, который "
            "может играть студия";
        const std::string kept =
            "Оповещение о ЧП: файл «тишина.wav» остался в папке оповещений: " + c.cause +
            "; больше не предлагается, пока не изменится";
        EXPECT_EQ(MonitorLinesWith(refused), 1u);
        EXPECT_EQ(MonitorLinesWith(kept), 1u);
        EXPECT_EQ(LogLinesWith(refused + "\r\n"), 1u);
        EXPECT_EQ(LogLinesWith(kept + "\r\n"), 1u);
        EXPECT_FALSE(watcher.Window && watcher.Window->isVisible()) << "not shown again";
        EXPECT_EQ(EmergencyFiles(home.folder), std::vector<std::string>{"тишина.wav"});
        EXPECT_EQ(watcher.CountFiles(), 0) << "not counted among those that wait";

        // Changed, the file is offered again.
        std::ofstream(home.folder / "тишина.wav", std::ios::app) << "more";
        home.Run(watcher, 30000);
        EXPECT_EQ(MonitorLinesWith(refused), 2u);
        EXPECT_EQ(MonitorLinesWith(kept), 2u);
    }
}

// A playable announcement in a folder the studio cannot write is not played (it cannot be moved
// into "Played"): the work monitor and the error log say so once, with why, while the window
// tries again every 10 seconds; once the folder can be written, it plays.
TEST(Emergency, AnAnnouncementThatCannotBeMovedToPlayedIsToldWithWhy)
{
    EmergencyHome home;
    std::vector<std::string> played;
    PlayEmergencyFile = [&](const std::string&, const std::string& title, const std::string&,
                            double) {
        played.push_back(title);
        return true;
    };
    home.PutTone("Пожар.wav");
    ::chmod(home.folder.c_str(), 0555);
    {
        const auto writable = qScopeGuard([&home] { ::chmod(home.folder.c_str(), 0755); });
        const FileModesBindThisThread modes;
        TEmergency watcher;
        watcher.Tick();
        home.Run(watcher, 60000);
        EXPECT_TRUE(played.empty());
        const std::string told =
            "Оповещение о ЧП: файл «Пожар.wav» не выходит в эфир: папка «Played» не создаётся: "
            "нет доступа; попытка повторяется каждые 10 с";
        EXPECT_EQ(MonitorLinesWith(told), 1u);
        EXPECT_EQ(LogLinesWith(told + "\r\n"), 1u);
        ASSERT_TRUE(watcher.Window);
        EXPECT_TRUE(watcher.Window->isVisible());
        ::chmod(home.folder.c_str(), 0755);
        home.Run(watcher, 11000);
    }
    EXPECT_EQ(played, std::vector<std::string>{"Пожар"});
}
