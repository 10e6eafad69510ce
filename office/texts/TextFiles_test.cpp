// The presenter texts without a window: listing, schedule names and rows carried along, the
// word count and the texts set aside.
#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>

#include "office/texts/TextFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;

TEST(TextFiles, OnlyTextsAreListedSorted)
{
    TempFolder dir;
    for (const char* name : {"b.rtf", "A.TXT", "c.Rtf", "note.doc", "old.bak"})
        dir.write(name, "");
    fs::create_directories(dir.file("folder.txt"));
    EXPECT_EQ(ListTextNames(dir.path()), (std::vector<std::string>{"A.TXT", "b.rtf", "c.Rtf"}));
    EXPECT_EQ(ListSetAsideNames(dir.path()), (std::vector<std::string>{"old"}));
}

TEST(TextFiles, ScheduleNamesAreRelativeToTheTextsFolder)
{
    EXPECT_EQ(ScheduleName("/st/Texts", "/st/Texts/news.rtf"), "news.rtf");
    EXPECT_EQ(ScheduleName("/st/Texts/", "/st/Texts/Morning/news.rtf"), "Morning\\news.rtf");
    EXPECT_EQ(ScheduleName("/st/Texts", "/elsewhere/news.rtf"), "news.rtf");
}

// A renamed text keeps its kind: without ".RTF" or ".TXT" the answer takes the text's own
// extension, so the text stays in the list; a name no file can take says why.
TEST(TextFiles, ARenameKeepsTheExtensionAndRefusesBadNamesWithTheReason)
{
    const struct {
        const char* old;
        std::string typed;
        const char* name;     // the new file name; empty when refused or nothing typed
        const char* refusal;  // part of the reason; nullptr when none
    } cases[] = {
        {"news.rtf", "info", "info.rtf", nullptr},
        {"news.rtf", " info.RTF ", "info.RTF", nullptr},
        {"news.TXT", "info.txt", "info.txt", nullptr},
        {"news.TXT", "info.v2", "info.v2.TXT", nullptr},
        {"news.TXT", "\tinfo\r\n", "info.TXT", nullptr},
        {"news", "info", "info", nullptr},
        {"news", "info.rtf", "info.rtf", nullptr},
        {"news.rtf", "", "", nullptr},
        {"news.rtf", "info.txt", "", ".RTF"},
        {"news.txt", "info.rtf", "", ".TXT"},
        {"news.rtf", "   ", "", "пробелов"},
        {"news.rtf", "..", "", "папки"},
        {"news.rtf", "../info", "", "папок"},
        {"news.rtf", "in\nfo", "", "управляющих"},
        {"news.rtf", "in\rfo.rtf", "", "управляющих"},
        {"news.rtf", "in\r\nfo", "", "управляющих"},
        {"news.rtf", "in\tfo", "", "управляющих"},
        {"news.rtf",
         "in\x7f"
         "fo",
         "", "управляющих"},
        {"news.rtf", "news\u202Eftr.exe", "", "U+202E"},
        {"news.rtf", "\uFEFFnews", "", "U+FEFF"},
        {"news.rtf", "a\u2028b", "", "U+2028"},
        {"news.rtf", std::string(252, 'x'), "", "255 байт"},
        {"news.rtf", std::string(251, 'x'), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const TTextRenamePlan plan = PlanTextRename(c.old, c.typed);
        if (c.name)
            EXPECT_EQ(plan.Name, c.name) << c.typed;
        else
            EXPECT_EQ(plan.Name, c.typed + ".rtf");
        if (c.refusal)
            EXPECT_NE(plan.Refusal.find(c.refusal), std::string::npos) << c.typed << plan.Refusal;
        else
            EXPECT_EQ(plan.Refusal, "") << c.typed;
    }
}

TEST(TextFiles, WordsAndShortWordsAreCounted)
{
    const struct {
        std::vector<std::string> lines;
        int words, shorts;
    } cases[] = {
        {{"под и на берегу"}, 1, 3},
        {{"     "}, 0, 0},
        {{"ПІД пiд Под ok"}, 0, 4},
        {{"слово\tслово  ещё", "вторая строка"}, 4, 0},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        const TWordCount count = CountWords(c.lines);
        EXPECT_EQ(count.Words, c.words) << c.lines.size();
        EXPECT_EQ(count.Shorts, c.shorts);
    }
    EXPECT_EQ(WordCountText({1, 3}), "Итого 1 слов и 3 предлогов");
}

// A texts folder with its schedule table, and rows put into it.
class TextRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        textSet = dir.file("TextSet.db").string();
        texts = dir.path() / "Texts";
        fs::create_directories(texts);
        ASSERT_TRUE(CreateTable(textSet, kTextSetTable));
    }

    void Insert(double date, double time, const std::string& name)
    {
        TQuery insert;
        insert.SQL.Add("INSERT INTO \"" + textSet +
                       "\" (FDate, FTime, FNumber, FName) VALUES (:d, :t, :n, :name)");
        insert.ParamByName("d").SetAsDateTime(date);
        insert.ParamByName("t").SetAsDateTime(time);
        insert.ParamByName("n").SetAsInteger(++number);
        insert.ParamByName("name").SetAsString(name);
        insert.ExecSQL();
    }

    // The names of the rows in the table's order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        TQuery q;
        q.SQL.Add("SELECT FName FROM \"" + textSet + "\"");
        q.Open();
        for (; !q.Eof(); q.Next())
            names.push_back(q.Fields(0).AsString());
        return names;
    }

    TempFolder dir;
    std::string textSet;
    fs::path texts;
    int number = 0;
};

// Rows written by older versions in other letter case still name the one text they fit.
TEST_F(TextRows, RowsFollowARenameAndADeletionInAnyCaseOfTheOneText)
{
    dir.write("Texts/news.rtf", "");
    dir.write("Texts/other.rtf", "");
    Insert(45001, 0.5, "NEWS.rtf");
    Insert(45000, 0.25, "news.RTF");
    Insert(45000, 0.3, "other.rtf");
    const TTextRows news = RowsOfText(texts, texts / "news.rtf");
    EXPECT_TRUE(news.AnyCase);
    const auto first = FirstAssignment(textSet, news);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Date, 45000);
    EXPECT_DOUBLE_EQ(first->Time, 0.25);

    EXPECT_EQ(RenameText(texts, textSet, texts / "news.rtf", texts / "info.rtf"), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"info.rtf", "info.rtf", "other.rtf"}));
    EXPECT_TRUE(fs::exists(texts / "info.rtf"));
    EXPECT_FALSE(fs::exists(texts / "news.rtf"));
    DeleteAssignments(textSet, RowsOfText(texts, texts / "info.rtf"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"other.rtf"}));
}

// One name, one thing: where two texts differ only by letter case, a rename or a deletion
// touches the rows of its own exact name only; rows in a third case fit both and stay.
TEST_F(TextRows, TextsThatDifferOnlyByCaseKeepEachTheirRows)
{
    dir.write("Texts/news.rtf", "");
    dir.write("Texts/NEWS.RTF", "");
    Insert(45000, 0.25, "news.rtf");
    Insert(45000, 0.3, "NEWS.RTF");
    Insert(45000, 0.4, "News.Rtf");
    EXPECT_FALSE(RowsOfText(texts, texts / "news.rtf").AnyCase);
    EXPECT_EQ(RenameText(texts, textSet, texts / "news.rtf", texts / "other.rtf"), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"other.rtf", "NEWS.RTF", "News.Rtf"}));
    // Now NEWS.RTF is the only one of its name: the row in a third case is its own again.
    dir.write("Texts/Sub/a.rtf", "");
    dir.write("Texts/sub/a.rtf", "");
    Insert(45001, 0.25, "Sub\\a.rtf");
    Insert(45001, 0.3, "sub\\a.rtf");
    EXPECT_FALSE(RowsOfText(texts, texts / "Sub" / "a.rtf").AnyCase);
    DeleteAssignments(textSet, RowsOfText(texts, texts / "Sub" / "a.rtf"));
    DeleteAssignments(textSet, RowsOfText(texts, texts / "NEWS.RTF"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"other.rtf", "sub\\a.rtf"}));
}

// A rename is one change: when the rows cannot be written (the table write- or read-locked by
// another workplace, the table damaged) the file keeps its old name and the
// rows theirs, and the reason is told at once, not after the table's own lock wait.
TEST_F(TextRows, ARenameWhoseRowsCannotBeWrittenLeavesTheFileAsItWas)
{
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(600000);
    dir.write("Texts/news.rtf", "text");
    Insert(45000, 0.25, "news.rtf");
    const fs::path table = ResolveTablePath(textSet);
    const auto renameRefused = [&](const char* reason) {
        const std::string failure =
            RenameText(texts, textSet, texts / "news.rtf", texts / "info.rtf");
        EXPECT_NE(failure.find(reason), std::string::npos) << failure;
        EXPECT_NE(failure.find("news.rtf"), std::string::npos) << failure;
        EXPECT_EQ(ReadWholeFile(texts / "news.rtf"), "text");
        EXPECT_FALSE(fs::exists(texts / "info.rtf"));
    };
    for (const short lock : {F_WRLCK, F_RDLCK}) {
        LockingChild otherWorkplace(table, lock);
        ASSERT_TRUE(otherWorkplace.locked());
        renameRefused("занято другим рабочим местом");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"news.rtf"}));
    const std::string sound = ReadWholeFile(table);
    {
        std::fstream damage(table, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(2);
        damage.write("\x07\x00", 2);  // a header length no table has
    }
    renameRefused("Невозможно переименовать");
    std::ofstream(table, std::ios::binary | std::ios::trunc) << sound;
    paradox::SetDefaultLockTimeoutMs(wait);
    EXPECT_EQ(RenameText(texts, textSet, texts / "news.rtf", texts / "info.rtf"), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"info.rtf"}));
}

// A new name that differs from another text's only by letter case is refused, naming it; the
// text itself may change the case of its own name.
TEST_F(TextRows, ARenameToANameThatDiffersOnlyByCaseIsRefused)
{
    dir.write("Texts/news.rtf", "");
    dir.write("Texts/Info.rtf", "");
    Insert(45000, 0.25, "news.rtf");
    const std::string refused = RenameText(texts, textSet, texts / "news.rtf", texts / "INFO.RTF");
    EXPECT_NE(refused.find("\"Info.rtf\""), std::string::npos) << refused;
    EXPECT_NE(refused.find("регистром"), std::string::npos) << refused;
    EXPECT_TRUE(fs::exists(texts / "news.rtf"));
    EXPECT_EQ(RenameText(texts, textSet, texts / "news.rtf", texts / "News.rtf"), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"News.rtf"}));
    EXPECT_EQ(RenameText(texts, textSet, texts / "News.rtf", texts / "Info.rtf"),
              "Объявление Info.rtf уже существует!");
}

TEST(TextFiles, ASetAsideTextComesBackWithItsKindAndNeverReplacesAnother)
{
    TempFolder dir;
    dir.write("news.bak", "{\\rtf1 x}");
    EXPECT_EQ(RestoreSetAside(dir.path(), "news", true), "");
    EXPECT_EQ(ReadWholeFile(dir.file("news.rtf")), "{\\rtf1 x}");
    EXPECT_FALSE(fs::exists(dir.file("news.bak")));

    dir.write("memo.bak", "new");
    dir.write("memo.txt", "old");
    EXPECT_EQ(RestoreSetAside(dir.path(), "memo", false), "Объявление memo уже существует");
    EXPECT_EQ(ReadWholeFile(dir.file("memo.txt")), "old");
    EXPECT_TRUE(fs::exists(dir.file("memo.bak")));
    EXPECT_EQ(RestoreSetAside(dir.path(), "gone", false),
              "Невозможно восстановить gone: нет доступа");
    // Nor does it come back beside a text whose name differs from its own only by case.
    dir.write("Note.bak", "{\\rtf1 y}");
    dir.write("NOTE.RTF", "other");
    EXPECT_NE(RestoreSetAside(dir.path(), "Note", true).find("\"NOTE.RTF\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.file("Note.bak")));
    EXPECT_FALSE(fs::exists(dir.file("Note.rtf")));
}

}  // namespace
