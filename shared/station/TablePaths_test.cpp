/*
 * Checks how table numbers turn into file paths once the base and report folders are set, and how
 * a folder and a file name are joined. The folders are state shared by the whole process, so the
 * fixture clears them after each test.
 */
#include "shared/station/TablePaths.h"

#include <gtest/gtest.h>

#include "platform/rtl/ProgramFolder.h"

namespace {

class TablePathTest : public ::testing::Test {
protected:
    void TearDown() override { SetTableFolders({}); }
};

TEST_F(TablePathTest, EachTableLivesInItsFolder)
{
    SetTableFolders({"/srv/zm/Bases", "/srv/zm/Report/"});
    const std::string program = ProgramFolder().string();
    struct Case {
        int number;
        std::string expected;
    };
    const Case cases[] = {
        {13, JoinTableFolder(program, "EditList.db")},
        {27, "/srv/zm/Report/Rep_.db"},
        {11, "/srv/zm/Bases/BaseSong.db"},
        {0, "/srv/zm/Bases/WeekAir.db"},
        {46, "/srv/zm/Bases/Effects.db"},
        {47, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTablePath(c.number), c.expected) << c.number;
    // Checked without the join function, which also built the expected value above.
    EXPECT_EQ(GetTablePath(13).find(program), 0u);
}

TEST_F(TablePathTest, JoiningKeepsTheFolderForm)
{
    struct Case {
        const char* folder;
        const char* expected;
    };
    // The separator follows the folder's own style, and one already at the end is not doubled.
    const Case cases[] = {
        {"C:\\Zelmora", "C:\\Zelmora\\T.db"},
        {"C:\\Zelmora\\", "C:\\Zelmora\\T.db"},
        {"/srv/zm", "/srv/zm/T.db"},
        {"/srv/zm/", "/srv/zm/T.db"},
        {"", "T.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinTableFolder(c.folder, "T.db"), c.expected) << c.folder;
}

}  // namespace
