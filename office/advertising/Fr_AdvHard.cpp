/*
 * Runs a window that assigns songs to the advertising blocks of one day. The blocks, songs and
 * shapes sit in memory, and shown_ maps each row of the song list to an index in songs_. A date
 * change reads the blocks, which refills the grid and then the song list, because songs carried by
 * a block are highlighted there. A double click, a drop from the song list or the clear button
 * changes the selected block in memory, saves it and redraws. Songs and shapes have to be loaded
 * before the first day is set, as reading blocks uses both.
 */
#include "office/advertising/Fr_AdvHard.h"

#include <set>

#include <QDateEdit>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvWidgets.h"
#include "office/library/F_SmallPlayer.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TypedEdit.h"
#include "shared/ZM_Grids.h"
#include "shared/media/MediaFileRec.h"

namespace {

// The window deletes itself on close, and a QPointer then turns null instead of dangling, so the
// next opening can tell that no window is left.
QPointer<TFAdvHard> OpenWindow;
// Always row 0 of the artist list. The code recognises it by its row and not by this text, so it
// has to stay first.
const char* const AnyArtist = "* (ВСЕ) *";

// Day numbers count from 30 December 1899: day 1 is 31 December 1899 and day 45292 is 1 January
// 2024. Day() does the reverse with the same base date, so the two must change together.
QDate DayToQDate(int64_t day)
{
    return QDate(1899, 12, 30).addDays(day);
}

}  // namespace

// The order matters: widgets are created, then signals connected, then data loaded. The last step
// sets the date and relies on the dateChanged connection to bring in the blocks.
TFAdvHard::TFAdvHard(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("FAdvHard");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Назначение добивок в рекламный блок"));
    SBBack1Day = NewAdvButton(this, "SBBack1Day", "<", "Предыдущий день");
    ECurrDate = new QDateEdit(this);
    ECurrDate->setObjectName("ECurrDate");
    ECurrDate->setDisplayFormat("dd.MM.yyyy");
    ECurrDate->setCalendarPopup(true);
    PrepareTypedEdit(*ECurrDate);
    ECurrDate->setToolTip(QString::fromUtf8("Выбор даты"));
    SBNext1Day = NewAdvButton(this, "SBNext1Day", ">", "Следующий день");
    SBClear =
        NewAdvButton(this, "ToolButton3", "Очистить", "Очистить назначенную добивку (Delete)");
    TBPlay = NewAdvButton(this, "TBPlay", "▶", "Воспроизвести файл (Пробел)");
    TBFind =
        NewAdvButton(this, "TBFind", "Найти", "Найти песню в базе (Ввод или правой кнопкой мыши)");
    OpenTextFile = NewAdvButton(this, "OpenTextFile", "Текст", "Загрузить текстовый файл");
    auto* tools = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{SBBack1Day, ECurrDate, SBNext1Day,
                                                           OpenTextFile, SBClear, TBPlay, TBFind})
        tools->addWidget(widget);
    tools->addStretch();
    SGBlock = NewAdvGrid(this, "SGBlock", {"Время", "Размер", "Композиция", "Исполнитель", "К-во"});
    SGBlock->SetColWidths(0, 50);
    SGBlock->SetColWidths(1, 50);
    SGBlock->SetColWidths(2, 180);
    SGBlock->SetColWidths(3, 180);
    SGBlock->SetColWidths(4, 40);
    // OnDrawCell below paints the cells itself, so that it can choose a colour for each block and
    // for the selected row.
    SGBlock->SetDefaultDrawing(false);
    SGBlock->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState) {
        if (row == 0) {
            GridDrawCellDefault(*SGBlock, col, row, rect, 0.8, 1, 2);
            return;
        }
        // Grid row 0 is the header, so block 0 is drawn in row 1.
        const int index = row - 1;
        const bool selected = row == SGBlock->Row();
        // The grid can have a row with no block behind it, for example when the day is empty. Such
        // a row is painted blank, which also keeps the index below within blocks_.
        if (index >= static_cast<int>(blocks_.size())) {
            GridDrawCellText(*SGBlock, col, row, rect, clWhite, clDefault, 0, 0, 2);
            return;
        }
        const THardBlockRec& block = blocks_[static_cast<size_t>(index)];
        // The time cell keeps the block's own colour even in the selected row. A count of 0 beside
        // an assigned artist is painted red, as TColor keeps red in its lowest byte. The same byte
        // order makes the 0x800000 of the selected row dark blue.
        if (col == 0)
            GridDrawCellText(*SGBlock, col, row, rect, static_cast<TColor>(block.Color), clDefault,
                             0, 0, 2);
        else if (col == 4 && !block.Artist.empty() && block.Count == 0)
            GridDrawCellText(*SGBlock, col, row, rect, static_cast<TColor>(0x0000FF), clDefault, 0,
                             1, 2);
        else
            GridDrawCellText(*SGBlock, col, row, rect,
                             selected ? static_cast<TColor>(0x800000) : clWhite, clDefault, 0,
                             col == 4 ? 1 : 0, 2);
    };

    ListSong = new QListWidget(this);
    ListSong->setObjectName("ListSong");
    EFilter = new QLineEdit(this);
    EFilter->setObjectName("EFilter");
    EFilter->setPlaceholderText(QString::fromUtf8("Фильтр"));
    SBSetWithPath =
        NewAdvButton(this, "SBSetWithPath", "Именно эта песня",
                     "Включено - ставить именно эту песню.\r\nВыключено - ставить песню из выбора");
    ListRoot = new QListWidget(this);
    ListRoot->setObjectName("ListRoot");
    SBRefresh = NewAdvButton(this, "SBRefresh", "Обновить состояние");
    auto* songs = new QVBoxLayout;
    songs->addWidget(new QLabel(QString::fromUtf8("Название композиции"), this));
    songs->addWidget(ListSong, 1);
    songs->addWidget(EFilter);
    songs->addWidget(SBSetWithPath);
    auto* artists = new QVBoxLayout;
    artists->addWidget(new QLabel(QString::fromUtf8("Исполнитель"), this));
    artists->addWidget(ListRoot, 1);
    artists->addWidget(SBRefresh);
    auto* info = new QVBoxLayout;
    info->setSpacing(0);
    // The loop variable is a reference to the pointer, so each new label is stored in LabSongInfo
    // itself.
    for (QLabel*& label : LabSongInfo) {
        label = new QLabel(this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long path must not widen the window: the label is cut at its column's edge.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        info->addWidget(label);
    }
    auto* right = new QVBoxLayout;
    auto* lists = new QHBoxLayout;
    lists->addLayout(songs, 1);
    lists->addLayout(artists, 1);
    right->addLayout(lists, 1);
    right->addLayout(info);
    auto* left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(SGBlock, 1);
    // The text panel sits under everything, hidden until a file is opened.
    auto* top = new QWidget(this);
    auto* layout = new QHBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    MemoText = new QPlainTextEdit(this);
    MemoText->setObjectName("MemoText");
    MemoText->setReadOnly(true);
    MemoText->setVisible(false);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("SplitText");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(top);
    splitter->addWidget(MemoText);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(splitter);
    resize(1200, 700);

    filterDelay_ = new QTimer(this);
    filterDelay_->setSingleShot(true);
    // 750 ms. Each keystroke restarts the single-shot timer, so the list is rebuilt once, after
    // typing pauses.
    filterDelay_->setInterval(15 * 50);
    connect(filterDelay_, &QTimer::timeout, this, &TFAdvHard::ShowSongs);
    connect(EFilter, &QLineEdit::textChanged, this, [this] { filterDelay_->start(); });
    connect(ListRoot, &QListWidget::currentRowChanged, this, &TFAdvHard::ShowSongs);
    connect(ListSong, &QListWidget::itemDoubleClicked, this, &TFAdvHard::ListSongDblClick);
    connect(ListSong, &QListWidget::currentRowChanged, this, &TFAdvHard::ShowSongInfo);
    connect(SGBlock, &TStringGrid::CellDoubleClicked, this, [this] { ListSongDblClick(); });
    // SelectedBlock() may give -1 here, so each test checks the index before touching blocks_.
    // Playing needs a path, while searching needs both an artist and a title.
    connect(SGBlock, &TStringGrid::SelectionChanged, this, [this] {
        const int index = SelectedBlock();
        TBPlay->setEnabled(index >= 0 && !blocks_[static_cast<size_t>(index)].Path.empty());
        TBFind->setEnabled(index >= 0 && !blocks_[static_cast<size_t>(index)].Artist.empty() &&
                           !blocks_[static_cast<size_t>(index)].Title.empty());
        // The highlight spans the row and is painted by OnDrawCell, so the whole grid is repainted
        // to clear the old row as well as colour the new one.
        SGBlock->viewport()->update();
    });
    connect(ECurrDate, &QDateEdit::dateChanged, this, [this] { ReadBlocks(); });
    connect(SBBack1Day, &QPushButton::clicked, this, [this] { SetDay(Day() - 1); });
    connect(SBNext1Day, &QPushButton::clicked, this, [this] { SetDay(Day() + 1); });
    connect(SBClear, &QPushButton::clicked, this, &TFAdvHard::HardDelete);
    connect(TBPlay, &QPushButton::clicked, this, &TFAdvHard::TBPlayClick);
    connect(TBFind, &QPushButton::clicked, this, &TFAdvHard::TBFindClick);
    connect(OpenTextFile, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getOpenFileName(this, QString::fromUtf8("Открыть файл"), QString(),
                                         "Text files (*.txt);;Any files (*)");
        if (!chosen.isEmpty())
            ShowTextFile(chosen.toStdString());
    });
    // Item views receive mouse and drag events on their viewport, so a filter on the widget itself
    // would miss them.
    ListSong->viewport()->installEventFilter(this);
    SGBlock->viewport()->installEventFilter(this);
    SGBlock->viewport()->setAcceptDrops(true);
    connect(SBSetWithPath, &QPushButton::clicked, this, [this] { SetExact(!exact_); });
    connect(SBRefresh, &QPushButton::clicked, this, [this] {
        LoadSongs();
        ShowBlocks();
    });

    // Shapes and songs come before SetDay, because ReadBlocks passes both to ReadHardBlocks.
    LoadAdvShapes(shapes_);
    LoadSongs();
    SetExact(false);
    // The window opens on tomorrow.
    SetDay(static_cast<int64_t>(Date()) + 1);
}

int64_t TFAdvHard::Day() const
{
    return QDate(1899, 12, 30).daysTo(ECurrDate->date());
}

// QDateEdit sends no dateChanged when given the date it already shows, so in that case the blocks
// are read directly. Either way the call ends with freshly read blocks.
void TFAdvHard::SetDay(int64_t day)
{
    if (Day() == day)
        ReadBlocks();
    else
        ECurrDate->setDate(DayToQDate(day));
}

void TFAdvHard::LoadSongs()
{
    songs_ = LoadHardSongs();
    // Clearing and refilling the list would fire currentRowChanged and run ShowSongs on a
    // half-built list. Signals are held back, and ShowSongs is called once at the end.
    const QSignalBlocker blocker(ListRoot);
    ListRoot->clear();
    ListRoot->addItem(QString::fromUtf8(AnyArtist));
    std::string last;
    // Only neighbouring songs are compared, so the songs of one artist must arrive together: A, A,
    // B gives two rows, but A, B, A would list A twice. The count test lets the first song through
    // even if its artist is empty, which equals the initial value of last.
    for (const THardSongRec& song : songs_)
        if (ListRoot->count() == 1 || song.Artist != last) {
            ListRoot->addItem(QString::fromStdString(song.Artist));
            last = song.Artist;
        }
    ListRoot->setCurrentRow(0);
    ShowSongs();
}

void TFAdvHard::ShowSongs()
{
    // The selected song stays selected while it is listed, its information with it.
    const THardSongRec* selected = SelectedSong();
    // Row 0 and "no current row" (-1) both mean all artists.
    const int artistRow = ListRoot->currentRow();
    const std::string artist =
        artistRow > 0 ? ListRoot->currentItem()->text().toStdString() : std::string();
    std::string filter = EFilter->text().toStdString();
    // Quotes are removed from the typed text before the search, so a filter made of quotes alone
    // becomes empty and hides nothing.
    filter.erase(
        std::remove_if(filter.begin(), filter.end(), [](char c) { return c == '"' || c == '\''; }),
        filter.end());
    filter = AnsiUpperCase(filter);
    // shown_ is filled and sorted before the list widget is rebuilt, since SelectedSong()
    // translates widget rows through it.
    shown_.clear();
    for (size_t i = 0; i < songs_.size(); ++i) {
        if (artistRow > 0 && songs_[i].Artist != artist)
            continue;
        if (!filter.empty() && AnsiUpperCase(songs_[i].Title).find(filter) == std::string::npos)
            continue;
        shown_.push_back(i);
    }
    // With all artists shown, songs go by title, and those with equal titles go from shortest to
    // longest. For a single artist the order of songs_ is kept.
    if (artistRow <= 0)
        std::stable_sort(shown_.begin(), shown_.end(), [this](size_t a, size_t b) {
            if (int c = CompareStr(songs_[a].Title, songs_[b].Title); c != 0)
                return c < 0;
            return songs_[a].Length < songs_[b].Length;
        });
    ListSong->clear();
    for (size_t i : shown_) {
        const THardSongRec& song = songs_[i];
        // Whole seconds: 185 is shown as 03:05.
        const int seconds = static_cast<int>(song.Length);
        auto* item = new QListWidgetItem(
            QString::fromStdString(song.Title + "   " +
                                   Format("%2.2d:%2.2d", {seconds / 60, seconds % 60})),
            ListSong);
        // A song already carried by a block of this day gets a pale yellow background, which is
        // why ShowBlocks has to run this method again after each assignment.
        for (const THardBlockRec& block : blocks_)
            if (CarriesSong(block, song))
                item->setBackground(QColor(0xFF, 0xFF, 0xC0));
    }
    // Songs are compared by address, not by title, so two recordings with the same title are not
    // confused. If the song has been filtered out, nothing is selected here.
    for (size_t row = 0; row < shown_.size(); ++row)
        if (&songs_[shown_[row]] == selected)
            ListSong->setCurrentRow(static_cast<int>(row));
}

void TFAdvHard::ShowSongInfo()
{
    // With no song selected the four lines are empty strings, which wipes the labels.
    const THardSongRec* song = SelectedSong();
    const std::array<std::string, 4> lines =
        song ? HardSongInfo(*song, blocks_) : std::array<std::string, 4>{};
    for (size_t i = 0; i < lines.size(); ++i)
        LabSongInfo[i]->setText(QString::fromStdString(lines[i]));
}

// Replaces blocks_ with what is stored for the current day. References into blocks_ taken earlier
// are invalid afterwards.
void TFAdvHard::ReadBlocks()
{
    blocks_ = ReadHardBlocks(Day(), shapes_, songs_);
    ShowBlocks();
}

void TFAdvHard::ShowBlocks()
{
    // Taken before the grid is refilled, so that the selection can be put back below.
    const int keep = SelectedBlock();
    TGridRows rows;
    for (const THardBlockRec& block : blocks_) {
        // Block length is in milliseconds and the remainder is cut off: 95500 becomes 95 seconds,
        // shown as 01:35. Time is in milliseconds too: 45000000 gives hour 12 and minute 750 % 60
        // = 30, shown as 12:30.
        const int seconds = block.Length / 1000;
        rows.push_back({Format("%2.2d:%2.2d", {block.Time / 3600000, block.Time / 60000 % 60}),
                        Format("%2.2d:%2.2d", {seconds / 60, seconds % 60}), block.Title,
                        block.Artist,
                        block.Artist.empty() ? std::string() : std::to_string(block.Count)});
    }
    FillAdvGrid(*SGBlock, rows);
    // The old index is clamped to the new list: 7 with three blocks left becomes 2. With no
    // blocks, or no earlier selection, it becomes 0.
    SelectDataRow(*SGBlock, std::max(0, std::min(keep, static_cast<int>(blocks_.size()) - 1)));
    ShowSongs();
}

// Returns an index into blocks_, or -1 when the selected grid row has no block behind it. Callers
// must test for that before indexing.
int TFAdvHard::SelectedBlock() const
{
    const int index = SelectedDataRow(*SGBlock);
    return index >= 0 && index < static_cast<int>(blocks_.size()) ? index : -1;
}

// The pointer leads into songs_, so it must not be kept across LoadSongs, which replaces that
// vector.
const THardSongRec* TFAdvHard::SelectedSong() const
{
    const int row = ListSong->currentRow();
    return row >= 0 && row < static_cast<int>(shown_.size())
               ? &songs_[shown_[static_cast<size_t>(row)]]
               : nullptr;
}

// Also serves a double click in the grid and a drop from the song list. It does nothing unless
// both a block and a song are selected.
void TFAdvHard::ListSongDblClick()
{
    const int index = SelectedBlock();
    const THardSongRec* song = SelectedSong();
    if (index < 0 || !song)
        return;
    // A reference, so the assignment changes blocks_ itself, and ShowBlocks can redraw from memory
    // without reading the day again.
    THardBlockRec& block = blocks_[static_cast<size_t>(index)];
    AssignHardSong(block, *song, exact_, songs_);
    SaveHardBlock(Day(), block);
    ShowBlocks();
}

// Empties only the song fields and saves the block that way. Its time and length stay, so the row
// remains in the grid, ready for another song.
void TFAdvHard::HardDelete()
{
    const int index = SelectedBlock();
    if (index < 0)
        return;
    THardBlockRec& block = blocks_[static_cast<size_t>(index)];
    block.Title.clear();
    block.Artist.clear();
    block.Path.clear();
    block.Count = 0;
    SaveHardBlock(Day(), block);
    ShowBlocks();
}

void TFAdvHard::TBFindClick()
{
    const int index = SelectedBlock();
    if (index < 0)
        return;
    const THardBlockRec& block = blocks_[static_cast<size_t>(index)];
    const QList<QListWidgetItem*> found =
        ListRoot->findItems(QString::fromStdString(block.Artist), Qt::MatchExactly);
    // The row test covers an artist whose name equals the "all artists" entry: a match on row 0 is
    // not a real artist.
    if (found.isEmpty() || ListRoot->row(found.front()) == 0) {
        RuleError("Исполнитель " + block.Artist + " в базе песен не найден");
        return;
    }
    {
        // Signals are blocked because ShowSongs is called directly below, so the delayed rebuild
        // is not needed.
        const QSignalBlocker blocker(EFilter);
        EFilter->clear();
    }
    ListRoot->setCurrentItem(found.front());
    // Needed when the artist was already current: no row change is signalled then, and the list
    // would still reflect the old filter.
    ShowSongs();
    // The first song with exactly this title is chosen, so among several recordings it need not be
    // the one the block carries.
    for (size_t row = 0; row < shown_.size(); ++row)
        if (songs_[shown_[row]].Title == block.Title) {
            ListSong->setCurrentRow(static_cast<int>(row));
            return;
        }
    RuleError("Композиция " + block.Title + " не найдена");
}

void TFAdvHard::TBPlayClick()
{
    const int index = SelectedBlock();
    if (index < 0 || blocks_[static_cast<size_t>(index)].Path.empty())
        return;
    const THardBlockRec& block = blocks_[static_cast<size_t>(index)];
    PlaySong(block.Path, block.Artist, block.Title);
}

void TFAdvHard::PlaySong(const std::string& path, const std::string& artist,
                         const std::string& title)
{
    // Trailing separators are cut from the music folder and none is added, so the path has to
    // begin with its own: "D:\Music\" and "\a.mp3" give "D:\Music\a.mp3".
    std::string music = OfficeSettings.Music;
    while (!music.empty() && (music.back() == '\\' || music.back() == '/'))
        music.pop_back();
    TMediaFileRec element;
    element.Path = music + path;
    element.Artist = artist;
    element.Title = title;
    PlaySmallPlayer(element);
}

void TFAdvHard::ShowTextFile(const std::filesystem::path& file)
{
    std::string problem;
    // A reported problem leaves the panel as it was, including any text shown earlier.
    const std::string text = ReadShownText(file, problem);
    if (!problem.empty()) {
        RuleError(problem);
        return;
    }
    MemoText->setPlainText(QString::fromStdString(text));
    // Done only for the first file; later ones keep whatever split the user has dragged.
    if (!textShown_) {
        textShown_ = true;
        // QSplitter::addWidget made the splitter the parent of MemoText, and the cast depends on
        // it. Moving the memo into another container would break this.
        auto* splitter = static_cast<QSplitter*>(MemoText->parentWidget());
        // The text gets a third of the height: 700 is split into 467 and 233. The minimum of 3
        // keeps the text's share from being 0.
        const int whole = std::max(3, splitter->height());
        MemoText->setVisible(true);
        splitter->setSizes({whole - whole / 3, whole / 3});
    }
    MemoText->setFocus();
}

bool TFAdvHard::DropSong(const QPoint& at)
{
    int col = -1, row = -1;
    SGBlock->MouseToCell(at.x(), at.y(), col, row);
    // Row 0 is the header and rows from 1 to the number of blocks are valid. Anywhere else returns
    // false, and the caller then leaves the drop unaccepted.
    if (row < 1 || row > static_cast<int>(blocks_.size()))
        return false;
    // The target row is selected first because ListSongDblClick works on the selected block.
    SGBlock->SetRow(row);
    ListSongDblClick();
    return true;
}

bool TFAdvHard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListSong->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QListWidgetItem* item = ListSong->itemAt(mouse->position().toPoint());
            if (mouse->button() == Qt::RightButton && item) {
                // The item is made current before playing, because SelectedSong() reads the
                // current row. The event then stops here.
                ListSong->setCurrentItem(const_cast<QListWidgetItem*>(item));
                if (const THardSongRec* song = SelectedSong())
                    PlaySong(song->Path, song->Artist, song->Title);
                return true;
            }
            // A left press only arms a possible drag and is passed on, so the list still selects
            // the song under the cursor.
            if (mouse->button() == Qt::LeftButton && item)
                songArm_.Arm(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseMove &&
                   songArm_.Reached(*static_cast<QMouseEvent*>(event))) {
            // The flag is up only while StartSourceDrag runs. The grid checks it along with the
            // drag source, so a drag begun elsewhere with the same source mark is refused.
            draggingSong_ = true;
            StartSourceDrag(ListSong, DragBrowserSongs, Qt::CopyAction);
            draggingSong_ = false;
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            songArm_.Disarm();
        }
        return false;
    }
    if (watched == SGBlock->viewport()) {
        if (event->type() == QEvent::Resize)
            FitBlockColumns();
        // Only a drag of this window's own song list lands here: the drop takes its selection.
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
                auto& drag = *static_cast<QDragMoveEvent*>(event);
                AnswerDrag(drag,
                           draggingSong_ && DragSourceOf(drag.mimeData()) == DragBrowserSongs);
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!draggingSong_ || DragSourceOf(drop->mimeData()) != DragBrowserSongs)
                    return false;
                if (DropSong(drop->position().toPoint()))
                    drop->acceptProposedAction();
                return true;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFAdvHard::FitBlockColumns()
{
    // "Композиция" and "Исполнитель" share equally the width the other columns leave.
    const int lines = (SGBlock->Options() & goVertLine) ? SGBlock->GridLineWidth() : 0;
    // With a client width of 600, fixed columns of 50, 50 and 40 and 1-pixel lines, 455 is left
    // and each half is 227.
    const int left = SGBlock->ClientWidth() - SGBlock->ColWidths(0) - SGBlock->ColWidths(1) -
                     SGBlock->ColWidths(4) - 5 * lines;
    // In a narrow window both columns stop at 60 pixels, and the grid becomes wider than its
    // visible area.
    const int half = std::max(left / 2, 60);
    SGBlock->SetColWidths(2, half);
    SGBlock->SetColWidths(3, half);
}

// The button's colour is the only sign of the mode, so exact_ should be changed through here.
// ListSongDblClick hands the mode to AssignHardSong.
void TFAdvHard::SetExact(bool on)
{
    exact_ = on;
    SBSetWithPath->setStyleSheet(on ? "background: #80FF80;" : "background: silver;");
}

// A factory is passed instead of a ready window, so the constructor, which loads songs and blocks,
// runs only if a new window is asked for.
void ShowHardFillers()
{
    ShowSingleWindow(OpenWindow, [] { return std::make_unique<TFAdvHard>(); });
}
