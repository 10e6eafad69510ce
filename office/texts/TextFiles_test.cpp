// The presenter texts without a window: listing, schedule names and rows carried along, the
// word count and the texts set aside.
#include <gtest/gtest.h>

#include "office/texts/TextFiles.h"
#include "platform/db/sql/Query.h"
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

TEST(TextFiles, ScheduleRowsFollowARenameAndADeletion)
{
    TempFolder dir;
    const std::string textSet = dir.file("TextSet.db").string();
    ASSERT_TRUE(CreateTable(textSet, kTextSetTable));
    TQuery insert;
    insert.SQL.Add("INSERT INTO \"" + textSet +
                   "\" (FDate, FTime, FNumber, FName) VALUES (:d, :t, :n, :name)");
    const struct {
        double date, time;
        const char* name;
    } rows[] = {{45001, 0.5, "NEWS.rtf"}, {45000, 0.25, "news.RTF"}, {45000, 0.3, "other.rtf"}};
    int number = 0;
    for (const auto& row : rows) {
        insert.ParamByName("d").SetAsDateTime(row.date);
        insert.ParamByName("t").SetAsDateTime(row.time);
        insert.ParamByName("n").SetAsInteger(++number);
        insert.ParamByName("name").SetAsString(row.name);
        insert.ExecSQL();
    }
    const auto first = FirstAssignment(textSet, "news.rtf");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Date, 45000);
    EXPECT_DOUBLE_EQ(first->Time, 0.25);

    RenameAssignments(textSet, "news.rtf", "info.rtf");
    EXPECT_FALSE(FirstAssignment(textSet, "news.rtf"));
    EXPECT_TRUE(FirstAssignment(textSet, "INFO.RTF"));
    DeleteAssignments(textSet, "Info.rtf");
    EXPECT_FALSE(FirstAssignment(textSet, "info.rtf"));
    EXPECT_TRUE(FirstAssignment(textSet, "other.rtf"));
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
}

}  // namespace
