/*
 * Shows one block of the media plan and lets its spots be looked up, pre-listened and reordered.
 * The constructor builds two tabs of widgets, and ViewBlock later remembers a day and a row and
 * fills the tabs from the plan. View_Contents loads items_, the list behind the table, the line
 * details, the sub-totals, the double-click and the drag, so a table row and an index into items_
 * must mean the same line. A drag changes the block in the plan, stores it, shows it again and
 * then reports it through OnBlockStored.
 */
#include "office/mediaplan/FrBlockPanel.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/mediaplan/BlockPanel.h"
#include "office/mediaplan/MediaPlanView.h"
#include "platform/rtl/Format.h"
#include "shared/station/AdvFollow.h"

namespace {

// Below 20 pixels, so that a folded panel opens again on the next click.
constexpr int CaptionHeight = 18;

// The box belongs to its parent widget, so the panel keeps plain pointers to it and deletes
// nothing itself.
QLineEdit* ReadOnlyBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Whole seconds only: the remainder below a second is dropped. 95500 ms gives 95 s and so "01:35".
// Minutes do not roll over into hours, so 3600000 ms reads "60:00".
std::string MinutesSeconds(int32_t ms)
{
    const int seconds = ms / 1000;
    return Format("%2.2d:%2.2d", {seconds / 60, seconds % 60});
}

// Replaces the widget's whole style sheet, so a colour from an earlier block does not linger. The
// text turns white on a background of lightness below 128 and black on the others, which keeps it
// readable on whatever colour the plan gives.
void Paint(QWidget* widget, TColor colour)
{
    const QColor background = ToQColor(colour);
    widget->setStyleSheet(QString("background-color: %1; color: %2;")
                              .arg(background.name(), background.lightness() < 128
                                                          ? QString("white")
                                                          : QString("black")));
}

}  // namespace

// The plan is held by reference and must outlive the panel. The widget pointers in the header have
// no initial values: they become usable as the two page builders run, so nothing may call
// ViewBlock before this constructor has finished. Play starts as the small player and can be
// replaced by the owner.
TFrBlockPanel::TFrBlockPanel(TAdvMediaPlan& plan, QWidget* parent)
    : QWidget(parent), Play(PlaySmallPlayer), plan_(plan)
{
    setObjectName("PanBlock");
    PCR = new QTabWidget(this);
    PCR->addTab(MakeBlockPage(), QString::fromUtf8("Блок"));
    PCR->addTab(MakeShapePage(), QString::fromUtf8("Параметры"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PCR);
}

// Builds the first tab from top to bottom: the conflict strip, the table of lines, the row of
// sub-totals and the three folding panels. It creates empty widgets; the texts come later from
// ViewBlock and ShowOrderTotals.
QWidget* TFrBlockPanel::MakeBlockPage()
{
    auto* page = new QWidget(this);
    SBModeIntellect = new QPushButton(page);
    SBModeIntellect->setObjectName("SBModeIntellect");
    SBModeIntellect->setToolTip(QString::fromUtf8("Попытаться разрешить конфликт"));
    SBModeIntellect->setFlat(true);
    ListSetRoll = new QTableWidget(0, 4, page);
    ListSetRoll->setObjectName("ListSetRoll");
    ListSetRoll->setToolTip(QString::fromUtf8(
        "Назначенные ролики в блоке\nДля быстрого перехода - двойной клик по ролику"));
    ListSetRoll->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListSetRoll->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListSetRoll->setSelectionMode(QAbstractItemView::SingleSelection);
    ListSetRoll->verticalHeader()->hide();
    ListSetRoll->verticalHeader()->setDefaultSectionSize(18);
    ListSetRoll->setHorizontalHeaderLabels(
        {"", QString::fromUtf8("Назначено"), QString::fromUtf8("ПП"), QString::fromUtf8("Длина")});
    ListSetRoll->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ListSetRoll->setColumnWidth(0, 34);
    ListSetRoll->setColumnWidth(2, 26);
    ListSetRoll->setColumnWidth(3, 56);
    // The mouse events of a table go to its viewport, not to the table, so the filter for dragging
    // and the right button has to sit there.
    ListSetRoll->viewport()->installEventFilter(this);

    auto* block = new QWidget(page);
    auto* blockForm = new QFormLayout(block);
    ERolls = ReadOnlyBox(block);
    ETotal = ReadOnlyBox(block);
    ELength = ReadOnlyBox(block);
    EFree = ReadOnlyBox(block);
    blockForm->addRow(QString::fromUtf8("Роликов"), ERolls);
    blockForm->addRow(QString::fromUtf8("Всего"), ETotal);
    blockForm->addRow(QString::fromUtf8("Длина"), ELength);
    blockForm->addRow(QString::fromUtf8("Свободно"), EFree);
    auto* roll = new QWidget(page);
    auto* rollForm = new QFormLayout(roll);
    EType = ReadOnlyBox(roll);
    EOrder = ReadOnlyBox(roll);
    EClient = ReadOnlyBox(roll);
    EMode = ReadOnlyBox(roll);
    EAnnouncer = ReadOnlyBox(roll);
    rollForm->addRow(QString::fromUtf8("Тип"), EType);
    rollForm->addRow(QString::fromUtf8("Заказ"), EOrder);
    rollForm->addRow(QString::fromUtf8("Клиент"), EClient);
    rollForm->addRow(QString::fromUtf8("Рекламирует"), EMode);
    rollForm->addRow(QString::fromUtf8("Диктор"), EAnnouncer);
    auto* total = new QWidget(page);
    auto* totalForm = new QFormLayout(total);
    ETotalRolls = ReadOnlyBox(total);
    ETotalTime = ReadOnlyBox(total);
    ETotalSum = ReadOnlyBox(total);
    totalForm->addRow(QString::fromUtf8("Роликов"), ETotalRolls);
    totalForm->addRow(QString::fromUtf8("Времени"), ETotalTime);
    totalForm->addRow(QString::fromUtf8("Сумма"), ETotalSum);
    // The margins and spacing must be set before MakeInfoPanel is called, because that takes the
    // panel's size hint as its full height and fixes it. Changed afterwards, the rows would no
    // longer fit the fixed height.
    for (QFormLayout* form : {blockForm, rollForm, totalForm}) {
        form->setContentsMargins(4, 2, 4, 2);
        form->setVerticalSpacing(1);
    }
    MakeInfoPanel(0, " Текущий блок", block);
    MakeInfoPanel(1, " Информация по ролику ", roll);
    MakeInfoPanel(2, " Всего", total);

    auto* subs = new QHBoxLayout;
    subs_ = subs;
    subs->setSpacing(1);
    // The names stand in the order of the type numbers, since PanSR is indexed by type. The order
    // on the screen is another matter: View_SumRollType rearranges the labels for each block.
    const char* const names[AdvTypeCount] = {"PanSR_G", "PanSR_P", "PanSR_A", "PanSR_O"};
    for (size_t t = 0; t < AdvTypeCount; ++t) {
        PanSR[t] = new QLabel(page);
        PanSR[t]->setObjectName(names[t]);
        PanSR[t]->setAlignment(Qt::AlignCenter);
        PanSR[t]->hide();
        subs->addWidget(PanSR[t], 1);
    }

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(SBModeIntellect);
    layout->addWidget(ListSetRoll, 1);
    layout->addLayout(subs);
    for (QFrame* panel : PanInfo)
        layout->addWidget(panel);
    connect(ListSetRoll, &QTableWidget::itemSelectionChanged, this,
            &TFrBlockPanel::ListSetRollClick);
    connect(ListSetRoll, &QTableWidget::cellDoubleClicked, this,
            [this](int line, int) { ListSetRollDblClick(line); });
    SBModeIntellect->hide();
    return page;
}

// Wraps a form into a frame with a caption bar and a fold button, and records frame, button, body
// and height under the same index, by which SBMRClick finds them again. The body is created on the
// page, and adding it to the frame's layout moves it under the frame.
QFrame* TFrBlockPanel::MakeInfoPanel(size_t index, const char* caption, QWidget* body)
{
    auto* panel = new QFrame(body->parentWidget());
    panel->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QWidget(panel);
    bar->setFixedHeight(CaptionHeight);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Mid);
    auto* title = new QLabel(QString::fromUtf8(caption), bar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* button = new QToolButton(bar);
    button->setAutoRaise(true);
    button->setFixedSize(CaptionHeight, CaptionHeight);
    button->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    button->setToolTip(QString::fromUtf8("Свернуть / развернуть"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 0, 0, 0);
    barLayout->addWidget(title, 1);
    barLayout->addWidget(button);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(body);
    PanInfo[index] = panel;
    SBMR[index] = button;
    infoBodies_[index] = body;
    // The height is measured while the body still counts in the layout. setFixedHeight sets the
    // minimum and the maximum alike, so the maximum height can later serve as the record of
    // whether the panel is folded.
    infoHeights_[index] = panel->sizeHint().height();
    panel->setFixedHeight(infoHeights_[index]);
    connect(button, &QToolButton::clicked, this, [this, index] { SBMRClick(index); });
    return panel;
}

// There is no separate flag for folded or open: the present fixed height goes into
// ToggledPanelHeight, which returns the next one. A result above the caption's 18 pixels counts as
// open. The body is hidden when folded, so that its rows do not claim space in a frame as low as
// the caption.
void TFrBlockPanel::SBMRClick(size_t panel)
{
    const int height =
        ToggledPanelHeight(PanInfo[panel]->maximumHeight(), CaptionHeight, infoHeights_[panel]);
    const bool open = height > CaptionHeight;
    infoBodies_[panel]->setVisible(open);
    PanInfo[panel]->setFixedHeight(height);
    SBMR[panel]->setIcon(style()->standardIcon(open ? QStyle::SP_TitleBarMinButton
                                                    : QStyle::SP_TitleBarNormalButton));
}

// The count and the time are worked out from the plan at each call, while the sum arrives as
// finished text. The time is kept in tenths of a second: 305 tenths are passed on as 30.5 seconds.
// An empty sum leaves its box blank.
void TFrBlockPanel::ShowOrderTotals(const std::string& sum)
{
    const TOrderTotals totals = OrderTotals(plan_);
    ETotalRolls->setText(QString::number(totals.Count));
    ETotalTime->setText(Text(TotalTimeText(static_cast<double>(totals.Tenths) / 10.0)));
    ETotalSum->setText(Text(sum));
}

// Builds the read-only template tab. The captions below are tied to the template's fields by
// position alone: View_Shape fills EShapeTimes and CBShapeFlags from arrays in the same order, so
// a caption moved here must be moved there too.
QWidget* TFrBlockPanel::MakeShapePage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout;
    EShapeName = ReadOnlyBox(page);
    form->addRow(QString::fromUtf8("Шаблон блока"), EShapeName);
    const char* const times[4] = {"Размер блока", "Предзагрузка", "Ожидание", "Резерв добивки"};
    for (size_t i = 0; i < 4; ++i) {
        EShapeTimes[i] = ReadOnlyBox(page);
        form->addRow(QString::fromUtf8(times[i]), EShapeTimes[i]);
    }
    EShapeSamples = ReadOnlyBox(page);
    form->addRow(QString::fromUtf8("Шаблон образцов "), EShapeSamples);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    const char* const flags[5] = {"Блок выходит обязательно", "Восстановить ретрансляцию",
                                  "Контроль времени старта блока", "Удалять при нераспознавании",
                                  "Оповещать регионы о блоке"};
    for (size_t i = 0; i < 5; ++i) {
        CBShapeFlags[i] = new QCheckBox(QString::fromUtf8(flags[i]), page);
        CBShapeFlags[i]->setEnabled(false);  // shown only
        layout->addWidget(CBShapeFlags[i]);
    }
    layout->addWidget(new QLabel(QString::fromUtf8("Последовательность"), page));
    auto* follow = new QHBoxLayout;
    follow->setSpacing(0);
    for (size_t i = 0; i < AdvTypeCount; ++i) {
        LFollow[i] = new QLabel(page);
        LFollow[i]->setAlignment(Qt::AlignCenter);
        QFont bold = LFollow[i]->font();
        bold.setBold(true);
        LFollow[i]->setFont(bold);
        follow->addWidget(LFollow[i], 1);
    }
    layout->addLayout(follow);
    auto* denied = new QGroupBox(QString::fromUtf8(" Запретить выпуск блока при"), page);
    auto* deniedLayout = new QVBoxLayout(denied);
    // The place of a name in this list is the number of its bit in the template's FDenied mask.
    const char* const modes[6] = {"Обычный",      "Траур",    "День памяти",
                                  "Региональный", "Праздник", "Религия"};
    for (size_t m = 0; m < 6; ++m) {
        CBDenied[m] = new QCheckBox(QString::fromUtf8(modes[m]), denied);
        CBDenied[m]->setEnabled(false);
        deniedLayout->addWidget(CBDenied[m]);
    }
    layout->addWidget(denied);
    layout->addStretch();
    return page;
}

// The order of the steps matters. View_Shape sets follow_ and View_Contents loads items_, and
// View_SumRollType needs both. The day and row are kept because the double-click and the drag work
// on the same block later. A cell without a block, such as -1, -1, empties the panel.
void TFrBlockPanel::ViewBlock(int day, int row)
{
    day_ = day;
    row_ = row;
    View_Shape();
    View_Contents();
    View_Summary();
    View_SumRollType();
}

// Rebuilds items_ and the table from the plan. The argument order differs between the plan's
// methods: Block and BlockRepeats take the row first, Block_Content takes the day first. A swap
// would compile, as both are plain numbers.
void TFrBlockPanel::View_Contents()
{
    // Emptied before the block is looked up, so that a cell without a block leaves no lines of the
    // previous one behind.
    items_.clear();
    std::vector<TRepeatEntry> repeats;
    if (plan_.Block(row_, day_)) {
        plan_.Block_Content(day_, row_, &items_);
        plan_.BlockRepeats(row_, day_, repeats);
    }
    // Line i is taken to describe items_[i]: the loop reads both by the same index, and later
    // clicks turn a table row straight into an item.
    const std::vector<TBlockLine> lines = BlockLines(items_);
    spotCount_ = static_cast<int>(std::count_if(
        items_.begin(), items_.end(), [](const TBlockItem& i) { return i.Kind == biSpot; }));
    ListSetRoll->clearContents();
    ListSetRoll->setRowCount(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const TBlockLine& line = lines[i];
        const int r = static_cast<int>(i);
        const std::array<std::string, 4> texts{line.Mark, line.Name, line.Pos, line.Length};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(Text(texts[static_cast<size_t>(c)]));
            if (c == 2)
                item->setTextAlignment(Qt::AlignCenter);
            ListSetRoll->setItem(r, c, item);
        }
        ListSetRoll->item(r, 1)->setBackground(ToQColor(line.Color));
        // A spot that is not accepted gets a grey length cell; its name keeps the colour of the
        // line.
        if (items_[i].Kind == biSpot && !items_[i].Accepted)
            ListSetRoll->item(r, 3)->setBackground(QColor(128, 128, 128));
    }
    const TConflictStrip strip = ConflictStrip(repeats);
    SBModeIntellect->setVisible(strip.Shown);
    SBModeIntellect->setText(Text(strip.Caption));
    if (strip.Shown)
        Paint(SBModeIntellect, strip.Color);
    // Called by hand because the selected row may keep its number while the items beneath it have
    // changed. The table would then send no selection signal, and the details would still describe
    // the old line.
    ListSetRollClick();
}

// Fills the four boxes of the current block from its stored times. Whether unaccepted orders count
// and which spot length is used follow the plan's OnlyExecute and CalcSize, so the figures depend
// on the options of the plan page.
void TFrBlockPanel::View_Summary()
{
    const TAdvBlock* block = plan_.Block(row_, day_);
    if (!block || !block->Exists) {
        for (QLineEdit* box : {ERolls, ETotal, ELength, EFree})
            box->clear();
        // The red of an overfull block is removed together with the text, or it would stay on the
        // empty box.
        EFree->setStyleSheet({});
        return;
    }
    const TBlockSummary summary =
        BlockSummary(block->Times, plan_.OnlyExecute, plan_.CalcSize, "(расчётное)");
    ERolls->setText(Text(summary.Rolls));
    ETotal->setText(Text(summary.Total));
    ELength->setText(Text(summary.Length));
    EFree->setText(Text(summary.Free));
    EFree->setStyleSheet(summary.Over ? "color: red;" : "");
}

// Moves the sub-total labels into the template's order and hides those with a sum of zero. Step i
// takes the label of the i-th type out and puts it back at place i, so places 0 to i are settled
// afterwards. With G, P, A, O on the strip and P first in the template, the first step gives P, G,
// A, O. This relies on follow_ yielding each type once.
void TFrBlockPanel::View_SumRollType()
{
    const std::array<int, AdvTypeCount> sums = SumByType(items_);
    // The panels stand in the order of the types in the template's fill order.
    for (int i = 0; i < AdvTypeCount; ++i) {
        const size_t t = static_cast<size_t>(GetFollowType(follow_, i));
        subs_->removeWidget(PanSR[t]);
        subs_->insertWidget(i, PanSR[t], 1);
        PanSR[t]->setVisible(sums[t] != 0);
        PanSR[t]->setText(Text(TenthsText(sums[t])));
        Paint(PanSR[t], GetAdvTypeColor(static_cast<int>(t)));
    }
}

// Shows the template of the block. An existing block whose Shape is outside the plan's list is
// handled like no block at all: the fields come from an empty record and the times stay blank
// rather than reading "00:00".
void TFrBlockPanel::View_Shape()
{
    static const TAdvShapeRec Empty;
    const TAdvBlock* block = plan_.Block(row_, day_);
    const bool known = block && block->Exists && block->Shape >= 0 &&
                       block->Shape < static_cast<int>(plan_.Shapes.size());
    const TAdvShapeRec& shape = known ? plan_.Shapes[static_cast<size_t>(block->Shape)] : Empty;
    EShapeName->setText(Text(shape.FName));
    const int32_t times[4] = {shape.FSize, shape.FPreload, shape.FWaitTime, shape.FAddReserv};
    for (size_t i = 0; i < 4; ++i)
        EShapeTimes[i]->setText(known ? Text(MinutesSeconds(times[i])) : QString());
    EShapeSamples->setText(Text(shape.FShape));
    const bool flags[5] = {shape.FAlways, shape.FStopAir, shape.FControlTime, shape.FSkipNotRec,
                           shape.FSRegion};
    for (size_t i = 0; i < 5; ++i)
        CBShapeFlags[i]->setChecked(flags[i]);
    // Kept for View_SumRollType, which runs later in ViewBlock and lays out the sub-totals in the
    // same order.
    follow_ = shape.FFollow;
    for (int i = 0; i < AdvTypeCount; ++i) {
        const int type = GetFollowType(follow_, i);
        LFollow[static_cast<size_t>(i)]->setText(Text(GetAdvTypeShortName(type)));
        Paint(LFollow[static_cast<size_t>(i)], GetAdvTypeColor(type));
    }
    // One bit for each box, the lowest first: a mask of 5, binary 101, ticks the first and the
    // third.
    for (size_t m = 0; m < 6; ++m)
        CBDenied[m]->setChecked((shape.FDenied >> m) & 1);
}

// Clears the details before anything is checked, so an early return leaves blank boxes and not
// those of the previous line. A spot needs a valid index into the catalogue's Rolls; the other
// kinds of line show just their name. The item's Second holds the type for a spot, but
// ListSetRollDblClick passes it on as the minilist's value, so it must be read together with Kind.
void TFrBlockPanel::ListSetRollClick()
{
    for (QLineEdit* box : {EType, EOrder, EClient, EMode, EAnnouncer})
        box->clear();
    const int line = ListSetRoll->currentRow();
    if (line < 0 || line >= static_cast<int>(items_.size()))
        return;
    const TBlockItem& item = items_[static_cast<size_t>(line)];
    if (item.Kind == biSpot) {
        if (item.Roll < 0 || item.Roll >= static_cast<int>(plan_.Lists().Rolls.size()))
            return;
        const TAdvRollRec& roll = *plan_.Lists().Rolls[static_cast<size_t>(item.Roll)];
        EType->setText(Text(GetAdvTypeFullName(item.Second)));
        EOrder->setText(Text(std::to_string(item.Order) + "/" + std::to_string(item.Year)));
        EClient->setText(Text(roll.Client ? roll.Client->ShortName : std::string()));
        EMode->setText(Text(roll.Mode));
        EAnnouncer->setText(Text(roll.Announcer));
        return;
    }
    static const std::pair<int, const char*> Kinds[] = {
        {biStart, "Влет"},       {biEnd, "Вылет"},     {biMinilist, "Минилист"},
        {biAddShape, "Добивка"}, {biFree, "Пустышка"}, {biMinilistElement, "Элемент минилиста"}};
    for (const auto& [kind, text] : Kinds)
        if (kind == item.Kind)
            EType->setText(QString::fromUtf8(text));
}

void TFrBlockPanel::SelectSpot(int roll)
{
    const int line = SpotLineOf(items_, roll);
    if (line >= 0) {
        ListSetRoll->setCurrentCell(line, 0);
    } else {
        ListSetRoll->setCurrentCell(-1, -1);
        // When no line was current before, moving to -1 changes nothing and sends no signal, so
        // the details are cleared by a direct call.
        ListSetRollClick();
    }
}

void TFrBlockPanel::ListSetRollDblClick(int line)
{
    // Ends a pending drag, so that the button release after the double-click cannot reorder spots.
    dragStart_ = -1;
    if (line < 0 || line >= static_cast<int>(items_.size()))
        return;
    // A copy and not a reference: View_Contents empties items_, and the OnSpotLine handler can
    // switch the plan to another order, which refills this panel while the handler still reads the
    // item.
    const TBlockItem item = items_[static_cast<size_t>(line)];
    if (item.Kind == biMinilist) {
        TAdvBlock* block = plan_.Block(row_, day_);
        if (block && ChangeViewMinilist(*block, item.Second)) {
            View_Contents();
            ListSetRoll->setCurrentCell(line, 0);
        }
        return;
    }
    if (item.Kind == biSpot && item.Roll >= 0 && OnSpotLine)
        OnSpotLine(item);
}

// Does nothing for a line out of range, for an item without a file to listen to, or when no player
// is set.
void TFrBlockPanel::APlan_CallPlay(int line)
{
    if (line < 0 || line >= static_cast<int>(items_.size()))
        return;
    const std::optional<TMediaFileRec> file =
        PreListenFile(plan_.Lists(), items_[static_cast<size_t>(line)]);
    if (file && Play)
        Play(*file);
}

// Returns true once the block has been changed and stored. A block whose time has passed is
// refused before anything is touched, and a refusal by MoveBlockSpot ends the method before
// anything is stored. The block is put in order before it is stored, and the owner is told last,
// when plan, storage and panel agree.
bool TFrBlockPanel::ListSetRollDragDrop(int from, int to)
{
    TAdvBlock* block = plan_.Block(row_, day_);
    if (!block || plan_.BlockDateTime(row_, day_) < Now())
        return false;
    if (!MoveBlockSpot(*block, items_, from, to))
        return false;
    plan_.OrderBlock(row_, day_);
    plan_.StoreBlocks({{row_, day_}});
    ViewBlock(day_, row_);
    ListSetRoll->setCurrentCell(to, 0);
    if (OnBlockStored)
        OnBlockStored();
    return true;
}

// Turns mouse presses on the table into a drag or into pre-listening. A left press on a spot
// remembers its row, and any other press forgets it. rowAt gives -1 below the last row, which is
// why the row is tested before items_ is read. A right press on a spot is consumed here, while the
// others go on to the table, so that selection works as usual.
bool TFrBlockPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListSetRoll->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int line = ListSetRoll->rowAt(mouse->position().toPoint().y());
            const bool spot = line >= 0 && items_[static_cast<size_t>(line)].Kind == biSpot;
            dragStart_ = mouse->button() == Qt::LeftButton && spot ? line : -1;
            if (mouse->button() == Qt::RightButton && spot) {
                ListSetRoll->setCurrentCell(line, 0);
                APlan_CallPlay(line);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && dragStart_ >= 0) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int line = ListSetRoll->rowAt(mouse->position().toPoint().y());
            const int from = dragStart_;
            // Forgotten before the drop is tried, so a refused drop leaves no drag behind for the
            // next release.
            dragStart_ = -1;
            if (line >= 0 && line != from && CanDropLine(items_, from, line))
                ListSetRollDragDrop(from, line);
        }
    }
    return QWidget::eventFilter(watched, event);
}
