/*
 * Assigns presenter texts to a grid of days and times, with folders and texts on the left, the
 * chosen cell's texts below and filters on the right. The handlers pass changes to schedule_ and
 * then redraw: ShowValues repaints from what is loaded, while LoadMonth reads the period again
 * through the ticked filters and resizes the grid. Init creates schedule_ and has to run before
 * the handlers that use it. Selecting a text on the left makes it the schedule's current one,
 * which a double click on a cell then assigns or removes.
 */
#include "office/texts/FTextSet.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "office/reports/ReportGrid.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeSettings.h"
#include "office/texts/FTextRestore.h"
#include "office/texts/TextFiles.h"
#include "office/texts/TextMediaPlan.h"
#include "office/texts/TextOpen.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/ui/DayEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/PlainFileName.h"
#include "shared/ZMFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

// Grid rows 0 to 2 are headings and column 0 holds the times, so plan p stands on row p + 3 and
// day d in column d + 1. The click handlers undo this same shift.
constexpr int HeaderRows = 3;
constexpr int LeastColumn = 20;
constexpr int LabelColumn = 48;
const QColor FixedColor(0xF0, 0xF0, 0xF0);
const QColor PastColor = FixedColor;
const QColor YellowColor(255, 255, 0);
const QColor PinkColor(255, 240, 240);
const QColor HoverColor(192, 255, 255);

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QColor FromWindows(int32_t color)
{
    // The stored number keeps red in its lowest byte, then green, then blue: 0x0000FF gives pure
    // red and 0xFF0000 pure blue. Bits above the third byte are dropped.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int32_t ToWindows(const QColor& color)
{
    // Inverse of FromWindows, with the same byte order, so a colour picked in the dialog survives
    // the trip to the schedule and back. Transparency is not kept.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QTableWidgetItem* Cell(QTableWidget* grid, int row, int col)
{
    QTableWidgetItem* item = grid->item(row, col);
    // Items are made on first use, as the clear() in LoadMonth deletes the old ones. The grid owns
    // the new item, and later repaints reuse it.
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, col, item);
    }
    return item;
}

// Lights up the header and day cells of the column and the day cells of the row under the
// pointer in light cyan, header cells in bold, as the grid draws them.
class THoverDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the page's point and not a copy, with x as the column and y as the row.
    // Changing the point and updating the viewport is therefore enough to move the highlight, but
    // the point must outlive the painting.
    THoverDelegate(const QPoint& hover, QObject* parent)
        : QStyledItemDelegate(parent), hover_(hover)
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = index.row();
        const int col = index.column();
        if (col == 0)
            return;  // labels keep their own look
        const bool inColumn = col == hover_.x();
        const bool inRow = row >= HeaderRows && row == hover_.y();
        // The base call has put the item's own background into the option, so an assigned cell is
        // recognised by its yellow and keeps it under the pointer.
        const bool marked = option->backgroundBrush.color() == YellowColor;
        if ((inColumn || inRow) && !marked) {
            option->backgroundBrush = QBrush(HoverColor);
            option->font.setBold(true);
        }
    }

private:
    const QPoint& hover_;
};

QPushButton* Button(const char* text, const char* hint, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    if (hint)
        button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// The last day of a period that starts on `first` and covers its month's length.
TDateTime MonthFrom(TDateTime first)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(first, year, month, day);
    // One day is taken off because both ends count: from 15 March, a month of 31 days, the period
    // ends on 14 April, and from 1 March on 31 March.
    return first + DaysInAMonth(year, month) - 1;
}

}  // namespace

// Builds the widgets and connects them, but reads no files or tables. folder_ and schedule_ stay
// null until Init.
TTextSet::TTextSet(QWidget* parent) : QWidget(parent)
{
    setObjectName("TextSet");
    auto* layout = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split);

    // Left: folders and texts.
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    DLBT = new QTreeWidget(left);
    DLBT->setHeaderHidden(true);
    SBUpdate = Button("Обновить проводник", nullptr, left);
    SGTexts = new QTableWidget(0, 1, left);
    SGTexts->setHorizontalHeaderLabels({Q("Название объявления")});
    SGTexts->horizontalHeader()->setStretchLastSection(true);
    SGTexts->verticalHeader()->hide();
    SGTexts->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGTexts->setSelectionMode(QAbstractItemView::SingleSelection);
    SGTexts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TextFind = new QLineEdit(left);
    TextFind->setToolTip(Q("Строка поиска"));
    auto* modeRow = new QHBoxLayout;
    CBMode = new QComboBox(left);
    CBMode->addItems({Q("Выделенное "), Q("Все объявления")});
    modeRow->addWidget(new QLabel(Q("Вид"), left));
    modeRow->addWidget(CBMode, 1);
    auto* cleanRow = new QHBoxLayout;
    SBClear = Button("Чистить", "Убрать неиспользуемые объявления", left);
    SBRestore = Button("Восстановить", "Восстановить объявление", left);
    cleanRow->addWidget(SBClear);
    cleanRow->addWidget(SBRestore);
    leftLayout->addWidget(DLBT, 2);
    leftLayout->addWidget(SBUpdate);
    leftLayout->addWidget(SGTexts, 3);
    leftLayout->addWidget(TextFind);
    leftLayout->addLayout(modeRow);
    leftLayout->addLayout(cleanRow);

    // Middle: the period, the grid and the cell's texts.
    auto* middle = new QWidget(split);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    HDSetDate = new QLabel(Q("Даты с"), middle);
    HDSetDate->setAutoFillBackground(true);
    DEStart = new QDateEdit(middle);
    DEEnd = new QDateEdit(middle);
    for (QDateEdit* edit : {DEStart, DEEnd}) {
        edit->setDisplayFormat("dd.MM.yy");
        edit->setCalendarPopup(true);
        PrepareTypedEdit(*edit);
    }
    SBSetDate = Button("Применить", "Применить", middle);
    SBTomor = Button("Перейти к...", "Перейти к...", middle);
    PopTomor = new QMenu(this);
    RAddTime = new QTimeEdit(middle);
    RAddTime->setDisplayFormat("HH:mm");
    PrepareTypedEdit(*RAddTime);
    SBAdd = Button("Добавить время", nullptr, middle);
    SBDelTime = Button("Удалить время", nullptr, middle);
    SBShowFilters = Button(">>", "Показать фильтры", middle);
    SBFile = Button("Вывести назначения", "Вывести назначения", middle);
    top->addWidget(HDSetDate);
    top->addWidget(DEStart);
    top->addWidget(new QLabel(Q("по"), middle));
    top->addWidget(DEEnd);
    top->addWidget(SBSetDate);
    top->addWidget(SBTomor);
    top->addStretch();
    top->addWidget(SBShowFilters);
    middleLayout->addLayout(top);
    // The times and the media plan take a row of their own so that no caption is cut.
    auto* times = new QHBoxLayout;
    times->addWidget(RAddTime);
    times->addWidget(SBAdd);
    times->addWidget(SBDelTime);
    times->addStretch();
    times->addWidget(SBFile);
    middleLayout->addLayout(times);
    SGMedia = new QTableWidget(middle);
    SGMedia->horizontalHeader()->hide();
    SGMedia->verticalHeader()->hide();
    SGMedia->setSelectionMode(QAbstractItemView::SingleSelection);
    SGMedia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, cellEntered would come just while a mouse button is held, and the
    // highlight would not follow a free pointer.
    SGMedia->setMouseTracking(true);
    // setItemDelegate does not take ownership, so the grid is made the delegate's parent to have
    // it deleted along with the grid.
    SGMedia->setItemDelegate(new THoverDelegate(hover_, SGMedia));
    SGMedia->viewport()->installEventFilter(this);
    middleLayout->addWidget(SGMedia, 3);
    auto* bottom = new QHBoxLayout;
    auto* rangeBox = new QVBoxLayout;
    rangeBox->addWidget(new QLabel(Q("Назначать/снимать объявление"), middle));
    RGSetsOne = new QRadioButton(Q("Только в выделенном"), middle);
    RGSetsEvery = new QRadioButton(Q("В каждый"), middle);
    RGSetsOne->setChecked(true);
    RxStep = new QSpinBox(middle);
    // The least step is 1 because SGMediaDblClick passes 0 to mean the clicked cell alone.
    RxStep->setRange(1, 32);
    RxStep->setVisible(false);
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(RGSetsEvery);
    everyRow->addWidget(RxStep);
    rangeBox->addWidget(RGSetsOne);
    rangeBox->addLayout(everyRow);
    ETotal = new QLineEdit(middle);
    ETotal->setReadOnly(true);
    rangeBox->addWidget(ETotal);
    rangeBox->addStretch();
    SGSets = new QTableWidget(0, 2, middle);
    SGSets->setHorizontalHeaderLabels({Q("№"), Q("Название объявления")});
    SGSets->horizontalHeader()->setStretchLastSection(true);
    SGSets->verticalHeader()->hide();
    SGSets->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGSets->setSelectionMode(QAbstractItemView::SingleSelection);
    SGSets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGSets->setColumnWidth(0, 30);
    SGSets->viewport()->installEventFilter(this);
    MemoTXT = new QTextEdit(middle);
    MemoTXT->setReadOnly(true);
    // The opening writes a text it could read into MemoTXT by itself, so the callback has just the
    // error left to show.
    preview_ = new TTextOpening(*MemoTXT, [this](TOpenedText text) {
        if (!text.Error.empty())
            MemoTXT->setPlainText(Q(text.Error));
    });
    bottom->addLayout(rangeBox);
    bottom->addWidget(SGSets, 1);
    bottom->addWidget(MemoTXT, 1);
    middleLayout->addLayout(bottom, 2);

    // Right: the filters, hidden until asked for.
    PanFilters = new QWidget(split);
    auto* filters = new QGridLayout(PanFilters);
    filters->addWidget(new QLabel(Q("Ч а с ы"), PanFilters), 0, 0, 1, 2);
    RXFClock = new QListWidget(PanFilters);
    RXFClock->setFlow(QListView::TopToBottom);
    RXFClock->setWrapping(true);
    // The item's index is the hour itself, and Filter, LoadColors and LBShapeClick rely on that.
    // The items can be ticked but not selected.
    for (int hour = 0; hour < 24; ++hour) {
        auto* item = new QListWidgetItem(Q(Format("%2.2d", {hour})), RXFClock);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    SBAllClock = Button("Все", nullptr, PanFilters);
    SBFilterSet1 = Button("OK", nullptr, PanFilters);
    filters->addWidget(RXFClock, 1, 0, 1, 2);
    filters->addWidget(SBAllClock, 2, 0);
    filters->addWidget(SBFilterSet1, 2, 1);
    filters->addWidget(new QLabel(Q("Цвета"), PanFilters), 3, 0, 1, 2);
    RXFColor = new QListWidget(PanFilters);
    SBAllColor = Button("Все", nullptr, PanFilters);
    SBFilterSet2 = Button("OK", nullptr, PanFilters);
    filters->addWidget(RXFColor, 4, 0, 1, 2);
    filters->addWidget(SBAllColor, 5, 0);
    filters->addWidget(SBFilterSet2, 5, 1);
    LBShape = new QListWidget(PanFilters);
    SBPlusShap = Button("+", "Создать шаблон", PanFilters);
    SBSaveShap = Button("Сохранить", "Сохранить шаблон", PanFilters);
    SbDelShap = Button("−", "Удалить шаблон", PanFilters);
    filters->addWidget(LBShape, 6, 0, 1, 2);
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(SBPlusShap);
    shapeRow->addWidget(SBSaveShap);
    shapeRow->addWidget(SbDelShap);
    filters->addLayout(shapeRow, 7, 0, 1, 2);
    PanFilters->setVisible(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 1);

    // Worked out at the click and not when the page is built, so a window left open past midnight
    // starts from the new day. The menu handlers hold a copy, since this local is gone once the
    // constructor returns.
    const auto today = [] { return std::floor(Date()); };
    PopTomor->addAction(Q("C сегодняшнего дня на месяц"), this,
                        [this, today] { FromDay(today()); });
    PopTomor->addAction(Q("С завтрашнего дня"), this, [this, today] { FromDay(today() + 1); });
    PopTomor->addAction(Q("С первого назначения месяц"), this, [this] { FromFirstAssignment(); });
    PopTomor->addAction(Q("Вся кампания"));

    connect(SBUpdate, &QPushButton::clicked, this, [this] {
        if (folder_)
            folder_->Refresh();
    });
    connect(SGTexts, &QTableWidget::cellClicked, this, [this](int row, int) { SelectText(row); });
    connect(TextFind, &QLineEdit::textEdited, this, [this](const QString& typed) {
        for (int row = 0; row < SGTexts->rowCount(); ++row)
            if (const QTableWidgetItem* item = SGTexts->item(row, 0);
                item && !typed.isEmpty() && item->text().startsWith(typed, Qt::CaseInsensitive)) {
                // Tells SelectText to leave the search field alone. Otherwise the first letter
                // typed would be replaced by the full name of the match, and the user could not
                // type on. The first name in list order that starts with the typed text wins,
                // whatever its case.
                finding_ = true;
                SelectText(row);
                finding_ = false;
                return;
            }
    });
    connect(CBMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A change of view needs no new load: the mode is set and the loaded period is painted
        // again.
        schedule_->SetMode(index == 1 ? TTextViewMode::All : TTextViewMode::Selected);
        ShowValues();
    });
    connect(SBClear, &QPushButton::clicked, this, [this] { SBClearClick(); });
    connect(SBRestore, &QPushButton::clicked, this, [this] {
        // The modal window may have given files their extension back, so the list is read again
        // once it closes.
        ShowTextRestore();
        ShowFiles();
    });
    connect(SBSetDate, &QPushButton::clicked, this, [this] { SBSetDateClick(); });
    connect(SBTomor, &QPushButton::clicked, this,
            [this] { PopTomor->popup(QCursor::pos() + QPoint(10, 2)); });
    for (QDateEdit* edit : {DEStart, DEEnd})
        connect(edit, &QDateEdit::dateChanged, this, [this] { UpdateDateCue(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { SBAddClick(); });
    connect(SBDelTime, &QPushButton::clicked, this, [this] { SBDelTimeClick(); });
    connect(SGMedia, &QTableWidget::cellClicked, this,
            [this](int row, int col) { SGMediaClick(row, col); });
    connect(SGMedia, &QTableWidget::cellEntered, this, [this](int row, int col) {
        hover_ = QPoint(col, row);
        SGMedia->viewport()->update();
    });
    connect(SGMedia, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { SGMediaDblClick(row, col); });
    connect(RGSetsEvery, &QRadioButton::toggled, RxStep, &QSpinBox::setVisible);
    connect(SGSets, &QTableWidget::cellClicked, this, [this](int row, int) { ShowSetText(row); });
    connect(SBShowFilters, &QPushButton::clicked, this,
            [this] { ShowFilters(!PanFilters->isVisible()); });
    for (auto [all, list, ok] : {std::tuple{SBAllClock, RXFClock, SBFilterSet1},
                                 std::tuple{SBAllColor, RXFColor, SBFilterSet2}}) {
        // The list pointer is copied into the handler because the tuple it comes from ends with
        // this turn of the loop.
        connect(all, &QPushButton::clicked, this, [list = list] {
            // One unticked item is enough for the button to tick them all; it clears the list when
            // all are ticked. With 23 of 24 hours on, the first press gives 24 and the second
            // none. The grid stays as it is until OK is pressed.
            bool anyOff = false;
            for (int i = 0; i < list->count(); ++i)
                anyOff = anyOff || list->item(i)->checkState() != Qt::Checked;
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(anyOff ? Qt::Checked : Qt::Unchecked);
        });
        // Either OK applies both lists, since CheckFullBlock reads hours and colours together.
        connect(ok, &QPushButton::clicked, this, [this] { CheckFullBlock(); });
    }
    connect(SBPlusShap, &QPushButton::clicked, this, [this] { SBPlusShapClick(); });
    connect(SBSaveShap, &QPushButton::clicked, this, [this] { SBSaveShapClick(); });
    connect(SbDelShap, &QPushButton::clicked, this, [this] { SbDelShapClick(); });
    connect(LBShape, &QListWidget::itemClicked, this, [this] { LBShapeClick(); });
    connect(SBFile, &QPushButton::clicked, this, [this] { SBFileClick(); });
}

// The owning pointers folder_ and schedule_ need their types complete at the point of destruction,
// which the headers included here provide.
TTextSet::~TTextSet() = default;

// Runs at each switch to the schedule tab. The folder tree is kept from the first time until Bye,
// while schedule_ is built anew and the period goes back to a month from today.
void TTextSet::Init()
{
    const fs::path texts = TextsFolderOnDisk();
    if (!folder_) {
        folder_ = std::make_unique<TZMFolder>(DLBT);
        // Set before SetRoot, so that a folder change raised while the root is being set is heard
        // too. schedule_ may still be null then, which SelectText allows for.
        folder_->OnFolderChange = [this] { ShowFiles(); };
        std::error_code error;
        if (fs::is_directory(texts, error))
            folder_->SetRoot(texts.string() + "/");
        else
            DataBaseMessage("Папка текстовых объявлений не существует!\r" + texts.string(), mtError,
                            mbOKOnly);
    }
    schedule_ = std::make_unique<TTextSchedule>(GetTablePath(kTextNetTable),
                                                GetTablePath(kTextSetTable), texts);
    schedule_->PurgeOld(Date());
    RAddTime->setTime(QTime(0, 0));
    if (CBMode->currentIndex() < 0)
        CBMode->setCurrentIndex(0);
    schedule_->SetMode(CBMode->currentIndex() == 1 ? TTextViewMode::All : TTextViewMode::Selected);
    // Has to come before FromDay: the load that FromDay starts reads its filter from these boxes,
    // and LoadColors fills and ticks them.
    LoadColors();
    FromDay(std::floor(Date()));
    // LoadColors has just ticked the boxes, so no filter is found to be in force: the panel is
    // hidden without a second load or the message about filters being off.
    ShowFilters(false);
    if (files_.empty())
        ShowFiles();
}

void TTextSet::Bye()
{
    // Drops the folder tree, so the next Init builds it again and looks for the texts folder
    // afresh. schedule_ is left in place.
    folder_.reset();
}

std::string TTextSet::IniPath() const
{
    // The file holds the filter templates, one section for each, with the section's name as the
    // template's name.
    return JoinTableFolder(OfficeSettings.Bases, "Texts.ini");
}

void TTextSet::FromDay(TDateTime first)
{
    // Both edits are set before the period is applied, since SBSetDateClick takes its two ends
    // from them.
    SetDayEditValue(*DEStart, first);
    SetDayEditValue(*DEEnd, MonthFrom(first));
    SBSetDateClick();
}

void TTextSet::FromFirstAssignment()
{
    const std::string& current = schedule_->Current();
    // With no text selected the schedule is not asked at all. That case and a text without
    // assignments both end in the message, and the period stays as it was.
    if (const auto first = current.empty() ? std::nullopt : schedule_->FirstDayOf(current))
        FromDay(*first);
    else
        DataBaseMessage("Назначения " + current + " отсутствуют!", mtWarning, mbOKOnly);
}

void TTextSet::SBSetDateClick()
{
    // LoadMonth then writes the schedule's own First and Last back into the edits, so they show
    // the period in force.
    schedule_->SetPeriod(DayEditValue(*DEStart), DayEditValue(*DEEnd));
    LoadMonth();
}

void TTextSet::UpdateDateCue()
{
    // Green means the edits hold dates not yet applied. Before Init has made schedule_ there is
    // nothing to compare with, and the label stays gray.
    const bool differs = schedule_ && (DayEditValue(*DEStart) != schedule_->First() ||
                                       DayEditValue(*DEEnd) != schedule_->Last());
    QPalette palette = HDSetDate->palette();
    palette.setColor(QPalette::Window, differs ? QColor(Qt::green) : QColor(Qt::lightGray));
    HDSetDate->setPalette(palette);
}

// Turns the ticks into a filter, with the two parts in opposite senses: Hours collects what is
// shown, HiddenColors what is not. A colour missing from the list is therefore not hidden.
TScheduleFilter TTextSet::Filter() const
{
    TScheduleFilter filter;
    // Cleared first, as the loop can add hours but not take them away.
    filter.Hours = 0;
    for (int hour = 0; hour < 24; ++hour)
        if (RXFClock->item(hour)->checkState() == Qt::Checked)
            filter.Hours |= 1U << (23 - hour);
    for (int i = 0; i < RXFColor->count(); ++i)
        if (RXFColor->item(i)->checkState() != Qt::Checked)
            filter.HiddenColors.insert(RXFColor->item(i)->data(Qt::UserRole).toInt());
    return filter;
}

// Rebuilds the colour list from the schedule and ticks all colours and hours, so a call also drops
// whatever filter the user had ticked. The number itself is kept under Qt::UserRole, where Filter
// and LBShapeClick look it up.
void TTextSet::LoadColors()
{
    RXFColor->clear();
    for (const int32_t color : schedule_->Colors()) {
        auto* item = new QListWidgetItem(Q(std::to_string(color)), RXFColor);
        item->setData(Qt::UserRole, color);
        item->setBackground(FromWindows(color));
        item->setForeground(FromWindows(ContrastTextColor(color)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    for (int hour = 0; hour < 24; ++hour)
        RXFClock->item(hour)->setCheckState(Qt::Checked);
}

void TTextSet::LoadMonth()
{
    {
        // Held back so that dateChanged does not compare a new start with an old end. The cue is
        // brought up to date once, after both are set.
        const QSignalBlocker startBlock(DEStart), endBlock(DEEnd);
        SetDayEditValue(*DEStart, schedule_->First());
        SetDayEditValue(*DEEnd, schedule_->Last());
    }
    UpdateDateCue();
    ETotal->setText(Q("Загрузка назначений"));
    schedule_->Load(Filter());
    const int days = static_cast<int>(schedule_->Days().size());
    const int plans = static_cast<int>(schedule_->Plans().size());
    SGMedia->clear();
    SGMedia->setColumnCount(days + 1);
    // With no times to show, one blank row remains under the headings and the grid is disabled, so
    // it takes no clicks.
    SGMedia->setRowCount(HeaderRows + std::max(plans, 1));
    SGMedia->setEnabled(plans > 0);
    SGMedia->setColumnWidth(0, LabelColumn);
    // The width left beside the time column is shared among the days, less one pixel each: a
    // viewport of 1000 with 30 days gives 952 / 30 - 1 = 30. With 500 and 31 days the share is 13,
    // and LeastColumn makes it 20. The inner max avoids a division by zero.
    const int share = (SGMedia->viewport()->width() - LabelColumn) / std::max(days, 1) - 1;
    for (int d = 1; d <= days; ++d)
        SGMedia->setColumnWidth(d, std::max(share, LeastColumn));
    // After a load the old indexes could point at another time or day. The -1 makes DropSet ignore
    // a drag until a cell is listed again.
    listedPlan_ = listedDay_ = -1;
    SGSets->setRowCount(0);
    ClearPreview();
    ShowValues();
}

// Repaints the grid from what the schedule has loaded, without reading the tables. FillGrid
// supplies the texts, and the colours are chosen here cell by cell. The grid must already have its
// size from LoadMonth.
void TTextSet::ShowValues()
{
    TReportGrid grid;
    schedule_->FillGrid(grid);
    const auto& days = schedule_->Days();
    const auto& plans = schedule_->Plans();
    // Taken once, so that the whole repaint draws the line between past and future at the same
    // moment.
    const TDateTime now = Now();
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col) {
            QTableWidgetItem* item = Cell(SGMedia, row, col);
            item->setText(Q(grid.Cells(col, row)));
            QFont font = item->font();
            font.setBold(false);
            QColor back = Qt::white;
            QColor text = Qt::black;
            const int day = col - 1;
            // The test for day >= 0 comes first because the time column gives -1, which must not
            // be used as an index.
            const bool weekend = day >= 0 && days[static_cast<size_t>(day)].WeekDay >= 5;
            if (row < HeaderRows) {
                back = FixedColor;
                if (weekend)
                    text = Qt::red;
            } else if (col == 0) {
                const int32_t color = plans[static_cast<size_t>(row - HeaderRows)].Color;
                back = FromWindows(color);
                text = FromWindows(ContrastTextColor(color));
            } else {
                const int plan = row - HeaderRows;
                const bool marked =
                    plans[static_cast<size_t>(plan)].Blocks[static_cast<size_t>(day)].Marked;
                // An assignment outranks the past, and the past outranks the weekend. A Saturday
                // cell already gone by is gray, one still to come is pink, and either turns yellow
                // once marked.
                back = marked ? YellowColor : QColor(Qt::white);
                if (!marked && schedule_->Moment(plan, day) < now)
                    back = PastColor;
                else if (!marked && weekend)
                    back = PinkColor;
                // Taking the day's date from the moment leaves the time as a fraction of a day:
                // 0.75 stands for 18:00.
                item->setToolTip(Q(DateToStr(days[static_cast<size_t>(day)].Date) + " " +
                                   DayTimeToText(1, schedule_->Moment(plan, day) -
                                                        days[static_cast<size_t>(day)].Date)));
            }
            // Day cells are bold; header cells only while the pointer lights them up.
            font.setBold(row >= HeaderRows && col > 0);
            // Headings and times lose the selectable flag that Cell gave them, so the selection
            // stays on day cells.
            if (row < HeaderRows || col == 0)
                item->setFlags(Qt::ItemIsEnabled);
            item->setFont(font);
            item->setBackground(back);
            item->setForeground(text);
        }
    ETotal->setText(Q("Всего: " + std::to_string(schedule_->Total())));
}

void TTextSet::ShowFiles()
{
    const std::string folder = folder_ ? folder_->CurrentPath() : std::string();
    // files_ keeps the names as they are on disk while the table shows ShownFileName, so the row
    // number is the link between the two and their order must match.
    files_ = folder.empty() ? std::vector<std::string>{} : ListTextNames(folder);
    const QSignalBlocker block(SGTexts);
    SGTexts->setRowCount(static_cast<int>(files_.size()));
    for (size_t row = 0; row < files_.size(); ++row)
        SGTexts->setItem(static_cast<int>(row), 0,
                         new QTableWidgetItem(Q(ShownFileName(files_[row]))));
    // The first text becomes current; with an empty folder -1 clears the schedule's current text.
    SelectText(files_.empty() ? -1 : 0);
}

// Gives the listed files under the names the schedule knows them by, in row order, so that
// SelectText can index the result by row.
std::vector<std::string> TTextSet::ListedNames() const
{
    std::vector<std::string> names;
    const fs::path folder = folder_ ? folder_->CurrentPath() : std::string();
    for (const std::string& file : files_)
        names.push_back(ScheduleName(TextsFolderOnDisk(), folder / file));
    return names;
}

// Makes the row's text the schedule's current one and repaints. A row out of range, such as -1,
// leaves the name empty, so no text is current.
void TTextSet::SelectText(int row)
{
    std::string current;
    if (row >= 0 && row < static_cast<int>(files_.size())) {
        SGTexts->selectRow(row);
        current = ListedNames()[static_cast<size_t>(row)];
        if (!finding_) {
            const QSignalBlocker block(TextFind);
            TextFind->setText(Q(ShownFileName(files_[static_cast<size_t>(row)])));
        }
    }
    // The list can fill before Init has created schedule_, when setting the tree's root reports a
    // folder.
    if (!schedule_)
        return;
    schedule_->SetCurrent(current);
    ShowValues();
}

void TTextSet::SGMediaClick(int row, int col)
{
    // A click on a time opens its colour dialog, a click on a day cell lists its texts, and the
    // headings do nothing. The upper bound keeps out the blank row shown when there are no times.
    if (row >= HeaderRows && col == 0 &&
        row - HeaderRows < static_cast<int>(schedule_->Plans().size()))
        SelectOtherColor(row);
    else if (row >= HeaderRows && col > 0)
        ShowCell(row, col);
}

// Lists the cell's texts and remembers the cell in listedPlan_ and listedDay_, which DropSet uses
// to know where a dragged text belongs.
void TTextSet::ShowCell(int row, int col)
{
    const int plan = row - HeaderRows;
    const int day = col - 1;
    if (plan < 0 || plan >= static_cast<int>(schedule_->Plans().size()) || day < 0)
        return;
    listedPlan_ = plan;
    listedDay_ = day;
    // This refers into the schedule's own data, so it must not be held across a call that loads or
    // changes the schedule.
    const auto& names =
        schedule_->Plans()[static_cast<size_t>(plan)].Blocks[static_cast<size_t>(day)].Names;
    SGSets->setRowCount(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        SGSets->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::number(i + 1)));
        SGSets->setItem(static_cast<int>(i), 1, new QTableWidgetItem(Q(names[i])));
    }
    ClearPreview();
}

void TTextSet::ClearPreview()
{
    // Cancelled first, so that a read still under way does not write into the field after it is
    // cleared.
    preview_->Cancel();
    MemoTXT->clear();
}

void TTextSet::ShowSetText(int row)
{
    ClearPreview();
    const QTableWidgetItem* item = SGSets->item(row, 1);
    if (!item)
        return;
    std::string name = item->text().toStdString();
    // Scheduled names may use backslashes between folders, which would not part a path on each
    // platform: "news\day.txt" becomes "news/day.txt". A file no longer there leaves the preview
    // empty.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path file = TextsFolderOnDisk() / name;
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return;
    // A larger text is read off the window's thread; any text is shown a slice at a time.
    preview_->Open(file, OpenTextFile);
}

void TTextSet::SGMediaDblClick(int row, int col)
{
    const int plan = row - HeaderRows;
    if (plan < 0 || plan >= static_cast<int>(schedule_->Plans().size()) || col < 1)
        return;
    // A step of 0 limits the change to the clicked cell; otherwise RxStep gives 1 to 32. The
    // column is shifted by one to get the day.
    schedule_->ToggleCurrent(plan, col - 1, RGSetsEvery->isChecked() ? RxStep->value() : 0);
    ShowValues();
    // Listed again after the change, so the texts below match the cell and the cell becomes the
    // one DropSet works on.
    ShowCell(row, col);
}

bool TTextSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGMedia->viewport() && event->type() == QEvent::Leave) {
        // No cell has the index -1, so the highlight goes out when the pointer leaves the grid.
        hover_ = QPoint(-1, -1);
        SGMedia->viewport()->update();
    }
    if (watched == SGSets->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // rowAt gives -1 below the last row, so a press there, like one with another button,
            // starts no drag.
            dragRow_ = mouse->button() == Qt::LeftButton ? SGSets->rowAt(mouse->pos().y()) : -1;
        } else if (event->type() == QEvent::MouseButtonRelease && dragRow_ >= 0) {
            const int target = SGSets->rowAt(static_cast<QMouseEvent*>(event)->pos().y());
            const int from = dragRow_;
            // Cleared before DropSet, which can open a message box and let further events in while
            // it is shown. A release on the starting row counts as a plain click and moves
            // nothing.
            dragRow_ = -1;
            if (target >= 0 && target != from)
                DropSet(from, target);
        }
    }
    // The events are passed on, so the tables still do their own selecting and clicking.
    return QWidget::eventFilter(watched, event);
}

void TTextSet::DropSet(int fromRow, int toRow)
{
    if (listedPlan_ < 0)
        return;
    // The schedule decides whether the move may be made at this moment. Refused leaves everything
    // as it is, while Reread means the cell's texts had been changed elsewhere and the new order
    // was not saved.
    const TTextMove moved = schedule_->MoveText(listedPlan_, listedDay_, fromRow, toRow, Now());
    if (moved == TTextMove::Refused)
        return;
    if (moved == TTextMove::Reread)
        DataBaseMessage(
            "Объявления этого времени изменены другим рабочим местом: порядок не "
            "сохранен. Показаны объявления, как они записаны сейчас",
            mtWarning, mbOKOnly);
    // The list is refilled both after a move and after a reread. This also empties the preview, so
    // the moved text is selected and shown again only afterwards.
    ShowCell(listedPlan_ + HeaderRows, listedDay_ + 1);
    if (moved == TTextMove::Moved) {
        SGSets->selectRow(toRow);
        ShowSetText(toRow);
    }
    ShowValues();
}

void TTextSet::SBAddClick()
{
    const QTime time = RAddTime->time();
    // The schedule takes times in milliseconds from midnight: 10:30 is 630 minutes, or 37800000. A
    // false result means the time is already in the grid.
    if (!schedule_->AddTime((time.hour() * 60 + time.minute()) * 60000)) {
        DataBaseMessage("Указанное время уже существует", mtError, mbOKOnly);
        return;
    }
    // Ticks all hours and colours before the load, so that a filter set earlier cannot hide the
    // time just added.
    LoadColors();
    LoadMonth();
}

void TTextSet::SBDelTimeClick()
{
    const int plan = SGMedia->currentRow() - HeaderRows;
    // With no current cell the row is -1 and the plan -4, so nothing is deleted; a heading row
    // gives a negative plan too.
    if (plan < 0 || plan >= static_cast<int>(schedule_->Plans().size()))
        return;
    // Copied out before the questions are asked, so the deletion goes by the time itself and not
    // by a row number. Divided by the milliseconds of a day it becomes a fraction: 37800000 gives
    // 0.4375, that is 10:30.
    const int time = schedule_->Plans()[static_cast<size_t>(plan)].TimeMs;
    if (DataBaseMessage(
            "Вы действительно хотите удалить из сетки время " + TimeToStr(time / 86400000.0) + " ?",
            mtConfirmation, mbYesNo) != mrYes)
        return;
    // A second question is put when the time still has an assignment, and it names the date found.
    // Anything but yes leaves the time in place.
    if (const auto used = schedule_->FirstUseOfTime(time);
        used &&
        DataBaseMessage("Существует назначение " + DateToStr(*used) + ". Продолжить удаление?",
                        mtWarning, mbYesNo) != mrYes)
        return;
    schedule_->DeleteTime(time);
    LoadColors();
    LoadMonth();
}

// Expects a row that holds a time, which SGMediaClick has checked, as the plan is used as an index
// without a further test.
void TTextSet::SelectOtherColor(int row)
{
    const int plan = row - HeaderRows;
    QColorDialog dialog(FromWindows(schedule_->Plans()[static_cast<size_t>(plan)].Color), this);
    if (Dialogs().RunModal(dialog) != mrOk)
        return;
    schedule_->SetTimeColor(plan, ToWindows(dialog.currentColor()));
    // The new colour may be missing from the filter list and the old one no longer in use, so the
    // list is built again.
    LoadColors();
    ShowValues();
}

// Applies the ticked filter by loading the period through it, unless it would hide all hours or
// all colours. In that case a message is shown, the grid stays as it was and the result is false.
bool TTextSet::CheckFullBlock()
{
    const TScheduleFilter filter = Filter();
    if (filter.Hours == 0) {
        DataBaseMessage("Выключено отображение всех часов.", mtError, mbOKOnly);
        return false;
    }
    // Without the count test an empty colour list would pass for all colours hidden, as 0 equals
    // 0.
    if (RXFColor->count() > 0 &&
        filter.HiddenColors.size() == static_cast<size_t>(RXFColor->count())) {
        DataBaseMessage("Выключено отображение всех цветов.", mtError, mbOKOnly);
        return false;
    }
    LoadMonth();
    return true;
}

// Opening fills the template list from the ini file. Closing also ends the filtering: if some box
// is unticked, all are ticked again, the period is loaded in full and the user is told.
void TTextSet::ShowFilters(bool show)
{
    SBShowFilters->setText(show ? "<<" : ">>");
    if (show) {
        PanFilters->setVisible(true);
        LBShape->clear();
        TIniFile ini(IniPath());
        std::vector<std::string> sections = ini.ReadSections();
        std::sort(sections.begin(), sections.end(), [](const std::string& a, const std::string& b) {
            return AnsiCompareText(a, b) < 0;
        });
        for (const std::string& section : sections)
            LBShape->addItem(Q(section));
        return;
    }
    // Has to be read before the panel is hidden, or isVisible would be false. It goes by the
    // ticks, so boxes changed without pressing OK count as well.
    const bool wasFiltered =
        PanFilters->isVisible() &&
        (Filter().Hours != TScheduleFilter::AllHours || !Filter().HiddenColors.empty());
    PanFilters->setVisible(false);
    if (!wasFiltered)
        return;
    LoadColors();
    LoadMonth();
    DataBaseMessage("Фильтры отключены. Полный просмотр!", mtInformation, mbOKOnly);
}

void TTextSet::SBPlusShapClick()
{
    const std::string name = Trim(InputTextDialog("Введите имя шаблона", "", 64));
    // A name of nothing but spaces is trimmed to an empty one, and no template is made.
    if (name.empty())
        return;
    TIniFile ini(IniPath());
    // An empty string means success; otherwise it is the text to show, and the template list is
    // not refreshed.
    if (const std::string error = CreateFilterTemplate(ini, name, Filter(), schedule_->Colors());
        !error.empty()) {
        DataBaseMessage(error, mtError, mbOKOnly);
        return;
    }
    ShowFilters(true);
}

void TTextSet::SBSaveShapClick()
{
    // Writes the present ticks over the selected template without asking. With none selected
    // nothing happens.
    if (const QListWidgetItem* item = LBShape->currentItem()) {
        TIniFile ini(IniPath());
        WriteFilterTemplate(ini, item->text().toStdString(), Filter(), schedule_->Colors());
    }
}

void TTextSet::SbDelShapClick()
{
    const QListWidgetItem* item = LBShape->currentItem();
    if (!item || DataBaseMessage("Удалить этот шаблон ?", mtConfirmation, mbYesNo) != mrYes)
        return;
    TIniFile ini(IniPath());
    ini.EraseSection(item->text().toStdString());
    // Showing the panel again reads the sections anew, which takes the erased one off the list.
    ShowFilters(true);
}

void TTextSet::LBShapeClick()
{
    const QListWidgetItem* item = LBShape->currentItem();
    if (!item)
        return;
    TIniFile ini(IniPath());
    const TScheduleFilter filter = ReadFilterTemplate(ini, item->text().toStdString());
    for (int hour = 0; hour < 24; ++hour)
        RXFClock->item(hour)->setCheckState(filter.HourShown(hour) ? Qt::Checked : Qt::Unchecked);
    // Colours are matched by number. One that the template does not name as hidden is ticked, so a
    // colour added to the schedule later is shown.
    for (int i = 0; i < RXFColor->count(); ++i)
        RXFColor->item(i)->setCheckState(
            filter.HiddenColors.contains(RXFColor->item(i)->data(Qt::UserRole).toInt())
                ? Qt::Unchecked
                : Qt::Checked);
    // The template takes effect at once. If it leaves no hour or no colour, the ticks stay as set
    // but the grid keeps its former content.
    CheckFullBlock();
}

void TTextSet::SBClearClick()
{
    if (DataBaseMessage("Все неиспользуемые объявления будут переименованы в .bak\r"
                        "Исключение составляют файлы, начинающиеся на # или _ .\r"
                        "Вы действительно хотите это выполнить?",
                        mtConfirmation, mbYesNo) != mrYes)
        return;
    const std::string folder = folder_ ? folder_->CurrentPath() : std::string();
    // Goes through the folder chosen in the tree; with none chosen nothing is renamed. ShowFiles
    // follows in both cases, so the list matches the disk.
    if (!folder.empty())
        SetAsideUnusedTexts(TextsFolderOnDisk(), folder, GetTablePath(kTextSetTable), Date());
    ShowFiles();
}

void TTextSet::SBFileClick()
{
    // The plan gets the schedule as it stands and the names of all texts listed on the left, not
    // just the selected one.
    OutMediaPlan(*schedule_, ListedNames());
}
