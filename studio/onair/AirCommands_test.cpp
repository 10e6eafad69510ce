#include "studio/onair/AirCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shared/audio/ZMPlayer.h"
#include "shared/station/ReportCodes.h"
#include "shared/station/StationCodes.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/OnAirPanel.h"
#include "studio/onair/OnAirTestStation.h"

namespace {

// A relay that writes down the commands it is given and refuses the sources it is told to.
class CommandRelay : public TAirRelay {
public:
    uint8_t BlockState() const override { return bsLocalPlaying; }
    void SetBlockState(uint8_t) override {}
    bool RelayMuted() const override { return false; }
    void MuteRelay() override {}
    void RestoreRelay() override {}
    void UnmuteRelay() override {}
    bool RelayForced() const override { return Forced; }
    bool OwnBroadcast() const override { return true; }
    bool RelayAllowsAutoStart() override { return true; }
    void RelayCommand(TAirRelayCommand command, int source, TRelayCommandDone done) override
    {
        if (source == Refused)
            return done("не настроен источник " + std::to_string(source + 1));
        Got.emplace_back(command, source);
        if (Answered)
            return done({});
        Unanswered.push_back(std::move(done));
    }
    std::vector<std::pair<TAirRelayCommand, int>> Got;
    int Refused = -1;
    bool Forced = false;
    // While off, the commands wait for their modules' answers.
    bool Answered = true;
    std::vector<TRelayCommandDone> Unanswered;
};

TMediaFileRec Command(int index)
{
    TMediaFileRec element;
    EXPECT_TRUE(MakeCommandItem(":" + std::string(StudioCommands[size_t(index)].Key), element));
    return element;
}

TMediaFileRec Spot(const std::string& title)
{
    TMediaFileRec element;
    element.Kind = etAdvRoll;
    element.Path = "D:\\ADV\\" + title + ".WAV";
    element.Title = title;
    element.Mix.Length = 30;
    return element;
}

// The panel with its executor, the hour clock and the playlist, without the player's events.
struct Air {
    Air()
    {
        panel.Attach(&playlist, &clock);
        panel.Relay = [this]() -> TAirRelay* { return withRelay ? &relay : nullptr; };
    }
    TOnAirTestStation station;
    TZMPlayer player;
    TAirBlockQueue queue{&player};
    THourClock clock{station.host};
    THourPlaylist playlist{station.host, queue, clock, &player};
    TOnAirPanel panel{station.host, queue, player};
    CommandRelay relay;
    bool withRelay = true;

    std::vector<TRecordedRow>& Rows() { return station.host.Rows; }
};

}  // namespace

// Every command acts when its element starts: the clock, the list, the relay; each leaves its
// row, and one that could not act says why in an event row instead of a played row.
TEST(AirCommands, EachCommandActsWhenItsElementStartsAndLeavesItsRow)
{
    struct Case {
        int command;
        std::vector<std::pair<TAirRelayCommand, int>> relay;
    };
    const std::vector<Case> relayCases = {
        {scRunSrc1, {{arcRunSource, 0}}},       {scRunSrc4, {{arcRunSource, 3}}},
        {scActSrc1 + 1, {{arcActivateSource, 1}}}, {scStopSrc1 + 2, {{arcStopSource, 2}}},
        {scRunAbsRet, {{arcStartAbsRelay, 0}}},  {scStopAbsRet, {{arcStopAbsRelay, 0}}},
        {scSilenceOff, {{arcSilenceOff, 0}}},    {scSilenceOn, {{arcSilenceOn, 0}}},
    };
    for (const Case& c : relayCases) {
        Air air;
        const TMediaFileRec element = Command(c.command);
        air.panel.Commands.ExecuteCommandElement(element);
        EXPECT_EQ(air.relay.Got, c.relay) << element.Title.str();
        ASSERT_EQ(air.Rows().size(), 1u);
        EXPECT_EQ(air.Rows()[0].Code, -1);
        EXPECT_EQ(air.Rows()[0].Title, element.Title.str());
        EXPECT_EQ(air.station.host.Messages.back(), "-> " + element.Title.str());
    }

    Air air;
    air.panel.Commands.ExecuteCommandElement(Command(scRet));
    EXPECT_EQ(air.clock.Current.ClockType, htRelay);
    air.panel.Commands.ExecuteCommandElement(Command(scBrd));
    EXPECT_EQ(air.clock.Current.ClockType, htBroadcast);
    air.panel.Commands.ExecuteCommandElement(Command(scStop));
    EXPECT_FALSE(air.panel.Running());
    air.panel.Commands.ExecuteCommandElement(Command(scRun));
    EXPECT_TRUE(air.panel.Running());
    EXPECT_EQ(air.Rows().size(), 4u);
}

TEST(AirCommands, ACommandThatCannotActIsReportedAsNotDoneAndTheAirGoesOn)
{
    struct Case {
        TMediaFileRec element;
        bool withRelay;
        int refused;
        std::string why;
    };
    TMediaFileRec unknown;
    unknown.Kind = etCommand;
    unknown.Path = "7";
    unknown.Title = "Команда 7";
    const std::vector<Case> cases = {
        {Command(scRunSrc1), false, -1, "ретрансляция не подключена"},
        {Command(scSilenceOff), false, -1, "ретрансляция не подключена"},
        {Command(scRunSrc1 + 2), true, 2, "не настроен источник 3"},
        {unknown, true, -1, "неизвестная команда \"7\""},
    };
    for (const Case& c : cases) {
        Air air;
        air.withRelay = c.withRelay;
        air.relay.Refused = c.refused;
        air.panel.Commands.ExecuteCommandElement(c.element);
        EXPECT_TRUE(air.relay.Got.empty());
        ASSERT_EQ(air.Rows().size(), 1u) << c.why;
        EXPECT_EQ(air.Rows()[0].Code, rtDetector);
        EXPECT_EQ(air.Rows()[0].Title, "Не выполнено: " + c.element.Title.str());
        EXPECT_EQ(air.Rows()[0].Artist, c.why);
        EXPECT_TRUE(air.panel.Running());
    }

    // The place mark of a block the presenter put into the list passes as it is.
    Air air;
    TMediaFileRec mark;
    mark.Kind = etCommand;
    mark.Path = "0";
    mark.Title = "Рекламный блок";
    air.panel.Commands.ExecuteCommandElement(mark);
    ASSERT_EQ(air.Rows().size(), 1u);
    EXPECT_EQ(air.Rows()[0].Code, -1);
}

// A source command is written when the relay tells what it came to, which waits for the
// source's modules: carried out, or not with the reason; told after the panel is gone, it
// writes nothing.
TEST(AirCommands, ASourceCommandIsWrittenWhenItsModulesAnswered)
{
    Air air;
    air.relay.Answered = false;
    const TMediaFileRec run = Command(scRunSrc1);
    const TMediaFileRec stop = Command(scStopSrc1 + 1);
    air.panel.Commands.ExecuteCommandElement(run);
    air.panel.Commands.ExecuteCommandElement(stop);
    ASSERT_EQ(air.relay.Unanswered.size(), 2u);
    EXPECT_TRUE(air.Rows().empty()) << "nothing is known before the modules answer";

    air.relay.Unanswered[1]("команду не принял ни один модуль источника 2");
    air.relay.Unanswered[0]({});
    ASSERT_EQ(air.Rows().size(), 2u);
    EXPECT_EQ(air.Rows()[0].Code, rtDetector);
    EXPECT_EQ(air.Rows()[0].Title, "Не выполнено: " + stop.Title.str());
    EXPECT_EQ(air.Rows()[0].Artist, "команду не принял ни один модуль источника 2");
    EXPECT_EQ(air.Rows()[1].Code, -1);
    EXPECT_EQ(air.Rows()[1].Title, run.Title.str());
    EXPECT_EQ(air.station.host.Messages.back(), "-> " + run.Title.str());

    std::vector<TRelayCommandDone> late;
    {
        Air gone;
        gone.relay.Answered = false;
        gone.panel.Commands.ExecuteCommandElement(run);
        late = std::move(gone.relay.Unanswered);
    }
    ASSERT_EQ(late.size(), 1u);
    late[0]({});  // the panel that asked is gone: nothing is written, nothing breaks
}

// An advertising block of commands that act at once is carried out as it is queued and never
// reaches the queue; the commands that act on air stay in their block.
TEST(AirCommands, BlockCommandsActAsTheBlockIsQueued)
{
    Air air;
    TAirBlockPtr only = NewAirBlock(abAdvert, "12:00", "");
    for (int command : {int(scRun), int(scRClock), int(scRunSrc1), int(scSilenceOn)})
        only->Elements.push_back(Command(command));
    air.panel.SetAirPlayList(false);
    air.queue.InsertAirBlock(std::move(only), -1);
    EXPECT_TRUE(air.queue.Queue.empty());
    EXPECT_TRUE(air.panel.Running());
    const std::vector<std::pair<TAirRelayCommand, int>> relay = {{arcRunSource, 0},
                                                                  {arcSilenceOn, 0}};
    EXPECT_EQ(air.relay.Got, relay);
    ASSERT_EQ(air.Rows().size(), 4u);
    for (const TRecordedRow& row : air.Rows())
        EXPECT_EQ(row.Code, -1) << row.Title;

    TAirBlockPtr mixed = NewAirBlock(abInfo, "12:20", "");
    mixed->Elements.push_back(Command(scSilenceOff));
    mixed->Elements.push_back(Spot("A"));
    mixed->Elements.push_back(Command(scActSrc1));
    mixed->Elements.push_back(Command(scStopAbsRet));
    air.queue.InsertAirBlock(std::move(mixed), -1);
    ASSERT_EQ(air.queue.Queue.size(), 1u);
    const std::vector<TMediaFileRec>& left = air.queue.Queue[0]->Elements;
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].Title.str(), "A");
    EXPECT_EQ(FindCommand(left[1].Path.view()), scActSrc1);
    EXPECT_EQ(air.relay.Got.back(), std::make_pair(arcSilenceOff, 0));

    // A song block keeps its commands for the air.
    TAirBlockPtr song = NewAirBlock(abCommand, "cmd", "");
    song->Elements.push_back(Command(scRunSrc1));
    air.queue.InsertAirBlock(std::move(song), 5);
    EXPECT_EQ(air.queue.Queue.size(), 2u);
}

TEST(AirCommands, UnderUnconditionalRelayBlockCommandsWaitUnlessTheBlockEndsIt)
{
    Air air;
    air.relay.Forced = true;
    TAirBlockPtr block = NewAirBlock(abAdvert, "12:00", "");
    block->Elements.push_back(Command(scRunSrc1));
    air.queue.InsertAirBlock(std::move(block), -1);
    ASSERT_EQ(air.queue.Queue.size(), 1u);
    EXPECT_EQ(air.queue.Queue[0]->Elements.size(), 1u);
    EXPECT_TRUE(air.relay.Got.empty());

    TAirBlockPtr ending = NewAirBlock(abAdvert, "12:05", "");
    ending->Elements.push_back(Command(scRunSrc1));
    ending->Elements.push_back(Command(scStopAbsRet));
    air.queue.InsertAirBlock(std::move(ending), -1);
    ASSERT_EQ(air.queue.Queue.size(), 2u);
    EXPECT_EQ(air.relay.Got, (std::vector<std::pair<TAirRelayCommand, int>>{{arcRunSource, 0}}));
}

// A timed block breaking in starts the list and ends unconditional relay; a block of nothing
// else leaves the queue.
TEST(AirCommands, ATimedBreakCarriesOutItsStartCommands)
{
    Air air;
    air.panel.SetAirPlayList(false);
    TAirBlockPtr block = NewAirBlock(abAdvert, "10:00", "");
    block->Elements.push_back(Command(scRun));
    block->Elements.push_back(Command(scStopAbsRet));
    block->WaitUntil = CurrentClock().NowDateTime() - 1.0 / 86400;
    air.queue.Queue.push_back(std::move(block));
    air.queue.ViewChanged = false;  // the playlist tick has rebuilt the view
    air.playlist.CheckBreakByTime();
    EXPECT_TRUE(air.queue.Queue.empty());
    EXPECT_TRUE(air.panel.Running());
    EXPECT_EQ(air.relay.Got, (std::vector<std::pair<TAirRelayCommand, int>>{{arcStopAbsRelay, 0}}));
    EXPECT_EQ(air.Rows().size(), 2u);
}

// "Song from the list" pulls the songs up to the first song block into the block on air, in
// its place; without a song block it says so.
TEST(AirCommands, SongFromTheListPullsTheNextSongsIntoTheBlockOnAir)
{
    Air air;
    air.queue.OnAir = NewAirBlock(abAdvert, "12:00", "");
    air.queue.OnAir->Elements.push_back(Spot("A"));
    air.queue.OnAir->Elements.push_back(Command(scSngFromList));
    air.queue.OnAir->Elements.push_back(Spot("B"));
    auto queued = [&air](uint16_t kind, const std::string& title) {
        TAirBlockPtr block = NewAirBlock(kind, title, "");
        TMediaFileRec element = Spot(title);
        element.Kind = kind == abJingle ? etJingle : etMusic;
        block->Elements.push_back(element);
        air.queue.Queue.push_back(std::move(block));
    };
    queued(abJingle, "J");
    queued(abSong, "S1");
    queued(abSong, "S2");
    EXPECT_TRUE(air.panel.Commands.ExecuteSongFromList());
    std::vector<std::string> titles;
    for (const TMediaFileRec& e : air.queue.OnAir->Elements)
        titles.push_back(e.Title.str());
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "J", "S1", "B"}));
    ASSERT_EQ(air.queue.Queue.size(), 1u);
    EXPECT_EQ(air.queue.Queue[0]->Name.str(), "S2");
    ASSERT_EQ(air.Rows().size(), 1u);
    EXPECT_EQ(air.Rows()[0].Code, -1);

    air.queue.Queue.clear();
    air.queue.OnAir->Elements.push_back(Command(scSngFromList));
    EXPECT_TRUE(air.panel.Commands.ExecuteSongFromList());
    EXPECT_EQ(air.queue.OnAir->Elements.size(), 4u);
    EXPECT_EQ(air.Rows().back().Code, rtDetector);
    EXPECT_EQ(air.Rows().back().Artist, "в плейлисте нет песни");
    EXPECT_FALSE(air.panel.Commands.ExecuteSongFromList());
}
