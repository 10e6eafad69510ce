#include "studio/shell/F_Colors.h"

#include <set>

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QSlider>

#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"

namespace {

class ThemeHome {
public:
    ThemeHome() { setenv("ZM_HOME", folder.path().c_str(), 1); }
    ~ThemeHome() { unsetenv("ZM_HOME"); }
    TempFolder folder;
};

ScriptedDialogService::FormScript TypeName(const char* name)
{
    return [name](QDialog& form) {
        static_cast<QInputDialog&>(form).setTextValue(QString::fromUtf8(name));
        return mrOk;
    };
}

} // namespace

TEST(ThemeEditor, PalettesHoldTheirColoursOnce)
{
    const std::vector<uint32_t> main = MainThemePalette();
    const std::vector<uint32_t> more = MoreThemePalette();
    ASSERT_EQ(main.size(), 32u);
    ASSERT_EQ(more.size(), 696u);
    EXPECT_EQ(main[7], 0xE0E0E0u);
    EXPECT_EQ(main[8], 0x800000u);  // red 0, green 0, blue 128
    std::set<uint32_t> all(main.begin(), main.end());
    all.insert(more.begin(), more.end());
    EXPECT_EQ(all.size(), 728u);
    EXPECT_EQ(more.front(), 0x200000u);
    EXPECT_EQ(more.back(), 0xE0FFFFu);
}

TEST(ThemeEditor, SlidersEditTheSelectedColourAndAutoColoursLightenTheBackground)
{
    ThemeHome home;
    TF_Colors editor;
    editor.Fill("");
    EXPECT_EQ(editor.ThemeName, "Default");
    editor.SelectColor(8);  // Wng_3On, red
    EXPECT_EQ(editor.Sliders[0]->value(), 255);
    EXPECT_EQ(editor.LabHex->text(), "#00FF0000");
    editor.Sliders[1]->setValue(16);
    EXPECT_EQ(editor.Colors[8], 0x0010FFu);
    editor.AutoColorsClick();
    EXPECT_EQ(editor.Colors[tcBtnBot], 0u);
    EXPECT_EQ(editor.Colors[tcBtnTop], 0x555555u);
    editor.Colors[tcBack] = 0xFFFFFF;
    editor.AutoColorsClick();
    EXPECT_EQ(editor.Colors[tcBtnTop], 0xFFFFFFu);
}

TEST(ThemeEditor, SaveAsRefusesDefaultAsksBeforeReplacingAndSaves)
{
    ThemeHome home;
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TF_Colors editor;
    editor.Fill("");
    editor.Colors[0] = 0x123456;

    dialogs.AnswerForm(TypeName("Default"));
    editor.SaveAsClick();
    EXPECT_FALSE(editor.Saved);
    EXPECT_EQ(dialogs.asked().back().message.text, "Default theme is reserved name. Please enter other theme name.");

    dialogs.AnswerForm(TypeName("  "));
    editor.SaveAsClick();
    EXPECT_FALSE(editor.Saved);

    dialogs.AnswerForm(TypeName("default"));
    dialogs.Answer(mrNo);
    editor.SaveAsClick();
    EXPECT_FALSE(editor.Saved);
    EXPECT_EQ(dialogs.asked().back().message.text, "A theme default already exists! Replace?");

    dialogs.AnswerForm(TypeName("Ночь"));
    editor.SaveAsClick();
    EXPECT_TRUE(editor.Saved);
    EXPECT_EQ(editor.result(), mrOk);
    EXPECT_EQ(dialogs.asked().back().message.text, "A theme Ночь saved!");
    EXPECT_EQ(TIniFile(ColorThemeFile()).ReadString("Ночь", "Back", ""), "#00123456");
    EXPECT_EQ(TIniFile(ColorThemeFile()).ReadString("Default", "Back", ""), "#00000000");
}
