/*
 * Runs the media plan page: choosing an order and a period, showing its blocks as a grid of days
 * by times, and placing spots by double-click. plan_ holds the data; the controls write their
 * settings into it or into view_, and ViewCurrentMonth redraws the grid, the totals and the block
 * panel from both. Choosing an order leads through CBOrderChange, SBApplyClick, LoadRolls and
 * ListRollClick, in that order, since the spot list depends on the period. Signals are blocked or
 * loading_ is set while controls are filled by code, to avoid repeated redraws. When catalogue
 * records are about to go, ForgetRecords drops the pointers and keeps keys, by which the selection
 * is restored.
 */
#include "office/mediaplan/Fr_AMediaPlan.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/AccountPrint.h"
#include "office/mediaplan/AdvExpTxtPGWindow.h"
#include "office/mediaplan/BlockAnalysis.h"
#include "office/mediaplan/BlockPanel.h"
#include "office/mediaplan/FAdvSetExp.h"
#include "office/mediaplan/FMediaVid.h"
#include "office/mediaplan/FrAdvDouble.h"
#include "office/mediaplan/FrBlockPanel.h"
#include "office/mediaplan/Fr_AccOrderParm.h"
#include "office/mediaplan/Fr_Account_Print.h"
#include "office/mediaplan/MediaGridMenu.h"
#include "office/mediaplan/MediaPlanMarksPanel.h"
#include "office/mediaplan/PlanRolls.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/SharedSettings.h"
#include "platform/rtl/Format.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/ScrollColumn.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/FRMessage.h"

namespace {

// Extra data of a grid cell, set by ViewCurrentMonth and read by the delegate below. A cell
// without these values yields an invalid colour and a fraction of 0, and so gets neither strip nor
// bar.
enum TCellRole { StripRole = Qt::UserRole, FillRole, FillColorRole };
const QColor MarkedBlock(0, 255, 0);

// An order without a client still gets a caption, which then starts with the colon, as in ":
// 15/2020".
QString OrderCaption(const TAdvOrderRec& order)
{
    return QString::fromStdString((order.Client ? order.Client->ShortName : std::string()) + ": " +
                                  std::to_string(order.Order) + "/" + std::to_string(order.Year));
}

// The order of the items is part of their meaning: the page uses the index of the chosen item as
// the number of the mode, so an item inserted in the middle would shift those after it.
QComboBox* NewCombo(QWidget* parent, const char* name, const char* hint,
                    std::initializer_list<const char*> items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setToolTip(QString::fromUtf8(hint));
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return box;
}

// A checked option box is painted olive.
void Color_Check(QCheckBox* box)
{
    box->setStyleSheet(box->isChecked() ? "QCheckBox { background-color: rgb(192, 192, 0); }" : "");
}

// The highlight strip at the right edge and the fill bar along the bottom of a block cell.
class TMediaCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The usual cell is painted first and the marks go over it. The fill band is repainted in the
    // cell's own background before the bar is drawn, so text reaching down there does not show
    // beside the bar. The bar is cut to whole pixels: in a cell 40 pixels wide the band has 38,
    // and a fraction of 0.5 fills 19.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect r = option.rect;
        const QColor strip = index.data(StripRole).value<QColor>();
        if (strip.isValid())
            painter->fillRect(QRect(r.right() - 5, r.top() + 2, 4, 11), strip);
        const double fraction = index.data(FillRole).toDouble();
        if (fraction > 0) {
            const QRect band(r.left() + 1, r.bottom() - 6, r.width() - 2, 5);
            painter->fillRect(band, index.data(Qt::BackgroundRole).value<QBrush>());
            const QRect bar(band.left(), band.top(),
                            static_cast<int>(std::trunc(fraction * band.width())), band.height());
            painter->fillRect(bar, index.data(FillColorRole).value<QColor>());
            // A bar of up to a fifth of the width gets no outline. The rectangle is made one pixel
            // smaller because drawRect with a thin pen reaches one pixel beyond the given size.
            if (fraction > 0.2) {
                painter->setPen(Qt::black);
                painter->drawRect(bar.adjusted(0, 0, -1, -1));
            }
        }
    }
};

}  // namespace

// Builds the page and then reads the stored options. The order of the steps is binding:
// MakeOptions creates boxes that MakeLeft puts into its layout, and MakeLeft also needs the marks
// panel and the account and export buttons made here. The catalogue is held by reference and must
// outlive the page. The watch registered above calls ForgetRecords with the kinds of record that
// are going.
TFr_AMediaPlan::TFr_AMediaPlan(TAdvCatalogue& lists, QWidget* parent)
    : QWidget(parent),
      lists_(lists),
      plan_(lists),
      watch_(lists.Watch([this](TAdvRecordKinds going) { ForgetRecords(going); }))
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
        PrepareTypedEdit(*edit);
    }
    SBApply = new QPushButton(QString::fromUtf8("Применить"), this);
    SBFirst = new QPushButton(QString::fromUtf8("Переход..."), this);
    PopTomor = new QMenu(this);
    const std::pair<const char*, TPlanPreset> presets[] = {
        {"C сегодняшнего дня на месяц", TPlanPreset::Today},
        {"С завтрашнего дня", TPlanPreset::Tomorrow},
        {"C даты создания заказа", TPlanPreset::OrderDate},
        {"С первого назначения месяц", TPlanPreset::FirstPlacement},
        {"Вся кампания", TPlanPreset::Campaign}};
    for (const auto& [caption, preset] : presets)
        connect(PopTomor->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, preset = preset] { ApplyPreset(preset); });
    SBShowFilters = new QPushButton(">>", this);
    SBShowFilters->setToolTip(QString::fromUtf8("Фильтры часов и цветов блоков"));
    SBShowFilters->setMaximumWidth(32);

    SGMedia = new QTableWidget(this);
    SGMedia->setObjectName("SGMedia");
    SGMedia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGMedia->setSelectionMode(QAbstractItemView::SingleSelection);
    SGMedia->horizontalHeader()->setDefaultSectionSize(40);
    // Matches the narrowest column of 20 pixels that ViewCurrentMonth sets; with a larger minimum
    // the header would refuse that width.
    SGMedia->horizontalHeader()->setMinimumSectionSize(20);
    SGMedia->verticalHeader()->setDefaultSectionSize(18);
    // A table does not take ownership of its delegate, so the table is also given as the parent
    // and deletes it.
    SGMedia->setItemDelegate(new TMediaCellDelegate(SGMedia));
    SGMedia->setMouseTracking(true);
    PanBlock = new TFrBlockPanel(plan_, this);
    PanBlock->setMinimumWidth(250);
    Lab_Roll_MPlan = new QLabel(this);
    L_Itog_MPlan = new QPushButton(this);
    L_Itog_MPlan->setFlat(true);
    L_Itog_MPlan->setToolTip(QString::fromUtf8("Секунды / часы:минуты:секунды"));
    LAccount = new QLabel(this);
    SBar = new QLabel(this);
    SBar->setObjectName("SBar");
    SBar->setFrameShape(QFrame::StyledPanel);
    SBSetAccount = new QPushButton(QString::fromUtf8("Параметры счета"), this);
    SBSetAccount->setObjectName("SBSetAccount");
    SBPrintAccount = new QPushButton(QString::fromUtf8("Печать счета"), this);
    SBPrintAccount->setObjectName("SBPrintAccount");
    SBExportTxt = new QPushButton(QString::fromUtf8("Экспорт в txt (PG)"), this);
    SBExportTxt->setObjectName("SBExportTxt");
    SBExport = new QPushButton(QString::fromUtf8("Медиаплан в файл"), this);
    SBExport->setObjectName("SBExport");
    SBExpList = new QPushButton(QString::fromUtf8("План блоков"), this);
    SBExpList->setObjectName("SBExpList");
    // The marks panel works on the page's batch_ and asks for the current cell through the first
    // function, which answers with the column, that is the day, before the row. The second
    // function lets it have the grid redrawn.
    PanSelection = new TMarksPanel(
        batch_,
        [this] {
            return std::pair{SGMedia->currentColumn(), SGMedia->currentRow()};
        },
        [this] { ViewCurrentMonth(); }, this);
    PanSelection->CurrentAdvertises = [this] {
        const TAdvRollRec* roll = plan_.Current();
        return roll ? roll->Mode : std::string();
    };
    PanSelection->setMaximumWidth(220);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf8("Заказ"), this));
    top->addWidget(CBOrder);
    top->addWidget(new QLabel(QString::fromUtf8("Дата с"), this));
    top->addWidget(DEStart);
    top->addWidget(new QLabel(QString::fromUtf8("по"), this));
    top->addWidget(DEEnd);
    top->addWidget(SBApply);
    top->addWidget(SBFirst);
    top->addWidget(SBShowFilters);
    top->addStretch();
    QWidget* options = MakeOptions();  // the spot list's boxes are made there
    auto* split = new QSplitter(Qt::Horizontal, this);
    // The spot card, spot list, repeats and marks do not fit a low screen together: the column
    // scrolls rather than pressing its boxes into each other.
    auto* leftScroll = new QScrollArea(this);
    leftScroll->setWidget(MakeLeft());
    leftScroll->setWidgetResizable(true);
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setMinimumWidth(220);
    leftScroll->setMaximumWidth(320);
    LetWheelScrollColumn(*leftScroll);
    split->addWidget(leftScroll);
    split->addWidget(MakeFilters());
    split->addWidget(SGMedia);
    split->addWidget(PanBlock);
    // Index 2 is the grid, after the left column and the filters: it takes the extra width when
    // the window grows.
    split->setStretchFactor(2, 1);
    split->setChildrenCollapsible(false);
    // Totals, the account's sums and the output buttons wrap on a narrow screen.
    auto* bottomPanel = new QWidget(this);
    auto* bottom = new TFlowLayout(bottomPanel);
    bottom->addGroup({Lab_Roll_MPlan, L_Itog_MPlan});
    bottom->addWidget(LAccount);
    bottom->addGroup({SBSetAccount, SBPrintAccount, SBExportTxt, SBExport, SBExpList});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(options);
    layout->addWidget(split, 1);
    layout->addWidget(bottomPanel);
    layout->addWidget(SBar);

    // The default period is today and one month on. Setting the two dates loads nothing: a period
    // takes effect in SBApplyClick.
    const TDateTime today = Date();
    DEStart->setDate(ToQDate(today));
    DEEnd->setDate(ToQDate(today).addMonths(1));
    connect(CBOrder, &QComboBox::currentIndexChanged, this, [this] { CBOrderChange(); });
    connect(SBApply, &QPushButton::clicked, this, [this] { SBApplyClick(); });
    connect(SBFirst, &QPushButton::clicked, this,
            [this] { PopTomor->popup(QCursor::pos() + QPoint(10, 2)); });
    connect(SBShowFilters, &QPushButton::clicked, this, [this] { SBShowFiltersClick(); });
    connect(SGMedia, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { SGMediaDblClick(row, column); });
    NAnalyze = new QAction(QString::fromUtf8("Анализ блоков"), SGMedia);
    nMenuIntellect = new QAction(QString::fromUtf8("Попытаться разрешить конфликт"), SGMedia);
    GridMenu = new TMediaGridMenu(*this, NAnalyze, nMenuIntellect);
    connect(NAnalyze, &QAction::triggered, this, [this] { NAnalyzeClick(); });
    connect(nMenuIntellect, &QAction::triggered, this, [this] { SBModeIntellectClick(); });
    connect(SGMedia, &QTableWidget::itemSelectionChanged, this, [this] { SGMediaClick(); });
    connect(L_Itog_MPlan, &QPushButton::clicked, this, [this] {
        MediaTotalInSeconds = !MediaTotalInSeconds;
        ViewCurrentMonth();
    });
    PanBlock->OnBlockStored = [this] { ViewCurrentMonth(); };
    // Goes to the spot of a line double-clicked in the block panel. A line of another order first
    // switches the page to that order, which also loads its spot list. The search by name
    // therefore has to read the list after the switch. If the spot is not in the list, the current
    // spot stays as it is.
    PanBlock->OnSpotLine = [this](const TBlockItem& item) {
        if (!plan_.Order() || item.Order != plan_.Order()->Order ||
            item.Year != plan_.Order()->Year) {
            CanActivateMediaPlan();
            SelectOrder(lists_.FindOrder(item.Order, item.Year));
        }
        const auto& rolls = plan_.OrderRolls();
        for (size_t i = 0; i < rolls.size(); ++i)
            if (rolls[i]->Name == item.Name) {
                // Choosing the cell sends the selection signal, and ListRollClick makes the spot
                // current in the plan.
                ListRoll->setCurrentCell(static_cast<int>(i), 1);
                return;
            }
    };
    plan_.UpdateShapeAndConnect();
    LoadColors();
    ReadPlanMode();
}

// Creates the view and placing settings and connects them. The handlers that redraw or reload
// check loading_, because ReadPlanMode later sets many of these controls in a row. The boxes
// CBUsed and CBAutoErrorMode are made here but placed by MakeLeft.
QWidget* TFr_AMediaPlan::MakeOptions()
{
    auto* panel = new QWidget(this);
    CBShowMode = NewCombo(panel, "CBShowMode", "Выбор вида (цвет)",
                          {"Ролик в этом заказе", "Все заказы ролика ", "Весь заказ",
                           "Карта роликов клиента", "Заполнение блоков", "Что рекламирует"});
    // Left empty here: Fill_CBiNum lists the numbers that suit the chosen view and keeps the mode
    // in the data of each item, as the index alone does not tell it.
    CBiNum = NewCombo(panel, "CBiNum", "Число в сетке", {});
    CBUseOver = NewCombo(panel, "CBUseOver", "Выбор режима вертикальной подсветки",
                         {"Нет", "Заполнение блоков", "Занятость позиции", "Что рекламирует"});
    CBFullMode = NewCombo(panel, "CBFullMode", "Выбор заполнения блока",
                          {"Нет", "Только реклама", "Всё заполнение"});
    CBPosition = NewCombo(panel, "CBPosition", "Позиция ролика в блоке", {"Любое"});
    // Index 0 means any position and index p means position p, so the index goes into
    // plan_.Position without conversion.
    for (int p = 1; p <= 20; ++p)
        CBPosition->addItem(QString::number(p));
    CBRandom = new QCheckBox(QString::fromUtf8("Ставить в блоке случайным"), panel);
    CBCheckMode = new QCheckBox(QString::fromUtf8("Перемещать при конфликте"), panel);
    RBSelected = new QRadioButton(QString::fromUtf8("В выделенном"), panel);
    RBEvery = new QRadioButton(QString::fromUtf8("В каждый"), panel);
    RBSelected->setChecked(true);
    RxStep = new TIntEdit(panel);
    RxStep->setRange(1, 32);
    RxStep->setSuffix(QString::fromUtf8(" дн."));
    RxStep->hide();
    CBCalcSize = new QCheckBox(QString::fromUtf8("Расчётное время"), panel);
    CBCalcSize->setToolTip(QString::fromUtf8("Считать фактическое время ролика или расчетное"));
    CBOnlyExecute = new QCheckBox(QString::fromUtf8("Принятые заказы"), panel);
    CBOnlyExecute->setToolTip(
        QString::fromUtf8("Считать свободное и занятое время только у принятых заказов"));
    CBUsed = new QCheckBox(QString::fromUtf8("Используемые ролики"), panel);
    CBUsed->setToolTip(QString::fromUtf8("Все ролики клиента / Только участвующие в этом заказе"));
    CBAutoErrorMode = new QCheckBox(QString::fromUtf8("Автоматически"), panel);
    CBAutoErrorMode->setToolTip(QString::fromUtf8("Проверять повторы при выборе блока"));
    RXFreeSize = new TIntEdit(panel);
    RXFreeSize->setRange(0, 9999);
    RXFreeSize->setToolTip(QString::fromUtf8("Считать блок почти заполнен за (сек)"));
    // Set before the signal is connected, so that it causes no redraw while the page is still
    // being built.
    RXFreeSize->setValue(MediaFreeSize);
    SB_ShowConfirm = new QPushButton("->", panel);
    SB_ShowConfirm->setMaximumWidth(28);
    SB_ShowConfirm->setToolTip(QString::fromUtf8("Вопросы при назначении"));
    PanConfirmation = new QWidget(panel);
    auto* confirm = new QHBoxLayout(PanConfirmation);
    confirm->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> buttons[] = {{"К", "Повтор клиента в блоке"},
                                                           {"Р", "Повтор ролика в блоке"},
                                                           {"Б", "Переполнение блока"},
                                                           {"ПП", "Планируемая строгая позиция"}};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = new QPushButton(QString::fromUtf8(buttons[i].first), PanConfirmation);
        button->setToolTip(QString::fromUtf8(buttons[i].second));
        button->setMaximumWidth(30);
        confirm->addWidget(button);
        SB_Conf.push_back(button);
        // The buttons use bits 1 to 4 of the confirmation mask. Bit 0 belongs to the arrow button
        // and tells whether this row of buttons is open.
        connect(button, &QPushButton::clicked, this,
                [this, bit = static_cast<int>(i) + 1] { Confirmation_Change(bit); });
    }

    // The view and placing settings wrap onto further rows on a narrow screen, each caption
    // staying with its control and whole.
    auto* flow = new TFlowLayout(panel);
    const auto label = [panel](const char* text) { return new QLabel(QString::fromUtf8(text), panel); };
    flow->addGroup({label("Вид"), CBShowMode});
    flow->addGroup({label("Число"), CBiNum});
    flow->addGroup({label("Подсветка"), CBUseOver});
    flow->addGroup({label("Заполнение"), CBFullMode});
    flow->addGroup({label("Почти заполнен за (сек)"), RXFreeSize});
    flow->addGroup({label("Назначать/снимать:"), RBSelected, RBEvery, RxStep});
    flow->addGroup({label("Позиция"), CBPosition});
    for (QWidget* box : {static_cast<QWidget*>(CBRandom), static_cast<QWidget*>(CBCheckMode),
                         static_cast<QWidget*>(CBCalcSize), static_cast<QWidget*>(CBOnlyExecute)})
        flow->addWidget(box);
    flow->addGroup({SB_ShowConfirm, PanConfirmation});

    // The list of numbers is refilled even while options are being loaded, because it has to suit
    // the view in any case; just the redraw is held back.
    connect(CBShowMode, &QComboBox::currentIndexChanged, this, [this] {
        Fill_CBiNum();
        if (!loading_)
            ViewCurrentMonth();
    });
    for (QComboBox* box : {CBiNum, CBUseOver, CBFullMode})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_)
                ViewCurrentMonth();
        });
    connect(RBEvery, &QRadioButton::toggled, RxStep, &QWidget::setVisible);
    // Random placing and a fixed position exclude each other, so each handler resets the other
    // control. This does not go round in circles: random resets the position to index 0, and the
    // position handler leaves the random box alone for 0.
    connect(CBRandom, &QCheckBox::toggled, this, [this](bool on) {
        plan_.Random = on;
        if (on)
            CBPosition->setCurrentIndex(0);
    });
    connect(CBPosition, &QComboBox::currentIndexChanged, this, [this](int index) {
        plan_.Position = std::max(index, 0);
        if (index > 0)
            CBRandom->setChecked(false);
    });
    connect(CBCheckMode, &QCheckBox::toggled, this, [this](bool on) { plan_.CheckMode = on; });
    for (QCheckBox* box : {CBCalcSize, CBOnlyExecute})
        connect(box, &QCheckBox::toggled, this, [this, box] {
            Color_Check(box);
            if (!loading_)
                ApplyCounting();
        });
    connect(CBUsed, &QCheckBox::toggled, this, [this] {
        Color_Check(CBUsed);
        if (!loading_)
            LoadRolls();
    });
    // The threshold is kept in MediaFreeSize, outside this page's own fields. ListRollClick
    // overwrites it when a spot is chosen, so a value typed here holds until then.
    connect(RXFreeSize, &QSpinBox::valueChanged, this, [this](int value) {
        MediaFreeSize = value;
        if (!loading_)
            ViewCurrentMonth();
    });
    connect(SB_ShowConfirm, &QPushButton::clicked, this, [this] { Confirmation_Change(0); });
    return panel;
}

// Builds the left column: the spot card, the spot list, the repeats and the marks. It also
// connects the account and export buttons, which the constructor has created by then.
QWidget* TFr_AMediaPlan::MakeLeft()
{
    auto* left = new QWidget(this);
    ERollClient = new QLineEdit(left);
    ERollMode = new QLineEdit(left);
    ERollAnnouncer = new QLineEdit(left);
    ERollSize = new QLineEdit(left);
    for (QLineEdit* box : {ERollClient, ERollMode, ERollAnnouncer, ERollSize})
        box->setReadOnly(true);
    ERollSize->setMaximumWidth(70);
    ListRoll = new QTableWidget(0, 3, left);
    ListRoll->setObjectName("ListRoll");
    ListRoll->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListRoll->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListRoll->setSelectionMode(QAbstractItemView::SingleSelection);
    ListRoll->verticalHeader()->hide();
    ListRoll->verticalHeader()->setDefaultSectionSize(18);
    ListRoll->setHorizontalHeaderLabels(
        {QString::fromUtf8("№"), QString::fromUtf8("Ролики заказа"), QString::fromUtf8("ПП")});
    ListRoll->setColumnWidth(0, 26);
    ListRoll->setColumnWidth(2, 28);
    ListRoll->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The list's mouse events arrive at the viewport, where eventFilter turns them into dragging a
    // spot and opening the position menu.
    ListRoll->viewport()->installEventFilter(this);
    PopMenu_SetPlace = new QMenu(this);
    // The place of a caption in this array is the position code given to SetRollPosition, so the
    // captions must stay in step with the pp constants. The code is also stored in the action, and
    // eventFilter compares it with the spot's InBlock to tick the right entry.
    const char* const places[] = {"Любым",     "Первым",       "Вторым",      "Третьим",
                                  "Последним", "Перед влетом", "После вылета"};
    for (int p = 0; p < ppCount; ++p) {
        if (p == ppBeforeStart)
            PopMenu_SetPlace->addSeparator();
        QAction* action = PopMenu_SetPlace->addAction(QString::fromUtf8(places[p]));
        connect(action, &QAction::triggered, this, [this, p] { SetRollPosition(p); });
        action->setCheckable(true);
        action->setData(p);
    }
    SBCheckErrorMode = new QPushButton(QString::fromUtf8("Проверить"), left);
    SBCheckErrorMode->setToolTip(
        QString::fromUtf8("Проверить медиаплан на повторы рекламы и дикторов"));
    SGErrorMode = new QTableWidget(0, 4, left);
    SGErrorMode->setObjectName("SGErrorMode");
    SGErrorMode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGErrorMode->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGErrorMode->verticalHeader()->hide();
    SGErrorMode->horizontalHeader()->setStretchLastSection(true);
    SGErrorMode->setHorizontalHeaderLabels({QString::fromUtf8("Дата"), QString::fromUtf8("Время"),
                                            QString::fromUtf8("№"),
                                            QString::fromUtf8("Реклама/диктор")});
    for (int c = 0; c < 3; ++c)
        SGErrorMode->setColumnWidth(c, 40);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(CBUsed);
    sizeRow->addStretch();
    sizeRow->addWidget(ERollSize);
    auto* layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QString::fromUtf8("Ролик - Клиент"), left));
    layout->addWidget(ERollClient);
    layout->addWidget(new QLabel(QString::fromUtf8("Рекламирует"), left));
    layout->addWidget(ERollMode);
    layout->addWidget(new QLabel(QString::fromUtf8("Диктор"), left));
    layout->addWidget(ERollAnnouncer);
    layout->addLayout(sizeRow);
    layout->addWidget(ListRoll, 2);
    layout->addWidget(SBCheckErrorMode);
    layout->addWidget(SGErrorMode, 1);
    layout->addWidget(CBAutoErrorMode);
    layout->addWidget(PanSelection, 1);
    left->setMinimumWidth(200);
    left->setMaximumWidth(300);

    connect(ListRoll, &QTableWidget::itemSelectionChanged, this, [this] { ListRollClick(); });
    connect(SBCheckErrorMode, &QPushButton::clicked, this, [this] { SBCheckErrorModeClick(); });
    connect(SBPrintAccount, &QPushButton::clicked, this, [this] { SBPrintAccountClick(); });
    connect(SBSetAccount, &QPushButton::clicked, this, [this] { SBSetAccountClick(); });
    connect(SBExportTxt, &QPushButton::clicked, this, [this] { SBtxtPGClick(); });
    connect(SBExport, &QPushButton::clicked, this, [this] { SBExportClick(); });
    connect(SBExpList, &QPushButton::clicked, this, [this] { SBExpListClick(); });
    connect(SGErrorMode, &QTableWidget::cellDoubleClicked, this,
            [this](int line, int) { SGErrorModeDblClick(line); });
    return left;
}

// Builds the filter column, which stays hidden until SBShowFiltersClick. Ticking a colour or an
// hour changes the boxes alone; the plan takes the filter over when an OK button or a template
// calls SBFilterSetClick.
QWidget* TFr_AMediaPlan::MakeFilters()
{
    PanFilters = new QWidget(this);
    PanFilters->setObjectName("PanFilters");
    RXFColor = new QListWidget(PanFilters);
    RXFColor->setObjectName("RXFColor");
    RXFClock = new QListWidget(PanFilters);
    RXFClock->setObjectName("RXFClock");
    RXFClock->setFlow(QListView::TopToBottom);
    RXFClock->setWrapping(true);
    RXFClock->setGridSize(QSize(56, 18));
    // Room for twelve rows of 18 pixels, so the 24 hours run down in two columns. An hour's row
    // number is the hour itself, which is how TickedFilter and ShowFilter address it.
    RXFClock->setFixedHeight(12 * 18 + 6);
    for (int h = 0; h < 24; ++h) {
        auto* item = new QListWidgetItem(QString::fromStdString(Format("%2.2d", {h})), RXFClock);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    LBShape = new QListWidget(PanFilters);
    LBShape->setObjectName("LBShape");
    auto* allColors = new QPushButton(QString::fromUtf8("Все"), PanFilters);
    auto* okColors = new QPushButton("OK", PanFilters);
    auto* allClocks = new QPushButton(QString::fromUtf8("Все"), PanFilters);
    auto* okClocks = new QPushButton("OK", PanFilters);
    auto* plus = new QPushButton("+", PanFilters);
    plus->setToolTip(QString::fromUtf8("Создать шаблон"));
    auto* save = new QPushButton(QString::fromUtf8("Сохр."), PanFilters);
    save->setToolTip(QString::fromUtf8("Сохранить шаблон"));
    auto* del = new QPushButton("-", PanFilters);
    del->setToolTip(QString::fromUtf8("Удалить шаблон"));
    const auto row = [this](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        for (QWidget* w : widgets)
            line->addWidget(w);
        return line;
    };
    auto* layout = new QVBoxLayout(PanFilters);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QString::fromUtf8("Цвета блоков"), PanFilters));
    layout->addWidget(RXFColor);
    layout->addLayout(row({allColors, okColors}));
    layout->addWidget(new QLabel(QString::fromUtf8("Часы"), PanFilters));
    layout->addWidget(RXFClock);
    layout->addLayout(row({allClocks, okClocks}));
    layout->addWidget(new QLabel(QString::fromUtf8("Шаблоны"), PanFilters));
    layout->addWidget(LBShape, 1);
    layout->addLayout(row({plus, save, del}));
    PanFilters->setFixedWidth(130);
    PanFilters->hide();

    // Ticks the whole list if at least one entry is unticked, and unticks it otherwise. With 23 of
    // 24 hours ticked, the first press ticks the last one too and the second press clears them
    // all.
    const auto selectTotal = [](QListWidget* list) {
        bool any = false;
        for (int i = 0; i < list->count(); ++i)
            any = any || list->item(i)->checkState() != Qt::Checked;
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(any ? Qt::Checked : Qt::Unchecked);
    };
    connect(allColors, &QPushButton::clicked, this, [this, selectTotal] { selectTotal(RXFColor); });
    connect(allClocks, &QPushButton::clicked, this, [this, selectTotal] { selectTotal(RXFClock); });
    connect(okColors, &QPushButton::clicked, this, [this] { SBFilterSetClick(); });
    connect(okClocks, &QPushButton::clicked, this, [this] { SBFilterSetClick(); });
    connect(LBShape, &QListWidget::itemClicked, this, [this] { LBShapeClick(); });
    connect(plus, &QPushButton::clicked, this, [this] { SBPlusShapClick(); });
    connect(save, &QPushButton::clicked, this, [this] { SBSaveShapClick(); });
    connect(del, &QPushButton::clicked, this, [this] { SbDelShapClick(); });
    return PanFilters;
}

// The order list and the account are refreshed whenever the page is shown, since orders, prices
// and rates may have been changed elsewhere in the meantime.
void TFr_AMediaPlan::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Run();
}

// Leaving the page offers to accept the current order if that has not been done, and then stores
// the view and placing options.
void TFr_AMediaPlan::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    CanActivateMediaPlan();
    SavePlanMode();
}

// Refills the order list from the catalogue and finds the previous order again by its key, taken
// from the open order or, after ForgetRecords, from forgotten_. If that order is gone, the first
// one is chosen.
void TFr_AMediaPlan::Run()
{
    const TAdvOrderRec* current = plan_.Order();
    const std::optional<TOrderKey> wanted = current ? current->Key() : forgotten_;
    orders_ = lists_.Orders;
    // The remembered key is given up once the catalogue has orders again. While it is empty the
    // key is kept for a later call.
    if (!orders_.empty())
        forgotten_.reset();
    // Refilling the box changes its index several times; without the blocker each change would
    // load an order. The one load that is needed is called below, and just when the selected
    // record is not the one already open.
    const QSignalBlocker blocker(CBOrder);
    CBOrder->clear();
    int selected = orders_.empty() ? -1 : 0;
    for (size_t i = 0; i < orders_.size(); ++i) {
        CBOrder->addItem(OrderCaption(*orders_[i]));
        if (orders_[i]->Key() == wanted)
            selected = static_cast<int>(i);
    }
    CBOrder->setCurrentIndex(selected);
    if (selected >= 0 && orders_[static_cast<size_t>(selected)] != current)
        CBOrderChange();
    else
        ShowAccount();  // by the prices and rates as stored now: they may have changed meanwhile
}

// Called with the kinds of record that are about to go. The order's key and the spot's name have
// to be read first, while the records can still be used; after that the plan, the account, the
// order list, the clipboard, the marks and the panels are emptied. Run and LoadRolls use what was
// remembered to restore the selection. If no order is open at a second call, the first key is
// kept.
void TFr_AMediaPlan::ForgetRecords(TAdvRecordKinds going)
{
    if (!(going & (akOrders | akRolls | akRollPlaces)))
        return;
    if (const TAdvOrderRec* order = plan_.Order())
        forgotten_ = order->Key();
    if (const TAdvRollRec* roll = plan_.Current())
        forgottenRoll_ = roll->Name;
    plan_.ForgetOrder();
    account_.reset();  // made again with the order, from the prices stored then
    orders_.clear();
    {
        const QSignalBlocker blocker(CBOrder);
        CBOrder->clear();
    }
    GridMenu->Clipboard().Held = {};
    PanSelection->SBSelect_ClearClick();
    // A cell outside the plan empties the block panel, so it shows nothing of the records that go.
    PanBlock->ViewBlock(-1, -1);
    ShowRolls();
    ViewCurrentMonth();
}

// Run comes first so that the box lists the orders as they are now and the index found below fits
// it. If the order is already selected, the index does not change, no signal is sent and nothing
// is loaded twice.
void TFr_AMediaPlan::SelectOrder(TAdvOrderRec* order)
{
    if (!order)
        return;
    Run();
    const auto found = std::find(orders_.begin(), orders_.end(), order);
    if (found != orders_.end())
        CBOrder->setCurrentIndex(static_cast<int>(found - orders_.begin()));
}

// Opens the order chosen in the box. An index of -1, as in an empty box, is ignored.
void TFr_AMediaPlan::CBOrderChange()
{
    const int index = CBOrder->currentIndex();
    if (index < 0 || index >= static_cast<int>(orders_.size()))
        return;
    // Asked before GoToOrder, while the plan still holds the order being left: the question
    // concerns that one, not the new one.
    CanActivateMediaPlan();
    // A month of many blocks takes a moment to load: the progress window shows it is going on.
    ShowProgress(TAdvTexts("Fr_Order").Msg("Loading", "Загрузка медиаплана"), 20);
    plan_.GoToOrder(orders_[static_cast<size_t>(index)]);
    if (!account_)
        account_ = std::make_unique<TAccount>(plan_);
    // The spots of the previous order are taken out before the period is applied, because
    // SBApplyClick redraws the grid. The new list can be made just after that, as LoadRolls reads
    // the start and end of the plan.
    plan_.SetOrderRolls({});
    ShowProgress("", 50);
    SBApplyClick();
    LoadRolls();
    ShowProgress("", 100);
    ShowProgress("", -1);
}

// Loads the chosen period and drops what belonged to the old one. The dates are read back from the
// plan afterwards, so the boxes show the period really loaded, even if SetPeriod has adjusted it.
// The archive check comes before the redraw, as it can bring spots back into the list.
void TFr_AMediaPlan::SBApplyClick()
{
    plan_.SetPeriod(FromQDate(DEStart->date()), FromQDate(DEEnd->date()));
    GridMenu->Clipboard().PeriodApplied();
    repeats_.clear();  // a new period has not been checked
    SGErrorMode->setRowCount(0);
    DEStart->setDate(ToQDate(plan_.Plan.Start));
    DEEnd->setDate(ToQDate(plan_.Plan.End));
    Check_Rolls_InArhive();
    ViewCurrentMonth();
}

// Sets the dates by one of the menu's presets and applies them like a press of the button.
// PresetPeriod gives no period when the order has no placement to count from; the user is told so
// and the dates stay as they are.
void TFr_AMediaPlan::ApplyPreset(TPlanPreset preset)
{
    const TAdvOrderRec* order = plan_.Order();
    if (!order)
        return;
    const std::optional<TPlanPeriod> period =
        PresetPeriod(preset, Date(), order->Date, order->Order, order->Year);
    if (!period) {
        texts_.Dialog("FreeOrder", mtError, mbOKOnly, "У заказа нет ни одного назначения");
        return;
    }
    DEStart->setDate(ToQDate(period->first));
    DEEnd->setDate(ToQDate(period->second));
    SBApplyClick();
}

// In marking mode a double-click marks or unmarks the cell and leaves the plan alone. Otherwise it
// places or removes the current spot, in this cell or, with RBEvery, at a step of 1 to 32 days. A
// column is a day and a row a block time.
void TFr_AMediaPlan::SGMediaDblClick(int row, int column)
{
    if (batch_.Marking) {
        batch_.ClickInSelect(column, row);
        PanSelection->BtnSelection_Show();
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
    // The redraw has refilled the block panel, which loses the chosen line; this call selects the
    // line of the current spot again.
    SGMediaClick();
}

// The block has to be shown before its spot is selected, because SelectSpot searches the lines
// that ViewBlock has just loaded. Without a current spot the index is -1. With the automatic check
// ticked, the whole plan is examined for repeats at each change of selection.
void TFr_AMediaPlan::SGMediaClick()
{
    PanBlock->ViewBlock(SGMedia->currentColumn(), SGMedia->currentRow());
    PanBlock->SelectSpot(plan_.Current() ? lists_.RollIndex(plan_.Current()->Name) : -1);
    if (CBAutoErrorMode->isChecked())
        SBCheckErrorModeClick();
}

// Fills the table line by line from repeats_, so that a table row is also the index of its entry;
// SGErrorModeDblClick depends on this, and the table must therefore not be sorted on its own.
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

// Finds the grid cell of a repeat from its moment, a number of days whose fraction is the time of
// day. With the plan starting at 45000 and a repeat at 45002.25, the day is column 2 and the time
// 0.25, or 06:00.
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

// Looks for conflicts in the plan and, if there are some, shows them with the actions the list may
// take. The functions in the host are the list's way back to this page: resolve one or all, go to
// a block, redraw the grid.
void TFr_AMediaPlan::NAnalyzeClick()
{
    const TAdvTexts texts("Fr_AMediaPlan");
    if (Analyze(plan_) == 0) {
        texts.Dialog("CheckRollOK", mtInformation, mbOKOnly,
                     "Повторов рекламы и дикторов в блоках не найдено");
        return;
    }
    TConflictHost host;
    host.Resolve = [this](int day, int row) { return IntellectMode(plan_, day, row); };
    // The conflict list names a cell by day and row, but the table expects the row first.
    host.GoTo = [this](int day, int row) { SGMedia->setCurrentCell(row, day); };
    host.Refresh = [this] { ViewCurrentMonth(); };
    host.ResolveAll = [this] { IntellectModeAll(plan_, AdvConflictList); };
    ShowAdvConflicts(AdvConflictList, host);
}

void TFr_AMediaPlan::SBModeIntellectClick()
{
    const int row = SGMedia->currentRow();
    const int day = SGMedia->currentColumn();
    if (row < 0 || day < 0)
        return;
    IntellectMode(plan_, day, row);
    ViewCurrentMonth();
    // The cell was noted before the plan was changed, and is selected again after the redraw so
    // that the user stays on the block just treated.
    SGMedia->setCurrentCell(row, day);
}

// The order is taken from the page's own list, which the dialog gets as a record to work on; if it
// is not there, or there is no account yet, nothing opens. After a confirmed change the sums are
// worked out again.
void TFr_AMediaPlan::SBSetAccountClick()
{
    const auto order = std::find(orders_.begin(), orders_.end(), plan_.Order());
    if (!account_ || order == orders_.end())
        return;
    // The dialog shows the account at the prices stored now: the plan's totals show them too.
    ShowAccount();
    if (EditAccountParams(*account_, **order))
        ShowAccount();
}

void TFr_AMediaPlan::SBPrintAccountClick()
{
    if (!account_ || !plan_.Order())
        return;
    // The account is printed at the prices stored now, and the plan's totals show the same.
    ShowAccount();
    ShowAccountDetails(*account_, lists_, *plan_.Order());
}

void TFr_AMediaPlan::SBtxtPGClick()
{
    if (plan_.Plan.Rows.empty())
        return;
    TellFiltersOn();
    ShowAdvTextExport(plan_);
}

// Writes the plan out the way it is shown: the current view number and view_ are passed on with
// the options from the dialog. Cancelling the dialog ends the method with no output made.
void TFr_AMediaPlan::SBExportClick()
{
    if (!plan_.Order())
        return;
    TellFiltersOn();
    ShowAccount();  // the output's totals and the plan's alike, at the prices stored now
    TMediaPlanOutOptions options;
    if (!ShowMediaPlanView(view_.Number == pnRollNumber, options))
        return;
    MakeMediaPlanOutput(plan_, view_, std::max(CBShowMode->currentIndex(), 0), account_.get(),
                        options);
}

void TFr_AMediaPlan::SBExpListClick()
{
    if (!plan_.Order())
        return;
    TellFiltersOn();
    ShowPlanBlocks(plan_);
}

void TFr_AMediaPlan::TellFiltersOn()
{
    // Only the loaded rows are reported.
    if (PlanFiltersOn(plan_.Filter, colors_))
        texts_.Dialog("FiltersOn", mtInformation, mbOKOnly,
                      "Включены фильтры часов или цветов: в отчет войдут только показанные блоки.");
}

// Redraws the whole grid from the plan and the view settings, then the headers, the totals, the
// account line, the legend and the block panel. It reads the plan and does not change it, so
// whatever alters the plan has to come before the call. Cells get new items each time; the table
// owns them and deletes the old ones.
void TFr_AMediaPlan::ViewCurrentMonth()
{
    const TAdvMPlan& p = plan_.Plan;
    const int view = std::max(CBShowMode->currentIndex(), 0);
    const int highlight = std::max(CBUseOver->currentIndex(), 0);
    const int fillMode = std::max(CBFullMode->currentIndex(), 0);
    // An entry's data is its mode. With an empty list there is none, and pnCount serves instead.
    view_.Number = CBiNum->currentData().isValid() ? CBiNum->currentData().toInt() : pnCount;
    SGMedia->setRowCount(static_cast<int>(p.Rows.size()));
    SGMedia->setColumnCount(p.Rows.empty() ? 0 : p.Days());
    SGMedia->setEnabled(!p.Rows.empty());
    // Five pixels more when a fill mode is on: that is the height of the bar the delegate draws
    // along the bottom of a cell.
    SGMedia->verticalHeader()->setDefaultSectionSize(fillMode > 0 ? 23 : 18);
    const TDateTime now = Now();
    const TAdvRollRec* current = plan_.Current();
    int total = 0;
    double seconds = 0;
    // Day columns share the grid's width, at least 20 pixels each.
    const int days = SGMedia->columnCount() < 2 ? 31 : SGMedia->columnCount();
    const int width = std::max(SGMedia->viewport()->width() / days - 1, 20);
    const QFont headerFont = SGMedia->horizontalHeader()->font();
    const QFontMetrics headerMetrics(headerFont);
    for (int d = 0; d < SGMedia->columnCount(); ++d) {
        int dayTotal = 0;
        const QDate date = ToQDate(p.Start + d);
        const bool weekend = date.dayOfWeek() >= 6;
        for (int r = 0; r < SGMedia->rowCount(); ++r) {
            const TAdvBlock& block = p.Rows[static_cast<size_t>(r)].Blocks[static_cast<size_t>(d)];
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            // Grey remains for a time at which this day has no block; such a cell also gets no
            // text and no hint.
            TColor colour = PlanColors::Grey;
            if (block.Exists) {
                double cellSeconds = 0;
                item->setText(QString::fromStdString(view_.CellText(r, d, view, &cellSeconds)));
                seconds += cellSeconds;
                dayTotal += view_.GetCellsItog(r, d, view);
                colour = view_.GetCellsColor(r, d, view);
                // Just a white cell is tinted, so a colour that carries information is not
                // covered. The past is tested first: a past block on a weekend is silver and not
                // pink.
                if (colour == PlanColors::White && plan_.BlockDateTime(r, d) < now)
                    colour = PlanColors::Silver;
                else if (colour == PlanColors::White && weekend)
                    colour = PlanColors::LightPink;
                if (highlight > 0) {
                    // The vertical highlight asks for a colour in the same way as the view does,
                    // with mode numbers moved up by HighlightModeBase to keep the two apart. White
                    // means that there is nothing to mark.
                    TColor strip = view_.GetCellsColor(r, d, HighlightModeBase + highlight);
                    if (strip != PlanColors::White)
                        item->setData(StripRole,
                                      ToQColor(strip == PlanColors::Yellow ? PlanColors::StripOrange
                                                                           : strip));
                }
                const TCellFill fill = view_.GetCellsFulls(block.Times, fillMode);
                if (fill.Fraction > 0 && fill.Color != PlanColors::White) {
                    item->setData(FillRole, fill.Fraction);
                    item->setData(FillColorRole, ToQColor(fill.Color));
                }
                // The row keeps its time in milliseconds from midnight: 34200000 gives 570 minutes
                // and so "09:30".
                const int minutes = p.Rows[static_cast<size_t>(r)].Ms / 60000;
                std::string hint = FormatDateTime("dd.mm.yyyy", p.Start + d) +
                                   Format(" %2.2d:%2.2d", {minutes / 60, minutes % 60});
                if (current)
                    hint += "\n" + current->Name;
                item->setToolTip(QString::fromStdString(hint));
            }
            // A mark covers whatever colour the view gave the cell. The text colour is chosen
            // after that, from the background really used.
            const QColor background = batch_.IsMarked(r, d) ? MarkedBlock : ToQColor(colour);
            item->setBackground(background);
            item->setForeground(background.lightness() < 128 ? Qt::white : Qt::black);
            SGMedia->setItem(r, d, item);
        }
        total += dayTotal;
        const QString dayTotalText = dayTotal > 0 ? QString::number(dayTotal) : QString();
        auto* header =
            new QTableWidgetItem(QString::fromStdString(DayShortName(date.dayOfWeek() - 1)) + "\n" +
                                 QString::number(date.day()) + "\n" + dayTotalText);
        if (weekend)
            header->setForeground(Qt::red);
        // A day total wider than a narrow column is written smaller rather than cut.
        const int totalWidth = headerMetrics.horizontalAdvance(dayTotalText);
        // Four pixels are kept free at the sides. In a column of 20 pixels a total 24 wide in 9
        // point is reduced to 9 * 16 / 24 = 6 point, and 5 point is the lower limit. A font sized
        // in pixels reports no positive point size and is left alone.
        if (totalWidth > width - 4 && headerFont.pointSizeF() > 0) {
            QFont smaller = headerFont;
            smaller.setPointSizeF(
                std::max(headerFont.pointSizeF() * (width - 4) / totalWidth, 5.0));
            header->setFont(smaller);
        }
        SGMedia->setHorizontalHeaderItem(d, header);
    }
    for (int r = 0; r < SGMedia->rowCount(); ++r) {
        const TMediaMS_Time& row = p.Rows[static_cast<size_t>(r)];
        const int minutes = row.Ms / 60000;
        auto* header = new QTableWidgetItem(
            QString::fromStdString(Format("%2.2d:%2.2d", {minutes / 60, minutes % 60})));
        const QColor rowColour = ToQColor(row.Color);
        header->setBackground(rowColour);
        header->setForeground(rowColour.lightness() < 128 ? Qt::white : Qt::black);
        SGMedia->setVerticalHeaderItem(r, header);
    }
    // The widths are set after the headers, when the columns and their number are final.
    for (int d = 0; d < SGMedia->columnCount(); ++d)
        SGMedia->setColumnWidth(d, width);
    Lab_Roll_MPlan->setText(QString::fromUtf8("Роликов: ") + QString::number(total));
    L_Itog_MPlan->setText(QString::fromUtf8("Времени: ") +
                          QString::fromStdString(TotalTimeText(seconds)));
    ShowAccount();
    ShowSBar();
    // The plan may have changed under the selected cell, so the block panel is loaded again. With
    // no cell selected it keeps what it shows.
    if (SGMedia->currentRow() >= 0)
        PanBlock->ViewBlock(SGMedia->currentColumn(), SGMedia->currentRow());
}

// Writes the legend under the grid: the numbers of the view and of the number mode, and what the
// colours mean. The views up to pvClientMap share one explanation, pvFill has its own and the
// remaining ones get the third.
void TFr_AMediaPlan::ShowSBar()
{
    const int view = std::max(CBShowMode->currentIndex(), 0);
    const int number = std::max(CBiNum->currentData().toInt(), 0);
    const char* key =
        view <= pvClientMap ? "LegColor0" : (view == pvFill ? "LegColor1" : "LegColor2");
    const char* builtIn =
        view <= pvClientMap
            ? "жёлтый - в блоке стоит ролик заказа"
            : (view == pvFill ? "красный - блок заполнен, жёлтый - почти заполнен"
                              : "от жёлтого до тёмно-красного - 1..5 роликов с той же рекламой");
    SBar->setText(QString::fromStdString(texts_.Msg("LegMode", "Вид ") + std::to_string(view) +
                                         ". " + texts_.Msg("LegNum", "Число ") +
                                         std::to_string(number) + ". " + texts_.Msg(key, builtIn) +
                                         "."));
}

// Offers the numbers that suit the chosen view and keeps the present one if the new view has it
// too; otherwise the first is taken. The search goes by the mode in the item's data, since the
// same mode can stand at another index. Modes are also indices into Captions, so a new mode needs
// a caption at its place.
void TFr_AMediaPlan::Fill_CBiNum()
{
    static const char* const Captions[] = {"Количество роликов", "№ заказа",
                                           "№ ролика в списке",  "Позиция ролика",
                                           "% заполнения блока", "Заполнено в секундах"};
    const QVariant remembered = CBiNum->currentData();
    // Clearing and filling would send index changes and redraw the grid from a half-filled list.
    // The callers redraw afterwards themselves.
    const QSignalBlocker blocker(CBiNum);
    CBiNum->clear();
    for (int mode : NumberModesOf(std::max(CBShowMode->currentIndex(), 0)))
        CBiNum->addItem(QString::fromUtf8(Captions[mode]), mode);
    const int found = CBiNum->findData(remembered);
    CBiNum->setCurrentIndex(found >= 0 ? found : 0);
}

// Puts the account's sums under the grid and the total into the block panel. SetOrder has to come
// before the sums are read, as they belong to the order set there. Without an account or an order
// both places are emptied, so no sum of a former order remains.
void TFr_AMediaPlan::ShowAccount()
{
    if (!account_ || !plan_.Order()) {
        LAccount->clear();
        PanBlock->ShowOrderTotals({});
        return;
    }
    account_->SetOrder(plan_.Order());
    PanBlock->ShowOrderTotals(Format("%7.2f", {account_->Total.AsDouble()}));
    std::string text = Format("Сумма: %.2f  Скидка: %.2f  Итого к оплате: %.2f %s",
                              {account_->Gross.AsDouble(), account_->Discount.AsDouble(),
                               account_->Total.AsDouble(), ReadMoneySettings().Currency});
    // Reasons are added in brackets after the sums, so a figure that could not be worked out fully
    // is not shown without its explanation.
    if (!account_->Problem.empty())
        text += " (" + account_->Problem + ")";
    // A sum of nothing says why when no grid prices the order (a new order has none yet).
    if (const std::string grid = PriceGridProblem(*account_, plan_.Order()->PayTable);
        !grid.empty())
        text += " (" + grid + ")";
    LAccount->setText(QString::fromStdString(text));
}

// Takes over the two counting options. They have to be in the plan before Block_Content goes
// through the blocks, since it is run again because of them; no list is passed, as the lines
// themselves are not needed here. ListRollClick then sets the threshold of the current spot for
// the new way of counting and redraws the grid.
void TFr_AMediaPlan::ApplyCounting()
{
    plan_.CalcSize = CBCalcSize->isChecked();
    plan_.OnlyExecute = CBOnlyExecute->isChecked();
    for (size_t r = 0; r < plan_.Plan.Rows.size(); ++r)
        for (int d = 0; d < plan_.Plan.Days(); ++d)
            plan_.Block_Content(d, static_cast<int>(r));
    ListRollClick();
}

// Makes the list of spots to work with: those used by the order in the loaded period, or those of
// the client. The period must be loaded before, because the used spots are looked up by the plan's
// start and end.
void TFr_AMediaPlan::LoadRolls()
{
    const TAdvOrderRec* order = plan_.Order();
    if (!order)
        return;
    std::vector<TAdvRollRec*> rolls;
    if (CBUsed->isChecked()) {
        rolls = UsedPlanRolls(lists_, *order, plan_.Plan.Start, plan_.Plan.End, Date());
        if (rolls.empty()) {
            // The box is switched off without its signal, which would call LoadRolls again from
            // inside itself. Its colour is normally set by that same handler, so it is set by hand
            // here.
            const QSignalBlocker blocker(CBUsed);
            CBUsed->setChecked(false);
            Color_Check(CBUsed);
            texts_.Dialog("NoUsedRoll", mtInformation, mbOKOnly,
                          "В этом периоде заказ не использует ни одного ролика: показаны все "
                          "ролики клиента");
        }
    }
    // The box is read again and not remembered from above: if the used spots came up empty it has
    // just been switched off, and the client's spots are loaded instead.
    if (!CBUsed->isChecked())
        rolls = ClientPlanRolls(lists_, *order);
    plan_.SetOrderRolls(std::move(rolls));
    // Applies when the plan has no current spot after taking the new list. The spot remembered by
    // ForgetRecords is looked for by name first, and the loop ends as soon as it is found; failing
    // that, the first spot becomes current. The name serves once and is then cleared.
    for (size_t i = 0; plan_.CurrentRoll < 0 && i < plan_.OrderRolls().size(); ++i)
        if (plan_.OrderRolls()[i]->Name == forgottenRoll_)
            plan_.CurrentRoll = static_cast<int>(i);
    forgottenRoll_.clear();
    if (plan_.CurrentRoll < 0 && !plan_.OrderRolls().empty())
        plan_.CurrentRoll = 0;
    ShowRolls();
}

// Fills the list from the plan, one row for each spot in the plan's order, so a row number is also
// the index into OrderRolls.
void TFr_AMediaPlan::ShowRolls()
{
    const auto& rolls = plan_.OrderRolls();
    {
        // While rows are filled, a selection signal would make ListRollClick overwrite
        // plan_.CurrentRoll with a passing row. The signals are held back until the current row is
        // set, and the handler is then called once.
        const QSignalBlocker blocker(ListRoll);
        ListRoll->clearContents();
        ListRoll->setRowCount(static_cast<int>(rolls.size()));
        for (size_t i = 0; i < rolls.size(); ++i) {
            const TAdvRollRec& roll = *rolls[i];
            const int r = static_cast<int>(i);
            ListRoll->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
            auto* name = new QTableWidgetItem(QString::fromStdString(roll.Name));
            TColor colour = GetAdvTypeColor(roll.Type);
            // A spot lying in the archive is shown in the same colour darkened to 0.7.
            if (roll.Recycle)
                colour = ScaleColor(colour, 0.7);
            name->setBackground(ToQColor(colour));
            name->setForeground(ToQColor(colour).lightness() < 128 ? Qt::white : Qt::black);
            ListRoll->setItem(r, 1, name);
            auto* pos = new QTableWidgetItem(QString::fromStdString(PlanPosText(roll.InBlock)));
            pos->setTextAlignment(Qt::AlignCenter);
            ListRoll->setItem(r, 2, pos);
        }
        ListRoll->setCurrentCell(plan_.CurrentRoll, 1);
    }
    ListRollClick();
}

// Makes the selected row the plan's current spot, fills the spot card and redraws the grid, whose
// numbers and colours depend on that spot. A row outside the list gives -1, meaning no spot, and
// the card is cleared.
void TFr_AMediaPlan::ListRollClick()
{
    const int row = ListRoll->currentRow();
    plan_.CurrentRoll = row >= 0 && row < static_cast<int>(plan_.OrderRolls().size()) ? row : -1;
    const TAdvRollRec* roll = plan_.Current();
    if (!roll) {
        for (QLineEdit* box : {ERollClient, ERollMode, ERollAnnouncer, ERollSize})
            box->clear();
        CBPosition->hide();
    } else {
        ERollClient->setText(QString::fromStdString(
            roll->Name + " - " + (roll->Client ? roll->Client->ShortName : std::string())));
        ERollMode->setText(QString::fromStdString(roll->Mode));
        ERollAnnouncer->setText(QString::fromStdString(roll->Announcer));
        // The length is rounded to tenths of a second and not cut: 29.96 s becomes 299.6 and then
        // 300 tenths.
        ERollSize->setText(
            QString::fromStdString(TenthsText(static_cast<int>(std::lround(roll->Size * 10)))));
        {
            // Each spot brings its own threshold for a nearly full block. The signal is blocked
            // because the grid is redrawn at the end anyway, and the value is then copied by hand.
            // It is read back from the box, which limits it to 0 to 9999.
            const QSignalBlocker blocker(RXFreeSize);
            RXFreeSize->setValue(RollThreshold(*roll, CBCalcSize->isChecked()));
            MediaFreeSize = RXFreeSize->value();
        }
        // The position can be chosen on the page when the spot prescribes none itself, that is
        // when its InBlock is 0.
        CBPosition->setVisible(roll->InBlock == 0);
    }
    ViewCurrentMonth();
}

// The record to change is looked up in the catalogue by name, since the current spot is held here
// as read-only. The current spot must therefore be in the catalogue, as the result is used without
// a test. The list is then shown again with the new position.
void TFr_AMediaPlan::SetRollPosition(int position)
{
    const TAdvRollRec* current = plan_.Current();
    if (!current)
        return;
    SetRollPos(*lists_.FindRoll(current->Name), position);
    ShowRolls();
}

// Offers to bring back archived spots that stand in blocks of the period. An answer for all is
// kept in memory and ends the questions. Spots already agreed to are still taken out after a "no
// to all": with the answers yes and then no to all for three spots, the first is returned and the
// other two stay.
void TFr_AMediaPlan::Check_Rolls_InArhive()
{
    std::vector<TAdvRollRec*> taken;
    TModalResult memory = mrNone;
    for (const int index : ArchivedPlanRolls(plan_)) {
        if (memory == mrNoToAll)
            break;
        TAdvRollRec* roll = lists_.Rolls[static_cast<size_t>(index)].get();
        if (memory != mrYesToAll) {
            const TModalResult answer = texts_.Dialog(
                "RollInArhiv", mtConfirmation,
                mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll),
                "Ролик \"%s\" клиента %s стоит в блоках периода, но лежит в архиве. Вернуть его "
                "из архива?",
                {roll->Name, roll->Client ? roll->Client->ShortName : std::string()});
            if (answer == mrYesToAll || answer == mrNoToAll)
                memory = answer;
            if (answer != mrYes && answer != mrYesToAll)
                continue;
        }
        taken.push_back(roll);
    }
    // The spots are returned together in one call after the questions, and the list is loaded
    // again just if that succeeded.
    if (!taken.empty() && TakeOutOfArchive(taken))
        LoadRolls();
}

// Bit 0 opens or closes the row of buttons, bits 1 to 4 switch the single questions. The state
// lives in plan_.Confirm alone; the buttons merely display it.
void TFr_AMediaPlan::Confirmation_Change(int bit)
{
    plan_.Confirm = ToggleConfirmBit(plan_.Confirm, bit);
    Confirmation_Show();
}

// 0x1E covers bits 1 to 4. While the row is closed, a green arrow tells that at least one question
// is on; with the row open the arrow is silver and the buttons show it themselves. A mask of 0x04
// gives a closed row, a green arrow and the second button in green.
void TFr_AMediaPlan::Confirmation_Show()
{
    const uint8_t confirm = plan_.Confirm;
    PanConfirmation->setVisible(confirm & 1);
    SB_ShowConfirm->setText((confirm & 1) ? "<-" : "->");
    const QString green = "background-color: rgb(128, 255, 128);";
    const QString silver = "background-color: rgb(192, 192, 192);";
    SB_ShowConfirm->setStyleSheet(!(confirm & 1) && (confirm & 0x1E) ? green : silver);
    for (size_t i = 0; i < SB_Conf.size(); ++i)
        SB_Conf[i]->setStyleSheet((confirm >> (i + 1)) & 1 ? green : silver);
}

// Asks whether an order not yet accepted for air should be accepted. It concerns the order open in
// the plan at that moment, so a caller about to switch orders has to call it before the switch. An
// order already accepted, or none found, ends the method without a question.
void TFr_AMediaPlan::CanActivateMediaPlan()
{
    TAdvOrderRec* order = lists_.FindOrder(plan_.Order() ? plan_.Order()->Order : 0,
                                           plan_.Order() ? plan_.Order()->Year : 0);
    if (!order || order->Exec)
        return;
    if (texts_.Dialog("AcceptOrd", mtConfirmation, mbYesNo,
                      "Заказ %s/%s не принят к эфиру. Принять?",
                      {std::to_string(order->Order), std::to_string(order->Year)}) == mrYes)
        AcceptOrder(*order);
}

// Makes one ticked entry for each block colour. The colour itself is stored in the item's data, as
// the picture is merely for the eye, and TickedFilter and ShowFilter read it from there.
void TFr_AMediaPlan::LoadColors()
{
    colors_ = PlanBlockColors();
    RXFColor->clear();
    for (const int32_t colour : colors_) {
        QPixmap swatch(40, 12);
        swatch.fill(ToQColor(colour));
        QPainter painter(&swatch);
        painter.setPen(Qt::black);
        // Width and height are one less than the picture's 40 by 12, because the outline is drawn
        // one pixel beyond the size given.
        painter.drawRect(0, 0, 39, 11);
        auto* item = new QListWidgetItem(QIcon(swatch), QString(), RXFColor);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, colour);
    }
    RXFColor->setIconSize(QSize(40, 12));
    // The list is as high as its entries, within 1 to 12 rows: 5 colours give 5 * 18 + 4 = 94
    // pixels, and 20 colours give 220 with scrolling.
    RXFColor->setFixedHeight(std::min(std::max(static_cast<int>(colors_.size()), 1), 12) * 18 + 4);
}

// Reads the ticks into a filter and changes nothing. Hours are recorded as shown or not, but of
// the colours just the unticked ones are listed, so a colour missing from the list on the page is
// not hidden by it.
TNetFilter TFr_AMediaPlan::TickedFilter() const
{
    TNetFilter filter;
    for (int h = 0; h < 24; ++h)
        filter.SetHour(h, RXFClock->item(h)->checkState() == Qt::Checked);
    for (int i = 0; i < RXFColor->count(); ++i)
        if (RXFColor->item(i)->checkState() != Qt::Checked)
            filter.HiddenColors.insert(RXFColor->item(i)->data(Qt::UserRole).toInt());
    return filter;
}

// The reverse of TickedFilter: sets the ticks from a filter. The plan is not touched, so the rows
// stay as they are until SBFilterSetClick.
void TFr_AMediaPlan::ShowFilter(const TNetFilter& filter)
{
    for (int h = 0; h < 24; ++h)
        RXFClock->item(h)->setCheckState(filter.HourShown(h) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < RXFColor->count(); ++i)
        RXFColor->item(i)->setCheckState(
            filter.ColorShown(RXFColor->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                             : Qt::Unchecked);
}

// isHidden tells the column's own state, whatever its parents do. Opening reads the template names
// anew; closing also removes the filters, so none stays in force out of sight. The grid is redrawn
// in both cases, as its width and with it the columns have changed.
void TFr_AMediaPlan::SBShowFiltersClick()
{
    const bool show = PanFilters->isHidden();
    PanFilters->setVisible(show);
    SBShowFilters->setText(show ? "<<" : ">>");
    if (show) {
        LBShape->clear();
        for (const std::string& name : NetFilterTemplates(MediaplanIniPath()))
            LBShape->addItem(QString::fromStdString(name));
    } else {
        CloseColors();
    }
    ViewCurrentMonth();
}

// Whether a filter was on has to be found out before the ticks are reset, because they are part of
// the answer. Without any filter there is no reload and no message. An empty filter shows
// everything.
void TFr_AMediaPlan::CloseColors()
{
    const bool wasOn =
        PlanFiltersOn(plan_.Filter, colors_) || PlanFiltersOn(TickedFilter(), colors_);
    ShowFilter({});
    if (!wasOn)
        return;
    plan_.Filter = {};
    plan_.LoadMonth();
    texts_.Dialog("FiltersOff", mtInformation, mbOKOnly,
                  "Фильтры сняты: медиаплан показан полностью");
}

// Takes the ticked filter into force and returns true, or reports why it cannot be used and
// returns false. A refused filter leaves the plan and the grid as they were. The filter must be
// set before LoadMonth, which loads the rows by it, and the redraw comes last.
bool TFr_AMediaPlan::SBFilterSetClick()
{
    const TNetFilter filter = TickedFilter();
    const std::string problem = PlanFilterProblem(filter, colors_);
    if (problem == "DisableAllClocks") {
        texts_.Dialog(problem, mtError, mbOKOnly, "Не выбран ни один час");
        return false;
    }
    if (problem == "DisableAllColors") {
        texts_.Dialog(problem, mtError, mbOKOnly, "Не выбран ни один цвет блоков");
        return false;
    }
    plan_.Filter = filter;
    plan_.LoadMonth();
    ViewCurrentMonth();
    return true;
}

// A click on a template sets its ticks and applies them at once. If the filter is refused, the
// ticks of the template remain visible but the plan keeps its former filter.
void TFr_AMediaPlan::LBShapeClick()
{
    if (!LBShape->currentItem())
        return;
    ShowFilter(
        ReadNetFilterTemplate(MediaplanIniPath(), LBShape->currentItem()->text().toStdString()));
    SBFilterSetClick();
}

// Stores the present ticks, applied or not, under a new name. An empty name ends the method, and a
// name in use is refused, so an existing template is replaced by SBSaveShapClick alone.
void TFr_AMediaPlan::SBPlusShapClick()
{
    const std::string name = InputTextDialog("", "Введите имя шаблона", 0);
    if (name.empty())
        return;
    const auto names = NetFilterTemplates(MediaplanIniPath());
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        texts_.Dialog("ShapeExist", mtError, mbOKOnly, "Шаблон \"%s\" уже есть", {name});
        return;
    }
    WriteNetFilterTemplate(MediaplanIniPath(), name, TickedFilter());
    LBShape->addItem(QString::fromStdString(name));
    LBShape->sortItems();
}

void TFr_AMediaPlan::SBSaveShapClick()
{
    if (LBShape->currentItem())
        WriteNetFilterTemplate(MediaplanIniPath(), LBShape->currentItem()->text().toStdString(),
                               TickedFilter());
}

void TFr_AMediaPlan::SbDelShapClick()
{
    QListWidgetItem* item = LBShape->currentItem();
    if (!item || texts_.Dialog("ConfirmDelShape", mtConfirmation, mbYesNo, "Удалить шаблон \"%s\"?",
                               {item->text().toStdString()}) != mrYes)
        return;
    DeleteNetFilterTemplate(MediaplanIniPath(), item->text().toStdString());
    // takeItem removes the entry from the list and hands it over, so it has to be deleted here.
    // That comes last, because the name for the deletion is read from it.
    delete LBShape->takeItem(LBShape->row(item));
}

// Puts the stored options into the controls and the plan. With loading_ set, the handlers skip
// redraws and reloads, for which no order is open yet while the page is being built.
void TFr_AMediaPlan::ReadPlanMode()
{
    loading_ = true;
    const TMediaPlanOptions o = ReadMediaPlanOptions();
    CBPosition->setCurrentIndex(o.Position);
    CBShowMode->setCurrentIndex(o.Show);
    // Called directly because the box sends no signal if the stored view is already the chosen
    // one. The stored number can be looked up just after the list suits the view; if it is not
    // offered there, the first entry is taken.
    Fill_CBiNum();
    const int number = CBiNum->findData(o.Number);
    CBiNum->setCurrentIndex(number >= 0 ? number : 0);
    CBUseOver->setCurrentIndex(o.Backlight);
    CBFullMode->setCurrentIndex(o.FullMode);
    CBCheckMode->setChecked(o.CheckMode);
    CBRandom->setChecked(o.Random);
    CBUsed->setChecked(o.Used);
    CBCalcSize->setChecked(o.CalcSize);
    CBAutoErrorMode->setChecked(o.AutoCheckError);
    // Written straight into the plan as well: a handler does not run when a control already has
    // the value, and the one for CalcSize leaves the plan alone during loading. Confirmation_Show
    // comes at the end, as it reads the mask from the plan.
    plan_.Confirm = static_cast<uint8_t>(o.ConfirmMode);
    plan_.CalcSize = o.CalcSize;
    plan_.CheckMode = o.CheckMode;
    plan_.Random = o.Random;
    plan_.Position = o.Position;
    loading_ = false;
    Confirmation_Show();
}

// An index of -1, meaning nothing chosen, is stored as 0. The confirmation mask comes from the
// plan, since the buttons hold no state of their own.
void TFr_AMediaPlan::SavePlanMode() const
{
    TMediaPlanOptions o;
    o.Position = std::max(CBPosition->currentIndex(), 0);
    o.Number = std::max(CBiNum->currentData().toInt(), 0);
    o.Show = std::max(CBShowMode->currentIndex(), 0);
    o.Backlight = std::max(CBUseOver->currentIndex(), 0);
    o.FullMode = std::max(CBFullMode->currentIndex(), 0);
    o.CheckMode = CBCheckMode->isChecked();
    o.Random = CBRandom->isChecked();
    o.Used = CBUsed->isChecked();
    o.CalcSize = CBCalcSize->isChecked();
    o.AutoCheckError = CBAutoErrorMode->isChecked();
    o.ConfirmMode = plan_.Confirm;
    SaveMediaPlanOptions(o);
}

// Handles the mouse on the spot list: dragging a name to another row changes the order, and a
// click in the position column opens its menu. A press merely notes the row, for the left button
// on the name column, and goes on to the table so that it selects as usual.
bool TFr_AMediaPlan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListRoll->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const int row = ListRoll->rowAt(at.y());
        const int column = ListRoll->columnAt(at.x());
        const int count = static_cast<int>(plan_.OrderRolls().size());
        if (event->type() == QEvent::MouseButtonPress) {
            rollDrag_ = mouse->button() == Qt::LeftButton && column == 1 && row >= 0 ? row : -1;
        } else {
            const int from = rollDrag_;
            rollDrag_ = -1;
            if (from >= 0 && row >= 0 && row != from && row < count) {
                // The list's own order: the dragged spot takes the place it was dropped on.
                std::vector<TAdvRollRec*> rolls = plan_.OrderRolls();
                TAdvRollRec* moved = rolls[static_cast<size_t>(from)];
                // The spot is taken out and put in at the number of the target row, which needs no
                // correction in either direction. With A, B, C, D, dragging row 0 to row 2 gives
                // B, C, A, D, and dragging row 3 to row 1 gives A, D, B, C.
                rolls.erase(rolls.begin() + from);
                rolls.insert(rolls.begin() + row, moved);
                plan_.SetOrderRolls(std::move(rolls));
                ShowRolls();
                return true;
            }
            if (column == 2 && row >= 0 && row < count) {
                // The row is made current before the menu opens, because both the tick below and
                // SetRollPosition work on the plan's current spot.
                ListRoll->setCurrentCell(row, 1);
                const int position = plan_.Current() ? plan_.Current()->InBlock : 0;
                for (QAction* action : PopMenu_SetPlace->actions())
                    action->setChecked(!action->isSeparator() &&
                                       action->data().toInt() == position);
                PopMenu_SetPlace->popup(ListRoll->viewport()->mapToGlobal(at));
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
