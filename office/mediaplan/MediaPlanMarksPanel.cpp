/*
 * Turns button clicks and combo choices into changes of a shared TMediaPlanBatch and redraws
 * itself from that batch's state. Handlers change the batch first, then call BtnSelection_Show for
 * the controls and Selection_Show for the list, which ends by refreshing the grid through the
 * changed callback. The batch holds the marks and the marking flag; the panel keeps no copy beyond
 * what its widgets display. Marks are not added by clicks in this panel, so code that adds them
 * has to call both refreshers itself.
 */
#include "office/mediaplan/MediaPlanMarksPanel.h"

#include <algorithm>
#include <iterator>

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/BlockPanel.h"
#include "platform/rtl/Format.h"

namespace {

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

// What a mark click takes, in the order of TMarkView.
const char* const ViewCaptions[] = {"Ролик в этом заказе", "Все заказы ролика",
                                    "Весь заказ",          "Карта роликов клиента",
                                    "Заполнение блоков",   "Что рекламирует"};

// What finishes the message's "Будет отмечено: " and Next tells how to go on.
struct TModeSentences {
    const char* What;
    const char* Next;
};
// Indexed by TMarkView, so the rows must keep the order of the enum and of ViewCaptions.
const TModeSentences ModeSentences[] = {
    {"текущий ролик в ЭТОМ заказе.", "Для выбора другого ролика выбирайте его в списке роликов."},
    {"текущий ролик во ВСЕХ заказах.", "Для выбора другого ролика выбирайте его в списке роликов."},
    {"все ролики текущего ЗАКАЗА.",
     "Для отметки роликов в других заказах используйте переход по заказам."},
    {"все ролики текущего КЛИЕНТА.",
     "Для отметки роликов других клиентов используйте переход по заказам."},
    {"все ролики в блоке.", "Будьте предельно аккуратны с отметков блоков!"},
    {"все ролики, совпадающите по ", "Рекомендуется переключить режим."},
};

}  // namespace

std::string MarkingModeText(TMarkView view, const std::string& advertises)
{
    // A view past the end of the table takes the last row instead of reading outside it.
    const TModeSentences& mode = ModeSentences[std::min<size_t>(view, std::size(ModeSentences) - 1)];
    std::string what = mode.What;
    // This mode's sentence ends open, after "по "; an `advertises` of X completes it as "X" in
    // quotes.
    if (view == mvSameMode)
        what += "\"" + advertises + "\"";
    return what + "\r\r" + mode.Next;
}

// The batch is held by reference and must outlive the panel. Both callbacks are called without a
// check, so they must not be empty.
TMarksPanel::TMarksPanel(TMediaPlanBatch& batch, std::function<std::pair<int, int>()> selectedCell,
                         std::function<void()> changed, QWidget* parent)
    : QGroupBox(Q("Отметить"), parent),
      batch_(batch),
      selectedCell_(std::move(selectedCell)),
      changed_(std::move(changed))
{
    setObjectName("PanSelection");
    CBShowMarks = new QComboBox(this);
    CBShowMarks->setObjectName("CBShowMarks");
    for (const char* caption : ViewCaptions)
        CBShowMarks->addItem(Q(caption));
    SBSelect_Run = new QPushButton(Q("Начать"), this);
    SBSelect_End = new QPushButton(Q("Завершить"), this);
    SBSelect_Clear = new QPushButton(Q("Очистить"), this);
    SGSelect = new QTableWidget(0, 4, this);
    SGSelect->setObjectName("SGSelect");
    SGSelect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGSelect->verticalHeader()->hide();
    // The first three columns get fixed widths below and the spot name takes the rest.
    SGSelect->horizontalHeader()->setStretchLastSection(true);
    SGSelect->setHorizontalHeaderLabels({Q("Дата"), Q("Время"), Q("П"), Q("Ролик")});
    for (int c = 0; c < 3; ++c)
        SGSelect->setColumnWidth(c, c == 2 ? 24 : 44);
    CBSelectCopyMode = new QComboBox(this);
    CBSelectCopyMode->setToolTip(Q("Выполнить действия с отмеченными роликами"));
    // The item order is the operation code: SBExecSelectionClick casts the index straight to
    // TBatchOp. The two lists below are cast in the same way to TPasteMode and TReplaceMode, so
    // adding or moving an item means changing the enum too.
    CBSelectCopyMode->addItems({Q("Скопировать"), Q("Переместить"), Q("Заменить"), Q("Удалить")});
    CBSelectPasteMode = new QComboBox(this);
    CBSelectPasteMode->setToolTip(
        Q("Выполнять действия, при возникновении конфликта постановки по позициям или ролику"));
    CBSelectPasteMode->addItems(
        {Q("Пропустить при любом конфликте"), Q("Поставить, понижая приоритет"),
         Q("В следующий, пропустить при любом"), Q("В следующий, понижая приоритет")});
    CBSelectChangeMode = new QComboBox(this);
    CBSelectChangeMode->setToolTip(Q("На какой ролик(и) заменять отмеченные ролики"));
    CBSelectChangeMode->addItems({Q("Выбрать на какие ролики заменять"),
                                  Q("Заменить на выделенный ролик"),
                                  Q("Ротировать список с выделенного"), Q("Случайные ролики")});
    SBExecSelection = new QPushButton(Q("Выполнить"), this);
    SBSelect_Apply = new QPushButton(Q("Принять"), this);
    SBSelect_RollBack = new QPushButton(Q("Вернуть"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(CBShowMarks, 0, 0, 1, 2);
    layout->addWidget(SBSelect_Run, 1, 0);
    // Shares the cell of SBSelect_Run; BtnSelection_Show makes exactly one of the two visible,
    // depending on the marking flag.
    layout->addWidget(SBSelect_End, 1, 0);
    layout->addWidget(SBSelect_Clear, 1, 1);
    layout->addWidget(SGSelect, 2, 0, 1, 2);
    layout->addWidget(CBSelectCopyMode, 3, 0, 1, 2);
    layout->addWidget(CBSelectPasteMode, 4, 0, 1, 2);
    // Shares the cell of CBSelectPasteMode: copy and move show the paste modes, replace shows this
    // list, and delete shows neither.
    layout->addWidget(CBSelectChangeMode, 4, 0, 1, 2);
    layout->addWidget(SBExecSelection, 5, 0, 1, 2);
    layout->addWidget(SBSelect_Apply, 6, 0);
    layout->addWidget(SBSelect_RollBack, 6, 1);

    // Connected only after the lists are filled, since adding the first item to an empty combo box
    // already emits currentIndexChanged. An index of -1, nothing chosen, becomes view 0.
    connect(CBShowMarks, &QComboBox::currentIndexChanged, this,
            [this](int index) { batch_.View = static_cast<TMarkView>(std::max(index, 0)); });
    connect(SBSelect_Run, &QPushButton::clicked, this, [this] { SBSelect_RunClick(); });
    connect(SBSelect_End, &QPushButton::clicked, this, [this] { SBSelect_EndClick(); });
    connect(SBSelect_Clear, &QPushButton::clicked, this, [this] { SBSelect_ClearClick(); });
    connect(SBExecSelection, &QPushButton::clicked, this, [this] { SBExecSelectionClick(); });
    connect(SBSelect_Apply, &QPushButton::clicked, this, [this] { SBSelect_ApplyClick(); });
    connect(SBSelect_RollBack, &QPushButton::clicked, this, [this] { SBSelect_RollBackClick(); });
    connect(CBSelectCopyMode, &QComboBox::currentIndexChanged, this,
            [this] { BtnSelection_Show(); });
    // Sets the first button states, as no signal has reached the panel yet.
    BtnSelection_Show();
}

void TMarksPanel::Selection_ShowMessage()
{
    // With nothing chosen, selecting item 0 fires the handler that writes batch_.View, so the
    // message below describes the view that is then in force.
    if (CBShowMarks->currentIndex() < 0)
        CBShowMarks->setCurrentIndex(0);
    TAdvTexts("Fr_AMediaPlan")
        .Dialog("ModeCheking", mtInformation, mbOKOnly, "Будет отмечено: %s",
                {MarkingModeText(batch_.View, CurrentAdvertises ? CurrentAdvertises() : "")});
}

void TMarksPanel::SBSelect_RunClick()
{
    Selection_ShowMessage();
    // Earlier marks are kept, so a second start continues the same selection.
    batch_.Marking = true;
    BtnSelection_Show();
    Selection_Show();
}

void TMarksPanel::SBSelect_EndClick()
{
    // Only the flag changes: the marks stay, and with marking off they become available to a
    // batch.
    batch_.Marking = false;
    BtnSelection_Show();
    Selection_Show();
}

void TMarksPanel::SBSelect_ClearClick()
{
    // Clearing also leaves marking mode, so the next start begins with an empty list.
    batch_.Marking = false;
    batch_.Marks.clear();
    BtnSelection_Show();
    Selection_Show();
}

void TMarksPanel::SBExecSelectionClick()
{
    // The cell is read at the moment of the click, so the batch gets the current selection of the
    // grid.
    const auto [day, row] = selectedCell_();
    // Both mode lists are passed whatever the operation, including the one that is hidden; no
    // choice counts as item 0.
    batch_.Run(static_cast<TBatchOp>(CBSelectCopyMode->currentIndex()), day, row,
               static_cast<TPasteMode>(std::max(CBSelectPasteMode->currentIndex(), 0)),
               static_cast<TReplaceMode>(std::max(CBSelectChangeMode->currentIndex(), 0)));
    BtnSelection_Show();
    Selection_Show();
}

void TMarksPanel::SBSelect_ApplyClick()
{
    // Reached only while HasBackup is true, because the button is disabled otherwise; the same
    // holds for the rollback.
    batch_.ConfirmBatch();
    BtnSelection_Show();
    Selection_Show();
}

void TMarksPanel::SBSelect_RollBackClick()
{
    batch_.RollBack();
    BtnSelection_Show();
    Selection_Show();
}

// Derives every state anew from the batch, so it can be called after any change and in any order.
// With two marks and marking off, the start button reads "Продолжить", the end button is hidden
// and the batch controls are enabled.
void TMarksPanel::BtnSelection_Show()
{
    const bool marks = !batch_.Marks.empty();
    SBSelect_Run->setVisible(!batch_.Marking);
    SBSelect_Run->setText(marks ? Q("Продолжить") : Q("Начать"));
    SBSelect_End->setVisible(batch_.Marking);
    // Asked of the class, not of batch_, so the answer isn't tied to this panel's batch object.
    const bool backup = TMediaPlanBatch::HasBackup();
    SBSelect_Apply->setVisible(!batch_.Marking);
    SBSelect_RollBack->setVisible(!batch_.Marking);
    SBSelect_Apply->setEnabled(backup);
    SBSelect_RollBack->setEnabled(backup);
    SBSelect_Clear->setEnabled(marks);
    // A batch needs marks and finished marking, so the set can't be run while clicks are still
    // changing it.
    const bool work = marks && !batch_.Marking;
    const int op = CBSelectCopyMode->currentIndex();
    for (QWidget* control :
         {static_cast<QWidget*>(CBSelectCopyMode), static_cast<QWidget*>(SBExecSelection)})
        control->setEnabled(work);
    CBSelectPasteMode->setVisible(op == boCopy || op == boMove);
    CBSelectChangeMode->setVisible(op == boReplace);
    CBSelectPasteMode->setEnabled(work);
    CBSelectChangeMode->setEnabled(work);
    // The yellow background shows that marking is on; an empty style sheet restores the normal
    // look.
    CBShowMarks->setStyleSheet(batch_.Marking ? "background: yellow" : "");
}

void TMarksPanel::Selection_Show()
{
    const auto& marks = batch_.Marks;
    // Row i shows marks[i]; shrinking the count drops the rows of removed marks.
    SGSelect->setRowCount(static_cast<int>(marks.size()));
    for (size_t i = 0; i < marks.size(); ++i) {
        const TSelectionMark& mark = marks[i];
        const std::string name = batch_.RollName(mark.Output.Roll);
        // A block on 5 April at 15:00 shows as "05.04" and "15:00"; in these formats nn stands for
        // minutes and mm for the month.
        const QStringList texts{QString::fromStdString(FormatDateTime("dd.mm", mark.Block)),
                                QString::fromStdString(FormatDateTime("hh:nn", mark.Block)),
                                QString::fromStdString(PlanPosText(mark.Output.PlanPos)),
                                QString::fromStdString(name)};
        // The table takes ownership of each new item and deletes the one it replaces, so repeated
        // refreshes don't pile up items.
        for (int c = 0; c < texts.size(); ++c)
            SGSelect->setItem(static_cast<int>(i), c, new QTableWidgetItem(texts[c]));
    }
    // Called for an empty list too, so that the grid is refreshed after the marks are cleared.
    changed_();
}
