/*
 * Stores one song card as a row of the song table, found by its path without regard to letter
 * case. A missing row is added or reported as gone, depending on where the card came from; an
 * existing one goes through a merge of the card as read and the card as edited. The caller gets
 * the outcome together with the row as read back.
 */
#include "office/library/SongStore.h"

#include "office/library/LibraryTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Table.h"

const std::vector<TRowFieldCaption> SongSoundCaptions =
    WithSoundFieldCaptions({{"FTime", "Продолжительность"},
                            {"FAbort", "Фейд события"},
                            {"FDateMark", "Дата настройки звучания"}});

namespace {

// The song's row into `into`; the file's date, which the table does not keep, from the card.
void ReadStoredCard(TDataSet& row, const TSongCard& card, TSongCard& into)
{
    ReadSongRecord(row, into);
    // Set after the read, so that whatever the read leaves in this field gives way to the card's
    // date.
    into.Element.FileDate = card.Element.FileDate;
}

}  // namespace

std::string SongRecordText(const TSongCard& card)
{
    return "песни «" + card.Element.Artist.str() + " - " + card.Element.Title.str() + "»";
}

TSongStoreResult StoreSongCard(const TSongCard& read, const TSongCard& card, TSongOrigin origin,
                               bool resetLastUse, TRowWrite mode)
{
    TSongStoreResult result;
    const std::string baseSong = LibraryTable(kBaseSongTable);
    // Held from the look-up to the post: two programs adding the same file store one row.
    const THeldTables held({baseSong});
    TTable table;
    table.TableName = baseSong;
    table.Open();
    if (!table.Locate("FPath", {SqlValue(card.Element.Path.str())},
                      {TLocateOption::loCaseInsensitive})) {
        // A song that came from the base and has no row now is not added again; nothing is
        // written.
        if (origin == TSongOrigin::Base) {
            result.state = TSongStore::Gone;
            return result;
        }
        table.Insert();
        PutSongRecord(table, card, true, resetLastUse);
        table.Post();
        result.state = TSongStore::Added;
        ReadStoredCard(table, card, result.stored);
        return result;
    }
    // The first writer puts the values as read, the second the edited ones, so their difference is
    // the user's change. A new card also lands here when its path already has a row.
    TRowMerge merge(
        table, [&](TDataSet& row) { PutSongRecord(row, read, false, false); },
        [&](TDataSet& row) { PutSongRecord(row, card, false, resetLastUse); }, mode.Shown());
    if (!merge.Post(mode)) {
        result.state = TSongStore::Conflict;
        result.conflicts = merge.Conflicts();
        merge.ReadMerged([&](TDataSet& row) { ReadStoredCard(row, card, result.merged); });
    }
    // Runs after a conflict too, giving the caller the stored row beside the merged one.
    merge.ReadStored([&](TDataSet& row) { ReadStoredCard(row, card, result.stored); });
    return result;
}
