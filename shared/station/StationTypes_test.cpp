/*
 * Checks quoting against pairs of input and expected text, and the extension tests with dots,
 * mixed case and empty input.
 */
#include "shared/station/StationTypes.h"

#include <utility>

#include <gtest/gtest.h>

TEST(StationTypes, QuoteForSqlDoublesQuotes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"\"", "\"\""},
        {"\"); DROP TABLE x; --", "\"\"); DROP TABLE x; --"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QuoteForSql(in), out) << in;
}

TEST(StationTypes, ExtensionTests)
{
    EXPECT_TRUE(IsMediaFileExt("flac"));
    EXPECT_TRUE(IsMediaFileExt(".FLAC"));
    EXPECT_TRUE(IsMediaFileExt(".Mp3"));
    EXPECT_FALSE(IsMediaFileExt("txt"));
    EXPECT_FALSE(IsMediaFileExt(""));
    // Empty once its dot is dropped.
    EXPECT_FALSE(IsMediaFileExt("."));
    EXPECT_TRUE(IsVideoFileExt(".avi"));
    // MOV is in the media list but not in the video list.
    EXPECT_FALSE(IsVideoFileExt("MOV"));
    EXPECT_FALSE(IsVideoFileExt(""));
}
