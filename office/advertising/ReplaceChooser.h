#pragma once

// The list behind the chooser of replacement spots: which candidate spots replace the marked
// outputs and in which order they take turns. Selection mode ticks and sorts the candidates;
// rotation mode shows only the ticked ones and reorders them by hand or at random.

#include <functional>
#include <string>
#include <vector>

#include "office/advertising/AdvLists.h"

struct TReplaceItem {
    bool Chosen = true;
    const TAdvRollRec* Roll = nullptr;
};

// Columns of the chooser's grid.
enum TReplaceColumn : int { rcChosen, rcName, rcDate, rcMode, rcAnnouncer, rcColumnCount };

class TReplaceChooser {
public:
    // Draws 0 .. bound - 1; the tests give a fixed sequence.
    using TRandom = std::function<int(int bound)>;

    explicit TReplaceChooser(const std::vector<const TAdvRollRec*>& candidates,
                             TRandom random = {});

    std::vector<TReplaceItem> Items;
    bool Rotation = false;  // rotation mode, else selection mode
    bool Shuffle = false;   // "Постоянно": the turn order is shuffled after each round

    // The sort of selection mode, kept for the program's run; column -1 after a reordering.
    static int SortColumn;
    static bool Descending;

    // A header click: the same column again flips the direction. The items are sorted.
    void HeaderClick(int column);
    void Sort();

    void Toggle(size_t item);
    // "Все" / "Выделенные": all chosen when any of them is not, else none.
    void ToggleAll();
    void ToggleSome(const std::vector<size_t>& items);
    bool AnyChosen() const;

    // Rotation rows: the chosen items in list order (indices into Items).
    std::vector<size_t> Rows() const;
    // Rows first..last move up (down) by one; false when they stand at the edge already.
    bool MoveUp(size_t first, size_t last);
    bool MoveDown(size_t first, size_t last);
    // A random pass over rows first..last: each next row changes places with the carried
    // item with an even chance.
    void ShuffleRows(size_t first, size_t last);
    // Every row changes places with a random row.
    void ShuffleAll();

    // The chosen spots' names in turn order.
    std::vector<std::string> Names() const;

private:
    void SwapRows(size_t a, size_t b);
    TRandom random_;
};

// One random pass of the turn list: each neighbouring pair changes places with an even
// chance (the "Постоянно" reshuffle after every round).
void ShuffleNeighbours(std::vector<std::string>& names, const std::function<int(int)>& random);
