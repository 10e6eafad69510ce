/*
 * Lets the user edit music hours: the left grid picks an hour, the middle holds its parameters and
 * a pie of its slots, and the right side edits the selected slot. Edits go to the tables at once,
 * and after a slot change the slots are read back and redrawn, so the grid shows what is stored.
 * Filling the controls raises many of the same signals as a user's edit, so busy_ is set meanwhile
 * to keep the handlers from storing. Run must load the name lists before hours are shown, because
 * the combo boxes and the slots' mean lengths depend on them.
 */
#include "office/rotation/Fr_ADJWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTables.h"
#include "office/rotation/UseCategory.h"
#include "office/shell/AddShapeEditing.h"
#include "office/shell/FDialog.h"
#include "platform/ui/DisabledWhile.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"

namespace {

constexpr const char* kDefaultProtection = "(По умолчанию)";
// The order is stored data: a block's TypeParm is its row in this list, so entries may be added at
// the end but not moved.
const char* const kBlockKinds[] = {"Рекламный блок", "Минилист"};

// Minutes as "mm:ss.t", minutes counted past 59.
std::string MeanText(double minutes)
{
    // Works in tenths of a second: 10/3 minutes times 600 is 2000, shown as "03:20.0", and 61.5
    // minutes are shown as "61:30.0". The clamp keeps the number within int and the text within
    // the buffer.
    const int tenths = int(std::lround(std::clamp(minutes, 0.0, 9999.0) * 600));
    char text[48];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d.%1.1d", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

QComboBox* Combo(QWidget* owner, const char* name)
{
    auto* box = new QComboBox(owner);
    box->setObjectName(name);
    return box;
}

QCheckBox* Check(QWidget* owner, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), owner);
    box->setObjectName(name);
    return box;
}

// Seconds in whole steps; the editor shows them as seconds.
QSpinBox* Seconds(QWidget* owner, const char* name, int min, int max, int step)
{
    auto* box = new QSpinBox(owner);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setSuffix(" сек");
    return box;
}

void FillCombo(QComboBox& box, const std::vector<std::string>& items)
{
    // The shown item is read before the box is cleared and looked up again afterwards, so a refill
    // keeps the user's choice. If it is gone, the first item is taken. Signals are blocked, so a
    // caller that needs the change stored must do that itself.
    const QString shown = StoredItem(box);
    QSignalBlocker block(&box);
    box.clear();
    for (const std::string& item : items)
        box.addItem(QString::fromStdString(item));
    const int index = box.findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box.setCurrentIndex(index < 0 ? 0 : index);
}

// The first item stands for an empty text; a text the box does not offer (a list entry gone)
// is shown as such and kept until the user chooses another.
void SelectCombo(QComboBox& box, const std::string& text)
{
    ShowStoredItem(box, text.empty() ? box.itemText(0) : QString::fromStdString(text), {});
}

std::string ComboText(const QComboBox& box)
{
    // The reverse of SelectCombo: the first item is stored as an empty text, and any other goes
    // through StoredItem, so an entry that the list no longer offers is written back and not lost.
    return box.currentIndex() == 0 ? std::string() : StoredItem(box).toStdString();
}

}  // namespace

TClockPie::TClockPie(QWidget* parent) : QWidget(parent)
{
    setObjectName("ImgPie");
    setMinimumSize(120, 120);
    setToolTip("Предупреждение:\nОтображается среднее время композиций в категории.\nПроверяйте заполнение кадого часа в плейлисте.");
}

void TClockPie::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Leaves three pixels on each side; a widget smaller than that gives a side of 0, not a
    // negative one.
    const int side = std::max(0, std::min(width(), height()) - 6);
    const QRect face((width() - side) / 2, (height() - side) / 2, side, side);
    for (const Sector& s : Sectors) {
        painter.setPen(Qt::black);
        painter.setBrush(QBrush(ToQColor(s.Color), s.Hatched ? Qt::DiagCrossPattern : Qt::SolidPattern));
        // Qt counts sixteenths of a degree counter-clockwise from three o'clock.
        const int start = int(std::lround((15 - s.From) * 6 * 16));
        // A minute is 6 degrees, or 96 of Qt's units. Minute 0 starts at 15 * 96 = 1440, which is
        // 90 degrees or twelve o'clock. The span is negative to run clockwise: ten minutes are
        // -960.
        const int span = -int(std::lround((s.To - s.From) * 6 * 16));
        painter.drawPie(face, start, span);
    }
}

std::vector<TClockPie::Sector> PieSectors(const THourNameLists& lists, const std::vector<TSlotRec>& hourSlots)
{
    std::vector<TClockPie::Sector> sectors;
    double a = 0;
    for (const TSlotRec& s : hourSlots) {
        // Sectors are cut at the full hour. A slot of 3.5 minutes that begins at 58 gets the
        // sector from 58 to 60, and the slots after it are not drawn.
        const double b = std::min(60.0, a + s.Mean);
        const bool block = s.Kind == skBlock;
        // A slot of length 0 gets no sector. For a block SlotColor expects the block kind as text
        // in place of a category.
        if (b > a)
            sectors.push_back({a, b, SlotColor(lists, block ? std::to_string(s.TypeParm) : s.Category, s.Kind), block});
        if (b >= 60)
            break;
        a = b;
    }
    return sectors;
}

QSize TFr_ADJ::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // The grid's own hint does not have to cover all its columns, so the page asks for the
    // difference. slotColumnsWidth_ is summed up once, at the end of the layout in the
    // constructor.
    const int slotList = slotColumnsWidth_ + SGFormat->frameWidth() * 2 + SGFormat->verticalScrollBar()->sizeHint().width();
    hint.rwidth() += std::max(0, slotList - SGFormat->sizeHint().width());
    return hint;
}

TFr_ADJ::TFr_ADJ(QWidget* parent) : QWidget(parent)
{
    setObjectName("Fr_ADJ");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SGPatternHour = MakeListGrid(this, "SGPatternHour", {"", "Шаблоны форматов часов"});
    // Mouse events of a scrolling widget arrive at its viewport, so eventFilter has to be
    // installed there and not on the grid.
    SGPatternHour->viewport()->installEventFilter(this);
    left->addWidget(SGPatternHour, 1);
    auto* hourButtons = new QHBoxLayout;
    SBAddBlk = MakeRuleButton(this, "SBAddBlk", "Создать", "Создать шаблон часа");
    SBCopy = MakeRuleButton(this, "SBCopy", "Копировать", "Копировать шаблон часа");
    SBDelBlk = MakeRuleButton(this, "SBDelBlk", "Удалить", "Удалить шаблон часа");
    for (QPushButton* b : {SBAddBlk, SBCopy, SBDelBlk})
        hourButtons->addWidget(b);
    left->addLayout(hourButtons);
    layout->addLayout(left, 0);

    auto* centre = new QVBoxLayout;
    PanParm = new QWidget(this);
    auto* parm = new QFormLayout(PanParm);
    auto* typeBox = new QGroupBox("Тип музыкального часа", PanParm);
    auto* typeLayout = new QHBoxLayout(typeBox);
    // The index is the stored hour type: the rest of the code uses TypeBrd[htBroadcast] and takes
    // the other button as htRelay, so the two must not change places.
    TypeBrd[0] = new QRadioButton("Ретрансляция", typeBox);
    TypeBrd[1] = new QRadioButton("Вещание", typeBox);
    TypeBrd[0]->setObjectName("TypeBrd0");
    TypeBrd[1]->setObjectName("TypeBrd1");
    typeLayout->addWidget(TypeBrd[0]);
    typeLayout->addWidget(TypeBrd[1]);
    parm->addRow(typeBox);
    CDrop = Check(PanParm, "CDrop", "Прерывать предыдущий час");
    CDrop->setToolTip("Прерывать песню при смене часа");
    CBRegion = Check(PanParm, "CBRegion", "Сообщать регионам о начале часа");
    CBGetDuty = Check(PanParm, "CBGetDuty", "Загружать дежурный если пустой");
    CBNoClearHour = Check(PanParm, "CBNoClearHour", "Запускать, не очищая плейлист");
    for (QCheckBox* b : {CDrop, CBRegion, CBGetDuty, CBNoClearHour})
        parm->addRow(b);
    CBRunInfo = Combo(PanParm, "CBRunInfo");
    parm->addRow("Стартовый минилист", CBRunInfo);
    auto* meet = new QGroupBox("Сведение часов (мм:сс)", PanParm);
    auto* meetLayout = new QFormLayout(meet);
    RxMeetBefore = Seconds(meet, "RxMeetBefore", 0, 3600, 15);
    RxMeetWait = Seconds(meet, "RxMeetWait", 0, 3600, 15);
    meetLayout->addRow("Включить за", RxMeetBefore);
    meetLayout->addRow("Ожидать", RxMeetWait);
    parm->addRow(meet);
    AddShapePanel = new QWidget(PanParm);
    auto* shape = new QFormLayout(AddShapePanel);
    shape->setContentsMargins(0, 0, 0, 0);
    CBAddShape = Combo(AddShapePanel, "CBAddShape");
    SBEditAddShape = new QToolButton(AddShapePanel);
    SBEditAddShape->setObjectName("SBEditAddShape");
    SBEditAddShape->setText("...");
    SBEditAddShape->setToolTip("Редактировать шаблон добивок");
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(CBAddShape, 1);
    shapeRow->addWidget(SBEditAddShape);
    // The caption stands above: beside it the template's name would be cut.
    shape->addRow(new QLabel("Шаблон добивок часа", AddShapePanel));
    shape->addRow(shapeRow);
    parm->addRow(AddShapePanel);
    CBAutoSNH = Check(PanParm, "CBAutoSNH", "Автозапуск следующего часа");
    parm->addRow(CBAutoSNH);
    centre->addWidget(PanParm);
    ImgPie = new TClockPie(this);
    centre->addWidget(ImgPie, 1);
    layout->addLayout(centre, 0);

    PanHour = new QWidget(this);
    auto* hourLayout = new QVBoxLayout(PanHour);
    SGFormat = MakeListGrid(PanHour, "SGFormat",
                            {"№", "Тип", "Категория", "Фильтр предпочтения", "Альтернативный фильтр", "Защита", "Ср.длина", "Всего"});
    SGFormat->viewport()->installEventFilter(this);
    hourLayout->addWidget(SGFormat, 1);
    layout->addWidget(PanHour, 1);

    PanR = new QWidget(this);
    auto* slot = new QVBoxLayout(PanR);
    auto* typeGroup = new QGroupBox("Тип записи", PanR);
    auto* typeGroupLayout = new QVBoxLayout(typeGroup);
    RGTypeGroup = new QButtonGroup(this);
    const char* kinds[] = {"Категория", "Джингл", "Блок", "Плавающая категория", "Объединенная категория"};
    for (int i = 0; i < siCount; ++i) {
        RGType[i] = new QRadioButton(kinds[i], typeGroup);
        RGType[i]->setObjectName(QString("RGType%1").arg(i));
        // The button's id is its TSlotItem value. SlotKindOfItem and SlotItemOfKind translate
        // between it and the stored kind, so the captions must keep that order.
        RGTypeGroup->addButton(RGType[i], i);
        typeGroupLayout->addWidget(RGType[i]);
    }
    slot->addWidget(typeGroup);
    LBCategory = new QListWidget(PanR);
    LBCategory->setObjectName("LBCategory");
    slot->addWidget(LBCategory, 1);
    GBBlock = new QGroupBox("Длительность блока", PanR);
    auto* blockLayout = new QVBoxLayout(GBBlock);
    RxBlock = Seconds(GBBlock, "RxBlock", 10, 900, 10);
    blockLayout->addWidget(RxBlock);
    slot->addWidget(GBBlock);
    GBParm = new QGroupBox("Фильтр предпочтения", PanR);
    auto* prefLayout = new QVBoxLayout(GBParm);
    CBPrefMain = Combo(GBParm, "CBPrefMain");
    CBPrefAlt = Combo(GBParm, "CBPrefAlt");
    prefLayout->addWidget(CBPrefMain);
    prefLayout->addWidget(CBPrefAlt);
    slot->addWidget(GBParm);
    GBProtect = new QGroupBox("Защита", PanR);
    auto* protectLayout = new QVBoxLayout(GBProtect);
    CBProtect = Combo(GBProtect, "CBProtect");
    protectLayout->addWidget(CBProtect);
    slot->addWidget(GBProtect);
    auto* slotButtons = new QHBoxLayout;
    SBAddPHR = MakeRuleButton(PanR, "SBAddPHR", "Вставить", "Вставить запись");
    SBDelPHR = MakeRuleButton(PanR, "SBDelPHR", "Удалить", "Удалить запись");
    slotButtons->addWidget(SBAddPHR);
    slotButtons->addWidget(SBDelPHR);
    slot->addLayout(slotButtons);
    layout->addWidget(PanR, 0);

    PaintColorColumn(*SGPatternHour, 0, [this](int row) {
        // Row 1 shows hours_[0]. The size is checked because Bye empties hours_ while the grid
        // still has its rows; such rows get -1 in place of a colour.
        return row - 1 < int(hours_.size()) ? hours_[size_t(row - 1)].Color : TColor(-1);
    });
    SGPatternHour->SetColWidths(0, 16);
    // The slot list takes what the hour list and the two side panels leave.
    SGPatternHour->setFixedWidth(200);
    PanParm->setFixedWidth(290);
    ImgPie->setFixedWidth(290);
    PanR->setFixedWidth(230);
    // The number, kind and length columns are as wide as their captions and longest values.
    for (const auto& [col, sample] : {std::pair{0, "999"}, {1, "W"}, {6, "00:00.0"}, {7, "000:00.0"}})
        FitColToCaption(*SGFormat, col, sample);
    KeepColPercents(*SGPatternHour, {0, 100});
    KeepColPercents(*SGFormat, {0, 0, 30, 25, 25, 20, 0, 0});
    // Sums the widths needed to show every column with its caption uncut, one more pixel for each
    // column; sizeHint uses the result.
    for (int col = 0; col < SGFormat->ColCount(); ++col)
        slotColumnsWidth_ += std::max(SGFormat->ColWidths(col), CaptionWidth(*SGFormat, col)) + 1;
    // Connected only after the controls are set up: giving RxBlock its range, for one, moves its
    // value from 0 to 10, which must not reach a handler that stores.
    connect(SGPatternHour, &TStringGrid::SelectionChanged, this, [this] { SGPatternHourClick(); });
    connect(SGFormat, &TStringGrid::SelectionChanged, this, [this] { SGFormatClick(); });
    connect(SBAddBlk, &QPushButton::clicked, this, [this] { SBAddBlkClick(); });
    connect(SBCopy, &QPushButton::clicked, this, [this] { SBCopyClick(); });
    connect(SBDelBlk, &QPushButton::clicked, this, [this] { SBDelBlkClick(); });
    connect(SBAddPHR, &QPushButton::clicked, this, [this] { SBAddPHRClick(); });
    connect(SBDelPHR, &QPushButton::clicked, this, [this] { SBDelPHRClick(); });
    // idClicked comes only from the user's clicks, not from setChecked, so SGFormatClick can
    // select a type without coming here and calls RGTypeClick itself.
    connect(RGTypeGroup, &QButtonGroup::idClicked, this, [this] {
        RGTypeClick();
        StorePatternRecord();
    });
    // This signal and those of the boxes below also fire when code changes the value;
    // StorePatternRecord relies on busy_ or a signal blocker to tell the two apart.
    connect(LBCategory, &QListWidget::currentRowChanged, this, [this] { StorePatternRecord(); });
    connect(RxBlock, &QSpinBox::valueChanged, this, [this] { StorePatternRecord(); });
    connect(CBPrefMain, &QComboBox::currentIndexChanged, this, [this] {
        CBPrefAlt->setVisible(CBPrefMain->currentIndex() > 0);
        StorePatternRecord();
    });
    connect(CBPrefAlt, &QComboBox::currentIndexChanged, this, [this] { StorePatternRecord(); });
    connect(CBProtect, &QComboBox::currentIndexChanged, this, [this] { StorePatternRecord(); });
    // clicked is not raised by setChecked, so SGPatternHourClick has to call TypeBrdClick itself
    // after it has loaded an hour.
    for (QRadioButton* b : TypeBrd)
        connect(b, &QRadioButton::clicked, this, [this] { TypeBrdClick(); });
    for (QCheckBox* b : {CDrop, CBRegion, CBGetDuty, CBNoClearHour, CBAutoSNH})
        connect(b, &QCheckBox::toggled, this, [this] { StoreParamHour(); });
    for (QComboBox* b : {CBRunInfo, CBAddShape})
        connect(b, &QComboBox::currentIndexChanged, this, [this] {
            StoreParamHour();
            CheckViewAutoSNH();
        });
    connect(SBEditAddShape, &QToolButton::clicked, this, [this] { SBEditAddShapeClick(); });
    connect(RxMeetBefore, &QSpinBox::valueChanged, this, [this] { StoreParamHour(); });
    connect(RxMeetWait, &QSpinBox::valueChanged, this, [this] {
        StoreParamHour();
        Show_AddShape();
    });
}

void TFr_ADJ::Init()
{
    // With no hour selected StoreParamHour does nothing, so the hidden controls cannot write to
    // the table.
    hour_.clear();
    slotList_.clear();
    GridClear(*SGFormat);
    PanR->setEnabled(false);
    PanHour->setVisible(false);
    PanParm->setVisible(false);
}

void TFr_ADJ::Run()
{
    // The order is needed: the combo boxes are filled from lists_, and ViewFormats goes on to
    // select an hour, which reads its slots with lists_ and picks items in the boxes.
    lists_ = ReadHourNameLists();
    FillCombos();
    ViewFormats();
}

void TFr_ADJ::Bye()
{
    // hour_ is kept, so a later Run without Init selects the same hour again.
    slotList_.clear();
    hours_.clear();
    lists_ = {};
}

void TFr_ADJ::FillCombos()
{
    busy_ = true;
    FillCombo(*CBPrefMain, lists_.Preferences);
    FillCombo(*CBPrefAlt, lists_.Preferences);
    // The default caption must be first, since ComboText stores the first item as an empty text.
    std::vector<std::string> protections = {kDefaultProtection};
    for (const std::string& name : ProtectNames())
        protections.push_back(name);
    FillCombo(*CBProtect, protections);
    FillCombo(*CBAddShape, lists_.AddShapes);
    FillCombo(*CBRunInfo, lists_.RunInfos);
    // Cleared whatever it was before, unlike in the functions that restore wasBusy; do not call
    // this from a section that still needs busy_ set.
    busy_ = false;
}

int TFr_ADJ::TypeItem() const
{
    // Reads the button and not params_, so it already gives the new type while a click is being
    // handled. With neither button checked the hour counts as relay.
    return TypeBrd[htBroadcast]->isChecked() ? htBroadcast : htRelay;
}

void TFr_ADJ::ViewFormats()
{
    hours_ = ReadHours();
    std::vector<std::string> names;
    for (const THourName& h : hours_)
        names.push_back(h.Name);
    {
        // Filling the grid and moving its selection would each raise SelectionChanged; blocked,
        // they lead to the single SGPatternHourClick below. If hour_ is no longer found, a prefix
        // search picks a near row.
        QSignalBlocker block(SGPatternHour);
        FillGridColumn(*SGPatternHour, 1, names);
        if (!hour_.empty() && !SelectGridText(*SGPatternHour, 1, hour_))
            GridFindPrefix(hour_, *SGPatternHour, 1);
    }
    SGPatternHourClick();
}

void TFr_ADJ::SGPatternHourClick()
{
    if (busy_)
        return;
    busy_ = true;
    hour_ = SelectedCell(*SGPatternHour, 1);
    PanR->setEnabled(!hour_.empty());
    ReadPatternHour();
    ViewPatternHour();
    ReadAndViewParamHour();
    // Released before TypeBrdClick and SGFormatClick, as SGFormatClick returns at once while busy_
    // is set and StoreParamHour inside TypeBrdClick does the same. Choosing an hour therefore also
    // writes its parameters back.
    busy_ = false;
    if (!hour_.empty()) {
        const std::string missing = MissingSlotWarning(lists_, hour_, slotList_);
        if (!missing.empty())
            RuleWarning(missing);
        TypeBrdClick();
    }
    SGFormatClick();
}

void TFr_ADJ::ReadPatternHour()
{
    PanHour->setVisible(!hour_.empty());
    slotList_ = hour_.empty() ? std::vector<TSlotRec>{} : ReadSlots(hour_, lists_);
}

void TFr_ADJ::ViewPatternHour()
{
    // Called both inside and outside a busy section, so the former state is restored and not
    // simply cleared; otherwise SGPatternHourClick would load the parameters unguarded.
    const bool wasBusy = busy_;
    busy_ = true;
    QSignalBlocker block(SGFormat);
    // The row is noted before the refill and limited to the new number of rows afterwards, so the
    // selection stays in place after an edit and falls back to the last row when the list got
    // shorter. std::clamp needs at least one row below the heading.
    const int row = SGFormat->Row();
    std::vector<std::string> numbers;
    for (const TSlotRec& s : slotList_)
        numbers.push_back(std::to_string(s.Number + 1));
    FillGridColumn(*SGFormat, 0, numbers);
    double total = 0;
    for (size_t i = 0; i < slotList_.size(); ++i) {
        const TSlotRec& s = slotList_[i];
        const int r = int(i) + 1;
        SGFormat->SetCells(1, r, SlotKindLetter(s.Kind));
        SGFormat->SetCells(2, r, s.Category);
        // A block keeps its length in PrefMain, which would look like a filter name here, so its
        // filter and protection cells stay empty.
        const bool block = s.Kind == skBlock;
        SGFormat->SetCells(3, r, block ? "" : s.PrefMain);
        SGFormat->SetCells(4, r, block ? "" : s.PrefAlt);
        SGFormat->SetCells(5, r, block ? "" : s.Protect);
        // The last column is the running time up to and including this slot.
        total += s.Mean;
        SGFormat->SetCells(6, r, MeanText(s.Mean));
        SGFormat->SetCells(7, r, MeanText(total));
    }
    SGFormat->SetRow(std::clamp(row, 1, SGFormat->RowCount() - 1));
    ImgPie->Sectors = PieSectors(lists_, slotList_);
    ImgPie->update();
    busy_ = wasBusy;
}

void TFr_ADJ::SGFormatClick()
{
    const int i = SGFormat->Row() - 1;
    if (busy_ || i < 0 || i >= int(slotList_.size()))
        return;
    busy_ = true;
    // A reference into slotList_. It stays valid because busy_ keeps the handlers set off below
    // from reading the list anew.
    const TSlotRec& s = slotList_[size_t(i)];
    RGType[SlotItemOfKind(s.Kind)]->setChecked(true);
    // Fills LBCategory for the kind just checked, so it must run before the category is looked up.
    // A name that is gone leaves nothing selected, and SlotFromControls then refuses to store
    // until the user picks one.
    RGTypeClick();
    const auto found = LBCategory->findItems(QString::fromStdString(s.Category), Qt::MatchExactly | Qt::MatchCaseSensitive);
    LBCategory->setCurrentItem(found.isEmpty() ? nullptr : found.front());
    if (s.Kind == skCategory || s.Kind == skFloating || s.Kind == skCombined) {
        SelectCombo(*CBPrefMain, s.PrefMain);
        // The alternative filter counts only with a main one: without it the box shows its first
        // item and is hidden.
        SelectCombo(*CBPrefAlt, s.PrefMain.empty() ? std::string() : s.PrefAlt);
        CBPrefAlt->setVisible(!s.PrefMain.empty());
        SelectCombo(*CBProtect, s.Protect);
    } else if (s.Kind == skBlock) {
        ShowStoredNumber(*RxBlock, std::atoi(s.PrefMain.c_str()));
    }
    busy_ = false;
}

void TFr_ADJ::RGTypeClick()
{
    int item = RGTypeGroup->checkedId();
    if (TypeItem() == htRelay && item == siBlock) {
        RuleWarning("Команды возможно использовать только в часах своего вещания!");
        // setChecked does not raise idClicked, so item is corrected by hand to go with the button.
        RGType[siCategory]->setChecked(true);
        item = siCategory;
    }
    GBBlock->setVisible(item == siBlock);
    const bool wasBusy = busy_;
    // Clearing and refilling the list can raise currentRowChanged; without the flag a half-filled
    // list could be stored as the slot. The old state is restored because SGFormatClick calls this
    // with busy_ already set.
    busy_ = true;
    LBCategory->clear();
    const auto names = [this](const std::vector<TNameStat>& list) {
        for (const TNameStat& s : list)
            LBCategory->addItem(QString::fromStdString(s.Name));
    };
    switch (item) {
        case siJingle:
            names(lists_.Jingles);
            break;
        case siBlock:
            for (const char* kind : kBlockKinds)
                LBCategory->addItem(QString::fromUtf8(kind));
            break;
        case siFloating:
            names(lists_.Floating);
            break;
        case siCombined:
            names(lists_.Combined);
            break;
        default:
            names(lists_.Normal);
            break;
    }
    busy_ = wasBusy;
    // Filters and protection belong to the kinds that choose songs; jingles and blocks hide them.
    const bool rules = item == siCategory || item == siFloating || item == siCombined;
    GBParm->setVisible(rules);
    GBProtect->setVisible(rules);
}

bool TFr_ADJ::SlotFromControls(TSlotRec& s) const
{
    // Fills only what the controls hold. Number and Mean keep their defaults, since StoreSlot and
    // InsertSlot take the position separately and ReadSlots works out the mean.
    const int item = RGTypeGroup->checkedId();
    if (item < 0) {
        RuleError("Не выбран тип записи!");
        return false;
    }
    if (!LBCategory->currentItem()) {
        RuleError("Не выбрана категория!");
        return false;
    }
    s.Kind = SlotKindOfItem(item);
    s.Category = LBCategory->currentItem()->text().toStdString();
    if (s.Kind == skBlock) {
        // The row in kBlockKinds is the stored block kind, and the length goes into PrefMain as
        // seconds, such as "90", where SlotMean reads it.
        s.TypeParm = LBCategory->currentRow();
        s.PrefMain = std::to_string(StoredNumber(*RxBlock));
    } else if (s.Kind != skJingle) {
        // Only an item of the lists counts: text typed into a box stores nothing.
        s.Protect = ComboText(*CBProtect);
        s.PrefMain = ComboText(*CBPrefMain);
        s.PrefAlt = s.PrefMain.empty() ? std::string() : ComboText(*CBPrefAlt);
    }
    return true;
}

void TFr_ADJ::StorePatternRecord()
{
    if (busy_)
        return;
    if (hour_.empty()) {
        RuleError("Выберите шаблон формата часа");
        return;
    }
    TSlotRec s;
    if (!SlotFromControls(s))
        return;
    if (s.PrefMain.empty()) {
        // Resets the alternative box to go with the empty main filter; blocked, as the change
        // would call this function again.
        QSignalBlocker block(CBPrefAlt);
        CBPrefAlt->setCurrentIndex(0);
    }
    const int position = SGFormat->Row() - 1;
    if (position < 0)
        return;
    // The result is not looked at: the slots are read again either way, so the grid shows what the
    // table holds.
    StoreSlot(hour_, position, s);
    ReadPatternHour();
    ViewPatternHour();
}

void TFr_ADJ::SBAddPHRClick()
{
    if (hour_.empty())
        return;
    // The new slot goes before the selected one. In an empty hour the position comes out as 0.
    const int position = std::max(0, std::min(SGFormat->Row() - 1, int(slotList_.size())));
    if (slotList_.empty() && !LBCategory->currentItem()) {
        if (LBCategory->count() == 0) {
            RuleWarning("Выберите добавляемую категорию!");
            return;
        }
        // Without the blocker the selection would call StorePatternRecord, which stores a slot in
        // the empty hour, and the insert below would add a second one.
        QSignalBlocker block(LBCategory);
        LBCategory->setCurrentRow(0);
    }
    TSlotRec s;
    if (!SlotFromControls(s))
        return;
    InsertSlot(hour_, position, s);
    ReadPatternHour();
    ViewPatternHour();
    // Row 0 is the heading, so this row is the slot just inserted.
    GridSelectRow(*SGFormat, position + 1);
}

void TFr_ADJ::SBDelPHRClick()
{
    const int i = SGFormat->Row() - 1;
    if (hour_.empty() || i < 0 || i >= int(slotList_.size()))
        return;
    if (!RuleConfirm("Вы хотите удалить текущую запись?"))
        return;
    // Deletes by the slot's stored number and not by its row.
    DeleteSlot(hour_, slotList_[size_t(i)].Number);
    ReadPatternHour();
    ViewPatternHour();
}

void TFr_ADJ::MovePHR(int from, int to)
{
    // Both places count from 0. MoveSlot returns false for equal places or a failed commit, and
    // the grid then stays as it is.
    if (hour_.empty() || !MoveSlot(hour_, from, to))
        return;
    ReadPatternHour();
    ViewPatternHour();
}

void TFr_ADJ::SBAddBlkClick()
{
    std::string created;
    if (NewHour(InputTextDialog("", "Укажите имя нового шаблона часа", 0), created)) {
        // Set before ViewFormats, which selects the hour named by hour_ and loads it.
        hour_ = created;
        ViewFormats();
    }
}

void TFr_ADJ::SBCopyClick()
{
    if (hour_.empty())
        return;
    std::string created;
    THourParams params = params_;
    // The type is taken from the buttons, and slotList_ is passed by value, so the copy is made
    // from the hour as shown and does not touch it.
    params.Type = TypeItem();
    if (CopyHour(InputTextDialog("", "Укажите имя нового шаблона часа", 0), params, slotList_, created))
        hour_ = created;
    ViewFormats();
}

void TFr_ADJ::SBDelBlkClick()
{
    if (!hour_.empty() && DeleteHour(hour_))
        hour_.clear();
    ViewFormats();
}

void TFr_ADJ::ReadAndViewParamHour()
{
    PanParm->setVisible(!hour_.empty());
    SBDelBlk->setEnabled(!hour_.empty());
    SBCopy->setEnabled(!hour_.empty());
    if (hour_.empty() || !ReadHourParams(hour_, params_))
        return;
    const bool wasBusy = busy_;
    busy_ = true;
    // Any stored type other than broadcast is shown as relay.
    TypeBrd[params_.Type == htBroadcast ? htBroadcast : htRelay]->setChecked(true);
    CDrop->setChecked(params_.DropIn);
    CBRegion->setChecked(params_.SRegion);
    CBGetDuty->setChecked(params_.GetDuty);
    CBNoClearHour->setChecked(params_.NoClear);
    ShowStoredNumber(*RxMeetBefore, params_.MeetBefore);
    ShowStoredNumber(*RxMeetWait, params_.MeetWait);
    SelectCombo(*CBRunInfo, params_.RunInfo);
    SelectCombo(*CBAddShape, params_.Type == htBroadcast ? params_.AddShape : std::string());
    CBAutoSNH->setChecked(params_.AutoSNH);
    busy_ = wasBusy;
    // Comes last because it decides what is visible from the type, the waiting time and the
    // template box filled above.
    Show_AddShape();
}

void TFr_ADJ::SBEditAddShapeClick()
{
    const std::string chosen =
        CBAddShape->currentIndex() > 0 ? CBAddShape->currentText().toStdString() : std::string();
    if (AddShapeEditor) {
        // The button is disabled while the editor is open, so it cannot be opened a second time
        // from here; the end of the block enables it again.
        const TDisabledWhile editing(*SBEditAddShape);
        AddShapeEditor(chosen);
    }
    // The editor may have renamed or deleted the template: a name gone selects "Отсутствует",
    // which the hour then stores.
    lists_.AddShapes = ReadAddShapeNames();
    FillCombo(*CBAddShape, lists_.AddShapes);
    // FillCombo blocks the box's signals, so a template that is gone must be stored by hand. With
    // nothing chosen before, there is nothing to update.
    if (!chosen.empty() && CBAddShape->currentIndex() <= 0)
        StoreParamHour();
}

void TFr_ADJ::StoreParamHour()
{
    if (busy_ || hour_.empty())
        return;
    // The two options exclude each other and starting without clearing wins. The blocker keeps the
    // change from calling this function again through toggled.
    if (CBNoClearHour->isChecked() && CDrop->isChecked()) {
        QSignalBlocker block(CDrop);
        CDrop->setChecked(false);
    }
    params_.Type = TypeItem();
    params_.DropIn = CDrop->isChecked();
    params_.SRegion = CBRegion->isChecked();
    params_.GetDuty = CBGetDuty->isChecked();
    params_.NoClear = CBNoClearHour->isChecked();
    params_.RunInfo = ComboText(*CBRunInfo);
    params_.MeetBefore = StoredNumber(*RxMeetBefore);
    params_.MeetWait = StoredNumber(*RxMeetWait);
    params_.AddShape = params_.Type == htBroadcast ? ComboText(*CBAddShape) : std::string();
    params_.AutoSNH = CBAutoSNH->isChecked();
    // Writes the whole record, including params_.Color, which has no control here and keeps the
    // value read with the hour or set in eventFilter.
    WriteHourParams(hour_, params_);
    CheckViewAutoSNH();
}

void TFr_ADJ::TypeBrdClick()
{
    // An hour with blocks cannot become a relay hour: the button is set back to broadcast before
    // anything is stored, so the table does not see the refused type.
    if (TypeItem() == htRelay && std::any_of(slotList_.begin(), slotList_.end(),
                                             [](const TSlotRec& s) { return s.Kind == skBlock; })) {
        RuleWarning("В формате часа есть команды. Команды можно использовать только в часах своего вещания");
        QSignalBlocker block(TypeBrd[htBroadcast]);
        TypeBrd[htBroadcast]->setChecked(true);
    }
    CBGetDuty->setVisible(TypeItem() == htBroadcast);
    RGType[siBlock]->setEnabled(TypeItem() == htBroadcast);
    // Follows the check above so that the corrected type is stored; while busy_ is set it does
    // nothing.
    StoreParamHour();
    Show_AddShape();
}

void TFr_ADJ::Show_AddShape()
{
    // Filling templates are offered only for a broadcast hour with a waiting time above 0. The
    // panel is set first because CheckViewAutoSNH looks at it.
    AddShapePanel->setVisible(StoredNumber(*RxMeetWait) > 0 && TypeItem() == htBroadcast);
    CheckViewAutoSNH();
}

void TFr_ADJ::CheckViewAutoSNH()
{
    // The automatic start is offered only while the template panel is on and no template is
    // chosen. isHidden tells whether the panel itself was switched off, so the answer is right
    // even before the window is shown; isVisible would be false then.
    CBAutoSNH->setVisible(TypeItem() == htBroadcast && CBAddShape->currentIndex() <= 0 &&
                          !AddShapePanel->isHidden());
}

bool TFr_ADJ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    int col = -1, row = -1;
    if (watched == SGPatternHour->viewport() && event->type() == QEvent::MouseButtonPress) {
        SGPatternHour->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // A left click on the colour cell of an hour opens the colour choice. Returning true keeps
        // the press from the grid, so the selected hour does not change.
        if (mouse->button() == Qt::LeftButton && col == 0 && row >= 1 && row - 1 < int(hours_.size())) {
            THourName& h = hours_[size_t(row - 1)];
            TColor color = h.Color;
            if (ChooseRuleColor(color) && SaveHourColor(h.Name, color)) {
                h.Color = color;
                // The selected hour's colour is also held in params_; left as it was, the next
                // StoreParamHour would write the old colour back.
                params_.Color = h.Name == hour_ ? color : params_.Color;
            }
            SGPatternHour->update();
            return true;
        }
    } else if (watched == SGFormat->viewport()) {
        SGFormat->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers the row where a drag may begin, or -1 for the heading and the empty area.
            // The press still goes on to the grid, which selects the row.
            dragRow_ = row >= 1 && row - 1 < int(slotList_.size()) ? row : -1;
        } else if (dragRow_ >= 1) {
            const int from = dragRow_;
            // Cleared before the move, so each press leads to one move at most.
            dragRow_ = -1;
            // Grid rows start at 1 and slot places at 0: pressing on row 2 and releasing on row 5
            // moves slot 1 to 4. A release outside the slots or on the same row moves nothing.
            if (row >= 1 && row - 1 < int(slotList_.size()) && row != from)
                MovePHR(from - 1, row - 1);
        }
    }
    return QWidget::eventFilter(watched, event);
}
