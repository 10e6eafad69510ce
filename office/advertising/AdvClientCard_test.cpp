#include "office/advertising/AdvClientCard.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "office/advertising/AdvCleanup.h"
#include "office/advertising/AdvImportOps.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/LockingChild.h"
#include "shared/ZMSetIni.h"

namespace {

struct FolderCase {
    const char* shortName;
    const char* refusal;  // nullptr: saved with its folder
};

class ClientFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    AdvTestStation station;
};

// The short name names the client's spot folder; a name that would lead out of the advertising
// folder, or that no folder can take, is refused with the reason before anything is stored.
TEST_P(ClientFolderTest, TheSpotFolderIsMadeOnlyInsideTheAdvertisingFolder)
{
    const FolderCase& c = GetParam();
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = c.shortName;
    const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
    EXPECT_EQ(result.folderError, "");
    const std::filesystem::path home = station.home.path();
    if (!c.refusal) {
        EXPECT_TRUE(result.saved) << result.error;
        EXPECT_EQ(record.ShortName, c.shortName);
        EXPECT_TRUE(std::filesystem::is_directory(station.AdvFolder() + "/" + c.shortName));
        EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FShortName").size(), 1u);
    } else {
        EXPECT_FALSE(result.saved);
        EXPECT_NE(result.error.find(c.refusal), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find(home.string()), std::string::npos) << result.error;
        EXPECT_EQ(record.ShortName, "");
        EXPECT_TRUE(AdvTestStation::Rows(kAdvClientTable, "FShortName").empty());
    }
    EXPECT_FALSE(std::filesystem::exists(home / "Out")) << "nothing is made beside the folder";
    EXPECT_FALSE(std::filesystem::exists(home / "Abs"));
    EXPECT_FALSE(std::filesystem::exists(home / "Взлом"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClientFolderTest,
    ::testing::Values(FolderCase{"Acme", nullptr}, FolderCase{"Ромашка", nullptr},
                      FolderCase{"../Out", "папок"}, FolderCase{"../Взлом", "папок"},
                      FolderCase{"..\\Out", "папок"}, FolderCase{"..", "папки"},
                      FolderCase{"Abs/Sub", "папок"}, FolderCase{"Acme\nLtd", "управляющих"},
                      FolderCase{"Acme\tLtd", "управляющих"}));

// Without the switch no folder is made, and the short name is only a name.
TEST(ClientFolder, WithoutTheSwitchAnyNameIsSavedAndNoFolderMade)
{
    AdvTestStation station;
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = "A/B";
    const TClientSaveResult result = SaveClientCard(record, input, false, station.AdvFolder());
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_EQ(record.ShortName, "A/B");
    EXPECT_FALSE(std::filesystem::exists(station.AdvFolder() + "/A"));
}

// A folder that cannot be made says why; the client is saved all the same.
TEST(ClientFolder, AFolderThatCannotBeMadeSaysWhy)
{
    AdvTestStation station;
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = "Acme";
    const TClientSaveResult result =
        SaveClientCard(record, input, true, station.AdvFolder() + "/missing");
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_NE(result.folderError.find("нет такой папки"), std::string::npos) << result.folderError;
}

// One name, one thing: the advertising folder's entry of the client's name in any letter case
// (the demo client's folder is stored upper-cased) is the client's folder, and saving the card
// makes no second one beside it; a file of that name refuses the folder, saying which.
TEST(ClientFolder, AFolderOfTheNameInAnyCaseIsTheClientsAndNoSecondIsMade)
{
    struct Case {
        const char* existing;  // in the advertising folder
        bool isFolder;
        const char* typed;
        const char* folderError;  // nullptr: none
    };
    const Case cases[] = {
        {"КОФЕЙНЯ ЗЕРНО", true, "Кофейня Зерно", nullptr},
        {"acme", true, "Acme", nullptr},
        {"ACME", false, "Acme", "уже есть файл «ACME» с тем же именем в другом регистре букв"},
        {"Acme", false, "Acme", "уже есть файл «Acme» с тем же именем"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" beside ") + c.existing);
        AdvTestStation station;
        const std::filesystem::path existing =
            std::filesystem::path(station.AdvFolder()) / c.existing;
        if (c.isFolder)
            std::filesystem::create_directory(existing);
        else
            std::ofstream(existing) << "spot";
        TAdvClientRec record;
        TClientCardInput input;
        input.ShortName = c.typed;
        const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
        EXPECT_TRUE(result.saved) << result.error;
        if (c.folderError)
            EXPECT_NE(result.folderError.find(c.folderError), std::string::npos)
                << result.folderError;
        else
            EXPECT_EQ(result.folderError, "");
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(station.AdvFolder()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{c.existing});
        EXPECT_EQ(std::filesystem::is_directory(existing), c.isFolder);
    }
}

// The catalogue's saves that write several tables, or several statements one after the
// other, each met by another workplace holding one of its tables (a reader's lock: the save
// reads it, and cannot write it): the save writes nothing, and names the held table when it
// reports; once the lock is gone the same save writes all of it.
class CatalogueSaveOnAHeldTable {
public:
    CatalogueSaveOnAHeldTable()
    {
        ZMIni.IniFileName = (station.home.path() / "station.ini").string();
        const TDateTime today = station.Today();
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddOrder("Acme", 1, 2026, true, today - 10);
        AdvTestStation::AddRoll("Acme", "Spot");
        AdvTestStation::AddPlacement(kAdvBlockTable, "Spot", today + 1, 1, 2026);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Spot", today - 2, 1, 2026);
        AdvTestStation::AddPlacement(kAdvStoreTable, "Spot", today - 5, 1, 2026);
        lists.AdvFolder = station.AdvFolder();
        lists.SetAllFlags();
        lists.Updater();
    }
    ~CatalogueSaveOnAHeldTable() { ZMIni.IniFileName.clear(); }

    // Every row of the tables the saves write, as text.
    static std::vector<std::string> Dump()
    {
        std::vector<std::string> rows;
        const std::pair<TStationTable, const char*> tables[] = {
            {kAdvClientTable, "FShortName, FName"},
            {kAdvOrderTable, "FOrder, FYear, FClient, FExec"},
            {kAdvRollTable, "FName, FClient, FRecycle"},
            {kAdvBlockTable, "FName, FDate, FNumber, FOrder"},
            {kAdvStoreTable, "FName, FDate, FNumber, FOrder"}};
        for (const auto& [table, columns] : tables)
            for (const std::vector<SqlValue>& row : AdvTestStation::Rows(table, columns)) {
                std::string text = AdvTable(table);
                for (const SqlValue& value : row)
                    text += "|" + SqlLiteral(value);
                rows.push_back(text);
            }
        return rows;
    }
    static size_t Count(TStationTable table, const std::string& where)
    {
        TQuery q;
        q.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(table) + " WHERE " + where);
        q.Open();
        return static_cast<size_t>(q.Fields(0).AsInteger());
    }

    OfficeLockWaitInForce wait;
    AdvTestStation station;
    TAdvCatalogue lists;
};

struct HeldSaveCase {
    const char* name;
    std::vector<TStationTable> tables;  // what the save writes
    bool tells;                         // reports by an error naming the table
    std::function<void(CatalogueSaveOnAHeldTable&)> save;
    std::function<void()> written;  // checks the rows of a save that went through
};

TEST(CatalogueSaves, ASaveMeetingAHeldTableWritesNothingAndASecondTryWritesAll)
{
    const std::vector<HeldSaveCase> cases = {
        {"client rename",
         {kAdvClientTable, kAdvOrderTable, kAdvRollTable},
         true,
         [](CatalogueSaveOnAHeldTable& t) {
             TAdvClientRec& record = *t.lists.FindClient("Acme");
             TClientCardInput input;
             input.ShortName = "Acme Ltd";
             ASSERT_TRUE(SaveClientCard(record, input, false, "").saved);
             EXPECT_EQ(record.ShortName, "Acme Ltd");
         },
         [] {
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvOrderTable, "FClient = 'Acme Ltd'"),
                       1u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvRollTable, "FClient = 'Acme Ltd'"), 1u);
         }},
        {"spot rename",
         {kAdvRollTable, kAdvBlockTable, kAdvStoreTable},
         true,
         [](CatalogueSaveOnAHeldTable& t) {
             ASSERT_EQ(RenameRoll(t.lists, *t.lists.FindRoll("Spot"), "Jingle"),
                       TRenameResult::Renamed);
         },
         [] {
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvBlockTable, "FName = 'Jingle'"), 2u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvStoreTable, "FName = 'Jingle'"), 1u);
         }},
        {"order delete with its placements",
         {kAdvOrderTable, kAdvBlockTable, kAdvStoreTable},
         true,
         [](CatalogueSaveOnAHeldTable& t) {
             DeleteOrder(t.lists, *t.lists.FindOrder(1, 2026), true);
             EXPECT_EQ(t.lists.FindOrder(1, 2026), nullptr);
         },
         [] {
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvOrderTable, "FOrder = 1"), 0u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvBlockTable, "FOrder = 1"), 0u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvStoreTable, "FOrder = 1"), 0u);
         }},
        {"placement import",
         {kAdvBlockTable, kAdvOrderTable, kAdvClientTable, kAdvRollTable},
         true,
         [](CatalogueSaveOnAHeldTable& t) {
             TImportBlock block;
             block.Date = t.station.Today() + 3;
             block.Time = 0.75;
             block.Importable = true;
             block.Lines = {"Spot", "Fresh"};
             ExecAdvImport({block}, t.station.AdvFolder(), t.station.Today());
         },
         [] {
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvBlockTable, "FOrder = 2"), 2u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvOrderTable, "FOrder = 2"), 1u);
             EXPECT_EQ(
                 CatalogueSaveOnAHeldTable::Count(
                     kAdvClientTable, "FShortName = '" + std::string(OwnAdvertisingClient) + "'"),
                 1u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvRollTable, "FName = 'Fresh'"), 1u);
         }},
        {"daily move of past placements",
         {kAdvBlockTable, kAdvStoreTable},
         false,
         [](CatalogueSaveOnAHeldTable& t) {
             std::filesystem::remove(ZMIni.IniFileName);
             ClearOldBlocks(t.station.AdvFolder(), t.station.Today(), {});
         },
         [] {
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvBlockTable, "FName = 'Spot'"), 1u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvStoreTable, "FName = 'Spot'"), 2u);
         }},
    };
    for (const HeldSaveCase& c : cases)
        for (const TStationTable held : c.tables) {
            SCOPED_TRACE(std::string(c.name) + ", " + AdvTable(held) + " held");
            CatalogueSaveOnAHeldTable t;
            const std::vector<std::string> before = CatalogueSaveOnAHeldTable::Dump();
            {
                LockingChild otherWorkplace(AdvTablePath(held), F_RDLCK);
                ASSERT_TRUE(otherWorkplace.locked());
                try {
                    c.save(t);
                    EXPECT_FALSE(c.tells) << "saved on a held table";
                } catch (const EDatabaseError& error) {
                    EXPECT_TRUE(c.tells) << error.message();
                    EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
                    EXPECT_EQ(error.Subject(),
                              ResolveTablePath(AdvTablePath(held)).filename().string());
                }
                EXPECT_EQ(CatalogueSaveOnAHeldTable::Dump(), before);
            }
            c.save(t);
            c.written();
        }
}

}  // namespace
