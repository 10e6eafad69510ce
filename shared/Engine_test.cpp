/*
 * Calls the toolbox functions with small inputs and compares the results with literal values,
 * mostly taken at the edges where a result changes. Tests that depend on time install a manual
 * clock for their scope, so a sleep moves the clock instead of making the run wait. Office
 * behaviour is switched on late in a test by a scoped object, so the lines above it run as the
 * default program and the lines below it as the office one. The folder tests share a fixture with
 * a temporary folder, a loaded language and scripted dialog answers. Drawing tests paint into a
 * QImage and then read single pixels back.
 */
#include "shared/Engine.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"
#include "shared/ProgramKind.h"
#include "shared/ZMLanguage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <fstream>

// --- Ticks and idle steps ---------------------------------------------------------------

TEST(Engine, TickCount64CountsWrapsOfTheTick)
{
    ManualClock clock;
    ScopedClock installed(clock);
    // The count may already contain wraps seen under an earlier clock, so the test compares
    // differences and not absolute values.
    const uint64_t start = TickCount64();
    // Brings the low 32 bits to 0xFFFFFFFA, 5 below the largest tick. Adding 10 then gives
    // 0x1_00000004: low half 4, high half one more.
    const uint64_t toEdge = 0xFFFFFFFFull - (start & 0xFFFFFFFFull) - 5;
    clock.Advance(toEdge);
    // This reading just below the edge is needed: a wrap shows itself as a tick lower than the one
    // read before.
    const uint64_t before = TickCount64();
    EXPECT_EQ(before - start, toEdge);
    clock.Advance(10);   // the 32-bit tick wraps
    const uint64_t after = TickCount64();
    EXPECT_EQ(after - before, 10u);
    EXPECT_EQ(after >> 32, (before >> 32) + 1);
}

TEST(Engine, IdleStepRunsAtMostEvery100Ms)
{
    ManualClock clock;
    ScopedClock installed(clock);
    bool pumped = false;
    // Gives the 100 ms window a known start, whatever earlier tests did.
    ASSERT_TRUE(IdleStep(true));   // forced: always runs
    const uint64_t ran = TickCount64() - 10;   // it slept 10 ms after noting the time
    // A zero timer fires when events are next processed, so the flag tells whether a step really
    // ran or returned early.
    QTimer::singleShot(0, [&] { pumped = true; });
    EXPECT_FALSE(IdleStep());
    EXPECT_FALSE(pumped);
    // The clock stands at ran + 10 here, so this moves it by 90 ms, to exactly 100 ms after the
    // last step.
    clock.Advance(ran + 100 - TickCount64());
    EXPECT_FALSE(IdleStep());      // exactly 100 ms: not yet
    clock.Advance(1);
    EXPECT_TRUE(IdleStep());
    EXPECT_TRUE(pumped);
    // Forcing overrides the window even directly after a step that ran.
    EXPECT_TRUE(IdleStep(true));
}

TEST(Engine, IdleStepSleepsLongerInTheOffice)
{
    ManualClock clock;
    ScopedClock installed(clock);
    const uint64_t before = clock.TickMs();
    IdleStep(true);
    EXPECT_EQ(clock.TickMs() - before, 10u);
    ScopedProgramKind office(TProgramKind::Office);
    IdleStep(true);
    // The starting tick is not read again, so this is the sum of both sleeps: 10 ms, then 20 ms in
    // the office program.
    EXPECT_EQ(clock.TickMs() - before, 30u);
}

TEST(Engine, DelaySleepsThenPumps)
{
    ManualClock clock;
    ScopedClock installed(clock);
    bool pumped = false;
    QTimer::singleShot(0, [&] { pumped = true; });
    Delay(250);
    // The manual clock starts at 0, so its tick is the whole time waited; processing the events
    // added nothing.
    EXPECT_EQ(clock.TickMs(), 250u);
    EXPECT_TRUE(pumped);
}

TEST(Engine, BlinkPhaseIsOnForTheFirstHalfOfAPeriod)
{
    ManualClock clock;
    ScopedClock installed(clock);
    // The remainder is taken from TickCount64 and not from the new clock: a counted wrap adds
    // 4294967296 ms, which is not a whole number of seconds.
    clock.Advance(1000 - TickCount64() % 1000);   // a whole second: every period starts here
    EXPECT_TRUE(BlinkPhase(2));
    // At 2 Hz a period lasts 500 ms and its first 250 ms are on, so 249 is the last millisecond of
    // the on half.
    clock.Advance(249);
    EXPECT_TRUE(BlinkPhase(2));
    clock.Advance(1);
    EXPECT_FALSE(BlinkPhase(2));
    EXPECT_TRUE(BlinkPhase(0));    // counts as 1 Hz
    EXPECT_FALSE(BlinkPhase(50));  // counts as 10 Hz: 250 mod 100 = 50, the second half
    // 300 mod 100 = 0, the start of the next 10 Hz period.
    clock.Advance(50);
    EXPECT_TRUE(BlinkPhase(50));
}

// --- Paths and folders ------------------------------------------------------------------

TEST(Engine, Backslashes)
{
    // An empty path must stay empty, since adding the separator would turn it into the root.
    EXPECT_EQ(IncludeBackslash(""), "");
    EXPECT_EQ(IncludeBackslash("C:\\Music"), "C:\\Music\\");
    EXPECT_EQ(IncludeBackslash("C:\\Music\\"), "C:\\Music\\");
    EXPECT_EQ(IncludeBackslash("/srv/music/"), "/srv/music/");
    EXPECT_EQ(ExcludeBackslash("C:\\Music\\"), "C:\\Music");
    // One separator goes per call, even when the path ends in two.
    EXPECT_EQ(ExcludeBackslash("C:\\Music\\\\"), "C:\\Music\\");
    EXPECT_EQ(ExcludeBackslash("C:\\Music"), "C:\\Music");
    EXPECT_EQ(ExcludeBackslash("/srv/music/"), "/srv/music");
    EXPECT_EQ(ExcludeBackslash("/"), "/");
    EXPECT_EQ(ExcludeBackslash(""), "");
}

namespace {

// Runs each folder test with its own temporary home, a loaded language and prepared dialog
// answers. The language is needed because EnsureFolder neither asks nor creates anything without
// it.
class EnsureFolderTest : public testing::Test {
protected:
    EnsureFolderTest()
    {
        // The variable has to be set before the language file is loaded, and the members are
        // already built when this body runs, so the folder exists.
        setenv("ZM_HOME", home.path().c_str(), 1);
        // The question takes the description and then the folder; the error text takes the folder
        // alone.
        home.write("ZMStudio.Russian.lng", "[Constants]\n"
                                           "Dialog.ConfirmCreateFolder=%s: папки %s нет. Создать?\n"
                                           "Dialog.ErrorCreateFolder=Не удалось создать %s\n");
        Lang = std::make_unique<TLanguage>("ZMStudio.");
        Lang->LoadFile("Russian");
    }
    ~EnsureFolderTest() override
    {
        // Lang is global, so it is released here to keep it from reaching later tests. This body
        // runs before the members are destroyed, while the temporary folder still exists.
        Lang.reset();
        unsetenv("ZM_HOME");
    }

    TempFolder home;
    ScriptedDialogService dialogs;
    // Holds a reference to the dialogs member, so it must be declared after it; destruction in
    // reverse order then removes the service before the object it refers to.
    ScopedDialogService installed{dialogs};
};

} // namespace

TEST_F(EnsureFolderTest, AnExistingFolderNeedsNoQuestion)
{
    EXPECT_TRUE(EnsureFolder("Базы", home.path().string() + "\\"));
    EXPECT_TRUE(dialogs.asked().empty());
    // An empty path and a lone backslash name no folder to check or create, so both give false.
    EXPECT_FALSE(EnsureFolder("Базы", ""));
    EXPECT_FALSE(EnsureFolder("Базы", "\\"));
}

TEST_F(EnsureFolderTest, AMissingFolderIsMadeWhenTheUserAgrees)
{
    // Two levels are missing, so a successful creation must make the parent "a" as well.
    const std::string folder = (home.path() / "a" / "b").string();
    dialogs.Answer(mrNo);
    // Declining gives false and leaves the disk untouched.
    EXPECT_FALSE(EnsureFolder("Музыка", folder + "\\"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    dialogs.Answer(mrYes);
    EXPECT_TRUE(EnsureFolder("Музыка", folder + "\\"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    // The folder was passed with a trailing backslash, but the question shows it without one.
    EXPECT_EQ(dialogs.asked()[0].message.text, "Музыка: папки " + folder + " нет. Создать?");
    EXPECT_EQ(dialogs.asked()[0].message.type, mtConfirmation);
    EXPECT_EQ(dialogs.asked()[0].message.buttons, mbYesNo);
}

TEST_F(EnsureFolderTest, AFailedCreationIsReported)
{
    // A plain file stands where the parent folder would have to be, so creating "sub" must fail
    // whatever the access rights are.
    home.write("file", "");
    const std::string folder = (home.path() / "file" / "sub").string();
    // Answers are used in the order they are queued: the first agrees to the creation, the second
    // closes the error message.
    dialogs.Answer(mrYes);
    dialogs.Answer(mrOk);
    EXPECT_FALSE(EnsureFolder("Музыка", folder));
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[1].message.text, "Не удалось создать " + folder);
    EXPECT_EQ(dialogs.asked()[1].message.type, mtError);
    EXPECT_EQ(dialogs.asked()[1].message.buttons, mbOKOnly);
}

// --- Lists ------------------------------------------------------------------------------

TEST(Engine, FreeListItems)
{
    auto list = std::make_unique<TRecordList<int>>();
    list->push_back(std::make_unique<int>(1));
    list->push_back(std::make_unique<int>(2));
    FreeListItems(list, false);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    // The list is already empty here, so this call shows the list itself being released and the
    // variable left holding none.
    FreeListItems(list, true);
    EXPECT_FALSE(list);
    FreeListItems(list, true);   // no list: nothing
}

TEST(Engine, ListBinarySearch)
{
    const std::vector<int> list{1, 3, 5, 7, 9};
    int comparisons = 0;
    // The difference has the sign the search expects: 3 - 5 is negative, so item 3 sorts before
    // key 5. Such small values cannot overflow.
    const auto compare = [&](int item, int key) {
        ++comparisons;
        return item - key;
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ListBinarySearch(&list, list[static_cast<size_t>(i)], compare), i);
    // One key for each gap between neighbouring items, and one above the last item.
    for (int missing : {2, 4, 6, 8, 10})
        EXPECT_EQ(ListBinarySearch(&list, missing, compare), -1) << missing;
    // The earlier searches shared the counter, so it is reset to measure the next one alone.
    comparisons = 0;
    EXPECT_EQ(ListBinarySearch(&list, 0, compare), -1);
    EXPECT_EQ(comparisons, 1);   // below the first item: no further comparisons
    const std::vector<int> one{4};
    EXPECT_EQ(ListBinarySearch(&one, 4, compare), 0);
    EXPECT_EQ(ListBinarySearch(&one, 5, compare), -1);
    const std::vector<int> none;
    EXPECT_EQ(ListBinarySearch(&none, 4, compare), -1);
    // The cast is needed because the template cannot deduce the list type from a bare nullptr.
    EXPECT_EQ(ListBinarySearch(static_cast<const std::vector<int>*>(nullptr), 4, compare), -1);
}

// --- Numbers and time -------------------------------------------------------------------

TEST(Engine, Levels)
{
    EXPECT_EQ(AbsDiff(1, 3), 2);
    EXPECT_EQ(AbsDelta(3, 1), 2);
    EXPECT_DOUBLE_EQ(Exp10(2), 100);
    EXPECT_NEAR(LevelToDb(32767, false), 20 * std::log10(32767.0 / 32768), 1e-12);
    // A 16-bit sample reaches one step further down than up. The magnitude 32768 would give 0 dB,
    // but it is limited to 32767 and gets the same level as the positive peak.
    EXPECT_DOUBLE_EQ(LevelToDb(-32768, false), LevelToDb(32767, false));
    // 64 is half of the 8-bit full scale of 128, and 20 * log10(0.5) = -6.0206.
    EXPECT_NEAR(LevelToDb(64, true), -6.0206, 1e-4);
    // Silence counts as a sample of 0.001, which keeps the logarithm finite: about -150.3 dB.
    EXPECT_DOUBLE_EQ(LevelToDb(0, false), 20 * std::log10(0.001 / 32768));
}

TEST(Engine, SecondsAndDateTimes)
{
    EXPECT_DOUBLE_EQ(DateTimeToSeconds(0.5), 43200);
    // Negative times count as zero, here and in the opposite direction below.
    EXPECT_EQ(DateTimeToSeconds(-1), 0);
    EXPECT_EQ(DateTimeToMs(1.5), 129'600'000);
    EXPECT_EQ(SecondsToDateTime(-5), 0);
    uint16_t h, m, s, ms;
    // 3723.4567 s is 1 h 2 min 3 s and 456.7 ms.
    DecodeTime(SecondsToDateTime(3723.4567), h, m, s, ms);
    // Packs the three parts into one number, hhmmss, so a single comparison covers them: 1, 2, 3
    // gives 10203.
    EXPECT_EQ(h * 10000 + m * 100 + s, 10203);
    EXPECT_EQ(ms, 456);   // cut, not rounded
    // ... but cut as a decimal: 1.001 s is held as 1.000999... and still gives 1 ms.
    for (const double seconds : {1.001, 3725.54, 0.007, 86399.999})
        EXPECT_EQ(DateTimeToMs(SecondsToDateTime(seconds)), std::llround(seconds * 1000)) << seconds;
    EXPECT_DOUBLE_EQ(std::trunc(SecondsToDateTime(2 * 86400.0 + 1)), 2);
    // 65536 days is the first whole day past the limit of 65535.
    EXPECT_THROW(SecondsToDateTime(65536.0 * 86400), ERangeError);

    ScopedProgramKind office(TProgramKind::Office);
    // The office program rounds to whole milliseconds: 1.23456789 s becomes 1.235, where cutting
    // would give 1.234.
    EXPECT_DOUBLE_EQ(DateTimeToSeconds(1.23456789 / 86400), 1.235);
    EXPECT_DOUBLE_EQ(SecondsToDateTime(1.2345678), 1.235 / 86400);
}

TEST(Engine, DurationTexts)
{
    struct Case {
        int mode;
        double seconds;
        const char* text;
    };
    // 90061 s is 1 day, 1 h, 1 min and 1 s: mode 0 writes the day separately, mode 1 folds it into
    // 25 hours. Mode 3 counts whole minutes, so 7507 s is 125:07, and mode 9 leaves the hours out.
    // Tenths are cut (75.25 gives .2), but 59.9997 s is nearer to 60.000 than to 59.999 and
    // carries into 01:00. The minus sign is written even before "!FORMAT!".
    const Case cases[] = {
        {0, 3725, "01:02:05"},         {0, 90061, "1 01:01:01"},     {1, 90061, "25:01:01"},
        {2, 90061, "25:01"},           {3, -75, "-01:15"},           {3, 7507, "125:07"},
        {3, 59.9997, "01:00"},         {4, 3725.5, "01:02:05.5"},    {5, 3725, "0 01:02:05"},
        {6, 75.25, "01:15.2"},         {7, 129600, "129600"},        {7, 5, "05"},
        {8, 3725.5, "01:02:05.500"},   {9, 3725.5, "02:05.500"},     {10, 75.5, "!FORMAT!"},
        {11, 75.25, "!FORMAT!"},       {12, 1, "!FORMAT!"},          {12, -1, "-!FORMAT!"},
        {9, 1.001, "00:01.001"},       {8, 86399.9996, "24:00:00.000"},   // a carry into the day
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationToText(c.mode, c.seconds), c.text) << c.mode << " " << c.seconds;
    // 2^31 seconds itself is already out of range.
    EXPECT_THROW(DurationToText(0, 2147483648.0), ERangeError);
    // Comparisons with NaN are false, so a plain "greater than the limit" check would let it
    // through.
    EXPECT_THROW(DurationToText(0, std::nan("")), ERangeError);

    ScopedProgramKind office(TProgramKind::Office);
    // Modes 10 and 11 exist in the office program: seconds with tenths, and minutes and seconds
    // with hundredths.
    EXPECT_EQ(DurationToText(10, 75.5), "75.5");
    EXPECT_EQ(DurationToText(11, 75.25), "01:15.25");
    // Mode 7 stays valid for durations in the office program, unlike for times of day.
    EXPECT_EQ(DurationToText(7, 129600), "129600");
}

TEST(Engine, DayTimeTexts)
{
    const TDateTime dayAndHalf = 1.5;
    EXPECT_EQ(DayTimeToText(7, dayAndHalf), "43200");   // the day is ignored
    // 0.01 day is 864 s, padded with blanks to five places; the duration form of mode 7 pads to
    // two places with a zero instead.
    EXPECT_EQ(DayTimeToText(7, 0.01), "  864");
    EXPECT_EQ(DayTimeToText(0, dayAndHalf), "1 12:00:00");
    EXPECT_EQ(DayTimeToText(1, dayAndHalf), "36:00:00");
    EXPECT_EQ(DayTimeToText(0, EncodeTime(10, 5, 3, 250)), "10:05:03");
    // 250 ms is cut to 2 tenths, not rounded to 3.
    EXPECT_EQ(DayTimeToText(4, EncodeTime(10, 5, 3, 250)), "10:05:03.2");
    EXPECT_EQ(DayTimeToText(9, EncodeTime(10, 5, 3, 250)), "05:03.250");
    // Negative values show as midnight, without a sign.
    EXPECT_EQ(DayTimeToText(0, -3), "00:00:00");
    EXPECT_EQ(DayTimeToText(10, 0.5), "!FORMAT!");
    EXPECT_THROW(DayTimeToText(0, 65536), ERangeError);

    // Less than half a millisecond before a whole day carries into that day.
    struct Case {
        int mode;
        TDateTime value;
        const char* text;
    };
    // 5.999999999 days is about 0.09 ms short of day 6, so even the texts without milliseconds
    // show the new day. The last two rows lie on either side of the half: 0.4 ms short carries to
    // 24:00:00.000, 0.6 ms short stays at 23:59:59.999.
    const Case carries[] = {
        {0, 5.999999999, "6 00:00:00"}, {1, 5.999999999, "144:00:00"},
        {5, 5.999999999, "6 00:00:00"}, {0, 0.9999999999, "1 00:00:00"},
        {1, 0.9999999999, "24:00:00"},  {3, 0.9999999999, "1440:00"},
        {8, 1 - 0.4 / 86400000, "24:00:00.000"}, {8, 1 - 0.6 / 86400000, "23:59:59.999"},
    };
    for (const Case& c : carries)
        EXPECT_EQ(DayTimeToText(c.mode, c.value), c.text) << c.mode << " " << c.value;

    ScopedProgramKind office(TProgramKind::Office);
    // In the office program the seconds of the day move from mode 7 to mode 10.
    EXPECT_EQ(DayTimeToText(7, dayAndHalf), "!FORMAT!");
    EXPECT_EQ(DayTimeToText(10, dayAndHalf), "43200");
    // 257 ms is cut to 25 hundredths.
    EXPECT_EQ(DayTimeToText(11, EncodeTime(10, 5, 3, 257)), "05:03.25");
}

// --- Texts ------------------------------------------------------------------------------

TEST(Engine, HexTexts)
{
    EXPECT_EQ(TextToHex("abc"), "616263");
    // The explicit length keeps the zero byte, which would otherwise end the string at once.
    EXPECT_EQ(TextToHex(std::string("\x00\xff", 2)), "00ff");
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('b'), 11);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // A character that is no hexadecimal digit gives 0, so a caller cannot tell it from '0' by the
    // result.
    EXPECT_EQ(HexDigitValue('g'), 0);
}

TEST(Engine, ScrambleKeepsSixteenCharacters)
{
    const std::string scrambled = ScrambleText("12345678901234567890");
    // The 20 characters are cut to 16, and each takes two digits.
    EXPECT_EQ(scrambled.size(), 32u);
    EXPECT_EQ(UnscrambleText(scrambled), "1234567890123456");
    // These letters take two bytes each in UTF-8 but one in code page 1251, so the text must be
    // converted both ways to come back unchanged.
    EXPECT_EQ(UnscrambleText(ScrambleText("Пароль")), "Пароль");
    EXPECT_EQ(UnscrambleText(ScrambleText("ab") + "f"), "ab");   // a trailing odd digit is ignored
    // Digits after the sixteenth pair are ignored.
    EXPECT_EQ(UnscrambleText(scrambled + "0011"), "1234567890123456");
    EXPECT_NE(ScrambleText("secret"), TextToHex("secret"));
    EXPECT_EQ(ScrambleText(""), "");
}

TEST(Engine, QuotesAndCase)
{
    EXPECT_EQ(Unquote(" \"abc\" "), "abc");
    // A single quote is no pair and stays.
    EXPECT_EQ(Unquote("\""), "\"");
    EXPECT_EQ(Unquote("\"\""), "");
    // Tabs and line ends around the text are trimmed first, then the outer pair goes; the quote
    // inside stays.
    EXPECT_EQ(Unquote("\t\"a\"b\"\r\n"), "a\"b");
    EXPECT_EQ(QuotesToApostrophes("say \"hi\""), "say 'hi'");
    // The letter Ё lies outside the continuous range А to Я in Unicode, so shifting that range
    // alone would miss it.
    EXPECT_EQ(UpperText("ёлка Tree"), "ЁЛКА TREE");
}

TEST(Engine, Words)
{
    EXPECT_EQ(WordCount("a  b", '\0'), 2);
    EXPECT_EQ(WordCount("", '\0'), 0);
    // Leading, doubled and trailing separators make no empty words.
    EXPECT_EQ(WordCount(";;a;b;", ';'), 2);
    EXPECT_EQ(ExtractWord("a  b", 2, '\0'), "b");
    EXPECT_EQ(ExtractWord("a  b", 3, '\0'), "");
    // Words are numbered from 1, so 0 finds nothing, just like a number past the last word.
    EXPECT_EQ(ExtractWord("a  b", 0, '\0'), "");
    EXPECT_EQ(ExtractWord("x,yy,z", 2, ','), "yy");
    EXPECT_EQ(WordPos("  x", 1, '\0'), 3);
    EXPECT_EQ(WordPos("  x", 2, '\0'), 0);
    EXPECT_EQ(WordPos("a b", -1, '\0'), 0);
    // Two letters and a blank come before the word, so it starts at character 4; counted in UTF-8
    // bytes it would be 6.
    EXPECT_EQ(WordPos("Ёж Ух", 2, '\0'), 4);   // characters, not bytes
}

// --- Colours and drawing ----------------------------------------------------------------

TEST(Engine, Colours)
{
    EXPECT_EQ(ContrastTextColor(clWhite), clBlack);
    EXPECT_EQ(ContrastTextColor(RGB(0, 0, 128)), clWhite);
    // For greys the switch lies between 159 and 160: from 160 up the text is black.
    EXPECT_EQ(ContrastTextColor(RGB(160, 160, 160)), clBlack);
    EXPECT_EQ(ContrastTextColor(RGB(159, 159, 159)), clWhite);
    // 200 * 1.5 = 300 is limited to 255; the other channels are simply scaled.
    EXPECT_EQ(ScaleColor(RGB(200, 100, 50), 1.5), RGB(255, 150, 75));
    EXPECT_EQ(ScaleColor(RGB(10, 10, 10), 0.55), RGB(6, 6, 6));   // rounded up
    EXPECT_EQ(ScaleColor(clRed, -1), clBlack);
    // A system colour is an index, not a mix of channels, so it has to be resolved to RGB before
    // scaling.
    EXPECT_EQ(ScaleColor(clWindow, 1), ColorToRGB(clWindow));
}

TEST(Engine, FillGradientStopsOneStepShortOfTheBottom)
{
    QImage image(4, 10, QImage::Format_RGB32);
    // Green is not in the gradient, so a row left unpainted would show.
    image.fill(Qt::green);
    {
        // The inner block ends the painting before the pixels are read.
        TCanvas canvas(image);
        FillGradient(canvas, Rect(0, 0, 4, 10), clBlack, clWhite);
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 1), QColor(26, 26, 26));   // Ceil(25.5)
    // Row 9 of 10 gets 255 * 9 / 10 = 229.5, rounded up to 230, so pure white is not reached.
    EXPECT_EQ(image.pixelColor(2, 9), QColor(230, 230, 230));

    QImage line(4, 3, QImage::Format_RGB32);
    line.fill(Qt::green);
    {
        TCanvas canvas(line);
        FillGradient(canvas, Rect(0, 1, 4, 1), clRed, clBlue);   // no height: one line
    }
    EXPECT_EQ(line.pixelColor(0, 1), QColor(255, 0, 0));
    // The row below keeps its green, so exactly the line at the top edge was drawn.
    EXPECT_EQ(line.pixelColor(0, 2), QColor(0, 255, 0));
}

namespace {

// Columns [from, to) of the image that hold any pixel other than white.
bool InkBetween(const QImage& image, int fromX, int toX, int fromY, int toY, QColor* ink = nullptr)
{
    // Goes column by column, so the colour handed back is that of the leftmost marked column, at
    // its topmost pixel. The variable stays unchanged when nothing is found.
    for (int x = fromX; x < toX; ++x)
        for (int y = fromY; y < toY; ++y)
            if (image.pixelColor(x, y) != QColor(255, 255, 255)) {
                if (ink)
                    *ink = image.pixelColor(x, y);
                return true;
            }
    return false;
}

} // namespace

TEST(Engine, DrawMarkedTextLinesAndMarks)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    int lineHeight = 0;
    {
        TCanvas canvas(image);
        canvas.Font.Color = clBlack;
        lineHeight = canvas.TextHeight("Wg") + 1;
        // The four colour bytes read as 0x000000FF, and a TColor keeps red in its lowest byte. The
        // length must be given because the text contains zero bytes.
        const std::string red = std::string("\x03\x00\x00\x00\xFF", 5);
        // The last line breaks off inside a colour mark, with one byte where four belong, to cover
        // a mark cut short.
        DrawMarkedText(canvas, Rect(0, 0, 200, 100), red + "III\r\r\x01II\r\x03\x01", false);
        // Marks change the canvas while drawing, so its font colour and brush style must be back
        // afterwards.
        EXPECT_EQ(canvas.Font.Color, clBlack);
        EXPECT_EQ(canvas.Brush.Style, bsSolid);
    }
    QColor ink;
    ASSERT_TRUE(InkBetween(image, 0, 60, 2, 2 + lineHeight, &ink));   // first line, left
    // Smoothed glyph edges can mix with the white ground, so the channels are compared instead of
    // expecting pure red.
    EXPECT_GT(ink.red(), ink.blue());                                 // drawn in red
    // The empty line is skipped: the right-aligned line is the second one.
    EXPECT_FALSE(InkBetween(image, 0, 100, 2 + lineHeight, 2 + 2 * lineHeight));
    EXPECT_TRUE(InkBetween(image, 150, 200, 2 + lineHeight, 2 + 2 * lineHeight, &ink));
    EXPECT_EQ(ink.red(), ink.blue());                                 // the start colour again
}

TEST(Engine, DrawMarkedTextCentresVertically)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(image);
        canvas.Font.Color = clBlack;
        // The hexadecimal escape ends at X, which is no hexadecimal digit; a letter from A to F
        // would be read as part of the mark.
        DrawMarkedText(canvas, Rect(0, 0, 100, 100), "\x02X", true);
    }
    EXPECT_FALSE(InkBetween(image, 0, 100, 0, 30));
    EXPECT_TRUE(InkBetween(image, 30, 70, 30, 70));
    // The empty left margin shows that the text is centred across the width too.
    EXPECT_FALSE(InkBetween(image, 0, 30, 0, 100));
}

TEST(Engine, ImageFitBitmap)
{
    ImageFitBitmap(nullptr, clRed, true);
    TImage image;
    image.resize(20, 10);
    ImageFitBitmap(&image, clRed, true);   // no picture: nothing
    EXPECT_FALSE(image.HasPicture());
    QImage small(5, 5, QImage::Format_RGB32);
    small.fill(Qt::blue);
    image.SetBitmap(small);
    ImageFitBitmap(&image, clRed, false);
    ASSERT_EQ(image.Bitmap().size(), QSize(20, 10));
    // Without filling, the bitmap grows from 5 x 5 to 20 x 10 and the old picture stays in its top
    // left corner.
    EXPECT_EQ(image.Bitmap().pixelColor(2, 2), QColor(0, 0, 255));
    ImageFitBitmap(&image, clRed, true);
    EXPECT_EQ(image.Bitmap().pixelColor(19, 9), QColor(255, 0, 0));
}

// --- String grids and list boxes --------------------------------------------------------

namespace {

// 3 columns of 40, one fixed row, rows of 20 (21 with the line); 4 rows fit below the fixed one.
void Shape(TStringGrid& grid, int rows)
{
    grid.SetColCount(3);
    grid.SetRowCount(rows);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    grid.SetDefaultColWidth(40);
    grid.SetDefaultRowHeight(20);
    // The width of 201 leaves 200 after the one pixel the column calculation takes off. The height
    // holds five rows of 21 plus the frame on both sides.
    grid.resize(201, 21 * 5 + 2 * grid.frameWidth());
    // Qt holds back the resize event of a hidden widget until it is shown, and the tests depend on
    // the final size.
    grid.show();
}

} // namespace

TEST(Engine, GridClearKeepsOneEmptyRow)
{
    TStringGrid grid;
    Shape(grid, 6);
    grid.SetCells(0, 1, "a");
    GridClear(grid);
    // The fixed row and one empty row remain.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 1), "");
}

TEST(Engine, GridSetColPercentsSharesTheFreeWidth)
{
    TStringGrid grid;
    Shape(grid, 3);
    // A percentage of 0 leaves the column as it is, and the fourth value has no column in this
    // grid.
    GridSetColPercents(&grid, {0, 50, 50, 30});
    // width - 1 = 200; column 0 keeps 40 (+1 line) -> 159 to share.
    EXPECT_EQ(grid.ColWidths(0), 40);
    // 159 * 50 / 100 = 79 in whole numbers, less 1 for the grid line: 78.
    EXPECT_EQ(grid.ColWidths(1), 159 * 50 / 100 - 1);
    EXPECT_EQ(grid.ColWidths(2), grid.ColWidths(1));
    GridSetColPercents(nullptr, {50});

    TStringGrid tall;   // rows beyond the client height: the client width counts
    Shape(tall, 30);
    GridSetColPercents(&tall, {100});
    EXPECT_EQ(tall.ColWidths(0), tall.ClientWidth() - 1);
}

TEST(Engine, GridSelectRowClampsAndScrolls)
{
    TStringGrid grid;
    Shape(grid, 20);
    GridSelectRow(grid, 12);
    EXPECT_EQ(grid.Row(), 12);
    // The selection covers the row from the first column to the last, not a single cell.
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 12, 2, 12}));
    EXPECT_EQ(grid.TopRow(), 12);
    GridSelectRow(grid, 3);
    EXPECT_EQ(grid.TopRow(), 3);
    GridSelectRow(grid, 99);
    // Rows past the end stop at the last one, 19; rows before the start stop at 1, the first below
    // the fixed row.
    EXPECT_EQ(grid.Row(), 19);
    GridSelectRow(grid, -4);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1);

    ScopedProgramKind office(TProgramKind::Office);
    grid.SetFixedCols(1);
    GridSelectRow(grid, 2);
    // In the office program the selection starts after the fixed column.
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 2, 2, 2}));
}

TEST(Engine, GridPaintCellColoursFixedAndSelectedCells)
{
    TStringGrid grid;
    Shape(grid, 3);
    grid.SetFixedColor(clNavy);
    grid.SetColor(clWhite);
    grid.SetCells(1, 0, "H");
    grid.OnDrawCell = [&grid](int col, int row, const TRect& rect, TGridDrawState state) {
        GridPaintCell(grid, col, row, rect, state, clYellow, false, false);
    };
    // Makes row 2 the selected one, leaving row 1 as the plain row to compare with.
    grid.SetRow(2);
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    // Rendering draws the visible cells through the handler above.
    grid.viewport()->render(&image);
    const TRect fixed = grid.CellRect(1, 0);
    // Samples lie one pixel inside the corner, clear of the grid lines and the text.
    EXPECT_EQ(image.pixelColor(fixed.Left + 1, fixed.Top + 1), QColor(0, 0, 128));
    EXPECT_TRUE(InkBetween(image, fixed.Left + 15, fixed.Right - 10, fixed.Top, fixed.Bottom));   // centred text
    const TRect selected = grid.CellRect(1, 2);
    EXPECT_EQ(image.pixelColor(selected.Left + 1, selected.Top + 1), QColor(255, 255, 0));
    const TRect plain = grid.CellRect(1, 1);
    EXPECT_EQ(image.pixelColor(plain.Left + 1, plain.Top + 1), QColor(255, 255, 255));
}

TEST(Engine, GridFindPrefix)
{
    TStringGrid grid;
    Shape(grid, 6);
    // Indexed by row number; the first entry stands for the fixed row and is not written to the
    // grid.
    const char* names[] = {"", "Anna", "boris", "Борис", "Vera", "анна"};
    for (int row = 1; row < 6; ++row)
        grid.SetCells(1, row, names[row]);
    GridSelectRow(grid, 1);
    // The search begins below the current row and does not accept that row when it comes round
    // again.
    EXPECT_FALSE(GridFindPrefix("an", grid, 1));   // the current row itself
    EXPECT_EQ(grid.Row(), 1);
    // Case is ignored, but Latin and Cyrillic letters stay distinct: "boris" in row 2 is passed
    // over for row 3.
    EXPECT_TRUE(GridFindPrefix("бор", grid, 1));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_TRUE(GridFindPrefix("B", grid, 1));     // wraps round to the top
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_TRUE(GridFindPrefix("АН", grid, 1));
    EXPECT_EQ(grid.Row(), 5);
    // A failed search leaves the current row where it was.
    EXPECT_FALSE(GridFindPrefix("zz", grid, 1));
    EXPECT_EQ(grid.Row(), 5);
}

TEST(Engine, ListBoxFindPrefix)
{
    QListWidget box;
    box.addItems({"Alpha", "beta", "Бета", "gamma"});
    EXPECT_FALSE(ListBoxFindPrefix(box, "zz"));
    // The Latin "beta" does not match, so the search goes on to item 2.
    EXPECT_TRUE(ListBoxFindPrefix(box, "БЕ"));
    EXPECT_EQ(box.currentRow(), 2);
    EXPECT_FALSE(ListBoxFindPrefix(box, "бет"));   // the selected item itself
    EXPECT_TRUE(ListBoxFindPrefix(box, "al"));     // wraps to the top
    EXPECT_EQ(box.currentRow(), 0);
}
