/*
 * Checks that edits to a transition reach both the playlist model and the channels of the on-air
 * player, and that the transition editor borrows the listen player and hands it back. The fixture
 * writes short tones to a temporary folder, plays them into a memory device under a hand-driven
 * clock and gives the bridge pointers to its own blocks. The bridge tests queue elements and call
 * Fill; those about edits change a copy of a track, pass it to WriteBack and then read the model,
 * the channel or the recorded samples.
 */
#include "shared/editors/AirTransitions.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/ZMPlayer.h"

namespace {

constexpr int kRate = 44100;

class AirTransitionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(air.SelectDevice("memory"));
        ASSERT_EQ(air.OpenOutput(), 0);
        // Built afresh at each call, since a push_back on queue may move the blocks and leave
        // older pointers dangling.
        access.Blocks = [this] {
            std::vector<std::vector<TMediaFileRec>*> blocks = {&onAir};
            for (auto& block : queue)
                blocks.push_back(&block);
            return blocks;
        };
        access.AirPlayer = &air;
        access.MarkViewChanged = [this] { ++viewChanges; };
    }

    // Left side for the first file, right side for the second: the recording tells them apart.
    TMediaFileRec Element(const std::string& name, double seconds, int side, int16_t id,
                          uint16_t kind = etMusic)
    {
        // 5 s gives 220500 frames and 441000 interleaved samples. Side 0 fills the even places,
        // side 1 the odd ones, and the other side stays at zero.
        const int64_t frames = int64_t(seconds * kRate);
        std::vector<int16_t> samples(size_t(frames) * 2, 0);
        for (int64_t f = 0; f < frames; ++f)
            samples[size_t(f * 2 + side)] = 10000;
        const std::string path = folder.file(name).string();
        EXPECT_EQ(WriteSndfile(path, kRate, 2, samples), "");
        TMediaFileRec e;
        e.Path = path;
        e.Title = name;
        e.Kind = kind;
        e.ElementId = id;
        e.Mix.Length = float(seconds);
        e.Mix.StartVolume = 100;
        e.Mix.EndVolume = 100;
        e.Mix.NoAutoMix = true;
        return e;
    }

    // Moves time in 10 ms steps with a Pump after each, so that the player can act on a mix point
    // close to its moment. Run(0.5) makes 50 steps.
    void Run(double seconds)
    {
        for (int i = 0; i < int(seconds * 100); ++i) {
            clock.Advance(10);
            air.Pump();
        }
    }

    // Returns the first frame where the given side reaches the level, or -1 when it stays below.
    // Level 1 finds the very start of a tone, because the unused side is written as zeros.
    int64_t FirstFrameAbove(int side, int level)
    {
        // The cast relies on SetUp having selected the memory device; another device would give
        // null here.
        auto* memory = dynamic_cast<MemoryOutputDevice*>(air.Output().Device());
        const std::vector<int16_t> samples = memory->PlayedSamples();
        for (size_t f = 0; f * 2 + size_t(side) < samples.size(); ++f)
            if (std::abs(samples[f * 2 + size_t(side)]) >= level)
                return int64_t(f);
        return -1;
    }

    // The order matters: members are destroyed in reverse, so the player goes before the folder
    // with its files and before the clock.
    ManualClock clock;
    ScopedClock scopedClock{clock};
    TempFolder folder;
    TZMPlayer air;
    std::vector<TMediaFileRec> onAir;
    std::vector<std::vector<TMediaFileRec>> queue;
    TAirModelAccess access;
    int viewChanges = 0;
};

}  // namespace

TEST_F(AirTransitionsTest, ChangingThePlayingElementMovesTheWaitingOnesStart)
{
    TMediaFileRec a = Element("a.wav", 5, 0, 1);
    a.Mix.MixOut = 1;
    TMediaFileRec b = Element("b.wav", 2, 1, 2);
    ASSERT_TRUE(air.AddChannel(a));
    ASSERT_TRUE(air.AddChannel(b));
    queue.push_back({b});
    Run(0.5);  // A plays; B waits with its channel prepared
    TAirTransitions bridge(access);
    ASSERT_TRUE(bridge.Fill(-1, 3));
    ASSERT_EQ(bridge.Tracks.size(), 2u);
    EXPECT_EQ(bridge.Tracks[0].ElementId, 1);
    TMediaFileRec edited = bridge.Tracks[0];
    // With MixOut 1, B would start at 4 s, frame 176400; the edit to 2 brings it to 3 s, frame
    // 132300. The tolerance of 200 frames is under 5 ms, so the old point cannot pass.
    edited.Mix.MixOut = 2;
    bridge.WriteBack(edited);
    Run(6);
    // B starts at A's new mix point, 5 − 2 s.
    EXPECT_NEAR(double(FirstFrameAbove(1, 1)), 3.0 * kRate, 200);
}

TEST_F(AirTransitionsTest, AWaitingElementGetsTheBlockInTheModelAndItsChannel)
{
    TMediaFileRec b = Element("b.wav", 4, 1, 2);
    // The channel is added first so that the copy queued below already carries its id.
    ASSERT_TRUE(air.AddChannel(b));
    queue.push_back({Element("a.wav", 3, 0, 1)});
    queue.push_back({b});
    TAirTransitions bridge(access);
    ASSERT_TRUE(bridge.Fill(0, 3));
    TMediaFileRec edited = bridge.Tracks[1];
    edited.Mix.Start = 1.5f;
    bridge.WriteBack(edited);
    EXPECT_FLOAT_EQ(queue[1][0].Mix.Start, 1.5f);
    TMediaFileRec channel;
    // Only the id is set, so a Start of 1.5 can have come from the player alone.
    channel.ChannelId = b.ChannelId;
    ASSERT_TRUE(air.GetChannelItem(channel));
    EXPECT_FLOAT_EQ(channel.Mix.Start, 1.5f);
    // An element that has left the list is left alone.
    edited.ElementId = 99;
    edited.Mix.Start = 3;
    bridge.WriteBack(edited);
    EXPECT_FLOAT_EQ(queue[1][0].Mix.Start, 1.5f);
}

TEST_F(AirTransitionsTest, CommandsArePassedOverAndTheEndOffersThePlaceholder)
{
    queue.push_back({Element("a.wav", 3, 0, 1)});
    queue.push_back({Element("cmd.wav", 1, 0, 5, etCommand)});
    queue.push_back({Element("b.wav", 3, 1, 2)});
    TAirTransitions bridge(access);
    ASSERT_TRUE(bridge.Fill(0, 3));
    ASSERT_EQ(bridge.Tracks.size(), 2u);
    EXPECT_EQ(bridge.Tracks[1].ElementId, 2);
    TMediaFileRec first = bridge.Tracks[0];
    // NextItem overwrites the copy it is given: with nothing after b it returns 1 and leaves a
    // 60-second placeholder in the record.
    EXPECT_EQ(bridge.NextItem(first), 1);
    EXPECT_EQ(first.Title.str(), "Следующий файл");
    EXPECT_FLOAT_EQ(first.Mix.Length, 60);
    // The last queued block alone: its last element is the only track.
    ASSERT_TRUE(bridge.Fill(2, 3));
    EXPECT_EQ(bridge.Tracks.size(), 1u);
    // Index 5 lies past the three queued blocks.
    EXPECT_FALSE(bridge.Fill(5, 3));
}

TEST_F(AirTransitionsTest, TheEditorTakesTheListenPlayerAndGivesItBackAndNeverPlaysOnAir)
{
    TZMPlayer listen;
    ASSERT_TRUE(listen.SelectDevice("memory"));
    ASSERT_EQ(listen.OpenOutput(), 0);
    queue.push_back({Element("a.wav", 3, 0, 1)});
    queue.push_back({Element("b.wav", 3, 1, 2)});
    int owner = 1;  // 1 the pre-listen panel, 2 a sound bite, 3 the editor
    int panelCloses = 0;
    TListenHandover handover;
    handover.Busy = [&owner] { return owner == 2; };
    handover.Take = [&] {
        if (owner == 1)
            ++panelCloses;
        owner = 3;
    };
    handover.Release = [&owner] { owner = 1; };
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    int ownerWhileOpen = 0;
    // The scripted answer runs while the form is up, the moment when the owner can be seen as 3.
    // Cancelling makes the call return false.
    dialogs.AnswerForm([&owner, &ownerWhileOpen](QDialog&) {
        ownerWhileOpen = owner;
        return mrCancel;
    });
    EXPECT_FALSE(OpenAirTransitionEditor(0, 2, access, listen, {}, handover));
    EXPECT_EQ(ownerWhileOpen, 3);
    EXPECT_EQ(panelCloses, 1);
    EXPECT_EQ(owner, 1);

    // A sound bite on the listen card keeps the editor shut and the listen player its own.
    owner = 2;
    EXPECT_FALSE(OpenAirTransitionEditor(0, 2, access, listen, {}, handover));
    EXPECT_EQ(owner, 2);
    EXPECT_EQ(dialogs.pendingAnswers(), 0u);

    // Handed the on-air player, the editor does not open at all.
    owner = 1;
    dialogs.AnswerForm([](QDialog&) { return mrCancel; });
    EXPECT_FALSE(OpenAirTransitionEditor(0, 2, access, air, {}, handover));
    // The answer is still waiting, so no form came up; the unchanged panelCloses shows that Take
    // was not called either.
    EXPECT_EQ(dialogs.pendingAnswers(), 1u);
    EXPECT_EQ(panelCloses, 1);
}
