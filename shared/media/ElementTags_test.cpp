/*
 * Pins the tagged text format from both sides: the exact lines written for a day file, the rules
 * for reading odd input, and the round trip between the two. Song() supplies a filled music
 * element for the writing tests; the reading tests start from a nearly empty record, so what a
 * field held before is known. The limits of text width, amplification and time rounding have tests
 * of their own.
 */
#include "shared/media/ElementTags.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

namespace {

// The values exercise the format's edges: 2.3f has no exact binary form, the mix-in and
// amplification are negative, and some texts are not ASCII.
TMediaFileRec Song()
{
    TMediaFileRec e;
    e.Kind = etMusic;
    e.Category = "Поп";
    e.Style = "Rock";
    e.Mood = "Весёлое";
    e.Sex = "Ж";
    e.Tempo = "Fast";
    e.Language = "RU";
    e.Mix.Length = 2.3f;
    e.Mix.Start = 0.25f;
    e.Mix.FadeIn = 1;
    e.Mix.FadeOut = 2;
    e.Mix.MixIn = -0.5f;
    e.Mix.MixOut = 3;
    e.Mix.Abort = 1.5f;
    e.Mix.Intro = 7;
    e.Mix.Outro = 4;
    e.Mix.StartVolume = 80;
    e.Mix.EndVolume = 90;
    e.Mix.Amplification = -2.5f;
    e.Mix.NoAutoMix = true;
    return e;
}

}  // namespace

TEST(ElementTags, DayFileLinesInTheirFixedOrder)
{
    TMediaFileRec e = Song();
    const auto lines = DayFileTagLines(e);
    // The length shows the cut toward zero: 2.3f is just under 2300 ms and is written as 2299.
    EXPECT_EQ(lines[0], "=t2299\tr250\tf1000\te2000\tv-500\tx3000\ts80\tq90");
    EXPECT_EQ(lines[1], "=CПоп\tb1500\ta-250\tD1\ti7000\to4000");
    EXPECT_EQ(lines[2], "=YRock\tOВесёлое\tXЖ\tEFast\tNRU");

    e.Mix.Liner = "LINER.WAV";
    e.Mix.LinerTime = 12;
    e.Mix.LinerMute = 30;
    EXPECT_EQ(DayFileTagLines(e)[1],
              "=CПоп\tb1500\ta-250\tD1\ti7000\to4000\tLLINER.WAV\tl12000\tm30");

    // A kind other than music loses intro, outro and liner, even with a liner name set. The other
    // tags are still written when empty or zero, so the lines keep their shape.
    TMediaFileRec jingle;
    jingle.Kind = etJingle;
    jingle.Mix.Liner = "IGNORED.WAV";
    const auto bare = DayFileTagLines(jingle);
    EXPECT_EQ(bare[0], "=t0\tr0\tf0\te0\tv0\tx0\ts0\tq0");
    EXPECT_EQ(bare[1], "=C\tb0\ta0\tD0");
    EXPECT_EQ(bare[2], "=Y\tO\tX\tE\tN");
}

TEST(ElementTags, DayFileLinesReadBackIntoTheSameFields)
{
    TMediaFileRec e = Song();
    e.Mix.Liner = "LINER.WAV";
    e.Mix.LinerTime = 12;
    e.Mix.LinerMute = 30;
    const auto lines = DayFileTagLines(e);
    // The lines carry no kind, so the comparison below relies on a new record already being music;
    // otherwise the intro, outro and liner would be missing from the second write.
    TMediaFileRec back;
    for (const std::string& line : lines)
        ReadElementTags(line.substr(1), back, "PTAM");
    EXPECT_EQ(DayFileTagLines(back), lines) << "writing what was read gives the same lines";
    // The fraction of a millisecond is lost on the first write, so the length comes back as 2.299
    // and not 2.3.
    EXPECT_FLOAT_EQ(back.Mix.Length, 2.299f);
    EXPECT_FLOAT_EQ(back.Mix.MixIn, -0.5f);
    EXPECT_FLOAT_EQ(back.Mix.Amplification, -2.5f);
    EXPECT_EQ(back.Mood, "Весёлое");
    EXPECT_TRUE(back.Mix.NoAutoMix);
}

// Each line is read over an element that already holds a title, a category of "Old" and the
// no-automix flag; the row says what it holds afterwards.
TEST(ElementTags, ReadingRules)
{
    // The length, start, amplification, path and kind of a new record are zero or empty, so such
    // values in a row mean that the line did not set them or set them to that.
    struct Case {
        const char* line;
        const char* skip;
        float length;
        float start;
        float amplification;
        bool noAutoMix;
        const char* category;
        const char* path;
        uint16_t kind;
    };
    // Worth noting among the rows: 40000 wraps to 40000 - 65536 = -25536 hundredths, a bare "D"
    // sets the flag while a bare "C" clears the category, and a repeated tag keeps its last value.
    // A kind of 70000 becomes 0.
    const Case cases[] = {
        {"t2299", "", 2.299f, 0, 0, true, "Old", "", 0},
        {"t-500", "", -0.5f, 0, 0, true, "Old", "", 0},
        {"a40000", "", 0, 0, -255.36f, true, "Old", "", 0},
        {"a-250", "", 0, 0, -2.5f, true, "Old", "", 0},
        {"D", "", 0, 0, 0, true, "Old", "", 0},
        {"Dno", "", 0, 0, 0, true, "Old", "", 0},
        {"D0", "", 0, 0, 0, false, "Old", "", 0},
        {"t1000\t\tr200", "", 1, 0.2f, 0, true, "Old", "", 0},
        {"  t1000\tr200\t ", "", 1, 0.2f, 0, true, "Old", "", 0},
        {"Zzz\tP\\X.WAV", "PTAM", 0, 0, 0, true, "Old", "", 0},
        {"P\\X.WAV\tM5", "", 0, 0, 0, true, "Old", "\\X.WAV", 5},
        {"M70000", "", 0, 0, 0, true, "Old", "", 0},
        {"C", "", 0, 0, 0, true, "", "", 0},
        {"t1000\tt2000", "", 2, 0, 0, true, "Old", "", 0},
        {"t12a", "", 0.012f, 0, 0, true, "Old", "", 0},
        {"", "", 0, 0, 0, true, "Old", "", 0},
    };
    for (const Case& c : cases) {
        TMediaFileRec e;
        e.Title = "Kept";
        e.Category = "Old";
        e.Mix.NoAutoMix = true;
        ReadElementTags(c.line, e, c.skip);
        EXPECT_FLOAT_EQ(e.Mix.Length, c.length) << c.line;
        EXPECT_FLOAT_EQ(e.Mix.Start, c.start) << c.line;
        EXPECT_FLOAT_EQ(e.Mix.Amplification, c.amplification) << c.line;
        EXPECT_EQ(e.Mix.NoAutoMix, c.noAutoMix) << c.line;
        EXPECT_EQ(e.Category, c.category) << c.line;
        EXPECT_EQ(e.Path, c.path) << c.line;
        EXPECT_EQ(e.Kind, c.kind) << c.line;
        // No row contains a title tag, so the title has to survive each of them.
        EXPECT_EQ(e.Title, "Kept") << c.line;
    }
}

TEST(ElementTags, TextsAreCutToTheirWidth)
{
    TMediaFileRec e;
    // Both texts are longer than their fields: 60 characters are cut to 48 and 40 to 32, without
    // an error.
    ReadElementTags("C" + std::string(60, 'c') + "\tX" + std::string(40, 'x'), e);
    EXPECT_EQ(e.Category.str(), std::string(48, 'c'));
    EXPECT_EQ(e.Sex.str(), std::string(32, 'x'));
}

TEST(ElementTags, AmplificationOutOfRangeFailsTheWrite)
{
    TMediaFileRec e;
    // 32767 hundredths is the largest signed 16-bit value; one hundredth more fails, and then no
    // day-file line is returned at all.
    e.Mix.Amplification = 327.67f;
    EXPECT_EQ(ElementTagValue('a', e), "32767");
    e.Mix.Amplification = 327.68f;
    EXPECT_THROW(ElementTagValue('a', e), ERangeError);
    EXPECT_THROW(DayFileTagLines(e), ERangeError);
}

TEST(ElementTags, TimesTruncatedOrNearest)
{
    EXPECT_EQ(TagMilliseconds(double(2.3f)), 2299);
    EXPECT_EQ(TagMilliseconds(double(2.3f), TTagTimes::Nearest), 2300);
    EXPECT_EQ(TagMilliseconds(-0.5), -500);
    // -1.5 ms is cut toward zero to -1, not down to -2.
    EXPECT_EQ(TagMilliseconds(-0.0015), -1);
}

TEST(ElementTags, OnlyTheTableLettersAreTags)
{
    // The letters are spelled out here a second time, so a new tag must be added to this list and
    // taken out of the one below if it stands there.
    for (const char tag : std::string_view("PTACYOXENMLDtrfevxbiolamsq"))
        EXPECT_TRUE(IsElementTag(tag)) << tag;
    for (const char other : std::string_view("ZBFGHcdghjknpuwyz0=\t"))
        EXPECT_FALSE(IsElementTag(other)) << other;
    TMediaFileRec e;
    EXPECT_FALSE(ApplyElementTag(e, 'Z', "1"));
    EXPECT_EQ(ElementTagValue('Z', e), "");
}
