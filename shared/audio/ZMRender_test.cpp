/*
 * Tests the renderer on small generated WAV files whose samples are known, so that blocks, seconds
 * and columns can be compared with exact values. Most tests add a file, queue a range and step
 * until nothing is pending, which works because the shared renderer has no timer. They cover the
 * measuring of blocks, the queueing and trimming of ranges, the order of the handlers, the reading
 * of columns against a plain block-by-block count, and the reuse of block arrays.
 */
#include "shared/audio/ZMRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/ToneFiles.h"
#include "platform/testing/TempFolder.h"

namespace {

constexpr int kRate = 44100;

// A stereo WAV file whose left sample at each frame is level(seconds); the right is silent.
std::string LevelFile(const TempFolder& folder, const std::string& name, double seconds,
                      const std::function<int16_t(double)>& level)
{
    const int64_t frames = std::llround(seconds * kRate);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, 0);
    // Only the even positions are written, so the right channel stays 0. A block of a positive
    // constant level therefore has a minimum of 0, and a negative one a maximum of 0.
    for (int64_t f = 0; f < frames; ++f)
        samples[size_t(f) * 2] = level(double(f) / kRate);
    const std::string path = folder.file(name).string();
    EXPECT_EQ(WriteSndfile(path, kRate, 2, samples), "");
    return path;
}

class RenderTest : public testing::Test {
protected:
    TempFolder folder;
    // Declared after the folder and so destroyed before it: the channels are gone by the time the
    // folder is.
    TZMRender render{false};
};

}  // namespace

TEST_F(RenderTest, AddFileOpensAndDescribesTheBlocks)
{
    // A missing path is turned away before a channel is made, while the text file gets as far as
    // the channel's failed opening. Both give 0.
    EXPECT_EQ(render.AddFile(folder.file("missing.wav").string()), 0);
    EXPECT_EQ(render.AddFile(folder.write("bad.wav", "not audio").string()), 0);
    const int id = render.AddFile(LevelFile(folder, "a.wav", 2.5, [](double) { return int16_t(1000); }));
    ASSERT_GT(id, 0);
    EXPECT_DOUBLE_EQ(render.GetLength(id), 2.5);
    EXPECT_EQ(render.GetLengthMs(id), 2500);
    const TRenderData* data = render.GetRenderData(id);
    ASSERT_NE(data, nullptr);
    // 100 bytes out of 176400 a second are about 5.669 units of 0.1 ms, and 10000 divided by that
    // gives the 1764 blocks checked next.
    EXPECT_NEAR(data->BlockDuration, 100 * 10000.0 / (kRate * 4), 1e-9);
    EXPECT_EQ(data->BlocksPerSecond, 1764);
    // An id that was not given out yields null data and a length of 0.
    EXPECT_EQ(render.GetRenderData(id + 1000), nullptr);
    EXPECT_EQ(render.GetLength(id + 1000), 0);
}

TEST_F(RenderTest, ARangeIsRenderedSecondBySecondAndReportsItsLastSecond)
{
    const int id = render.AddFile(LevelFile(folder, "a.wav", 2.5, [](double) { return int16_t(1000); }));
    std::vector<std::string> seen;
    render.OnSecond = [&](int, uint16_t s) { seen.push_back("s" + std::to_string(s)); };
    render.OnRangeDone = [&](int, uint16_t s) { seen.push_back("done" + std::to_string(s)); };
    render.RenderRange(id, 0, 10);  // cut to the last whole second
    EXPECT_TRUE(render.RangesPending(id));
    // The count is limited to 5 so that a range that fails to finish makes the test fail instead
    // of hanging.
    for (int i = 0; i < 5 && render.RangesPending(id); ++i)
        render.Step();
    EXPECT_FALSE(render.RangesPending(id));
    // The range's handler comes after the handler of its last second and reports that second, 2,
    // not the requested 10.
    EXPECT_EQ(seen, (std::vector<std::string>{"s0", "s1", "s2", "done2"}));
    const TRenderData* data = render.GetRenderData(id);
    ASSERT_EQ(data->Seconds.size(), 3u);
    EXPECT_EQ(data->Seconds[0]->Blocks.size(), 1764u);
    // Second 2 holds the remaining half second: 22050 frames in blocks of 25 frames make 882.
    EXPECT_EQ(data->Seconds[2]->Blocks.size(), 882u);
    const TRenderBlock& block = data->Seconds[1]->Blocks[5];
    // The minimum comes from the silent right channel, and the sum from the 25 left samples alone.
    EXPECT_EQ(block.Min, 0);
    EXPECT_EQ(block.Max, 1000);
    EXPECT_EQ(block.SumSquares, 25 * 1000 * 1000);
    // A wholly rendered range is not queued again.
    render.RenderRange(id, 0, 2);
    EXPECT_FALSE(render.RangesPending(id));
}

TEST_F(RenderTest, EveryBlockIsMeasuredExactlyWhateverItsSize)
{
    // Both channels, full scale included, so that the squares reach their largest.
    std::vector<int16_t> samples(size_t(kRate) * 2);
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    uint32_t seed = 7;
    for (size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Twenty of every 97 samples are at full scale, -32768 at even and 32767 at odd positions.
        // As 97 divides evenly into none of the block sizes, the loud runs fall at changing places
        // in the blocks.
        samples[i] = i % 97 < 20 ? int16_t(i % 2 ? 32767 : -32768) : int16_t(seed >> 16);
    }
    const std::string path = folder.file("noise.wav").string();
    ASSERT_EQ(WriteSndfile(path, kRate, 2, samples), "");
    // The sizes take different paths through the measuring: 4 samples use the single-sample loop
    // alone, 18 one pass of 16 and 2 singles, 50 three passes and 2 singles, and 64 four passes
    // with nothing left.
    for (const int blockBytes : {8, 36, 100, 128}) {
        TZMRender sized(false);
        // Must be set before AddFile, which hands the size to the channel and derives the block
        // duration from it.
        sized.BlockSize = blockBytes;
        const int id = sized.AddFile(path);
        sized.RenderRange(id, 0, 0);
        while (sized.RangesPending(id))
            sized.Step();
        const TRenderData* data = sized.GetRenderData(id);
        ASSERT_EQ(data->Seconds.size(), 1u) << blockBytes;
        const std::vector<TRenderBlock>& blocks = data->Seconds[0]->Blocks;
        const size_t perBlock = size_t(blockBytes) / 2;
        // Whole blocks only: 88200 samples in blocks of 64 make 1378, and the last 8 samples
        // belong to none.
        ASSERT_EQ(blocks.size(), samples.size() / perBlock) << blockBytes;
        for (size_t b = 0; b < blocks.size(); ++b) {
            int16_t lo = 32767, hi = -32768;
            int64_t sum = 0;
            for (size_t k = b * perBlock; k < (b + 1) * perBlock; ++k) {
                lo = std::min(lo, samples[k]);
                hi = std::max(hi, samples[k]);
                sum += int64_t(samples[k]) * samples[k];
            }
            ASSERT_EQ(blocks[b].Min, lo) << blockBytes << " " << b;
            ASSERT_EQ(blocks[b].Max, hi) << blockBytes << " " << b;
            ASSERT_EQ(blocks[b].SumSquares, sum) << blockBytes << " " << b;
        }
    }
}

TEST_F(RenderTest, ColumnsOfAnyWidthReadTheWidestLevelsOfTheirBlocks)
{
    // Noise whose level changes every few milliseconds, over three seconds, the last one not
    // rendered.
    uint32_t seed = 11;
    const int id = render.AddFile(LevelFile(folder, "noise.wav", 3.0, [&seed](double t) {
        seed = seed * 1664525u + 1013904223u;
        // The level climbs by 3000 a second, so blocks differ and a column that reads one too many
        // or too few can show it.
        const int level = 1000 + int(t * 3000) % 29000;
        return int16_t(int(seed >> 16) % (2 * level) - level);
    }));
    render.RenderRange(id, 0, 1);
    while (render.RangesPending(id))
        render.Step();
    const TRenderData* data = render.GetRenderData(id);
    ASSERT_EQ(data->Seconds.size(), 2u);
    const double blockTime = data->BlockDuration / 10000;
    // Block by block: silence outside the rendered seconds.
    const auto block = [&](int second, int index) {
        if (second < 0 || second > 1 || index < 0 ||
            index >= int(data->Seconds[size_t(second)]->Blocks.size()))
            return TLevelPoint{0, 0};
        const TRenderBlock& b = data->Seconds[size_t(second)]->Blocks[size_t(index)];
        return TLevelPoint{b.Min, b.Max};
    };
    // The widths run from less than a block (0.0004 s, still one block) over 0.01 s, 18 blocks and
    // less than a chunk, to 2.5 s across several seconds. The starts add time before 0 and the
    // border to the second not rendered.
    for (const double step : {0.0004, 0.01, 0.05, 0.3, 0.75, 2.5})
        for (const double from : {-0.5, 0.0, 0.37, 1.9}) {
            std::vector<TLevelPoint> points;
            TZMRender::FindLevelPoints(5, data, from, step, points);
            ASSERT_EQ(points.size(), 5u);
            double start = from;
            for (int c = 0; c < 5; ++c) {
                int second = int(std::trunc(start));
                int index = int(std::trunc(data->BlocksPerSecond * (start - second)));
                // Written as start + step - start so that it rounds like the subtraction in
                // FindLevelPoints; dividing step itself could give one block more or less.
                const int count = int(std::ceil((start + step - start) / blockTime));
                TLevelPoint expected;
                for (int k = 0; k < count; ++k, ++index) {
                    if (index >= data->BlocksPerSecond) {
                        ++second;
                        index = 0;
                    }
                    const TLevelPoint b = block(second, index);
                    expected.Min = std::min(expected.Min, b.Min);
                    expected.Max = std::max(expected.Max, b.Max);
                }
                EXPECT_EQ(points[size_t(c)].Min, expected.Min) << step << " " << from << " " << c;
                EXPECT_EQ(points[size_t(c)].Max, expected.Max) << step << " " << from << " " << c;
                // The start is summed up column by column as in the renderer, so rounding errors
                // build up alike on both sides.
                start += step;
            }
        }
}

TEST_F(RenderTest, PendingRangesAbsorbRequestsThatStartInsideThem)
{
    const int id = render.AddFile(LevelFile(folder, "a.wav", 9.0, [](double) { return int16_t(1000); }));
    render.RenderRange(id, 2, 4);
    // Second 3 lies inside the queued 2 to 4, so that range grows to 6; second 8 lies outside and
    // becomes the second entry.
    render.RenderRange(id, 3, 6);
    render.RenderRange(id, 8, 8);
    TRenderFile* file = render.GetFileEntry(id);
    ASSERT_EQ(file->Ranges.size(), 2u);
    EXPECT_EQ(file->Ranges[0].First, 2);
    EXPECT_EQ(file->Ranges[0].Last, 6);
    // Already rendered ends are trimmed off a new request.
    while (render.RangesPending(id))
        render.Step();
    // Seconds 2 to 6 and 8 are done by now, so the lower end moves up to 7, the only one left to
    // render.
    render.RenderRange(id, 2, 7);
    ASSERT_EQ(file->Ranges.size(), 1u);
    EXPECT_EQ(file->Ranges[0].First, 7);
    EXPECT_EQ(file->Ranges[0].Last, 7);
    render.ClearRenderData(id);
    EXPECT_FALSE(render.RangesPending(id));
    // Clearing empties the queue only: seconds 2, 3, 4, 5, 6 and 8 are still there.
    EXPECT_EQ(render.GetRenderData(id)->Seconds.size(), 6u);
}

TEST_F(RenderTest, AFileShorterThanOneSecondHasTheSingleSecondZero)
{
    const int id = render.AddFile(LevelFile(folder, "short.wav", 0.1, [](double) { return int16_t(500); }));
    ASSERT_GT(id, 0);
    // A length of 0.1 s has no whole second, so the requested end of 5 is cut to 0 and the range
    // is second 0 alone.
    render.RenderRange(id, 0, 5);
    while (render.RangesPending(id))
        render.Step();
    const TRenderData* data = render.GetRenderData(id);
    ASSERT_EQ(data->Seconds.size(), 1u);
    EXPECT_EQ(data->Seconds[0]->Second, 0);
    EXPECT_EQ(data->Seconds[0]->Blocks.size(), 176u);  // 4410 frames in whole 25-frame blocks
}

TEST_F(RenderTest, StepOnARendererWithATimerDoesNothing)
{
    TZMRender timed(true);
    const int id = timed.AddFile(LevelFile(folder, "a.wav", 1.5, [](double) { return int16_t(1000); }));
    timed.RenderRange(id, 0, 1);
    // The test runs no event loop between the request and the check, so the timer cannot fire, and
    // a rendered second could come only from Step.
    timed.Step();
    EXPECT_TRUE(timed.GetRenderData(id)->Seconds.empty());
}

TEST(RenderLevels, AmplitudeToDbAndBlockPeaks)
{
    // Magnitude 0 is read as 0.01, and 20 times the logarithm of 0.01 / 32768 is about -130.309.
    EXPECT_NEAR(TZMRender::AmplitudeToDb(0), -130.309, 0.001);
    EXPECT_NEAR(TZMRender::AmplitudeToDb(32767), -0.000265, 0.00001);
    // -32768 folds to 32767, so both ends of the sample range have the same level.
    EXPECT_DOUBLE_EQ(TZMRender::AmplitudeToDb(-32768), TZMRender::AmplitudeToDb(32767));
    EXPECT_NEAR(TZMRender::AmplitudeToDb(16384), -6.0206, 0.0001);
    TRenderBlock block{-2000, 1000, 0};
    // -2000 folds to 1999, which is larger than 1000 and decides the peak.
    EXPECT_DOUBLE_EQ(TZMRender::BlockPeakDb(block), TZMRender::AmplitudeToDb(1999));
}

TEST_F(RenderTest, LevelPointsReadUnrenderedSecondsAndTimeBeforeZeroAsSilence)
{
    const int id = render.AddFile(LevelFile(folder, "a.wav", 3.0, [](double t) {
        return int16_t(t < 1.0 ? 1000 : -3000);
    }));
    render.RenderRange(id, 0, 1);
    while (render.RangesPending(id))
        render.Step();
    std::vector<TLevelPoint> points;
    // The four columns start at -0.5, 0.25, 1.0 and 1.75; seconds 0 and 1 are rendered, second 2
    // is not.
    TZMRender::FindLevelPoints(4, render.GetRenderData(id), -0.5, 0.75, points);
    ASSERT_EQ(points.size(), 4u);
    // -0.5..0.25: before 0 silence, then the first second.
    EXPECT_EQ(points[0].Min, 0);
    EXPECT_EQ(points[0].Max, 1000);
    // 0.25..1.0 and 1.0..1.75 (second 1: -3000 on the left, 0 on the right).
    EXPECT_EQ(points[1].Max, 1000);
    EXPECT_EQ(points[2].Min, -3000);
    EXPECT_EQ(points[2].Max, 0);
    // 1.75..2.5 reaches the second not rendered: it reads as 0.
    EXPECT_EQ(points[3].Min, -3000);
    std::vector<TLevelPoint> silent;
    // This column lies wholly in the second not rendered, so both extremes must be 0 and not the
    // starting values of an empty column.
    TZMRender::FindLevelPoints(1, render.GetRenderData(id), 2.0, 0.5, silent);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].Min, 0);
    EXPECT_EQ(silent[0].Max, 0);
}

TEST_F(RenderTest, ArraysOfARemovedFileServeTheNextWithoutItsOldBlocks)
{
    const int a = render.AddFile(LevelFile(folder, "a.wav", 2.0, [](double) { return int16_t(1000); }));
    render.RenderRange(a, 0, 2);
    while (render.RangesPending(a))
        render.Step();
    // Removing the file passes its block arrays to the pool, from which the next file takes one.
    render.RemoveFile(a);
    EXPECT_EQ(render.GetRenderData(a), nullptr);
    const int b = render.AddFile(LevelFile(folder, "b.wav", 0.5, [](double) { return int16_t(-700); }));
    render.RenderRange(b, 0, 0);
    while (render.RangesPending(b))
        render.Step();
    const TRenderData* data = render.GetRenderData(b);
    ASSERT_EQ(data->Seconds.size(), 1u);
    // The new second has 882 blocks, fewer than the 1764 of a full one. Blocks left over from the
    // first file would make the count too high or show a minimum of 0 instead of -700.
    ASSERT_EQ(data->Seconds[0]->Blocks.size(), 882u);
    for (const TRenderBlock& block : data->Seconds[0]->Blocks)
        ASSERT_EQ(block.Min, -700);
}
