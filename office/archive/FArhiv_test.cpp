// The archive window on a station of its own: an archive made, listed, checked and restored,
// and a damaged one told and refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "office/archive/ArchiveStation.h"
#include "office/archive/FArhiv.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/ShellTestStation.h"
#include "office/shell/ZelmoraBackup.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "shared/station/DataBaseCheck.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;

class ArchiveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        fs::create_directories(station.home.path() / "Report");
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), (station.home.path() / "Report").string()});
        station.dialogs.Answer(mrYesToAll);
        TDataBaseCheck check;
        check.VersionText = MainVersion.Text;
        ASSERT_TRUE(check.VerifyDataBases());
        station.dialogs.clear();
    }

    size_t Songs() const
    {
        return paradox::ParadoxTable::Open(bases / "BaseSong.db", {paradox::OpenMode::ReadOnly})
            ->RecordCount();
    }

    void AddSong() const
    {
        auto table = paradox::ParadoxTable::Open(bases / "BaseSong.db");
        paradox::WriteStatement st(*table);
        st.Append({paradox::Value::Text("\\NEW.MP3")});
        st.Commit();
    }

    ShellTestStation station;
    fs::path bases;
};

TEST_F(ArchiveWindow, AnArchiveIsMadeCheckedAndRestored)
{
    TArhForm form;
    EXPECT_EQ(ArhForm, &form);
    EXPECT_EQ(form.windowTitle().toStdString(), "Архивирование баз и их обслуживание");
    EXPECT_EQ(form.ListBase->count(), kTableCount - 2);
    ASSERT_TRUE(form.SBExport->isEnabled());
    AddSong();
    form.SBExport->click();
    // The archive made says where it was written.
    const std::vector<TRestorePoint> archives = ReadRestorePoints(ArchiveFolderOf(bases));
    ASSERT_EQ(archives.size(), 1u);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtInformation);
    const std::string told = station.dialogs.asked()[0].message.text;
    const std::string where =
        "Архив записан и проверен: " + archives[0].File.string() + "\rТаблиц в архиве: ";
    ASSERT_EQ(told.rfind(where, 0), 0u) << told;
    EXPECT_GT(std::stoi(told.substr(where.size())), 1) << told;
    EXPECT_EQ(ReadLastArchive(), std::to_string(static_cast<int>(Date())));
    ASSERT_EQ(form.ListRestore->count(), 1);

    station.dialogs.clear();
    form.ListRestore->setCurrentRow(0);
    form.SBCheck->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Архив в порядке"), std::string::npos);

    AddSong();
    AddSong();
    ASSERT_EQ(Songs(), 3u);
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    form.SBRestore->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("заменить текущие активные базы"),
              std::string::npos);
    EXPECT_EQ(station.dialogs.asked()[1].message.text, "Восстановление выполнено!");
    EXPECT_EQ(Songs(), 1u);
}

TEST_F(ArchiveWindow, ADamagedArchiveIsToldAndNotRestored)
{
    fs::create_directories(ArchiveFolderOf(bases));
    station.home.write("Bases/Archive/ZM20240131-140500.zip", "PK\x03\x04 cut");
    TArhForm form;
    ASSERT_EQ(form.ListRestore->count(), 1);
    form.ListRestore->setCurrentRow(0);
    form.SBCheck->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Архив повреждён"), std::string::npos);

    AddSong();
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    form.SBRestore->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_NE(station.dialogs.asked()[1].message.text.find("не прошёл проверку"),
              std::string::npos);
    EXPECT_EQ(Songs(), 1u);
}

TEST_F(ArchiveWindow, TheLaunchersArchiveLeavesNoWindowOpen)
{
    ArchiveTablesNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ArhForm, nullptr);
    EXPECT_EQ(ReadRestorePoints(ArchiveFolderOf(bases)).size(), 1u);
}

TEST_F(ArchiveWindow, TheMaintenanceDeletesARowOfAMissingFileAndUnticksTheItem)
{
    const fs::path jingles = station.home.path() / "Jingles";
    fs::create_directories(jingles);
    OfficeSettings.Jingles = jingles.string();
    {
        auto table = paradox::ParadoxTable::Open(bases / "Jingles.db");
        paradox::WriteStatement st(*table);
        st.Append({paradox::Value::Text("Default"), paradox::Value::Text("Gone"),
                   paradox::Value::Text("\\GONE.WAV")});
        st.Commit();
    }
    TArhForm form;
    for (int row = 0; row < form.ListBases->count(); ++row)
        form.ListBases->item(row)->setCheckState(row == 2 ? Qt::Checked : Qt::Unchecked);
    station.dialogs.Answer(mrYes);
    form.SBCheckBase->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Файл " + (jingles / "GONE.WAV").string() + " не найден. Удалить запись?");
    EXPECT_EQ(paradox::ParadoxTable::Open(bases / "Jingles.db", {paradox::OpenMode::ReadOnly})
                  ->RecordCount(),
              0u);
    EXPECT_EQ(form.ListBases->item(2)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(form.SBCheckBase->isEnabled());
}

TEST_F(ArchiveWindow, TheSynchronisationRefusesAFolderWithoutTheSchedulersTables)
{
    TArhForm form;
    form.EPGPath->setText(QString::fromStdString((station.home.path() / "none").string()));
    form.SBRunImport->click();
    form.EPGPath->setText(QString::fromStdString(bases.string()));
    form.SBRunImport->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Папка " + (station.home.path() / "none").string() + " не существует!");
    EXPECT_EQ(station.dialogs.asked()[1].message.text,
              "Синхронизация невозможна: не найдена база Song.db");
}

}  // namespace
