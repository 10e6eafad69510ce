/*
 * Shows one minilist's content beside the groups and elements that can be added to it. The tab
 * sets the element type: TCKeyChange fills groups_ for it, and ViewRoll fills elements_ for the
 * selected group. In all three grids row 0 is the header, so row n stands for entry n - 1. Adding,
 * moving and removing go through editor_, which writes at once, and LoadList then redraws the
 * content grid. Mouse drags are followed in eventFilter, with drag_ and dragRow_ holding the state
 * between press and release.
 */
#include "office/minilists/F_EditListWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/minilists/F_MediaSheduleWindow.h"
#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/GroupBasesWindow.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/station/TheQuery.h"
#include "shared/station/ZMCommands.h"

// The list's type is fixed for the life of the window. It goes to editor_, which needs it to
// settle a group's mode, and to listType_, which switches the schedule button.
TFr_EditList::TFr_EditList(const std::string& name, int listType, QWidget* parent)
    : QDialog(parent), editor_(name, listType), listType_(listType)
{
    setObjectName("Fr_EditList");
    setWindowTitle(QString::fromStdString("Редактор минилиста " + name));
    resize(900, 560);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    SBShed = new QPushButton("Расписание", this);
    SBShed->setObjectName("SBShed");
    top->addWidget(SBShed);
    SBDeSet = new QPushButton("Убрать ролик", this);
    SBDeSet->setObjectName("SBDeSet");
    top->addWidget(SBDeSet);
    left->addLayout(top);
    SGPList = NewMinilistGrid(this, "SGPList", {"", "", "", "", ""});
    for (int c = 0; c < 5; ++c)
        SGPList->SetCells(
            c, 0,
            std::array{"Ролик или категория", "Тип", "Планирование", "Время", "Запрет"}[size_t(c)]);
    // All five columns fit the pane, so the grid never opens scrolled past the names.
    for (const auto& [col, width] : {std::pair{0, 150}, {1, 50}, {2, 100}, {3, 60}, {4, 55}})
        SGPList->SetColWidths(col, width);
    left->addWidget(SGPList, 1);
    RxDeniedMode = NewSpecialModeList(this);
    RxDeniedMode->setMaximumHeight(120);
    left->addWidget(RxDeniedMode);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    TCKey = new QTabBar(this);
    TCKey->setObjectName("TCKey");
    for (const TEditorTab& tab : EditorTabs)
        TCKey->addTab(tab.Caption);
    right->addWidget(TCKey);
    auto* lists = new QHBoxLayout;
    auto* groups = new QVBoxLayout;
    SGCat = NewMinilistGrid(this, "SGCat", {""});
    SGCat->SetCells(0, 0, "Группа");
    SGCat->SetColWidths(0, 200);
    E_FndCat = new QLineEdit(this);
    E_FndCat->setObjectName("E_FndCat");
    groups->addWidget(E_FndCat);
    groups->addWidget(SGCat, 1);
    SBAddRnd = new QPushButton("Случайно", this);
    SBAddRnd->setObjectName("SBAddRnd");
    SBAddShed = new QPushButton("По расписанию", this);
    SBAddShed->setObjectName("SBAddShed");
    groups->addWidget(SBAddRnd);
    groups->addWidget(SBAddShed);
    lists->addLayout(groups);
    auto* rolls = new QVBoxLayout;
    SGRoll = NewMinilistGrid(this, "SGRoll", {"", ""});
    SGRoll->SetCells(0, 0, "Ролик");
    SGRoll->SetColWidths(1, 50);
    E_FNDRoll = new QLineEdit(this);
    E_FNDRoll->setObjectName("E_FNDRoll");
    rolls->addWidget(E_FNDRoll);
    rolls->addWidget(SGRoll, 1);
    SBAddRoll = new QPushButton("Ролик (строгий)", this);
    SBAddRoll->setObjectName("SBAddRoll");
    rolls->addWidget(SBAddRoll);
    SBEdit = new QPushButton("База", this);
    SBEdit->setObjectName("SBEdit");
    rolls->addWidget(SBEdit);
    lists->addLayout(rolls);
    right->addLayout(lists, 1);
    layout->addLayout(right, 1);

    connect(TCKey, &QTabBar::currentChanged, this, [this] { TCKeyChange(); });
    connect(SGCat, &TStringGrid::SelectionChanged, this, [this] { ViewRoll(); });
    // Mode 0 leaves the choice between random and scheduled to AddGroup. The group takes the place
    // of the selected element and pushes it down, or goes to the end when the header or the total
    // is selected.
    connect(SGCat, &TStringGrid::CellDoubleClicked, this, [this] {
        const int index = SelectedElement();
        AddGroup(0, index >= 0 ? index : static_cast<int>(editor_.Content().size()));
    });
    // The search boxes select the first row starting with the text; a group found shows its
    // elements (through the selection change).
    connect(E_FndCat, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Every row starts with an empty text, so clearing the box is ignored and leaves the
        // selection where it is.
        if (!text.isEmpty())
            GridFindPrefix(text.toStdString(), *SGCat, 0);
    });
    connect(E_FNDRoll, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            GridFindPrefix(text.toStdString(), *SGRoll, 0);
    });
    // Qt delivers the mouse events of a scrolling view to its viewport, so a filter on the grid
    // itself would not see them.
    for (TStringGrid* grid : {SGPList, SGCat, SGRoll})
        grid->viewport()->installEventFilter(this);
    connect(SGRoll, &TStringGrid::CellDoubleClicked, this, [this] { SBAddRollClick(); });
    connect(SGPList, &TStringGrid::SelectionChanged, this, [this] { SGPListClick(); });
    connect(SBAddRoll, &QPushButton::clicked, this, [this] { SBAddRollClick(); });
    connect(SBAddRnd, &QPushButton::clicked, this, [this] { SBAddRndClick(); });
    connect(SBAddShed, &QPushButton::clicked, this, [this] { SBAddShedClick(); });
    connect(SBDeSet, &QPushButton::clicked, this, [this] { SBDeSetClick(); });
    connect(SBShed, &QPushButton::clicked, this, [this] { SBShedClick(); });
    connect(SBEdit, &QPushButton::clicked, this, [this] { SBEditClick(); });
    // Ticking the boxes from code fires this signal too. Without the loading_ check, merely
    // selecting an element would write its mask back to the list.
    connect(RxDeniedMode, &QListWidget::itemChanged, this, [this] {
        if (!loading_ && SelectedElement() >= 0)
            editor_.SetDenied(SelectedElement(), GetDenied(*RxDeniedMode));
    });
    // The order matters: LoadList draws what Load has read. The last call fills the right-hand
    // side for the first tab, since no tab change happens on opening.
    editor_.Load();
    LoadList();
    TCKeyChange();
}

int TFr_EditList::TabType() const
{
    // A tab bar without a current tab reports -1, which is read as the first tab.
    return EditorTabs[size_t(std::max(TCKey->currentIndex(), 0))].Type;
}

// Gives -1 for the header and for the total row. With 3 elements, row 1 gives 0, row 3 gives 2 and
// row 4 gives -1.
int TFr_EditList::SelectedElement() const
{
    const int index = SGPList->Row() - 1;
    return index >= 0 && index < static_cast<int>(editor_.Content().size()) ? index : -1;
}

void TFr_EditList::LoadList()
{
    const auto& content = editor_.Content();
    // One row more for the header and one for the total: 3 elements need 5 rows.
    SGPList->SetRowCount(static_cast<int>(content.size()) + 2);
    double total = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        const TContentElement& e = content[i];
        const int row = static_cast<int>(i) + 1;
        const int type = KeyElementType(e.Key);
        SGPList->SetCells(0, row, ContentElementCaption(e));
        SGPList->SetCells(1, row, ElementTypeCaption(type));
        SGPList->SetCells(2, row, ElementModeCaption(e.Key));
        // A command has no length, so it adds nothing to the total and its time cell stays blank.
        // A group counts with its mean length, which makes the total an estimate.
        const double mean = type == etCommand ? 0 : GetGroupMeanLength(e.Key, e.Roll);
        total += mean;
        SGPList->SetCells(3, row, type == etCommand ? "" : DayTimeToText(6, mean));
        SGPList->SetCells(4, row, e.Denied ? std::to_string(e.Denied) : "");
    }
    const int last = static_cast<int>(content.size()) + 1;
    // The last row may have held an element before the list became shorter, so all its cells are
    // emptied before the total goes in.
    for (int c = 0; c < 5; ++c)
        SGPList->SetCells(c, last, "");
    SGPList->SetCells(3, last, DayTimeToText(6, total));
    // Another element may now be in the selected row without any selection change being signalled,
    // so the buttons and the mask are refreshed directly.
    SGPListClick();
}

// The enabled states set here act as rules and not just as looks: SBAddRollClick, AddGroup and
// eventFilter read them to decide whether a double click or a drag may add something.
void TFr_EditList::TCKeyChange()
{
    const int type = TabType();
    const bool groupsOn = type != 9;
    SGCat->setEnabled(groupsOn);
    SBAddRnd->setEnabled(groupsOn);
    // Matches ResolveGroupMode, under which a manual list and songs take random groups only.
    SBAddShed->setEnabled(groupsOn && listType_ != mtManual && type != etBaseMusic);
    SBAddRoll->setEnabled(type != etBaseMusic);
    SBEdit->setEnabled(type == etInfoRoll);
    groups_ = EditorGroups(type);
    // At least one row stays below the header: no groups give 2 rows with a blank one, and 5
    // groups give 6. The blank row is cleared in the next line, as it may still hold an older
    // name.
    SGCat->SetRowCount(std::max<int>(static_cast<int>(groups_.size()), 1) + 1);
    SGCat->SetCells(0, 1, "");
    for (size_t i = 0; i < groups_.size(); ++i)
        SGCat->SetCells(0, static_cast<int>(i) + 1, groups_[i]);
    SGCat->SetRow(1);
    // Called directly because row 1 may have been selected before, in which case no selection
    // change brings the new tab's elements.
    ViewRoll();
}

void TFr_EditList::ViewRoll()
{
    const int index = SGCat->Row() - 1;
    const int type = TabType();
    // The blank row shown when there are no groups has no entry in groups_, so it yields an empty
    // list of elements.
    elements_ = index >= 0 && index < static_cast<int>(groups_.size())
                    ? EditorElementRows(type, groups_[size_t(index)])
                    : std::vector<TEditorElement>{};
    // Commands have no length, so their second column shrinks to nothing. The names are fitted
    // afterwards, as their width depends on it.
    SGRoll->SetColWidths(1, type == etCommand ? 0 : 50);
    FitRollColumns();
    SGRoll->SetRowCount(std::max<int>(static_cast<int>(elements_.size()), 1) + 1);
    SGRoll->SetCells(0, 1, "");
    SGRoll->SetCells(1, 1, "");
    for (size_t i = 0; i < elements_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (type == etCommand) {
            // The grid shows the command's caption while elements_ keeps its key. Code that adds
            // an element must therefore take the name from elements_ and not from the cell.
            SGRoll->SetCells(0, row, GetCommandCaption(FindCommand(elements_[i].Name)));
            SGRoll->SetCells(1, row, "");
        } else {
            SGRoll->SetCells(0, row, elements_[i].Name);
            SGRoll->SetCells(1, row, DurationToText(6, elements_[i].PlayLength));
        }
    }
}

void TFr_EditList::FitRollColumns()
{
    // The names take the width the length column leaves, so the list never scrolls sideways
    // (a click on the length column would otherwise push the names out of view).
    const int lines = (SGRoll->Options() & goVertLine) ? 2 * SGRoll->GridLineWidth() : 0;
    // A client width of 300 with a length column of 50 and two lines of 1 pixel leaves 248 for the
    // names. In a very narrow pane they still get 40.
    SGRoll->SetColWidths(0, std::max(SGRoll->ClientWidth() - SGRoll->ColWidths(1) - lines, 40));
    SGRoll->SetLeftCol(0);
}

void TFr_EditList::SBAddRollClick()
{
    // A double click in the grid also comes here, so the button's state has to be checked and not
    // taken for granted.
    if (!SBAddRoll->isEnabled())
        return;
    const int index = SGRoll->Row() - 1;
    if (index < 0 || index >= static_cast<int>(elements_.size()))
        return;
    editor_.InsertStrong(TabType(), elements_[size_t(index)].Name,
                         static_cast<int>(editor_.Content().size()));
    LoadList();
}

// The common path for the two buttons, a double click and a dropped group. A mode of 0 means that
// the user has not chosen between random and scheduled yet.
void TFr_EditList::AddGroup(int mode, int position)
{
    const int index = SGCat->Row() - 1;
    if (!SGCat->isEnabled() || index < 0 || index >= static_cast<int>(groups_.size()))
        return;
    // When just one kind is open, it is taken without asking: in a manual list the schedule button
    // is off, so a double click adds a random group at once.
    if (!SBAddRnd->isEnabled())
        mode = 2;
    else if (!SBAddShed->isEnabled())
        mode = 1;
    mode = TMinilistContentEditor::ResolveGroupMode(mode, listType_, TabType());
    if (mode == 0) {
        const TModalResult answer = MinilistMessage(
            "Будет использоваться случайный ролик из группы (Yes),\nили запланированы ролики по "
            "расписанию (No)?",
            mtConfirmation, mbYesNoCancel);
        // Cancelling returns before anything is added, so the list is neither changed nor written.
        if (answer == mrCancel)
            return;
        mode = answer == mrYes ? 1 : 2;
    }
    const std::string error =
        editor_.InsertGroup(TabType(), groups_[size_t(index)], mode, position);
    if (!error.empty())
        MinilistMessage(error, mtError, mbOKOnly);
    LoadList();
}

void TFr_EditList::SBAddRndClick()
{
    AddGroup(1, static_cast<int>(editor_.Content().size()));
}

void TFr_EditList::SBAddShedClick()
{
    AddGroup(2, static_cast<int>(editor_.Content().size()));
}

void TFr_EditList::StartDrag(TEditorDrag drag)
{
    drag_ = drag;
    // The source row is remembered because eventFilter moves the selection along with the mouse.
    // By the time of the drop the selected row is the target.
    dragRow_ = drag == edMoveContent ? SGPList->Row() : 0;
}

void TFr_EditList::DropOnContent(int row)
{
    // The drag is ended before anything else runs. AddGroup may open a question, and mouse events
    // arriving meanwhile must not find a drag still going on.
    const TEditorDrag drag = drag_;
    drag_ = edNone;
    const TContentDrop drop = ContentDrop(drag, row, static_cast<int>(editor_.Content().size()));
    switch (drop.What) {
        case TContentDrop::Move:
            // Dropping an element on its own row changes nothing and saves a needless write.
            if (dragRow_ >= 1 && dragRow_ != row)
                editor_.MoveRoll(dragRow_ - 1, drop.Position);
            break;
        case TContentDrop::InsertStrict: {
            // The press that began the drag selected this row in SGRoll, so the selection still
            // names the dragged element.
            const int index = SGRoll->Row() - 1;
            if (index >= 0 && index < static_cast<int>(elements_.size()))
                editor_.InsertStrong(TabType(), elements_[size_t(index)].Name, drop.Position);
            break;
        }
        case TContentDrop::InsertGroup:
            AddGroup(0, drop.Position);
            // AddGroup has redrawn the grid itself, even after a refusal, so the redraw below is
            // not needed.
            return;
        default:
            return;
    }
    LoadList();
    // Selects the row that was dropped on, kept within the grid as it stands after the redraw.
    SGPList->SetRow(std::min(row, SGPList->RowCount() - 1));
}

bool TFr_EditList::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == SGRoll->viewport() && type == QEvent::Resize)
        FitRollColumns();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // While a button is held, Qt keeps sending mouse events to the widget that was pressed, even
    // with the mouse over another grid. The position is therefore taken in screen coordinates and
    // mapped to the content grid.
    const QPoint global = mouse->globalPosition().toPoint();
    // The content row under the mouse, −1 when it is not over the content grid.
    auto contentRow = [this, global] {
        const QPoint p = SGPList->viewport()->mapFromGlobal(global);
        if (!SGPList->viewport()->rect().contains(p))
            return -1;
        int col = -1;
        int row = -1;
        SGPList->MouseToCell(p.x(), p.y(), col, row);
        return row;
    };
    if (type == QEvent::MouseMove) {
        // The content grid shows the row a drop would go to.
        if (drag_ != edNone && (mouse->buttons() & Qt::LeftButton))
            if (const int row = contentRow(); row >= 1)
                SGPList->SetRow(row);
        // The event is only observed here; returning false lets the grid go on handling it.
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        if (drag_ != edNone && mouse->button() == Qt::LeftButton) {
            const int row = contentRow();
            const bool fromContent = drag_ == edMoveContent;
            // A drag from another grid ends with a release sent to that grid, so a release on the
            // content grid itself counts only for a move within it.
            if (row >= 1 && (fromContent || watched != SGPList->viewport()))
                DropOnContent(row);
            // Also reached when the mouse was let go elsewhere, which abandons the drag without a
            // change.
            drag_ = edNone;
        }
        return false;
    }
    auto* grid = watched == SGPList->viewport()  ? SGPList
                 : watched == SGCat->viewport()  ? SGCat
                 : watched == SGRoll->viewport() ? SGRoll
                                                 : nullptr;
    if (!grid)
        return QDialog::eventFilter(watched, event);
    int col = -1;
    int row = -1;
    grid->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
    const bool left = mouse->button() == Qt::LeftButton;
    // A left press needs strict adding to be allowed, as it may become a drag. Other buttons pass
    // regardless, so songs can still be played with a right click although they cannot be added
    // singly.
    if (grid == SGRoll && row >= 1 && (SBAddRoll->isEnabled() || !left)) {
        // Selected before the drag starts, because the drop reads the element from the selected
        // row.
        SGRoll->SetRow(row);
        if (left)
            StartDrag(edStrictElement);
        else if (mouse->button() == Qt::RightButton)
            PlayElementRow(row);
    } else if (grid == SGCat && row >= 1 && (SBAddRnd->isEnabled() || SBAddShed->isEnabled())) {
        SGCat->SetRow(row);
        StartDrag(edGroup);
    } else if (grid == SGPList && row >= 1 && row <= static_cast<int>(editor_.Content().size())) {
        // Must precede StartDrag, which records the selected row as the source. The total row is
        // excluded by the condition above, so it cannot be dragged.
        SGPList->SetRow(row);
        if (left)
            StartDrag(edMoveContent);
        else if (mouse->button() == Qt::RightButton)
            FindInfoRoll(row - 1);
    }
    return false;
}

// Takes a grid row, not an index. Plays nothing when the row holds no element, the element is a
// command or its record cannot be loaded; a missing file is reported instead of opening the
// player.
void TFr_EditList::PlayElementRow(int row)
{
    const int index = row - 1;
    const int type = TabType();
    if (index < 0 || index >= static_cast<int>(elements_.size()) || type == etCommand)
        return;
    // The songs' tab lists the music base.
    const uint16_t kind = static_cast<uint16_t>(type == etMusic ? etBaseMusic : type);
    TMediaFileRec element;
    if (!LoadElementByName(elements_[size_t(index)].Name, kind, element))
        return;
    if (const std::string missing = TGroupBase::MissingFile(element); !missing.empty()) {
        MinilistMessage(missing, mtError, mbOKOnly);
        return;
    }
    FillMissingArtist(element);
    PlaySmallPlayer(element);
}

void TFr_EditList::SBDeSetClick()
{
    // The Delete key leads here as well, whatever the state of the button, so the selection is
    // checked again.
    const int index = SelectedElement();
    if (index < 0)
        return;
    if (MinilistMessage(editor_.RemoveQuestion(index), mtConfirmation, mbYesNo) != mrYes)
        return;
    editor_.Remove(index);
    LoadList();
}

void TFr_EditList::SBShedClick()
{
    const int index = SelectedElement();
    if (index < 0)
        return;
    // SGPListClick enables the button only for scheduled elements, so Roll is the name of a group
    // here.
    const TContentElement& e = editor_.Content()[size_t(index)];
    ShowRollSchedule(editor_.Name(), e.Roll, KeyElementType(e.Key));
}

// The base window may have changed elements and groups, so the catalogue, the list's content and
// the open tab are all built again after it closes.
void TFr_EditList::SBEditClick()
{
    ShowInfoRollBase();
    BuildGroupCatalogue();
    editor_.Load();
    LoadList();
    TCKeyChange();
}

// Leads from an element of the list to its source on the right: first the tab, then the group,
// then the roll. The order is fixed, because each step refills the grids that the next one
// searches.
void TFr_EditList::FindInfoRoll(int index)
{
    if (index < 0 || index >= static_cast<int>(editor_.Content().size()))
        return;
    const TContentElement e = editor_.Content()[size_t(index)];
    int type = KeyElementType(e.Key);
    // No tab carries etMusic, so its elements are looked up under the base music tab.
    if (type == etMusic)
        type = etBaseMusic;
    const auto tab = std::find_if(EditorTabs.begin(), EditorTabs.end(),
                                  [type](const TEditorTab& t) { return t.Type == type; });
    if (tab == EditorTabs.end())
        return;
    const int tabIndex = static_cast<int>(tab - EditorTabs.begin());
    // Setting the tab that is already current fires no signal, so its lists are then refilled by
    // hand. Either way the search starts from the first group.
    if (TCKey->currentIndex() != tabIndex)
        TCKey->setCurrentIndex(tabIndex);
    else
        TCKeyChange();
    // Reported after the tab has changed, so the user sees the kind of element that is gone.
    if (e.Missing) {
        MinilistMessage("Не найдено!", mtError, mbOKOnly);
        return;
    }
    // Commands have a single group, which is already selected, and without a catalogue there is no
    // group name to search for.
    if (type != etCommand && GroupCatalogue) {
        // The group's row is selected by its name; the selection change shows its elements.
        if (const int entry = FindGroupEntry(e.Key, e.Roll); entry >= 0)
            GridFindPrefix(GroupCatalogue->Entries()[size_t(entry)].Group.str(), *SGCat, 0);
    }
    // A key from kKeyRandom up is treated as a group, which names no single roll, so the first row
    // is selected. A strict element is found by its caption.
    if (e.Key >= kKeyRandom)
        SGRoll->SetRow(1);
    else
        GridFindPrefix(ContentElementCaption(e), *SGRoll, 0);
}

void TFr_EditList::SGPListClick()
{
    const int index = SelectedElement();
    SBDeSet->setEnabled(index >= 0);
    // The index is tested first, so that -1 is never used to read the content. Only mode 2, a
    // scheduled group, has a schedule to open.
    SBShed->setEnabled(index >= 0 && KeyMode(editor_.Content()[size_t(index)].Key) == 2);
    RxDeniedMode->setVisible(index >= 0);
    if (index >= 0) {
        loading_ = true;
        ShowDenied(*RxDeniedMode, editor_.Content()[size_t(index)].Denied);
        loading_ = false;
    }
}

void TFr_EditList::MoveSelected(int step)
{
    const int index = SelectedElement();
    if (index < 0)
        return;
    // At either end the target lies outside the list, and MoveRoll then leaves the order as it is.
    editor_.MoveRoll(index, index + step);
    LoadList();
    const int count = static_cast<int>(editor_.Content().size());
    // The selection follows the element, so pressing the key again moves the same one further.
    // With 3 elements, a step down from index 2 asks for 3, which is held at 2 and selects row 3.
    SGPList->SetRow(std::clamp(index + step, 0, count - 1) + 1);
}

// Keys come here when the focused child has not used them, so Delete in a search box still edits
// its text. All other keys keep the usual dialog behaviour.
void TFr_EditList::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        MoveSelected(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        SBDeSetClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Does nothing without a name. Changes are stored as they are made, so closing the window needs no
// save and its result is not looked at.
void ShowMinilistEditor(const std::string& name, int listType)
{
    if (name.empty())
        return;
    TFr_EditList window(name, listType);
    Dialogs().RunModal(window);
}
