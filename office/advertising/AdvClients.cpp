/*
 * Shows one advertising client in a modal card, lets the user edit it, and saves it through
 * SaveClientCard. The constructor builds the fields and fills the choice lists, LoadInfo then puts
 * a client into them, and a save gathers them into a TClientCardInput. Record holds the row the
 * card last read, which a save is compared with, so that a change made meanwhile at another
 * workplace is asked about instead of overwritten. EditAdvClient runs these steps in order and
 * hands Record back to the caller.
 */
#include "office/advertising/AdvClients.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "office/advertising/AdvClientCard.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/OurAccnt.h"
#include "office/library/LibraryTables.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/StoredValue.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"

namespace {

// Stands first in the agent and contract lists for "no value". LoadInfo shows an empty agent or
// contract as this text and SBSaveClick turns it back into an empty string, so both must use the
// same constant.
constexpr const char* NoneItem = "- Отсутствует -";

// The length limit also cuts text set from code, not only typed text, which matters for stored
// values longer than the field.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// The folder switch counts as on when there is no station ini or it lacks the key. The value is
// read before the ini is closed again.
bool ReadCreateDir()
{
    OpenStationIni();
    const bool on =
        ZMIni.StationIni ? ZMIni.StationIni->ReadBool("AdvClient", "CreateDir", true) : true;
    CloseStationIni();
    return on;
}

// Without a station ini the choice is not kept, and the next card starts with the switch on.
void WriteCreateDir(bool on)
{
    OpenStationIni();
    if (ZMIni.StationIni)
        ZMIni.StationIni->WriteBool("AdvClient", "CreateDir", on);
    CloseStationIni();
}

}  // namespace

// Keeps a reference to the catalogue, which must therefore outlive the card, but its own copy of
// the folder path.
TAClient::TAClient(const TAdvCatalogue& lists, std::string advFolder, QWidget* parent)
    : QDialog(parent), lists_(lists), advFolder_(std::move(advFolder))
{
    setObjectName("AClient");
    setWindowTitle(QString::fromUtf8("Редактирование информации о клиенте"));
    ESName = NewEdit(this, "ESName", 40);
    EName = NewEdit(this, "EName", 64);
    EFIO = NewEdit(this, "EFIO", 64);
    EAddres = NewEdit(this, "EAddres", 80);
    EPhone = NewEdit(this, "EPhone", 16);
    EFAX = NewEdit(this, "EFAX", 16);
    EComment = NewEdit(this, "EComment", 128);
    CBPayList = new QComboBox(this);
    CBPayList->setObjectName("CBPayList");
    RxDiscount = new TNumberEdit(this);
    RxDiscount->setObjectName("RxDiscount");
    RxDiscount->setRange(0, 100);
    RxDiscount->setDecimals(2);
    EOKPO = NewEdit(this, "EOKPO", 16);
    CBAgent = new QComboBox(this);
    CBAgent->setObjectName("CBAgent");
    CBContract = new QComboBox(this);
    CBContract->setObjectName("CBContract");
    // Editable, so a contract not yet used by any client can be typed in.
    CBContract->setEditable(true);
    CBCreateDir = new QCheckBox(QString::fromUtf8("Создавать папку для роликов"), this);
    CBCreateDir->setObjectName("CBCreateDir");
    CBCreateDir->setToolTip(QString::fromUtf8("Создавать папку с названием клиента"));
    LBClients = new QListWidget(this);
    LBClients->setObjectName("LBClients");
    ETimer = new QTimer(this);
    // Each change of the short name restarts this single-shot timer, so the similar clients are
    // looked up once, 500 ms after the last keystroke, and not at every letter.
    ETimer->setSingleShot(true);
    ETimer->setInterval(500);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Краткое название"), ESName);
    form->addRow(QString::fromUtf8("Полное название"), EName);
    form->addRow(QString::fromUtf8("Ф.И.О. директора"), EFIO);
    form->addRow(QString::fromUtf8("Юридический адрес клиента"), EAddres);
    form->addRow(QString::fromUtf8("Тел."), EPhone);
    // Named, so that the language file gives these two their local names.
    const auto named = [this](const char* name, const char* text) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setObjectName(name);
        return label;
    };
    form->addRow(named("LFAX", "FAX"), EFAX);
    form->addRow(QString::fromUtf8("Дополнительные сведения"), EComment);
    form->addRow(QString::fromUtf8("Сетка оплаты роликов"), CBPayList);
    form->addRow(QString::fromUtf8("Скидка расценок (%)"), RxDiscount);
    form->addRow(named("LINN", "INN"), EOKPO);
    form->addRow(QString::fromUtf8("Агент по умолчанию"), CBAgent);
    form->addRow(QString::fromUtf8("Подрядчик"), CBContract);
    form->addRow(CBCreateDir);
    auto* save = new QPushButton(QString::fromUtf8("Сохранить"), this);
    save->setObjectName("SBSave");
    save->setToolTip(QString::fromUtf8("Сохранить параметры"));
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("SBCancel");
    SBEdit = new QPushButton(QString::fromUtf8("Наши реквизиты"), this);
    SBEdit->setObjectName("SBEdit");
    SBEdit->setToolTip(QString::fromUtf8("Редактировать свои реквизиты"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(SBEdit);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 3);
    layout->addWidget(LBClients, 1);

    // Runs once all the widgets and labels exist, and before ShowPayList puts data and the "none"
    // item into the lists.
    if (Lang)
        Lang->Translate(*this);
    // Goes to SBSaveClick and not straight to accept, so a refused or failed save leaves the card
    // open with what was typed.
    connect(save, &QPushButton::clicked, this, &TAClient::SBSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBEdit, &QPushButton::clicked, this, [this] { EditOurAccnt(this); });
    connect(ESName, &QLineEdit::textChanged, ETimer, qOverload<>(&QTimer::start));
    connect(ETimer, &QTimer::timeout, this, &TAClient::ShowHaveClients);
    ShowPayList();
}

// Rebuilds the lists from the tables and so drops any selection; it has to run before LoadInfo,
// which picks the client's items from them.
void TAClient::ShowPayList()
{
    CBCreateDir->setChecked(ReadCreateDir());
    CBPayList->clear();
    for (const std::string& name : DistinctValues(kAdvCostTable, "FName"))
        CBPayList->addItem(Q(name));
    CBAgent->clear();
    CBAgent->addItem(QString::fromUtf8(NoneItem));
    for (const std::string& name : DistinctValues(kAdvAgentTable, "FName"))
        CBAgent->addItem(Q(name));
    CBContract->clear();
    CBContract->addItem(QString::fromUtf8(NoneItem));
    for (const std::string& name : DistinctValues(kAdvClientTable, "FContract"))
        CBContract->addItem(Q(name));
}

// Takes the record as the new base for saving, then shows it. An empty short name means a new
// client: the text fields are left as they are and only the grid is preselected.
void TAClient::LoadInfo(const TAdvClientRec& record)
{
    Record.CopyCardFrom(record);
    if (!record.ShortName.empty()) {
        ESName->setText(Q(record.ShortName));
        EName->setText(Q(record.Name));
        EFIO->setText(Q(record.FIO));
        // An address longer than the field takes shows whole and is kept unless changed.
        ShowStoredText(*EAddres, Q(record.Addr));
        EPhone->setText(Q(record.Phone));
        EFAX->setText(Q(record.Fax));
        EComment->setText(Q(record.Comment));
        // A stored discount may lie outside the field's 0 to 100: 150 must still be saved as 150
        // if the user leaves it alone, hence the pair ShowStoredNumber and StoredNumber.
        ShowStoredNumber(*RxDiscount, record.Discount);
        EOKPO->setText(Q(record.OKPO));
        // No contract selects item 0, the "none" item. One missing from the list gives -1 and is
        // put in as typed text.
        const int contract = record.Contract.empty() ? 0 : CBContract->findText(Q(record.Contract));
        if (contract >= 0)
            CBContract->setCurrentIndex(contract);
        else
            CBContract->setCurrentText(Q(record.Contract));
        // An agent or a grid the lists do not hold (gone, or not one of the station's, as the
        // catalogue's "Default") is shown as such, and kept unless the user chooses another.
        ShowStoredItem(*CBAgent, Q(record.Agent.empty() ? std::string(NoneItem) : record.Agent), {},
                       Qt::MatchFixedString);
        // An empty or unlisted grid leaves the index at -1, which is what makes SBSaveClick ask
        // about the missing grid.
        ShowStoredItem(*CBPayList, Q(record.PayTable), QString::fromUtf8("не указана"));
    } else if (CBPayList->count() > 0) {
        CBPayList->setCurrentIndex(0);  // a new client's grid, unless the user chooses another
    }
}

// Stopping the timer drops a lookup still pending, such as the one LoadInfo starts by setting the
// short name, so a direct call is not repeated half a second later.
void TAClient::ShowHaveClients()
{
    ETimer->stop();
    LBClients->clear();
    for (const std::string& name : SimilarClients(lists_, S(ESName->text())))
        LBClients->addItem(Q(name));
}

void TAClient::SBSaveClick()
{
    TClientCardInput input;
    input.ShortName = S(ESName->text());
    // Refuses a name that is empty or only spaces; other names go on with their spaces untrimmed.
    if (input.ShortName.find_first_not_of(' ') == std::string::npos) {
        LibraryMessage("Не указано краткое наименование клиента");
        return;
    }
    if (CBPayList->currentIndex() < 0 && !LibraryConfirm("Сетка расценок не указана. Продолжить?"))
        return;
    input.Name = S(EName->text());
    input.FIO = S(EFIO->text());
    // Reads back through StoredText, so an address over 80 characters that was not edited is saved
    // whole.
    input.Addr = S(StoredText(*EAddres));
    input.Phone = S(EPhone->text());
    input.Fax = S(EFAX->text());
    input.Comment = S(EComment->text());
    input.PayTable = S(StoredItem(*CBPayList));
    input.Discount = StoredNumber(*RxDiscount);
    input.OKPO = S(EOKPO->text());
    const std::string agent = S(StoredItem(*CBAgent));
    input.Agent = agent == NoneItem ? std::string() : agent;
    const std::string contract = S(CBContract->currentText());
    input.Contract = contract == NoneItem ? std::string() : contract;
    // Ties table columns to their fields, so that a conflict is told under the label the user
    // sees, in the current language.
    const std::vector<TRowFieldCaption> captions = ShownFieldCaptions({{"FShortName", ESName},
                                                                       {"FName", EName},
                                                                       {"FFIO", EFIO},
                                                                       {"FAddr", EAddres},
                                                                       {"FPhone", EPhone},
                                                                       {"FFax", EFAX},
                                                                       {"FComment", EComment},
                                                                       {"FPayTable", CBPayList},
                                                                       {"FDiscount", RxDiscount},
                                                                       {"FOKPO", EOKPO},
                                                                       {"FAgent", CBAgent},
                                                                       {"FContract", CBContract}});
    TClientSaveResult result;
    // The save may run several times: if another workplace changes the row again while the
    // question is up, the user is asked again. Each run overwrites result, so the last one counts.
    // The question names the client as loaded, not as retyped.
    if (!SaveAskingConflicts(
            "клиента «" + Record.ShortName + "»", captions, [&](const TRowWrite& mode) {
                result = SaveClientCard(Record, input, CBCreateDir->isChecked(), advFolder_, mode);
                return result.conflicts;
            })) {
        // The user chose to read the row again. LoadInfo shows the merged values but also makes
        // them Record, so Record must be set to the stored row afterwards. With a stored phone of
        // 222-22-22 and a typed, unsaved fax, the card shows both, while Record has the fax still
        // empty; the next save thus sees the fax as a change and writes it.
        LoadInfo(result.merged);
        Record.CopyCardFrom(result.stored);
        return;
    }
    if (!result.saved) {
        LibraryMessage(result.error);
        return;
    }
    // The client is already saved here, so a folder that could not be made is only reported and
    // the card still closes as accepted.
    if (!result.folderError.empty())
        LibraryMessage(result.folderError);
    // The switch is remembered only after a successful save; cancelling leaves the earlier
    // setting.
    WriteCreateDir(CBCreateDir->isChecked());
    accept();
}

// LoadInfo comes first because ShowHaveClients searches by the name in the field.
bool EditAdvClient(const TAdvCatalogue& lists, const std::string& advFolder, TAdvClientRec& record)
{
    TAClient card(lists, advFolder);
    card.LoadInfo(record);
    card.ShowHaveClients();
    const bool saved = Dialogs().RunModal(card) == mrOk;
    // The card's record is the row as saved, or as read again ("Перечитать") also when the
    // card was then closed unsaved: the caller's record shows what the card read.
    record.CopyCardFrom(card.Record);
    return saved;
}
