#include "studio/onair/HourPlaylist.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <optional>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/FileLayer.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

const double kDay = EncodeDate(2026, 12, 14);

class HourPlaylistTest : public ::testing::Test {
protected:
    HourPlaylistTest()
    {
        clock.Current.Date = kDay;
        clock.Current.Hour = 10;
        clock.Current.HourEnd = kDay + 11.0 / 24;
        clock.Current.ClockType = 1;
        clock.Next.Date = kDay;
        clock.Next.Hour = 11;
    }

    std::vector<std::pair<int, int>> SavedRows(int hour)
    {
        TQuery query;
        query.SQL.Add("SELECT FNumber, FType FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) +
                      "\" WHERE FHour = :h ORDER BY FNumber");
        query.ParamByName("h").SetAsInteger(hour);
        query.Open();
        std::vector<std::pair<int, int>> rows;
        for (; !query.Eof(); query.Next())
            rows.emplace_back(query.FieldByName("FNumber").AsInteger(), query.FieldByName("FType").AsInteger());
        return rows;
    }

    TOnAirTestStation station;
    TAirBlockQueue queue;
    THourClock clock{station.host};
    THourPlaylist playlist{station.host, queue, clock, nullptr};
};

}  // namespace

TEST_F(HourPlaylistTest, RowsBecomeBlocksWithTheirKindsAndFolders)
{
    struct Case {
        int type;
        std::string stored;
        uint8_t blockKind;
        uint16_t elementKind;
        std::string path;
    };
    const std::vector<Case> cases = {
        {0, "\\Song.wav", abSong, etMusic, "D:\\MUSIC\\SONG.WAV"},
        {0, "d:\\music\\Drive.wav", abSong, etMusic, "D:\\MUSIC\\DRIVE.WAV"},
        {5, "\\Jingle.wav", abJingle, etJingle, "D:\\JINGLES\\Jingle.wav"},
        {3, "\\Voice.wav", abVoiceTrack, etVoiceTrack, "D:\\VOICE\\Voice.wav"},
        {7, "\\Bed.wav", abUnderlay, etUnderlay, "D:\\PLAYBACK\\Bed.wav"},
        {9, ":Stop", abCommand, etCommand, ":Stop"},
        // Places outside the media folders are never opened.
        {0, "C:\\Windows\\win.ini", abSong, etError, "C:\\WINDOWS\\WIN.INI"},
        {0, "\\..\\..\\secret.wav", abSong, etError, "D:\\MUSIC\\..\\..\\SECRET.WAV"},
        {5, "\\..\\MUSIC\\..\\..\\x.wav", abJingle, etError, "D:\\JINGLES\\..\\MUSIC\\..\\..\\x.wav"},
        {0, "ab", abSong, etError, "ab"},
    };
    std::vector<TPlayRow> rows;
    for (const Case& c : cases)
        rows.push_back({c.type, c.stored, "name", "artist", 60});
    station.AddRows(kDay, 10, rows);
    EXPECT_EQ(playlist.ReadBroadPlayList(kDay), int(cases.size()));
    ASSERT_EQ(queue.Queue.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TAirBlock& block = *queue.Queue[i];
        EXPECT_EQ(block.KindByte(), cases[i].blockKind) << cases[i].stored;
        ASSERT_EQ(block.Elements.size(), 1u);
        EXPECT_EQ(block.Elements[0].Kind, cases[i].elementKind) << cases[i].stored;
        EXPECT_EQ(block.Elements[0].Path, cases[i].path);
        EXPECT_EQ(block.Elements[0].Mix.Length, 60);
        EXPECT_GT(block.Elements[0].ElementId, 0);
    }
}

TEST_F(HourPlaylistTest, TheNextHourIsMappedAsItsOwnLoadingWill)
{
    station.AddRows(kDay, 11, {{9, ":Stop", "cmd"}, {5, "\\J.wav", "jingle"}, {0, "\\S.wav", "song"}});
    playlist.ReadNextHour(clock.Next);
    ASSERT_EQ(queue.NextHour.size(), 3u);
    EXPECT_EQ(queue.NextHour[0].Kind, etCommand);
    EXPECT_EQ(queue.NextHour[1].Kind, etJingle);
    EXPECT_EQ(queue.NextHour[1].Path, "D:\\JINGLES\\J.wav");
    EXPECT_EQ(queue.NextHour[2].Path, "D:\\MUSIC\\S.WAV");
}

TEST_F(HourPlaylistTest, AnEmptyHourFallsBackToStandbyOrTheHandList)
{
    // No rows, no standby asked: the hand list, and nothing reported.
    playlist.RunNewClock(true);
    EXPECT_TRUE(queue.Queue.empty());
    EXPECT_EQ(playlist.SourceCaption, "Ручной список 10");
    EXPECT_TRUE(station.host.TextEvents.empty());

    // With standby asked and standby rows for the hour, they play and event 23 says so.
    station.AddRows(73050, 10, {{0, "\\Standby.wav", "standby", "", 30}});
    clock.Current.GetDuty = true;
    playlist.RunNewClock(true);
    ASSERT_EQ(queue.Queue.size(), 1u);
    EXPECT_EQ(queue.Queue[0]->Name, "standby");
    ASSERT_EQ(station.host.TextEvents.size(), 1u);
    EXPECT_EQ(station.host.TextEvents[0].first, 23);

    // The day's own rows win.
    station.AddRows(kDay, 10, {{0, "\\Own.wav", "own", "", 30}});
    playlist.RunNewClock(true);
    ASSERT_EQ(queue.Queue.size(), 1u);
    EXPECT_EQ(queue.Queue[0]->Name, "own");
}

// A list that runs dry goes on with the chain. A close then writes back what is left of the
// hour's own list (here the presenter's block), never the standby list that followed it.
TEST_F(HourPlaylistTest, AListThatRunsDryContinuesTheChain)
{
    clock.Current.GetDuty = true;
    station.AddRows(kDay, 10, {{0, "\\Own.wav", "own", "", 30}});
    station.AddRows(73050, 10, {{0, "\\Standby.wav", "standby", "", 30}});
    playlist.RunNewClock(true);
    ASSERT_EQ(queue.Queue.size(), 1u);
    queue.DeleteQueuedBlock(0);
    playlist.PlayListIsFree();
    ASSERT_EQ(queue.Queue.size(), 1u);
    EXPECT_EQ(queue.Queue[0]->Name, "standby");
    TAirBlockPtr byHand = NewAirBlock(abSong, "by hand", "");
    TMediaFileRec song;
    song.Path = "D:\\MUSIC\\HAND.WAV";
    song.Title = "by hand";
    queue.AddElementToBlock(*byHand, song);
    queue.InsertAirBlock(std::move(byHand), 1);
    playlist.SavePlayList();
    EXPECT_EQ(station.HourRowNames(kDay, 10), std::vector<std::string>{"by hand"});
}

TEST_F(HourPlaylistTest, HeldBlocksAndBlocksOfOtherKindsSurviveANewHour)
{
    queue.Queue.push_back(NewAirBlock(abSong, "song", ""));
    queue.Queue.push_back(NewAirBlock(abSong | kBlockHeld, "held", ""));
    queue.Queue.push_back(NewAirBlock(abAdvert, "advert", ""));
    queue.Queue.push_back(NewAirBlock(abJingle, "jingle", ""));
    playlist.ClearPlayList();
    ASSERT_EQ(queue.Queue.size(), 2u);
    EXPECT_EQ(queue.Queue[0]->Name, "held");
    EXPECT_EQ(queue.Queue[1]->Name, "advert");
}

TEST_F(HourPlaylistTest, SavingRewritesTheRunningHourOnly)
{
    station.AddRows(kDay, 9, {{0, "\\Keep.wav", "keep"}});
    station.AddRows(kDay - 3, 10, {{0, "\\Old.wav", "old"}});
    station.AddRows(kDay, 10, {{0, "\\Gone.wav", "gone"}});
    // The hour's own list as loaded, then edited by the presenter into what follows.
    playlist.PlayListLoader(true);
    ASSERT_EQ(queue.Queue.size(), 1u);
    queue.Queue.clear();
    auto block = [&](uint16_t kind, uint16_t elementKind, const std::string& path) {
        TAirBlockPtr b = NewAirBlock(kind, "b", "");
        TMediaFileRec e;
        e.Kind = elementKind;
        e.Path = path;
        e.Mix.Length = 10;
        b->Elements.push_back(e);
        queue.Queue.push_back(std::move(b));
    };
    block(abSong, etMusic, "D:\\MUSIC\\A.WAV");
    block(abAdvert, etAdvRoll, "x");
    block(abJingle, etJingle, "D:\\JINGLES\\J.wav");
    block(abEffect, etEffect, "x");
    block(abCommand, etCommand, ":Stop");
    block(abEmergency, etEmergency, "x");
    block(abSong, etMusic, "E:\\ELSEWHERE\\B.WAV");
    queue.Queue.push_back(NewAirBlock(abSong, "empty", ""));
    playlist.SavePlayList();

    EXPECT_EQ(SavedRows(10), (std::vector<std::pair<int, int>>{{0, 0}, {1, 5}, {2, 9}, {3, 0}}));
    EXPECT_EQ(SavedRows(9).size(), 1u);

    TQuery query;
    query.SQL.Add("SELECT FPath FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) +
                  "\" WHERE FHour = 10 ORDER BY FNumber");
    query.Open();
    std::vector<std::string> paths;
    for (; !query.Eof(); query.Next())
        paths.push_back(query.FieldByName("FPath").AsString());
    // A folder is cut only where the path begins with it.
    EXPECT_EQ(paths, (std::vector<std::string>{"\\A.WAV", "\\J.wav", ":Stop", "E:\\ELSEWHERE\\B.WAV"}));
}

TEST_F(HourPlaylistTest, ADueBlockMovesBeforeTheSongsThenBreaksIn)
{
    queue.OnAir = NewAirBlock(abSong, "", "");
    for (const char* name : {"A", "B"}) {
        TAirBlockPtr song = NewAirBlock(abSong, name, "");
        song->Elements.emplace_back();
        queue.Queue.push_back(std::move(song));
    }
    TAirBlockPtr advert = NewAirBlock(abAdvert, "ad", "");
    advert->Elements.emplace_back();
    advert->WaitUntil = CurrentClock().NowDateTime() - 1.0 / 86400;
    queue.Queue.push_back(std::move(advert));

    playlist.TimerTick();
    ASSERT_EQ(queue.Queue[0]->Name, "ad");
    EXPECT_GT(queue.Queue[0]->WaitUntil, 1.0);
    playlist.TimerTick();  // the changed view is taken up first
    playlist.TimerTick();
    EXPECT_EQ(queue.Queue[0]->WaitUntil, 1.0);
    EXPECT_TRUE(queue.Prepare);
}

// An hour without rows of its own says which hour it is, whether its day is accepted (the
// office lists a day as accepted while the table holds rows of it, its marker row at the least),
// and what plays instead.
TEST_F(HourPlaylistTest, AnHourWithoutRowsOfTheDaySaysWhichHourAndWhatPlaysInstead)
{
    enum TDay { kNotAccepted, kMarker, kOtherHour, kHourRows };
    const std::string noneLeft =
        "В принятом плейлисте на 14.12.2026, 10 ч. не осталось элементов. ";
    const std::string handList = "Играть нечего: поставьте элементы в плейлист часа вручную.";
    const struct {
        const char* what;
        TDay day;
        bool standby;
        std::string notice;  // empty: nothing is said
    } cases[] = {
        {"the accepted day plays", kHourRows, true, ""},
        {"no day, the standby list plays", kNotAccepted, true,
         "Нет принятого плейлиста на 14.12.2026, 10 ч. Играет дежурный список. День "
         "принимается в ZMOffice."},
        {"no day, nothing to play", kNotAccepted, false,
         "Нет принятого плейлиста на 14.12.2026, 10 ч. " + handList +
             " День принимается в ZMOffice."},
        {"the accepted day's hour used up, the standby list plays", kMarker, true,
         noneLeft + "Играет дежурный список."},
        {"the accepted day's hour used up, nothing to play", kMarker, false, noneLeft + handList},
        {"rows of another hour of the day, nothing to play", kOtherHour, false,
         noneLeft + handList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TQuery query;
            query.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
            query.ExecSQL();
        }
        queue.Queue.clear();
        station.host.Messages.clear();
        ClearStudioMonitor();
        // The day as the office accepts it: its marker row, then the hours' rows.
        if (c.day == kMarker || c.day == kHourRows)
            station.AddRows(kDay, -1, {TPlayRow{}}, -1);
        if (c.day == kOtherHour)
            station.AddRows(kDay, 11, {{0, "\\Eleven.wav", "eleven", "", 30}});
        if (c.day == kHourRows)
            station.AddRows(kDay, 10, {{0, "\\Day.wav", "day", "", 30}});
        if (c.standby)
            station.AddRows(73050, 10, {{0, "\\Standby.wav", "standby", "", 30}});
        clock.Current.GetDuty = true;
        playlist.PlayListLoader(true);
        if (c.notice.empty()) {
            EXPECT_TRUE(station.host.Messages.empty());
            EXPECT_TRUE(StudioMonitor.SystemMessages.empty());
            continue;
        }
        EXPECT_EQ(station.host.Messages, std::vector<std::string>{c.notice});
        ASSERT_FALSE(StudioMonitor.SystemMessages.empty());
        EXPECT_EQ(StudioMonitor.SystemMessages.front().Text, c.notice);
    }
}

TEST_F(HourPlaylistTest, AnHourThatRunsDryInItsJoiningWindowEndsAtOnce)
{
    clock.Current.AutoSNH = true;
    clock.Current.MeetWait = 60.0 / 86400;
    clock.Current.HourEnd = CurrentClock().NowDateTime() + 30.0 / 86400;
    clock.Current.GetDuty = true;
    playlist.PlayListLoader(true);
    EXPECT_NEAR(clock.Current.HourEnd, CurrentClock().NowDateTime(), 1e-9);
    ASSERT_EQ(station.host.TextEvents.size(), 1u);
    EXPECT_EQ(station.host.TextEvents[0].first, 24);
}

TEST_F(HourPlaylistTest, ASpecialModeDropsWhatItDeniesAndWithTheSettingLoadsItsOwnList)
{
    station.AddRows(kDay, 10, {{0, "\\Own.wav", "own", "", 30}});
    station.AddRows(73050 - 2, 10, {{0, "\\Mourn.wav", "mourning", "", 30}});
    for (const bool drop : {false, true}) {
        station.host.Mode = 0;
        station.host.Values.ExclDrop = drop;
        playlist.RunNewClock(true);
        auto advert = NewAirBlock(abAdvert, "ads", "");
        TMediaFileRec spot;
        spot.Title = "spot";
        spot.Mix.Length = 10;
        advert->Elements.push_back(spot);
        advert->DeniedModes = 1 << 2;
        queue.InsertAirBlock(std::move(advert), 0);
        ASSERT_EQ(queue.Queue.size(), 2u);

        station.host.Mode = 2;
        playlist.ChangeExclusion();
        std::vector<std::string> names;
        for (const TAirBlockPtr& block : queue.Queue)
            names.push_back(block->Name.str());
        EXPECT_EQ(names, (std::vector<std::string>{drop ? "mourning" : "own"})) << drop;
    }
    // Leaving normal air wrote the hour back before dropping it: its row is there beside the
    // mode's own list.
    EXPECT_EQ(SavedRows(10).size(), 2u);
}

TEST_F(HourPlaylistTest, ASpecialModeTakesTheSpotsItDeniesOutOfEveryBlock)
{
    ASSERT_TRUE(CreateTable(GetTablePath(kAdvRollTable), kAdvRollTable));
    AddStationRow(kAdvRollTable, {{"FName", "Quiet"}, {"FDenied", int64_t{1 << 1}}});
    AddStationRow(kAdvRollTable, {{"FName", "Loud"}, {"FDenied", int64_t{1 << 3}}});
    auto spot = [](const std::string& name) {
        TMediaFileRec e;
        e.Title = name;
        e.Kind = etAdvRoll;
        e.Mix.Length = 10;
        return e;
    };
    TMediaFileRec song;
    song.Title = "Quiet";  // a song of the same name as a denied spot is no spot
    song.Mix.Length = 100;
    auto advert = NewAirBlock(abAdvert, "ads", "");
    for (const char* name : {"Quiet", "Plain", "Loud"})
        advert->Elements.push_back(spot(name));
    advert->Marks = {0, 0, 3, 3, 3, 3};
    auto lone = NewAirBlock(etAdvRoll, "lone", "");
    lone->Elements.push_back(spot("Quiet"));
    auto songBlock = NewAirBlock(abSong, "song", "");
    songBlock->Elements.push_back(song);
    queue.Queue.push_back(std::move(advert));
    queue.Queue.push_back(std::move(lone));
    queue.Queue.push_back(std::move(songBlock));

    station.host.Mode = 1;
    playlist.ChangeExclusion();
    ASSERT_EQ(queue.Queue.size(), 2u) << "a block left without elements goes";
    std::vector<std::string> titles;
    for (const TMediaFileRec& e : queue.Queue[0]->Elements)
        titles.push_back(e.Title.str());
    EXPECT_EQ(titles, (std::vector<std::string>{"Plain", "Loud"}));
    EXPECT_EQ(queue.Queue[0]->Marks[bmEndSting], 2) << "the marks follow the removal";
    EXPECT_EQ(queue.Queue[1]->Name.str(), "song");
}

TEST_F(HourPlaylistTest, TheHoursRunInfoBlockGoesOnAirOnceAtTheNewHour)
{
    std::vector<std::string> asked;
    playlist.RunInfoBlock = [&asked](const std::string& name) {
        asked.push_back(name);
        auto block = NewAirBlock(abInfo, name, "");
        TMediaFileRec roll;
        roll.Title = "roll";
        roll.Mix.Length = 20;
        block->Elements.push_back(roll);
        return block;
    };
    int blockState = 0;
    playlist.RelayBlockState = [&blockState] { return blockState; };
    station.AddRows(kDay, 10, {{0, "\\Own.wav", "own", "", 30}});
    clock.Current.RunInfo = "News";
    playlist.RunNewClock(false);
    EXPECT_TRUE(asked.empty()) << "the first hour after the start has no extras";

    for (const int state : {0, 2}) {
        SCOPED_TRACE("block state " + std::to_string(state));
        blockState = state;
        asked.clear();
        clock.Current.RunInfo = "News";
        playlist.RunNewClock(true);
        EXPECT_EQ(asked, (std::vector<std::string>{"News"}));
        EXPECT_TRUE(clock.Current.RunInfo.empty()) << "once an hour";
        ASSERT_EQ(queue.Queue.size(), 2u);
        const TAirBlock& info = *queue.Queue.front();
        EXPECT_EQ(info.Name.str(), "News");
        // While the relay is on air the block starts at once; inside a relay block (or in
        // local programme) the detector decides.
        EXPECT_EQ(info.MayStartAtOnce, state == 0);
        EXPECT_EQ(info.WaitUntil > 0, state == 0);
        EXPECT_EQ(queue.Queue[1]->Name.str(), "own");
        queue.Queue.clear();
    }
}

TEST_F(HourPlaylistTest, ABlockTheFillUpEmptiedLeavesTheQueueAndItsCallerForgetsIt)
{
    TMediaFileRec spot;
    spot.Kind = etAdvRoll;
    spot.Path = "D:\\MUSIC\\SPOT.WAV";
    queue.Queue.push_back(NewAirBlock(abSong, "Song", "Band"));
    queue.Queue.back()->Elements.push_back(spot);
    queue.Queue.push_back(NewAirBlock(abAdvert, "Emptied", ""));
    TAirBlock* emptied = queue.Queue.back().get();
    queue.Queue.push_back(NewAirBlock(abInfo, "Full", ""));
    queue.Queue.back()->Elements.push_back(spot);
    TAirBlock* full = queue.Queue.back().get();
    // A block the engine still builds for itself is not the queue's to drop.
    TAirBlock building;
    TAirBlock* own = &building;
    TAirBlock* none = nullptr;

    playlist.OnCheckFreeBlk(own);
    playlist.OnCheckFreeBlk(full);
    playlist.OnCheckFreeBlk(none);
    EXPECT_EQ(own, &building);
    EXPECT_EQ(full, queue.Queue[2].get());
    EXPECT_EQ(queue.Queue.size(), 3u);
    queue.ViewChanged = false;
    playlist.OnCheckFreeBlk(emptied);
    EXPECT_EQ(emptied, nullptr);
    ASSERT_EQ(queue.Queue.size(), 2u);
    EXPECT_EQ(queue.Queue[1]->Name, "Full");
    EXPECT_TRUE(queue.ViewChanged);
}

TEST_F(HourPlaylistTest, ARelaySwitchTakesTheBlockIntroAtTheHeadAndItsChannel)
{
    TZMPlayer player(false);
    THourPlaylist relayed{station.host, queue, clock, &player};
    relayed.OnRemoveVlet();  // an empty queue has nothing to give up

    TMediaFileRec intro;
    intro.Kind = etBeginBlock;
    intro.Path = ResolveStoredPath("D:\\MUSIC" + station.MusicTone("INTRO.WAV", 2, 0, 1000, 8000)).string();
    ASSERT_TRUE(player.AddChannel(intro));
    TMediaFileRec spot;
    spot.Kind = etAdvRoll;
    spot.Path = "D:\\MUSIC\\SPOT.WAV";
    queue.Queue.push_back(NewAirBlock(abAdvert, "Block", ""));
    queue.Queue.back()->Elements = {intro, spot};
    // An intro further down the queue is not the one the relay cut into.
    queue.Queue.push_back(NewAirBlock(abAdvert, "Later", ""));
    queue.Queue.back()->Elements = {intro};
    queue.Queue.back()->Elements[0].ChannelId = 0;

    queue.ViewChanged = false;
    relayed.OnRemoveVlet();
    EXPECT_FALSE(player.HasChannel(intro.ChannelId));
    ASSERT_EQ(queue.Queue[0]->Elements.size(), 1u);
    EXPECT_EQ(queue.Queue[0]->Elements[0].Kind, etAdvRoll);
    EXPECT_TRUE(queue.ViewChanged);
    relayed.OnRemoveVlet();  // a spot at the head stays
    EXPECT_EQ(queue.Queue[0]->Elements.size(), 1u);
    EXPECT_EQ(queue.Queue[1]->Elements.size(), 1u);
}

TEST_F(HourPlaylistTest, ATickMarksItsStepsAndAFailedRebuildLeavesTheNextTickFree)
{
    ClearStudioMonitor();
    int rebuilds = 0;
    playlist.OnViewChanged = [&rebuilds] {
        if (++rebuilds == 1)
            throw std::runtime_error("grid gone");
    };
    queue.MarkViewChanged();
    EXPECT_THROW(playlist.TimerTick(), std::runtime_error);
    EXPECT_EQ(StudioMonitor.CurrentControlPoint, "PlayList.Upd");
    queue.MarkViewChanged();
    playlist.TimerTick();
    EXPECT_EQ(rebuilds, 2);
    playlist.TimerTick();  // nothing changed: no rebuild
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(StudioMonitor.CurrentControlPoint, "PlayList.Tick");
    ClearStudioMonitor();
}

// The hour loaded at the start goes on after the last element with a start row in the hour's
// report since the last orderly stop (an orderly stop wrote the rest of the hour back). Rows
// of other programs' events and of elements not in the list are passed over; a file that
// could not be played counts by its error row.
TEST_F(HourPlaylistTest, TheHourLoadedAtTheStartGoesOnAfterWhatTheReportShowsPlayed)
{
    const double hourStart = kDay + 10.0 / 24;
    auto played = [&](const std::string& title, int second) {
        return TRecordedRow{-1, title, "A", hourStart + second / 86400.0, etMusic, 4.0};
    };
    auto event = [&](int code, const std::string& title, int second) {
        return TRecordedRow{code, title, "", hourStart + second / 86400.0, etMusic, 0.0};
    };
    struct Case {
        const char* what;
        std::vector<std::string> list;
        std::vector<TRecordedRow> report;
        std::vector<std::string> queued;
    };
    const std::vector<Case> cases = {
        {"nothing reported", {"a", "b", "c"}, {}, {"a", "b", "c"}},
        {"killed in c",
         {"a", "b", "c", "d"},
         {event(rtHourStart, "Clock", 0), played("a", 1), event(rtJingle, "spot", 2),
          played("b", 3), played("c", 5)},
         {"d"}},
        {"killed after a missing b",
         {"a", "b", "c"},
         {played("a", 1), event(rtError, "don't exists: D:\\MUSIC\\B.WAV", 4)},
         {"c"}},
        {"an earlier hour's rows do not count",
         {"a", "b"},
         {TRecordedRow{-1, "a", "A", hourStart - 10 / 86400.0, etMusic, 4.0}},
         {"a", "b"}},
        {"stopped in order after a and b: the rest was written back, a comes again later",
         {"c", "a", "d"},
         {played("a", 1), played("b", 3), event(rtExit, "Exit", 4), event(rtStart, "Start", 6)},
         {"c", "a", "d"}},
        {"stopped in order, started again and killed in d",
         {"c", "d", "e"},
         {played("a", 1), played("b", 3), event(rtExit, "Exit", 4), played("c", 6), played("d", 9)},
         {"e"}},
        {"every element reported", {"a", "b"}, {played("a", 1), played("b", 3)}, {}},
        {"stopped in order in hour 11, started early by hand: this hour's rows were not written",
         {"a", "b", "c"},
         {played("a", 1), played("b", 3),
          TRecordedRow{rtHourStart, "Eleven", "11", hourStart + 4 / 86400.0, etMusic, 0.0},
          event(rtExit, "Exit", 6)},
         {"c"}},
        {"stopped in order after this hour started again",
         {"c", "a", "d"},
         {played("a", 1), played("b", 3),
          TRecordedRow{rtHourStart, "Clock", "10", hourStart + 4 / 86400.0, etMusic, 0.0},
          event(rtExit, "Exit", 6)},
         {"c", "a", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAirBlockQueue local;
        THourClock hours{station.host};
        hours.Current = clock.Current;
        THourPlaylist loaded{station.host, local, hours, nullptr};
        TQuery clear;
        clear.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
        clear.ExecSQL();
        std::vector<TPlayRow> rows;
        for (const std::string& title : c.list)
            rows.push_back({0, "\\" + AnsiUpperCase(title) + ".WAV", title, "A", 4.0});
        station.AddRows(kDay, 10, rows);
        station.host.Rows = c.report;
        loaded.PlayListLoader(true);
        std::vector<std::string> queued;
        for (const auto& block : local.Queue)
            queued.push_back(block->Name.str());
        EXPECT_EQ(queued, c.queued);
        // Later loadings in the same run (a special mode ended, the list read again) read the
        // hour as it stands, but for rows the start found all played: they stay played.
        loaded.ClearPlayList();
        loaded.PlayListLoader(true);
        EXPECT_EQ(local.Queue.size(), c.queued.empty() ? 0 : c.list.size());
    }
}

TEST_F(HourPlaylistTest, ARowBehindALinkOutOfTheMediaFoldersOrAFileInACommandRowIsNeverOpened)
{
    const std::filesystem::path d = station.folder.path() / "d";
    station.folder.write("private/secret.wav", "x");
    std::filesystem::create_symlink(station.folder.path() / "private" / "secret.wav",
                                    d / "MUSIC" / "LINK.WAV");
    std::filesystem::create_symlink(station.folder.path() / "private", d / "JINGLES" / "away");
    station.AddRows(kDay, 10,
                    {{0, "\\Link.wav", "link"},
                     {5, "\\away\\secret.wav", "away"},
                     {9, "/etc/passwd", "file"},
                     {9, ":Stop", "stop"},
                     {0, "\\Song.wav", "song"}});
    EXPECT_EQ(playlist.ReadBroadPlayList(kDay), 5);
    std::vector<uint16_t> kinds;
    for (const TAirBlockPtr& block : queue.Queue)
        kinds.push_back(block->Elements.at(0).Kind);
    EXPECT_EQ(kinds, (std::vector<uint16_t>{etError, etError, etError, etCommand, etMusic}));
}

namespace {

std::vector<std::string> QueuedNames(const TAirBlockQueue& queue)
{
    std::vector<std::string> names;
    for (const TAirBlockPtr& block : queue.Queue)
        names.push_back(block->Name.str());
    return names;
}

bool Told(const std::vector<std::string>& messages, const std::string& text)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&text](const std::string& m) { return m.find(text) != std::string::npos; });
}

std::filesystem::path PlayListFile()
{
    return ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList));
}

}  // namespace

// Saving writes back only the hour's own list as it was loaded, with the presenter's edits, and
// only while the table still holds the rows it loaded: rows another workplace wrote after the
// loading (the office accepted the day) are never deleted. Old days go in every case.
TEST_F(HourPlaylistTest, SavingNeverDeletesRowsAnotherWorkplaceWroteAfterTheHourWasLoaded)
{
    const std::vector<TPlayRow> accepted = {
        {0, "\\A.wav", "accepted a"}, {0, "\\B.wav", "accepted b"}, {0, "\\C.wav", "accepted c"}};
    const struct {
        const char* what;
        bool ownRows;  // the hour had rows of its own when it was loaded
        bool standby;  // standby rows for the hour
        bool office;   // the office wrote the hour's rows after the loading
        std::vector<std::string> saved;
    } cases[] = {
        {"own list edited by the presenter", true, false, false, {"own b"}},
        {"hand list, the day accepted meanwhile",
         false,
         false,
         true,
         {"accepted a", "accepted b", "accepted c"}},
        {"standby list, the day accepted meanwhile",
         false,
         true,
         true,
         {"accepted a", "accepted b", "accepted c"}},
        {"standby list, nothing accepted", false, true, false, {}},
        {"own list, the day accepted again meanwhile",
         true,
         false,
         true,
         {"accepted a", "accepted b", "accepted c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TQuery clear;
            clear.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
            clear.ExecSQL();
        }
        station.AddRows(kDay - 3, 10, {{0, "\\Old.wav", "old"}});
        if (c.ownRows)
            station.AddRows(kDay, 10, {{0, "\\OwnA.wav", "own a"}, {0, "\\OwnB.wav", "own b"}});
        if (c.standby)
            station.AddRows(kStandbyDay, 10, {{0, "\\Standby.wav", "standby"}});
        clock.Current.GetDuty = c.standby;
        TAirBlockQueue local;
        THourPlaylist loaded{station.host, local, clock, nullptr};
        loaded.PlayListLoader(true);
        if (c.ownRows)
            local.DeleteQueuedBlock(0);  // the presenter took the first song out
        else if (!c.standby)
            local.InsertAirBlock(NewAirBlock(abSong, "by hand", ""), 0);
        if (c.office) {
            TQuery rewrite;
            rewrite.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) +
                            "\" WHERE FDate = :d AND FHour = 10");
            rewrite.ParamByName("d").SetAsDate(kDay);
            rewrite.ExecSQL();
            station.AddRows(kDay, 10, accepted);
        }
        loaded.SavePlayList();
        EXPECT_EQ(station.HourRowNames(kDay, 10), c.saved);
        EXPECT_TRUE(station.HourRowNames(kDay - 3, 10).empty()) << "days more than two back go";
    }
}

// A studio whose hour had no rows (the hand list) takes the day the office accepts while it
// runs, at the next element or, while its air is empty, within a second, and says so; the
// presenter's block stays ahead of it, and a close then writes back the rest of that list.
TEST_F(HourPlaylistTest, AnHourWithoutRowsTakesTheDayAcceptedMeanwhile)
{
    playlist.RunNewClock(false);
    EXPECT_EQ(playlist.SourceCaption, "Ручной список 10");
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "the air is empty" : "an element starts");
        station.host.Messages.clear();
        if (!silent) {
            playlist.RunNewClock(false);
            queue.InsertAirBlock(NewAirBlock(abSong, "by hand", ""), 0);
            queue.Queue[0]->Elements.emplace_back();
            queue.Queue[0]->Elements[0].Title = "by hand";
        }
        playlist.TimerTick();
        EXPECT_EQ(queue.Queue.size(), silent ? 0u : 1u) << "nothing accepted yet";
        station.AddRows(kDay, 10, {{0, "\\A.wav", "a"}, {0, "\\B.wav", "b"}});
        if (silent) {
            station.clock.Advance(StepRetryMs);
            playlist.TimerTick();
        } else {
            playlist.TimerTick();
            EXPECT_EQ(queue.Queue.size(), 1u) << "taken at the next element, not by a tick";
            playlist.ElementStarted(queue.Queue[0]->Elements[0]);
        }
        const std::vector<std::string> taken = silent
                                                   ? std::vector<std::string>{"a", "b"}
                                                   : std::vector<std::string>{"by hand", "a", "b"};
        ASSERT_EQ(QueuedNames(queue), taken);
        EXPECT_EQ(playlist.SourceCaption, "Список 10");
        EXPECT_TRUE(Told(station.host.Messages, "Плейлист часа 10 принят в ZMOffice"));
        queue.Queue.erase(queue.Queue.begin() + (silent ? 0 : 1));  // "a" went on air
        playlist.SavePlayList();
        const std::vector<std::string> saved =
            silent ? std::vector<std::string>{"b"} : std::vector<std::string>{"by hand", "b"};
        EXPECT_EQ(station.HourRowNames(kDay, 10), saved);
        TQuery clear;
        clear.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
        clear.ExecSQL();
    }
}

// The next hour's rows cannot be read: the air line and the work monitor name the table and
// the cause in words, not in the engine's English.
TEST_F(HourPlaylistTest, AFailedReadingOfTheNextHourIsToldByItsCause)
{
    LockingChild other(PlayListFile(), F_WRLCK);
    ASSERT_TRUE(other.locked());
    ClearStudioMonitor();
    {
        const TTickTableWaits tableWaits;
        playlist.ReadNextHour(clock.Next);
    }
    ASSERT_EQ(station.host.Messages.size(), 1u);
    EXPECT_EQ(station.host.Messages[0].rfind("Плейлист следующего часа 11 не читается: таблица "
                                             "«PlayList.db» занята другим рабочим местом",
                                             0),
              0u)
        << station.host.Messages[0];
    ASSERT_FALSE(StudioMonitor.SystemMessages.empty());
    EXPECT_EQ(StudioMonitor.SystemMessages.back().Text.substr(0, 60),
              station.host.Messages[0].substr(0, 60));
    ClearStudioMonitor();
}

// A special mode begins while another workplace holds the playlist table: the save at the
// mode's start fails, as every table step of a tick may, and is tried again a second later
// until the table is free; then the hour is written back and the mode's own list plays.
TEST_F(HourPlaylistTest, ASpecialModeStartedWhileThePlaylistTableIsHeldTakesEffectOnceItIsFree)
{
    station.AddRows(kDay, 10, {{0, "\\OwnA.wav", "own a"}, {0, "\\OwnB.wav", "own b"}});
    station.AddRows(SpecialModeDay(1), 10, {{0, "\\Mourn.wav", "mourning"}});
    station.host.Values.ExclDrop = true;
    playlist.RunNewClock(false);
    queue.DeleteQueuedBlock(0);  // "own a" went on air
    ClearStudioMonitor();
    {
        LockingChild other(PlayListFile(), F_WRLCK);
        ASSERT_TRUE(other.locked());
        station.host.Mode = 1;
        {
            const TTickTableWaits tableWaits;
            EXPECT_NO_THROW(playlist.ChangeExclusion());
        }
        EXPECT_TRUE(playlist.ModeChangePending());
        EXPECT_EQ(QueuedNames(queue), std::vector<std::string>{"own b"});
        ASSERT_EQ(StudioMonitor.SystemMessages.size(), 1u);
        EXPECT_NE(StudioMonitor.SystemMessages[0].Text.find("занята другим рабочим местом"),
                  std::string::npos)
            << StudioMonitor.SystemMessages[0].Text;
        for (int second = 0; second < 3; ++second) {
            station.clock.Advance(StepRetryMs);
            const TTickTableWaits tableWaits;
            playlist.TimerTick();
        }
        EXPECT_TRUE(playlist.ModeChangePending());
        EXPECT_EQ(StudioMonitor.SystemMessages.size(), 1u) << "told once";
    }
    playlist.TimerTick();
    EXPECT_TRUE(playlist.ModeChangePending()) << "tried again a second after the last try";
    station.clock.Advance(StepRetryMs);
    playlist.TimerTick();
    EXPECT_FALSE(playlist.ModeChangePending());
    EXPECT_EQ(QueuedNames(queue), std::vector<std::string>{"mourning"});
    EXPECT_EQ(station.HourRowNames(kDay, 10), std::vector<std::string>{"own b"});
    station.clock.Advance(StepRetryMs);
    playlist.TimerTick();
    EXPECT_EQ(QueuedNames(queue), std::vector<std::string>{"mourning"}) << "done once";
    ClearStudioMonitor();
}

// Another workplace holds the playlist table while the hour ahead is read again (the next-hour
// button, the chain going on when the list ran dry, across midnight into hour 0 of the next
// day, a reading of another hour): what was read of the hour before stays, and it plays at the
// hour's start, whose own reading fails. A failed reading of another hour shows none of those
// rows as that hour's.
TEST_F(HourPlaylistTest, TheHourReadAheadPlaysAtItsStartWhicheverReadingFailedMeanwhile)
{
    enum TThen { kButton, kRunsDry, kOtherHour };
    const struct {
        const char* what;
        double date;
        int hour;  // the hour on air
        TThen then;
    } cases[] = {
        {"the next-hour button", kDay, 10, kButton},
        {"the list runs dry", kDay, 10, kRunsDry},
        {"the list runs dry before midnight", kDay, 23, kRunsDry},
        {"the next-hour button before midnight", kDay, 23, kButton},
        {"another hour read", kDay, 10, kOtherHour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TQuery clear;
            clear.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
            clear.ExecSQL();
        }
        const THourRecord onAir = NominalHour(c.date, c.hour);
        const THourRecord ahead = NominalHour(c.date, c.hour + 1);
        const THourRecord after = NominalHour(ahead.Date, ahead.Hour + 1);
        station.AddRows(onAir.Date, onAir.Hour, {{0, "\\Own.wav", "own"}});
        station.AddRows(ahead.Date, ahead.Hour, {{0, "\\A.wav", "a"}, {0, "\\B.wav", "b"}});
        TAirBlockQueue local;
        THourClock hours{station.host};
        hours.Current = onAir;
        hours.Next = ahead;
        THourPlaylist loaded{station.host, local, hours, nullptr};
        loaded.RunNewClock(false);
        ASSERT_EQ(QueuedNames(local), std::vector<std::string>{"own"});
        ASSERT_EQ(local.NextHour.size(), 2u);

        LockingChild other(PlayListFile(), F_WRLCK);
        ASSERT_TRUE(other.locked());
        {
            const TTickTableWaits tableWaits;
            switch (c.then) {
                case kButton:
                    loaded.ReadNextHour(hours.Next);
                    EXPECT_EQ(local.NextHour.size(), 2u) << "still shown";
                    break;
                case kRunsDry:
                    local.DeleteQueuedBlock(0);
                    loaded.PlayListIsFree();
                    EXPECT_EQ(local.NextHour.size(), 2u) << "still shown";
                    break;
                case kOtherHour:
                    loaded.ReadNextHour(after);
                    EXPECT_TRUE(local.NextHour.empty()) << "not shown as the other hour's";
                    break;
            }
        }
        hours.Current = ahead;
        hours.Next = after;
        {
            const TTickTableWaits tableWaits;
            loaded.RunNewClock(false);
        }
        EXPECT_TRUE(loaded.HourListUnread());
        EXPECT_EQ(QueuedNames(local), (std::vector<std::string>{"a", "b"}));
    }
}

// The disk fills while the hour is written back, after any number of its changes: the hour's
// rows stay as they were (no hour cut short), and the next save, with room on the disk, writes
// the hour and the old days go.
TEST_F(HourPlaylistTest, ASaveCutOffPartWayLeavesTheHourAsItWasAndTheNextSaveWritesIt)
{
    const std::vector<std::string> loadedNames = {"a", "b", "c", "d"};
    const std::vector<std::string> edited = {"c", "d", "by hand"};
    int cut = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 200);
        SCOPED_TRACE("cut after change " + std::to_string(n));
        {
            TQuery clear;
            clear.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
            clear.ExecSQL();
        }
        station.AddRows(kDay - 3, 10, {{0, "\\Old.wav", "old"}});
        std::vector<TPlayRow> rows;
        for (const std::string& name : loadedNames)
            rows.push_back({0, "\\" + name + ".wav", name});
        station.AddRows(kDay, 10, rows);
        TAirBlockQueue local;
        THourPlaylist loaded{station.host, local, clock, nullptr};
        loaded.PlayListLoader(true);
        ASSERT_EQ(QueuedNames(local), loadedNames);
        local.DeleteQueuedBlock(0);  // "a" and "b" went on air
        local.DeleteQueuedBlock(0);
        TAirBlockPtr byHand = NewAirBlock(abSong, "by hand", "");
        byHand->Elements.emplace_back();
        byHand->Elements.back().Title = "by hand";
        byHand->Elements.back().Path = "D:\\MUSIC\\HAND.WAV";
        local.InsertAirBlock(std::move(byHand), int(local.Queue.size()));

        bool crashed = false;
        {
            paradox::testing::CrashingFiles disk(n, false);
            paradox::SetDefaultFiles(&disk);
            try {
                loaded.SavePlayList();
            } catch (const std::exception&) {}
            paradox::SetDefaultFiles(nullptr);
            crashed = disk.crashed();
        }
        if (!crashed) {
            EXPECT_EQ(station.HourRowNames(kDay, 10), edited);
            EXPECT_TRUE(station.HourRowNames(kDay - 3, 10).empty());
            break;
        }
        ++cut;
        EXPECT_EQ(station.HourRowNames(kDay, 10), loadedNames) << "as it was";
        loaded.SavePlayList();
        EXPECT_EQ(station.HourRowNames(kDay, 10), edited) << "written by the next save";
        EXPECT_TRUE(station.HourRowNames(kDay - 3, 10).empty());
    }
    EXPECT_GT(cut, 1);
}

// Nothing of the hour's own is to be written back (the hand list, the standby list, an hour
// whose rows could not be read): a save while another workplace holds the playlist table, or
// while it is damaged, neither waits for it nor fails, and the table stays as it was.
TEST_F(HourPlaylistTest, ASaveWithNothingOfTheHoursOwnToWriteNeverFailsOnAHeldOrDamagedTable)
{
    enum TList { kHandList, kStandbyList, kUnreadHour };
    const std::pair<TList, const char*> lists[] = {
        {kHandList, "the hand list"}, {kStandbyList, "the standby list"}, {kUnreadHour, "unread"}};
    for (const auto& [list, name] : lists)
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(name) +
                         (damaged ? ", the table damaged" : ", the table held"));
            {
                TQuery clear;
                clear.SQL.Add("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) + "\"");
                clear.ExecSQL();
            }
            station.AddRows(kDay - 3, 10, {{0, "\\Old.wav", "old"}});
            station.AddRows(kStandbyDay, 10, {{0, "\\Standby.wav", "standby"}});
            if (list == kUnreadHour)
                station.AddRows(kDay, 10, {{0, "\\Own.wav", "own"}});
            clock.Current.GetDuty = list == kStandbyList;
            TAirBlockQueue local;
            THourPlaylist loaded{station.host, local, clock, nullptr};
            std::optional<UnreadableTable> fault;
            if (list != kUnreadHour)
                loaded.RunNewClock(false);
            fault.emplace(PlayListFile(), damaged);
            if (list == kUnreadHour) {
                const TTickTableWaits tableWaits;
                loaded.RunNewClock(false);
                ASSERT_TRUE(loaded.HourListUnread());
            }
            EXPECT_NO_THROW(loaded.SavePlayList());
            fault.reset();
            EXPECT_EQ(station.HourRowNames(kDay - 3, 10), std::vector<std::string>{"old"});
            EXPECT_EQ(station.HourRowNames(kStandbyDay, 10), std::vector<std::string>{"standby"});
        }
}
