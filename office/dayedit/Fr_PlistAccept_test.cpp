/*
 * Exercises the acceptance of a working day and the deletions around it by filling real tables,
 * making one call and reading the rows back. The fixture's MakeDay supplies most tests with an
 * accepted day and a different working day to replace it, and rows are compared as short texts so
 * that a wrong hour, number or path shows at once. The crash test condenses the tables into one
 * text with Picture, stops the acceptance at one file write after another, and lets Restart
 * recover before it compares. Two further tests bring in other processes: one races two offices
 * for the daily clearing, the other reads PlayList while this process keeps accepting.
 */
#include "office/dayedit/Fr_PlistAccept.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "office/dayedit/DayEditTestStation.h"
#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/testing/IniLockChild.h"
#include "shared/ZMSetIni.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 16);  // the station's clock stands on the 15th
using Rows = std::vector<std::string>;
using V = SqlValue;

// Null reads as 0 here and as an empty text in T, so a column that was never filled needs no
// special case. A value of another type makes std::get throw.
int64_t I(const SqlValue& v) { return IsNull(v) ? 0 : std::get<int64_t>(v); }
std::string T(const SqlValue& v) { return IsNull(v) ? std::string() : std::get<std::string>(v); }

// The framework builds a new fixture for each test, so every test starts with its own station and
// must fill the tables it needs.
class AcceptTest : public ::testing::Test {
protected:
    // Held by pointer because the crash test has to tear the station down and build a second one
    // within a single test.
    std::unique_ptr<DayEditStation> station = std::make_unique<DayEditStation>();

    // A station with an accepted day, its history and a working day that replaces it.
    void MakeDay()
    {
        // The songs start with the same category and the same FRotate of 5, so a difference in
        // rotation afterwards comes from the acceptance.
        auto song = [](const char* name, const char* path, int64_t used, int hour) {
            RotationStation::AddRow(kBaseSongTable, {{"FName", V(std::string(name))},
                                                     {"FArtist", V(std::string("Artist ") + name)},
                                                     {"FPath", V(std::string(path))},
                                                     {"FCategory", V(std::string("Rock"))},
                                                     {"FDateUsed", V(used)},
                                                     {"FHourUsed", V(int64_t{hour})},
                                                     {"FRotate", V(int64_t{5})}});
        };
        // The three songs start from different play memories: A was played before kDay, B carries
        // a special list's number, which is greater than kDay, and C is planned five days later. C
        // stands in no row of the working day.
        song("A", "\\A.MP3", static_cast<int64_t>(kDay) - 3, 8);
        song("B", "\\B.MP3", 73049, 2);
        song("C", "\\C.MP3", static_cast<int64_t>(kDay) + 5, 1);
        RotationStation::AddRow(kJinglesTable, {{"FGroup", V(std::string("ID"))},
                                                {"FName", V(std::string("Ident"))},
                                                {"FPath", V(std::string("\\ID.WAV"))},
                                                {"FReserved", V(int64_t{1})}});
        DayEditStation::AddMarker(kPlayListTable, kDay);
        // The old rows lie in hour 1 and the new ones in hours 3 and 10, so a leftover of either
        // version can't be mistaken for the other.
        DayEditStation::AddHour(kPlayListTable, kDay, 1, {{"\\OLD1.MP3", "X"}, {"\\OLD2.MP3", "Y"}});
        DayEditStation::AddHour(kPlayListTable, kDay - 1, 1, {{"\\YESTERDAY.MP3", "X"}});
        // The order of these three calls matters: they fill History places 0, 1 and 2, and a later
        // check expects the recent row still at place 2.
        DayEditStation::AddHistory(kDay, 1, {"\\OLD1.MP3"});
        // Today is the day before kDay, so this row is 39 days old and beyond the 30 kept, while
        // the next one is 2 days old and stays.
        DayEditStation::AddHistory(kDay - 40, 1, {"\\ANCIENT.MP3"});
        DayEditStation::AddHistory(kDay - 3, 1, {"\\RECENT.MP3"});
        DayEditStation::AddMarker(kEditListTable, kDay);
        // With the marker, these three rows, two in hour 10 and one in hour 24, EditList holds 7
        // rows. Tests that expect an untouched working day count on that number.
        std::vector<TTestElement> hour3 = {{"\\A.MP3", "Artist A"}, {"\\ID.WAV", "", 10, etJingle}, {"\\B.MP3", "Artist B"}};
        // Categories are set for hour 3 alone. The second play of A in hour 10 gets none, which is
        // how the new-day test tells a play from the rotation from one added by hand.
        hour3[0].Category = hour3[2].Category = "Rock";
        hour3[1].Category = "ID";
        DayEditStation::AddHour(kEditListTable, kDay, 3, hour3);
        DayEditStation::AddHour(kEditListTable, kDay, 10,
                                {{"\\A.MP3", "Artist A"}, {"\\MISSING.MP3", "Nobody"}});
        // Rows of the working day that no reader takes.
        DayEditStation::AddHour(kEditListTable, kDay, 24, {{"\\NEVER.MP3", "N"}});
    }

    // Sorted by path, so rows 0, 1 and 2 are A, B and C; columns 1, 2 and 3 are the day used, the
    // hour used and the rotation.
    static std::vector<std::vector<SqlValue>> Songs()
    {
        return RotationStation::Rows(kBaseSongTable, "FPath, FDateUsed, FHourUsed, FRotate",
                                     "FPath");
    }

    // Leaves ExpectedFingerprint empty, so the acceptance replaces whatever rows the day has
    // without comparing them first.
    static TAcceptOptions Options(bool newDay)
    {
        TAcceptOptions options;
        options.Date = kDay;
        options.NewDay = newDay;
        options.StoreHistoryDays = 30;
        return options;
    }

    // Each text is hour/number/path. The marker has hour and number -1 and no path, and the row of
    // hour 24 is missing because acceptance leaves it out.
    const Rows kNewDay = {"-1/-1/", "3/0/\\A.MP3", "3/1/\\ID.WAV", "3/2/\\B.MP3", "10/0/\\A.MP3", "10/1/\\MISSING.MP3"};
    const Rows kOldDay = {"-1/-1/", "1/0/\\OLD1.MP3", "1/1/\\OLD2.MP3"};
};

TEST_F(AcceptTest, AnOpenedDayReplacesTheAcceptedRowsHistoryAndPlayMemory)
{
    MakeDay();
    const TAcceptOutcome outcome = AcceptWorkingDay(Options(false));
    EXPECT_EQ(outcome.Result, TAcceptResult::Accepted);
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kNewDay);
    // The neighbouring day must come through unchanged. It shows no marker because MakeDay gave it
    // none.
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay - 1), (Rows{"1/0/\\YESTERDAY.MP3"}));
    // Every kind goes into the history; the marker and rows of no hour do not.
    EXPECT_EQ(
        DayEditStation::DayRows(kHistoryTable, kDay),
        (Rows{"3/0/\\A.MP3", "3/1/\\ID.WAV", "3/2/\\B.MP3", "10/0/\\A.MP3", "10/1/\\MISSING.MP3"}));
    EXPECT_TRUE(DayEditStation::DayRows(kHistoryTable, kDay - 40).empty());
    EXPECT_EQ(DayEditStation::DayRows(kHistoryTable, kDay - 3).size(), 1u);
    // The new day takes the places of the purged rows: the kept row behind them stays where
    // it was, so the table is not rewritten from the top.
    EXPECT_EQ(
        DayTable(kHistoryTable)->Get(2, *DayTable(kHistoryTable)->FindField("FPath")).asText(),
        "\\RECENT.MP3");
    // Five new rows and the recent one make 6. Two of the five fill the places of the old day's
    // row and the ancient row, 0 and 1; the other three stand behind place 2.
    EXPECT_EQ(DayTable(kHistoryTable)->RecordCount(), 6u);
    const auto songs = Songs();
    // A: the later of its two plays; B: a special list's day counts as none; C: a later
    // planned play is kept; the missing song is left out without a word.
    EXPECT_EQ(songs[0][1], V(static_cast<int64_t>(kDay)));
    // A plays in hours 3 and 10; for an opened day the later hour counts, whether or not the row
    // has a category.
    EXPECT_EQ(songs[0][2], V(int64_t{10}));
    EXPECT_EQ(songs[1][1], V(static_cast<int64_t>(kDay)));
    EXPECT_EQ(songs[1][2], V(int64_t{3}));
    EXPECT_EQ(songs[2][1], V(static_cast<int64_t>(kDay) + 5));
    // The marker and the row of hour 24 go as well, although the latter was not accepted.
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 0u);
    EXPECT_FALSE(std::filesystem::exists(AcceptJournalPath()));
    // The missing song must not have led to a question to the user.
    EXPECT_TRUE(station->dialogs.asked().empty());
}

TEST_F(AcceptTest, ANewDayStoresTheRotationOfSongsAndJingles)
{
    MakeDay();
    AcceptWorkingDay(Options(true));
    // C, which is not in the working day, serves as the measure for A: both started at FRotate 5,
    // and a lower number means further back in the rotation.
    const auto songs = Songs();
    // The rotation takes the plays of songs that came from their category (hour 3), not the
    // one added by hand.
    EXPECT_EQ(songs[0][1], V(static_cast<int64_t>(kDay)));
    EXPECT_EQ(songs[0][2], V(int64_t{3}));
    // Played songs go to the end of their category's rotation.
    EXPECT_LT(I(songs[0][3]), I(songs[2][3]));
    const auto jingles = RotationStation::Rows(kJinglesTable, "FReserved");
    EXPECT_EQ(jingles[0][0], V(int64_t{1}));
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kNewDay);
}

TEST_F(AcceptTest, ASpecialListIsStoredUnderItsDayNumber)
{
    MakeDay();
    // The working day has to carry the special number before it is accepted, since acceptance
    // takes just the rows dated options.Date.
    MoveWorkingDay(kDay, 73049);
    TAcceptOptions options = Options(false);
    options.Date = 73049;
    AcceptWorkingDay(options);
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, 73049).size(), kNewDay.size());
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kOldDay);
    const auto songs = Songs();
    EXPECT_EQ(songs[0][1], V(int64_t{73049}));  // an older play is overwritten
    EXPECT_EQ(songs[2][1], V(static_cast<int64_t>(kDay) + 5));
}

TEST_F(AcceptTest, ADayAcceptedElsewhereMeanwhileIsNotOverwrittenUnasked)
{
    MakeDay();
    TAcceptOptions options = Options(false);
    // A fingerprint of 0 is still a value and is compared; leaving the optional empty is what
    // skips the check.
    options.ExpectedFingerprint = 0;  // the day had no accepted rows when it was opened here
    EXPECT_EQ(AcceptWorkingDay(options).Result, TAcceptResult::ChangedElsewhere);
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kOldDay);
    // A refused acceptance must leave the working day whole, so that the user can still decide to
    // overwrite.
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 7u);

    // Computes the fingerprint from the rows as they are now, which stands for a workbench that
    // opened the day after the other acceptance. It matches, so the same options go through
    // without Overwrite.
    auto table = DayTable(kPlayListTable);
    options.ExpectedFingerprint = DayFingerprint(*table->Snapshot(), TDayRowCodec(table->Fields()), static_cast<int64_t>(kDay));
    EXPECT_EQ(AcceptWorkingDay(options).Result, TAcceptResult::Accepted);
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kNewDay);
}

// Two offices, real second processes, open the playlists on the same day at once, both waiting
// for the station ini's lock while a third program writes the ini: exactly one of them clears
// the old accepted days, the other finds the day's mark.
TEST_F(AcceptTest, OfTwoOfficesOpeningThePlaylistsAtOnceOneClearsTheOldDays)
{
    // ClrOldList finds the station ini through the global ZMIni. The destructor puts the defaults
    // back even when an ASSERT leaves the test early, so later tests don't inherit this file.
    struct TStationIni {
        explicit TStationIni(const std::filesystem::path& file)
        {
            ZMIni.IniFileName = file.string();
            ZMIni.SettingsSection = "Settings";
        }
        ~TStationIni() { ZMIni = TZMIni{}; }
    } stationIni(station->home.path() / "Station.ini");
    // Five days before kDay is four days before today, well before yesterday, so the clearing has
    // to remove it.
    DayEditStation::AddHour(kPlayListTable, kDay - 5, 1, {{"\\OLD.MP3", "X"}});
    ASSERT_FALSE(DayEditStation::DayRows(kPlayListTable, kDay - 5).empty());
    IniLockChild other(ZMIni.IniFileName,
                       [](TIniFile& ini) { ini.WriteString("Settings", "Phone", "1"); });
    const auto office = [] { return std::string(ClrOldList() ? "cleared" : "found cleared"); };
    // A multiset, because either office may win. Two times "cleared" would mean that checking and
    // setting the mark had come apart.
    EXPECT_EQ(other.LetGoWhileTwoWait(office),
              (std::multiset<std::string>{"cleared", "found cleared"}));
    EXPECT_TRUE(DayEditStation::DayRows(kPlayListTable, kDay - 5).empty());
}

TEST_F(AcceptTest, UnfilledPositionsAndShortHours)
{
    DayEditStation::AddMarker(kEditListTable, kDay);
    // Exactly 3600 seconds is a full hour and is not reported, while 3599.9 in hour 2 is. Hour 7
    // is judged by its sum, 1800 + 1000 = 2800. Hours without rows, such as 1, don't appear.
    DayEditStation::AddHour(kEditListTable, kDay, 0, {{"\\A.MP3", "A", 3600}});
    DayEditStation::AddHour(kEditListTable, kDay, 2, {{"\\A.MP3", "A", 3599.9}});
    DayEditStation::AddHour(kEditListTable, kDay, 7,
                            {{"\\A.MP3", "A", 1800}, {"\\B.MP3", "B", 1000}});
    // Expected to be short although 3700 exceeds 3600, so the last two values must reduce what
    // counts: with both taken off 3590 remain, with one alone 3650 or 3640.
    DayEditStation::AddHour(kEditListTable, kDay, 12, {{"\\A.MP3", "A", 3700, etMusic, 50, 60}});
    EXPECT_EQ(ShortHoursText(kDay), "2, 7, 12");
    EXPECT_FALSE(FindUnfilledPosition(kDay));
    // The empty path makes the position unfilled, even though its length fills the hour. Numbering
    // starts at 3 here, hence the expected pair of hour 5 and number 3.
    DayEditStation::AddHour(kEditListTable, kDay, 5, {{"", "", 3600}}, 3);
    const auto unfilled = FindUnfilledPosition(kDay);
    ASSERT_TRUE(unfilled);
    EXPECT_EQ(*unfilled, std::make_pair(5, 3));
}

TEST_F(AcceptTest, DeletingAnAcceptedDayForgetsItsPlays)
{
    auto song = [](const char* path, int64_t used) {
        RotationStation::AddRow(kBaseSongTable, {{"FName", V(std::string(path))},
                                                 {"FPath", V(std::string(path))},
                                                 {"FDateUsed", V(used)},
                                                 {"FHourUsed", V(int64_t{4})}});
    };
    const int64_t day = static_cast<int64_t>(kDay);
    // The four songs cover the cases: played on the day, played later, played earlier, and played
    // on the day without standing in its PlayList rows. The first two are forgotten, the other two
    // keep their memory.
    song("\\SAME.MP3", day);
    song("\\LATER.MP3", day + 2);
    song("\\EARLIER.MP3", day - 2);
    song("\\NOTPLAYED.MP3", day);
    DayEditStation::AddMarker(kPlayListTable, kDay);
    DayEditStation::AddHour(kPlayListTable, kDay, 4, {{"\\SAME.MP3", "A"}, {"\\LATER.MP3", "A"}, {"\\EARLIER.MP3", "A"}});
    DayEditStation::AddHistory(kDay, 4, {"\\SAME.MP3"});
    DeleteAcceptedDay(kDay);
    EXPECT_TRUE(DayEditStation::DayRows(kPlayListTable, kDay).empty());
    EXPECT_TRUE(DayEditStation::DayRows(kHistoryTable, kDay).empty());
    const auto songs = RotationStation::Rows(kBaseSongTable, "FPath, FDateUsed", "FPath");
    std::map<std::string, int64_t> used;
    for (const auto& row : songs)
        used[T(row[0])] = I(row[1]);
    EXPECT_EQ(used["\\SAME.MP3"], 0);
    EXPECT_EQ(used["\\LATER.MP3"], 0);
    EXPECT_EQ(used["\\EARLIER.MP3"], day - 2);
    EXPECT_EQ(used["\\NOTPLAYED.MP3"], day);
}

// Both songs stand in the deleted list, but T's last play is on an ordinary day. For a special
// list the number must match exactly, so T keeps it.
TEST_F(AcceptTest, DeletingASpecialListForgetsOnlyPlaysOfItsNumber)
{
    RotationStation::AddRow(
        kBaseSongTable, {{"FPath", V(std::string("\\S.MP3"))}, {"FDateUsed", V(int64_t{73049})}});
    RotationStation::AddRow(kBaseSongTable, {{"FPath", V(std::string("\\T.MP3"))},
                                             {"FDateUsed", V(static_cast<int64_t>(kDay))}});
    DayEditStation::AddHour(kPlayListTable, 73049, 4, {{"\\S.MP3", "A"}, {"\\T.MP3", "A"}});
    DeleteAcceptedDay(73049);
    const auto songs = RotationStation::Rows(kBaseSongTable, "FPath, FDateUsed", "FPath");
    EXPECT_EQ(songs[0][1], V(int64_t{0}));
    EXPECT_EQ(songs[1][1], V(static_cast<int64_t>(kDay)));
}

// What the tables of an acceptance hold, as one comparable picture.
std::string Picture()
{
    std::string text;
    for (const std::string& row : DayEditStation::DayRows(kPlayListTable, kDay))
        text += row + ";";
    text += "|";
    for (const std::string& row : DayEditStation::DayRows(kHistoryTable, kDay))
        text += row + ";";
    text += "|" + std::to_string(DayEditStation::DayRows(kHistoryTable, kDay - 40).size()) + "|";
    // Day, hour and rotation are all taken in, so a song table that was written while another
    // table was not gives a text matching neither version.
    for (const auto& song :
         RotationStation::Rows(kBaseSongTable, "FPath, FDateUsed, FHourUsed, FRotate", "FPath"))
        text += T(song[0]) + "=" + std::to_string(I(song[1])) + "/" + std::to_string(I(song[2])) +
                "/" + std::to_string(I(song[3])) + ";";
    // Takes the first jingle without checking, so a picture needs at least one row in the jingles
    // table; MakeDay adds it.
    text += "|" + std::to_string(I(RotationStation::Rows(kJinglesTable, "FReserved")[0][0]));
    text += "|" + std::to_string(DayEditStation::RowCount(kEditListTable));
    return text;
}

// The crash test saves, restores and forgets exactly these tables. A further table written by the
// acceptance must be added here, or its changes would carry over from one round to the next.
const std::initializer_list<int> kAcceptedTables = {kPlayListTable, kHistoryTable, kBaseSongTable,
                                                    kJinglesTable, kEditListTable};

std::filesystem::path TableFile(int table) { return ResolveTablePath(GetTablePath(table)); }

// The next start of the program: what the process knew of the tables is gone.
void Restart()
{
    // Forgetting comes before recovery, which must work from the files as a new process would and
    // not from what this one still remembers.
    for (int table : kAcceptedTables)
        SqlSession::Current().Forget(TableFile(table));
    RecoverAcceptance();
}

// Round n lets the acceptance fail at write n, recovers, and demands the whole old or the whole
// new picture. The rounds go on until a run gets through without a crash. A new day is tried with
// clean stops, an opened day with torn writes.
TEST_F(AcceptTest, StoppedAtAnyWriteTheTablesHoldTheOldDayOrTheNew)
{
    for (auto [newDay, torn] : {std::pair{true, false}, std::pair{false, true}}) {
        // Reset first: a plain assignment would build the new station while the old one still
        // exists.
        station.reset();
        station = std::make_unique<DayEditStation>();
        MakeDay();
        const std::string before = Picture();
        TempFolder saved;
        // The copies share one folder, so the tables' file names must differ.
        for (int table : kAcceptedTables)
            std::filesystem::copy_file(TableFile(table), saved.file(TableFile(table).filename().string()));
        // Brings the tables back to the state before acceptance. A table's own journal from the
        // last round belongs to the contents being replaced, so it is removed before the copy, and
        // the session then forgets what it knew of the file.
        auto putBack = [&saved] {
            for (int table : kAcceptedTables) {
                std::filesystem::remove(paradox::JournalPath(TableFile(table)));
                std::filesystem::copy_file(saved.file(TableFile(table).filename().string()), TableFile(table),
                                           std::filesystem::copy_options::overwrite_existing);
                SqlSession::Current().Forget(TableFile(table));
            }
        };
        // One undisturbed run supplies the picture that the recovered rounds are compared with. If
        // it equalled the old one, the comparison would prove nothing.
        AcceptWorkingDay(Options(newDay));
        const std::string after = Picture();
        ASSERT_NE(before, after);
        bool finished = false;
        int oldSeen = 0, newSeen = 0;
        for (int n = 0; !finished && n < 500; ++n) {
            putBack();
            ASSERT_EQ(Picture(), before);
            paradox::testing::CrashingFiles files(n, torn);
            TAcceptOptions options = Options(newDay);
            options.Files = &files;
            try {
                AcceptWorkingDay(options);
                // Returning normally is not enough to end the loop: the call may also return after
                // the file layer has crashed, and then the later writes still have to be tried.
                finished = !files.crashed();
            } catch (const std::exception&) {
                // An exception without a crash is an error of its own and ends the test.
                ASSERT_TRUE(files.crashed()) << "stopped at write " << n;
            }
            Restart();
            const std::string now = Picture();
            ASSERT_TRUE(now == before || now == after)
                << "stopped at write " << n << (torn ? " (torn)" : "") << (newDay ? " new day" : "") << ":\n"
                << now << "\nbefore:\n" << before << "\nafter:\n" << after;
            ++(now == before ? oldSeen : newSeen);
            EXPECT_FALSE(std::filesystem::exists(AcceptJournalPath()));
        }
        // Fails when 500 rounds were too few to reach the end of the acceptance.
        EXPECT_TRUE(finished);
        EXPECT_GT(oldSeen, 0);
        // The last, undisturbed round already counts as one new picture. More than one shows that
        // at least one stopped acceptance was also brought to its end.
        EXPECT_GT(newSeen, 1);
    }
}

// A journal left behind changes only the columns the acceptance changed: a song renamed
// before the next start keeps its new name and still takes its play memory.
TEST_F(AcceptTest, ALeftoverJournalChangesOnlyTheColumnsItChanged)
{
    MakeDay();
    // The 3 depends on the order of file operations: the stop has to come after the journal is
    // complete and before the first table is written. If that sequence changes, this number must
    // follow.
    paradox::testing::CrashingFiles files(3, false);  // the journal is written, synced and its folder too
    TAcceptOptions options = Options(false);
    options.Files = &files;
    EXPECT_ANY_THROW(AcceptWorkingDay(options));
    ASSERT_TRUE(std::filesystem::exists(AcceptJournalPath()));
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kOldDay);
    {
        // The block lets go of the table and the statement before Restart makes the session forget
        // the file.
        auto songs = DayTable(kBaseSongTable);
        paradox::WriteStatement rename(*songs);
        // Row 0 is song A, the first one MakeDay adds.
        rename.UpdateFields(0, {{*songs->FindField("FName"), paradox::Value::Text("A (live)")}});
        rename.Commit();
    }
    Restart();
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, kDay), kNewDay);
    // Sorted by path, which the renaming did not touch, so A is still the first row.
    const auto songs =
        RotationStation::Rows(kBaseSongTable, "FName, FDateUsed, FHourUsed", "FPath");
    EXPECT_EQ(songs[0], (std::vector<SqlValue>{V(std::string("A (live)")), V(static_cast<int64_t>(kDay)), V(int64_t{10})}));
    EXPECT_FALSE(std::filesystem::exists(AcceptJournalPath()));
}

TEST_F(AcceptTest, AJournalCutShortIsDroppedUnused)
{
    MakeDay();
    const std::string before = Picture();
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // recovery looks for it.
    std::ofstream(AcceptJournalPath()) << "ZMACCPT2 cut";
    // False, because nothing was carried out; the file must go all the same, or each later start
    // would meet it again.
    EXPECT_FALSE(RecoverAcceptance());
    EXPECT_FALSE(std::filesystem::exists(AcceptJournalPath()));
    EXPECT_EQ(Picture(), before);
}

// The studio reads PlayList while the office accepts the same day again and again: every
// picture of the day it reads is one whole version.
TEST_F(AcceptTest, AReaderInAnotherProcessSeesTheOldDayOrTheNewNeverAMix)
{
    const std::filesystem::path playList = ResolveTablePath(GetTablePath(kPlayListTable));
    // The letter lands at index 1 of each path, as in \A0.MP3, where the reader picks it up.
    // Version A has 40 rows and B has 25, so missing or surplus rows show as well as mixed ones.
    auto version = [](char name, int count) {
        std::vector<TTestElement> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({std::string("\\") + name + std::to_string(i) + ".MP3", "A"});
        return rows;
    };
    DayEditStation::AddMarker(kPlayListTable, kDay);
    DayEditStation::AddHour(kPlayListTable, kDay, 0, version('A', 40));

    // The first pipe brings the child's report back; nothing is written to the second, whose
    // closing tells the child to stop.
    int toParent[2], stop[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must close its own copy of the writing end of stop, or the parent's closing
        // would never reach it as end of file.
        close(toParent[0]);
        close(stop[1]);
        std::string failure;
        int pictures = 0;
        try {
            // The child opens the table for itself, read-only, and does not go through the session
            // it inherited from the parent.
            paradox::OpenOptions options;
            options.mode = paradox::OpenMode::ReadOnly;
            auto table = paradox::ParadoxTable::Open(playList, options);
            const TDayRowCodec codec(table->Fields());
            for (;;) {
                // Refreshing comes first, then one snapshot serves the whole loop over the rows,
                // so the picture stays the same while the parent writes.
                table->RefreshIfChanged();
                auto snapshot = table->Snapshot();
                std::set<char> versions;
                int rows = 0, markers = 0;
                for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
                    const paradox::Record row = snapshot->GetRecord(id);
                    if (codec.Date(row) != static_cast<int64_t>(kDay))
                        continue;
                    if (codec.Hour(row) < 0) {
                        ++markers;
                        continue;
                    }
                    ++rows;
                    versions.insert(codec.Path(row)[1]);
                }
                ++pictures;
                // When both letters turn up, the number chosen here doesn't matter, because the
                // size of the set already fails. A day without rows fails the same way, with no
                // letter at all.
                const int expected = versions.count('A') ? 40 : 25;
                if (markers != 1 || versions.size() != 1 || rows != expected) {
                    failure = "a mixed day: " + std::to_string(rows) + " rows, " + std::to_string(versions.size()) +
                              " versions, " + std::to_string(markers) + " markers";
                    break;
                }
                char ignored;
                // Built anew in each pass because select changes the set. The zero timeout makes
                // it a mere look, so reading goes on at full speed until read reports end of file.
                fd_set set;
                FD_ZERO(&set);
                FD_SET(stop[0], &set);
                timeval none{0, 0};
                if (select(stop[0] + 1, &set, nullptr, nullptr, &none) > 0 && read(stop[0], &ignored, 1) <= 0)
                    break;
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure.empty())
            failure = "ok " + std::to_string(pictures);
        (void)!write(toParent[1], failure.data(), failure.size());
        // Leaves without unwinding or exit handlers; otherwise the child would run the test's
        // cleanup on a station the parent is still using.
        _exit(0);
    }
    // With this end closed here, a child that dies without a report gives end of file instead of
    // leaving the parent waiting.
    close(toParent[1]);
    close(stop[0]);
    for (int round = 0; round < 12; ++round) {
        const bool b = round % 2 == 0;
        // Each acceptance empties the working day, so it is filled again every round. Even rounds
        // bring B and odd ones A, so the accepted day changes each time, starting from A.
        DayEditStation::AddMarker(kEditListTable, kDay);
        DayEditStation::AddHour(kEditListTable, kDay, 0, version(b ? 'B' : 'A', b ? 25 : 40));
        ASSERT_EQ(AcceptWorkingDay(Options(false)).Result, TAcceptResult::Accepted);
    }
    // Must come before the read: a child that finds no fault sends its report after it sees the
    // pipe closed.
    close(stop[1]);
    std::string report(256, '\0');
    const ssize_t got = read(toParent[0], report.data(), report.size());
    report.resize(got > 0 ? static_cast<size_t>(got) : 0);
    close(toParent[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An empty report, from a child that died early, fails here too; otherwise the message names
    // the mixed day or the exception.
    EXPECT_EQ(report.substr(0, 3), "ok ") << report;
}

}  // namespace
