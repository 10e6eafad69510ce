// The song browser's commands on the selected songs: dropping them on a value, the group
// sound set-up, the fade editor, resetting the last use, the history, the duplicate finder
// and the side-car export. The work itself is in FrOrgCommands.

#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

#include "office/library/F_FindDBLSNG.h"
#include "office/library/FrOrg.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongStore.h"
#include "office/shell/OfficeSettings.h"
#include "platform/ui/Dialogs.h"

// Connects the song browser's buttons, double clicks and drags to commands on the selected songs.
// The watched viewports and the last-use label are handled in CommandEvent, which opens an editor,
// starts a drag or hands a drop to RewriteByDrop. Row numbers tie the parts together: row n of
// ListSong is entry n of LibrarySongList, so commands take the rows, copy the cards, and
// afterwards either put the changed cards back or reload. Commands that need the whole list
// complete it before they take any row.
void TOrgFrame::WireCommands()
{
    connect(SBSetMix, &QToolButton::clicked, this, &TOrgFrame::SBSetMixClick);
    connect(SBHistory, &QToolButton::clicked, this, &TOrgFrame::SBHistoryClick);
    connect(SBFindDBL, &QToolButton::clicked, this, &TOrgFrame::SBFindDBLClick);
    connect(SBExport, &QToolButton::clicked, this, &TOrgFrame::SBExportClick);
    SBExport->setVisible(OfficeSettings.ExportBTN);
    // Commands whose tools the program did not hand in are not offered.
    SBSetMix->setVisible(static_cast<bool>(LibraryMixTools().ShowGroupSetMix));
    SBHistory->setVisible(static_cast<bool>(SongHistoryViewer()));
    // Mouse and drag events of a Qt item view arrive at its viewport, so the filter sits there and
    // not on the list itself.
    ListSong->viewport()->installEventFilter(this);
    for (QListWidget* list : {ListRoot, ListSec}) {
        list->setAcceptDrops(true);
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }
    // Index 7 is the last-use label, so ParamLabels must be filled before this runs and keep its
    // order. A QLabel has no click signal, hence the filter.
    ParamLabels[7]->installEventFilter(this);
}

bool TOrgFrame::CommandEvent(QObject* watched, QEvent* event)
{
    if (watched == ParamLabels[7] && event->type() == QEvent::MouseButtonDblClick) {
        LUsedClick();
        return true;
    }
    if (watched == ListRoot->viewport())
        return DropOnValues(ListRoot, event);
    if (watched == ListSec->viewport())
        return DropOnValues(ListSec, event);
    if (watched != ListSong->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        ListSongDblClick();
        return true;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Set by a double click or the history command: the first press afterwards only clears the
        // flag, and the next one can arm a drag again.
        if (suppressDrag_) {
            suppressDrag_ = false;
            return false;
        }
        // Only a left press on a row arms the drag. The press still returns false, so the list can
        // do its own selecting.
        if (mouse->button() == Qt::LeftButton && ListSong->itemAt(mouse->pos()))
            songDrag_.Arm(mouse->pos());
        return false;
    }
    case QEvent::MouseMove:
        if (songDrag_.Reached(*static_cast<QMouseEvent*>(event))) {
            StartSongDrag();
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        songDrag_.Disarm();
        return false;
    default: return false;
    }
}

void TOrgFrame::StartSongDrag()
{
    StartSourceDrag(ListSong, DragBrowserSongs, Qt::MoveAction | Qt::CopyAction);
}

bool TOrgFrame::DropOnValues(QListWidget* list, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto& drag = *static_cast<QDragMoveEvent*>(event);
        AnswerDrag(drag, DragSourceOf(drag.mimeData()) == DragBrowserSongs);
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DragSourceOf(drop->mimeData()) != DragBrowserSongs)
            return false;
        drop->acceptProposedAction();
        // A drop on the empty space below the rows gives -1, which RewriteByDrop turns away.
        const int row = list->row(list->itemAt(drop->position().toPoint()));
        if (list == ListRoot)
            ListRootDragDrop(row);
        else
            ListSecDragDrop(row);
        return true;
    }
    default: return false;
    }
}

std::vector<int> TOrgFrame::SelectedRows() const
{
    std::vector<int> rows;
    // Both bounds are needed, as the list widget may hold fewer rows than there are songs while
    // loading: with 5000 songs and 60 rows listed, only rows 0 to 59 are tested. The result is
    // ascending.
    for (int row = 0; row < static_cast<int>(LibrarySongList.size()) && row < ListSong->count(); ++row)
        if (ListSong->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

bool TOrgFrame::RewriteByDrop(QListWidget* list, QComboBox* combo, int row)
{
    // Row 0 is the "all" row and no value to assign, so a list of 8 rows takes drops on 1 to 7.
    if (row < 1 || row >= list->count())
        return false;
    if (ChkSelect() >= 2 && !LibraryConfirm("Переместить группу записей ?")) {
        DragSourceKind = 0;
        ShowSong();
        return false;
    }
    const std::string text = list->item(row)->text().toStdString();
    // The combo's index serves as the field code and the row's shown text as the new value.
    RewriteSongsField(SelectedRows(), combo->currentIndex(), text);
    DragSourceKind = 0;
    return true;
}

void TOrgFrame::ListRootDragDrop(int row)
{
    if (RewriteByDrop(ListRoot, CBRoot, row))
        SBRefreshClick();
}

void TOrgFrame::ListSecDragDrop(int row)
{
    if (!RewriteByDrop(ListSec, CBSec, row))
        return;
    // The row is kept across the reload. If the list has shrunk, the selection steps back by one:
    // remembered 6 with 6 rows left selects 5. setCurrentRow sends no click signal, so
    // ListSecClick is called directly.
    const int remembered = ListSec->currentRow();
    ShowSong();
    if (LibrarySongList.empty())
        SBRefreshClick();
    ListSec->setCurrentRow(remembered < ListSec->count() ? remembered : remembered - 1);
    ListSecClick();
}

void TOrgFrame::SBSetMixClick()
{
    CompleteSongList();
    const TLibraryMixTools& tools = LibraryMixTools();
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !tools.ShowGroupSetMix)
        return;
    if (!tools.ShowGroupSetMix(etMusic))
        return;
    // cards[i] belongs to rows[i]; PutBackSongs relies on this pairing.
    std::vector<TSongCard> cards;
    for (int row : rows)
        cards.push_back(LibrarySongList[static_cast<size_t>(row)]);
    ApplyGroupSound(cards, tools);
    if (CBRoot->currentIndex() == sfDateMark) {
        SBRefreshClick();
        return;
    }
    PutBackSongs(rows, cards);
    EchoFileParam();
}

void TOrgFrame::ListSongDblClick()
{
    CompleteSongList();
    suppressDrag_ = true;
    const int row = ListSong->currentRow();
    const TLibraryMixTools& tools = LibraryMixTools();
    if (row < 0 || row >= static_cast<int>(LibrarySongList.size()) || !tools.EditMixModal)
        return;
    // A copy: the list may be read again while the editor is open.
    const TSongCard read = LibrarySongList[static_cast<size_t>(row)];
    // The unchanged card stays beside the edited one, since the store call takes both.
    TSongCard copy = read;
    const std::string stored = copy.Element.Path.str();
    copy.Element.Kind = etMusic;
    // The editor works on the file's disk path; the stored path returns before saving, or the
    // record would receive the disk path.
    copy.Element.Path = SongFileOnDisk(stored);
    if (!tools.EditMixModal(copy.Element, true, true))
        return;
    copy.Element.Path = stored;
    TSongStoreResult result;
    // Every run overwrites result, so the checks below see the last attempt.
    SaveAskingConflicts(SongRecordText(read), SongSoundCaptions, [&](const TRowWrite& mode) {
        result = StoreSongCard(read, copy, TSongOrigin::Base, false, mode);
        return result.conflicts;
    });
    if (result.state == TSongStore::Gone) {
        LibraryMessage(RowGoneText(SongRecordText(read)));
        return;
    }
    // The list shows the song as stored: the user's sound, or re-read, the other workplace's.
    PutBackSongs({row}, {result.stored});
    EchoFileParam();
}

void TOrgFrame::LUsedClick()
{
    if (!LibraryConfirm("Сбросить данные о последнем выходе этих песен?"))
        return;
    ChkSelect();
    std::vector<TSongCard> cards;
    FillList_SelectedSong(cards);
    // Works on copies and then reloads the list instead of patching its rows.
    ResetLastUse(cards, LibrarySongList.size());
    ShowSong();
}

void TOrgFrame::SBHistoryClick()
{
    suppressDrag_ = true;
    const int row = ListSong->currentRow();
    // Uses the current row, not the selection, and passes the stored path.
    if (row >= 0 && row < static_cast<int>(LibrarySongList.size()) && SongHistoryViewer())
        SongHistoryViewer()(LibrarySongList[static_cast<size_t>(row)].Element.Path.str());
}

void TOrgFrame::SBFindDBLClick()
{
    CompleteSongList();
    ShowFindDuplicates(this);
}

void TOrgFrame::SBExportClick()
{
    const int count = ChkSelect();
    if (count <= 0 || !LibraryConfirm("Вывести данные по информации и разметке для " + std::to_string(count) + " файлов?"))
        return;
    std::vector<TSongCard> cards;
    FillList_SelectedSong(cards);
    // The shortfall is counted against the cards copied: 10 cards with 8 written reports 2.
    const int written = ExportSongSideCars(cards);
    // A side-car that could not be written is told, not passed over as done.
    if (written < static_cast<int>(cards.size()))
        LibraryMessage("Экспорт выполнен не полностью: не записано файлов " + std::to_string(cards.size() - static_cast<size_t>(written)),
             mtError);
    else
        LibraryMessage("Экспорт выполнен", mtInformation);
}
