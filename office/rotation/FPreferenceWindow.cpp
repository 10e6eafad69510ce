/*
 * Lets the user maintain preference templates: a page with grids of templates, groups, conditions
 * and using hours, and a dialog for a single condition. Selection runs downwards: a chosen
 * template loads its uses and groups, a chosen group loads its conditions, and shape_ and group_
 * remember the names. Changes are written at once, after which the page reloads from the level
 * concerned and uses those names to find the selection again. Run has to come before editing, as
 * it reads the value lists the dialog offers.
 */
#include "office/rotation/FPreferenceWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

// Works on its own copy of the condition, which the caller takes over after mrOk.
TFr_EditPref::TFr_EditPref(const TPrefRecord& condition, const TPrefValueLists& lists, QWidget* parent)
    : QDialog(parent), Condition(condition), lists_(lists)
{
    setObjectName("Fr_EditPref");
    setWindowTitle("Редактор предпочтений");
    resize(520, 400);
    auto* layout = new QVBoxLayout(this);
    auto* lists2 = new QHBoxLayout;
    LBType = new QListWidget(this);
    LBType->setObjectName("LBType");
    for (const char* caption : PrefFieldCaptions)
        LBType->addItem(QString::fromUtf8(caption));
    lists2->addWidget(LBType, 1);
    auto* values = new QVBoxLayout;
    Edit = new QLineEdit(this);
    Edit->setObjectName("Edit");
    values->addWidget(Edit);
    LBox = new QListWidget(this);
    LBox->setObjectName("LBox");
    values->addWidget(LBox, 1);
    lists2->addLayout(values, 2);
    layout->addLayout(lists2, 1);
    auto* match = new QGroupBox("Соответствие", this);
    auto* matchLayout = new QHBoxLayout(match);
    RBEqual = new QRadioButton("= (равно)", match);
    RBNotEqual = new QRadioButton("<> (не равно)", match);
    matchLayout->addWidget(RBEqual);
    matchLayout->addWidget(RBNotEqual);
    layout->addWidget(match);
    auto* buttons = new QHBoxLayout;
    SBSave = MakeRuleButton(this, "SBSave", "Сохранить");
    SBCancel = MakeRuleButton(this, "SBCancel", "Отменить");
    buttons->addWidget(SBSave, 1);
    buttons->addWidget(SBCancel, 1);
    layout->addLayout(buttons);

    // A stored type outside the six fields opens the dialog on the first one.
    const int type = condition.Type >= 0 && condition.Type < kPrefFieldCount ? condition.Type : 0;
    LBType->setCurrentRow(type);
    // The signals are not connected yet, so the handlers are called by hand, and in this order:
    // the value list must be filled before EditChange can look up the stored value in it.
    LBTypeClick();
    Edit->setText(QString::fromStdString(condition.Value));
    EditChange();
    (condition.Equal ? RBEqual : RBNotEqual)->setChecked(true);
    connect(LBType, &QListWidget::currentRowChanged, this, [this] { LBTypeClick(); });
    connect(Edit, &QLineEdit::textEdited, this, [this] { EditChange(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Refilling drops the chosen value, because it belonged to the previous field.
void TFr_EditPref::LBTypeClick()
{
    LBox->clear();
    const int type = LBType->currentRow();
    if (type < 0)
        return;
    for (const std::string& value : lists_[size_t(type)])
        LBox->addItem(QString::fromStdString(value));
}

// The text is a search aid that moves the selection in LBox; it is not what gets saved. An empty
// text leaves the selection alone.
void TFr_EditPref::EditChange()
{
    const std::string text = Edit->text().toStdString();
    if (!text.empty())
        ListBoxFindPrefix(*LBox, text);
}

void TFr_EditPref::SBSaveClick()
{
    if (LBType->currentRow() < 0) {
        RuleError("Не выбран критерий параметр");
        return;
    }
    if (!LBox->currentItem()) {
        RuleError("Не выбран параметр");
        return;
    }
    // Condition is changed after both checks have passed. The value comes from the list entry, so
    // typed text without a matching entry is not stored; it is cut to 64 characters.
    Condition.Type = LBType->currentRow();
    Condition.Value = CharLeft(LBox->currentItem()->text().toStdString(), 64);
    Condition.Equal = RBEqual->isChecked();
    done(mrOk);
}

// `condition` stays untouched unless the dialog is saved, so a caller may pass an element of its
// live list.
bool EditPrefCondition(TPrefRecord& condition, const TPrefValueLists& lists)
{
    TFr_EditPref dialog(condition, lists);
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    condition = dialog.Condition;
    return true;
}

TFr_Preference::TFr_Preference(QWidget* parent) : QWidget(parent)
{
    setObjectName("Fr_Preference");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SGShape = MakeListGrid(this, "SGShape", {"Шаблон предпочтения"});
    left->addWidget(SGShape, 2);
    EFnd = new QLineEdit(this);
    EFnd->setObjectName("EFnd");
    left->addWidget(EFnd);
    auto* shapeButtons = new QHBoxLayout;
    SBAddShape = MakeRuleButton(this, "SBAddShape", "Создать", "Создать шаблон предпочтений");
    SbDelShape = MakeRuleButton(this, "SbDelShape", "Удалить", "Удалить шаблон");
    shapeButtons->addWidget(SBAddShape);
    shapeButtons->addWidget(SbDelShape);
    left->addLayout(shapeButtons);
    SGUsed = MakeListGrid(this, "SGUsed", {"Час использования", "Тип", "Поз."});
    left->addWidget(SGUsed, 1);
    layout->addLayout(left, 2);
    auto* middle = new QVBoxLayout;
    SGGroup = MakeListGrid(this, "SGGroup", {"Группа фильтра"});
    middle->addWidget(SGGroup, 1);
    auto* groupButtons = new QHBoxLayout;
    SBOr = MakeRuleButton(this, "SBOr", "ИЛИ", "Добавить новую группу\n(группы между собой связаны логическим ИЛИ)");
    SBRenGroup = MakeRuleButton(this, "SBRenGroup", "Переименовать", "Переименовать группу");
    SBDelGroup = MakeRuleButton(this, "SBDelGroup", "Удалить", "Удалить группу");
    for (QPushButton* b : {SBOr, SBRenGroup, SBDelGroup})
        groupButtons->addWidget(b);
    middle->addLayout(groupButtons);
    layout->addLayout(middle, 2);
    auto* right = new QVBoxLayout;
    SGPref = MakeListGrid(this, "SGPref", {"Тип отбора", "", "Параметр сравнения"});
    // Mouse events of the cells arrive at the viewport, not at the grid itself, so the filter for
    // dragging rows has to sit there.
    SGPref->viewport()->installEventFilter(this);
    right->addWidget(SGPref, 1);
    auto* prefButtons = new QHBoxLayout;
    SBAnd = MakeRuleButton(this, "SBAnd", "И",
                           "Уточнить критерий.\nПесня будет принята при соблюдении всего критерия.\nЛогическое \"и\"");
    SBEdit = MakeRuleButton(this, "SBEdit", "Изменить", "Редактировать условие критерия");
    SBDel = MakeRuleButton(this, "SBDel", "Удалить", "Удалить запись критерия");
    for (QPushButton* b : {SBAnd, SBEdit, SBDel})
        prefButtons->addWidget(b);
    right->addLayout(prefButtons);
    layout->addLayout(right, 3);

    KeepColPercents(*SGShape, {100});
    KeepColPercents(*SGGroup, {100});
    SGPref->SetColWidths(1, 30);
    KeepColPercents(*SGPref, {35, 0, 65});
    KeepColPercents(*SGUsed, {60, 20, 20});
    connect(SGShape, &TStringGrid::SelectionChanged, this, [this] { SGShapeClick(); });
    connect(SGGroup, &TStringGrid::SelectionChanged, this, [this] { SGGroupClick(); });
    // The page follows the search when a template is found; without a match the shown one stays.
    connect(EFnd, &QLineEdit::textChanged, this, [this] {
        const std::string text = Trim(EFnd->text().toStdString());
        if (!text.empty() && GridFindPrefix(text, *SGShape, 0))
            SGShapeClick();
    });
    connect(SBAddShape, &QPushButton::clicked, this, [this] { SBAddShapeClick(); });
    connect(SbDelShape, &QPushButton::clicked, this, [this] { SbDelShapeClick(); });
    connect(SBOr, &QPushButton::clicked, this, [this] { SBOrClick(); });
    connect(SBRenGroup, &QPushButton::clicked, this, [this] { SBRenGroupClick(); });
    connect(SBDelGroup, &QPushButton::clicked, this, [this] { SBDelGroupClick(); });
    connect(SBAnd, &QPushButton::clicked, this, [this] { SBAndClick(); });
    connect(SBEdit, &QPushButton::clicked, this, [this] { SBEditClick(); });
    connect(SBDel, &QPushButton::clicked, this, [this] { SBDelClick(); });
}

// Forgets the remembered names, so that the next load does not look for an earlier selection.
void TFr_Preference::Init()
{
    shape_.clear();
    group_.clear();
}

void TFr_Preference::Run()
{
    lists_ = ReadPrefValueLists();
    LoadAndViewShapes();
}

// Releases the value lists; Run must read them again before conditions are edited.
void TFr_Preference::Bye() { lists_ = {}; }

void TFr_Preference::LoadAndViewShapes()
{
    {
        // Filling the grid can raise SelectionChanged, and SGShapeClick would then overwrite
        // shape_ before SelectGridText has looked for it. The block ends before the one deliberate
        // call below.
        QSignalBlocker block(SGShape);
        FillGridColumn(*SGShape, 0, ReadPrefTemplates());
        SelectGridText(*SGShape, 0, shape_);
    }
    SGShapeClick();
}

// Takes the name from the grid, so shape_ becomes whatever is really selected, or empty. With an
// empty name the uses and groups come out empty as well.
void TFr_Preference::SGShapeClick()
{
    shape_ = SelectedCell(*SGShape, 0);
    SbDelShape->setEnabled(!shape_.empty());
    SBOr->setEnabled(!shape_.empty());
    const std::vector<TPrefUse> uses = ReadPrefUses(shape_);
    std::vector<std::string> hours;
    for (const TPrefUse& u : uses)
        hours.push_back(u.Hour);
    FillGridColumn(*SGUsed, 0, hours);
    for (size_t i = 0; i < uses.size(); ++i) {
        SGUsed->SetCells(1, int(i) + 1, std::to_string(uses[i].Which));
        SGUsed->SetCells(2, int(i) + 1, std::to_string(uses[i].Position));
    }
    LoadAndViewGroup();
}

void TFr_Preference::LoadAndViewGroup()
{
    const std::vector<std::string> groups = shape_.empty() ? std::vector<std::string>{} : ReadPrefGroups(shape_);
    {
        // Blocked for the same reason as the template grid: group_ must survive until its row is
        // looked up.
        QSignalBlocker block(SGGroup);
        FillGridColumn(*SGGroup, 0, groups);
        SelectGridText(*SGGroup, 0, group_);
    }
    // A template exists through its groups' rows, so deleting the last group would delete the
    // template too, past the check for hours that use it.
    SBDelGroup->setEnabled(groups.size() > 1);
    SGGroupClick();
}

// Ends the chain of selections; the buttons that need a group follow its name.
void TFr_Preference::SGGroupClick()
{
    group_ = SelectedCell(*SGGroup, 0);
    SBRenGroup->setEnabled(!group_.empty());
    SBAnd->setEnabled(!group_.empty());
    LoadAndViewPref();
}

void TFr_Preference::LoadAndViewPref()
{
    conditions_ = shape_.empty() || group_.empty() ? std::vector<TPrefRecord>{} : ReadPrefConditions(shape_, group_);
    std::vector<std::string> captions;
    for (const TPrefRecord& c : conditions_)
        captions.push_back(PrefFieldCaption(c.Type));
    // The row is kept over the refill so that the selection stays in place. After deleting the
    // last of three conditions, row 3 is clamped to 2.
    const int row = SGPref->Row();
    FillGridColumn(*SGPref, 0, captions);
    for (size_t i = 0; i < conditions_.size(); ++i) {
        SGPref->SetCells(1, int(i) + 1, conditions_[i].Equal ? "=" : "<>");
        SGPref->SetCells(2, int(i) + 1, conditions_[i].Value);
    }
    SGPref->SetRow(std::clamp(row, 1, SGPref->RowCount() - 1));
    // A group without conditions has no rows and would vanish, so the last one cannot be deleted
    // here.
    SBDel->setEnabled(conditions_.size() > 1);
    SBEdit->setEnabled(!conditions_.empty());
    // A conflict is reported but does not prevent writing, so the warning comes back whenever such
    // a group is loaded.
    if (PrefConflict(conditions_))
        RuleWarning(PrefConflictText);
}

// conditions_ is read back from the table, so the grid shows what is stored, whether or not the
// write went through.
void TFr_Preference::WriteAndShow()
{
    WritePref(shape_, group_, conditions_);
    LoadAndViewPref();
}

// A group needs a first condition to exist at all, so the name and the condition are both asked
// for before anything is written; cancelling either leaves the table as it was. On success group_
// holds the new name, and the next load selects it.
bool TFr_Preference::NewGroup(bool checkDuplicate)
{
    const std::string name = InputTextDialog("", "Укажите имя нового фильтра", 64);
    // A new template has no groups to clash with, so it skips the duplicate check; the general
    // name rules apply either way.
    if (name.empty() || (checkDuplicate && !CheckNewPrefGroup(shape_, name)) || !CheckRuleName(name, 64))
        return false;
    TPrefRecord condition;
    if (!EditPrefCondition(condition, lists_))
        return false;
    std::vector<TPrefRecord> first = {condition};
    if (!WritePref(shape_, name, first))
        return false;
    group_ = name;
    return true;
}

void TFr_Preference::SBAddShapeClick()
{
    const std::string name = InputTextDialog("", "Укажите имя нового шаблона", 64);
    if (name.empty())
        return;
    if (!CheckNewPrefTemplate(name)) {
        // When the name is already taken, the page goes to that template.
        if (SelectGridText(*SGShape, 0, name))
            SGShapeClick();
        return;
    }
    const std::string previous = shape_;
    // NewGroup writes under shape_, so the new name has to be in place before the call and is
    // taken back if no group comes of it.
    shape_ = name;
    if (!NewGroup(false))
        shape_ = previous;
    LoadAndViewShapes();
}

void TFr_Preference::SbDelShapeClick()
{
    // A refused deletion keeps shape_, so the reload selects the same template again.
    if (!shape_.empty() && DeletePrefTemplate(shape_))
        shape_.clear();
    LoadAndViewShapes();
}

void TFr_Preference::SBOrClick()
{
    // The template list does not change, so reloading from the group level is enough.
    if (!shape_.empty() && NewGroup(true))
        LoadAndViewGroup();
}

void TFr_Preference::SBRenGroupClick()
{
    if (group_.empty())
        return;
    const std::string name = InputTextDialog(group_, "Укажите новое имя фильтра", 64);
    // RenamePrefGroup refuses an empty, unchanged or taken name; group_ then keeps the old one,
    // which the reload finds.
    if (RenamePrefGroup(shape_, group_, name))
        group_ = name;
    LoadAndViewGroup();
}

void TFr_Preference::SBDelGroupClick()
{
    if (group_.empty() || !RuleConfirm("Вы действительно хотите удалить фильтр " + group_ + " ?"))
        return;
    // Writing an empty list is how a group is deleted. The name is cleared after the write, which
    // still needs it.
    conditions_.clear();
    WritePref(shape_, group_, conditions_);
    group_.clear();
    LoadAndViewGroup();
}

void TFr_Preference::SBAndClick()
{
    if (group_.empty())
        return;
    TPrefRecord condition;
    if (!EditPrefCondition(condition, lists_))
        return;
    // The new condition goes in above the selected one: with row 2 selected it gets index 1. The
    // clamp also covers an empty list, where the index is 0.
    const int at = std::clamp(SGPref->Row() - 1, 0, int(conditions_.size()));
    conditions_.insert(conditions_.begin() + at, condition);
    WriteAndShow();
}

void TFr_Preference::SBEditClick()
{
    const int i = SGPref->Row() - 1;
    if (i < 0 || i >= int(conditions_.size()))
        return;
    // The element is edited in place and keeps its old contents when the dialog is cancelled.
    if (EditPrefCondition(conditions_[size_t(i)], lists_))
        WriteAndShow();
}

void TFr_Preference::SBDelClick()
{
    const int i = SGPref->Row() - 1;
    // The confirmation stands last, so the user is asked when a deletion can really follow.
    if (i < 0 || i >= int(conditions_.size()) || conditions_.size() < 2 || !RuleConfirm("Удалить запись из фильтра ?"))
        return;
    conditions_.erase(conditions_.begin() + i);
    WriteAndShow();
}

void TFr_Preference::DropCondition(int from, int to)
{
    if (!MovePrefCondition(conditions_, from, to))
        return;
    // The write renumbers the conditions in their new order. The reload keeps the old row, so the
    // selection is then moved to the condition's new place.
    WriteAndShow();
    SGPref->SetRow(to + 1);
}

// Dragging is built from two events: the press remembers a row and the release on another row
// moves the condition there. Pressing on row 3 and releasing on row 1 calls DropCondition(2, 0).
bool TFr_Preference::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGPref->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        SGPref->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        if (event->type() == QEvent::MouseButtonPress) {
            // A press on the caption row or below the conditions clears the mark, so the following
            // release does nothing.
            dragRow_ = row >= 1 && row - 1 < int(conditions_.size()) ? row : -1;
        } else if (dragRow_ >= 1) {
            const int from = dragRow_;
            // The mark is cleared before the drop, which reloads the grid and may show the
            // conflict warning.
            dragRow_ = -1;
            if (row >= 1 && row - 1 < int(conditions_.size()) && row != from)
                DropCondition(from - 1, row - 1);
        }
    }
    // The event is passed on, so that the grid still does its normal selecting.
    return QWidget::eventFilter(watched, event);
}
