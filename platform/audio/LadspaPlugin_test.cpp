#include "platform/audio/LadspaPlugin.h"

#include <gtest/gtest.h>

#include "platform/testing/Sanitizers.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"

namespace {

// The test plug-ins copied into a private folder, as a station's plug-in folder is kept.
class LadspaTest : public testing::Test {
protected:
    LadspaTest()
    {
        chmod(folder.path().c_str(), 0700);
        for (const char* name : {"gain.so", "invert.so", "crash.so", "noentry.so"}) {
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
        {"crash.so", kCrashedChildReason},
        {"noentry.so", "failed its check run"},
        {"text.so", "failed its check run"},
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
    // A link in the folder is not followed to a library elsewhere.
    std::filesystem::create_symlink(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / "gain.so", folder.file("link.so"));
    EXPECT_FALSE(LadspaPlugin::Load(folder.path(), "link.so", 44100, error));
    EXPECT_FALSE(LadspaPlugin::Load(folder.file("none"), "gain.so", 44100, error));
    EXPECT_NE(error.find("folder does not exist"), std::string::npos) << error;
}
