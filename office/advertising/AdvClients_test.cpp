#include "office/advertising/AdvClients.h"

#include <fcntl.h>

#include <optional>

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"

namespace {

class ClientCardTest : public ::testing::Test {
protected:
    ClientCardTest() { ZMIni.IniFileName = (station.home.path() / "Station.ini").string(); }
    ~ClientCardTest() override
    {
        CloseStationIni();
        ZMIni = TZMIni{};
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

}  // namespace
