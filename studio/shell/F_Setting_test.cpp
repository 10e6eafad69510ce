#include "studio/shell/F_Setting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/Dialogs.h"
#include "shared/ZMPassword.h"
#include "studio/shell/StudioTestStation.h"

namespace {

std::array<TRelaySourceSettings, 4> Sources(std::initializer_list<std::tuple<const char*, int, int, int>> rows)
{
    std::array<TRelaySourceSettings, 4> sources{};
    size_t i = 0;
    for (const auto& [type, pid, mode, target] : rows) {
        sources[i].SrcMode = type;
        sources[i].PID = static_cast<int16_t>(pid);
        sources[i].SilenceMode = mode;
        sources[i].SilenceSrc = target - 1;
        ++i;
    }
    return sources;
}

} // namespace

TEST(SettingsDialog, RelaySourcesAreCheckedBeforeSaving)
{
    struct Case {
        std::array<TRelaySourceSettings, 4> sources;
        int defaultSource;
        std::string name;
        std::vector<int> args;
    };
    const std::vector<Case> cases = {
        {Sources({{"A", 1, 0, 1}, {"B", 1, 2, 2}}), 1, "SourceSelf", {2}},
        {Sources({{"A", 5, 0, 1}, {"B", 1, 0, 2}, {"A", 5, 0, 3}}), 1, "EqualSources", {1, 3}},
        {Sources({{"A", 1, 1, 2}, {"B", 1, 1, 1}}), 1, "SourceCycled", {2}},
        {Sources({{"A", 1, 1, 7}}), 1, "SourceError", {7}},
        {Sources({{"A", 1, 2, 3}}), 1, "SourceOff", {3, 1}},
        {Sources({{"A", 1, 0, 1}}), 0, "ErrDefaultSource", {}},
        {Sources({{"", 1, 0, 1}, {"B", 1, 0, 2}}), 1, "NoDefaultSource", {}},
        {Sources({{"A", 1, 1, 2}, {"B", 1, 0, 2}}), 1, "", {}},
    };
    for (const Case& c : cases) {
        const TSourceCheck check = CheckRelaySources(c.sources, c.defaultSource, true);
        EXPECT_EQ(check.name, c.name) << c.name;
        EXPECT_EQ(check.args, c.args) << c.name;
    }
    EXPECT_TRUE(CheckRelaySources(cases[0].sources, 1, false).name.empty());
}

TEST(SettingsDialog, TheStoredPasswordIsNeverShownAndATypedOneIsStoredHashed)
{
    StudioTestStation station("Air_Device=memory\nUse_Retrans=0\nUse_Listen=0\n");
    SetSettingsPassword("old");
    TF_Setting dialog;
    dialog.FullScreenParm();
    EXPECT_TRUE(dialog.EPassword->text().isEmpty());
    for (auto& [field, edit] : dialog.FolderEdits)
        edit->setText(QString::fromStdString(station.folder().path().string()));
    dialog.EPassword->setText("new");
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialog.SaveClick();
    EXPECT_EQ(dialog.result(), mrOk);
    LoadStudioSettings();
    EXPECT_TRUE(IsPasswordHash(StudioSettings.Access));
    EXPECT_TRUE(SettingsPasswordMatches("new"));
    EXPECT_FALSE(SettingsPasswordMatches("old"));
}

TEST(SettingsDialog, NoOnAirDeviceKeepsTheDialogOpen)
{
    StudioTestStation station("Use_Retrans=0\n");
    TF_Setting dialog;
    dialog.FullScreenParm();
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    for (auto& [field, edit] : dialog.FolderEdits)
        edit->setText(QString::fromStdString(station.folder().path().string()));
    dialog.CBAirCard->setCurrentText("");
    dialog.SaveClick();
    EXPECT_NE(dialog.result(), mrOk);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
}
