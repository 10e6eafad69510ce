/*
 * Builds a window of three linked grids: categories, the minilists of the chosen category, and the
 * content of the chosen minilist. A choice runs downwards: SGCategoryClick reads the lists,
 * ShowBlocks sorts and shows them, and ListBlockClick fills the parameters panel and the content
 * grid and sets the buttons. The dialogs are opened from here, and after them the data is read
 * again from the level they may have changed. Data row r of a grid stands for element r - 1 of its
 * vector, since row 0 is the heading. The group catalogue is built by the constructor and freed by
 * the destructor, and the grids take counts and lengths from it in between.
 */
#include "office/minilists/InfoBlocksWindow.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/minilists/F_CreateMList.h"
#include "office/minilists/F_EditListWindow.h"
#include "office/minilists/F_IMediaPlanWindow.h"
#include "office/minilists/F_MListCheckWindow.h"
#include "office/minilists/F_MListClearOld.h"
#include "office/minilists/F_MListClearOldWindow.h"
#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"

namespace {

// Becomes null by itself when the window is destroyed, so a closed window is not raised again and
// the next ShowInfoBlocks makes a new one.
QPointer<TFInfoBlocks> OpenWindow;

}  // namespace

// Makes the widgets first, then the connections, then the catalogue and the first fill. The order
// matters: a signal connected earlier could run a handler that uses a widget or the catalogue
// before it exists.
TFInfoBlocks::TFInfoBlocks(QWidget* parent) : QWidget(parent)
{
    setObjectName("FInfoBlocks");
    setWindowTitle("Список миниплейлистов");
    // Closing destroys the window, and with that the destructor runs and stores the check box.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window keeps clear of the screen's lower edge (and a task bar there).
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    // On the fallback screen of 1366 x 768 this gives 1100 x 568: the width keeps its limit, the
    // height is 768 - 200.
    resize(std::min(1100, screen.width() - 40), std::min(640, screen.height() - 200));
    auto* layout = new QHBoxLayout(this);
    SGCategory = NewMinilistGrid(this, "SGCategory", {"Категория"});
    SGCategory->SetColWidths(0, 180);
    // As wide as its column and a scroll bar: the minilists and their content take the rest.
    SGCategory->setFixedWidth(200);
    auto* left = new QVBoxLayout;
    left->addWidget(SGCategory, 1);
    FND_Category = new QLineEdit(this);
    FND_Category->setObjectName("FND_Category");
    FND_Category->setPlaceholderText("Поиск категории");
    left->addWidget(FND_Category);
    layout->addLayout(left);

    auto* middle = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    SBAddBlk = new QPushButton("Создать", this);
    SBAddBlk->setObjectName("SBAddBlk");
    SBEditBlk = new QPushButton("Свойства", this);
    SBEditBlk->setObjectName("SBEditBlk");
    SBDelBlk = new QPushButton("Удалить", this);
    SBDelBlk->setObjectName("SBDelBlk");
    buttons->addWidget(SBAddBlk, 3);
    buttons->addWidget(SBEditBlk, 4);
    buttons->addWidget(SBDelBlk, 3);
    middle->addLayout(buttons);
    ListBlock = NewMinilistGrid(this, "ListBlock", {"Минилист", "Тип", "Элем.", "Длина"});
    ListBlock->SetColWidths(0, 200);
    ListBlock->SetColWidths(1, 90);  // "Регулярный" whole
    middle->addWidget(ListBlock, 1);
    // The content grid has two columns more than the list of minilists: it gets more room.
    layout->addLayout(middle, 4);

    auto* right = new QVBoxLayout;
    SBMediaPlan = new QPushButton("Медиаплан минилиста", this);
    SBMediaPlan->setObjectName("SBMediaPlan");
    right->addWidget(SBMediaPlan);
    SBSet = new QPushButton("Содержимое минилиста и расписания", this);
    SBSet->setObjectName("SBSet");
    right->addWidget(SBSet);
    SBCheck = new QPushButton("Проверить", this);
    SBCheck->setObjectName("SBCheck");
    SBClearOld = new QPushButton("Очистка", this);
    SBClearOld->setObjectName("SBClearOld");
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(SBCheck, 1);
    checkRow->addWidget(SBClearOld, 1);
    right->addLayout(checkRow);
    PanClear =
        new QLabel("Накопилось много старых расписаний минилистов: выполните очистку.", this);
    PanClear->setObjectName("PanClear");
    PanClear->setAutoFillBackground(true);
    PanClear->hide();
    right->addWidget(PanClear);
    CBAutoCheck = new QCheckBox("Проверять наличие файлов строгих назначений", this);
    CBAutoCheck->setObjectName("CBAutoCheck");
    // The box is set before its toggled signal is connected, so restoring the stored state does
    // not start ShowMiniList. Without an ini object it stays unchecked.
    OpenStationIni();
    if (ZMIni.StationIni)
        CBAutoCheck->setChecked(ZMIni.StationIni->ReadBool("Minilists", "AutoCheck", false));
    CloseStationIni();
    right->addWidget(CBAutoCheck);
    SGPList = NewMinilistGrid(this, "SGPList",
                              {"Наименование", "Тип", "Режим", "Длина", "Элем.", "Запрет"});
    SGPList->SetColWidths(0, 220);
    SGPList->SetColWidths(2, 72);  // "Случайно" whole in this font
    SGPList->SetColWidths(4, 40);
    SGPList->SetColWidths(5, 48);
    // The element count on red when the element or its file is missing.
    SGPList->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState) {
        // A grid without content still has one blank data row; its index 0 fails the size test and
        // it is drawn the usual way.
        const int index = row - 1;
        if (col != 4 || index < 0 || index >= static_cast<int>(content_.size()) ||
            !content_[size_t(index)].Missing)
            return;
        TCanvas& canvas = SGPList->Canvas();
        // The low byte of the colour is red, so 0x0000FF is pure red and not blue.
        canvas.Brush.Color = 0x0000FF;
        canvas.FillRect(rect);
        canvas.Font.Color = ContrastTextColor(0x0000FF);
        // The fill has covered the text drawn by the grid, so it is drawn again in a colour
        // readable on red.
        canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, SGPList->Cells(col, row));
    };
    PopCheckGroup = new QMenu(this);
    PopCheckGroup->setObjectName("PopCheckGroup");
    NCheckGrp = PopCheckGroup->addAction("Проверить наличие файлов");
    NCheckGrp->setObjectName("NCheckGrp");
    right->addWidget(SGPList, 1);
    PanItogo = new QLabel(this);
    PanItogo->setObjectName("PanItogo");
    PanItogo->setWordWrap(true);
    right->addWidget(PanItogo);
    layout->addLayout(right, 5);
    TimerBlink = new QTimer(this);
    TimerBlink->setInterval(100);

    connect(SGCategory, &TStringGrid::SelectionChanged, this, [this] { SGCategoryClick(); });
    // A row found by the search box is chosen through the grid's own selection change.
    connect(FND_Category, &QLineEdit::textChanged, this,
            [this](const QString& text) { GridFindPrefix(text.toStdString(), *SGCategory, 0); });
    connect(ListBlock, &TStringGrid::SelectionChanged, this, [this] { ListBlockClick(); });
    connect(SBAddBlk, &QPushButton::clicked, this, [this] { SBAddBlkClick(); });
    connect(SBEditBlk, &QPushButton::clicked, this, [this] { SBEditBlkClick(); });
    connect(SBDelBlk, &QPushButton::clicked, this, [this] { SBDelBlkClick(); });
    connect(SBSet, &QPushButton::clicked, this, [this] { SBSetClick(); });
    connect(SBMediaPlan, &QPushButton::clicked, this, [this] { SBMediaPlanClick(); });
    connect(SBClearOld, &QPushButton::clicked, this, [this] { SBClearOldClick(); });
    connect(SBCheck, &QPushButton::clicked, this, [this] { SBCheckClick(); });
    connect(CBAutoCheck, &QCheckBox::toggled, this, [this] { ShowMiniList(); });
    connect(NCheckGrp, &QAction::triggered, this, [this] { NCheckGrpClick(); });
    // Ticks ten times a second while the notice shows. The countdown is lowered before the test,
    // so a start value of 100 hides the label on the hundredth tick, after about ten seconds.
    connect(TimerBlink, &QTimer::timeout, this, [this] {
        if (--blinkCountdown_ < 1) {
            TimerBlink->stop();
            PanClear->hide();
            return;
        }
        // The phase comes from the clock and not from the tick number: 1200 ms gives 2, even, so
        // yellow; 1700 ms gives 3, odd, so plain.
        const bool on = (CurrentClock().TickMs() / 500) % 2 == 0;
        PanClear->setStyleSheet(on ? "background: yellow; color: black;" : "");
    });

    // Mouse and resize events of a scrolling grid reach its viewport, key presses the grid itself;
    // hence SGPList is watched twice.
    ListBlock->viewport()->installEventFilter(this);
    SGPList->viewport()->installEventFilter(this);
    SGPList->installEventFilter(this);

    // Must come before the first fill: the lists take their element counts and lengths from the
    // catalogue.
    BuildGroupCatalogue();
    CBFullListCategory();
}

// Resizes are acted on and still passed to the grid. The presses and the space key handled here
// return true, which keeps the grid from treating them as its own input.
bool TFInfoBlocks::eventFilter(QObject* watched, QEvent* event)
{
    // The grids get their sizes after the window's: their name columns take the free width.
    if (event->type() == QEvent::Resize && watched == SGPList->viewport())
        FitNameColumn(*SGPList);
    if (event->type() == QEvent::Resize && watched == ListBlock->viewport())
        FitNameColumn(*ListBlock);
    if (watched == SGPList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            int col = -1;
            int row = -1;
            SGPList->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
            // The clicked row becomes current first, because Work_With_Grp and what it calls go by
            // the current row. A click on the heading leaves the row as it was.
            if (row >= 1)
                SGPList->SetRow(row);
            Work_With_Grp(true, mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (watched == SGPList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        Work_With_Grp(false, {});
        return true;
    }
    if (watched == ListBlock->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1;
        int row = -1;
        ListBlock->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // A left press on the heading sorts; presses elsewhere fall through to the grid, which
        // moves the selection.
        if (mouse->button() == Qt::LeftButton && row == 0 && col >= 0) {
            SortBy(col);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives column 0 what the other columns and the grid lines leave. With a client width of 500,
// three columns of 90, 40 and 60 and lines of 1, the others take 193 and the name gets 500 - 193 -
// 1 = 306. It is not made narrower than 80 or than its bold heading plus 10.
void TFInfoBlocks::FitNameColumn(TStringGrid& grid)
{
    int others = 0;
    for (int col = 1; col < grid.ColCount(); ++col)
        others += grid.ColWidths(col) + grid.GridLineWidth();
    // The heading is read whole; a grid too narrow for it scrolls instead.
    QFont bold = grid.font();
    bold.setBold(true);
    const int heading =
        QFontMetrics(bold).horizontalAdvance(QString::fromStdString(grid.Cells(0, 0))) + 10;
    grid.SetColWidths(0,
                      std::max({grid.ClientWidth() - others - grid.GridLineWidth(), 80, heading}));
}

// Widens columns 1 and up to their longest text, heading or cell, so it has to run after the cells
// are filled. `minimums` is indexed by column; its entry 0 is not used, and a column beyond its
// end has a minimum of 0. The name column comes last because its width depends on the others.
void TFInfoBlocks::FitColumnsToText(TStringGrid& grid, const std::vector<int>& minimums)
{
    QFont bold = grid.font();
    bold.setBold(true);
    const QFontMetrics header(bold);
    const QFontMetrics body(grid.font());
    constexpr int padding = 10;
    for (int col = 1; col < grid.ColCount(); ++col) {
        int width = col < static_cast<int>(minimums.size()) ? minimums[size_t(col)] : 0;
        width = std::max(
            width, header.horizontalAdvance(QString::fromStdString(grid.Cells(col, 0))) + padding);
        for (int row = 1; row < grid.RowCount(); ++row)
            width = std::max(
                width,
                body.horizontalAdvance(QString::fromStdString(grid.Cells(col, row))) + padding);
        grid.SetColWidths(col, width);
    }
    FitNameColumn(grid);
}

TFInfoBlocks::~TFInfoBlocks()
{
    FreeGroupCatalogue();
    // The check box can still be read here: child widgets are deleted by the base class
    // destructor, after this body.
    OpenStationIni();
    if (ZMIni.StationIni)
        ZMIni.StationIni->WriteBool("Minilists", "AutoCheck", CBAutoCheck->isChecked());
    CloseStationIni();
}

// Reloads the whole window from the categories down. The row current in the grid decides which
// category is shown next; the former one is not looked up by name.
void TFInfoBlocks::CBFullListCategory()
{
    categories_ = ReadMinilistCategories();
    // One heading row and at least one data row: no categories give 2 rows, and the next line
    // blanks the second so that no old text remains.
    SGCategory->SetRowCount(std::max<int>(static_cast<int>(categories_.size()), 1) + 1);
    SGCategory->SetCells(0, 1, "");
    for (size_t i = 0; i < categories_.size(); ++i)
        SGCategory->SetCells(0, static_cast<int>(i) + 1, categories_[i]);
    SGCategoryClick();
}

void TFInfoBlocks::SGCategoryClick()
{
    // Forgets the chosen list, so ShowBlocks starts the new category at its first row.
    chosenName_.clear();
    const int index = SGCategory->Row() - 1;
    // A row without a category yields an empty name, for which ReadMinilists returns the lists of
    // all categories.
    category_ = index >= 0 && index < static_cast<int>(categories_.size())
                    ? categories_[size_t(index)]
                    : "";
    ReadBlocks();
}

// Keeps chosenName_, unlike SGCategoryClick, so the same list stays selected after a reread if it
// still exists.
void TFInfoBlocks::ReadBlocks()
{
    lists_ = ReadMinilists(category_);
    ShowBlocks();
}

void TFInfoBlocks::ShowBlocks()
{
    // A copy is needed: a selection change raised by the grid during the refill would run
    // ListBlockClick, which overwrites chosenName_.
    const std::string previous = chosenName_;
    SortMinilists(lists_, sortColumn_, descending_);
    ListBlock->SetRowCount(std::max<int>(static_cast<int>(lists_.size()), 1) + 1);
    for (int c = 0; c < 4; ++c)
        ListBlock->SetCells(c, 1, "");
    // The first row is taken when the former list is gone or none was chosen.
    int selected = 1;
    for (size_t i = 0; i < lists_.size(); ++i) {
        const TMinilistEntry& e = lists_[i];
        const int row = static_cast<int>(i) + 1;
        ListBlock->SetCells(0, row, e.Name);
        ListBlock->SetCells(1, row, MinilistTypeCaption(e.Type, false, "=\?\?\?="));
        ListBlock->SetCells(2, row, std::to_string(e.Count));
        ListBlock->SetCells(3, row, DayTimeToText(6, e.Length));
        if (!previous.empty() && e.Name == previous)
            selected = row;
    }
    FitColumnsToText(*ListBlock, {0, 0, 0, 0});
    ListBlock->SetRow(selected);
    // Called outright, so the panels are refilled even when the selected row number has not
    // changed.
    ListBlockClick();
}

// A second click on the same column reverses the order, while a new column keeps the direction in
// force. From names ascending, two clicks on the count column give the smallest counts first, and
// a click on the name column then gives names from the end of the alphabet. The lists are not read
// again.
void TFInfoBlocks::SortBy(int column)
{
    if (column == sortColumn_)
        descending_ = !descending_;
    else
        sortColumn_ = column;
    ShowBlocks();
}

// On the blank row of an empty grid the name becomes empty, which clears the panels below and
// disables the buttons that need a list.
void TFInfoBlocks::ListBlockClick()
{
    const int index = ListBlock->Row() - 1;
    const bool chosen = index >= 0 && index < static_cast<int>(lists_.size());
    chosenName_ = chosen ? lists_[size_t(index)].Name : "";
    chosenType_ = chosen ? lists_[size_t(index)].Type : 0;
    ShowParmList();
    ShowMiniList();
    CheckButtons();
}

void TFInfoBlocks::ShowParmList()
{
    // Cleared before anything can return, so the parameters of the former list do not stay beside
    // the new choice.
    PanItogo->clear();
    if (chosenName_.empty())
        return;
    TMinilistParams p;
    if (!ReadMinilistParams(chosenName_, p)) {
        MinilistMessage("Не могу прочитать данные о минилисте " + chosenName_, mtError, mbOKOnly);
        return;
    }
    std::string text = "Шаблон: " + (p.Shape.empty() ? std::string("Часовой шаблон") : p.Shape) +
                       "\nАктивен с " + FormatDateTime("dd.mm.yyyy", p.StartDate) + " по " +
                       FormatDateTime("dd.mm.yyyy", p.EndDate) + "\nДобивки: " + p.AddShape +
                       "\nДлина блока (мм:сс): " + DayTimeToText(3, p.Size) +
                       "\nВылет после добивок: " + p.End2;
    PanItogo->setText(QString::fromStdString(text));
}

// Reads the content afresh, so flags set by PlayElement or NCheckGrpClick last until the next
// call. Turning CBAutoCheck on or off also comes here.
void TFInfoBlocks::ShowMiniList()
{
    content_ =
        chosenName_.empty() ? std::vector<TContentElement>{} : ReadMinilistContent(chosenName_);
    SGPList->SetRowCount(std::max<int>(static_cast<int>(content_.size()), 1) + 1);
    for (int c = 0; c < 6; ++c)
        SGPList->SetCells(c, 1, "");
    for (size_t i = 0; i < content_.size(); ++i) {
        const TContentElement& e = content_[i];
        const int row = static_cast<int>(i) + 1;
        const int type = KeyElementType(e.Key);
        SGPList->SetCells(0, row, ContentElementCaption(e));
        SGPList->SetCells(1, row, ElementTypeCaption(type));
        SGPList->SetCells(2, row, ElementModeCaption(e.Key));
        if (type == etCommand) {
            SGPList->SetCells(3, row, "");
            SGPList->SetCells(4, row, "");
        } else {
            const int entry = FindGroupEntry(e.Key, e.Roll);
            SGPList->SetCells(3, row, DayTimeToText(6, GetGroupMeanLength(e.Key, e.Roll)));
            // An element the catalogue lacks has a negative entry, which must not be used as an
            // index; its count reads 0.
            SGPList->SetCells(
                4, row,
                entry < 0 ? "0" : std::to_string(GroupCatalogue->Entries()[size_t(entry)].Count));
        }
        SGPList->SetCells(5, row, e.Denied ? std::to_string(e.Denied) : "");
        // The tests before the last one keep the file check to strict elements, those of mode 0,
        // with the box checked. The flag is only raised here, so one set by ReadMinilistContent
        // stands.
        if (CBAutoCheck->isChecked() && type != etCommand && KeyMode(e.Key) == 0 &&
            ContentElementFileMissing(e))
            content_[i].Missing = true;
    }
    FitColumnsToText(*SGPList, {0, 0, 56, 0, 40, 48});
    // The names stay in sight whatever column was current before.
    SGPList->SetLeftCol(0);
    // The red cell depends on the Missing flag, not on the cell text, so the grid is told to
    // repaint.
    SGPList->update();
}

// Commands do nothing. A strict element is played by either input; for other modes a right click
// opens the menu, and the space key starts the group check directly.
void TFInfoBlocks::Work_With_Grp(bool rightClick, QPoint at)
{
    const int index = SGPList->Row() - 1;
    if (index < 0 || index >= static_cast<int>(content_.size()))
        return;
    const TContentElement& e = content_[size_t(index)];
    if (KeyElementType(e.Key) == etCommand)
        return;
    if (KeyMode(e.Key) == 0)
        PlayElement();
    else if (rightClick)
        PopCheckGroup->popup(at);
    else
        NCheckGrpClick();
}

void TFInfoBlocks::PlayElement()
{
    const int index = SGPList->Row() - 1;
    if (index < 0 || index >= static_cast<int>(content_.size()))
        return;
    TContentElement& e = content_[size_t(index)];
    TMediaFileRec item;
    ContentElementItem(e, item);
    // Set in both directions: a file that has come back since the last reading loses its red mark,
    // whatever CBAutoCheck says.
    e.Missing = ContentElementFileMissing(e);
    PlaySmallPlayer(item);
    SGPList->update();
}

void TFInfoBlocks::NCheckGrpClick()
{
    const int index = SGPList->Row() - 1;
    if (index < 0 || index >= static_cast<int>(content_.size()))
        return;
    TContentElement& e = content_[size_t(index)];
    const int entry = FindGroupEntry(e.Key, e.Roll);
    if (entry < 0) {
        MinilistMessage("Группа " + e.Roll + " не найдена в базе", mtWarning, mbOKOnly);
        e.Missing = true;
    } else {
        const TGroupFileCheck check = CheckGroupFiles(entry, [](const std::string& question) {
            return MinilistMessage(question, mtConfirmation, mbYesNoCancel);
        });
        if (const std::string report = GroupFileCheckReport(check); !report.empty())
            MinilistMessage(report, mtInformation, mbOKOnly);
        // A check that examined nothing, as after Cancel, marks the element as well. With 12
        // examined and 0 missing the mark goes; with 12 and 1 it stays.
        e.Missing = check.Examined == 0 || check.Missing > 0;
    }
    SGPList->update();
}

void TFInfoBlocks::CheckButtons()
{
    const bool chosen = !chosenName_.empty();
    SBEditBlk->setEnabled(chosen);
    SBDelBlk->setEnabled(chosen);
    SBSet->setEnabled(chosen);
    // Manual and advertising lists get no media plan; SBMediaPlanClick relies on this state.
    SBMediaPlan->setEnabled(chosen && chosenType_ != mtManual && chosenType_ != mtAdvert);
}

void TFInfoBlocks::SBAddBlkClick()
{
    ShowMinilistParameters("", category_.empty() ? "Default" : category_);
    // The dialog may have brought in a new category, so the reload starts at the top.
    CBFullListCategory();
}

void TFInfoBlocks::SBEditBlkClick()
{
    if (chosenName_.empty())
        return;
    ShowMinilistParameters(chosenName_, category_);
    CBFullListCategory();
}

void TFInfoBlocks::SBDelBlkClick()
{
    if (chosenName_.empty())
        return;
    if (MinilistMessage("Удалить минилист " + chosenName_ + "?", mtConfirmation, mbYesNo) != mrYes)
        return;
    DeleteMinilist(chosenName_);
    // Categories are gathered from the lists themselves, so deleting the last list of a category
    // removes it from the grid too.
    CBFullListCategory();
}

void TFInfoBlocks::SBSetClick()
{
    ShowMinilistEditor(chosenName_, chosenType_);
    // Rereading the lists is enough to refresh counts and lengths, and the edited list stays
    // selected.
    ReadBlocks();
}

void TFInfoBlocks::SBMediaPlanClick()
{
    // Repeats the rule of CheckButtons for a call that does not come from a click.
    if (SBMediaPlan->isEnabled())
        ShowMinilistMediaPlan(chosenName_);
}

void TFInfoBlocks::SBCheckClick()
{
    ShowMinilistCheck();
    ReadBlocks();
}

void TFInfoBlocks::SBClearOldClick()
{
    ShowMinilistCleanup();
    CBFullListCategory();
}

// Shows the blinking notice when the schedule counts pass ManyOldSchedules; otherwise the label
// stays hidden.
void TFInfoBlocks::Clear_OldLists()
{
    PanClear->hide();
    TScheduleCounters counters;
    CountScheduleRows(counters, 0);
    if (!ManyOldSchedules(counters))
        return;
    PanClear->show();
    // Ten seconds in ticks: 1000.0 / 100 * 10 = 100. The floating division keeps other intervals
    // exact: 300 ms gives 33 ticks, where whole numbers would give 30.
    blinkCountdown_ = static_cast<int>(std::lround(1000.0 / TimerBlink->interval() * 10));
    TimerBlink->start();
}

// Keeps one window at a time: an open one is brought to the front with its state untouched.
void ShowInfoBlocks()
{
    if (OpenWindow) {
        OpenWindow->raise();
        OpenWindow->activateWindow();
        return;
    }
    // Owned by the pointer until it is released, so an exception while the schedules are counted
    // does not leak the window.
    auto window = std::make_unique<TFInfoBlocks>();
    window->Clear_OldLists();
    OpenWindow = window.release();  // frees itself when it closes
    OpenWindow->show();
}

// Null while no window is open; the caller does not own the result.
TFInfoBlocks* OpenInfoBlocks()
{
    return OpenWindow.data();
}
