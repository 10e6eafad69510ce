/*
 * Checks script reading and block matching through the detector's public interface, with scripts
 * built in memory and one written to a temporary folder. The helpers join a script from its
 * sections, read back one command's ranges and turn bare frequencies into a block. Table-driven
 * tests load a fresh detector for each row, so nothing carries over between rows. The matching
 * tests load, enable and then feed blocks of 20 ms, since Match answers false until the detector
 * is enabled.
 */
#include "shared/detector/DetectorDSF.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ends inside the methods section, so the timing test can append further keys to it.
const char* const kHeader = "[METHODS]\nMETHOD=AVERAGE\n";

// Each argument must end with its own line break, because the next section header follows it
// directly. `methods` brings its own header; the other two get theirs here.
std::string Script(const std::string& commands, const std::string& samples,
                   const std::string& methods = kHeader)
{
    return methods + "[COMMANDS]\n" + commands + "[SAMPLES]\n" + samples;
}

// The load result is ignored: a line such as "0" leaves no usable command and the load fails,
// which the caller sees as an empty list.
std::vector<TDSFRange> RangesOf(const std::string& line)
{
    TDetectorDSF dsf;
    dsf.LoadText(Script("T=" + line + "\n", "S=T\n"));
    return dsf.Commands().empty() ? std::vector<TDSFRange>{} : dsf.Commands()[0].Ranges;
}

// Total stays 0 although there are peaks. Tests expect matches from such blocks, so recognition
// must not come to depend on Total.
TABPFValues Peaks(std::vector<float> frequencies)
{
    TABPFValues values;
    for (float f : frequencies)
        values.Peaks.push_back({f, 20});
    return values;
}

}  // namespace

struct RangeCase {
    const char* line;
    std::vector<std::pair<int, int>> ranges;
};

TEST(DetectorDSF, CommandLinesGiveTheirRanges)
{
    // Numbers that are not positive give no range, a third bound is dropped, and reversed bounds
    // stay as written. Hexadecimal bounds work in both notations: $3E8 is 3*256 + 14*16 + 8 =
    // 1000.
    const RangeCase cases[] = {
        {"1000-1100,2000", {{1000, 1100}, {2000, 2000}}},
        {"1000 2000", {{1000, 1000}, {2000, 2000}}},
        {"1000-2000-3000", {{1000, 2000}}},
        {"0", {}},
        {"-5", {}},
        {"500 + 700", {{500, 500}, {700, 700}}},
        {"$3E8", {{1000, 1000}}},
        {"0X3E8-0X44C", {{1000, 1100}}},
        {"ABC,900", {{900, 900}}},
        {"2000-1000", {{2000, 1000}}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<TDSFRange> ranges = RangesOf(c.line);
        // Stops the test here on a mismatch, as the loop below indexes both lists by the same i.
        ASSERT_EQ(ranges.size(), c.ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].Low, c.ranges[i].first);
            EXPECT_EQ(ranges[i].High, c.ranges[i].second);
        }
    }
}

struct ScriptCase {
    const char* what;
    std::string text;
    int result;
    std::string message;
};

TEST(DetectorDSF, ScriptsLoadOrSayWhyNot)
{
    // Some rows also fix the order of the checks: with "T=0" the sample's T is unknown too, yet
    // the answer is dsfNoCommands, so an empty command list is reported before names are looked
    // up.
    const ScriptCase cases[] = {
        {"plain", Script("T1=1000\nT2=2000-2100\n", "S=T1,*,T2\n"), dsfLoaded, ""},
        {"lower case and comments",
         "[detector script]\n; cue of the block start\nmethod=left\n[commands]\nt=1000\n"
         "[samples]\ns=t\n",
         dsfLoaded, ""},
        {"no methods", Script("T=1000\n", "S=T\n", "[METHODS]\n"), dsfNoMethods,
         "Not available methods"},
        {"method of an unknown letter", Script("T=1000\n", "S=T\n", "[METHODS]\nMETHOD=X\n"),
         dsfNoMethods, "Not available methods"},
        {"method key with a blank before =", Script("T=1000\n", "S=T\n", "[METHODS]\nMETHOD =A\n"),
         dsfNoMethods, "Not available methods"},
        {"no samples", Script("T=1000\n", ""), dsfNoSamples, "Not available samples"},
        {"sample without references", Script("T=1000\n", "S=\n"), dsfNoSamples,
         "Not available samples"},
        {"no commands", Script("T=0\n", "S=T\n"), dsfNoCommands, "Not available commands"},
        {"unknown command", Script("TONE1=1000\n", "S=TONE1,TONE9\n"), dsfUnknownCommand,
         "Don't found command TONE9"},
        {"an empty reference names no command", Script("T=1000\n", "S=T,,T\n"), dsfUnknownCommand,
         "Don't found command "},
        {"reading ends at its end mark", Script("T=1000\n", "[END OF SCRIPT]\nS=T\n"), dsfNoSamples,
         "Not available samples"},
        {"lines before any section are ignored",
         "METHOD=A\n" + Script("T=1000\n", "S=T\n", "[METHODS]\n"), dsfNoMethods,
         "Not available methods"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDetectorDSF dsf;
        EXPECT_EQ(dsf.LoadText(c.text), c.result);
        EXPECT_EQ(dsf.Message(), c.message);
        EXPECT_EQ(dsf.Loaded(), c.result == dsfLoaded);
    }
}

TEST(DetectorDSF, ScriptsTooLargeForTheMatcherRaiseAnError)
{
    // One step beyond each limit: C128 sits at position 128, which an int8_t cannot hold, and the
    // 257th sample has index 256, which a uint8_t cannot hold.
    std::string manyCommands, manySamples, longSample = "S=";
    for (int i = 0; i < 129; ++i)
        manyCommands += "C" + std::to_string(i) + "=1000\n";
    for (int i = 0; i < 257; ++i)
        manySamples += "S" + std::to_string(i) + "=C0\n";
    for (int i = 0; i < 256; ++i)
        longSample += "C0,";
    const std::string cases[] = {
        Script("T=65536\n", "S=T\n"),
        Script(manyCommands, "S=C128\n"),
        Script(manyCommands, manySamples),
        Script(manyCommands, longSample + "\n"),
    };
    for (const std::string& text : cases) {
        TDetectorDSF dsf;
        EXPECT_THROW(dsf.LoadText(text), ERangeError);
        EXPECT_FALSE(dsf.Loaded());
    }
    // The other side of the limit: 65535 is the largest uint16_t and must still load.
    TDetectorDSF dsf;
    EXPECT_EQ(dsf.LoadText(Script("T=65535\n", "S=T\n")), dsfLoaded);
}

TEST(DetectorDSF, FilesThatCannotBeReadSayWhich)
{
    TempFolder folder;
    TDetectorDSF dsf;
    // An empty name and a missing file share one result.
    EXPECT_EQ(dsf.Load(""), dsfNoFile);
    EXPECT_EQ(dsf.Load(folder.file("none.dsf").string()), dsfNoFile);
    EXPECT_EQ(dsf.Message(), "File don't exists: " + folder.file("none.dsf").string());
    const auto path = folder.write("cue.dsf", Script("T=1000\n", "S=T\n"));
    EXPECT_EQ(dsf.Load(path.string()), dsfLoaded);
}

struct TimingCase {
    const char* methods;
    int tone;
    int gap;
};

TEST(DetectorDSF, TimingKeys)
{
    // WAIT and RELAX count in tens of milliseconds (30 gives 300, 2 gives 20) and yield to an
    // accepted PULSE or PAUSE. A refused value does not block them: after DELAY=251, RELAX=2 still
    // sets the gap to 20.
    const TimingCase cases[] = {
        {"", 40, 40},
        {"PULSE=5\n", 40, 40},
        {"PULSE=60\nWAIT=30\n", 60, 40},
        {"WAIT=30\n", 300, 40},
        {"DELAY=251\nRELAX=2\n", 40, 20},
        {"IMPULSE=100\nSILENCE=250\n", 100, 250},
        {"PAUSE=30\nREST=9\n", 40, 30},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.methods);
        TDetectorDSF dsf;
        ASSERT_EQ(dsf.LoadText(Script("T=1000\n", "S=T\n", std::string(kHeader) + c.methods)),
                  dsfLoaded);
        EXPECT_EQ(dsf.ToneLength(), c.tone);
        EXPECT_EQ(dsf.GapLength(), c.gap);
    }
}

TEST(DetectorDSF, MethodsAllowViewsByTheirFirstLetter)
{
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText(Script("T=1000\n", "S=T\n", "[METHODS]\nMETHOD=LEFT\nMETHOD=DIFF\n")),
              dsfLoaded);
    EXPECT_FALSE(dsf.HasMethod(cvMid));
    EXPECT_TRUE(dsf.HasMethod(cvSide));
    EXPECT_TRUE(dsf.HasMethod(cvLeft));
    EXPECT_FALSE(dsf.HasMethod(cvRight));
    EXPECT_FALSE(dsf.HasMethod(4));
    // Choosing a view the script does not allow leaves the choice unchanged, here the default
    // cvMid, even though the script does not list that one either.
    dsf.SelectMethod(cvRight);
    EXPECT_EQ(dsf.ChosenView(), cvMid);
    dsf.SelectMethod(cvLeft);
    EXPECT_EQ(dsf.ChosenView(), cvLeft);
}

TEST(DetectorDSF, AWildcardSampleIsRecognisedOnEveryBlock)
{
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText(Script("T=1000\n", "S=*\n")), dsfLoaded);
    EXPECT_FALSE(dsf.Match({}, 20));  // not enabled yet
    dsf.Enable(true);
    // A one-step sample completes in the block that starts its queue, and "*" needs no peaks, so
    // even empty blocks succeed each time.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(dsf.Match({}, 20));
}

TEST(DetectorDSF, AllRangesOfACommandMustBeHeard)
{
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText(Script("T=1000-1100,2000\n", "S=T\n")), dsfLoaded);
    dsf.Enable(true);
    // Only one of the two ranges is heard, so the first command is not met and no queue survives
    // the block.
    EXPECT_FALSE(dsf.Match(Peaks({1050}), 20));
    EXPECT_EQ(dsf.QueueCount(), 0u);
    // Neither the order of the peaks nor the extra one at 300 matters; 1099.5 lies within
    // 1000-1100.
    EXPECT_TRUE(dsf.Match(Peaks({2000, 1099.5f, 300}), 20));
}

TEST(DetectorDSF, ASequenceIsFollowedThroughItsPauseAndWindow)
{
    // Tone and gap 40 ms, blocks of 20 ms: after the first tone the queue sleeps four blocks
    // and then gives the second command two blocks.
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText(Script("A=1000\nB=2000\n", "S=A,B\n")), dsfLoaded);
    dsf.Enable(true);
    std::vector<std::pair<int, double>> states;
    // Keeps only the reports for the second command, whose step index is 1.
    dsf.OnQueueState = [&](int, int step, double remaining, int kind) {
        if (step == 1)
            states.push_back({kind, remaining});
    };
    EXPECT_FALSE(dsf.Match(Peaks({1000}), 20));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dsf.Match({}, 20));
    // The sleep is 40 + 40 = 80 ms less the 20 ms of the block that met the first tone, hence 60.
    // When it reaches 0, the same block also opens the 40 ms window.
    const std::vector<std::pair<int, double>> pause = {
        {qkPausing, 60}, {qkPausing, 40}, {qkPausing, 20}, {qkPausing, 0}, {qkWaiting, 40}};
    EXPECT_EQ(states, pause);
    EXPECT_FALSE(dsf.Match({}, 20));
    EXPECT_TRUE(dsf.Match(Peaks({2000}), 20));

    // Too late: the window closes after two blocks.
    dsf.Reset();
    EXPECT_FALSE(dsf.Match(Peaks({1000}), 20));
    // With the first tone in block 1 the window covers blocks 5 and 6; after these five empty
    // blocks the second tone arrives in block 7.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(dsf.Match({}, 20));
    EXPECT_FALSE(dsf.Match(Peaks({2000}), 20));
}

TEST(DetectorDSF, TwoSamplesCompletingTogetherAnswerOnceAndDropEveryQueue)
{
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText(Script("A=1000\nB=3000\n", "ONE=A\nTWO=A\nOTHER=B,A\n")), dsfLoaded);
    dsf.Enable(true);
    std::vector<std::string> found;
    dsf.OnSampleFound = [&](TDetectorDSF&, const std::string& name) {
        found.push_back(name);
        return true;
    };
    // Only OTHER begins with B, so it alone keeps a queue, which is still asleep when the next
    // block completes the other two samples.
    EXPECT_FALSE(dsf.Match(Peaks({3000}), 20));
    EXPECT_EQ(dsf.QueueCount(), 1u);
    EXPECT_TRUE(dsf.Match(Peaks({1000}), 20));
    // Both samples are reported within one Match call, the later one in the script first.
    EXPECT_EQ(found, (std::vector<std::string>{"TWO", "ONE"}));
    EXPECT_EQ(dsf.QueueCount(), 0u);
}

TEST(DetectorDSF, ACompletedSampleTheOwnerRefusesDoesNotStepPastItsEnd)
{
    TDetectorDSF dsf;
    ASSERT_EQ(dsf.LoadText(Script("A=1000\n", "S=A\n")), dsfLoaded);
    dsf.Enable(true);
    dsf.OnSampleFound = [](TDetectorDSF&, const std::string&) { return false; };
    // A refusal makes Match answer false, but the completed queue must still go: its step has no
    // further reference to read. Ten blocks therefore leave no queue behind.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(dsf.Match(Peaks({1000}), 20));
    EXPECT_EQ(dsf.QueueCount(), 0u);
}
