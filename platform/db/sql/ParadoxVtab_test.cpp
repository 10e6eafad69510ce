#include "platform/db/sql/ParadoxVtab.h"

#include "platform/db/sql/SqlFunctions.h"

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using paradox::FieldDef;
using paradox::FieldType;

class OneTableSource : public ParadoxTableSource {
public:
    explicit OneTableSource(std::unique_ptr<paradox::ParadoxTable> table) : table_(std::move(table)) {}
    paradox::ParadoxTable& Table(const std::filesystem::path&) override { return *table_; }

private:
    std::unique_ptr<paradox::ParadoxTable> table_;
};

struct Connection {
    Connection() { sqlite3_open(":memory:", &db); }
    ~Connection() { sqlite3_close(db); }
    // SQLite's result code; the message in `error`.
    int Run(const std::string& sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        error = message ? message : "";
        sqlite3_free(message);
        return rc;
    }
    sqlite3* db = nullptr;
    std::string error;
};

// Another program rebuilt the table with its columns in another order after this connection
// declared them: reading or writing by position would mix the columns up.
TEST(ParadoxVtab, AStructureChangedUnderTheDeclaredColumnsIsRefused)
{
    TempFolder folder;
    const auto path = folder.file("SONGS.DB");
    paradox::ParadoxTable::Create(path, {{"FName", FieldType::Alpha, 10}, {"FNumber", FieldType::Long, 4}});
    OneTableSource source(paradox::ParadoxTable::Open(path));
    Connection sql;
    RegisterSqlFunctions(sql.db);
    RegisterParadoxModule(sql.db, source);
    ASSERT_EQ(sql.Run("CREATE VIRTUAL TABLE temp.t USING paradox('" + path.string() + "')"), SQLITE_OK) << sql.error;
    ASSERT_EQ(sql.Run("INSERT INTO t VALUES ('a', 1)"), SQLITE_OK) << sql.error;

    const auto rebuilt = folder.file("NEW.DB");
    paradox::ParadoxTable::Create(rebuilt, {{"FNumber", FieldType::Long, 4}, {"FName", FieldType::Alpha, 10}});
    paradox::DeleteTable(path);
    paradox::RenameFileNoReplace(rebuilt, path);

    EXPECT_NE(sql.Run("SELECT * FROM t"), SQLITE_OK);
    EXPECT_NE(sql.error.find("structure was changed"), std::string::npos) << sql.error;
    EXPECT_NE(sql.Run("INSERT INTO t VALUES ('b', 2)"), SQLITE_OK);
    EXPECT_NE(sql.error.find("structure was changed"), std::string::npos) << sql.error;
    EXPECT_EQ(paradox::ParadoxTable::Open(path)->RecordCount(), 0u);
}

} // namespace
