/*
 * Takes a mix shape from text to fields and back, then checks what names and shapes come out when
 * nothing has been stored yet.
 */
#include "office/mixing/MixShapes.h"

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
    // Each side here has three numbers and leaves out the fourth, the flag, which then reads as
    // true. The default text above gives false on both sides.
    const TMixShape three = ParseMixShape("-40 -30 5;-20 -30 10");
    EXPECT_TRUE(three.InSetsMixIn);
    EXPECT_TRUE(three.OutVolumeOnly);
}

TEST(MixShapes, TheFileGetsItsDefaultShapeAndTypesFallBackToIt)
{
    TempFolder folder;
    const char* before = std::getenv("ZM_HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned, and the
    // old value is needed again at the end.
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
