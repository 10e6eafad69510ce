// Formatted section texts of the language service.

#include "shared/ZMLanguage.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/testing/TempFolder.h"

namespace {

TEST(LanguageTextFmt, SectionTextsFormattedOrKeptAsTheyStand)
{
    TempFolder home;
    setenv("ZM_HOME", home.path().c_str(), 1);
    // Section and key are joined with a dot before the look-up, so "MSG" and "Count" find the
    // entry MSG.Count of [Constants].
    home.write("ZMOffice.Russian.lng", "[Constants]\nMSG.Count=Найдено %d файлов\nMSG.Bad=Ошибка %d %d\n");
    TLanguage language("ZMOffice.");
    language.LoadFile("Russian");
    EXPECT_EQ(language.GetTextFmt("MSG", "Count", &language.Constants(), "", {5}), "Найдено 5 файлов");
    // An empty argument list skips formatting altogether, so the %d stays in the text.
    EXPECT_EQ(language.GetTextFmt("MSG", "Count", &language.Constants(), "", {}), "Найдено %d файлов");
    EXPECT_EQ(language.GetTextFmt("MSG", "Bad", &language.Constants(), "", {5}), "Ошибка %d %d");  // left unformatted
    // The default takes the same path as a found text: its %s is filled too.
    EXPECT_EQ(language.GetTextFmt("MSG", "Missing", &language.Constants(), "Есть %s", {"всё"}), "Есть всё");
    unsetenv("ZM_HOME");
}

} // namespace
