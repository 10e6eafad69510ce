// The engine installation check against registrations written into a temporary registry.

#include "shared/station/FPathBDE.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/os/Registry.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"

namespace {

// Gives each test an empty registry in a temporary folder, a second folder that plays the engine's
// installation, and a scripted service that records the boxes. The tests share no state, so each
// one sets up the registration it needs.
class InstallCheckTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the folder already exists when the variable is
    // pointed at it. Registry access in the tests comes after this point.
    InstallCheckTest() { setenv("ZM_REGISTRY_DIR", registryFolder.path().c_str(), 1); }
    // Runs before the members are destroyed, so the variable is gone before its folder is.
    ~InstallCheckTest() override { unsetenv("ZM_REGISTRY_DIR"); }

    // Writes the folder without the built-in mark, so CheckBDEInstall goes on to examine the
    // folder itself. A second call replaces the folder of the first. It returns void because
    // ASSERT_TRUE can only be used in such a function.
    static void Register(const std::string& folder)
    {
        TRegistry registry(RegistryRoot::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(BDEKey, true));
        registry.WriteString("DLLPath", folder);
    }

    // A library file with the two six-byte probes at their places.
    std::string Library(const std::string& first, const std::string& second, size_t size = 520000)
    {
        std::string bytes(size, '\0');
        // The limit is the probe's end: 513812 + 6 = 513818, and 517908 + 6 = 517914 for the
        // second. A smaller file leaves that probe out. The text must be six characters long,
        // since replace puts the whole string in place of six bytes and another length would shift
        // what follows.
        if (size >= 513818)
            bytes.replace(513812, 6, first);
        if (size >= 517914)
            bytes.replace(517908, 6, second);
        engineFolder.write("IDAPI32.DLL", bytes);
        return engineFolder.path().string();
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : dialogs.asked())
            texts.push_back(asked.message.text);
        return texts;
    }

    TempFolder registryFolder;
    TempFolder engineFolder;
    ScriptedDialogService dialogs;
    // Refers to dialogs and so stands after it; in reverse order of destruction it is removed
    // first.
    ScopedDialogService installed{dialogs};
};

TEST_F(InstallCheckTest, TheBuiltInEngineRegisteredAtFirstStartPassesSilently)
{
    // With no key present this writes both the folder and the mark, and the check then stops at
    // the mark without looking for a library.
    EXPECT_TRUE(RegisterBuiltInEngine());
    EXPECT_FALSE(CheckBDEInstall());
    EXPECT_TRUE(dialogs.asked().empty());
    TRegistry registry(RegistryRoot::LocalMachine);
    ASSERT_TRUE(registry.OpenKeyReadOnly(BDEKey));
    EXPECT_EQ(registry.ReadString("DLLPath"), BuiltInEngineFolder());
}

TEST_F(InstallCheckTest, ARegistrationOfAnyBuildPassesSilently)
{
    // Another clone or a moved installation registered the engine first: its folder is not
    // ours and may be gone, and none holds the Windows library.
    {
        TRegistry registry(RegistryRoot::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(BDEKey, true));
        // Without the mark this missing folder would bring a warning. The mark is tested before
        // the path is read, so the path does not matter.
        registry.WriteString("DLLPath", engineFolder.path().string() + "/moved-away");
        registry.WriteString(BuiltInEngineValue, "1");
    }
    EXPECT_TRUE(RegisterBuiltInEngine());
    CheckBDEInstall();
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(InstallCheckTest, AnUnmarkedRegistrationOfAnEarlierBuildIsRecognisedAndMarked)
{
    engineFolder.write("ZMOffice", "program");
    Register(engineFolder.path().string());
    // Silent although the mark is missing: the file ZMOffice in the folder identifies the
    // registration. The check only reads; the mark is added by RegisterBuiltInEngine below.
    CheckBDEInstall();
    EXPECT_TRUE(dialogs.asked().empty()) << "no question about a Windows library";
    EXPECT_TRUE(RegisterBuiltInEngine());
    TRegistry registry(RegistryRoot::LocalMachine);
    ASSERT_TRUE(registry.OpenKeyReadOnly(BDEKey));
    EXPECT_TRUE(registry.ValueExists(BuiltInEngineValue));
    EXPECT_EQ(registry.ReadString("DLLPath"), engineFolder.path().string()) << "the folder is kept";
}

TEST_F(InstallCheckTest, ARegistrationIsNeverOverwritten)
{
    // An existing key is enough for RegisterBuiltInEngine to return true. An empty folder holds no
    // system program, so no mark is written and the check still reaches the empty path.
    Register("");
    EXPECT_TRUE(RegisterBuiltInEngine());
    CheckBDEInstall();
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "В реестре указаны неверные данные для пути к BDE. Переустановите BDE."});
}

TEST_F(InstallCheckTest, BrokenInstallationsWarn)
{
    // Each check stops at its first fault, so three calls give three boxes in order: no key, then
    // a missing folder, then a folder without the library.
    CheckBDEInstall();
    Register(engineFolder.path().string() + "/gone");
    CheckBDEInstall();
    Register(engineFolder.path().string());
    CheckBDEInstall();
    const std::string folder = engineFolder.path().string();
    const std::vector<std::string> expected = {
        "BDE не установлен или установлен неправильно. Установите BDE.",
        "Папка с файлами BDE отсутствует:" + folder + "/gone\rПереустановите BDE",
        "В папке с BDE (" + folder + ") нет необходимого файла IDAPI32.DLL",
    };
    EXPECT_EQ(Texts(), expected);
    for (const auto& asked : dialogs.asked()) {
        EXPECT_EQ(asked.message.type, mtWarning);
        EXPECT_EQ(asked.message.buttons, mbOKOnly);
    }
}

TEST_F(InstallCheckTest, LibraryProbes)
{
    const std::string outdated =
        "Обнаружена устаревшая библиотека в BDE. Завершите работу модулей Zelmora и выполните Enginefix.";
    // The sizes decide which probes can be read. 515000 lies between 513818 and 517914, so the
    // first is judged and the second fails to read; at 1000 the first read already fails and ends
    // the test with no box.
    const struct {
        const char* first;
        const char* second;
        size_t size;
        size_t boxes;
    } cases[] = {
        {"BDEKER", "kernel", 520000, 0},   // compared upper-cased
        {"OLDLIB", "KERNEL", 520000, 1},
        {"OLDLIB", "OLDLIB", 520000, 2},
        {"OLDLIB", "", 515000, 1},         // the second probe falls short: silence
        {"", "", 1000, 0},
    };
    // One registration serves all the cases; only the library file in the folder is written anew
    // for each.
    Register(engineFolder.path().string());
    for (const auto& c : cases) {
        // Drops the boxes of the previous case so that the count belongs to this one alone.
        dialogs.clear();
        Library(c.first, c.second, c.size);
        CheckBDEInstall();
        ASSERT_EQ(dialogs.asked().size(), c.boxes) << c.first << " " << c.second;
        for (const auto& asked : dialogs.asked()) {
            EXPECT_EQ(asked.message.text, outdated);
            EXPECT_EQ(asked.message.type, mtInformation);
        }
    }
}

} // namespace
