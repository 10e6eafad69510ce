// A save's tables held for its statements: nobody gets in between them, the thread's own
// statements write through, and a table another workplace holds is named before anything is
// written.
#include "platform/db/sql/HeldTables.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"

namespace {

class HeldTablesTest : public ::testing::Test {
protected:
    // The tables of the folder are opened with no wait: a lock another holds fails at once.
    HeldTablesTest() { paradox::SetDefaultLockTimeoutMs(0); }
    ~HeldTablesTest() override { paradox::SetDefaultLockTimeoutMs(savedWait_); }

    std::string Make(const std::string& name)
    {
        const std::string path = folder_.file(name).string();
        std::filesystem::create_directories(folder_.file(name).parent_path());
        Exec("CREATE TABLE \"" + path + "\" (FName CHAR(20))");
        return path;
    }
    static void Exec(const std::string& sql)
    {
        TQuery q;
        q.SQL.Add(sql);
        q.ExecSQL();
    }
    static void Insert(const std::string& table, const std::string& name)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO \"" + table + "\" (FName) VALUES (:N)");
        q.ParamByName("N").SetAsString(name);
        q.ExecSQL();
    }
    static std::vector<std::string> Names(const std::string& table)
    {
        TQuery q;
        q.SQL.Add("SELECT FName FROM \"" + table + "\"");
        std::vector<std::string> names;
        for (q.Open(); !q.Eof(); q.Next())
            names.push_back(q.Fields(0).AsString());
        return names;
    }

    std::filesystem::path Folder(const std::string& name) const { return folder_.file(name); }

private:
    int savedWait_ = paradox::DefaultLockTimeoutMs();
    TempFolder folder_;
};

// Without a hold another workplace can take a table between two statements of a save and
// the second one fails; with the save's tables held it cannot take them (neither a writer nor
// a reader), the save's statements and table objects write through, and the tables are free
// again once the save ends.
TEST_F(HeldTablesTest, NobodyGetsInBetweenTheStatementsOfAHeldSave)
{
    const std::string clients = Make("Clients.db");
    const std::string orders = Make("Orders.db");
    Insert(clients, "before");
    {
        LockingChild otherWorkplace(clients, F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        EXPECT_THROW(Insert(clients, "lost"), EDatabaseError);
    }
    {
        const THeldTables held({orders, clients, clients});
        Insert(clients, "one");
        {
            LockingChild writer(clients, F_WRLCK);
            EXPECT_FALSE(writer.locked());
            LockingChild reader(orders, F_RDLCK);
            EXPECT_FALSE(reader.locked());
        }
        EXPECT_TRUE(paradox::HeldByAnother(orders));
        {
            const THeldTables nested({orders});
            Insert(orders, "two");
        }
        LockingChild writer(orders, F_WRLCK);
        EXPECT_FALSE(writer.locked()) << "the outer scope still holds the table";
        TTable table;
        table.TableName = orders;
        table.Open();
        table.Append();
        table.FieldByName("FName").SetAsString("three");
        table.Post();
    }
    EXPECT_EQ(Names(clients), (std::vector<std::string>{"before", "one"}));
    EXPECT_EQ(Names(orders), (std::vector<std::string>{"two", "three"}));
    for (const std::string& table : {clients, orders}) {
        EXPECT_FALSE(paradox::HeldByAnother(table));
        LockingChild otherWorkplace(table, F_WRLCK);
        EXPECT_TRUE(otherWorkplace.locked());
    }
}

// A table another workplace holds is named, with its cause, before the save writes anything,
// and none of the save's tables stays held.
TEST_F(HeldTablesTest, ATableAnotherWorkplaceHoldsIsNamedAndNothingStaysHeld)
{
    const std::string first = Make("A.db");
    const std::string held = Make("B.db");
    const std::string last = Make("C.db");
    LockingChild otherWorkplace(held, F_RDLCK);
    ASSERT_TRUE(otherWorkplace.locked());
    try {
        const THeldTables tables({last, held, first});
        ADD_FAILURE() << "held a table another workplace holds";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
        EXPECT_EQ(error.Subject(), "B.db") << error.message();
    }
    for (const std::string& table : {first, last}) {
        EXPECT_FALSE(paradox::HeldByAnother(table));
        Insert(table, "free");
    }
}

// A save that fails part-way (a statement refused for a full disk, or the caller's own
// failure) leaves no table changed: the statements it had written are taken back, the error
// goes on, and the tables are free again.
TEST_F(HeldTablesTest, ASaveThatFailsPartWayChangesNoTable)
{
    const std::string clients = Make("Clients.db");
    const std::string orders = Make("full/Orders.db");
    Insert(clients, "before");
    Insert(orders, "before");
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"the disk of the second table is full",
         [&] {
             paradox::testing::FailingFiles full;
             full.FailOnlyUnder(Folder("full"));
             full.FailWith(ENOSPC);
             Insert(orders, "lost");
         }},
        {"the save's own code fails", [] { throw std::runtime_error("no more"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const THeldTables held({clients, orders});
            Insert(clients, "lost");
            Exec("UPDATE \"" + orders + "\" SET FName = \"changed\"");
            c.fail();
            ADD_FAILURE() << "the save did not fail";
        } catch (const std::exception&) {}
        EXPECT_EQ(Names(clients), std::vector<std::string>{"before"});
        EXPECT_EQ(Names(orders), std::vector<std::string>{"before"});
        for (const std::string& table : {clients, orders}) {
            EXPECT_FALSE(std::filesystem::exists(paradox::JournalPath(table)));
            LockingChild otherWorkplace(table, F_WRLCK);
            EXPECT_TRUE(otherWorkplace.locked());
        }
    }
}

// An inner scope's tables belong to the outer scope's save: they stay held to its end, and
// its failure takes them back too.
TEST_F(HeldTablesTest, AnInnerScopesTablesStayInTheOuterSave)
{
    const std::string clients = Make("Clients.db");
    const std::string orders = Make("Orders.db");
    try {
        const THeldTables outer({clients});
        Insert(clients, "one");
        {
            const THeldTables inner({orders});
            Insert(orders, "two");
        }
        LockingChild otherWorkplace(orders, F_WRLCK);
        EXPECT_FALSE(otherWorkplace.locked());
        throw std::runtime_error("the outer save fails");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(Names(clients), std::vector<std::string>{});
    EXPECT_EQ(Names(orders), std::vector<std::string>{});
    LockingChild otherWorkplace(orders, F_WRLCK);
    EXPECT_TRUE(otherWorkplace.locked());
}

}  // namespace
