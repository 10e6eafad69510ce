/*
 * Checks the FFmpeg-based reader with generated tones, down to exact byte counts and positions. It
 * also fixes which failures throw and which only give length 0. The last test needs no file and
 * checks the code texts alone.
 */
#include "shared/audio/cbAudioFileReader.h"

#include "platform/audio/ToneFiles.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(TcbAudioFileReader, ReadsAnyFormatAtItsOwnRate)
{
    TempFolder folder;
    ToneParams tone;
    tone.rate = 48000;
    tone.channels = 1;
    tone.seconds = 1.25;
    auto file = folder.file("tone.flac");
    ASSERT_EQ(WriteToneFile(file, tone), "");
    TcbAudioFileReader reader(file);
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(reader.Format(), (PcmFormat{48000, 1, 16}));
    // 1.25 s of mono at 48000 Hz is 60000 frames or 120000 bytes, so the two reads below give
    // 96000 and then the remaining 24000.
    EXPECT_EQ(reader.Length(), 12500000);
    EXPECT_EQ(reader.Path(), file);
    std::vector<int16_t> buffer(48000);
    EXPECT_EQ(reader.Read(buffer.data(), 96000), 96000);
    EXPECT_EQ(reader.Position(), 10000000);
    EXPECT_EQ(reader.Read(buffer.data(), 96000), 24000);
    EXPECT_EQ(reader.Position(), 12500000);
    EXPECT_EQ(reader.Read(buffer.data(), 96000), 0) << "end of the stream";

    reader.Seek(-100);
    EXPECT_EQ(reader.Position(), 0);
    reader.Seek(99999999999);
    EXPECT_EQ(reader.Position(), 12500000) << "kept within the file";
    // 0.25 s in, 48000 frames or 96000 bytes remain, so a single read reaches the end exactly.
    reader.Seek(2500000);
    EXPECT_EQ(reader.Read(buffer.data(), 96000), 96000);
    EXPECT_EQ(reader.Position(), 12500000);
}

TEST(TcbAudioFileReader, ZeroByteReadRaisesInvalidBufferSize)
{
    TempFolder folder;
    auto file = folder.file("tone.wav");
    ASSERT_EQ(WriteToneFile(file, ToneParams{}), "");
    TcbAudioFileReader reader(file);
    char buffer[4];
    try {
        // The buffer is valid, so only the size of 0 can cause the error.
        reader.Read(buffer, 0);
        FAIL() << "no exception";
    } catch (const EAudioReadError& e) {
        EXPECT_EQ(e.message(), "Invalid buffer size.");
        EXPECT_EQ(e.code(), 0x08000001);
    }
}

TEST(TcbAudioFileReader, FileThatCannotBeOpenedHasLengthZero)
{
    TempFolder folder;
    auto text = folder.write("notes.flac", "not audio at all");
    // A missing file and one with the wrong content must end alike: no exception, length 0, an
    // error text and reads that give 0.
    for (auto& file : {folder.file("missing.wma"), text}) {
        TcbAudioFileReader reader(file);
        EXPECT_EQ(reader.Length(), 0);
        EXPECT_FALSE(reader.Error().empty());
        char buffer[8];
        EXPECT_EQ(reader.Read(buffer, 8), 0);
    }
}

TEST(CheckStreamResult, CodesAndTheirTexts)
{
    EXPECT_NO_THROW(CheckStreamResult(0));
    struct Case {
        // Unsigned, because 0x80040403 does not fit an int; the casts turn it into the negative
        // code and back for the comparison.
        uint32_t code;
        const char* text;
    } cases[] = {{0x00040003, "Reached the end of the stream; the sample wasn't updated."},
                 {0x00040001, "The asynchronous update is pending."},
                 {0x80040403, "No stream can be found with the specified attributes."},
                 {0x80070057, "One of the parameters is invalid."},
                 {0x12345678, "Unrecognized error value."}};
    for (auto& c : cases) {
        try {
            CheckStreamResult(static_cast<int>(c.code));
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // to the next code.
            ADD_FAILURE() << "no exception for " << c.code;
        } catch (const EAudioReadError& e) {
            EXPECT_EQ(e.message(), c.text);
            EXPECT_EQ(static_cast<uint32_t>(e.code()), c.code);
        }
    }
}

}  // namespace
