/*
 * Checks outgoing state lines by the blocks a fake sender accepts, and incoming commands by the
 * handlers they call. The sender can refuse delivery, and a manually advanced clock replaces
 * waiting out the 100 ms send interval. Values and status bits go out on ticks after a connection,
 * whereas ending a playlist hands over its block at once.
 */
#include "studio/shell/StudioRemote.h"

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"

namespace {

struct Wire {
    std::vector<std::string> blocks;
    bool up = true;
    TRemote::Sender Sender()
    {
        // The lambda holds a pointer to this Wire, so the Wire must outlive the remote and must
        // not move; the tests declare it first.
        return [this](const std::string& block) {
            if (!up)
                return false;
            blocks.push_back(block);
            return true;
        };
    }
};

// Connects the server and runs the ticks of the first 200 ms.
void ConnectAndRun(TRemote& remote, ManualClock& clock)
{
    remote.Connect("tzm_remote");
    // Ticks fall at 0, 100 and 200 ms from the start, and the clock is left at 300.
    for (int i = 0; i < 3; ++i) {
        remote.Tick();
        clock.Advance(100);
    }
}

} // namespace

TEST(RemoteLines, FullStateOnceAfterConnectingThenOnlyChanges)
{
    ManualClock clock;
    ScopedClock scope(clock);
    Wire wire;
    TRemote remote(wire.Sender());
    remote.SetValue("FN", "Песня\tАртист");
    remote.SetStatusBits(256, true);
    remote.BeginPlaylist(1);
    remote.AddPlaylistLine(1, 'F', "Ta\tB5");
    remote.Connect("TZM_OTHER");
    EXPECT_FALSE(remote.Connected);
    ConnectAndRun(remote, clock);
    // The first send carries what changed before; the second the whole state.
    ASSERT_EQ(wire.blocks.size(), 2u);
    EXPECT_EQ(wire.blocks[0], "FNПесня\tАртист\rSS257\r");
    EXPECT_EQ(wire.blocks[1], "FNПесня\tАртист\rSS257\rP=1\rPF1\tTa\tB5\r");
    wire.blocks.clear();

    remote.SetValue("FP", "1");
    remote.SetValue("FP", "2");
    remote.SetStatusBits(256, true);  // already set: no "SS" line
    // Removing a value drops its line from StateLines but sends nothing: the block below carries
    // FP alone, with its later value 2.
    remote.SetValue("FN", std::nullopt);
    remote.Tick();
    clock.Advance(100);
    ASSERT_EQ(wire.blocks.size(), 1u);
    EXPECT_EQ(wire.blocks[0], "FP2\r");
    remote.Tick();
    EXPECT_EQ(wire.blocks.size(), 1u) << "nothing changed, nothing sent";
    EXPECT_EQ(remote.StateLines, (std::vector<std::string>{"SS257", "FP2"}));
}

TEST(RemoteLines, LinesThatDidNotGetThroughAreSentAgain)
{
    ManualClock clock;
    ScopedClock scope(clock);
    Wire wire;
    TRemote remote(wire.Sender());
    remote.SetValue("ST", "0");
    wire.up = false;
    ConnectAndRun(remote, clock);
    EXPECT_TRUE(wire.blocks.empty());
    wire.up = true;
    remote.Tick();
    clock.Advance(100);
    remote.Tick();
    ASSERT_EQ(wire.blocks.size(), 1u);
    EXPECT_EQ(wire.blocks[0], "ST0\r") << "the full state after the failed one";

    clock.Advance(100);
    wire.up = false;
    // The refused SA line stays pending and goes out with SM on the next successful tick, in the
    // order they were set.
    remote.SetValue("SA", "60");
    remote.Tick();
    clock.Advance(100);
    wire.up = true;
    remote.SetValue("SM", "30");
    remote.Tick();
    ASSERT_EQ(wire.blocks.size(), 2u);
    EXPECT_EQ(wire.blocks[1], "SA60\rSM30\r");
}

TEST(RemoteLines, PlaylistFieldsChangeInPlace)
{
    ManualClock clock;
    ScopedClock scope(clock);
    Wire wire;
    TRemote remote(wire.Sender());
    remote.BeginPlaylist(2);
    remote.AddPlaylistLine(1, 'F', "Ta\tB5");
    remote.AddPlaylistLine(2, 'F', "Tb");
    remote.EndPlaylist();
    // Neither Connect nor Tick has run: EndPlaylist itself passes on the header, the lines and the
    // closing P-.
    ASSERT_EQ(wire.blocks.size(), 1u);
    EXPECT_EQ(wire.blocks[0], "P=2\rPF1\tTa\tB5\rPF2\tTb\rP-\r");
    remote.SetPlaylistField(1, 'F', "5", 'B');
    EXPECT_TRUE(remote.PendingLines.empty()) << "the same value changes nothing";
    remote.SetPlaylistField(1, 'F', "7", 'B');
    remote.SetPlaylistField(2, 'F', "1", 'C');
    remote.SetPlaylistField(9, 'F', "1", 'C');
    EXPECT_EQ(remote.PlaylistLines[1], "PF1\tTa\tB7");
    EXPECT_EQ(remote.PlaylistLines[2], "PF2\tTb\tC1");
    EXPECT_EQ(remote.PendingLines, (std::vector<std::string>{"P*1\tTa\tB7", "P*2\tTb\tC1"}));
    EXPECT_EQ(remote.NextSend, 0u);
}

TEST(RemoteLines, PlaylistFieldChangesNoServerTookStayOneLinePerPlaylistLine)
{
    ManualClock clock;
    ScopedClock scope(clock);
    Wire wire;
    wire.up = false;
    TRemote remote(wire.Sender());
    remote.BeginPlaylist(2);
    remote.AddPlaylistLine(1, 'F', "Ta");
    remote.AddPlaylistLine(2, 'F', "Tb");
    remote.EndPlaylist();
    remote.SetValue("ST", "0");
    for (int second = 0; second < 1000; ++second) {
        remote.SetPlaylistField(1, 'F', std::to_string(second), 'C');
        remote.SetPlaylistField(2, 'F', std::to_string(second % 7), 'B');
    }
    // 2000 changes leave one P* line per playlist line, holding its latest text: the last round
    // has second = 999, and 999 % 7 = 5.
    EXPECT_EQ(remote.PendingLines,
              (std::vector<std::string>{"ST0", "P*1\tTa\tC999", "P*2\tTb\tB5"}));

    wire.up = true;
    remote.Connect("TZM_REMOTE");
    remote.Tick();
    ASSERT_EQ(wire.blocks.size(), 1u);
    EXPECT_EQ(wire.blocks[0], "ST0\rP*1\tTa\tC999\rP*2\tTb\tB5\r") << "the latest of each line";
}

TEST(RemoteLines, CommandLinesReachTheirHandlers)
{
    TRemote remote(nullptr);
    std::vector<std::string> got;
    remote.OnS = [&](char parameter, const std::string& text) { got.push_back(std::string("S") + parameter + "|" + text); };
    remote.OnH = [&](char parameter, const std::string& text) { got.push_back(std::string("H") + parameter + "|" + text); };
    // Only Sx and H1 get through: Q has no parameter, the blank line and Zzz match no handler, OnP
    // is unset, and nothing after the zero byte is read.
    const std::string block = std::string("SxHello\rQ\r\rH1\rZzz\rP1ignored\r") + '\0' + "Sgone";
    remote.Receive(0, reinterpret_cast<const uint8_t*>(block.data()), block.size());
    EXPECT_EQ(got, (std::vector<std::string>{"Sx|Hello", "H1|"}));
    remote.Receive(0, reinterpret_cast<const uint8_t*>("S"), 1);
    EXPECT_EQ(got.size(), 2u);
}
