// The studio command table: recognising command texts and the captions shown.

#include "shared/station/ZMCommands.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/testing/TempFolder.h"
#include "shared/ZMLanguage.h"

namespace {

// Expected numbers are table rows, and 255 is NoCommand; a lone colon leaves an empty key, which
// matches no row.
TEST(ZMCommands, FindCommand)
{
    const std::pair<const char*, int> cases[] = {
        {":SilenceOn", 20},
        {"SilenceOn", 255},              // a key needs the colon
        {":Ret", 0},
        {":SngFromList", 21},
        {":silenceon", 255},             // exact letter case
        {"Вещание", 1},
        {"Команда <СТОП>", 2},
        {"Тишину вЫключить", 19},
        {"Тишину выключить", 255},
        {"", 255},
        {":", 255},
        {": Ret", 255},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(FindCommand(text), index) << text;
}

TEST(ZMCommands, BuiltInCaptionsWithoutALanguage)
{
    // A language left set by another test would make the captions below come from the lookup
    // instead of the table.
    ASSERT_FALSE(Lang);
    EXPECT_EQ(GetCommandCaption(0), "Ретрансляция");
    EXPECT_EQ(GetCommandCaption(21), "Песня из плейлиста");
    EXPECT_EQ(GetCommandCaption(22), "");
    EXPECT_EQ(GetCommandCaption(-1), "");
}

TEST(ZMCommands, CaptionsFromTheLanguageSection)
{
    TempFolder home;
    // Set before LoadFile, so that the file written below, named from the prefix "ZMOffice." and
    // the language "English", is found in the temporary folder.
    setenv("ZM_HOME", home.path().c_str(), 1);
    home.write("ZMOffice.English.lng", "[Commands]\nBrd=Broadcast\nStop=Stop command\n");
    Lang = std::make_unique<TLanguage>("ZMOffice.");
    Lang->LoadFile("English");
    LoadCommands();
    EXPECT_EQ(GetCommandCaption(1), "Broadcast");
    EXPECT_EQ(GetCommandCaption(3), "Плейлист");     // not in the section
    // Recognition stays with the built-in captions.
    EXPECT_EQ(FindCommand("Вещание"), 1);
    EXPECT_EQ(FindCommand("Broadcast"), 255);
    FreeCommands();
    // Lang is still set here, so this goes through GetValue with the captions released and gets
    // the built-in one.
    EXPECT_EQ(GetCommandCaption(1), "Вещание");
    // Lang is global: clearing it restores the state the built-in captions test asserts, whatever
    // order the tests run in.
    Lang.reset();
    unsetenv("ZM_HOME");
}

} // namespace
