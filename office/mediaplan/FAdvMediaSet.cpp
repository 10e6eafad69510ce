/*
 * Lets a user edit advertising price grids and the station's money settings on one page. editor_
 * holds what is chosen (grid name, spot type, range bound), and bounds_ gives the bound behind
 * each row of the range table. A change of choice runs downwards: LoadGrids and SGTypeClick call
 * ShowRanges, which calls SGRangeClick, which fills the price table and then the editors of the
 * chosen cell. Prices are written through editor_ and read back, while the money settings wait in
 * the controls until SBStoreClick hands them over together with shown_, the settings last shown
 * from the station.
 */
#include "office/mediaplan/FAdvMediaSet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/shell/ExchangeRate.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Format.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/StoredValue.h"
#include "platform/ui/TypedEdit.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/DataBase.h"

namespace {

QTableWidget* NewGrid(QWidget* parent, const char* name, int rows, int columns)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(18);
    return grid;
}

// A QTableWidget returns null for a cell that was never set, so the item is made on first use and
// belongs to the table from then on. Row and column must already exist in the grid.
QTableWidgetItem* Cell(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

}  // namespace

// The order of building matters: MakePriceEditors needs PanPrices as a parent and creates
// LCurrency, which MakeMoneyEditors fills, and SBSave, which is connected below. The money
// settings are read here, but the price grids wait for the first showEvent.
TAdvMediaSet::TAdvMediaSet(QWidget* parent) : QWidget(parent)
{
    setObjectName("AdvMediaSet");
    CBPay = new QComboBox(this);
    CBPay->setObjectName("CBPay");
    SBAddPay = new QPushButton(QString::fromUtf8("Создать"), this);
    SBAddPay->setToolTip(QString::fromUtf8("Создать сетку расценок"));
    SBDelPay = new QPushButton(QString::fromUtf8("Удалить"), this);
    SBDelPay->setToolTip(QString::fromUtf8("Удалить сетку расценок"));

    SGType = NewGrid(this, "SGType", AdvRollTypeCount, 1);
    SGType->setHorizontalHeaderLabels({QString::fromUtf8("Тип рекламы")});
    SGType->setSelectionMode(QAbstractItemView::SingleSelection);
    SGRange = NewGrid(this, "SGRange", 0, 1);
    SGRange->setHorizontalHeaderLabels({QString::fromUtf8("Диапазон")});
    SGRange->setSelectionMode(QAbstractItemView::SingleSelection);
    SGRange->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (QTableWidget* grid : {SGType, SGRange}) {
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setMaximumWidth(220);
    }
    // Room for four rows at NewGrid's 18 pixels, 72 in all, plus 4 to spare below the header.
    SGType->setFixedHeight(SGType->horizontalHeader()->sizeHint().height() + 4 * 18 + 4);
    SBAddBlk = new QPushButton(QString::fromUtf8("Создать"), this);
    SBAddBlk->setToolTip(QString::fromUtf8("Создать диапазон сетки расценок"));
    SBDelBlk = new QPushButton(QString::fromUtf8("Удалить"), this);
    SBDelBlk->setToolTip(QString::fromUtf8("Удалить диапазон"));
    PanCreate = new QWidget(this);
    RXSCreate = new QTimeEdit(PanCreate);
    RXSCreate->setDisplayFormat("mm:ss");
    // The field shows minutes and seconds without hours, so the limit keeps an hour part from
    // being held unseen.
    RXSCreate->setMaximumTime(QTime(0, 59, 59));
    PrepareTypedEdit(*RXSCreate);
    RXSCreate->setToolTip(QString::fromUtf8("Верхний предел продолжительности ролика (мм:сс)"));
    SBCreate = new QPushButton(QString::fromUtf8("Создать"), PanCreate);
    SBCancel = new QPushButton(QString::fromUtf8("Отменить"), PanCreate);
    auto* createLayout = new QHBoxLayout(PanCreate);
    createLayout->setContentsMargins(0, 0, 0, 0);
    createLayout->addWidget(RXSCreate, 1);
    createLayout->addWidget(SBCreate);
    createLayout->addWidget(SBCancel);
    PanCreate->hide();

    PanPrices = new QWidget(this);
    SGRec = NewGrid(PanPrices, "SGRec", 24, 7);
    SGRec->setSelectionMode(QAbstractItemView::ContiguousSelection);
    QStringList days;
    for (int d = 0; d < 7; ++d)
        days << QString::fromStdString(DayName(d));
    SGRec->setHorizontalHeaderLabels(days);
    QStringList hours;
    // Hour 0 reads "00-01" and hour 23 reads "23-24". The row number is the hour itself, which
    // SGRecClick and SelectedCells rely on.
    for (int h = 0; h < 24; ++h)
        hours << QString::fromStdString(Format("%2.2d-%2.2d", {h, h + 1}));
    SGRec->setVerticalHeaderLabels(hours);
    SGRec->verticalHeader()->setFixedWidth(40);
    SGRec->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SGRec->setCornerButtonEnabled(false);
    auto* pricesLayout = new QHBoxLayout(PanPrices);
    pricesLayout->setContentsMargins(0, 0, 0, 0);
    pricesLayout->addWidget(SGRec, 1);
    pricesLayout->addWidget(MakePriceEditors());

    auto* payRow = new QHBoxLayout;
    payRow->addWidget(CBPay, 1);
    payRow->addWidget(SBAddPay);
    payRow->addWidget(SBDelPay);
    auto* rangeButtons = new QHBoxLayout;
    rangeButtons->addWidget(SBAddBlk);
    rangeButtons->addWidget(SBDelBlk);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QString::fromUtf8("Сетка расценок"), this));
    left->addLayout(payRow);
    left->addWidget(SGType);
    left->addWidget(SGRange, 1);
    left->addLayout(rangeButtons);
    left->addWidget(PanCreate);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(PanPrices, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(MakeMoneyEditors());

    // activated comes from the user's choice and not from setCurrentIndex, so LoadGrids can refill
    // the list without setting this off. Bound is left alone, and ShowRanges keeps that range if
    // the new grid has it too.
    connect(CBPay, &QComboBox::activated, this, [this] {
        editor_.Grid = CBPay->currentText().toStdString();
        ShowRanges();
    });
    connect(SGType, &QTableWidget::cellClicked, this, [this](int row, int) { SGTypeClick(row); });
    connect(SGRange, &QTableWidget::cellClicked, this, [this] { SGRangeClick(); });
    connect(SGRec, &QTableWidget::cellClicked, this, [this] { SGRecClick(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBAddPay, &QPushButton::clicked, this, [this] { SBAddPayClick(); });
    connect(SBDelPay, &QPushButton::clicked, this, [this] { SBDelPayClick(); });
    // The two range buttons give way to the panel with the new upper limit. Cancelling or creating
    // swaps them back.
    connect(SBAddBlk, &QPushButton::clicked, this, [this] {
        SBAddBlk->hide();
        SBDelBlk->hide();
        PanCreate->show();
    });
    connect(SBCancel, &QPushButton::clicked, this, [this] {
        PanCreate->hide();
        SBAddBlk->show();
        SBDelBlk->show();
    });
    connect(SBCreate, &QPushButton::clicked, this, [this] { SBCreateClick(); });
    connect(SBDelBlk, &QPushButton::clicked, this, [this] { SBDelBlkClick(); });
    texts_.Translate(*this);
    PaintGrids();
}

QWidget* TAdvMediaSet::MakePriceEditors()
{
    auto* box = new QGroupBox(QString::fromUtf8("Расценки блока (диапазона)"), PanPrices);
    box->setObjectName("GBBlock");
    ECost = new TNumberEdit(box);
    ECost->setRange(0, 99999999);
    ECost->setDecimals(2);
    LCurrency = new QLabel(box);
    auto* costRow = new QHBoxLayout;
    costRow->addWidget(ECost, 1);
    costRow->addWidget(LCurrency);
    auto* ups = new QGroupBox(QString::fromUtf8("Наценки позиций (%)"), box);
    auto* upsForm = new QFormLayout(ups);
    const char* const upNames[4] = {"EUP1", "EUP2", "EUP3", "EUPL"};
    const char* const upCaptions[4] = {"Наценка 1-му", "Наценка 2-му", "Наценка 3-му",
                                       "Последнему"};
    // The order of the four fields is the order of TPriceCellValues::Up, since SGRecClick and
    // EditedCell copy by index.
    for (size_t i = 0; i < 4; ++i) {
        auto* edit = new TNumberEdit(ups);
        edit->setObjectName(upNames[i]);
        edit->setRange(0, 999);
        edit->setDecimals(2);
        upsForm->addRow(QString::fromUtf8(upCaptions[i]), edit);
        EUP.push_back(edit);
    }
    auto* modes = new QGroupBox(QString::fromUtf8("Тип расценок"), box);
    auto* modesLayout = new QVBoxLayout(modes);
    RGMode = new QButtonGroup(this);
    const char* const modeCaptions[3] = {"За минуту", "За секунду", "За 1 выход"};
    for (int m = 0; m < 3; ++m) {
        auto* button = new QRadioButton(QString::fromUtf8(modeCaptions[m]), modes);
        // The button's id is the pricing mode as the cell values hold it: 0 a minute, 1 a second,
        // 2 for one airing. Reordering the captions would change the meaning of stored modes.
        RGMode->addButton(button, m);
        modesLayout->addWidget(button);
    }
    RGMode->button(0)->setChecked(true);
    SBSave = new QPushButton(QString::fromUtf8("Записать изменения"), box);
    SBSave->setToolTip(QString::fromUtf8("Записать новые параметры"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(QString::fromUtf8("Цена"), box));
    layout->addLayout(costRow);
    layout->addWidget(ups);
    layout->addWidget(modes);
    layout->addWidget(SBSave);
    layout->addStretch();
    box->setMaximumWidth(230);
    return box;
}

QWidget* TAdvMediaSet::MakeMoneyEditors()
{
    auto* box = new QGroupBox(this);
    ECurrency = new QLineEdit(box);
    ECurrency->setMaxLength(6);
    // rateEdit_ and ERate point to the same widget. The typed pointer is kept because SetTypedRule
    // and TakeTyped are not part of QDoubleSpinBox.
    rateEdit_ = new TNumberEdit(box);
    ERate = rateEdit_;
    // 0 is shown only for a rate never set (the default); storing refuses it as a new rate.
    ERate->setRange(0, 100000);
    ERate->setDecimals(2);
    // Qt shows this text in place of the number when the field stands at its minimum, here 0.
    ERate->setSpecialValueText(QString::fromUtf8("не задан"));
    // A rate typed is told in the words of the rate's one rule, as a restore tells a rate it
    // refuses, whatever was typed: more decimals, no number at all.
    rateEdit_->SetTypedRule([](const QString& text, double& rate) {
        // The number read goes out through the reference, and the returned text is what the user
        // is told. With 30 in the field, typing 0.005 brings the message about precision and the
        // field stays at 30.
        rate = ReadRate(text.toStdString());
        return RateProblem(rate);
    });
    ERate->setToolTip(QString::fromUtf8("Курс у.е. на текущий день"));
    CBUseRate = new QCheckBox(QString::fromUtf8("Расценки рекламы по курсу у.е."), box);
    UseTAC = new QCheckBox(QString::fromUtf8("НДС (%)"), box);
    ETAC = new TNumberEdit(box);
    ETAC->setRange(1, 99);
    UseTAA = new QCheckBox(QString::fromUtf8("НнР (%)"), box);
    ETAA = new TNumberEdit(box);
    // The minimum is above 0 because "no tax" is said by clearing the check box, not by a zero in
    // the field.
    ETAA->setRange(0.001, 99);
    ETAA->setDecimals(3);
    ETAA->setSingleStep(0.1);
    CBWithNDS = new QCheckBox(QString::fromUtf8("Расценки указаны с НДС и ННР"), box);
    SBStore = new QPushButton(QString::fromUtf8("Сохранить значения"), box);
    SBStore->setToolTip(QString::fromUtf8("Записать новые параметры"));

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Денежная единица страны"), ECurrency);
    form->addRow(QString::fromUtf8("Курс 1 у.е. ="), ERate);
    auto* taxes = new QFormLayout;
    taxes->addRow(UseTAC, ETAC);
    taxes->addRow(UseTAA, ETAA);
    auto* checks = new QVBoxLayout;
    checks->addWidget(CBUseRate);
    checks->addWidget(CBWithNDS);
    checks->addWidget(SBStore, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(box);
    layout->addLayout(form);
    layout->addLayout(taxes);
    layout->addLayout(checks);
    layout->addStretch();

    connect(UseTAC, &QCheckBox::toggled, ETAC, &QWidget::setVisible);
    connect(UseTAA, &QCheckBox::toggled, ETAA, &QWidget::setVisible);
    connect(ECurrency, &QLineEdit::textChanged, this,
            [this](const QString& text) { LCurrency->setText(text); });
    connect(SBStore, &QPushButton::clicked, this, [this] { SBStoreClick(); });
    // Comes before the settings are read, so that the page starts from what stands once a pending
    // rate change has been dealt with.
    SettleAndTellPendingRateChange();
    ShowSettings(ReadMoneySettings());
    return box;
}

// Runs at each showing, so coming back from another tab picks up prices and rates that another
// office has changed meanwhile.
void TAdvMediaSet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Run();
}

// The type is applied first, with the grid name still held from before. LoadGrids then settles
// which grid is current and shows the ranges again for it.
void TAdvMediaSet::Run()
{
    SGTypeClick(editor_.Type);
    LoadGrids();
}

void TAdvMediaSet::LoadGrids()
{
    // The name has to be taken before clear() empties the list, or the user's choice would be lost
    // at each reload.
    const QString remembered = CBPay->currentText();
    CBPay->clear();
    for (const std::string& name : TPriceGridEditor::GridNames())
        CBPay->addItem(QString::fromStdString(name));
    // findText gives -1 for a grid that is gone, and the first one is taken instead. With grids A
    // and B, deleting B while it is chosen leads to -1, then to index 0, so A is shown.
    CBPay->setCurrentIndex(CBPay->findText(remembered));
    if (CBPay->currentIndex() < 0 && CBPay->count() > 0)
        CBPay->setCurrentIndex(0);
    PanPrices->setVisible(CBPay->currentIndex() >= 0);
    // An empty name means that no grid is chosen. ShowPrices then blanks the table, and the
    // handlers that write or delete prices in a grid return early.
    editor_.Grid = CBPay->currentIndex() >= 0 ? CBPay->currentText().toStdString() : "";
    ShowRanges();
}

void TAdvMediaSet::SGTypeClick(int type)
{
    if (type < 0 || type >= AdvRollTypeCount)
        return;
    editor_.Type = type;
    PaintGrids();
    ShowRanges();
}

void TAdvMediaSet::PaintGrids()
{
    for (int t = 0; t < AdvRollTypeCount; ++t) {
        QTableWidgetItem* item = Cell(SGType, t, 0);
        const std::string name = GetAdvTypeFullName(t);
        // The chosen type is marked in text and bold type because the cell's background already
        // carries the type's own colour.
        item->setText(QString::fromStdString(t == editor_.Type ? ">>> " + name + " <<<" : name));
        QFont font = item->font();
        font.setBold(t == editor_.Type);
        item->setFont(font);
        const QColor colour = ToQColor(GetAdvTypeColor(t));
        item->setBackground(colour);
        // QColor's lightness runs from 0 to 255. A dark navy (0, 0, 128) comes to about 64 and
        // gets white text, while colours from 128 up get black.
        item->setForeground(colour.lightness() < 128 ? Qt::white : Qt::black);
    }
    const QString light =
        ToQColor(TPriceGridEditor::LightColor(GetAdvTypeColor(editor_.Type))).name();
    for (QTableWidget* grid : {SGRange, SGRec})
        grid->setStyleSheet("QTableWidget { background-color: " + light + "; }");
}

// Refills bounds_ so that row i of the table stands for bounds_[i], then chooses the row whose
// bound is editor_.Bound. If none matches, as after a deletion, the last row is taken. With no
// ranges the selection becomes -1, and SGRangeClick leaves Bound as it was.
void TAdvMediaSet::ShowRanges()
{
    bounds_ = editor_.Ranges();
    SGRange->setRowCount(static_cast<int>(bounds_.size()));
    int selected = static_cast<int>(bounds_.size()) - 1;
    for (size_t i = 0; i < bounds_.size(); ++i) {
        // A range starts after the bound before it, and the last argument marks the first range,
        // which starts at zero. Bounds 60 and 3599 read "00:00 - 01:00" and "01:01 - 59:59".
        Cell(SGRange, static_cast<int>(i), 0)
            ->setText(QString::fromStdString(
                TPriceGridEditor::RangeText(i > 0 ? bounds_[i - 1] : 0, bounds_[i], i == 0)));
        if (bounds_[i] == editor_.Bound)
            selected = static_cast<int>(i);
    }
    // Setting the current cell from code does not emit cellClicked, so SGRangeClick is called by
    // hand to carry the choice on to Bound and the prices.
    SGRange->setCurrentCell(selected, 0);
    SGRangeClick();
}

void TAdvMediaSet::SGRangeClick()
{
    const int row = SGRange->currentRow();
    if (row >= 0 && row < static_cast<int>(bounds_.size()))
        editor_.Bound = bounds_[static_cast<size_t>(row)];
    ShowPrices();
    SGRecClick();
}

void TAdvMediaSet::ShowPrices()
{
    TRangePrices prices;
    // The prices are read inside the call that reads the settings, so the two belong together even
    // if another office is changing the rate. Without a grid the prices stay empty.
    const TMoneySettings station = ReadMoneyWithPrices([&] {
        if (!editor_.Grid.empty())
            prices = editor_.Prices();
    });
    // The rate beside the prices is the one they stand at, unless the user has changed the
    // money settings on the page and not stored them yet (storing tells what changed meanwhile).
    if (Edited() == shown_)
        ShowSettings(station);
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) {
            // Prices are indexed by weekday and then hour, while the table has hours as rows and
            // weekdays as columns, so the indexes swap here.
            const auto& price = prices[static_cast<size_t>(d)][static_cast<size_t>(h)];
            QTableWidgetItem* item = Cell(SGRec, h, d);
            // An hour without a price gets an empty text, which also wipes what the previous range
            // had shown there.
            item->setText(price ? QString::fromStdString(Format("%7.2f", {*price})) : QString());
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
}

// Copies the current cell's stored values into the editors. It is also called after a reload, so
// the editors follow a price that was converted to a new rate.
void TAdvMediaSet::SGRecClick()
{
    const int row = SGRec->currentRow();
    const int column = SGRec->currentColumn();
    if (editor_.Grid.empty() || row < 0 || column < 0)
        return;
    const std::optional<TPriceCellValues> values = editor_.Cell(column, row);
    if (!values)
        return;  // the editors keep what they hold
    ECost->setValue(values->Cost);
    for (size_t i = 0; i < 4; ++i)
        EUP[i]->setValue(values->Up[i]);
    // Mode must be an id given in MakePriceEditors, because button() returns null for an unknown
    // one. A new mode needs its button there as well.
    RGMode->button(values->Mode)->setChecked(true);
}

// Each place is weekday, then hour. Selecting Wednesday from 8 to 10 gives {2, 8}, {2, 9} and {2,
// 10}; with nothing selected the list is empty.
std::vector<TPriceCellPlace> TAdvMediaSet::SelectedCells() const
{
    std::vector<TPriceCellPlace> cells;
    for (const QTableWidgetSelectionRange& range : SGRec->selectedRanges())
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
            for (int r = range.topRow(); r <= range.bottomRow(); ++r)
                cells.push_back({c, r});
    return cells;
}

TPriceCellValues TAdvMediaSet::EditedCell() const
{
    TPriceCellValues values;
    values.Cost = ECost->value();
    for (size_t i = 0; i < 4; ++i)
        values.Up[i] = EUP[i]->value();
    // checkedId is -1 when no button is checked, and that counts as mode 0, the price for a
    // minute.
    values.Mode = std::max(RGMode->checkedId(), 0);
    return values;
}

void TAdvMediaSet::SBSaveClick()
{
    if (editor_.Grid.empty())
        return;
    // Every selected cell gets the same cost, markups and mode. The prices are then read back, so
    // the table shows what is stored rather than what was typed.
    editor_.WriteCells(SelectedCells(), EditedCell());
    ShowPrices();
}

void TAdvMediaSet::SBAddPayClick()
{
    const std::string name =
        InputTextDialog("", texts_.Msg("NewName", "Имя новой сетки расценок"), 40);
    if (name.empty())
        return;
    // A name already in the list is refused, since writing under it would change the existing
    // grid's cells. The comparison is exact and minds upper and lower case.
    if (CBPay->findText(QString::fromStdString(name)) >= 0) {
        texts_.Dialog("AlreadyNet", mtError, mbOKOnly, "Сетка расценок \"%s\" уже есть", {name});
        return;
    }
    editor_.Grid = name;
    // A new grid starts as one range up to the highest bound, 3599 seconds or 59:59. The name, the
    // bound and the current type must be set before WriteCells, which takes them from editor_.
    editor_.Bound = TPriceGridEditor::MaxBound;
    editor_.WriteCells(SelectedCells(), EditedCell());
    // The new name is made current in the list first, because LoadGrids keeps whichever name the
    // list shows. Otherwise it would go back to the grid chosen before.
    CBPay->addItem(QString::fromStdString(name));
    CBPay->setCurrentText(QString::fromStdString(name));
    LoadGrids();
}

void TAdvMediaSet::SBDelPayClick()
{
    if (editor_.Grid.empty() ||
        texts_.Dialog("DelNet", mtConfirmation, mbYesNo, "Удалить сетку расценок \"%s\"?",
                      {editor_.Grid}) != mrYes)
        return;
    editor_.DeleteGrid(editor_.Grid);
    // The deleted name is still the list's current text here. LoadGrids fails to find it and moves
    // on to the first grid left, or hides the prices if there is none.
    LoadGrids();
}

void TAdvMediaSet::SBCreateClick()
{
    // The panel closes before the limit is checked, so after a refusal the user opens it again
    // with the create button.
    PanCreate->hide();
    SBAddBlk->show();
    SBDelBlk->show();
    // The limit as seconds from midnight: 01:00 gives 60. A time of 00:00 gives 0, which is
    // refused below.
    const int bound = QTime(0, 0).secsTo(RXSCreate->time());
    if (!TPriceGridEditor::BoundAccepted(bound)) {
        texts_.Dialog("Limit", mtError, mbOKOnly,
                      "Верхний предел диапазона должен быть от 00:01 до 59:59");
        return;
    }
    if (editor_.Grid.empty())
        return;
    // Bound moves first so that the selected cells are written under the new limit, and ShowRanges
    // then finds it and chooses its row. Adding 60 to a grid with 3599 gives two ranges, with the
    // first chosen.
    editor_.Bound = bound;
    editor_.WriteCells(SelectedCells(), EditedCell());
    ShowRanges();
}

void TAdvMediaSet::SBDelBlkClick()
{
    // The grid is tested before the question, so nobody is asked to confirm a deletion when there
    // is no grid.
    if (editor_.Grid.empty() ||
        texts_.Dialog("Delete", mtConfirmation, mbYesNo, "Удалить диапазон?") != mrYes)
        return;
    editor_.DeleteRange();
    ShowRanges();
}

void TAdvMediaSet::ShowSettings(const TMoneySettings& settings)
{
    // Becomes the yardstick for unsaved edits: ShowPrices refreshes the settings while Edited()
    // equals it, and SBStoreClick passes it on to detect a change made elsewhere.
    shown_ = settings;
    // A value the field cannot hold (a VAT of 0.5 % in a field of 1..99, a currency longer than
    // the field takes) shows as such and is stored again as it is unless the user changes it.
    ShowStoredText(*ECurrency, QString::fromStdString(settings.Currency));
    LCurrency->setText(ECurrency->text());
    ShowStoredNumber(*ERate, settings.Rate);
    CBUseRate->setChecked(settings.UseRate);
    UseTAC->setChecked(settings.TAC != 0);
    ShowStoredNumber(*ETAC, settings.TAC);
    // Set directly because toggled is silent when the check box keeps its state. On a new page
    // with no VAT the field would otherwise stay visible beside a cleared box.
    ETAC->setVisible(settings.TAC != 0);
    UseTAA->setChecked(settings.TAA != 0);
    ShowStoredNumber(*ETAA, settings.TAA);
    ETAA->setVisible(settings.TAA != 0);
    CBWithNDS->setChecked(settings.WithNDS);
}

// The values are listed in the member order of TMoneySettings. On a page the user has not touched
// the result must equal shown_, or ShowPrices would take it for an unsaved change.
TMoneySettings TAdvMediaSet::Edited() const
{
    // An unchecked tax box stores a rate of 0: no such tax.
    return {StoredText(*ECurrency).toStdString(),
            StoredNumber(*ERate),
            CBUseRate->isChecked(),
            UseTAC->isChecked() ? StoredNumber(*ETAC) : 0,
            UseTAA->isChecked() ? StoredNumber(*ETAA) : 0,
            CBWithNDS->isChecked()};
}

void TAdvMediaSet::SBStoreClick()
{
    // A rate still being typed is read as leaving its field would read it.
    if (!rateEdit_->TakeTyped())
        return;
    // If the station no longer holds shown_, the store is refused. Say the page shows 6, another
    // office has set 12 and the user types 3: the page warns and shows 12. Typing 3 again then
    // converts from 12, so a price of 3200 becomes 800.
    const TMoneyStoreResult result = StoreMoneySettings(Edited(), shown_);
    if (!result.Problem.empty()) {
        // A problem with the values themselves is an error, and the controls keep what was entered
        // so it can be corrected. A change made elsewhere is a warning, and the page is reloaded.
        DataBaseMessage(result.Problem, result.Changed ? mtWarning : mtError, mbOKOnly);
        if (result.Changed) {
            // The station's settings with the prices they stand beside, the chosen cell's too.
            ShowSettings(ReadMoneySettings());
            SGRangeClick();
        }
        return;
    }
    if (!result.Note.empty())
        DataBaseMessage(result.Note, mtInformation, mbOKOnly);
    // Must come before SGRangeClick: it brings shown_ level with the controls, so ShowPrices sees
    // no unsaved edits and can refresh the rate together with the prices.
    ShowSettings(ReadMoneySettings());
    SGRangeClick();  // a changed rate may have converted the prices
}
