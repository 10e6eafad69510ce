/*
 * A dialog that edits the two column descriptions as lists of words, one list for each tab. The
 * constructor copies both views into views_; adding, deleting, moving and changing a share touch
 * that copy alone, and Fill redraws the table from it. Save turns both lists back into text, puts
 * them into the global EditDayViews and writes them. ShowEditDayViewForm runs the dialog and then
 * loads the views again, so the program goes on with the stored form.
 */
#include "office/assembly/FEditDayView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredValue.h"

namespace {

// The least share an edit can give. It also keeps an edited share off 0, which marks a fixed
// column in TEditDayViewWord.
constexpr int kMinShare = 5;

}  // namespace

// Builds the widgets first, then copies the views, then connects the signals, and fills the table
// last. Adding the first tab already changes the current one, so connecting earlier would call
// Fill before the copies exist.
TFEditDayViewForm::TFEditDayViewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FEditDayViewForm");
    setWindowTitle("Настройка вида просмотра расписания");
    auto* layout = new QVBoxLayout(this);
    TabC = new QTabBar(this);
    TabC->addTab("Краткий вид");
    TabC->addTab("Расширенный");
    layout->addWidget(TabC);
    SetBlk = new QTableWidget(this);
    SetBlk->setColumnCount(3);
    SetBlk->setHorizontalHeaderLabels({"№", "Наименование", "Ширина %"});
    SetBlk->verticalHeader()->hide();
    SetBlk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetBlk->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetBlk->setSelectionMode(QAbstractItemView::SingleSelection);
    SetBlk->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(SetBlk, 1);
    auto* edit = new QHBoxLayout;
    WidthEdit = new QSpinBox(this);
    WidthEdit->setRange(0, 100);
    WidthEdit->setSuffix(" %");
    WidthEdit->hide();
    SBUp = new QPushButton("Выше", this);
    SBDown = new QPushButton("Ниже", this);
    SBDelete = new QPushButton("Удалить", this);
    edit->addWidget(WidthEdit);
    edit->addWidget(SBUp);
    edit->addWidget(SBDown);
    edit->addWidget(SBDelete);
    layout->addLayout(edit);
    auto* add = new QHBoxLayout;
    CBAdd = new QComboBox(this);
    SBAdd = new QPushButton("Добавить", this);
    add->addWidget(CBAdd, 1);
    add->addWidget(SBAdd);
    layout->addLayout(add);
    SBSave = new QPushButton("Сохранить", this);
    layout->addWidget(SBSave);
    resize(420, 420);

    for (int view = 0; view < 2; ++view)
        views_[static_cast<size_t>(view)] =
            EditDayViewWords(EditDayViews.Views[static_cast<size_t>(view)]);
    connect(TabC, &QTabBar::currentChanged, this, [this](int index) {
        view_ = index;
        Fill();
    });
    connect(SetBlk, &QTableWidget::currentCellChanged, this, [this] { RowSelected(); });
    // Takes a new share into the word of the current row. It ignores the change when the edit is
    // hidden or the row is a fixed column, whose 0 must stay.
    connect(WidthEdit, &QSpinBox::valueChanged, this, [this](int value) {
        const int row = SetBlk->currentRow();
        std::vector<TEditDayViewWord>& words = views_[static_cast<size_t>(view_)];
        if (WidthEdit->isHidden() || row < 0 || row >= static_cast<int>(words.size()) ||
            words[static_cast<size_t>(row)].Share == 0)
            return;
        // While 40 is typed the edit may report 4 first, which is stored as 5 and then replaced by
        // 40. The table cell shows the stored share, not the typed one.
        words[static_cast<size_t>(row)].Share = std::max(value, kMinShare);
        SetBlk->item(row, 2)->setText(QString::number(words[static_cast<size_t>(row)].Share) + "%");
    });
    connect(SBAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(SBDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(SBUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(SBDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(SBSave, &QPushButton::clicked, this, [this] { Save(); });
    Fill();
}

// Redraws the table and the list of columns still to add from the shown view's words. Row r is
// word r, and entry i of CBAdd is missing_[i]; the other methods index by these positions.
// Captions are read without a null test, so each letter must be one of the catalogue.
void TFEditDayViewForm::Fill()
{
    const std::vector<TEditDayViewWord>& words = views_[static_cast<size_t>(view_)];
    // Read before the row count changes, because removing rows can move the current one.
    const int keep = SetBlk->currentRow();
    SetBlk->setRowCount(static_cast<int>(words.size()));
    for (int r = 0; r < static_cast<int>(words.size()); ++r) {
        const TEditDayViewWord& w = words[static_cast<size_t>(r)];
        SetBlk->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        SetBlk->setItem(
            r, 1, new QTableWidgetItem(QString::fromUtf8(FindEditDayColumn(w.Letter)->Caption)));
        SetBlk->setItem(
            r, 2, new QTableWidgetItem(w.Share > 0 ? QString::number(w.Share) + "%" : QString()));
    }
    missing_ = MissingEditDayColumns(words);
    CBAdd->clear();
    for (char letter : missing_)
        CBAdd->addItem(QString::fromUtf8(FindEditDayColumn(letter)->Caption));
    SBAdd->setEnabled(!missing_.empty());
    SBDelete->setEnabled(words.size() >= 2);
    // After the last of five rows is deleted, 4 becomes 3 and the new last row is chosen. At the
    // first fill there is no current row, and -1 stays -1.
    SetBlk->setCurrentCell(std::min(keep, static_cast<int>(words.size()) - 1), 1);
    // Called directly as well, since choosing the same cell again sends no signal although another
    // word may now stand in that row.
    RowSelected();
}

// Sets the buttons and the share edit to suit the current row: no way up from the first row, none
// down from the last, and no share edit for a fixed column.
void TFEditDayViewForm::RowSelected()
{
    const std::vector<TEditDayViewWord>& words = views_[static_cast<size_t>(view_)];
    const int row = SetBlk->currentRow();
    const bool any = row >= 0 && row < static_cast<int>(words.size());
    SBUp->setEnabled(any && row > 0);
    SBDown->setEnabled(any && row + 1 < static_cast<int>(words.size()));
    const bool share = any && words[static_cast<size_t>(row)].Share > 0;
    WidthEdit->setVisible(share);
    if (share) {
        // Selecting a row is no edit: a share the edit cannot hold stays as it is.
        const QSignalBlocker blocker(WidthEdit);
        ShowStoredNumber(*WidthEdit, words[static_cast<size_t>(row)].Share);
    }
}

// Appends the chosen missing column to the shown view. A share column starts at 50, the same value
// a description without a number gives.
void TFEditDayViewForm::Add()
{
    const int index = CBAdd->currentIndex();
    if (index < 0 || index >= static_cast<int>(missing_.size()))
        return;
    const TEditDayColumn* column = FindEditDayColumn(missing_[static_cast<size_t>(index)]);
    views_[static_cast<size_t>(view_)].push_back({column->Letter, column->Fixed ? 0 : 50});
    Fill();
}

// Removes the current row's column but leaves at least one, as an empty description would be
// replaced by the default when saved.
void TFEditDayViewForm::Delete()
{
    std::vector<TEditDayViewWord>& words = views_[static_cast<size_t>(view_)];
    const int row = SetBlk->currentRow();
    if (words.size() < 2 || row < 0 || row >= static_cast<int>(words.size()))
        return;
    words.erase(words.begin() + row);
    Fill();
}

// Swaps the current word with its neighbour; by is -1 for up and 1 for down. A move past either
// end does nothing.
void TFEditDayViewForm::Move(int by)
{
    std::vector<TEditDayViewWord>& words = views_[static_cast<size_t>(view_)];
    const int row = SetBlk->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= static_cast<int>(words.size()))
        return;
    std::swap(words[static_cast<size_t>(row)], words[static_cast<size_t>(to)]);
    // The target row is chosen before Fill, which keeps the current row, so the selection follows
    // the moved column and a second click moves it further.
    SetBlk->setCurrentCell(to, 1);
    Fill();
}

// Stores both views, whichever tab is shown, and closes the dialog as accepted.
void TFEditDayViewForm::Save()
{
    for (int view = 0; view < 2; ++view)
        EditDayViews.Views[static_cast<size_t>(view)] =
            EditDayViewText(views_[static_cast<size_t>(view)]);
    EditDayViews.Save();
    accept();
}

bool ShowEditDayViewForm(QWidget* parent)
{
    TFEditDayViewForm form(parent);
    const bool saved = Dialogs().RunModal(form) == mrOk;
    // After saving, this brings the views into their normalized form; after a cancel it drops
    // nothing, since the edits lived in the dialog's copy.
    EditDayViews.Load();
    return saved;
}
