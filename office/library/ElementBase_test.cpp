/*
 * Runs TElementBase against Paradox tables and jingle files laid out in a station's home folder.
 * The fixture creates the jingle and bed tables and points the global OfficeSettings at folders
 * below that home; Add writes rows, Touch writes files, and the tests read results back through
 * LoadElements or straight from the tables. Deletion gets the closest look: a table held by
 * another process or a file that cannot be moved must leave both the row and the file as they
 * were. Several user messages are compared in full, double spaces included.
 */
#include "office/library/ElementBase.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>

#include "office/library/LibraryTestStation.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/LockingChild.h"
#include "shared/station/StationTestRows.h"

namespace fs = std::filesystem;

namespace {

class ElementBaseTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so base exists before its two tables and
    // before the folder settings are made; it has to pick both up at the time of a call. The Beds
    // folder is named here but not created.
    ElementBaseTest()
    {
        for (int table : {kJinglesTable, kUnderlaysTable})
            CreateTable(LibraryTable(table), table);
        jingles = station.home.path() / "Jingles";
        fs::create_directories(jingles);
        OfficeSettings.Jingles = jingles.string();
        OfficeSettings.PlayBack = (station.home.path() / "Beds").string();
    }
    // Durations go into FTime as a fraction of a day: 12 seconds become 12 / 86400, about
    // 0.000139.
    void Add(const std::string& group, const std::string& name, const std::string& path,
             double seconds = 10, int rotation = 0, int table = kJinglesTable)
    {
        TStationRowValues row{
            {"FGroup", group}, {"FName", name}, {"FPath", path}, {"FTime", seconds / 86400}};
        // Bed rows are written without FReserved, so a rotation given together with the bed table
        // is dropped.
        if (table == kJinglesTable)
            row.emplace_back("FReserved", int64_t{rotation});
        AddStationRow(table, row);
    }
    static std::vector<std::string> Titles(const TElementList& list)
    {
        std::vector<std::string> titles;
        for (const TMediaFileRec& element : list.Elements)
            titles.push_back(element.Title.str());
        return titles;
    }
    void Touch(const std::string& relative)
    {
        const fs::path file = jingles / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    LibraryTestStation station;
    fs::path jingles;
    TElementBase base{JingleBaseKind};
};

TEST_F(ElementBaseTest, ListsByGroupFilterAndSortOrder)
{
    // The three rows come out in a different order for each sort: names compare capitals before
    // small letters, so evening news is last; times run 8, 12, 20; rotation numbers run 1, 2, 3.
    Add("Ids", "Morning", "\\IDS\\MORNING.WAV", 12, 3);
    Add("Ids", "evening news", "\\IDS\\EVENING.WAV", 8, 1);
    Add("Promos", "Promo", "\\PROMO.WAV", 20, 2);
    EXPECT_EQ(base.LoadGroups(), (std::vector<std::string>{"Ids", "Promos"}));
    struct Case {
        std::string group, filter;
        TElementSort sort;
        std::vector<std::string> titles;
        // Expected true in the cases with a text filter, each of which leaves something out. A
        // group choice alone does not count: Ids gives false although Promo is not listed.
        bool hidden;
    };
    const Case cases[] = {
        {"", "", esName, {"Morning", "Promo", "evening news"}, false},
        {"", "", esTime, {"evening news", "Morning", "Promo"}, false},
        {"", "", esRotation, {"evening news", "Promo", "Morning"}, false},
        {"Ids", "", esName, {"Morning", "evening news"}, false},
        {"Ids", "EVEN", esName, {"evening news"}, true},
        {"", "o", esTime, {"Morning", "Promo"}, true},
        {"Nobody", "", esName, {}, false},
        {"", "zzz", esName, {}, true},
    };
    for (const Case& c : cases) {
        const TElementList list = base.LoadElements(c.group, c.filter, c.sort);
        EXPECT_EQ(Titles(list), c.titles) << c.group << "/" << c.filter << "/" << c.sort;
        EXPECT_EQ(list.Hidden, c.hidden) << c.group << "/" << c.filter;
    }
    const TMediaFileRec element = base.LoadElements("Promos", "", esName).Elements.at(0);
    EXPECT_EQ(element.Path.str(), "\\PROMO.WAV");
    EXPECT_EQ(element.Artist.str(), "Джингл");
    EXPECT_EQ(element.Category.str(), "Promos");
    EXPECT_EQ(element.Kind, etJingle);
    EXPECT_FLOAT_EQ(element.Mix.Length, 20.0f);
    // The bed base has no rotation numbers: every order is by title.
    TElementBase beds(BedBaseKind);
    // B lasts 5 seconds and A 50, so sorting by time would give B, A; the expected A, B shows that
    // the title decides.
    Add("Soft", "B", "\\B.WAV", 5, 0, kUnderlaysTable);
    Add("Soft", "A", "\\A.WAV", 50, 0, kUnderlaysTable);
    EXPECT_EQ(Titles(beds.LoadElements("", "", esTime)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(beds.LoadElements("", "", esName).Elements.at(0).Artist.str(), "Подложка");
}

TEST_F(ElementBaseTest, QuotesAndApostrophesLeaveTheFilter)
{
    EXPECT_EQ(TElementBase::CleanFilter("O'Neil \"Live\""), "ONeil Live");
}

TEST_F(ElementBaseTest, MovesToAnotherGroupButNotOverlongPaths)
{
    // One backslash, 170 letters and the 4 characters of the extension make a path of 175
    // characters, which has to stay in its old group.
    const std::string longPath = "\\" + std::string(170, 'A') + ".WAV";
    Add("Ids", "Short", "\\SHORT.WAV");
    Add("Ids", "Long", longPath);
    base.ReplaceGroup(base.LoadElements("Ids", "", esName).Elements, "Promos");
    EXPECT_EQ(Titles(base.LoadElements("Promos", "", esName)), (std::vector<std::string>{"Short"}));
    EXPECT_EQ(Titles(base.LoadElements("Ids", "", esName)), (std::vector<std::string>{"Long"}));
}

TEST_F(ElementBaseTest, ShufflesOnlyTheGivenElements)
{
    // Both numbers start above 1023, so a value of at most 1023 on A can only come from the
    // shuffle, and 2001 on B shows that its number was left alone.
    Add("Ids", "A", "\\A.WAV", 1, 2000);
    Add("Ids", "B", "\\B.WAV", 1, 2001);
    std::mt19937 random(9);
    base.ShuffleRotation({base.LoadElements("", "A", esName).Elements}, random);
    const auto rows = StationRows(kJinglesTable, "FName, FReserved", "FName");
    EXPECT_LE(std::get<int64_t>(rows[0][1]), 1023);
    EXPECT_EQ(std::get<int64_t>(rows[1][1]), 2001);
}

TEST_F(ElementBaseTest, APlannedElementMayNotGo)
{
    // Dates are day counts, so today + 1 is tomorrow. A plan for yesterday does not block the
    // deletion, and day 73049 is reported under a name in place of a date.
    const TDateTime today = 46000;
    struct Case {
        int table;
        double day;
        int hour;
        std::string expected;
    };
    const Case cases[] = {
        {kPlayListTable, today + 1, 7,
         "Джингл Id используется в  плейлисте " + DateToStr(today + 1) +
             "  в 7 часе.\nУдаление джингла невозможно"},
        {kPlayListTable, 73049, 5,
         "Джингл Id используется в Траурный в 5 часе.\nУдаление джингла невозможно"},
        {kPlayListTable, today - 1, 7, ""},
        {kEditListTable, 0, 9,
         "Джингл Id используется в редактируемом плейлисте в 9 часе.\nУдаление джингла невозможно"},
    };
    TMediaFileRec element;
    element.Title = "Id";
    for (const Case& c : cases) {
        ExecStationSql("DELETE FROM \"" + LibraryTable(kPlayListTable) + "\"");
        ExecStationSql("DELETE FROM \"" + LibraryTable(kEditListTable) + "\"");
        TStationRowValues row{
            {"FName", "Id"}, {"FType", int64_t{etJingle}}, {"FHour", int64_t{c.hour}}};
        if (c.table == kPlayListTable)
            row.emplace_back("FDate", c.day);
        AddStationRow(c.table, row);
        EXPECT_EQ(base.InUseMessage(element, today), c.expected);
    }
    // A song of the same title is another element.
    ExecStationSql("UPDATE \"" + LibraryTable(kEditListTable) + "\" SET FType = 0");
    EXPECT_EQ(base.InUseMessage(element, today), "");
    // The bed panel's own last line for the working day list.
    ExecStationSql("UPDATE \"" + LibraryTable(kEditListTable) + "\" SET FType = 7");
    // The element is given nothing but a title for both bases, so the base that is asked decides
    // which type counts: type 7 for the beds.
    EXPECT_EQ(TElementBase(BedBaseKind).InUseMessage(element, today),
              "Подложка Id используется в редактируемом плейлисте в 9 часе.\nУдаление невозможно");
}

TEST_F(ElementBaseTest, DisposesOfTheFileByMode)
{
    const fs::path target = station.home.path() / "Old";
    struct Case {
        // 0 erases the file, 1 leaves it alone, 2 moves it straight into the target folder, 3
        // moves it with its subfolder, so IDS/A.WAV ends as Old/A.WAV or Old/IDS/A.WAV.
        int mode;
        bool fileThere;
        fs::path expectedFile;  // where the file is afterwards; empty: gone
    };
    const Case cases[] = {
        {0, true, {}},
        {0, false, {}},
        {1, true, "Jingles/IDS/A.WAV"},
        {2, true, "Old/A.WAV"},
        {3, true, "Old/IDS/A.WAV"},
    };
    for (const Case& c : cases) {
        fs::remove_all(target);
        fs::remove_all(jingles / "IDS");
        if (c.fileThere)
            Touch("IDS/A.WAV");
        Add("Ids", "A", "\\IDS\\A.WAV");
        TMediaFileRec element = base.LoadElements("", "", esName).Elements.at(0);
        EXPECT_EQ(base.DeleteElement(element, c.mode, target.string()), "") << c.mode;
        EXPECT_EQ(base.LoadElements("", "", esName).Elements.size(), 0u) << c.mode;
        // Fails when the source is still there although the case expects it elsewhere or gone; for
        // mode 1 the second half is false, so the kept file passes.
        EXPECT_FALSE(fs::exists(jingles / "IDS/A.WAV") && c.expectedFile != "Jingles/IDS/A.WAV")
            << c.mode;
        if (!c.expectedFile.empty()) {
            EXPECT_TRUE(fs::exists(station.home.path() / c.expectedFile)) << c.mode;
        }
    }
    // A target that is the file itself leaves it where it is.
    Touch("A.WAV");
    Add("Ids", "A", "\\A.WAV");
    EXPECT_EQ(
        base.DeleteElement(base.LoadElements("", "", esName).Elements.at(0), 2, jingles.string()),
        "");
    EXPECT_TRUE(fs::exists(jingles / "A.WAV"));
}

// While another workplace holds the element table (a reader's lock), deleting an element
// leaves its file where it was and its row in the table, and says which table is held; once it
// is free the same delete disposes of both.
TEST_F(ElementBaseTest, AHeldTableKeepsTheFileAndTheRow)
{
    const fs::path target = station.home.path() / "Old";
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        Touch("IDS/A.WAV");
        Add("Ids", "A", "\\IDS\\A.WAV");
        const TMediaFileRec element = base.LoadElements("", "", esName).Elements.at(0);
        {
            // The budget and the child process end with this block, so the second delete below
            // runs without either of them.
            const paradox::LockWaitBudget moment(250);
            // The holder is another process because fcntl locks do not conflict within one
            // process. A read lock is enough: it shuts out writers while other readers go on.
            LockingChild otherWorkplace(LibraryTable(kJinglesTable), F_RDLCK);
            ASSERT_TRUE(otherWorkplace.locked());
            try {
                base.DeleteElement(element, mode, target.string());
                ADD_FAILURE() << "deleted on a held table";
            } catch (const EDatabaseError& error) {
                EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
            }
        }
        // The table has to be won before the file is touched; a delete that started with the file
        // would have lost it by now.
        EXPECT_TRUE(fs::exists(jingles / "IDS/A.WAV"));
        EXPECT_EQ(base.LoadElements("", "", esName).Elements.size(), 1u);
        EXPECT_EQ(base.DeleteElement(element, mode, target.string()), "");
        EXPECT_FALSE(fs::exists(jingles / "IDS/A.WAV"));
        EXPECT_TRUE(base.LoadElements("", "", esName).Elements.empty());
    }
}

TEST_F(ElementBaseTest, AMoveIntoAnotherSpellingOfItsOwnFolderKeepsTheFile)
{
    const fs::path home = station.home.path();
    // Link leads to the jingle folder under an unrelated name, so comparing path strings cannot
    // reveal that source and target are the same file.
    fs::create_directory_symlink(jingles, home / "Link");
    const std::string root = home.string();
    struct Case {
        int mode;
        std::string folder;
        std::string path;  // the element's stored path
    };
    const Case cases[] = {
        {2, root + "/Jingles", "\\A.WAV"},        {2, root + "/Jingles/", "\\A.WAV"},
        {2, root + "/Jingles\\", "\\A.WAV"},      {2, root + "/JINGLES", "\\A.WAV"},
        {2, root + "/./Jingles", "\\A.WAV"},      {2, root + "//Jingles", "\\A.WAV"},
        {2, root + "/Link", "\\A.WAV"},           {3, root + "/Jingles", "\\IDS\\A.WAV"},
        {3, root + "/jingles", "\\IDS\\A.WAV"},   {3, root + "/Jingles/", "\\IDS\\A.WAV"},
        {3, root + "/./Jingles", "\\ids\\a.wav"}, {3, root + "/Link", "\\IDS\\A.WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.folder << " " << c.path);
        // The file on disk is in capitals even where the stored path is in small letters, so the
        // lookup has to ignore case.
        const std::string relative = c.path == "\\A.WAV" ? "A.WAV" : "IDS/A.WAV";
        Touch(relative);
        Add("Ids", "A", c.path);
        EXPECT_EQ(
            base.DeleteElement(base.LoadElements("", "", esName).Elements.at(0), c.mode, c.folder),
            "");
        EXPECT_TRUE(base.LoadElements("", "", esName).Elements.empty()) << "the row went";
        std::ifstream kept(jingles / relative);
        std::string content;
        kept >> content;
        EXPECT_EQ(content, "x") << "the file stayed where it was";
        // Each case lays its file out anew, so resolved paths remembered from the case before are
        // dropped.
        ClearStoredPathCache();
    }
}

TEST_F(ElementBaseTest, AMissingFileIsNotMovedOverAnotherOne)
{
    const fs::path old = station.home.path() / "Old";
    fs::create_directories(old);
    std::ofstream(old / "A.WAV") << "other";
    // The row points to a file that was not created, while Old already has one of the same name.
    // Mode 2 has to refuse and keep the row, unlike mode 0, which accepts an absent source.
    Add("Ids", "A", "\\A.WAV");
    const TMediaFileRec element = base.LoadElements("", "", esName).Elements.at(0);
    EXPECT_NE(base.DeleteElement(element, 2, old.string()).find("Невозможно переименовать файл"),
              std::string::npos);
    EXPECT_EQ(base.LoadElements("", "", esName).Elements.size(), 1u) << "the row stays";
    std::string content;
    std::ifstream(old / "A.WAV") >> content;
    EXPECT_EQ(content, "other");
}

TEST_F(ElementBaseTest, AFileThatCannotMoveKeepsItsRow)
{
    Touch("A.WAV");
    Add("Ids", "A", "\\A.WAV");
    // The target folder's place is taken by a file: the folder cannot be made.
    std::ofstream(station.home.path() / "Blocked") << "x";
    const TMediaFileRec element = base.LoadElements("", "", esName).Elements.at(0);
    const std::string target = (station.home.path() / "Blocked" / "Sub").string();
    EXPECT_EQ(base.DeleteElement(element, 2, target), "Невозможно создать папку " + target);
    EXPECT_EQ(base.LoadElements("", "", esName).Elements.size(), 1u);
    EXPECT_TRUE(fs::exists(jingles / "A.WAV"));
}

TEST_F(ElementBaseTest, WritesTheSoundValuesIntoTheRowOfThePath)
{
    Add("Ids", "A", "\\IDS\\A.WAV", 10);
    const TMediaFileRec read = base.LoadElements("", "", esName).Elements.at(0);
    TMediaFileRec element = read;
    element.Path = "\\ids\\a.wav";
    element.Mix.Length = 9.5f;
    element.Mix.FadeOut = 1.25f;
    element.Mix.StartVolume = 70;
    element.Mix.Amplification = -2.5f;
    element.Mix.NoAutoMix = false;
    ASSERT_TRUE(base.WriteSound(read, element));
    const TMediaFileRec stored = base.LoadElements("", "", esName).Elements.at(0);
    EXPECT_FLOAT_EQ(stored.Mix.Length, 9.5f);
    EXPECT_FLOAT_EQ(stored.Mix.FadeOut, 1.25f);
    EXPECT_EQ(stored.Mix.StartVolume, 70);
    EXPECT_FLOAT_EQ(stored.Mix.Amplification, -2.5f);
    EXPECT_FALSE(stored.Mix.NoAutoMix);
    // The record in read still holds the path that exists, so the false result shows that the row
    // is looked up by the path of the second argument, whose case did not matter above.
    element.Path = "\\GONE.WAV";
    EXPECT_FALSE(base.WriteSound(read, element));
}

}  // namespace
