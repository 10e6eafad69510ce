// The element tables' maintenance on a station of its own: rows of missing files deleted,
// deleted for all, pointed to another file, kept, and spots still placed kept.
#include <gtest/gtest.h>

#include "office/archive/MediaCheck.h"
#include "office/shell/ShellTestStation.h"
#include "platform/db/sql/Query.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

// Row fills a table, CheckMediaTable runs with scripted answers in place of the user, and Paths
// reads back what is left. A row counts as missing by its path alone, so its name matters just for
// spots, which blocks refer to by name.
class MediaCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        // Item 2 is checked against the jingles and item 1 against the spots. Item 3 gets no table
        // here, which the message about a missing table relies on. A failed creation ends the test
        // before its body runs.
        for (const int table : {kJinglesTable, kAdvRollTable, kAdvBlockTable})
            ASSERT_TRUE(CreateTable(GetTablePath(table), table));
        media = station.home.path() / "Media";
        fs::create_directories(media / "SUB");
        station.home.write("Media/SUB/HERE.WAV", "x");
        station.home.write("Media/NEW.WAV", "x");
    }

    // The stored path starts with a backslash and is relative to the item's folder:
    // "\SUB\HERE.WAV" stands for Media/SUB/HERE.WAV.
    void Row(int table, const std::string& name, const std::string& path)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO " + Quoted(table) + " (FName, FPath) VALUES (:n, :p)");
        q.ParamByName("n").SetAsString(name);
        q.ParamByName("p").SetAsString(path);
        q.ExecSQL();
    }

    // There is no ORDER BY, so the expected lists count on rows coming back in the order they were
    // inserted.
    std::vector<std::string> Paths(int table)
    {
        TQuery q;
        q.SQL.Add("SELECT FPath FROM " + Quoted(table));
        q.Open();
        std::vector<std::string> paths;
        for (; !q.Eof(); q.Next())
            paths.push_back(q.Fields(0).AsString());
        return paths;
    }

    ShellTestStation station;
    fs::path media;
};

TEST_F(MediaCheckTest, MissingFilesAreDeletedRepointedKeptOrLeft)
{
    for (const char* path : {"\\SUB\\HERE.WAV", "\\GONE1.WAV", "\\GONE2.WAV", "\\GONE3.WAV",
                             "\\GONE4.WAV", "\\GONE5.WAV"})
        Row(kJinglesTable, "x", path);
    // The answers are used up from the front, one per question: GONE1 is deleted, GONE2 stays,
    // GONE3 becomes "\NEW.WAV", and GONE4 starts the deletion that also takes GONE5. A fifth
    // question would find this list empty.
    std::vector<TMissingDecision> answers{{TMissingAnswer::Delete, {}},
                                          {TMissingAnswer::Keep, {}},
                                          {TMissingAnswer::Repoint, (media / "NEW.WAV").string()},
                                          {TMissingAnswer::DeleteAll, {}}};
    std::vector<std::string> asked;
    TMediaCheckHooks hooks;
    hooks.Ask = [&](const TMissingRow& row) {
        asked.push_back(fs::path(row.File).filename().string());
        const TMissingDecision answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    EXPECT_EQ(CheckMediaTable(2, media.string(), hooks), "");
    EXPECT_EQ(asked, (std::vector<std::string>{"GONE1.WAV", "GONE2.WAV", "GONE3.WAV", "GONE4.WAV"}))
        << "after Yes to all the last row goes without asking";
    EXPECT_EQ(Paths(kJinglesTable),
              (std::vector<std::string>{"\\SUB\\HERE.WAV", "\\GONE2.WAV", "\\NEW.WAV"}));
}

TEST_F(MediaCheckTest, CancelEndsTheTableAndMissingPlacesAreTold)
{
    Row(kJinglesTable, "x", "\\GONE1.WAV");
    Row(kJinglesTable, "x", "\\GONE2.WAV");
    int questions = 0;
    TMediaCheckHooks hooks;
    hooks.Ask = [&](const TMissingRow&) {
        ++questions;
        return TMissingDecision{TMissingAnswer::Cancel, {}};
    };
    EXPECT_EQ(CheckMediaTable(2, media.string(), hooks), "");
    // Cancel at the first row leaves the second one unasked and both in the table, and the result
    // is still the empty text of a finished check.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Paths(kJinglesTable).size(), 2U);
    EXPECT_EQ(CheckMediaTable(2, (media / "none").string(), hooks),
              "Корневой каталог " + (media / "none").string() +
                  "\\ не существует. База \"Джинглы\" не проверена");
    EXPECT_EQ(CheckMediaTable(3, media.string(), hooks),
              "Базы \"Подложки\" не существует. проверка не выполнена");
    // Songs have a wording of their own, and an empty folder counts as a missing one.
    EXPECT_EQ(CheckMediaTable(0, "", hooks),
              "Корневой каталог музыки не существует. База песен не проверена");
}

TEST_F(MediaCheckTest, APlacedSpotIsNotDeleted)
{
    Row(kAdvRollTable, "Placed", "\\GONE1.WAV");
    Row(kAdvRollTable, "Free", "\\GONE2.WAV");
    TQuery place;
    // The block names the spot through FName; FOrder 12 and FYearOrder 2026 come out as "12/2026"
    // in the message.
    place.SQL.Add("INSERT INTO " + Quoted(kAdvBlockTable) +
                  " (FDate, FName, FOrder, FYearOrder) VALUES (46000, \"Placed\", 12, 2026)");
    place.ExecSQL();
    std::vector<std::string> refused;
    TMediaCheckHooks hooks;
    // Both rows get the answer Delete, so the block row alone decides which of them stays.
    hooks.Ask = [](const TMissingRow&) { return TMissingDecision{TMissingAnswer::Delete, {}}; };
    hooks.Refused = [&](const std::string& message) { refused.push_back(message); };
    EXPECT_EQ(CheckMediaTable(1, media.string(), hooks), "");
    EXPECT_EQ(refused, std::vector<std::string>{"Ролик Placed используется в заказе 12/2026"});
    EXPECT_EQ(Paths(kAdvRollTable), std::vector<std::string>{"\\GONE1.WAV"});
}

}  // namespace
