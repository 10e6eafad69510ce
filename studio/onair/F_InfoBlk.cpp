/*
 * Shows minilists by category, with a name filter and the content of the selected one, and starts
 * their drag. Data comes from the object that Panel returns; it may be null, so the methods that
 * need it ask for it afresh. A change runs down one chain: categories lead to names, names to the
 * selected minilist, and that to the content grid. A timer drives the first reading, the retries
 * after a failure, the delayed filter and the measuring of lengths. A drag is announced through
 * the shared StudioDragSource, not through its mime data.
 */
#include "studio/onair/F_InfoBlk.h"

#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "studio/onair/BlockPages.h"
#include "studio/onair/F_Adv.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/shell/PageNote.h"

namespace {

constexpr int kTickMs = 100;
// Counted from the last tick before a change of the filter text: a change after tick 5000 makes
// the names due at 6000, and each further change moves that time on.
constexpr uint64_t kFilterDelayMs = 1000;

// The insert method travels in the button's "tag" property, which the click handler in the
// constructor reads back and passes to SetMethodInsert.
QPushButton* MethodButton(QWidget* parent, const char* name, const char* caption, int tag)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setProperty("tag", tag);
    return button;
}

}  // namespace

// The initialisers lean on the declaration order in the class: PanSet has to exist before the
// three buttons that take it as parent, and SGRolls before the note that is given it.
TF_InfoBlk::TF_InfoBlk(QWidget* parent)
    : QFrame(parent),
      SGCategory(new QListWidget(this)),
      EFNDCat(new QLineEdit(this)),
      SBRefresh(new QToolButton(this)),
      SGLists(new QListWidget(this)),
      EFNDList(new QLineEdit(this)),
      EFilter(new QLineEdit(this)),
      PanSet(new QFrame(this)),
      SB_Set0(MethodButton(PanSet, "SB_Set0", "Раздельно", imSeparately)),
      SB_Set1(MethodButton(PanSet, "SB_Set1", "В начале блока", imAtStart)),
      SB_Set2(MethodButton(PanSet, "SB_Set2", "В конце блока", imAtEnd)),
      LabContent(new QLabel(QString::fromUtf8("Содержимое выделенного минилиста"), this)),
      SGRolls(new TStringGrid(this)),
      LabUnread(new TPageNote(this, SGRolls)),
      Timer(new QTimer(this))
{
    setObjectName("F_InfoBlk");
    SGCategory->setObjectName("SGCategory");
    EFNDCat->setObjectName("EFNDCat");
    // The column is narrow: the field says "Поиск" whole, its hint says what it finds.
    EFNDCat->setPlaceholderText(QString::fromUtf8("Поиск"));
    EFNDCat->setToolTip(QString::fromUtf8("Поиск категории"));
    SBRefresh->setObjectName("SBRefresh");
    SBRefresh->setText(QString::fromUtf8("↻"));
    SBRefresh->setToolTip(QString::fromUtf8("Обновить состояние"));
    SGLists->setObjectName("SGLists");
    EFNDList->setObjectName("EFNDList");
    EFNDList->setPlaceholderText(QString::fromUtf8("Поиск"));
    EFNDList->setToolTip(QString::fromUtf8("Поиск минилиста"));
    EFilter->setObjectName("EFilter");
    EFilter->setPlaceholderText(QString::fromUtf8("Фильтр"));
    PanSet->setObjectName("PanSet");
    PanSet->setToolTip(QString::fromUtf8(
        "Режим постановки ручного \r\nминилиста в плейлист \r\nвнутрь блока или минилиста"));
    LabContent->setObjectName("LabContent");
    // The hour playlist's key inserts the minilist selected here.
    hotKeys_.Hint(1006, LabContent);
    SGRolls->setObjectName("SGRolls");
    SGRolls->SetColCount(4);
    SGRolls->SetRowCount(2);
    SGRolls->SetFixedCols(0);
    SGRolls->SetFixedRows(1);
    SGRolls->SetDefaultRowHeight(18);
    SGRolls->SetOptions(SGRolls->Options() | goRowSelect);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* categories = new QVBoxLayout;
    auto* catBar = new QHBoxLayout;
    catBar->addWidget(EFNDCat, 1);
    catBar->addWidget(SBRefresh);
    categories->addLayout(catBar);
    categories->addWidget(SGCategory, 1);
    auto* lists = new QVBoxLayout;
    auto* listBar = new QHBoxLayout;
    listBar->addWidget(EFNDList, 3);
    listBar->addWidget(EFilter, 2);
    lists->addLayout(listBar);
    lists->addWidget(SGLists, 1);
    top->addLayout(categories, 2);
    top->addLayout(lists, 3);
    layout->addLayout(top, 1);
    // Separately over the whole width, the two ways into a block under it.
    auto* methods = new QGridLayout(PanSet);
    methods->setContentsMargins(4, 2, 4, 2);
    methods->setSpacing(4);
    methods->addWidget(SB_Set0, 0, 0, 1, 2);
    methods->addWidget(SB_Set1, 1, 0);
    methods->addWidget(SB_Set2, 1, 1);
    for (QPushButton* button : {SB_Set0, SB_Set1, SB_Set2}) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { SetMethodInsert(button->property("tag").toInt()); });
    }
    layout->addWidget(PanSet);
    layout->addWidget(LabContent);
    layout->addWidget(SGRolls, 1);

    SGLists->viewport()->installEventFilter(this);
    SGRolls->viewport()->installEventFilter(this);
    connect(SGCategory, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row 0 and "no row" both give an empty category name, so only rows from 1 on narrow the
        // list of names.
        category_ = row > 0 ? SGCategory->item(row)->text().toStdString() : std::string();
        ViewBlocks();
    });
    connect(SGLists, &QListWidget::currentRowChanged, this, [this] { ViewBlock(); });
    connect(SBRefresh, &QToolButton::clicked, this, &TF_InfoBlk::ViewCategories);
    // Typing only sets a time; Tick reads the names once it has passed, so a quickly typed word
    // costs one reading and not one per letter.
    connect(EFilter, &QLineEdit::textChanged, this,
            [this] { refreshAt_ = lastTick_ + kFilterDelayMs; });
    // textEdited comes from the user's typing alone, so a text set by the program would not move
    // the selection.
    connect(EFNDCat, &QLineEdit::textEdited, this,
            [this](const QString& typed) { FindRow(SGCategory, typed); });
    connect(EFNDList, &QLineEdit::textEdited, this,
            [this](const QString& typed) { FindRow(SGLists, typed); });
    connect(Timer, &QTimer::timeout, this, [this] { Tick(CurrentClock().TickMs()); });
    SetMethodInsert(imSeparately);
    ShowContent();
    Timer->start(kTickMs);
}

// Rebuilds the categories and tries to keep the chosen one. Signals are blocked because clear()
// and setCurrentRow() would otherwise run the row handler, which overwrites category_ and reads
// the names for rows that are only passing through; ViewBlocks is called once at the end instead.
void TF_InfoBlk::ViewCategories()
{
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    if (!panel)
        return;
    const std::string remembered = category_;
    const QSignalBlocker block(SGCategory);
    SGCategory->clear();
    for (const std::string& name : panel->Categories())
        SGCategory->addItem(QString::fromStdString(name));
    int row = 0;
    // The search starts at 1 because row 0 stands for no category. The first row that begins with
    // the remembered name wins, and without a match the selection falls back to row 0.
    for (int i = 1; i < SGCategory->count() && !remembered.empty(); ++i)
        if (SGCategory->item(i)->text().startsWith(QString::fromStdString(remembered))) {
            row = i;
            break;
        }
    SGCategory->setCurrentRow(row);
    category_ = row > 0 ? SGCategory->item(row)->text().toStdString() : std::string();
    ViewBlocks();
}

// Fills the names for the current category and filter and keeps the selected minilist by its text.
// If that name is gone the first row is taken, and with no names at all the row is -1, which makes
// SelectedName() empty.
void TF_InfoBlk::ViewBlocks()
{
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    if (!panel)
        return;
    const QString selected = SGLists->currentItem() ? SGLists->currentItem()->text() : QString();
    bool leftOut = false;
    // The names are not read while the categories cannot be.
    const std::vector<std::string> names =
        panel->Reading().Unread(ibCategories)
            ? std::vector<std::string>()
            : panel->Names(category_, EFilter->text().toStdString(), leftOut);
    // Names() reports through leftOut; the flag stays false when the names are not read, so the
    // yellow is then taken away.
    EFilter->setStyleSheet(leftOut ? "background: yellow;" : "");
    {
        const QSignalBlocker block(SGLists);
        SGLists->clear();
        int row = names.empty() ? -1 : 0;
        for (size_t i = 0; i < names.size(); ++i) {
            SGLists->addItem(QString::fromStdString(names[i]));
            if (QString::fromStdString(names[i]) == selected)
                row = int(i);
        }
        SGLists->setCurrentRow(row);
    }
    // The row signal was blocked above, so the content has to be brought up to date by a direct
    // call.
    ViewBlock();
    // ViewBlock skips the content when the selection is already loaded, so the note is refreshed
    // here in either case.
    LabUnread->Say(panel->Reading().Note());
}

// Loads the content only if another minilist is selected than the one loaded; refreshing the names
// therefore does not read an unchanged selection again.
void TF_InfoBlk::ViewBlock()
{
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    if (panel && SelectedName() != panel->Loaded())
        ViewContentBlocks();
}

std::string TF_InfoBlk::SelectedName() const
{
    return SGLists->currentItem() ? SGLists->currentItem()->text().toStdString() : std::string();
}

// Selects without comparing names, unlike ViewBlock, so Tick can use it to read the same minilist
// again after a failure.
void TF_InfoBlk::ViewContentBlocks()
{
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    if (!panel)
        return;
    panel->Select(SelectedName(), CurrentClock().NowDateTime());
    ShowContent();
}

void TF_InfoBlk::ShowContent()
{
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    ShowGridRows(*SGRolls, panel ? panel->ContentRows()
                                 : TGridRows{{"Название", "Исполнитель", "Тип", "Длина"}});
    FitColumns();
    // The label is tinted while a named minilist is loaded but not yet ready, which is also a
    // state in which StartDrag refuses.
    LabContent->setStyleSheet(
        panel && !panel->Ready() && !panel->Loaded().empty() ? "background: #808040;" : "");
    LabUnread->Say(panel ? panel->Reading().Note() : std::string());
}

// The kind and the length take what their texts need, so that on a narrow panel the title
// and the artist keep the room that is left.
void TF_InfoBlk::FitColumns()
{
    constexpr int kMargin = 8;
    const QFontMetrics metrics = SGRolls->fontMetrics();
    int kind = 0;
    int length = 0;
    // Row 0 is measured too, so the two columns are at least as wide as their headers.
    for (int row = 0; row < SGRolls->RowCount(); ++row) {
        kind = std::max(kind, metrics.horizontalAdvance(QString::fromStdString(SGRolls->Cells(2, row))));
        length =
            std::max(length, metrics.horizontalAdvance(QString::fromStdString(SGRolls->Cells(3, row))));
    }
    const std::array<int, 4> widths =
        // Each column's grid line takes its width too: no horizontal scroll bar.
        ContentColumnWidths(
            SGRolls->viewport()->width() - 4 * SGRolls->GridLineWidth(), kind + kMargin,
            length + kMargin,
            metrics.horizontalAdvance(QString::fromStdString(SGRolls->Cells(0, 0))) + kMargin,
            metrics.horizontalAdvance(QString::fromStdString(SGRolls->Cells(1, 0))) + kMargin);
    for (int column = 0; column < 4; ++column)
        SGRolls->SetColWidths(column, widths[size_t(column)]);
}

// The time is stored before the panel is looked for, because the filter delay is counted from it
// even while there is no panel. One tick does at most one of the first reading, a retry and a
// filter refresh. MeasureNext stands first in the last condition so that it runs on every tick
// with a panel; behind the comparison of the notes it would be skipped whenever they differ.
void TF_InfoBlk::Tick(uint64_t now)
{
    lastTick_ = now;
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    if (!panel)
        return;
    const TPageReading& reading = panel->Reading();
    // The lists are read when the on-air side is there for the first time.
    if (!started_) {
        started_ = true;
        ViewCategories();
    } else if (reading.Due(now)) {
        // A reading that failed starts again where it failed and goes no further while it
        // fails: the categories lead on to the names, the names to the selected minilist.
        if (reading.Unread(ibCategories))
            ViewCategories();
        else if (reading.Unread(ibNames))
            ViewBlocks();
        else
            ViewContentBlocks();
    } else if (refreshAt_ != 0 && now >= refreshAt_) {
        // Zero means that no refresh is pending; without the reset the names would be read again
        // on every later tick.
        refreshAt_ = 0;
        ViewBlocks();
    }
    // A drop's fresh copy that could not be read is said at once.
    if (panel->MeasureNext() || LabUnread->text().toStdString() != reading.Note())
        ShowContent();
}

// All three buttons are set from the method, not just the new one. They are checkable, so a click
// on the pressed button releases it, and setting its state here presses it again.
void TF_InfoBlk::SetMethodInsert(int method)
{
    if (TInfoBlocksPanel* panel = Panel ? Panel() : nullptr)
        panel->InsertMethod = method;
    SB_Set0->setChecked(method == imSeparately);
    SB_Set1->setChecked(method == imAtStart);
    SB_Set2->setChecked(method == imAtEnd);
}

// Returns false without starting anything unless the panel is ready and the minilist has elements.
// The mime data is empty: the playlist's drop handler recognises the drag by StudioDragSource.
bool TF_InfoBlk::StartDrag()
{
    TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
    if (!panel || !panel->Ready() || panel->Block()->Elements.empty())
        return false;
    StudioDragSource = dsInfoBlocks;
    auto* drag = new QDrag(SGLists->viewport());
    drag->setMimeData(new QMimeData());
    // exec() returns only when the drag is over. The playlist clears the source when it takes a
    // drop, so the source is reset below only if it is still this page's.
    drag->exec(Qt::CopyAction);
    if (StudioDragSource == dsInfoBlocks)
        StudioDragSource = dsNone;
    return true;
}

// Selects the first row that begins with the typed text, whatever its case; without a match the
// selection stays. An empty text fits every row and so selects the first. The row change then
// loads what depends on it, as a click would.
void TF_InfoBlk::FindRow(QListWidget* list, const QString& typed)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            return;
        }
}

bool TF_InfoBlk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGRolls->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    // The cast is made before the type is known, so the pointer may be used only in conditions and
    // branches that have already tested for a mouse event.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == SGLists->viewport()) {
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            pressPoint_ = mouse->position().toPoint();
            dragArmed_ = true;
        } else if (event->type() == QEvent::MouseMove && dragArmed_ &&
                   (mouse->buttons() & Qt::LeftButton) &&
                   (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
                       QApplication::startDragDistance()) {
            // Disarmed before the drag starts, because exec() processes events of its own and a
            // further move could otherwise start a second drag.
            dragArmed_ = false;
            StartDrag();
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragArmed_ = false;
        }
    } else if (watched == SGRolls->viewport() && event->type() == QEvent::MouseButtonPress &&
               mouse->button() == Qt::RightButton) {
        TInfoBlocksPanel* panel = Panel ? Panel() : nullptr;
        int col = -1, row = -1;
        SGRolls->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // Row 0 is the header, so grid row 1 is element 0: with three elements, rows 1 to 3 can be
        // heard. The upper check also covers the empty row of an empty minilist.
        if (panel && PreListen && row >= 1 && size_t(row) <= panel->Block()->Elements.size())
            PreListen(panel->Block()->Elements[size_t(row) - 1]);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
