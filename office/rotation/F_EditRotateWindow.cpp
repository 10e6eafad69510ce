/*
 * Shows the songs of one rotation category in order and lets the user drag, shuffle or reset them.
 * A row change in the category list stores the selected name in shown_, loads songs_ for it and
 * fills the grid. Dragging and shuffling change songs_ in memory, write it back under shown_ and
 * load it again, so the grid shows what was stored. Grid row 0 is the header, so songs_[0] sits in
 * row 1. The dialog at the end collects the options for rebuilding the play memory and runs the
 * rebuild, after which the page loads its songs again.
 */
#include "office/rotation/F_EditRotateWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "office/rotation/PlayLister.h"
#include "office/rotation/RotationGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

// Widgets are created first and signals connected last, so no handler can run while a widget
// pointer it needs is still null.
TFr_EditRotate::TFr_EditRotate(QWidget* parent) : QWidget(parent), Random(SystemRandomSource())
{
    setObjectName("Fr_EditRotate");
    auto* layout = new QHBoxLayout(this);
    auto* centre = new QVBoxLayout;
    centre->addWidget(new QLabel("Последовательность в ротации", this));
    SrSong = new QLineEdit(this);
    SrSong->setObjectName("SrSong");
    centre->addWidget(SrSong);
    ListSong = MakeListGrid(this, "ListSong", {"Наименование-Исполнитель", "В плейлисте", "Остаток", "Дата"});
    // Mouse events over the cells arrive at the viewport, so the filter has to sit there and not
    // on the grid itself. ListSong must already be assigned, because eventFilter reads it.
    ListSong->viewport()->installEventFilter(this);
    centre->addWidget(ListSong, 1);
    layout->addLayout(centre, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Категория", this));
    ListRoot = new QListWidget(this);
    ListRoot->setObjectName("ListRoot");
    right->addWidget(ListRoot, 1);
    SBRebuild = new QPushButton("Перемешать", this);
    SBRebuild->setObjectName("SBRebuild");
    SBRebuild->setToolTip("Перемешать все песни в категории");
    SBClearMemory = new QPushButton("Сброс памяти", this);
    SBClearMemory->setObjectName("SBClearMemory");
    SBClearMemory->setToolTip("Сбросить память о выходах песен");
    SBSetMemory = new QPushButton("Расставить ИВП", this);
    SBSetMemory->setObjectName("SBSetMemory");
    SBSetMemory->setToolTip("Расставить историю выхода песен в плейлистах.\nФункция, необходимая для правильной ротации песен");
    right->addWidget(SBRebuild);
    right->addWidget(SBClearMemory);
    right->addWidget(SBSetMemory);
    right->addWidget(new QLabel("Категория схождения", this));
    LabSlip = new QLabel(this);
    LabSlip->setObjectName("LabSlip");
    right->addWidget(LabSlip);
    layout->addLayout(right);
    connect(ListRoot, &QListWidget::currentRowChanged, this, [this] { ListRootClick(); });
    connect(SrSong, &QLineEdit::textChanged, this, [this] { SrSongChange(); });
    connect(SBRebuild, &QPushButton::clicked, this, [this] { SBRebuildClick(); });
    connect(SBClearMemory, &QPushButton::clicked, this, [this] { SBClearMemoryClick(); });
    connect(SBSetMemory, &QPushButton::clicked, this, [this] { SBSetMemoryClick(); });
}

// The name is taken from categories_, so the list rows and that vector must keep the same order.
// With no current row (-1) the result is an empty name, which the page treats as nothing selected.
std::string TFr_EditRotate::Selected() const
{
    const int row = ListRoot->currentRow();
    return row >= 0 && row < static_cast<int>(categories_.size()) ? categories_[static_cast<size_t>(row)].Name : "";
}

// ShowCategories fills the list with signals blocked, so the restored selection does not reach
// ListRootClick by itself. The explicit call brings the label, columns and songs in line with it.
void TFr_EditRotate::Init()
{
    ShowCategories();
    ListRootClick();
}

void TFr_EditRotate::ShowCategories()
{
    // Must be read before categories_ and the list are replaced, since Selected() combines the
    // two. Remembering the name and not the row keeps the selection when categories are added or
    // removed above it.
    const std::string selected = Selected();
    categories_ = ::ShowCategories();
    // Without the blocker, clear() and setCurrentRow() would run ListRootClick in the middle of
    // the refill and load songs for a passing selection.
    QSignalBlocker block(ListRoot);
    ListRoot->clear();
    for (const TRotateCategory& c : categories_) {
        ListRoot->addItem(QString::fromStdString(c.Name));
        if (c.Name == selected)
            ListRoot->setCurrentRow(ListRoot->count() - 1);
    }
}

void TFr_EditRotate::ListRootClick()
{
    songs_.clear();
    shown_ = Selected();
    const int row = ListRoot->currentRow();
    // A category slips when its target is set and differs from its own name. With Pop pointing at
    // Gold the label reads Gold and columns 2 and 3 get a width; an empty target or the category's
    // own name gives the root label and hides both columns.
    const bool slipping = row >= 0 && !categories_[static_cast<size_t>(row)].Target.empty() &&
                          categories_[static_cast<size_t>(row)].Target != shown_;
    LabSlip->setText(slipping ? QString::fromStdString(categories_[static_cast<size_t>(row)].Target) : "КОРНЕВАЯ");
    ListSong->SetColWidths(2, slipping ? 46 : 0);
    ListSong->SetColWidths(3, slipping ? 60 : 0);
    ShowSong();
}

void TFr_EditRotate::ShowSong()
{
    songs_ = shown_.empty() ? std::vector<TRotateSongRec>{} : LoadRotateSongs(shown_);
    // The grid keeps the header and at least one row: five songs give 6 rows, none gives 2. Row 1
    // is blanked below because an empty category would otherwise go on showing the previous
    // category's first song.
    ListSong->SetRowCount(std::max<int>(2, static_cast<int>(songs_.size()) + 1));
    for (int c = 0; c < 4; ++c)
        ListSong->SetCells(c, 1, "");
    for (size_t i = 0; i < songs_.size(); ++i) {
        const TRotateSongRec& s = songs_[i];
        const int row = static_cast<int>(i) + 1;
        ListSong->SetCells(0, row, s.Title + " - " + s.Artist);
        ListSong->SetCells(1, row, LastUseText(s.DateUsed));
        ListSong->SetCells(2, row, std::to_string(s.Slipping));
        // A SlipDate below 1 counts as no date and leaves the cell blank.
        ListSong->SetCells(3, row, s.SlipDate >= 1 ? FormatDateTime("dd.mm.yy", s.SlipDate) : "");
    }
    GridSetColPercents(ListSong, {100, 0, 0, 0});
}

void TFr_EditRotate::DropSong(int from, int to)
{
    // DragRotateSong counts from 0, so grid rows 1 and 3 become indices 0 and 2. On false the
    // order is unchanged and nothing is written.
    if (!DragRotateSong(songs_, from - 1, to - 1))
        return;
    WriteCategory(shown_, songs_);
    ShowSong();
    // The dragged song ends up in the row it was dropped on, so selecting that row keeps it
    // selected after the reload.
    GridSelectRow(*ListSong, to);
}

void TFr_EditRotate::SBRebuildClick()
{
    if (shown_.empty()) {
        DataBaseMessage("Выберите категорию!", mtError, mbOKOnly);
        return;
    }
    if (DataBaseMessage("Вы действительно хотите перемешать эту категорию?", mtConfirmation, mbYesNo) != mrYes)
        return;
    // The shuffle changes songs_ in memory only; the new order is stored by WriteCategory and then
    // read back by ShowSong.
    ShuffleRotateSongs(songs_, Random);
    WriteCategory(shown_, songs_);
    ShowSong();
}

void TFr_EditRotate::SBClearMemoryClick()
{
    if (shown_.empty()) {
        DataBaseMessage("Выберите категорию!", mtError, mbOKOnly);
        return;
    }
    if (DataBaseMessage("Вы действительно хотите очистить память о выходе песен в этой категории?", mtConfirmation,
                        mbYesNo) != mrYes)
        return;
    // Works on the stored songs by category name and does not touch songs_, so the reload is what
    // brings the change into the grid.
    ClearCategoryMemory(shown_);
    ShowSong();
}

// With nothing selected and two or more categories listed, the first one is offered to the dialog.
// The songs are loaded again whether the dialog was confirmed or closed.
void TFr_EditRotate::SBSetMemoryClick()
{
    std::string category = shown_;
    if (category.empty() && ListRoot->count() > 1)
        category = ListRoot->item(0)->text().toStdString();
    ShowSetMemorySong(category);
    ShowSong();
}

// Finds a song as the user types. Cells of column 0 begin with the title, so the text is matched
// against the start of the title, in upper case on both sides. When no row matches, the selection
// stays where it was.
void TFr_EditRotate::SrSongChange()
{
    const std::string text = UpperCaseText(SrSong->text().toStdString());
    if (text.empty())
        return;
    const int start = std::max(1, ListSong->Row());
    const int rows = ListSong->RowCount();
    for (int step = 0; step < rows - 1; ++step) {
        // Starts at the current row, so a row that still matches stays selected as the text grows,
        // and wraps past the end while skipping the header. With 6 rows and start 4 the order is
        // 4, 5, 1, 2, 3.
        const int row = 1 + (start - 1 + step) % (rows - 1);
        if (UpperCaseText(ListSong->Cells(0, row)).rfind(text, 0) == 0) {
            if (row != ListSong->Row())
                GridSelectRow(*ListSong, row);
            return;
        }
    }
}

// Turns a press on one song row and a release on another into a DropSong call. A press with
// another button or on the header sets dragRow_ to -1, so the release that follows does nothing.
bool TFr_EditRotate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListSong->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        ListSong->MouseToCell(static_cast<int>(mouse->position().x()), static_cast<int>(mouse->position().y()), col, row);
        if (event->type() == QEvent::MouseButtonPress)
            dragRow_ = mouse->button() == Qt::LeftButton && row >= 1 ? row : -1;
        else if (dragRow_ >= 1) {
            const int from = dragRow_;
            // Cleared before the drop, so each press can lead to one move at most. A release on
            // the same row is a plain click, and one on the header is ignored.
            dragRow_ = -1;
            if (row >= 1 && row != from)
                DropSong(from, row);
        }
    }
    // Press and release are passed on, so the grid still handles its own selection.
    return QWidget::eventFilter(watched, event);
}

TF_SetMemorySong::TF_SetMemorySong(const std::string& category, QWidget* parent) : QDialog(parent), category_(category)
{
    setObjectName("F_SetMemorySong");
    setWindowTitle("Расставить историю выхода песен в плейлистах");
    auto* layout = new QVBoxLayout(this);
    // Builds one titled box of radio buttons and stores them in the caller's array, which must
    // have room for every item. Qt makes radio buttons with the same parent exclusive, so each box
    // keeps its own choice. The first button is checked, so a choice exists from the start.
    auto group = [this, layout](const char* title, std::initializer_list<const char*> items, QRadioButton** buttons) {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        int i = 0;
        for (const char* item : items) {
            buttons[i] = new QRadioButton(item, box);
            boxLayout->addWidget(buttons[i++]);
        }
        buttons[0]->setChecked(true);
        layout->addWidget(box);
    };
    group("Группа песен", {"Все песни", "Только из категории"}, RGCategory);
    // Without a category the second button is hidden and the first stays checked, so Options()
    // then returns an empty Category, meaning all songs.
    if (category_.empty())
        RGCategory[1]->hide();
    else
        RGCategory[1]->setText(QString::fromStdString("Только из категории \"" + category_ + "\""));
    group("Плейлисты", {"Все прошедшие сутки", "Включая сегодня", "Все принятые листы"}, RGDate);
    group("Плейлисты особых режимов",
          {"Учитывать все плейлисты особых режимов", "Учитывать только дежурный плейлист",
           "Не учитывать плейлисты особых режимов"},
          RGExcluse);
    CBClearNotFound = new QCheckBox("Сбросить данные \"о забытых\" песнях", this);
    layout->addWidget(CBClearNotFound);
    auto* buttons = new QHBoxLayout;
    BtnSave = new QPushButton("Выполнить", this);
    BtnSave->setObjectName("BtnSave");
    BtnCancel = new QPushButton("Закрыть", this);
    BtnCancel->setObjectName("BtnCancel");
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        // Options are read at the moment of the click. The rebuild runs inside the handler and
        // reports through ShowProgress, and the dialog closes after it has returned.
        ExecuteSetMemory(Options(), [](const std::string& text, int percent) {
            ShowProgress(text, static_cast<float>(percent));
        });
        done(mrOk);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// The index of the checked button is the option value, so the order of the captions in the
// constructor must match the meaning of Days and SpecialLists. "Включая сегодня", for instance, is
// the second button and gives Days = 1.
TSetMemoryOptions TF_SetMemorySong::Options() const
{
    TSetMemoryOptions options;
    options.Category = RGCategory[1]->isChecked() ? category_ : "";
    for (int i = 0; i < 3; ++i) {
        if (RGDate[i]->isChecked())
            options.Days = i;
        if (RGExcluse[i]->isChecked())
            options.SpecialLists = i;
    }
    options.ClearNotFound = CBClearNotFound->isChecked();
    return options;
}

void ShowSetMemorySong(const std::string& category)
{
    TF_SetMemorySong dialog(category);
    Dialogs().RunModal(dialog);
}
