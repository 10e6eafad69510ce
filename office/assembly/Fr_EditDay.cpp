/*
 * The page of the assembly day: one tab lists, creates, imports and deletes day files, the other
 * shows one hour of the open day as a grid. All of it works on the global OpenEditDay and
 * EditDayHours. OpenDay fills them, ViewHour draws the shown hour into rows_ and the grid, and an
 * edit changes the hours, writes the file, recalculates and redraws. Between Run and Stop a timer
 * and a folder watch pick up a new date and files changed elsewhere. The stamp in OpenEditDay
 * tells the page's own writes from foreign ones.
 */
#include "office/assembly/Fr_EditDay.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "office/assembly/EditDayDrop.h"
#include "office/assembly/EditDayImport.h"
#include "office/assembly/EditDayTiming.h"
#include "office/assembly/EditDayView.h"
#include "office/assembly/FEditDayView.h"
#include "office/dayedit/Fr_Plist.h"
#include "office/shell/OfficeTDate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TypedEdit.h"
#include "shared/ErrorReport.h"

namespace {

// The tick can be this short because TimerTimer returns at once unless the date or the folder has
// changed.
constexpr int kTimerMs = 50;

// The lowest byte is red and the third one blue, the reverse of QColor's usual hex notation:
// 0x000080 becomes red 128, green 0, blue 0.
QColor Colour(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Any answer other than Yes counts as a refusal.
bool Ask(const std::string& text)
{
    return Dialogs().MessageDialog({"", text, mtConfirmation, mbYesNo}) == mrYes;
}

void Inform(const std::string& text)
{
    Dialogs().MessageDialog({"", text, mtInformation, mbOKOnly});
}

}  // namespace

// Both pages are built before a day is opened, as OpenDay and ShowFiles write to widgets of both.
// The page starts with no open day. The timer is created idle here and runs once Run is called.
TF_EditDay::TF_EditDay(QWidget* parent) : QWidget(parent)
{
    setObjectName("F_EditDay");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PDayName = new QLabel(this);
    PDayName->setAlignment(Qt::AlignCenter);
    PDayName->setAutoFillBackground(true);
    layout->addWidget(PDayName);
    PCEditDay = new QTabWidget(this);
    layout->addWidget(PCEditDay, 1);
    BuildFilesPage();
    BuildEditorPage();
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTimer(); });
    Prepare_DayBuffer();
    EditDayViews.Load();
    OpenDay(0);
    ShowFiles();
}

TF_EditDay::~TF_EditDay()
{
    // The grid goes after this object: its last events must not reach the filter.
    SGPList->viewport()->removeEventFilter(this);
    Stop();
    // The open day is global and would outlive this page, so it is closed and reset here.
    EditDay_Close(true);
    OpenEditDay = {};
}

// Builds the first tab with its handlers. The dates are set at the very end, because their
// handlers use the buttons, the lists and today_.
void TF_EditDay::BuildFilesPage()
{
    auto* page = new QWidget;
    PCEditDay->addTab(page, "Файлы и настройки");
    auto* row = new QHBoxLayout(page);
    LBExists = new QListWidget(page);
    LBExists->setMinimumWidth(150);
    row->addWidget(LBExists, 1);
    // A day the Open button would accept is opened and the list stays in front. Any other one,
    // such as a past day or the day already open, goes straight to the editor tab.
    connect(LBExists, &QListWidget::itemDoubleClicked, this,
            [this] { OpenSelected(!SBOpen->isEnabled()); });
    connect(LBExists, &QListWidget::currentRowChanged, this, [this](int index) {
        // Clearing the list reports row -1, which must turn both buttons off instead of indexing
        // files_.
        const bool any = index >= 0 && index < static_cast<int>(files_.size());
        SBToEditor->setEnabled(any);
        SBOpen->setEnabled(any && files_[static_cast<size_t>(index)].Date >= today_ &&
                           files_[static_cast<size_t>(index)].Date != OpenEditDay.Date);
    });
    auto* side = new QVBoxLayout;
    row->addLayout(side, 2);
    SBOpen = new QPushButton("Открыть", page);
    SBToEditor = new QPushButton("В редактор", page);
    connect(SBOpen, &QPushButton::clicked, this, [this] { OpenSelected(false); });
    connect(SBToEditor, &QPushButton::clicked, this, [this] { OpenSelected(true); });
    side->addWidget(SBOpen);
    side->addWidget(SBToEditor);
    side->addSpacing(12);
    side->addWidget(new QLabel("Создать сутки на дату:", page));
    DECDate = new QDateEdit(page);
    DECDate->setDisplayFormat("dd.MM.yyyy");
    DECDate->setCalendarPopup(true);
    PrepareTypedEdit(*DECDate);
    side->addWidget(DECDate);
    SBCreate = new QPushButton("Создать", page);
    connect(SBCreate, &QPushButton::clicked, this, [this] { CreateDay(); });
    connect(DECDate, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { SBCreate->setEnabled(FromQDate(date) >= today_); });
    auto* choices = new QFormLayout;
    // RunImport casts the index to TShapeMode, so the order of these items has to match that enum.
    // The same holds for CBILMode with TPlaylistMode and TEditDaySource.
    CBShapeMode = new QComboBox(page);
    CBShapeMode->addItems({"Не импортировать", "Шаблон даты", "Свободный выбор"});
    CBShapeMode->setCurrentIndex(1);
    CBPattern = new QComboBox(page);
    CBILMode = new QComboBox(page);
    CBILMode->addItems({"Не импортировать", "Принятый плейлист", "Монтажные сутки"});
    CBILMode->setCurrentIndex(1);
    LBLists = new QComboBox(page);
    choices->addRow("Шаблон суток:", CBShapeMode);
    choices->addRow("", CBPattern);
    choices->addRow("Плейлист:", CBILMode);
    choices->addRow("", LBLists);
    side->addLayout(choices);
    side->addWidget(new QLabel("Не импортировать:", page));
    auto* skip = new QGridLayout;
    // Bit i of the mask belongs to check box i. With the first and the fourth ticked the mask is 1
    // + 8 = 9.
    const int mask = ReadEditDaySkipTypes();
    int bit = 0;
    for (const char* item : {"Джинглы", "Войстреки", "Подложки", "Эффекты", "Ручные минилисты"}) {
        auto* check = new QCheckBox(item, page);
        // Set before the handler is connected. Otherwise restoring a tick would write a mask made
        // from the few boxes created so far and lose the rest.
        check->setChecked((mask >> bit++) & 1);
        connect(check, &QCheckBox::toggled, this, [this] {
            int bits = 0;
            for (size_t i = 0; i < LBSkip.size(); ++i)
                bits |= LBSkip[i]->isChecked() ? 1 << i : 0;
            WriteEditDaySkipTypes(bits);
        });
        LBSkip.push_back(check);
        // bit has already moved on, so bit - 1 is this box. Three go in a row: the fourth box has
        // number 3 and lands in row 1, column 0.
        skip->addWidget(check, (bit - 1) / 3, (bit - 1) % 3);
    }
    side->addLayout(skip);
    connect(CBShapeMode, &QComboBox::currentIndexChanged, this, [this] { ShowImportChoices(); });
    connect(CBILMode, &QComboBox::currentIndexChanged, this, [this] { ShowImportChoices(); });
    connect(DECDate, &QDateEdit::dateChanged, this, [this] { ShowImportChoices(); });
    side->addWidget(SBCreate);
    SBImport = new QPushButton("Выполнить импорт", page);
    // After the import the day is opened again from its file, so the editor shows what was stored.
    connect(SBImport, &QPushButton::clicked, this, [this] {
        if (RunImport(eipAll))
            OpenDay(OpenEditDay.Date);
    });
    side->addWidget(SBImport);
    side->addSpacing(12);
    side->addWidget(new QLabel("Удалить сутки до даты:", page));
    DEDD = new QDateEdit(page);
    DEDD->setDisplayFormat("dd.MM.yyyy");
    DEDD->setCalendarPopup(true);
    PrepareTypedEdit(*DEDD);
    side->addWidget(DEDD);
    SBDelete = new QPushButton("Удалить до выбранной даты", page);
    connect(SBDelete, &QPushButton::clicked, this, [this] { DeleteOldDays(); });
    connect(DEDD, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { SBDelete->setEnabled(FromQDate(date) < today_); });
    side->addWidget(SBDelete);
    side->addSpacing(12);
    auto* view = new QPushButton("Настроить вид редактора", page);
    // The hour is drawn anew whatever the dialog's result, since the view's columns may differ
    // now.
    connect(view, &QPushButton::clicked, this, [this] {
        ShowEditDayViewForm(this);
        ViewHour();
    });
    side->addWidget(view);
    side->addStretch(1);
    // today_ comes first, because the handlers of both dates compare with it to enable their
    // buttons.
    today_ = static_cast<int32_t>(Date());
    DECDate->setDate(ToQDate(today_));
    DEDD->setDate(ToQDate(IncMonth(today_, -1)));
}

// Builds the second tab: 24 hour buttons in two rows of 12, the tool bar and the grid. TabHour is
// filled in hour order, so its index is the hour.
void TF_EditDay::BuildEditorPage()
{
    auto* page = new QWidget;
    PCEditDay->addTab(page, "Редактор");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    for (int half = 0; half < 2; ++half) {
        auto* tabs = new QHBoxLayout;
        tabs->setSpacing(1);
        for (int h = half * 12; h < half * 12 + 12; ++h) {
            auto* tab = new QPushButton(QString::number(h), page);
            tab->setCheckable(true);
            tab->setAutoFillBackground(true);
            // A click on the shown hour would uncheck its button; ViewHour goes through
            // PaintHourTabs, which checks it again.
            connect(tab, &QPushButton::clicked, this, [this, h] {
                ShownHour = h;
                ViewHour();
            });
            tabs->addWidget(tab);
            TabHour.push_back(tab);
        }
        column->addLayout(tabs);
    }
    ToolB = new QToolBar(page);
    TB_SetView =
        ToolB->addAction("Расширенный", this, [this] { SetViewMode(ViewMode == 0 ? 1 : 0); });
    TB_Delete = ToolB->addAction("Удалить из плейлиста", this, [this] { DeleteSelected(); });
    TB_Close = ToolB->addAction("Закрыть сутки", this, [this] { CloseDay(); });
    column->addWidget(ToolB);
    SGPList = new QTableWidget(page);
    SGPList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGPList->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGPList->setSelectionMode(QAbstractItemView::SingleSelection);
    SGPList->verticalHeader()->hide();
    SGPList->verticalHeader()->setDefaultSectionSize(SGPList->fontMetrics().height() + 6);
    SGPList->setWordWrap(false);
    // Mouse, drag and resize events of a table reach its viewport, so the filter has to sit there
    // and not on the table.
    SGPList->viewport()->installEventFilter(this);
    SGPList->viewport()->setAcceptDrops(true);
    // Delete is offered for a block whose time has not passed yet. Marker rows are not blocks. The
    // current time is tested once more at the click, as it goes on while the row stays chosen.
    connect(SGPList, &QTableWidget::currentCellChanged, this, [this](int row) {
        const bool block = row >= 0 && row < static_cast<int>(rows_.size()) &&
                           !rows_[static_cast<size_t>(row)].Marker;
        TB_Delete->setEnabled(block && rows_[static_cast<size_t>(row)].Time >= NowInDay());
    });
    column->addWidget(SGPList, 1);
}

// Seconds from the open day's midnight until now. At 06:00 this is 21600 for today's day and
// -64800 for tomorrow's, so there every row still lies ahead; for a past day it exceeds 86400.
double TF_EditDay::NowInDay() const
{
    return (Now() - OpenEditDay.Date) * 86400.0;
}

// Starts the live part when the page comes to the front. The date and the list are refreshed at
// once, because nothing was followed while the page was hidden.
void TF_EditDay::Run()
{
    today_ = static_cast<int32_t>(Date());
    const std::filesystem::path folder = EditDayFolder();
    watch_ = std::make_unique<QFileSystemWatcher>();
    if (!folder.empty())
        watch_->addPath(QString::fromStdString(folder.string()));
    // The watch just sets a flag and the timer does the work, so several reports between two ticks
    // lead to one refresh.
    connect(watch_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { changed_ = true; });
    ShowFiles();
    timer_->start();
}

// Ends the timer and the watch. It may come without a Run before it, as the workbench calls it for
// each other tab chosen; resetting an empty watch does nothing.
void TF_EditDay::Stop()
{
    timer_->stop();
    changed_ = false;
    watch_.reset();
    EditDayViews.Load();
}

// Refreshes when midnight has passed or the folder has changed. today_ is updated before
// ShowFiles, which greys the past days and enables the buttons by it.
void TF_EditDay::TimerTimer()
{
    const auto today = static_cast<int32_t>(Date());
    if (today == today_ && !changed_)
        return;
    today_ = today;
    changed_ = false;
    ShowFiles();
    NeedUpdate();
}

// Compares the open day's file with the stamp kept from the last reading or writing, and reads it
// again if another one has been written in the meantime.
void TF_EditDay::NeedUpdate()
{
    if (OpenEditDay.Date <= 0)
        return;
    const int64_t stamp = EditDayFileStamp(EditDayFile());
    if (stamp < 0) {
        // A file that was there and has gone closes the day. A new day that never had a file has a
        // negative stamp and stays open.
        if (OpenEditDay.FileStamp >= 0)
            CloseDay();
        return;
    }
    if (stamp == OpenEditDay.FileStamp)
        return;
    if (EditDay_Create())
        ViewHour();
}

// Rebuilds the list of day files: past days grey, the open day bold. It then sets the buttons and
// import choices that depend on the list or on today.
void TF_EditDay::ShowFiles()
{
    // The selection is remembered by the caption's first word, since the rest of the caption is
    // made from the current time and may differ after the rebuild.
    const std::string previous =
        LBExists->currentItem() ? LBExists->currentItem()->text().section(' ', 0, 0).toStdString()
                                : "";
    files_ = CreateListFiles(EditDayFolder(), Now());
    LBExists->clear();
    for (const TEditDayFileEntry& f : files_) {
        auto* item = new QListWidgetItem(QString::fromStdString(DayFileCaption(f.Date, Now())));
        if (f.Date < today_)
            item->setBackground(Colour(0xC0C0C0));
        QFont font = item->font();
        font.setBold(f.Date == OpenEditDay.Date);
        item->setFont(font);
        LBExists->addItem(item);
        if (!previous.empty() && item->text().section(' ', 0, 0).toStdString() == previous)
            LBExists->setCurrentItem(item);
    }
    // Moves the creation date forward to the first free day when it lies before it; a later date
    // the user has picked is kept.
    const TQuickDays quick = QuickCreationDays(files_, Now());
    if (FromQDate(DECDate->date()) < quick.FirstFree)
        DECDate->setDate(ToQDate(quick.FirstFree));
    // Worked out here too: dateChanged is not sent when the date stays the same, while today_ may
    // have moved.
    SBCreate->setEnabled(FromQDate(DECDate->date()) >= today_);
    SBDelete->setEnabled(FromQDate(DEDD->date()) < today_);
    SBOpen->setEnabled(false);
    SBToEditor->setEnabled(LBExists->currentRow() >= 0);
    // With no open day the date is 0, which is below today_, so this covers that case as well.
    SBImport->setEnabled(OpenEditDay.Date >= today_);
    ShowImportChoices();
}

// Opens a day and shows it; 0 leaves no day open. The result of EditDay_Open is not needed,
// because a day without a file is shown with its empty hours.
void TF_EditDay::OpenDay(int32_t date)
{
    EditDay_Open(date);
    ShowDayName();
    ViewHour();
}

// Opens the chosen file's day, or none when no row is chosen. The date is taken from files_ before
// ShowFiles rebuilds that list.
void TF_EditDay::OpenSelected(bool toEditor)
{
    const int index = LBExists->currentRow();
    OpenDay(index >= 0 && index < static_cast<int>(files_.size())
                ? files_[static_cast<size_t>(index)].Date
                : 0);
    SBOpen->setEnabled(false);
    ShowFiles();
    if (toEditor)
        PCEditDay->setCurrentIndex(1);
}

// Creates a day by importing into it. An existing file is replaced after a confirmation.
void TF_EditDay::CreateDay()
{
    const int32_t date = FromQDate(DECDate->date());
    const std::filesystem::path file = EditDayFolder() / GetNameFromDate(date);
    if (std::filesystem::exists(file) &&
        !Ask("Файл суток " + DateToStr(date) + " уже существует!\n" + file.string() +
             "\n\nСоздание новых суток полностью удалит сутки и создаст новые. Продожить?"))
        return;
    // Without this ShowFiles would restore the row chosen before, which is not the new day.
    LBExists->setCurrentRow(-1);
    // RunImport takes no date and works on the open day, so the new day has to be open first.
    // OpenDay below then reads the result back and draws it.
    EditDay_Open(date);
    if (!RunImport(eipAll))
        return;
    OpenDay(date);
    ShowFiles();
    PCEditDay->setCurrentIndex(1);
}

// Refills the pattern and source lists for the creation date and the two modes. Entry i of LBLists
// is sourceDates_[i], from which RunImport takes the date, so the two must be filled together.
void TF_EditDay::ShowImportChoices()
{
    const int32_t date = FromQDate(DECDate->date());
    CBPattern->clear();
    CBPattern->setVisible(CBShapeMode->currentIndex() != 0);
    for (const std::string& name : EditDayPatternNames())
        CBPattern->addItem(QString::fromStdString(name));
    // A date without a pattern of its own gives -1, that is no choice, and RunImport passes this
    // on to the check of the import mode.
    CBPattern->setCurrentIndex(
        CBPattern->findText(QString::fromStdString(EditDayPatternOfDate(date))));
    // The pattern can be changed by hand just in the free mode, index 2; with index 1 the date
    // decides it.
    CBPattern->setEnabled(CBShapeMode->currentIndex() == 2);
    LBLists->clear();
    sourceDates_.clear();
    LBLists->setVisible(CBILMode->currentIndex() != 0);
    if (CBILMode->currentIndex() == 1) {
        // An accepted date is a TDateTime; the cast drops its time of day, so that it can equal
        // the creation date below.
        for (TDateTime accepted : ReadAcceptedDates())
            sourceDates_.push_back(static_cast<int32_t>(accepted));
    } else if (CBILMode->currentIndex() == 2) {
        for (const TEditDayFileEntry& f : files_)
            sourceDates_.push_back(f.Date);
    }
    for (int32_t d : sourceDates_)
        LBLists->addItem(QString::fromStdString(AcceptedDayCaption(d)));
    // Preselects the source of the same date as the day to be created. If there is none, nothing
    // is chosen.
    const auto it = std::find(sourceDates_.begin(), sourceDates_.end(), date);
    LBLists->setCurrentIndex(
        it == sourceDates_.end() ? -1 : static_cast<int>(it - sourceDates_.begin()));
}

// Imports into the open day as the choices on the page say. It returns false when the modes do not
// fit together, the user declines or a table cannot be read. A day file that could not be written
// is reported, but the result is still true.
bool TF_EditDay::RunImport(int parts)
{
    const auto shape = static_cast<TShapeMode>(CBShapeMode->currentIndex());
    const auto source = static_cast<TPlaylistMode>(CBILMode->currentIndex());
    const int chosen = LBLists->currentIndex();
    const TImportModeCheck check =
        Create_CheckImportMode(shape, CBPattern->currentIndex() >= 0, source, chosen >= 0);
    if (check.Error) {
        Dialogs().MessageDialog({"", "Импорт невозможен:\n" + check.Text, mtError, mbOKOnly});
        return false;
    }
    // Text without an error is a doubtful combination, which the user may confirm.
    if (!check.Text.empty() &&
        !Ask("Вы уверены, что правильно указали режим импорта:\n" + check.Text))
        return false;
    TEditDayImportChoice choice;
    choice.Pattern = shape == TShapeMode::None ? "" : CBPattern->currentText().toStdString();
    choice.Source = static_cast<TEditDaySource>(source);
    choice.SourceDate = chosen >= 0 && chosen < static_cast<int>(sourceDates_.size())
                            ? sourceDates_[static_cast<size_t>(chosen)]
                            : 0;
    choice.SkipTypes = ReadEditDaySkipTypes();
    try {
        if (!EditDay_Import(parts, choice) && OpenEditDay.Date >= today_)
            Dialogs().MessageDialog({"",
                                     "Не удалось записать файл суток\n" + EditDayFile().string(),
                                     mtError, mbOKOnly});
    } catch (const std::exception& e) {
        // A table that cannot be read ends the import; the day file keeps what it held.
        Dialogs().MessageDialog(
            {"", std::string("Импорт невозможен:\n") + FailureText(e), mtError, mbOKOnly});
        return false;
    }
    return true;
}

// Deletes the files before the chosen date after a confirmation. If the open day is among them,
// the folder watch reports the change and NeedUpdate then closes that day, as its file is gone.
void TF_EditDay::DeleteOldDays()
{
    const int32_t before = FromQDate(DEDD->date());
    // The dates of the last two days need a second consent: on the 10th these are the 8th and the
    // 9th.
    if (before >= today_ - 2 && !Ask("Вы хотите удалить совсем недавние сутки. Вы уверены?"))
        return;
    const std::vector<TEditDayFileEntry> old = FilesBefore(files_, before);
    if (old.empty()) {
        Inform("Таких файлов не найдено. Нечего удалять.");
        return;
    }
    if (!Ask("Вы хотите удалить " + std::to_string(old.size()) + " файл(ов) ?"))
        return;
    DeleteDayFiles(EditDayFolder(), old);
    Inform("Выполнено");
    ShowFiles();
}

// The caption is dark red with no open day and grey for a past one. For today and later, colour 0
// stands for the ordinary look, and the default palette removes an earlier colour.
void TF_EditDay::ShowDayName()
{
    PDayName->setText(QString::fromStdString(EditDayCaption(OpenEditDay.Date)));
    const uint32_t colour = OpenEditDay.Date <= 0       ? 0x000080
                            : OpenEditDay.Date < today_ ? 0x808080
                                                        : 0;
    QPalette palette = PDayName->palette();
    if (colour != 0) {
        palette.setColor(QPalette::Window, Colour(colour));
        palette.setColor(QPalette::WindowText, Qt::white);
    } else {
        palette = QPalette();
    }
    PDayName->setPalette(palette);
}

// Checks the shown hour's button and colours all of them by their hours. kGridColour means no
// colour of its own and keeps the plain style. setChecked does not send clicked, so this does not
// call ViewHour again.
void TF_EditDay::PaintHourTabs()
{
    for (int h = 0; h < static_cast<int>(TabHour.size()); ++h) {
        QPushButton* tab = TabHour[static_cast<size_t>(h)];
        tab->setChecked(h == ShownHour);
        const bool open = OpenEditDay.Date > 0 && h < static_cast<int>(EditDayHours.size());
        const uint32_t colour =
            open ? EditDayTabColour(EditDayHours[static_cast<size_t>(h)], h == ShownHour)
                 : kGridColour;
        tab->setStyleSheet(colour == kGridColour
                               ? QString("font-weight: bold")
                               : QString("font-weight: bold; color: white; background: %1")
                                     .arg(Colour(colour).name()));
    }
}

void TF_EditDay::SetViewMode(int mode)
{
    ViewMode = mode;
    // The button names the view a click leads to, not the one shown.
    TB_SetView->setText(mode == 1 ? "Краткий вид" : "Расширенный");
    ViewHour();
}

// A resize is used here but still passed on, so the viewport handles it as well. Drag and drop
// events are consumed, because GridDragEvent has answered them.
bool TF_EditDay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGPList->viewport()) {
        if (event->type() == QEvent::Resize)
            LayoutColumns();
        else if (GridDragEvent(event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Starts drags of the grid's rows and answers drags over it. Mouse events return false, so the
// table goes on treating them as usual; drag and drop events return true even when refused.
bool TF_EditDay::GridDragEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            const int row = SGPList->rowAt(press->position().toPoint().y());
            // An earlier press must not start a drag from this one, even if it hits the empty
            // space below the rows.
            arm_.Disarm();
            if (row < 0 || row >= static_cast<int>(rows_.size()))
                return false;
            SGPList->setCurrentCell(row, std::max(SGPList->currentColumn(), 0));
            // A row without a time cannot be dragged.
            if (press->button() == Qt::LeftButton && rows_[static_cast<size_t>(row)].Time != 0) {
                dragStart_ = row;
                // Copy or move is settled by Ctrl at the press. GridDrop uses this together with
                // dragStart_ when the grid's own rows are dropped.
                dragCopy_ = (press->modifiers() & Qt::ControlModifier) != 0;
                arm_.Arm(press->position().toPoint());
            }
            return false;
        }
        case QEvent::MouseMove:
            if (arm_.Armed() && arm_.Reached(*static_cast<QMouseEvent*>(event)))
                StartSourceDrag(SGPList, DragEditDayRows, Qt::CopyAction | Qt::MoveAction);
            return false;
        case QEvent::MouseButtonRelease:
            arm_.Disarm();
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const int code = DragSourceOf(drag->mimeData());
            AnswerDrag(*drag,
                       EditDayTakes(code) &&
                           EditDayAcceptsDrop(rows_, SGPList->rowAt(drag->position().toPoint().y()),
                                              NowInDay(), code == DragEditDayRows));
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const int code = DragSourceOf(drop->mimeData());
            const int row = SGPList->rowAt(drop->position().toPoint().y());
            // The test made while dragging is repeated, since the time has gone on and a row that
            // was still ahead may have passed.
            if (EditDayTakes(code) &&
                EditDayAcceptsDrop(rows_, row, NowInDay(), code == DragEditDayRows)) {
                drop->acceptProposedAction();
                GridDrop(code, row);
            }
            return true;
        }
        default:
            return false;
    }
}

bool TF_EditDay::EditDayTakes(int code) const
{
    // Songs only while the grid holds an open day.
    return code == DragEditDayRows || code == DragJingles || code == DragBeds ||
           code == DragVoiceTracks || code == DragExplorerFiles || code == DragHourPresets ||
           code == DragPocket || (code == DragBrowserSongs && SGPList->isEnabled());
}

// Hands the drop to EditDayDrop for the shown hour and stores the day if that changed anything.
// The function passed along lets it put a yes, no or cancel question to the user.
void TF_EditDay::GridDrop(int code, int row)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    SGPList->setCurrentCell(row, std::max(SGPList->currentColumn(), 0));
    const bool changed =
        EditDayDrop(code, EditDayHours, ShownHour, row, dragStart_, dragCopy_, NowInDay(),
                    LibraryDropSources(), [](const std::string& question) {
                        return static_cast<int>(
                            Dialogs().MessageDialog({"", question, mtConfirmation, mbYesNoCancel}));
                    });
    // Cleared whether or not the drop changed the day, so that the finished drag's kind does not
    // stay behind.
    DragSourceKind = 0;
    if (!changed)
        return;
    WriteDay();
    CalcAllDay();
    // Taken after the write, so NeedUpdate finds an equal stamp and does not read the page's own
    // file back. ViewHour comes last and shows the hours as CalcAllDay left them.
    OpenEditDay.FileStamp = EditDayFileStamp(EditDayFile());
    ViewHour();
}

void TF_EditDay::LayoutColumns()
{
    // The fixed widths fit "-00:00:0" in the small font they were made for.
    constexpr double kTimeTextWidth = 44;
    // A time text of 58 pixels gives 66 / 44 = 1.5, which widens a fixed column of 50 to 75. A
    // smaller font does not narrow the columns, because the scale stays at 1 or above.
    const double scale =
        std::max(1.0, (SGPList->fontMetrics().horizontalAdvance("-00:00:0") + 8) / kTimeTextWidth);
    const std::vector<TEditDayGridColumn> columns =
        LayoutEditDayGrid(EditDayViews.Views[static_cast<size_t>(ViewMode)], ViewMode,
                          SGPList->viewport()->width(), scale);
    // A resize can come while the grid still has the columns of another description. The widths
    // would not fit them; ViewHour calls this again once it has set the new count.
    if (SGPList->columnCount() != static_cast<int>(columns.size()))
        return;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        SGPList->setColumnWidth(c, columns[static_cast<size_t>(c)].Width);
}

// Draws the shown hour from scratch. rows_ is rebuilt with the grid, and grid row r must stay
// rows_[r], since selecting, dragging and deleting look rows up by this index.
void TF_EditDay::ViewHour()
{
    PaintHourTabs();
    // Just the letters and captions are used here; LayoutColumns sets the widths, after the column
    // count it compares with.
    const std::vector<TEditDayGridColumn> columns = LayoutEditDayGrid(
        EditDayViews.Views[static_cast<size_t>(ViewMode)], ViewMode, SGPList->viewport()->width());
    SGPList->clear();
    SGPList->setColumnCount(static_cast<int>(columns.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        SGPList->setHorizontalHeaderItem(
            c,
            new QTableWidgetItem(QString::fromStdString(columns[static_cast<size_t>(c)].Caption)));
    LayoutColumns();
    rows_.clear();
    if (OpenEditDay.Date <= 0 || ShownHour >= static_cast<int>(EditDayHours.size())) {
        SGPList->setRowCount(0);
        // A disabled grid also makes EditDayTakes refuse songs from the browser.
        SGPList->setEnabled(false);
        TB_Delete->setEnabled(false);
        return;
    }
    SGPList->setEnabled(true);
    const TEditDayHour& hour = EditDayHours[static_cast<size_t>(ShownHour)];
    rows_ = EditDayHourRows(hour, NowInDay());
    SGPList->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const TEditDayRow& row = rows_[static_cast<size_t>(r)];
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const char letter = columns[static_cast<size_t>(c)].Letter;
            // The state column has letter 0 and no text; it shows the row's state by colour alone,
            // while the other cells take the colour of the kind.
            auto* item = new QTableWidgetItem(
                letter ? QString::fromStdString(EditDayCell(hour, ShownHour, row, letter))
                       : QString());
            const uint32_t colour = c == 0 ? row.StateColour : row.KindColour;
            if (colour != kGridColour)
                item->setBackground(Colour(colour));
            SGPList->setItem(r, c, item);
        }
    }
    // The selection from before the redraw no longer counts; choosing another cell enables the
    // button again.
    TB_Delete->setEnabled(false);
}

// A failed write is reported and nothing more: the edit stays in memory and the callers go on to
// redraw it.
void TF_EditDay::WriteDay()
{
    if (!EditDay_WriteFile())
        Dialogs().MessageDialog(
            {"", "Не удалось записать файл суток\n" + EditDayFile().string(), mtError, mbOKOnly});
}

// Removes the chosen row from the shown hour. RemoveFromHour gets the current time and may refuse;
// then nothing is written or redrawn.
void TF_EditDay::DeleteSelected()
{
    const int r = SGPList->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size()) ||
        ShownHour >= static_cast<int>(EditDayHours.size()))
        return;
    if (!RemoveFromHour(EditDayHours[static_cast<size_t>(ShownHour)], rows_[static_cast<size_t>(r)],
                        NowInDay()))
        return;
    WriteDay();
    CalcAllDay();
    OpenEditDay.FileStamp = EditDayFileStamp(EditDayFile());
    ViewHour();
}

// Goes back to the brief view and leaves no day open. ShowFiles follows, so the closed day loses
// its bold entry and the import button is turned off.
void TF_EditDay::CloseDay()
{
    SetViewMode(0);
    OpenDay(0);
    ShowFiles();
}

// Adds the day page to the workbench and returns the same workbench. Without an existing day
// folder no page is added.
TPListFrame* AddAssemblyDayPage(TPListFrame* workbench)
{
    const std::filesystem::path folder = EditDayFolder();
    std::error_code error;
    // With the error code an unreadable path counts as no folder instead of throwing.
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return workbench;
    auto* frame = new TF_EditDay;
    const int page = workbench->PCLFr->addTab(frame, "Сутки");
    // The page runs while its tab is in front and stops for any other tab. Its index is kept from
    // the moment it was added, so no tab may be put before it later. With frame as the context,
    // the connection ends when the frame is destroyed.
    QObject::connect(workbench->PCLFr, &QTabWidget::currentChanged, frame,
                     [frame, page](int index) {
                         if (index == page)
                             frame->Run();
                         else
                             frame->Stop();
                     });
    return workbench;
}
