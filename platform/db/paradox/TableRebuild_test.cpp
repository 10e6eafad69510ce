/*
 * Checks RebuildTable on real files in a temporary folder: a small table is written, rebuilt with
 * other fields, then reopened and compared record by record or byte by byte. The cases cover the
 * default carrying by name, the caller's order, convert and progress hooks, a failure halfway, a
 * damaged table, and the leftovers of a rebuild that was cut off. The last case runs no rebuild;
 * it plants the leftover files itself and watches which ways of opening the table remove them.
 */
#include "platform/db/paradox/TableRebuild.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

// Record i holds "n" plus i and the number i, so a test can work out what to expect at any place.
// The table is closed again on return, which lets RebuildTable open it exclusively.
std::filesystem::path MakeNames(TempFolder& dir, int rows)
{
    const auto file = dir.file("names.db");
    ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 10}, {"Hour", FieldType::Short, 2}});
    auto table = ParadoxTable::Open(file);
    WriteStatement st(*table);
    for (int i = 0; i < rows; ++i)
        st.Append({Value::Text("n" + std::to_string(i)), Value::Integer(i)});
    st.Commit();
    return file;
}

TEST(TableRebuild, CarriesEveryValueByNameAndLeavesNothingBehind)
{
    TempFolder dir;
    const auto file = MakeNames(dir, 300);
    // The names differ from the old ones in letter case and the fields change places, so only a
    // match by name can fill them; "Note" has no old field and must come out blank.
    RebuildTable(file, {{"HOUR", FieldType::Long, 4}, {"Note", FieldType::Alpha, 5},
                        {"name", FieldType::Alpha, 20}});
    auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    ASSERT_EQ(table->RecordCount(), 300u);
    EXPECT_EQ(table->Fields()[0], (FieldDef{"HOUR", FieldType::Long, 4}));
    for (size_t i = 0; i < 300; ++i)
        EXPECT_EQ(table->GetRecord(i), (Record{Value::Integer(int64_t(i)), Value(),
                                               Value::Text("n" + std::to_string(i))}));
    EXPECT_FALSE(std::filesystem::exists(RebuildCopyPath(file)));
    EXPECT_FALSE(std::filesystem::exists(RebuildAsidePath(file)));
    EXPECT_EQ(testing::LayoutProblem(file), "");
}

TEST(TableRebuild, ConvertsInTheGivenOrderAndReportsProgress)
{
    TempFolder dir;
    const auto file = MakeNames(dir, 3);
    RebuildOptions options;
    options.copyFile = dir.file("elsewhere.db");
    options.order = [](const ParadoxTable&, const TableSnapshot& rows) {
        std::vector<size_t> order;
        // The test and the decrement are one step because an unsigned i cannot go below zero:
        // three records give 2, 1, 0.
        for (size_t i = rows.RecordCount(); i-- > 0;)
            order.push_back(i);
        return order;
    };
    options.convert = [](const ParadoxTable&, const TableSnapshot& rows, size_t id) {
        return Record{Value::Text(rows.Get(id, 0).asText() + "!")};
    };
    std::vector<std::pair<size_t, size_t>> progress;
    options.progress = [&](size_t copied, size_t total) { progress.emplace_back(copied, total); };
    RebuildTable(file, {{"Name", FieldType::Alpha, 10}}, options);

    auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    ASSERT_EQ(table->RecordCount(), 3u);
    // Old record 2 is copied first, so "n2" becomes record 0 as "n2!".
    EXPECT_EQ(table->Get(0, 0).asText(), "n2!");
    EXPECT_EQ(table->Get(2, 0).asText(), "n0!");
    EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_FALSE(std::filesystem::exists(options.copyFile));
}

TEST(TableRebuild, AFailureOrADamagedTableLeavesTheTableAsItWas)
{
    TempFolder dir;
    const auto file = MakeNames(dir, 5);
    const std::string before = ReadWholeFile(file);
    RebuildOptions failing;
    failing.convert = [](const ParadoxTable&, const TableSnapshot&, size_t id) -> Record {
        // Records 0 to 2 are already appended when this throws, so the rebuild has a partly filled
        // copy to clean up.
        if (id == 3)
            throw EParadoxError("cannot convert");
        return {};
    };
    EXPECT_THROW(RebuildTable(file, {{"Other", FieldType::Short, 2}}, failing), EParadoxError);
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_FALSE(std::filesystem::exists(RebuildCopyPath(file)));

    std::string damaged = before;
    damaged[6] = 9;  // the header counts more records than the blocks hold
    dir.write("names.db", damaged);
    EXPECT_THROW(RebuildTable(file, {{"Other", FieldType::Short, 2}}), EParadoxError);
    // The damaged bytes must still be there: a refusal neither repairs nor replaces the file.
    EXPECT_EQ(ReadWholeFile(file), damaged);
    EXPECT_FALSE(std::filesystem::exists(RebuildCopyPath(file)));
}

// A rebuild cut off between the exchange and the removal leaves the old table under the
// copy's name; one on a file system without exchange may leave it under the step-aside name.
TEST(TableRebuild, LeftoversGoAtTheNextOpenForWritingUnlessStillInUse)
{
    TempFolder dir;
    const auto file = MakeNames(dir, 4);
    const std::string old = ReadWholeFile(file);
    auto leaveLeftovers = [&] {
        dir.write(RebuildCopyPath(file).filename().string(), old);
        dir.write(RebuildAsidePath(file).filename().string(), old);
    };

    leaveLeftovers();
    // Opening for reading only must leave the leftovers alone.
    ParadoxTable::Open(file, {OpenMode::ReadOnly});
    EXPECT_TRUE(std::filesystem::exists(RebuildCopyPath(file)));
    {
        // Another program holds the table: a rebuild may be under way.
        LockingChild rebuilding(file, F_RDLCK);
        // Without the child's lock the expectation below would prove nothing.
        ASSERT_TRUE(rebuilding.locked());
        ParadoxTable::Open(file);
        EXPECT_TRUE(std::filesystem::exists(RebuildCopyPath(file)));
    }
    {
        // A statement of another program still reads the old file.
        LockingChild reading(RebuildCopyPath(file), F_RDLCK);
        ASSERT_TRUE(reading.locked());
        ParadoxTable::Open(file);
        EXPECT_TRUE(std::filesystem::exists(RebuildCopyPath(file)));
        // Each leftover is judged by itself: the lock on the copy does not keep the step-aside
        // file.
        EXPECT_FALSE(std::filesystem::exists(RebuildAsidePath(file)));
    }
    // Planted again because the step-aside file went in the block above.
    leaveLeftovers();
    auto table = ParadoxTable::Open(file);
    EXPECT_FALSE(std::filesystem::exists(RebuildCopyPath(file)));
    EXPECT_FALSE(std::filesystem::exists(RebuildAsidePath(file)));
    EXPECT_EQ(table->RecordCount(), 4u);
}

}  // namespace
}  // namespace paradox
