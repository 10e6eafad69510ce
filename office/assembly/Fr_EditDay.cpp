#include "office/assembly/Fr_EditDay.h"

#include <QAction>
#include <QDateEdit>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "office/assembly/EditDayTiming.h"
#include "office/assembly/EditDayView.h"
#include "office/dayedit/Fr_Plist.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kTimerMs = 50;

QColor Colour(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

QDate ToQDate(TDateTime date)
{
    uint16_t y = 0;
    uint16_t m = 0;
    uint16_t d = 0;
    DecodeDate(date, y, m, d);
    return QDate(y, m, d);
}

int32_t FromQDate(const QDate& date)
{
    return static_cast<int32_t>(EncodeDate(date.year(), date.month(), date.day()));
}

bool Ask(const std::string& text)
{
    return Dialogs().MessageDialog({"", text, mtConfirmation, mbYesNo}) == mrYes;
}

void Inform(const std::string& text)
{
    Dialogs().MessageDialog({"", text, mtInformation, mbOKOnly});
}

}  // namespace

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
    Stop();
    EditDay_Close(true);
    OpenEditDay = {};
}

void TF_EditDay::BuildFilesPage()
{
    auto* page = new QWidget;
    PCEditDay->addTab(page, "Файлы и настройки");
    auto* row = new QHBoxLayout(page);
    LBExists = new QListWidget(page);
    row->addWidget(LBExists, 1);
    connect(LBExists, &QListWidget::itemDoubleClicked, this,
            [this] { OpenSelected(!SBOpen->isEnabled()); });
    connect(LBExists, &QListWidget::currentRowChanged, this, [this](int index) {
        const bool any = index >= 0 && index < static_cast<int>(files_.size());
        SBToEditor->setEnabled(any);
        SBOpen->setEnabled(any && files_[static_cast<size_t>(index)].Date >= today_ &&
                           files_[static_cast<size_t>(index)].Date != OpenEditDay.Date);
    });
    auto* side = new QVBoxLayout;
    row->addLayout(side, 1);
    SBOpen = new QPushButton("Открыть", page);
    SBToEditor = new QPushButton("В редактор", page);
    connect(SBOpen, &QPushButton::clicked, this, [this] { OpenSelected(false); });
    connect(SBToEditor, &QPushButton::clicked, this, [this] { OpenSelected(true); });
    side->addWidget(SBOpen);
    side->addWidget(SBToEditor);
    side->addSpacing(12);
    side->addWidget(new QLabel("Создать сутки на дату:", page));
    DECDate = new QDateEdit(page);
    DECDate->setCalendarPopup(true);
    side->addWidget(DECDate);
    SBCreate = new QPushButton("Создать", page);
    connect(SBCreate, &QPushButton::clicked, this, [this] { CreateDay(); });
    connect(DECDate, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { SBCreate->setEnabled(FromQDate(date) >= today_); });
    side->addWidget(SBCreate);
    side->addSpacing(12);
    side->addWidget(new QLabel("Удалить сутки до даты:", page));
    DEDD = new QDateEdit(page);
    DEDD->setCalendarPopup(true);
    side->addWidget(DEDD);
    SBDelete = new QPushButton("Удалить до выбранной даты", page);
    connect(SBDelete, &QPushButton::clicked, this, [this] { DeleteOldDays(); });
    connect(DEDD, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { SBDelete->setEnabled(FromQDate(date) < today_); });
    side->addWidget(SBDelete);
    side->addStretch(1);
    today_ = static_cast<int32_t>(Date());
    DECDate->setDate(ToQDate(today_));
    DEDD->setDate(ToQDate(IncMonth(today_, -1)));
}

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
    connect(SGPList, &QTableWidget::currentCellChanged, this, [this](int row) {
        const bool block = row >= 0 && row < static_cast<int>(rows_.size()) &&
                           !rows_[static_cast<size_t>(row)].Marker;
        TB_Delete->setEnabled(block && rows_[static_cast<size_t>(row)].Time >= NowInDay());
    });
    column->addWidget(SGPList, 1);
}

double TF_EditDay::NowInDay() const
{
    return (Now() - OpenEditDay.Date) * 86400.0;
}

void TF_EditDay::Run()
{
    today_ = static_cast<int32_t>(Date());
    const std::filesystem::path folder = EditDayFolder();
    watch_ = std::make_unique<QFileSystemWatcher>();
    if (!folder.empty())
        watch_->addPath(QString::fromStdString(folder.string()));
    connect(watch_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { changed_ = true; });
    ShowFiles();
    timer_->start();
}

void TF_EditDay::Stop()
{
    timer_->stop();
    changed_ = false;
    watch_.reset();
    EditDayViews.Load();
}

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

void TF_EditDay::NeedUpdate()
{
    if (OpenEditDay.Date <= 0)
        return;
    const int64_t stamp = EditDayFileStamp(EditDayFile());
    if (stamp < 0) {
        if (OpenEditDay.FileStamp >= 0)
            CloseDay();
        return;
    }
    if (stamp == OpenEditDay.FileStamp)
        return;
    if (EditDay_Create())
        ViewHour();
}

void TF_EditDay::ShowFiles()
{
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
    const TQuickDays quick = QuickCreationDays(files_, Now());
    if (FromQDate(DECDate->date()) < quick.FirstFree)
        DECDate->setDate(ToQDate(quick.FirstFree));
    SBCreate->setEnabled(FromQDate(DECDate->date()) >= today_);
    SBDelete->setEnabled(FromQDate(DEDD->date()) < today_);
    SBOpen->setEnabled(false);
    SBToEditor->setEnabled(LBExists->currentRow() >= 0);
}

void TF_EditDay::OpenDay(int32_t date)
{
    EditDay_Open(date);
    ShowDayName();
    ViewHour();
}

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

void TF_EditDay::CreateDay()
{
    const int32_t date = FromQDate(DECDate->date());
    const std::filesystem::path file = EditDayFolder() / GetNameFromDate(date);
    if (std::filesystem::exists(file) &&
        !Ask("Файл суток " + DateToStr(date) + " уже существует!\n" + file.string() +
             "\n\nСоздание новых суток полностью удалит сутки и создаст новые. Продожить?"))
        return;
    LBExists->setCurrentRow(-1);
    EditDay_Open(date);
    EditDay_Close(false);
    WriteDay();
    OpenDay(date);
    ShowFiles();
    PCEditDay->setCurrentIndex(1);
}

void TF_EditDay::DeleteOldDays()
{
    const int32_t before = FromQDate(DEDD->date());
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
    TB_SetView->setText(mode == 1 ? "Краткий вид" : "Расширенный");
    ViewHour();
}

void TF_EditDay::ViewHour()
{
    PaintHourTabs();
    const std::vector<TEditDayGridColumn> columns = LayoutEditDayGrid(
        EditDayViews.Views[static_cast<size_t>(ViewMode)], ViewMode, SGPList->viewport()->width());
    SGPList->clear();
    SGPList->setColumnCount(static_cast<int>(columns.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        SGPList->setHorizontalHeaderItem(
            c,
            new QTableWidgetItem(QString::fromStdString(columns[static_cast<size_t>(c)].Caption)));
        SGPList->setColumnWidth(c, columns[static_cast<size_t>(c)].Width);
    }
    rows_.clear();
    if (OpenEditDay.Date <= 0 || ShownHour >= static_cast<int>(EditDayHours.size())) {
        SGPList->setRowCount(0);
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
            auto* item = new QTableWidgetItem(
                letter ? QString::fromStdString(EditDayCell(hour, ShownHour, row, letter))
                       : QString());
            const uint32_t colour = c == 0 ? row.StateColour : row.KindColour;
            if (colour != kGridColour)
                item->setBackground(Colour(colour));
            SGPList->setItem(r, c, item);
        }
    }
    TB_Delete->setEnabled(false);
}

void TF_EditDay::WriteDay()
{
    if (!EditDay_WriteFile())
        Dialogs().MessageDialog(
            {"", "Не удалось записать файл суток\n" + EditDayFile().string(), mtError, mbOKOnly});
}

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

void TF_EditDay::CloseDay()
{
    SetViewMode(0);
    OpenDay(0);
    ShowFiles();
}

TPListFrame* AddAssemblyDayPage(TPListFrame* workbench)
{
    const std::filesystem::path folder = EditDayFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return workbench;
    auto* frame = new TF_EditDay;
    const int page = workbench->PCLFr->addTab(frame, "Сутки");
    QObject::connect(workbench->PCLFr, &QTabWidget::currentChanged, frame,
                     [frame, page](int index) {
                         if (index == page)
                             frame->Run();
                         else
                             frame->Stop();
                     });
    return workbench;
}
