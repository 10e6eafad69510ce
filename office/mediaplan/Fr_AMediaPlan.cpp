#include "office/mediaplan/Fr_AMediaPlan.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/mediaplan/AccountPrint.h"
#include "office/mediaplan/AdvExpTxtPG.h"
#include "office/mediaplan/MediaPlanMarksPanel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Format.h"

namespace {

const QColor NoBlock(128, 128, 128);
const QColor PastBlock(192, 192, 192);
const QColor CurrentSpot(255, 255, 64);
const QColor MarkedBlock(0, 255, 0);
const char* const DayNames[7] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};

QDate ToQDate(TDateTime date)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(date));
}

TDateTime FromQDate(const QDate& date)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

QString OrderCaption(const TAdvOrderRec& order)
{
    return QString::fromStdString((order.Client ? order.Client->ShortName : std::string()) + ": " +
                                  std::to_string(order.Order) + "/" + std::to_string(order.Year));
}

}  // namespace

TFr_AMediaPlan::TFr_AMediaPlan(TAdvCatalogue& lists, QWidget* parent)
    : QWidget(parent), lists_(lists), plan_(lists)
{
    setObjectName("Fr_AMediaPlan");
    CBOrder = new QComboBox(this);
    CBOrder->setObjectName("CBOrder");
    CBOrder->setMinimumWidth(200);
    DEStart = new QDateEdit(this);
    DEEnd = new QDateEdit(this);
    for (QDateEdit* edit : {DEStart, DEEnd}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("dd.MM.yyyy");
    }
    SBApply = new QPushButton(QString::fromUtf8("Применить"), this);
    RBSelected = new QRadioButton(QString::fromUtf8("В выделенном"), this);
    RBEvery = new QRadioButton(QString::fromUtf8("В каждый"), this);
    RBSelected->setChecked(true);
    RxStep = new QSpinBox(this);
    RxStep->setRange(1, 32);
    RxStep->setSuffix(QString::fromUtf8(" дн."));
    CBCalcSize = new QCheckBox(QString::fromUtf8("Расчётное время"), this);
    CBOnlyExecute = new QCheckBox(QString::fromUtf8("Принятые заказы"), this);
    ListRoll = new QListWidget(this);
    ListRoll->setObjectName("ListRoll");
    ListRoll->setMaximumWidth(220);
    SGMedia = new QTableWidget(this);
    SGMedia->setObjectName("SGMedia");
    SGMedia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGMedia->setSelectionMode(QAbstractItemView::SingleSelection);
    SGMedia->horizontalHeader()->setDefaultSectionSize(40);
    SGMedia->verticalHeader()->setDefaultSectionSize(18);
    SBCheckErrorMode = new QPushButton(QString::fromUtf8("Проверить"), this);
    SBCheckErrorMode->setToolTip(
        QString::fromUtf8("Проверить медиаплан на повторы рекламы и дикторов"));
    SGErrorMode = new QTableWidget(0, 4, this);
    SGErrorMode->setObjectName("SGErrorMode");
    SGErrorMode->setMaximumWidth(220);
    SGErrorMode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGErrorMode->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGErrorMode->verticalHeader()->hide();
    SGErrorMode->horizontalHeader()->setStretchLastSection(true);
    SGErrorMode->setHorizontalHeaderLabels({QString::fromUtf8("Дата"), QString::fromUtf8("Время"),
                                            QString::fromUtf8("№"),
                                            QString::fromUtf8("Реклама/диктор")});
    for (int c = 0; c < 3; ++c)
        SGErrorMode->setColumnWidth(c, 40);
    Lab_Roll_MPlan = new QLabel(this);
    LAccount = new QLabel(this);
    SBPrintAccount = new QPushButton(QString::fromUtf8("Печать счета"), this);
    SBPrintAccount->setObjectName("SBPrintAccount");
    SBExportTxt = new QPushButton(QString::fromUtf8("Экспорт в txt (PG)"), this);
    SBExportTxt->setObjectName("SBExportTxt");
    PanSelection = new TMarksPanel(
        batch_,
        [this] {
            return std::pair{SGMedia->currentColumn(), SGMedia->currentRow()};
        },
        [this] { ViewCurrentMonth(); }, this);
    PanSelection->setMaximumWidth(220);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf8("Заказ"), this));
    top->addWidget(CBOrder);
    top->addWidget(new QLabel(QString::fromUtf8("Дата с"), this));
    top->addWidget(DEStart);
    top->addWidget(new QLabel(QString::fromUtf8("по"), this));
    top->addWidget(DEEnd);
    top->addWidget(SBApply);
    top->addStretch();
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QString::fromUtf8("Назначать/снимать:"), this));
    options->addWidget(RBSelected);
    options->addWidget(RBEvery);
    options->addWidget(RxStep);
    options->addWidget(CBCalcSize);
    options->addWidget(CBOnlyExecute);
    options->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(ListRoll, 1);
    left->addWidget(SBCheckErrorMode);
    left->addWidget(SGErrorMode, 1);
    left->addWidget(PanSelection, 1);
    auto* centre = new QHBoxLayout;
    centre->addLayout(left);
    centre->addWidget(SGMedia, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Lab_Roll_MPlan);
    bottom->addStretch();
    bottom->addWidget(LAccount);
    bottom->addWidget(SBPrintAccount);
    bottom->addWidget(SBExportTxt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(options);
    layout->addLayout(centre, 1);
    layout->addLayout(bottom);

    const TDateTime today = Date();
    DEStart->setDate(ToQDate(today));
    DEEnd->setDate(ToQDate(today).addMonths(1));
    connect(CBOrder, &QComboBox::currentIndexChanged, this, [this] { CBOrderChange(); });
    connect(SBApply, &QPushButton::clicked, this, [this] { SBApplyClick(); });
    connect(ListRoll, &QListWidget::currentRowChanged, this, [this](int row) {
        plan_.CurrentRoll = row;
        ViewCurrentMonth();
    });
    connect(SGMedia, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { SGMediaDblClick(row, column); });
    connect(SBCheckErrorMode, &QPushButton::clicked, this, [this] { SBCheckErrorModeClick(); });
    connect(SBPrintAccount, &QPushButton::clicked, this, [this] { SBPrintAccountClick(); });
    connect(SBExportTxt, &QPushButton::clicked, this, [this] { RunAdvTextExport(plan_); });
    connect(SGErrorMode, &QTableWidget::cellDoubleClicked, this,
            [this](int line, int) { SGErrorModeDblClick(line); });
    for (QCheckBox* box : {CBCalcSize, CBOnlyExecute})
        connect(box, &QCheckBox::toggled, this, [this] {
            plan_.CalcSize = CBCalcSize->isChecked();
            plan_.OnlyExecute = CBOnlyExecute->isChecked();
            for (size_t r = 0; r < plan_.Plan.Rows.size(); ++r)
                for (int d = 0; d < plan_.Plan.Days(); ++d)
                    plan_.Block_Content(d, static_cast<int>(r));
            ViewCurrentMonth();
        });
    plan_.UpdateShapeAndConnect();
}

void TFr_AMediaPlan::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Run();
}

void TFr_AMediaPlan::Run()
{
    const TAdvOrderRec* current = plan_.Order();
    orders_ = lists_.Orders;
    const QSignalBlocker blocker(CBOrder);
    CBOrder->clear();
    int selected = orders_.empty() ? -1 : 0;
    for (size_t i = 0; i < orders_.size(); ++i) {
        CBOrder->addItem(OrderCaption(*orders_[i]));
        if (orders_[i] == current)
            selected = static_cast<int>(i);
    }
    CBOrder->setCurrentIndex(selected);
    if (selected >= 0 && orders_[static_cast<size_t>(selected)] != current)
        CBOrderChange();
}

void TFr_AMediaPlan::CBOrderChange()
{
    const int index = CBOrder->currentIndex();
    if (index < 0 || index >= static_cast<int>(orders_.size()))
        return;
    plan_.GoToOrder(orders_[static_cast<size_t>(index)]);
    if (!account_)
        account_ = std::make_unique<TAccount>(plan_);
    {
        const QSignalBlocker blocker(ListRoll);
        ListRoll->clear();
        for (const TAdvRollRec* roll : plan_.OrderRolls())
            ListRoll->addItem(QString::fromStdString(roll->Name));
        ListRoll->setCurrentRow(plan_.CurrentRoll);
    }
    SBApplyClick();
}

void TFr_AMediaPlan::SBApplyClick()
{
    plan_.SetPeriod(FromQDate(DEStart->date()), FromQDate(DEEnd->date()));
    repeats_.clear();  // a new period has not been checked
    SGErrorMode->setRowCount(0);
    DEStart->setDate(ToQDate(plan_.Plan.Start));
    DEEnd->setDate(ToQDate(plan_.Plan.End));
    ViewCurrentMonth();
}

void TFr_AMediaPlan::SGMediaDblClick(int row, int column)
{
    if (batch_.Marking) {
        batch_.ClickInSelect(column, row);
        PanSelection->Selection_Show();
        return;
    }
    TSetRun run;
    run.Row = row;
    run.Day = column;
    run.Every = RBEvery->isChecked();
    run.Step = RxStep->value();
    plan_.SetDeSetRun(run);
    ViewCurrentMonth();
}

void TFr_AMediaPlan::SBCheckErrorModeClick()
{
    repeats_ = plan_.CheckRepeats();
    SGErrorMode->setRowCount(static_cast<int>(repeats_.size()));
    for (size_t i = 0; i < repeats_.size(); ++i) {
        const TRepeatEntry& entry = repeats_[i];
        const QStringList texts{QString::fromStdString(FormatDateTime("dd.mm", entry.When)),
                                QString::fromStdString(FormatDateTime("hh:nn", entry.When)),
                                QString::number(entry.Number), QString::fromStdString(entry.Text)};
        // Repeats of what is advertised light red, of the announcer yellow.
        const QColor colour = entry.Kind == 0 ? QColor(255, 240, 240) : QColor(255, 255, 64);
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setBackground(colour);
            SGErrorMode->setItem(static_cast<int>(i), c, item);
        }
    }
}

void TFr_AMediaPlan::SGErrorModeDblClick(int line)
{
    if (line < 0 || line >= static_cast<int>(repeats_.size()))
        return;
    const TRepeatEntry& entry = repeats_[static_cast<size_t>(line)];
    const int day = static_cast<int>(entry.When - plan_.Plan.Start);
    const double time = entry.When - std::trunc(entry.When);
    for (size_t r = 0; r < plan_.Plan.Rows.size(); ++r)
        if (std::abs(plan_.Plan.Rows[r].Time - time) < 1.0 / 86400) {
            SGMedia->setCurrentCell(static_cast<int>(r), day);
            return;
        }
}

void TFr_AMediaPlan::SBPrintAccountClick()
{
    if (!account_ || !plan_.Order())
        return;
    account_->SetOrder(plan_.Order());
    PrintAccount(*account_, lists_, *plan_.Order());
}

void TFr_AMediaPlan::ViewCurrentMonth()
{
    const TAdvMPlan& p = plan_.Plan;
    SGMedia->setRowCount(static_cast<int>(p.Rows.size()));
    SGMedia->setColumnCount(p.Rows.empty() ? 0 : p.Days());
    SGMedia->setEnabled(!p.Rows.empty());
    const TDateTime now = Now();
    int total = 0;
    for (int d = 0; d < SGMedia->columnCount(); ++d) {
        int dayTotal = 0;
        for (int r = 0; r < SGMedia->rowCount(); ++r) {
            const TAdvBlock& block = p.Rows[static_cast<size_t>(r)].Blocks[static_cast<size_t>(d)];
            const int count = block.Exists ? plan_.OrderOutputs(r, d) : 0;
            dayTotal += count;
            auto* item = new QTableWidgetItem(count > 0 ? QString::number(count) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            QColor colour = Qt::white;
            if (!block.Exists)
                colour = NoBlock;
            else if (batch_.IsMarked(r, d))
                colour = MarkedBlock;
            else if (plan_.HasCurrent(r, d))
                colour = CurrentSpot;
            else if (plan_.BlockDateTime(r, d) < now)
                colour = PastBlock;
            item->setBackground(colour);
            SGMedia->setItem(r, d, item);
        }
        total += dayTotal;
        const QDate date = ToQDate(p.Start + d);
        SGMedia->setHorizontalHeaderItem(
            d, new QTableWidgetItem(QString::fromUtf8(DayNames[date.dayOfWeek() - 1]) + "\n" +
                                    QString::number(date.day()) + "\n" +
                                    (dayTotal > 0 ? QString::number(dayTotal) : QString())));
    }
    for (int r = 0; r < SGMedia->rowCount(); ++r) {
        const int minutes = p.Rows[static_cast<size_t>(r)].Ms / 60000;
        SGMedia->setVerticalHeaderItem(r, new QTableWidgetItem(QString::fromStdString(Format(
                                              "%2.2d:%2.2d", {minutes / 60, minutes % 60}))));
    }
    Lab_Roll_MPlan->setText(QString::fromUtf8("Роликов: ") + QString::number(total));
    ShowAccount();
}

void TFr_AMediaPlan::ShowAccount()
{
    if (!account_ || !plan_.Order()) {
        LAccount->clear();
        return;
    }
    account_->SetOrder(plan_.Order());
    std::string text = Format("Сумма: %.2f  Скидка: %.2f  Итого к оплате: %.2f %s",
                              {account_->Gross.AsDouble(), account_->Discount.AsDouble(),
                               account_->Total.AsDouble(), OfficeSettings.Currency});
    if (!account_->Problem.empty())
        text += " (" + account_->Problem + ")";
    LAccount->setText(QString::fromStdString(text));
}
