// Archives of tables: written while another process writes, checked, restored into a fresh
// folder with every row, and refused whole when damaged.
#include <gtest/gtest.h>

#include <zip.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "office/archive/HeldWriterTestSupport.h"
#include "office/archive/TableArchive.h"
#include "platform/db/paradox/PxlibRecords.h"
#include "platform/testing/TempFolder.h"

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
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int status = 0;
        try {
            for (int s = 1; s < Statements; ++s)
                AppendRows(songs, s);
        } catch (const std::exception&) {
            status = 1;
        }
        ::_exit(status);
    }
    int archives = 0;
    int status = 0;
    for (; ::waitpid(writer, &status, WNOHANG) == 0; ++archives) {
        const fs::path zip = dir.path() / ("A" + std::to_string(archives) + ".zip");
        const auto tables = WriteTableArchive({songs, other}, zip);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].Rows % RowsPerStatement, 0u)
            << "half a statement in archive " << archives;
        const TArchiveCheck check = CheckTableArchive(zip);
        ASSERT_TRUE(check.Sound()) << check.Problems.front();
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(archives, 1) << "the writer finished before an archive was made";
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
    EXPECT_EQ(restored, (std::vector<std::string>{"BaseSong.db", "Jingles.db", "Effects.db"}));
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
    struct Case {
        std::vector<TArchiveEntrySize> entries;
        uintmax_t free;
        const char* problem;  // nullptr: unpacked
    };
    const Case cases[] = {
        {{{ArchiveListName, 100}, {"BaseSong.db", 10 * MB}}, 1000 * MB, nullptr},
        {{{"BaseSong.db", MaxArchiveEntryBytes}},
         MaxArchiveEntryBytes + ArchiveDiskReserve,
         nullptr},
        {{{"BaseSong.db", MaxArchiveEntryBytes + 1}}, uintmax_t(1) << 50, "больше, чем может"},
        {{{ArchiveListName, MaxArchiveListBytes + 1}}, uintmax_t(1) << 50, "больше, чем может"},
        {{{"A.db", 600 * MB}, {"B.db", 600 * MB}}, 1000 * MB, "на диске свободно 1000 МБ"},
        {{{"A.db", 990 * MB}}, 1000 * MB, "запас"},
    };
    for (const Case& c : cases) {
        const std::string problem = ArchiveSpaceProblem(c.entries, c.free);
        if (!c.problem)
            EXPECT_EQ(problem, "") << c.entries.front().Name;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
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
    EXPECT_EQ(RestoreTableFolder(monday, bases), (std::vector<std::string>{"BaseSong.db"}));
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
    // Another program holds the second table's writer lock through the whole restore.
    HeldWriter studio(second);
    ASSERT_TRUE(studio.held());
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(300);
    EXPECT_THROW(RestoreTableArchive(zip, bases), EArchiveError);
    paradox::SetDefaultLockTimeoutMs(wait);
    EXPECT_EQ(DigestTable(first).Digest, firstBefore);
    EXPECT_EQ(DigestTable(second).Digest, secondBefore);
}

}  // namespace
