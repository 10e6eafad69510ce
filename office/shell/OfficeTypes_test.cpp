// The office's common conversions, texts, quoting, folders, window places and table paths.

#include "office/shell/OfficeTypes.h"

#include <cmath>
#include <filesystem>

#include <QComboBox>
#include <gtest/gtest.h>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/APHeadLabel.h"
#include "shared/station/StationTables.h"

namespace {

// A time of day as a fraction of a day; the tests add whole days to it, as in 1 + Hms(1, 2, 3).
TDateTime Hms(int h, int m, int s, int ms = 0)
{
    return EncodeTime(h, m, s, ms);
}

// One row of the table: the mode, the seconds given and the exact text expected for them.
struct SecondsCase {
    int mode;
    double seconds;
    const char* text;
};

TEST(OfficeTypes, SecondsToTextByMode)
{
    // The expected texts include the 0.04 s that is added before the split: 3600.71 becomes
    // 3600.75 and 0.961 becomes 1.001. Tenths are cut and not rounded, so 3661.25 becomes 3661.29
    // and shows ".2".
    const SecondsCase cases[] = {
        {3, 59.97, "01:00"},              // the 0.04 s added
        {3, -75, "-01:15"},
        {0, 90061, "1 01:01:01"},         // a day shows as mode 5
        {0, 3661, "01:01:01"},
        {1, 90061, "25:01:01"},
        {2, 90061, "25:01"},
        {3, 3725, "62:05"},
        {4, 3661.25, "01:01:01.2"},
        {5, 61, "0 00:01:01"},
        {6, 125.5, "02:05.5"},
        {7, 10, "!FORMAT!"},
        {7, -10, "-!FORMAT!"},
        {8, 3600.71, "01:00:00.750"},
        {9, 65.123, "01:05.163"},
        {10, 90061.5, "3661.5"},          // days dropped
        {11, 5, "!FORMAT!"},
        {2, 360000, "100:00"},            // two digits grow
        {9, 3725.5, "62:05.540"},         // 3725.54 held as 3725.5399... is still .540
        {8, 0.961, "00:00:01.001"},
    };
    // The mode and the value are printed on a failure, as the rows share one line of code.
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToText(c.mode, c.seconds), c.text) << c.mode << " " << c.seconds;
}

struct TimeCase {
    int mode;
    TDateTime value;
    const char* text;
};

TEST(OfficeTypes, TimeToTextByMode)
{
    // Whole days count in hours in mode 1, so a day and 01:02:03 give "25:02:03", while mode 7
    // drops them. Nothing is added here, unlike for seconds: 5.750 s keeps ".750" in mode 8. In
    // the last rows 1e-9 of a day is about 0.09 ms, which rounding to the millisecond carries into
    // the next day.
    const TimeCase cases[] = {
        {7, 1.5, "43200"},
        {0, 1.5, "1 12:00:00"},
        {0, Hms(1, 2, 3), "01:02:03"},
        {1, 1 + Hms(1, 2, 3), "25:02:03"},
        {3, Hms(1, 2, 3), "62:03"},
        {4, Hms(0, 0, 5, 750), "00:00:05.7"},
        {8, Hms(0, 0, 5, 750), "00:00:05.750"},
        {9, Hms(0, 1, 5, 7), "01:05.007"},
        {10, Hms(0, 1, 5, 300), "65.3"},
        {0, -0.5, "00:00:00"},            // negative counts as 0, no sign
        {12, 0.1, "!FORMAT!"},
        {0, 5.999999999, "6 00:00:00"},   // under half a millisecond short of a day
        {1, 5.999999999, "144:00:00"},
        {0, 0.9999999999, "1 00:00:00"},
        {1, 0.9999999999, "24:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeToText(c.mode, c.value), c.text) << c.mode << " " << c.value;
}

// 70000 days lie above the limit of 65535 in all three conversions; SecondsToTime has to refuse
// them as well.
TEST(OfficeTypes, TooManyDaysRaiseRangeErrors)
{
    EXPECT_THROW(TimeToText(0, 70000), ERangeError);
    // The factor is written as 70000.0 because the product, 6048000000, does not fit a 32-bit int.
    EXPECT_THROW(SecondsToText(0, 70000.0 * 86400), ERangeError);
    EXPECT_THROW(SecondsToTime(70000.0 * 86400), ERangeError);
}

TEST(OfficeTypes, SecondsAndDays)
{
    EXPECT_DOUBLE_EQ(DaysToSeconds(0.5), 43200);
    EXPECT_DOUBLE_EQ(DaysToSeconds(-1), 0);
    // The tolerance of 1e-9 day is about 0.09 ms, tight enough for a result that is one
    // millisecond off to fail.
    EXPECT_NEAR(SecondsToTime(90061.5), 1 + Hms(1, 1, 1, 500), 1e-9);
    EXPECT_DOUBLE_EQ(SecondsToTime(-5), 0);
    // Rounded to four decimals first: 0.99996 s becomes 1 s.
    EXPECT_NEAR(SecondsToTime(0.99996), Hms(0, 0, 1), 1e-9);
    // The fourth decimal is cut when going to milliseconds: 1.2345 s gives 1234 ms, not 1235.
    EXPECT_NEAR(SecondsToTime(1.2345), Hms(0, 0, 1, 234), 1e-9);
    // The milliseconds of the four-decimal value are cut exactly: 1.001 s is not 1.000 s.
    const std::pair<double, int64_t> exact[] = {{1.001, 1001}, {3725.54, 3725540}, {0.0015, 1},
                                                {59.999, 59999}, {86399.9999, 86399999}};
    // Compared as whole milliseconds, so the match must be exact. The last pair, 86399.9999 s,
    // must stay at 86399999 ms and not reach midnight.
    for (const auto& [seconds, ms] : exact)
        EXPECT_EQ(DateTimeToMs(SecondsToTime(seconds)), ms) << seconds;
}

TEST(OfficeTypes, TruncTimeByMode)
{
    // The value carries one whole day, which none of the expected results may contain.
    const TDateTime value = 1 + Hms(18, 30, 15, 250);
    const std::pair<int, TDateTime> cases[] = {
        {0, Hms(18, 30, 15, 250)}, {4, Hms(18, 30, 15, 250)}, {1, Hms(18, 30, 15)},
        {2, Hms(18, 30, 0)},       {3, Hms(0, 30, 15)},       {6, Hms(0, 30, 15, 250)},
        {5, 0},                    {-1, 0},
    };
    for (const auto& [mode, expected] : cases)
        EXPECT_NEAR(TruncTime(mode, value), expected, 1e-9) << mode;
    // The day is dropped from a plain number too, leaving 18:00 as 0.75.
    EXPECT_NEAR(TruncTime(0, 1.75), 0.75, 1e-9);
}

TEST(OfficeTypes, FloatHelpers)
{
    EXPECT_EQ(MaxFloat(1, 2), 2);
    EXPECT_EQ(MinFloat(1, 2), 1);
    // The results are exactly 1, -1 and 0, not merely of the right sign.
    EXPECT_EQ(CompareFloat(2, 1), 1);
    EXPECT_EQ(CompareFloat(1, 2), -1);
    EXPECT_EQ(CompareFloat(1, 1), 0);
}

TEST(OfficeTypes, ColoursAndWeekdays)
{
    // Red comes first in the text, whatever order the colour value holds its bytes in. The next
    // line needs the leading zero of 0A.
    EXPECT_EQ(ColorToHex(clRed), "FF0000");
    EXPECT_EQ(ColorToHex(RGB(0x0A, 0xB0, 0xC1)), "0AB0C1");
    const std::set<int> levels = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    // The draws are random, so the test checks just that each part is one of the nine levels,
    // which holds for any sequence.
    for (int i = 0; i < 50; ++i) {
        const TColor c = RandomColor();
        EXPECT_TRUE(levels.count(GetRValue(c)) && levels.count(GetGValue(c)) && levels.count(GetBValue(c)));
    }
    EXPECT_EQ(DayOfWeekMon0(EncodeDate(2024, 3, 4)), 0);   // a Monday
    EXPECT_EQ(DayOfWeekMon0(EncodeDate(2024, 3, 10)), 6);  // a Sunday
}

// Russian and Ukrainian letters both change case, and characters without a table entry pass
// through as they are. MatchComboText compares its texts through this same routine.
TEST(OfficeTypes, UpperCaseTextUsesItsOwnTables)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ёлка", "ЁЛКА"},
        {"її ґ є і", "ЇЇ Ґ Є І"},
        {"café", "CAFé"},          // é is not in the tables
        {"\\rock\\song.mp3", "\\ROCK\\SONG.MP3"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UpperCaseText(in), out) << in;
}

// The first letter after a separator becomes or stays a capital and the rest of the word goes to
// lower case. Spaces, hyphens, brackets, slashes and digits separate, so "рок-н-ролл" counts as
// three words.
TEST(OfficeTypes, CapitalizeWordsByTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A5B", "A5B"},                       // the digit separates, B starts a word
        {"ABBA GOLD", "Abba Gold"},
        {"рок-н-ролл", "Рок-Н-Ролл"},
        {"ЁЖИК В ТУМАНЕ", "Ёжик В Тумане"},
        {"o'neil", "O'neil"},                  // an apostrophe is part of the word
        {"(live)/bonus", "(Live)/Bonus"},
        {"éCOLE", "école"},                    // é stays but starts the word
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CapitalizeWords(in), out) << in;
}

TEST(OfficeTypes, FindInSortedList)
{
    const std::vector<int> list = {1, 3, 5, 7, 9};
    // The sign tells the search on which side of the item the key lies, so it must agree with the
    // ascending order of the list.
    auto compare = [](int item, int key) { return item - key; };
    EXPECT_EQ(FindInSortedList(list, 7, compare), 3);
    // 4 would belong between 3 and 5; the answer is a plain -1 and not the place to insert it.
    EXPECT_EQ(FindInSortedList(list, 4, compare), -1);
}

TEST(OfficeTypes, MatchComboText)
{
    QComboBox box;
    // An editable box is needed, because a fixed one would not take a text that is missing from
    // its items.
    box.setEditable(true);
    box.addItems({"Rock", "Поп", "Jazz"});
    // Differs from the item "Поп" in case and in the blanks around it, and neither may matter.
    box.setCurrentText("  поп ");
    MatchComboText(box);
    EXPECT_EQ(box.currentIndex(), 1);
    // A text without a match falls back to the first item instead of staying in the box.
    box.setCurrentText("unknown");
    MatchComboText(box);
    EXPECT_EQ(box.currentIndex(), 0);
    box.setCurrentText("   ");
    MatchComboText(box);
    EXPECT_EQ(box.currentIndex(), 0);

    QComboBox empty;
    empty.setEditable(true);
    MatchComboText(empty);  // nothing to match, and no failure
    // Qt's index for a box with no item selected.
    EXPECT_EQ(empty.currentIndex(), -1);
}

TEST(OfficeTypes, WindowPlacesAreCheckedAgainstTheDesktop)
{
    TempFolder folder;
    TIniFile ini(folder.file("Zelmora.ini"));
    // A given screen size keeps the expected numbers independent of the machine that runs the
    // test.
    const TScreenArea area{1920, 1080, 1920, 1080};
    // Each stored value meets a different rule: Left lies beyond 1920 - 24 and goes to 0, Top is
    // kept, Width is negative and Height too large, so both become the desktop size.
    ini.WriteInteger("BaseSong", "Left", 5000);
    ini.WriteInteger("BaseSong", "Top", 100);
    ini.WriteInteger("BaseSong", "Width", -1);
    ini.WriteInteger("BaseSong", "Height", 5000);
    ini.WriteInteger("BaseSong", "Splitter", 300);
    std::array<int, 6> values{};
    ReadWindowPosFrom(ini, area, 1, values);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 100);
    EXPECT_EQ(values[2], 1920);
    EXPECT_EQ(values[3], 1080);
    // The stored splitter comes back as it is, and the missing second one reads as 0.
    EXPECT_EQ(values[4], 300);
    EXPECT_EQ(values[5], 0);

    // Nothing is stored for section 0, so the defaults apply: 1920 - 24 = 1896 and 1080 - 48 =
    // 1032.
    std::array<int, 4> defaults{};
    ReadWindowPosFrom(ini, area, 0, defaults);
    EXPECT_EQ(defaults, (std::array<int, 4>{0, 0, 1896, 1032}));

    // Five values stand for a window with one splitter. They must come back unchanged, and no key
    // may be written for the sixth.
    const std::array<int, 5> stored = {10, 20, 800, 600, 250};
    WriteWindowPosTo(ini, 2, stored);
    std::array<int, 5> back{};
    ReadWindowPosFrom(ini, area, 2, back);
    EXPECT_EQ(back, stored);
    EXPECT_FALSE(ini.ValueExists("Clocks", "Splitter2"));

    // Index 9 is one past the last section; the sevens show that the values are not even reset.
    std::array<int, 4> untouched = {7, 7, 7, 7};
    ReadWindowPosFrom(ini, area, 9, untouched);
    EXPECT_EQ(untouched, (std::array<int, 4>{7, 7, 7, 7}));
}

TEST(OfficeTypes, HeadLabelStyles)
{
    struct Case {
        int state;
        TColor start, end, font;
    };
    // Differs from the black and white that the styles set, so a font colour left alone can be
    // told from one that was written.
    const TColor keep = RGB(1, 2, 3);
    const Case cases[] = {
        {1, RGB(0x40, 0xFF, 0x40), clWhite, clBlack},
        {2, clYellow, clWhite, keep},
        {3, clRed, clWhite, clBlack},
        {4, clOlive, clYellow, clBlack},
        {6, clOlive, clYellow, clBlack},
        {5, RGB(0, 0xA0, 0), clLime, clBlack},
        {7, clMaroon, clRed, clWhite},
        {100, RGB(0x40, 0x40, 0x40), clSilver, clWhite},
        {200, clBtnFace, clGray, keep},
        {201, clGreen, clLime, keep},
        {1024, RGB(0x40, 0x40, 0x40), RGB(0xE0, 0xE0, 0xE0), keep},
        {2048, clSilver, clWhite, keep},
        {0, RGB(0x40, 0x40, 0x40), clWhite, keep},
        {42, RGB(0x40, 0x40, 0x40), clWhite, keep},
    };
    // A fresh label for each state, so no font colour carries over from the state before.
    for (const Case& c : cases) {
        TAPHeadLabel label;
        label.SetFontColor(keep);
        SetHeadLabelStyle(label, c.state);
        EXPECT_EQ(label.Gradient().StartColor(), c.start) << c.state;
        EXPECT_EQ(label.Gradient().EndColor(), c.end) << c.state;
        EXPECT_EQ(label.FontColor(), c.font) << c.state;
    }
}

// Puts scripted answers in place of real dialogs. The service is declared before the object that
// installs it, so on destruction the installation ends while the service still exists.
class FolderTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScriptedDialogService dialogs;
    ScopedDialogService installed{dialogs};
};

TEST_F(FolderTest, CheckCreateFolderAsksAndCreates)
{
    // An empty path and an existing folder both pass, and the check below shows that neither led
    // to a question.
    EXPECT_TRUE(CheckCreateFolder("джинглов", ""));
    EXPECT_TRUE(CheckCreateFolder("джинглов", temp.path().string()));
    EXPECT_TRUE(dialogs.asked().empty());

    // Two levels are missing, so the later creation has to make the parent "a" as well.
    const std::string missing = (temp.path() / "a" / "b").string();
    // The answer is queued before the call, because the dialog is answered from inside it.
    dialogs.Answer(mrNo);
    EXPECT_FALSE(CheckCreateFolder("джинглов", missing));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text, "Каталог джинглов не существует. Создать " + missing + " ?");
    EXPECT_EQ(dialogs.asked()[0].message.type, mtConfirmation);
    // After a refusal nothing may have been created, not even the parent.
    EXPECT_FALSE(std::filesystem::exists(missing));

    dialogs.Answer(mrYes);
    // The added separator must not get in the way of creating the same folder.
    EXPECT_TRUE(CheckCreateFolder("джинглов", missing + "/"));
    EXPECT_TRUE(std::filesystem::is_directory(missing));
}

TEST_F(FolderTest, CheckCreateFolderReportsAFailedCreation)
{
    // A plain file takes the place of a parent folder, which makes the creation fail with a known
    // reason.
    temp.write("file", "x");
    const std::string blocked = (temp.path() / "file" / "sub").string();
    dialogs.Answer(mrYes);
    EXPECT_FALSE(CheckCreateFolder("подложек", blocked));
    // The question and then the error message.
    ASSERT_EQ(dialogs.asked().size(), 2u);
    // The system's reason in the user's words, not its English ones.
    EXPECT_EQ(dialogs.asked()[1].message.text,
              "Не удалось создать каталог " + blocked + ": в пути вместо папки файл");
    EXPECT_EQ(dialogs.asked()[1].message.type, mtError);
    // A bare drive passes on its length alone, whatever the disk holds.
    EXPECT_TRUE(ForceFolder("C:"));

    // A stored path with a drive letter is told with the folder on disk it stands for.
    SetDriveTable({{'C', temp.path() / "file"}});
    // Empties the record of dialogs, so the count below starts again from zero.
    dialogs.clear();
    dialogs.Answer(mrYes);
    EXPECT_FALSE(CheckCreateFolder("подложек", "C:\\Zelmora\\PlayBack"));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[1].message.text,
              "Не удалось создать каталог C:\\Zelmora\\PlayBack (" +
                  (temp.path() / "file/Zelmora/PlayBack").string() + "): в пути вместо папки файл");
    // The drive table outlives the test, so it is emptied for the tests that follow.
    SetDriveTable({});
}

TEST_F(FolderTest, BuildTablePathsFillsPathsAndTriesEveryFolder)
{
    // BuildTablePaths works on the global settings, so they are copied here and put back at the
    // end.
    TOfficeSettings saved = OfficeSettings;
    const std::string base = temp.path().string();
    OfficeSettings = TOfficeSettings{};
    // These folders all exist and raise no question, which leaves three missing ones for the
    // scripted answers.
    for (std::string* f : {&OfficeSettings.Music, &OfficeSettings.Jingles, &OfficeSettings.Advertisting,
                           &OfficeSettings.Effect, &OfficeSettings.Samples, &OfficeSettings.Beats,
                           &OfficeSettings.Liner, &OfficeSettings.Blocks, &OfficeSettings.PlayBack,
                           &OfficeSettings.AdvEmpty, &OfficeSettings.TextMsg, &OfficeSettings.VoiceTracks,
                           &OfficeSettings.Shape})
        *f = base;
    OfficeSettings.Bases = base + "/db";
    OfficeSettings.Report = base + "/rep";
    OfficeSettings.EditDays = base + "/days";
    // The answers are used up in the order of the checks: databases first, reports after them, the
    // editing days last.
    dialogs.Answer(mrNo);   // database folder refused
    dialogs.Answer(mrYes);  // reports folder created
    dialogs.Answer(mrYes);  // editing days created
    // One refusal makes the whole result false, yet the two folders after it are still offered and
    // created.
    EXPECT_FALSE(BuildTablePaths());
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_NE(dialogs.asked()[0].message.text.find("баз данных"), std::string::npos);
    EXPECT_NE(dialogs.asked()[1].message.text.find("отчетов о работе эфира"), std::string::npos);
    EXPECT_NE(dialogs.asked()[2].message.text.find("монтажных суток"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(base + "/rep"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/days"));
    // The path is filled in although its folder was refused, since the paths are built before the
    // folders are checked.
    EXPECT_EQ(OfficeSettings.TablePaths[kWeekAirTable], GetTablePath(kWeekAirTable));
    EXPECT_EQ(OfficeSettings.TablePaths[kWeekAirTable].rfind(base + "/db/", 0), 0u);
    EXPECT_TRUE(OfficeSettings.TablePaths[kReportTable].empty());

    dialogs.clear();
    // One answer is enough for the second pass, as just the database folder is still missing.
    dialogs.Answer(mrYes);
    EXPECT_TRUE(BuildTablePaths());
    OfficeSettings = saved;
    // The table folders are shared state too and are cleared along with the settings.
    SetTableFolders({});
}

} // namespace
