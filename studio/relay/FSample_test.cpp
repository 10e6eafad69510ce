/*
 * Runs the sample set over real files in a temporary folder. Set plays the owner: its OnLoadShape
 * callback adds the given rows, and its constructor calls LoadShape and SetAdvAllowed so that rows
 * and Active flags are ready before a file is loaded. The tests then step LoadNext and read back
 * load states, views and whether Match reports.
 */
#include "studio/relay/FSample.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Allows the left view only, which makes the search for a usable view visible.
const char* const kLeftScript = "[METHODS]\nMETHOD=LEFT\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n";
// Reports on the very first Match, even with default values, so the tests can tell by one call
// whether a sample is listened to.
const char* const kAverageScript =
    "[METHODS]\nMETHOD=AVERAGE\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=*\n";

std::string SilentWave()
{
    // One second of 48000 stereo frames at 4 bytes each. Setting the high byte of every sample to
    // 0x10 gives 0x1000 = 4096, a constant level.
    std::string data(48000 * 4, '\0');
    for (size_t i = 0; i < data.size(); i += 2)
        data[i + 1] = 0x10;  // 4096 on both sides
    // Writes the lowest byte first, as RIFF numbers are stored: le(16, 4) gives 10 00 00 00.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s.push_back(char((v >> (8 * i)) & 0xFF));
        return s;
    };
    // The format fields must agree with each other: 48000 frames times 4 bytes is the 192000 bytes
    // per second. The RIFF size counts everything after itself, here 36 + 192000 = 192036.
    const std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4) +
                             le(192000, 4) + le(4, 2) + le(16, 2) + "data" +
                             le(uint32_t(data.size()), 4) + data;
    return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

TSampleDef Def(const std::string& path, int type = stBlockStart, int view = cvMid, bool adv = false)
{
    TSampleDef definition;
    definition.Type = type;
    definition.Name = path;
    definition.Path = path;
    definition.View = static_cast<uint8_t>(view);
    definition.AdvOnly = adv;
    definition.Tried = true;  // the set forgets this
    return definition;
}

struct Set {
    explicit Set(std::vector<TSampleDef> rows) : rows(std::move(rows))
    {
        // The constructor's parameter hides the member of the same name and has been moved from,
        // hence this->rows. The callback holds this, so a Set must not be copied or moved.
        samples.OnLoadShape = [this](TSamples& set) {
            for (const TSampleDef& row : this->rows)
                set.Add(row);
        };
        samples.LoadShape("");
        samples.SetAdvAllowed(false);
    }
    void LoadAll()
    {
        // Calls beyond the last untried row do nothing, so this also works after single LoadNext
        // calls.
        for (size_t i = 0; i < rows.size(); ++i)
            samples.LoadNext();
    }
    std::vector<TSampleDef> rows;
    TSamples samples;
};

}  // namespace

TEST(Samples, LoadsOneFilePerCallAndShowsEachState)
{
    TempFolder folder;
    const std::string dsf = folder.write("A.DSF", kAverageScript).string();
    const std::string wav = folder.write("B.WAV", SilentWave()).string();
    const std::string mp3 = folder.write("C.MP3", "x").string();
    const std::string bad = folder.write("D.DSF", "[METHODS]\n").string();
    Set set({Def(dsf), Def(wav), Def(mp3), Def(bad), Def(folder.file("E.DSF").string())});
    set.samples.LoadNext();
    EXPECT_EQ(set.samples.All(0).LoadState, slLoaded);
    EXPECT_FALSE(set.samples.All(1).Tried);
    set.LoadAll();
    // In row order: the script, the wave, an extension with no matcher, a script without a method,
    // and a file that was never written.
    const uint8_t expected[] = {slLoaded, slLoaded, slNotLoaded, slError, slMissing};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(set.samples.All(i).LoadState, expected[i]) << i;
    // Only the script can ever report.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(set.samples.Match(i, {}, 20), i == 0) << i;
}

TEST(Samples, AScriptTakesTheFirstViewItAllowsFromTheSamplesOwn)
{
    TempFolder folder;
    const std::string left = folder.write("L.DSF", kLeftScript).string();
    const std::string average = folder.write("A.DSF", kAverageScript).string();
    Set set({Def(left, stBlockStart, cvSide), Def(average, stBlockStart, cvRight),
             Def(average, stBlockStart, 9)});
    set.LoadAll();
    // The search wraps round from each sample's own view until the script has a method; the stored
    // view 9 is first brought down to cvRight.
    EXPECT_EQ(set.samples.All(0).View, cvLeft);
    EXPECT_EQ(set.samples.All(1).View, cvMid);
    EXPECT_EQ(set.samples.All(2).View, cvMid);
}

TEST(Samples, TypesAndTheAdvertisingFlagDecideWhoListens)
{
    TempFolder folder;
    const std::string script = folder.write("A.DSF", kAverageScript).string();
    Set set({Def(script, stBlockStart), Def(script, stBlockEnd),
             Def(script, stBlockStart, cvMid, true)});
    set.LoadAll();
    EXPECT_EQ(set.samples.ActiveCount(), 2);
    // Index 1 is the third row here, the one for advertising only, since the block-end row in
    // between is not counted.
    EXPECT_TRUE(set.samples.Match(0, {}, 20));
    EXPECT_FALSE(set.samples.Match(1, {}, 20));  // advertising not allowed
    set.samples.SetAdvAllowed(true);
    EXPECT_TRUE(set.samples.Match(1, {}, 20));
    EXPECT_EQ(set.samples.Definition(2), nullptr);
    EXPECT_EQ(set.samples.Definition(-1), nullptr);

    // A new type takes effect for the active flags only with the next advertising call.
    set.samples.SetActiveType(stBlockEnd);
    EXPECT_EQ(set.samples.ActiveCount(), 1);
    EXPECT_FALSE(set.samples.Match(0, {}, 20));
    // The flag keeps its value, yet the call matters: it recomputes Active for the new type.
    set.samples.SetAdvAllowed(true);
    EXPECT_TRUE(set.samples.Match(0, {}, 20));
}

TEST(Samples, AScriptTooLargeIsLeftUnloadedAndTheErrorPassedOn)
{
    TempFolder folder;
    const std::string big =
        folder.write("BIG.DSF", "[METHODS]\nMETHOD=A\n[COMMANDS]\nT=70000\n[SAMPLES]\nS=T\n")
            .string();
    const std::string good = folder.write("A.DSF", kAverageScript).string();
    Set set({Def(big), Def(good)});
    EXPECT_THROW(set.samples.LoadNext(), ERangeError);
    EXPECT_TRUE(set.samples.All(0).Tried);
    EXPECT_EQ(set.samples.All(0).LoadState, slNotLoaded);
    // The failed row counts as tried, so this call goes to the second one.
    set.samples.LoadNext();
    EXPECT_EQ(set.samples.All(1).LoadState, slLoaded);
}

TEST(Samples, ANewOverlapReloadsTheSet)
{
    TempFolder folder;
    const std::string script = folder.write("A.DSF", kAverageScript).string();
    Set set({Def(script)});
    set.LoadAll();
    set.samples.SetOverlap(3);
    // The row was added anew through OnLoadShape, so it must be loaded again before it has a
    // script.
    EXPECT_FALSE(set.samples.All(0).Tried);
    set.samples.LoadNext();
    EXPECT_EQ(set.samples.Script(0)->Overlap(), 3);
}
