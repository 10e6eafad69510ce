/*
 * Builds and drives the category editor: a sortable list on the left, the parameters and slip
 * chain of the chosen category on the right. Grid row r shows list_[r - 1], so sorting list_ and
 * refilling the grid have to go together. Run loads the data through LoadCategory, a selection
 * change fills the panel through SGCategoryClick, and the buttons pass their changes to the
 * functions of UseCategory. Panel edits live only in the widgets until SBSaveClick writes them; a
 * reload replaces them with the stored values.
 */
#include "office/rotation/UseCategoryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"

// Static, so all instances share the sort order and it outlives a window until Init sets it back
// to name, ascending.
int TFUseCategory::SortColumn = 1;
bool TFUseCategory::SortDescending = false;

namespace {

QSpinBox* Spin(QWidget* owner, const char* name, int max, const char* hint)
{
    auto* box = new QSpinBox(owner);
    box->setObjectName(name);
    box->setRange(0, max);
    box->setToolTip(QString::fromUtf8(hint));
    return box;
}

void SetCombo(QComboBox& box, const std::string& text)
{
    // findText gives -1 when the text is absent, which leaves the box without a choice;
    // SBSaveClick tests for that before saving.
    box.setCurrentIndex(box.findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace

TFUseCategory::TFUseCategory(QWidget* parent) : QWidget(parent)
{
    setObjectName("FUseCategory");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // The column order is fixed by other code: CompareCategories, ViewCategory and the width list
    // below use the same indexes 0 to 6.
    SGCategory = MakeListGrid(this, "SGCategory",
                              {"Цвет", "Название", "Приоритет", "Схождение/Дней",
                               "Категория схождения", "Шаблон защиты", "Спрятана"});
    // Mouse presses arrive at the viewport of a scrolling view, so the filter has to sit there to
    // see them before the grid does.
    SGCategory->viewport()->installEventFilter(this);
    left->addWidget(SGCategory, 1);
    auto* buttons = new QHBoxLayout;
    SBAddCat = MakeRuleButton(this, "SBAddCat", "Добавить категорию");
    SBRename = MakeRuleButton(this, "SBRename", "Переименовать");
    SBDelCat = MakeRuleButton(this, "SBDelCat", "Удалить категорию");
    for (QPushButton* b : {SBAddCat, SBRename, SBDelCat})
        buttons->addWidget(b, 1);
    left->addLayout(buttons);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* group = new QGroupBox("Параметры категории", this);
    auto* form = new QFormLayout(group);
    CBCatSlipp = new QComboBox(group);
    CBCatSlipp->setObjectName("CBCatSlipp");
    CBCatSlipp->setToolTip("Категория, куда будут песни перемещаться после \nуказанного количества выхода или суток.");
    form->addRow("Схождение в", CBCatSlipp);
    // Both slip limits share one container so that they can be hidden together for a root
    // category.
    SlipEditors = new QWidget(group);
    auto* slip = new QHBoxLayout(SlipEditors);
    slip->setContentsMargins(0, 0, 0, 0);
    RxSlipping = Spin(group, "RxSlipping", 9999, "Обычное количество выходов песни в \nкатегории до выполнения схождения.");
    RxSlipDate = Spin(group, "RxSlipDate", 9999,
                      "Максимальное кол-во суток, допустимых \nдля нахождения песни в этой категории.\n(0 - не использовать переход по времени)");
    slip->addWidget(new QLabel("после", SlipEditors));
    slip->addWidget(RxSlipping);
    slip->addWidget(new QLabel("выходов или ", SlipEditors));
    slip->addWidget(RxSlipDate);
    slip->addWidget(new QLabel("суток", SlipEditors));
    form->addRow(SlipEditors);
    CBProtect = new QComboBox(group);
    CBProtect->setObjectName("CBProtect");
    CBProtect->setToolTip("Шаблон защиты, который надо использовать для набора этой категории");
    form->addRow("Защита", CBProtect);
    RXKRotate = Spin(group, "RXKRotate", 9999, "Количество часов, спустя которые можно повторить ту же песню");
    form->addRow("К ротации (часов)", RXKRotate);
    RxPior = Spin(group, "RxPior", 255, "Приоритет (очередность) набора категории. \nСначала набираются те категории, у которых значение приоритета больше.");
    form->addRow("Приоритет", RxPior);
    CBHidden = new QCheckBox("Спрятать категорию в Студии", group);
    CBHidden->setObjectName("CBHidden");
    form->addRow(CBHidden);
    SBSave = MakeRuleButton(group, "SBSave", "Сохранить", "Записать новые параметры");
    form->addRow(SBSave);
    right->addWidget(group);
    auto* chain = new QHBoxLayout;
    SGSlipping = MakeListGrid(this, "SGSlipping", {"Схождение"});
    chain->addWidget(SGSlipping, 1);
    chain->addWidget(new QLabel("Категория называемая \"корневой\" \nне имеет категории схождения.\nВсе песни, попавшие в нее \n"
                                "удерживаются и накапливаются.\nИз не корневой категории песни, \nотработавшие свои выходы \n"
                                "(коэффициент=кол-ву выходов 1 \nпесни) перемещаются в указанную \nкатегорию схождения.",
                                this));
    right->addLayout(chain, 1);
    layout->addLayout(right, 2);

    // Row 0 is the header, hence the shift by one; a row past the end of list_ gets -1 instead of
    // a stored colour.
    PaintColorColumn(*SGCategory, 0, [this](int row) {
        return row - 1 < int(list_.size()) ? list_[size_t(row - 1)].Color : TColor(-1);
    });
    // A chain that ends at a missing category has one name more than it has colours; that last row
    // gets -1.
    PaintColorColumn(*SGSlipping, 0, [this](int row) {
        return row - 1 < int(chainColors_.size()) ? chainColors_[size_t(row - 1)] : TColor(-1);
    });
    SGCategory->SetColWidths(0, 36);
    // The colour column keeps its width of 36 and takes no share; the other six shares add up to
    // 100.
    KeepColPercents(*SGCategory, {0, 25, 7, 15, 25, 21, 7});
    KeepColPercents(*SGSlipping, {100});
    connect(SGCategory, &TStringGrid::SelectionChanged, this, [this] { SGCategoryClick(); });
    connect(CBCatSlipp, &QComboBox::currentIndexChanged, this, [this] { CBCatSlippChange(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBAddCat, &QPushButton::clicked, this, [this] { SBAddCatClick(); });
    connect(SBRename, &QPushButton::clicked, this, [this] { SBRenameClick(); });
    connect(SBDelCat, &QPushButton::clicked, this, [this] { SBDelCatClick(); });
}

void TFUseCategory::Init()
{
    SortColumn = 1;
    SortDescending = false;
    ranOnce_ = false;
}

// The repair runs on the first call after Init, and before the load, so that the list already
// shows the filled-in template names.
void TFUseCategory::Run()
{
    if (!ranOnce_) {
        RepairCategoryProtect();
        ranOnce_ = true;
    }
    LoadCategory();
}

// With list_ empty Selected returns null, so saving, renaming and deleting have no category to act
// on until the next load.
void TFUseCategory::Bye() { list_.clear(); }

// Gives null for the header row and for rows past the list. The pointer refers into list_ and
// holds only until the list is reloaded or sorted, so callers copy what they need after that.
const TCategoryRec* TFUseCategory::Selected() const
{
    const int i = SGCategory->Row() - 1;
    return i >= 0 && i < int(list_.size()) ? &list_[size_t(i)] : nullptr;
}

void TFUseCategory::LoadCategory()
{
    const std::string selected = Selected() ? Selected()->Name : std::string();
    list_ = LoadCategories();
    // Blocked until the function returns: emptying and filling the slip box would otherwise run
    // CBCatSlippChange while the grid still shows the old rows.
    QSignalBlocker blockSlip(CBCatSlipp), blockProtect(CBProtect);
    CBCatSlipp->clear();
    CBProtect->clear();
    for (const std::string& name : ProtectNames())
        CBProtect->addItem(QString::fromStdString(name));
    for (const TCategoryRec& c : list_)
        CBCatSlipp->addItem(QString::fromStdString(c.Name));
    ViewCategory();
    SelectGridText(*SGCategory, 1, selected);
    // Called directly, not left to the selection signal: the combo boxes were emptied above and
    // need their choice again even if the same row stays selected.
    SGCategoryClick();
}

void TFUseCategory::ViewCategory()
{
    // Stable, so rows equal in the sort column keep their former order: name order after a load,
    // the previous sorting after a header click.
    std::stable_sort(list_.begin(), list_.end(), [](const TCategoryRec& a, const TCategoryRec& b) {
        return CompareCategories(a, b, SortColumn, SortDescending) < 0;
    });
    std::vector<std::string> names;
    for (const TCategoryRec& c : list_)
        names.push_back(c.Name);
    // list_ is already reordered while the cells still show the old rows, so a selection signal
    // during the refill could pick the wrong category.
    QSignalBlocker block(SGCategory);
    FillGridColumn(*SGCategory, 1, names);
    for (size_t i = 0; i < list_.size(); ++i) {
        const TCategoryRec& c = list_[i];
        const int row = int(i) + 1;
        SGCategory->SetCells(2, row, std::to_string(c.Priority));
        SGCategory->SetCells(3, row, SlippingText(c));
        SGCategory->SetCells(4, row, IsRootCategory(c) ? kRootText : c.Slip);
        SGCategory->SetCells(5, row, c.Protect);
        SGCategory->SetCells(6, row, c.Hidden ? "+" : "");
    }
}

void TFUseCategory::SGCategoryClick()
{
    const TCategoryRec* c = Selected();
    SBDelCat->setEnabled(c != nullptr);
    SBRename->setEnabled(c != nullptr);
    SBSave->setEnabled(c != nullptr);
    chainColors_.clear();
    if (!c) {
        FillGridColumn(*SGSlipping, 0, {});
        return;
    }
    // An empty target is read as the category itself, so both stored forms of a root hide the slip
    // limits and preselect the category's own name.
    const std::string slip = c->Slip.empty() ? c->Name : c->Slip;
    SlipEditors->setVisible(slip != c->Name);
    ShowStoredNumber(*RxSlipping, c->Slipping);
    ShowStoredNumber(*RxSlipDate, c->SlipDate);
    ShowStoredNumber(*RXKRotate, c->KRotate);
    ShowStoredNumber(*RxPior, c->Priority);
    CBHidden->setChecked(c->Hidden);
    {
        // The visibility of the limits was just set from the record, so the box is filled without
        // running CBCatSlippChange.
        QSignalBlocker block(CBCatSlipp);
        SetCombo(*CBCatSlipp, slip);
    }
    SetCombo(*CBProtect, c->Protect);
    // Built from list_, so the chain follows the loaded targets and not an unsaved choice in
    // CBCatSlipp.
    const TSlipChain chain = BuildSlipChain(list_, c->Name);
    chainColors_ = chain.Colors;
    FillGridColumn(*SGSlipping, 0, chain.Names);
    if (!chain.Message.empty()) {
        if (chain.MessageType == mtWarning)
            RuleWarning(chain.Message);
        else
            RuleError(chain.Message);
    }
}

void TFUseCategory::SortBy(int column)
{
    // Clicking the current column flips the direction; clicking another one keeps the direction in
    // force.
    if (column == SortColumn)
        SortDescending = !SortDescending;
    else
        SortColumn = column;
    const std::string selected = Selected() ? Selected()->Name : std::string();
    ViewCategory();
    SelectGridText(*SGCategory, 1, selected);
}

// Choosing the category itself means making it a root, so the limits disappear. This changes only
// what is shown.
void TFUseCategory::CBCatSlippChange()
{
    const TCategoryRec* c = Selected();
    if (c)
        SlipEditors->setVisible(CBCatSlipp->currentText().toStdString() != c->Name);
}

void TFUseCategory::SBSaveClick()
{
    const TCategoryRec* c = Selected();
    if (!c)
        return;
    // Working on a copy leaves list_ untouched if the save is declined, and Name, which has no
    // editor in the panel, carries over as the lookup key.
    TCategoryRec saved = *c;
    if (CBProtect->currentIndex() < 0) {
        RuleWarning("Укажите существующий шаблон защиты");
        CBProtect->showPopup();
    } else if (CBCatSlipp->currentIndex() < 0) {
        RuleError("Укажите существующую категорию схождения!");
        CBCatSlipp->showPopup();
    } else {
        saved.Slip = CBCatSlipp->currentText().toStdString();
        bool go = true;
        // A limit of 999 or more passes without a question. A category with 100 that is set to
        // slip into itself is asked about; on yes the box gets 9999, which is read back below and
        // saved.
        if (saved.Slip == saved.Name && StoredNumber(*RxSlipping) < 999) {
            go = RuleConfirm("Сделать категорию " + saved.Name + " корневой ?");
            if (go)
                RxSlipping->setValue(9999);
        }
        if (go) {
            saved.Slipping = StoredNumber(*RxSlipping);
            saved.SlipDate = StoredNumber(*RxSlipDate);
            saved.Priority = StoredNumber(*RxPior);
            saved.KRotate = StoredNumber(*RXKRotate);
            saved.Protect = CBProtect->currentText().toStdString();
            saved.Hidden = CBHidden->isChecked();
            SaveCategory(saved);
        }
    }
    // Reached on every path that has a selection, so declining the question also puts the stored
    // values back into the panel.
    LoadCategory();
}

void TFUseCategory::SBAddCatClick()
{
    const std::string answer = InputTextDialog("", "Укажите имя новой категории", 0);
    if (AddCategory(answer, Selected() ? Selected()->Name : std::string())) {
        LoadCategory();
        // AddCategory passes the answer through TypedName as well, so the search text equals the
        // name it stored.
        SelectGridText(*SGCategory, 1, TypedName(answer));
        SGCategoryClick();
    }
}

void TFUseCategory::SBRenameClick()
{
    const TCategoryRec* c = Selected();
    if (!c)
        return;
    // Copied so that the old name does not depend on a pointer into list_ while the dialog is
    // open.
    const std::string oldName = c->Name;
    const std::string answer = InputTextDialog(oldName, "Новое название категории", 64);
    RenameCategory(oldName, answer);
    LoadCategory();
}

// DeleteCategory makes its own checks and asks for confirmation; the list is reloaded whatever it
// returns.
void TFUseCategory::SBDelCatClick()
{
    if (const TCategoryRec* c = Selected())
        DeleteCategory(c->Name);
    LoadCategory();
}

void TFUseCategory::ChangeColor(int row)
{
    if (row < 1 || row - 1 >= int(list_.size()))
        return;
    TCategoryRec& c = list_[size_t(row - 1)];
    TColor color = c.Color;
    // The list entry changes only after the save reports success, so the grid does not show a
    // colour that was refused. There is no new sorting, so the row keeps its place even when
    // ordered by colour.
    if (ChooseRuleColor(color) && SaveCategoryColor(c.Name, color))
        c.Color = color;
    SGCategory->update();
}

bool TFUseCategory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGCategory->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        SGCategory->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        if (mouse->button() == Qt::LeftButton && row == 0 && col >= 0) {
            // Returning true keeps the press from the grid, so neither sorting nor picking a
            // colour is also handled there as an ordinary cell click. Other presses go on to the
            // grid.
            SortBy(col);
            return true;
        }
        if (mouse->button() == Qt::LeftButton && col == 0 && row >= 1) {
            ChangeColor(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
