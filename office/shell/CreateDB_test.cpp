/*
 * Tests the base-creation window on real table files in temporary folders. The fixture redirects
 * the program folder and the table folders, fixes the clock so that the report file's name is
 * known, and scripts the answers to the message boxes. Tests then call CreateBases and compare the
 * files, their row counts, the ticks and the questions asked.
 */
#include "office/shell/CreateDB.h"

#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>

#include <gtest/gtest.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;

// A station whose program folder, database folder and reports folder are all fresh.
class CreateDBTest : public ::testing::Test {
protected:
    CreateDBTest() : dialogs_(script_), useClock_(clock_)
    {
        const char* home = std::getenv("ZM_HOME");
        // An unset variable is kept as empty text, which the destructor takes as the sign to unset
        // it again instead of setting it to nothing.
        savedHome_ = home ? home : "";
        setenv("ZM_HOME", program_.path().c_str(), 1);
        SetTableFolders({(station_.path() / "Bases").string(), (station_.path() / "Report").string()});
        window_ = new TCreateDB;
    }
    ~CreateDBTest() override
    {
        // The fixture owns this window. A test must not close it, because it deletes itself on
        // closing and would then be deleted a second time here.
        delete window_;
        // The folders are kept for the whole process, so they are reset for whatever test runs
        // next.
        SetTableFolders({});
        if (savedHome_.empty())
            unsetenv("ZM_HOME");
        else
            setenv("ZM_HOME", savedHome_.c_str(), 1);
    }

    size_t Ticked() const
    {
        size_t ticked = 0;
        for (int i = 0; i < window_->ListBase->count(); ++i)
            ticked += window_->ListBase->item(i)->checkState() == Qt::Checked;
        return ticked;
    }

    // Opens the file through the table layer without SQL and read-only, so that counting cannot
    // change what is being checked.
    static size_t Rows(const fs::path& file)
    {
        paradox::OpenOptions options;
        options.mode = paradox::OpenMode::ReadOnly;
        return paradox::ParadoxTable::Open(file, options)->RecordCount();
    }

    TempFolder program_;
    TempFolder station_;
    TempFolder given_;
    // The script and the clock are declared before the scoped objects that refer to them, so they
    // are built first and destroyed last.
    ScriptedDialogService script_;
    ScopedDialogService dialogs_;
    ManualClock clock_{EncodeDate(2006, 12, 5) + 0.5};
    ScopedClock useClock_;
    std::string savedHome_;
    TCreateDB* window_;
};

TEST_F(CreateDBTest, ListsEveryCaptionUnticked)
{
    EXPECT_EQ(window_->windowTitle().toStdString(), "Создание баз Zelmora");
    ASSERT_EQ(window_->ListBase->count(), kTableCount);
    EXPECT_EQ(window_->ListBase->item(11)->text().toStdString(), "База песен");
    EXPECT_EQ(Ticked(), 0u);
}

TEST_F(CreateDBTest, CreatesEveryTableWhereItLives)
{
    // The settings window gives the database folder of the settings.
    const fs::path folder = station_.path() / "Bases";
    ASSERT_TRUE(window_->CreateBases(folder.string()));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Ticked(), size_t(kTableCount));
    // The folders were empty, so there was no table to ask about.
    EXPECT_TRUE(script_.asked().empty());
    EXPECT_TRUE(fs::exists(program_.file("EditList.db")));
    // The month in the name comes from the fixture's fixed clock: year 06, month 12.
    EXPECT_TRUE(fs::exists(station_.path() / "Report" / "Rep_0612.db"));
    EXPECT_FALSE(fs::exists(station_.path() / "Bases" / "EditList.db"));
    // The seed rows of UseStyle: 2 of type 0, 20 of type 1, 5 of type 2, 3 of type 3 and 4 of type
    // 4. BaseSong has no seed rows.
    EXPECT_EQ(Rows(station_.path() / "Bases" / "UseStyle.db"), 34u);
    EXPECT_EQ(Rows(station_.path() / "Bases" / "BaseSong.db"), 0u);
    size_t tables = 0;
    for (const auto& entry : fs::directory_iterator(station_.path() / "Bases"))
        tables += entry.path().extension() == ".db";
    // Two tables live elsewhere: EditList in the program folder and the report table in the
    // reports folder.
    EXPECT_EQ(tables, size_t(kTableCount - 2));
}

TEST_F(CreateDBTest, AsksBeforeReplacingAnExistingTable)
{
    fs::create_directories(station_.path() / "Bases");
    const std::string useStyle = (station_.path() / "Bases" / "UseStyle.db").string();
    const std::string protect = (station_.path() / "Bases" / "Protect.db").string();
    ASSERT_TRUE(CreateTable(useStyle, kUseStyleTable));
    ASSERT_TRUE(CreateTable(protect, kProtectTable));
    TQuery query;
    // Both tables are emptied of their seed rows, so that the row count later tells a kept table,
    // with 0 rows, from one made anew, with its seed rows back.
    query.SQL.Add("DELETE FROM \"" + protect + "\"");
    query.ExecSQL();
    query.SQL.Clear();
    query.SQL.Add("DELETE FROM \"" + useStyle + "\"");
    query.ExecSQL();

    // Answers are used in the order of the questions, which follow the catalogue: table 4 is asked
    // about before table 6.
    script_.Answer(mrNo);   // UseStyle (number 4) stays
    script_.Answer(mrYes);  // Protect (number 6) is made anew
    // The folder passed in differs from the configured one on purpose; the questions still concern
    // the tables in the configured folder.
    ASSERT_TRUE(window_->CreateBases(given_.path().string()));
    ASSERT_EQ(script_.asked().size(), 2u);
    EXPECT_EQ(script_.asked()[0].message.text,
              "Категорий и стилей уже существует. Пересоздать ?\r"
              "Внимание! Все данные в этой базе будут удалены!");
    EXPECT_EQ(script_.asked()[0].message.type, mtWarning);
    EXPECT_EQ(script_.asked()[0].message.buttons, mbYesNo);
    EXPECT_EQ(Rows(useStyle), 0u);
    EXPECT_EQ(Rows(protect), 3u);
    EXPECT_EQ(window_->ListBase->item(4)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window_->ListBase->item(6)->checkState(), Qt::Checked);
    EXPECT_EQ(Ticked(), size_t(kTableCount - 1));
}

TEST_F(CreateDBTest, AFolderThatCannotBeMadeStopsBeforeAnyTable)
{
    // A folder cannot be made below a plain file, so this path fails on any system.
    const fs::path blocked = given_.write("file", "x") / "Bases";
    EXPECT_FALSE(window_->CreateBases(blocked.string()));
    ASSERT_EQ(script_.asked().size(), 1u);
    EXPECT_EQ(script_.asked()[0].message.text, "Не удалось создать каталог " + blocked.string());
    EXPECT_EQ(script_.asked()[0].message.type, mtError);
    // The first folder failed, so CreateBases returned before it touched a table.
    EXPECT_FALSE(fs::exists(station_.path() / "Bases"));
    EXPECT_FALSE(fs::exists(program_.file("EditList.db")));
    EXPECT_EQ(Ticked(), 0u);
}

TEST_F(CreateDBTest, TheWindowFreesItselfWhenClosed)
{
    // A window of its own, watched by a QPointer, which turns null when the object is destroyed.
    QPointer<TCreateDB> window = new TCreateDB;
    window->show();
    window->close();
    // Deleting on close is only posted as an event; without a running event loop it has to be
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
