/*
 * Shows the protection templates and lets the user edit them, storing every finished edit at once
 * and reading the template back. Choosing a template loads it into protect_, which the pages for
 * repeat values, not-after rules and related artists display; that last page is for the common set
 * alone. Init has to come before Run, which fills the template list and the value lists, while Bye
 * drops the value lists. The two dialogs hand their result back only when the user saves. The
 * number boxes under the repeat grid belong to the row in openRow_, where -1 means that no value
 * is being edited.
 */
#include "office/rotation/FProtectWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "office/rotation/FPreference.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/rotation/UseCategory.h"
#include "office/shell/FDialog.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"

// Starting point for a new rule when no rule is selected. It is static, so all windows share it,
// and SBAddOthClick replaces it with the kind, depth and penalty last accepted.
TProtectOth TFr_Protect::OthDefaults{pcNotAfterArtist, 32, 1, "", ""};

namespace {

QSpinBox* Spin(QWidget* owner, const char* name, int min, int max)
{
    auto* box = new QSpinBox(owner);
    box->setObjectName(name);
    box->setRange(min, max);
    return box;
}

// A value column: an edit that finds in its list, the list copying a clicked item into it.
void ValueColumn(QWidget* owner, QVBoxLayout* layout, const char* caption, QLineEdit*& edit, QListWidget*& list,
                 const char* editName, const char* listName)
{
    layout->addWidget(new QLabel(QString::fromUtf8(caption), owner));
    edit = new QLineEdit(owner);
    edit->setObjectName(editName);
    list = new QListWidget(owner);
    list->setObjectName(listName);
    layout->addWidget(edit);
    layout->addWidget(list, 1);
    // The signal textEdited comes only from typing, not from setText, so clicking a list item does
    // not start another search. The lambdas copy the pointers, which is why both widgets must be
    // created before this point.
    QObject::connect(edit, &QLineEdit::textEdited, owner, [edit, list] {
        if (!edit->text().isEmpty())
            ListBoxFindPrefix(*list, edit->text().toStdString());
    });
    QObject::connect(list, &QListWidget::itemClicked, owner, [edit](QListWidgetItem* item) { edit->setText(item->text()); });
}

// The dialogs' button row: cancel half the row at most 200 pixels wide, at the right.
void SaveCancelRow(QWidget* owner, QVBoxLayout* layout, QPushButton*& save, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    save = MakeRuleButton(owner, "SBSave", "Сохранить");
    cancel = MakeRuleButton(owner, "SBCancel", "Отменить");
    cancel->setMaximumWidth(200);
    buttons->addWidget(save, 1);
    buttons->addWidget(cancel, 1);
    layout->addLayout(buttons);
}

void FillList(QListWidget& list, const std::vector<std::string>& items)
{
    list.clear();
    for (const std::string& item : items)
        list.addItem(QString::fromStdString(item));
}

}  // namespace

// Rule is a copy that SBSaveClick fills; lists_ is a reference, so the caller's lists must outlive
// the dialog.
TFr_EditOth::TFr_EditOth(const TProtectOth& rule, const TProtectValueLists& lists, QWidget* parent)
    : QDialog(parent), Rule(rule), lists_(lists)
{
    setObjectName("Fr_EditOth");
    setWindowTitle("Редактор защит");
    setMinimumSize(400, 300);
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    LBType = new QListWidget(this);
    LBType->setObjectName("LBType");
    for (const char* kind : ProtectOthKinds)
        LBType->addItem(QString::fromUtf8(kind));
    columns->addWidget(LBType, 1);
    auto* first = new QVBoxLayout;
    ValueColumn(this, first, "Не ставить", EDuet, LBDuet, "EDuet", "LBDuet");
    columns->addLayout(first, 2);
    auto* second = new QVBoxLayout;
    ValueColumn(this, second, "После поставленной", EArtist, LBArtist, "EArtist", "LBArtist");
    columns->addLayout(second, 2);
    layout->addLayout(columns, 1);
    auto* numbers = new QFormLayout;
    RXOth = Spin(this, "RXOth", 1, 255);
    RxOthPena = Spin(this, "RxOthPena", 1, 255);
    numbers->addRow("Глубина просмотра", RXOth);
    numbers->addRow("Штрафной балл", RxOthPena);
    layout->addLayout(numbers);
    SaveCancelRow(this, layout, SBSave, SBCancel);

    // A kind outside the captions falls back to the first row; pcNotAfterArtist + 2 selects row 2.
    const int kind = rule.Kind - pcNotAfterArtist;
    LBType->setCurrentRow(kind < 0 || kind >= int(ProtectOthKinds.size()) ? 0 : kind);
    // Called by hand because the row signal is connected only further down, so setting the row has
    // not filled the value lists.
    LBTypeClick();
    EDuet->setText(QString::fromStdString(rule.Parm1));
    EArtist->setText(QString::fromStdString(rule.Parm2));
    ShowStoredNumber(*RXOth, rule.Depth);
    ShowStoredNumber(*RxOthPena, rule.Penalty);
    connect(LBType, &QListWidget::currentRowChanged, this, [this] { LBTypeClick(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Both columns offer the same values, since a rule compares two songs by one kind. With no row
// selected currentRow is -1, which counts as the first kind. Text already typed is left as it is.
void TFr_EditOth::LBTypeClick()
{
    const int kind = std::max(0, LBType->currentRow());
    FillList(*LBDuet, lists_[size_t(kind)]);
    FillList(*LBArtist, lists_[size_t(kind)]);
}

// Both names are required after trimming, and a refusal leaves the dialog open. Rule is written
// only after both checks, so a refused save changes nothing in it.
void TFr_EditOth::SBSaveClick()
{
    const std::string first = Trim(EDuet->text().toStdString()), second = Trim(EArtist->text().toStdString());
    if (first.empty()) {
        RuleError("Не указан параметр \"Не ставить\".");
        return;
    }
    if (second.empty()) {
        RuleError("Не указан параметр \"После поставленной\".");
        return;
    }
    Rule.Kind = pcNotAfterArtist + std::max(0, LBType->currentRow());
    Rule.Depth = StoredNumber(*RXOth);
    Rule.Penalty = StoredNumber(*RxOthPena);
    // Cut to the length the table row keeps, so the rule in memory matches the one read back.
    Rule.Parm1 = CharLeft(first, 64);
    Rule.Parm2 = CharLeft(second, 64);
    done(mrOk);
}

// The caller's rule is overwritten only on save; cancelling leaves it untouched.
bool EditOthRule(TProtectOth& rule, const TProtectValueLists& lists)
{
    TFr_EditOth dialog(rule, lists);
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    rule = dialog.Rule;
    return true;
}

// Offers the same artists on both sides and accepts any text, even none. A pair left wholly empty
// is dropped later by CleanProtectPairs.
TFr_EditDuet::TFr_EditDuet(const std::string& first, const std::string& second, const std::vector<std::string>& artists,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName("Fr_EditDuet");
    setWindowTitle("Редактор родственных исполнителей");
    setMinimumSize(400, 300);
    resize(600, 420);
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    ValueColumn(this, left, "Коллектив (или исполнитель)", EDuet, LBDuet, "EDuet", "LBDuet");
    auto* right = new QVBoxLayout;
    ValueColumn(this, right, "Участник (родственный исполнитель)", EArtist, LBArtist, "EArtist", "LBArtist");
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns, 1);
    FillList(*LBDuet, artists);
    FillList(*LBArtist, artists);
    EDuet->setText(QString::fromStdString(first));
    EArtist->setText(QString::fromStdString(second));
    SaveCancelRow(this, layout, SBSave, SBCancel);
    connect(SBSave, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

bool EditDuetPair(std::string& first, std::string& second, const std::vector<std::string>& artists)
{
    TFr_EditDuet dialog(first, second, artists);
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    // The edits can still be read because the dialog lives until this function returns. The text
    // is passed on as typed, neither trimmed nor cut.
    first = dialog.EDuet->text().toStdString();
    second = dialog.EArtist->text().toStdString();
    return true;
}

// Builds the template list on the left and the three pages on the right, then wires them. No data
// is read here; that waits for Init and Run.
TFr_Protect::TFr_Protect(QWidget* parent) : QWidget(parent)
{
    setObjectName("Fr_Protect");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SGShape = MakeListGrid(this, "SGShape", {"Шаблоны защит"});
    left->addWidget(SGShape, 1);
    auto* shapeButtons = new QHBoxLayout;
    SBAddShape = MakeRuleButton(this, "SBAddShape", "Создать");
    SbDelShape = MakeRuleButton(this, "SbDelShape", "Удалить");
    shapeButtons->addWidget(SBAddShape);
    shapeButtons->addWidget(SbDelShape);
    left->addLayout(shapeButtons);
    layout->addLayout(left, 1);
    PC1 = new QTabWidget(this);
    PC1->setObjectName("PC1");
    auto* repeat = new QWidget(PC1);
    auto* repeatLayout = new QVBoxLayout(repeat);
    SGProtect = MakeListGrid(repeat, "SGProtect", {"Тип защиты", "Значение", "Штраф"});
    // One header row, kProtectCodes repeat rules and the cut-off; index i of Values is therefore
    // shown in grid row i + 1.
    SGProtect->SetRowCount(kProtectCodes + 2);
    for (int i = 0; i <= kProtectCodes; ++i)
        SGProtect->SetCells(0, i + 1, ProtectRowCaptions[size_t(i)]);
    SGProtect->installEventFilter(this);
    repeatLayout->addWidget(SGProtect, 1);
    auto* editors = new QHBoxLayout;
    RSValue = Spin(repeat, "RSValue", 0, 255);
    RXPenalty = Spin(repeat, "RXPenalty", 1, 255);
    RXPenalty->setToolTip("Штрафной бал за нарушение");
    RSValue->installEventFilter(this);
    RXPenalty->installEventFilter(this);
    editors->addWidget(RSValue);
    editors->addWidget(RXPenalty);
    repeatLayout->addLayout(editors);
    // Hidden until Main_SetView opens a row for editing; MainSave hides them again.
    RSValue->hide();
    RXPenalty->hide();
    repeatLayout->addWidget(new QLabel("Значение на повторы в часах суток и исполнителя в часе суток ведется \nв сутках.\n"
                                       "Повтор песни в день недели - в неделях (не более 4х). Остальные - в \nпозициях.",
                                       repeat));
    PC1->addTab(repeat, "Повторы");
    // Builds a page with a grid and its add, change and delete buttons. The grid and buttons are
    // stored straight into the members passed in, so these are set before the connections below
    // use them.
    const auto rulePage = [this](const char* caption, TStringGrid*& grid, const char* gridName,
                                 std::initializer_list<const char*> header, std::array<QPushButton**, 3> buttons,
                                 std::array<const char*, 3> names) {
        auto* page = new QWidget(PC1);
        auto* pageLayout = new QVBoxLayout(page);
        grid = MakeListGrid(page, gridName, header);
        pageLayout->addWidget(grid, 1);
        auto* row = new QHBoxLayout;
        const char* captions[] = {"Добавить", "Изменить", "Удалить"};
        for (size_t i = 0; i < 3; ++i) {
            *buttons[i] = MakeRuleButton(page, names[i], captions[i]);
            row->addWidget(*buttons[i]);
        }
        pageLayout->addLayout(row);
        PC1->addTab(page, QString::fromUtf8(caption));
        return page;
    };
    rulePage("Защита разных", SGProtOth, "SGProtOth", {"Тип защиты", "Глубина", "Штраф", "Не ставить", "После поставленной"},
             {&SBAddOth, &SBEditOth, &SBDelOth}, {"SBAddOth", "SBEditOth", "SBDelOth"});
    // This must stay the third tab, because SGShapeClick shows and hides it by index 2.
    TabDuet = rulePage("Родственные", SGDuet, "SGDuet", {"Коллектив (или исполнитель)", "Участник (родственный исполнитель)"},
                       {&SBAddDuet, &SBEditDuet, &SBDelDuet}, {"SBAddDuet", "SBEditDuet", "SBDelDuet"});
    layout->addWidget(PC1, 3);

    KeepColPercents(*SGShape, {100});
    SGProtect->SetColWidths(0, 260);
    KeepColPercents(*SGProtect, {0, 50, 50});
    KeepColPercents(*SGProtOth, {20, 10, 10, 30, 30});
    KeepColPercents(*SGDuet, {50, 50});
    connect(SGShape, &TStringGrid::SelectionChanged, this, [this] { SGShapeClick(); });
    connect(SGProtect, &TStringGrid::CellDoubleClicked, this, [this] { Main_SetView(); });
    connect(SGProtOth, &TStringGrid::SelectionChanged, this, [this] {
        // Row 0 is the header, so grid row r stands for rule r - 1. Change and delete are enabled
        // only when that rule exists; ViewOth emits the signal to have this checked again.
        const bool rule = SGProtOth->Row() >= 1 && SGProtOth->Row() - 1 < int(protect_.Others.size());
        SBEditOth->setEnabled(rule);
        SBDelOth->setEnabled(rule);
    });
    connect(SGProtOth, &TStringGrid::CellDoubleClicked, this, [this] { SBEditOthClick(); });
    connect(SGDuet, &TStringGrid::SelectionChanged, this, [this] {
        const bool pair = SGDuet->Row() >= 1 && SGDuet->Row() - 1 < int(protect_.Pairs.size());
        SBEditDuet->setEnabled(pair);
        SBDelDuet->setEnabled(pair);
    });
    connect(SGDuet, &TStringGrid::CellDoubleClicked, this, [this] { SBEditDuetClick(); });
    connect(SBAddShape, &QPushButton::clicked, this, [this] { SBAddShapeClick(); });
    connect(SbDelShape, &QPushButton::clicked, this, [this] { SbDelShapeClick(); });
    connect(SBAddOth, &QPushButton::clicked, this, [this] { SBAddOthClick(); });
    connect(SBEditOth, &QPushButton::clicked, this, [this] { SBEditOthClick(); });
    connect(SBDelOth, &QPushButton::clicked, this, [this] { SBDelOthClick(); });
    connect(SBAddDuet, &QPushButton::clicked, this, [this] { SBAddDuetClick(); });
    connect(SBEditDuet, &QPushButton::clicked, this, [this] { SBEditDuetClick(); });
    connect(SBDelDuet, &QPushButton::clicked, this, [this] { SBDelDuetClick(); });
}

// Names the unnamed rows before Run lists the templates. Clearing openRow_ and protect_ keeps the
// first SGShapeClick from storing anything left over from an earlier run.
void TFr_Protect::Init()
{
    RenameUnnamedProtect();
    openRow_ = -1;
    protect_ = {};
}

// ViewNames selects a row with the grid's signals blocked, so the template has to be loaded by an
// explicit SGShapeClick.
void TFr_Protect::Run()
{
    ViewNames();
    ReadStyles();
    SGShapeClick();
}

// The next Run reads the lists afresh.
void TFr_Protect::Bye() { lists_ = {}; }

void TFr_Protect::ReadStyles()
{
    const TPrefValueLists lists = ReadPrefValueLists();
    // Takes the leading lists, as many as lists_ holds. Their order has to match ProtectOthKinds,
    // since the rule editor picks a list by its kind row; list 0 also supplies the artists for the
    // pairs.
    for (size_t i = 0; i < lists_.size(); ++i)
        lists_[i] = lists[i];
}

void TFr_Protect::ViewNames()
{
    // Without the block, refilling the grid could run SGShapeClick halfway through, with a save
    // and a reload. Callers run it themselves afterwards.
    QSignalBlocker block(SGShape);
    FillGridColumn(*SGShape, 0, ViewNameProtect());
    // Keeps the current template selected by name, since its row may have moved; if it is gone,
    // the first one is taken.
    if (!SelectGridText(*SGShape, 0, protect_.Name))
        SGShape->SetRow(1);
}

// Loads the selected template into protect_ and all three pages.
void TFr_Protect::SGShapeClick()
{
    // An open value must be stored before protect_ is replaced below. The name is empty after a
    // deletion, and then there is nothing to store it under.
    if (openRow_ >= 0 && !protect_.Name.empty())
        MainSave();
    const std::string name = SelectedCell(*SGShape, 0);
    common_ = name == kCommonProtect;
    openRow_ = -1;
    TabDuet->setEnabled(common_);
    PC1->setTabVisible(2, common_);
    SbDelShape->setEnabled(!common_);
    protect_ = ReadProtect(name);
    ViewMain();
    ViewOth();
    ViewDuet();
}

// A value of 0 or less means that the rule is off and shows as a dash without a penalty. The
// cut-off never shows a penalty, as it is a limit on the points themselves.
void TFr_Protect::ViewMain()
{
    for (int i = 0; i <= kProtectCodes; ++i) {
        const int value = protect_.Values[size_t(i)];
        SGProtect->SetCells(1, i + 1, value <= 0 ? "-" : std::to_string(value));
        SGProtect->SetCells(2, i + 1, value <= 0 || i == kCutOffIndex ? "" : std::to_string(protect_.Penalties[size_t(i)]));
    }
}

// Opens the number boxes for the selected row, storing the value of a row still open first.
void TFr_Protect::Main_SetView()
{
    if (openRow_ >= 0)
        MainSave();
    const int i = SGProtect->Row() - 1;
    if (i < 0 || i > kProtectCodes || protect_.Name.empty())
        return;
    openRow_ = i;
    const bool cutOff = i == kCutOffIndex;
    // The range goes before the number, since a spin box keeps its value within its range: a
    // cut-off of 300 would not fit the 255 of the other rules.
    RSValue->setRange(0, cutOff ? 32767 : 255);
    RSValue->setToolTip(cutOff ? "Количество баллов штрафа, максимально разрешенных для постановки песни"
                               : "Глубина просмотра песен в позициях или сутках");
    ShowStoredNumber(*RSValue, protect_.Values[size_t(i)]);
    // A rule without a row starts with one penalty point.
    ShowStoredNumber(*RXPenalty, std::max(1, protect_.Penalties[size_t(i)]));
    RSValue->show();
    RXPenalty->setVisible(!cutOff);
    RSValue->setFocus();
}

// Does nothing when no row is open, so callers need not rely on one. An empty box counts as 0, and
// a value of 0 removes the rule's row from the table.
void TFr_Protect::MainSave()
{
    if (openRow_ < 0)
        return;
    protect_.Values[size_t(openRow_)] = RSValue->text().isEmpty() ? 0 : StoredNumber(*RSValue);
    protect_.Penalties[size_t(openRow_)] =
        RXPenalty->text().isEmpty() ? 0 : StoredNumber(*RXPenalty);
    openRow_ = -1;
    RSValue->hide();
    RXPenalty->hide();
    StoreProtect(protect_, 0);
    // Reading back shows what the table really holds: after a failed commit the former values
    // return, and a rule set to 0 loses its penalty.
    protect_ = ReadProtect(protect_.Name);
    ViewMain();
    SGProtect->setFocus();
}

// Deletes by saving: the row is opened, its value set to 0 and MainSave run, which leaves the rule
// without a table row.
void TFr_Protect::MainDelete()
{
    const int i = SGProtect->Row() - 1;
    if (i < 0 || i > kProtectCodes)
        return;
    openRow_ = i;
    RSValue->setValue(0);
    MainSave();
}

void TFr_Protect::ViewOth()
{
    std::vector<std::string> kinds;
    // ReadProtect accepts every type from pcNotAfterArtist up to the pairs, so a kind without a
    // caption is possible and must not index past the array.
    for (const TProtectOth& o : protect_.Others)
        kinds.push_back(o.Kind >= pcNotAfterArtist &&
                                o.Kind - pcNotAfterArtist < int(ProtectOthKinds.size())
                            ? ProtectOthKinds[size_t(o.Kind - pcNotAfterArtist)]
                            : "???");
    FillGridColumn(*SGProtOth, 0, kinds);
    for (size_t i = 0; i < protect_.Others.size(); ++i) {
        const TProtectOth& o = protect_.Others[i];
        SGProtOth->SetCells(1, int(i) + 1, std::to_string(o.Depth));
        SGProtOth->SetCells(2, int(i) + 1, std::to_string(o.Penalty));
        SGProtOth->SetCells(3, int(i) + 1, o.Parm1);
        SGProtOth->SetCells(4, int(i) + 1, o.Parm2);
    }
    // The selected row may stay the same while the rules change, so the signal is sent by hand to
    // refresh the buttons.
    emit SGProtOth->SelectionChanged();
}

// Cleaning comes first, because StoreProtect writes and numbers every rule left in the vector.
void TFr_Protect::ProtOthSave()
{
    CleanProtectOthers(protect_.Others);
    StoreProtect(protect_, 1);
    protect_ = ReadProtect(protect_.Name);
    ViewOth();
}

void TFr_Protect::SBAddOthClick()
{
    if (protect_.Name.empty())
        return;
    const int i = SGProtOth->Row() - 1;
    // A new rule takes kind, depth and penalty from the selected rule, or from OthDefaults if none
    // is selected; only the names start empty.
    TProtectOth rule = i >= 0 && i < int(protect_.Others.size()) ? protect_.Others[size_t(i)] : OthDefaults;
    rule.Parm1.clear();
    rule.Parm2.clear();
    if (!EditOthRule(rule, lists_))
        return;
    protect_.Others.push_back(rule);
    // Reached only after a save, so a cancelled dialog leaves the defaults alone.
    OthDefaults = {rule.Kind, rule.Depth, rule.Penalty, "", ""};
    ProtOthSave();
}

void TFr_Protect::SBEditOthClick()
{
    const int i = SGProtOth->Row() - 1;
    // The index is checked before the dialog opens, so a double click outside the rules does
    // nothing. The rule is changed in place, and only if the user saves.
    if (i >= 0 && i < int(protect_.Others.size()) && EditOthRule(protect_.Others[size_t(i)], lists_))
        ProtOthSave();
}

void TFr_Protect::SBDelOthClick()
{
    const int i = SGProtOth->Row() - 1;
    if (i < 0 || i >= int(protect_.Others.size()))
        return;
    protect_.Others[size_t(i)].Kind = pcMarker;  // no not-after rule: dropped when saved
    ProtOthSave();
}

void TFr_Protect::ViewDuet()
{
    std::vector<std::string> firsts;
    for (const TProtectPair& p : protect_.Pairs)
        firsts.push_back(p.First);
    FillGridColumn(*SGDuet, 0, firsts);
    for (size_t i = 0; i < protect_.Pairs.size(); ++i)
        SGDuet->SetCells(1, int(i) + 1, protect_.Pairs[i].Second);
    // Has the pair buttons checked against the new number of pairs.
    emit SGDuet->SelectionChanged();
}

// Reading back also sorts the pairs, so a changed pair can end up in another row.
void TFr_Protect::DuetSave()
{
    CleanProtectPairs(protect_.Pairs);
    StoreProtect(protect_, 2);
    protect_ = ReadProtect(protect_.Name);
    ViewDuet();
}

void TFr_Protect::SBAddDuetClick()
{
    std::string first, second;
    // Pairs belong to the common set alone, so for another template the dialog does not even open.
    if (!common_ || !EditDuetPair(first, second, lists_[0]))
        return;
    protect_.Pairs.push_back({CharLeft(first, 64), CharLeft(second, 64)});
    DuetSave();
    // The new pair is looked up by content because sorting has moved it. Both names are cut to 64
    // again, as the stored ones were; among identical pairs the last is selected.
    for (size_t i = 0; i < protect_.Pairs.size(); ++i)
        if (protect_.Pairs[i].First == CharLeft(first, 64) && protect_.Pairs[i].Second == CharLeft(second, 64))
            SGDuet->SetRow(int(i) + 1);
}

void TFr_Protect::SBEditDuetClick()
{
    const int i = SGDuet->Row() - 1;
    if (i < 0 || i >= int(protect_.Pairs.size()))
        return;
    // This reference points into protect_.Pairs and must not be used after DuetSave, which
    // replaces protect_.
    TProtectPair& p = protect_.Pairs[size_t(i)];
    if (EditDuetPair(p.First, p.Second, lists_[0]))
        DuetSave();
}

void TFr_Protect::SBDelDuetClick()
{
    const int i = SGDuet->Row() - 1;
    if (i < 0 || i >= int(protect_.Pairs.size()))
        return;
    // Emptied rather than erased; DuetSave drops pairs without both names.
    protect_.Pairs[size_t(i)] = {};
    DuetSave();
}

void TFr_Protect::SBAddShapeClick()
{
    std::string created;
    // Taking over the created name makes ViewNames select the new template. After a refusal the
    // old name stays, and so does the selection.
    if (AddProtectTemplate(InputTextDialog("Новая защита", "Укажите название нового шаблона защиты", 0), created))
        protect_.Name = created;
    ViewNames();
    SGShapeClick();
}

void TFr_Protect::SbDelShapeClick()
{
    if (DeleteProtectTemplate(protect_.Name))
        protect_.Name.clear();
    ViewNames();
    SGShapeClick();
}

// Enter in a number box stores the value; in the repeat grid Enter or Insert opens the row and
// Delete clears it. Returning true swallows the key, so the widget itself does not act on it as
// well. Key_Return is the main key and Key_Enter the one on the keypad, hence both.
bool TFr_Protect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((watched == RSValue || watched == RXPenalty) && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            MainSave();
            return true;
        }
        if (watched == SGProtect && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert)) {
            Main_SetView();
            return true;
        }
        if (watched == SGProtect && key == Qt::Key_Delete) {
            MainDelete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
