/*
 * Drives the spots page inside the real manager window, with tables filled beforehand and dialogs
 * answered by a script. A test adds its rows, opens the page, queues the answers and then calls a
 * button's handler directly; both rows and answers must be in place before the step that uses
 * them. The outcome is checked in the tables, in the page's controls and in the messages shown.
 * Another workplace is played by a child process with a catalogue of its own, often started from
 * within an answer so that it saves while a question is open.
 */
#include "office/advertising/FAdvRolls.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvManagerTestStation.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/FAddRolls.h"
#include "office/advertising/FAdvClient.h"
#include "office/advertising/FAdvShowAll.h"
#include "office/advertising/FOrder.h"
#include "office/advertising/FTestRoll.h"
#include "office/advertising/F_AdvCheck.h"
#include "office/mixing/FSetMixWave.h"
#include "office/mixing/SetMix.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/audio/ToneFiles.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/ChildProcess.h"
#include "platform/ui/Grids.h"
#include "shared/audio/ZMPlayer.h"

namespace {

class AdvRollsWindowTest : public ::testing::Test {
protected:
    // The station is a member and so exists before this body runs. The tests count on these rows:
    // three spots in all, which sort by name as Spring, Summer, Winter, and one order, 1/2026, for
    // Acme.
    AdvRollsWindowTest()
    {
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddClient("Bolt");
        AdvTestStation::AddRoll("Acme", "Spring");
        AdvTestStation::AddRoll("Acme", "Summer");
        AdvTestStation::AddRoll("Bolt", "Winter");
        AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today() - 5);
    }

    // The page belongs to the manager window, so the reference must not be used after
    // CloseAdvManager; call this again instead. Rows added after the window has read its lists are
    // not on the page.
    TAdvRolls& Open()
    {
        ShowAdvManager();
        TF_AdvClient& clients = *AdvManagerWindow()->F_AdvClient;
        clients.PC->setCurrentWidget(clients.TabAdvRolls);
        return *clients.TabAdvRolls;
    }
    // A spot of Acme on a tone file of 20 seconds in the advertising folder.
    void AddToneSpot(const std::string& name, const std::string& file) const
    {
        std::filesystem::create_directories(station.AdvFolder());
        ToneParams tone;
        tone.seconds = 20;
        WriteToneFile(std::filesystem::path(station.AdvFolder()) / file, tone);
        // The stored path is the file name behind a backslash, and the length given matches the
        // tone's 20 seconds, which the markup test compares with.
        AdvTestStation::AddRoll("Acme", name, "\\" + file, 20);
    }
    // Another office saves what spot Spring advertises, through the spot page's own save.
    static bool OtherOfficeSavesSubject(const char* mode)
    {
        // The other process reads the catalogue for itself, so the page under test learns nothing
        // of the save. The path, type, length and date are copied from the record so that these do
        // not appear as changes.
        return RunInChildProcess([mode] {
            TAdvCatalogue lists;
            lists.SetAllFlags();
            lists.Updater();
            TAdvRollRec& roll = *lists.FindRoll("Spring");
            TRollEdit edit;
            edit.Path = roll.Path;
            edit.Type = roll.Type;
            edit.CalcSeconds = roll.CalcSize;
            edit.Date = roll.Date;
            edit.Mode = mode;
            return ApplyRollEdit(roll, edit).saved;
        });
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        // Keeps the message boxes, questions included, in the order they came up, and leaves out
        // whole forms.
        for (const auto& asked : station.dialogs.asked())
            if (asked.kind == ScriptedDialogService::Kind::Message)
                texts.push_back(asked.message.text);
        return texts;
    }

    AdvManagerTestStation station;
};

TEST_F(AdvRollsWindowTest, TheSelectedClientsSpotsAreListed)
{
    TAdvRolls& rolls = Open();
    EXPECT_EQ(rolls.SGListRoll->Cells(0, 1), "Spring");
    EXPECT_EQ(rolls.SGListRoll->Cells(0, 2), "Summer");
    // Opening the page selects the first row without any click.
    EXPECT_EQ(rolls.SelectedRoll()->Name, "Spring");
    // A child of a hidden window reports itself as not visible, so the button's own state counts
    // only when the page is on screen.
    EXPECT_TRUE(rolls.SBRecycled->isVisible() || !rolls.isVisible());
    EXPECT_FALSE(rolls.SBSave->isEnabled()) << "nothing edited yet";
}

TEST_F(AdvRollsWindowTest, ASpotPlacedTodayIsNotArchivedOneOfYesterdayIs)
{
    // One placement falls on today and the other on yesterday, the two sides of the limit for
    // archiving.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today(), 1, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "Summer", station.Today() - 1, 1, 2026);
    TAdvRolls& rolls = Open();
    // No answer is queued here, because the refusal comes before the confirmation would be asked.
    rolls.SBRecycledClick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("1/2026"), std::string::npos);
    EXPECT_FALSE(rolls.SelectedRoll()->Recycle);
    ASSERT_TRUE(rolls.FindRoll("Summer"));
    station.dialogs.Answer(mrYes);
    rolls.SBRecycledClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FName", "FName").size(), 3u);
    // Rows are ordered by name, so index 1 is Summer. The count above shows that archiving keeps
    // the row.
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FRecycle", "FName")[1][0], SqlValue(int64_t{1}));
}

TEST_F(AdvRollsWindowTest, AnArchivedSpotAnOrderUsesIsNotDeleted)
{
    // Every spot is archived first, as deleting is offered only for archived ones.
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) + " SET FRecycle = TRUE");
    // Nine days ago would no longer stop archiving, but any placement found in an order still
    // stops deletion.
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", station.Today() - 9, 1, 2026);
    TAdvRolls& rolls = Open();
    rolls.SBDeleteClick();
    EXPECT_EQ(Messages().size(), 1u) << "one message per order";
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FName").size(), 3u);
    ASSERT_TRUE(rolls.FindRoll("Summer"));
    // One answer is enough: Summer has no file on disk, so the question about erasing it does not
    // come.
    station.dialogs.Answer(mrYes);
    rolls.SBDeleteClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FName").size(), 2u);
    EXPECT_EQ(rolls.SGListRoll->Cells(0, 2), "");
}

// Office B saves the subject of spot Spring after office A showed it; A types another and
// applies; while A's question is up, B saves a third. "Записать" writes nothing over the
// subject A was never shown: A is asked again, shown it, and only that answer writes A's.
TEST_F(AdvRollsWindowTest, ASubjectSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    // Reads the table anew on each call; row 0 by name is Spring.
    const auto stored = [] { return AdvTestStation::Rows(kAdvRollTable, "FMode", "FName")[0][0]; };
    TAdvRolls& rolls = Open();
    ASSERT_TRUE(rolls.FindRoll("Spring"));
    // Saved after the page has loaded the spot, so the page still holds the earlier subject and
    // the first question must report this one.
    ASSERT_TRUE(OtherOfficeSavesSubject("Кофе"));
    rolls.CBMode->setCurrentText("Soda");
    station.dialogs.clear();
    // The function runs while the question is open. The first yes therefore answers a value
    // already out of date, and a second question must follow.
    station.dialogs.Answer(mrYes, [&] { ASSERT_TRUE(OtherOfficeSavesSubject("Чай")); });
    station.dialogs.Answer(mrYes, [&] {
        EXPECT_EQ(stored(), SqlValue(std::string("Чай"))) << "nothing written meanwhile";
    });
    rolls.SBSaveClick();
    const std::vector<std::string> told = Messages();
    ASSERT_EQ(told.size(), 2u);
    // Each message must name the value stored at the time it was asked, next to the user's own.
    for (const auto& [i, mode] : {std::pair{0, "Кофе"}, std::pair{1, "Чай"}})
        EXPECT_NE(told[static_cast<size_t>(i)].find("сохранено «" + std::string(mode) +
                                                    "», у вас «Soda»"),
                  std::string::npos)
            << told[static_cast<size_t>(i)];
    EXPECT_EQ(stored(), SqlValue(std::string("Soda")));
}

// Office B saves the subject of spot Spring after office A showed it; A types another,
// applies and answers "Перечитать": the properties and the list of spots both show B's.
TEST_F(AdvRollsWindowTest, ASpotReadAgainShowsInTheListToo)
{
    TAdvRolls& rolls = Open();
    ASSERT_TRUE(rolls.FindRoll("Spring"));
    ASSERT_TRUE(OtherOfficeSavesSubject("Кофе"));
    rolls.CBMode->setCurrentText("Soda");
    station.dialogs.clear();
    // No stands for reading again: the user's text is dropped in favour of the stored one.
    station.dialogs.Answer(mrNo);
    rolls.SBSaveClick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(rolls.CBMode->currentText().toStdString(), "Кофе");
    // SelectedDataRow counts from the first record, while Cells counts the header as row 0.
    const int row = SelectedDataRow(*rolls.SGListRoll) + 1;
    EXPECT_EQ(rolls.SGListRoll->Cells(0, row), "Spring");
    EXPECT_EQ(rolls.SGListRoll->Cells(3, row), "Кофе");
}

// A spot whose type or after-play action the boxes have no item for, or whose production order
// is not among the choices (an order of last year, gone from the list): the boxes show each as
// such, and applying a new subject alone writes none of them.
TEST_F(AdvRollsWindowTest, PropertiesTheBoxesCannotShowAreKeptByApplying)
{
    struct Case {
        const char* name;
        const char* set;  // the stored values
        const char* columns;
        std::vector<SqlValue> kept;
    };
    const Case cases[] = {
        {"a type without an item", "FType = 9", "FType", {int64_t{9}}},
        {"an action without an item", "FAfterPlay = 7", "FAfterPlay", {int64_t{7}}},
        {"a production order not among the choices",
         "FMakeOrder = 5, FMakeYear = 2020, FMakeCost = 150",
         "FMakeOrder, FMakeYear, FMakeCost",
         {int64_t{5}, int64_t{2020}, 150.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) + " SET " + c.set +
                             " WHERE FName = 'Spring'");
        // The window reads its lists on opening, so it is closed for the values just written to be
        // seen.
        CloseAdvManager();
        TAdvRolls& rolls = Open();
        ASSERT_TRUE(rolls.FindRoll("Spring"));
        const QComboBox* box = std::string(c.columns) == "FType"        ? rolls.CBType
                               : std::string(c.columns) == "FAfterPlay" ? rolls.CBAfterPlay
                                                                        : rolls.CBMakeOrder;
        // Index -1 means that no item was forced on the box; the stored value appears only as its
        // placeholder.
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_NE(box->placeholderText().indexOf(QString::fromUtf8("нет в списке")), -1)
            << box->placeholderText().toStdString();
        // Only the subject is changed, so any difference in the other columns would come from the
        // boxes failing to hand their values back.
        rolls.CBMode->setCurrentText("Soda");
        station.dialogs.clear();
        rolls.SBSaveClick();
        EXPECT_TRUE(Messages().empty());
        const auto row =
            AdvTestStation::Rows(kAdvRollTable, std::string("FMode, ") + c.columns, "FName")[0];
        EXPECT_EQ(row[0], SqlValue(std::string("Soda")));
        EXPECT_EQ(std::vector<SqlValue>(row.begin() + 1, row.end()), c.kept);
        // Puts all the spots back to neutral values, so the next case differs in its own columns
        // only.
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) +
                             " SET FType = 0, FAfterPlay = 0, FMakeOrder = -1, FMakeYear = -1, "
                             "FMakeCost = 0, FMode = ''");
    }
}

TEST_F(AdvRollsWindowTest, AppliedPropertiesReachTheTableAndAFileOutsideIsRefused)
{
    TAdvRolls& rolls = Open();
    // Setting the text by code still fires currentTextChanged, which is what enables the save
    // button.
    rolls.CBMode->setCurrentText("Soda");
    EXPECT_TRUE(rolls.SBSave->isEnabled());
    rolls.SBSaveClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FMode", "FName")[0][0],
              SqlValue(std::string("Soda")));
    EXPECT_EQ(rolls.CBMode->findText("Soda"), 0) << "the value joins its box";
    // The station's home directory itself lies outside the advertising folder, so the file has no
    // path that could be stored.
    const auto outside = station.home.path() / "outside.wav";
    WriteToneFile(outside, ToneParams{});
    rolls.TakeChosenFile(outside.string());
    EXPECT_FALSE(rolls.SBSave->isEnabled());
}

TEST_F(AdvRollsWindowTest, AddingFilesCreatesTheClientsSpots)
{
    for (const char* name : {"Acme/One.wav", "Acme/Two.wav"}) {
        const auto file = std::filesystem::path(station.AdvFolder()) / name;
        std::filesystem::create_directories(file.parent_path());
        WriteToneFile(file, ToneParams{});
    }
    TAdvRolls& rolls = Open();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& adding = static_cast<TFAddRollsForm&>(form);
        EXPECT_EQ(adding.Subfolder(), "\\Acme\\");
        EXPECT_EQ(adding.ListRoll->Cells(0, 1), "ONE.WAV");
        // The selection runs from row 1 to row 2, taking both files in one save.
        adding.ListRoll->SetSelection({0, 1, 1, 2});
        adding.CBType->setCurrentIndex(3);
        adding.BtnSaveClick();
        // The spots are written by BtnSaveClick, so closing the form with cancel does not undo
        // them.
        return mrCancel;
    });
    rolls.SBAddClick();
    const auto rows = AdvTestStation::Rows(kAdvRollTable, "FName, FPath, FType, FClient", "FName");
    // The three spots of the fixture plus the two added. One sorts first by name, hence rows[0].
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<SqlValue>{std::string("One"), std::string("\\ACME\\ONE.WAV"),
                                              int64_t{3}, std::string("Acme")}));
    EXPECT_TRUE(rolls.FindRoll("Two"));
}

TEST_F(AdvRollsWindowTest, WithoutNewFilesTheAddingOnlySaysSo)
{
    TAdvRolls& rolls = Open();
    // No form answer is queued: with no files in the folder, the form is never opened.
    rolls.SBAddClick();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Отсутствующих в базе роликов не найдено."}));
}

TEST_F(AdvRollsWindowTest, TheSearchGoesToTheClientAndSpot)
{
    TAdvRolls& rolls = Open();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& all = static_cast<TFormShowAll&>(form);
        // Winter belongs to Bolt while the page shows Acme, so the search has to change the client
        // as well as the spot.
        all.EFND->setText("Win");
        all.SBSaveClick();
        return static_cast<TModalResult>(form.result());
    });
    rolls.SBFindClick();
    EXPECT_EQ(AdvManagerWindow()->F_AdvClient->SelectedClient()->ShortName, "Bolt");
    EXPECT_EQ(rolls.SelectedRoll()->Name, "Winter");
}

TEST_F(AdvRollsWindowTest, TheSpotsOrdersLeadToTheOrder)
{
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", station.Today() - 2, 1, 2026);
    TAdvRolls& rolls = Open();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& orders = static_cast<TTestRollForm&>(form);
        // The one placement added above must lead to the one order of the fixture.
        EXPECT_EQ(orders.SGOrders->Cells(0, 1), "1/2026");
        EXPECT_EQ(orders.SGOrders->Cells(1, 1), "1");
        orders.SBSaveClick();
        return static_cast<TModalResult>(form.result());
    });
    rolls.SBInOrdersClick();
    TF_AdvClient& clients = *AdvManagerWindow()->F_AdvClient;
    // The page itself only reports the chosen order; this checks that the host switched to the
    // order page and found it there.
    EXPECT_EQ(clients.PC->currentWidget(), clients.Fr_Order);
    ASSERT_NE(clients.Fr_Order->CurrentOrder(), nullptr);
    EXPECT_EQ(clients.Fr_Order->CurrentOrder()->Order, 1);
}

TEST_F(AdvRollsWindowTest, TheSpotCheckListsMissingSpotsAndFiles)
{
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today() + 1, 1, 2026);
    // Gone has a placement but no spot row, while Spring has a row but no file on disk: one case
    // for each kind of finding.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Gone", station.Today() + 1, 1, 2026, 2);
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) + " SET FType = 7");
    ShowAdvManager();
    std::vector<std::vector<std::string>> cells;
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& check = static_cast<TFAdvCheck&>(form);
        for (int row = 1; row < check.SGList->RowCount(); ++row)
            cells.push_back({check.SGList->Cells(0, row), check.SGList->Cells(1, row),
                             check.SGList->Cells(2, row)});
        return mrCancel;
    });
    // The check is started from the order page, not from the spots page.
    AdvManagerWindow()->F_AdvClient->Fr_Order->SBCheckClick();
    EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"Нет в базе", "Gone", ""},
                                                            {"Нет файла", "Spring", "???"}}));
}

TEST_F(AdvRollsWindowTest, AMixNotStoredLeavesTheListWithTheStoredLength)
{
    AddToneSpot("Gone", "GONE.WAV");
    TAdvRolls& rolls = Open();
    ASSERT_TRUE(rolls.FindRoll("Gone"));
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& mix = static_cast<TFSetMix&>(form);
        // The row is deleted while the editor is open, so the later save finds nothing to write
        // and reports no conflict either.
        TQuery remove;
        remove.SQL.Add("DELETE FROM " + AdvTable(kAdvRollTable) + " WHERE FName = :Name");
        remove.ParamByName("Name").SetAsString("Gone");
        remove.ExecSQL();
        mix.SEMixOut->setValue(5);
        mix.BtnSaveClick();
        return mrOk;
    });
    rolls.SBSetMixClick();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Запись ролика не найдена"});
    // The spot is still listed because the catalogue's record remains in memory. Its length must
    // be the 20 seconds read at the start, not one worked out from the mix-out of 5.
    ASSERT_TRUE(rolls.FindRoll("Gone"));
    EXPECT_DOUBLE_EQ(rolls.SelectedRoll()->Size, 20);
}

// Office B stores the mix-out of spot Wave while office A has its markup open;
// A sets another and stores; while A's question is up, B stores a third. "Записать" writes
// nothing over the value A was never shown: A is asked again, shown it, and only that answer
// writes A's.
TEST_F(AdvRollsWindowTest, AMarkupSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    AddToneSpot("Wave", "WAVE.WAV");
    // Loads the item from storage each time, so it shows what has really been written.
    const auto mixOut = [&] {
        TMediaFileRec item;
        EXPECT_TRUE(LoadRollItem(station.AdvFolder(), "Wave", item));
        return item.Mix.MixOut;
    };
    const auto otherOfficeSets = [&](float seconds) {
        return RunInChildProcess([&] {
            TMediaFileRec item;
            if (!LoadRollItem(station.AdvFolder(), "Wave", item))
                return false;
            TMixParams mix = item.Mix;
            mix.MixOut = seconds;
            // The loaded mix is passed as the starting point and the altered copy as the new
            // value, so only the mix-out differs.
            return SaveRollItem("Wave", item.Mix, mix).saved;
        });
    };
    TAdvRolls& rolls = Open();
    ASSERT_TRUE(rolls.FindRoll("Wave"));
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& mix = static_cast<TFSetMix&>(form);
        // Runs after the page has read the markup and before the user's value is stored, which
        // makes the first conflict.
        EXPECT_TRUE(otherOfficeSets(3));
        mix.SEMixOut->setValue(5);
        mix.BtnSaveClick();
        return mrOk;
    });
    station.dialogs.Answer(mrYes, [&] { EXPECT_TRUE(otherOfficeSets(4)); });
    station.dialogs.Answer(mrYes,
                           [&] { EXPECT_FLOAT_EQ(mixOut(), 4) << "nothing written meanwhile"; });
    rolls.SBSetMixClick();
    const std::vector<std::string> told = Messages();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("Микс: сохранено"), std::string::npos) << told[0];
    EXPECT_NE(told[1], told[0]) << "the new value is shown";
    EXPECT_FLOAT_EQ(mixOut(), 5);
}

TEST_F(AdvRollsWindowTest, TheMarkupEditorShowsTheWaveformWithThePlayer)
{
    std::filesystem::create_directories(station.AdvFolder());
    WriteToneFile(std::filesystem::path(station.AdvFolder()) / "WAVE.WAV", ToneParams{});
    AdvTestStation::AddRoll("Acme", "Wave", "\\WAVE.WAV", 1);
    // The shared player must exist before the markup button is used, since the page hands
    // SharedPlayer() to the editor.
    TZMPlayer& player = CreateSharedPlayer();
    ASSERT_TRUE(player.SelectDevice("memory"));
    ASSERT_EQ(player.OpenOutput(), 0);
    {
        TAdvRolls& rolls = Open();
        ASSERT_TRUE(rolls.FindRoll("Wave"));
        bool waveform = false;
        station.dialogs.AnswerForm([&](QDialog& form) {
            waveform = dynamic_cast<TFSetMixWave*>(&form) != nullptr;
            return mrCancel;
        });
        rolls.SBSetMixClick();
        EXPECT_TRUE(waveform);
        // The window goes before the player is freed, so that nothing in it outlives the player it
        // may use.
        CloseAdvManager();
    }
    FreeSharedPlayer();
}

}  // namespace
