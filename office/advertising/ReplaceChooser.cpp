/*
 * Keeps a list of candidate spots, each ticked or not, and turns the ticked ones into a turn list
 * of names. The row methods number the ticked items through Rows() and reorder them through
 * SwapRows(), which exchanges entries of Items itself, so that vector alone holds the order. The
 * sort column and direction are static: a new chooser sorts by what the last one left. A
 * reordering sets the column to -1, and Sort() then does nothing until a header click picks a
 * column.
 */
#include "office/advertising/ReplaceChooser.h"

#include <algorithm>
#include <random>

#include "platform/rtl/Text.h"

int TReplaceChooser::SortColumn = rcChosen;
bool TReplaceChooser::Descending = false;

namespace {

int DefaultRandom(int bound)
{
    // Seeded once, at the first draw. The bound must be at least 1, or the distribution's upper
    // limit falls below its lower one.
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, bound - 1)(engine);
}

// Negative, 0 or positive as a sorts before, with or after b in the ascending direction.
int CompareBy(int column, const TReplaceItem& a, const TReplaceItem& b)
{
    switch (column) {
        case rcChosen:
            // False counts as 0 and true as 1, so unticked items come first in the ascending
            // direction.
            return static_cast<int>(a.Chosen) - static_cast<int>(b.Chosen);
        case rcName:
            return AnsiCompareText(a.Roll->Name, b.Roll->Name);
        case rcDate:  // newest first
            return a.Roll->Date > b.Roll->Date ? -1 : (a.Roll->Date < b.Roll->Date ? 1 : 0);
        case rcMode:
            return AnsiCompareText(a.Roll->Mode, b.Roll->Mode);
        case rcAnnouncer:
            return AnsiCompareText(a.Roll->Announcer, b.Roll->Announcer);
        default:
            return 0;
    }
}

}  // namespace

// Every candidate starts ticked. Items keeps the given pointers, so the records must outlive the
// chooser.
TReplaceChooser::TReplaceChooser(const std::vector<const TAdvRollRec*>& candidates, TRandom random)
    : random_(random ? std::move(random) : TRandom(DefaultRandom))
{
    for (const TAdvRollRec* roll : candidates)
        Items.push_back({true, roll});
    Sort();
}

void TReplaceChooser::HeaderClick(int column)
{
    if (column < 0 || column >= rcColumnCount)
        return;
    if (column == SortColumn)
        Descending = !Descending;
    SortColumn = column;
    Sort();
}

void TReplaceChooser::Sort()
{
    if (SortColumn < 0)
        return;
    std::stable_sort(Items.begin(), Items.end(), [](const TReplaceItem& a, const TReplaceItem& b) {
        const int order = CompareBy(SortColumn, a, b);
        // Both directions compare strictly, as std::stable_sort requires, so equal items keep
        // their present order either way.
        return Descending ? order > 0 : order < 0;
    });
}

void TReplaceChooser::Toggle(size_t item)
{
    if (item < Items.size())
        Items[item].Chosen = !Items[item].Chosen;
}

void TReplaceChooser::ToggleAll()
{
    std::vector<size_t> all(Items.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    ToggleSome(all);
}

void TReplaceChooser::ToggleSome(const std::vector<size_t>& items)
{
    // Settled before any tick is written: on, off becomes on, on, and a second call gives off,
    // off. Positions past the end are skipped.
    bool anyOff = false;
    for (const size_t i : items)
        anyOff = anyOff || (i < Items.size() && !Items[i].Chosen);
    for (const size_t i : items)
        if (i < Items.size())
            Items[i].Chosen = anyOff;
}

bool TReplaceChooser::AnyChosen() const
{
    return std::any_of(Items.begin(), Items.end(), [](const TReplaceItem& i) { return i.Chosen; });
}

std::vector<size_t> TReplaceChooser::Rows() const
{
    std::vector<size_t> rows;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Chosen)
            rows.push_back(i);
    return rows;
}

// Both rows must be below Rows().size(). Ticked items trade places, so the set of ticked positions
// stays the same and a caller's row numbers hold through a run of swaps.
void TReplaceChooser::SwapRows(size_t a, size_t b)
{
    const std::vector<size_t> rows = Rows();
    std::swap(Items[rows[a]], Items[rows[b]]);
    SortColumn = -1;
}

bool TReplaceChooser::MoveUp(size_t first, size_t last)
{
    const size_t count = Rows().size();
    if (first == 0 || first > last || last >= count)
        return false;
    // The row above passes down through the highlighted ones.
    for (size_t r = first - 1; r < last; ++r)
        SwapRows(r, r + 1);
    return true;
}

bool TReplaceChooser::MoveDown(size_t first, size_t last)
{
    const size_t count = Rows().size();
    if (first > last || last + 1 >= count)
        return false;
    // The row below passes up through the block: with rows 0..1 of A B C D, C passes B and then A,
    // giving C A B D.
    for (size_t r = last + 1; r > first; --r)
        SwapRows(r, r - 1);
    return true;
}

void TReplaceChooser::ShuffleRows(size_t first, size_t last)
{
    const size_t count = Rows().size();
    if (first >= last || last >= count)
        return;
    size_t carried = first;
    for (size_t r = first + 1; r <= last; ++r)
        if (random_(2) == 1) {
            SwapRows(carried, r);
            carried = r;
        }
}

void TReplaceChooser::ShuffleAll()
{
    const size_t count = Rows().size();
    if (count < 2)
        return;
    for (size_t r = 0; r < count; ++r) {
        const size_t other = static_cast<size_t>(random_(static_cast<int>(count)));
        if (other != r)
            SwapRows(r, other);
    }
}

std::vector<std::string> TReplaceChooser::Names() const
{
    std::vector<std::string> names;
    for (const size_t i : Rows())
        names.push_back(Items[i].Roll->Name);
    return names;
}

void ShuffleNeighbours(std::vector<std::string>& names, const std::function<int(int)>& random)
{
    // An entry that moved right takes part in the next pair too, so one name can travel to the
    // end. Written as i + 1, the test also holds for an empty list.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        if (random(2) == 1)
            std::swap(names[i], names[i + 1]);
}
