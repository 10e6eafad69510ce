/*
 * Lets the user edit the advertising grid's layout as a list of words, each a column letter
 * followed, for per-cent columns, by a width number. The constructor splits the incoming layout
 * into words_, and the add, delete and move handlers change words_ and then call Execute, which
 * redraws the grid and the controls from it. A width change is the exception: it updates its word
 * and one cell directly. Layout joins the words back into a string, which is stored on saving and
 * handed to the caller of ShowEditAdvView.
 */
#include "office/advertising/FEditAdvView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvNetView.h"
#include "office/advertising/AdvWidgets.h"
#include "office/rotation/RuleTables.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

// Runs Execute at the end, once words_, the widgets and the connections exist, since Execute uses
// them all. Each word's letter has to be a column that AdvNetColumn finds, because its result is
// dereferenced directly.
TFEditAdvViewForm::TFEditAdvViewForm(const std::string& layout, QWidget* parent) : QDialog(parent)
{
    setObjectName("FEditAdvViewForm");
    setWindowTitle(QString::fromUtf8("Настройка вида рекламной сетки"));
    const std::string normal = NormalizeNetView(layout);
    // Words are counted from 1 here, whereas words_ is indexed from 0.
    for (int i = 1; i <= WordCount(normal, ' '); ++i)
        words_.push_back(ExtractWord(normal, i, ' '));
    SGView = NewAdvGrid(this, "SGView", {"№", "Наименование", "Ширина %"});
    SGView->SetDefaultRowHeight(18);
    SGView->SetColWidths(0, 30);
    SGView->SetColWidths(1, 200);
    SGView->SetColWidths(2, 70);
    SGView->setMinimumSize(320, 300);
    PaintGreyRows(*SGView, [](int) { return false; });
    CBAdd = new QComboBox(this);
    CBAdd->setObjectName("CBAdd");
    SBAdd = NewAdvButton(this, "SBAdd", "Добавить");
    SBDel = NewAdvButton(this, "SBDel", "Удалить параметр");
    SBUp = NewAdvButton(this, "SBUp", "▲");
    SBDown = NewAdvButton(this, "SBDown", "▼");
    SEWidth = new QSpinBox(this);
    SEWidth->setObjectName("SEWidth");
    SEWidth->setRange(5, 100);
    SEWidth->setSingleStep(5);
    SEWidth->setSuffix("%");
    SBSave = NewAdvButton(this, "SBSave", "Сохранить");
    SBClose = NewAdvButton(this, "SBClose", "Закрыть");
    auto* side = new QVBoxLayout;
    side->addWidget(CBAdd);
    side->addWidget(SBAdd);
    side->addWidget(SBDel);
    side->addWidget(SBUp);
    side->addWidget(SBDown);
    side->addWidget(SEWidth);
    side->addStretch();
    side->addWidget(SBSave);
    side->addWidget(SBClose);
    auto* layoutBox = new QHBoxLayout(this);
    layoutBox->addWidget(SGView, 1);
    layoutBox->addLayout(side);

    connect(SGView, &TStringGrid::SelectionChanged, this, &TFEditAdvViewForm::Execute);
    connect(SBAdd, &QPushButton::clicked, this, &TFEditAdvViewForm::SBAddClick);
    connect(SBDel, &QPushButton::clicked, this, &TFEditAdvViewForm::SBDelClick);
    connect(SBUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(SBDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(SEWidth, &QSpinBox::valueChanged, this, [this](int value) {
        const int index = Selected();
        // Fixed columns carry no number, so a width must not be written into their word.
        if (index < 0 || AdvNetColumn(words_[static_cast<size_t>(index)][0])->Fixed)
            return;
        // The letter stays and the number after it is replaced: a letter with 50 becomes the same
        // letter with 55 after one step up.
        words_[static_cast<size_t>(index)] =
            words_[static_cast<size_t>(index)].substr(0, 1) + std::to_string(std::max(5, value));
        // Row 0 of the grid is the heading, so the word at index 0 is in row 1. Writing the one
        // cell avoids a full Execute.
        SGView->SetCells(2, index + 1, std::to_string(std::max(5, value)) + "%");
    });
    connect(SBSave, &QPushButton::clicked, this, &TFEditAdvViewForm::SBSaveClick);
    connect(SBClose, &QPushButton::clicked, this, &QDialog::reject);
    Execute();
}

// Index into words_ of the selected row, or -1 when no row is selected or the row lies beyond the
// words. Callers test for a negative value before indexing.
int TFEditAdvViewForm::Selected() const
{
    const int index = SelectedDataRow(*SGView);
    return index >= 0 && index < static_cast<int>(words_.size()) ? index : -1;
}

std::string TFEditAdvViewForm::Layout() const
{
    std::string layout;
    for (const std::string& word : words_)
        layout += word + " ";
    return NormalizeNetView(layout);
}

// Rebuilds the grid, the list of columns that can be added and the state of the buttons from
// words_. The selected index is read before the refill so that it can be restored afterwards.
void TFEditAdvViewForm::Execute()
{
    const int keep = Selected();
    TGridRows rows;
    for (size_t i = 0; i < words_.size(); ++i) {
        const TAdvNetColumn* column = AdvNetColumn(words_[i][0]);
        rows.push_back({std::to_string(i + 1), column->Caption,
                        column->Fixed ? "" : words_[i].substr(1) + "%"});
    }
    {
        // Without the blocker the refill and the selection would emit SelectionChanged, which is
        // connected to Execute itself.
        const QSignalBlocker blocker(SGView);
        FillAdvGrid(*SGView, rows);
        // With no valid selection keep is -1, which becomes 0, the first row.
        SelectDataRow(*SGView, std::max(0, std::min(keep, static_cast<int>(words_.size()) - 1)));
    }
    CBAdd->clear();
    for (const TAdvNetColumn& column : AdvNetColumns()) {
        bool shown = false;
        for (const std::string& word : words_)
            shown = shown || word[0] == column.Letter;
        // Columns already in the layout are left out, so a letter can't be added twice. The letter
        // travels as the item's data and SBAddClick reads it back.
        if (!shown)
            CBAdd->addItem(QString::fromStdString(column.Caption), QString(QChar(column.Letter)));
    }
    SBAdd->setEnabled(CBAdd->count() > 0);
    // The last remaining column can't be deleted; SBDelClick checks the same.
    SBDel->setEnabled(words_.size() > 1);
    const int index = Selected();
    SBUp->setEnabled(index > 0);
    SBDown->setEnabled(index >= 0 && index + 1 < static_cast<int>(words_.size()));
    const bool percent = index >= 0 && !AdvNetColumn(words_[static_cast<size_t>(index)][0])->Fixed;
    SEWidth->setVisible(percent);
    if (percent) {
        // Showing the width must not count as an edit: without the blocker a word holding 3 would
        // be clamped to 5 for display and then written back as 5.
        const QSignalBlocker blocker(SEWidth);
        SEWidth->setValue(
            std::clamp(std::stoi(words_[static_cast<size_t>(index)].substr(1)), 5, 100));
    }
}

void TFEditAdvViewForm::SBAddClick()
{
    if (CBAdd->currentIndex() < 0)
        return;
    const char letter = CBAdd->currentData().toString().toStdString()[0];
    // A new column goes to the end; a per-cent one starts at 50.
    words_.push_back(AdvNetColumn(letter)->Fixed ? std::string(1, letter)
                                                 : std::string(1, letter) + "50");
    Execute();
}

void TFEditAdvViewForm::SBDelClick()
{
    const int index = Selected();
    if (index < 0 || words_.size() <= 1)
        return;
    words_.erase(words_.begin() + index);
    Execute();
}

void TFEditAdvViewForm::Move(int by)
{
    const int index = Selected();
    const int other = index + by;
    if (index < 0 || other < 0 || other >= static_cast<int>(words_.size()))
        return;
    std::swap(words_[static_cast<size_t>(index)], words_[static_cast<size_t>(other)]);
    // The row is selected before Execute, which keeps the current selection, so the highlight
    // follows the moved column and repeated clicks carry it further.
    SelectDataRow(*SGView, other);
    Execute();
}

// Letter A is the column of block times. Its absence is allowed but has to be confirmed; a refusal
// leaves the dialog open with nothing saved.
void TFEditAdvViewForm::SBSaveClick()
{
    bool time = false;
    for (const std::string& word : words_)
        time = time || word[0] == 'A';
    if (!time && !RuleConfirm("В сетке не будет колонки времени блоков. Сохранить?"))
        return;
    SaveNetView(Layout());
    accept();
}

bool ShowEditAdvView(std::string& layout)
{
    TFEditAdvViewForm form(layout);
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    // The caller's string changes only after a save; on cancel it keeps its old value.
    layout = form.Layout();
    return true;
}
