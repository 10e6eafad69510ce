#include "office/shell/RowMerge.h"

#include <gtest/gtest.h>

#include "platform/db/sql/Table.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

// One column of a row, as stored, as the window read it and as its user left it: what the
// save writes, and whether it asks. A start time is a FLOAT column, a name a text one.
TEST(RowMerge, OnlyWhatTheUserChangedIsWrittenAndWhatBothChangedIsAsked)
{
    struct Case {
        const char* name;
        SqlValue stored, read, typed;
        bool conflict;
        SqlValue written;  // with Check, when no conflict; with Overwrite, always typed
    };
    const std::string text = "FName";
    const Case cases[] = {
        {"only the other changed", std::string("B"), std::string("A"), std::string("A"), false,
         std::string("B")},
        {"only the user changed", std::string("A"), std::string("A"), std::string("C"), false,
         std::string("C")},
        {"both, alike", std::string("C"), std::string("A"), std::string("C"), false,
         std::string("C")},
        {"both, unlike", std::string("B"), std::string("A"), std::string("C"), true,
         std::string("B")},
        {"a blank read as empty", SqlValue{}, std::string(), std::string("C"), false,
         std::string("C")},
    };
    TempFolder folder;
    const std::string path = folder.file("DefaultFader.db").string();
    ASSERT_TRUE(CreateTable(path, kDefaultFaderTable));
    for (const TRowWrite mode : {TRowWrite::Check, TRowWrite::Overwrite})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == TRowWrite::Check ? ", check" : ""));
            TTable table;
            table.TableName = path;
            table.Open();
            table.EmptyTable();
            table.Append();
            table.FieldByName(text).SetValue(c.stored);
            table.FieldByName("FStartTime").SetAsFloat(1.2);
            table.Post();
            const auto put = [&](const SqlValue& value) {
                return [&value, &text](TDataSet& row) {
                    row.FieldByName(text).SetValue(value);
                    row.FieldByName("FStartTime").SetAsFloat(static_cast<float>(1.2));
                };
            };
            TRowMerge merge(table, put(c.read), put(c.typed));
            ASSERT_EQ(merge.Conflicts().size(), c.conflict ? 1u : 0u);
            if (c.conflict) {
                EXPECT_EQ(merge.Conflicts()[0].Column, text);
                EXPECT_EQ(merge.Conflicts()[0].Stored, "B");
                EXPECT_EQ(merge.Conflicts()[0].Mine, "C");
            }
            EXPECT_EQ(merge.Post(mode), !c.conflict || mode == TRowWrite::Overwrite);
            const bool overwritten = c.conflict && mode == TRowWrite::Overwrite;
            EXPECT_EQ(table.FieldByName(text).AsString(),
                      std::get<std::string>(overwritten ? c.typed : c.written));
            EXPECT_EQ(table.FieldByName("FStartTime").AsFloat(), 1.2)
                << "a float read back is no change";
        }
}

}  // namespace
