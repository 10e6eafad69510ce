#include "studio/panels/StudioPresenters.h"

#include <gtest/gtest.h>
#include <QFrame>
#include <QListWidget>
#include <QVBoxLayout>

#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/Fr_All.h"
#include "studio/panels/Fr_BaseOrg.h"
#include "studio/panels/Fr_Jingles.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/StudioPanels.h"

// The panels in their place, headless: the hour playlist's drops get the block of the panel
// the drag came from.
TEST(StudioPresenters, EachDragSourceGetsItsPanelsBlock)
{
    PanelsTestStation station;
    AddStationRow(kBaseSongTable, {{"FName", std::string("Alpha")},
                                   {"FArtist", std::string("Ann")},
                                   {"FCategory", std::string("Pop")},
                                   {"FPath", std::string("\\ALPHA.WAV")}});
    AddStationRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                  {"FName", std::string("Id")},
                                  {"FPath", std::string("\\ID.WAV")}});
    TStudioPanels panels;
    QFrame place;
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
    EXPECT_FALSE(presenters.SelectedSong(true));
    TAirBlockPtr jingle = presenters.PanelBlock(dsJingles);
    ASSERT_TRUE(jingle);
    EXPECT_EQ(jingle->KindByte(), abJingle);
    EXPECT_FALSE(presenters.PanelBlock(dsEffects));
    EXPECT_FALSE(presenters.PanelBlock(dsVoiceTracks));
    EXPECT_FALSE(presenters.PanelBlock(dsAdvRows));
    presenters.Host->Stop();
    presenters.Host->Bye();
}
