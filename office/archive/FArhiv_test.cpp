// The archive window on a station of its own: an archive made, listed, checked and restored,
// and a damaged one told and refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "office/archive/ArchiveStation.h"
#include "office/archive/FArhiv.h"
#include "office/archive/HandshakeChildTestSupport.h"
#include "office/archive/PricesTestSupport.h"
#include "office/archive/TableArchive.h"
#include "office/archive/WorkWindowTestSupport.h"
#include "office/shell/ExchangeRate.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/SharedSettings.h"
#include "office/shell/ShellTestStation.h"
#include "office/shell/ZelmoraBackup.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/ChildProcess.h"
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

    // The price of the one cell of the station's price grid (AdvCost).
    double Price() const
    {
        const auto table =
            paradox::ParadoxTable::Open(bases / "AdvCost.db", {paradox::OpenMode::ReadOnly});
        return table->Snapshot()->Get(0, *table->FindField("FCost")).asFloat();
    }

    void SetPrice(double price) const { SetGridPrice(bases / "AdvCost.db", price); }

    static void SetUseRate(bool useRate)
    {
        TIniFile(ZMIni.IniFileName).WriteBool("Settings", "UseRate", useRate);
    }

    void AddSong() const
    {
        auto table = paradox::ParadoxTable::Open(bases / "BaseSong.db");
        paradox::WriteStatement st(*table);
        st.Append({paradox::Value::Text("\\NEW.MP3")});
        st.Commit();
    }

    // Restores the first restore point of the kind (an archive or a daily backup), confirmed.
    void Restore(TArhForm& form, bool archive)
    {
        form.ReadRestores();
        for (int row = 0; row < form.ListRestore->count(); ++row)
            if (form.ListRestore->item(row)->data(Qt::UserRole + 1).toBool() == archive) {
                form.ListRestore->setCurrentRow(row);
                break;
            }
        station.dialogs.Answer(mrYes);
        form.SBRestore->click();
    }

    std::vector<std::string> Told() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : station.dialogs.asked())
            texts.push_back(asked.message.text);
        return texts;
    }

    ShellTestStation station;
    fs::path bases;
    int savedLockWait = paradox::DefaultLockTimeoutMs();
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

// A window that read the tables before the restore is gone before the tables are replaced, so
// that it neither shows nor saves back what it read; the one that keeps its user's unsaved work
// keeps the tables as they are.
TEST_F(ArchiveWindow, TheOtherWindowsCloseBeforeTheirTablesAreRestored)
{
    TArhForm form;
    AddSong();
    form.SBExport->click();
    AddSong();
    AddSong();
    TSavingWindow card(bases / "BaseSong.db", "Карточка");
    station.dialogs.clear();
    Restore(form, true);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(Songs(), 1u) << "a window's save went into the restored table";
    EXPECT_EQ(Told().back(), "Восстановление выполнено!");

    AddSong();
    TSavingWindow kept(bases / "BaseSong.db", "Медиаплан");
    kept.Refuse = true;
    station.dialogs.clear();
    Restore(form, true);
    EXPECT_TRUE(kept.isVisible());
    EXPECT_EQ(Songs(), 2u);
    EXPECT_EQ(Told().back(), "Окно «Медиаплан» не закрыто. Базы не восстановлены.");
    kept.Refuse = false;
}

// The rate changed from 25 to 50 after the state was saved: its prices come back with 25 and
// the tick "по курсу у.е." as they stood, from an archive and from a daily backup alike.
TEST_F(ArchiveWindow, RestoredPricesComeBackWithTheRateTheyStoodAt)
{
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "daily backup");
        TArhForm form;
        StoreRate(25);
        SetUseRate(true);
        if (archive)
            ASSERT_TRUE(form.ExportBase());
        else
            ASSERT_TRUE(BackupTables({}).Recorded);
        StoreRate(50);
        SetUseRate(false);
        station.dialogs.clear();
        Restore(form, archive);
        EXPECT_EQ(Told(), (std::vector<std::string>{Told().front(), "Восстановление выполнено!"}));
        TIniFile ini(ZMIni.IniFileName);
        EXPECT_EQ(ini.ReadFloat("Settings", "Rate", 0), 25);
        EXPECT_TRUE(ini.ReadBool("Settings", "UseRate", false));
    }
}

// Every price of the station's grid at `price`, as a conversion leaves them.
void ConvertedPrices(paradox::ParadoxTable& table, double price)
{
    const size_t cost = *table.FindField("FCost");
    paradox::WriteStatement st(table);
    for (size_t id = 0; id < st.Base().RecordCount(); ++id)
        st.UpdateFields(id, {{cost, paradox::Value::Float(price)}});
    st.Commit();
}

// Another office's conversion: the prices and their rate, under the prices' hold.
bool ConvertAsAnotherOffice(double price, double rate)
{
    TPricesHold hold;
    ConvertedPrices(hold.Table(), price);
    StoreRate(rate);
    return true;
}

// Rate 6 and prices by it when this office started; another office, a real second process,
// converts them to 12 (1600.00 -> 3200.00). This office's daily backup and archive carry 12
// beside the prices they copy, and a restore brings back 3200.00 with 12, never with 6.
TEST_F(ArchiveWindow, ABackupAndAnArchiveCarryTheRateTheirPricesStandAt)
{
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "daily backup");
        StoreRate(6);
        SetUseRate(true);
        SetPrice(1600);
        TArhForm form;  // this office, started at 6
        ASSERT_TRUE(RunInChildProcess([] { return ConvertAsAnotherOffice(3200, 12); }));

        if (archive) {
            ASSERT_TRUE(form.ExportBase());
            const TArchiveCheck check =
                CheckTableArchive(ReadRestorePoints(ArchiveFolderOf(bases)).front().File);
            EXPECT_EQ(check.Settings, (TArchiveSettings{{"Rate", "12"}, {"UseRate", "1"}}));
        } else {
            ASSERT_TRUE(BackupTables({}).Recorded);
            EXPECT_EQ(BackupCarriedSettings(ReadBackupPoints(bases).front().File),
                      (TCarriedSettings{{"Rate", "12"}, {"UseRate", "1"}}));
        }
        StoreRate(3);
        SetPrice(800);
        station.dialogs.clear();
        Restore(form, archive);
        EXPECT_EQ(Told().back(), "Восстановление выполнено!");
        EXPECT_EQ(Price(), 3200);
        EXPECT_EQ(ReadMoneySettings().Rate, 12);
        fs::remove_all(ArchiveFolderOf(bases));
    }
}

// A conversion another office is making holds the prices while this office's backup runs: the
// prices are not copied with a rate they may not stand at; the backup is not whole and says so,
// and the next one, after the conversion, carries the prices with their new rate.
TEST_F(ArchiveWindow, PricesHeldByAConversionAreNotCopiedWithAnotherRate)
{
    StoreRate(6);
    SetUseRate(true);
    SetPrice(1600);
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The prices converted, the rate not yet stored.
        {
            TPricesHold hold;
            ConvertedPrices(hold.Table(), 3200);
            char byte = 0;
            if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1)
                _exit(1);
            StoreRate(12);
        }
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    paradox::SetDefaultLockTimeoutMs(0);
    const TBackupResult held = BackupTables({});
    paradox::SetDefaultLockTimeoutMs(savedLockWait);
    ASSERT_EQ(write(toChild[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_FALSE(held.Recorded);
    ASSERT_EQ(held.Failed.size(), 1u);
    EXPECT_EQ(held.Failed[0].rfind("AdvCost: ", 0), 0u) << held.Failed[0];
    EXPECT_FALSE(BackupCarriedSettings(ResolveStoredPath(held.Folder)).count("Rate"))
        << "no rate carried beside prices it may not be theirs";

    ASSERT_TRUE(BackupTables({}).Recorded);
    EXPECT_EQ(BackupCarriedSettings(ReadBackupPoints(bases).front().File),
              (TCarriedSettings{{"Rate", "12"}, {"UseRate", "1"}}));
}

// A restored state whose pair the money page would refuse (prices that follow a rate of 0, a
// rate outside the range, or one of more decimals than the station stores) leaves the station's
// pair, with the prices that stand at it, and says why; a sound one comes back, from an archive
// and from a daily backup alike.
TEST_F(ArchiveWindow, APairTheMoneyPageRefusesIsToldAndTheStationKeepsItsOwn)
{
    const char* const decimals = "Курс у.е. задаётся с точностью до 0,01";
    const char* const range = "Курс у.е. должен быть от 0,01 до 100000";
    const char* const notRead = "Курс у.е. не прочитан: это не число";
    const struct {
        const char* rate;     // as the state carries it, with "по курсу у.е." ticked
        const char* refused;  // nullptr: put back
        double putBack;
    } cases[] = {
        {"0", "Курс у.е. не задан", 0},
        {"-0", "Курс у.е. не задан", 0},
        {"0.005", decimals, 0},  // not taken as 0.01
        {"0.001", decimals, 0},
        {"0,005", decimals, 0},
        {"1e-3", decimals, 0},
        {" 0.005", decimals, 0},
        {"5E-3", decimals, 0},
        {"nan", notRead, 0},
        {"inf", notRead, 0},
        {"", notRead, 0},
        {"1.234", decimals, 0},  // not taken as 1.23
        {"-25", range, 0},
        {"25", nullptr, 25},
        {"0.01", nullptr, 0.01},
        {"100", nullptr, 100},
        {"1.5", nullptr, 1.5},
        {"100.00", nullptr, 100},
    };
    for (const bool archive : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(archive ? "archive, " : "daily backup, ") + c.rate);
            TArhForm form;
            StoreRate(50);
            SetUseRate(false);
            SetPrice(200);
            const TCarriedSettings carried = {{"Rate", c.rate}, {"UseRate", "1"}};
            if (archive) {
                fs::create_directories(ArchiveFolderOf(bases));
                WriteTableArchive(ArchivedTableFiles(bases, std::vector<bool>(kTableCount, true)),
                                  ArchiveFileFor(ArchiveFolderOf(bases), Now()), {},
                                  [&](const fs::path&, const std::function<void()>& copy) {
                                      copy();
                                      return carried;
                                  });
            } else {
                ASSERT_TRUE(BackupTables({}).Recorded);
                TIniFile ini(ReadBackupPoints(bases).front().File / BackupIniName);
                for (const auto& [name, value] : carried)
                    ini.WriteString(BackupSettingsSection, name, value);
            }
            station.dialogs.clear();
            Restore(form, archive);
            EXPECT_EQ(Told().back(), "Восстановление выполнено!");
            EXPECT_EQ(Price(), 200) << "the prices stand as they were copied, converted by no rate";
            TIniFile ini(ZMIni.IniFileName);
            if (c.refused) {
                ASSERT_EQ(Told().size(), 3u);
                EXPECT_NE(Told()[1].find(c.refused), std::string::npos) << Told()[1];
                EXPECT_NE(Told()[1].find("оставлен прежним, 50.00"), std::string::npos)
                    << Told()[1];
                EXPECT_EQ(station.dialogs.asked()[1].message.type, mtWarning);
                EXPECT_EQ(ini.ReadFloat("Settings", "Rate", 0), 50);
                EXPECT_FALSE(ini.ReadBool("Settings", "UseRate", true));
            } else {
                EXPECT_EQ(Told().size(), 2u);
                EXPECT_EQ(ini.ReadFloat("Settings", "Rate", 0), c.putBack);
                EXPECT_TRUE(ini.ReadBool("Settings", "UseRate", false));
            }
        }
    }
}

// A backup an earlier version made carries no rate: the rate stays, and a station whose prices
// follow it is told to look at both.
TEST_F(ArchiveWindow, PricesFromAStateWithoutTheirRateAreToldOf)
{
    TArhForm form;
    ASSERT_TRUE(BackupTables({}).Recorded);
    const fs::path day = ReadBackupPoints(bases).front().File;
    TIniFile(day / BackupIniName).EraseSection(BackupSettingsSection);
    StoreRate(50);
    SetUseRate(true);
    station.dialogs.clear();
    Restore(form, false);
    ASSERT_EQ(Told().size(), 3u);
    EXPECT_NE(Told()[1].find("не записан курс у.е."), std::string::npos) << Told()[1];
    EXPECT_NE(Told()[1].find("50.00"), std::string::npos) << Told()[1];
    EXPECT_EQ(ReadMoneySettings().Rate, 50);
    EXPECT_TRUE(ReadMoneySettings().UseRate);

    SetUseRate(false);
    station.dialogs.clear();
    Restore(form, false);
    EXPECT_EQ(Told().size(), 2u) << "prices that follow no rate bill the same by any";
}

// The price and the rate as the station holds them now: the price of the grid's one cell
// divided by the rate stays what it was where the prices stand at their rate.
double PricePerRate(double price)
{
    return price / ReadMoneySettings().Rate;
}

// Another office's conversions, one after another: each under the prices' hold, from the rate
// the station holds then to the other of 12 and 24, the prices read in the statement, as the
// money page converts. A conversion that cannot hold the prices in time is tried again.
// Between two conversions it answers 'p' with 'a' and waits for 'r' to go on; 'q', or the
// test's end, ends it, successfully once it has converted.
int ConvertAgainAndAgain(HandshakeChild& self)
{
    int conversions = 0;
    for (;;) {
        if (self.Waiting()) {
            const std::optional<char> asked = self.Hear();
            if (asked != 'p' || !self.Tell('a') || self.Hear() != 'r')
                return conversions > 0 ? 0 : 1;
        }
        try {
            TPricesHold hold;
            const double rate = RateCents(ReadMoneySettings().Rate);
            const double next = rate == 12 ? 24 : 12;
            paradox::ParadoxTable& table = hold.Table();
            const size_t cost = *table.FindField("FCost");
            paradox::WriteStatement st(table);
            for (size_t id = 0; id < st.Base().RecordCount(); ++id)
                st.UpdateFields(id, {{cost, paradox::Value::Float(
                                                st.Base().Get(id, cost).asFloat() / rate * next)}});
            st.Commit();
            StoreRate(next);
            ++conversions;
        } catch (const std::exception&) {}
    }
}

// Another office converts the prices 12 <-> 24 again and again (a real second process) while
// this office restores, in turn, an archive whose prices stand at 8 (800.00) and a daily backup
// whose prices stand at 6 (300.00): after every restore, with the other office between two
// conversions, the prices stand at the rate the station holds as the restored state had them
// (price per rate 100 or 50); a conversion is wholly before or wholly after a restore.
TEST_F(ArchiveWindow, AConversionInAnotherOfficeIsWhollyBeforeOrAfterARestore)
{
    SetUseRate(true);
    StoreRate(8);
    SetPrice(800);
    TArhForm form;
    ASSERT_TRUE(form.ExportBase());
    StoreRate(6);
    SetPrice(300);
    ASSERT_TRUE(BackupTables({}).Recorded);
    StoreRate(12);
    SetPrice(1000);

    HandshakeChild converter(ConvertAgainAndAgain);
    constexpr int Restores = 6;
    int restored = 0;
    for (int round = 0; round < Restores; ++round) {
        const bool archive = round % 2 == 0;
        SCOPED_TRACE(std::to_string(round) + (archive ? ": archive" : ": daily backup"));
        station.dialogs.clear();
        Restore(form, archive);
        ASSERT_TRUE(converter.Tell('p'));
        ASSERT_EQ(converter.Hear(), 'a');
        if (Told().back() == "Восстановление выполнено!")
            ++restored;
        else
            ADD_FAILURE() << Told().back();
        EXPECT_DOUBLE_EQ(PricePerRate(Price()), archive ? 100 : 50)
            << Price() << " at " << ReadMoneySettings().Rate;
        ASSERT_TRUE(converter.Tell('r'));
    }
    ASSERT_TRUE(converter.Tell('q'));
    EXPECT_EQ(converter.Wait(), 0) << "the other office converted";
    EXPECT_EQ(restored, Restores);
}

// This office's daily backup writes into the weekday folder while another office (a real second
// process) restores from it, asked when the backup has replaced one copy, ten, thirty: the
// restore is refused, saying that a backup is being written there, and the station keeps its
// tables, prices and rate; never the copies of two backups, nor prices beside another's rate.
TEST_F(ArchiveWindow, ARestoreNeverTakesTheFolderABackupWritesInto)
{
    SetUseRate(true);
    StoreRate(6);
    SetPrice(300);
    ASSERT_TRUE(BackupTables({}).Recorded);
    for (const int copied : {1, 10, 30}) {
        SCOPED_TRACE(std::to_string(copied) + " copies replaced");
        const TRestorePoint point = ReadBackupPoints(bases).front();
        StoreRate(8);
        SetPrice(800);
        AddSong();
        const size_t songs = Songs();
        int steps = 0;
        std::string told;
        const TBackupResult backup = BackupTables([&] {
            if (++steps != copied + 1)
                return;
            told = OutputOfChildProcess([&] {
                paradox::SetDefaultLockTimeoutMs(100);
                try {
                    RestoreStation(point);
                    return std::string("restored");
                } catch (const EArchiveError& failure) {
                    return failure.message();
                }
            });
        });
        EXPECT_TRUE(backup.Recorded);
        EXPECT_EQ(told.rfind("В папку " + point.File.string() +
                                 " сейчас записывается резервная копия на другом рабочем месте",
                             0),
                  0u)
            << told;
        EXPECT_EQ(Songs(), songs);
        EXPECT_EQ(Price(), 800);
        EXPECT_EQ(ReadMoneySettings().Rate, 8);
        StoreRate(6);
        SetPrice(300);
    }
}

// A daily backup is restored only as the one chosen, whole: one whose record a later backup has
// replaced since the list was read, or removed (a backup cut off in the folder), is refused,
// the list is read again, and nothing changes.
TEST_F(ArchiveWindow, OnlyTheChosenBackupIsRestoredAndOnlyWhole)
{
    SetUseRate(true);
    StoreRate(6);
    SetPrice(300);
    ASSERT_TRUE(BackupTables({}).Recorded);
    const fs::path folder = ReadBackupPoints(bases).front().File;
    const std::string day = folder.filename().string();
    const struct {
        const char* what;
        std::optional<std::string> record;
        const char* told;
    } cases[] = {
        {"a later backup", "01.02.2030 10:00:00",
         "заменена копией от 01.02.2030 10:00:00. Базы не восстановлены: выберите копию в "
         "списке снова."},
        {"a backup cut off", std::nullopt,
         "не целая: резервное копирование в неё не завершено. Базы не восстановлены."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TIniFile(bases / "ZM.ini").WriteString("Backup", day, DateTimeToStr(Now()));
        StoreRate(8);
        SetPrice(800);
        TArhForm form;
        ASSERT_EQ(form.ListRestore->count(), 1);
        form.ListRestore->setCurrentRow(0);
        {
            TIniFile zm(bases / "ZM.ini");
            if (c.record)
                zm.WriteString("Backup", day, *c.record);
            else
                zm.DeleteKey("Backup", day);
        }
        station.dialogs.clear();
        station.dialogs.Answer(mrYes);
        form.SBRestore->click();
        EXPECT_EQ(Told().back(), "Копия в папке " + folder.string() + " " + c.told);
        EXPECT_EQ(Price(), 800);
        EXPECT_EQ(ReadMoneySettings().Rate, 8);
        EXPECT_EQ(form.ListRestore->count(), c.record ? 1 : 0) << "the list read again";
    }
}

// A conversion another office left unsettled (killed on the way) would store its own rate
// beside restored prices: a restore of the prices is refused until it is settled.
TEST_F(ArchiveWindow, PricesAreNotRestoredWhileAConversionIsLeftUnsettled)
{
    SetUseRate(true);
    StoreRate(6);
    SetPrice(300);
    TArhForm form;
    ASSERT_TRUE(form.ExportBase());
    StoreRate(12);
    SetPrice(600);
    std::ofstream(RateConversionPath()) << "a conversion's record";
    station.dialogs.clear();
    Restore(form, true);
    EXPECT_EQ(Told().back().rfind("Прерванный пересчёт цен по курсу у.е. не завершён", 0), 0u)
        << Told().back();
    EXPECT_NE(Told().back().find("Базы оставлены прежними."), std::string::npos) << Told().back();
    EXPECT_EQ(Price(), 600);
    EXPECT_EQ(ReadMoneySettings().Rate, 12);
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
