/*
 * Turns a drop on the grid of one assembly hour into a change of that hour's block list.
 * EditDayDrop builds the grid rows, maps the drop row to a block index, fetches the element from
 * the source matching the code and inserts it as a block of its own. Songs pass the repeat
 * question first, and the grid's own rows go to MoveInHour instead. Marker rows make row numbers
 * differ from block indexes, so the rows must come from the same block list they are applied to.
 * Start times are not recomputed here.
 */
#include "office/assembly/EditDayDrop.h"

#include <algorithm>

#include "office/library/DragSource.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"

namespace {

// A time of 0 counts as no time, so such a row is never past; a row starting exactly at `now` is
// not past either.
bool Past(const TEditDayRow& row, double now)
{
    return row.Time > 0 && row.Time < now;
}

// An index beyond the block count appends. The block is taken by value, so a caller may pass an
// element of this same list: the copy exists before the insertion shifts or reallocates the
// vector.
void InsertBlock(TEditDayHour& hour, size_t at, TEditDayBlock block)
{
    hour.Blocks.insert(
        hour.Blocks.begin() + static_cast<std::ptrdiff_t>(std::min(at, hour.Blocks.size())),
        std::move(block));
}

}  // namespace

// The block type is derived from the element's kind, so a caller that wants another kind has to
// set it before this call.
TEditDayBlock DroppedBlock(const TMediaFileRec& element)
{
    TEditDayBlock block;
    block.Name = element.Title.str();
    block.Text = element.Artist.str();
    block.Type = BlockTypeOfKind(element.Kind);
    block.Elements.push_back(element);
    return block;
}

size_t DropBlockIndex(const TEditDayHour& hour, const std::vector<TEditDayRow>& rows, int dropRow)
{
    // A negative row starts the search at the first row; a row past the last one finds nothing and
    // yields the end of the hour.
    for (size_t r = static_cast<size_t>(std::max(dropRow, 0)); r < rows.size(); ++r)
        if (!rows[r].Marker && rows[r].BlockIndex >= 0)
            return static_cast<size_t>(rows[r].BlockIndex);
    return hour.Blocks.size();
}

bool EditDayAcceptsDrop(const std::vector<TEditDayRow>& rows, int row, double now, bool ownDrag)
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return false;
    const TEditDayRow& target = rows[static_cast<size_t>(row)];
    return !Past(target, now) && !(ownDrag && target.Time == 0);
}

std::string EditDayRepeatQuestion(const TEditDayHours& hours, int shownHour,
                                  const TMediaFileRec& song)
{
    const std::string artist = AnsiUpperCase(song.Artist.view());
    // Shown hour 10 searches 9, 10 and 11; hour 0 searches 0 and 1, and hour 23 searches 22 and
    // 23.
    for (int h = std::max(shownHour - 1, 0); h <= std::min(shownHour + 1, 23); ++h) {
        if (h >= static_cast<int>(hours.size()))
            break;
        const std::vector<TEditDayBlock>& blocks = hours[static_cast<size_t>(h)].Blocks;
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (blocks[b].Type != edbMusic || blocks[b].Elements.size() != 1)
                continue;
            const TMediaFileRec& there = blocks[b].Elements.front();
            if (AnsiUpperCase(there.Artist.view()) != artist)
                continue;
            const std::string what =
                AnsiUpperCase(there.Title.view()) == AnsiUpperCase(song.Title.view())
                    ? "Композиция " + song.Title.str() + " исполнителя " + song.Artist.str()
                    : "Исполнитель " + song.Artist.str();
            // The position counts blocks of every type from 1, not just the songs.
            return what + " уже есть в " + std::to_string(h) + " часе, позиция " +
                   std::to_string(b + 1) + "\rПоставить всё равно?";
        }
    }
    return {};
}

bool MoveInHour(TEditDayHour& hour, const std::vector<TEditDayRow>& rows, int from, int to,
                bool copy, double now)
{
    if (from < 0 || to < 0 || from == to || from >= static_cast<int>(rows.size()) ||
        to >= static_cast<int>(rows.size()))
        return false;
    const TEditDayRow& start = rows[static_cast<size_t>(from)];
    const TEditDayRow& target = rows[static_cast<size_t>(to)];
    if (start.Marker || target.Marker || start.BlockIndex == target.BlockIndex ||
        start.BlockIndex < 0 || start.BlockIndex >= static_cast<int>(hour.Blocks.size()))
        return false;
    const size_t source = static_cast<size_t>(start.BlockIndex);
    // This index refers to the list before the source is erased, so direction matters: in A, B, C,
    // dragging A onto C gives B, C, A, while dragging C onto A gives C, A, B.
    const size_t at = static_cast<size_t>(target.BlockIndex);
    if (copy || Past(start, now)) {
        InsertBlock(hour, at, hour.Blocks[source]);
        return true;
    }
    TEditDayBlock moved = std::move(hour.Blocks[source]);
    hour.Blocks.erase(hour.Blocks.begin() + static_cast<std::ptrdiff_t>(source));
    InsertBlock(hour, at, std::move(moved));
    return true;
}

bool EditDayDrop(int code, TEditDayHours& hours, int shownHour, int dropRow, int dragStart,
                 bool copy, double now, const THourDropSources& sources,
                 const std::function<int(const std::string& question)>& ask)
{
    if (shownHour < 0 || shownHour >= static_cast<int>(hours.size()))
        return false;
    TEditDayHour& hour = hours[static_cast<size_t>(shownHour)];
    const std::vector<TEditDayRow> rows = EditDayHourRows(hour, now);
    size_t at = DropBlockIndex(hour, rows, dropRow);
    TMediaFileRec element;
    switch (code) {
        case DragEditDayRows:
            return MoveInHour(hour, rows, dragStart, dropRow, copy, now);
        case DragBrowserSongs: {
            bool added = false;
            const std::vector<TSongCard> songs =
                sources.SelectedSongs ? sources.SelectedSongs() : std::vector<TSongCard>{};
            for (const TSongCard& song : songs) {
                const std::string question = EditDayRepeatQuestion(hours, shownHour, song.Element);
                // The question is built anew for each song, so songs this same drop has already
                // put in count as well.
                const int answer = question.empty() ? mrYes : ask(question);
                // Songs inserted before a Cancel stay, and the result still reports them.
                if (answer == mrCancel)
                    break;
                if (answer != mrYes)
                    continue;
                TMediaFileRec e = song.Element;
                e.Kind = etMusic;
                // The index advances only on an insertion, which keeps the selection's order:
                // starting at 1 with the second of three songs refused, the first lands at 1 and
                // the third at 2.
                InsertBlock(hour, at++, DroppedBlock(e));
                added = true;
            }
            return added;
        }
        case DragExplorerFiles:
            if (!sources.ExplorerFile || !sources.ExplorerFile(element))
                return false;
            element = ExplorerHourElement(element);
            break;
        case DragHourPresets:
            if (!sources.PresetPosition || !sources.PresetPosition(element))
                return false;
            break;
        case DragJingles:
        case DragBeds:
        case DragVoiceTracks:
        case DragPocket:
            if (!sources.LibraryElement || !sources.LibraryElement(code, element))
                return false;
            // The panel decides the kind, whatever the source filled in, and must do so before
            // DroppedBlock derives the block type from it.
            if (code != DragPocket)
                element.Kind = code == DragJingles ? etJingle
                               : code == DragBeds  ? etUnderlay
                                                   : etVoiceTrack;
            break;
        default:
            return false;
    }
    InsertBlock(hour, at, DroppedBlock(element));
    return true;
}
