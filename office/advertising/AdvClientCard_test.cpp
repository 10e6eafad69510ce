/*
 * Checks the client card's save with its spot folder, and then how the catalogue's saves behave
 * when other workplaces use the same tables. Two tables of cases drive the second part: one lists
 * saves with the tables they write, the other lists cards with a way to open and save each. Other
 * workplaces are played by child processes, which lock a table, save the same card or delete its
 * row. Each case works on a new station, so the rows it counts are its own.
 */
#include "office/advertising/AdvClientCard.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "office/advertising/AdvAgentOps.h"
#include "office/advertising/AdvCleanup.h"
#include "office/advertising/AdvImportOps.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Table.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/LockingChild.h"
#include "shared/ZMSetIni.h"

namespace {

// One short name and the outcome expected; `refusal` is a fragment to be found in the message, not
// the whole text.
struct FolderCase {
    const char* shortName;
    const char* refusal;  // nullptr: saved with its folder
};

// The station is built anew for each parameter, so the row counts of one and none below come from
// that name alone.
class ClientFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    AdvTestStation station;
};

// The short name names the client's spot folder; a name that would lead out of the advertising
// folder, or that no folder can take, is refused with the reason before anything is stored.
TEST_P(ClientFolderTest, TheSpotFolderIsMadeOnlyInsideTheAdvertisingFolder)
{
    const FolderCase& c = GetParam();
    // A record with an empty short name stands for a new client, so an accepted name is appended
    // as a row.
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = c.shortName;
    const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
    // Holds for both outcomes: an accepted name gets its folder, and a refused one returns before
    // the folder step is reached.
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
        // The message may quote the typed name and the reason, but not the path of the station's
        // home.
        EXPECT_EQ(result.error.find(home.string()), std::string::npos) << result.error;
        // A refusal leaves the caller's record as it was, so the card can be corrected and saved
        // again.
        EXPECT_EQ(record.ShortName, "");
        EXPECT_TRUE(AdvTestStation::Rows(kAdvClientTable, "FShortName").empty());
    }
    // Looks in the station's home for the names used by the refused cases, whichever outcome this
    // parameter had.
    EXPECT_FALSE(std::filesystem::exists(home / "Out")) << "nothing is made beside the folder";
    EXPECT_FALSE(std::filesystem::exists(home / "Abs"));
    EXPECT_FALSE(std::filesystem::exists(home / "Взлом"));
}

// Two plain names, Latin and Cyrillic, are saved. The refused ones cover a step up with either
// slash, the bare parent folder, a nested path and two control characters. The fragments differ by
// kind of refusal, so a path turned down as a control character would fail the test.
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
    // With the switch on, a name with a slash is refused, as "Abs/Sub" is above; here the name
    // check is skipped.
    input.ShortName = "A/B";
    const TClientSaveResult result = SaveClientCard(record, input, false, station.AdvFolder());
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_EQ(record.ShortName, "A/B");
    // "A" is the first level that "A/B" would need if it were taken as a path.
    EXPECT_FALSE(std::filesystem::exists(station.AdvFolder() + "/A"));
}

// A folder that cannot be made says why; the client is saved all the same.
TEST(ClientFolder, AFolderThatCannotBeMadeSaysWhy)
{
    AdvTestStation station;
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = "Acme";
    // The advertising folder given here does not exist. The client's folder would be its child,
    // and only one level is ever created, so the creation fails after the row has been stored.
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
    // Folders are accepted in another letter case, Cyrillic and Latin. The two files differ in the
    // ending of the message: "ACME" against "Acme" adds the words on letter case, while "Acme"
    // against "Acme" does not.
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
        // The entry has to be there before the save, which is what makes it the one found under
        // the name.
        if (c.isFolder)
            std::filesystem::create_directory(existing);
        else
            std::ofstream(existing) << "spot";
        TAdvClientRec record;
        TClientCardInput input;
        input.ShortName = c.typed;
        const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
        // The client is saved in all four cases; a file in the way affects only the folder
        // message.
        EXPECT_TRUE(result.saved) << result.error;
        if (c.folderError)
            EXPECT_NE(result.folderError.find(c.folderError), std::string::npos)
                << result.folderError;
        else
            EXPECT_EQ(result.folderError, "");
        std::vector<std::string> entries;
        // Lists the whole folder instead of asking for one name, so a second entry in any spelling
        // would show up.
        for (const auto& entry : std::filesystem::directory_iterator(station.AdvFolder()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{c.existing});
        // The entry keeps its kind: a file is not replaced by a folder.
        EXPECT_EQ(std::filesystem::is_directory(existing), c.isFolder);
    }
}

// The catalogue's saves that write several tables, or several statements one after the
// other, each met by another workplace holding one of its tables (a reader's lock: the save
// reads it, and cannot write it): the save writes nothing, and names the held table when it
// reports; once the lock is gone the same save writes all of it.
class CatalogueSaveOnAHeldTable {
public:
    // Seeds rows for all the cases: a client, its order 1 of 2026, one spot, and placements of
    // that spot. Of the two in the block table one lies ahead and one is past, so the daily move
    // has exactly one to take. The lists are loaded last, so that they contain these rows.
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
    // The settings object is global, so its file name is cleared before the next case or test uses
    // it.
    ~CatalogueSaveOnAHeldTable() { ZMIni.IniFileName.clear(); }

    // Every row of the tables the saves write, as text.
    static std::vector<std::string> Dump()
    {
        std::vector<std::string> rows;
        // The columns are the keys and the values these saves change, enough for a half-done save
        // to make the dump differ.
        const std::pair<TStationTable, const char*> tables[] = {
            {kAdvClientTable, "FShortName, FName"},
            {kAdvOrderTable, "FOrder, FYear, FClient, FExec"},
            {kAdvRollTable, "FName, FClient, FRecycle"},
            {kAdvBlockTable, "FName, FDate, FNumber, FOrder"},
            {kAdvStoreTable, "FName, FDate, FNumber, FOrder"}};
        for (const auto& [table, columns] : tables)
            for (const std::vector<SqlValue>& row : AdvTestStation::Rows(table, columns)) {
                // Each line begins with its table. The block and store tables have the same
                // columns, so without it a placement moved from one to the other could leave the
                // same text behind.
                std::string text = AdvTable(table);
                for (const SqlValue& value : row)
                    text += "|" + SqlLiteral(value);
                rows.push_back(text);
            }
        return rows;
    }
    // `where` goes into the statement as it stands, so callers pass complete conditions with their
    // own quotes. COUNT(*) gives one row even when nothing matches, so the first field can be read
    // at once.
    static size_t Count(TStationTable table, const std::string& where)
    {
        TQuery q;
        q.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(table) + " WHERE " + where);
        q.Open();
        return static_cast<size_t>(q.Fields(0).AsInteger());
    }

    // The order of these members matters: `wait` is built before the station and destroyed after
    // it, and the lists go before the station whose tables they were read from.
    OfficeLockWaitInForce wait;
    AdvTestStation station;
    TAdvCatalogue lists;
};

// One save and what is expected of it. `save` runs twice on the same fixture, first against a held
// table and then freely, so it must look its records up again on each run.
struct HeldSaveCase {
    const char* name;
    // Each of these is held in turn, so a table added to a save belongs in this list too.
    std::vector<TStationTable> tables;  // what the save writes
    // False for a save that returns quietly when it meets a held table; the rows must be unchanged
    // in that case as well.
    bool tells;                         // reports by an error naming the table
    std::function<void(CatalogueSaveOnAHeldTable&)> save;
    std::function<void()> written;  // checks the rows of a save that went through
};

// Tries every save with each of its tables held, 3 + 3 + 3 + 4 + 2 = 15 runs. The rows are dumped
// before the attempt and compared after it, then the same save is repeated without the lock and
// its result counted.
TEST(CatalogueSaves, ASaveMeetingAHeldTableWritesNothingAndASecondTryWritesAll)
{
    const std::vector<HeldSaveCase> cases = {
        {"client rename",
         {kAdvClientTable, kAdvOrderTable, kAdvRollTable},
         true,
         [](CatalogueSaveOnAHeldTable& t) {
             // A reference into the lists, so the save updates the catalogue's own record. The
             // second run finds it under "Acme" again only because the failed one left the short
             // name alone.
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
             // Both placements in the block table and the one in the store table follow the spot
             // to its new name.
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvBlockTable, "FName = 'Jingle'"), 2u);
             EXPECT_EQ(CatalogueSaveOnAHeldTable::Count(kAdvStoreTable, "FName = 'Jingle'"), 1u);
         }},
        {"order delete with its placements",
         {kAdvOrderTable, kAdvBlockTable, kAdvStoreTable},
         true,
         [](CatalogueSaveOnAHeldTable& t) {
             // The flag asks for the placements to go with the order; all three seeded ones belong
             // to order 1 of 2026.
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
             // One line names the seeded spot and the other a spot not yet known. The import
             // therefore has to add a spot, an order and the client for own advertising besides
             // the placements, which is why four tables are listed.
             TImportBlock block;
             block.Date = t.station.Today() + 3;
             block.Time = 0.75;
             block.Importable = true;
             block.Lines = {"Spot", "Fresh"};
             ExecAdvImport({block}, t.station.AdvFolder(), t.station.Today());
         },
         [] {
             // Two lines give two placements under one new order, numbered 2 because the seed
             // already has number 1.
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
             // Runs before each attempt, so the second one does not start from a settings file
             // left by the first.
             std::filesystem::remove(ZMIni.IniFileName);
             ClearOldBlocks(t.station.AdvFolder(), t.station.Today(), {});
         },
         [] {
             // The placement two days back moves, so the block table goes from two rows to one and
             // the store table from one to two.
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
                // The lock belongs to another process on purpose: record locks do not conflict
                // within one process, so a lock taken here would not stop the save. It ends with
                // this block, before the second attempt.
                LockingChild otherWorkplace(AdvTablePath(held), F_RDLCK);
                ASSERT_TRUE(otherWorkplace.locked());
                try {
                    c.save(t);
                    // Reached only when the save returned normally, which is right only for a save
                    // that does not report.
                    EXPECT_FALSE(c.tells) << "saved on a held table";
                } catch (const EDatabaseError& error) {
                    EXPECT_TRUE(c.tells) << error.message();
                    // The error must come from the lock and name the held table by its file name,
                    // so another database failure does not pass for it.
                    EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
                    EXPECT_EQ(error.Subject(),
                              ResolveTablePath(AdvTablePath(held)).filename().string());
                }
                // Compared while the table is still held, so nothing the later attempt writes can
                // hide a partial save.
                EXPECT_EQ(CatalogueSaveOnAHeldTable::Dump(), before);
            }
            c.save(t);
            c.written();
        }
}

// A card of the catalogue as an office works it: `open` reads the row as the card does and
// gives the save of that card, which writes the typed column values over what it read.
using TypedColumns = std::vector<std::pair<std::string, std::string>>;
// The part of a save's result that the three kinds of card have in common, so that one test body
// serves them all.
struct CardSave {
    bool saved = false;
    std::vector<std::string> conflicts;  // columns
};
using CardSaveFn = std::function<CardSave(const TypedColumns&, TRowWrite)>;

// Describes a card so that the tests need not know its type. `open` and the function it returns
// are separate steps, and the other office writes between them.
struct CardCase {
    const char* card;
    TStationTable table;
    std::string where;  // the card's row
    std::function<void()> seed;
    std::function<CardSaveFn()> open;
    std::pair<std::string, std::string> first;   // a column and a value of the card
    std::pair<std::string, std::string> second;  // another column and value
    // Differs from the value in `first`, so two offices typing into that column really disagree.
    std::string otherValueOfFirst;
};

// A column that was not typed gives back the value shown, which the save then sees as unchanged by
// the user.
std::string Typed(const TypedColumns& typed, const std::string& column, const std::string& shown)
{
    for (const auto& [name, value] : typed)
        if (name == column)
            return value;
    return shown;
}

CardSave Outcome(bool saved, const std::vector<TRowConflict>& conflicts)
{
    CardSave outcome{saved, {}};
    for (const TRowConflict& conflict : conflicts)
        outcome.conflicts.push_back(conflict.Column);
    return outcome;
}

// A missing row gives a text of its own, so it cannot be taken for an empty column.
std::string StoredText(const CardCase& c, const std::string& column)
{
    TQuery q;
    q.SQL.Add("SELECT " + column + " FROM " + AdvTable(c.table) + " WHERE " + c.where);
    q.Open();
    return q.Eof() ? "<нет строки>" : q.Fields(0).AsString();
}

// Builds the client, spot and agent cards. In each, the returned function keeps the values read at
// opening in shared ownership, so they outlive `open` and serve several saves of the same card.
std::vector<CardCase> CatalogueCards()
{
    CardCase client{"client card",
                    kAdvClientTable,
                    "FShortName = 'Кофейня Зерно'",
                    [] { AdvTestStation::AddClient("Кофейня Зерно"); },
                    [] {
                        auto record = std::make_shared<TAdvClientRec>();
                        TTable t;
                        t.TableName = AdvTablePath(kAdvClientTable);
                        t.Open();
                        t.Locate("FShortName", {SqlValue(std::string("Кофейня Зерно"))});
                        ReadClientRow(t, *record);
                        return CardSaveFn([record](const TypedColumns& typed, TRowWrite mode) {
                            TClientCardInput input;
                            // The short name goes back as it was read, so this save is never a
                            // rename.
                            input.ShortName = record->ShortName;
                            input.Name = record->Name;
                            input.Phone = Typed(typed, "FPhone", record->Phone);
                            input.Fax = Typed(typed, "FFax", record->Fax);
                            const TClientSaveResult result =
                                SaveClientCard(*record, input, false, "", mode);
                            return Outcome(result.saved, result.conflicts);
                        });
                    },
                    {"FPhone", "(495) 222-22-22"},
                    {"FFax", "(495) 333-33-33"},
                    "(495) 444-44-44"};
    CardCase spot{"spot card",
                  kAdvRollTable,
                  "FName = 'Утро'",
                  [] {
                      AdvTestStation::AddClient("Кофейня Зерно");
                      AdvTestStation::AddRoll("Кофейня Зерно", "Утро", "\\ZERNO\\MORNING.MP3");
                  },
                  [] {
                      // The spot card works on a record of a loaded catalogue, which the function
                      // keeps alive; each save finds the same record there again.
                      auto lists = std::make_shared<TAdvCatalogue>();
                      lists->SetAllFlags();
                      lists->Updater();
                      return CardSaveFn([lists](const TypedColumns& typed, TRowWrite mode) {
                          TAdvRollRec& roll = *lists->FindRoll("Утро");
                          TRollEdit edit;
                          edit.Path = roll.Path;
                          edit.Type = roll.Type;
                          edit.CalcSeconds = roll.CalcSize;
                          edit.Date = roll.Date;
                          edit.Mode = Typed(typed, "FMode", roll.Mode);
                          edit.Announcer = Typed(typed, "FAnnouncer", roll.Announcer);
                          const TRollApplyResult result = ApplyRollEdit(roll, edit, mode);
                          return Outcome(result.saved, result.conflicts);
                      });
                  },
                  {"FMode", "Кофе навынос"},
                  {"FAnnouncer", "Иванов"},
                  "Выпечка"};
    CardCase agent{"agent card",
                   kAdvAgentTable,
                   "FName = 'Петров'",
                   [] { ASSERT_EQ(AddAgent("Петров", EncodeDate(2026, 3, 1)), ""); },
                   [] {
                       auto read = std::make_shared<TAgentCard>();
                       ReadAgentCard("Петров", *read);
                       return CardSaveFn([read](const TypedColumns& typed, TRowWrite mode) {
                           // The edits go into a copy, while `read` keeps the card as opened; the
                           // save needs both to tell what was changed.
                           TAgentCard card = *read;
                           card.Phone = Typed(typed, "FPhone", card.Phone);
                           card.Passport = Typed(typed, "FPassport", card.Passport);
                           const TAgentSaveResult result = SaveAgentCard(*read, card, mode);
                           return Outcome(result.state == TAgentSave::Saved, result.conflicts);
                       });
                   },
                   {"FPhone", "111-11-11"},
                   {"FPassport", "4510 123456"},
                   "222-22-22"};
    return {client, spot, agent};
}

// Two offices open the same card; the second one saves a field, then the first one saves
// another: the table holds both, the first office's save writing only what its user changed.
TEST(CatalogueSaves, ASecondOfficesChangeToAnotherFieldSurvivesTheCardsSave)
{
    for (const CardCase& c : CatalogueCards()) {
        SCOPED_TRACE(c.card);
        AdvTestStation station;
        c.seed();
        // Has to be opened before the other office saves. Opened later, it would read the new
        // value, and there would be no older copy to save from.
        const CardSaveFn officeA = c.open();
        // The other office opens its own copy of the card in a child process and must succeed, or
        // the rest would prove nothing.
        ASSERT_TRUE(RunInChildProcess([&] { return c.open()({c.first}, TRowWrite::Check).saved; }));
        const CardSave saved = officeA({c.second}, TRowWrite::Check);
        EXPECT_TRUE(saved.saved);
        EXPECT_EQ(saved.conflicts, std::vector<std::string>{});
        EXPECT_EQ(StoredText(c, c.first.first), c.first.second);
        EXPECT_EQ(StoredText(c, c.second.first), c.second.second);
    }
}

// Both offices change the same field: the first office's save writes nothing and names the
// field; its second save, the user's answer being to write, puts its values over the other's.
// The same value typed by both is no conflict.
TEST(CatalogueSaves, AFieldBothOfficesChangedIsToldAndWrittenOnlyWhenTheUserSays)
{
    for (const CardCase& c : CatalogueCards()) {
        SCOPED_TRACE(c.card);
        AdvTestStation station;
        c.seed();
        // Remembered to show that a refused save leaves out the undisputed column too.
        const std::string untouched = StoredText(c, c.second.first);
        const CardSaveFn officeA = c.open();
        ASSERT_TRUE(RunInChildProcess([&] { return c.open()({c.first}, TRowWrite::Check).saved; }));
        // One column in dispute and one not. For the client card the other office has stored the
        // phone "(495) 222-22-22", while this one types "(495) 444-44-44" and a fax as well.
        const TypedColumns typed = {{c.first.first, c.otherValueOfFirst}, c.second};
        const CardSave told = officeA(typed, TRowWrite::Check);
        EXPECT_FALSE(told.saved);
        // Only the disputed column is named, though two were typed.
        EXPECT_EQ(told.conflicts, std::vector<std::string>{c.first.first});
        EXPECT_EQ(StoredText(c, c.first.first), c.first.second);
        EXPECT_EQ(StoredText(c, c.second.first), untouched);

        // The same opened card is saved again. This works because the refused attempt kept the
        // values it was read with; now both typed columns are stored.
        EXPECT_TRUE(officeA(typed, TRowWrite::Overwrite).saved);
        EXPECT_EQ(StoredText(c, c.first.first), c.otherValueOfFirst);
        EXPECT_EQ(StoredText(c, c.second.first), c.second.second);

        // A newly opened card, since the first one has already been saved. Both offices then type
        // "1" over the same old value.
        const CardSaveFn officeB = c.open();
        ASSERT_TRUE(RunInChildProcess([&] {
            return c.open()({{c.first.first, "1"}}, TRowWrite::Check).saved;
        }));
        EXPECT_TRUE(officeB({{c.first.first, "1"}}, TRowWrite::Check).saved)
            << "the same value from both";
    }
}

// A row another office deleted meanwhile is told by the save, which adds it never again.
TEST(CatalogueSaves, ARowDeletedByASecondOfficeIsNotWrittenAgain)
{
    for (const CardCase& c : CatalogueCards()) {
        SCOPED_TRACE(c.card);
        AdvTestStation station;
        c.seed();
        const CardSaveFn officeA = c.open();
        ASSERT_TRUE(RunInChildProcess([&] {
            TQuery q;
            q.SQL.Add("DELETE FROM " + AdvTable(c.table) + " WHERE " + c.where);
            q.ExecSQL();
            // Makes sure that the row was there and is now gone; otherwise the saves below would
            // meet an ordinary row.
            return q.RowsAffected() == 1;
        }));
        // Overwriting settles a dispute over fields, but it must not bring back a deleted row
        // either.
        for (const TRowWrite mode : {TRowWrite::Check, TRowWrite::Overwrite}) {
            const CardSave gone = officeA({c.second}, mode);
            EXPECT_FALSE(gone.saved);
            EXPECT_EQ(gone.conflicts, std::vector<std::string>{});
        }
        // The seed put one row into this table, so any row found now would have been added by a
        // save.
        EXPECT_EQ(AdvTestStation::Rows(c.table, "*").size(), 0u);
    }
}

}  // namespace
