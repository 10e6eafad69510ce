/*
 * Shows the pocket, a TPocket list of media elements, in a grid with the chosen element's values
 * below it, and routes drags into it. Changes are made in the TPocket first; ShowPocketList then
 * refills the grid from it, selects the row and ends in SGPocketClick, which writes the grid's row
 * back to Pocket->Selected and refreshes the labels. Pocket is null before Init and after Bye, and
 * the page's methods treat that as an empty pocket. Rows from other lists arrive through a map of
 * callbacks, keyed by drag code, that all pocket pages in the process share.
 */
#include "office/library/FR_Pocket.h"

#include <map>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/LibraryColors.h"
#include "office/library/LibraryTables.h"
#include "office/shell/MediaElements.h"
#include "platform/ui/Grids.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The map is built on first use, so a list may register at any point of start-up, whatever order
// the files are initialised in.
std::map<int, std::function<bool(bool copyOnly)>>& PocketSources()
{
    static std::map<int, std::function<bool(bool copyOnly)>> sources;
    return sources;
}

}  // namespace

void SetPocketSource(int code, std::function<bool(bool copyOnly)> give)
{
    // Registering a code again replaces its function. An empty one is erased rather than stored,
    // because PocketAccepts takes the mere presence of a code as a yes and PocketDrop calls what
    // it finds.
    if (give)
        PocketSources()[code] = std::move(give);
    else
        PocketSources().erase(code);
}

bool PocketAccepts(int code)
{
    // Code 0 is refused even if something were registered under it.
    return code == DragPocket || (code != 0 && PocketSources().count(code) > 0);
}

// Only a row of the pocket itself uses the index. For a registered list the callback puts the
// element into the pocket, so its place is settled there, and its false for "nothing selected" is
// ignored.
void PocketDrop(TPocket& pocket, int code, int index)
{
    if (code == DragPocket) {
        // A drop below the last row comes with the item count as its index. With three items that
        // is 3, and min(3, 2) moves the row to index 2, the last place.
        pocket.MoveSelected(std::min(index, static_cast<int>(pocket.Items.size()) - 1));
        return;
    }
    // The list the row was dragged from hands it over, and gives it up: a drag moves it.
    if (const auto source = PocketSources().find(code); source != PocketSources().end())
        source->second(false);
}

std::string PocketFullFileName(const TMediaFileRec& element)
{
    if (element.Kind == etMusic)
        return ExpandMusicPath(element.Path.view());
    // The folder gives up its closing backslash because the element's path brings its own leading
    // one: "\A.MP3" below "D:\JINGLES\" becomes "D:\JINGLES\A.MP3".
    std::string folder;
    GetMediaFolderByType(element.Kind, folder);
    return ExcludeBackslash(folder) + element.Path.str();
}

namespace {
// The copy label's gradient while copy mode is on: light greens.
constexpr TColor kCopyOnStart = 0xA0FFA0;
// In both colours the red and blue bytes are equal, so they look the same in either byte order.
constexpr TColor kCopyOnEnd = 0xE0FFE0;
}  // namespace

// Builds the widgets and wires them without loading anything. The handlers set here can run before
// Init, which is why they check Pocket or depend on a caller that does.
TFrPocket::TFrPocket(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrPocket");
    SBDelete = NamedToolButton(this, "SBDelete", "Удалить", "Удалить выделенные элементы");
    SBCopy = NamedToolButton(this, "SBCopy", "Копировать", "Оставлять элементы в кармане");
    SBCopy->setCheckable(true);
    // Each button sits on its header label; the copy label's gradient shows the copy mode.
    const auto headed = [this](const char* name, QToolButton* button) {
        auto* header = new TAPHeadLabel(this);
        header->setObjectName(name);
        auto* inner = new QHBoxLayout(header);
        inner->setContentsMargins(2, 2, 2, 2);
        // This also makes the header the button's parent in place of the page.
        inner->addWidget(button);
        // A label's own size hint is its text's; the button inside needs its room.
        header->setMinimumSize(inner->sizeHint());
        return header;
    };
    HDCopy = headed("HDCopy", SBCopy);
    HDDelete = headed("HDDelete", SBDelete);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(HDCopy);
    buttons->addWidget(HDDelete);
    SGPocket = new TStringGrid(this);
    SGPocket->setObjectName("SGPocket");
    SGPocket->SetColCount(4);
    SGPocket->SetFixedCols(0);
    SGPocket->SetFixedRows(1);
    SGPocket->SetDefaultRowHeight(18);
    SGPocket->SetOptions(SGPocket->Options() | goRowSelect);
    SGPocket->SetColWidths(3, 70);
    // With default drawing off, DrawCell has to paint the header and the blank row as well as the
    // elements.
    SGPocket->SetDefaultDrawing(false);
    SGPocket->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        DrawCell(col, row, rect, state);
    };
    // Mouse and drop events of a scroll area go to its viewport, so drops are enabled and the
    // filter is installed there, not on the grid.
    SGPocket->viewport()->setAcceptDrops(true);
    SGPocket->viewport()->installEventFilter(this);
    Drag.Grid = SGPocket;
    Drag.SourceCode = DragPocket;
    Drag.Count = [this] { return Pocket ? static_cast<int>(Pocket->Items.size()) : 0; };
    // A left press may start a drag; any other button pre-listens.
    Drag.Press = [this](int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        // Pocket is used unchecked: eventFilter passes events to Drag only while there is a
        // pocket.
        Pocket->CtrlCopy = (modifiers & Qt::ControlModifier) != 0;
        GridSelectRow(*SGPocket, index + 1);
        // Called directly so that Pocket->Selected is right before a drag or Player uses it, even
        // if the press left the grid on the same row.
        SGPocketClick();
        if (button == Qt::LeftButton)
            return true;
        Player();
        return false;
    };
    Drag.Accepts = PocketAccepts;
    Drag.Drop = [this](int code, int index) {
        if (!Pocket)
            return;
        PocketDrop(*Pocket, code, index);
        // A registered list has already refreshed the grid through AppendFile, but a move of the
        // pocket's own row has not.
        ShowPocketList();
    };
    auto* info = new QGridLayout;
    // The path label spans both columns of row 0 and the others follow in pairs: i = 1 gives row
    // 1, column 0, and i = 8 gives row 1 + 7 / 2 = 4, column 1. Reordering this array moves the
    // labels on the page.
    QLabel** labels[] = {&LPath, &LArt, &LTime, &LCat, &LIOu, &LSty, &LLang, &LMoo, &LTemp};
    for (size_t i = 0; i < std::size(labels); ++i) {
        *labels[i] = new QLabel(this);
        if (i == 0)
            info->addWidget(*labels[i], 0, 0, 1, 2);
        else
            info->addWidget(*labels[i], 1 + static_cast<int>(i - 1) / 2,
                            static_cast<int>(i - 1) % 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons);
    layout->addWidget(SGPocket, 1);
    layout->addLayout(info);
    connect(SBDelete, &QToolButton::clicked, this, [this] {
        if (!Pocket)
            return;
        Pocket->DeleteSelected();
        ShowPocketList();
    });
    connect(SBCopy, &QToolButton::clicked, this, [this] {
        if (Pocket)
            Pocket->CopyMode = !Pocket->CopyMode;
        // The click has already flipped the checkable button. Setting it again from CopyMode keeps
        // the two in step and switches it back off when there is no pocket.
        ShowModeCopy();
    });
    connect(SGPocket, &TStringGrid::SelectionChanged, this, [this] { SGPocketClick(); });
}

TFrPocket::~TFrPocket() = default;

void TFrPocket::Init()
{
    if (Pocket)
        return;
    for (int col = 0; const char* caption : {"Наименование", "Исполнитель", "Категория", "Длина"})
        SGPocket->SetCells(col++, 0, caption);
    GridClear(*SGPocket);
    Pocket = std::make_unique<TPocket>(PocketFileName());
    // Damage is only reported; the page goes on with whatever elements Read left in the pocket.
    if (const std::string damage = Pocket->Read(); !damage.empty())
        LibraryMessage(damage, mtWarning);
    ShowModeCopy();
    ShowPocketList();
}

void TFrPocket::Bye()
{
    // The widgets stay, and later calls meet the null pocket: AppendFile does nothing and
    // GetSelectFile returns false.
    Pocket.reset();
}

void TFrPocket::AppendFile(const TMediaFileRec& element)
{
    if (!Pocket)
        return;
    Pocket->AppendFile(element);
    ShowPocketList();
}

bool TFrPocket::GetSelectFile(TMediaFileRec& element)
{
    if (!Pocket || !Pocket->GetSelectFile(element))
        return false;
    // Taking an element can remove it and shift the selection, so the grid is refilled before the
    // caller goes on.
    ShowPocketList();
    return true;
}

void TFrPocket::ShowPocketList()
{
    // Read before the refill, as the row to return to when the pocket has no selection of its own.
    const int row = SGPocket->Row();
    if (!Pocket || Pocket->Items.empty()) {
        GridClear(*SGPocket);
    } else {
        SGPocket->SetRowCount(static_cast<int>(Pocket->Items.size()) + 1);
        // Item i stands in grid row i + 1 because of the header; the counter is raised first, so
        // the first element lands in row 1.
        for (int i = 0; const TMediaFileRec& e : Pocket->Items) {
            ++i;
            SGPocket->SetCells(0, i, e.Title.view());
            SGPocket->SetCells(1, i, e.Artist.view());
            SGPocket->SetCells(2, i, e.Category.view());
            SGPocket->SetCells(3, i, DurationToText(6, std::max(GetPlayLength(e), 0.0)));
        }
    }
    // The pocket's selection wins over the old grid row, since deleting, moving or taking may have
    // changed it: Selected 1 puts the grid on row 2.
    GridSelectRow(*SGPocket, Pocket && Pocket->HasSelection() ? Pocket->Selected + 1 : row);
    SGPocket->update();
    SGPocketClick();
}

void TFrPocket::SGPocketClick()
{
    if (Pocket) {
        const int index = SGPocket->Row() - 1;
        // The blank row of an empty pocket gives index 0, which is not below the size 0, so
        // Selected becomes -1.
        Pocket->Selected = index < static_cast<int>(Pocket->Items.size()) ? index : -1;
    }
    EchoFileParam();
}

void TFrPocket::DrawCell(int col, int row, const TRect& rect, uint8_t state)
{
    if (row == 0) {
        GridDrawCellDefault(*SGPocket, col, row, rect, 0.8, 2, 2);
        return;
    }
    const bool element = Pocket && row <= static_cast<int>(Pocket->Items.size());
    // The blank row has no element behind it and borrows the music colours; without the check the
    // index would run past Items.
    const uint16_t kind =
        element ? Pocket->Items[static_cast<size_t>(row - 1)].Kind : uint16_t{etMusic};
    const TRowColors colours =
        PocketCellColors(kind, state & gdSelected, SGPocket->Color(), clHighlight);
    GridDrawCellText(*SGPocket, col, row, rect, colours.Back, colours.Text, 0, 0, 2);
}

void TFrPocket::EchoFileParam()
{
    TMediaFileRec e;
    // With nothing selected the default record stays, which leaves the captions with blank values.
    if (Pocket && Pocket->HasSelection())
        e = Pocket->Items[static_cast<size_t>(Pocket->Selected)];
    LPath->setText(Q("Путь к файлу:" + e.Path.str()));
    LArt->setText(Q("Испол.:" + e.Artist.str()));
    LCat->setText(Q("Категория: " + e.Category.str()));
    LSty->setText(Q("Стиль: " + e.Style.str()));
    LMoo->setText(Q("Настроение: " + e.Mood.str()));
    LTemp->setText(Q("Темп: " + e.Tempo.str()));
    // The slash appears as soon as one of the two is filled, so a language without a sex reads
    // "RU/".
    LLang->setText(Q("Язык/Пол: " + (e.Language.empty() && e.Sex.empty()
                                         ? std::string()
                                         : e.Language.str() + "/" + e.Sex.str())));
    // The path test keeps the blank record from showing zero times as if they were measured.
    LIOu->setText(Q("Интро-Оутро:" +
                    (e.Kind == etMusic && !e.Path.empty()
                         ? DurationToText(3, e.Mix.Intro) + " - " + DurationToText(3, e.Mix.Outro)
                         : std::string())));
    LTime->setText(
        Q("Время звучания:" +
          (e.Path.empty() ? std::string() : DurationToText(6, std::max(GetPlayLength(e), 0.0)))));
}

void TFrPocket::ShowModeCopy()
{
    const bool on = Pocket && Pocket->CopyMode;
    SBCopy->setChecked(on);
    HDCopy->Gradient().SetStartColor(on ? kCopyOnStart : clSilver);
    HDCopy->Gradient().SetEndColor(on ? kCopyOnEnd : clWhite);
}

void TFrPocket::Player()
{
    if (!Pocket || !Pocket->HasSelection())
        return;
    // A copy, because the full path is meant for the player; written into Items it would replace
    // the path the pocket stores.
    TMediaFileRec element = Pocket->Items[static_cast<size_t>(Pocket->Selected)];
    element.Path = PocketFullFileName(element);
    PlaySmallPlayer(element);
}

bool TFrPocket::eventFilter(QObject* watched, QEvent* event)
{
    // The first three columns share what the length column leaves, once the grid's client
    // area has its new size.
    if (watched == SGPocket->viewport() && event->type() == QEvent::Resize)
        GridSetColPercents(SGPocket, {34, 33, 33, 0});
    // An event that Drag handles stops here and does not reach the grid. A resize is not held back
    // by the column step above.
    if (watched == SGPocket->viewport() && Pocket && Drag.Event(event))
        return true;
    return QWidget::eventFilter(watched, event);
}
