#include "office/mixing/GroupSetMix.h"

#include <gtest/gtest.h>

#include <string>

#include "office/shell/DataBase.h"
#include "office/shell/DataBaseCatalogue.h"
#include "platform/db/sql/Table.h"
#include "platform/testing/TempFolder.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"

namespace {

int BaseSongTableNumber()
{
    for (int number = 0; number < kTableCount; ++number)
        if (auto descriptor = GetTableDescriptor(number); descriptor && descriptor->name == "BaseSong")
            return number;
    return -1;
}

// A BaseSong table with one row of known values.
class MixWriterTest : public testing::Test {
protected:
    MixWriterTest()
    {
        path = folder.file("BaseSong.db").string();
        EXPECT_TRUE(CreateTable(path, BaseSongTableNumber()));
        table.TableName = path;
        table.Open();
        table.Append();
        table.FieldByName("FName").SetAsString("Song");
        table.FieldByName("FStartVol").SetAsInteger(40);
        table.FieldByName("FEndVol").SetAsInteger(60);
        table.FieldByName("FStartTime").SetAsDateTime(SecondsToDateTime(2));
        table.FieldByName("FHAmplif").SetAsInteger(-150);
        table.Post();
        table.First();
    }
    double Seconds(const char* column) { return DaysToSeconds(table.FieldByName(column).AsDateTime()); }

    TempFolder folder;
    std::string path;
    TTable table;
};

}  // namespace

TEST(GroupSetMix, ShiftKeepsTimesAndVolumesInRange)
{
    ClearChangeBlock(GroupMixSettings.Change);
    EXPECT_EQ(GroupMixSettings.Change.StartVolume, 100);
    GroupMixSettings.Change = TMixParams{};
    GroupMixSettings.Change.Start = -2.0f;
    GroupMixSettings.Change.StartVolume = 20;
    GroupMixSettings.Change.FadeIn = 0.0004f;  // rounds to no change
    TMixParams mix;
    mix.Start = 1.0f;
    mix.StartVolume = 90;
    mix.FadeIn = 1.0f;
    EXPECT_TRUE(ApplyGroupSetMix(mix));
    EXPECT_FLOAT_EQ(mix.Start, 0);
    EXPECT_EQ(mix.StartVolume, 100);
    EXPECT_FLOAT_EQ(mix.FadeIn, 1.0f);
    GroupMixSettings.Change = TMixParams{};
    GroupMixSettings.Change.Outro = 0.0004f;
    EXPECT_FALSE(ApplyGroupSetMix(mix));
    GroupMixSettings = TGroupMixSettings{};
}

TEST_F(MixWriterTest, WriteMixCutsTheFadeOutAndClampsNegativeTimes)
{
    TMixParams mix;
    mix.Length = 200;
    mix.Start = 1.5f;
    mix.FadeOut = 6;
    mix.MixOut = 4;
    mix.StartVolume = 120;
    mix.EndVolume = 30;
    mix.NoAutoMix = true;
    mix.Amplification = 2.5f;
    WriteMixToTable(table, mix);
    EXPECT_NEAR(Seconds("FTime"), 200, 1e-3);
    EXPECT_NEAR(Seconds("FStartTime"), 1.5, 1e-3);
    EXPECT_NEAR(Seconds("FFadeOutLen"), 4, 1e-3);
    EXPECT_FLOAT_EQ(mix.FadeOut, 4);
    EXPECT_EQ(table.FieldByName("FStartVol").AsInteger(), 100);
    EXPECT_EQ(table.FieldByName("FHAmplif").AsInteger(), 250);
    EXPECT_TRUE(table.FieldByName("FNoAutoMix").AsBoolean());
    // A mix-out of -1 writes 0 for both; an amplification beyond the hundredths' range keeps
    // the stored one.
    mix.MixOut = -1;
    mix.Amplification = 400;
    WriteMixToTable(table, mix);
    EXPECT_NEAR(Seconds("FMixOut"), 0, 1e-3);
    EXPECT_NEAR(Seconds("FFadeOutLen"), 0, 1e-3);
    EXPECT_EQ(table.FieldByName("FHAmplif").AsInteger(), 250);
}

TEST_F(MixWriterTest, WriteMixChangeWritesOnlyWhatChanges)
{
    TMixParams change;
    ClearChangeBlock(change);
    change.Length = 180;
    change.FadeIn = 0.5f;
    change.EndVolume = 0;
    WriteMixChangeToTable(table, change);
    EXPECT_NEAR(Seconds("FTime"), 180, 1e-3);
    EXPECT_NEAR(Seconds("FFadeInLen"), 0.5, 1e-3);
    EXPECT_NEAR(Seconds("FStartTime"), 2, 1e-3);  // 0 in the change: kept
    EXPECT_EQ(table.FieldByName("FStartVol").AsInteger(), 40);  // 100 in the change: kept
    EXPECT_EQ(table.FieldByName("FEndVol").AsInteger(), 0);
}
