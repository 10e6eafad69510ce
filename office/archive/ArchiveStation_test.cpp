// Which tables an archive holds, how archives are named and listed, which archived
// structures this program accepts, and a restore of the station killed at any step.
#include <gtest/gtest.h>

#include <set>

#include "office/archive/ArchiveStation.h"
#include "office/archive/PricesTestSupport.h"
#include "office/shell/ExchangeRate.h"
#include "office/shell/ShellTestStation.h"
#include "office/shell/ZelmoraBackup.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/RestoreJournal.h"
#include "shared/station/RestoreTestSupport.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

TEST(ArchiveStation, TheWorkingDayAndTheReportTablesStayOut)
{
    const std::vector<bool> all(kTableCount, true);
    const auto files = ArchivedTableFiles("/b", all);
    EXPECT_EQ(files.size(), size_t(kTableCount - 2));
    for (const fs::path& file : files) {
        EXPECT_NE(file.filename(), "EditList.db");
        EXPECT_NE(file.filename(), "Rep_.db");
    }
    std::vector<bool> songsOnly(kTableCount, false);
    songsOnly[kBaseSongTable] = true;
    songsOnly[kEditListTable] = true;
    EXPECT_EQ(ArchivedTableFiles("/b", songsOnly), (std::vector<fs::path>{"/b/BaseSong.db"}));

    // A station whose table file is named in other letters than the catalogue's: the programs
    // read it, so it is archived, not left out.
    TempFolder dir;
    dir.write("BASESONG.DB", "");
    EXPECT_EQ(ArchivedTableFiles(dir.path(), songsOnly),
              (std::vector<fs::path>{dir.path() / "BASESONG.DB"}));
}

TEST(ArchiveStation, RestorePointsAreTheArchivesNewestFirst)
{
    TempFolder dir;
    const TDateTime older = EncodeDate(2024, 1, 31) + EncodeTime(14, 5, 0, 0);
    const TDateTime newer = EncodeDate(2024, 2, 1) + EncodeTime(9, 0, 7, 0);
    EXPECT_EQ(ArchiveFileFor(dir.path(), older).filename(), "ZM20240131-140500.zip");
    dir.write(ArchiveFileFor(dir.path(), older).filename().string(), "");
    dir.write(ArchiveFileFor(dir.path(), newer).filename().string(), "");
    for (const char* stray : {"ZM20241331-140500.zip", "ZM20240131-250000.zip", "notes.txt",
                              "ZM20240131-140500.zip.part"})
        dir.write(stray, "");
    const auto points = ReadRestorePoints(dir.path());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].File.filename(), "ZM20240201-090007.zip");
    EXPECT_DOUBLE_EQ(points[0].Made, newer);
    EXPECT_DOUBLE_EQ(points[1].Made, older);
    EXPECT_TRUE(ReadRestorePoints(dir.path() / "none").empty());
}

TEST(ArchiveStation, DailyBackupsWithAReadableDateAreRestorePoints)
{
    TempFolder dir;
    dir.write("ZM.ini",
              "[Backup]\nMonday=29.01.2024 23:59:00\nTuesday=30.01.2024 23:59:01\nFriday=0\n"
              "Sunday=never\n");
    const auto points = ReadBackupPoints(dir.path());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].File, dir.path() / "Backup" / "Tuesday");
    EXPECT_FALSE(points[0].Archive);
    EXPECT_DOUBLE_EQ(points[1].Made, EncodeDate(2024, 1, 29) + EncodeTime(23, 59, 0, 0));
}

TEST(ArchiveStation, OnlyStructuresOfTheCatalogueAreAccepted)
{
    using paradox::FieldType;
    const struct {
        const char* file;
        std::vector<paradox::FieldDef> fields;
        const char* problem;
    } cases[] = {
        {"BaseSong.db", {{"FPath", FieldType::Alpha, 128}, {"fartist", FieldType::Alpha, 64}}, ""},
        {"basesong.DB", {{"FPath", FieldType::Alpha, 128}}, ""},
        {"BaseSong.db",
         {{"FPath", FieldType::Alpha, 128}, {"FHologram", FieldType::Long, 4}},
         "поле FHologram"},
        {"Holograms.db", {{"FPath", FieldType::Alpha, 128}}, "таблица неизвестна"},
    };
    for (const auto& c : cases) {
        const std::string problem = CatalogueStructureProblem(c.file, c.fields);
        if (*c.problem == 0)
            EXPECT_EQ(problem, "") << c.file;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.file << ": " << problem;
    }
}

// The station as a restore leaves it: its prices and songs, and the rate beside the prices.
struct TStationState {
    uint64_t Prices = 0;
    uint64_t Songs = 0;
    std::string Rate;
    std::string UseRate;
    bool operator==(const TStationState&) const = default;
};

// A station of its prices and songs, with an archive of them at the rate 6 and a daily backup
// at 8, itself at 12.
class KilledRestore : public ::testing::Test {
protected:
    void SetUp() override
    {
        bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), (station.home.path() / "Report").string()});
        for (const int table : {kAdvCostTable, kBaseSongTable})
            ASSERT_TRUE(CreateTable(GetTablePath(table), table));
        TIniFile(ZMIni.IniFileName).WriteBool("Settings", "UseRate", true);
        Stand(6, 300, 1);
        std::vector<bool> ticked(kTableCount, false);
        ticked[kAdvCostTable] = ticked[kBaseSongTable] = true;
        WriteTableArchive(ArchivedTableFiles(bases, ticked),
                          ArchiveFileFor(ArchiveFolderOf(bases), Now()), {}, CopyCarryingSettings);
        Stand(8, 400, 2);
        ASSERT_TRUE(BackupTables({}).Recorded);
        Stand(12, 600, 3);
        image = TStationImage(bases, {ZMIni.IniFileName});
    }

    // Prices at `price` beside the rate, and `songs` songs.
    void Stand(double rate, double price, int songs) const
    {
        StoreRate(rate);
        SetGridPrice(bases / "AdvCost.db", price);
        auto table = paradox::ParadoxTable::Open(bases / "BaseSong.db");
        paradox::WriteStatement st(*table);
        for (int song = 0; song < songs; ++song)
            st.Append({paradox::Value::Text("\\SONG" + std::to_string(song) + ".MP3")});
        st.Commit();
    }

    TStationState State() const
    {
        TIniFile ini(ZMIni.IniFileName);
        return {DigestTable(bases / "AdvCost.db").Digest, DigestTable(bases / "BaseSong.db").Digest,
                ini.ReadString("Settings", "Rate", ""), ini.ReadString("Settings", "UseRate", "")};
    }

    ShellTestStation station;
    fs::path bases;
    TStationImage image;
};

// Another office restores the station from an archive, and from a daily backup, and is killed
// (SIGKILL) at each change of files the restore makes, in turn: the settling both programs run
// at their start leaves the station as before the restore or as after it, the prices beside the
// rate they stand at, nothing of the restore left in the database folder, and says so in
// Russian.
TEST_F(KilledRestore, AtAnyStepTheNextStartLeavesTheStationBeforeOrAfter)
{
    const TStationState before = State();
    for (const bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive" : "daily backup");
        const TRestorePoint point = archive ? ReadRestorePoints(ArchiveFolderOf(bases)).front()
                                            : ReadBackupPoints(bases).front();
        RestoreStation(point);
        const TStationState after = State();
        ASSERT_NE(after, before);
        EXPECT_EQ(after.Rate, archive ? "6" : "8");
        int sawBefore = 0, sawAfter = 0;
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 400) << "the restore never finished";
            SCOPED_TRACE("killed at change " + std::to_string(n));
            image.PutBack();
            const bool finished = RunKilledAtChange(n, [&] { RestoreStation(point); });
            // A record's draft alone: the restore had not begun.
            std::set<std::string> leftovers = RestoreFilesIn(bases);
            std::erase_if(leftovers,
                          [](const std::string& name) { return name.ends_with(".part"); });
            const bool left = !leftovers.empty();
            const std::vector<TRestoreNote> notes = SettleStationRestores();
            const TStationState state = State();
            if (state == before)
                ++sawBefore;
            else if (state == after)
                ++sawAfter;
            else
                ADD_FAILURE() << "prices " << state.Prices << ", songs " << state.Songs << ", rate "
                              << state.Rate;
            EXPECT_EQ(RestoreFilesIn(bases), std::set<std::string>{});
            ASSERT_EQ(notes.size(), left ? 1u : 0u);
            if (left) {
                EXPECT_FALSE(notes[0].Problem) << notes[0].Text;
                EXPECT_EQ(notes[0].Text.rfind(
                              "Восстановление баз из " +
                                  std::string(archive ? "архива «" : "резервной копии «") +
                                  point.File.filename().string() + "» было прервано",
                              0),
                          0u)
                    << notes[0].Text;
            }
            if (finished)
                break;
        }
        EXPECT_GT(sawBefore, 5);
        EXPECT_GT(sawAfter, 2);
        image.PutBack();
    }
}

// A restore from the archive killed once the prices were in place: the next restore (from the
// daily backup) undoes it first and tells so with its own end. Killed so again, with another
// program's file put under the prices' name since, it cannot be undone: the next restore is
// refused, saying where the station's prices are, and changes nothing.
TEST_F(KilledRestore, TheNextRestoreSettlesOneKilledBeforeIt)
{
    const TRestorePoint archive = ReadRestorePoints(ArchiveFolderOf(bases)).front();
    const TRestorePoint backup = ReadBackupPoints(bases).front();
    const TStationState before = State();
    RestoreStation(backup);
    const TStationState restored = State();
    const auto killedWithThePricesInPlace = [&] {
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 400);
            image.PutBack();
            ASSERT_FALSE(RunKilledAtChange(n, [&] { RestoreStation(archive); }));
            if (State().Prices != before.Prices)
                return;
        }
    };
    killedWithThePricesInPlace();
    const TStationRestore told = RestoreStation(backup);
    ASSERT_EQ(told.Settled.size(), 1u);
    EXPECT_EQ(told.Settled[0], "Восстановление баз из архива «" + archive.File.filename().string() +
                                   "» было прервано и отменено: таблицы и курс у.е. оставлены "
                                   "прежними.");
    EXPECT_EQ(State(), restored);
    EXPECT_EQ(RestoreFilesIn(bases), std::set<std::string>{});

    killedWithThePricesInPlace();
    const std::string own = image.FileOf(bases / "AdvCost.db");
    TempFolder other;
    const fs::path foreign = ChangedCopy(bases / "BaseSong.db", other.path());
    fs::rename(foreign, bases / "AdvCost.db");
    const std::set<std::string> left = RestoreFilesIn(bases);
    try {
        RestoreStation(backup);
        ADD_FAILURE() << "restored";
    } catch (const EArchiveError& failure) {
        const std::string text = failure.message();
        EXPECT_NE(text.find("было прервано, и отменить его не удалось"), std::string::npos) << text;
        EXPECT_NE(text.find("Базы не восстановлены: прежде должно быть отменено прерванное "
                            "восстановление."),
                  std::string::npos)
            << text;
        const std::string where =
            "«AdvCost.db»: под этим именем теперь файл другой программы; "
            "прежний файл: ";
        const size_t at = text.find(where);
        ASSERT_NE(at, std::string::npos) << text;
        const size_t end = text.find('\n', at);
        EXPECT_EQ(ReadWholeFile(text.substr(at + where.size(), end - at - where.size())), own);
    }
    EXPECT_EQ(RestoreFilesIn(bases), left);
}

}  // namespace
