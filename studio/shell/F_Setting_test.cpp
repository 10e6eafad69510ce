/*
 * Runs the settings dialog against a test station whose ini text each case supplies. The saving
 * cases fill the controls with FullScreenParm, change them directly and call SaveClick or
 * StoreScreenParm, then look at StudioSettings, often after loading the ini again. Messages go to
 * a ScriptedDialogService installed for a scope, so a refusal appears in its asked list. The
 * players, theme colours and relay source list are global, so cases that set them up clear or
 * restore them at the end. The relay and meter rules are plain functions, tested without a dialog.
 */
#include "studio/shell/F_Setting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

#include "platform/testing/TypeKeys.h"
#include "platform/ui/Dialogs.h"
#include "shared/ProgramKind.h"
#include "shared/ShippedLanguage.h"
#include "shared/ZMPassword.h"
#include "shared/audio/Filters.h"
#include "shared/audio/MixShapesTestFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioPresent.h"
#include "studio/shell/StudioTestStation.h"

namespace {

// Builds the four relay sources from short rows of type, PID, silence mode and target. Targets are
// written counting from 1, as in the expected arguments, and stored counting from 0, so target 2
// becomes SilenceSrc 1. Sources without a row keep their defaults. At most four rows may be given,
// since the index is not checked.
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

// Each row breaks one rule and expects its message name with the source numbers, counted from 1.
// In the first row source 2 has mode 2 and target 2, which is itself, so the answer is SourceSelf
// with 2. The last row is consistent although source 2 also points at itself, because its mode 0
// leaves the target unused.
TEST(SettingsDialog, RelaySourcesAreCheckedBeforeSaving)
{
    struct Case {
        std::array<TRelaySourceSettings, 4> sources;
        int defaultSource;
        std::string name;
        std::vector<int> args;
    };
    // SourceOff carries the target first and then the source pointing at it: source 1 names source
    // 3, which has no type, giving 3 and 1. The default source counts from 1 too, so 0 is an
    // error, and 1 fails in the NoDefaultSource row because the first type is empty even though
    // the second is set.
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
    // The same sources that gave SourceSelf pass once the relay is off.
    EXPECT_TRUE(CheckRelaySources(cases[0].sources, 1, false).name.empty());
}

// The password field starts empty even though a password is set, so the stored value cannot be
// read from the dialog. Saving a typed one must replace the old password and leave only a hash in
// Access.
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
    // Loading again makes the checks below look at what reached the ini rather than at what the
    // dialog left in memory.
    LoadStudioSettings();
    EXPECT_TRUE(IsPasswordHash(StudioSettings.Access));
    EXPECT_TRUE(SettingsPasswordMatches("new"));
    EXPECT_FALSE(SettingsPasswordMatches("old"));
}

// An empty on-air device refuses the save: one error message is shown and the dialog does not
// finish with mrOk. The ini names no device either, and the field is emptied so that a device
// picked while filling cannot satisfy the check.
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
    // This has to be an ASSERT, since the next line reads the first entry.
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
}

// In LedMode 16 is "Vertical" and 32 is "Smooth"; in MaskShow the upper four bits are the deep
// ranges. The first row has 0xF3 with vertical but no smooth, so the upper bits go and 0x03
// remains.
TEST(SettingsDialog, MeterRules)
{
    struct Case {
        int meter;
        TIndicatorSetting typed;
        uint8_t previous;
        TIndicatorSetting expected;
    };
    // The last row fixes the order of the rules. Meter 4 may not be vertical, so 16 is dropped
    // first and the deep ranges in 0xF0 may stay. With the range rule first, 0xF0 would be cut to
    // 0 and the previous mask 0x22 would come back instead.
    const std::vector<Case> cases = {
        {0, {0xF3, 16 | 1}, 0x01, {0x03, 16 | 1}},          // vertical without smooth: no deep ranges
        {1, {0xF3, 16 | 32 | 1}, 0x01, {0xF3, 16 | 32 | 1}}, // with smooth they stay
        {2, {0xF3, 16 | 1}, 0x01, {0xF3, 1}},               // the pre-listen meter is never vertical
        {0, {0x00, 1}, 0x0A, {0x0A, 1}},                    // the last range cannot be unticked
        {4, {0xF0, 16}, 0x22, {0xF0, 0}},
    };
    for (const Case& c : cases) {
        const TIndicatorSetting result = ApplyMeterRules(c.meter, c.typed, c.previous);
        EXPECT_EQ(result.MaskShow, c.expected.MaskShow) << c.meter;
        EXPECT_EQ(result.LedMode, c.expected.LedMode) << c.meter;
    }
}

// Takes values from the ini into the controls, through one refused save and one accepted save, and
// back from the ini. AddCuts=5 is 4 + 1, so the first and third boxes are ticked and the middle
// one is not. DelayHoldAdv=754 is 12 minutes 34 seconds.
TEST(SettingsDialog, PagesRoundTripThroughTheStationIni)
{
    StudioTestStation station("Air_Device=memory\nUse_Listen=0\nUse_Retrans=1\nAddCuts=5\nDelayHoldAdv=754\nMuteOn=40\n"
                              "Delete_Jingle=9\n");
    // The source list has to be set before the dialog is built and filled, or "Relay" would not be
    // among the choices looked up below.
    RelaySourceTypes = [] { return std::vector<std::string>{"Relay", "Line"}; };
    StudioSettings.Sources[0].SrcMode = "Relay";
    TF_Setting dialog;
    dialog.FullScreenParm();
    // The ini gives 9 for Delete_Jingle, a value that is not kept: it has become 0 by now.
    EXPECT_EQ(StudioSettings.Delete_Jingle, 0);
    EXPECT_TRUE(dialog.CBAddCuts[0]->isChecked());
    EXPECT_FALSE(dialog.CBAddCuts[1]->isChecked());
    EXPECT_TRUE(dialog.CBAddCuts[2]->isChecked());
    EXPECT_EQ(dialog.TEHoldAdv->time(), QTime(0, 12, 34));
    EXPECT_EQ(dialog.CBSrcMode->currentText(), "Relay");
    // The first source still has its default silence mode, in which the replacement source cannot
    // be edited.
    EXPECT_FALSE(dialog.SESilenceSrc->isEnabled());

    // The second source gets the same type and PID as the first: refused on saving.
    dialog.SourceTabs->setCurrentIndex(1);
    dialog.CBSrcMode->setCurrentIndex(dialog.CBSrcMode->findText("Relay"));
    dialog.SEPID->setValue(1);
    for (auto& [field, edit] : dialog.FolderEdits)
        edit->setText(QString::fromStdString(station.folder().path().string()));
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialog.SaveClick();
    EXPECT_NE(dialog.result(), mrOk);
    ASSERT_EQ(dialogs.asked().size(), 1u);

    // PID 7 makes the second source differ from the first, so the same dialog, still open after
    // the refusal, can now be saved.
    dialog.SEPID->setValue(7);
    dialog.RBSilenceMode[2]->setChecked(true);
    // The control counts sources from 1 and the setting from 0, so 1 here is read back as
    // SilenceSrc 0.
    dialog.SESilenceSrc->setValue(1);
    // Ticking the middle box adds bit 2 to the 5 from the ini, which gives the 7 expected after
    // loading.
    dialog.CBAddCuts[1]->setChecked(true);
    // The slider moves in steps of ten: 18 here is Size_RunStr 180.
    dialog.TBRunStr->setValue(18);
    dialog.MeterTabs->setCurrentIndex(3);
    dialog.CBMeterRanges[7]->setChecked(true);
    dialog.SaveClick();
    EXPECT_EQ(dialog.result(), mrOk);
    // The count is still the one message of the refused save, so the second save asked nothing.
    EXPECT_EQ(dialogs.asked().size(), 1u);
    RelaySourceTypes = nullptr;

    // The settings are emptied first, so the StudioSettings values checked below can only have
    // come from loading.
    StudioSettings = TStudioSettings{};
    LoadStudioSettings();
    EXPECT_EQ(StudioSettings.AddCuts, 7);
    EXPECT_EQ(StudioSettings.DelayHoldAdv, 754);
    EXPECT_EQ(StudioSettings.MuteOn, 40);
    EXPECT_EQ(StudioSettings.Sources[1].SrcMode, "Relay");
    EXPECT_EQ(StudioSettings.Sources[1].PID, 7);
    EXPECT_EQ(StudioSettings.Sources[1].SilenceMode, 2);
    EXPECT_EQ(StudioSettings.Sources[1].SilenceSrc, 0);
    EXPECT_EQ(Size_RunStr, 180);
    // The eighth range box is bit 7, 0x80, and it was ticked while the tab of meter 3 was chosen.
    // Saving has to store the meter on show as well, without another change of tab.
    EXPECT_TRUE(StudioSettings.Indicators[3].MaskShow & 0x80);
}

// Follows plug-ins from the folder list into the air player's chain. Two real plug-ins and two
// empty files are laid out; the empty dsp_c.dll is listed but fails to load, while other.dll is
// not listed at all, which leaves three entries. PluginList and the chain must agree in order
// after adding, moving and removing.
TEST(SettingsDialog, PluginsComeFromTheUsersFolderAndKeepTheirChainOrder)
{
    StudioTestStation station("Air_Device=memory\nUse_Retrans=0\n");
    const std::filesystem::path plugins = station.folder().file("Plugins");
    std::filesystem::copy_file(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / "gain.so", plugins / "dsp_a.dll");
    std::filesystem::copy_file(std::filesystem::path(ZM_TEST_PLUGIN_DIR) / "invert.so", plugins / "dsp_b.so");
    for (const char* name : {"dsp_c.dll", "other.dll"})
        station.folder().write(std::string("Plugins/") + name, "");
    // A folder open to other users is not listed: its plug-ins could be anyone's code.
    std::filesystem::permissions(plugins, std::filesystem::perms::group_write, std::filesystem::perm_options::add);
    ListDspPlugins(StudioSettings.Plugins);
    EXPECT_TRUE(DspFileList.empty());
    std::filesystem::permissions(plugins, std::filesystem::perms::group_write, std::filesystem::perm_options::remove);
    ListDspPlugins(StudioSettings.Plugins);
    CreateStudioPlayers();
    // The reference belongs to the air player, so it is good only until FreeStudioPlayers. The
    // dialog lives in an inner block and is gone before that.
    const TFilters& chain = *StudioPlayers[AirPlayer]->Plugins();
    {
        TF_Setting dialog;
        dialog.FullScreenParm();
        ASSERT_EQ(dialog.LBFound->count(), 3);
        ScriptedDialogService dialogs;
        ScopedDialogService scope(dialogs);
        for (int row : {0, 1, 2}) {
            dialog.LBFound->setCurrentRow(row);
            dialog.AddPlugin();
        }
        // The checks run while the interface goes on; their answers come in the order asked.
        EXPECT_EQ(chain.Count(), 0);
        // The answers arrive through the event loop, so it is pumped until both good plug-ins are
        // in the chain and the bad one has been reported. The ten-second limit turns a lost answer
        // into a failed check rather than an endless wait.
        QElapsedTimer waited;
        waited.start();
        while ((dialogs.asked().empty() || chain.Count() < 2) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The file that is no plug-in is refused by the player, said so, and not added.
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].message.text,
                  "DSP-плагин «dsp_c.dll» не подключён: это не библиотека плагина: файл слишком "
                  "короткий");
        EXPECT_EQ(StudioSettings.PluginList, (std::vector<std::string>{"dsp_a.dll", "dsp_b.so"}));
        ASSERT_EQ(chain.Count(), 2);
        dialog.LBActive->setCurrentRow(1);
        dialog.MovePlugin(-1);
        EXPECT_EQ(StudioSettings.PluginList, (std::vector<std::string>{"dsp_b.so", "dsp_a.dll"}));
        EXPECT_EQ(chain.Name(0), "DSP_B.SO");
        // The selection follows the moved plug-in to the top, so a second step up changes nothing.
        // Had it stayed on row 1, this call would swap the two back.
        dialog.MovePlugin(-1);
        EXPECT_EQ(StudioSettings.PluginList, (std::vector<std::string>{"dsp_b.so", "dsp_a.dll"}));
        dialog.PluginProperties();
        ASSERT_EQ(dialogs.asked().size(), 2u);
        // The place is counted from 1, so the selected plug-in at chain index 0 is reported as
        // place 1.
        EXPECT_NE(dialogs.asked()[1].message.text.find("Место в цепочке эфирного плеера: 1"), std::string::npos);
        // The selected plug-in is dsp_b.so, so dsp_a.dll must be the one left in both the list and
        // the chain.
        dialog.RemovePlugin();
        EXPECT_EQ(StudioSettings.PluginList, (std::vector<std::string>{"dsp_a.dll"}));
        ASSERT_EQ(chain.Count(), 1);
        EXPECT_EQ(chain.Name(0), "DSP_A.DLL");
    }
    FreeStudioPlayers();
}

// Return in the plug-in folder field lists that folder again; it does not reach the dialog,
// whose default button would save and close it.
TEST(SettingsDialog, AHoldTimeIsTakenAsTyped)
{
    // The stored 754 seconds show as 12:34. Typing 05 with the cursor in the seconds must replace
    // 34 as a whole and leave the minutes alone, giving 12:05.
    StudioTestStation station("Air_Device=memory\nUse_Listen=0\nUse_Retrans=0\nDelayHoldAdv=754\n");
    TF_Setting dialog;
    dialog.FullScreenParm();
    // The edit sits on one of several pages, and it has to be on the visible one before it can be
    // clicked and typed into.
    for (int page = 0; page < dialog.Pages->count(); ++page)
        if (dialog.Pages->widget(page)->isAncestorOf(dialog.TEHoldAdv))
            dialog.Pages->setCurrentIndex(page);
    dialog.show();
    dialog.activateWindow();
    // Lets the pending show and activation events run before the click.
    QApplication::processEvents();
    ClickInEdit(*dialog.TEHoldAdv, 4);  // in the seconds of 12:34
    TypeKeys(*dialog.TEHoldAdv, "05");
    EXPECT_EQ(dialog.TEHoldAdv->time().toString("mm:ss").toStdString(), "12:05");
}

// Both Return and the keypad Enter must list the folder again and stop there. An ignored key press
// climbs to the parent widgets, and QDialog answers it by clicking its default button, so the
// field has to consume it.
TEST(SettingsDialog, ReturnInThePluginFolderListsItInsteadOfSaving)
{
    StudioTestStation station("Air_Device=memory\nUse_Listen=0\nUse_Retrans=0\n");
    const std::filesystem::path ladspa = station.folder().file("ladspa");
    std::filesystem::create_directories(ladspa);
    // The permissions are set outright so that the result does not depend on the umask: a folder
    // that the group can write to would not be listed.
    std::filesystem::permissions(
        ladspa, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
    station.folder().write("ladspa/amp.so", "");
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TF_Setting dialog;
    dialog.FullScreenParm();
    dialog.show();
    dialog.EPlugins->setFocus();
    dialog.EPlugins->setText(QString::fromStdString(ladspa.string()));
    // The typed folder is already listed here, before any key. The file written next can therefore
    // appear only if the folder is read again.
    ASSERT_EQ(dialog.LBFound->count(), 1);
    station.folder().write("ladspa/delay.so", "");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dialog.EPlugins, &press);
    }
    EXPECT_EQ(StudioSettings.Plugins, ladspa.string());
    ASSERT_EQ(dialog.LBFound->count(), 2);
    EXPECT_EQ(dialog.LBFound->item(1)->text(), "delay.so");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), mrOk);
    EXPECT_TRUE(dialogs.asked().empty());
}

// The place group shows for mode 1 and hides as soon as the third radio button is chosen, before
// anything is stored.
TEST(SettingsDialog, VideoPlaceIsOfferedOnlyForAWindowWithoutTitle)
{
    StudioTestStation station("Air_Device=memory\nUse_Listen=0\nUse_Retrans=0\nEnableVideo=1\nVideoMode=1\n"
                              "VideoW_X=5000\n");
    TF_Setting dialog;
    dialog.FullScreenParm();
    auto* place = dialog.findChild<QGroupBox*>("GBVideoPlace");
    ASSERT_NE(place, nullptr);
    // The dialog is not shown in this case, so isVisible would be false either way; isHidden tells
    // whether the group itself was hidden.
    EXPECT_FALSE(place->isHidden());
    const auto radios = dialog.findChild<QGroupBox*>("RGVideoMode")->findChildren<QRadioButton*>();
    radios[2]->setChecked(true);
    EXPECT_TRUE(place->isHidden());
    for (auto& [field, edit] : dialog.FolderEdits)
        edit->setText(QString::fromStdString(station.folder().path().string()));
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    ASSERT_TRUE(dialog.StoreScreenParm());
    EXPECT_EQ(StudioSettings.VideoMode, 2);
    // The ini's 5000 lies beyond the largest position accepted and is stored as 3072, even though
    // the place group is hidden.
    EXPECT_EQ(StudioSettings.VideoW_X, 3072) << "clamped to the screen range";
}

// The relay-source tabs and the meter tabs are drawn in the theme's colours: the chosen tab
// on the information-panel colour, the others on the background.
TEST(SettingsDialog, SourceAndMeterTabsAreDrawnInTheThemeColours)
{
    StudioTestStation station("Air_Device=memory\nUse_Listen=0\n");
    // The palette is global; this copy goes back at the end so that later cases draw with the
    // usual colours.
    const auto kept = ThemeColors;
    TF_Setting dialog;
    dialog.FullScreenParm();
    // The colours change after the dialog is built and filled, so the tab bars must look them up
    // when they paint.
    ThemeColors[tcBack] = 0x000000;
    ThemeColors[tcPanHigh] = 0x0000FF;  // red, in the 0x00BBGGRR form
    for (QTabBar* tabs : {dialog.SourceTabs, dialog.MeterTabs}) {
        // No layout has run for a dialog that was not shown, so the bar gets its natural size here
        // before its tabs are measured.
        tabs->resize(tabs->sizeHint());
        tabs->setCurrentIndex(1);
        const QImage image = tabs->grab().toImage();
        // Two pixels inside the corner is tab background, clear of the caption text.
        const QPoint chosen = tabs->tabRect(1).topLeft() + QPoint(2, 2);
        const QPoint other = tabs->tabRect(0).topLeft() + QPoint(2, 2);
        // Tab rectangles are in logical pixels and the grabbed image is in device pixels, hence
        // the factor: at a ratio of 2 the point (2, 2) is read at (4, 4).
        EXPECT_EQ(image.pixelColor(chosen * image.devicePixelRatio()), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(other * image.devicePixelRatio()), QColor(0, 0, 0));
    }
    ThemeColors = kept;
}

// Without players there would be no devices to list, so opening the dialog has to create both.
// They remain after it is cancelled, and the case frees them.
TEST(SettingsDialog, OpenedBeforeThePlayersExistItMakesThemForItsDeviceLists)
{
    StudioTestStation station("Air_Device=memory\nUse_Retrans=0\nUse_Listen=0\n");
    FreeStudioPlayers();
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    bool shown = false;
    // Answers the form in place of a user. The cast relies on ShowStudioSettings opening a
    // TF_Setting, and the flag proves that the check inside really ran.
    dialogs.AnswerForm([&shown](QDialog& form) {
        shown = true;
        auto& dialog = static_cast<TF_Setting&>(form);
        EXPECT_GE(dialog.CBAirCard->findText("memory"), 0);
        return mrCancel;
    });
    ShowStudioSettings();
    EXPECT_TRUE(shown);
    EXPECT_NE(StudioPlayers[AirPlayer], nullptr);
    EXPECT_NE(StudioPlayers[ListenPlayer], nullptr);
    FreeStudioPlayers();
}

// The threshold must reach players in two ways: when they are created from loaded settings, and
// when a save changes it while they exist.
TEST(SettingsDialog, TheAutoMixThresholdReachesBothPlayersWhenLoadedAndWhenSaved)
{
    StudioTestStation station(
        "Air_Device=memory\nUse_Retrans=0\nUse_Listen=0\nAutoMix_Level=-30\n");
    // Players left from before would hold another threshold, so they are made anew under this
    // station's ini.
    FreeStudioPlayers();
    CreateStudioPlayers();
    for (const auto& player : StudioPlayers)
        EXPECT_EQ(player->AutoMixLevel, -30);

    TF_Setting dialog;
    dialog.FullScreenParm();
    auto* threshold = dialog.findChild<QSlider*>("TBAutoMix");
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->value(), -30);
    threshold->setValue(-18);
    for (auto& [field, edit] : dialog.FolderEdits)
        edit->setText(QString::fromStdString(station.folder().path().string()));
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    dialog.SaveClick();
    ASSERT_EQ(dialog.result(), mrOk);
    // These are the same players as before the save, so the new value was handed to them without
    // creating them again.
    for (const auto& player : StudioPlayers)
        EXPECT_EQ(player->AutoMixLevel, -18);
    FreeStudioPlayers();
}

namespace {

// The settings dialog with the studio's language file as the system ships it, and with none.
class SettingsDialogLanguage : public testing::TestWithParam<bool> {
protected:
    // Members are built in this order and destroyed in reverse. The language file comes last
    // because it lies in the program folder that home provides.
    ScopedProgramKind kind{TProgramKind::Studio};
    StudioTestStation station{"Air_Device=memory\nUse_Retrans=0\nUse_Listen=0\n"};
    MixShapesTestFolder home;  // the program folder, where the language file lies
    // True puts the shipped language file in place, false runs without one.
    ShippedLanguage language{"ZMStudio", GetParam()};
};

}  // namespace

// The level meters' options, the plug-in page and the relay's debug mode were built with English
// captions.
TEST_P(SettingsDialogLanguage, ItsEnglishCaptionsSpeakTheLanguage)
{
    // The title takes the version while the dialog is being built, so the made-up numbers are
    // needed only around the constructor. The first three are joined by dots and the fourth is the
    // build.
    const TZMVesionInfo version = StudioVersion;
    StudioVersion = {1, 2, 3, 4, ""};
    TF_Setting dialog;
    StudioVersion = version;
    const auto* pages = dialog.findChild<QListWidget*>("PageTree");
    ASSERT_NE(pages, nullptr);
    ASSERT_GT(pages->count(), 4);
    // Each row holds a name for the failure text, the caption found, the caption expected with the
    // language file and the one expected without it. The title is the same in both.
    ExpectCaptions(
        {{"title", dialog.windowTitle(), "Настройки Студии. Версия 1.2.3, сборка 4",
          "Настройки Студии. Версия 1.2.3, сборка 4"},
         {"plug-in page", pages->item(4)->text(), "Плагины", "PlugIns"},
         {"CBGrayscale", ChildText<QCheckBox>(dialog, "CBGrayscale"), "Оттенки серого",
          "Grayscale"},
         {"CBVertical", ChildText<QCheckBox>(dialog, "CBVertical"), "Вертикально", "Vertical"},
         {"CBSmooth", ChildText<QCheckBox>(dialog, "CBSmooth"), "Плавно", "Smooth"},
         {"CBHideMarks", ChildText<QCheckBox>(dialog, "CBHideMarks"), "Без делений", "Hide marks"},
         {"CBMono", ChildText<QCheckBox>(dialog, "CBMono"), "Моно", "Mono"},
         {"CBDebugMode", ChildText<QCheckBox>(dialog, "CBDebugMode"),
          "Отладочный режим для файлов DSF", "Enable \"Debug mode\" for DSF files"}},
        GetParam());
}

// Runs the case twice, without the language file and with it.
INSTANTIATE_TEST_SUITE_P(ShippedOrNone, SettingsDialogLanguage, testing::Bool());
