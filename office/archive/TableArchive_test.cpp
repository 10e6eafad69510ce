// Archives of tables: written while another process writes, checked, restored into a fresh
// folder with every row, and refused whole when damaged.
#include <gtest/gtest.h>

#include <zip.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "office/archive/HandshakeChildTestSupport.h"
#include "office/archive/HeldWriterTestSupport.h"
#include "office/archive/TableArchive.h"
#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/db/paradox/PxlibRecords.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "shared/ZMSetIni.h"

namespace {

namespace fs = std::filesystem;
using paradox::FieldDef;
using paradox::FieldType;
using paradox::ParadoxTable;
using paradox::Value;
using paradox::WriteStatement;

constexpr int RowsPerStatement = 40;

std::vector<FieldDef> Fields()
{
    return {{"Name", FieldType::Alpha, 30},
            {"Number", FieldType::Long, 4},
            {"Share", FieldType::Number, 8}};
}

void AppendRows(const fs::path& file, int statement)
{
    auto table = ParadoxTable::Open(file);
    WriteStatement st(*table);
    for (int r = 0; r < RowsPerStatement; ++r)
        st.Append({Value::Text("Песня " + std::to_string(statement) + "." + std::to_string(r)),
                   Value::Integer(statement), Value::Float(r / 4.0)});
    st.Commit();
}

fs::path MakeTable(const fs::path& folder, const std::string& name, int statements)
{
    const fs::path file = folder / name;
    ParadoxTable::Create(file, Fields());
    for (int s = 0; s < statements; ++s)
        AppendRows(file, s);
    return file;
}

// Writes a ZIP of the given entries (name, bytes) as an outside program might.
void WriteZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(TableArchive, EveryArchiveHoldsWholeStatementsWhileAnotherProcessInserts)
{
    TempFolder dir;
    const fs::path bases = dir.path() / "Bases";
    fs::create_directories(bases);
    const fs::path songs = MakeTable(bases, "BaseSong.db", 1);
    const fs::path other = MakeTable(bases, "Jingles.db", 3);
    constexpr int Statements = 120;
    // Halfway through, the writer waits until an archive has been made, so that at least one
    // archive meets the table in the middle of its inserts however the machine schedules the two.
    int halfway[2];
    int goOn[2];
    ASSERT_EQ(::pipe(halfway), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int status = 0;
        try {
            for (int s = 1; s < Statements; ++s) {
                if (s == Statements / 2) {
                    char byte = 'h';
                    if (::write(halfway[1], &byte, 1) != 1 || ::read(goOn[0], &byte, 1) != 1)
                        status = 2;
                }
                AppendRows(songs, s);
            }
        } catch (const std::exception&) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(halfway[1]);
    ::close(goOn[0]);
    int archives = 0;
    int status = 0;
    size_t halfwayRows = 0;
    bool released = false;
    for (; ::waitpid(writer, &status, WNOHANG) == 0; ++archives) {
        pollfd reached{halfway[0], POLLIN, 0};
        const bool atHalfway = !released && ::poll(&reached, 1, 0) == 1;
        const fs::path zip = dir.path() / ("A" + std::to_string(archives) + ".zip");
        const auto tables = WriteTableArchive({songs, other}, zip);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].Rows % RowsPerStatement, 0u)
            << "half a statement in archive " << archives;
        const TArchiveCheck check = CheckTableArchive(zip);
        ASSERT_TRUE(check.Sound()) << check.Problems.front();
        if (atHalfway) {
            halfwayRows = tables[0].Rows;
            const char byte = 'g';
            ASSERT_EQ(::write(goOn[1], &byte, 1), 1);
            released = true;
        }
    }
    ::close(halfway[0]);
    ::close(goOn[1]);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(released) << "no archive was made while the writer waited halfway";
    EXPECT_EQ(halfwayRows, size_t(Statements / 2 * RowsPerStatement)) << "the archive made halfway";
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
}

TEST(TableArchive, RestoreIntoAFreshFolderBringsEveryRow)
{
    TempFolder dir;
    const fs::path bases = dir.path() / "Bases";
    fs::create_directories(bases);
    const fs::path songs = MakeTable(bases, "BaseSong.db", 25);
    const fs::path jingles = MakeTable(bases, "Jingles.db", 2);
    const fs::path empty = MakeTable(bases, "Effects.db", 0);
    const fs::path zip = dir.path() / "ZM.zip";
    const auto written = WriteTableArchive({songs, jingles, empty, bases / "Missing.db"}, zip);
    ASSERT_EQ(written.size(), 3u);

    const fs::path fresh = dir.path() / "Fresh";
    fs::create_directories(fresh);
    const auto restored = RestoreTableArchive(zip, fresh);
    EXPECT_EQ(restored.Tables,
              (std::vector<std::string>{"BaseSong.db", "Jingles.db", "Effects.db"}));
    for (const fs::path& original : {songs, jingles, empty}) {
        const fs::path copy = fresh / original.filename();
        EXPECT_EQ(DigestTable(copy).Digest, DigestTable(original).Digest) << copy;
        EXPECT_EQ(PxlibRecords(copy), static_cast<int>(ParadoxTable::Open(original)->RecordCount()))
            << copy;
    }
    EXPECT_EQ(PxlibRecords(fresh / "BaseSong.db"), 25 * RowsPerStatement);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fresh))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 3u) << "scratch folders left in the restored folder";
}

TEST(TableArchive, RestoreReplacesTheTablesAndKeepsOthers)
{
    TempFolder dir;
    const fs::path bases = dir.path() / "Bases";
    fs::create_directories(bases);
    const fs::path songs = MakeTable(bases, "BaseSong.db", 2);
    const fs::path zip = dir.path() / "ZM.zip";
    WriteTableArchive({songs}, zip);
    const uint64_t archived = DigestTable(songs).Digest;
    AppendRows(songs, 7);
    const fs::path later = MakeTable(bases, "Later.db", 1);
    const uint64_t laterDigest = DigestTable(later).Digest;

    RestoreTableArchive(zip, bases);
    EXPECT_EQ(DigestTable(songs).Digest, archived);
    EXPECT_EQ(DigestTable(later).Digest, laterDigest);
}

struct BadArchive {
    const char* what;
    std::function<void(const fs::path& good, const fs::path& bad)> make;
    const char* problem;  // a part of the first problem's text
};

// Sets the unpacked size of the entry `name` in both its local header and the central
// directory, as a crafted archive declares a size far larger than its data (a ZIP bomb's
// shape) without holding that data.
void DeclareSize(const fs::path& file, const std::string& name, uint32_t size)
{
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    auto get16 = [&](size_t at) {
        return size_t(static_cast<unsigned char>(bytes[at])) |
               size_t(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    int patched = 0;
    for (size_t at = 0; at + 46 < bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x03\x04") == 0 &&
            bytes.compare(at + 30, get16(at + 26), name) == 0 && get16(at + 26) == name.size()) {
            put32(at + 22, size);
            ++patched;
        } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 && get16(at + 28) == name.size() &&
                   bytes.compare(at + 46, name.size(), name) == 0) {
            put32(at + 24, size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(TableArchive, EntrySizesAreCheckedAgainstATablesSizeAndTheDisk)
{
    constexpr uint64_t MB = 1024 * 1024;
    constexpr uintmax_t Plenty = uintmax_t(1) << 50;
    const auto disk = [](uintmax_t free, uintmax_t files = 1000000, uintmax_t block = 4096,
                         bool counted = true) {
        return TDiskSpace{free, block, files, counted};
    };
    // 100,000 files of one byte declare 100 KB; on a disk of 4 KB blocks they take 400 MB.
    std::vector<TArchiveEntrySize> tiny(100000, TArchiveEntrySize{"BaseSong.X01", 1});
    tiny.push_back({ArchiveListName, 100});
    struct Case {
        const char* what;
        std::vector<TArchiveEntrySize> entries;
        TDiskSpace disk;
        const char* problem;  // nullptr: unpacked
    };
    const Case cases[] = {
        {"fits", {{ArchiveListName, 100}, {"BaseSong.db", 10 * MB}}, disk(1000 * MB), nullptr},
        {"the largest table, with its reserve to the byte",
         {{"BaseSong.db", MaxArchiveEntryBytes}},
         disk(SpaceOnDisk(MaxArchiveEntryBytes, 4096) + ArchiveDiskReserve),
         nullptr},
        {"one byte into the reserve",
         {{"BaseSong.db", MaxArchiveEntryBytes}},
         disk(SpaceOnDisk(MaxArchiveEntryBytes, 4096) + ArchiveDiskReserve - 1),
         "запас"},
        {"larger than a table",
         {{"BaseSong.db", MaxArchiveEntryBytes + 1}},
         disk(Plenty),
         "больше, чем может"},
        {"a list larger than a list",
         {{ArchiveListName, MaxArchiveListBytes + 1}},
         disk(Plenty),
         "больше, чем может"},
        {"more than the disk",
         {{"A.db", 600 * MB}, {"B.db", 600 * MB}},
         disk(1000 * MB),
         "на диске свободно 1000 МБ"},
        {"into the reserve", {{"A.db", 990 * MB}}, disk(1000 * MB), "запас"},
        {"tiny files counted by their blocks", tiny, disk(200 * MB), "нужно 439 МБ"},
        {"tiny files on larger blocks", tiny, disk(1000 * MB, 1000000, 16384), "нужно 1611 МБ"},
        {"tiny files that fit", tiny, disk(600 * MB), nullptr},
        {"more files than the disk can make", tiny, disk(Plenty, 50000), "можно создать ещё 50000"},
        {"into the files' reserve", tiny, disk(Plenty, 100000 + ArchiveFilesReserve - 1), "запас"},
        {"files to the reserve", tiny, disk(Plenty, 100000 + ArchiveFilesReserve), nullptr},
        {"a file system that counts no files", tiny, disk(Plenty, 0, 4096, false), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string problem = ArchiveSpaceProblem(c.entries, c.disk);
        if (!c.problem)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// An archive as an outside program might make it: the list of one table and many small files
// beside it.
struct SmallFilesArchive {
    explicit SmallFilesArchive(const fs::path& folder, int files, const std::string& stem)
    {
        const fs::path songs = MakeTable(folder, "BaseSong.db", 1);
        const TArchivedTable table = DigestTable(songs);
        std::ostringstream list;
        list << "ZMArchive 1\nBaseSong.db\t" << table.Rows << '\t' << std::hex << table.Digest
             << "\n";
        std::ifstream in(songs, std::ios::binary);
        const std::string tableBytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::pair<std::string, std::string>> entries = {{ArchiveListName, list.str()},
                                                                    {"BaseSong.db", tableBytes}};
        for (int i = 0; i < files; ++i)
            entries.emplace_back(stem + "." + std::to_string(i), "x");
        zip = folder / "Small.zip";
        WriteZip(zip, entries);
    }
    fs::path zip;
};

TEST(TableArchive, AnArchiveCarriesItsSettingsAndOneOfTheFirstFormatRestoresWithout)
{
    TempFolder dir;
    const fs::path bases = dir.path() / "Bases";
    fs::create_directories(bases);
    const fs::path songs = MakeTable(bases, "BaseSong.db", 1);
    const fs::path zip = dir.path() / "ZM.zip";
    const TArchiveSettings settings{{"Rate", "25"}, {"UseRate", "1"}};
    // Carried by the copy of a table, as the copy is taken.
    const auto carrying = [](const TArchiveSettings& carried) {
        return [carried](const fs::path&, const std::function<void()>& copy) {
            copy();
            return carried;
        };
    };
    WriteTableArchive({songs}, zip, {}, carrying(settings));
    EXPECT_EQ(CheckTableArchive(zip).Settings, settings);
    EXPECT_EQ(RestoreTableArchive(zip, bases).Settings, settings);

    // An earlier version's archive names its tables alone, and restores all the same.
    const fs::path earlier = dir.path() / "Earlier";
    fs::create_directories(earlier);
    const TArchiveRestore restored =
        RestoreTableArchive(SmallFilesArchive(earlier, 0, "x").zip, bases);
    EXPECT_EQ(restored.Tables, std::vector<std::string>{"BaseSong.db"});
    EXPECT_TRUE(restored.Settings.empty());

    // A setting that cannot be a line of the list is refused before anything is written.
    const fs::path refused = dir.path() / "Refused.zip";
    EXPECT_THROW(WriteTableArchive({songs}, refused, {}, carrying({{"Rate", "2\n5"}})),
                 EArchiveError);
    EXPECT_FALSE(fs::exists(refused));
}

// A disk of the given room, read as often as the check asks; `shrink` takes bytes off each
// later reading (another program writing).
struct FakeDisk {
    uintmax_t free = uintmax_t(1) << 40;
    uintmax_t files = 1000000;
    uintmax_t shrink = 0;
    int readings = 0;
    TDiskSpaceReading Reading()
    {
        return [this](const fs::path&) {
            const uintmax_t taken = shrink * uintmax_t(readings++);
            return TDiskSpace{free > taken ? free - taken : 0, 4096, files, true};
        };
    }
};

TEST(TableArchive, AnArchiveOfFilesOfNoListedTableIsRefusedBeforeAnythingIsUnpacked)
{
    TempFolder dir;
    const SmallFilesArchive archive(dir.path(), 3000, "Stranger");
    FakeDisk disk;
    int steps = 0;
    const TArchiveCheck check = CheckTableArchive(
        archive.zip, {}, [&](int, const std::string&) { ++steps; }, disk.Reading());
    ASSERT_FALSE(check.Sound());
    EXPECT_EQ(check.Problems.front(), "Stranger.0: нет в списке таблиц архива");
    EXPECT_EQ(check.Problems.size(), 11u) << "ten named and a count, not 3,000 lines";
    EXPECT_NE(check.Problems.back().find("и ещё 2990 файлов"), std::string::npos)
        << check.Problems.back();
    EXPECT_EQ(steps, 0) << "nothing was unpacked";
    EXPECT_EQ(disk.readings, 0) << "refused before the disk was asked";

    TempFolder bases;
    const fs::path songs = MakeTable(bases.path(), "BaseSong.db", 2);
    const uint64_t before = DigestTable(songs).Digest;
    EXPECT_THROW(RestoreTableArchive(archive.zip, bases.path(), {}, {}, disk.Reading()),
                 EArchiveError);
    EXPECT_EQ(DigestTable(songs).Digest, before);
}

TEST(TableArchive, SmallFilesAreCountedByTheSpaceTheyTakeOnTheDisk)
{
    // 3,000 files of one byte declare 3 KB: a disk with 64 MB and 100 KB free passes a count
    // of declared bytes, yet the files take 12 MB of blocks; a disk with room for fewer files
    // than the archive holds refuses them too.
    TempFolder dir;
    const SmallFilesArchive archive(dir.path(), 3000, "BaseSong");
    struct Case {
        uintmax_t free, files;
        const char* problem;
    };
    const Case cases[] = {
        {ArchiveDiskReserve + 100 * 1024, 1000000, "нужно 13 МБ"},
        {uintmax_t(1) << 40, 3500, "можно создать ещё 3500"},
        {ArchiveDiskReserve + 16 * 1024 * 1024, 1000000, nullptr},
    };
    for (const Case& c : cases) {
        FakeDisk disk{c.free, c.files};
        int steps = 0;
        const TArchiveCheck check = CheckTableArchive(
            archive.zip, {}, [&](int, const std::string&) { ++steps; }, disk.Reading());
        if (!c.problem) {
            EXPECT_TRUE(check.Sound()) << check.Problems.front();
            continue;
        }
        ASSERT_FALSE(check.Sound());
        EXPECT_NE(check.Problems.front().find(c.problem), std::string::npos)
            << check.Problems.front();
        EXPECT_EQ(steps, 0) << "nothing was unpacked";
    }
}

TEST(TableArchive, ARestoreTakesNoRoomForTheTablesItReplaces)
{
    // A restore steps the tables it replaces aside on the same disk and never copies them: an
    // archive that fits the disk's room and reserve is restored however large the tables it
    // replaces are (here a table's 32 MB family file, which the archive lacks and which stays).
    TempFolder dir;
    const fs::path archived = dir.path() / "Archived";
    fs::create_directories(archived);
    const fs::path zip = dir.path() / "ZM.zip";
    WriteTableArchive({MakeTable(archived, "BaseSong.db", 2)}, zip);
    TempFolder bases;
    const fs::path songs = MakeTable(bases.path(), "BaseSong.db", 3);
    const fs::path view = bases.path() / "BaseSong.TV";
    std::ofstream(view).flush();
    fs::resize_file(view, uintmax_t(32) << 20);
    const uint64_t before = DigestTable(songs).Digest;

    FakeDisk tight{ArchiveDiskReserve + 16 * 1024 * 1024, 1000000};
    EXPECT_NO_THROW(RestoreTableArchive(zip, bases.path(), {}, {}, tight.Reading()));
    EXPECT_NE(DigestTable(songs).Digest, before);
    EXPECT_EQ(fs::file_size(view), uintmax_t(32) << 20);
}

TEST(TableArchive, UnpackingGivesTheWindowItsTurnEveryFewFiles)
{
    // The window's progress (which lets it breathe) comes during the unpacking, not only per
    // table: at least once for every 64 files.
    TempFolder dir;
    const SmallFilesArchive archive(dir.path(), 3000, "BaseSong");
    std::vector<int> percents;
    const TArchiveCheck check = CheckTableArchive(
        archive.zip, {}, [&](int percent, const std::string&) { percents.push_back(percent); });
    ASSERT_TRUE(check.Sound()) << check.Problems.front();
    EXPECT_GE(percents.size(), 3000u / 64);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LE(percents.back(), 100);
}

TEST(TableArchive, UnpackingStopsWhenTheDiskFillsMeanwhile)
{
    // Another program takes 2 MB between two looks at the disk: the unpacking stops before it
    // eats into the reserve, and a restore leaves the tables as they were.
    TempFolder dir;
    const SmallFilesArchive archive(dir.path(), 3000, "BaseSong");
    FakeDisk disk{ArchiveDiskReserve + 20 * 1024 * 1024, 1000000, 2 * 1024 * 1024};
    const TArchiveCheck check = CheckTableArchive(archive.zip, {}, {}, disk.Reading());
    ASSERT_FALSE(check.Sound());
    EXPECT_NE(check.Problems.front().find("Диск заполнился во время распаковки"), std::string::npos)
        << check.Problems.front();
    EXPECT_LT(disk.readings, 3000 / 64) << "stopped early";

    TempFolder bases;
    const fs::path songs = MakeTable(bases.path(), "BaseSong.db", 2);
    const uint64_t before = DigestTable(songs).Digest;
    disk.readings = 0;
    EXPECT_THROW(RestoreTableArchive(archive.zip, bases.path(), {}, {}, disk.Reading()),
                 EArchiveError);
    EXPECT_EQ(DigestTable(songs).Digest, before);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(bases.path()))
        ++files;
    EXPECT_EQ(files, 1u) << "the unpacked files were left behind";
}

TEST(TableArchive, DamagedArchivesAreRefusedAndNothingIsRestored)
{
    const std::vector<BadArchive> cases = {
        {"not a ZIP",
         [](const fs::path&, const fs::path& bad) { std::ofstream(bad) << "PK but not really"; },
         "не является целым ZIP-архивом"},
        {"cut short",
         [](const fs::path& good, const fs::path& bad) {
             fs::copy_file(good, bad);
             fs::resize_file(bad, fs::file_size(good) / 2);
         },
         "не является целым ZIP-архивом"},
        {"without the table list",
         [](const fs::path&, const fs::path& bad) {
             WriteZip(bad, {{"BaseSong.db", "x"}});
         },
         "нет списка таблиц"},
        {"with a setting cut short",
         [](const fs::path&, const fs::path& bad) {
             WriteZip(bad, {{ArchiveListName, "ZMArchive 2\nSetting\tRate\n"}});
         },
         "Список таблиц архива повреждён"},
        {"from a newer format",
         [](const fs::path&, const fs::path& bad) {
             WriteZip(bad, {{ArchiveListName, "ZMArchive 9\n"}});
         },
         "более новой версией"},
        {"with a path outside the folder",
         [](const fs::path&, const fs::path& bad) {
             WriteZip(bad, {{ArchiveListName, "ZMArchive 1\n"}, {"../BaseSong.db", "x"}});
         },
         "Посторонний файл"},
        {"declaring an entry larger than a table can be",
         [](const fs::path&, const fs::path& bad) {
             WriteZip(bad, {{ArchiveListName, "ZMArchive 1\nBaseSong.db\t0\t0\n"},
                            {"BaseSong.db", std::string(4096, '\0')}});
             DeclareSize(bad, "BaseSong.db", 0xF0000000u);
         },
         "больше, чем может быть таблица"},
        {"whose table is damaged",
         [](const fs::path&, const fs::path& bad) {
             const TempFolder other;
             std::string bytes = ReadWholeFile(MakeTable(other.path(), "BaseSong.db", 1));
             bytes[6] = 9;  // the header counts other records than the blocks hold
             WriteZip(bad, {{ArchiveListName, "ZMArchive 1\nBaseSong.db\t9\t0\n"},
                            {"BaseSong.db", bytes}});
         },
         "BaseSong.db: таблица «BaseSong.db» повреждена: в заголовке 9 записей, а в блоках "},
        {"whose table differs from its list",
         [](const fs::path& good, const fs::path& bad) {
             fs::copy_file(good, bad);
             int error = 0;
             zip_t* archive = zip_open(bad.c_str(), 0, &error);
             const std::string list = "ZMArchive 1\nBaseSong.db\t81\t0\n";
             zip_source_t* source = zip_source_buffer(archive, list.data(), list.size(), 0);
             zip_file_replace(
                 archive, static_cast<zip_uint64_t>(zip_name_locate(archive, ArchiveListName, 0)),
                 source, 0);
             zip_close(archive);
         },
         "записей 80 вместо 81"},
    };
    for (const BadArchive& bad : cases) {
        SCOPED_TRACE(bad.what);
        TempFolder dir;
        const fs::path bases = dir.path() / "Bases";
        fs::create_directories(bases);
        const fs::path songs = MakeTable(bases, "BaseSong.db", 2);
        const fs::path good = dir.path() / "Good.zip";
        WriteTableArchive({songs}, good);
        AppendRows(songs, 5);
        const uint64_t before = DigestTable(songs).Digest;
        const fs::path broken = dir.path() / "Bad.zip";
        bad.make(good, broken);

        const TArchiveCheck check = CheckTableArchive(broken);
        ASSERT_FALSE(check.Sound());
        EXPECT_NE(check.Problems.front().find(bad.problem), std::string::npos)
            << check.Problems.front();
        EXPECT_THROW(RestoreTableArchive(broken, bases), EArchiveError);
        EXPECT_EQ(DigestTable(songs).Digest, before);
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(bases))
            ++files;
        EXPECT_EQ(files, 1u) << "a scratch folder or a stray file was left";
    }
}

// The end of a ZIP's directory and nothing else, declaring `shortCount` entries, and with a
// ZIP64 end record and its locator before it when `zip64Count` is given.
std::string DirectoryEnd(uint16_t shortCount, std::optional<uint64_t> zip64Count = {})
{
    std::string bytes;
    auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    if (zip64Count) {
        bytes += "PK\x06\x06";
        put(44, 8);  // the record's size after this field
        put(45, 2);
        put(45, 2);
        put(0, 4);
        put(0, 4);
        put(*zip64Count, 8);  // on this disk
        put(*zip64Count, 8);  // in all
        put(0, 8);            // the directory's size
        put(0, 8);            // and offset
        bytes += "PK\x06\x07";
        put(0, 4);
        put(0, 8);  // where the ZIP64 end record lies
        put(1, 4);
    }
    bytes += "PK\x05\x06";
    put(0, 2);
    put(0, 2);
    put(shortCount, 2);
    put(shortCount, 2);
    put(0, 4);
    put(0, 4);
    put(0, 2);
    return bytes;
}

TEST(TableArchive, AnArchiveOfMoreEntriesThanATablesArchiveHoldsIsRefusedFromItsEnd)
{
    // The count comes from the end of the directory before the directory is read: an end that
    // declares 60,000 or 100,000 entries of a directory that is not there is refused for its
    // count, not for the missing directory that libzip would find when it reads it.
    TempFolder dir;
    const SmallFilesArchive many(dir.path(), 5000, "BaseSong");
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        const char* problem;
    };
    const Case cases[] = {
        {"an archive of 5,002 files", [&] { return many.zip; }, "5002 файлов"},
        {"an end declaring 60,000", [&] { return dir.write("60k.zip", DirectoryEnd(60000)); },
         "60000 файлов"},
        {"a ZIP64 end declaring 100,000",
         [&] { return dir.write("100k.zip", DirectoryEnd(0xFFFF, 100000)); }, "100000 файлов"},
        {"a ZIP64 end declaring 3 behind a short count of 65,535",
         [&] { return dir.write("3.zip", DirectoryEnd(0xFFFF, 3)); },
         "не является целым ZIP-архивом"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = c.make();
        FakeDisk disk;
        int steps = 0;
        const TArchiveCheck check = CheckTableArchive(
            zip, {}, [&](int, const std::string&) { ++steps; }, disk.Reading());
        ASSERT_FALSE(check.Sound());
        EXPECT_NE(check.Problems.front().find(c.problem), std::string::npos)
            << check.Problems.front();
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(disk.readings, 0);
    }

    // A comment that happens to hold the signature of an end record whose directory cannot lie
    // before it refuses nothing.
    fs::create_directories(dir.path() / "Sound");
    const SmallFilesArchive sound(dir.path() / "Sound", 3, "BaseSong");
    std::string fake = DirectoryEnd(60000);
    fake.replace(12, 8, 8, '\xFF');
    std::string bytes;
    {
        std::ifstream in(sound.zip, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(bytes.compare(bytes.size() - 22, 4, "PK\x05\x06"), 0) << "an archive without comment";
    bytes[bytes.size() - 2] = static_cast<char>(fake.size());
    std::ofstream(sound.zip, std::ios::binary) << bytes << fake;
    const TArchiveCheck check = CheckTableArchive(sound.zip);
    EXPECT_TRUE(check.Sound()) << check.Problems.front();
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// A folder of tables to archive and a station's folder to restore into.
class ArchiveAndStation : public ::testing::Test {
protected:
    ArchiveAndStation()
    {
        fs::create_directories(archived);
        fs::create_directories(bases);
    }

    TempFolder dir;
    fs::path archived = dir.path() / "Archived";
    fs::path bases = dir.path() / "Bases";
};

TEST_F(ArchiveAndStation, TheArchivesTablesTakeTheStationsNamesWhateverTheirCase)
{
    // The station's programs read Songs.db by its name in any case: the archive's SONGS.DB and
    // its family replace Songs.db and Songs.mb under those names, a family file the station
    // lacks takes the station's stem, and no second table lies beside the first.
    const fs::path zip = dir.path() / "ZM.zip";
    const uint64_t archivedDigest = DigestTable(MakeTable(archived, "SONGS.DB", 4)).Digest;
    dir.write("Archived/SONGS.MB", "archived memo");
    dir.write("Archived/SONGS.PX", "archived index");
    WriteTableArchive({archived / "SONGS.DB"}, zip);
    MakeTable(bases, "Songs.db", 1);
    dir.write("Bases/Songs.mb", "station memo");

    EXPECT_TRUE(CheckTableArchive(zip).Sound());
    EXPECT_EQ(RestoreTableArchive(zip, bases).Tables, std::vector<std::string>{"Songs.db"});
    const auto files = FolderFiles(bases);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Songs.PX", "Songs.db", "Songs.mb"}));
    EXPECT_EQ(DigestTable(bases / "Songs.db").Digest, archivedDigest);
    EXPECT_EQ(files.at("Songs.mb"), "archived memo");
    EXPECT_EQ(files.at("Songs.PX"), "archived index");

    // A daily backup's copies are matched the same way.
    const fs::path monday = dir.path() / "Monday";
    fs::create_directories(monday);
    const uint64_t backupDigest = DigestTable(MakeTable(monday, "songs.DB", 2)).Digest;
    EXPECT_EQ(RestoreTableFolder(monday, bases).Tables, std::vector<std::string>{"Songs.db"});
    EXPECT_EQ(DigestTable(bases / "Songs.db").Digest, backupDigest);
    EXPECT_EQ(FolderFiles(bases).size(), 3u);
}

TEST_F(ArchiveAndStation, NamesThatDifferOnlyByCaseAreRefusedAndNothingIsRestored)
{
    // Two files of one name in two cases would be one table twice: an archive or a backup
    // holding them is refused naming both, before anything is unpacked; so is a restore into a
    // folder that holds two such files for one of the archive's.
    const fs::path songs = MakeTable(archived, "Songs.db", 1);
    const fs::path good = dir.path() / "Good.zip";
    WriteTableArchive({songs}, good);
    const TArchivedTable table = DigestTable(songs);
    std::ifstream in(songs, std::ios::binary);
    const std::string tableBytes{std::istreambuf_iterator<char>(in), {}};
    std::ostringstream line;
    line << '\t' << table.Rows << '\t' << std::hex << table.Digest << "\n";
    const std::string list = "ZMArchive 1\nSongs.db" + line.str() + "SONGS.DB" + line.str();
    const fs::path twoTables = dir.path() / "TwoTables.zip";
    WriteZip(twoTables,
             {{ArchiveListName, list}, {"Songs.db", tableBytes}, {"SONGS.DB", tableBytes}});
    const fs::path twoIndexes = dir.path() / "TwoIndexes.zip";
    WriteZip(twoIndexes, {{ArchiveListName, "ZMArchive 1\nSongs.db" + line.str()},
                          {"Songs.db", tableBytes},
                          {"Songs.px", "one"},
                          {"SONGS.PX", "two"}});

    const fs::path stationSongs = MakeTable(bases, "Songs.db", 3);
    const uint64_t before = DigestTable(stationSongs).Digest;
    struct Case {
        fs::path zip;
        const char* problem;
    };
    const Case cases[] = {
        {twoTables, "В архиве имена отличаются только регистром букв: Songs.db и SONGS.DB"},
        {twoIndexes, "В архиве имена отличаются только регистром букв: Songs.px и SONGS.PX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zip.filename().string());
        FakeDisk disk;
        int steps = 0;
        const TArchiveCheck check = CheckTableArchive(
            c.zip, {}, [&](int, const std::string&) { ++steps; }, disk.Reading());
        ASSERT_FALSE(check.Sound());
        EXPECT_EQ(check.Problems.front(), c.problem);
        EXPECT_EQ(steps, 0) << "nothing was unpacked";
        try {
            RestoreTableArchive(c.zip, bases);
            ADD_FAILURE() << "restored";
        } catch (const EArchiveError& failure) {
            EXPECT_NE(failure.message().find(c.problem), std::string::npos) << failure.message();
        }
        EXPECT_EQ(DigestTable(stationSongs).Digest, before);
        EXPECT_EQ(FolderFiles(bases).size(), 1u);
    }

    const fs::path monday = dir.path() / "Monday";
    fs::create_directories(monday);
    MakeTable(monday, "Songs.db", 2);
    MakeTable(monday, "SONGS.DB", 2);
    const std::vector<std::string> problems = CheckTableFolder(monday);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.front(),
              "В копии имена отличаются только регистром букв: SONGS.DB и Songs.db");
    EXPECT_THROW(RestoreTableFolder(monday, bases), EArchiveError);
    EXPECT_EQ(DigestTable(stationSongs).Digest, before);
    EXPECT_EQ(FolderFiles(bases).size(), 1u);

    MakeTable(bases, "SONGS.db", 1);
    try {
        RestoreTableArchive(good, bases);
        ADD_FAILURE() << "restored into a folder of two tables of one name";
    } catch (const EArchiveError& failure) {
        EXPECT_NE(failure.message().find("отличаются только регистром букв: SONGS.db и Songs.db"),
                  std::string::npos)
            << failure.message();
    }
    EXPECT_EQ(DigestTable(stationSongs).Digest, before);
    EXPECT_EQ(FolderFiles(bases).size(), 2u);
}

TEST(TableArchive, ATableOfAStructureNotKnownIsRefused)
{
    TempFolder dir;
    const fs::path songs = MakeTable(dir.path(), "BaseSong.db", 1);
    const fs::path zip = dir.path() / "ZM.zip";
    WriteTableArchive({songs}, zip);
    const TArchiveCheck check =
        CheckTableArchive(zip, [](const std::string& file, const std::vector<FieldDef>& fields) {
            return file == "BaseSong.db" && fields.size() == 3
                       ? std::string("поле Share неизвестно")
                       : std::string();
        });
    ASSERT_EQ(check.Problems.size(), 1u);
    EXPECT_EQ(check.Problems.front(), "BaseSong.db: поле Share неизвестно");
}

TEST(TableArchive, ADailyBackupIsRestoredWholeOrRefused)
{
    TempFolder dir;
    const fs::path bases = dir.path() / "Bases";
    const fs::path monday = dir.path() / "Backup" / "Monday";
    fs::create_directories(bases);
    fs::create_directories(monday);
    MakeTable(monday, "BaseSong.db", 4);
    const fs::path songs = MakeTable(bases, "BaseSong.db", 1);
    const fs::path later = MakeTable(bases, "Later.db", 1);
    EXPECT_TRUE(CheckTableFolder(monday).empty());
    EXPECT_EQ(RestoreTableFolder(monday, bases).Tables, (std::vector<std::string>{"BaseSong.db"}));
    EXPECT_EQ(PxlibRecords(songs), 4 * RowsPerStatement);
    EXPECT_EQ(PxlibRecords(later), RowsPerStatement);

    AppendRows(songs, 9);
    const uint64_t before = DigestTable(songs).Digest;
    dir.write("Backup/Monday/Jingles.db", "not a table");
    EXPECT_EQ(CheckTableFolder(monday).size(), 1u);
    EXPECT_THROW(RestoreTableFolder(monday, bases), EArchiveError);
    EXPECT_EQ(DigestTable(songs).Digest, before);
}

// Two tables archived, then changed: what a failed restore must leave as it is.
class ArchivedPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(bases);
        first = MakeTable(bases, "AdvRoll.db", 1);
        second = MakeTable(bases, "BaseSong.db", 1);
        WriteTableArchive({first, second}, zip);
        AppendRows(first, 3);
        AppendRows(second, 3);
        firstBefore = DigestTable(first).Digest;
        secondBefore = DigestTable(second).Digest;
    }

    TempFolder dir;
    fs::path bases = dir.path() / "Bases";
    fs::path zip = dir.path() / "ZM.zip";
    fs::path first, second;
    uint64_t firstBefore = 0, secondBefore = 0;
};

TEST_F(ArchivedPair, ATableThatCannotBeReplacedPutsTheOthersBack)
{
    // Where the second table was, something no file can be renamed over.
    fs::remove(second);
    fs::create_directories(second / "inside");

    try {
        RestoreTableArchive(zip, bases);
        FAIL() << "the restore went through";
    } catch (const EArchiveError& failure) {
        EXPECT_NE(failure.message().find("Базы оставлены прежними"), std::string::npos)
            << failure.message();
    }
    EXPECT_EQ(DigestTable(first).Digest, firstBefore);
    EXPECT_TRUE(fs::is_directory(second / "inside"));
}

TEST_F(ArchivedPair, ATableHeldByAWriterIsNotReplaced)
{
    // Another program holds the second table's writer lock through the whole restore: the
    // refusal names the table as the folder has it.
    HeldWriter studio(second);
    ASSERT_TRUE(studio.held());
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(300);
    try {
        RestoreTableArchive(zip, bases);
        ADD_FAILURE() << "restored";
    } catch (const EArchiveError& failure) {
        EXPECT_EQ(failure.message(), "Таблица «BaseSong.db» занята другой программой");
    }
    paradox::SetDefaultLockTimeoutMs(wait);
    EXPECT_EQ(DigestTable(first).Digest, firstBefore);
    EXPECT_EQ(DigestTable(second).Digest, secondBefore);
}

// The process's file changes while it lives: each counted; the change numbered `failAt` (and,
// with `failAfter`, every one after it: a disk gone) raises `fault` in its place. `placed`
// runs once a file is put under a name; `canExchange` false plays a file system that cannot
// swap two names.
class FaultyFiles final : public paradox::ForwardingFiles {
public:
    FaultyFiles() { paradox::SetDefaultFiles(this); }
    ~FaultyFiles() override { paradox::SetDefaultFiles(nullptr); }
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    int failAt = -1;
    bool failAfter = false;
    std::function<void()> fault;
    bool canExchange = true;
    std::function<void(const fs::path& name)> placed;
    bool fired = false;

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        Step();
        ForwardingFiles::Write(fd, data, size, offset);
    }
    void Sync(int fd) override
    {
        Step();
        ForwardingFiles::Sync(fd);
    }
    void Truncate(int fd, uint64_t size) override
    {
        Step();
        ForwardingFiles::Truncate(fd, size);
    }
    void Remove(const fs::path& file) override
    {
        Step();
        ForwardingFiles::Remove(file);
    }
    void Rename(const fs::path& from, const fs::path& to) override
    {
        Step();
        ForwardingFiles::Rename(from, to);
        if (placed)
            placed(to);
    }
    bool Exchange(const fs::path& a, const fs::path& b) override
    {
        if (!canExchange)
            return false;
        Step();
        const bool done = ForwardingFiles::Exchange(a, b);
        if (done && placed)
            placed(b);
        return done;
    }
    void SyncFolder(const fs::path& folder) override
    {
        Step();
        ForwardingFiles::SyncFolder(folder);
    }

private:
    void Step()
    {
        const int change = changes_++;
        if (failAt < 0 || change < failAt || (change > failAt && !failAfter))
            return;
        fired = true;
        fault();
    }
    int changes_ = 0;
};

// A station of three tables and an archive of them, made before the station's tables changed.
struct StationOfThree {
    StationOfThree()
    {
        fs::create_directories(bases);
        std::vector<fs::path> files;
        for (const std::string& name : Names)
            files.push_back(MakeTable(bases, name, 2));
        WriteTableArchive(files, zip);
        archived = Digests();
        for (const fs::path& file : files)
            AppendRows(file, 9);
        own = Digests();
    }
    std::vector<uint64_t> Digests() const
    {
        std::vector<uint64_t> digests;
        for (const std::string& name : Names)
            digests.push_back(DigestTable(bases / name).Digest);
        return digests;
    }
    // What the station's folder holds, files and folders.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(bases))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::vector<std::string> Names = {"T1.DB", "T2.DB", "T3.DB"};
    TempFolder dir;
    fs::path bases = dir.path() / "Bases";
    fs::path zip = dir.path() / "ZM.zip";
    std::vector<uint64_t> archived, own;
};

// Once T2.DB is in place, another program (a real second process) puts another table under the
// name T3.DB, as a rebuild or another restore does: the restore stops and says so in Russian,
// the station has its own T1.DB and T2.DB again beside the other program's T3.DB, and nothing
// of the restore is left behind; also on a file system that cannot exchange two names.
TEST(TableArchive, ATableAnotherProgramReplacesMidRestoreUndoesTheRestore)
{
    for (const bool canExchange : {true, false}) {
        SCOPED_TRACE(canExchange ? "exchanged" : "stepped aside");
        StationOfThree station;
        const fs::path other = MakeTable(station.dir.path(), "Other.db", 5);
        const uint64_t otherDigest = DigestTable(other).Digest;
        HandshakeChild renamer([&](HandshakeChild& self) {
            if (!self.Hear())
                return 0;  // never asked
            const bool renamed = ::rename(other.c_str(), (station.bases / "T3.DB").c_str()) == 0;
            return self.Tell('r') && renamed ? 0 : 1;
        });
        bool asked = false;
        std::string told;
        {
            FaultyFiles files;
            files.canExchange = canExchange;
            files.placed = [&](const fs::path& name) {
                if (asked || name != station.bases / "T2.DB")
                    return;
                asked = true;
                EXPECT_TRUE(renamer.Tell('g'));
                EXPECT_TRUE(renamer.Hear());
            };
            try {
                RestoreTableArchive(station.zip, station.bases);
            } catch (const EArchiveError& failure) {
                told = failure.message();
            }
        }
        EXPECT_EQ(renamer.Wait(), 0);
        EXPECT_TRUE(asked) << "T2.DB was not put in place through the file layer";
        EXPECT_EQ(told,
                  "Таблица «T3.DB» заменена другой программой во время восстановления\n"
                  "Базы оставлены прежними.");
        const std::vector<uint64_t> digests = station.Digests();
        EXPECT_EQ(digests[0], station.own[0]);
        EXPECT_EQ(digests[1], station.own[1]);
        EXPECT_EQ(digests[2], otherDigest);
        EXPECT_EQ(station.Entries(), station.Names);
    }
}

struct TFault {
    const char* what;
    std::function<void()> raise;
    const char* told;  // how the message gives the cause
};

// Where the message says the station's file of `table` was kept; empty where it says nothing.
fs::path KeptFile(const std::string& told, const std::string& table)
{
    const std::string line = "«" + table + "»: ";
    const std::string where = "; прежний файл: ";
    const size_t start = told.find(line);
    const size_t at = start == std::string::npos ? start : told.find(where, start);
    if (at == std::string::npos)
        return {};
    const size_t end = told.find('\n', at);
    return told.substr(at + where.size(),
                       end == std::string::npos ? std::string::npos : end - at - where.size());
}

// A failure at each change of files the restore makes, in turn, until one goes through: a full
// disk, no rights, no descriptors or no memory, at that change alone or at every one from it
// on (a disk gone). The restore goes through whole, or tells in Russian what failed with its
// cause and leaves every table as the station had it; a station table it cannot put back is
// never lost: the message says where it was kept, and the next settling puts it back. A failure
// once the restore is done leaves it done, the rest to the next settling.
TEST(TableArchive, AFailureAtAnyStepOfTheMoveLeavesTheStationWholeOrRestored)
{
    const TFault faults[] = {
        {"a full disk",
         [] { throw EInOutError("injected: no space left", TFailureCause::DiskFull); },
         "на диске нет места"},
        {"no rights",
         [] { throw EInOutError("injected: permission denied", TFailureCause::NoAccess); },
         "нет доступа"},
        {"no descriptors",
         [] { throw std::system_error(EMFILE, std::generic_category(), "injected"); },
         "дескрипторов"},
        {"no memory", [] { throw std::bad_alloc(); }, "памяти"},
    };
    for (const bool after : {false, true}) {
        for (const TFault& fault : faults) {
            int step = 0;
            for (;; ++step) {
                SCOPED_TRACE(std::string(fault.what) + (after ? " from" : " at") + " change " +
                             std::to_string(step));
                StationOfThree station;
                std::optional<std::string> told;
                bool fired = false;
                {
                    FaultyFiles files;
                    files.failAt = step;
                    files.failAfter = after;
                    files.fault = fault.raise;
                    try {
                        RestoreTableArchive(station.zip, station.bases);
                    } catch (const EArchiveError& failure) {
                        told = failure.message();
                    }
                    fired = files.fired;
                }
                if (!fired) {
                    EXPECT_FALSE(told) << *told;
                    EXPECT_EQ(station.Digests(), station.archived);
                    EXPECT_EQ(station.Entries(), station.Names);
                    break;
                }
                if (!told) {
                    // Failed once the restore was done: what is left of it the next settling
                    // clears.
                    EXPECT_EQ(station.Digests(), station.archived);
                    EXPECT_EQ(SettleInterruptedRestores(station.bases, {}).size(),
                              station.Entries() == station.Names ? 0u : 1u);
                    EXPECT_EQ(station.Entries(), station.Names);
                    continue;
                }
                for (const char* english : {"injected", "bad_alloc", "cannot", "No such"})
                    EXPECT_EQ(told->find(english), std::string::npos) << *told;
                EXPECT_NE(told->find(fault.told), std::string::npos) << *told;
                if (!after) {
                    EXPECT_NE(told->find("\nБазы оставлены прежними."), std::string::npos) << *told;
                    EXPECT_EQ(station.Digests(), station.own);
                    EXPECT_EQ(station.Entries(), station.Names);
                    continue;
                }
                const std::vector<uint64_t> digests = station.Digests();
                for (size_t i = 0; i < station.Names.size(); ++i) {
                    if (digests[i] == station.own[i])
                        continue;
                    const fs::path kept = KeptFile(*told, station.Names[i]);
                    ASSERT_FALSE(kept.empty()) << station.Names[i] << " lost: " << *told;
                    EXPECT_EQ(DigestTable(kept).Digest, station.own[i]) << *told;
                }
                // The disk back, the next settling puts the station back whole.
                SettleInterruptedRestores(station.bases, {});
                EXPECT_EQ(station.Digests(), station.own);
                EXPECT_EQ(station.Entries(), station.Names);
            }
            EXPECT_GE(step, 4) << "every table's move and the folder's sync failed once";
        }
    }
}

// What else the restored tables bring (the prices' rate, as keys of the station ini) is asked
// for while every table and copy is held, before anything moves, and takes its place with the
// tables; a failure to write it undoes the restore and gives the keys their values before.
TEST(TableArchive, TheSettingsOfARestoreArePlannedHeldAndWrittenWithItsTables)
{
    StationOfThree station;
    const fs::path ini = station.dir.path() / "Station.ini";
    const std::string savedIni = ZMIni.IniFileName;
    ZMIni.IniFileName = ini.string();
    TIniFile(ini).WriteString("Settings", "Rate", "6");
    bool planned = false;
    const TRestorePlanning planning = [&](const TArchiveRestore& restoring) {
        planned = true;
        EXPECT_EQ(restoring.Tables, station.Names);
        EXPECT_EQ(station.Digests(), station.own) << "nothing moved yet";
        for (const std::string& name : station.Names)
            EXPECT_TRUE(paradox::HeldByAnother(station.bases / name)) << name;
        return TRestoreSettings{{{"Settings", "Rate", "6", "12"}, {"Settings", "UseRate", {}, "1"}},
                                "курс у.е."};
    };
    // The ini cannot be written: a folder where its lock goes.
    fs::remove(ini.string() + ".lock");
    fs::create_directories(ini.string() + ".lock");
    try {
        RestoreTableArchive(station.zip, station.bases, {}, {}, {}, planning);
        ADD_FAILURE() << "restored";
    } catch (const EArchiveError& failure) {
        EXPECT_EQ(
            failure.message().rfind("Не записаны настройки восстановленных таблиц (курс у.е.)", 0),
            0u)
            << failure.message();
        EXPECT_NE(failure.message().find("\nБазы оставлены прежними."), std::string::npos)
            << failure.message();
    }
    EXPECT_TRUE(planned);
    EXPECT_EQ(station.Digests(), station.own);
    EXPECT_EQ(station.Entries(), station.Names);
    EXPECT_EQ(TIniFile(ini).ReadString("Settings", "Rate", ""), "6");

    fs::remove_all(ini.string() + ".lock");
    RestoreTableArchive(station.zip, station.bases, {}, {}, {}, planning);
    EXPECT_EQ(station.Digests(), station.archived);
    EXPECT_EQ(TIniFile(ini).ReadString("Settings", "Rate", ""), "12");
    EXPECT_EQ(TIniFile(ini).ReadString("Settings", "UseRate", ""), "1");
    for (const std::string& name : station.Names)
        EXPECT_FALSE(paradox::HeldByAnother(station.bases / name)) << name;
    ZMIni.IniFileName = savedIni;
}

// Two staff restore two archives into one station at once, the first (a real second process)
// stopped after its first table is in place until the second has its answer: the second is
// refused, naming a table the first holds, and the first goes through whole.
TEST(TableArchive, TwoRestoresAtOnceLeaveOneWholeRestore)
{
    StationOfThree station;
    const fs::path second = station.dir.path() / "Second.zip";
    WriteTableArchive({station.bases / "T1.DB", station.bases / "T2.DB", station.bases / "T3.DB"},
                      second);
    HandshakeChild first([&](HandshakeChild& self) {
        FaultyFiles files;
        bool told = false;
        files.placed = [&](const fs::path& name) {
            if (told || name.filename().string().starts_with(".restore-"))
                return;
            told = true;
            if (!self.Tell('p') || !self.Hear())
                ::_exit(2);
        };
        RestoreTableArchive(station.zip, station.bases);
        return 0;
    });
    ASSERT_TRUE(first.Hear()) << "the first restore put a table in place";
    std::string told;
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(300);
    try {
        RestoreTableArchive(second, station.bases);
    } catch (const EArchiveError& failure) {
        told = failure.message();
    }
    paradox::SetDefaultLockTimeoutMs(wait);
    EXPECT_TRUE(first.Tell('g'));
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(told.rfind("Таблица «T", 0), 0u) << told;
    EXPECT_NE(told.find("» занята другой программой"), std::string::npos) << told;
    EXPECT_EQ(station.Digests(), station.archived);
    EXPECT_EQ(station.Entries(), station.Names);
}

}  // namespace
