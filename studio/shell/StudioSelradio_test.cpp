/*
 * Tests the station choice at the studio's start: first the parsing of the "/N:" switch alone,
 * then ChooseStation as a whole against a product ini filled by WriteStations. A scripted dialog
 * service takes the place of the modal run and records what was asked, so an empty record proves
 * that no window opened, while its form callback plays the presenter's part. Results are read back
 * from ZMIni, StudioSettings and the ini.
 */
#include "studio/shell/StudioSelradio.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "platform/rtl/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMSetIni.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTestStation.h"

namespace {

// A product ini with these stations and, when given, the section of the station choice.
void WriteStations(const std::vector<std::string>& stations, const std::string& studio = "")
{
    TIniFile product(ProductIniPath);
    for (const std::string& name : stations)
        product.WriteString("RadioNames", name, name + ".ini");
    if (!studio.empty()) {
        // The text is "station;delay", split at the first semicolon: "Gamma;0" stores Gamma and 0,
        // while ";10" stores an empty station name and 10.
        const size_t split = studio.find(';');
        product.WriteString("Studio", "AutoSelect", studio.substr(0, split));
        product.WriteString("Studio", "DelaySelect", studio.substr(split + 1));
    }
}

TEST(StationChoiceTest, CommandLineSwitchPicksAnEntry)
{
    struct Case {
        std::vector<std::string> arguments;
        int stations;
        int entry;
    };
    // With 3 stations the valid numbers are 0 to 2, so "/N:3" tests the first one beyond the list.
    const Case cases[] = {
        {{}, 3, -1},        {{"/x"}, 3, -1},    {{"/N:1"}, 3, 1},
        {{"/n:2"}, 3, 2},   {{"/N:7"}, 3, 0},   {{"/N:3"}, 3, 0},
        {{"/N:abc"}, 3, 0}, {{"/N:-2"}, 3, -1}, {{"/a", "/N:1", "/N:2"}, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineStation(c.arguments, c.stations), c.entry)
            << (c.arguments.empty() ? std::string("none") : c.arguments.back());
}

class ChooseStationTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so dialogs outlives useDialogs,
    // which is built from it.
    StudioTestStation station;
    ScriptedDialogService dialogs;
    ScopedDialogService useDialogs{dialogs};
};

TEST_F(ChooseStationTest, TheSwitchStartsWithItsStationWithoutTheWindow)
{
    WriteStations({"Alpha", "Beta", "Gamma"});
    ChooseStation({"/N:1"});
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(ZMIni.StationName, "Beta");
    EXPECT_EQ(StudioSettings.StationIndex, 1);

    // Beta is current from the first call, so this also shows that a number beyond the list goes
    // back to the first entry.
    ChooseStation({"/N:7"});
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(ZMIni.StationName, "Alpha");
    EXPECT_EQ(StudioSettings.StationIndex, 0);
}

TEST_F(ChooseStationTest, NoDelayStartsWithTheRememberedStationUnseen)
{
    WriteStations({"Alpha", "Beta", "Gamma"}, "Gamma;0");
    ChooseStation({});
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(ZMIni.StationName, "Gamma");
    EXPECT_EQ(StudioSettings.StationIndex, 2);
}

TEST_F(ChooseStationTest, OneStationOrNoneIsTakenDirectly)
{
    ChooseStation({});
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(ZMIni.StationName, "Zelmora");
    WriteStations({"Solo"});
    ChooseStation({});
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(ZMIni.StationName, "Solo");
}

TEST_F(ChooseStationTest, TheCountdownChoosesTheCurrentStation)
{
    WriteStations({"Alpha", "Beta"}, ";10");
    // Beta is made current beforehand, so the window has to open on row 1 although no remembered
    // station is stored.
    SelectStation("Beta");
    bool counting = false;
    int ticks = 0;
    dialogs.AnswerForm([&](QDialog& form) {
        auto& window = dynamic_cast<TStudioSelrad&>(form);
        EXPECT_EQ(window.LBRadio->currentRow(), 1);
        counting = window.TimerSelect->isActive() && !window.GTimer->isHidden();
        // Ticks are made by hand instead of waiting for the timer. The result stays 0 until the
        // dialog is accepted, and the limit of 1000 ends the loop should the countdown never
        // finish.
        while (window.result() == 0 && ticks < 1000) {
            window.TimerSelectTimer();
            ++ticks;
        }
        return TModalResult(window.result());
    });
    ChooseStation({});
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].formCaption, "Список радиостанций");
    EXPECT_TRUE(counting);
    EXPECT_EQ(ticks, 100);  // 10 s of 100 ms steps
    EXPECT_EQ(dialogs.asked()[0].answer, mrOk);
    EXPECT_EQ(ZMIni.StationName, "Beta");
}

TEST_F(ChooseStationTest, AClickStopsTheCountdownAndSavingRemembersTheChoice)
{
    WriteStations({"Alpha", "Beta"}, ";10");
    SelectStation("Beta");
    dialogs.AnswerForm([](QDialog& form) {
        auto& window = dynamic_cast<TStudioSelrad&>(form);
        EXPECT_EQ(window.LabDelay->text(), "Время задержки 10 c");
        // A click on the station already selected stops the countdown as well.
        EXPECT_EQ(window.LBRadio->currentRow(), 1);
        // The row does not change here, so currentRowChanged would stay silent; itemClicked is the
        // signal under test.
        emit window.LBRadio->itemClicked(window.LBRadio->currentItem());
        EXPECT_FALSE(window.TimerSelect->isActive());
        EXPECT_TRUE(window.GTimer->isHidden());
        EXPECT_FALSE(window.SBParm->isHidden());
        window.TBar->setValue(4);
        // Saving also accepts the dialog, so the result returned next is already mrOk.
        window.SBSaveParamClick();
        return TModalResult(window.result());
    });
    ChooseStation({});
    EXPECT_EQ(dialogs.asked().at(0).answer, mrOk);
    EXPECT_EQ(ZMIni.StationName, "Beta");
    TIniFile product(ProductIniPath);
    EXPECT_EQ(product.ReadString("Studio", "AutoSelect", ""), "Beta");
    EXPECT_EQ(product.ReadInteger("Studio", "DelaySelect", 10), 4);
}

}  // namespace
