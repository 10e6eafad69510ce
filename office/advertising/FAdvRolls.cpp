/*
 * Shows one client's advertising spots in a grid and lets the user edit, archive, restore, delete,
 * rename and mark up the selected one. Select, a view change, a header click and the actions that
 * alter the list lead to ChangeSort, which refills shown_ from the catalogue. ShowRolls then fills
 * the grid and SGListRollClick turns the current row into selected_ and loads the property boxes.
 * The record pointers belong to the catalogue, which announces through watch_ that they are going;
 * the spot's name bridges that gap so that it can be selected again. While filling_ is set,
 * changes the code itself makes in the property boxes do not count as edits.
 */
#include "office/advertising/FAdvRolls.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/AdvTexts.h"
#include "office/advertising/AdvWidgets.h"
#include "office/advertising/FAddRolls.h"
#include "office/advertising/FAdvShowAll.h"
#include "office/advertising/FTestRoll.h"
#include "office/minilists/MinilistModel.h"
#include "office/mixing/SetMix.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/StoredValue.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/station/AdvFollow.h"

namespace {

// The column of the spot list showing the modes a spot is denied in.
constexpr int DeniedColumn = 7;

// Record texts must be UTF-8: QString::fromStdString decodes them as such, and S encodes them the
// same way on the way back.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

}  // namespace

// watch_ is the last member declared in the class, so the catalogue gets the callback only after
// lists_, texts_ and the plain state exist. The callback captures this and touches both the state
// and the widgets.
TAdvRolls::TAdvRolls(TAdvCatalogue& lists, QWidget* parent)
    : TFrame(parent),
      lists_(lists),
      texts_(std::make_unique<TAdvTexts>("AdvRolls")),
      watch_(lists.Watch([this](TAdvRecordKinds going) { ForgetRecords(going); }))
{
    setObjectName("AdvRolls");
    // The column order is shared with the row texts in ShowRollList, the column numbers in the
    // drawing code, and the widths and percents further down. A column inserted here shifts all of
    // them, DeniedColumn included.
    SGListRoll = NewAdvGrid(this, "SGListRoll",
                            {"Наименование ролика", "Тип", "Дата", "Рекламирует", "Диктор", "Время",
                             "Расчет.", "Запрет"});
    CBViewRolls = new QComboBox(this);
    CBViewRolls->setObjectName("CBViewRolls");
    // The item's index is the view itself: View returns it and ChangeSort passes it to
    // ClientRolls, so reordering the items changes what each one lists.
    CBViewRolls->addItems({QString::fromUtf8("Все ролики"), QString::fromUtf8("Активные ролики"),
                           QString::fromUtf8("Ролики архива")});
    SBAdd = NewAdvButton(this, "SBAdd", "Добавить");
    SBRecycled = NewAdvButton(this, "SBRecycled", "В архив");
    SBActive = NewAdvButton(this, "SBActive", "Восстановить");
    SBDelete = NewAdvButton(this, "SBDelete", "Удалить");
    SBInOrders = NewAdvButton(this, "SBInOrders", "В заказах");
    SBFind = NewAdvButton(this, "SBFind", "Найти ролик");

    GBEdit = new QGroupBox(this);
    GBEdit->setObjectName("GBEdit");
    EName = new QLineEdit(GBEdit);
    EName->setObjectName("EName");
    EName->setMaxLength(64);
    SBRename = NewAdvButton(GBEdit, "SBRename", "Переименовать", "Переименовать");
    EPath = new QLineEdit(GBEdit);
    EPath->setObjectName("EPath");
    SBPath = NewAdvButton(GBEdit, "SBPath", "...", "Назначть файл рекламного ролика");
    CBType = NewTypeBox(GBEdit);
    CBMode = NewValueBox(GBEdit, "CBMode", 40);
    CBDictor = NewValueBox(GBEdit, "CBDictor", 40);
    CBAuthor = NewValueBox(GBEdit, "CBAuthor", 40);
    CBProducer = NewValueBox(GBEdit, "CBProducer", 40);
    ETime = new QDoubleSpinBox(GBEdit);
    ETime->setObjectName("ETime");
    ETime->setDecimals(1);
    ETime->setSingleStep(0.1);
    // The lower bound of 1.0 is repeated in SBSetLenClick, which raises a shorter length to it.
    ETime->setRange(1.0, 3599.9);
    ETime->setSuffix(QString::fromUtf8(" с"));
    SBSetLen = NewAdvButton(GBEdit, "SBSetLen", "Сброс", "Сброс");
    CBAfterPlay = new QComboBox(GBEdit);
    CBAfterPlay->setObjectName("CBAfterPlay");
    // The index of an item is what the record keeps in AfterPlay, so new actions belong at the
    // end.
    CBAfterPlay->addItems({QString::fromUtf8("Оставить без изменения"),
                           QString::fromUtf8("Поместить в архив"),
                           QString::fromUtf8("Переместить в backup")});
    EDate = new QDateEdit(GBEdit);
    EDate->setObjectName("EDate");
    EDate->setDisplayFormat("dd.MM.yyyy");
    EDate->setCalendarPopup(true);
    PrepareTypedEdit(*EDate);
    RxMakeCost = new TNumberEdit(GBEdit);
    RxMakeCost->setObjectName("RxMakeCost");
    RxMakeCost->setDecimals(2);
    RxMakeCost->setRange(0, 99999999.99);
    CBMakeOrder = new QComboBox(GBEdit);
    CBMakeOrder->setObjectName("CBMakeOrder");
    RxDeniedMode = NewDeniedModeList(GBEdit, 0.5);
    SBSave = NewAdvButton(GBEdit, "SBSave", "Применить");
    SBSetMix = NewAdvButton(GBEdit, "SBSetMix", "Настроить разметку");

    auto* form = new QFormLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(EName, 1);
    nameRow->addWidget(SBRename);
    form->addRow(QString::fromUtf8("Наименование"), nameRow);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(EPath, 1);
    pathRow->addWidget(SBPath);
    form->addRow(QString::fromUtf8("Файл"), pathRow);
    form->addRow(QString::fromUtf8("Тип ролика"), CBType);
    form->addRow(QString::fromUtf8("Что рекламирует"), CBMode);
    form->addRow(QString::fromUtf8("Диктор"), CBDictor);
    form->addRow(QString::fromUtf8("Автор музыки"), CBAuthor);
    form->addRow(QString::fromUtf8("Изготовитель"), CBProducer);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(ETime, 1);
    timeRow->addWidget(SBSetLen);
    form->addRow(QString::fromUtf8("Расчетное время"), timeRow);
    form->addRow(QString::fromUtf8("Дата поступления"), EDate);
    form->addRow(QString::fromUtf8("После выхода"), CBAfterPlay);
    auto* costRow = new QHBoxLayout;
    costRow->addWidget(RxMakeCost, 1);
    costRow->addWidget(CBMakeOrder, 1);
    form->addRow(QString::fromUtf8("Изготовление, заказ"), costRow);
    auto* editLayout = new QHBoxLayout(GBEdit);
    editLayout->addLayout(form, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(RxDeniedMode);
    right->addStretch(1);
    right->addWidget(SBSetMix);
    right->addWidget(SBSave);
    editLayout->addLayout(right, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SBAdd, SBRecycled, SBActive, SBDelete, SBInOrders, SBFind})
        buttons->addWidget(button, 1);
    buttons->addWidget(CBViewRolls, 1);
    layout->addLayout(buttons);
    layout->addWidget(SGListRoll, 1);
    layout->addWidget(GBEdit);

    // Grid row r shows shown_[r - 1], as row 0 is the header. A row beyond the records, such as
    // the blank one of an empty list, gets a null roll and falls through to the plain drawing at
    // the end. The branches run from the most specific down: the type and denied columns keep
    // their own look even for an archived spot, whose other cells are grey.
    SGListRoll->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        TStringGrid& grid = *SGListRoll;
        if (row == 0) {
            GridDrawSortHeader(grid, col, rect, sort_, 0.8, 0, 2);
            return;
        }
        const size_t index = static_cast<size_t>(row - 1);
        const TAdvRollRec* roll = index < shown_.size() ? shown_[index] : nullptr;
        // The current row counts as selected even when the grid passes no gdSelected for this
        // cell.
        const bool selected = (state & gdSelected) != 0 || row == grid.Row();
        if (roll && col == 1) {
            const TColor color = GetAdvTypeColor(roll->Type);
            GridDrawCellText(grid, col, row, rect, color, ContrastTextColor(color), 0.9, 0, 2);
        } else if (roll && col == DeniedColumn) {
            GridDrawCellText(grid, col, row, rect, clWhite, clBlack, 0, 0, 2);
            // One box per special mode, 9 wide at a step of 10: box 2 spans Left + 22 to Left +
            // 31. Bit m of Denied fills box m, so a value of 5 (binary 101) fills boxes 0 and 2
            // and leaves the rest white.
            for (int m = 0; m < static_cast<int>(SpecialModes.size()); ++m) {
                const TRect box{rect.Left + 2 + m * 10, rect.Top + 2, rect.Left + 2 + m * 10 + 9,
                                rect.Bottom - 2};
                const bool denied = (roll->Denied >> m) & 1;
                TColor color = SpecialModes[static_cast<size_t>(m)].Color;
                // Mode 0 is painted light grey here instead of in its own colour from the table.
                if (m == 0)
                    color = 0xE0E0E0;
                GridDrawCellRect(grid, box, denied ? color : clWhite, clGray);
            }
        } else if (roll && roll->Recycle) {
            GridDrawCellText(grid, col, row, rect, TColor(selected ? 0x808080 : 0xE0E0E0),
                             selected ? clWhite : clBlack, 0.9, 0, 2);
        } else {
            GridDrawCellText(grid, col, row, rect, selected ? clHighlight : clDefault, clDefault, 0,
                             0, 2);
        }
    };
    // sort_ is shared with the header drawing above, and the callback lists the spots anew in the
    // changed order.
    SortOnHeaderClick(*SGListRoll, sort_, [this] { ChangeSort(); });
    for (const auto& [col, width] : {std::pair{1, 45}, {2, 60}, {5, 55}, {6, 55}, {7, 66}})
        SGListRoll->SetColWidths(col, width);
    // Only columns 0, 3 and 4 share the width left over, 45 + 30 + 25 = 100 percent; the zeros
    // stand for the columns given fixed widths just above.
    KeepColPercents(*SGListRoll, {45, 0, 0, 30, 25, 0, 0, 0});

    connect(SGListRoll, &TStringGrid::SelectionChanged, this, &TAdvRolls::SGListRollClick);
    connect(CBViewRolls, &QComboBox::currentIndexChanged, this, [this] { ChangeClient(); });
    connect(SBAdd, &QPushButton::clicked, this, &TAdvRolls::SBAddClick);
    connect(SBRecycled, &QPushButton::clicked, this, &TAdvRolls::SBRecycledClick);
    connect(SBActive, &QPushButton::clicked, this, &TAdvRolls::SBActiveClick);
    connect(SBDelete, &QPushButton::clicked, this, &TAdvRolls::SBDeleteClick);
    connect(SBInOrders, &QPushButton::clicked, this, &TAdvRolls::SBInOrdersClick);
    connect(SBFind, &QPushButton::clicked, this, &TAdvRolls::SBFindClick);
    connect(SBSave, &QPushButton::clicked, this, &TAdvRolls::SBSaveClick);
    connect(SBRename, &QPushButton::clicked, this, &TAdvRolls::SBRenameClick);
    connect(SBSetMix, &QPushButton::clicked, this, &TAdvRolls::SBSetMixClick);
    connect(SBSetLen, &QPushButton::clicked, this, &TAdvRolls::SBSetLenClick);
    connect(SBPath, &QPushButton::clicked, this, &TAdvRolls::SBPathClick);
    // The type has its own handler rather than the common one below, because a change of type can
    // be refused and must then be undone.
    connect(CBType, &QComboBox::currentIndexChanged, this, &TAdvRolls::CBTypeChange);
    // textEdited comes only from the user's typing, so the setText inside does not call this
    // again. The cursor is put back because setText moves it to the end. The name does not count
    // as a modified property: it is written by SBRename and has no place in the edit that SBSave
    // applies.
    connect(EName, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString replaced = Q(QuotesToApostrophes(S(text)));
        if (replaced != text) {
            const int at = EName->cursorPosition();
            EName->setText(replaced);
            EName->setCursorPosition(at);
        }
        EnableRename();
    });
    // Most of these signals also fire when the code sets a value, which is why SetModified checks
    // filling_. EPath uses textEdited, so code that sets the path has to call SetModified itself,
    // as TakeChosenFile does.
    auto edited = [this] { SetModified(); };
    connect(EPath, &QLineEdit::textEdited, this, edited);
    for (QComboBox* box : {CBMode, CBDictor, CBAuthor, CBProducer})
        connect(box, &QComboBox::currentTextChanged, this, edited);
    connect(CBAfterPlay, &QComboBox::currentIndexChanged, this, edited);
    connect(CBMakeOrder, &QComboBox::currentIndexChanged, this, edited);
    connect(ETime, &QDoubleSpinBox::valueChanged, this, edited);
    connect(RxMakeCost, &QDoubleSpinBox::valueChanged, this, edited);
    connect(EDate, &QDateEdit::dateChanged, this, edited);
    connect(RxDeniedMode, &QListWidget::itemChanged, this, edited);
}

TAdvRolls::~TAdvRolls() = default;

// Puts the page in its starting state: sorted by the first column, nothing selected and no records
// held until Select names a client. A view outside the three items is clamped, so 7 becomes 2.
void TAdvRolls::Init(int view)
{
    texts_->Translate(*this);
    filling_ = true;
    CBViewRolls->setCurrentIndex(std::clamp(view, 0, 2));
    filling_ = false;
    sort_ = {0, 0};
    selected_ = nullptr;
    shown_.clear();
    ShowRollParm();
}

// Lets go of the spot records and the order keys; Select builds both again.
void TAdvRolls::Close()
{
    shown_.clear();
    makeOrders_.clear();
    selected_ = nullptr;
}

int TAdvRolls::View() const
{
    return CBViewRolls->currentIndex();
}

// The order choices are built before the spots are listed, because listing selects a spot and
// ShowRollValues looks for its production order among them.
void TAdvRolls::Select(TAdvClientRec* client)
{
    client_ = client;
    BuildMakeOrder();
    ChangeClient();
}

void TAdvRolls::FillValueBoxes()
{
    // The member pointer tells RollValues which field of the spots to collect, so a new value box
    // needs only a new pair here.
    const std::pair<QComboBox*, std::string TAdvRollRec::*> boxes[] = {
        {CBMode, &TAdvRollRec::Mode},
        {CBDictor, &TAdvRollRec::Announcer},
        {CBAuthor, &TAdvRollRec::Author},
        {CBProducer, &TAdvRollRec::Producer}};
    for (const auto& [box, field] : boxes)
        FillValueBox(*box, RollValues(lists_, field));
}

// Item 0 means no order, so item i stands for makeOrders_[i - 1]; EditOfControls relies on that
// shift. Keys are kept rather than record pointers, so the choices do not depend on how long the
// order records live.
void TAdvRolls::BuildMakeOrder()
{
    // Clearing the box and adding the first item both change its current index, which would
    // otherwise mark the spot as edited.
    filling_ = true;
    CBMakeOrder->clear();
    CBMakeOrder->addItem(Q(texts_->Msg("NewOrder", "- Без заказа -")));
    makeOrders_.clear();
    for (const TAdvOrderRec* order : MakeOrderChoices(client_)) {
        makeOrders_.push_back(order->Key());
        CBMakeOrder->addItem(Q(OrderNumberText(order->Order, order->Year)));
    }
    filling_ = false;
}

void TAdvRolls::ChangeClient()
{
    ChangeSort();
}

// Rebuilds the list and tries to stay on the same spot. The order matters: the name is taken
// first, since ShowRolls replaces selected_ and may clear forgotten_. After the records were freed
// selected_ is null, and forgotten_ supplies the name.
void TAdvRolls::ChangeSort()
{
    const std::string keep = selected_ ? selected_->Name : forgotten_;
    shown_ = ClientRolls(lists_, client_, View(), sort_);
    ShowRolls();
    // When the spot is not in the new list, for instance just archived while only active ones are
    // shown, the row that ShowRolls settled on stays selected.
    if (!keep.empty() && GridFindPrefix(keep, *SGListRoll, 0))
        SGListRollClick();
}

// The grid is filled with its signals blocked, so the selection handler has to be called by hand
// for selected_ to match the new rows.
void TAdvRolls::ShowRolls()
{
    ShowRollList();
    SGListRollClick();
}

void TAdvRolls::ShowRollList()
{
    TGridRows rows;
    for (const TAdvRollRec* roll : shown_)
        rows.push_back({roll->Name, GetAdvTypeShortName(roll->Type),
                        roll->Date >= 1 ? FormatDateTime("dd.mm.yy", roll->Date) : std::string(),
                        roll->Mode, roll->Announcer, SecondsToText(roll->Size),
                        SecondsToText(roll->CalcSize), ""});
    // A selection signal during the fill would run SGListRollClick and reload the property boxes.
    // SBSaveClick refills the list alone and then shows merged values, so the two must stay
    // separate.
    const QSignalBlocker blocker(SGListRoll);
    FillAdvGrid(*SGListRoll, rows);
}

// The kinds are bit flags and one call may carry several. Nothing in here may read a record except
// the selected spot's name, copied before its pointer is dropped.
void TAdvRolls::ForgetRecords(TAdvRecordKinds going)
{
    if (going & akClients)
        client_ = nullptr;
    if (!(going & akRolls))
        return;
    // Without a selection the name saved earlier is left alone, so a second notice in a row does
    // not wipe it.
    if (selected_)
        forgotten_ = selected_->Name;
    selected_ = nullptr;
    // Emptied before the grid, so that neither drawing nor a row lookup can reach a record about
    // to be freed.
    shown_.clear();
    {
        const QSignalBlocker blocker(SGListRoll);
        FillAdvGrid(*SGListRoll, {});
    }
    ShowRollParm();
}

// The one place that derives selected_ from the grid. No row, or a row past the records, gives
// null, which ShowRollParm shows as an empty, disabled page. Loading the boxes discards edits not
// yet applied, and the whole viewport is repainted because the row colours depend on the current
// row.
void TAdvRolls::SGListRollClick()
{
    const int row = SelectedDataRow(*SGListRoll);
    selected_ = row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)]
                                                                  : nullptr;
    // The remembered name has served its purpose once any spot is selected; kept longer, it could
    // pull a later refresh back to an old spot.
    if (selected_)
        forgotten_.clear();
    ShowRollParm();
    SGListRoll->viewport()->update();
}

// Matches the whole name, unlike the prefix search in ChangeSort, and looks only at the spots in
// the present view. The handler is called directly, so selected_ is right on return whether or not
// the grid signalled a change.
bool TAdvRolls::FindRoll(const std::string& name)
{
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i]->Name == name) {
            SelectDataRow(*SGListRoll, static_cast<int>(i));
            SGListRollClick();
            return true;
        }
    return false;
}

// Sets the page for one of three cases. With no spot, the archive button is visible but disabled;
// with an active one, it is enabled and the properties can be edited; with an archived one,
// restore and delete take its place and the properties are read-only.
void TAdvRolls::ShowRollParm()
{
    const TAdvRollRec* roll = selected_;
    const bool active = roll && !roll->Recycle;
    SBAdd->setEnabled(client_ != nullptr);
    SBFind->setEnabled(!lists_.Rolls.empty());
    SBRecycled->setVisible(!roll || active);
    SBRecycled->setEnabled(active);
    SBActive->setVisible(roll && roll->Recycle);
    SBDelete->setVisible(roll && roll->Recycle);
    SBInOrders->setEnabled(roll != nullptr);
    for (QWidget* w : {static_cast<QWidget*>(SBSave), static_cast<QWidget*>(SBRename),
                       static_cast<QWidget*>(SBSetMix), static_cast<QWidget*>(SBSetLen)})
        w->setVisible(active);
    GBEdit->setEnabled(active);
    ShowRollValues(roll);
    // Reset after the values are shown, so a freshly loaded spot starts unmodified. EnableRename
    // comes last because it compares the name box with the spot.
    modified_ = false;
    SBSave->setEnabled(false);
    EnableRename();
}

void TAdvRolls::ShowRollValues(const TAdvRollRec* roll)
{
    // Nearly every setter below fires a change signal; with the flag up, SetModified and
    // CBTypeChange ignore them.
    filling_ = true;
    if (!roll) {
        for (QLineEdit* edit : {EName, EPath})
            edit->clear();
        for (QComboBox* box : {CBMode, CBDictor, CBAuthor, CBProducer})
            box->setCurrentText({});
        // Index -1 leaves no item chosen, and the placeholder is cleared so that a stored value
        // shown for the previous spot does not linger.
        for (QComboBox* box : {CBType, CBAfterPlay, CBMakeOrder}) {
            box->setCurrentIndex(-1);
            box->setPlaceholderText({});
        }
        RxMakeCost->setValue(0);
        SetDeniedModes(*RxDeniedMode, 0);
    } else {
        EName->setText(Q(roll->Name));
        EPath->setText(Q(roll->Path));
        // A type, an action or a production order the boxes have no item for is shown as
        // such and kept unless the user chooses another.
        ShowStoredIndex(*CBType, roll->Type);
        CBMode->setCurrentText(Q(roll->Mode));
        CBDictor->setCurrentText(Q(roll->Announcer));
        CBAuthor->setCurrentText(Q(roll->Author));
        CBProducer->setCurrentText(Q(roll->Producer));
        ShowStoredIndex(*CBAfterPlay, roll->AfterPlay);
        ShowStoredNumber(*ETime, roll->CalcSize);
        // A spot without a date shows today's, and EditOfControls then reads that as the spot's
        // date.
        EDate->setDate(ToQDate(roll->Date >= 1 ? roll->Date : Date()));
        RxMakeCost->setValue(roll->MakeCost.AsDouble());
        // A MakeOrder of 0 or less means no order and is shown through item 0, so this needs
        // BuildMakeOrder to have filled the box.
        ShowStoredItem(*CBMakeOrder,
                       roll->MakeOrder > 0 ? Q(OrderNumberText(roll->MakeOrder, roll->MakeYear))
                                           : CBMakeOrder->itemText(0),
                       {});
        SetDeniedModes(*RxDeniedMode, roll->Denied);
    }
    filling_ = false;
}

// Does nothing while the boxes are being filled or when no spot is selected, so the save button is
// enabled only by a change to a spot's properties.
void TAdvRolls::SetModified()
{
    if (filling_ || !selected_)
        return;
    modified_ = true;
    SBSave->setEnabled(true);
}

// The comparison uses the name RenameTarget makes of the typed text, so typing that comes down to
// the present name, or to nothing, keeps the button disabled.
void TAdvRolls::EnableRename()
{
    const std::string target = RenameTarget(S(EName->text()));
    SBRename->setEnabled(selected_ && !target.empty() && target != selected_->Name);
}

// Collects the boxes into one edit without touching the record. StoredIndex and StoredNumber are
// the counterparts of the calls in ShowRollValues, so a stored value the box has no item for comes
// back unchanged; a negative index becomes 0.
TRollEdit TAdvRolls::EditOfControls() const
{
    TRollEdit edit;
    edit.Path = S(EPath->text());
    edit.Type = std::max(StoredIndex(*CBType), 0);
    edit.CalcSeconds = StoredNumber(*ETime);
    edit.AfterPlay = std::max(StoredIndex(*CBAfterPlay), 0);
    edit.Mode = S(CBMode->currentText());
    edit.Announcer = S(CBDictor->currentText());
    edit.Author = S(CBAuthor->currentText());
    edit.Producer = S(CBProducer->currentText());
    edit.Date = FromQDate(EDate->date());
    const int item = CBMakeOrder->currentIndex();
    // Item 2 gives makeOrders_[1]. For item 0 neither branch runs, and the order and the cost both
    // keep the defaults of TRollEdit: a cost is taken only together with an order.
    if (item > 0 && item <= static_cast<int>(makeOrders_.size())) {
        edit.MakeOrder = makeOrders_[static_cast<size_t>(item - 1)];
        edit.MakeCost = RoundMoney(RxMakeCost->value());
    } else if (item < 0 && selected_ && selected_->MakeOrder > 0) {
        // The spot's production order, not among the choices, left as shown.
        edit.MakeOrder = TOrderKey{selected_->MakeOrder, selected_->MakeYear};
        edit.MakeCost = RoundMoney(RxMakeCost->value());
    }
    edit.Denied = DeniedModes(*RxDeniedMode);
    return edit;
}

void TAdvRolls::CBTypeChange()
{
    if (filling_ || !selected_)
        return;
    // A spot that an order refuses to release keeps its type. The box is set back with filling_
    // raised, since that change fires this same handler, and the message names the order.
    if (const auto order = TypeChangeRefusal(selected_->Name)) {
        filling_ = true;
        ShowStoredIndex(*CBType, selected_->Type);
        filling_ = false;
        texts_->Dialog("ErrChange", mtError, mbOKOnly,
                       "Тип ролика нельзя изменить: он назначен в заказе %s", {*order});
        return;
    }
    SetModified();
}

// Applies the properties, asking about values another workplace has stored meanwhile. Three
// outcomes follow: not written, where the boxes are reloaded for further editing; written without
// a row to save to, which is reported; and saved, where the list is rebuilt.
void TAdvRolls::SBSaveClick()
{
    if (!selected_)
        return;
    // Read before any question is shown, as a catalogue reload during the question can refill the
    // boxes.
    const TRollEdit edit = EditOfControls();
    TRollApplyResult result;
    // The catalogue may be read again while a question is up: the spot is chosen anew then,
    // and its save ends.
    const std::string record = "ролика «" + selected_->Name + "»";
    // The production cost and order share their row's label; the modes denied are shown in the
    // list's column.
    std::vector<TRowFieldCaption> captions = ShownFieldCaptions({{"FPath", EPath},
                                                                 {"FType", CBType},
                                                                 {"FMode", CBMode},
                                                                 {"FAnnouncer", CBDictor},
                                                                 {"FAuthor", CBAuthor},
                                                                 {"FProducer", CBProducer},
                                                                 {"FCalcSize", ETime},
                                                                 {"FDate", EDate},
                                                                 {"FAfterPlay", CBAfterPlay},
                                                                 {"FMakeCost", RxMakeCost},
                                                                 {"FMakeOrder", CBMakeOrder},
                                                                 {"FMakeYear", CBMakeOrder}});
    captions.push_back({"FDenied", SGListRoll->Cells(DeniedColumn, 0)});
    // The write may run several times, once for each round of answers, and result keeps the last
    // attempt. If the spot has gone in between, an empty conflict list ends the asking without a
    // write.
    const bool written = SaveAskingConflicts(record, captions, [&](const TRowWrite& mode) {
        if (!selected_)
            return std::vector<TRowConflict>{};
        result = ApplyRollEdit(*selected_, edit, mode);
        return result.conflicts;
    });
    if (!selected_)
        return;
    // The record takes the values now stored, while the boxes take the merged ones. SetModified
    // comes after ShowRollValues, which suppresses it, so the merged values can be applied again.
    if (!written) {
        *selected_ = result.stored;
        ShowRollList();  // the list shows the spot as read again too
        ShowRollValues(&result.merged);
        SetModified();
        return;
    }
    if (!result.saved) {
        texts_->Dialog("ErrSave", mtError, mbOKOnly,
                       "Не удалось сохранить ролик: его запись не найдена");
        return;
    }
    if (result.normalModeNewlyDenied)
        texts_->Dialog("WngMode", mtInformation, mbOKOnly,
                       "Ролик запрещен при обычном вещании: в обычные дни он не выйдет");
    // A newly typed value joins the choices of its box, and the list is rebuilt because the edit
    // can move the spot to another row.
    FillValueBoxes();
    ChangeSort();
}

void TAdvRolls::SBSetLenClick()
{
    // Goes through the box, so a changed value marks the spot as modified and is stored only when
    // applied. A result under 1.0 is raised to the box's minimum.
    if (selected_)
        ETime->setValue(std::max(1.0, RoundToHalf(selected_->Size)));
}

void TAdvRolls::SBPathClick()
{
    // Stored paths start with a backslash relative to the advertising folder; an empty one is
    // replaced by the bare backslash so that the dialog still has a folder to start from.
    const std::string start = EPath->text().isEmpty() ? std::string(1, '\\') : S(EPath->text());
    const std::string dialogFolder =
        std::filesystem::path(SpotFileOnDisk(lists_.AdvFolder, start)).parent_path().string();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString::fromUtf8("Назначть файл рекламного ролика"), Q(dialogFolder),
        QString::fromUtf8("Музыкальные файлы (*.wav *.WAV *.mp3 *.MP3 *.wma *.WMA *.ogg *.OGG)"));
    if (!chosen.isEmpty())
        TakeChosenFile(S(chosen));
}

void TAdvRolls::TakeChosenFile(const std::string& file)
{
    const auto path = SpotPathOfFile(lists_.AdvFolder, file);
    EPath->setText(Q(path ? *path : file));
    // The order matters: SetModified enables the save button, and the next line takes that back
    // for a file that has no stored path. In that case the box shows the full path as chosen.
    SetModified();
    SBSave->setEnabled(path.has_value());
}

// Archives the spot unless one of the client's orders still needs it as of today. Each refusing
// order gets its own message, and the confirmation is asked only when none refuses.
void TAdvRolls::SBRecycledClick()
{
    if (!selected_ || !client_)
        return;
    const auto refusing = OrdersRefusingArchive(*client_, *selected_, Date());
    for (const TOrderKey& order : refusing)
        texts_->Dialog("NoRecycle", mtError, mbOKOnly,
                       "Ролик выходит в заказе %d/%d: поместить его в архив нельзя",
                       {order.Order, order.Year});
    if (!refusing.empty())
        return;
    if (texts_->Dialog("Recycle", mtConfirmation, mbYesNo, "Поместить ролик %s в архив?",
                       {selected_->Name}) != mrYes)
        return;
    if (!SetRollRecycle(*selected_, true)) {
        texts_->Dialog("ErrWrite", mtError, mbOKOnly, "Запись ролика %s не найдена",
                       {selected_->Name});
        return;
    }
    // The flag is raised before the host is called, so it is already set if the host updates the
    // lists. The host may cause the records to be freed, so nothing after this uses the old spot;
    // ChangeClient lists afresh.
    lists_.SetFlag(arShowClients);
    if (OnRollsChanged)
        OnRollsChanged();
    ChangeClient();
}

// Restoring asks no question and checks no orders, unlike archiving. In the archive view the spot
// then drops out of the list.
void TAdvRolls::SBActiveClick()
{
    if (!selected_)
        return;
    if (!SetRollRecycle(*selected_, false)) {
        texts_->Dialog("ErrWrite", mtError, mbOKOnly, "Запись ролика %s не найдена",
                       {selected_->Name});
        return;
    }
    lists_.SetFlag(arShowClients);
    ChangeClient();
}

// Removes the row first and offers to erase the file only afterwards, so a failed removal leaves
// the file alone. Any order reported by OrdersRefusingDelete stops it before the question.
void TAdvRolls::SBDeleteClick()
{
    if (!selected_ || !client_)
        return;
    const auto refusing = OrdersRefusingDelete(*client_, *selected_);
    for (const TOrderKey& order : refusing)
        texts_->Dialog("NoDelete", mtError, mbOKOnly,
                       "Ролик назначен в заказе %d/%d: удалить его нельзя",
                       {order.Order, order.Year});
    if (!refusing.empty())
        return;
    // The name, the file and the presence of a path are copied out beforehand, because the record
    // does not outlive DeleteRollRow.
    const std::string name = selected_->Name;
    if (texts_->Dialog("Delete", mtConfirmation, mbYesNo, "Удалить ролик %s?", {name}) != mrYes)
        return;
    const std::string file = SpotFileOnDisk(lists_.AdvFolder, selected_->Path);
    const bool hasFile = !selected_->Path.empty();
    if (!DeleteRollRow(lists_, *selected_)) {
        texts_->Dialog("ErrWrite", mtError, mbOKOnly, "Запись ролика %s не найдена", {name});
        return;
    }
    forgotten_.clear();  // the deleted spot is not looked for again
    std::error_code error;
    // The error_code overloads do not throw: a missing file simply yields false, and no question
    // is asked.
    if (hasFile && std::filesystem::is_regular_file(file, error) &&
        texts_->Dialog("Erase", mtConfirmation, mbYesNo, "Удалить и файл ролика %s?", {file}) ==
            mrYes) {
        // A write-protected file can resist removal on some platforms, so the owner's write
        // permission is added first.
        std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove(file, error);
    }
    lists_.SetFlag(arShowClients);
    if (OnRollsChanged)
        OnRollsChanged();
    ChangeClient();
}

void TAdvRolls::SBRenameClick()
{
    if (!selected_)
        return;
    // On Renamed the record already carries the new name. It is copied because ChangeClient
    // rebuilds the list, where the spot may have moved to another row or left the view.
    switch (RenameRoll(lists_, *selected_, S(EName->text()))) {
        case TRenameResult::Unchanged:
            // A name that comes down to nothing is reported as unchanged too; the box then gets
            // the present name back.
            if (RenameTarget(S(EName->text())).empty())
                EName->setText(Q(selected_->Name));
            return;
        case TRenameResult::Duplicate:
            texts_->Dialog("DblName", mtError, mbOKOnly, "Ролик с таким названием уже есть");
            return;
        case TRenameResult::Missing:
            texts_->Dialog("ErrRename", mtError, mbOKOnly,
                           "Не удалось переименовать ролик: его запись не найдена");
            return;
        case TRenameResult::Renamed: {
            const std::string name = selected_->Name;
            ChangeClient();
            FindRoll(name);
            return;
        }
    }
}

void TAdvRolls::SBSetMixClick()
{
    if (!selected_)
        return;
    // The spot is known by its name across the editor and the question: its record may be
    // freed meanwhile (the catalogue read again).
    const std::string name = selected_->Name;
    // The markup is loaded from storage rather than taken from the list, so the editor starts from
    // the values stored now.
    TMediaFileRec item;
    if (!LoadRollItem(lists_.AdvFolder, name, item)) {
        texts_->Dialog("RecRemoved", mtError, mbOKOnly, "Запись ролика не найдена");
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(item.Path.str(), error)) {
        texts_->Dialog("FileDNEx", mtError, mbOKOnly, "Файл ролика не найден:\n%s",
                       {item.Path.str()});
        return;
    }
    // Keeps the values the user started from. SaveRollItem compares against them to tell the
    // user's changes from those stored by others while the editor was open.
    const TMixParams read = item.Mix;
    if (EditMixModal(item, true, true, SharedPlayer())) {
        TRollMixSave saved;
        SaveAskingConflicts("ролика «" + name + "»", WithSoundFieldCaptions({{"FSize", "Длина"}}),
                            [&](const TRowWrite& mode) {
                                saved = SaveRollItem(name, read, item.Mix, mode);
                                return saved.conflicts;
                            });
        if (!saved.saved && saved.conflicts.empty()) {
            texts_->Dialog("RecRemoved", mtError, mbOKOnly, "Запись ролика не найдена");
            // The edits were not written: the list keeps the length of the values last stored.
            saved.stored = read;
        }
        // The list shows the length of the values stored now, the user's or, re-read, the
        // other workplace's.
        item.Mix = saved.stored;
    }
    // The list must show the length that results from the markup now held in item, so it is
    // computed again before the rows are redrawn. The spot is then found by name, as the refill
    // does not promise the same row.
    if (selected_)
        selected_->Size = AirLength(item.Mix);
    ShowRolls();
    FindRoll(name);
}

void TAdvRolls::SBAddClick()
{
    if (!client_)
        return;
    ShowAddRolls(lists_, *client_);
    // The added spots must be sorted into the catalogue and their values offered in the boxes
    // before the page lists the client again. The host is told ahead of ChangeClient, since it may
    // reload the records.
    lists_.SortRolls();
    FillValueBoxes();
    lists_.SetFlag(arShowClients);
    if (OnRollsChanged)
        OnRollsChanged();
    ChangeClient();
}

void TAdvRolls::SBInOrdersClick()
{
    TOrderKey chosen;
    // The key is filled in only when the user picked an order, so it is read only after a true
    // result.
    if (ShowRollOrders(selected_, chosen) && OnFindOrder)
        OnFindOrder(chosen.Order, chosen.Year);
}

void TAdvRolls::SBFindClick()
{
    std::string roll;
    std::string client;
    if (!ShowAllRolls(lists_, roll, client))
        return;
    filling_ = true;
    // The found spot may be archived, and FindRoll sees only the spots in view, so the view is
    // widened before the host goes there.
    CBViewRolls->setCurrentIndex(rvAll);
    filling_ = false;
    // The client comes first here but second in ShowAllRolls; both are plain strings, so a swap
    // would compile. The host does the selecting because the spot may belong to another client.
    if (OnFindRoll)
        OnFindRoll(client, roll);
}
