/*
 * Builds small WAV files in memory, writes them to a temporary folder and checks what the reader
 * returns, reports and delivers. Le, FormatChunk, Chunk, Pcm16 and Wave assemble the bytes from
 * the inside out, and Read runs a fresh reader over the file and gathers its pieces into a
 * Reading. The cases cover refused files, chunk skipping, the edge of the quiet lead-in, keeping
 * the last seconds and format conversion. The last test loads a file through TDetectorWave and
 * checks its state after a good and a failed load.
 */
#include "studio/relay/WaveReader.h"

#include "studio/relay/DetectorWave.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends the low byte first, whatever the host's byte order: Le(400000, 4) gives 80 1A 06 00 in
// hex.
std::string Le(uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string FormatChunk(int rate, int channels, int bits, int tag = 1)
{
    // Bytes per frame: 2 channels of 16 bits make 4, and 192000 bytes a second at 48000 Hz.
    const int align = channels * bits / 8;
    return "fmt " + Le(16, 4) + Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) +
           Le(align, 2) + Le(bits, 2);
}

std::string Chunk(const std::string& id, const std::string& body)
{
    // The size field leaves out the pad byte: a body of "odd" says 3 but takes up 4.
    std::string chunk = id + Le(static_cast<uint32_t>(body.size()), 4) + body;
    if (body.size() % 2)
        chunk.push_back('\0');
    return chunk;
}

// `frames` 16-bit frames of the channels; a frame is loud (4000) from `loudFrom` on.
std::string Pcm16(int frames, int channels, int loudFrom, int16_t quiet = 0)
{
    std::string data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            data += Le(static_cast<uint16_t>(f >= loudFrom ? int16_t(4000) : quiet), 2);
    }
    return data;
}

// The format goes first in the file although it is the second argument. An empty format lets a
// test place the format chunk itself, as the case with an early LIST chunk does.
std::string Wave(const std::string& afterFormat, const std::string& format)
{
    const std::string body = "WAVE" + format + afterFormat;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

struct Reading {
    // No reader result is -1, so a value left unset cannot pass for one.
    int result = -1;
    std::vector<uint8_t> bytes;
    std::string error;
};

Reading Read(const std::filesystem::path& file, double keep = 0)
{
    Reading reading;
    TWaveReader reader;
    reader.KeepSeconds = keep;
    // The pieces are copied and joined, as the tests look at the total and not at how it was
    // split.
    reader.OnData = [&](TWaveReader&, const uint8_t* buffer, int bytes) {
        reading.bytes.insert(reading.bytes.end(), buffer, buffer + bytes);
    };
    reader.OnError = [&](TWaveReader&, const std::string& message) { reading.error = message; };
    reading.result = reader.ReadFile(file.string());
    return reading;
}

}  // namespace

TEST(WaveReader, ResultsOfBrokenFiles)
{
    TempFolder folder;
    const std::string data = Chunk("data", Pcm16(48000, 2, 0));
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        const char* message;
    };
    // The header cases fail at the first mismatch; the format cases have a readable header with
    // refused values. The short data case claims 400000 bytes and holds 4000. The nearly silent
    // one delivers 480 frames, 1920 bytes, which is under the least 2048.
    const Case cases[] = {
        {"short header", "RIFF", wrBadHeader, "Error format file: "},
        {"not RIFF", "RIFX" + Wave(data, FormatChunk(48000, 2, 16)).substr(4), wrBadHeader,
         "Error format file: "},
        {"a chunk before fmt", Wave(Chunk("LIST", "ab") + FormatChunk(48000, 2, 16) + data, ""),
         wrBadHeader, "Error format file: "},
        {"24 bits", Wave(data, FormatChunk(48000, 2, 24)), wrBadFormat, "Error format file: "},
        {"not PCM", Wave(data, FormatChunk(48000, 2, 16, 3)), wrBadFormat, "Error format file: "},
        {"three channels", Wave(data, FormatChunk(48000, 3, 16)), wrBadFormat,
         "Error format file: "},
        {"no data chunk", Wave(Chunk("LIST", "abc"), FormatChunk(48000, 2, 16)), wrBadFormat,
         "Error format file: "},
        {"data shorter than it says",
         Wave("data" + Le(400000, 4) + Pcm16(1000, 2, 0), FormatChunk(48000, 2, 16)), wrShortRead,
         "Error read file: "},
        {"silent but for its last 0.01 s",
         Wave(Chunk("data", Pcm16(48000, 2, 48000 - 480)), FormatChunk(48000, 2, 16)), wrTooShort,
         "File data very short: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder.write("x.wav", c.bytes);
        const Reading reading = Read(file);
        EXPECT_EQ(reading.result, c.result);
        // The whole text is compared, so the path must follow the fixed part exactly.
        EXPECT_EQ(reading.error, c.message + file.string());
    }
    EXPECT_EQ(Read(folder.file("none.wav")).result, wrNoFile);
    EXPECT_EQ(Read("").error, "No file specified");
}

TEST(WaveReader, SkipsChunksAndTheQuietLeadIn)
{
    TempFolder folder;
    // An odd-sized chunk with its pad byte between fmt and data; 1000 quiet frames first.
    const auto file = folder.write(
        "a.wav", Wave(Chunk("LIST", "odd") + Chunk("data", Pcm16(11000, 2, 1000, 2048)),
                      FormatChunk(48000, 2, 16)));
    const Reading reading = Read(file);
    // The 1000 leading frames sit at exactly 2048, the loudest level still quiet, so 10000 of the
    // 11000 frames are left.
    EXPECT_EQ(reading.result, wrOk);
    EXPECT_EQ(reading.bytes.size(), 10000u * 4);

    // -2049 has magnitude 2048 and is quiet too; 2049 starts the delivery.
    std::string data =
        Pcm16(10, 2, 10, int16_t(-2049)) + Le(2049, 2) + Le(0, 2) + Pcm16(2000, 2, 0);
    // Ten quiet frames, one frame loud on the left only, then 2000 loud ones. One loud side is
    // enough, so 2001 frames arrive.
    const Reading edge =
        Read(folder.write("b.wav", Wave(Chunk("data", data), FormatChunk(48000, 2, 16))));
    EXPECT_EQ(edge.result, wrOk);
    EXPECT_EQ(edge.bytes.size(), 2001u * 4);
}

TEST(WaveReader, KeepsOnlyTheLastSecondsAndConvertsOtherFormats)
{
    TempFolder folder;
    const auto longFile = folder.write(
        "long.wav", Wave(Chunk("data", Pcm16(30 * 8000, 1, 0)), FormatChunk(8000, 1, 16)));
    // Only the last 10 of 30 seconds are read: 80000 mono frames become about 480000 stereo
    // frames, 1920000 bytes. The tolerance is 48 frames, or 1 ms.
    const Reading last = Read(longFile, 10);
    EXPECT_EQ(last.result, wrOk);
    // Ten seconds at 8000 Hz mono, as 48000 Hz stereo (the resampler may keep a few frames).
    EXPECT_NEAR(double(last.bytes.size()), 10 * 48000 * 4, 48 * 4);

    const auto shortFile = folder.write(
        "short.wav", Wave(Chunk("data", Pcm16(5 * 48000, 2, 0)), FormatChunk(48000, 2, 16)));
    // Asking for more seconds than the file holds reads it whole: 960000 bytes.
    EXPECT_EQ(Read(shortFile, 10).bytes.size(), 5u * 48000 * 4);

    // 8-bit WAV samples are unsigned around 128, so 0xF0 is 112 above the middle: loud from the
    // first frame, with no lead-in to lose. The 22050 samples last one second.
    std::string eightBit(22050, char(0xF0));
    const Reading bytes8 =
        Read(folder.write("8.wav", Wave(Chunk("data", eightBit), FormatChunk(22050, 1, 8))));
    EXPECT_EQ(bytes8.result, wrOk);
    EXPECT_NEAR(double(bytes8.bytes.size()), 48000 * 4, 96 * 4);
}

TEST(DetectorWave, LoadsButNeverMatches)
{
    TempFolder folder;
    const auto file =
        folder.write("s.wav", Wave(Chunk("data", Pcm16(48000, 2, 0)), FormatChunk(48000, 2, 16)));
    TDetectorWave wave;
    EXPECT_EQ(wave.Load(file.string(), false), wrOk);
    EXPECT_TRUE(wave.Loaded());
    EXPECT_EQ(wave.DecodedBytes(), 48000u * 4);
    wave.Enable(true);
    EXPECT_TRUE(wave.Enabled());
    TABPFValues values;
    // A strong peak is given to a loaded and enabled wave, so the false result does not come from
    // empty input or a disabled state.
    values.Peaks.push_back({1000, 90});
    EXPECT_FALSE(wave.Match(values));

    // The same object is used again: a failed load drops the earlier one, and enabling then has no
    // effect.
    EXPECT_EQ(wave.Load(folder.file("none.wav").string(), false), wrNoFile);
    EXPECT_FALSE(wave.Loaded());
    wave.Enable(true);
    EXPECT_FALSE(wave.Enabled());
}
