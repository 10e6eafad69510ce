/*
 * Edits category groups and their members with three linked grids: groups, normal categories, and
 * the members of the selected group. ShowGroups reloads the lists from the tables and ends in
 * SGGroupsClick, which takes the current group from the grid, loads its members and then sets the
 * add button. The button handlers write through the group functions and afterwards read the tables
 * again, so the grids follow what is stored rather than what was attempted. In all three grids row
 * 0 is the caption, and list element i sits in row i + 1.
 */
#include "office/rotation/FFlowCategoryWindow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFr_CategoryGroups::TFr_CategoryGroups(int kind, QWidget* parent) : QWidget(parent), Kind(kind)
{
    const bool floating = kind == skFloating;
    setObjectName(floating ? "Fr_Flow" : "Fr_Union");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SGGroups = MakeListGrid(this, floating ? "SGFlowCats" : "SGUnionCats",
                            {"Цвет", floating ? "Плавающие категории" : "Объединенные категории"});
    // Mouse events of a scroll area arrive at its viewport, not at the grid widget, so the filter
    // has to sit there.
    SGGroups->viewport()->installEventFilter(this);
    left->addWidget(SGGroups, 1);
    EFnd = new QLineEdit(this);
    EFnd->setObjectName("EFnd");
    left->addWidget(EFnd);
    auto* buttons = new QHBoxLayout;
    const char* renameHint = floating ? "Переименовать плавающую категорию\n(для изменения цвета кликните по 1 колонке категории)"
                                      : "Переименовать объединенную категорию\n(для изменения цвета кликните по 1 колонке категории)";
    SBAddGroup = MakeRuleButton(this, floating ? "SBAddFlow" : "SBAddUnion", "Создать",
                                floating ? "Создать плавающую категорию" : "Создать объединенную категорию");
    SBRenGroup = MakeRuleButton(this, floating ? "SBRenFlow" : "SBRenUnion", "Переименовать", renameHint);
    SbDelGroup = MakeRuleButton(this, floating ? "SbDelFlow" : "SbDelUnion", "Удалить",
                                floating ? "Удалить плавающую категорию" : "Удалить обединенную категорию");
    for (QPushButton* b : {SBAddGroup, SBRenGroup, SbDelGroup})
        buttons->addWidget(b, 1);
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    SGCategory = floating ? MakeListGrid(this, "SGCategory", {"Обычные категории"})
                          : MakeListGrid(this, "SGCategory", {"Обычные категории", "Приоритет"});
    middle->addWidget(SGCategory, 1);
    layout->addLayout(middle, 1);
    auto* arrows = new QVBoxLayout;
    SBAddCat = MakeRuleButton(this, "SBAddCat", ">>", "Добавить в последовательность");
    SBDelCat = MakeRuleButton(this, "SBDelCat", "<<", floating ? "Удалить из последовательности" : "Удалить из объединения");
    arrows->addStretch();
    arrows->addWidget(SBAddCat);
    arrows->addWidget(SBDelCat);
    arrows->addStretch();
    layout->addLayout(arrows);
    SGMembers = floating ? MakeListGrid(this, "SGFlow", {"В составе категории"})
                         : MakeListGrid(this, "SGUnion", {"В составе категории", "Приоритет"});
    SGMembers->viewport()->installEventFilter(this);
    layout->addWidget(SGMembers, 1);

    // Reads groups_ at each call, so a reload by ShowGroups is picked up without setting the
    // callback again. A row past the end of the list, such as a blank one, gives -1 instead of a
    // group's colour.
    PaintColorColumn(*SGGroups, 0, [this](int row) {
        return row - 1 < int(groups_.size()) ? groups_[size_t(row - 1)].Color : TColor(-1);
    });
    SGGroups->SetColWidths(0, 30);
    KeepColPercents(*SGGroups, {0, 100});
    if (!floating) {
        KeepColPercents(*SGCategory, {100, 0});
        KeepColPercents(*SGMembers, {100, 0});
    } else {
        KeepColPercents(*SGCategory, {100});
        KeepColPercents(*SGMembers, {100});
    }
    connect(SGGroups, &TStringGrid::SelectionChanged, this, [this] { SGGroupsClick(); });
    connect(SGCategory, &TStringGrid::SelectionChanged, this, [this] { SGCategoryClick(); });
    connect(SGMembers, &TStringGrid::SelectionChanged, this, [this] {
        SBDelCat->setEnabled(SGMembers->Row() >= 1 && SGMembers->Row() - 1 < int(members_.size()));
    });
    // A double click is a shortcut for the button and obeys its enabled state, so the rules set in
    // SGCategoryClick hold for both ways of adding.
    connect(SGCategory, &TStringGrid::CellDoubleClicked, this, [this] {
        if (SBAddCat->isEnabled())
            SBAddCatClick();
    });
    connect(SGMembers, &TStringGrid::CellDoubleClicked, this, [this] {
        if (SBDelCat->isEnabled())
            SBDelCatClick();
    });
    connect(SBAddCat, &QPushButton::clicked, this, [this] { SBAddCatClick(); });
    connect(SBDelCat, &QPushButton::clicked, this, [this] { SBDelCatClick(); });
    connect(SBAddGroup, &QPushButton::clicked, this, [this] { SBAddGroupClick(); });
    connect(SBRenGroup, &QPushButton::clicked, this, [this] { SBRenGroupClick(); });
    connect(SbDelGroup, &QPushButton::clicked, this, [this] { SbDelGroupClick(); });
    connect(EFnd, &QLineEdit::textChanged, this, [this] { EFndChange(); });
}

TFr_Flow::TFr_Flow(QWidget* parent) : TFr_CategoryGroups(skFloating, parent) {}

TFr_Union::TFr_Union(QWidget* parent) : TFr_CategoryGroups(skCombined, parent) {}

void TFr_CategoryGroups::Init()
{
    // Forgetting the group here makes the next ShowGroups start without a name to reselect. Bye
    // does not clear it, so Run after Bye without Init goes back to the same group.
    currentGroup_.clear();
    GridClear(*SGGroups);
    GridClear(*SGMembers);
}

void TFr_CategoryGroups::Run() { ShowGroups(); }

void TFr_CategoryGroups::Bye()
{
    groups_.clear();
    normal_.clear();
    members_.clear();
}

void TFr_CategoryGroups::ShowGroups()
{
    // The selection is kept by name because row numbers shift when groups are added, renamed or
    // deleted.
    const std::string current = currentGroup_;
    groups_ = ReadGroups(Kind);
    normal_ = ReadNormalCategories();
    std::vector<std::string> names;
    for (const TGroupRec& g : groups_)
        names.push_back(g.Name);
    {
        // Filling and selecting can change the grid's selection. Unblocked, that would run
        // SGGroupsClick on a half-filled grid and overwrite currentGroup_.
        QSignalBlocker block(SGGroups);
        FillGridColumn(*SGGroups, 1, names);
        SelectGridText(*SGGroups, 1, current);
    }
    names.clear();
    for (const TGroupRec& c : normal_)
        names.push_back(c.Name);
    {
        QSignalBlocker block(SGCategory);
        FillGridColumn(*SGCategory, 0, names);
        if (Kind == skCombined)
            for (size_t i = 0; i < normal_.size(); ++i)
                SGCategory->SetCells(1, int(i) + 1, std::to_string(normal_[i].Priority));
    }
    // Called by hand because the signals were blocked above. It runs after both grids are filled,
    // since it also evaluates the selected normal category.
    SGGroupsClick();
}

void TFr_CategoryGroups::SGGroupsClick()
{
    currentGroup_ = SelectedCell(*SGGroups, 1);
    SBRenGroup->setEnabled(!currentGroup_.empty());
    SbDelGroup->setEnabled(!currentGroup_.empty());
    // Members must be loaded before SGCategoryClick, which looks in members_ to decide whether the
    // category may be added.
    ShowMembers();
    SGCategoryClick();
}

void TFr_CategoryGroups::ShowMembers()
{
    members_ = currentGroup_.empty() ? std::vector<TMemberRec>{} : ReadMembers(currentGroup_, Kind);
    std::vector<std::string> names;
    for (const TMemberRec& m : members_)
        names.push_back(m.Name);
    QSignalBlocker block(SGMembers);
    // Taken before the refill so that the cursor stays near its old place. If the last of three
    // members was removed, row 3 is clamped to the last row that remains.
    const int row = SGMembers->Row();
    FillGridColumn(*SGMembers, 0, names);
    if (Kind == skCombined)
        for (size_t i = 0; i < members_.size(); ++i)
            SGMembers->SetCells(1, int(i) + 1, std::to_string(members_[i].Priority));
    // std::clamp needs its upper bound to be at least 1, so the grid must keep a row below the
    // caption even when the group has no members. In that case Row() - 1 is 0, which is not below
    // the size 0, and the delete button is disabled.
    SGMembers->SetRow(std::clamp(row, 1, SGMembers->RowCount() - 1));
    SBDelCat->setEnabled(SGMembers->Row() - 1 < int(members_.size()));
}

void TFr_CategoryGroups::SGCategoryClick()
{
    const std::string category = SelectedCell(*SGCategory, 0);
    bool enabled = !category.empty() && !currentGroup_.empty();
    // A combined group holds a category at most once, while a floating group is a sequence in
    // which the same category may come up repeatedly.
    if (Kind == skCombined)
        enabled = enabled && std::none_of(members_.begin(), members_.end(),
                                          [&](const TMemberRec& m) { return m.Name == category; });
    SBAddCat->setEnabled(enabled);
}

void TFr_CategoryGroups::SBAddCatClick()
{
    const std::string category = SelectedCell(*SGCategory, 0);
    if (category.empty() || currentGroup_.empty())
        return;
    // The button is disabled in this case, but the handler is public and can be called without it,
    // so the rule is checked again.
    if (Kind == skCombined &&
        std::any_of(members_.begin(), members_.end(), [&](const TMemberRec& m) { return m.Name == category; }))
        return;
    // Inserts before the selected member: with row 2 selected the new one gets index 1. For a
    // combined group the sort below then decides the place.
    InsertMember(members_, SGMembers->Row() - 1, category);
    if (Kind == skCombined) {
        // InsertMember leaves the priority at -1, so without this lookup in normal_ the new member
        // would sort behind those with real priorities.
        for (TMemberRec& m : members_)
            for (const TGroupRec& c : normal_)
                if (c.Name == m.Name)
                    m.Priority = c.Priority;
        std::stable_sort(members_.begin(), members_.end(), CompareMemberPriority);
    }
    WriteMembers(currentGroup_, Kind, members_);
    // Reading back replaces members_ with the stored rows, so an addition that was not written
    // disappears from the list again.
    ShowMembers();
    SGCategoryClick();
}

void TFr_CategoryGroups::SBDelCatClick()
{
    const int i = SGMembers->Row() - 1;
    if (currentGroup_.empty() || i < 0 || i >= int(members_.size()))
        return;
    TMemberRec member = members_[size_t(i)];
    if (Kind == skCombined) {
        // The combined rows' positions follow the list last written, not the shown order.
        members_.erase(members_.begin() + i);
        WriteMembers(currentGroup_, Kind, members_);
    } else {
        // For a floating group the list is sorted by Number, so the member carries its stored
        // position and one row can be removed directly.
        RemoveMember(currentGroup_, Kind, member);
    }
    ShowGroups();
}

void TFr_CategoryGroups::SBAddGroupClick()
{
    const std::string name = InputTextDialog("", "Введите название категории", 64);
    // The new name becomes current only on success, so ShowGroups selects the created group, or
    // stays with the previous one after a refusal.
    if (CreateGroup(name, Kind))
        currentGroup_ = name;
    ShowGroups();
}

void TFr_CategoryGroups::SBRenGroupClick()
{
    if (currentGroup_.empty())
        return;
    const std::string name = InputTextDialog(currentGroup_, "Введите название категории", 64);
    if (RenameGroup(currentGroup_, name, Kind))
        currentGroup_ = name;
    ShowGroups();
}

void TFr_CategoryGroups::SbDelGroupClick()
{
    if (!currentGroup_.empty() && DeleteGroup(currentGroup_, Kind))
        currentGroup_.clear();
    ShowGroups();
}

void TFr_CategoryGroups::EFndChange()
{
    const std::string text = Trim(EFnd->text().toStdString());
    if (!text.empty() && GridFindPrefix(text, *SGGroups, 1))
        SGGroupsClick();
}

void TFr_CategoryGroups::DropMember(int from, int to)
{
    // Combined members are ordered by priority, so dragging them would have no lasting effect.
    // MoveMember returns false when nothing moves, which also saves a write.
    if (Kind != skFloating || !MoveMember(members_, from, to))
        return;
    WriteMembers(currentGroup_, Kind, members_);
    ShowMembers();
    // Keeps the dragged member selected. A drop below the end, say to = 5 with three members, ends
    // at index 2 and thus in row 3.
    SGMembers->SetRow(std::min(to, int(members_.size()) - 1) + 1);
}

bool TFr_CategoryGroups::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    int col = -1, row = -1;
    if (watched == SGGroups->viewport() && event->type() == QEvent::MouseButtonPress) {
        SGGroups->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // A press in the colour column edits the colour instead of selecting. Returning true keeps
        // the event from the grid.
        if (col == 0 && row >= 1 && row - 1 < int(groups_.size())) {
            TColor color = groups_[size_t(row - 1)].Color;
            if (ChooseRuleColor(color))
                SaveGroupColor(groups_[size_t(row - 1)].Name, Kind, color);
            // Reloads even if the colour choice was cancelled. It replaces groups_, so the name
            // has to be used before this call.
            ShowGroups();
            return true;
        }
    } else if (watched == SGMembers->viewport()) {
        SGMembers->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers where a left-button drag started. A press elsewhere or with another button
            // resets it to -1, so its release moves nothing.
            dragRow_ = mouse->button() == Qt::LeftButton && row >= 1 && row - 1 < int(members_.size()) ? row : -1;
        } else if (dragRow_ >= 1) {
            const int from = dragRow_;
            // Cleared before the drop, so one press leads to at most one move. Pressing row 3 and
            // releasing on row 1 calls DropMember(2, 0); releasing on the same row stays a plain
            // click.
            dragRow_ = -1;
            if (row >= 1 && row != from)
                DropMember(from - 1, row - 1);
        }
    }
    return QWidget::eventFilter(watched, event);
}
