/*
 * Checks the minilist model against a throwaway station: caption and date rules on plain values,
 * then deletions and type changes on real tables. The later tests break a change off on purpose,
 * by a cut-off at a file change, a lock held by another process or a disk that fills, and compare
 * the tables with what was read beforehand. A change must then show as wholly absent or wholly
 * done, and a refusal must carry the right cause. Each test builds its own station, since the
 * station sets process-wide paths, settings and clock and resets settings when it goes.
 */
#include "office/minilists/MinilistModel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "office/minilists/F_MListClearOld.h"
#include "office/minilists/InfoBlocks.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/db/paradox/SaveCrashLoop.h"
#include "platform/db/paradox/SaveJournal.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/LockingChild.h"
#include "shared/ErrorReport.h"

TEST(MinilistModel, KeysAndCaptions)
{
    struct Case {
        int key;
        int type;
        const char* mode;
        const char* typeCaption;
    };
    // A key packs a type with mode flags: 80 = 64 + 16 gives type 16 in the random mode, 138 = 128
    // + 10 gives type 10 on a schedule. With both flags set, as in 196 = 128 + 64 + 4, the type is
    // still 4 but the mode has no caption. Type 6 shows the opposite case, a known mode with an
    // unknown type.
    const Case cases[] = {
        {80, 16, "Случайно", "Песня"}, {138, 10, "Расписание", "Клиент"},
        {9, 9, "Строго", "Команда"},   {196, 4, "???", "Инфо"},
        {68, 4, "Случайно", "Инфо"},   {6, 6, "Строго", "???"},
        {0, 0, "Строго", "Песня"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyElementType(c.key), c.type) << c.key;
        EXPECT_EQ(ElementModeCaption(c.key), c.mode) << c.key;
        EXPECT_EQ(ElementTypeCaption(KeyElementType(c.key)), c.typeCaption) << c.key;
    }
    EXPECT_EQ(MinilistTypeCaption(5, false, "=\?\?\?="), "=\?\?\?=");
    EXPECT_EQ(MinilistTypeCaption(5, true, "???"), "Лайнеровый");
    EXPECT_EQ(MinilistTypeCaption(3, false, "=\?\?\?="), "Анонс");
    EXPECT_EQ(MinilistTypeCaption(-1, true, "???"), "???");
}

TEST(MinilistModel, TypeChangesThatKeepPlacements)
{
    struct Case {
        int from;
        int to;
        bool keeps;
    };
    // Types 0 and 1 can be exchanged, and 2 can become 3 or 4, without losing placements. Crossing
    // between these two groups drops them, as does going from 0 to 5. Keeping the same type, 3 to
    // 3, counts as keeping.
    const Case cases[] = {{0, 1, true},  {1, 0, true},  {2, 3, true},  {2, 4, true},
                          {3, 3, true},  {0, 3, false}, {3, 0, false}, {4, 0, false},
                          {1, 2, false}, {0, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TypeChangeKeepsPlacements(c.from, c.to), c.keeps) << c.from << "->" << c.to;
    EXPECT_TRUE(IsWeeklyMinilist(mtLiner));
    EXPECT_FALSE(IsWeeklyMinilist(mtAnnounce));
}

TEST(MinilistModel, UnsetDates)
{
    EXPECT_EQ(MinilistActiveFrom(0), EncodeDate(2001, 1, 1));
    EXPECT_EQ(MinilistActiveFrom(45000), 45000);
    EXPECT_EQ(MinilistActiveTo(0), kNeverEnds);
    // An end date below 36500 counts as unset, and 36500 itself is the first one kept. The
    // optional second argument lowers that limit, so with 1 the same 36499 stays a real date.
    EXPECT_EQ(MinilistActiveTo(36499), kNeverEnds);
    EXPECT_EQ(MinilistActiveTo(36500), 36500);
    EXPECT_EQ(MinilistActiveTo(36499, 1), 36499);
}

TEST(MinilistModel, DeletingAListTakesWhatBelongsToIt)
{
    MinilistTestStation station;
    station.AddList("News", mtRegular);
    station.AddList("Other", mtRegular);
    station.AddContent("News", 0, "Weather", 4);
    station.AddContent("Other", 0, "Weather", 4);
    station.AddPlacement("News", 0, 0.5);
    station.AddPlacement("Other", 0, 0.25);
    station.AddSchedule("News", 46000, 0.5, "Sun", 4);
    station.AddSchedule("Other", 46000, 0.25, "Sun", 4);

    DeleteMinilist("News");
    for (const TStationTable table :
         {kBlockParmTable, kSetBlockTable, kBlocksTable, kBlockShedTable}) {
        const auto rows = station.Rows(table, "FName");
        // The size is asserted, not just expected, because the next line reads the first row and
        // must not run on an empty result. One remaining row proves both halves: the deleted list
        // is gone and its neighbour, with matching content, is untouched.
        ASSERT_EQ(rows.size(), 1u) << table;
        EXPECT_EQ(std::get<std::string>(rows[0][0]), "Other") << table;
    }
}

// Deleting a list cut off at any change of files, as if the office was killed there: the next
// process finds it in every table of the list or in none.
TEST(MinilistModel, ADeletionCutOffAnywhereLeavesTheListWholeOrGone)
{
    // Both types are run because deleting an advertising list also changes the templates' table,
    // so the set of files being written differs.
    for (const int type : {mtRegular, mtAdvert}) {
        SCOPED_TRACE(type);
        MinilistTestStation station;
        for (const char* name : {"News", "Other"}) {
            station.AddList(name, type);
            station.AddContent(name, 0, "Weather", 4);
            station.AddPlacement(name, 0, 0.5);
            station.AddSchedule(name, 46000, 0.5, "Sun", 4);
            station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string(name) + " shape")},
                                            {"FAnn", SqlValue(std::string(name))}});
        }
        // The templates' table is watched for both types, so a stop that left a template out of
        // step with the other tables would be noticed too.
        std::vector<std::filesystem::path> tables;
        for (const std::string& table :
             {BlockShedTable(), SetBlockTable(), BlockParmTable(), BlocksTable(), AdvShapeTable()})
            tables.emplace_back(ResolveTablePath(table));
        const paradox::testing::StopsSeen seen = paradox::testing::CheckEveryStopOfASave(
            station.home.path(), tables, [] { DeleteMinilist("News"); });
        // Both outcomes have to turn up in the sweep. If all the stops fell on one side of the
        // change, the check would pass without having crossed the point where the deletion takes
        // effect.
        EXPECT_GT(seen.before, 0);
        EXPECT_GT(seen.after, 0);
    }
}

TEST(MinilistModel, DeletingAnAdvertisingListClearsTheTemplatesReferences)
{
    MinilistTestStation station;
    station.AddList("Before", mtAdvert);
    station.AddPlacement("Before", 0, 0.5);  // not its own: advertising lists have none
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Morning"))},
                                    {"FAnn", SqlValue(std::string("Before"))},
                                    {"FAnn2", SqlValue(std::string("Before"))}});
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Evening"))},
                                    {"FAnn", SqlValue(std::string("Kept"))},
                                    {"FAnn2", SqlValue(std::string("Before"))}});
    DeleteMinilist("Before");
    // Rows come sorted by FName, so index 0 is "Evening" and index 1 is "Morning", the reverse of
    // the order they were added in. The two references are cleared separately: "Evening" keeps its
    // other list in FAnn and loses only FAnn2.
    const auto shapes = station.Rows(kAdvShapeTable, "FName, FAnn, FAnn2", "FName");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(std::get<std::string>(shapes[0][1]), "Kept");
    EXPECT_EQ(std::get<std::string>(shapes[0][2]), "");
    EXPECT_EQ(std::get<std::string>(shapes[1][1]), "");
    EXPECT_EQ(std::get<std::string>(shapes[1][2]), "");
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
    EXPECT_EQ(station.Count(kBlockParmTable), 0u);
}

TEST(MinilistModel, ATypeChangeKeepsTheContent)
{
    MinilistTestStation station;
    station.AddList("Promo", mtAnnounce);
    station.AddContent("Promo", 0, "Weather", 132);
    station.AddPlacement("Promo", 7, 0.5, 46100);
    station.AddSchedule("Promo", 46100, 0.5, "Sun", 4);
    // Only the placements and the schedule depend on the type's kind of timing, so those two
    // tables are emptied while the list's parameters and content stay.
    DeletePlacementsForTypeChange("Promo", mtAnnounce);
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    EXPECT_EQ(station.Count(kSetBlockTable), 1u);
    EXPECT_EQ(station.Count(kBlockParmTable), 1u);
}

TEST(MinilistModel, NamesWithQuotesTravelAsParameters)
{
    MinilistTestStation station;
    // The double quotes, the apostrophe and the comment dashes would each change the meaning of a
    // statement if the name were pasted into its text. Pasted so, the condition could match every
    // row and take "Other" as well; the one row left shows that the name was compared as a value.
    const std::string name = "Новости \"утро\" ' OR 1=1 --";
    station.AddList(name, mtRegular);
    station.AddList("Other", mtRegular);
    DeleteMinilist(name);
    EXPECT_EQ(station.Count(kBlockParmTable), 1u);
}

namespace {

// Every row of the tables a list's changes write, as text, in the tables' own order.
std::vector<std::string> ListTablesDump()
{
    std::vector<std::string> rows;
    for (const TStationTable table :
         {kBlockParmTable, kSetBlockTable, kBlocksTable, kBlockShedTable, kAdvShapeTable})
        for (const auto& row : MinilistTestStation::Rows(table, "*")) {
            // The table's number leads each line, so equal values in two different tables cannot
            // be mistaken for each other when dumps are compared.
            std::string text = std::to_string(table);
            for (const SqlValue& value : row)
                text += "|" + SqlLiteral(value);
            rows.push_back(text);
        }
    return rows;
}

}  // namespace

// A list's change that writes several tables, met by another workplace holding one of them (a
// reader's lock: the change reads it, and cannot write it), writes none of them and names the
// held table; once it is free the same change writes all of them.
TEST(MinilistModel, AChangeMeetingAHeldTableWritesNothingAndASecondTryWritesAll)
{
    // One change together with the tables it writes and a check of its finished result. Each entry
    // in `tables` becomes a round of its own, so a table the change starts to write has to be
    // added here to be tried as the held one.
    struct Case {
        const char* name;
        std::vector<TStationTable> tables;  // what the change writes
        std::function<void()> change;
        std::function<void()> written;
    };
    // Expects no row of the table to carry the name; other lists' rows may remain.
    const auto none = [](TStationTable table, const std::string& name) {
        for (const auto& row : MinilistTestStation::Rows(table, "FName"))
            EXPECT_NE(std::get<std::string>(row[0]), name) << table;
    };
    const std::vector<Case> cases = {
        {"delete a list",
         {kBlockShedTable, kSetBlockTable, kBlockParmTable, kBlocksTable},
         [] { DeleteMinilist("News"); },
         [&] {
             for (const TStationTable table :
                  {kBlockShedTable, kSetBlockTable, kBlockParmTable, kBlocksTable})
                 none(table, "News");
         }},
        {"delete an advertising list",
         {kBlockShedTable, kSetBlockTable, kBlockParmTable, kAdvShapeTable},
         [] { DeleteMinilist("Ads"); },
         [&] {
             none(kBlockParmTable, "Ads");
             EXPECT_EQ(MinilistTestStation::Rows(kAdvShapeTable, "FAnn")[0][0],
                       SqlValue(std::string()));
         }},
        {"change the type",
         {kBlockParmTable, kBlockShedTable, kBlocksTable},
         [] {
             TMinilistParams params;
             // ASSERT_TRUE leaves only this lambda, not the test, which is why the lambda has to
             // return void. The parameters are read first so that the save alters nothing but the
             // type; the old type is passed separately, for the row read here still holds it.
             ASSERT_TRUE(ReadMinilistParams("News", params));
             params.Type = mtAnnounce;
             SaveChangedMinilist(params, mtRegular);
         },
         [&] {
             none(kBlocksTable, "News");
             none(kBlockShedTable, "News");
             TMinilistParams params;
             ASSERT_TRUE(ReadMinilistParams("News", params));
             EXPECT_EQ(params.Type, mtAnnounce);
         }},
        {"clear a finished list",
         {kBlockParmTable, kBlockShedTable},
         [] { EXPECT_TRUE(ClearSets("Done")); },
         [&] {
             none(kBlockParmTable, "Done");
             none(kBlockShedTable, "Done");
         }},
    };
    for (const Case& c : cases)
        for (const TStationTable held : c.tables) {
            SCOPED_TRACE(std::string(c.name) + ", table " + std::to_string(held) + " held");
            // The short wait has to come before the station, whose constructor opens the tables.
            // It is destroyed after the station and puts the earlier timeout back. The station is
            // built anew for each held table, 4 + 4 + 3 + 2 = 13 times, because the second try
            // really changes the rows.
            ShortLockWait wait;
            MinilistTestStation station;
            const double past = EncodeDate(2026, 3, 1);
            station.AddList("News", mtRegular);
            station.AddContent("News", 0, "Weather", 4);
            station.AddPlacement("News", 0, 0.5);
            station.AddSchedule("News", 46100, 0.5, "Sun", 4);
            station.AddList("Ads", mtAdvert);
            station.AddContent("Ads", 0, "Weather", 4);
            station.AddSchedule("Ads", 46100, 0.25, "Sun", 4);
            station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Morning"))},
                                            {"FAnn", SqlValue(std::string("Ads"))}});
            // This list ended on 19 February 2026, ten days before 1 March, and the station's
            // clock stands at 15 March, so it counts as finished. Its only schedule row, two days
            // earlier still, lies in the past as well.
            station.AddList("Done", mtRegular, 0, past - 10);
            station.AddSchedule("Done", past - 12, 0.5, "Sun", 4);
            const std::vector<std::string> before = ListTablesDump();
            {
                // The lock needs a process of its own, because fcntl locks held by one process do
                // not conflict with each other. The inner block limits how long it is held: the
                // comparison of dumps runs under the lock, the second try after it.
                LockingChild otherWorkplace(MinilistTestStation::Path(held), F_RDLCK);
                ASSERT_TRUE(otherWorkplace.locked());
                try {
                    c.change();
                    // Reached only if the change went through despite the lock. Without it, a
                    // change that ignores the lock would skip the checks in the handler unnoticed.
                    ADD_FAILURE() << "changed on a held table";
                } catch (const EDatabaseError& error) {
                    EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
                    EXPECT_EQ(
                        error.Subject(),
                        ResolveTablePath(MinilistTestStation::Path(held)).filename().string());
                }
                EXPECT_EQ(ListTablesDump(), before);
            }
            c.change();
            c.written();
        }
}

namespace {

// A disk that fills up: its `room`-th write that needs new room (past the last page a file
// holds) and every such write after it fail as on a full disk, until room is made. Writes
// within a file's pages need none, as on a real disk.
class FillingDisk final : public paradox::ForwardingFiles {
public:
    // The object registers its own address for the whole process, so it must stay where it is
    // while in use, hence no copying. The destructor takes the registration back.
    explicit FillingDisk(int room) : room_(room) { paradox::SetDefaultFiles(this); }
    ~FillingDisk() override { paradox::SetDefaultFiles(nullptr); }
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;

    bool Full() const { return full_; }
    void MakeRoom()
    {
        // Setting the counter to -1 also stops the countdown, so the disk cannot fill a second
        // time. Full() answers false from here on, so it has to be asked before room is made.
        full_ = false;
        room_ = -1;
    }

    void Write(int fd, const void* data, size_t size, uint64_t offset) override
    {
        constexpr uint64_t kPage = 4096;
        struct stat st {};
        // The file's size is rounded up to whole pages: 5000 bytes occupy 8192, so a write ending
        // at 8100 fits and one ending at 8200 needs room. If the size cannot be read, the write
        // counts as needing room.
        const bool needsRoom =
            ::fstat(fd, &st) != 0 ||
            offset + size > (static_cast<uint64_t>(st.st_size) + kPage - 1) / kPage * kPage;
        // With `room_` at 2, two writes that need room pass and the third finds 0 and fills the
        // disk; with 0 the very first one does. The counter is then -1, and the test for `>= 0`
        // keeps it from running further down.
        if (needsRoom && room_ >= 0 && room_-- == 0)
            full_ = true;
        // Thrown before anything is forwarded, so a refused write leaves no part of its data
        // behind. Writes inside existing pages still go through on the full disk, which lets a
        // save get further before it is stuck.
        if (needsRoom && full_)
            throw EInOutError(std::string("cannot write: ") + std::strerror(ENOSPC),
                              TFailureCause::DiskFull);
        ForwardingFiles::Write(fd, data, size, offset);
    }

private:
    // Writes needing room that may still pass before the disk fills; -1 means there is no limit.
    int room_;
    bool full_ = false;
};

using SqlRows = std::vector<std::vector<SqlValue>>;

// Walks the grid from its first row and leaves it at the end. It does not refresh, so the caller
// decides whether the grid is read as it stands or brought up to date first.
SqlRows RowsOfGrid(TTable& grid)
{
    SqlRows rows;
    for (grid.First(); !grid.Eof(); grid.Next()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < grid.FieldCount(); ++i)
            row.push_back(grid.Fields(i).Value());
    }
    return rows;
}

std::vector<paradox::Record> RowsOfEngine(paradox::ParadoxTable& table)
{
    // The object may have been open since before another one changed the file, so it is asked to
    // notice that before its records are counted.
    table.RefreshIfChanged();
    std::vector<paradox::Record> rows;
    for (size_t id = 0; id < table.RecordCount(); ++id)
        rows.push_back(table.GetRecord(id));
    return rows;
}

// What one reading of a table gave: 'b' its rows from before, 'f' refused for the full disk
// (told so in the program's words), '?' anything else.
template <typename Rows>
char Seen(const std::function<Rows()>& read, const Rows& before, const std::string& table)
{
    try {
        // The whole list is compared, order included, so a missing, extra or moved row gives '?'
        // just as a changed value does.
        return read() == before ? 'b' : '?';
    } catch (const std::exception& error) {
        // A refusal counts only if both the cause and the full message with the table's name
        // match. An exception of another kind, or the right cause with other words, ends as '?',
        // which the test does not accept.
        const bool told = FailureCauseOf(error) == TFailureCause::DiskFull &&
                          FailureText(error) == "на диске нет места (таблица «" + table + "»)";
        return told ? 'f' : '?';
    }
}

// Looks at the folder's own entries, not at subfolders, and takes a file with "journal" anywhere
// in its name.
std::set<std::string> JournalsIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find("journal") != std::string::npos)
            names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// Deleting a list on a disk that fills part-way, and stays full until room is made: where the
// save cannot take itself back, no reading of its tables sees it half done, in this process
// (the SQL layer and its open tables, grids and engine objects open since before, ones opened
// anew) or in another: each shows the table as before or is refused for the full disk, and
// tries the take-back again. The first readings with room take it back and tell so.
TEST(MinilistModel, ADeletionTheFullDiskStopsIsNeverSeenHalfDone)
{
    MinilistTestStation station;
    station.AddList("Other", mtRegular);
    station.AddList("News", mtRegular);
    // The list's schedule last: deleting it cuts the file short, so putting it back needs room.
    for (const char* name : {"Other", "News"})
        for (int day = 0; day < 150; ++day)
            station.AddSchedule(name, 46000 + day, 0.5, "Sun", 4);
    for (int number = 0; number < 60; ++number)
        for (const char* name : {"News", "Other"}) {
            station.AddContent(name, number, "Weather", 4);
            station.AddPlacement(name, number % 7, 0.5);
        }
    const TStationTable tables[] = {kBlockShedTable, kSetBlockTable, kBlockParmTable, kBlocksTable};
    // The starting rows are kept twice, because the SQL layer and the engine return different row
    // types and each reading is compared with its own kind.
    std::map<TStationTable, SqlRows> sqlBefore;
    std::map<TStationTable, std::vector<paradox::Record>> engineBefore;
    for (const TStationTable table : tables) {
        sqlBefore[table] = MinilistTestStation::Rows(table, "*");
        engineBefore[table] = RowsOfEngine(*paradox::ParadoxTable::Open(GetTablePath(table)));
    }
    auto name = [](TStationTable table) {
        return ResolveTablePath(GetTablePath(table)).filename().string();
    };
    // Readings by a workplace that opens the tables now.
    auto readAnew = [&](TStationTable table) {
        // Adds three letters for a table, in fixed order: SQL, a newly opened grid, a new engine
        // object. The counts checked further down rely on that number.
        std::string seen;
        seen += Seen<SqlRows>([table] { return MinilistTestStation::Rows(table, "*"); },
                              sqlBefore[table], name(table));
        seen += Seen<SqlRows>(
            [table] {
                TTable grid;
                grid.TableName = GetTablePath(table);
                grid.Open();
                return RowsOfGrid(grid);
            },
            sqlBefore[table], name(table));
        seen += Seen<std::vector<paradox::Record>>(
            [table] { return RowsOfEngine(*paradox::ParadoxTable::Open(GetTablePath(table))); },
            engineBefore[table], name(table));
        return seen;
    };
    // What the readings of this process tell: every table they take back.
    std::set<std::string> told;
    paradox::SetSaveTakenBackHandler(
        [&told](const std::filesystem::path& table, paradox::TakeBack result) {
            EXPECT_EQ(result, paradox::TakeBack::Done) << table;
            told.insert(table.filename().string());
        });
    // Taken once the station is filled and before any deletion, so each round can start from the
    // same files however the previous one ended.
    const paradox::testing::FolderImage image(station.home.path());
    int stopped = 0;
    int refused = 0;
    // Each round lets one more write through than the last, so the disk fills at every such write
    // of the deletion in turn. The loop ends when a deletion completes without filling it; the
    // limit of 100 keeps it from running for ever if that does not happen.
    for (int room = 0;; ++room) {
        ASSERT_LT(room, 100);
        SCOPED_TRACE("the disk full from its write " + std::to_string(room) + " needing room");
        image.Restore();
        // What the office has open meanwhile: a grid and an engine object on each table.
        std::map<TStationTable, std::unique_ptr<TTable>> grids;
        std::map<TStationTable, std::unique_ptr<paradox::ParadoxTable>> objects;
        for (const TStationTable table : tables) {
            grids[table] = std::make_unique<TTable>();
            grids[table]->TableName = GetTablePath(table);
            grids[table]->Open();
            objects[table] = paradox::ParadoxTable::Open(GetTablePath(table));
        }
        // Created after the tables are opened, so that opening them does not use up the countdown.
        // Being declared last, it is also destroyed first, and the grids and objects close on the
        // ordinary files.
        FillingDisk disk(room);
        try {
            DeleteMinilist("News");
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Cause(), TFailureCause::DiskFull) << error.message();
        }
        if (!disk.Full())
            break;  // the whole deletion found room
        // A journal left in the folder marks a round in which the save could not take itself back,
        // the state this test is about.
        if (!JournalsIn(station.home.path()).empty())
            ++stopped;

        std::string seen;
        for (const TStationTable table : tables) {
            TTable& grid = *grids[table];
            paradox::ParadoxTable& object = *objects[table];
            // The grid is read first as it stands and only then refreshed, since a refresh would
            // hide what a window left open shows. With the engine object and the three new
            // readings this makes six letters a table.
            seen +=
                Seen<SqlRows>([&grid] { return RowsOfGrid(grid); }, sqlBefore[table], name(table));
            seen += Seen<SqlRows>(
                [&grid] {
                    grid.Refresh();
                    return RowsOfGrid(grid);
                },
                sqlBefore[table], name(table));
            seen += Seen<std::vector<paradox::Record>>([&object] { return RowsOfEngine(object); },
                                                       engineBefore[table], name(table));
            seen += readAnew(table);
        }
        // Another workplace: a process of its own, its tables opened afresh.
        const std::string other = OutputOfChildProcess([&] {
            // The child's verdict travels back only as the returned letters, so a take-back
            // reported there is ignored.
            paradox::SetSaveTakenBackHandler(
                [](const std::filesystem::path&, paradox::TakeBack) {});
            std::string text;
            std::thread([&] {
                for (const TStationTable table : tables)
                    text += readAnew(table);
            }).join();
            return text;
        });
        EXPECT_EQ(seen.find_first_not_of("bf"), std::string::npos) << seen;
        // Four tables with three readings each give 12 letters. Without this check a child that
        // returned nothing would pass the next line, as an empty text contains no wrong letter.
        EXPECT_EQ(other.size(), std::size(tables) * 3);
        EXPECT_EQ(other.find_first_not_of("bf"), std::string::npos) << other;
        refused += static_cast<int>(std::count(seen.begin(), seen.end(), 'f') +
                                    std::count(other.begin(), other.end(), 'f'));

        // Room again: the first readings take the save back, tell so, and show it undone.
        std::set<std::string> pending;
        // These tables still have a journal, so exactly these must be reported once there is room.
        // `told` is emptied before room is made, to leave out what earlier readings reported.
        for (const TStationTable table : tables)
            if (std::filesystem::exists(
                    paradox::JournalPath(ResolveTablePath(GetTablePath(table)))))
                pending.insert(name(table));
        told.clear();
        disk.MakeRoom();
        std::string withRoom;
        for (const TStationTable table : tables) {
            withRoom += Seen<SqlRows>(
                [&grid = *grids[table]] {
                    grid.Refresh();
                    return RowsOfGrid(grid);
                },
                sqlBefore[table], name(table));
            withRoom += readAnew(table);
        }
        // Four readings of each of the four tables must give 16 times 'b': with room, being
        // refused is no longer an acceptable answer.
        EXPECT_EQ(withRoom, std::string(std::size(tables) * 4, 'b'));
        EXPECT_EQ(told, pending);
        EXPECT_EQ(JournalsIn(station.home.path()), std::set<std::string>{});
    }
    // The handler refers to the local `told`, so it is unregistered before that set goes away.
    paradox::SetSaveTakenBackHandler(nullptr);
    // Guards against a sweep that proves nothing: at least one round must have left a journal
    // behind, and at least one reading must have been refused.
    EXPECT_GT(stopped, 0);
    EXPECT_GT(refused, 0);
}
