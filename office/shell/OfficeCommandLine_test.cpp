/*
 * Checks number reading, the flags each switch sets and the arguments that are passed over.
 * AnalyzeParms writes a global record but clears it first, so the tests need no clean-up.
 */
#include "office/shell/OfficeCommandLine.h"

#include <gtest/gtest.h>

TEST(OfficeCommandLine, SwitchValuesReadTheValWay)
{
    struct Case {
        const char* argument;
        uint16_t value;
    };
    // Covers both sides of the limit: 65535 is kept, 70000 is held at 65535, and twenty digits
    // must not overflow.
    const Case cases[] = {
        {"/a:7", 7},   {"/A:7", 7},    {"/a:+7", 7},      {"/A", 0},         {"/A:", 0},
        {"/A:-3", 0},  {"/A:12x4", 12}, {"/A:x", 0},      {"/A7:5", 0},      {"/N:65535", 65535},
        {"/N:70000", 65535}, {"/N:99999999999999999999", 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwitchValue(c.argument), c.value) << c.argument;
}

TEST(OfficeCommandLine, SwitchesSetTheirFlags)
{
    AnalyzeParms({"/a:7"});
    EXPECT_TRUE(CommandLineSwitches.AnySwitch);
    EXPECT_TRUE(CommandLineSwitches.Archive);
    EXPECT_TRUE(CommandLineSwitches.CloseAfterArchive);
    EXPECT_EQ(CommandLineSwitches.ArchiveDays, 7);

    // /F comes later and writes the same fields as /A, so its 10 days and its "go on running" win.
    AnalyzeParms({"/A:7", "/f:10"});
    EXPECT_TRUE(CommandLineSwitches.Archive);
    EXPECT_FALSE(CommandLineSwitches.CloseAfterArchive) << "a later switch overwrites";
    EXPECT_EQ(CommandLineSwitches.ArchiveDays, 10);

    AnalyzeParms({"/n:2"});
    EXPECT_TRUE(CommandLineSwitches.AnySwitch);
    EXPECT_FALSE(CommandLineSwitches.Archive);
    EXPECT_EQ(CommandLineSwitches.StationPosition, 2);
}

TEST(OfficeCommandLine, OtherArgumentsAreIgnored)
{
    AnalyzeParms({"-A:7", "A:7", "/", "/X:3", "/Z"});
    EXPECT_FALSE(CommandLineSwitches.AnySwitch);
    EXPECT_FALSE(CommandLineSwitches.Archive);
}
