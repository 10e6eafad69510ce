#include "shared/audio/Filters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/LadspaPlugin.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/TestTones.h"
#include "shared/audio/ZMPlayer.h"

namespace {

class FiltersTest : public testing::Test {
protected:
    FiltersTest()
    {
        chmod(folder.path().c_str(), 0700);
        for (const char* name : {"gain.so", "invert.so", "crash.so"}) {
            std::filesystem::copy_file(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / name, folder.file(name));
            chmod(folder.file(name).c_str(), 0755);
        }
    }
    std::string Folder() const { return folder.path().string(); }
    TempFolder folder;
};

}  // namespace

TEST_F(FiltersTest, LoadRefusesMissingPartsAndLeavesFailingPluginsOut)
{
    TFilters chain;
    EXPECT_EQ(chain.SampleRate(), 44100);
    using Reason = LadspaRefusal::Reason;
    EXPECT_EQ(chain.Load("", Folder()), -1);
    EXPECT_EQ(chain.LastError().What, Reason::NotAFileName);
    EXPECT_EQ(chain.Load("gain.so", Folder() + "/none"), -1);
    EXPECT_EQ(chain.LastError().What, Reason::NoFolder);
    EXPECT_EQ(chain.Load("missing.so", Folder()), -1);
    EXPECT_EQ(chain.LastError().What, Reason::NoFile);
    EXPECT_EQ(chain.Load("crash.so", Folder()), -1);
    EXPECT_EQ(chain.LastError().What, Reason::CheckCrashed) << chain.LastError().Text();
    EXPECT_EQ(chain.Count(), 0);
    EXPECT_EQ(chain.Load("gain.so", Folder()), 0);
    EXPECT_EQ(chain.Name(0), "GAIN.SO");
    EXPECT_FALSE(chain.LastError());
}

TEST_F(FiltersTest, ProcessRunsTheChainInOrderOnWholeFrames)
{
    TFilters chain;
    std::vector<int16_t> samples(1001 * 2, 0);
    samples[0] = 8000;
    samples[1] = 4000;
    // An empty chain leaves the samples and rounds the bytes down to whole frames.
    EXPECT_EQ(chain.Process(reinterpret_cast<uint8_t*>(samples.data()), 4002), 4000);
    EXPECT_EQ(samples[0], 8000);
    ASSERT_EQ(chain.Load("gain.so", Folder()), 0);
    ASSERT_EQ(chain.Load("invert.so", Folder()), 1);
    ASSERT_EQ(chain.Load("gain.so", Folder()), 2);
    samples[2000] = 1000;  // frame 1000: beyond the 1000 whole frames of 4002 bytes
    EXPECT_EQ(chain.Process(reinterpret_cast<uint8_t*>(samples.data()), 4002), 4000);
    EXPECT_EQ(samples[0], -1000);  // × 0.5, inverted × 0.5, × 0.5
    EXPECT_EQ(samples[1], -500);
    EXPECT_EQ(samples[2000], 1000);
    // Move(5, 0) takes the last one to the front.
    chain.Move(5, 0);
    EXPECT_EQ(chain.Name(0), "GAIN.SO");
    EXPECT_EQ(chain.Name(1), "GAIN.SO");
    EXPECT_EQ(chain.Name(2), "INVERT.SO");
    chain.Unload(7);
    chain.Configure(7);
    chain.Unload(0);
    EXPECT_EQ(chain.Count(), 2);
}

TEST_F(FiltersTest, ThePlayerPassesEveryMixedBlockThroughItsChain)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    TZMPlayer player;
    ASSERT_TRUE(player.SelectDevice("memory"));
    ASSERT_EQ(player.OpenOutput(), 0);
    ASSERT_EQ(player.LoadPlugin("gain.so", Folder()), 0);
    EXPECT_EQ(player.LoadPlugin("crash.so", Folder()), -1);  // left out; the air goes on
    TMediaFileRec item;
    item.Path = folder.file("a.wav").string();
    ASSERT_TRUE(WriteToneFile(item.Path.str(), 1.0, 44100, 2, LeftLevel(10000)));
    item.Mix.StartVolume = item.Mix.EndVolume = 100;
    item.Mix.NoAutoMix = true;
    ASSERT_TRUE(player.AddChannel(item));
    for (int i = 0; i < 200; ++i) {
        clock.Advance(10);
        player.Pump();
    }
    auto* memory = dynamic_cast<MemoryOutputDevice*>(player.Output().Device());
    ASSERT_NE(memory, nullptr);
    const std::vector<int16_t> rec = memory->PlayedSamples();
    ASSERT_GT(rec.size(), 44100u);
    EXPECT_EQ(rec[0], 5000);
    EXPECT_EQ(rec[2 * 22050], 5000);
    player.FreePlugins();
    EXPECT_EQ(player.Plugins(), nullptr);
}

// A plug-in whose check hangs is added while the player plays from its owner's loop: the check
// runs on a thread of its own and in a process of its own, so the loads return at once, the
// loop goes on pumping while the check runs, the device's queue never runs dry, and the
// plug-in is refused when the check gives up. The player's time is the test's clock, moved on
// by each pump: a check that took the pumping thread with it would show as no pump while it ran.
TEST_F(FiltersTest, AHangingCheckLeavesThePumpingThreadAndTheOutputWhole)
{
    std::filesystem::copy_file(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / "hang.so", folder.file("hang.so"));
    chmod(folder.file("hang.so").c_str(), 0755);
    const std::string tone = folder.file("tone.wav").string();
    ASSERT_EQ(WriteToneFile(tone, {44100, 2, 12.0, 440.0, 0.3}), "");
    ManualClock clock;
    ScopedClock scope(clock);
    TZMPlayer player;
    ASSERT_TRUE(player.SelectDevice("memory"));
    player.SetBufferMs(1000);
    ASSERT_EQ(player.OpenOutput(), 0);
    TMediaFileRec element;
    element.Path = tone;
    ASSERT_TRUE(player.AddChannel(element));
    int pumps = 0;
    const auto pump = [&] {
        clock.Advance(10);
        player.Pump();
        ++pumps;
    };
    for (int i = 0; i < 30; ++i)
        pump();

    LadspaPluginLoad hang(folder.path(), "hang.so", 44100);
    LadspaPluginLoad gain(folder.path(), "gain.so", 44100);
    // Pumps while the hanging check runs; the limit only ends a test that would hang.
    int pumpsWhileChecked = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!(hang.Finished() && gain.Finished()) && std::chrono::steady_clock::now() < until) {
        pumpsWhileChecked += hang.Finished() ? 0 : 1;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(hang.Finished());
    EXPECT_GT(pumpsWhileChecked, 0) << "the loop waited for the check";
    LadspaRefusal error;
    EXPECT_EQ(hang.Take(error), nullptr);
    EXPECT_EQ(error.What, LadspaRefusal::Reason::CheckHung) << error.Text();
    std::unique_ptr<LadspaPlugin> plugin = gain.Take(error);
    ASSERT_NE(plugin, nullptr) << error.Text();
    EXPECT_EQ(player.AddPlugin("gain.so", std::move(plugin)), 0);
    for (int i = 0; i < 30; ++i)
        pump();

    ASSERT_NE(player.Output().Device(), nullptr);
    EXPECT_GT(player.Output().Device()->PositionFrames(), 44100u * 10 * uint64_t(pumps) / 1000 / 2)
        << "the player played on";
    EXPECT_EQ(player.Output().Device()->Underruns(), 0u);
}
