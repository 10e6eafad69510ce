#include "platform/audio/PortAudioOutputDevice.h"

#include "platform/testing/JackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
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
// a real-time thread, by the wall clock. Skipped where jackd cannot run. The tests wait for
// what they look at (the device's position, the server's frame count), never for a span of
// real time: a loaded machine may run the server's cycles and the device's callbacks late.
class JackDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kBlockFrames = 441;  // 10 ms
    static constexpr uint32_t kBlockBytes = kBlockFrames * 4;
    static constexpr uint32_t kPeriodFrames = 256;  // the server's cycle
    // Blocks kept queued ahead of the card: nine seconds, nearly the queue's room, so that the
    // card finds it empty only after the test was kept from topping it up that long (the
    // server gives a client up after ten).
    static constexpr size_t kAhead = 900;

    void SetUp() override
    {
        if (!server.Start())
            GTEST_SKIP() << "no JACK server here: " << server.Error();
        // PortAudio rescans at most every 2 s: sooner, the list still names the previous
        // test's server, whose device no longer opens. The rescan comes before the test's own
        // client: PortAudio's client of the previous server, which is gone, is closed there, and
        // libjack crashes closing it once this process has a client of the new one.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        card = FindJackCard();
        ASSERT_FALSE(card.empty()) << "PortAudio does not list the JACK server's playback";
        // A client of the test's own, to read the server's frame count.
        jack_status_t status{};
        probe = jack_client_open("zm-probe", JackNoStartServer, &status);
        ASSERT_TRUE(probe) << "the JACK server takes no client of the test's own";
    }
    void TearDown() override { CloseProbe(); }

    void CloseProbe()
    {
        if (probe)
            jack_client_close(probe);
        probe = nullptr;
    }

    // The JACK device of the list, once PortAudio (restarted by a rescan at most every 2 s)
    // has met the server.
    static std::string FindJackCard()
    {
        // Half a minute: a loaded machine may start the server late.
        for (int i = 0; i < 300; ++i) {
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

    // The server's frame count at the start of its current cycle: a period more each cycle,
    // and a client is called back at most once a cycle.
    jack_nframes_t ServerFrames() const { return jack_last_frame_time(probe); }

    // Takes the ids reported played and keeps kAhead blocks queued.
    void TopUp(OutputDevice& device)
    {
        for (const PlayedBlock& p : device.Poll())
            played.push_back(p.id);
        while (size_t(nextId - 1) - played.size() < kAhead) {
            blocks.emplace_back(kBlockBytes, uint8_t(nextId));
            ASSERT_EQ(device.Write(nextId, blocks.back().data(), kBlockBytes), kOutputOk);
            ++nextId;
        }
    }

    // Tops the queue up until `done`; the limit only ends a test that would hang.
    void PlayUntil(OutputDevice& device, const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "still waiting after a minute";
            TopUp(device);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Plays on while the server runs through `frames` of its cycles.
    void PlayServerFrames(OutputDevice& device, jack_nframes_t frames)
    {
        const jack_nframes_t start = ServerFrames();
        PlayUntil(device, [&] { return jack_nframes_t(ServerFrames() - start) >= frames; });
    }

    // The JACK card opened for the engine's format and playing for 300 ms of the server's.
    std::unique_ptr<OutputDevice> OpenAndPlay()
    {
        std::unique_ptr<OutputDevice> device = CreateOutputDevice(card);
        EXPECT_TRUE(device);
        if (!device || device->Open(PcmFormat{44100, 2, 16}) != kOutputOk) {
            ADD_FAILURE() << "the JACK card does not open";
            return nullptr;
        }
        PlayServerFrames(*device, 44100 * 3 / 10);
        return device;
    }

    void ExpectEveryBlockOnceInOrder() const
    {
        ASSERT_FALSE(played.empty());
        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], int(i + 1)) << "at report " << i;
    }

    JackServer server;
    jack_client_t* probe = nullptr;
    std::string card;
    std::deque<std::vector<uint8_t>> blocks;  // stable addresses while queued
    std::vector<int> played;
    int nextId = 1;
};

TEST_F(JackDeviceTest, PlaysEveryBlockOnceInOrderWithoutUnderrunByTheServersClock)
{
    // The server's frame count before the device's stream exists, and again after its last
    // reading of the position: the device cannot have played more than the cycles between took
    // (a period of slack for the cycle under way, and a few for PortAudio's buffering),
    // however late a loaded machine ran its callbacks, or how many it ran in a row to catch up.
    const jack_nframes_t serverBefore = ServerFrames();
    std::unique_ptr<OutputDevice> device = OpenAndPlay();
    ASSERT_TRUE(device);
    PlayUntil(*device, [&] { return device->PositionFrames() >= 44100; });
    const uint64_t played = device->PositionFrames();
    const jack_nframes_t serverAfter = ServerFrames();
    EXPECT_LE(played, uint64_t(jack_nframes_t(serverAfter - serverBefore)) + 4 * kPeriodFrames);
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
    // Only the callback under way at the pause may still take its buffer, however long the
    // pause lasts.
    const uint64_t paused = device->PositionFrames();
    PlayServerFrames(*device, 44100 / 2);
    const uint64_t held = device->PositionFrames();
    EXPECT_LE(held - paused, kPeriodFrames) << "nothing is taken while paused";
    EXPECT_EQ(device->Failure(), kOutputOk) << "a paused stream still calls back";
    device->Restart();
    // A tenth of a second of audio after the restart, however long a loaded machine takes.
    PlayUntil(*device, [&] { return device->PositionFrames() > held + 44100 / 10; });
    device->Close();
    ExpectEveryBlockOnceInOrder();
}

// Last of the JACK tests: after a lost server the process does not restart PortAudio.
TEST_F(JackDeviceTest, AKilledServerIsReportedAndTheDeviceClosesAtOnce)
{
    std::unique_ptr<OutputDevice> device = OpenAndPlay();
    ASSERT_TRUE(device);
    CloseProbe();
    server.Kill();
    int failure = kOutputOk;
    for (int i = 0; i < 300 && failure == kOutputOk; ++i) {
        device->Poll();
        failure = device->Failure();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(failure, kOutputOk) << "the device reports that it stopped";
    // Closing a stream whose server has gone must not wait for the server: PortAudio's wait
    // would last for ever, so a limit of tens of seconds tells the two apart on any machine.
    const auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([closing = device.get(), closed] {
        closing->Close();
        closed->set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        (void)device.release();  // still closing on its thread
        FAIL() << "the device waits for the lost server";
    }
    EXPECT_FALSE(device->IsOpen());
    ExpectEveryBlockOnceInOrder();
}

}  // namespace
