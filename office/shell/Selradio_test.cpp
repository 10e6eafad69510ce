/*
 * Runs the station list and the station window against a real product ini in a temporary program
 * folder, with the user's answers scripted. The tests write [RadioNames], load the list directly
 * or through ChooseStation, make their edits and then compare the ini, StationList, ZMIni or the
 * dialogs that were asked. A test that needs the window queues an answer function first, because
 * the window runs inside ChooseStation and the test can reach its controls only from that
 * function.
 */
#include "office/shell/Selradio.h"

#include <gtest/gtest.h>

#include <functional>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "office/shell/FDialog.h"
#include "office/shell/ShellTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/IniLockChild.h"

namespace {

// gtest builds a new fixture for each test, so StationList, ZMIni and CommandLineSwitches start
// reset and no test sees the stations of another.
class SelradioTest : public testing::Test {
protected:
    std::vector<std::string> RadioNames()
    {
        // Opened anew on each call, so that the names come from the ini itself and not from
        // StationList, which the tests compare separately.
        TIniFile ini(station.Path("Zelmora.ini"));
        return ini.ReadSection("RadioNames");
    }
    std::string RadioValue(const std::string& name)
    {
        TIniFile ini(station.Path("Zelmora.ini"));
        // A missing key reads as "", the same as an empty value; the case table of the two-office
        // test uses that for an ini without "Утро".
        return ini.ReadString("RadioNames", name, "");
    }

    ShellTestStation station;
};

// The cast is unchecked. It holds only because the form handed to these answers is the station
// window that ChooseStation opens.
TFrmSelrad* OpenWindow(QDialog& form)
{
    return static_cast<TFrmSelrad*>(&form);
}

} // namespace

TEST_F(SelradioTest, NoStationsGivesTheDefaultStationWithoutTheWindow)
{
    // The ini has a [Language] section but no [RadioNames], so the list reads empty and the
    // default entry has to be written.
    station.home.write("Zelmora.ini", "[Language]\nLanguage=Russian.lng\n");
    EXPECT_FALSE(ChooseStation(false));
    EXPECT_EQ(StationList, std::vector<std::string>{"Zelmora"});
    EXPECT_EQ(RadioValue("Zelmora"), "Zelmora.ini");
    EXPECT_EQ(ZMIni.StationName, "Zelmora");
    EXPECT_TRUE(station.dialogs.asked().empty());
}

TEST_F(SelradioTest, CommandLinePositionSelectsWithoutTheWindow)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=Радио 2.ini\n");
    struct Case {
        uint16_t position;
        const char* station;
    };
    // Positions count from 0, so 1 gives the second station. 5 lies past the end of the two and
    // falls back to the first, the same result as 0.
    for (const Case& c : {Case{1, "Радио 2"}, Case{5, "Радио 1"}, Case{0, "Радио 1"}}) {
        CommandLineSwitches = {};
        // The position counts only together with this flag; without it ChooseStation would turn to
        // the station window.
        CommandLineSwitches.AnySwitch = true;
        CommandLineSwitches.StationPosition = c.position;
        QWidget launcher;
        EXPECT_TRUE(ChooseStation(false, &launcher));
        EXPECT_EQ(ZMIni.StationName, c.station) << c.position;
        EXPECT_EQ(launcher.windowTitle().toStdString(), std::string("Office ") + c.station);
        EXPECT_TRUE(SeveralStations);
    }
    EXPECT_TRUE(station.dialogs.asked().empty());
}

TEST_F(SelradioTest, TheWindowShowsTheCurrentStationAndItsSelectionStays)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=Радио 2.ini\nРадио 3=Радио 3.ini\n");
    LoadStationList();
    // The second station is made current before the window opens, so the preselected row 1 shows
    // that the window follows the current station and does not simply start at the top.
    SelectStation("Радио 2");
    station.dialogs.AnswerForm([](QDialog& form) {
        TFrmSelrad* window = OpenWindow(form);
        EXPECT_EQ(window->LBRadio->currentRow(), 1);
        window->LBRadio->setCurrentRow(2);
        return mrCancel;   // however the window closes, the selection counts
    });
    ChooseStation(false);
    EXPECT_EQ(ZMIni.StationName, "Радио 3");
    EXPECT_EQ(ZMIni.IniFileName, station.Path("Радио 3.ini").string());
}

TEST_F(SelradioTest, AddProposesTheSmallestFreeNumber)
{
    // Only number 2 is taken, so the proposal is 1; once that is added 1 and 2 are both taken and
    // the next proposal is 3.
    station.WriteProductIni("Радио 2=Радио 2.ini\n");
    LoadStationList();
    EXPECT_EQ(ProposeStationName(), "Радио 1");
    ASSERT_TRUE(AddStation("Радио 1"));
    EXPECT_EQ(ProposeStationName(), "Радио 3");
    // The new entry goes to the end of the section: the order is that of adding, not of the
    // numbers.
    EXPECT_EQ(RadioNames(), (std::vector<std::string>{"Радио 2", "Радио 1"}));
    EXPECT_EQ(RadioValue("Радио 1"), "Радио 1.ini");
    EXPECT_FALSE(std::filesystem::exists(station.Path("Радио 1.ini"))) << "created at the first save";
}

TEST_F(SelradioTest, AddThroughTheWindowUsesTheTypedName)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=Радио 2.ini\n");
    station.dialogs.AnswerForm([this](QDialog& form) {
        TFrmSelrad* window = OpenWindow(form);
        // Queued from inside the window's own answer, since the name dialog opens only while the
        // click on SBAdd is being handled.
        station.dialogs.AnswerForm([](QDialog& dialog) {
            auto& input = static_cast<TFDialog&>(dialog);
            // Numbers 1 and 2 are taken, so the field comes filled with "Радио 3"; the typed name
            // then replaces it.
            EXPECT_EQ(input.MyEdit->text().toStdString(), "Радио 3");
            input.MyEdit->setText(QString::fromUtf8("Утро"));
            input.BtnSave->click();
            return dialog.result();
        });
        window->SBAdd->click();
        EXPECT_EQ(window->LBRadio->count(), 3);
        EXPECT_EQ(window->LBRadio->item(2)->text().toStdString(), "Утро");
        return mrOk;
    });
    ChooseStation(false);
    EXPECT_EQ(RadioValue("Утро"), "Утро.ini");
}

TEST_F(SelradioTest, RenameKeepsTheIniFile)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=second.cfg\n");
    LoadStationList();
    ASSERT_TRUE(RenameStation(0, "Утро"));
    // The renamed entry moves to the end of the ini section, while StationList keeps its place:
    // index 1 is still "Радио 2" for the second rename.
    EXPECT_EQ(RadioNames(), (std::vector<std::string>{"Радио 2", "Утро"}));
    EXPECT_EQ(RadioValue("Утро"), "Радио 1.ini");
    ASSERT_TRUE(RenameStation(1, "Вечер"));
    EXPECT_EQ(RadioValue("Вечер"), "second.ini") << "the extension is forced to .ini";
    EXPECT_EQ(StationList, (std::vector<std::string>{"Утро", "Вечер"}));
}

TEST_F(SelradioTest, DeleteRemovesTheEntryAndItsIniFile)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=Радио 2.ini\n");
    // The file has to exist first, or its absence after the delete would prove nothing.
    station.home.write("Радио 1.ini", "[Settings]\n");
    LoadStationList();
    DeleteStation(0);
    EXPECT_EQ(StationList, std::vector<std::string>{"Радио 2"});
    EXPECT_EQ(RadioNames(), std::vector<std::string>{"Радио 2"});
    EXPECT_FALSE(std::filesystem::exists(station.Path("Радио 1.ini")));
}

TEST_F(SelradioTest, DeleteLeavesFilesOutsideTheProgramFolder)
{
    TempFolder outside;
    const auto victim = outside.write("keep.ini", "x");
    // The entry's value is an absolute path into another folder. Deleting the station must not
    // follow it there.
    station.WriteProductIni("Радио 1=" + victim.string() + "\nРадио 2=Радио 2.ini\n");
    LoadStationList();
    DeleteStation(0);
    EXPECT_TRUE(std::filesystem::exists(victim));
}

// Another office, a real second process, changes the station list while this office's edit of
// it waits for the product ini's lock: the edit checks the list as the ini holds it then, so it
// changes nothing of what the other office did (a renamed station's ini file stays, a deleted
// station does not come back, a name added there keeps its file), tells so and reads the list
// again.
TEST_F(SelradioTest, AnEditOfTheListKeepsWhatAnotherOfficeChangedMeanwhile)
{
    // The file name differs from the "Утро.ini" that AddStation would write here, so the value
    // read afterwards tells whose entry survived.
    const auto addMorning = [](TIniFile& ini) {
        ini.WriteString("RadioNames", "Утро", "morning.ini");
    };
    const std::vector<std::string> withMorning{"Радио 1", "Радио 2", "Утро"};
    const struct {
        const char* what;
        // Run on the product ini by the second process; `edit` runs in this one.
        std::function<void(TIniFile&)> other;
        std::function<void()> edit;
        std::vector<std::string> names;  // in the ini and in the list afterwards
        const char* morning;             // the file "Утро" names afterwards
    } cases[] = {
        {"deleted here, renamed there",
         [](TIniFile& ini) {
             ini.DeleteKey("RadioNames", "Радио 1");
             ini.WriteString("RadioNames", "Утро", "Радио 1.ini");
         },
         [] { DeleteStation(0); },
         {"Радио 2", "Утро"},
         "Радио 1.ini"},
        {"renamed here, deleted there",
         [](TIniFile& ini) { ini.DeleteKey("RadioNames", "Радио 1"); },
         [] { EXPECT_FALSE(RenameStation(0, "Вечер")); },
         {"Радио 2"},
         ""},
        {"renamed here to a name added there", addMorning,
         [] { EXPECT_FALSE(RenameStation(1, "Утро")); }, withMorning, "morning.ini"},
        {"added here and there", addMorning, [] { EXPECT_FALSE(AddStation("Утро")); }, withMorning,
         "morning.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=Радио 2.ini\n");
        station.home.write("Радио 1.ini", "[Settings]\n");
        // Loaded before the other office's change, so the edit starts from a list that is out of
        // date by the time it gets the lock.
        LoadStationList();
        station.dialogs.clear();
        IniLockChild other(station.Path("Zelmora.ini"), c.other);
        EXPECT_EQ(other.LetGoWhileWaiting(c.edit), "changed");
        EXPECT_EQ(RadioNames(), c.names);
        EXPECT_EQ(StationList, c.names);
        EXPECT_EQ(RadioValue("Утро"), c.morning);
        // This matters most in the first case: a delete that trusted the old list would remove the
        // file "Утро" now uses.
        EXPECT_TRUE(std::filesystem::exists(station.Path("Радио 1.ini")));
        EXPECT_EQ(station.dialogs.asked().size(), 1u) << "told";
    }
}

TEST_F(SelradioTest, DeleteInTheWindowAsksAndIsDisabledForTheLastStation)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\nРадио 2=Радио 2.ini\n");
    station.dialogs.AnswerForm([this](QDialog& form) {
        TFrmSelrad* window = OpenWindow(form);
        EXPECT_TRUE(window->SBDelete->isEnabled());
        station.dialogs.Answer(mrNo);
        window->SBDelete->click();
        EXPECT_EQ(window->LBRadio->count(), 2);
        // The No before this changed nothing, so the same station is still selected and the second
        // click asks about it again.
        station.dialogs.Answer(mrYes);
        window->SBDelete->click();
        EXPECT_EQ(window->LBRadio->count(), 1);
        EXPECT_FALSE(window->SBDelete->isEnabled());
        return mrOk;
    });
    ChooseStation(false);
    const auto& asked = station.dialogs.asked();
    // The three are the window itself, the question answered No and the question answered Yes,
    // which makes asked[1] the first question.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].message.text, "Вы действительно хотите удалить все настройки для Радио 1 ?");
    EXPECT_EQ(StationList, std::vector<std::string>{"Радио 2"});
    EXPECT_EQ(ZMIni.StationName, "Радио 2");
}

TEST_F(SelradioTest, NamesThatBreakTheIniOrLeaveTheFolderAreRefused)
{
    station.WriteProductIni("Радио 1=Радио 1.ini\n");
    LoadStationList();
    // Folder separators, a drive, ini syntax, a control character and a name that trims to
    // nothing; the last one differs from the existing station only in letter case.
    for (const char* bad : {"../up", "a/b", "a\\b", "C:x", "a=b", "[Section]", ";comment", "\"quoted\"", "..", "  ",
                            "tab\there", "радио 1"}) {
        // Cleared for each name, so that exactly one message is counted per refusal.
        station.dialogs.clear();
        EXPECT_FALSE(AddStation(bad)) << bad;
        EXPECT_EQ(station.dialogs.asked().size(), 1u) << "the refusal is shown: " << bad;
    }
    EXPECT_EQ(RadioNames(), std::vector<std::string>{"Радио 1"});
    EXPECT_FALSE(RenameStation(0, "../evil"));
    EXPECT_EQ(RadioNames(), std::vector<std::string>{"Радио 1"});
    // The counterpart to the refusals: a hyphen, a dot, blanks and parentheses inside a name stay
    // allowed.
    EXPECT_TRUE(IsValidStationName("Радио-FM 101.5 (Утро)"));
}
