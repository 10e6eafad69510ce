/*
 * Checks the exclusion list and its window against a real file in a temporary folder. A scripted
 * dialog service stands in for the real dialogs: a test queues the answers first and then clicks,
 * since the click runs the dialog before it returns. The results are read from the file's bytes,
 * the list box and a count of the reload calls.
 */
#include "studio/onair/F_ArtistExclusion.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/ui/Dialogs.h"

namespace {

class ArtistExclusionTest : public ::testing::Test {
protected:
    // The process number in the folder's name keeps test processes running side by side out of
    // each other's files.
    ArtistExclusionTest()
        : folder(std::filesystem::temp_directory_path() /
                 ("zm_exclusion_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
        file = (folder / "ArtistExclusion.Set").string();
    }
    ~ArtistExclusionTest() override { std::filesystem::remove_all(folder); }
    std::string FileText() const
    {
        // Binary mode keeps the line ends as stored, so the tests can check for "\r\n".
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder;
    std::string file;
    ScriptedDialogService dialogs;
    // Refers to dialogs, so it is declared after it: it is built later and destroyed first.
    ScopedDialogService scoped{dialogs};
};

TEST_F(ArtistExclusionTest, AMissingFileGivesTheTwoDefaultsAndNamesAreUpperCasedOnce)
{
    TArtistExclusionEdit edit;
    edit.Load(file);
    EXPECT_EQ(edit.Names(), (std::vector<std::string>{"-", "-?UNKNOWN?-"}));
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written until saved";
    EXPECT_TRUE(edit.Add("Ария"));
    EXPECT_FALSE(edit.Add("АРИЯ"));
    EXPECT_FALSE(edit.Add("  "));
    EXPECT_TRUE(edit.Changed);
    ASSERT_TRUE(edit.Save(file));
    EXPECT_FALSE(edit.Changed);
    EXPECT_EQ(FileText(), "-\r\n-?UNKNOWN?-\r\nАРИЯ\r\n");

    // Replaces the file with names in mixed case and in the wrong order, to show that loading
    // upper-cases and sorts them.
    std::ofstream(file, std::ios::binary) << "zeta\r\nAlpha\r\n";
    edit.Load(file);
    EXPECT_EQ(edit.Names(), (std::vector<std::string>{"ALPHA", "ZETA"}))
        << "mixed case compared upper";
}

TEST_F(ArtistExclusionTest, TheWindowAddsDeletesAndDropsUnsavedChangesOnNo)
{
    std::ofstream(file, std::ios::binary) << "ALPHA\r\n";
    int reloads = 0;
    auto* window = new TF_ArtistExclusion(file, [&reloads] { ++reloads; });
    ASSERT_EQ(window->LBArtist->count(), 1);
    // Plays the user in the name form: types a name in lower case and accepts.
    dialogs.AnswerForm([](QDialog& form) {
        form.findChild<QLineEdit*>("EText")->setText("beta");
        return mrOk;
    });
    window->SBAdd->click();
    ASSERT_EQ(window->LBArtist->count(), 2);
    EXPECT_EQ(window->LBArtist->item(1)->text().toStdString(), "BETA");
    window->LBArtist->setCurrentRow(0);
    dialogs.Answer(mrYes);
    window->SBDel->click();
    ASSERT_EQ(window->LBArtist->count(), 1);
    // The question has to name the artist of the selected row.
    EXPECT_NE(dialogs.asked().back().message.text.find("ALPHA"), std::string::npos);
    dialogs.Answer(mrNo);  // "Сохранить изменения?"
    window->close();
    EXPECT_EQ(FileText(), "ALPHA\r\n") << "the file stays as it was";
    // Nothing was saved, so the one reload comes from closing.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(dialogs.unansweredCount(), 0u);
}

TEST_F(ArtistExclusionTest, SaveWritesTheBoxAndReloads)
{
    int reloads = 0;
    ShowArtistExclusions(file, [&reloads] { ++reloads; });
    TF_ArtistExclusion* window = ArtistExclusionWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // With no file the list starts with the two defaults; row 0 is "-", so its deletion leaves
    // "-?UNKNOWN?-" as the one line saved.
    window->LBArtist->setCurrentRow(0);
    dialogs.Answer(mrYes);
    window->SBDel->click();
    window->SBSave->click();
    EXPECT_EQ(FileText(), "-?UNKNOWN?-\r\n");
    EXPECT_EQ(reloads, 1);
    window->close();
    // Saving gave the first reload and closing the second; no question came up because the save
    // had cleared the changed mark.
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(dialogs.unansweredCount(), 0u);

    // At the studio's end the window goes without a question.
    ShowArtistExclusions(file, [&reloads] { ++reloads; });
    dialogs.Answer(mrYes);
    ArtistExclusionWindow()->SBDel->click();
    // Counted after the deletion's own question, with a change still unsaved, so a question from
    // Discard would show up as a difference.
    const size_t asked = dialogs.asked().size();
    ArtistExclusionWindow()->Discard();
    EXPECT_EQ(dialogs.asked().size(), asked);
    EXPECT_EQ(reloads, 2);
}

}  // namespace
