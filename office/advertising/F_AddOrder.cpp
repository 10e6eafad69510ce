/*
 * Runs two modal dialogs, one that fills in a new order and one that picks an agent. Each has a
 * function that builds the dialog, presets it, runs it and writes the caller's variable only after
 * it was accepted, so cancelling changes nothing. For a new order, Full must run before the user
 * can save, since it fixes the year that the number is checked against. The agent chooser works by
 * row: its grid follows the order of lists.Agents, and its result points into that list.
 */
#include "office/advertising/F_AddOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/library/LibraryTables.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RangeEdit.h"
#include "shared/Engine.h"

namespace {
// Stands at index 0 of CBAgent, so an index above 0 means a real agent and index 0 means none.
constexpr const char* NoneItem = "- Отсутствует -";
}  // namespace

TFAddOrder::TFAddOrder(const TAdvCatalogue& lists, QWidget* parent) : QDialog(parent)
{
    setObjectName("FAddOrder");
    setWindowTitle(QString::fromUtf8("Новый заказ"));
    ENumber = new TIntEdit(this);
    ENumber->setObjectName("ENumber");
    ENumber->setRange(1, 99999999);
    CBAgent = new QComboBox(this);
    CBAgent->setObjectName("CBAgent");
    CBAgent->addItem(QString::fromUtf8(NoneItem));
    for (const auto& agent : lists.Agents)
        CBAgent->addItem(QString::fromStdString(*agent));
    CBExec = new QCheckBox(QString::fromUtf8("Принять заказ к эфиру"), this);
    CBExec->setObjectName("CBExec");
    CBRemind = new QCheckBox(QString::fromUtf8("Предупредить об окончании за (дней)"), this);
    CBRemind->setObjectName("CBRemind");
    ERemind = new TIntEdit(this);
    ERemind->setObjectName("ERemind");
    ERemind->setRange(0, 31);
    ERemind->setValue(1);
    // The toggled signal comes only when the box changes, so an unticked box at the start would
    // not hide this field by itself.
    ERemind->setVisible(false);
    BtnSave = new QPushButton(QString::fromUtf8("Принять"), this);
    BtnSave->setObjectName("BtnSave");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("BtnCancel");
    auto* form = new QFormLayout(this);
    form->addRow(QString::fromUtf8("Номер заказа"), ENumber);
    form->addRow(QString::fromUtf8("Агент"), CBAgent);
    form->addRow(CBExec);
    form->addRow(CBRemind, ERemind);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(CBRemind, &QCheckBox::toggled, ERemind, &QWidget::setVisible);
    connect(BtnSave, &QPushButton::clicked, this, &TFAddOrder::BtnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFAddOrder::Full(const TAddOrder& record, TDateTime today)
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    // Drops whatever an earlier use left in Record; of the caller's record only Agent is looked
    // at, further down.
    Record = {};
    Record.Year = year;
    // If the highest number of this year is 41, the dialog proposes 42.
    Record.Order = GetMaxOrder(year) + 1;
    Record.Remind = -1;
    ENumber->setValue(Record.Order);
    CBExec->setChecked(false);
    CBRemind->setChecked(false);
    // The match ignores case. findText gives -1 for a name not in the list, and the test below
    // turns that into index 0, no agent.
    const int agent = record.Agent.empty() ? 0
                                           : CBAgent->findText(QString::fromStdString(record.Agent),
                                                               Qt::MatchFixedString);
    CBAgent->setCurrentIndex(agent > 0 ? agent : 0);
}

void TFAddOrder::ApplyParm()
{
    Record.Order = ENumber->value();
    Record.Exec = CBExec->isChecked();
    // -1 stands for no reminder, because 0 is a valid number of days here. The field's range of 0
    // to 31 fits int8_t.
    Record.Remind = CBRemind->isChecked() ? static_cast<int8_t>(ERemind->value()) : int8_t{-1};
    Record.Agent =
        CBAgent->currentIndex() > 0 ? CBAgent->currentText().toStdString() : std::string();
}

void TFAddOrder::BtnSaveClick()
{
    ApplyParm();
    // The year comes from Full and cannot be edited, so only the number can be changed after a
    // refusal. The dialog then stays open with its input kept.
    const std::string refusal = NewOrderRefusal(Record.Order, Record.Year);
    if (!refusal.empty()) {
        LibraryMessage(refusal);
        return;
    }
    accept();
}

bool ShowAddOrder(const TAdvCatalogue& lists, TAddOrder& record, TDateTime today)
{
    TFAddOrder dialog(lists);
    dialog.Full(record, today);
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    record = dialog.Record;
    return true;
}

TFSelect_AgentForm::TFSelect_AgentForm(const TAdvCatalogue& lists, QWidget* parent)
    : QDialog(parent), lists_(lists)
{
    setObjectName("FSelect_AgentForm");
    setWindowTitle(QString::fromUtf8("Выбор агента для заказа"));
    setMinimumSize(300, 200);
    SGAgents = NewAdvGrid(this, "SGAgents", {"Список агентов"});
    TGridRows rows;
    for (const auto& agent : lists.Agents)
        rows.push_back({*agent});
    FillAdvGrid(*SGAgents, rows);
    EFND = new QLineEdit(this);
    EFND->setObjectName("EFND");
    BtnSave = new QPushButton(QString::fromUtf8("Выбрать"), this);
    BtnSave->setObjectName("BtnSave");
    auto* clear = new QPushButton(QString::fromUtf8("Снять"), this);
    clear->setObjectName("BtnClear");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("BtnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SGAgents);
    layout->addWidget(EFND);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(clear);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Connected after the grid was filled, so filling it cannot set Choice.
    connect(SGAgents, &TStringGrid::SelectionChanged, this, &TFSelect_AgentForm::SGAgentsClick);
    connect(EFND, &QLineEdit::textChanged, this, &TFSelect_AgentForm::EFNDChange);
    connect(BtnSave, &QPushButton::clicked, this, &QDialog::accept);
    // Accepting with a null Choice is how the caller learns that the agent is to be removed, as
    // opposed to a cancel.
    connect(clear, &QPushButton::clicked, this, [this] {
        Choice = nullptr;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    BtnSave->setEnabled(false);
}

void TFSelect_AgentForm::Select(const std::string* agent)
{
    // Choice is set first, so an agent the grid does not find is still kept; the save button then
    // stays disabled.
    Choice = agent;
    if (agent && GridFindPrefix(*agent, *SGAgents, 0))
        SGAgentsClick();
}

void TFSelect_AgentForm::SGAgentsClick()
{
    const int row = SelectedDataRow(*SGAgents);
    const bool agent = row >= 0 && row < static_cast<int>(lists_.Agents.size());
    BtnSave->setEnabled(agent);
    // The pointer belongs to the catalogue and is valid only while that agent stays in
    // lists_.Agents. Without a valid row Choice keeps its former value and only the button is
    // disabled.
    if (agent)
        Choice = lists_.Agents[static_cast<size_t>(row)].get();
}

void TFSelect_AgentForm::EFNDChange()
{
    const std::string text = EFND->text().trimmed().toStdString();
    // An empty search or one without a match leaves the selection and Choice as they were.
    if (!text.empty() && GridFindPrefix(text, *SGAgents, 0))
        SGAgentsClick();
}

bool SelectAgent(const TAdvCatalogue& lists, const std::string*& agent)
{
    TFSelect_AgentForm chooser(lists);
    chooser.Select(agent);
    if (Dialogs().RunModal(chooser) != mrOk)
        return false;
    // May be null here, so a caller has to test the pointer as well as the returned true.
    agent = chooser.Choice;
    return true;
}
