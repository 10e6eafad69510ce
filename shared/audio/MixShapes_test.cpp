#include "shared/audio/MixShapes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/IniFile.h"
#include "platform/testing/IniLockChild.h"
#include "platform/testing/TempFolder.h"

namespace {

// A program folder of its own (ZM_HOME) for the mix shapes' file, the previous one put back
// when it goes.
class MixShapesTest : public testing::Test {
protected:
    MixShapesTest()
    {
        if (const char* before = std::getenv("ZM_HOME"))
            previous_ = before;
        setenv("ZM_HOME", folder.path().c_str(), 1);
    }
    ~MixShapesTest() override
    {
        if (previous_)
            setenv("ZM_HOME", previous_->c_str(), 1);
        else
            unsetenv("ZM_HOME");
    }

    TempFolder folder;

private:
    std::optional<std::string> previous_;
};

}  // namespace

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

TEST_F(MixShapesTest, TheFileGetsItsDefaultShapeAndTypesFallBackToIt)
{
    EXPECT_EQ(LoadMixShapeNames(), std::vector<std::string>{"Default"});
    TMixShape shape;
    LoadMixShape("Missing", shape);
    EXPECT_EQ(MixShapeText(shape), DefaultMixShapeText);
    EXPECT_EQ(GetTypeMixShapeName(5), "Default");
    SetTypeMixShapeName(5, "Short");
    EXPECT_EQ(GetTypeMixShapeName(5), "Short");
}

TEST_F(MixShapesTest, RenamingAndDeletingCarryTheTypesAlong)
{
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
}

// Another workplace, a real second process, points a type that used the shape to another one
// while this one's renaming or deleting of the shape waits for the file's lock: that type keeps
// the other workplace's shape, the other type follows the shape.
TEST_F(MixShapesTest, ATypeAnotherWorkplacePointsElsewhereMeanwhileStaysThere)
{
    const TMixShape soft = ParseMixShape("-40 -30 20 0;-30 -40 40 1");
    const struct {
        const char* what;
        std::function<void()> change;
        const char* followed;
    } cases[] = {
        {"renamed", [&] { RenameMixShape("Soft", "Gentle", soft); }, "Gentle"},
        {"deleted", [] { DeleteMixShape("Soft"); }, "Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveMixShape("Default", ParseMixShape(DefaultMixShapeText));
        SaveMixShape("Soft", soft);
        SetTypeMixShapeName(0, "Soft");
        SetTypeMixShapeName(5, "Soft");
        IniLockChild other(folder.file("Mixes.Ini"),
                           [](TIniFile& ini) { ini.WriteString("Types", "Type_0", "Hard"); });
        EXPECT_EQ(other.LetGoWhileWaiting(c.change), "changed");
        EXPECT_EQ(GetTypeMixShapeName(0), "Hard");
        EXPECT_EQ(GetTypeMixShapeName(5), c.followed);
    }
}
