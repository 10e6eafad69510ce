/*
 * Edits a stored view as text, word by word, and shows it in a modal dialog. The text in Edit.View
 * is the master copy: handlers change it, then Execute rebuilds the grid, the sum and the list of
 * addable columns from it and ends in SelectRow, which sets up the editors of the selected row.
 * Both raise filling_ while they write to widgets, so that the signals this causes are not taken
 * for user edits. The view of the hidden tab rests in the global PlayListViews, and the shown one
 * returns there on a tab change or on saving.
 */
#include "office/rotation/FPlayListViewWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "office/rotation/FPlayListView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"

namespace {

// Indexed by a time column's format number; the combo box is filled in the same order, so its
// index is the number written into the word.
const char* const kFormats[3] = {"чч:мм:сс", "мм:сс", "мм:сс.м"};

// ExtractWord numbers words from 1, while the vector and the indexes of TPlayListViewEdit start at
// 0.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> words;
    for (int i = 1; i <= ::WordCount(text, ' '); ++i)
        words.push_back(ExtractWord(text, i, ' '));
    return words;
}

std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace

int TPlayListViewEdit::WordCount() const { return static_cast<int>(Split(View).size()); }

// The empty result outside the range is what SelectRow relies on when the selected row has no
// word.
std::string TPlayListViewEdit::Word(int index) const
{
    const auto words = Split(View);
    return index >= 0 && index < static_cast<int>(words.size()) ? words[static_cast<size_t>(index)] : std::string();
}

// The order matters: CBAdd is filled from this list, and the add handler turns the combo index
// back into a letter by position. For "P A40" the result is B to O, then Q.
std::vector<char> TPlayListViewEdit::MissingLetters() const
{
    std::vector<char> letters;
    const auto words = Split(View);
    for (char c = 'A'; c <= 'Q'; ++c)
        if (std::none_of(words.begin(), words.end(), [c](const std::string& w) { return w[0] == c; }))
            letters.push_back(c);
    return letters;
}

void TPlayListViewEdit::Add(char letter)
{
    const TPlayListColumn* column = PlayListColumn(letter);
    if (!column)
        return;
    // The number is appended without regard to whether the column keeps one; normalising then
    // gives the word its regular form, as "P5" becomes "P".
    View = Trim(View + " " + std::string(1, letter) +
                std::to_string(column->Kind == pckTime ? column->DefaultFormat : column->Width));
    View = NormalizePlayListView(View);
}

void TPlayListViewEdit::Delete(int index)
{
    auto words = Split(View);
    if (index >= 0 && index < static_cast<int>(words.size()))
        words.erase(words.begin() + index);
    View = Join(words);
}

// Both positions are checked before the exchange, so moving word 0 by -1 (other = -1) changes
// nothing and the handler skips its redraw.
bool TPlayListViewEdit::Move(int index, int by)
{
    auto words = Split(View);
    const int other = index + by;
    if (index < 0 || other < 0 || index >= static_cast<int>(words.size()) || other >= static_cast<int>(words.size()))
        return false;
    std::swap(words[static_cast<size_t>(index)], words[static_cast<size_t>(other)]);
    View = Join(words);
    return true;
}

// Replaces everything after the letter: "A40" with 35 becomes "A35". The range is the caller's
// business; the spin box and the combo box supply it here.
void TPlayListViewEdit::SetNumber(int index, int value)
{
    auto words = Split(View);
    if (index < 0 || index >= static_cast<int>(words.size()))
        return;
    words[static_cast<size_t>(index)] = std::string(1, words[static_cast<size_t>(index)][0]) + std::to_string(value);
    View = Join(words);
}

// Format digits of time columns must not count as shares: "P A40 B30 D1" gives 70.
int TPlayListViewEdit::PercentSum() const
{
    int sum = 0;
    for (const std::string& w : Split(View))
        if (const TPlayListColumn* c = PlayListColumn(w[0]); c && c->Kind == pckPercent)
            sum += PlayListViewNumber(w, 0);
    return sum;
}

TFPlayListViewForm::TFPlayListViewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FPlayListViewForm");
    setWindowTitle("Настройка отображения плейлиста");
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabBar;
    Tabs->addTab("Краткий вид");
    Tabs->addTab("Расширенный");
    layout->addWidget(Tabs);
    SGView = new TStringGrid(this);
    SGView->SetColCount(3);
    SGView->SetFixedCols(0);
    SGView->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    SGView->SetCells(0, 0, "№");
    SGView->SetCells(1, 0, "Наименование");
    SGView->SetCells(2, 0, "Ширина %");
    SGView->SetColWidths(0, 30);
    SGView->SetColWidths(1, 200);
    SGView->SetColWidths(2, 100);
    layout->addWidget(SGView, 1);
    auto* edits = new QGridLayout;
    SBUp = new QPushButton("Вверх");
    SBDown = new QPushButton("Вниз");
    SBDelete = new QPushButton("Удалить");
    SEWidth = new QSpinBox;
    SEWidth->setRange(5, 100);
    SEWidth->setSingleStep(5);
    CBFormat = new QComboBox;
    for (const char* f : kFormats)
        CBFormat->addItem(f);
    CBAdd = new QComboBox;
    SBAdd = new QPushButton("Добавить");
    SBCorrectProc = new QPushButton("100%");
    SBCorrectProc->setToolTip("Подправить до 100%");
    ESum = new QLineEdit;
    ESum->setReadOnly(true);
    edits->addWidget(SBUp, 0, 0);
    edits->addWidget(SBDown, 0, 1);
    edits->addWidget(SBDelete, 0, 2);
    edits->addWidget(SEWidth, 1, 0);
    edits->addWidget(CBFormat, 1, 1);
    edits->addWidget(CBAdd, 2, 0, 1, 2);
    edits->addWidget(SBAdd, 2, 2);
    edits->addWidget(new QLabel("Сумма масштабируемых колонок составляет (%)"), 3, 0, 1, 2);
    edits->addWidget(ESum, 3, 2);
    edits->addWidget(SBCorrectProc, 4, 2);
    layout->addLayout(edits);
    BtnSave = new QPushButton("Сохранить");
    layout->addWidget(BtnSave);

    // The view is loaded before the signals are connected; the Execute at the end of the
    // constructor does the first fill.
    Edit.View = PlayListViews[0];
    connect(Tabs, &QTabBar::currentChanged, this, [this](int index) {
        // shownView_ still holds the tab being left, so its text has to be put away before the
        // index moves on. This changes memory, not the ini file.
        PlayListViews[static_cast<size_t>(shownView_)] = Edit.View;
        shownView_ = index;
        Edit.View = PlayListViews[static_cast<size_t>(index)];
        Execute();
    });
    connect(SGView, &TStringGrid::SelectionChanged, this, [this] {
        if (!filling_)
            SelectRow(SGView->Row());
    });
    connect(SBAdd, &QPushButton::clicked, this, [this] {
        const auto missing = Edit.MissingLetters();
        if (CBAdd->currentIndex() >= 0 && CBAdd->currentIndex() < static_cast<int>(missing.size()))
            Edit.Add(missing[static_cast<size_t>(CBAdd->currentIndex())]);
        Execute();
    });
    connect(SBDelete, &QPushButton::clicked, this, [this] {
        // Row 0 of the grid holds the captions, so a word's index is its row less 1.
        Edit.Delete(SGView->Row() - 1);
        Execute();
    });
    auto move = [this](int by) {
        const int row = SGView->Row();
        if (Edit.Move(row - 1, by)) {
            Execute();
            // Execute keeps the old row number, so the selection has to follow the moved word by
            // hand.
            SelectRow(row + by);
        }
    };
    connect(SBUp, &QPushButton::clicked, this, [move] { move(-1); });
    connect(SBDown, &QPushButton::clicked, this, [move] { move(1); });
    connect(SEWidth, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_)
            return;
        // The row is taken before Execute, which refills the grid and selects a row itself.
        const int row = SGView->Row();
        Edit.SetNumber(row - 1, std::max(value, 5));
        Execute();
        SelectRow(row);
    });
    connect(CBFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0)
            return;
        const int row = SGView->Row();
        Edit.SetNumber(row - 1, index);
        Execute();
        SelectRow(row);
    });
    connect(SBCorrectProc, &QPushButton::clicked, this, [this] {
        const int row = SGView->Row();
        Edit.View = CorrectPlayListViewTo100(Edit.View);
        Execute();
        SelectRow(row);
    });
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        // The other tab's text is already in PlayListViews since the last tab change.
        PlayListViews[static_cast<size_t>(shownView_)] = Edit.View;
        SavePlayListViews();
        done(mrOk);
    });
    Execute();
}

void TFPlayListViewForm::Execute()
{
    filling_ = true;
    Edit.View = Trim(Edit.View);
    const int words = Edit.WordCount();
    // One data row stays under the captions even for an empty view.
    SGView->SetRowCount(std::max(words, 1) + 1);
    for (int i = 0; i < words; ++i) {
        const std::string word = Edit.Word(i);
        const TPlayListColumn* c = PlayListColumn(word[0]);
        SGView->SetCells(0, i + 1, std::to_string(i + 1));
        SGView->SetCells(1, i + 1, c ? c->Caption : std::string());
        std::string width;
        if (c && c->Kind == pckPercent)
            width = std::to_string(PlayListViewNumber(word, 0)) + "%";
        else if (c && c->Kind == pckTime)
            width = kFormats[std::clamp(PlayListViewNumber(word, 0), 0, 2)];
        SGView->SetCells(2, i + 1, width);
    }
    const int sum = Edit.PercentSum();
    ESum->setText(QString::number(sum));
    // Sums of 99 and 100 leave the button off; "A40 B40 C40" with 120 turns it on.
    SBCorrectProc->setEnabled(sum < 99 || sum > 100);
    CBAdd->clear();
    // The catalogue must have been set up by PlayListViewInitColumns, since the entry found is
    // used directly.
    for (char letter : Edit.MissingLetters())
        CBAdd->addItem(QString::fromStdString(PlayListColumn(letter)->Caption));
    SBAdd->setEnabled(CBAdd->count() > 0);
    // The last remaining column cannot be deleted.
    SBDelete->setEnabled(words >= 2);
    filling_ = false;
    // SelectRow lowers filling_ when it ends, so it must come after the whole refill. The clamp
    // brings the row back after the last word was deleted.
    SelectRow(std::clamp(SGView->Row(), 1, std::max(words, 1)));
}

void TFPlayListViewForm::SelectRow(int row)
{
    filling_ = true;
    GridSelectRow(*SGView, row);
    const int words = Edit.WordCount();
    SBUp->setEnabled(row > 1);
    SBDown->setEnabled(row < words);
    const std::string word = Edit.Word(row - 1);
    const TPlayListColumn* c = word.empty() ? nullptr : PlayListColumn(word[0]);
    SEWidth->setVisible(c && c->Kind == pckPercent);
    CBFormat->setVisible(c && c->Kind == pckTime);
    // Hiding and setting the editors happens under filling_, so a clamped value shown here does
    // not overwrite the number in the view text.
    if (c && c->Kind == pckPercent)
        SEWidth->setValue(std::clamp(PlayListViewNumber(word, 0), 5, 100));
    if (c && c->Kind == pckTime)
        CBFormat->setCurrentIndex(std::clamp(PlayListViewNumber(word, 0), 0, 2));
    filling_ = false;
}

bool ShowPlayListViewSettings()
{
    TFPlayListViewForm form;
    const bool saved = Dialogs().RunModal(form) == mrOk;
    // Tab changes write unsaved edits into PlayListViews, so rereading the stored views is what
    // undoes them after a cancel.
    LoadPlayListViews();
    return saved;
}
