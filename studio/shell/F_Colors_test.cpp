/*
 * Checks the palettes, the editing of a colour and the "Save as" dialogue. The editor's methods
 * are called directly and its widgets and public fields are read back, while a scripted dialog
 * service plays the user in the name prompt and the messages. A temporary home folder receives the
 * theme file, so the tests can read what was written. The last suite repeats the captions and
 * messages with and without the shipped language file.
 */
#include "studio/shell/F_Colors.h"

#include <set>

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ProgramKind.h"
#include "shared/ShippedLanguage.h"

namespace {

// Points ZM_HOME at a fresh folder for the life of the object. As a member, folder exists before
// the constructor body uses its path and is destroyed after the variable has been unset.
class ThemeHome {
public:
    ThemeHome() { setenv("ZM_HOME", folder.path().c_str(), 1); }
    ~ThemeHome() { unsetenv("ZM_HOME"); }
    TempFolder folder;
};

// Gives a script that types the name and presses OK. It keeps the pointer, not a copy, so name
// must outlive the script; the callers pass literals. The cast requires the next form shown to be
// the name prompt.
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
    // 729 combinations, less 9 greys and the 24 colours of the main palette.
    ASSERT_EQ(more.size(), 696u);
    EXPECT_EQ(main[7], 0xE0E0E0u);
    EXPECT_EQ(main[8], 0x800000u);  // red 0, green 0, blue 128
    std::set<uint32_t> all(main.begin(), main.end());
    all.insert(more.begin(), more.end());
    // A set drops repeats, so 32 + 696 = 728 proves that no colour occurs twice, within one
    // palette or across the two.
    EXPECT_EQ(all.size(), 728u);
    // The first kept combination has blue at step 1, which is 32 or 0x20 in the high byte. The
    // last has red and green at 255 and blue at 224, because 255 for all three is grey.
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
    // Moved from outside, with syncing_ clear, the slider goes through its handler and changes the
    // working copy: red 255 stays in the low byte and green 16 becomes 0x10 above it.
    editor.Sliders[1]->setValue(16);
    EXPECT_EQ(editor.Colors[8], 0x0010FFu);
    editor.AutoColorsClick();
    EXPECT_EQ(editor.Colors[tcBtnBot], 0u);
    EXPECT_EQ(editor.Colors[tcBtnTop], 0x555555u);
    // Written straight into the working copy. A white background leaves nothing to lighten, so the
    // top colour has to stay at 0xFFFFFF and not overflow.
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

    // Answers are queued before the click, because SaveAsClick runs the prompt and its messages to
    // the end before it returns.
    dialogs.AnswerForm(TypeName("Default"));
    editor.SaveAsClick();
    EXPECT_FALSE(editor.Saved);
    EXPECT_EQ(dialogs.asked().back().message.text, "Default theme is reserved name. Please enter other theme name.");

    dialogs.AnswerForm(TypeName("  "));
    editor.SaveAsClick();
    EXPECT_FALSE(editor.Saved);

    // In lower case the name gets past the reserved-name check, so two answers are needed: one for
    // the prompt, one for the question about replacing.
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
    // The file keeps the number's own digit order. The editor's label would show this same colour
    // as "#00563412".
    EXPECT_EQ(TIniFile(ColorThemeFile()).ReadString("Ночь", "Back", ""), "#00123456");
    EXPECT_EQ(TIniFile(ColorThemeFile()).ReadString("Default", "Back", ""), "#00000000");
}

namespace {

// The editor with the studio's language file as the system ships it, and with none.
class ThemeEditorLanguage : public ::testing::TestWithParam<bool> {
protected:
    // Members are built from the top down and destroyed in reverse, so the scope ends before the
    // dialog service it refers to is gone.
    ScopedProgramKind kind{TProgramKind::Studio};
    ThemeHome home;
    ShippedLanguage language{"ZMStudio", GetParam()};
    ScriptedDialogService dialogs;
    ScopedDialogService scope{dialogs};

    std::string Shown(const char* russian, const char* builtIn) const
    {
        return GetParam() ? russian : builtIn;
    }
};

}  // namespace

// The editor was built in English: the language file gives its captions and messages the
// staff's words.
TEST_P(ThemeEditorLanguage, TheEditorsCaptionsAndMessagesSpeakTheLanguage)
{
    // The constructor reads the captions, so the language has to be in place by now; the fixture's
    // members see to that.
    TF_Colors editor;
    editor.Fill("");
    ExpectCaptions(
        {{"window", editor.windowTitle(), "Редактирование цветовой темы", "Edit color theme"},
         {"BMore", ChildText<QPushButton>(editor, "BMore"), "Другие цвета", "More colors"},
         {"BAuto", ChildText<QPushButton>(editor, "BAuto"), "Цвета кнопок по фону", "Auto colors"},
         {"BSelect", ChildText<QPushButton>(editor, "BSelect"), "Выбрать", "Select"},
         {"BCancel", ChildText<QPushButton>(editor, "BCancel"), "Отмена", "Cancel"},
         {"BSaveAs", ChildText<QPushButton>(editor, "BSaveAs"), "Сохранить как", "Save as"},
         {"BClose", ChildText<QPushButton>(editor, "BClose"), "Закрыть", "Close"}},
        GetParam());

    std::string asked;
    // Reads the prompt's texts while the prompt is still open, then lets the ordinary script type
    // the reserved name. asked is captured by reference and outlives the call.
    dialogs.AnswerForm([&](QDialog& form) {
        const auto& query = static_cast<QInputDialog&>(form);
        asked = (query.windowTitle() + " / " + query.labelText()).toStdString();
        return TypeName("Default")(form);
    });
    editor.SaveAsClick();
    EXPECT_EQ(asked, Shown("Сохранение темы / Под каким именем сохранить тему?",
                           "Save theme / Enter a theme name"));
    EXPECT_EQ(dialogs.asked().back().message.text,
              Shown("Имя «Default» занято темой по умолчанию. Введите другое имя темы.",
                    "Default theme is reserved name. Please enter other theme name."));
    dialogs.AnswerForm(TypeName("default"));
    dialogs.Answer(mrNo);
    editor.SaveAsClick();
    EXPECT_EQ(dialogs.asked().back().message.text,
              Shown("Тема «default» уже существует! Заменить?",
                    "A theme default already exists! Replace?"));
    // The theme file cannot be written where a folder stands in its place.
    std::filesystem::remove(ColorThemeFile());
    // A failed write must leave the editor usable: once the folder is removed, the same editor
    // saves under the same name.
    std::filesystem::create_directories(ColorThemeFile());
    dialogs.AnswerForm(TypeName("Ночь"));
    editor.SaveAsClick();
    EXPECT_FALSE(editor.Saved);
    EXPECT_EQ(dialogs.asked().back().message.text,
              Shown("Не удалось записать цветовую тему!", "Error write color theme!"));
    std::filesystem::remove(ColorThemeFile());
    dialogs.AnswerForm(TypeName("Ночь"));
    editor.SaveAsClick();
    EXPECT_TRUE(editor.Saved);
    EXPECT_EQ(dialogs.asked().back().message.text,
              Shown("Тема «Ночь» сохранена.", "A theme Ночь saved!"));
}

// Runs the suite with false, expecting the built-in English, and with true, expecting the shipped
// Russian.
INSTANTIATE_TEST_SUITE_P(ShippedOrNone, ThemeEditorLanguage, ::testing::Bool());
