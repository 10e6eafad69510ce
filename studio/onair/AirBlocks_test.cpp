/*
 * Exercises the block queue and the length helpers on small blocks built in memory, without
 * handing the queue a player. Where a test needs an exact starting order it pushes into Queue
 * directly, which bypasses the placing, the element ids and the change flags of InsertAirBlock;
 * the call under test then works on that known state. Queue order is read back as a string of
 * names, so one comparison covers both what is left and where it stands. The length tests need no
 * queue: they set the mix fields in seconds and check the arithmetic and its limits.
 */
#include "studio/onair/AirBlocks.h"

#include <gtest/gtest.h>

#include "studio/shell/StudioOutput.h"

#include <string>
#include <vector>

namespace {

// The element's title repeats the block's name, and its ten seconds make the block non-empty, so
// an insertion has something to queue and to number.
TAirBlockPtr Block(uint16_t kind, const std::string& name)
{
    TAirBlockPtr block = NewAirBlock(kind, name, "");
    TMediaFileRec element;
    element.Title = name;
    element.Mix.Length = 10;
    block->Elements.push_back(element);
    return block;
}

// A space follows every name, the last one too, so expected strings end in a space: blocks A and B
// give "A B ".
std::string Names(const TAirBlockQueue& queue)
{
    std::string text;
    for (const TAirBlockPtr& block : queue.Queue)
        text += block->Name.str() + " ";
    return text;
}

// Lengths go in as seconds and come out as milliseconds: 3 + 30 + 4 + 5 + 2 = 44 s gives Size
// 44000. Over is the ten-second block at index 0 of the queue, and Extr stays 0 because nothing
// stands at index 1.
TEST(AirBlockDrcp, TheRecordHoldsTheBlockItsStingsAndTheTwoBlocksAfterIt)
{
    TAirBlock block;
    block.Kind = abAdvert;
    // Two start stings (3 and 4) and two end stings (5 and 2) with different lengths show which of
    // each pair is taken.
    for (const auto& [kind, seconds] :
         std::vector<std::pair<uint16_t, float>>{{etBeginBlock, 3},
                                                 {etAdvRoll, 30},
                                                 {etBeginBlock, 4},
                                                 {etFinishBlock, 5},
                                                 {etFinishBlock, 2}}) {
        TMediaFileRec e;
        e.Kind = kind;
        e.Mix.Length = seconds;
        block.Elements.push_back(e);
    }
    TAirBlockQueue queue;
    queue.Queue.push_back(Block(abSong, "a"));
    const TDrcpRecord record = BlockDrcpRecord(block, queue, 0);
    EXPECT_EQ(record.BlockKind, abAdvert);
    EXPECT_EQ(record.Size, 44000u);
    EXPECT_EQ(record.Begin, 3000) << "the first start sting";
    EXPECT_EQ(record.End, 2000) << "the last end sting";
    EXPECT_EQ(record.Over, 10000u);
    EXPECT_EQ(record.Extr, 0u) << "no second block";
}

}  // namespace

TEST(AirBlockQueue, AutomaticInsertionFindsItsPlace)
{
    struct Case {
        uint16_t onAir;
        std::vector<std::pair<uint16_t, std::string>> queue;
        int position;
        int deleteJingle;
        std::string expected;
    };
    // Position -1 asks for automatic placing: after a song on air, N goes in front of "j" so that
    // the jingle stays next to A, while information and advertising blocks at the head are passed
    // first. With -2, or with DeleteJingle at 2, N lands between "j" and A instead. A position
    // from 0 up is an index, and 7 in a queue of one block means the end.
    const std::vector<Case> cases = {
        // A jingle on air stays glued to the song it introduces.
        {abJingle, {{abSong, "A"}, {abSong, "B"}}, -1, 0, "A N B "},
        {abJingle, {{abAdvert, "ad"}, {abSong, "A"}}, -1, 0, "ad A N "},
        {abSong, {{abJingle, "j"}, {abSong, "A"}}, -1, 0, "N j A "},
        {abSong, {{abJingle, "j"}, {abSong, "A"}}, -2, 0, "j N A "},
        {abSong, {{abJingle, "j"}, {abSong, "A"}}, -1, 2, "j N A "},
        {abSong, {{abInfo, "i"}, {abAdvert, "ad"}}, -1, 0, "i ad N "},
        {abSong, {{abSong, "A"}, {abSong, "B"}}, 1, 0, "A N B "},
        {abSong, {{abSong, "A"}}, 7, 0, "A N "},
    };
    for (const Case& c : cases) {
        TAirBlockQueue queue;
        queue.DeleteJingle = c.deleteJingle;
        // The block on air has no elements; just its kind differs between the cases.
        queue.OnAir = NewAirBlock(c.onAir, "", "");
        for (const auto& [kind, name] : c.queue)
            queue.Queue.push_back(Block(kind, name));
        queue.InsertAirBlock(Block(abSong, "N"), c.position);
        EXPECT_EQ(Names(queue), c.expected) << "position " << c.position;
        EXPECT_TRUE(queue.ViewChanged);
        EXPECT_TRUE(queue.OnAirChanged);
    }
}

// In a fresh queue the first id is 1. The channel number 77 stands for a leftover of earlier
// playing and must come back as 0, or the element would still point at a channel it does not own.
TEST(AirBlockQueue, InsertedElementsGetIdsAndLoseStaleChannels)
{
    TAirBlockQueue queue;
    TAirBlockPtr block = Block(abSong, "A");
    block->Elements[0].ChannelId = 77;
    queue.InsertAirBlock(std::move(block), -1);
    EXPECT_EQ(queue.Queue[0]->Elements[0].ElementId, 1);
    EXPECT_EQ(queue.Queue[0]->Elements[0].ChannelId, 0);
}

TEST(AirBlockQueue, AnAdvertisingBlockWithoutElementsNeverReachesTheQueue)
{
    TAirBlockQueue queue;
    queue.InsertAirBlock(NewAirBlock(abAdvert, "ad", ""), -1);
    EXPECT_TRUE(queue.Queue.empty());
}

// The first call gives 2, the 65530 calls of the loop give 3 to 65532, and the next two give 65533
// and 65534. The search then starts over and must check the queue again, since id 1 still belongs
// to an element there.
TEST(AirBlockQueue, ElementIdsWrapAndPassOverIdsStillInUse)
{
    TAirBlockQueue queue;
    TAirBlockPtr block = Block(abSong, "A");
    block->Elements[0].ElementId = 1;
    queue.Queue.push_back(std::move(block));
    // Id 1 is held from the start, so the first id handed out is 2.
    EXPECT_EQ(queue.NextElementId(), 2);
    for (int i = 0; i < 65530; ++i)
        queue.NextElementId();
    // The cast reads the id as unsigned, as the upper half of the 16-bit range would be negative
    // in a signed type.
    EXPECT_EQ(uint16_t(queue.NextElementId()), 65533);
    EXPECT_EQ(uint16_t(queue.NextElementId()), 65534);
    // 0 and 65535 are never handed out; 1 is still held by an element of the queue.
    EXPECT_EQ(queue.NextElementId(), 2);
}

// The song first gives 10 - 12 = -2, which is held at 0. With the second set of values the block
// counts 10 - 1 - 2 - 0.5 = 6.5, while PlayLength with false leaves the mix-in out and gives 7.
TEST(AirBlockLengths, CommandsCountNothingAndTheSumNeverGoesNegative)
{
    TAirBlock block;
    TMediaFileRec command;
    command.Kind = etCommand;
    command.Mix.Length = 5;
    block.Elements.push_back(command);
    EXPECT_EQ(BlockLength(&block), 0);

    TMediaFileRec song;
    song.Mix.Length = 10;
    song.Mix.MixOut = 12;
    block.Elements.push_back(song);
    EXPECT_EQ(BlockLength(&block), 0);
    EXPECT_EQ(BlockLength(nullptr), 0);

    block.Elements[1].Mix.MixOut = 1;
    block.Elements[1].Mix.Start = 2;
    block.Elements[1].Mix.MixIn = 0.5f;
    EXPECT_DOUBLE_EQ(BlockLength(&block), 6.5);
    EXPECT_DOUBLE_EQ(PlayLength(block.Elements[1], false), 7.0);
}

// The numeric texts 3, 6 and 12 keep the seven seconds they came with; the other commands in the
// table drop to 0.1, "2x" among them, so a leading digit alone does not decide it.
TEST(AirBlockLengths, CommandsThatActAtOnceTakeATenthOfASecond)
{
    const struct {
        const char* path;
        float length;
    } cases[] = {{":Stop", 0.1f}, {"0", 0.1f}, {"1", 0.1f}, {"2", 0.1f}, {"3", 7}, {"4", 0.1f},
                 {"5", 0.1f},     {"6", 7},    {"12", 7},  {"2x", 0.1f}, {"", 0.1f}};
    TAirBlock block;
    for (const auto& c : cases) {
        TMediaFileRec command;
        command.Kind = etCommand;
        command.Path = c.path;
        command.Mix.Length = 7;
        block.Elements.push_back(command);
    }
    TMediaFileRec song;
    song.Path = "1";  // only commands change
    song.Mix.Length = 7;
    block.Elements.push_back(song);
    SetCommandLengths(&block);
    SetCommandLengths(nullptr);
    // Elements were added in table order with the song last, so index i names the same entry in
    // both.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(block.Elements[i].Mix.Length, cases[i].length) << cases[i].path;
    EXPECT_EQ(block.Elements.back().Mix.Length, 7);
}

// The first element has nothing before it, so its mix-in of 5 becomes 0. The second may overlap
// just the four seconds in front of it, so 6 becomes 4.
TEST(AirBlockLengths, MixInsReachNoFurtherBackThanTheBlockStart)
{
    TAirBlock block;
    TMediaFileRec first;
    first.Mix.Length = 4;
    first.Mix.MixIn = 5;
    TMediaFileRec second;
    second.Mix.Length = 10;
    second.Mix.MixIn = 6;
    block.Elements = {first, second};
    ClampMixIns(block);
    EXPECT_EQ(block.Elements[0].Mix.MixIn, 0);
    EXPECT_EQ(block.Elements[1].Mix.MixIn, 4);
}

// Start is raised from -1 to 0 and FadeOut cut from 12 to the length, 10. MixOut was inside the
// file at 3 and still comes out as 10, level with the clamped FadeOut.
TEST(AirBlockLengths, ClampElementMixKeepsTheMixBlockInsideTheFile)
{
    TMediaFileRec e;
    e.Mix.Length = 10;
    e.Mix.Start = -1;
    e.Mix.FadeOut = 12;
    e.Mix.MixOut = 3;
    ClampElementMix(e);
    EXPECT_EQ(e.Mix.Start, 0);
    EXPECT_EQ(e.Mix.FadeOut, 10);
    EXPECT_EQ(e.Mix.MixOut, 10);
}

// Times are in days. When "new" arrives at 101.0, "old" is exactly 1.0 day behind and goes, while
// "young" at half a day stays; the newest entry is at the front.
TEST(AirBlockQueue, HistoryDropsEntriesADayOld)
{
    TAirBlockQueue queue;
    TMediaFileRec e;
    e.Title = "old";
    queue.AddToPlayedHistory(e, 100.0);
    e.Title = "young";
    queue.AddToPlayedHistory(e, 100.5);
    e.Title = "new";
    queue.AddToPlayedHistory(e, 101.0);
    ASSERT_EQ(queue.History.size(), 2u);
    EXPECT_EQ(queue.History.front().Element.Title, "new");
    EXPECT_EQ(queue.History.back().Element.Title, "young");
}

TEST(AirBlockQueue, MovingAndDeletingIgnoreIndexesOutsideTheQueue)
{
    TAirBlockQueue queue;
    queue.Queue.push_back(Block(abSong, "A"));
    queue.Queue.push_back(Block(abSong, "B"));
    queue.MoveQueuedBlock(0, 5);
    queue.DeleteQueuedBlock(-1);
    // Index 2 equals the queue's size, the first one out of range.
    queue.DeleteQueuedBlock(2);
    EXPECT_EQ(Names(queue), "A B ");
    queue.MoveQueuedBlock(1, 0);
    EXPECT_EQ(Names(queue), "B A ");
    queue.DeleteQueuedBlock(0);
    EXPECT_EQ(Names(queue), "A ");
}

// TakeShapeCheck answers once per change: it clears OnAirChanged as it reads it, so a second call
// gives nullopt. The shape comes from the block on air, else from the first queued block that has
// one.
TEST(AirBlockQueue, TheShapeCheckNamesTheShapeTheRelayIsToListenWith)
{
    TAirBlockQueue queue;
    queue.OnAir = NewAirBlock(abSong, "On air", "");
    queue.Queue.push_back(Block(abSong, "Songs"));
    queue.Queue.push_back(Block(abAdvert, "Spots"));
    queue.Queue.back()->Shape = "Spot cues";
    // Nothing changed on air: no check asked.
    EXPECT_EQ(queue.TakeShapeCheck(), std::nullopt);

    const struct {
        const char* what;
        const char* onAirShape;
        const char* firstQueuedShape;
        std::string wanted;
    } cases[] = {
        {"the block on air's shape first", "Air cues", "", "Air cues"},
        {"else the first shape of the queue", "", "", "Spot cues"},
        {"an earlier queued shape wins", "", "News cues", "News cues"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        queue.OnAir->Shape = c.onAirShape;
        queue.Queue.front()->Shape = c.firstQueuedShape;
        queue.OnAirChanged = true;
        EXPECT_EQ(queue.TakeShapeCheck(), c.wanted);
        EXPECT_FALSE(queue.OnAirChanged);
        EXPECT_EQ(queue.TakeShapeCheck(), std::nullopt);
    }
    // No shape anywhere: the hour's clock's set.
    queue.OnAir->Shape.clear();
    queue.Queue.front()->Shape.clear();
    queue.Queue.back()->Shape.clear();
    queue.OnAirChanged = true;
    // An empty string is still an answer, meaning a check with no shape named; nullopt would mean
    // that no check is due.
    EXPECT_EQ(queue.TakeShapeCheck(), std::string());
}
