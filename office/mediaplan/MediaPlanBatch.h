#pragma once

// Marks on single spot outputs of the loaded media plan and the batch operations on them:
// copy or move by one shift, replacement, deletion, each written to AdvBlock as one atomic
// change, with a backup of AdvBlock taken before every batch so that the last batch can be
// confirmed or rolled back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/MediaPlan.h"

struct TSelectionMark {
    TDateTime Block = 0;  // the block's date-time
    int32_t Number = 0;   // running number in its block over the type lists, from 1
    TAdvOutput Output;
};
// Marks compare by block (whole days, then whole seconds), then by number.
bool MarkLess(const TSelectionMark& a, const TSelectionMark& b);
bool SameMark(const TSelectionMark& a, const TSelectionMark& b);

// Which outputs a mark click takes.
enum TMarkView : uint8_t {
    mvRollInOrder,    // the current spot in this order
    mvRollAllOrders,  // the current spot in every order
    mvOrder,          // the whole order
    mvClient,         // every spot of the current spot's client
    mvAll,            // every output of the block
    mvSameMode,       // spots advertising the same as the current spot
};

// The batch operations.
enum TBatchOp : uint8_t { boCopy, boMove, boReplace, boDelete };

// The replacement's choice of new spots: 0 the spots the user chooses in the chooser, in the
// order set there, 1 the current spot, 2 the order's spots of the same type in turn from the
// current one, 3 the same in random order.
enum TReplaceMode : uint8_t { rmChoose = 0, rmCurrent = 1, rmRotate = 2, rmRandom = 3 };

// Conflict of a copied or moved spot with the target block (the spot already there, or its
// fixed planned position taken): 0 skip the spot, 1 place it with a lower position; 2 and 3
// try the next block in time when the target refuses the spot, 2 skipping the spot at any
// conflict there too, 3 placing it there with a lower position.
enum TPasteMode : uint8_t { pmSkip, pmLower, pmNextSkip, pmNextLower };

// Whether a block's list of one spot type takes a copied or moved output. Refused when the
// list holds the spot already, when its place before the start or after the end is taken,
// and, unless `lower`, when its fixed place is taken; with `lower` a taken first place gives
// way to the second, a taken second to the third, a taken third or last place to any place,
// and the output's planned position takes the result.
bool AcceptSpot(const std::vector<TAdvOutput>& list, TAdvOutput& output, bool lower);

class TMediaPlanBatch {
public:
    explicit TMediaPlanBatch(TAdvMediaPlan& plan);

    std::vector<TSelectionMark> Marks;  // sorted by MarkLess
    bool Marking = false;
    TMarkView View = mvRollInOrder;

    // The accepted outputs of one block as new marks.
    std::vector<TSelectionMark> BlockMarks(int day, int row) const;
    // Mode 0 toggles, 1 marks, 2 unmarks every accepted output of the rectangle.
    void SetDeSet(int firstDay, int firstRow, int mode, int lastRow, int lastDay);
    // A click while marking: a day below 0 takes the row, a row below 0 the day, both the
    // whole period.
    void ClickInSelect(int day, int row);
    bool IsMarked(int row, int day) const;
    // The spot's name, or "Ролик не найден" for an index outside the catalogue.
    std::string RollName(int32_t roll) const;

    // The batches: every check and question first, the backup, then one atomic change;
    // executed marks leave the list, refused ones stay. False when nothing was done.
    bool Run(TBatchOp op, int day, int row, TPasteMode paste = pmSkip,
             TReplaceMode replace = rmCurrent);

    // The backup of AdvBlock: the table file with the extension ".bak".
    static std::filesystem::path BackupPath();
    static bool HasBackup();
    // "Принять": the backup is dropped.
    bool ConfirmBatch();
    // "Вернуть": after the question, the rows the batch changed in AdvBlock take back what
    // they held before it, in one atomic change, and every other row stays as it is; refused
    // with the reason, changing nothing, when another workplace changed such a row since. On
    // success the marks are cleared and the period loaded again.
    bool RollBack();

private:
    struct TPlace {
        int row = -1;
        int day = -1;
        int type = -1;
        size_t index = 0;
    };
    bool Locate(const TSelectionMark& mark, TPlace& place) const;
    // From a cell on to the first existing block in time (the rest of the day's rows, then
    // the next day's); false past the loaded period.
    bool StepToBlock(int& row, int& day) const;
    // The block a mark at `place` goes to under the shift: its row and day shifted, a row
    // before the first or after the last wrapping once into the day before or after, then
    // stepped on to an existing block.
    bool TargetOf(const TPlace& place, int dayShift, int rowShift, int& row, int& day) const;
    bool InPast(TDateTime when) const;
    int PastCount() const;
    std::string Range(int firstFuture) const;
    bool CheckCopyMove(bool move, int day, int row);
    bool CheckReplace(bool& otherOrder);
    bool CheckDelete();
    bool CreateBackup();
    bool DeleteBackup();
    // Takes the marked output out of its block; false when it is no longer there.
    bool RemoveOutput(const TSelectionMark& mark, std::vector<std::pair<int, int>>& cells);
    bool ExecDelete();
    bool ExecCopyMove(int day, int row, bool move, TPasteMode paste);
    bool ExecReplace(TReplaceMode mode, bool otherOrder);
    bool Store(const std::vector<std::pair<int, int>>& cells);

    TAdvMediaPlan& plan_;
    TAdvTexts texts_{"Fr_AMediaPlan"};
};
