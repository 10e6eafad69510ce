// The demo station's language files (scripts/demo) load and carry the texts the shared
// dialogs need.
#include "shared/ZMLanguage.h"

#include "platform/rtl/Text.h"
#include "platform/testing/SourceTree.h"
#include "platform/testing/TempFolder.h"
#include "shared/ProgramKind.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::filesystem::path DemoFolder = SourceTreeFolder() / "scripts" / "demo";

} // namespace

TEST(DemoLanguage, FilesCarryTheConstantsAndDialogTexts)
{
    for (const char* program : {"ZMOffice", "ZMStudio"}) {
        SCOPED_TRACE(program);
        const std::filesystem::path source = DemoFolder / (std::string(program) + ".Russian.lng");
        const std::string bytes = ReadWholeFile(source);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(IsValidUtf8(bytes));

        TempFolder home;
        home.write(source.filename().string(), bytes);
        setenv("ZM_HOME", home.path().c_str(), 1);
        ScopedProgramKind kind(std::string(program) == "ZMOffice" ? TProgramKind::Office : TProgramKind::Studio);
        TLanguage lang(std::string(program) + ".");
        ScriptedDialogService dialogs;
        ScopedDialogService installed(dialogs);
        ASSERT_TRUE(lang.Init("", "Language", "Russian.lng"));
        EXPECT_EQ(lang.GetConst("Language", ""), "Русский");
        EXPECT_EQ(lang.GetConstInt("Locale"), 1049);
        EXPECT_GE(lang.GetConstInt("Version"), 134);
        for (const char* title : {"Warning", "Error", "Information", "Confirm", "Custom"})
            EXPECT_NE(lang.GetSectionText("Dialog", title, ""), "") << title;
        for (const char* button : {"OK", "Cancel", "Yes", "No", "Help", "Ignore", "Retry", "Abort", "All",
                                   "YesToAll", "NoToAll"})
            EXPECT_NE(lang.GetSectionText("Button", button, ""), "") << button;
        lang.MessageDlgFmt("ConfirmCreateFolder", mtConfirmation, mbYesNo, nullptr, {"Музыка", "/srv/music"});
        lang.MessageDlgFmt("ErrorCreateFolder", mtError, mbOKOnly, nullptr, {"/srv/music"});
        ASSERT_EQ(dialogs.asked().size(), 2u);
        EXPECT_EQ(dialogs.asked()[0].message.type, mtConfirmation);   // found and formatted
        EXPECT_EQ(dialogs.asked()[0].message.title, "Подтверждение");
        EXPECT_EQ(dialogs.asked()[1].message.text, "Не удалось создать папку\r\n/srv/music");
        unsetenv("ZM_HOME");
    }
}
