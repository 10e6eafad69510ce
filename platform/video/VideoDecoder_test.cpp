/*
 * Checks decoding, seeking, scaling and refusal, mostly against an AVI file of 20 pictures, 64x48
 * and 100 ms apart, written once and shared by the suite. ShowsTestPicture tells which picture an
 * image shows, so a test can compare number and time: picture n is due at n * 100. Decoders are
 * local to each test, so no position carries over between tests.
 */
#include "platform/video/VideoDecoder.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/ToneFiles.h"
#include "platform/testing/TempFolder.h"
#include "platform/video/VideoTestFiles.h"

namespace {

// Which test picture an image shows; -1 when none fits.
int PictureNumber(const QImage& image)
{
    for (int n = 0; n < 32; ++n)
        if (ShowsTestPicture(image, n))
            return n;
    return -1;
}

class VideoDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<TempFolder>();
        ASSERT_EQ(WriteTestVideo(Video()), "");
    }
    static void TearDownTestSuite() { folder.reset(); }
    static std::filesystem::path Video() { return folder->file("colours.avi"); }
    static inline std::unique_ptr<TempFolder> folder;
};

TEST_F(VideoDecoderTest, DecodesEveryPictureInOrderWithItsTime)
{
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(Video()), "");
    EXPECT_NEAR(decoder.DurationMs(), 2000, 30);
    EXPECT_EQ(decoder.PictureSize(), QSize(64, 48));
    VideoFrame frame;
    for (int n = 0; n < 20; ++n) {
        ASSERT_TRUE(decoder.Next(frame)) << n;
        EXPECT_EQ(frame.timeMs, n * 100);
        EXPECT_EQ(PictureNumber(frame.image), n);
    }
    EXPECT_FALSE(decoder.Next(frame));
}

TEST_F(VideoDecoderTest, SeekingShowsThePictureDueAtThatTimeAndGoesOnFromIt)
{
    struct Case {
        int64_t ms;
        int picture;
    };
    // Forward past key pictures, backward, onto a key picture, between two pictures, the last one.
    const Case cases[] = {{1250, 12}, {700, 7}, {1000, 10}, {50, 0}, {0, 0}, {1999, 19}, {5000, 19}};
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(Video()), "");
    // One decoder runs through the cases, so a seek starts from wherever the one before and its
    // Next left off; 5000 lies past the end and still yields picture 19.
    for (const Case& c : cases) {
        VideoFrame frame;
        ASSERT_TRUE(decoder.SeekTo(c.ms, frame)) << c.ms;
        EXPECT_EQ(frame.timeMs, c.picture * 100) << c.ms;
        EXPECT_EQ(PictureNumber(frame.image), c.picture) << c.ms;
        if (c.picture < 19) {
            ASSERT_TRUE(decoder.Next(frame)) << c.ms;
            EXPECT_EQ(PictureNumber(frame.image), c.picture + 1) << c.ms;
        }
    }
}

TEST_F(VideoDecoderTest, PicturesFitTheOutputBoxKeepingTheirShape)
{
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(Video()), "");
    // Open has already converted picture 0 at full size; SeekTo drops it and converts anew for the
    // box.
    decoder.SetOutputBox(QSize(441, 248));
    VideoFrame frame;
    ASSERT_TRUE(decoder.SeekTo(300, frame));
    // The height is the limit: 248 * 64 / 48 is 330 in whole numbers, which fits in 441.
    EXPECT_EQ(frame.image.size(), QSize(330, 248));
    EXPECT_EQ(PictureNumber(frame.image), 3);
}

TEST_F(VideoDecoderTest, FilesWithoutAPictureAreRefused)
{
    ASSERT_EQ(WriteToneFile(folder->file("tone.wav"), ToneParams{}), "");
    ASSERT_EQ(WriteFfmpegFile(folder->file("sound.mp4"), 44100, 2, MakeTone(ToneParams{})), "");
    const std::filesystem::path files[] = {
        folder->file("missing.avi"),
        folder->write("empty.avi", ""),
        folder->write("garbage.mp4", std::string(5000, '\x5a')),
        folder->file("tone.wav"),
        folder->file("sound.mp4"),   // sound only, in a video container
    };
    for (const auto& file : files) {
        VideoDecoder decoder;
        EXPECT_NE(decoder.Open(file), "") << file;
        VideoFrame frame;
        // After a refused Open both calls are still allowed and have to report no picture.
        EXPECT_FALSE(decoder.Next(frame)) << file;
        EXPECT_FALSE(decoder.SeekTo(500, frame)) << file;
    }
}

TEST_F(VideoDecoderTest, ACutOffFileShowsWhatItHoldsAndEnds)
{
    const std::string whole = ReadWholeFile(Video());
    for (size_t keep : {whole.size() / 2, whole.size() / 5}) {
        const auto file = folder->write("cut.avi", whole.substr(0, keep));
        VideoDecoder decoder;
        // Refusing the cut file is accepted too; only one that opens is read on.
        if (!decoder.Open(file).empty())
            continue;
        VideoFrame frame;
        int pictures = 0;
        // The limit of 100 ends the loop should Next never return false; the count then fails the
        // check below.
        while (decoder.Next(frame) && pictures < 100)
            ++pictures;
        EXPECT_LT(pictures, 20);
        // The results are ignored, as how much the cut left is not known here; the calls only have
        // to return.
        decoder.SeekTo(1900, frame);
        decoder.SeekTo(0, frame);
    }
}

}  // namespace
