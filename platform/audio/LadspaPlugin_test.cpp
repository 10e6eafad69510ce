#include "platform/audio/LadspaPlugin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TempFolder.h"

namespace {

using Reason = LadspaRefusal::Reason;

// The test plug-ins copied into a private folder, as a station's plug-in folder is kept.
class LadspaTest : public testing::Test {
protected:
    LadspaTest()
    {
        chmod(folder.path().c_str(), 0700);
        for (const char* name :
             {"gain.so", "invert.so", "crash.so", "exit.so", "hang.so", "noentry.so"}) {
            std::filesystem::copy_file(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / name, folder.file(name));
            chmod(folder.file(name).c_str(), 0755);
        }
    }
    TempFolder folder;
};

}  // namespace

TEST_F(LadspaTest, AStereoPluginProcessesBothSidesInPlace)
{
    LadspaRefusal error;
    auto plugin = LadspaPlugin::Load(folder.path(), "gain.so", 44100, error);
    ASSERT_TRUE(plugin) << error.Text();
    EXPECT_EQ(plugin->Description(), "gain");
    std::vector<int16_t> samples = {10000, -20000, 32767, -32768, 0, 1};
    plugin->Process(samples.data(), 3);
    EXPECT_EQ(samples, (std::vector<int16_t>{5000, -10000, 16384, -16384, 0, 0}));
    plugin->SetRate(48000);
    samples = {1000, 2000};
    plugin->Process(samples.data(), 1);
    EXPECT_EQ(samples, (std::vector<int16_t>{500, 1000}));
}

TEST_F(LadspaTest, AMonoPluginRunsOncePerSide)
{
    LadspaRefusal error;
    auto plugin = LadspaPlugin::Load(folder.path(), "invert.so", 44100, error);
    ASSERT_TRUE(plugin) << error.Text();
    std::vector<int16_t> samples(2000, 0);
    samples[0] = 8000;
    samples[1] = -4000;
    samples[1998] = 100;
    plugin->Process(samples.data(), 1000);
    EXPECT_EQ(samples[0], -4000);
    EXPECT_EQ(samples[1], 2000);
    EXPECT_EQ(samples[1998], -50);
}

// The reason names neither the plug-in folder nor the file's path (the loader's own reason
// begins with it): the program says it in its own words.
TEST_F(LadspaTest, BadPluginsAreRefusedWithAReasonAndTheHostLivesOn)
{
    std::filesystem::path text = folder.write("text.so", "not a library at all");
    chmod(text.c_str(), 0644);
    struct Case {
        const char* name;
        Reason reason;
        std::string detail;
    } cases[] = {
        {"crash.so", Reason::CheckCrashed, std::to_string(SIGSEGV)},
        {"hang.so", Reason::CheckHung, ""},
        {"noentry.so", Reason::NoPlugin, ""},
        {"text.so", Reason::NotALibrary, "file too short"},
        {"missing.so", Reason::NoFile, ""},
        {"", Reason::NotAFileName, ""},
        {"../gain.so", Reason::NotAFileName, ""},
    };
    for (const Case& c : cases) {
        LadspaRefusal error;
        EXPECT_FALSE(LadspaPlugin::Load(folder.path(), c.name, 44100, error)) << c.name;
        EXPECT_EQ(error.What, c.reason) << c.name << ": " << error.Text();
        EXPECT_EQ(error.Detail, c.detail) << c.name;
        EXPECT_EQ(error.Text().find(folder.path().string()), std::string::npos) << error.Text();
    }
}

TEST_F(LadspaTest, FilesAndFoldersOthersMayWriteAreNotLoaded)
{
    LadspaRefusal error;
    chmod(folder.file("gain.so").c_str(), 0775);
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "gain.so", 44100, error));
    EXPECT_EQ(error.What, Reason::FileOpen) << error.Text();
    chmod(folder.file("gain.so").c_str(), 0755);
    chmod(folder.path().c_str(), 0777);
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "gain.so", 44100, error));
    EXPECT_EQ(error.What, Reason::FolderOpen) << error.Text();
    chmod(folder.path().c_str(), 0700);
    // A link in the folder is not followed to a library elsewhere, and the reason says where it
    // leads.
    const std::filesystem::path target = std::filesystem::path(ZM_TEST_PLUGIN_DIR) / "gain.so";
    std::filesystem::create_symlink(target, folder.file("link.so"));
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "link.so", 44100, error));
    EXPECT_EQ(error.What, Reason::Link) << error.Text();
    EXPECT_EQ(error.Detail, target.string());
    EXPECT_FALSE(LadspaPlugin::Load(folder.file("none"), "gain.so", 44100, error));
    EXPECT_EQ(error.What, Reason::NoFolder) << error.Text();
}

// The user's own folder and the system's plug-in folders (root's, closed to others) are loaded
// from; a folder of another user is not.
TEST_F(LadspaTest, APluginFolderBelongsToTheUserOrToTheSystem)
{
    EXPECT_FALSE(CheckPluginFolder(folder.path())) << CheckPluginFolder(folder.path()).Text();
    EXPECT_FALSE(CheckPluginFolder("/usr/lib"));
    if (geteuid() != 0)
        return;  // only root can give a folder to another user
    const std::filesystem::path others = folder.file("others");
    std::filesystem::create_directories(others);
    chmod(others.c_str(), 0755);
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckPluginFolder(others).What, Reason::FolderOfOther);
}

// Whoever may write a folder above the plug-in folder may put another folder in its place.
TEST_F(LadspaTest, AFolderAboveThePluginFolderThatOthersMayWriteRefusesItsPlugins)
{
    struct Case {
        mode_t parentMode;
        bool loads;
    } cases[] = {{0755, true}, {0700, true}, {0777, false}, {0775, false}, {01777, true}};
    const std::filesystem::path parent = folder.file("station");
    const std::filesystem::path plugins = parent / "Plugins";
    std::filesystem::create_directories(plugins);
    chmod(plugins.c_str(), 0700);
    std::filesystem::copy_file(folder.file("gain.so"), plugins / "gain.so");
    for (const Case& c : cases) {
        chmod(parent.c_str(), c.parentMode);
        LadspaRefusal error;
        const bool loaded = LadspaPlugin::Load(plugins, "gain.so", 44100, error) != nullptr;
        EXPECT_EQ(loaded, c.loads) << std::oct << c.parentMode << ": " << error.Text();
        if (!c.loads) {
            EXPECT_EQ(error.What, Reason::AboveOpen);
            EXPECT_EQ(error.Detail, parent.string());
        }
    }
    chmod(parent.c_str(), 0700);
}

// A plug-in that ends its process with status 0 while it is checked is refused: success is
// only the check run's own report that it finished. The load runs in a child of the test, so
// that a host that took the plug-in would end that child and not the test.
TEST_F(LadspaTest, APluginThatEndsItsCheckProcessIsRefused)
{
    EXPECT_EXIT(
        {
            LadspaRefusal error;
            const bool refused = !LadspaPlugin::Load(folder.path(), "exit.so", 44100, error);
            std::_Exit(refused && error.What == Reason::CheckNoReport ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

// The check runs on a thread of its own: the caller polls it and takes the plug-in, or the
// reason it was refused, once it has finished.
TEST_F(LadspaTest, ALoadInTheBackgroundHandsOverThePluginOrTheReason)
{
    struct Case {
        const char* name;
        Reason reason;  // None: loaded
    } cases[] = {{"gain.so", Reason::None},
                 {"crash.so", Reason::CheckCrashed},
                 {"missing.so", Reason::NoFile}};
    for (const Case& c : cases) {
        LadspaPluginLoad load(folder.path(), c.name, 44100);
        while (!load.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LadspaRefusal error;
        std::unique_ptr<LadspaPlugin> plugin = load.Take(error);
        EXPECT_EQ(plugin != nullptr, c.reason == Reason::None) << c.name << ": " << error.Text();
        EXPECT_EQ(error.What, c.reason) << c.name << ": " << error.Text();
    }
}

// Plug-ins added one after another are checked side by side; a check never hangs on another's
// loading, so every sound plug-in passes.
TEST_F(LadspaTest, LoadsStartedTogetherAllPass)
{
    std::vector<std::unique_ptr<LadspaPluginLoad>> loads;
    for (int n = 0; n < 12; ++n)
        loads.push_back(std::make_unique<LadspaPluginLoad>(folder.path(),
                                                           n % 2 ? "gain.so" : "invert.so", 44100));
    for (const auto& load : loads) {
        while (!load->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LadspaRefusal error;
        EXPECT_NE(load->Take(error), nullptr) << error.Text();
    }
}
