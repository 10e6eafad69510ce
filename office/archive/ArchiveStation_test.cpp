// Which tables an archive holds, how archives are named and listed, and which archived
// structures this program accepts.
#include <gtest/gtest.h>

#include "office/archive/ArchiveStation.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/StationTables.h"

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

}  // namespace
