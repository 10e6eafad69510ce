#include "office/advertising/AdvClients.h"

#include <fcntl.h>

#include <filesystem>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "office/advertising/AdvClientCard.h"
#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Text.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/SourceTree.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ErrorReport.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"

namespace {

// Another office saves the phone, or the fax, of the only client, from the card's own save.
bool OtherOfficeSaves(std::string TClientCardInput::*field, const std::string& value)
{
    return RunInChildProcess([&] {
        TTable t;
        t.TableName = AdvTablePath(kAdvClientTable);
        t.Open();
        TAdvClientRec record;
        ReadClientRow(t, record);
        t.Close();
        TClientCardInput input;
        input.ShortName = record.ShortName;
        input.Name = record.Name;
        input.Phone = record.Phone;
        input.Fax = record.Fax;
        input.PayTable = record.PayTable;
        input.*field = value;
        return SaveClientCard(record, input, false, "").saved;
    });
}

bool OtherOfficeSavesPhone(const std::string& phone)
{
    return OtherOfficeSaves(&TClientCardInput::Phone, phone);
}

// "Кофейня Зерно", the only client, with its card open in this office, its folder switch off.
struct ZernoCard {
    explicit ZernoCard(const std::string& advFolder)
    {
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvClientTable));
        AdvTestStation::AddClient("Кофейня Зерно");
        lists.AdvFolder = advFolder;
        lists.SetAllFlags();
        lists.Updater();
        card.emplace(lists, advFolder);
        card->LoadInfo(*lists.FindClient("Кофейня Зерно"));
        card->CBCreateDir->setChecked(false);
        card->show();
    }

    TAdvCatalogue lists;
    std::optional<TAClient> card;
};

class ClientCardTest : public ::testing::Test {
protected:
    ClientCardTest() { ZMIni.IniFileName = (station.home.path() / "Station.ini").string(); }
    ~ClientCardTest() override
    {
        CloseStationIni();
        ZMIni = TZMIni{};
    }

    // Office B saves the phone (495) 222-22-22 after the card was opened; this office types
    // the phone (495) 444-44-44 and the fax (495) 333-33-33, and will go on without a price
    // grid.
    void TypeAfterAnotherOfficesPhone(TAClient& card)
    {
        ASSERT_TRUE(OtherOfficeSavesPhone("(495) 222-22-22"));
        card.EPhone->setText("(495) 444-44-44");
        card.EFAX->setText("(495) 333-33-33");
        station.dialogs.clear();
        station.dialogs.Answer(mrYes);  // no price grid: go on without one
    }

    OfficeLockWaitInForce wait;
    AdvTestStation station;
};

// A client renamed in the card while another workplace holds the spots' table: the error report
// names that table, the card stays open with the typed name, and neither the client nor its
// orders take the new name; the same button renames all of them once the table is free.
TEST_F(ClientCardTest, ARenameMeetingAHeldTableKeepsTheCardAndChangesNothing)
{
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
    AdvTestStation::AddRoll("Acme", "Spot");
    TAdvCatalogue lists;
    lists.AdvFolder = station.AdvFolder();
    lists.SetAllFlags();
    lists.Updater();
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    TAClient card(lists, station.AdvFolder());
    card.LoadInfo(*lists.FindClient("Acme"));
    card.show();
    card.ESName->setText("Acme Ltd");
    auto& save = *card.findChild<QPushButton*>("SBSave");
    const auto clients = [](TStationTable table, const char* column) {
        return AdvTestStation::Rows(table, column);
    };
    const std::vector<std::vector<SqlValue>> old{{std::string("Acme")}};
    std::optional<LockingChild> otherWorkplace;
    otherWorkplace.emplace(AdvTablePath(kAdvRollTable), F_RDLCK);
    ASSERT_TRUE(otherWorkplace->locked());
    station.dialogs.Answer(mrYes);  // no price grid: go on without one
    ClickCentre(save);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    EXPECT_NE(report.MessageText().find("занята другим рабочим местом"), std::string::npos)
        << report.MessageText();
    const std::string rolls = ResolveTablePath(AdvTablePath(kAdvRollTable)).filename().string();
    EXPECT_NE(report.MessageText().find("«" + rolls + "»"), std::string::npos)
        << report.MessageText();
    EXPECT_EQ(card.result(), 0) << "the card stays open";
    EXPECT_EQ(card.ESName->text().toStdString(), "Acme Ltd");
    EXPECT_EQ(clients(kAdvClientTable, "FShortName"), old);
    EXPECT_EQ(clients(kAdvOrderTable, "FClient"), old);
    EXPECT_EQ(clients(kAdvRollTable, "FClient"), old);

    otherWorkplace.reset();
    station.dialogs.Answer(mrYes);
    ClickCentre(save);
    EXPECT_EQ(card.result(), QDialog::Accepted) << report.MessageText();
    const std::vector<std::vector<SqlValue>> renamed{{std::string("Acme Ltd")}};
    EXPECT_EQ(clients(kAdvClientTable, "FShortName"), renamed);
    EXPECT_EQ(clients(kAdvOrderTable, "FClient"), renamed);
    EXPECT_EQ(clients(kAdvRollTable, "FClient"), renamed);
}

// Office A has the card of "Кофейня Зерно" open when office B saves the client's phone; A
// types another phone and a fax and saves. The card tells that the phone was changed by
// another workplace, naming both phones, and writes nothing. "Перечитать" shows B's phone with
// A's fax, which the next save writes beside it; "Записать" writes A's phone and fax.
TEST_F(ClientCardTest, APhoneAnotherOfficeSavedMeanwhileIsToldAndNeitherIsLostSilently)
{
    struct Case {
        TModalResult answer;
        const char* phoneShown;  // after the answer
        const char* phoneStored;
    };
    const Case cases[] = {{mrNo, "(495) 222-22-22", "(495) 222-22-22"},
                          {mrYes, "(495) 444-44-44", "(495) 444-44-44"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ZernoCard open(station.AdvFolder());
        TAClient& card = *open.card;
        ASSERT_NO_FATAL_FAILURE(TypeAfterAnotherOfficesPhone(card));
        station.dialogs.Answer(c.answer);
        card.SBSaveClick();
        ASSERT_EQ(station.dialogs.asked().size(), 2u);
        const std::string told = station.dialogs.asked()[1].message.text;
        EXPECT_NE(told.find("Запись клиента «Кофейня Зерно» изменена другим рабочим местом"),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("Тел.: сохранено «(495) 222-22-22», у вас «(495) 444-44-44»"),
                  std::string::npos)
            << told;
        EXPECT_EQ(card.EPhone->text().toStdString(), c.phoneShown);
        EXPECT_EQ(card.EFAX->text().toStdString(), "(495) 333-33-33");
        if (c.answer == mrNo) {
            EXPECT_EQ(card.result(), 0) << "the card stays open";
            EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FPhone, FFax"),
                      (std::vector<std::vector<SqlValue>>{
                          {std::string("(495) 222-22-22"), std::string()}}));
            station.dialogs.Answer(mrYes);  // no price grid
            card.SBSaveClick();
        }
        EXPECT_EQ(card.result(), QDialog::Accepted);
        EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
        EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FPhone, FFax"),
                  (std::vector<std::vector<SqlValue>>{
                      {std::string(c.phoneStored), std::string("(495) 333-33-33")}}));
        EXPECT_EQ(card.Record.Phone, c.phoneStored);
    }
}

// Office B saved the phone (495) 222-22-22 after office A opened the card; A types
// (495) 444-44-44 and a fax and saves; while A's question is up, B saves (495) 555-55-55.
// "Записать" writes nothing over that phone, which A was never shown: A is asked again, shown
// B's new phone, and the table holds it until A answers; "Записать" then writes A's phone and
// fax, "Перечитать" shows B's phone with A's fax.
TEST_F(ClientCardTest, APhoneSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    const auto stored = [] { return AdvTestStation::Rows(kAdvClientTable, "FPhone, FFax"); };
    const auto row = [](const char* phone, const char* fax) {
        return std::vector<std::vector<SqlValue>>{{std::string(phone), std::string(fax)}};
    };
    for (const TModalResult second : {mrYes, mrNo}) {
        SCOPED_TRACE(second == mrYes ? "written" : "re-read");
        ZernoCard open(station.AdvFolder());
        TAClient& card = *open.card;
        ASSERT_NO_FATAL_FAILURE(TypeAfterAnotherOfficesPhone(card));
        station.dialogs.Answer(mrYes,
                               [] { ASSERT_TRUE(OtherOfficeSavesPhone("(495) 555-55-55")); });
        station.dialogs.Answer(second, [&] {
            EXPECT_EQ(stored(), row("(495) 555-55-55", "")) << "nothing written meanwhile";
        });
        card.SBSaveClick();
        ASSERT_EQ(station.dialogs.asked().size(), 3u);
        EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
        for (const auto& [asked, phone] :
             {std::pair{1, "(495) 222-22-22"}, std::pair{2, "(495) 555-55-55"}}) {
            const std::string told =
                station.dialogs.asked()[static_cast<size_t>(asked)].message.text;
            EXPECT_NE(
                told.find("Тел.: сохранено «" + std::string(phone) + "», у вас «(495) 444-44-44»"),
                std::string::npos)
                << told;
        }
        if (second == mrYes) {
            EXPECT_EQ(card.result(), QDialog::Accepted);
            EXPECT_EQ(stored(), row("(495) 444-44-44", "(495) 333-33-33"));
        } else {
            EXPECT_EQ(card.result(), 0) << "the card stays open";
            EXPECT_EQ(stored(), row("(495) 555-55-55", ""));
            EXPECT_EQ(card.EPhone->text().toStdString(), "(495) 555-55-55");
            EXPECT_EQ(card.EFAX->text().toStdString(), "(495) 333-33-33");
        }
    }
}

// Office B saved the phone (495) 222-22-22 after office A opened the card; A types
// (495) 444-44-44 and the fax (495) 333-33-33 and saves; while A's question about the phone
// is up, B saves the fax (495) 777-77-77. A is asked about the fax, named by its label as the
// card shows it under the station's language file ("Факс"), and not again about the phone it
// answered, which still holds the value shown: "Записать" ends the save with A's phone and fax.
TEST_F(ClientCardTest, AFaxSavedWhileThePhonesQuestionIsUpEndsTheSaveWithTheUsersValues)
{
    struct TLanguageGone {
        ~TLanguageGone() { Lang.reset(); }
    } languageGone;
    std::filesystem::copy_file(SourceTreeFolder() / "scripts" / "demo" / "ZMOffice.Russian.lng",
                               station.home.path() / "ZMOffice.Russian.lng");
    Lang = std::make_unique<TLanguage>("ZMOffice.");
    ASSERT_TRUE(Lang->LoadFile("Russian.lng"));
    ZernoCard open(station.AdvFolder());
    TAClient& card = *open.card;
    ASSERT_NO_FATAL_FAILURE(TypeAfterAnotherOfficesPhone(card));
    station.dialogs.Answer(
        mrYes, [] { ASSERT_TRUE(OtherOfficeSaves(&TClientCardInput::Fax, "(495) 777-77-77")); });
    station.dialogs.Answer(mrYes);
    card.SBSaveClick();
    ASSERT_EQ(station.dialogs.asked().size(), 3u);
    const std::string phone = station.dialogs.asked()[1].message.text;
    const std::string fax = station.dialogs.asked()[2].message.text;
    EXPECT_NE(phone.find("Тел.: сохранено «(495) 222-22-22», у вас «(495) 444-44-44»"),
              std::string::npos)
        << phone;
    EXPECT_NE(fax.find("Факс: сохранено «(495) 777-77-77», у вас «(495) 333-33-33»"),
              std::string::npos)
        << fax;
    EXPECT_EQ(fax.find("Тел."), std::string::npos) << fax;
    EXPECT_EQ(card.result(), QDialog::Accepted);
    EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FPhone, FFax"),
              (std::vector<std::vector<SqlValue>>{
                  {std::string("(495) 444-44-44"), std::string("(495) 333-33-33")}}));
}

// Office B saves the phone of "Кофейня Зерно" while office A has its card open; A types another
// phone, saves, answers "Перечитать" and closes the card unsaved: A's record of the client
// holds B's phone, as the card showed it.
TEST_F(ClientCardTest, AClientReadAgainIsKeptByItsRecordWhenTheCardIsClosed)
{
    AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvClientTable));
    AdvTestStation::AddClient("Кофейня Зерно");
    TAdvCatalogue lists;
    lists.SetAllFlags();
    lists.Updater();
    TAdvClientRec& record = *lists.FindClient("Кофейня Зерно");
    station.dialogs.clear();
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& card = static_cast<TAClient&>(form);
        card.CBCreateDir->setChecked(false);
        EXPECT_TRUE(OtherOfficeSavesPhone("(495) 222-22-22"));
        card.EPhone->setText("(495) 444-44-44");
        station.dialogs.Answer(mrYes);  // no price grid: go on without one
        station.dialogs.Answer(mrNo);   // "Перечитать"
        card.SBSaveClick();
        EXPECT_EQ(card.EPhone->text().toStdString(), "(495) 222-22-22");
        card.reject();
        return static_cast<TModalResult>(card.result());
    });
    EXPECT_FALSE(EditAdvClient(lists, station.AdvFolder(), record));
    EXPECT_EQ(station.dialogs.asked().size(), 3u) << "the card, the grid and the conflict";
    EXPECT_EQ(record.Phone, "(495) 222-22-22");
}

// A client whose price grid is not one of the station's (the catalogue's "Default") or none,
// whose agent is gone and whose discount lies beyond the card's range: the card shows each as
// such, and a save of the phone alone writes none of them; the question about the missing
// grid comes, and a grid the user chooses is written without it.
TEST_F(ClientCardTest, ACardWritesOnlyWhatTheUserChose)
{
    struct Case {
        const char* name;
        const char* grid;     // as stored
        const char* chosen;   // nullptr: left as shown
        const char* shown;    // the list's text with no grid chosen; "": one chosen
        const char* written;  // the grid stored after the save
    };
    const Case cases[] = {
        {"not a grid of the station", "Default", nullptr, "Default (нет в списке)", "Default"},
        {"none", "", nullptr, "не указана", ""},
        {"a grid of the station", "Сетка", nullptr, "", "Сетка"},
        {"another chosen", "Default", "Демо тарифы", "Default (нет в списке)", "Демо тарифы"},
    };
    for (const char* grid : {"Демо тарифы", "Сетка"})
        AdvTestStation::AddFlatPriceGrid(grid, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvClientTable));
        AdvTestStation::AddClient("Своя реклама", "Сидоров");
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvClientTable) + " SET FPayTable = '" + c.grid +
                             "', FDiscount = 150");
        TAdvCatalogue lists;
        lists.SetAllFlags();
        lists.Updater();
        TAClient card(lists, station.AdvFolder());
        card.LoadInfo(*lists.FindClient("Своя реклама"));
        card.CBCreateDir->setChecked(false);
        EXPECT_EQ(card.CBPayList->currentIndex() < 0, *c.shown != 0);
        if (*c.shown) {
            EXPECT_EQ(card.CBPayList->placeholderText().toStdString(), c.shown);
        }
        EXPECT_EQ(card.CBAgent->currentIndex(), -1) << "an agent the station no longer has";
        EXPECT_EQ(card.CBAgent->placeholderText().toStdString(), "Сидоров (нет в списке)");
        card.EPhone->setText("(495) 444-44-44");
        if (c.chosen)
            card.CBPayList->setCurrentIndex(card.CBPayList->findText(QString::fromUtf8(c.chosen)));
        station.dialogs.clear();
        station.dialogs.Answer(mrYes);
        card.SBSaveClick();
        const bool asked = *c.shown && !c.chosen;
        ASSERT_EQ(station.dialogs.asked().size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(station.dialogs.asked()[0].message.text,
                      "Сетка расценок не указана. Продолжить?");
        }
        EXPECT_EQ(card.result(), QDialog::Accepted);
        EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FPhone, FPayTable, FAgent, FDiscount"),
                  (std::vector<std::vector<SqlValue>>{{std::string("(495) 444-44-44"),
                                                       std::string(c.written),
                                                       std::string("Сидоров"), 150.0}}));
    }
}

// A client whose address is longer than the card's field takes, and whose phone and fax hold
// characters the card would not take typed (as another program stored them): the card shows
// the address whole, and a save of the comment alone writes the comment and keeps the rest.
TEST_F(ClientCardTest, ASaveOfAnotherFieldKeepsWhatTheFieldsCouldNotHaveTaken)
{
    const std::string address =
        "г. Новосибирск, Красный проспект, дом 101, корпус 2, строение 3, офис 405, "
        "вход со двора";
    ASSERT_GT(CharCount(address), 80u);
    ZernoCard zerno(station.AdvFolder());
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvClientTable) + " SET FAddr = '" + address +
                         "', FPhone = '+7 383 2223344', FFax = '+7 383 2223345'");
    zerno.lists.SetAllFlags();
    zerno.lists.Updater();
    TAClient& card = *zerno.card;
    card.LoadInfo(*zerno.lists.FindClient("Кофейня Зерно"));
    EXPECT_EQ(card.EAddres->text().toStdString(), address);
    card.EComment->setText(QString::fromUtf8("Оплата по безналу"));
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);  // no price grid: go on without one
    card.SBSaveClick();
    EXPECT_EQ(card.result(), QDialog::Accepted);
    EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FAddr, FPhone, FFax, FComment"),
              (std::vector<std::vector<SqlValue>>{{address, std::string("+7 383 2223344"),
                                                   std::string("+7 383 2223345"),
                                                   std::string("Оплата по безналу")}}));
}

// A client another office deleted, or renamed, while its card is open: the save tells that
// the client's row is gone, in the words of every card, and adds no row.
TEST_F(ClientCardTest, AClientGoneMeanwhileIsToldAsGone)
{
    const std::string clients = AdvTable(kAdvClientTable);
    for (const std::string& meanwhile :
         {"DELETE FROM " + clients, "UPDATE " + clients + " SET FShortName = 'Зерно'"}) {
        SCOPED_TRACE(meanwhile);
        ZernoCard open(station.AdvFolder());
        TAClient& card = *open.card;
        ASSERT_TRUE(RunInChildProcess([&] {
            AdvTestStation::Exec(meanwhile);
            return true;
        }));
        const auto before = AdvTestStation::Rows(kAdvClientTable, "*");
        card.EPhone->setText("(495) 444-44-44");
        station.dialogs.clear();
        station.dialogs.Answer(mrYes);  // no price grid: go on without one
        card.SBSaveClick();
        ASSERT_EQ(station.dialogs.asked().size(), 2u);
        EXPECT_EQ(station.dialogs.asked()[1].message.text, RowGoneText("клиента «Кофейня Зерно»"));
        EXPECT_EQ(card.result(), 0) << "the card stays open";
        EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "*"), before);
    }
}

}  // namespace
