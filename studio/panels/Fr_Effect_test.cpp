#include "studio/panels/Fr_Effect.h"

#include <gtest/gtest.h>
#include <QListWidget>

#include "platform/ui/Dialogs.h"
#include "shared/ImageBtn.h"
#include "studio/panels/PanelsTestStation.h"

// The effects page headless: a pad plays on air, a pad whose file is gone says so in an
// error box and the air goes on, and list pads show their titles.
TEST(EffectsPage, PadsPlayAndAMissingFileGivesAClearMessage)
{
    PanelsTestStation station;
    for (const auto& [name, path, number] :
         {std::tuple{"Horn", station.Tone("Effect", "HORN.WAV", 1), 0},
          {"Gone", std::string("\\GONE.WAV"), 1},
          {"Listed", station.Tone("Effect", "LIST.WAV", 1), 31}}) {
        AddStationRow(
            kEffectsTable,
            {{"FGroup", std::string("Fx")}, {"FName", std::string(name)}, {"FPath", path}});
        AddStationRow(kDJEffectTable, {{"FNumber", int64_t(number)}, {"FName", std::string(name)}});
    }
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TF_Effect page;
    page.Pad.Player = [] { return StudioPlayers[AirPlayer].get(); };
    page.Init();
    page.Run();
    EXPECT_EQ(page.PanEffects->Button(0)->caption, "Horn");
    EXPECT_EQ(page.SGEffects->item(1)->text().toStdString(), "Listed");
    page.RunEffect(0);
    EXPECT_EQ(page.Pad.Current, 0);
    EXPECT_TRUE(page.PanEffects->Button(0)->on);
    page.RunEffect(1);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
    EXPECT_NE(dialogs.asked()[0].message.text.find("GONE.WAV"), std::string::npos);
    // The effect that was playing goes on.
    EXPECT_EQ(page.Pad.Current, 0);
    page.SGEffects->setCurrentRow(1);
    TAirBlockPtr block = page._GetToPlayList();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Name.str(), "Listed");
    page.Stop();
    page.Bye();
}
