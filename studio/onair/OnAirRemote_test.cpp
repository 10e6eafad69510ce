#include "studio/onair/OnAirRemote.h"

#include <gtest/gtest.h>

#include "shared/audio/ZMPlayer.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/OnAirPanel.h"
#include "studio/onair/OnAirTestStation.h"

namespace {

class Sender : public TRemoteSender {
public:
    explicit Sender(bool authenticated) : authenticated_(authenticated) {}
    bool IsAuthenticatedRemoteControl() const override { return authenticated_; }

private:
    bool authenticated_;
};

class OnAirRemoteTest : public ::testing::Test {
protected:
    OnAirRemoteTest()
    {
        for (const char* name : {"one", "two", "three", "four", "five"}) {
            TAirBlockPtr block = NewAirBlock(abSong, name, "artist");
            TMediaFileRec e;
            e.Path = std::string("D:\\MUSIC\\") + name + ".WAV";
            block->Elements.push_back(e);
            queue.Queue.push_back(std::move(block));
        }
    }

    std::string Names() const
    {
        std::string text;
        for (const TAirBlockPtr& block : queue.Queue)
            text += block->Name.str() + " ";
        return text;
    }

    TOnAirTestStation station;
    TZMPlayer player;
    TAirBlockQueue queue{&player};
    THourClock clock{station.host};
    TOnAirPanel panel{station.host, queue, player};
    TOnAirRemote remote{station.host, queue, panel, clock, player};
    Sender trusted{true};
    Sender stranger{false};
};

}  // namespace

TEST_F(OnAirRemoteTest, CommandsFromAnyoneButTheRemoteControlModuleAreRefused)
{
    EXPECT_FALSE(remote.ReceiveP(stranger, 'D', "1\tTone"));
    EXPECT_FALSE(remote.ReceiveS(stranger, 'T', ""));
    EXPECT_FALSE(remote.ReceiveH(stranger, 'R', ""));
    EXPECT_EQ(Names(), "one two three four five ");
    EXPECT_TRUE(panel.Running());
    EXPECT_TRUE(remote.ReceiveS(trusted, 'T', ""));
    EXPECT_FALSE(panel.Running());
}

TEST_F(OnAirRemoteTest, PlaylistCommandsActOnlyOnABlockThatCompares)
{
    struct Case {
        char letter;
        std::string text;
        bool done;
        std::string names;
    };
    const std::vector<Case> cases = {
        {'D', "2\tTtwo", true, "one three four five "},
        {'D', "1\tTwrong", false, "one three four five "},
        {'D', "9\tTone", false, "one three four five "},
        {'D', "x", false, "one three four five "},
        {'M', "4\t1\tTfive", true, "five one three four "},
        {'M', "1\t7\tTfive", false, "five one three four "},
        {'D', "2\tPd:\\music\\One.wav", false, "five one three four "},
        {'D', "2\tP\\One.wav", true, "five three four "},
        {'A', "4\tM0\tTnew\tP\\New.wav\tt5000", true, "five three four new "},
        // A path that leaves the media folders is refused, the queue stays as it was.
        {'A', "1\tM0\tTevil\tP\\..\\..\\etc\\passwd", false, "five three four new "},
        {'C', "1\tTfive\tP\\..\\x.wav", false, "five three four new "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remote.ReceiveP(trusted, c.letter, c.text), c.done) << c.letter << " " << c.text;
        EXPECT_EQ(Names(), c.names) << c.letter << " " << c.text;
    }
    const TMediaFileRec& added = queue.Queue[3]->Elements[0];
    EXPECT_EQ(added.Path, "D:\\MUSIC\\NEW.WAV");
    EXPECT_EQ(added.Mix.Length, 5);
}

TEST_F(OnAirRemoteTest, HoldAndReleaseOfTimedBlocks)
{
    EXPECT_TRUE(remote.ReceiveP(trusted, 'L', "1\tTone"));
    EXPECT_TRUE(queue.Queue[0]->Kind & kBlockHeld);
    TAirBlockPtr advert = NewAirBlock(abAdvert, "ad", "");
    advert->WaitUntil = 50000;
    queue.Queue.push_back(std::move(advert));
    EXPECT_TRUE(remote.ReceiveP(trusted, 'L', "6\tTad"));
    EXPECT_FALSE(queue.Queue[5]->Kind & kBlockHeld);
    EXPECT_TRUE(remote.ReceiveP(trusted, 'T', "6\tTad"));
    EXPECT_EQ(queue.Queue[5]->WaitUntil, 0);
}

TEST(OnAirRemotePlaylist, ABlockLineCarriesItsBlockAndItsFirstElement)
{
    TOnAirSettings settings;
    settings.Music = "D:\\MUSIC\\";
    settings.Jingles = "D:\\JINGLES\\";
    TAirBlockPtr song = NewAirBlock(abSong, "Title", "Artist");
    TMediaFileRec e;
    e.Path = "D:\\MUSIC\\POP\\SONG.MP3";
    e.Title = "Title";
    e.Artist = "Artist";
    e.Category = "Hits";
    e.Mix.Length = 200;
    e.Mix.MixOut = 5;
    e.Mix.StartVolume = 100;
    e.Mix.EndVolume = 100;
    e.Mix.Amplification = -1.5f;
    e.Mix.NoAutoMix = true;
    song->Elements.push_back(e);
    EXPECT_EQ(RemotePlaylistFields(*song, settings),
              // The kind word of a song block is 0, left out as every zero is.
              "AArtist\tTTitle\tt195000\tP\\POP\\SONG.MP3\tAArtist\tTTitle\tt200000\tx5000\ts100\tq100\ta-150\t"
              "CHits\tD1");

    // A path outside the folder keeps its whole form; a block of spots carries no element part.
    song->Elements[0].Path = "E:\\OTHER\\SONG.MP3";
    song->Elements[0].Mix.NoAutoMix = false;
    EXPECT_NE(RemotePlaylistFields(*song, settings).find("\tPE:\\OTHER\\SONG.MP3\t"), std::string::npos);
    EXPECT_EQ(RemotePlaylistFields(*song, settings).substr(RemotePlaylistFields(*song, settings).size() - 2), "D0");
    TAirBlockPtr spots = NewAirBlock(abAdvert, "Block 10:15", "");
    spots->Elements.push_back(e);
    EXPECT_EQ(RemotePlaylistFields(*spots, settings), "M1\tTBlock 10:15\tt195000");
}
