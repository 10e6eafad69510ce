/*
 * Keeps a list of agents beside an editable card, the orders of the selected agent and a pay sheet
 * request. ViewAgent reads the agents into agents_, ShowAgentList puts them in the grid row for
 * row, and ListAgentClick turns the selected row into selected_, read_ and the card. Saving
 * compares against read_, the row as it was last read, so that changes made elsewhere in the
 * meantime can be noticed. Init has to run before a pay sheet is asked for, because it fills the
 * months. Adding, deleting and a completed save end in ViewAgent, which reads everything again.
 */
#include "office/advertising/F_Agent.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AgentPaySheet.h"
#include "office/library/LibraryTables.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/FDialog.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/DayEdit.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/StoredValue.h"

namespace {

// The limit also cuts text set by plain setText, which is why ShowCard goes through ShowStoredText
// for stored values that may be longer.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

TFr_Agent::TFr_Agent(TAdvCatalogue& lists, QWidget* parent) : TFrame(parent), lists_(lists)
{
    setObjectName("Fr_Agent");
    ListAgent = NewAdvGrid(this, "ListAgent", {"Агент", "Заказов", "Телефон", "Дата приема"});
    ListOrder = NewAdvGrid(this, "ListOrder", {"№№", "Год", "Дата", "Клиент заказа", "Сумма"});
    auto* card = new QGroupBox(QString::fromUtf8("Учетная карточка агента"), this);
    card->setObjectName("GBAgent");
    EName = NewEdit(card, "EName", 40);
    DBirth = new QDateEdit(card);
    DBirth->setObjectName("DBirth");
    DWork = new QDateEdit(card);
    DWork->setObjectName("DWork");
    // An agent's date may be unknown: day 0 shows empty.
    for (QDateEdit* edit : {DBirth, DWork}) {
        edit->setCalendarPopup(true);
        PrepareDayEdit(*edit);
    }
    EPhone = NewEdit(card, "EPhone", 32);
    EPassport = NewEdit(card, "EPassport", 128);
    EAddres = NewEdit(card, "EAddres", 64);
    EAdd = NewEdit(card, "EAdd", 128);
    auto* form = new QFormLayout(card);
    form->addRow(QString::fromUtf8("Агент"), EName);
    form->addRow(QString::fromUtf8("Дата рождения"), DBirth);
    form->addRow(QString::fromUtf8("Дата приема на работу"), DWork);
    form->addRow(QString::fromUtf8("Телефон"), EPhone);
    form->addRow(QString::fromUtf8("Паспорт"), EPassport);
    form->addRow(QString::fromUtf8("Адрес"), EAddres);
    form->addRow(QString::fromUtf8("Дополнит."), EAdd);
    auto* pay = new QGroupBox(QString::fromUtf8("Оплата работы"), this);
    pay->setObjectName("GBPay");
    RXMonth = new TIntEdit(pay);
    RXMonth->setObjectName("RXMonth");
    RXMonth->setRange(1, 24);
    RxProc = new TIntEdit(pay);
    RxProc->setObjectName("RxProc");
    RxProc->setRange(1, 100);
    // Holds only until an agent is selected; ShowCard then puts in that agent's own percent.
    RxProc->setValue(10);
    auto* payForm = new QFormLayout(pay);
    payForm->addRow(QString::fromUtf8("Месяцев"), RXMonth);
    payForm->addRow(QString::fromUtf8("Процент"), RxProc);
    SBCash = new QPushButton(QString::fromUtf8("Зарплата за"), pay);
    SBCash->setObjectName("SBCash");
    CBMon = new QComboBox(pay);
    CBMon->setObjectName("CBMon");
    RxYear = new QSpinBox(pay);
    RxYear->setObjectName("RxYear");
    RxYear->setRange(2003, 2099);
    auto* cash = new QHBoxLayout;
    cash->addWidget(SBCash);
    cash->addWidget(CBMon, 1);
    cash->addWidget(RxYear);
    payForm->addRow(cash);
    SBSave = new QPushButton(QString::fromUtf8("Сохранить"), this);
    SBSave->setObjectName("SBSave");
    SBAdd = new QPushButton(QString::fromUtf8("Добавить"), this);
    SBAdd->setObjectName("SBAdd");
    SBDel = new QPushButton(QString::fromUtf8("Удалить"), this);
    SBDel->setObjectName("SBDel");

    auto* right = new QVBoxLayout;
    right->addWidget(card);
    right->addWidget(pay);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBSave);
    buttons->addWidget(SBAdd);
    buttons->addWidget(SBDel);
    right->addLayout(buttons);
    right->addWidget(ListOrder, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListAgent, 1);
    layout->addLayout(right, 1);

    PaintGreyRows(*ListAgent, [](int) { return false; });
    connect(ListAgent, &TStringGrid::SelectionChanged, this, &TFr_Agent::ListAgentClick);
    // Saving needs both a selected agent and a name that is not blank, so the button follows each
    // change of the name, including those made by ShowCard.
    connect(EName, &QLineEdit::textChanged, this, [this] {
        SBSave->setEnabled(!selected_.empty() && !EName->text().trimmed().isEmpty());
    });
    connect(SBAdd, &QPushButton::clicked, this, &TFr_Agent::SBAddClick);
    connect(SBSave, &QPushButton::clicked, this, &TFr_Agent::SBSaveClick);
    connect(SBDel, &QPushButton::clicked, this, &TFr_Agent::SBDelClick);
    connect(SBCash, &QPushButton::clicked, this, &TFr_Agent::SBCashClick);
}

void TFr_Agent::ViewAgent()
{
    agents_ = ReadAgents();
    ShowAgentList();
    // ShowAgentList blocks the grid's signals, so the card and orders have to be brought up to
    // date by an explicit call.
    ListAgentClick();
}

void TFr_Agent::ShowAgentList()
{
    TGridRows rows;
    for (const TAgentRow& agent : agents_)
        rows.push_back({agent.Name, std::to_string(agent.Orders), agent.Phone,
                        agent.WorkDate >= 1 ? DateToStr(agent.WorkDate) : std::string()});
    // Filling the grid can move the selection, and the signal would run ListAgentClick, which
    // reloads the card. After a save conflict that would wipe the merged values SBSaveClick has
    // just shown.
    const QSignalBlocker blocker(ListAgent);
    FillAdvGrid(*ListAgent, rows);
}

void TFr_Agent::ListAgentClick()
{
    const int row = SelectedDataRow(*ListAgent);
    // Rows match agents_ by index. The name is copied, so selected_ stays valid when agents_ is
    // read again.
    selected_ = row >= 0 && row < static_cast<int>(agents_.size())
                    ? agents_[static_cast<size_t>(row)].Name
                    : std::string();
    const bool agent = !selected_.empty();
    SBDel->setEnabled(agent);
    // Disables the whole card box at once. The pay box is separate and stays enabled, hence the
    // check for an agent in SBCashClick.
    EName->parentWidget()->setEnabled(agent);
    SBSave->setEnabled(agent);
    if (!agent) {
        FillAdvGrid(*ListOrder, {});
        return;
    }
    // Starts from an empty card so that nothing of the previous agent remains if the read fills in
    // less. The name is then set from the selection, as later saves compare with it.
    read_ = TAgentCard{};
    ReadAgentCard(selected_, read_);
    read_.Name = selected_;
    ShowCard(read_);
    TGridRows rows;
    for (const TAgentOrder& order : ReadAgentOrders(selected_))
        rows.push_back({std::to_string(order.Order), std::to_string(order.Year),
                        FormatDateTime("dd.mm.yy", order.Date), order.Client,
                        Format("%7.2f", {order.ForAgent.AsDouble()})});
    FillAdvGrid(*ListOrder, rows);
}

// Fields filled through ShowStoredText and ShowStoredNumber must be read back through StoredText
// and StoredNumber, as SBSaveClick does; reading the widget directly could lose the part it cannot
// hold.
void TFr_Agent::ShowCard(const TAgentCard& card)
{
    // Texts longer than their fields take (a name of 64 in a field of 40) show whole and are
    // kept unless the user changes them.
    ShowStoredText(*EName, QString::fromStdString(card.Name));
    SetDayEditValue(*DBirth, card.BirthDate);
    SetDayEditValue(*DWork, card.WorkDate);
    ShowStoredText(*EPhone, QString::fromStdString(card.Phone));
    ShowStoredText(*EPassport, QString::fromStdString(card.Passport));
    ShowStoredText(*EAddres, QString::fromStdString(card.Addres));
    ShowStoredText(*EAdd, QString::fromStdString(card.Added));
    ShowStoredNumber(*RXMonth, card.PayMonths);
    ShowStoredNumber(*RxProc, card.PayPercent);
}

void TFr_Agent::SBAddClick()
{
    const std::string name = InputTextDialog("", texts_.Msg("NewAgent", "Имя нового агента"), 40);
    // True for an empty string as well as for one made only of spaces; both end the action without
    // a message.
    if (name.find_first_not_of(' ') == std::string::npos)
        return;
    // A non-empty result means the agent was not added, and the list is left as it is.
    if (!AddAgent(name, Date()).empty()) {
        texts_.Dialog("Exists", mtError, mbOK, "Агент %s уже существует", {Trim(name)});
        return;
    }
    lists_.SetFlag(arAgents);
    ViewAgent();
}

void TFr_Agent::Init()
{
    texts_.Translate(*this);
    const QSignalBlocker blocker(CBMon);
    CBMon->clear();
    // Months are added in calendar order, so the combo index is the month less one: March is 3 and
    // stands at index 2. SBCashClick adds the one back.
    for (int month = 1; month <= 12; ++month)
        CBMon->addItem(QString::fromStdString(PayMonthName(month)));
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    CBMon->setCurrentIndex(month - 1);
    RxYear->setValue(year);
}

void TFr_Agent::SBCashClick()
{
    if (selected_.empty()) {
        texts_.Dialog("NoSelect", mtError, mbOK, "Агент не выбран");
        return;
    }
    // The index is -1 while the combo is empty, that is before Init has run.
    if (CBMon->currentIndex() < 0) {
        texts_.Dialog("SelMonth", mtError, mbOK, "Не выбран месяц");
        return;
    }
    const int month = CBMon->currentIndex() + 1;
    // The number of months is taken from the field as it stands, saved or not. The percent field
    // is not passed on to the sheet.
    const int months = StoredNumber(*RXMonth);
    TDateTime first = 0, last = 0;
    // Gives the first and last day for the heading. BuildPaySheet gets the same month, year and
    // count below; keep the two calls alike, or the heading would name another period than the
    // sheet.
    PayPeriod(month, RxYear->value(), months, first, last);
    TPaySheetTexts texts;
    texts.Title = texts_.Msg("ListExtra", "Ведомость выплат агенту");
    texts.Period =
        texts_.Msg("OutDateD", "за период с %s по %s", {DateToStr(first), DateToStr(last)});
    const std::array<const char*, 4> headings = {"Заказ", "Дата", "Сумма", "К выплате"};
    // Keys count from 1 and the array from 0, so "Заказ" is looked up as "SGG.1" and "К выплате"
    // as "SGG.4".
    for (size_t c = 0; c < headings.size(); ++c)
        texts.Headings[c] = texts_.Text("SGG." + std::to_string(c + 1), headings[c]);
    BuildPaySheet(selected_, month, RxYear->value(), months, texts);
    // The report window opens also when the sheet could not be built whole.
    ShowHTMLReport();
}

void TFr_Agent::SBSaveClick()
{
    if (selected_.empty())
        return;
    TAgentCard card;
    // Only the name is trimmed; the other texts are saved as typed. The check for an empty name is
    // repeated here although the button is disabled for a blank one.
    card.Name = StoredText(*EName).trimmed().toStdString();
    if (card.Name.empty()) {
        texts_.Dialog("NoName", mtError, mbOK, "Не указано имя агента");
        return;
    }
    // A changed name means a rename, which is confirmed before anything is written. Answering no
    // keeps the edited card on screen.
    if (card.Name != selected_ &&
        texts_.Dialog("Rename", mtConfirmation, mbYesNo, "Переименовать агента %s в %s?",
                      {selected_, card.Name}) != mrYes)
        return;
    card.BirthDate = DayEditValue(*DBirth);
    card.WorkDate = DayEditValue(*DWork);
    card.Phone = StoredText(*EPhone).toStdString();
    card.Passport = StoredText(*EPassport).toStdString();
    card.Addres = StoredText(*EAddres).toStdString();
    card.Added = StoredText(*EAdd).toStdString();
    card.PayMonths = StoredNumber(*RXMonth);
    card.PayPercent = StoredNumber(*RxProc);
    // Ties each field name to the control showing it, for use in the conflict question. A new card
    // field needs an entry here besides its lines above and in ShowCard.
    const std::vector<TRowFieldCaption> captions = ShownFieldCaptions({{"FName", EName},
                                                                       {"FBDate", DBirth},
                                                                       {"FWDate", DWork},
                                                                       {"FPhone", EPhone},
                                                                       {"FPassport", EPassport},
                                                                       {"FAddres", EAddres},
                                                                       {"FAdded", EAdd},
                                                                       {"FPayMon", RXMonth},
                                                                       {"FPayProc", RxProc}});
    TAgentSaveResult result;
    // The lambda keeps the outcome of its latest call in result, which is used after the call, and
    // returns the conflicts that decide whether the user is asked.
    if (!SaveAskingConflicts("агента «" + read_.Name + "»", captions, [&](const TRowWrite& mode) {
            result = SaveAgentCard(read_, card, mode);
            return result.conflicts;
        })) {
        // Not saved: the row as now stored becomes the new base for comparison, while the card
        // shows the merged values. The next press of the button therefore compares with what is
        // really there.
        read_ = result.stored;
        ShowCard(result.merged);
        // The list shows the agent as read again too.
        for (TAgentRow& agent : agents_)
            if (agent.Name == read_.Name) {
                agent.Phone = read_.Phone;
                agent.WorkDate = read_.WorkDate;
            }
        ShowAgentList();
        return;
    }
    // The new name is taken. The card is left alone so that the user can correct the name and save
    // again.
    if (result.state == TAgentSave::Refused) {
        texts_.Dialog("ERename", mtError, mbOK, "Агент %s уже существует", {card.Name});
        return;
    }
    // The message explains that outcome; the list is then read again just as after a successful
    // save.
    if (result.state == TAgentSave::Gone)
        LibraryMessage(result.message);
    ViewAgent();
}

void TFr_Agent::SBDelClick()
{
    if (selected_.empty()) {
        texts_.Dialog("NoSelect", mtError, mbOK, "Агент не выбран");
        return;
    }
    if (texts_.Dialog("Delete", mtConfirmation, mbYesNo, "Удалить агента %s?", {selected_}) !=
        mrYes)
        return;
    // Has to come before ViewAgent, which gives selected_ a new value from the list as read again.
    DeleteAgent(selected_);
    lists_.SetFlag(arAgents);
    ViewAgent();
}
