#include "platform/rtl/IniFile.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/IniLockChild.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Strings = std::vector<std::string>;

namespace {

const char* const kSample =
    "; product settings\n"
    "[RadioNames]\n"
    "Radio1=Station1.ini\n"
    "Radio2\n"
    "  Радио 3  =  Третья.ini  \n"
    "radio1=Duplicate.ini\n"
    "\n"
    "[Settings]\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "Number= 42 \n"
    "Hex=$1F\n"
    "Partly=12abc\n"
    "Big=99999999999\n"
    "On=1\n"
    "Off=0\n"
    "Two=2\n"
    "Word=yes\n"
    "Dot=1.5\n"
    "Comma=2,25\n"
    "Day=31.12.2099\n"
    "Eq=a=b\n"
    ";Commented=1\n"
    "[settings]\n"
    "Number=7\n"
    "Late=1\n";

} // namespace

TEST(IniFile, ReadingFollowsTheProfileRules)
{
    TempFolder folder;
    TIniFile ini(folder.write("a.ini", kSample));
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } strings[] = {
        {"RadioNames", "Radio1", "Station1.ini"},     // first duplicate wins
        {"RADIONAMES", "RADIO1", "Station1.ini"},     // names ignore letter case
        {"radionames", "радио 3", "Третья.ini"},      // Cyrillic too; trimmed
        {"RadioNames", "Radio2", "<default>"},        // a key without a value
        {"Settings", "Quoted", "  spaced  "},         // one pair of quotes dropped
        {"Settings", "Single", "x"},
        {"Settings", "Half", "\"open"},
        {"Settings", "Empty", ""},                    // present but empty: not the default
        {"Settings", "Eq", "a=b"},
        {"Settings", "Late", "<default>"},            // only the first section counts
        {"Settings", "Commented", "<default>"},
        {"Settings", "Missing", "<default>"},
        {"Nowhere", "Radio1", "<default>"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;

    const std::pair<const char*, int> integers[] = {
        {"Number", 42}, {"Hex", 31}, {"Partly", -1}, {"Big", -1}, {"Word", -1}, {"Empty", -1}, {"Missing", -1},
    };
    for (const auto& [key, value] : integers)
        EXPECT_EQ(ini.ReadInteger("Settings", key, -1), value) << key;

    const struct {
        const char* key;
        bool fallback;
        bool expected;
    } bools[] = {
        {"On", false, true}, {"Off", true, false}, {"Two", false, true},
        {"Word", true, true}, {"Word", false, false}, {"Missing", true, true},
    };
    for (const auto& c : bools)
        EXPECT_EQ(ini.ReadBool("Settings", c.key, c.fallback), c.expected) << c.key;

    EXPECT_EQ(ini.ReadFloat("Settings", "Dot", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("Settings", "Comma", 0), 2.25);
    EXPECT_EQ(ini.ReadFloat("Settings", "Word", -3), -3);
    EXPECT_EQ(ini.ReadDate("Settings", "Day", 0), 73050);
    EXPECT_EQ(ini.ReadDate("Settings", "Word", 5), 5);
}

TEST(IniFile, ListingsKeepFileOrder)
{
    TempFolder folder;
    TIniFile ini(folder.write("a.ini", kSample));
    EXPECT_EQ(ini.ReadSection("radionames"), (Strings{"Radio1", "Radio2", "Радио 3"}));
    EXPECT_EQ(ini.ReadSections(), (Strings{"RadioNames", "Settings"}));
    EXPECT_EQ(ini.ReadSectionValues("RadioNames"),
              (Strings{"Radio1=Station1.ini", "Radio2", "Радио 3=Третья.ini"}));
    EXPECT_TRUE(ini.SectionExists("SETTINGS"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_TRUE(ini.ValueExists("RadioNames", "radio2"));
    EXPECT_FALSE(ini.ValueExists("Settings", "Commented"));
    EXPECT_TRUE(ini.ReadSection("Other").empty());
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    TempFolder folder;
    TIniFile ini(folder.file("none.ini"));
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.ini")));
    EXPECT_EQ(ini.FileName(), folder.file("none.ini"));
}

TEST(IniFile, WritesKeepTheRestOfTheFile)
{
    TempFolder folder;
    const auto path = folder.write("a.ini",
                                   "; comment\n"
                                   "[Main]\n"
                                   "A=1\n"
                                   "\n"
                                   "[Other]\n"
                                   "x = keep  me \n");
    TIniFile ini(path);
    ini.WriteString("main", "a", "2");           // the key keeps its spelling
    ini.WriteString("Main", "B", "новое");       // appended after the last key of the section
    ini.WriteInteger("New", "N", -5);            // a new section goes to the end
    ini.WriteBool("New", "Flag", true);
    ini.WriteFloat("New", "F", 0.5);
    ini.WriteDate("New", "D", 73050);
    EXPECT_EQ(ReadWholeFile(path),
              "; comment\n"
              "[Main]\n"
              "A=2\n"
              "B=новое\n"
              "\n"
              "[Other]\n"
              "x = keep  me \n"
              "\n"
              "[New]\n"
              "N=-5\n"
              "Flag=1\n"
              "F=0.5\n"
              "D=31.12.2099\n");
    // A second object sees everything at once: writes are on disk.
    TIniFile other(path);
    EXPECT_EQ(other.ReadString("MAIN", "b", ""), "новое");
    EXPECT_EQ(other.ReadInteger("New", "N", 0), -5);
    EXPECT_TRUE(other.ReadBool("New", "Flag", false));
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    TempFolder folder;
    const auto path = folder.write("a.ini",
                                   "[A]\nk=1\nK=2\nj=3\n[B]\nk=4\n[a]\nk=5\n");
    TIniFile ini(path);
    ini.DeleteKey("a", "K");
    EXPECT_EQ(ini.ReadSection("A"), (Strings{"j"}));
    ini.DeleteKey("A", "missing");
    ini.DeleteKey("Missing", "k");
    ini.EraseSection("A");
    EXPECT_FALSE(ini.SectionExists("A"));      // the duplicate section went too
    EXPECT_EQ(ini.ReadSections(), (Strings{"B"}));
    EXPECT_EQ(ReadWholeFile(path), "[B]\nk=4\n");
    ini.EraseSection("Missing");
    EXPECT_EQ(ReadWholeFile(path), "[B]\nk=4\n");
}

TEST(IniFile, Cp1251FileIsReadAndRewrittenAsUtf8)
{
    TempFolder folder;
    // "[Станции]\r\nИмя=Радио\r\n" in code page 1251, with Windows line ends.
    const auto path = folder.write("a.ini", "[\xD1\xF2\xE0\xED\xF6\xE8\xE8]\r\n\xC8\xEC\xFF=\xD0\xE0\xE4\xE8\xEE\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("станции", "имя", ""), "Радио");
    ini.WriteString("Станции", "Ещё", "да");
    EXPECT_EQ(ReadWholeFile(path), "[Станции]\r\nИмя=Радио\r\nЕщё=да\r\n");
}

TEST(IniFile, Cp1251FileThatLooksLikeUtf8IsReadAs1251)
{
    TempFolder folder;
    // "[Main]\nName=ТЁ ВЁ\n" in code page 1251: its bytes are valid UTF-8 too ("Ҩ ¨").
    TIniFile ini(folder.write("a.ini", "[Main]\nName=\xD2\xA8 \xC2\xA8\n"));
    EXPECT_EQ(ini.ReadString("Main", "Name", ""), "ТЁ ВЁ");
}

TEST(IniFile, ValuesCannotBreakTheFileStructure)
{
    TempFolder folder;
    const auto path = folder.file("a.ini");
    TIniFile ini(path);
    ini.WriteString("S", "Key", "line1\n[Injected]\nx=1");
    EXPECT_EQ(ini.ReadSections(), (Strings{"S"}));
    EXPECT_EQ(ini.ReadString("S", "Key", ""), "line1 [Injected] x=1");
}

TEST(IniFile, KeyNamesTheFileCannotHoldAreRefused)
{
    TempFolder folder;
    const auto path = folder.file("a.ini");
    TIniFile ini(path);
    ini.WriteString("S", "a", "kept");
    for (const char* key : {"a=b", "[Evil2]", "  [Evil3]", ";k", "", "  ", "x\n[Evil4]\ny=z"}) {
        EXPECT_THROW(ini.WriteString("S", key, "c"), EInOutError) << key;
    }
    EXPECT_EQ(ini.ReadSections(), (Strings{"S"}));
    EXPECT_EQ(ini.ReadSectionValues("S"), (Strings{"a=kept"}));
    // A name with blanks, brackets or a semicolon inside is a name like any other.
    ini.WriteString("S", "a[1];b c", "d");
    EXPECT_EQ(ini.ReadString("S", "a[1];b c", ""), "d");
}

TEST(IniFile, ChangesByOthersAreSeen)
{
    TempFolder folder;
    const auto path = folder.write("a.ini", "[S]\nk=1\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    TIniFile other(path);
    other.WriteString("S", "k", "2");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
    ini.WriteString("S", "j", "3");
    EXPECT_EQ(ReadWholeFile(path), "[S]\nk=2\nj=3\n");
}

TEST(IniFile, WritesLeaveNoTemporaryFilesAndKeepPermissions)
{
    TempFolder folder;
    const auto path = folder.write("a.ini", "[S]\n");
    ::chmod(path.c_str(), 0640);
    TIniFile ini(path);
    for (int i = 0; i < 5; ++i)
        ini.WriteInteger("S", "k", i);
    // The ini and the lock its writers take, which whoever may write the ini may take.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"a.ini", "a.ini.lock"}));
    for (const char* name : {"a.ini", "a.ini.lock"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}

TEST(IniFile, AFailedWriteIsReportedAndChangesNothing)
{
    TempFolder folder;
    TIniFile ini(folder.file("missing-folder/a.ini"));
    try {
        ini.WriteString("S", "k", "v");
        ADD_FAILURE() << "written";
    } catch (const EInOutError& error) {
        // The cause and the file go with it, for the user's words of the failure.
        EXPECT_EQ(error.Cause(), TFailureCause::Missing);
        EXPECT_EQ(error.Subject(), "a.ini");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing-folder")));
    EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");
}

TEST(IniFile, DamagedFilesLoadWhatCanBeRead)
{
    TempFolder folder;
    const std::string huge(3'000'000, 'x');
    const struct {
        std::string content;
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"[S]\nk=v", "S", "k", "v"},                                    // no newline at the end
        {std::string("[S]\nk=a\0b\n", 10), "S", "k", "ab"},            // NUL bytes
        {"[S]\nbad=\xFF\xFE\nk=\xC4\xE0\n", "S", "k", "Да"},           // invalid UTF-8: read as 1251
        {"[S]\nlong=" + huge + "\nk=after\n", "S", "k", "after"},       // a huge line
        {"[S]\nlong=" + huge + "\n", "S", "long", std::string(2047, 'x')},
        {"[S\nk=1\n", "S", "k", "1"},                                   // no closing bracket
        {"[]\nk=1\n[S]\nk=2\n", "S", "k", "2"},
        {"k=0\n[S]\nk=2\n", "S", "k", "2"},                             // keys before any section
        {"\r\r\n[S]\r\n\tk\t=\t3\t\r\n", "S", "k", "3"},
        {"[S]\n=nameless\nk=4\n", "S", "k", "4"},
        {"\xEF\xBB\xBF[S]\nk=5\n", "S", "k", "5"},                      // byte order mark
    };
    for (const auto& c : cases) {
        TIniFile ini(folder.write("bad.ini", c.content));
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.content.substr(0, 40);
    }
}

TEST(IniFile, HostileSizesStayLinear)
{
    // 50000 keys in one section, and as many duplicate sections: every operation must still
    // finish at once (a quadratic walk would take hours).
    std::string keys = "[S]\n";
    std::string sections;
    for (int i = 0; i < 50000; ++i) {
        keys += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        sections += "[D]\nk=" + std::to_string(i) + "\n";
    }
    TempFolder folder;
    TIniFile many(folder.write("keys.ini", keys));
    EXPECT_EQ(many.ReadSection("s").size(), 50000u);
    EXPECT_EQ(many.ReadSectionValues("s").back(), "k49999=49999");
    many.DeleteKey("S", "k5");
    EXPECT_EQ(many.ReadSection("S").size(), 49999u);

    TIniFile duplicates(folder.write("sections.ini", sections));
    EXPECT_EQ(duplicates.ReadSections(), (Strings{"D"}));
    EXPECT_EQ(duplicates.ReadString("D", "k", ""), "0");
    duplicates.EraseSection("d");
    EXPECT_TRUE(duplicates.ReadSections().empty());
}

TEST(IniFile, BatchedWritesReachTheDiskTogether)
{
    TempFolder folder;
    const auto path = folder.file("batch.ini");
    TIniFile ini(path);
    ini.BeginUpdate();
    ini.WriteString("S", "A", "1");
    ini.WriteInteger("S", "B", 2);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1") << "the file object sees its own writes";
    EXPECT_FALSE(std::filesystem::exists(path));
    ini.EndUpdate();
    TIniFile reread(path);
    EXPECT_EQ(reread.ReadString("S", "A", ""), "1");
    EXPECT_EQ(reread.ReadInteger("S", "B", 0), 2);
}

// Another program writes the ini between two writes of one update, or after its last write:
// the update's changes (a key written, a key removed, a section erased) are all made in the
// file as the other program left it, which keeps the other program's key.
TEST(IniFile, AnUpdateKeepsItsChangesAndTheKeysAnotherProgramWroteMeanwhile)
{
    const std::string before = "[Settings]\nCurrency=руб.\nRate=6\nUseRate=0\nOld=1\n[Temp]\nt=1\n";
    const std::string after = "[Settings]\nCurrency=грн.\nRate=12\nUseRate=1\nPhone=1\n";
    for (int otherAfter = 1; otherAfter <= 5; ++otherAfter) {
        SCOPED_TRACE("the other program writes after change " + std::to_string(otherAfter));
        TempFolder folder;
        const auto path = folder.write("Station.ini", before);
        TalkingChild other([&](ChildTalk& talk) {
            if (talk.Hear() != 'w')
                return std::string("not told");
            TIniFile(path).WriteString("Settings", "Phone", "1");
            talk.Tell('d');
            return std::string("wrote");
        });
        TIniFile ini(path);
        const std::function<void()> changes[] = {
            [&] { ini.WriteString("Settings", "Currency", "грн."); },
            [&] { ini.WriteFloat("Settings", "Rate", 12); },
            [&] { ini.DeleteKey("Settings", "Old"); },
            [&] { ini.EraseSection("Temp"); },
            [&] { ini.WriteBool("Settings", "UseRate", true); },
        };
        ini.BeginUpdate();
        for (int i = 0; i < 5; ++i) {
            changes[i]();
            if (i + 1 == otherAfter) {
                other.Tell('w');
                ASSERT_EQ(other.Hear(), 'd');
                // The update reads the other program's key beside its own changes.
                EXPECT_EQ(ini.ReadString("Settings", "Phone", ""), "1");
                EXPECT_EQ(ini.ReadString("Settings", "Currency", ""), "грн.");
            }
        }
        ini.EndUpdate();
        EXPECT_EQ(other.Finish(), "wrote");
        EXPECT_EQ(ReadWholeFile(path), after);
    }
}

// A program that writes its own key again and again beside another that writes its own: each
// stored value stands until its writer changes it, and both end with their last value.
TEST(IniFile, TwoProgramsWritingOneIniTakeBackNothingOfEachOther)
{
    TempFolder folder;
    const auto path = folder.write("Station.ini", "[Settings]\nName=Станция\n");
    TalkingChild other([&](ChildTalk& talk) {
        TIniFile ini(path);
        int written = 0;
        do {
            ini.WriteInteger("Settings", "Phone", ++written);
            if (written == 1)
                talk.Tell('1');
        } while (!talk.Heard());
        return std::to_string(written);
    });
    ASSERT_EQ(other.Hear(), '1');
    constexpr int Writes = 300;
    int lost = 0;
    TIniFile ini(path);
    for (int i = 1; i <= Writes; ++i) {
        ini.WriteInteger("Settings", "Rate", i);
        if (TIniFile(path).ReadInteger("Settings", "Rate", 0) != i)
            ++lost;
    }
    const std::string otherLast = other.Finish();
    EXPECT_EQ(lost, 0) << "of " << Writes;
    TIniFile reread(path);
    EXPECT_EQ(reread.ReadInteger("Settings", "Rate", 0), Writes);
    EXPECT_EQ(reread.ReadString("Settings", "Phone", ""), otherLast);
    EXPECT_EQ(reread.ReadString("Settings", "Name", ""), "Станция");
}

// A write waits while another program holds the ini's lock, and goes on once that program is
// killed: the lock goes with its holder.
TEST(IniFile, AWriteWaitsForTheLockAndAKilledHolderLetsItGo)
{
    TempFolder folder;
    const auto path = folder.write("Station.ini", "[S]\nk=1\n");
    TIniFile(path).WriteString("S", "k", "2");  // the lock file is there
    const auto lockFile = folder.file("Station.ini.lock");
    TalkingChild holder([&](ChildTalk& talk) {
        const int fd = ::open(lockFile.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        talk.Tell(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n');
        talk.Hear();
        return std::string();
    });
    ASSERT_EQ(holder.Hear(), 'y');
    std::thread writer([&] { TIniFile(path).WriteString("S", "k", "3"); });
    // Up to a minute for a loaded machine to reach the wait; never a measure of speed.
    for (int polls = 0; polls < 60000 && LockWaiters(lockFile) == 0; ++polls)
        ::usleep(1000);
    EXPECT_EQ(LockWaiters(lockFile), 1);
    EXPECT_EQ(TIniFile(path).ReadString("S", "k", ""), "2") << "written while the lock was held";
    holder.Kill();
    writer.join();
    EXPECT_EQ(TIniFile(path).ReadString("S", "k", ""), "3");
}

// Two programs check a daily mark and set it when it is not today's, each as one locked step,
// while a third writes the ini: both wait behind it, and exactly one of them finds the mark
// unset and sets it; the third program's key stays.
TEST(IniFile, OfTwoProgramsCheckingAMarkUnderTheLockOneSetsIt)
{
    TempFolder folder;
    const auto path = folder.write("Station.ini", "[Settings]\nClearADVList=01.03.2026\n");
    IniLockChild other(path, [](TIniFile& ini) { ini.WriteString("Settings", "Phone", "1"); });
    const auto office = [&] {
        TIniFile ini(path);
        bool set = false;
        ini.LockedUpdate([&] {
            set = ini.ReadString("Settings", "ClearADVList", "") != "02.03.2026";
            if (set)
                ini.WriteString("Settings", "ClearADVList", "02.03.2026");
        });
        return std::string(set ? "set" : "found set");
    };
    EXPECT_EQ(other.LetGoWhileTwoWait(office), (std::multiset<std::string>{"set", "found set"}));
    EXPECT_EQ(ReadWholeFile(path), "[Settings]\nClearADVList=02.03.2026\nPhone=1\n");
}

// A locked step reads its own changes; one that throws writes none of them, and one that
// changes nothing leaves the file as it is. The object writes as before afterwards.
TEST(IniFile, ALockedStepThatThrowsOrChangesNothingLeavesTheFile)
{
    TempFolder folder;
    const auto path = folder.write("a.ini", "[S]\nk=1\n");
    const auto inode = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    TIniFile ini(path);
    EXPECT_THROW(ini.LockedUpdate([&] {
        ini.WriteString("S", "k", "2");
        ini.DeleteKey("S", "gone");
        EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
        throw EInOutError("refused");
    }),
                 EInOutError);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    ini.LockedUpdate([&] { EXPECT_EQ(ini.ReadString("S", "k", ""), "1"); });
    EXPECT_EQ(inode(), before) << "not replaced";
    ini.WriteString("S", "m", "3");
    EXPECT_EQ(ReadWholeFile(path), "[S]\nk=1\nm=3\n");
}

// The lock file beside the ini is taken only as a regular file of its own, never through a
// link (to a file it would create or truncate elsewhere) or as a FIFO it would wait on; an
// ini that is no regular file reads as empty and is not replaced. Each case runs in a child
// that is killed should it wait for ever.
TEST(IniFile, WhatIsNoRegularFileIsNeitherFollowedNorWaitedFor)
{
    const struct {
        const char* what;
        std::function<void(const TempFolder&)> make;
    } cases[] = {
        {"a lock file linked to another file",
         [](const TempFolder& folder) {
             folder.write("Station.ini", "[S]\nk=1\n");
             ::symlink(folder.file("other").c_str(), folder.file("Station.ini.lock").c_str());
         }},
        {"a lock file linked to nothing",
         [](const TempFolder& folder) {
             folder.write("Station.ini", "[S]\nk=1\n");
             ::symlink("/nonexistent/other", folder.file("Station.ini.lock").c_str());
         }},
        {"a lock file that is a FIFO",
         [](const TempFolder& folder) {
             folder.write("Station.ini", "[S]\nk=1\n");
             ::mkfifo(folder.file("Station.ini.lock").c_str(), 0644);
         }},
        {"an ini that is a FIFO",
         [](const TempFolder& folder) { ::mkfifo(folder.file("Station.ini").c_str(), 0644); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        c.make(folder);
        const auto lock = folder.file("Station.ini.lock");
        const auto lockKind = std::filesystem::symlink_status(lock).type();
        const std::string outcome = OutputOfBoundedChild(
            [&] {
                TIniFile ini(folder.file("Station.ini"));
                const std::string read = ini.ReadString("S", "k", "none");
                try {
                    ini.WriteString("S", "k", "2");
                    return read + ", written";
                } catch (const EInOutError& error) {
                    return read + ", refused: " + error.what();
                }
            },
            120, 1u << 30);
        EXPECT_NE(outcome.find(", refused: "), std::string::npos) << outcome;
        EXPECT_FALSE(std::filesystem::exists(folder.file("other")));
        if (lockKind != std::filesystem::file_type::not_found) {
            EXPECT_EQ(std::filesystem::symlink_status(lock).type(), lockKind);
        }
        if (std::filesystem::is_regular_file(folder.file("Station.ini"))) {
            EXPECT_EQ(ReadWholeFile(folder.file("Station.ini")), "[S]\nk=1\n");
        } else {
            EXPECT_EQ(outcome.substr(0, 6), "none, ") << "a FIFO reads as empty";
        }
    }
}

// Removing a key or a section the ini does not hold writes nothing and takes no lock, so it
// asks nothing of a folder that cannot be written (here: the lock cannot be taken).
TEST(IniFile, RemovingWhatIsNotThereNeedsNoLock)
{
    TempFolder folder;
    const auto path = folder.write("a.ini", "[S]\nk=1\n");
    std::filesystem::create_directory(folder.file("a.ini.lock"));
    TIniFile ini(path);
    EXPECT_NO_THROW(ini.DeleteKey("S", "missing"));
    EXPECT_NO_THROW(ini.DeleteKey("Missing", "k"));
    EXPECT_NO_THROW(ini.EraseSection("Missing"));
    EXPECT_THROW(ini.DeleteKey("S", "k"), EInOutError);
    EXPECT_EQ(ReadWholeFile(path), "[S]\nk=1\n");
}
