/*
 * Fits a queued block to the length a DRCP record gives. ApplyDrcpRecord finds the block, SetDrcp
 * chooses its target or deletes it, and the fill then runs, adding the following lengths while it
 * fails. Over and Extr act as a small queue: when Over is used, Extr moves into its place.
 */
#include "studio/onair/DrcpBlocks.h"

#include <cmath>
#include <cstdlib>

#include "studio/onair/BlockFillUp.h"
#include "studio/onair/HourPlaylistView.h"

namespace {

// Seven minutes; a longer Over or Extr is treated as 0.
constexpr uint32_t kLongestFollowingMs = 420000;

// The block's length without its fill-up additions, ms.
int32_t LengthWithoutAdditions(const TAirBlock& block)
{
    double additions = 0;
    for (const TMediaFileRec& element : block.Elements)
        if (IsAddition(element))
            additions += PlayLength(element, true);
    return int32_t(std::llround((BlockLength(&block) - additions) * 1000));
}

}  // namespace

// A block without fill-up data answers true, so SetDrcp accepts the longer length for it.
// Otherwise the gap is compared with song lengths: with MixSec 60 and OverTime 5, a gap of 40 s
// reaches 45 s, enough if the shortest mix song is no longer than that.
bool CanGetAdvOneSong(const TAirBlock& block, int32_t gapMs)
{
    if (!block.AddAdv)
        return true;
    const TAddAdv& data = *block.AddAdv;
    const TAddGroup& shift = data.Groups[atShift];
    if (shift.Type > 0 && shift.Longest() >= gapMs)
        return true;
    const int32_t mixMs = data.MixSec * 1000;
    if (data.MixSameAsMain)
        return gapMs >= mixMs;
    const int32_t reach = gapMs + data.OverTime * 1000;
    if (gapMs < mixMs)
        return reach >= data.Groups[atMix].Shortest();
    return reach >= data.Groups[atMain].Shortest();
}

bool SetDrcp(TAirBlockQueue& queue, int index, TDrcpRecord& record, const TDrcpSettings& settings)
{
    if (index < 0 || size_t(index) >= queue.Queue.size())
        return false;
    if (record.Over > kLongestFollowingMs || settings.UseShortAlgo)
        record.Over = 0;
    if (record.Extr > kLongestFollowingMs || settings.UseShortAlgo)
        record.Extr = 0;
    TAirBlock& block = *queue.Queue[size_t(index)];
    const int32_t own = LengthWithoutAdditions(block);
    const int32_t size = int32_t(record.Size);
    // Both lengths must be under the minimum. After the deletion `block` and `index` no longer
    // refer to this block, hence the immediate return.
    if (settings.MinTimeMs > own && settings.MinTimeMs > size) {
        queue.DeleteQueuedBlock(index);
        queue.OnAirChanged = true;
        return false;
    }
    block.TargetLength = own;
    if (std::abs(own - size) < 1000)
        return true;
    block.Deadline = 0;
    if (size >= own && CanGetAdvOneSong(block, size - own)) {
        block.TargetLength = size;
        return true;
    }
    // With own 60000, Size 30000, Over 20000 and Extr 15000 the target becomes 50000 and Over
    // 15000. That is still below own, so a minimum above 50000 makes the next step take 15000
    // more, giving 65000.
    block.TargetLength = int32_t(record.Size + record.Over);
    record.Size += record.Over;
    record.Over = record.Extr;
    record.Extr = 0;
    if (block.TargetLength < own && settings.MinTimeMs > int32_t(record.Size)) {
        block.TargetLength = int32_t(record.Size + record.Over);
        record.Size += record.Over;
        record.Over = 0;
    }
    return true;
}

bool ApplyDrcpRecord(TAirBlockQueue& queue, TBlockFillUp& fill, TDrcpRecord record,
                     const TDrcpSettings& settings)
{
    const int index = FirstAdvOrInfoBlock(queue);
    if (index < 0 || !SetDrcp(queue, index, record, settings))
        return false;
    TAirBlock& block = *queue.Queue[size_t(index)];
    // The last argument is true only when no following length is left to take.
    bool filled = fill.FillBlockWithAdditions(block, false, 0, record.Over == 0);
    // The head station's next block lengths are taken one by one while the fill cannot close
    // the gap.
    while (!filled && record.Over > 0) {
        // Extr is cleared on the first pass, so the loop runs at most twice.
        block.TargetLength += int32_t(record.Over);
        record.Over = record.Extr;
        record.Extr = 0;
        filled = fill.FillBlockWithAdditions(block, false, 0, record.Over == 0);
    }
    fill.FreeBlockAdditions(block);
    queue.MarkViewChanged();
    return true;
}
