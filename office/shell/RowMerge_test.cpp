#include "office/shell/RowMerge.h"

#include <gtest/gtest.h>

#include "platform/db/sql/Table.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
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

// A column the user changed, stored now as `stored` after the window read "A", saved over the
// value a question showed: the user's "C" goes in only over the value shown.
TEST(RowMerge, AnAnsweredSaveWritesOnlyOverTheValueTheQuestionShowed)
{
    struct Case {
        const char* name;
        const char* shown;
        const char* stored;
        bool conflict;
    };
    const Case cases[] = {
        {"still the value shown", "B", "B", false},
        {"changed again since", "B", "D", true},
        {"changed back to the value read", "B", "A", false},
    };
    TempFolder folder;
    const std::string path = folder.file("DefaultFader.db").string();
    ASSERT_TRUE(CreateTable(path, kDefaultFaderTable));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTable table;
        table.TableName = path;
        table.Open();
        table.EmptyTable();
        table.Append();
        table.FieldByName("FName").SetAsString(c.stored);
        table.Post();
        const auto put = [](const char* value) {
            return [value](TDataSet& row) { row.FieldByName("FName").SetAsString(value); };
        };
        const TRowWrite shown =
            TRowWrite::OverShown({{{}, "FName", c.shown, "C", SqlValue(std::string(c.shown))}});
        TRowMerge merge(table, put("A"), put("C"), shown.Shown());
        ASSERT_EQ(merge.Conflicts().size(), c.conflict ? 1u : 0u);
        if (c.conflict) {
            EXPECT_EQ(merge.Conflicts()[0].Stored, c.stored);
        }
        EXPECT_EQ(merge.Post(shown), !c.conflict);
        EXPECT_EQ(table.FieldByName("FName").AsString(), c.conflict ? c.stored : "C");
    }
}

// Office A saves "C" over the "A" it read, after office B saved "B"; while A's question is up, B
// saves "D". "Записать" writes nothing over "D", which A never saw: A is asked again, shown
// "D", and its answer then decides.
TEST(RowMerge, AValueSavedWhileTheQuestionIsUpIsAskedAboutAgain)
{
    TempFolder folder;
    const std::string path = folder.file("DefaultFader.db").string();
    ASSERT_TRUE(CreateTable(path, kDefaultFaderTable));
    const auto storeName = [&](const std::string& value) {
        TTable table;
        table.TableName = path;
        table.Open();
        table.Edit();
        table.FieldByName("FName").SetAsString(value);
        table.Post();
        return true;
    };
    const auto stored = [&] {
        TTable table;
        table.TableName = path;
        table.Open();
        return table.FieldByName("FName").AsString();
    };
    for (const TModalResult second : {mrYes, mrNo}) {
        SCOPED_TRACE(second == mrYes ? "written" : "re-read");
        {
            TTable table;
            table.TableName = path;
            table.Open();
            table.EmptyTable();
            table.Append();
            table.FieldByName("FName").SetAsString("A");
            table.Post();
        }
        ASSERT_TRUE(RunInChildProcess([&] { return storeName("B"); }));
        ScriptedDialogService dialogs;
        ScopedDialogService installed(dialogs);
        dialogs.Answer(mrYes,
                       [&] { ASSERT_TRUE(RunInChildProcess([&] { return storeName("D"); })); });
        dialogs.Answer(second, [&] { EXPECT_EQ(stored(), "D") << "nothing written over D"; });
        const bool written =
            SaveAskingConflicts("записи", {{"FName", "Имя"}}, [&](const TRowWrite& mode) {
                TTable table;
                table.TableName = path;
                table.Open();
                TRowMerge merge(
                    table, [](TDataSet& row) { row.FieldByName("FName").SetAsString("A"); },
                    [](TDataSet& row) { row.FieldByName("FName").SetAsString("C"); }, mode.Shown());
                merge.Post(mode);
                return merge.Conflicts();
            });
        EXPECT_EQ(written, second == mrYes);
        EXPECT_EQ(stored(), second == mrYes ? "C" : "D");
        ASSERT_EQ(dialogs.asked().size(), 2u);
        EXPECT_NE(dialogs.asked()[0].message.text.find("Имя: сохранено «B», у вас «C»"),
                  std::string::npos)
            << dialogs.asked()[0].message.text;
        EXPECT_NE(dialogs.asked()[1].message.text.find("Имя: сохранено «D», у вас «C»"),
                  std::string::npos)
            << dialogs.asked()[1].message.text;
    }
}

// Office A saves "C" and 30 over the "A" and 10 it read, after office B saved the name "B".
// While A's question about the name is up, B saves the volume 20; while A's question about the
// volume is up, B saves the name "D". Each question names only what changed since the user last
// answered: the volume, then the name again with "D", never the name still holding the "B" the
// user answered; "Записать" to the last ends the save with A's values.
TEST(RowMerge, AColumnAnsweredIsAskedAgainOnlyWhenItChangedOnceMore)
{
    TempFolder folder;
    const std::string path = folder.file("DefaultFader.db").string();
    ASSERT_TRUE(CreateTable(path, kDefaultFaderTable));
    const auto open = [&](TTable& table) {
        table.TableName = path;
        table.Open();
    };
    const auto store = [&](const char* column, const SqlValue& value) {
        return RunInChildProcess([&] {
            TTable table;
            open(table);
            table.Edit();
            table.FieldByName(column).SetValue(value);
            table.Post();
            return true;
        });
    };
    {
        TTable table;
        open(table);
        table.Append();
        table.FieldByName("FName").SetAsString("A");
        table.FieldByName("FStartVol").SetAsInteger(10);
        table.Post();
    }
    ASSERT_TRUE(store("FName", std::string("B")));
    ScriptedDialogService dialogs;
    ScopedDialogService installed(dialogs);
    dialogs.Answer(mrYes, [&] { ASSERT_TRUE(store("FStartVol", int64_t{20})); });
    dialogs.Answer(mrYes, [&] { ASSERT_TRUE(store("FName", std::string("D"))); });
    dialogs.Answer(mrYes);
    const auto put = [](const char* name, int volume) {
        return [=](TDataSet& row) {
            row.FieldByName("FName").SetAsString(name);
            row.FieldByName("FStartVol").SetAsInteger(volume);
        };
    };
    const bool written = SaveAskingConflicts(
        "записи", {{"FName", "Имя"}, {"FStartVol", "Громкость"}}, [&](const TRowWrite& mode) {
            TTable table;
            open(table);
            TRowMerge merge(table, put("A", 10), put("C", 30), mode.Shown());
            merge.Post(mode);
            return merge.Conflicts();
        });
    EXPECT_TRUE(written);
    const std::vector<std::string> asked{"Имя: сохранено «B», у вас «C»",
                                         "Громкость: сохранено «20», у вас «30»",
                                         "Имя: сохранено «D», у вас «C»"};
    ASSERT_EQ(dialogs.asked().size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        const std::string& text = dialogs.asked()[i].message.text;
        EXPECT_NE(text.find(asked[i]), std::string::npos) << text;
        EXPECT_EQ(text.find(i == 1 ? "Имя:" : "Громкость:"), std::string::npos) << text;
    }
    TTable table;
    open(table);
    EXPECT_EQ(table.FieldByName("FName").AsString(), "C");
    EXPECT_EQ(table.FieldByName("FStartVol").AsInteger(), 30);
}

}  // namespace
