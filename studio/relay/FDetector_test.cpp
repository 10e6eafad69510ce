#include "studio/relay/FDetector.h"

#include "shared/detector/CueTones.h"

#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Two tones a step, 100 ms each with 50 ms between: the rhythm of a relayed station's cues.
// The detector listens for the block start; the block end is written from the second script
// and must not be taken for it.
const char* const kCueScript =
    "[DETECTOR SCRIPT]\nMETHOD=AVERAGE\nPULSE=100\nPAUSE=50\n"
    "[COMMANDS]\nA=1450-1550,2450-2550\nB=1950-2050,3450-3550\n"
    "[SAMPLES]\nSTART=A,B,A\n";
const char* const kOtherCueScript =
    "[DETECTOR SCRIPT]\nMETHOD=AVERAGE\nPULSE=100\nPAUSE=50\n"
    "[COMMANDS]\nA=1450-1550,2450-2550\nB=1950-2050,3450-3550\n"
    "[SAMPLES]\nEND=B,A,B\n";

constexpr int kRate = 44100;

struct Recognition {
    int type;
    int code;
    int64_t delay;
    std::string name;
    double at;  // seconds of input fed when it was raised
};

// A detector with one script sample of the given type, fed 20 ms a tick.
struct Rig {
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

    void Feed(const std::vector<int16_t>& stereo, int rate = kRate)
    {
        const size_t chunk = static_cast<size_t>(rate / 50) * 2;
        for (size_t at = 0; at < stereo.size(); at += chunk) {
            const size_t n = std::min(chunk, stereo.size() - at);
            detector.AddInput(rate, 2, static_cast<int>(n * 2),
                              reinterpret_cast<const uint8_t*>(stereo.data() + at), 16);
            fed += double(n / 2) / rate;
            detector.ProcessTick();
        }
    }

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
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> white(-1, 1);
    std::uniform_real_distribution<double> note(150, 4500);
    const int64_t frames = static_cast<int64_t>(seconds * kRate);
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    double f1 = note(random), f2 = note(random);
    for (int64_t f = 0; f < frames; ++f) {
        if (f % (kRate / 4) == 0) {
            f1 = note(random);
            f2 = note(random);
        }
        const double t = double(f) / kRate;
        const double m =
            music *
            (std::sin(2 * std::numbers::pi * f1 * t) + std::sin(2 * std::numbers::pi * f2 * t)) / 2;
        for (int c = 0; c < 2; ++c)
            out[size_t(2 * f + c)] =
                static_cast<int16_t>(32767 * (m + noise * white(random)) * 0.9);
    }
    return out;
}

void Mix(std::vector<int16_t>& into, const std::vector<int16_t>& cue, double at)
{
    const size_t start = static_cast<size_t>(at * kRate) * 2;
    for (size_t i = 0; i < cue.size() && start + i < into.size(); ++i)
        into[start + i] = static_cast<int16_t>(std::clamp(into[start + i] + cue[i], -32768, 32767));
}

}  // namespace

struct NoiseCase {
    const char* what;
    double noise;
    double music;
};

TEST(Detector, RecognisesCuesInNoiseAndMusicAndNothingElse)
{
    TDetectorDSF script, other;
    ASSERT_EQ(script.LoadText(kCueScript), dsfLoaded);
    ASSERT_EQ(other.LoadText(kOtherCueScript), dsfLoaded);
    const std::vector<int16_t> start = MakeCueTones(script, "START", kRate, 2, 0.5);
    const std::vector<int16_t> end = MakeCueTones(other, "END", kRate, 2, 0.5);
    const double cueSeconds = double(start.size() / 2) / kRate;

    const NoiseCase cases[] = {
        {"clean", 0, 0},   {"noise at -26 dBFS", 0.05, 0}, {"noise at -20 dBFS", 0.1, 0},
        {"music", 0, 0.2}, {"music and noise", 0.05, 0.2},
    };
    int hits = 0, misses = 0, falseAlarms = 0;
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> input = Background(60, c.noise, c.music, 11);
        std::vector<double> cues;
        for (double at = 2.3; at < 58; at += 6.1) {
            Mix(input, start, at);
            cues.push_back(at);
            Mix(input, end, at + 3);  // the other cue must not count as this one
        }
        Rig rig(kCueScript);
        rig.Feed(input);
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
        EXPECT_EQ(caseHits, static_cast<int>(cues.size()));
        EXPECT_EQ(alarms, 0);
        hits += caseHits;
        misses += static_cast<int>(cues.size()) - caseHits;
        falseAlarms += alarms;
    }
    std::cout << "[ detector ] total: " << hits << " hits, " << misses << " misses, " << falseAlarms
              << " false alarms\n";
}

TEST(Detector, ReportsTheSamplesTypeIndexDelayAndName)
{
    Rig rig(kCueScript, stBlockEnd, 2000);
    TDetectorDSF script;
    script.LoadText(kCueScript);
    rig.Feed(MakeCueTones(script, "START", kRate, 2, 0.5));
    ASSERT_EQ(rig.found.size(), 1u);
    EXPECT_EQ(rig.found[0].type, stBlockEnd);
    EXPECT_EQ(rig.found[0].code, 0);
    EXPECT_EQ(rig.found[0].delay, 2000);
    EXPECT_EQ(rig.found[0].name, "Cue");
}

TEST(Detector, ListensOnlyOnTheViewsItsSamplesUse)
{
    Rig rig(kCueScript);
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
    rig.Feed(std::vector<int16_t>(48000, 0), 48000);
    rig.Feed(MakeCueTones(script, "START", 48000, 2, 0.5), 48000);
    EXPECT_EQ(rig.found.size(), 2u);

    std::vector<uint8_t> block(400, 0);
    for (int i = 0; i < 1100; ++i)
        rig.detector.AddInput(48000, 2, 400, block.data(), 16);
    EXPECT_EQ(rig.detector.Queued(), TDetector::kMaxQueued + 1);
    rig.detector.ProcessTick();
    EXPECT_EQ(rig.detector.Queued(), 0u);
}

TEST(Detector, RecordsTheConvertedInputWithAHeader)
{
    TempFolder folder;
    ManualClock clock;
    ScopedClock scoped(clock);
    TDetector detector;
    EXPECT_EQ(detector.StartRecording(""), rsNoFolder);
    EXPECT_EQ(detector.StartRecording(folder.file("none").string()), rsFolderMissing);
    ASSERT_EQ(detector.StartRecording(folder.path().string()), rsStarted);
    EXPECT_EQ(detector.StartRecording(folder.path().string()), rsAlreadyRecording);
    EXPECT_EQ(detector.RecordingName(), folder.file("240101-000000.wav").string());
    std::vector<int16_t> second(48000 * 2, 100);
    detector.AddInput(48000, 2, int(second.size() * 2), reinterpret_cast<uint8_t*>(second.data()),
                      16);
    detector.ProcessTick();
    const std::string name = detector.StopRecording();
    ASSERT_EQ(name, detector.RecordingName());
    const std::string bytes = ReadWholeFile(name);
    ASSERT_EQ(bytes.size(), 192000u);
    uint32_t riff = 0, data = 0;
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
    EXPECT_EQ(muteChanges, 2);

    detector.SetOverride(roRelay);
    EXPECT_EQ(detector.Mode(), rmIdle);
    detector.BlockState = bsBlockRequested;
    detector.SetOverride(roAutomatic);
    EXPECT_EQ(detector.Mode(), rmInBlock);
    detector.RestoreRelay();
    EXPECT_EQ(detector.Mode(), rmWaitBlockStart);
    EXPECT_EQ(detector.BlockState, bsRelayOnAir);
    EXPECT_EQ(detector.Mute(), 0);
    EXPECT_EQ(modes, (std::vector<int>{rmIdle, rmInBlock, rmWaitBlockStart}));

    detector.FireTrigger(tcManualStart);
    detector.FireTrigger(5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, tcManualStart);
    EXPECT_EQ(found[0].name, "Ручной пуск");
    EXPECT_EQ(detector.TriggerCode(), 5);
}
