#include "platform/audio/LadspaPlugin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TempFolder.h"

namespace {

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
    std::string error;
    auto plugin = LadspaPlugin::Load(folder.path(), "gain.so", 44100, error);
    ASSERT_TRUE(plugin) << error;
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
    std::string error;
    auto plugin = LadspaPlugin::Load(folder.path(), "invert.so", 44100, error);
    ASSERT_TRUE(plugin) << error;
    std::vector<int16_t> samples(2000, 0);
    samples[0] = 8000;
    samples[1] = -4000;
    samples[1998] = 100;
    plugin->Process(samples.data(), 1000);
    EXPECT_EQ(samples[0], -4000);
    EXPECT_EQ(samples[1], 2000);
    EXPECT_EQ(samples[1998], -50);
}

TEST_F(LadspaTest, BadPluginsAreRefusedWithAReasonAndTheHostLivesOn)
{
    std::filesystem::path text = folder.write("text.so", "not a library at all");
    chmod(text.c_str(), 0644);
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"crash.so", "crashed"},
        {"hang.so", "did not finish its check run"},
        {"noentry.so", "failed its check run: the library holds no LADSPA plug-in"},
        {"text.so", "failed its check run: not a plug-in library"},
        {"missing.so", "no such plug-in file"},
        {"", "not a plain file name"},
        {"../gain.so", "not a plain file name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(LadspaPlugin::Load(folder.path(), c.name, 44100, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(LadspaTest, FilesAndFoldersOthersMayWriteAreNotLoaded)
{
    std::string error;
    chmod(folder.file("gain.so").c_str(), 0775);
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "gain.so", 44100, error));
    EXPECT_NE(error.find("plug-in file may be written by others"), std::string::npos) << error;
    chmod(folder.file("gain.so").c_str(), 0755);
    chmod(folder.path().c_str(), 0777);
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "gain.so", 44100, error));
    EXPECT_NE(error.find("plug-in folder may be written by others"), std::string::npos) << error;
    chmod(folder.path().c_str(), 0700);
    // A link in the folder is not followed to a library elsewhere, and the reason says so.
    std::filesystem::create_symlink(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / "gain.so", folder.file("link.so"));
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "link.so", 44100, error));
    EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
    EXPECT_FALSE(LadspaPlugin::Load(folder.file("none"), "gain.so", 44100, error));
    EXPECT_NE(error.find("folder does not exist"), std::string::npos) << error;
}

// The user's own folder and the system's plug-in folders (root's, closed to others) are loaded
// from; a folder of another user is not.
TEST_F(LadspaTest, APluginFolderBelongsToTheUserOrToTheSystem)
{
    EXPECT_EQ(CheckPluginFolder(folder.path()), "");
    EXPECT_EQ(CheckPluginFolder("/usr/lib"), "");
    if (geteuid() != 0)
        return;  // only root can give a folder to another user
    const std::filesystem::path others = folder.file("others");
    std::filesystem::create_directories(others);
    chmod(others.c_str(), 0755);
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckPluginFolder(others), "the plug-in folder belongs to another user");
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
        std::string error;
        const bool loaded = LadspaPlugin::Load(plugins, "gain.so", 44100, error) != nullptr;
        EXPECT_EQ(loaded, c.loads) << std::oct << c.parentMode << ": " << error;
        if (!c.loads) {
            EXPECT_NE(
                error.find(parent.string() + " above the plug-in folder may be written by others"),
                std::string::npos)
                << error;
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
            std::string error;
            const bool refused = !LadspaPlugin::Load(folder.path(), "exit.so", 44100, error);
            std::_Exit(refused && error.find("ended without its report") != std::string::npos ? 3
                                                                                              : 4);
        },
        testing::ExitedWithCode(3), "");
}

// The check runs on a thread of its own: the caller polls it and takes the plug-in, or the
// reason it was refused, once it has finished.
TEST_F(LadspaTest, ALoadInTheBackgroundHandsOverThePluginOrTheReason)
{
    struct Case {
        const char* name;
        const char* reason;  // empty: loaded
    } cases[] = {{"gain.so", ""}, {"crash.so", "crashed"}, {"missing.so", "no such plug-in file"}};
    for (const Case& c : cases) {
        LadspaPluginLoad load(folder.path(), c.name, 44100);
        while (!load.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::string error;
        std::unique_ptr<LadspaPlugin> plugin = load.Take(error);
        EXPECT_EQ(plugin != nullptr, *c.reason == 0) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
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
        std::string error;
        EXPECT_NE(load->Take(error), nullptr) << error;
    }
}
