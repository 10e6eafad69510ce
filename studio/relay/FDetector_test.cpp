/*
 * Synthesises cue tones, noise, music and speech as 16-bit PCM, feeds them to the detector 20 ms
 * at a time and checks what it recognises, and when. Rig ties this together: its script sample is
 * loaded on the first tick, Feed then alternates AddInput and ProcessTick, and each recognition is
 * stored with the seconds of input fed so far. The recognition tests mix cues into a background at
 * known times and match every recognition against them, so a miss and a false alarm are counted
 * separately. Other tests drive a bare detector through recording and mode switching. The
 * acceptance test skips itself when no speech can be synthesised.
 */
#include "studio/relay/FDetector.h"

#include "shared/detector/CueTones.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/relay/RelayTestCues.h"

#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kCueScript = kStartCueScript;
const char* const kOtherCueScript = kEndCueScript;

constexpr int kRate = 44100;

// One OnRecognize call with its arguments. The time is counted in input fed, not wall-clock time,
// so the timing checks do not depend on how fast the machine runs.
struct Recognition {
    int type;
    int code;
    int64_t delay;
    std::string name;
    double at;  // seconds of input fed when it was raised
};

// A detector with one script sample of the given type, fed 20 ms a tick.
struct Rig {
    // The order matters: the script must be on disk and OnLoadShape set before the tick that loads
    // the sample. The callbacks capture `this`, so a Rig must stay at the address where it was
    // built.
    Rig(const std::string& script, int type = stBlockStart, int64_t delay = 0)
    {
        path = folder.write("CUE.DSF", script).string();
        detector.Samples().OnLoadShape = [this, type, delay](TSamples& set) {
            TSampleDef definition;
            definition.Type = type;
            definition.Name = "Cue";
            definition.Path = path;
            definition.DelayMs = delay;
            set.Add(definition);
        };
        detector.SetBlockSize(1024);
        detector.SetOverlap(2);
        detector.Samples().SetActiveType(type);
        detector.Samples().SetAdvAllowed(false);
        detector.ProcessTick();  // loads the sample
        detector.OnRecognize = [this](int t, int code, int64_t d, const std::string& name) {
            found.push_back({t, code, d, name, fed});
        };
    }

    // Can be called repeatedly, also with different rates: the detector keeps its state between
    // calls, and `fed` and `found` go on accumulating.
    void Feed(const std::vector<int16_t>& stereo, int rate = kRate)
    {
        // Counted in samples, not frames: at 44100 Hz it is 882 frames, 1764 samples or 3528
        // bytes; at 48000 Hz it is 960 frames or 1920 samples. The last chunk may be shorter.
        const size_t chunk = static_cast<size_t>(rate / 50) * 2;
        for (size_t at = 0; at < stereo.size(); at += chunk) {
            const size_t n = std::min(chunk, stereo.size() - at);
            detector.AddInput(rate, 2, static_cast<int>(n * 2),
                              reinterpret_cast<const uint8_t*>(stereo.data() + at), 16);
            // Advanced before the tick, so a recognition raised in ProcessTick is stamped with the
            // end of the chunk that caused it. Times are therefore multiples of 20 ms while the
            // chunks are full.
            fed += double(n / 2) / rate;
            detector.ProcessTick();
        }
    }

    // Declared before the detector and so destroyed after it: the folder outlives the object that
    // was given a path inside it.
    TempFolder folder;
    std::string path;
    TDetector detector;
    std::vector<Recognition> found;
    double fed = 0;
};

// Background: white noise and, when asked, "music": two random notes at a time, a new pair
// every 250 ms, as loud as the cue tones.
std::vector<int16_t> Background(double seconds, double noise, double music, unsigned seed)
{
    // A fixed seed repeats the same signal on each run. White noise is drawn even when `noise` is
    // 0, so two calls that differ only in `noise` play the same notes.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> white(-1, 1);
    std::uniform_real_distribution<double> note(150, 4500);
    const int64_t frames = static_cast<int64_t>(seconds * kRate);
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    // Replaced at frame 0, where the remainder below is 0 as well. The draws still move the
    // generator on, so removing them would change every signal made from a given seed.
    double f1 = note(random), f2 = note(random);
    for (int64_t f = 0; f < frames; ++f) {
        if (f % (kRate / 4) == 0) {
            f1 = note(random);
            f2 = note(random);
        }
        const double t = double(f) / kRate;
        // The two sines are halved, so m stays within ±music. With `music` + `noise` at most 1,
        // the 0.9 below keeps the cast in range: 0.2 + 0.05 peaks at 0.225 of full scale.
        const double m =
            music *
            (std::sin(2 * std::numbers::pi * f1 * t) + std::sin(2 * std::numbers::pi * f2 * t)) / 2;
        // The music is the same on both sides, but each side draws noise of its own, so the noise
        // does not cancel in the difference of the channels.
        for (int c = 0; c < 2; ++c)
            out[size_t(2 * f + c)] =
                static_cast<int16_t>(32767 * (m + noise * white(random)) * 0.9);
    }
    return out;
}

// Adds the cue to the input in place and saturates instead of wrapping round. The sum is formed in
// int, so two loud samples cannot overflow before the clamp. Whatever runs past the end of the
// input is dropped.
void Mix(std::vector<int16_t>& into, const std::vector<int16_t>& cue, double at)
{
    // Rounded down to a whole frame before doubling, so the cue always starts on a left sample:
    // 0.5 s gives frame 22050 and index 44100. `at` must not be negative.
    const size_t start = static_cast<size_t>(at * kRate) * 2;
    for (size_t i = 0; i < cue.size() && start + i < into.size(); ++i)
        into[start + i] = static_cast<int16_t>(std::clamp(into[start + i] + cue[i], -32768, 32767));
}

// The block start and the block end as the relayed station sends them, at `amplitude`, and
// the length of one cue in seconds.
struct CuePair {
    std::vector<int16_t> start;
    std::vector<int16_t> end;
    double seconds;
};
// Returns empty vectors when a script does not load, which is why callers assert that `start` is
// not empty before using the pair.
CuePair StartAndEndCues(double amplitude)
{
    TDetectorDSF script, other;
    if (script.LoadText(kCueScript) != dsfLoaded || other.LoadText(kOtherCueScript) != dsfLoaded)
        return {};
    CuePair cues{MakeCueTones(script, "START", kRate, 2, amplitude),
                 MakeCueTones(other, "END", kRate, 2, amplitude), 0};
    // Samples divided by two channels give frames. The length is taken from the start cue, and the
    // acceptance test uses it for the end cue's time window too.
    cues.seconds = double(cues.start.size() / 2) / kRate;
    return cues;
}

}  // namespace

// The levels are amplitudes relative to full scale, passed on to Background: 0.05 is
// 20·log10(0.05), about -26 dB, and 0.1 is -20 dB.
struct NoiseCase {
    const char* what;
    double noise;
    double music;
};

// The rig listens for the start cue only, while both cues are mixed in. A recognition of the end
// cue fits no time window and so counts as a false alarm.
TEST(Detector, RecognisesCuesInNoiseAndMusicAndNothingElse)
{
    const auto [start, end, cueSeconds] = StartAndEndCues(0.5);
    ASSERT_FALSE(start.empty());

    const NoiseCase cases[] = {
        {"clean", 0, 0},   {"noise at -26 dBFS", 0.05, 0}, {"noise at -20 dBFS", 0.1, 0},
        {"music", 0, 0.2}, {"music and noise", 0.05, 0.2},
    };
    int hits = 0, misses = 0, falseAlarms = 0;
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> input = Background(60, c.noise, c.music, 11);
        std::vector<double> cues;
        // Gives ten cues, at 2.3, 8.4 and so on up to 57.2 s. The last end cue would start at 60.2
        // s, past the 60 s of input, so Mix adds nothing for it.
        for (double at = 2.3; at < 58; at += 6.1) {
            Mix(input, start, at);
            cues.push_back(at);
            Mix(input, end, at + 3);  // the other cue must not count as this one
        }
        // A new rig for each case, so that `fed` starts at 0 and neither recognitions nor detector
        // state carry over from the case before.
        Rig rig(kCueScript);
        rig.Feed(input);
        // Each cue can be claimed once, so a second recognition of the same cue is an alarm. For
        // the cue at 2.3 s and a cue length L, the window runs from L + 2.0 to L + 2.45 s.
        std::vector<bool> heard(cues.size(), false);
        int alarms = 0;
        for (const Recognition& r : rig.found) {
            bool matched = false;
            for (size_t i = 0; i < cues.size(); ++i) {
                // Recognised while the cue's last tone sounds, at most one slot after its end.
                if (!heard[i] && r.at >= cues[i] + cueSeconds - 0.3 &&
                    r.at <= cues[i] + cueSeconds + 0.15) {
                    heard[i] = matched = true;
                    break;
                }
            }
            alarms += !matched;
        }
        const int caseHits = static_cast<int>(std::count(heard.begin(), heard.end(), true));
        std::cout << "[ detector ] " << c.what << ": " << caseHits << " of " << cues.size()
                  << " cues recognised, " << alarms << " false alarms\n";
        // EXPECT rather than ASSERT, so a failing case still lets the others run and the totals be
        // printed.
        EXPECT_EQ(caseHits, static_cast<int>(cues.size()));
        EXPECT_EQ(alarms, 0);
        hits += caseHits;
        misses += static_cast<int>(cues.size()) - caseHits;
        falseAlarms += alarms;
    }
    std::cout << "[ detector ] total: " << hits << " hits, " << misses << " misses, " << falseAlarms
              << " false alarms\n";
}

// The start script is registered under the type stBlockEnd to show that the reported type comes
// from the sample's definition, not from the tones. The code is 0 as the rig adds just one sample.
TEST(Detector, ReportsTheSamplesTypeIndexDelayAndName)
{
    Rig rig(kCueScript, stBlockEnd, 2000);
    TDetectorDSF script;
    script.LoadText(kCueScript);
    // No silence follows the cue, so the recognition has to be raised by the ticks that carry the
    // cue itself.
    rig.Feed(MakeCueTones(script, "START", kRate, 2, 0.5));
    // ASSERT, because the lines below index the first element.
    ASSERT_EQ(rig.found.size(), 1u);
    EXPECT_EQ(rig.found[0].type, stBlockEnd);
    EXPECT_EQ(rig.found[0].code, 0);
    EXPECT_EQ(rig.found[0].delay, 2000);
    EXPECT_EQ(rig.found[0].name, "Cue");
}

TEST(Detector, ListensOnlyOnTheViewsItsSamplesUse)
{
    Rig rig(kCueScript);
    // Ten ticks of noise, so the flags are read after real input has passed through. The rig sets
    // no view in its definition, so the test also pins the default to the mid view.
    rig.Feed(Background(0.2, 0.1, 0, 1));
    EXPECT_TRUE(rig.detector.View(cvMid).Enabled);
    for (int view : {cvSide, cvLeft, cvRight})
        EXPECT_FALSE(rig.detector.View(view).Enabled) << view;
}

TEST(Detector, FollowsTheSourcesRateAndDropsWhatItCannotUse)
{
    TDetectorDSF script;
    script.LoadText(kCueScript);
    Rig rig(kCueScript);
    // Slow input is dropped; the cue at 48000 Hz after one at 44100 Hz is heard too.
    rig.Feed(MakeCueTones(script, "START", 8000, 2, 0.5), 8000);
    EXPECT_TRUE(rig.found.empty());
    rig.Feed(MakeCueTones(script, "START", kRate, 2, 0.5));
    // Half a second of silence (48000 samples are 24000 stereo frames) at the new rate, so the
    // switch from 44100 Hz happens before the second cue and not inside it.
    rig.Feed(std::vector<int16_t>(48000, 0), 48000);
    rig.Feed(MakeCueTones(script, "START", 48000, 2, 0.5), 48000);
    // `found` accumulates over all the feeds: none at 8000 Hz, one at 44100 Hz and one at 48000
    // Hz.
    EXPECT_EQ(rig.found.size(), 2u);

    // Each block is 100 stereo frames of silence. No tick runs in the loop, so the queue can only
    // grow; the 1100 calls must outnumber kMaxQueued + 1, or the limit would not be reached.
    std::vector<uint8_t> block(400, 0);
    for (int i = 0; i < 1100; ++i)
        rig.detector.AddInput(48000, 2, 400, block.data(), 16);
    // The queue settles one above kMaxQueued, and a single tick then empties it whatever its
    // length.
    EXPECT_EQ(rig.detector.Queued(), TDetector::kMaxQueued + 1);
    rig.detector.ProcessTick();
    EXPECT_EQ(rig.detector.Queued(), 0u);
}

TEST(Detector, RecordsTheConvertedInputWithAHeader)
{
    TempFolder folder;
    ManualClock clock;
    // The recording's name is built from the clock, so the manual clock has to be in place before
    // StartRecording for the exact name below to hold.
    ScopedClock scoped(clock);
    TDetector detector;
    // The refused starts come first and must leave the detector able to start; the fourth call
    // shows that a running recording is not replaced.
    EXPECT_EQ(detector.StartRecording(""), rsNoFolder);
    EXPECT_EQ(detector.StartRecording(folder.file("none").string()), rsFolderMissing);
    ASSERT_EQ(detector.StartRecording(folder.path().string()), rsStarted);
    EXPECT_EQ(detector.StartRecording(folder.path().string()), rsAlreadyRecording);
    EXPECT_EQ(detector.RecordingName(), folder.file("240101-000000.wav").string());
    // One second of stereo at 48000 Hz: 96000 samples or 192000 bytes, handed over in a single
    // call.
    std::vector<int16_t> second(48000 * 2, 100);
    detector.AddInput(48000, 2, int(second.size() * 2), reinterpret_cast<uint8_t*>(second.data()),
                      16);
    detector.ProcessTick();
    const std::string name = detector.StopRecording();
    ASSERT_EQ(name, detector.RecordingName());
    const std::string bytes = ReadWholeFile(name);
    // The whole file, header included, is as long as the audio fed, 192000 bytes. The RIFF size at
    // offset 4 leaves out the first 8 bytes (191992) and the data size at offset 40 leaves out the
    // 44 header bytes (191956).
    ASSERT_EQ(bytes.size(), 192000u);
    uint32_t riff = 0, data = 0;
    // Copied in the host's byte order, while WAV fields are little-endian, so the comparison needs
    // a little-endian machine.
    std::memcpy(&riff, bytes.data() + 4, 4);
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(riff, 191992u);
    EXPECT_EQ(data, 191956u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");

    // No audio: no header, no name.
    clock.Advance(1000);
    ASSERT_EQ(detector.StartRecording(folder.path().string()), rsStarted);
    EXPECT_EQ(detector.StopRecording(), "");
}

// Needs neither samples nor input: the mode, mute and trigger calls act at once, without a tick.
TEST(Detector, SwitchingState)
{
    TDetector detector;
    std::vector<int> modes;
    int muteChanges = 0;
    std::vector<Recognition> found;
    detector.OnStatusChanged = [&](TDetector& d) { modes.push_back(d.Mode()); };
    detector.OnMuteChanged = [&](TDetector&) { ++muteChanges; };
    detector.OnRecognize = [&](int type, int code, int64_t delay, const std::string& name) {
        found.push_back({type, code, delay, name, 0});
    };
    detector.SetMute(0);  // the first setting always counts
    detector.SetMute(0);
    detector.MuteRelay();
    // The first 0 is reported, the repeated 0 is not, and MuteRelay is: 1 + 0 + 1.
    EXPECT_EQ(muteChanges, 2);

    detector.SetOverride(roRelay);
    EXPECT_EQ(detector.Mode(), rmIdle);
    // Set by hand while the override holds the mode at idle. On the return to automatic the mode
    // is taken from this state, hence rmInBlock.
    detector.BlockState = bsBlockRequested;
    detector.SetOverride(roAutomatic);
    EXPECT_EQ(detector.Mode(), rmInBlock);
    detector.RestoreRelay();
    EXPECT_EQ(detector.Mode(), rmWaitBlockStart);
    EXPECT_EQ(detector.BlockState, bsRelayOnAir);
    EXPECT_EQ(detector.Mute(), 0);
    // The list is compared whole, so it also shows that the mute calls above reported no status
    // change and that no mode was reported twice.
    EXPECT_EQ(modes, (std::vector<int>{rmIdle, rmInBlock, rmWaitBlockStart}));

    detector.FireTrigger(tcManualStart);
    detector.FireTrigger(5);
    // Two triggers but one recognition: code 5 is kept as the trigger code, yet raises no
    // OnRecognize.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, tcManualStart);
    EXPECT_EQ(found[0].name, "Ручной пуск");
    EXPECT_EQ(detector.TriggerCode(), 5);
}

// ---- a relayed programme of music and speech ----

namespace {

// Music as a station plays it: four chords a bar at 120 beats a minute, each note rich in
// harmonics with a struck envelope, a bass, a melody over a pentatonic scale with vibrato,
// and drums (kick, snare and hi-hat). Stereo, peaks near `peak` of full scale.
std::vector<int16_t> Music(double seconds, unsigned seed, double peak)
{
    constexpr double kBeat = 0.5;
    // Each chord holds for four beats, 2 s, and the round of four repeats every 8 s. At 5.3 s the
    // beat is 10, and 10 / 4 % 4 selects the third row.
    const double chords[4][3] = {{261.63, 329.63, 392.00},
                                 {196.00, 246.94, 293.66},
                                 {220.00, 261.63, 329.63},
                                 {174.61, 220.00, 261.63}};
    const double scale[] = {523.25, 587.33, 659.25, 783.99, 880.00, 1046.50};
    std::mt19937 random(seed);
    // The bounds are the first and last index of `scale`; a change in its length must be followed
    // here.
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_real_distribution<double> white(-1, 1);
    const int64_t frames = static_cast<int64_t>(seconds * kRate);
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    // Sums harmonics at 1/h of the fundamental's strength without normalising, so voices can
    // exceed 1. The scaling at the end of Music sets the final level.
    auto note = [](double frequency, double t, int harmonics) {
        double v = 0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(2 * std::numbers::pi * frequency * h * t) / h;
        return v;
    };
    double melody = scale[0];
    double melodyStart = 0;
    for (int64_t f = 0; f < frames; ++f) {
        const double t = double(f) / kRate;
        const double inBeat = std::fmod(t, kBeat);
        const int beat = static_cast<int>(t / kBeat);
        const double(&chord)[3] = chords[(beat / 4) % 4];
        // A new melody note every quarter second. Frame 0 needs its own condition because no time
        // has passed since melodyStart. Resetting melodyStart restarts both the phase and the
        // decay of the lead.
        if (t - melodyStart >= kBeat / 2 || f == 0) {
            melody = scale[pick(random)];
            melodyStart = t;
        }
        // Restarts at 1 on every beat and has fallen to exp(-2), about 0.14, by its end.
        const double struck = std::exp(-inBeat * 4);
        double pad = 0;
        for (double frequency : chord)
            pad += note(frequency, t, 6) * struck;
        const double bass = note(chord[0] / 4, t, 4) * std::exp(-inBeat * 3);
        const double vibrato = 1 + 0.004 * std::sin(2 * std::numbers::pi * 5.5 * t);
        const double lead =
            note(melody * vibrato, t - melodyStart, 4) * std::exp(-(t - melodyStart) * 6);
        double drums = 0;
        // Even beats get the kick, a sine whose frequency factor falls from 120 towards 50 Hz; odd
        // beats get decaying noise.
        if (beat % 2 == 0)  // kick
            drums += std::sin(2 * std::numbers::pi * (50 + 70 * std::exp(-inBeat * 30)) * inBeat) *
                     std::exp(-inBeat * 18) * 1.5;
        else  // snare
            drums += white(random) * std::exp(-inBeat * 25);
        drums += white(random) * 0.3 * std::exp(-std::fmod(t, kBeat / 2) * 80);  // hi-hat
        // The sides differ only in the lead, 0.45 against 0.25, so the difference of the channels
        // carries nothing but the melody.
        left[size_t(f)] = pad * 0.25 + bass * 0.5 + lead * 0.45 + drums * 0.5;
        right[size_t(f)] = pad * 0.25 + bass * 0.5 + lead * 0.25 + drums * 0.5;
    }
    // Starts just above 0 so that silence does not divide by zero. One peak serves both channels,
    // which keeps their balance; with `peak` 0.5 the loudest sample becomes 16383.
    double top = 1e-9;
    for (int64_t f = 0; f < frames; ++f)
        top = std::max({top, std::abs(left[size_t(f)]), std::abs(right[size_t(f)])});
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (int64_t f = 0; f < frames; ++f) {
        out[size_t(2 * f)] = static_cast<int16_t>(32767 * peak * left[size_t(f)] / top);
        out[size_t(2 * f + 1)] = static_cast<int16_t>(32767 * peak * right[size_t(f)] / top);
    }
    return out;
}

// Speech spoken by espeak-ng, Russian and English news, as 44.1 kHz stereo at peaks near
// `peak` of full scale; empty when espeak-ng is not there or fails.
std::vector<int16_t> Speech(const TempFolder& folder, double peak)
{
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0)
        return {};
    // Pairs of voice and text. The text is put between single quotes in a shell command, so it
    // must contain none itself.
    const std::pair<const char*, const char*> texts[] = {
        {"ru",
         "Доброе утро. В эфире новости часа. Сегодня в городе ожидается облачная погода, "
         "временами дождь, температура около пяти градусов тепла. На дорогах затруднено "
         "движение в центре, водителей просят выбирать объезд по набережной."},
        {"en",
         "Good morning, this is the news at the top of the hour. The council met last night "
         "to discuss the new bridge, and traffic on the ring road is slow after an "
         "accident near the airport. Sport follows after the weather."},
        {"ru",
         "Продолжаем программу. По вашим заявкам звучит музыка, а после рекламы мы "
         "расскажем о концертах выходных дней и ответим на звонки слушателей."},
    };
    std::vector<int16_t> out;
    int part = 0;
    for (const auto& [voice, text] : texts) {
        const std::filesystem::path wav = folder.file("speech" + std::to_string(part++) + ".wav");
        const std::string command = std::string("espeak-ng -v ") + voice + " -s 150 -w '" +
                                    wav.string() + "' '" + text + "' >/dev/null 2>&1";
        // Any failing part discards the parts already made, so the caller gets all of the speech
        // or an empty vector.
        if (std::system(command.c_str()) != 0)
            return {};
        int rate = 0;
        const std::vector<int16_t> mono = TOnAirTestStation::ReadRecording(wav, rate);
        // Interpolation reads pairs of neighbouring samples, so fewer than two cannot be used.
        if (rate <= 0 || mono.size() < 2)
            return {};
        // Starts at 1 so that a silent part does not divide by zero. Values are widened to int
        // because the magnitude of -32768 does not fit in 16 bits. Each part is scaled by its own
        // peak.
        int top = 1;
        for (int16_t v : mono)
            top = std::max(top, std::abs(int(v)));
        // To 44.1 kHz by linear interpolation, the same on both sides.
        const double step = double(rate) / kRate;
        // x is a position in the source: at 22050 Hz the step is 0.5, so each source sample yields
        // two. The condition x + 1 < size keeps mono[i + 1] in range.
        for (double x = 0; x + 1 < double(mono.size()); x += step) {
            const size_t i = static_cast<size_t>(x);
            const double v = mono[i] + (mono[i + 1] - mono[i]) * (x - double(i));
            const auto sample = static_cast<int16_t>(v * 32767 * peak / top);
            out.push_back(sample);
            out.push_back(sample);
        }
    }
    return out;
}

// Ten minutes of a relayed station: by turns half a minute of music, of speech, and of
// speech over a music bed 12 dB down.
std::vector<int16_t> Programme(const std::vector<int16_t>& speech)
{
    constexpr double kSeconds = 600;
    constexpr double kPart = 30;
    std::vector<int16_t> music = Music(kSeconds, 3, 0.5);
    std::vector<int16_t> out(music.size());
    // Index of the next speech frame. It moves on only in parts that use speech, so the words
    // pause during music and resume where they stopped, wrapping at the end. `speech` must be
    // non-empty and hold whole stereo pairs.
    size_t spoken = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        // 0 is music, 1 speech, 2 speech over music: second 75 gives 2, and second 100 gives 3 % 3
        // = 0, music again.
        const int part = static_cast<int>(double(i / 2) / kRate / kPart) % 3;
        const int16_t words[2] = {speech[spoken], speech[spoken + 1]};
        if (part != 0)
            spoken = (spoken + 2) % speech.size();
        for (size_t c = 0; c < 2; ++c) {
            const double m = music[i + c];
            // A quarter of the amplitude is the 12 dB. Speech and music both peak at half scale,
            // so the sum stays near 20479.
            const double v = part == 0 ? m : part == 1 ? words[c] : words[c] + m / 4;
            out[i + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

}  // namespace

TEST(DetectorAcceptance, TenMinutesOfMusicAndSpeechWithoutCuesAndWithThem)
{
    TempFolder folder;
    const std::vector<int16_t> speech = Speech(folder, 0.5);
    if (speech.empty())
        GTEST_SKIP() << "espeak-ng is not installed: no speech for the programme (scripts/setup "
                        "installs it)";
    const std::vector<int16_t> programme = Programme(speech);

    // Without cues: nothing is recognised, neither block start nor block end.
    for (const char* script : {kCueScript, kOtherCueScript}) {
        Rig rig(script);
        rig.Feed(programme);
        EXPECT_TRUE(rig.found.empty()) << rig.found.size() << " false alarms, the first at "
                                       << (rig.found.empty() ? 0 : rig.found[0].at) << " s";
        std::cout << "[ detector ] 10 minutes of music and speech: " << rig.found.size()
                  << " false alarms\n";
    }

    // With a block start every 20 s and its block end 10 s later, over music, speech and speech
    // over music alike. As in the studio, the detector listens for the block start until one
    // is recognised, then for the block end, and so on: every cue is recognised in time and
    // nothing else.
    const auto [start, end, cueSeconds] = StartAndEndCues(0.4);
    ASSERT_FALSE(start.empty());
    std::vector<int16_t> input = programme;
    struct Cue {
        double at;
        int type;
        bool heard;
    };
    std::vector<Cue> cues;
    // Runs from 3.7 to 583.7 s: 30 starts and 30 ends, 60 cues in all. The margin of 12 s leaves
    // room for the end cue, 10 s later.
    for (double at = 3.7; at + 12 < 600; at += 20) {
        Mix(input, start, at);
        Mix(input, end, at + 10);
        cues.push_back({at, stBlockStart, false});
        cues.push_back({at + 10, stBlockEnd, false});
    }
    Rig rig(kCueScript);
    const std::string endPath = rig.folder.write("END.DSF", kOtherCueScript).string();
    // Replaces the rig's callback, which adds a single sample. It must be in place before
    // LoadShape, and the ticks must follow, since samples are loaded by ticks.
    rig.detector.Samples().OnLoadShape = [&](TSamples& set) {
        AddCueSamples(set, rig.path, endPath);
    };
    rig.detector.Samples().LoadShape("");
    rig.detector.Samples().SetActiveType(stBlockStart);
    rig.detector.Samples().SetAdvAllowed(false);
    rig.detector.ProcessTick();
    rig.detector.ProcessTick();
    // Takes the place of the rig's own handler, so it has to store the recognition itself before
    // switching to the other type.
    rig.detector.OnRecognize = [&](int type, int code, int64_t delay, const std::string& name) {
        rig.found.push_back({type, code, delay, name, rig.fed});
        TSamples& samples = rig.detector.Samples();
        // The type switches only on a recognition. A missed start therefore leaves the detector
        // waiting for a start, and the end cue 10 s later is missed with it.
        samples.SetActiveType(type == stBlockStart ? stBlockEnd : stBlockStart);
        samples.SetAdvAllowed(samples.AdvAllowed());
    };
    rig.Feed(input);
    int alarms = 0;
    for (const Recognition& r : rig.found) {
        bool matched = false;
        // The type must match as well as the time, so a start heard in an end cue's window still
        // counts as an alarm.
        for (Cue& cue : cues)
            if (!cue.heard && cue.type == r.type && r.at >= cue.at + cueSeconds - 0.3 &&
                r.at <= cue.at + cueSeconds + 0.15) {
                cue.heard = matched = true;
                break;
            }
        if (!matched)
            std::cout << "[ detector ] a recognition of type " << r.type << " at " << r.at
                      << " s matches no cue\n";
        alarms += !matched;
    }
    const auto hits = std::count_if(cues.begin(), cues.end(), [](const Cue& c) { return c.heard; });
    std::cout << "[ detector ] cues in music and speech: " << hits << " of " << cues.size()
              << " recognised, " << alarms << " false alarms\n";
    EXPECT_EQ(hits, static_cast<long>(cues.size()));
    EXPECT_EQ(alarms, 0);
}
