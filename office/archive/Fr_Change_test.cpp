// The exchange window on a station of its own: the buttons the access mode allows, a ZIP of
// the music side, and an import from a folder lacking a table that the user stops.
#include <gtest/gtest.h>

#include <QPushButton>

#include "office/archive/Fr_Change.h"
#include "office/archive/WorkWindowTestSupport.h"
#include "office/shell/ShellTestStation.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/ChildProcess.h"
#include "shared/station/DataBaseCheck.h"

namespace {

namespace fs = std::filesystem;

class ExchangeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        bases = station.home.path() / "Bases";
        remote = station.home.path() / "Remote";
        fs::create_directories(bases);
        fs::create_directories(remote);
        station.WriteProductIni("Demo=Demo.ini\n");
        station.home.write("Demo.ini", "[Settings]\nExChange=" + remote.string() + "\n");
        SelectStation("Demo");
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        station.dialogs.Answer(mrYesToAll);
        TDataBaseCheck check;
        ASSERT_TRUE(check.VerifyDataBases());
        station.dialogs.clear();
    }

    size_t Songs() const
    {
        return paradox::ParadoxTable::Open(bases / "BaseSong.db", {paradox::OpenMode::ReadOnly})
            ->RecordCount();
    }

    ShellTestStation station;
    fs::path bases;
    fs::path remote;
};

TEST_F(ExchangeWindow, TheAccessModeDecidesTheButtons)
{
    OfficeSettings.AccMode = 1;
    TFrmChange window;
    EXPECT_EQ(window.EPath->text().toStdString(), remote.string());
    EXPECT_TRUE(window.SBI0->isEnabled());
    EXPECT_FALSE(window.SBI1->isEnabled());
    EXPECT_FALSE(window.SBE0->isEnabled());
    EXPECT_FALSE(window.SBE1->isEnabled());
    EXPECT_TRUE(window.SBE2->isEnabled());
    for (QPushButton* zip : {window.SBZ0, window.SBZ1, window.SBZ2})
        EXPECT_TRUE(zip->isEnabled());
    OfficeSettings.AccMode = 0;
}

TEST_F(ExchangeWindow, AFolderWithADriveLetterShowsAsTheFolderOnDisk)
{
    station.home.write("Demo.ini", "[Settings]\nExChange=D:\\remote\n");
    SetDriveTable({{'D', station.home.path()}});
    ClearStoredPathCache();
    {
        TFrmChange window;
        EXPECT_EQ(window.EPath->text().toStdString(), remote.string());
    }
    SetDriveTable({});
    ClearStoredPathCache();
}

TEST_F(ExchangeWindow, AnExportReachesTheRemoteFolderAndAnImportCanBeStopped)
{
    TFrmChange window;
    station.dialogs.Answer(mrYes);
    window.SBE1->click();
    EXPECT_TRUE(fs::exists(remote / "BaseSong.db"));
    EXPECT_FALSE(fs::exists(remote / "AdvRoll.db"));
    ASSERT_FALSE(station.dialogs.asked().empty());
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Обмен базами выполнен");

    fs::remove(remote / "BaseSong.db");
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrNo);
    window.SBI1->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_NE(station.dialogs.asked()[1].message.text.find("отсутствует"), std::string::npos);
    EXPECT_TRUE(fs::exists(bases / "BaseSong.db"));

    station.dialogs.clear();
    window.SBZ1->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Архив сохранён"), std::string::npos);
}

// The windows that read the tables go before an import replaces them, as before a restore; one
// that keeps its user's unsaved work keeps the tables as they are.
TEST_F(ExchangeWindow, AnImportClosesTheOtherWindowsFirst)
{
    TFrmChange window;
    station.dialogs.Answer(mrYes);
    window.SBE1->click();
    TSavingWindow card(bases / "BaseSong.db", "Библиотека");
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    window.SBI1->click();
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(Songs(), 0u) << "a window's save went into the loaded table";

    card.show();
    card.close();  // saves a song the exchange folder lacks
    TSavingWindow kept(bases / "BaseSong.db", "Медиаплан");
    kept.Refuse = true;
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    window.SBI1->click();
    EXPECT_TRUE(kept.isVisible());
    EXPECT_EQ(Songs(), 1u);
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[1].message.text,
              "Окно «Медиаплан» не закрыто. Базы не загружены.");
    kept.Refuse = false;
}

// The presenter texts moved to the advertising side by another office, a real second process,
// after this one opened the window: the export without advertising leaves them.
TEST_F(ExchangeWindow, TheSidesAreTheStationsAsTheyStandNow)
{
    TFrmChange window;
    ASSERT_TRUE(RunInChildProcess([] {
        TIniFile(ZMIni.IniFileName).WriteBool("Settings", "ModeAdsText", true);
        return true;
    }));
    station.dialogs.Answer(mrYes);
    window.SBE1->click();
    EXPECT_TRUE(fs::exists(remote / "BaseSong.db"));
    EXPECT_FALSE(fs::exists(remote / "TextNet.db"));
    EXPECT_FALSE(fs::exists(remote / "TextSet.db"));
}

}  // namespace
