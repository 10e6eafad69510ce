/*
 * Checks the playlist view of the running hour: how the queue of air blocks becomes rows with
 * texts, colours, start times and markers, and how holding, moving, deleting and inserting act on
 * that queue. The tests fill a TAirBlockQueue by hand through Song, Block and Append, call the
 * free functions of the view, and compare rows, texts or the queue itself. Moments are dates
 * counted in days, while lengths and offsets are in seconds, hence the divisions by 86400. Each
 * test that needs a queue, host or dialog service builds its own, so the tests share only the
 * constant kNow and can run in any order.
 */
#include "studio/onair/HourPlaylistView.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "studio/onair/OnAirTestStation.h"

namespace {

// Fixed instead of read from the clock, so that texts such as "10:03:00" can be compared
// literally. It is passed to the view functions as the current moment.
const double kNow = EncodeDate(2026, 12, 14) + 10.0 / 24;  // 10:00:00

// Makes a music element whose title is derived from its path, which the double-song test relies
// on. Mix fields other than the length keep their defaults, so a test that needs a start or an
// intro sets it afterwards.
TMediaFileRec Song(const std::string& path, const std::string& artist, double length = 100)
{
    TMediaFileRec e;
    e.Kind = etMusic;
    e.Path = path;
    e.Artist = artist;
    e.Title = "T " + path;
    e.Mix.Length = float(length);
    return e;
}

TAirBlockPtr Block(uint16_t kind, std::vector<TMediaFileRec> elements, const std::string& name = "name")
{
    TAirBlockPtr block = NewAirBlock(kind, name, "second");
    block->Elements = std::move(elements);
    return block;
}

// Writes straight to the vector and leaves ViewChanged alone, so a test that expects the flag sees
// the work of the function it calls.
void Append(TAirBlockQueue& queue, TAirBlockPtr block) { queue.Queue.push_back(std::move(block)); }

}  // namespace

TEST(HourPlaylistView, EachKindHasItsImageColourAndTexts)
{
    TRecordingHost host;
    struct Case {
        uint16_t kind;
        int image;
        int color;
        std::string first;
        std::string second;
    };
    // "Title" in the last column means the row shows the element's title, "Block" that it shows
    // the block's own name. Kind 32 shares the song's image and texts but has its own colour, and
    // abEmergency expects -1 for both image and colour.
    const std::vector<Case> cases = {
        {abSong, 0, 14, "Artist", "Title"},
        {32, 0, 24, "Artist", "Title"},
        {abJingle, 1, 15, "Джингл", "Title"},
        {abAdvert, 2, 21, "Рекламный блок", "Block"},
        {abInfo, 3, 17, "Миниплейлист", "Block"},
        {abCommand, 3, 21, "", "Block"},
        {abEffect, 4, 19, "Эффект", "Block"},
        {abUnderlay, 5, 18, "Подложка", "Block"},
        {abVoiceTrack, 6, 20, "VoiceTrack", "Title"},
        {abHook, 7, 26, "Нарезка", "Title"},
        {abAddHour, 8, 25, "Добивка часа", "Block"},
        {abEmergency, -1, -1, "", "Block"},
    };
    for (const Case& c : cases) {
        TMediaFileRec e = Song("\\A.WAV", "Artist");
        // Replaces the title made from the path, so that it can't be confused with the block's
        // name in the expected texts.
        e.Title = "Title";
        TAirBlockPtr block = Block(c.kind, {e}, "Block");
        std::string first, second;
        BlockRowTexts(*block, host, first, second);
        EXPECT_EQ(BlockImageIndex(block->KindByte()), c.image) << c.kind;
        EXPECT_EQ(BlockColorIndex(block->KindByte()), c.color) << c.kind;
        EXPECT_EQ(first, c.first) << c.kind;
        EXPECT_EQ(second, c.second) << c.kind;
    }
}

TEST(HourPlaylistView, RowsCountFromWhatIsLeftOnAirAndEndWithTheTotal)
{
    TRecordingHost host;
    TAirBlockQueue queue;
    queue.OnAir = Block(abSong, {Song("\\ON.WAV", "A", 20)});
    TMediaFileRec intro = Song("\\B.WAV", "B", 60);
    // Playing begins 2 s into the file, so the row counts 60 - 2 = 58 s and its lead time is 12 -
    // 2 = 10 s, shown as "In: 00:10".
    intro.Mix.Start = 2;
    intro.Mix.Intro = 12;
    TMediaFileRec shortIntro = Song("\\C.WAV", "C", 40);
    // An intro this short gives a lead time of 0 and an empty text, not "In: 00:00".
    shortIntro.Mix.Intro = 0.4f;
    shortIntro.Mix.NoAutoMix = true;
    Append(queue, Block(abSong, {intro}));
    Append(queue, Block(abSong, {shortIntro}));
    TAirBlockPtr advert = Block(abAdvert, {Song("\\S1.WAV", "", 30)});
    // For a timed block the lead time is the time left until it is due, here 90 s, shown with a
    // minus as "-01:30".
    advert->WaitUntil = kNow + 90.0 / 86400;
    Append(queue, std::move(advert));

    const TPlaylistView view = BuildPlaylistView(queue, 5, 0, {}, kNow, host);
    ASSERT_EQ(view.Rows.size(), 4u);
    EXPECT_DOUBLE_EQ(view.Rows[0].StartOffset, 25);  // 5 s left + the block on air's 20 s
    EXPECT_DOUBLE_EQ(view.Rows[1].StartOffset, 25 + 58);
    EXPECT_DOUBLE_EQ(view.Rows[2].StartOffset, 25 + 58 + 40);
    EXPECT_DOUBLE_EQ(view.Rows[0].LeadTime, 10);
    EXPECT_TRUE(view.Rows[0].AutoMix);
    EXPECT_DOUBLE_EQ(view.Rows[1].LeadTime, 0);
    EXPECT_FALSE(view.Rows[1].AutoMix);
    EXPECT_TRUE(view.Rows[2].Timed);
    // Compared with a tolerance because WaitUntil is a day count in a double: turning the small
    // difference back into seconds does not give exactly 90.
    EXPECT_NEAR(view.Rows[2].LeadTime, 90, 1e-3);
    // The closing total row has no block behind it, which Index -1 marks. Its length is the sum 58
    // + 40 + 30 = 128, and its offset 25 + 128 = 153 is the moment the list ends.
    EXPECT_EQ(view.Rows[3].Index, -1);
    EXPECT_DOUBLE_EQ(view.Rows[3].Length, 58 + 40 + 30);
    EXPECT_DOUBLE_EQ(view.Rows[3].StartOffset, 25 + 128);
    EXPECT_EQ(LeadTimeText(view.Rows[0]), "In: 00:10");
    EXPECT_EQ(LeadTimeText(view.Rows[2]), "-01:30");
    EXPECT_EQ(LeadTimeText(view.Rows[1]), "");
}

TEST(HourPlaylistView, TheForecastAdvertMarksItsRowAndShiftsTheRowsAfterIt)
{
    TRecordingHost host;
    TAirBlockQueue queue;
    for (int i = 0; i < 4; ++i)
        Append(queue, Block(abSong, {Song("\\S" + std::to_string(i) + ".WAV", "A" + std::to_string(i), 60)}));
    TBreakForecast forecast;
    forecast.AdvertInsert = kNow + 90.0 / 86400;  // between the starts of rows 1 (60 s) and 2 (120 s)
    forecast.AdvertLength = 45;
    // By the plain offsets the first row starting after 160 s would be row 3, at 180 s. Only the
    // 45 s of advertising bring the mark to row 2.
    forecast.InfoInsert = kNow + 160.0 / 86400;
    forecast.InfoLength = 15;
    // Row 0 starts at 0 s, before this moment, so the mark goes to row 1, the next one to start.
    // The announcement adds no time to the rows.
    forecast.Announcement = kNow + 10.0 / 86400;

    // With 0 as the third argument the forecast is left out: no row is marked and the offsets are
    // plain sums of 60 s.
    const TPlaylistView plain = BuildPlaylistView(queue, 0, 0, forecast, kNow, host);
    // -2 stands for no marked row; -1 is already the Index of the total row.
    EXPECT_EQ(plain.AdvertRow, -2);
    EXPECT_DOUBLE_EQ(plain.Rows[2].StartOffset, 120);

    const TPlaylistView view = BuildPlaylistView(queue, 0, 2, forecast, kNow, host);
    EXPECT_EQ(view.AdvertRow, 2);
    EXPECT_DOUBLE_EQ(view.Rows[1].StartOffset, 60);
    // The information block counts the advertising block's length too: row 2 now starts at
    // 165 s, past its moment, and both push it back.
    EXPECT_EQ(view.InfoRow, 2);
    EXPECT_DOUBLE_EQ(view.Rows[2].StartOffset, 120 + 45 + 15);
    EXPECT_DOUBLE_EQ(view.Rows[3].StartOffset, 180 + 60);
    EXPECT_EQ(view.AnnounceRow, 1);
    // The advertising and information marks both fall on row 2; the announcement on row 1 is not
    // counted here.
    EXPECT_EQ(view.MarkersOn(2), 2);
    // The number shown is the row index plus one, and 180 s after 10:00:00 gives 10:03:00.
    EXPECT_EQ(TimeColumnText(view.Rows[2], 2, kNow), "3\n10:03:00");
}

TEST(HourPlaylistView, TheTimeColumnFollowsTheViewMode)
{
    // Index 4 is shown as 5, and 125 s is either "-02:05" as a countdown or 10:02:05 as a time of
    // day. Modes 1 and 2 put the number above one of these, modes 3 and 4 show the time alone.
    TPlaylistViewRow row;
    row.Index = 4;
    row.StartOffset = 125;
    EXPECT_EQ(TimeColumnText(row, 0, kNow), "5");
    EXPECT_EQ(TimeColumnText(row, 1, kNow), "5\n-02:05");
    EXPECT_EQ(TimeColumnText(row, 2, kNow), "5\n10:02:05");
    EXPECT_EQ(TimeColumnText(row, 3, kNow), "-02:05");
    EXPECT_EQ(TimeColumnText(row, 4, kNow), "10:02:05");
    // Stepping past the last mode wraps to 0, whereas ClampViewMode below stops at the nearest
    // end.
    EXPECT_EQ(NextViewMode(4), 0);
    EXPECT_EQ(NextViewMode(2), 3);
    EXPECT_EQ(ClampViewMode(9), 4);
    EXPECT_EQ(ClampViewMode(-1), 0);
}

TEST(HourPlaylistView, HoldingARangeHoldsSongsUpToTheSelectionAndReleasesItAgain)
{
    TAirBlockQueue queue;
    Append(queue, Block(abSong, {Song("\\A.WAV", "A")}));
    Append(queue, Block(abAdvert, {Song("\\S.WAV", "")}));
    Append(queue, Block(abJingle, {Song("\\J.WAV", "")}));
    Append(queue, Block(abSong, {Song("\\B.WAV", "B")}));
    // With true the call covers rows 0 to 2. The song and the jingle are held, the advert between
    // them is passed over, and row 3 lies beyond the selection.
    HoldBlocks(queue, 2, true);
    EXPECT_TRUE(queue.Queue[0]->Kind & kBlockHeld);
    EXPECT_FALSE(queue.Queue[1]->Kind & kBlockHeld);
    EXPECT_TRUE(queue.Queue[2]->Kind & kBlockHeld);
    EXPECT_FALSE(queue.Queue[3]->Kind & kBlockHeld);
    EXPECT_TRUE(queue.ViewChanged);
    // The same call again works as a toggle and takes the hold off the whole range.
    HoldBlocks(queue, 2, true);
    for (const TAirBlockPtr& block : queue.Queue)
        EXPECT_EQ(block->Kind & 0xFF00, 0);
    // With false only the named row changes, so row 0 stays free.
    HoldBlocks(queue, 3, false);
    EXPECT_FALSE(queue.Queue[0]->Kind & kBlockHeld);
    EXPECT_TRUE(queue.Queue[3]->Kind & kBlockHeld);
    HoldBlocks(queue, 7, false);  // outside the queue: nothing
}

TEST(HourPlaylistView, MovesStayInsideTheQueue)
{
    TAirBlockQueue queue;
    for (const char* name : {"a", "b", "c"})
        Append(queue, Block(abSong, {Song(name, name)}, name));
    MoveBlockInView(queue, 2, 3);  // the last block dropped below the list stays last
    EXPECT_EQ(queue.Queue[2]->Name, "c");
    // A target beyond the end means the last place: a, b, c becomes b, c, a.
    MoveBlockInView(queue, 0, 10);
    EXPECT_EQ(queue.Queue[2]->Name, "a");
    // A source row of -1 moves nothing, so "b" is still first.
    MoveBlockInView(queue, -1, 0);
    EXPECT_EQ(queue.Queue[0]->Name, "b");
}

TEST(HourPlaylistView, TimedBlocksNeedTheirSettingToBeDeleted)
{
    TAirBlockQueue queue;
    Append(queue, Block(abSong, {Song("\\A.WAV", "A")}));
    for (uint16_t kind : {abAdvert, abInfo}) {
        TAirBlockPtr block = Block(kind, {Song("\\S.WAV", "")});
        block->WaitUntil = kNow;
        Append(queue, std::move(block));
    }
    Append(queue, Block(abAdvert, {Song("\\U.WAV", "")}));  // not timed
    struct Case {
        int row;
        bool adv;
        bool info;
        bool allowed;
    };
    // Each timed kind obeys its own setting: row 1 needs the advert flag, row 2 the info flag, and
    // the other flag does not help. The untimed advert in row 3 may go with both off. Rows 4 and
    // -1 are outside the queue and are refused even with both on.
    for (const Case& c : std::vector<Case>{{0, false, false, true},
                                           {1, false, true, false},
                                           {1, true, false, true},
                                           {2, true, false, false},
                                           {2, false, true, true},
                                           {3, false, false, true},
                                           {4, true, true, false},
                                           {-1, true, true, false}})
        EXPECT_EQ(DeleteAllowed(queue, c.row, c.adv, c.info), c.allowed) << c.row << c.adv << c.info;
}

TEST(HourPlaylistView, TheDoubleSongQuestionNamesTheFirstConflict)
{
    TRecordingHost host;
    TAirBlockQueue queue;
    queue.OnAir = Block(abSong, {Song("\\ONAIR.WAV", "On Air")});
    // Holds the same path as the song after it, but in a jingle block. The question must name
    // position 2, so the jingle block is passed over while still counting in the positions.
    Append(queue, Block(abJingle, {Song("\\QUEUED.WAV", "Jingle")}));
    Append(queue, Block(abSong, {Song("\\QUEUED.WAV", "Queued")}));
    queue.NextHour.push_back(Song("\\NEXT.WAV", "Next"));
    TMediaFileRec old = Song("\\OLD.WAV", "Old");
    // Three hours back is too old to matter, for the file as well as for the artist, while the
    // entry one hour back still raises the question and is quoted as 09:00:00.
    queue.AddToPlayedHistory(old, kNow - 3.0 / 24);
    TMediaFileRec recent = Song("\\RECENT.WAV", "Recent");
    queue.AddToPlayedHistory(recent, kNow - 1.0 / 24);
    // The exclusion covers the artist only: the same file by "Queued" is still asked about.
    const auto excluded = [](const std::string& artist) { return artist == "Queued"; };

    struct Case {
        TMediaFileRec element;
        std::string expected;  // a part of the question; empty: no question
    };
    TMediaFileRec jingle = Song("\\QUEUED.WAV", "Queued");
    // A jingle raises no question, although both its path and its artist match the queued song.
    jingle.Kind = etJingle;
    const std::vector<Case> cases = {
        {Song("\\onair.wav", "Other"), "блоке, который звучит в эфире"},
        {Song("\\queued.wav", "Queued"), "плейлисте, позиция 2"},
        {Song("\\NEXT.WAV", "X"), "следующем часе, позиция 1"},
        {Song("\\RECENT.WAV", "X"), "уже звучала в 09:00:00"},
        {Song("\\OLD.WAV", "Old"), ""},
        {Song("\\OTHER.WAV", "on air"), "Этот исполнитель: on air"},
        // An artist on the exclusion list may come twice when the file differs.
        {Song("\\ANOTHER.WAV", "Queued"), ""},
        {Song("\\NOARTIST.WAV", ""), ""},
        {jingle, ""},
    };
    for (const Case& c : cases) {
        const std::string question = DoubleSongQuestion(c.element, queue, kNow, host, excluded);
        if (c.expected.empty())
            EXPECT_EQ(question, "") << c.element.Path.str();
        else
            EXPECT_NE(question.find(c.expected), std::string::npos) << question;
    }
    // The question describes the song being inserted, with the title and artist of the new
    // element, not those of the queued one. The path matches despite the different case.
    EXPECT_NE(DoubleSongQuestion(Song("\\queued.wav", "Q"), queue, kNow, host, excluded).find("Эта песня: T \\queued.wav - Q"),
              std::string::npos);
}

TEST(HourPlaylistView, TheAnswerDecidesWhetherTheSongGoesIn)
{
    TRecordingHost host;
    TAirBlockQueue queue;
    Append(queue, Block(abSong, {Song("\\A.WAV", "A")}));
    // Declared before the scope that refers to it, so it is destroyed after it.
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    EXPECT_TRUE(SongCheckDouble(Song("\\B.WAV", "B"), queue, kNow, host, nullptr));
    EXPECT_TRUE(dialogs.asked().empty());
    // The answer has to be scripted before the call, since SongCheckDouble asks and returns the
    // decision in one go.
    dialogs.Answer(mrNo);
    EXPECT_FALSE(SongCheckDouble(Song("\\A.WAV", "X"), queue, kNow, host, nullptr));
    dialogs.Answer(mrYes);
    EXPECT_TRUE(SongCheckDouble(Song("\\A.WAV", "X"), queue, kNow, host, nullptr));
    // Three checks but two questions: the song without a conflict went in unasked.
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].message.buttons, mbYesNo);
    EXPECT_NE(dialogs.asked()[0].message.text.find("Всё равно вставить?"), std::string::npos);
}

TEST(HourPlaylistView, TheOutputPlaylistHoldsTheFirst34Blocks)
{
    TAirBlockQueue queue;
    EXPECT_TRUE(PlaylistForOutput(queue).empty());
    for (int i = 0; i < 40; ++i)
        Append(queue, Block(i == 0 ? abJingle | kBlockHeld : abSong, {Song("\\A.WAV", "A", 61.25)}, "n" + std::to_string(i)));
    const std::vector<TPlaylistOutputEntry> entries = PlaylistForOutput(queue);
    ASSERT_EQ(entries.size(), 34u);
    // The first block was queued with kBlockHeld set, yet the entry carries the bare kind.
    EXPECT_EQ(entries[0].Kind, abJingle);
    // 61.25 s is exact in a float, so the conversion to 61250 ms can be compared without a
    // tolerance.
    EXPECT_EQ(entries[0].Milliseconds, 61250u);
    EXPECT_EQ(entries[0].Name, "n0");
    EXPECT_EQ(entries[0].SecondName, "second");
    EXPECT_EQ(entries[33].Name, "n33");
}

TEST(HourPlaylistView, TheFirstRowBlinksByWhatComes)
{
    // The starting point for the cases, which by itself gives state 1. Each case changes one or
    // two inputs, so a different result comes from those alone.
    TBlinkInputs ending;
    ending.ElementPlays = true;
    ending.OnAirBlockEmpty = true;
    ending.DetectorBlockState = 2;
    ending.SecondsToMixOut = 10;
    struct Case {
        std::function<void(TBlinkInputs&)> set;
        int state;
    };
    // State 0 is no blinking. The limits lie between the tried values: 10 s to the mix-out blinks
    // and 16 s does not; a timed block due in 14 s gives state 2, one due in 16 s leaves state 1.
    // A forced relay or an unrecognised first skip raises the due block to state 3. Clock type 0
    // stops the blinking unless the queue is empty.
    const std::vector<Case> cases = {
        {[](TBlinkInputs&) {}, 1},
        {[](TBlinkInputs& in) { in.OnPhase = false; }, 0},
        {[](TBlinkInputs& in) { in.SecondsToMixOut = 16; }, 0},
        {[](TBlinkInputs& in) { in.PlayerLoops = true; }, 0},
        {[](TBlinkInputs& in) { in.DetectorOverride = 2; }, 0},
        {[](TBlinkInputs& in) { in.ClockType = 0; }, 0},
        {[](TBlinkInputs& in) { in.ClockType = 0, in.QueueEmpty = true; }, 1},
        {[](TBlinkInputs& in) { in.FirstTimedDueIn = 14; }, 2},
        {[](TBlinkInputs& in) { in.FirstTimedDueIn = 16; }, 1},
        {[](TBlinkInputs& in) { in.FirstTimedDueIn = 3, in.RelayForced = true; }, 3},
        {[](TBlinkInputs& in) { in.FirstTimedDueIn = 3, in.FirstSkipNotRecognised = true; }, 3},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A fresh copy for each case, so that no change carries over into the next.
        TBlinkInputs in = ending;
        cases[i].set(in);
        EXPECT_EQ(BlinkState(in), cases[i].state) << i;
    }
    int first = 0, second = 0;
    BlinkColors(2, first, second);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(second, 7);
}

TEST(HourPlaylistView, EmptyBlocksAndBlockIntrosLeaveTheQueue)
{
    TAirBlockQueue queue;
    Append(queue, Block(abSong, {Song("\\A.WAV", "A")}));
    TMediaFileRec intro = Song("\\I.WAV", "");
    // The element kind is what makes this an intro; RemoveLeadingBlockIntro takes it out only at
    // the head of the first block.
    intro.Kind = etBeginBlock;
    Append(queue, Block(abInfo, {intro, Song("\\B.WAV", "B")}));
    Append(queue, Block(abAdvert, {}));
    EXPECT_EQ(FirstAdvOrInfoBlock(queue), 1);
    // A block that still has elements is refused and stays. The empty one below is removed, after
    // which a pointer to it must not be used.
    EXPECT_FALSE(DropEmptyQueuedBlock(queue, queue.Queue[0].get()));
    EXPECT_TRUE(DropEmptyQueuedBlock(queue, queue.Queue[2].get()));
    EXPECT_EQ(queue.Queue.size(), 2u);

    RemoveLeadingBlockIntro(queue, nullptr);  // the first block has no intro
    EXPECT_EQ(queue.Queue[1]->Elements.size(), 2u);
    // Removing the song brings the information block to the front, so the same call that did
    // nothing before now takes its intro and leaves "\\B.WAV".
    queue.DeleteQueuedBlock(0);
    RemoveLeadingBlockIntro(queue, nullptr);
    ASSERT_EQ(queue.Queue[0]->Elements.size(), 1u);
    EXPECT_EQ(queue.Queue[0]->Elements[0].Path, "\\B.WAV");
    EXPECT_EQ(FirstAdvOrInfoBlock(TAirBlockQueue{}), -1);
}

TEST(HourPlaylistView, DragsAreAcceptedFromEveryPanelButThePreparedBlocksRows)
{
    for (int source : {1, 2, 3, 4, 5, 8, 9, 12, 13})
        EXPECT_TRUE(PlaylistAcceptsDrag(source)) << source;
    // Refused sources are listed too, so a rule that simply accepted each number would fail here.
    for (int source : {0, 6, 7})
        EXPECT_FALSE(PlaylistAcceptsDrag(source)) << source;
}
