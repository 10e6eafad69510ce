#include "office/advertising/FAdvClient.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <QTabWidget>

#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvManagerTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/ui/Grids.h"

namespace {

class ClientPageTest : public ::testing::Test {
protected:
    ClientPageTest() { AdvTestStation::AddClient("Acme"); }

    OfficeLockWaitInForce wait;  // before the station: a table keeps the wait it was opened with
    AdvManagerTestStation station;
};

// The client page reads the lists again (after a change of an order or a spot) while another
// workplace holds the clients' table: the reading fails, the page is not left disabled by it,
// and it reads again by itself until the table is free, then shows the clients.
TEST_F(ClientPageTest, AReadingThatMetAHeldTableLeavesThePageUsableAndFillsItOnceTheTableIsFree)
{
    ShowAdvManager();
    TFAdvMain& manager = *AdvManagerWindow();
    TF_AdvClient& clients = *manager.F_AdvClient;
    AdvTestStation::AddClient("Bolt");
    const auto readAgain = [&] {
        manager.Lists().Flags[arClients] = true;
        manager.Lists().Flags[arShowClients] = true;
        clients.Updater();
    };
    {
        LockingChild otherWorkplace(AdvTablePath(kAdvClientTable), F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        EXPECT_ANY_THROW(readAgain());
    }
    EXPECT_TRUE(clients.PC->isEnabled());
    EXPECT_TRUE(clients.SGClient->isEnabled());
    EXPECT_TRUE(ProcessEventsUntil([&] { return clients.FindClient("Bolt"); }));
    EXPECT_TRUE(clients.PC->isEnabled());
}

}  // namespace
