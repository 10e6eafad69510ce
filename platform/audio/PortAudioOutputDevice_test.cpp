#include "platform/audio/PortAudioOutputDevice.h"

#include "platform/testing/JackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// The card's callback while paused: it plays silence and takes nothing, so after the pause
// the audio goes on exactly where it stopped (no sound card needed: the callback's buffer
// filling alone).
TEST(PortAudioOutputDevice, AHeldCardTakesNothingAndGoesOnWhereItStopped)
{
    BlockQueue queue;
    std::vector<uint8_t> first(400), second(400);
    std::iota(first.begin(), first.end(), uint8_t(1));
    std::iota(second.begin(), second.end(), uint8_t(101));
    ASSERT_TRUE(queue.Write(1, first.data(), 400));
    ASSERT_TRUE(queue.Write(2, second.data(), 400));

    std::vector<uint8_t> heard;
    std::vector<uint8_t> buffer(256);
    auto callback = [&](bool held) {
        uint32_t got = FillCardBuffer(queue, held, buffer.data(), 256, 0);
        heard.insert(heard.end(), buffer.begin(), buffer.end());
        return got;
    };
    EXPECT_EQ(callback(false), 256u);
    EXPECT_EQ(callback(true), 0u);
    EXPECT_EQ(callback(true), 0u);
    EXPECT_EQ(queue.PlayingId(), 1) << "the held card stays inside the block";
    EXPECT_EQ(callback(false), 256u);
    EXPECT_EQ(callback(false), 256u);
    EXPECT_EQ(callback(false), 32u) << "the queue runs dry: the rest is silence";

    // Every queued byte once, in order, with the pause as silence between.
    std::vector<uint8_t> expected(first.begin(), first.begin() + 256);
    expected.insert(expected.end(), 512, 0);
    expected.insert(expected.end(), first.begin() + 256, first.end());
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), 256 - 32, 0);
    EXPECT_EQ(heard, expected);
}

// The sound-card device against a real JACK server on its dummy driver: real callbacks on
// a real-time thread, by the wall clock. Skipped where jackd cannot run.
class JackDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kBlockFrames = 441;  // 10 ms
    static constexpr uint32_t kBlockBytes = kBlockFrames * 4;

    void SetUp() override
    {
        if (!server.Start())
            GTEST_SKIP() << "no JACK server here: " << server.Error();
        // PortAudio rescans at most every 2 s: sooner, the list still names the previous
        // test's server, whose device no longer opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        card = FindJackCard();
        ASSERT_FALSE(card.empty()) << "PortAudio does not list the JACK server's playback";
    }

    // The JACK device of the list, once PortAudio (restarted by a rescan at most every 2 s)
    // has met the server.
    static std::string FindJackCard()
    {
        for (int i = 0; i < 50; ++i) {
            for (const PortAudioCard& c : PortAudioCards(true)) {
                const PaDeviceInfo* info = Pa_GetDeviceInfo(c.index);
                const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
                if (api && api->type == paJACK)
                    return c.name;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Keeps `ahead` blocks queued and polls every 2 ms for the time given, recording the ids
    // reported played. Two seconds are queued, more than any one Play lasts, so that however
    // late a loaded machine lets the test top the queue up, the card never finds it empty.
    void Play(OutputDevice& device, int milliseconds, size_t ahead = 200)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            for (const PlayedBlock& p : device.Poll())
                played.push_back(p.id);
            while (size_t(nextId - 1) - played.size() < ahead) {
                blocks.emplace_back(kBlockBytes, uint8_t(nextId));
                ASSERT_EQ(device.Write(nextId, blocks.back().data(), kBlockBytes), kOutputOk);
                ++nextId;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The JACK card opened for the engine's format and playing for 300 ms.
    std::unique_ptr<OutputDevice> OpenAndPlay()
    {
        std::unique_ptr<OutputDevice> device = CreateOutputDevice(card);
        EXPECT_TRUE(device);
        if (!device || device->Open(PcmFormat{44100, 2, 16}) != kOutputOk) {
            ADD_FAILURE() << "the JACK card does not open";
            return nullptr;
        }
        Play(*device, 300);
        return device;
    }

    void ExpectEveryBlockOnceInOrder() const
    {
        ASSERT_FALSE(played.empty());
        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], int(i + 1)) << "at report " << i;
    }

    JackServer server;
    std::string card;
    std::deque<std::vector<uint8_t>> blocks;  // stable addresses while queued
    std::vector<int> played;
    int nextId = 1;
};

TEST_F(JackDeviceTest, PlaysEveryBlockOnceInOrderWithoutUnderrunByTheServersClock)
{
    std::unique_ptr<OutputDevice> device = OpenAndPlay();
    ASSERT_TRUE(device);
    // The played position against the server's own frame clock, over a second.
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("zm-probe", JackNoStartServer, &status);
    ASSERT_TRUE(probe);
    const jack_nframes_t serverBefore = jack_frame_time(probe);
    const uint64_t before = device->PositionFrames();
    Play(*device, 1000);
    const jack_nframes_t serverAfter = jack_frame_time(probe);
    const uint64_t after = device->PositionFrames();
    jack_client_close(probe);
    // Never ahead of the server (a few periods of slack between the two readings); behind it by
    // the cycles a busy machine made the client miss (the test server runs without real-time
    // priority), which no bound can tell from a machine's load.
    const double server = double(serverAfter - serverBefore);
    EXPECT_LT(double(after - before), server + 4 * 256);
    EXPECT_GT(after, before);
    EXPECT_EQ(device->Underruns(), 0u);
    EXPECT_EQ(device->Failure(), kOutputOk);
    device->Close();
    ExpectEveryBlockOnceInOrder();
}

TEST_F(JackDeviceTest, PauseHoldsThePositionAndResumeGoesOnFromThere)
{
    std::unique_ptr<OutputDevice> device = OpenAndPlay();
    ASSERT_TRUE(device);
    device->Pause();
    Play(*device, 200);  // the host's buffer plays out
    const uint64_t held = device->PositionFrames();
    Play(*device, 300);
    EXPECT_EQ(device->PositionFrames(), held) << "nothing is taken while paused";
    EXPECT_EQ(device->Failure(), kOutputOk) << "a paused stream still calls back";
    device->Restart();
    // A tenth of a second of audio after the restart, however long a loaded machine takes.
    for (int i = 0; i < 100 && device->PositionFrames() <= held + 44100 / 10; ++i)
        Play(*device, 300);
    EXPECT_GT(device->PositionFrames(), held + 44100 / 10);
    device->Close();
    ExpectEveryBlockOnceInOrder();
}

// Last of the JACK tests: after a lost server the process does not restart PortAudio.
TEST_F(JackDeviceTest, AKilledServerIsReportedAndTheDeviceClosesAtOnce)
{
    std::unique_ptr<OutputDevice> device = OpenAndPlay();
    ASSERT_TRUE(device);
    server.Kill();
    int failure = kOutputOk;
    for (int i = 0; i < 300 && failure == kOutputOk; ++i) {
        device->Poll();
        failure = device->Failure();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(failure, kOutputOk) << "the device reports that it stopped";
    const auto before = std::chrono::steady_clock::now();
    device->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_FALSE(device->IsOpen());
    ExpectEveryBlockOnceInOrder();
}

}  // namespace
