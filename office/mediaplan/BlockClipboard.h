#pragma once

// The media plan's block clipboard and the range commands of its grid: a block's whole
// content (every spot of every order with its planned position) cut or copied and pasted
// into an empty block, and the current spot set into or taken out of every block of a range.

#include <array>
#include <vector>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/MediaPlan.h"

struct TCopyBlock {
    bool Filled = false;
    bool Cut = false;  // the held block is emptied by the paste
    int CutDay = -1;
    int CutRow = -1;
    std::array<std::vector<TAdvOutput>, AdvTypeCount> Outputs;
};

class TBlockClipboard {
public:
    explicit TBlockClipboard(TAdvMediaPlan& plan);

    TCopyBlock Held;

    // A cell without a block empties the clipboard.
    void CopyBlock(int day, int row);
    // Copies; a block not yet on air is also emptied when the copy is pasted.
    void CutBlock(int day, int row);
    // Into an empty block not on air yet; the cut block is emptied in the same change. False
    // when nothing was written (refused with "NoFreeBlock" when the target holds spots).
    bool PasteBlock(int day, int row);
    // A period applied: a cut never empties a block of another period.
    void PeriodApplied() { Held.Cut = false; }

    // "Назначить ролик": the current spot into every block of the range not on air yet that
    // does not hold it, with the questions of a single placing; one change of AdvBlock.
    bool MassSet(int firstDay, int firstRow, int lastDay, int lastRow);
    // "Снять назначения": the current spot of this order out of every block of the range not
    // on air yet; one change of AdvBlock.
    bool MassDeSet(int firstDay, int firstRow, int lastDay, int lastRow);

private:
    bool InPast(int day, int row) const;
    bool Writable(int day, int row) const;

    TAdvMediaPlan& plan_;
    TAdvTexts texts_{"Fr_AMediaPlan"};
};
