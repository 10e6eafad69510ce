/*
 * Lets the user tick replacement rolls and then arrange the order of their turns, in one grid that
 * has a selection mode and a rotation mode. The ticks, the order and the flags live in chooser_,
 * and ShowRolls redraws the grid from it. Handlers that work on highlighted rows read them first,
 * change chooser_, redraw, and then set the highlight again. ItemOfRow ties a grid row to its item
 * in either mode, and CheckButtons derives the button states.
 */
#include "office/advertising/FSelect_ExecReplace.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"

namespace {

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = new QPushButton(Q(caption), parent);
    button->setObjectName(name);
    button->setToolTip(Q(hint));
    return button;
}

const QColor ChosenBox(255, 255, 128);

}  // namespace

TSelect_ExecReplace::TSelect_ExecReplace(const std::vector<const TAdvRollRec*>& candidates,
                                         TReplaceChooser::TRandom random, QWidget* parent)
    : QDialog(parent), chooser_(candidates, std::move(random))
{
    setObjectName("Select_ExecReplace");
    setWindowTitle(Q("На какие ролики заменять в отмеченных  (Карусель)"));
    setMinimumSize(451, 211);
    resize(600, 360);
    PanCaption = new QLabel(this);
    PanCaption->setAlignment(Qt::AlignCenter);
    SGRoll = new QTableWidget(0, rcColumnCount, this);
    SGRoll->setObjectName("SGRoll");
    SGRoll->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGRoll->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGRoll->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SGRoll->verticalHeader()->hide();
    SGRoll->verticalHeader()->setDefaultSectionSize(18);
    SGRoll->setHorizontalHeaderLabels(
        {QString(), Q("Наименование ролика"), Q("Дата"), Q("Рекламирует"), Q("Диктор")});
    SGRoll->horizontalHeader()->setSectionsClickable(true);
    SGRoll->setColumnWidth(rcChosen, 16);
    SGRoll->setColumnWidth(rcDate, 64);
    SGRoll->horizontalHeader()->setSectionResizeMode(rcName, QHeaderView::Stretch);
    SGRoll->horizontalHeader()->setSectionResizeMode(rcMode, QHeaderView::Stretch);
    SGRoll->horizontalHeader()->setSectionResizeMode(rcAnnouncer, QHeaderView::Stretch);

    SBAll = NewButton(this, "SBAll", "Все", "Выбрать/Снять все");
    SBSelect = NewButton(this, "SBSelect", "Выделенные", "Выбрать/Снять выделенные");
    SBRotate = NewButton(this, "SBRotate", "Ротация", "Перейти к настройке ротации");
    SB2Select = NewButton(this, "SB2Select", "К выбору", "Перейти к выбору роликов");
    SBUp = NewButton(this, "SBUp", "▲", "Переместить на позицию вверх");
    SBDown = NewButton(this, "SBDown", "▼", "Переместить на позицию вниз");
    SBUp->setFixedWidth(30);
    SBDown->setFixedWidth(30);
    SBRandom = NewButton(this, "SBRandom", "Выделенные", "Перемешать выделенные");
    SBRandAll = NewButton(this, "SBRandAll", "Все", "Перемешать все");
    SBShuffle = NewButton(this, "SBShuffle", "Постоянно", "Перемешать ротацию постоянно");
    SBShuffle->setFixedWidth(100);
    BtnSave = NewButton(this, "BtnSave", "Выполнить", "");
    BtnClose = NewButton(this, "BtnClose", "Закрыть", "");

    auto* buttons = new QHBoxLayout;
    for (QPushButton* wide : {SBAll, SBSelect, SBRotate, SB2Select})
        buttons->addWidget(wide, 1);
    buttons->addWidget(SBUp);
    buttons->addWidget(SBDown);
    buttons->addWidget(SBRandom, 1);
    buttons->addWidget(SBRandAll, 1);
    buttons->addWidget(SBShuffle);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BtnSave);
    bottom->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanCaption);
    layout->addLayout(buttons);
    layout->addWidget(SGRoll, 1);
    layout->addLayout(bottom);

    connect(SGRoll->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClick(column); });
    connect(SGRoll, &QTableWidget::cellClicked, this,
            [this](int row, int column) { CellClick(row, column); });
    connect(SGRoll, &QTableWidget::itemSelectionChanged, this, [this] { CheckButtons(); });
    connect(SBAll, &QPushButton::clicked, this, [this] { SBAllClick(); });
    connect(SBSelect, &QPushButton::clicked, this, [this] { SBSelectClick(); });
    connect(SBRotate, &QPushButton::clicked, this, [this] { SetRotateMode(true); });
    connect(SB2Select, &QPushButton::clicked, this, [this] { SetRotateMode(false); });
    connect(SBUp, &QPushButton::clicked, this, [this] { SBUpClick(); });
    connect(SBDown, &QPushButton::clicked, this, [this] { SBDownClick(); });
    connect(SBRandom, &QPushButton::clicked, this, [this] { SBRandomClick(); });
    connect(SBRandAll, &QPushButton::clicked, this, [this] { SBRandAllClick(); });
    connect(SBShuffle, &QPushButton::clicked, this, [this] { SBShuffleClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Comes last because it shows, hides and fills widgets that must all exist by now; it also
    // fills the grid for the first time.
    SetRotateMode(false);
}

// Rotation has to be set before ShowRolls, since it decides how many rows there are and which item
// each one shows. SBShuffle is in neither button list, so it stays visible in both modes. The
// highlight goes to the first row, as a row number can mean another item after the switch.
void TSelect_ExecReplace::SetRotateMode(bool rotation)
{
    chooser_.Rotation = rotation;
    PanCaption->setText(rotation ? Q("Ротация") : Q("Выбор"));
    for (QPushButton* button : {SBAll, SBSelect, SBRotate})
        button->setVisible(!rotation);
    for (QPushButton* button : {SB2Select, SBUp, SBDown, SBRandom, SBRandAll})
        button->setVisible(rotation);
    SGRoll->setColumnHidden(rcChosen, rotation);
    ShowRolls();
    if (SGRoll->rowCount() > 0)
        HighlightRows(0, 0);
}

// A row indexes Items directly in selection mode and goes through Rows() in rotation mode: with
// Rows() equal to {3, 1}, row 0 shows Items[3]. The caller must pass a row below the count
// ShowRolls uses for the current mode.
const TReplaceItem& TSelect_ExecReplace::ItemOfRow(size_t row) const
{
    return chooser_.Items[chooser_.Rotation ? chooser_.Rows()[row] : row];
}

void TSelect_ExecReplace::ShowRolls()
{
    // Holds back the grid's own signals, such as itemSelectionChanged, so that CheckButtons does
    // not run on a half-filled grid; it is called at the end instead.
    const QSignalBlocker blocker(SGRoll);
    const size_t count = chooser_.Rotation ? chooser_.Rows().size() : chooser_.Items.size();
    SGRoll->setRowCount(static_cast<int>(count));
    for (size_t r = 0; r < count; ++r) {
        const TReplaceItem& item = ItemOfRow(r);
        const QStringList texts{item.Chosen ? "X" : "", QString::fromStdString(item.Roll->Name),
                                QString::fromStdString(FormatDateTime("dd.mm.yy", item.Roll->Date)),
                                QString::fromStdString(item.Roll->Mode),
                                QString::fromStdString(item.Roll->Announcer)};
        for (int c = 0; c < rcColumnCount; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            if (c == rcChosen) {
                cell->setTextAlignment(Qt::AlignCenter);
                cell->setBackground(item.Chosen ? ChosenBox : QColor(Qt::white));
                cell->setForeground(Qt::red);
                QFont bold = cell->font();
                bold.setBold(true);
                cell->setFont(bold);
            }
            SGRoll->setItem(static_cast<int>(r), c, cell);
        }
    }
    // The sorted column shows its arrow in selection mode.
    QHeaderView* header = SGRoll->horizontalHeader();
    // SortColumn and Descending belong to the class, not to one chooser, so the sort is shared
    // between dialogs. A negative column means there is no arrow to show.
    const int column = TReplaceChooser::SortColumn;
    header->setSortIndicatorShown(!chooser_.Rotation && column >= 0);
    if (column >= 0)
        header->setSortIndicator(
            column, TReplaceChooser::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    CheckButtons();
}

// The selection model promises no order, so the rows are sorted: callers take front() and back()
// as the lowest and the highest row.
std::vector<size_t> TSelect_ExecReplace::HighlightedRows() const
{
    std::vector<size_t> rows;
    for (const QModelIndex& index : SGRoll->selectionModel()->selectedRows())
        rows.push_back(static_cast<size_t>(index.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the highlight with rows first to last, both included. NoUpdate moves the current cell
// without touching the selection. The range spans the hidden column too, because HighlightedRows
// counts a row only when all its columns are selected.
void TSelect_ExecReplace::HighlightRows(size_t first, size_t last)
{
    SGRoll->clearSelection();
    SGRoll->setCurrentCell(static_cast<int>(first), rcName, QItemSelectionModel::NoUpdate);
    SGRoll->setRangeSelected(QTableWidgetSelectionRange(static_cast<int>(first), 0,
                                                        static_cast<int>(last), rcColumnCount - 1),
                             true);
    CheckButtons();
}

void TSelect_ExecReplace::HeaderClick(int column)
{
    // In rotation mode the row order is the order of turns, so a header click must not sort it.
    if (chooser_.Rotation)
        return;
    const int current = SGRoll->currentRow();
    // Points at the roll record and not at an entry of Items, so it still holds after the sort
    // moves the entries. The roll is then found again by Name; if several share the name, the last
    // of them stays highlighted.
    const TAdvRollRec* kept = current >= 0 ? ItemOfRow(static_cast<size_t>(current)).Roll : nullptr;
    chooser_.HeaderClick(column);
    ShowRolls();
    for (size_t r = 0; r < chooser_.Items.size(); ++r)
        if (kept && chooser_.Items[r].Roll->Name == kept->Name)
            HighlightRows(r, r);
}

void TSelect_ExecReplace::CellClick(int row, int column)
{
    // Clicks outside the tick column merely highlight. In selection mode the grid row is also the
    // index in Items, so it can go to Toggle as it is.
    if (chooser_.Rotation || column != rcChosen || row < 0)
        return;
    chooser_.Toggle(static_cast<size_t>(row));
    ShowRolls();
}

void TSelect_ExecReplace::SBAllClick()
{
    chooser_.ToggleAll();
    ShowRolls();
}

void TSelect_ExecReplace::SBSelectClick()
{
    const std::vector<size_t> rows = HighlightedRows();
    chooser_.ToggleSome(rows);
    ShowRolls();
    if (!rows.empty())
        HighlightRows(rows.front(), rows.back());
}

// Hands over the ends of the highlight: rows 2 to 4 go as MoveUp(2, 4), and the highlight follows
// to 1 to 3, so repeated clicks carry the same block on. CheckButtons disables SBUp while row 0 is
// highlighted, which keeps a click from taking front() - 1 below zero.
void TSelect_ExecReplace::SBUpClick()
{
    const std::vector<size_t> rows = HighlightedRows();
    if (rows.empty() || !chooser_.MoveUp(rows.front(), rows.back()))
        return;
    ShowRolls();
    HighlightRows(rows.front() - 1, rows.back() - 1);
}

// The mirror of SBUpClick: in a list of 5, rows 2 to 3 become 3 to 4, and SBDown is then disabled.
void TSelect_ExecReplace::SBDownClick()
{
    const std::vector<size_t> rows = HighlightedRows();
    if (rows.empty() || !chooser_.MoveDown(rows.front(), rows.back()))
        return;
    ShowRolls();
    HighlightRows(rows.front() + 1, rows.back() + 1);
}

// One row alone has nothing to change places with. The highlight returns to the same rows, not the
// same rolls, so another click shuffles that stretch again.
void TSelect_ExecReplace::SBRandomClick()
{
    const std::vector<size_t> rows = HighlightedRows();
    if (rows.size() < 2)
        return;
    chooser_.ShuffleRows(rows.front(), rows.back());
    ShowRolls();
    HighlightRows(rows.front(), rows.back());
}

void TSelect_ExecReplace::SBRandAllClick()
{
    chooser_.ShuffleAll();
    ShowRolls();
}

void TSelect_ExecReplace::SBShuffleClick()
{
    chooser_.Shuffle = !chooser_.Shuffle;
    CheckButtons();
}

// Saving and going to rotation both need at least one chosen roll; the move and shuffle buttons
// depend on the highlight and the row count. Call it after changing the flag or the ticks, as
// neither emits a selection signal.
void TSelect_ExecReplace::CheckButtons()
{
    const bool any = chooser_.AnyChosen();
    BtnSave->setEnabled(any);
    SBRotate->setEnabled(any);
    const std::vector<size_t> rows = HighlightedRows();
    const size_t count = static_cast<size_t>(SGRoll->rowCount());
    SBUp->setEnabled(!rows.empty() && rows.front() > 0);
    // With 5 rows and the last one highlighted, 4 + 1 < 5 is false, so the block cannot go lower.
    SBDown->setEnabled(!rows.empty() && rows.back() + 1 < count);
    SBRandom->setEnabled(rows.size() > 1);
    SBRandAll->setEnabled(count >= 2);
    SBShuffle->setStyleSheet(chooser_.Shuffle ? "background-color: rgb(124, 252, 0);"
                                              : "background-color: silver;");
}

// names and shuffle are written only on mrOk; closing the dialog in another way returns false and
// leaves the caller's values as they were.
bool ChooseReplacementRolls(const std::vector<const TAdvRollRec*>& candidates,
                            std::vector<std::string>& names, bool& shuffle)
{
    TSelect_ExecReplace form(candidates);
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    names = form.Chooser().Names();
    shuffle = form.Chooser().Shuffle;
    return true;
}
