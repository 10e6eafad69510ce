#include "shared/audio/MixShapes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"

TEST(MixShapes, TextReadsBothSidesAndAMissingFlagReadsAsSet)
{
    const TMixShape shape = ParseMixShape(DefaultMixShapeText);
    EXPECT_EQ(shape.InCutLevel, -32);
    EXPECT_EQ(shape.InEndLevel, -24);
    EXPECT_EQ(shape.InLength, 1);
    EXPECT_FALSE(shape.InSetsMixIn);
    EXPECT_EQ(shape.OutMixLevel, -24);
    EXPECT_EQ(shape.OutStopLevel, -32);
    EXPECT_EQ(shape.OutLength, 20);
    EXPECT_FALSE(shape.OutVolumeOnly);
    EXPECT_EQ(MixShapeText(shape), DefaultMixShapeText);
    const TMixShape three = ParseMixShape("-40 -30 5;-20 -30 10");
    EXPECT_TRUE(three.InSetsMixIn);
    EXPECT_TRUE(three.OutVolumeOnly);
}

TEST(MixShapes, TheFileGetsItsDefaultShapeAndTypesFallBackToIt)
{
    TempFolder folder;
    const char* before = std::getenv("ZM_HOME");
    const std::string previous = before ? before : "";
    ASSERT_EQ(setenv("ZM_HOME", folder.path().c_str(), 1), 0);
    EXPECT_EQ(LoadMixShapeNames(), std::vector<std::string>{"Default"});
    TMixShape shape;
    LoadMixShape("Missing", shape);
    EXPECT_EQ(MixShapeText(shape), DefaultMixShapeText);
    EXPECT_EQ(GetTypeMixShapeName(5), "Default");
    SetTypeMixShapeName(5, "Short");
    EXPECT_EQ(GetTypeMixShapeName(5), "Short");
    if (before)
        setenv("ZM_HOME", previous.c_str(), 1);
    else
        unsetenv("ZM_HOME");
}

TEST(MixShapes, RenamingAndDeletingCarryTheTypesAlong)
{
    TempFolder folder;
    const char* before = std::getenv("ZM_HOME");
    const std::string previous = before ? before : "";
    ASSERT_EQ(setenv("ZM_HOME", folder.path().c_str(), 1), 0);
    const TMixShape soft = ParseMixShape("-40 -30 20 0;-30 -40 40 1");
    SaveMixShape("Soft", soft);
    EXPECT_TRUE(MixShapeExists("soft"));
    EXPECT_EQ(LoadMixShapeNames(), (std::vector<std::string>{"Soft"}));
    SetTypeMixShapeName(0, "Soft");
    SetTypeMixShapeName(5, "Soft");
    SetTypeMixShapeName(7, "Other");
    RenameMixShape("Soft", "Gentle", soft);
    EXPECT_FALSE(MixShapeExists("Soft"));
    EXPECT_EQ(GetTypeMixShapeName(0), "Gentle");
    EXPECT_EQ(GetTypeMixShapeName(5), "Gentle");
    EXPECT_EQ(GetTypeMixShapeName(7), "Other");
    SaveMixShape("Default", ParseMixShape(DefaultMixShapeText));
    // Both types that used the deleted shape move to the first other one.
    EXPECT_EQ(DeleteMixShape("Gentle"), "Default");
    EXPECT_EQ(GetTypeMixShapeName(0), "Default");
    EXPECT_EQ(GetTypeMixShapeName(5), "Default");
    // Deleting the last one brings "Default" back with its default text.
    SaveMixShape("Default", soft);
    EXPECT_EQ(DeleteMixShape("Default"), "");
    TMixShape shape;
    LoadMixShape("Default", shape);
    EXPECT_EQ(MixShapeText(shape), DefaultMixShapeText);
    if (before)
        setenv("ZM_HOME", previous.c_str(), 1);
    else
        unsetenv("ZM_HOME");
}
