/*
 * Checks the fast reader against generated tones, noise and damaged files, together with the
 * routing that picks a reader by extension. The tests write into a temporary folder, open a reader
 * and compare length, position and level with values worked out from the tone's parameters. The
 * last two tests run both readers, so that a caller meets the same rules whichever one a file goes
 * to.
 */
#include "shared/audio/cbAudioBassReader.h"

#include "platform/audio/ToneFiles.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/Bass_Library.h"
#include "shared/audio/cbAudioFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(Bass_Library, FastReaderTakesItsListInAnyLetterCase)
{
    // The rows fix that the last extension of the last path part decides: dir.mp3/file and
    // x.mp3.bak are refused, and aiff is on the list while aif is not.
    struct Case {
        const char* path;
        bool fast;
    } cases[] = {{"a.mp3", true},        {"A.MP3", true},          {"x.Wav", true},   {"x.mp1", true},
                 {"x.mp2", true},        {"x.ogg", true},          {"x.aiff", true},  {"x.mp4", true},
                 {"x.avi", true},        {"x.flac", false},        {"x.aif", false},  {"x.wma", false},
                 {"x.m4a", false},       {"noextension", false},   {"dir.mp3/file", false},
                 {"C:\\Music\\SONG.MP3", true}, {"x.mp3.bak", false}};
    ASSERT_TRUE(IsBassLoaded());
    for (auto& c : cases)
        EXPECT_EQ(IsBassExtension(c.path), c.fast) << c.path;
    // The reload sits in a destructor so that it runs however the test ends.
    struct Reload {
        ~Reload() { LoadBass(); }   // the other tests of this program expect it loaded
    } reload;
    FreeBass();
    EXPECT_FALSE(IsBassExtension("a.mp3")) << "without the fast decoder every file goes to the other reader";
    EXPECT_TRUE(LoadBass());
    EXPECT_TRUE(IsBassExtension("a.mp3"));
}

// Largest absolute sample, 0 for an empty buffer; it shows that the decoded tone has the right
// level and is not just some bytes.
int16_t Peak(const std::vector<int16_t>& s)
{
    int p = 0;
    for (int16_t v : s)
        p = std::max(p, std::abs(static_cast<int>(v)));
    return static_cast<int16_t>(p);
}

// The fast reader decodes the formats of its list, MP4 and AVI included.
TEST(TcbAudioBassReader, ReadsTheFormatsOfItsList)
{
    TempFolder folder;
    for (const char* ext : {".wav", ".ogg", ".aiff", ".mp3", ".mp2", ".mp4", ".avi"}) {
        SCOPED_TRACE(ext);
        auto file = folder.file(std::string("tone") + ext);
        ToneParams params;
        params.seconds = 1.5;
        std::string error = WriteToneFile(file, params);
        if (!error.empty()) {
            std::cout << "[ SKIPPED  ] " << ext << ": " << error << "\n";
            continue;
        }
        TcbAudioBassReader reader(file, false);
        ASSERT_TRUE(reader.HasStream()) << reader.Error();
        EXPECT_EQ(reader.Format(), (PcmFormat{44100, 2, 16}));
        // 1.5 s is 15000000 units of 100 ns; the slack of 600000 is 60 ms, since lossy formats may
        // add padding.
        EXPECT_NEAR(static_cast<double>(reader.Length()), 15000000.0, 600000.0);
        // 88200 samples are 176400 bytes, one second of 16-bit stereo at 44100 Hz.
        std::vector<int16_t> buffer(88200, 1);
        int got = reader.Read(buffer.data(), 176400);
        EXPECT_GT(got, 0);
        // A frame is 4 bytes: a full read of 176400 bytes is 44100 frames, or position 10000000.
        EXPECT_EQ(reader.Position(), got / 4 * 10000000LL / 44100);
        EXPECT_NEAR(Peak(buffer), 16383, 1700);
        reader.Seek(5000000);
        EXPECT_EQ(reader.Position(), 5000000);
        int total = 0;
        while (int n = reader.Read(buffer.data(), 176400))
            total += n;
        // From 0.5 s to 1.5 s leaves 44100 frames; 2700 frames of slack are about 61 ms.
        EXPECT_NEAR(total / 4, 44100, 2700) << "one second after the seek to 0.5 s";
        EXPECT_EQ(reader.Read(buffer.data(), 100), 0);
        EXPECT_EQ(buffer[0], 0) << "the buffer is zeroed before a read";
    }
}

TEST(TcbAudioBassReader, FileItCannotOpenHasNoStreamAndNoLength)
{
    TempFolder folder;
    auto missing = folder.file("missing.mp3");
    auto garbage = folder.write("garbage.mp3", std::string(3000, '\x55'));
    // The length 21 is given because the text holds zero bytes, at which a plain C string would
    // end.
    auto damaged = folder.write("damaged.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01", 21));
    for (auto& file : {missing, garbage, damaged}) {
        TcbAudioBassReader reader(file, true);
        EXPECT_FALSE(reader.HasStream()) << file;
        EXPECT_EQ(reader.Length(), 0);
        EXPECT_FALSE(reader.Error().empty());
        char buffer[16];
        EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0);
    }
}

// Every playable extension either decodes through the reader the routing gives it, or leaves
// that reader without length (the file becomes an error element); nothing throws or hangs.
TEST(DecodingReaders, EveryPlayableExtensionDecodesOrFailsCleanly)
{
    const char* playable[] = {"AIF", "AIFF", "M4A", "VOX", "IVC", "SND", "MPEG", "MPG", "MP1", "MP2", "MP3",
                              "MP4", "M1A", "AU",  "OGG", "MOV", "WAV", "SFA", "PCA", "W64", "DIG", "SD",
                              "AVI", "WM",  "WMA", "WMV", "SPC", "QT",  "AAC", "FLAC", "APE"};
    TempFolder folder;
    ToneParams params;
    params.seconds = 0.5;
    std::vector<int16_t> tone = MakeTone(params);
    // Opens a file with the reader its extension selects and gives the length that reader found.
    auto lengthOf = [](const std::filesystem::path& file) -> int64_t {
        if (IsBassExtension(file.string()))
            return TcbAudioBassReader(file, false).Length();
        return TcbAudioFileReader(file).Length();
    };
    for (const char* ext : playable) {
        SCOPED_TRACE(ext);
        // PCM under the extension: both decoders look at the content, so it plays.
        auto wav = folder.file(std::string("wav.") + ext);
        // The tone is written as tmp.wav and then renamed, so the content stays WAV whatever the
        // extension says; the rename also frees the name for the next round.
        ASSERT_EQ(WriteSndfile(folder.file("tmp.wav"), 44100, 2, tone), "");
        std::filesystem::rename(folder.file("tmp.wav"), wav);
        // Uncompressed audio has an exact length, so 0.5 s must be 5000000 with no slack.
        EXPECT_EQ(lengthOf(wav), 5000000);
        // Noise under the extension fails without throwing.
        auto noise = folder.write(std::string("noise.") + ext, std::string(4096, '\x7f'));
        EXPECT_EQ(lengthOf(noise), 0);
    }
}

// An MP3 file cut short is read to the audio that is there, and either reader passes on that
// its length was cut at opening (the channel ramps such an end); a whole file is not cut.
TEST(DecodingReaders, BothReadersTellAnMp3FileCutShortAtOpening)
{
    TempFolder folder;
    const auto whole = folder.file("whole.mp3");
    ToneParams params;
    params.seconds = 10.0;
    const std::string error = WriteToneFile(whole, params);
    if (!error.empty())
        GTEST_SKIP() << "cannot write MP3 files here: " << error;
    const auto cut = folder.file("cut.mp3");
    std::filesystem::copy_file(whole, cut);
    // Half the bytes should hold about half of the 10 s, hence 5.0 s in the table, checked with
    // 0.4 s of slack.
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
    struct Case {
        std::filesystem::path file;
        bool cutShort;
        double seconds;
    } cases[] = {{whole, false, 10.0}, {cut, true, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        TcbAudioBassReader fast(c.file, false);
        EXPECT_EQ(fast.CutShort(), c.cutShort);
        EXPECT_NEAR(double(fast.Length()) / kDecoderUnitsPerSecond, c.seconds, 0.4);
        TcbAudioFileReader other(c.file);
        EXPECT_EQ(other.CutShort(), c.cutShort);
        EXPECT_NEAR(double(other.Length()) / kDecoderUnitsPerSecond, c.seconds, 0.4);
    }
}

}  // namespace
