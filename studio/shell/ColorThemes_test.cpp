#include "studio/shell/ColorThemes.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>

#include "platform/rtl/IniFile.h"
#include "platform/ui/Forms.h"
#include "platform/testing/TempFolder.h"

namespace {

class ThemeFolder {
public:
    ThemeFolder() { setenv("ZM_HOME", folder.path().c_str(), 1); }
    ~ThemeFolder() { unsetenv("ZM_HOME"); }
    TempFolder folder;
};

} // namespace

TEST(ColorThemes, WithoutAFileLoadingCreatesTheDefaultSection)
{
    ThemeFolder home;
    EXPECT_EQ(LoadColorTheme("Ночь"), "Default");
    EXPECT_EQ(ThemeColors[14], 0xE0E0E0u);
    EXPECT_EQ(ListColorThemes(), std::vector<std::string>{"Default"});
    EXPECT_EQ(TIniFile(ColorThemeFile()).ReadString("Default", "Music", ""), "#00E0E0E0");
}

TEST(ColorThemes, ValuesParseOrFallBack)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    for (const Case& c : std::vector<Case>{{"$0000FF", 0x0000FF}, {"#000000FF", 0x0000FF}, {"0000FF", 0x0000FF},
                                           {"#00FF", 0x808080}, {"", 0x808080}, {"garbage", 0x808080},
                                           {"#00zz00FF", 0x0000FF}})
        EXPECT_EQ(ParseThemeColor(c.text, 1), c.expected) << c.text;
}

TEST(ColorThemes, SavedThemesLoadBackAndBrokenLinesKeepTheirDefaults)
{
    ThemeFolder home;
    std::array<uint32_t, ThemeColorCount> colors{};
    colors.fill(0x123456);
    ASSERT_TRUE(SaveColorTheme("Ночь", colors));
    TIniFile(ColorThemeFile()).WriteString("Ночь", "Jingle", "bad");
    EXPECT_EQ(LoadColorTheme("Ночь"), "Ночь");
    EXPECT_EQ(ThemeColors[0], 0x123456u);
    EXPECT_EQ(ThemeColors[15], 0xC0A080u);
    EXPECT_EQ(ListColorThemes(), std::vector<std::string>{"Ночь"});
}

TEST(ColorThemes, AutoColorsLightenTheBackground)
{
    std::array<uint32_t, ThemeColorCount> colors{};
    colors[tcBack] = 0x000000;
    AutoButtonColors(colors);
    EXPECT_EQ(colors[tcBtnBot], 0u);
    EXPECT_EQ(colors[tcBtnTop], 0x555555u);
    colors[tcBack] = 0xFFFFFF;
    AutoButtonColors(colors);
    EXPECT_EQ(colors[tcBtnTop], 0xFFFFFFu);
}

TEST(ColorThemes, ApplyingSetsPanelsByTagAndLeavesSubclassesAlone)
{
    const auto saved = ThemeColors;
    ThemeColors[tcBack] = 0x000000;
    ThemeColors[tcPanHigh] = 0xFFFFFF;
    QWidget window;
    auto* plain = new QFrame(&window);
    SetComponentClass(*plain, "TPanel");
    auto* high = new QFrame(&window);
    SetComponentClass(*high, "TPanel");
    high->setProperty("tag", 1);
    auto* label = new QLabel(&window);
    ApplyColorTheme(window);
    EXPECT_EQ(plain->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(high->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(high->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    ThemeColors = saved;
}
