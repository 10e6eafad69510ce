#include "shared/PlainFileName.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlainFileName, TakesOnlyOneNameWithoutAWayOut)
{
    const std::pair<std::string, bool> cases[] = {
        {"Утро.RTF", true},
        {"news", true},
        {"..x", true},
        {"a..b.txt", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"..\\x", false},
        {"/tmp/x.txt", false},
        {"sub/x.txt", false},
        {"C:\\x.txt", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(IsPlainFileName(name), plain) << name;
}
