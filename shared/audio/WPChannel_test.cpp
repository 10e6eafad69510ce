#include "shared/audio/WPChannel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"
#include "shared/audio/TestTones.h"

namespace {

constexpr int kRate = 44100;

class ChannelTest : public ::testing::Test {
protected:
    std::string Tone(const std::string& name, double seconds, const ToneFunction& tone)
    {
        const std::string path = folder.file(name).string();
        EXPECT_TRUE(WriteToneFile(path, seconds, kRate, 2, tone));
        return path;
    }

    // Delivers the next piece into a buffer; the first left sample, or -1 when nothing came.
    int NextLeft(TWPChannel& channel, int blockId = 1)
    {
        std::vector<int16_t> piece(static_cast<size_t>(channel.PieceBytes() / 2));
        if (channel.NextPiece(blockId, piece.data()) == 0)
            return -1;
        return piece[0];
    }

    // Frame index coded into a FrameCode piece.
    int64_t NextFrame(TWPChannel& channel, int blockId = 1)
    {
        std::vector<int16_t> piece(static_cast<size_t>(channel.PieceBytes() / 2));
        if (channel.NextPiece(blockId, piece.data()) == 0)
            return -1;
        return int64_t(piece[0]) * 100 + piece[1];
    }

    TempFolder folder;
};

}  // namespace

TEST(ChannelIds, CounterSkipsZeroAndMinusOne)
{
    const int saved = DrawChannelId();
    ReturnChannelId(-2);
    EXPECT_EQ(DrawChannelId(), -2);
    EXPECT_EQ(DrawChannelId(), 1);
    ReturnChannelId(INT_MAX);
    EXPECT_EQ(DrawChannelId(), INT_MAX);
    EXPECT_EQ(DrawChannelId(), INT_MIN);
    ReturnChannelId(saved);
}

TEST(ClippedSamples, SumsStayWithinTheSixteenBitRange)
{
    // Longer than a vector register, so the tail after the vectorised part is added too.
    std::vector<int16_t> sum = {1000, -1000, 30000, -30000, 32767, -32768, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20000};
    const std::vector<int16_t> added = {234, -234, 5000, -5000, 1, -1, -7, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 20000};
    AddClippedSamples(sum.data(), added.data(), sum.size());
    EXPECT_EQ(sum, (std::vector<int16_t>{1234, -1234, 32767, -32768, 32767, -32768, -7, 10, 2, 3, 4, 5, 6, 7, 8, 9,
                                         10, 11, 32767}));
}

TEST_F(ChannelTest, EnvelopeAtTheEdges)
{
    TWPChannel channel;
    TMediaFileRec item;
    item.Path = Tone("dc.wav", 2.0, LeftLevel(10000));
    item.Mix.MixOut = 1.0f;
    item.Mix.FadeOut = 1.5f;  // longer than the mix-out: cut to it, in the caller's block too
    item.Mix.EndVolume = 0;
    item.Mix.StartVolume = 0;  // without a fade-in: full level from the start
    channel.SetItem(item);
    EXPECT_FLOAT_EQ(channel.Item().Mix.FadeOut, 1.0f);
    EXPECT_EQ(channel.EndPoint(), 10000);
    EXPECT_EQ(channel.FadeOut(), 10000);
    channel.Start();
    EXPECT_EQ(NextLeft(channel), 10000);
    // Up to the end point the level is 100 %; from there the fade-out runs in whole percent
    // (truncated), so the first step down, to 99 %, comes once 1 % of the fade has passed.
    const double pieceTime = channel.PieceTime();
    double lastFullPosition = 0;
    int firstStep = -1;
    double firstStepPosition = 0;
    for (int k = 1; k < 4000; ++k) {
        const int left = NextLeft(channel);
        const double position = std::trunc(k * pieceTime);
        if (left == 10000)
            lastFullPosition = position;
        else if (firstStep < 0) {
            firstStep = left;
            firstStepPosition = position;
        }
    }
    EXPECT_GE(lastFullPosition, 10000);
    EXPECT_LT(lastFullPosition, 10000 + 100);
    EXPECT_EQ(firstStep, 9900);
    EXPECT_GE(firstStepPosition, 10000 + 100);
    EXPECT_LT(firstStepPosition, 10000 + 100 + pieceTime);
}

TEST_F(ChannelTest, SeekReusesDecodedPiecesOrReadsAgain)
{
    TWPChannel channel;
    TMediaFileRec item;
    item.Path = Tone("code.wav", 5.0, FrameCode());
    item.Mix.StartVolume = item.Mix.EndVolume = 100;
    item.Mix.NoAutoMix = true;  // its quiet beginning is what the test seeks in
    channel.SetItem(item);
    channel.Start();
    EXPECT_EQ(NextFrame(channel), 0);  // one second decoded
    const size_t decoded = channel.PieceCount();
    EXPECT_EQ(decoded, size_t(kRate / 25));
    // Inside the decoded second: the pieces are reused from the target on.
    channel.Seek(5000);
    EXPECT_EQ(channel.State(), csScheduled);
    EXPECT_EQ(channel.GetDecodePosition(), 5000);
    EXPECT_LT(channel.PieceCount(), decoded);
    channel.Start();
    EXPECT_NEAR(double(NextFrame(channel)), 0.5 * kRate, 25);
    // Outside: everything dropped, the reader moves.
    channel.Seek(30000);
    EXPECT_EQ(channel.PieceCount(), 0u);
    channel.Start();
    EXPECT_EQ(NextFrame(channel), 3 * kRate);
}

TEST_F(ChannelTest, StopRaisesTheMixPointFirstAndTheStopIsHeardLater)
{
    TWPChannel channel;
    std::vector<std::string> log;
    channel.OnMixPoint = [&](TMediaFileRec&) { log.push_back("mix"); };
    channel.OnStop = [&](TMediaFileRec&) { log.push_back("stop"); };
    channel.OnStart = [&](TMediaFileRec&) { log.push_back("start"); };
    TMediaFileRec item;
    item.Path = Tone("dc.wav", 2.0, LeftLevel(1000));
    channel.SetItem(item);
    channel.Start();
    NextLeft(channel, 7);
    channel.BlockPlayed(7);
    EXPECT_EQ(channel.State(), csSounding);
    channel.Stop(0);
    EXPECT_EQ(channel.NextPiece(8, nullptr), 0);  // the first block after the stop...
    EXPECT_EQ(channel.StopBlockId(), 8);
    channel.BlockPlayed(8);                        // ...is where the stop is heard
    EXPECT_EQ(log, (std::vector<std::string>{"start", "mix", "stop", "stop"}));
}

TEST_F(ChannelTest, AFailedFileDeliversNothingAndReportsItsStartAsFailed)
{
    TWPChannel channel;
    int failed = 0;
    int stops = 0;
    channel.OnStartFailed = [&](TMediaFileRec&) { ++failed; };
    channel.OnStop = [&](TMediaFileRec&) { ++stops; };
    TMediaFileRec item;
    item.Path = folder.file("missing.mp3").string();
    item.Mix.Length = 100;
    channel.SetItem(item);
    EXPECT_TRUE(channel.OpenFailed());
    EXPECT_EQ(channel.State(), csScheduled);
    EXPECT_EQ(channel.Length(), 0);
    EXPECT_EQ(channel.EndPoint(), 0);
    EXPECT_EQ(channel.Item().Mix.Length, 0);
    channel.Start();
    EXPECT_EQ(NextLeft(channel, 3), -1);
    channel.BlockPlayed(3);
    EXPECT_EQ(channel.State(), csSounding);
    EXPECT_EQ(failed, 1);
    for (int id = 4; id < 20; ++id) {
        NextLeft(channel, id);
        channel.BlockPlayed(id);
    }
    EXPECT_EQ(channel.State(), csSounding);  // it does not stop by itself
    EXPECT_EQ(stops, 0);
}

TEST_F(ChannelTest, VolumesAndGain)
{
    TWPChannel channel;
    channel.SetOwnVolume(50);
    channel.SetGroupVolume(50);
    EXPECT_EQ(channel.EffectiveVolume(), 25);
    channel.SetMuteVolume(0);
    EXPECT_EQ(channel.EffectiveVolume(), 0);
    channel.SetGainDb(50);
    EXPECT_NEAR(channel.GainFactor(), std::pow(10.0, 36.0 / 20), 1e-9);
    channel.SetGainDb(-200);
    EXPECT_NEAR(channel.GainFactor(), std::pow(10.0, -96.0 / 20), 1e-12);
}

TEST_F(ChannelTest, ANewItemWithAnotherFileOpensThatFile)
{
    TWPChannel channel;
    TMediaFileRec item;
    item.Path = Tone("a.wav", 1.0, LeftLevel(1000));
    channel.SetItem(item);
    EXPECT_NEAR(double(channel.Length()), 10000, 1);
    item.Path = Tone("b.wav", 2.0, LeftLevel(2000));
    channel.SetItem(item);
    EXPECT_NEAR(double(channel.Length()), 20000, 1);
    channel.Start();
    EXPECT_EQ(NextLeft(channel), 2000);
    const int id = channel.Id();
    item.ChannelId = 12345;
    channel.SetItem(item);
    EXPECT_EQ(channel.Id(), id);  // the channel keeps its id
}
