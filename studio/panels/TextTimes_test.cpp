/*
 * Checks the reading of the schedule, the step from one due moment to the next, the countdown cue,
 * the loading and saving of texts, and the sizes and button places of the panels. A fixture test
 * builds its own station and table; Row schedules a name and File creates a file, separately, so a
 * row can point to a file that does not exist. The current time is a fixed value passed in, so
 * results do not depend on when the tests run. Tests outside the fixture call the functions
 * directly and touch no table.
 */
#include "studio/panels/TextTimes.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <QTextDocument>

#include "shared/RichText.h"

#include "platform/db/sql/Query.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TextNames.h"
#include "studio/panels/TextScr.h"
#include "studio/shell/StudioTestStation.h"

namespace fs = std::filesystem;

namespace {

constexpr double Minute = 1.0 / 1440;

class TextTimesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        textSet = (fs::path(station.folder().file("Texts.db"))).string();
        folder = station.folder().file("Texts");
        fs::create_directories(folder);
        // A fatal failure here keeps the test body from running without its table.
        ASSERT_TRUE(CreateTable(textSet, kTextSetTable));
    }
    // Splits the moment into the two columns that ReadTextTimes joins again: noon is stored as the
    // whole day plus the time 0.5.
    void Row(TDateTime moment, int number, const std::string& name)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO \"" + textSet +
                  "\" (FDate, FTime, FNumber, FName) VALUES (:d, :t, :n, :name)");
        q.ParamByName("d").SetAsDate(std::floor(moment));
        q.ParamByName("t").SetAsTime(moment - std::floor(moment));
        q.ParamByName("n").SetAsInteger(number);
        q.ParamByName("name").SetAsString(name);
        q.ExecSQL();
    }
    void File(const std::string& name, const std::string& bytes = "text\r\n")
    {
        // Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete when File returns.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    StudioTestStation station;
    std::string textSet;
    fs::path folder;
    // At noon the window runs from 08:00 to 20:00, inside a single day.
    const TDateTime now = EncodeDate(2026, 3, 10) + EncodeTime(12, 0, 0, 0);
};

}  // namespace

TEST_F(TextTimesTest, MomentsKeepTheirTextsInNumberOrderAndOnlyExistingFiles)
{
    for (const char* name : {"A.TXT", "B.RTF", "C.TXT"})
        File(name);
    const TDateTime at = now + 10 * Minute;
    // Inserted out of number order, so the expected order can only come from the query's sorting.
    // "A" also needs its extension completed.
    Row(at, 2, "C.TXT");
    Row(at, 0, "A");
    Row(at, 1, "MISSING.TXT");
    Row(at - 1, 0, "B");  // the same time a day earlier is outside the window
    Row(now - 60 * Minute, 0, "B");
    std::vector<TTextTime> times;
    ReadTextTimes(textSet, folder, now, times);
    // Fatal, because the lines below index into the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].Names, std::vector<std::string>{"B.RTF"});
    EXPECT_EQ(times[1].Names, (std::vector<std::string>{"A.TXT", "C.TXT"}));
}

TEST_F(TextTimesTest, TheWindowRunsFromFourHoursBeforeToEightHoursAfterBothIncluded)
{
    File("A.TXT");
    Row(now - 4.0 / 24, 0, "A.TXT");
    Row(now + 8.0 / 24, 0, "A.TXT");
    // One minute beyond each end, 20:01 and 07:59, must fall out while the ends themselves stay.
    Row(now + 8.0 / 24 + Minute, 0, "A.TXT");
    Row(now - 4.0 / 24 - Minute, 0, "A.TXT");
    std::vector<TTextTime> times;
    ReadTextTimes(textSet, folder, now, times);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(FormatDateTime("hh:nn", times[0].Moment), "08:00");
    EXPECT_EQ(FormatDateTime("hh:nn", times[1].Moment), "20:00");
}

TEST_F(TextTimesTest, AMissingTableKeepsThePreviousList)
{
    std::vector<TTextTime> times{{now, {"KEPT.TXT"}}};
    // The table name does not exist, so the read fails before the list is cleared.
    EXPECT_ANY_THROW(ReadTextTimes(textSet + ".gone", folder, now, times));
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(TextTimesTest, ANameWithoutExtensionPrefersRichText)
{
    File("NEWS.RTF");
    File("NEWS.TXT");
    File("ONLY.TXT");
    EXPECT_EQ(CompleteTextName(folder, "NEWS"), "NEWS.RTF");
    EXPECT_EQ(CompleteTextName(folder, "ONLY"), "ONLY.TXT");
    // A name without a matching file comes back unchanged; ReadTextTimes then drops it because no
    // such file exists.
    EXPECT_EQ(CompleteTextName(folder, "NONE"), "NONE");
}

TEST_F(TextTimesTest, TheReferenceMomentIsNotDueAndStartingMovesOn)
{
    File("A.TXT");
    Row(now, 0, "A.TXT");
    Row(now + 5 * Minute, 0, "A.TXT");
    Row(now + 30 * Minute, 0, "A.TXT");
    // The reference starts at now, so the text at 12:00 counts as done and 12:05 is the first one
    // due.
    TTextTimes times(now);
    ASSERT_TRUE(times.TickReread(textSet, folder, now, 0));
    // With a jitter of 0 the next read comes exactly 18 minutes after the first, so 17 is too
    // early.
    EXPECT_FALSE(times.TickReread(textSet, folder, now + 17 * Minute, 0));
    EXPECT_NEAR(times.Due(), now + 5 * Minute, 1e-9);
    times.Advance(now);
    EXPECT_NEAR(times.Due(), now + 30 * Minute, 1e-9);
    // The reread keeps the reference that Advance moved to 12:05, so the started texts do not
    // become due again and 12:30 remains.
    EXPECT_TRUE(times.TickReread(textSet, folder, now + 18 * Minute, 0));
    EXPECT_NEAR(times.Due(), now + 30 * Minute, 1e-9);
}

TEST(TextsCue, CountdownAndWarningLevels)
{
    const TDateTime now = EncodeDate(2026, 3, 10) + EncodeTime(14, 0, 0, 0);
    const double second = 1.0 / 86400;
    struct Case {
        bool any;
        TDateTime due;
        std::string caption;
        int warning;
    };
    // Covers the branches in turn: no moments, none due, the countdown on both sides of the level
    // limits, more than a day ahead, and a due moment already passed.
    const Case cases[] = {
        {false, 0, "---", 0},
        {true, 0, "---", 0},
        {true, now + 59 * second, "00:00:59", 2},
        {true, now + 60 * second, "00:01:00", 1},
        {true, now + 180 * second, "00:03:00", 1},
        {true, now + 181 * second, "00:03:01", 0},
        {true, now + 2, "<...>", 0},
        {true, now - 5 * Minute, "> 13:55:00 <", 3},
    };
    for (const Case& c : cases) {
        const TTextsCue cue = TextsCue(c.any, c.due, now);
        EXPECT_EQ(cue.Caption, c.caption);
        EXPECT_EQ(cue.Warning, c.warning) << c.caption;
    }
    EXPECT_EQ(TimeRowText(now + 5 * Minute, true), "> 14:05 <");
    EXPECT_EQ(TimeRowText(now + 5 * Minute, false), "14:05");
}

namespace {

// Reads the text into the document at once; empty on success, else the reason.
std::string LoadPresenterText(const fs::path& file, QTextDocument& document)
{
    const TPresenterText text = ReadPresenterText(file, DefaultHalfPointsOf(document));
    // After an error there are no runs to append, so the document ends up empty.
    document.clear();
    AppendRuns(document, text.Runs);
    return text.Error;
}

}  // namespace

TEST_F(TextTimesTest, TextsLoadByExtensionAndOtherCodePagesAreRefused)
{
    File("plain.txt", "\xcf\xf0\xe8\xe2\xe5\xf2\r\nline two\r\n");  // "Привет" in code page 1251
    File("RICH.TXT", "{\\rtf1\\ansi {\\b bold} text}\r\n");
    // The length is given because the literal holds zero bytes; without it the string would stop
    // at the first one and the encoding check would find nothing to refuse.
    File("WIDE.TXT", std::string("\xff\xfeH\0i\0", 6));
    QTextDocument document;
    EXPECT_EQ(LoadPresenterText(folder / "plain.txt", document), "");
    EXPECT_EQ(document.toPlainText().toStdString(), "Привет\nline two");
    EXPECT_EQ(LoadPresenterText(folder / "RICH.TXT", document), "");
    EXPECT_EQ(document.toPlainText().toStdString(), "bold text");
    // Saved back as plain lines.
    EXPECT_EQ(SavePresenterText(folder / "RICH.TXT", document), "");
    // Loading recognised the RTF by its first bytes, while saving goes by the extension, so the
    // bold is gone from the file.
    std::ifstream in(folder / "RICH.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bold text\r\n");
    // Looks for part of a word, so the test does not depend on the rest of the message or on the
    // path in it.
    const std::string wide = LoadPresenterText(folder / "WIDE.TXT", document);
    EXPECT_NE(wide.find("кодировк"), std::string::npos);
    EXPECT_TRUE(document.isEmpty());
    EXPECT_NE(LoadPresenterText(folder / "NONE.TXT", document), "");
}

// A large text fills the editor a slice at a time: no slice takes more than its share of the
// text, the slices together are the whole text, the same as filled at once, and a text beyond
// the limits is refused before anything is filled.
TEST_F(TextTimesTest, ALargeTextFillsTheDocumentInBoundedSlices)
{
    std::string rtf = "{\\rtf1\\ansi ";
    // Each pass adds one paragraph with a bold word. After \b0 the first space ends the control
    // word and the second belongs to the text.
    for (int line = 0; line < 5000; ++line)
        rtf += "\\b Строка\\b0  " + std::to_string(line) + " объявления\\par\n";
    File("BIG.RTF", rtf + "}");
    QTextDocument whole;
    ASSERT_EQ(LoadPresenterText(folder / "BIG.RTF", whole), "");

    // Not const, so that the runs can be moved into the filler.
    TPresenterText text = ReadPresenterText(folder / "BIG.RTF", DefaultHalfPointsOf(whole));
    ASSERT_EQ(text.Error, "");
    TTextFiller filler(std::move(text.Runs));
    QTextDocument sliced;
    // An empty QTextDocument already counts one character and one block, so growth is measured
    // from these values and not from zero.
    int chars = sliced.characterCount();
    int blocks = sliced.blockCount();
    while (!filler.Step(sliced)) {
        EXPECT_LE(size_t(sliced.characterCount() - chars), TTextFiller::SliceChars);
        EXPECT_LE(size_t(sliced.blockCount() - blocks), TTextFiller::SliceBlocks);
        chars = sliced.characterCount();
        blocks = sliced.blockCount();
    }
    // Shows that the text really was split; filling it in a single step would pass the comparisons
    // below as well.
    EXPECT_GT(filler.Steps(), 3u);
    EXPECT_EQ(sliced.toPlainText(), whole.toPlainText());
    EXPECT_EQ(sliced.blockCount(), whole.blockCount());

    // A single line one character over the limit.
    File("LONG.TXT", std::string(MaxParagraphWeight + 1, 'x'));
    const TPresenterText refused = ReadPresenterText(folder / "LONG.TXT", 20);
    EXPECT_NE(refused.Error.find("длиннее"), std::string::npos) << refused.Error;
    EXPECT_TRUE(refused.Runs.empty());
}

TEST(ReadingWindow, TimeLeftToTheMixPoint)
{
    TMediaFileRec element;
    element.Mix.Length = 100;
    element.Mix.MixOut = 10;
    // The mix point lies at 100 - 10 = 90. At 86.75 there are 3.25 seconds left; at 151.5 it was
    // passed 61.5 seconds ago, which shows as a negative time.
    EXPECT_EQ(ReadingTimeText(element, 90 - 3.25), "00:03.2");
    EXPECT_EQ(ReadingTimeText(element, 90 + 61.5), "-01:01.5");
    // These bounds are 28 and 6, wider than the 26 and 8 of EditorZoomedSize.
    EXPECT_EQ(ZoomedFontSize(26, true), 28);
    EXPECT_EQ(ZoomedFontSize(28, true), 28);
    EXPECT_EQ(ZoomedFontSize(8, false), 6);
    EXPECT_EQ(ZoomedFontSize(6, false), 6);
}

TEST(TextEditorSizes, ZoomStopsAtTheBoundsAndSmallTypedSizesAreIgnored)
{
    EXPECT_EQ(EditorZoomedSize(24, true), 26);
    EXPECT_EQ(EditorZoomedSize(26, true), 26);
    EXPECT_EQ(EditorZoomedSize(10, false), 8);
    EXPECT_EQ(EditorZoomedSize(8, false), 8);
    EXPECT_EQ(FormatSizeOfText("12"), 12);
    EXPECT_EQ(FormatSizeOfText("6"), 6);
    // A valid number, but below the smallest accepted size of 6.
    EXPECT_EQ(FormatSizeOfText("5"), 0);
    EXPECT_EQ(FormatSizeOfText("big"), 0);
}

TEST(ReadingWindow, ButtonsStepAcrossThePanelAndNextTakesTheRest)
{
    // x = 500 - 74 - 2 = 424, step = trunc((424 - 424 / 3.4) / 5) = 59.
    const auto places = ReadingButtonPlaces(500, 74);
    // Each button is 2 narrower than the step of 59, which leaves the gap. The last one starts at
    // 74 + 295 = 369 and reaches to 500 - 2 = 498.
    EXPECT_EQ(places[0].Left, 74);
    EXPECT_EQ(places[0].Width, 57);
    EXPECT_EQ(places[4].Left, 74 + 4 * 59);
    EXPECT_EQ(places[5].Left, 74 + 5 * 59);
    EXPECT_EQ(places[5].Left + places[5].Width, 498);
}
