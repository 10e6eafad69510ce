/*
 * Runs the folder tree against real folders in a temporary directory, with drive D of the
 * stored-path resolver mapped onto that directory. The fixture builds the folders and counts
 * change notifications, so the tests can check both the selected path and how often the callback
 * fired. The last test needs no widget and calls the listing function directly.
 */
#include "shared/ZMFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTreeWidget>

#include "platform/rtl/StoredPath.h"
#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Children(QTreeWidgetItem* node)
{
    std::vector<std::string> texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts.push_back(node->child(i)->text(0).toStdString());
    return texts;
}

class FolderTreeTest : public ::testing::Test {
protected:
    FolderTreeTest()
    {
        for (const char* folder : {"Music/Rock/70s", "Music/pop", "Music/Jazz", "Empty"})
            fs::create_directories(temp.path() / folder);
        // The cache is cleared after the mapping is set, so that nothing resolved under another
        // mapping is reused; the destructor undoes both in the same order.
        SetDriveTable({{'D', temp.path()}});
        ClearStoredPathCache();
        folders.OnFolderChange = [this] { ++changes; };
    }
    ~FolderTreeTest() override
    {
        SetDriveTable({});
        ClearStoredPathCache();
    }
    std::string Folder(const std::string& relative) const
    {
        // Joining an empty name already yields a trailing "/", so Folder("") must not get a second
        // one.
        std::string folder = (temp.path() / relative).string();
        return folder.back() == '/' ? folder : folder + "/";
    }

    // The order matters: `folders` keeps a pointer to `tree`, so it is declared after it and
    // destroyed before it.
    TempFolder temp;
    QTreeWidget tree;
    TZMFolder folders{&tree};
    int changes = 0;
};

TEST_F(FolderTreeTest, ARootListsItsSubfoldersLazily)
{
    folders.SetRoot(temp.path().string());
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    EXPECT_EQ(Children(top), (std::vector<std::string>{"Empty", "Music"}));
    // Only a folder with subfolders offers to expand; its own are not read yet.
    EXPECT_NE(top->child(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(top->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(top->child(1)->childCount(), 0);
    EXPECT_EQ(folders.CurrentPath(), Folder(""));

    // Expanding reads the folder again (a new folder appears) and selects it.
    const int before = changes;
    fs::create_directories(temp.path() / "Music/blues");
    top->child(1)->setExpanded(true);
    // Plain byte order would give "Jazz", "Rock", "blues", "pop"; this list holds only when letter
    // case is ignored.
    EXPECT_EQ(Children(top->child(1)), (std::vector<std::string>{"blues", "Jazz", "pop", "Rock"}));
    EXPECT_EQ(folders.CurrentPath(), Folder("Music"));
    EXPECT_EQ(changes, before + 1);
}

TEST_F(FolderTreeTest, SelectingAStoredPathIgnoresCaseAndTheTrailingBackslash)
{
    folders.SetRoot(temp.path().string());
    struct Case {
        std::string path, selected;
    };
    // The cases build on each other. The last two name no folder under the root, so the selection
    // stays on "Music/pop" from the third case, yet each still fires the callback once.
    for (const Case& c : {Case{"d:\\MUSIC\\rock\\70S", "Music/Rock/70s"}, Case{"D:\\Music\\Jazz\\", "Music/Jazz"},
                          Case{Folder("Music/pop"), "Music/pop"}, Case{"D:\\Nowhere\\", "Music/pop"},
                          Case{"/elsewhere/", "Music/pop"}}) {
        const int before = changes;
        folders.SelectPath(c.path);
        EXPECT_EQ(folders.CurrentPath(), Folder(c.selected)) << c.path;
        EXPECT_EQ(changes, before + 1) << c.path;
    }

    // A refresh with nothing selected rebuilds the tree and selects the last folder again.
    tree.setCurrentItem(nullptr);
    folders.Refresh();
    EXPECT_EQ(folders.CurrentPath(), Folder("Music/pop"));
}

TEST_F(FolderTreeTest, AnEmptyRootListsTheStartingPointsOfTheFileSystem)
{
    folders.SetRoot("");
    ASSERT_GE(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "/");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QDir::homePath());
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_EQ(tree.topLevelItem(i)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(tree.currentItem(), nullptr);
    const std::vector<std::string> roots = FileSystemRoots();
    EXPECT_EQ(std::count(roots.begin(), roots.end(), "/"), 1);

    // A folder deep under "/" is found from the starting points.
    folders.SelectPath(Folder("Music/Rock"));
    EXPECT_EQ(folders.CurrentPath(), Folder("Music/Rock"));
}

TEST(FolderTree, AFolderThatCannotBeListedSaysWhy)
{
    // The list starts out filled to show that a failed listing empties it.
    std::vector<std::string> names{"x"};
    std::string error;
    EXPECT_FALSE(ListSubfolders("/no/such/folder/", names, error));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
