/*
 * These tests drive the office settings through their whole path: from a station ini into the
 * global OfficeSettings, through SaveSettings or the TSetForm window, and back to the ini. A save
 * is given the settings as they were last shown and as they are now, so it can tell its own
 * changes from those another office stored meanwhile. Other offices are played by real child
 * processes that share only the ini file with the test. Messages are recorded in station.dialogs,
 * where a test queues its answers before the call that asks. The last part checks the window's
 * layout and its captions.
 */
#include "office/shell/OfficeSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "office/shell/FDialog.h"
#include "office/shell/FWaitDevice.h"
#include "office/shell/SharedSettings.h"
#include "office/shell/ShellTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/IniLockChild.h"
#include "shared/Engine.h"
#include "shared/ShippedLanguage.h"
#include "shared/ZMPassword.h"

namespace {

// Every test body starts with the station "Demo" selected but its ini not yet written. The body
// writes that ini first and then calls LoadSettings, since the load reads the selected station's
// file.
class SettingsTest : public testing::Test {
protected:
    // The order matters: the product ini has to name Demo before the station list is loaded, and
    // the list has to be loaded before a station can be picked from it.
    SettingsTest()
    {
        station.WriteProductIni("Demo=Demo.ini\n");
        LoadStationList();
        SelectStation("Demo");
    }
    std::string IniValue(const char* section, const char* key)
    {
        TIniFile ini(station.Path("Demo.ini"));
        return ini.ReadString(section, key, "<none>");
    }

    ShellTestStation station;
};

} // namespace

TEST_F(SettingsTest, StoredSettingsLoadBackAlike)
{
    station.WriteStationIni("Demo.ini", true);
    ASSERT_TRUE(LoadSettings());
    // Taken before the edits below. SaveSettings compares it with the edited settings, so a
    // reading taken after them would show no change to store.
    const TOfficeSettings shown = ReadStationSettings();
    // A reference, so each line below edits the global itself.
    TOfficeSettings& s = OfficeSettings;
    s.Music = s.Music + "\\";  // stored without the trailing backslash
    s.ModeAdsMiniList = true;
    s.AccMode = 2;
    s.AccRun = HashPassword("start", 10);
    s.Password = HashPassword("set", 10);
    s.Device = "memory";
    s.OutputMode = 1;
    s.ReadTag_Lirycist = 3;
    s.ReadTag_Source1 = 1;
    s.ReadTag_Source2 = 2;
    s.QuickOpen = true;
    s.NoUpdate = true;
    s.Bitrate = 48000;
    s.ExportBTN = true;
    // A copy, needed because the global is reset before the comparison.
    const TOfficeSettings saved = s;
    ASSERT_TRUE(SaveSettings(s, shown).Stored);

    // Wipes the memory, so that the values checked below can only have come from the ini.
    OfficeSettings = TOfficeSettings{};
    ASSERT_TRUE(LoadSettings());
    const TOfficeSettings& l = OfficeSettings;
    // saved.Music still ends with the backslash added above; the loaded path comes back without
    // it.
    EXPECT_EQ(l.Music, ExcludeBackslash(saved.Music));
    EXPECT_EQ(l.Bases, saved.Bases);
    EXPECT_EQ(l.Report, saved.Report);
    EXPECT_TRUE(l.ModeAdsMiniList);
    EXPECT_FALSE(l.ModeAdsText);
    EXPECT_EQ(l.AccMode, 2);
    // The password is checked against the loaded hash and not compared as text, since only the
    // hash is stored.
    EXPECT_TRUE(CheckPassword("start", l.AccRun).matches);
    EXPECT_TRUE(CheckPassword("set", l.Password).matches);
    EXPECT_EQ(l.Device, "memory");
    EXPECT_EQ(l.OutputMode, 1);
    EXPECT_EQ(l.ReadTag_Lirycist, 3);
    EXPECT_EQ(l.ReadTag_Source1, 1);
    EXPECT_EQ(l.ReadTag_Source2, 2);
    EXPECT_TRUE(l.QuickOpen);
    EXPECT_TRUE(l.NoUpdate);
    EXPECT_EQ(l.Bitrate, 48000);
    EXPECT_TRUE(l.ExportBTN);
    EXPECT_EQ(IniValue("Office", "Write_Tag"), "<none>") << "written by its owner only";
    // The plain password must not show up anywhere in the stored value.
    EXPECT_EQ(IniValue("Office", "AccRun").find("start"), std::string::npos);
}

TEST_F(SettingsTest, OutOfRangeValuesLoadValid)
{
    // Two values that are not accepted, one that is, and one key left out: a rate of 22050 loads
    // as 44100, mode 5 loads as 1, MuffleLiner keeps its 35, and the absent MuffleVoice gets 20.
    station.WriteStationIni("Demo.ini", true, "[Office]\nBitrate=22050\nOutputMode=5\nMuffleLiner=35\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(OfficeSettings.Bitrate, 44100);
    EXPECT_EQ(OfficeSettings.OutputMode, 1);
    EXPECT_EQ(OfficeSettings.MuffleLiner, 35);
    EXPECT_EQ(OfficeSettings.MuffleVoice, 20);
}

TEST_F(SettingsTest, AFirstRunLoadsDefaultsAndReportsFalse)
{
    // The ini names no folders at all, so every path below is a default. AccMode is there to show
    // that a load reporting false has still read the keys that exist.
    station.home.write("Demo.ini", "[Office]\nAccMode=1\n");
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(OfficeSettings.Bases, "C:\\Zelmora");
    EXPECT_EQ(OfficeSettings.Music, "C:\\Zelmora\\Music");
    // The drive of the default folders is the user's own data folder.
    EXPECT_EQ(ResolveStoredPath(OfficeSettings.Music), station.Path("data/zelmora/Zelmora/Music"));
    EXPECT_EQ(ReadMoneySettings().Currency, "руб.");
    EXPECT_EQ(OfficeSettings.AccMode, 1);
}

TEST_F(SettingsTest, MissingFoldersWarnAndReportFalse)
{
    station.WriteStationIni("Demo.ini", false);
    EXPECT_FALSE(LoadSettings());
    // An ASSERT, because the next line takes the first element. The count also shows that the load
    // stops at one message, about the report folder, however many folders are absent.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    const std::string& text = station.dialogs.asked()[0].message.text;
    EXPECT_EQ(text, "Каталог с базами отчетов " + OfficeSettings.Report + " не найден!\rБудет выполнен переход к настройкам");
}

TEST_F(SettingsTest, SavingWithoutADatabaseFolderWritesNothing)
{
    station.WriteStationIni("Demo.ini", false);
    LoadSettings();
    // The load has already recorded its own warning about folders. Without this the count below
    // would include it.
    station.dialogs.clear();
    const TOfficeSettings shown = ReadStationSettings();
    // A real change, so that an ini without the key proves the save was dropped and not that there
    // was nothing to write.
    OfficeSettings.AccMode = 2;
    EXPECT_FALSE(SaveSettings(OfficeSettings, shown).Stored);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Каталог с базами " + OfficeSettings.Bases + " не существует");
    EXPECT_EQ(IniValue("Office", "AccMode"), "<none>");
}

TEST_F(SettingsTest, AnOlderScrambledPasswordIsReplacedByItsHash)
{
    station.WriteStationIni("Demo.ini", true, "[Office]\nAccRun=" + ScrambleText("old") + "\n");
    ASSERT_TRUE(LoadSettings());
    // The old form is still accepted as a password, but marked as due for replacement by a hash.
    EXPECT_TRUE(CheckPassword("old", OfficeSettings.AccRun).needsRehash);
    // The first argument picks the key: true for AccRun, false for Password. The second is the
    // stored text the caller believes it is replacing, the third the new hash. Both the ini and
    // OfficeSettings have to change, as the next two checks show.
    ReplaceStoredPassword(true, OfficeSettings.AccRun, HashPassword("old", 10));
    EXPECT_TRUE(IsPasswordHash(IniValue("Office", "AccRun")));
    EXPECT_TRUE(CheckPassword("old", OfficeSettings.AccRun).matches);
}

TEST_F(SettingsTest, LanguageAndArchiveDateKeys)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    // The ini has no language key yet, so this is the default name.
    EXPECT_EQ(ReadLanguageSetting(), "Russian.lng");
    WriteLanguageSetting("English.lng");
    EXPECT_EQ(IniValue("Language", "Language"), "English.lng");
    WriteLastArchiveDate();
    // The archive date is kept with the databases, in their own ZM.ini and not in the station's
    // ini, as a whole day number.
    TIniFile zm(std::filesystem::path(OfficeSettings.Bases) / "ZM.ini");
    EXPECT_EQ(zm.ReadInteger("Setting", "LastBackupBases", 0), static_cast<int>(Date()));
}

// Another office, a real second process, stores settings after this one started: its money
// settings and requisites, a password, a folder side. This office's settings window then
// stores a sample rate: only that is written, and every value of the other office stays.
TEST_F(SettingsTest, TheSettingsWindowWritesOnlyWhatItChanged)
{
    station.WriteStationIni("Demo.ini", true);
    ASSERT_TRUE(LoadSettings());
    // Hashed before the child starts, so both processes hold the same text and the ini can be
    // compared with it exactly.
    const std::string password = HashPassword("other", 10);
    // What the child does to OfficeSettings stays in the child's memory. This process still holds
    // the values loaded above, so at the window's save it is out of date in every key the child
    // stores. A step that fails in the child returns false and ends the test here.
    ASSERT_TRUE(RunInChildProcess([&] {
        if (!LoadSettings())
            return false;
        const TOfficeSettings shown = ReadStationSettings();
        OfficeSettings.Password = password;
        OfficeSettings.ModeAdsText = true;
        if (!SaveSettings(OfficeSettings, shown).Stored)
            return false;
        TIniFile ini(station.Path("Demo.ini"));
        ini.WriteString("Settings", "Rate", "12");
        ini.WriteString("Settings", "UseRate", "1");
        ini.WriteString("Settings", "TAC", "20");
        ini.WriteString("Settings", "Name", "Радио Город");
        return true;
    }));

    TSetForm form;
    // The one edit made in the window, and so the one key its save may write.
    form.CBBitrate->setCurrentText("96000");
    ASSERT_TRUE(form.StoreSettings());
    EXPECT_EQ(IniValue("Office", "Bitrate"), "96000");
    EXPECT_EQ(IniValue("Office", "Password"), password);
    EXPECT_EQ(IniValue("Settings", "ModeAdsText"), "1");
    EXPECT_EQ(IniValue("Settings", "Rate"), "12");
    EXPECT_EQ(IniValue("Settings", "UseRate"), "1");
    EXPECT_EQ(IniValue("Settings", "TAC"), "20");
    EXPECT_EQ(IniValue("Settings", "Name"), "Радио Город");
    // Only the child set this flag, so finding it here shows that the save also brought the
    // station's values into this process.
    EXPECT_TRUE(OfficeSettings.ModeAdsText) << "read again once stored";
}

// A setting another office stored meanwhile that this office's window changed too: the first
// save writes nothing and names it; the next one writes this office's value over it.
TEST_F(SettingsTest, ASettingChangedMeanwhileHereAndThereIsToldBeforeItIsWritten)
{
    station.WriteStationIni("Demo.ini", true);
    ASSERT_TRUE(LoadSettings());
    // Opened and edited before the child saves, so the window's idea of the stored rate is older
    // than the 48000 the child writes.
    TSetForm form;
    form.CBBitrate->setCurrentText("96000");
    // A second edit that no other office touches. It shows below whether a refused save still
    // writes the settings that are not in dispute.
    form.CBAdsText->setChecked(true);
    ASSERT_TRUE(RunInChildProcess([] {
        if (!LoadSettings())
            return false;
        // The child loads first and compares with that reading, so its own save meets no conflict.
        const TOfficeSettings shown = ReadStationSettings();
        OfficeSettings.Bitrate = 48000;
        return SaveSettings(OfficeSettings, shown).Stored;
    }));

    station.dialogs.clear();
    EXPECT_FALSE(form.StoreSettings());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtWarning);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("изменены: Частота дискретизации, Гц."),
              std::string::npos)
        << station.dialogs.asked()[0].message.text;
    EXPECT_EQ(IniValue("Office", "Bitrate"), "48000");
    // The refusal covers the whole save: the advert flag had no conflict, yet it is held back
    // together with the rate.
    EXPECT_NE(IniValue("Settings", "ModeAdsText"), "1") << "nothing written";

    // Nothing is edited between the two calls. Having been told once is enough for the same 96000
    // to go through, and the held-back flag goes with it.
    EXPECT_TRUE(form.StoreSettings());
    EXPECT_EQ(IniValue("Office", "Bitrate"), "96000");
    EXPECT_EQ(IniValue("Settings", "ModeAdsText"), "1");
}

// Another office, a real second process, stores a setting while this office's settings window
// is open (the window opened after this office read its settings at its start), and this office
// changes the same setting: the save writes nothing and names the setting as the window shows
// it; the window shows what the station holds now, with the user's change. "Отмена" closes it;
// opened again, the window shows the station's value, and a save of another setting keeps it.
// Whether the setting is the sample rate or the settings password.
TEST_F(SettingsTest, ARefusedSettingIsNeverWrittenBackByALaterSaveOfAnother)
{
    const std::string pw1 = HashPassword("pw1", 10);
    const std::string pw2 = HashPassword("pw2", 10);
    // Each row runs the whole scenario for one setting: the key, the value the other office
    // stores, the edit made in this window, and the caption the refusal must name.
    const struct {
        const char* key;
        std::string others;  // as the other office stores it
        std::function<void(TSetForm&)> change;
        const char* caption;
    } cases[] = {
        {"Bitrate", "48000", [](TSetForm& form) { form.CBBitrate->setCurrentText("32000"); },
         "Частота дискретизации, Гц"},
        {"Password", pw2,
         [](TSetForm& form) {
             // Both boxes need the same text, or the window would not count the password as
             // changed and there would be no conflict to refuse.
             form.EditPass->setText("pw3");
             form.EditPass2->setText("pw3");
         },
         "Пароль настроек"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Rewritten for each row, so the second does not start from what the first left behind.
        station.WriteStationIni("Demo.ini", true, "[Office]\nPassword=" + pw1 + "\n");
        ASSERT_TRUE(LoadSettings());
        {
            // The window lives in a block of its own, so it is gone before the next one is opened.
            TSetForm form;
            ASSERT_TRUE(RunInChildProcess([&] {
                TIniFile ini(station.Path("Demo.ini"));
                ini.WriteString("Office", c.key, c.others);
                // A key the user does not touch. It lets the test see that the refused save
                // refreshed the window with the station's values.
                ini.WriteString("Office", "NoUpdate", "1");
                return true;
            }));
            c.change(form);
            station.dialogs.clear();
            EXPECT_FALSE(form.StoreSettings());
            ASSERT_EQ(station.dialogs.asked().size(), 1u);
            // The colon before the caption and the full stop after it pin the list to exactly this
            // one setting.
            EXPECT_NE(station.dialogs.asked()[0].message.text.find(std::string("изменены: ") +
                                                                   c.caption + "."),
                      std::string::npos)
                << station.dialogs.asked()[0].message.text;
            EXPECT_TRUE(form.CBNewVersion->isChecked()) << "the station's setting shown";
            form.BtnCancel->click();
        }
        // Neither the refused save nor the cancel may have touched the other office's value.
        EXPECT_EQ(IniValue("Office", c.key), c.others);

        TSetForm again;
        EXPECT_TRUE(again.CBNewVersion->isChecked()) << "the window shows what the station holds";
        // An edit unrelated to the refused one. If the refused value had lingered in
        // OfficeSettings, this save would write 32000 or the hash of "pw3" over the other office's
        // value.
        again.CBExport->setChecked(true);
        ASSERT_TRUE(again.StoreSettings());
        EXPECT_EQ(IniValue("Office", c.key), c.others);
        EXPECT_EQ(IniValue("Office", "ExportBTN"), "1");
        EXPECT_EQ(IniValue("Office", "NoUpdate"), "1");
    }
}

// Another office, a real second process, stores a key of the station ini while this office's
// write that depends on that key waits for the ini's lock: the settings window's save of a
// sample rate changed here too, and the hash that replaces an older scrambled settings password
// typed right. This office checks the key once it has the lock, so it finds the other office's
// value and keeps it, never writing over it unasked.
TEST_F(SettingsTest, AKeyAnotherOfficeStoresWhileAWriteWaitsIsCheckedNotOverwritten)
{
    const std::string scrambled = ScrambleText("old");
    const std::string pw2 = HashPassword("pw2", 10);
    // Each row pairs a key with a write that depends on it. The write returns a short text on how
    // it ended, which is compared with met.
    const struct {
        const char* key;
        std::string others;                  // as the other office stores it
        std::function<std::string()> write;  // what this office's write met
        const char* met;
    } cases[] = {
        {"Bitrate", "48000",
         [] {
             const TOfficeSettings shown = ReadStationSettings();
             // A copy is edited, so OfficeSettings itself keeps the loaded rate and only the
             // save's result tells what happened.
             TOfficeSettings edited = shown;
             edited.Bitrate = 32000;
             const TSettingsSave saved = SaveSettings(edited, shown);
             // A refusal lists each conflicting key with the rate the station holds. With 48000
             // stored by the other office and 32000 wanted here, the single conflict builds
             // "refused: Bitrate 48000".
             std::string met = saved.Stored ? "stored" : "refused:";
             for (const std::string& key : saved.Conflicts)
                 met += " " + key + " " + std::to_string(saved.Station.Bitrate);
             return met;
         },
         "refused: Bitrate 48000"},
        {"Password", pw2,
         [&] {
             // The scrambled text is what this office believes is stored, but by the time the lock
             // is free the ini holds pw2. The two differ, so the new hash is not written and
             // OfficeSettings takes over pw2.
             ReplaceStoredPassword(false, scrambled, HashPassword("old", 10));
             return std::string(OfficeSettings.Password == pw2 ? "kept" : "replaced");
         },
         "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        station.WriteStationIni("Demo.ini", true, "[Office]\nPassword=" + scrambled + "\n");
        ASSERT_TRUE(LoadSettings());
        // The other process: its function stores the row's key while it has the ini locked.
        IniLockChild other(station.Path("Demo.ini"),
                           [&](TIniFile& ini) { ini.WriteString("Office", c.key, c.others); });
        std::string met;
        // Runs this office's write against the held lock, so its check of the key has to come
        // after the other office's store. The value of met is set inside the call and stays empty
        // if the write never ran.
        EXPECT_EQ(other.LetGoWhileWaiting([&] { met = c.write(); }), "changed");
        EXPECT_EQ(met, c.met);
        EXPECT_EQ(IniValue("Office", c.key), c.others);
    }
}

// --- The window --------------------------------------------------------------------------

TEST_F(SettingsTest, WindowResetsASecondSourceWithoutAFirst)
{
    // The second source is set while the first is 0, and the lyricist index is beyond what its box
    // offers.
    station.WriteStationIni("Demo.ini", true, "[Office]\nReadTag_Source1=0\nReadTag_Source2=2\nReadTag_Lirycist=9\n");
    LoadSettings();
    // Building the window is enough to correct the settings: the second source falls from 2 to 0
    // in OfficeSettings as well as in its box, with no save.
    TSetForm form;
    EXPECT_FALSE(form.CBSource2->isEnabled());
    EXPECT_EQ(form.CBSource2->currentIndex(), 0);
    EXPECT_EQ(OfficeSettings.ReadTag_Source2, 0);
    EXPECT_EQ(form.CBAuthorT->currentIndex(), 0) << "an index the box does not have becomes 0";
    // Choosing a first source unlocks the second box and reaches OfficeSettings at once.
    form.CBSource1->setCurrentIndex(2);
    EXPECT_TRUE(form.CBSource2->isEnabled());
    EXPECT_EQ(OfficeSettings.ReadTag_Source1, 2);
}

TEST_F(SettingsTest, DifferentPasswordTextsChangeNothing)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    const std::string before = OfficeSettings.Password;
    TSetForm form;
    form.EditPass->setText("abc");
    form.EditPass2->setText("abd");
    // The label turns red as soon as the two texts differ, before any save.
    EXPECT_EQ(form.LRetSett->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Differing texts do not block the save; it succeeds and leaves the password out.
    ASSERT_TRUE(form.StoreSettings());
    EXPECT_EQ(OfficeSettings.Password, before);
    // Read with an empty default, so both an absent key and an empty one pass.
    EXPECT_EQ(TIniFile(station.Path("Demo.ini")).ReadString("Office", "Password", ""), "");
}

TEST_F(SettingsTest, WindowStoresTypedPasswordsHashedAndTheDevice)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    TSetForm form;
    form.EditPassRun->setText("Start1");
    form.EditPassRun2->setText("Start1");
    // Black is the state of two equal texts, the counterpart of the red above.
    EXPECT_EQ(form.LRetRun->palette().color(QPalette::WindowText), QColor(Qt::black));
    form.CBBitrate->setCurrentText("96000");
    ASSERT_TRUE(form.StoreSettings());
    const std::string stored = IniValue("Office", "AccRun");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(CheckPassword("Start1", stored).matches);
    EXPECT_EQ(IniValue("Office", "Bitrate"), "96000");
    EXPECT_EQ(IniValue("Language", "Language"), "<none>") << "no language chosen";
}

TEST_F(SettingsTest, CancelPutsBackWhatTheWindowChanged)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    {
        TSetForm form;
        form.CBAdsMini->setChecked(true);
        // The window edits the global directly, before any save. That is why closing it by cancel
        // has to undo the change.
        EXPECT_TRUE(OfficeSettings.ModeAdsMiniList);
        form.BtnCancel->click();
    }
    EXPECT_FALSE(OfficeSettings.ModeAdsMiniList);
}

TEST_F(SettingsTest, SavingANewDatabaseFolderCreatesTheTables)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    TSetForm form;
    // Only a path: the folder does not exist, which is what makes the save ask whether to create
    // it.
    const std::filesystem::path bases = station.Path("NewBases");
    form.EBase->setText(QString::fromStdString(bases.string()));
    // Answers are used in the order the questions come, so the one for creating the folder is
    // queued first.
    station.dialogs.Answer(mrYes);    // create the missing database folder
    station.dialogs.Answer(mrOk);     // "Базы Zelmora созданы!"
    ASSERT_TRUE(form.StoreSettings());
    EXPECT_TRUE(std::filesystem::exists(bases / "BaseSong.db"));
    EXPECT_TRUE(std::filesystem::exists(bases / "AdvRoll.db"));
    EXPECT_EQ(IniValue("Settings", "Bases"), bases.string());
    bool told = false;
    // Searches all recorded messages, as the creation message need not be the only one. A result
    // of 0 means the text starts with it.
    for (const auto& asked : station.dialogs.asked())
        told = told || asked.message.text.find("Базы Zelmora созданы!") == 0;
    EXPECT_TRUE(told);
}

TEST_F(SettingsTest, ARefusedFolderKeepsTheWindowOpenWithoutStoring)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    TSetForm form;
    form.EMusic->setText(QString::fromStdString(station.Path("NoMusic").string()));
    // Declines the question about the absent music folder, and the save gives up without storing
    // the path.
    station.dialogs.Answer(mrNo);
    EXPECT_FALSE(form.StoreSettings());
    EXPECT_NE(IniValue("Settings", "Music"), station.Path("NoMusic").string());
}

TEST_F(SettingsTest, EveryPathIsReadableAtTheDefaultSizeAndTheEditsGrowWithTheWindow)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    TSetForm form;
    // Paths of a station's usual length, whatever the length of the tests' temporary folder.
    const QString folder = "/srv/zelmora/st_Demo.ini_";
    form.EBase->setText(folder + "Bases");
    form.EMusic->setText(folder + "Music");
    form.EAds->setText(folder + "Advertisting");
    form.EShape->setText(folder + "Shape");
    form.show();
    // The layout gives the edits their real widths only once the window is shown and its events
    // are handled, so measuring earlier would be meaningless.
    QApplication::processEvents();
    for (QLineEdit* edit : {form.EBase, form.EMusic, form.EAds, form.EShape}) {
        const int textWidth = edit->fontMetrics().horizontalAdvance(edit->text());
        // The text's width plus 8 pixels, since the edit's frame and margins take some of its own
        // width.
        EXPECT_GE(edit->width(), textWidth + 8) << edit->objectName().toStdString() << " " << edit->text().toStdString();
    }
    for (const char* box : {"ECardOut", "CBBitrate", "CBLanguage"}) {
        bool labelled = false;
        // A box counts as labelled when some label with text names it as its buddy.
        for (QLabel* label : form.findChildren<QLabel*>())
            labelled = labelled || (label->buddy() && label->buddy()->objectName() == box && !label->text().isEmpty());
        EXPECT_TRUE(labelled) << box;
    }
    // Of the 300 pixels added to the window's width, more than 100 have to reach the edit.
    const int before = form.EAds->width();
    form.resize(form.width() + 300, form.height() + 100);
    QApplication::processEvents();
    EXPECT_GT(form.EAds->width(), before + 100);
}

namespace {

// The settings and the device wait with the language file the system ships, and with none.
class ShellWindowsLanguage : public SettingsTest, public testing::WithParamInterface<bool> {
protected:
    // Runs even when an ASSERT leaves the test early, so the device wait does not stay open for
    // the next test. The language is still there at this point, as members are destroyed after
    // this body.
    ~ShellWindowsLanguage() override
    {
        WaitOutputDevice(0);
        ResumeWaitDevice();
    }

    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

// Captions built in English: the voice-track folder's and the device wait's; and the input
// dialog, built without a caption, which the window system titled with the program's name.
TEST_P(ShellWindowsLanguage, TheVoiceTrackFolderTheDeviceWaitAndTheInputSpeakTheLanguage)
{
    station.WriteStationIni("Demo.ini", true);
    LoadSettings();
    TSetForm form;
    // Opens the wait window, which the destructor closes again with 0.
    WaitOutputDevice(1);
    ASSERT_NE(WaitDeviceWindow(), nullptr);
    station.dialogs.clear();
    // Queued beforehand, so the input dialog ends at once and only its caption is recorded.
    station.dialogs.Answer(mrCancel);
    InputTextDialog("", "Наименование", 0);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    // Each row gives a name for the failure message, the text found, and its Russian and English
    // wordings.
    ExpectCaptions(
        {{"voice-track folder", ChildText<QLabel>(form, "LabFolder15"), "Войс-треки", "VoiceTrack"},
         {"device wait", WaitDeviceWindow()->windowTitle(), "Ожидание устройства вывода",
          "Wait output device"},
         {"input", QString::fromStdString(station.dialogs.asked()[0].formCaption), "Ввод данных",
          ""}},
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(ShippedOrNone, ShellWindowsLanguage, testing::Bool());
