#include "studio/onair/OnAirRemote.h"

#include <gtest/gtest.h>

#include "shared/audio/ZMPlayer.h"
#include "shared/station/ZMCommands.h"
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

// The station's host that also counts the playlist lines and their fields.
class TLinesHost : public TRecordingHost {
public:
    explicit TLinesHost(const TOnAirSettings& values) { Values = values; }
    int Playlists = 0;
    std::vector<std::string> Fields;
    void SendRemotePlaylist(const std::vector<std::string>&) override { ++Playlists; }
    void SetRemotePlaylistField(int number, char letter, const std::string& value) override
    {
        Fields.push_back(std::to_string(number) + " " + letter + " " + value);
    }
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
    TLinesHost lines{station.host.Values};
    TOnAirRemote remote{lines, queue, panel, clock, player};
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
        // Malformed: no position, a position that is no number or lies outside, no field that
        // names the block (an empty rest, a kind alone), a field that differs.
        {'D', "", false, "one two three four five "},
        {'D', "2", false, "one two three four five "},
        {'D', "2\t", false, "one two three four five "},
        {'D', "2\tM0", false, "one two three four five "},
        {'D', "x\tTtwo", false, "one two three four five "},
        {'D', "2x\tTtwo", false, "one two three four five "},
        {'D', "0\tTone", false, "one two three four five "},
        {'D', "9\tTone", false, "one two three four five "},
        {'D', "1\tTwrong", false, "one two three four five "},
        {'D', "2\tTtwo\tAsomeone", false, "one two three four five "},
        {'D', "2\tTtwo\tM1", false, "one two three four five "},
        {'Z', "2\tTtwo", false, "one two three four five "},
        {'D', "2\tM0\tAartist\tTtwo", true, "one three four five "},
        // A move needs both positions and the block's name.
        {'M', "4\t1\tTfive", true, "five one three four "},
        {'M', "1\t7\tTfive", false, "five one three four "},
        {'M', "1", false, "five one three four "},
        {'M', "1\tTfive", false, "five one three four "},
        {'M', "1\t2", false, "five one three four "},
        // A path compares relative to the kind's media folder, letter case aside.
        {'D', "2\tPd:\\music\\One.wav", false, "five one three four "},
        {'D', "2\tP\\one.WAV", true, "five three four "},
        // Adding: one past the last block appends; further out, or without a file, nothing.
        {'A', "4\tM0\tTnew\tAband\tP\\New.wav\tt5000\tx", true, "five three four new "},
        {'A', "6\tM0\tTfar\tP\\Far.wav", false, "five three four new "},
        {'A', "0\tM0\tTnil\tP\\Nil.wav", false, "five three four new "},
        {'A', "1\tM0\tTnone", false, "five three four new "},
        {'A', "1\tM5\tTjingle\tP\\Hello.wav", true, "jingle five three four new "},
        // A path that leaves the media folders is refused, whatever the order of the kind and
        // path fields; the queue stays as it was.
        {'A', "1\tM0\tTevil\tP\\..\\..\\etc\\passwd", false, "jingle five three four new "},
        {'A', "1\tM9\tP/etc/passwd\tM0\tTsneak", false, "jingle five three four new "},
        // A command keeps its key as it stands, so that it runs when it plays.
        {'A', "1\tM9\tTRun\tP:Run", true, "Run jingle five three four new "},
        {'C', "3\tTfive\tP\\..\\x.wav", false, "Run jingle five three four new "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remote.ReceiveP(trusted, c.letter, c.text), c.done) << c.letter << " " << c.text;
        EXPECT_EQ(Names(), c.names) << c.letter << " " << c.text;
    }
    const TMediaFileRec& added = queue.Queue[5]->Elements[0];
    EXPECT_EQ(added.Path, "D:\\MUSIC\\NEW.WAV");
    EXPECT_EQ(added.Artist, "band");
    EXPECT_EQ(added.Mix.Length, 5);
    EXPECT_EQ(queue.Queue[1]->KindByte(), abJingle);
    EXPECT_EQ(queue.Queue[1]->Elements[0].Path, "D:\\JINGLES\\HELLO.WAV");
    EXPECT_EQ(queue.Queue[0]->Elements[0].Path, ":Run");
    EXPECT_EQ(FindCommand(queue.Queue[0]->Elements[0].Path.view()), 3);
}

TEST_F(OnAirRemoteTest, AChangeKeepsTheNamesAndStopsAtAnotherPath)
{
    struct Case {
        std::string text;
        bool done;
        int startVolume;
        int endVolume;
    };
    const std::vector<Case> cases = {
        {"2\tTtwo\ts80", true, 80, 0},
        // Every name field must still compare.
        {"2\tTtwo\ts70\tTrenamed", false, 80, 0},
        {"2\tTtwo\tP\\TWO.WAV\tq90\tv1500", true, 80, 90},
        {"2\tTwrong\ts10", false, 80, 90},
        {"2", false, 80, 90},
        {"6\tTtwo\ts10", false, 80, 90},
        // A field of its letter alone is passed over; a number that is none reads as 0.
        {"2\tTtwo\ts\tqlots", true, 80, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remote.ReceiveP(trusted, 'C', c.text), c.done) << c.text;
        const TMediaFileRec& e = queue.Queue[1]->Elements[0];
        EXPECT_EQ(e.Mix.StartVolume, c.startVolume) << c.text;
        EXPECT_EQ(e.Mix.EndVolume, c.endVolume) << c.text;
    }
    const TMediaFileRec& e = queue.Queue[1]->Elements[0];
    EXPECT_EQ(e.Title, "");  // the title and artist fields only name the block
    EXPECT_EQ(e.Mix.MixIn, 1.5f);
    EXPECT_EQ(e.Path, "D:\\MUSIC\\two.WAV");  // a change never rewrites the path

    // Another kind for a file outside the media folders is refused; the element stays.
    queue.Queue[2]->Elements[0].Kind = etCommand;
    queue.Queue[2]->Elements[0].Path = "/etc/passwd";
    EXPECT_FALSE(remote.ReceiveP(trusted, 'C', "3\tTthree\tM0"));
    EXPECT_EQ(queue.Queue[2]->Elements[0].Kind, etCommand);
}

TEST_F(OnAirRemoteTest, HoldAndReleaseOfTimedBlocks)
{
    EXPECT_TRUE(remote.ReceiveP(trusted, 'L', "1\tTone"));
    EXPECT_TRUE(queue.Queue[0]->Kind & kBlockHeld);
    EXPECT_EQ(lines.Playlists, 1);  // the lines go at once
    EXPECT_TRUE(remote.ReceiveP(trusted, 'L', "1\tTone\tAartist"));
    EXPECT_FALSE(queue.Queue[0]->Kind & kBlockHeld);
    TAirBlockPtr advert = NewAirBlock(abAdvert, "ad", "");
    advert->WaitUntil = 50000;
    queue.Queue.push_back(std::move(advert));
    // An advertising block is never held, yet the lines are sent again.
    EXPECT_TRUE(remote.ReceiveP(trusted, 'L', "6\tTad"));
    EXPECT_FALSE(queue.Queue[5]->Kind & kBlockHeld);
    EXPECT_EQ(lines.Playlists, 3);
    EXPECT_FALSE(remote.ReceiveP(trusted, 'T', "6\tTother"));
    EXPECT_EQ(queue.Queue[5]->WaitUntil, 50000);
    EXPECT_TRUE(remote.ReceiveP(trusted, 'T', "6\tTad"));
    EXPECT_EQ(queue.Queue[5]->WaitUntil, 0);
    EXPECT_EQ(lines.Fields, (std::vector<std::string>{"6 C "}));  // its count-down is emptied
    // A song has no time to wait for.
    EXPECT_TRUE(remote.ReceiveP(trusted, 'T', "1\tTone"));
    EXPECT_EQ(lines.Fields.size(), 1u);
}

TEST_F(OnAirRemoteTest, TheBlockButtonsAnswerTheRemoteAsOnThePanel)
{
    station.host.Values.DelayHoldAdv = 0;
    EXPECT_FALSE(remote.ReceiveS(trusted, 'A', "")) << "Auto is disabled without a hold delay";
    EXPECT_EQ(panel.Hands[hbAdvert].State, hsOff);
    station.host.Values.DelayHoldAdv = 120;
    station.host.Values.DelayHoldInfo = 60;
    EXPECT_TRUE(remote.ReceiveS(trusted, 'A', ""));
    EXPECT_TRUE(remote.ReceiveS(trusted, 'M', ""));
    EXPECT_EQ(panel.Hands[hbAdvert].State, hsHold);
    EXPECT_EQ(panel.Hands[hbInfo].State, hsHold);
    EXPECT_EQ(station.host.Status & (256 | 512), 256 | 512);

    // Put releases a due block that waits for the presenter.
    panel.Hands[hbAdvert].Ready = true;
    panel.Hands[hbInfo].Ready = true;
    EXPECT_TRUE(remote.ReceiveS(trusted, 'D', ""));
    EXPECT_EQ(panel.Hands[hbAdvert].State, hsReleased);
    EXPECT_EQ(panel.Hands[hbInfo].State, hsHold);
    EXPECT_TRUE(remote.ReceiveS(trusted, 'I', ""));
    EXPECT_EQ(panel.Hands[hbInfo].State, hsReleased);
    EXPECT_EQ(Names(), "one two three four five ") << "no position mark without its setting";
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

TEST_F(OnAirRemoteTest, AFileBehindALinkOutOfTheMediaFoldersOrInACommandElementIsRefused)
{
    const std::filesystem::path music = station.folder.path() / "d" / "MUSIC";
    station.folder.write("private/secret.wav", "x");
    std::filesystem::create_symlink(station.folder.path() / "private" / "secret.wav",
                                    music / "LINK.WAV");
    std::filesystem::create_symlink(station.folder.path() / "private", music / "AWAY");
    station.folder.write("d/MUSIC/FINE.WAV", "x");
    const struct {
        std::string text;
        bool done;
    } cases[] = {
        {"1\tM0\tTlink\tP\\Link.wav", false},
        {"1\tM0\tTaway\tP\\Away\\secret.wav", false},
        // A command element plays nothing but its command: a file in its place is refused.
        {"1\tM9\tTsneak\tP/etc/passwd", false},
        {"1\tM9\tTsneak\tP\\Fine.wav", false},
        {"1\tM0\tTfine\tP\\Fine.wav", true},
        {"1\tM9\tTRun\tP:Run", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remote.ReceiveP(trusted, 'A', c.text), c.done) << c.text;
    EXPECT_EQ(Names(), "Run fine one two three four five ");
    // A change that makes a song a command keeps the song's file: refused.
    EXPECT_FALSE(remote.ReceiveP(trusted, 'C', "3\tTone\tM9"));
    EXPECT_EQ(queue.Queue[2]->Elements.front().Kind, etMusic);
}
