/*
 * Builds the presenters over a set of panels and a plain frame and checks what they hand out. The
 * first test seeds one song and one jingle and asks for the block behind each drag source. The
 * second runs hot key actions and reads their hint controls inside a scope, then repeats some of
 * the calls once that scope has destroyed the presenters.
 */
#include "studio/panels/StudioPresenters.h"

#include <gtest/gtest.h>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/Fr_All.h"
#include "studio/panels/Fr_BaseOrg.h"
#include "studio/panels/Fr_Effect.h"
#include "studio/panels/Fr_PlayBack.h"
#include "studio/panels/FrN_Listen.h"
#include "studio/panels/Fr_Jingles.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/HotKeyActions.h"
#include "studio/shell/StudioPanels.h"

// The panels in their place, headless: the hour playlist's drops get the block of the panel
// the drag came from.
TEST(StudioPresenters, EachDragSourceGetsItsPanelsBlock)
{
    PanelsTestStation station;
    // The rows are stored before Init and Run, so the panels can find them whichever step reads
    // the tables.
    AddStationRow(kBaseSongTable, {{"FName", std::string("Alpha")},
                                   {"FArtist", std::string("Ann")},
                                   {"FCategory", std::string("Pop")},
                                   {"FPath", std::string("\\ALPHA.WAV")}});
    AddStationRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                  {"FName", std::string("Id")},
                                  {"FPath", std::string("\\ID.WAV")}});
    TStudioPanels panels;
    QFrame place;
    // The layout belongs to the frame it is constructed on, which deletes it.
    new QVBoxLayout(&place);
    TStudioPresenters presenters(panels, place);
    EXPECT_EQ(panels.Get(TStudioPanelId::All), presenters.Host);
    presenters.Host->Init();
    presenters.Host->Run();
    presenters.Library->ShowSong();
    presenters.Library->ListSong->setCurrentRow(0);
    TAirBlockPtr song = presenters.SelectedSong(false);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->KindByte(), abSong);
    EXPECT_EQ(song->Name.str(), "Alpha");
    // The selection has not changed since the call above; the flag alone turns the result into an
    // empty pointer.
    EXPECT_FALSE(presenters.SelectedSong(true));
    // No jingle row is selected by the test, yet the one seeded jingle must come back.
    TAirBlockPtr jingle = presenters.PanelBlock(dsJingles);
    ASSERT_TRUE(jingle);
    EXPECT_EQ(jingle->KindByte(), abJingle);
    // Nothing was seeded for these sources, and they must give no block rather than one of another
    // panel.
    EXPECT_FALSE(presenters.PanelBlock(dsEffects));
    EXPECT_FALSE(presenters.PanelBlock(dsVoiceTracks));
    EXPECT_FALSE(presenters.PanelBlock(dsAdvRows));
    presenters.Host->Stop();
    presenters.Host->Bye();
}

// The pre-listen and effects keys are the presenter panels' while they live; the hints of the
// hour playlist's insert keys name the panels whose selection they insert.
TEST(StudioPresenters, TheirHotKeysLiveWithThem)
{
    PanelsTestStation station;
    TStudioPanels panels;
    QFrame place;
    new QVBoxLayout(&place);
    {
        // The presenters die at the end of the inner scope while the station, panels and frame
        // still exist, so the checks after it see the work of their destructor.
        TStudioPresenters presenters(panels, place);
        EXPECT_TRUE(RunHotKeyAction(1010));
        EXPECT_TRUE(RunHotKeyAction(1021));
        EXPECT_EQ(HotKeyHintControls(1010), (std::vector<QWidget*>{presenters.Listen->SBClose}));
        EXPECT_EQ(HotKeyHintControls(1021), (std::vector<QWidget*>{presenters.Effects->SBStopLiner}));
        EXPECT_EQ(HotKeyHintControls(1007), (std::vector<QWidget*>{presenters.Beds->SGPlist}));
        EXPECT_EQ(HotKeyHintControls(1011), (std::vector<QWidget*>{presenters.Library->PanSong}));
    }
    // A handler left behind would reach into a destroyed object, so the numbers must no longer
    // run.
    EXPECT_FALSE(RunHotKeyAction(1010));
    EXPECT_FALSE(RunHotKeyAction(1021));
    EXPECT_TRUE(HotKeyHintControls(1007).empty());
}
