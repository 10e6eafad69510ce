/*
 * Checks the effects base and its window on a test station with three effects in two groups. The
 * base tests cover listing, net length, the playable path and deletion by name; the window test
 * deletes through the grid and its dialog. Only Boom has a file, which shows whether a deletion
 * touched the disk.
 */
#include "office/minilists/FJingle.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <fstream>

#include "office/library/Fr_Org_Delete.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/ui/Grids.h"

namespace {

// Boom stands in both groups, so deleting it through one shows what becomes of the other row.
struct EffectStation : MinilistTestStation {
    EffectStation()
    {
        OfficeSettings.Effect = (home.path() / "fx").string();
        std::filesystem::create_directories(home.path() / "fx");
        AddElement(kEffectsTable, "Hits", "Zap", 3, 0.5, 1);
        AddElement(kEffectsTable, "Booms", "Boom", 5);
        AddElement(kEffectsTable, "Hits", "Boom", 4);
        std::ofstream(home.path() / "fx" / "Boom.WAV") << "RIFF";
    }
    static std::vector<std::string> Names(const std::vector<TMediaFileRec>& effects)
    {
        std::vector<std::string> names;
        for (const TMediaFileRec& e : effects)
            names.push_back(e.Title.str() + "/" + e.Category.str());
        return names;
    }
};

}  // namespace

TEST(EffectBase, TheFirstGroupListsEveryEffectByName)
{
    EffectStation station;
    TEffectBase base;
    EXPECT_EQ(base.Groups(), (std::vector<std::string>{kAllEffectGroups, "Booms", "Hits"}));
    const auto all = base.Effects(kAllEffectGroups);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].Title.str(), "Zap");
    EXPECT_DOUBLE_EQ(TEffectBase::NetLength(all[2]), 1.5);
    EXPECT_EQ(EffectStation::Names(base.Effects("Hits")),
              (std::vector<std::string>{"Boom/Hits", "Zap/Hits"}));
    // Only the path's text is compared; Zap has no file on disk.
    EXPECT_EQ(base.Playable(all[2]).Path.str(), station.home.path().string() + "/fx\\Zap.WAV");
}

TEST(EffectBase, DeletingAnEffectRemovesEveryRowOfItsName)
{
    EffectStation station;
    TEffectBase base;
    const auto hits = base.Effects("Hits");
    // Moving onto itself moves nothing and only deletes the rows.
    EXPECT_EQ(base.DeleteEffect(hits[0], 3, OfficeSettings.Effect), "");
    EXPECT_TRUE(std::filesystem::exists(station.home.path() / "fx" / "Boom.WAV"));
    EXPECT_EQ(EffectStation::Names(base.Effects(kAllEffectGroups)),
              (std::vector<std::string>{"Zap/Hits"}));
    // Booms held nothing but Boom, so the group goes with it.
    EXPECT_EQ(base.Groups(), (std::vector<std::string>{kAllEffectGroups, "Hits"}));
}

TEST(EffectBase, TheWindowListsSelectsAndDeletes)
{
    EffectStation station;
    TF_Effect window;
    EXPECT_EQ(window.ListRoot->count(), 3);
    // The headings and three effects.
    EXPECT_EQ(window.SGEffect->RowCount(), 4);
    window.ListRoot->setCurrentRow(2);  // "Hits"
    EXPECT_EQ(window.SGEffect->Cells(0, 2), "Zap");
    // Covers both rows of Hits, Boom and Zap.
    window.SGEffect->SetSelection({0, 1, 1, 2});
    EXPECT_TRUE(window.SBDel->isEnabled());
    // "Да для всех" with "record only" deletes both without asking again.
    station.dialogs.AnswerForm([](QDialog&) { return mrYesToAll; });
    OrgDeleteMode = 1;
    window.SBDelClick();
    // The mode is a global, so it is put back for the tests that follow.
    OrgDeleteMode = 0;
    EXPECT_EQ(station.dialogs.asked().size(), 1u);
    // The Boom row of Booms was not selected but goes by its name, leaving the table empty.
    EXPECT_EQ(TEffectBase().Effects(kAllEffectGroups).size(), 0u);
    EXPECT_TRUE(std::filesystem::exists(station.home.path() / "fx" / "Boom.WAV"));
    EXPECT_FALSE(window.SBDel->isEnabled());
}
