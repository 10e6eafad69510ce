/*
 * Checks how a record's lengths turn into a block's target, first through SetDrcp alone and then
 * through ApplyDrcpRecord with a fill that has no data. A song block stands first in each filled
 * queue, so the tests also show that the block behind it is the one changed.
 */
#include "studio/onair/DrcpBlocks.h"

#include <gtest/gtest.h>

#include "studio/onair/BlockFillUp.h"

namespace {

TAirBlockPtr Block(uint16_t kind, std::initializer_list<std::pair<uint16_t, double>> elements)
{
    TAirBlockPtr block = NewAirBlock(kind, "B", "");
    for (const auto& [elementKind, seconds] : elements) {
        TMediaFileRec element;
        element.Kind = elementKind;
        element.Mix.Length = float(seconds);
        block->Elements.push_back(element);
    }
    return block;
}

TEST(DrcpBlocks, TheHeadStationsLengthBecomesTheTarget)
{
    struct TCase {
        const char* What;
        uint32_t Size, Over, Extr;
        int32_t Target;
        bool Applied;
    } cases[] = {
        {"within a second: the block's own length", 60500, 0, 0, 60000, true},
        {"longer: the head station's length", 90000, 0, 0, 90000, true},
        {"both shorter than the minimum: deleted", 500, 0, 0, 0, false},
    };
    for (const TCase& c : cases) {
        TAirBlockQueue queue;
        queue.Queue.push_back(Block(abSong, {{etMusic, 200}}));
        // The 20 seconds of addition do not count, so the block's own length is 60000 ms and a
        // Size of 60500 is within a second of it.
        queue.Queue.push_back(Block(abAdvert, {{etAdvRoll, 60}, {etAddition, 20}}));
        TDrcpRecord record{abAdvert, c.Size, 0, 0, c.Over, c.Extr};
        TDrcpSettings settings;
        // The product is 70000 only for the row with Size 500, putting both 60000 and 500 under
        // the minimum; for the others it is 0 and nothing is deleted.
        settings.MinTimeMs = 70000 * (c.Size < 1000);
        EXPECT_EQ(SetDrcp(queue, 1, record, settings), c.Applied) << c.What;
        if (c.Applied)
            EXPECT_EQ(queue.Queue[1]->TargetLength, c.Target) << c.What;
        else
            EXPECT_EQ(queue.Queue.size(), 1u) << c.What;
    }
}

TEST(DrcpBlocks, AFailedFillTakesTheNextBlocksLengthsOneByOne)
{
    TAirBlockQueue queue;
    queue.Queue.push_back(Block(abSong, {{etMusic, 200}}));
    queue.Queue.push_back(Block(abInfo, {{etInfoRoll, 30}}));
    TBlockFillUp fill;
    // Without fill-up data the fill never closes the gap: Over and then Extr are added.
    TDrcpRecord record{abInfo, 45000, 0, 0, 10000, 5000};
    EXPECT_TRUE(ApplyDrcpRecord(queue, fill, record, TDrcpSettings{}));
    // 45000 + 10000 + 5000 = 60000.
    EXPECT_EQ(queue.Queue[1]->TargetLength, 60000);
    EXPECT_TRUE(queue.ViewChanged);
    // Lengths of following blocks beyond seven minutes do not count.
    TDrcpRecord far{abInfo, 45000, 0, 0, 500000, 0};
    EXPECT_TRUE(ApplyDrcpRecord(queue, fill, far, TDrcpSettings{}));
    EXPECT_EQ(queue.Queue[1]->TargetLength, 45000);
    TAirBlockQueue none;
    EXPECT_FALSE(ApplyDrcpRecord(none, fill, record, TDrcpSettings{}));
}

}  // namespace
