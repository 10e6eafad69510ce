#include "platform/audio/AudioDecoder.h"

#include "platform/audio/ToneFiles.h"
#include "platform/testing/ProcessIo.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int16_t PeakOf(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return static_cast<int16_t>(peak);
}

std::vector<int16_t> ReadAll(AudioDecoder& decoder)
{
    std::vector<int16_t> all;
    std::vector<int16_t> buffer(4096 * static_cast<size_t>(decoder.Format().channels));
    while (size_t got = decoder.Read(buffer.data(), buffer.size() * 2))
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got / 2));
    return all;
}

using Opener = DecoderOpening (*)(const std::filesystem::path&);

struct FormatCase {
    const char* extension;
    bool lossless;
    bool sndfileReads;   // libsndfile decodes it (else it answers "not mine")
};

class DecoderFormats : public ::testing::TestWithParam<FormatCase> {};

// A 2 s tone at half scale (-6 dB) decodes through every decoder that takes the format,
// with its format, its length, its level and exact seeking.
TEST_P(DecoderFormats, ToneDecodesWithFormatLengthLevelAndSeek)
{
    const FormatCase& c = GetParam();
    TempFolder folder;
    auto file = folder.file(std::string("tone") + c.extension);
    ToneParams tone;
    tone.seconds = 2.0;
    std::string error = WriteToneFile(file, tone);
    if (!error.empty())
        GTEST_SKIP() << "cannot write " << c.extension << " files here: " << error;

    std::vector<std::pair<const char*, Opener>> openers = {{"FFmpeg", &OpenFfmpegDecoder}};
    if (c.sndfileReads)
        openers.push_back({"libsndfile", &OpenSndfileDecoder});
    else
        EXPECT_EQ(OpenSndfileDecoder(file).result, DecoderOpenResult::NotMine);

    for (auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        DecoderOpening opening = open(file);
        ASSERT_EQ(opening.result, DecoderOpenResult::Opened) << opening.error;
        AudioDecoder& d = *opening.decoder;
        EXPECT_EQ(d.Format(), (PcmFormat{44100, 2, 16}));
        // Lossy coders may add up to a frame of padding; the length stays within 60 ms.
        int64_t slack = c.lossless ? 0 : 600000;
        EXPECT_NEAR(static_cast<double>(d.Length()), 20000000.0, static_cast<double>(slack));
        std::vector<int16_t> all = ReadAll(d);
        auto frames = static_cast<int64_t>(all.size() / 2);
        // The length of a lossy file is the container's word; its data may end a little earlier.
        EXPECT_LE(frames, d.LengthFrames()) << "reads stop at the length";
        EXPECT_NEAR(static_cast<double>(frames), 88200.0, c.lossless ? 0.0 : 2646.0);
        EXPECT_EQ(d.PositionFrames(), frames);
        EXPECT_EQ(d.Read(all.data(), 400), 0u) << "a read at the end delivers nothing";
        EXPECT_NEAR(PeakOf(all), 16383, c.lossless ? 1 : 1600);

        d.Seek(10000000);   // 1 s
        EXPECT_EQ(d.PositionFrames(), 44100);
        std::vector<int16_t> rest = ReadAll(d);
        // Lossy coders seek to within a coded frame (WMA's decoder restarts about one early).
        EXPECT_NEAR(static_cast<double>(rest.size() / 2), static_cast<double>(frames - 44100),
                    c.lossless ? 0.0 : 2646.0);
        d.Seek(-5);
        EXPECT_EQ(d.Position(), 0);
        d.Seek(d.Length() + 10000000);
        EXPECT_EQ(d.Position(), d.Length()) << "a seek is kept within the file";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecoderFormats,
                         ::testing::Values(FormatCase{".wav", true, true}, FormatCase{".flac", true, true},
                                           FormatCase{".aiff", true, true}, FormatCase{".au", true, true},
                                           FormatCase{".w64", true, true}, FormatCase{".ogg", false, true},
                                           FormatCase{".mp3", false, true}, FormatCase{".mp2", false, true},
                                           FormatCase{".m4a", false, false}, FormatCase{".wma", false, false}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// Seeking lands on the exact frame: a counting signal tells which frame comes next.
TEST(AudioDecoder, SeekIsExactToTheFrame)
{
    TempFolder folder;
    std::vector<int16_t> counter(30000);
    for (size_t i = 0; i < counter.size(); ++i)
        counter[i] = static_cast<int16_t>(i);
    for (const char* ext : {".wav", ".flac"}) {
        auto file = folder.file(std::string("count") + ext);
        ASSERT_EQ(WriteSndfile(file, 8000, 1, counter), "");
        for (Opener open : {&OpenSndfileDecoder, &OpenFfmpegDecoder}) {
            DecoderOpening opening = open(file);
            ASSERT_EQ(opening.result, DecoderOpenResult::Opened) << opening.error;
            AudioDecoder& d = *opening.decoder;
            EXPECT_EQ(d.Format(), (PcmFormat{8000, 1, 16}));
            for (int64_t frame : {12345, 7, 29999, 0}) {
                d.Seek(frame * kDecoderUnitsPerSecond / 8000);
                int16_t sample = -1;
                ASSERT_EQ(d.Read(&sample, 2), 2u);
                EXPECT_EQ(sample, frame) << ext;
            }
        }
    }
}

// Both decoders tell a file that is not theirs from one that cannot be played.
TEST(AudioDecoder, OpenTellsNotMineFromBroken)
{
    TempFolder folder;
    auto missing = folder.file("missing.wav");
    auto text = folder.write("notes.wav", std::string(5000, 'x'));
    // A RIFF header that promises a WAVE file and then breaks off.
    auto damaged = folder.write("damaged.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01", 21));

    EXPECT_EQ(OpenSndfileDecoder(missing).result, DecoderOpenResult::Broken);
    EXPECT_EQ(OpenFfmpegDecoder(missing).result, DecoderOpenResult::Broken);
    EXPECT_FALSE(OpenSndfileDecoder(missing).error.empty());
    EXPECT_EQ(OpenSndfileDecoder(text).result, DecoderOpenResult::NotMine);
    EXPECT_NE(OpenFfmpegDecoder(text).result, DecoderOpenResult::Opened);
    EXPECT_EQ(OpenSndfileDecoder(damaged).result, DecoderOpenResult::Broken);
    EXPECT_NE(OpenFfmpegDecoder(damaged).result, DecoderOpenResult::Opened);
}

// A mono file at its own rate keeps its format; conversion is not the decoder's job.
TEST(AudioDecoder, KeepsTheFilesOwnRateAndChannels)
{
    TempFolder folder;
    ToneParams tone;
    tone.rate = 22050;
    tone.channels = 1;
    tone.seconds = 0.5;
    auto file = folder.file("mono.flac");
    ASSERT_EQ(WriteToneFile(file, tone), "");
    for (Opener open : {&OpenSndfileDecoder, &OpenFfmpegDecoder}) {
        DecoderOpening opening = open(file);
        ASSERT_EQ(opening.result, DecoderOpenResult::Opened);
        EXPECT_EQ(opening.decoder->Format(), (PcmFormat{22050, 1, 16}));
        EXPECT_EQ(opening.decoder->LengthFrames(), 11025);
        EXPECT_EQ(opening.decoder->Length(), 5000000);
    }
}

// A stretch whose frames decode to other channels than the stream opened with (a mono MP3
// joined to a stereo one, as a damaged or badly cut file may hold) is skipped: the conversion
// was set up for the stream's channels and never gets a frame it would read past.
TEST(AudioDecoder, FramesOfOtherChannelsThanTheStreamsAreSkipped)
{
    TempFolder folder;
    ToneParams stereo;
    stereo.seconds = 1.0;
    ToneParams mono = stereo;
    mono.channels = 1;
    const auto first = folder.file("stereo.mp3");
    const auto second = folder.file("mono.mp3");
    std::string error = WriteToneFile(first, stereo);
    if (error.empty())
        error = WriteToneFile(second, mono);
    if (!error.empty())
        GTEST_SKIP() << "cannot write mp3 files here: " << error;
    const auto joined = folder.file("joined.mp3");
    {
        std::ofstream out(joined, std::ios::binary);
        for (const auto& part : {first, second}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    DecoderOpening opening = OpenFfmpegDecoder(joined);
    ASSERT_EQ(opening.result, DecoderOpenResult::Opened);
    ASSERT_EQ(opening.decoder->Format().channels, 2);
    const std::vector<int16_t> samples = ReadAll(*opening.decoder);
    // The stereo second plays; the mono second adds nothing.
    EXPECT_GE(samples.size(), size_t(2 * 44100 * 9 / 10));
    EXPECT_LE(samples.size(), size_t(2 * 44100 * 11 / 10));
}

}  // namespace

// An MP3 file cut short keeps the Info header of the whole file. Its length at opening, through
// either decoder, is the audio that is there (to within the decoder's start delay), not the
// header's, and the decoder tells that it was cut short (the player ramps such an end); a whole
// file keeps its length and is not taken for cut.
TEST(AudioDecoder, ACutMp3FileTellsItsRealLengthAndThatItWasCutShortAtOpening)
{
    TempFolder folder;
    for (int rate : {44100, 8000}) {
        SCOPED_TRACE(rate);
        const auto whole = folder.file("whole" + std::to_string(rate) + ".mp3");
        ToneParams tone;
        tone.rate = rate;
        tone.seconds = 20.0;
        const std::string error = WriteToneFile(whole, tone);
        if (!error.empty())
            GTEST_SKIP() << "cannot write MP3 files here: " << error;
        const auto cut = folder.file("cut" + std::to_string(rate) + ".mp3");
        std::filesystem::copy_file(whole, cut);
        std::filesystem::resize_file(cut, std::filesystem::file_size(whole) * 3 / 10);
        for (const auto& [file, seconds] : {std::pair{whole, 20.0}, std::pair{cut, 6.0}})
            for (Opener open : {&OpenSndfileDecoder, &OpenFfmpegDecoder}) {
                DecoderOpening opening = open(file);
                ASSERT_EQ(opening.result, DecoderOpenResult::Opened) << opening.error;
                AudioDecoder& decoder = *opening.decoder;
                const double atOpening = double(decoder.LengthFrames()) / rate;
                EXPECT_NEAR(atOpening, seconds, 0.4) << file;
                EXPECT_EQ(decoder.CutShort(), file == cut) << file;
                // The real end comes at most the decoder's start delay before.
                if (file == cut) {
                    EXPECT_LE(atOpening, double(ReadAll(decoder).size() / 2) / rate + 0.07);
                }
            }
    }
}

// A file of 2 GB that holds a second of audio and nothing after it, or nothing at all (sparse,
// made with a size, so it costs no disk): opening it and reading it to its end reads a bounded
// part of it, whichever decoder takes it, instead of walking all the zeros for the next frame.
TEST(AudioDecoder, AFileOfGigabytesOfNothingIsNeverReadWhole)
{
    if (BytesReadByProcess() < 0)
        GTEST_SKIP() << "this kernel does not count the bytes a process reads";
    constexpr uintmax_t Size = uintmax_t(2) << 30;
    constexpr int64_t Bound = int64_t(32) << 20;
    TempFolder folder;
    struct Case {
        const char* name;
        bool audio;  // a second of a tone in front of the zeros
    };
    const Case cases[] = {{"tone.flac", true},  {"tone.mp3", true},    {"tone.wav", true},
                          {"tone.ogg", true},   {"zeros.flac", false}, {"zeros.mp3", false},
                          {"zeros.m4a", false}, {"zeros.aac", false},  {"zeros.wav", false}};
    for (const Case& c : cases) {
        const auto file = folder.file(c.name);
        std::ofstream(file).flush();
        if (c.audio) {
            const std::string error = WriteToneFile(file, ToneParams{});
            if (!error.empty()) {
                ADD_FAILURE() << c.name << ": " << error;
                continue;
            }
        }
        std::filesystem::resize_file(file, Size);
        for (Opener open : {&OpenSndfileDecoder, &OpenFfmpegDecoder}) {
            SCOPED_TRACE(std::string(c.name) +
                         (open == &OpenSndfileDecoder ? " sndfile" : " ffmpeg"));
            const int64_t before = BytesReadByProcess();
            DecoderOpening opening = open(file);
            if (opening.decoder) {
                // What follows the audio may read as damage: the channels end the file there.
                size_t samples = 0;
                std::vector<int16_t> buffer(8192);
                try {
                    while (const size_t got =
                               opening.decoder->Read(buffer.data(), buffer.size() * 2))
                        samples += got / 2;
                } catch (const DecodeError&) {}
                if (c.audio) {
                    EXPECT_GE(samples, size_t(44100 * 2 * 9 / 10)) << "the tone plays";
                }
            }
            EXPECT_LT(BytesReadByProcess() - before, Bound);
        }
    }
}
