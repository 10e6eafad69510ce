// The advertising text export on tables of its own: the bytes of a day's file against a
// fixture, the stings' matching, the range checks and a folder that cannot be written.
#include <gtest/gtest.h>

#include <fstream>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "office/archive/AdvTextExport.h"
#include "office/archive/FR_ExpText.h"
#include "office/archive/Fr_Change.h"
#include "office/shell/ShellTestStation.h"
#include "platform/db/sql/Query.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCheck.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF as two bytes on every platform. A file that cannot be opened also reads
// as an empty string, so an empty result alone does not prove that the file exists.
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Exec(const std::string& statement)
{
    TQuery q;
    q.SQL.Add(statement);
    q.ExecSQL();
}

// Builds a station in a temporary home for each test, with two start stings, two end stings, one
// executed and one unexecuted order, and spots placed on a Monday and the Wednesday after. The
// tests share this data and replace chance with a fixed chooser.
class AdvTextExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        station.WriteProductIni("Demo=Demo.ini\n");
        station.home.write("Demo.ini", "[Settings]\n");
        SelectStation("Demo");
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        // The answer must be queued before the check runs, since the check may ask. The inserts
        // below need the tables that exist once it has succeeded.
        station.dialogs.Answer(mrYesToAll);
        TDataBaseCheck check;
        ASSERT_TRUE(check.VerifyDataBases());
        // Forgets the dialogs of the setup, so a test that counts or indexes asked() sees just its
        // own.
        station.dialogs.clear();
        // Stored in lower case on purpose: the loaded path is expected in upper case.
        Exec("INSERT INTO " + Quoted(kAdvStartsTable) +
             " (FName, FPath) VALUES (\"A\", \"\\st\\jin.wav\")");
        Exec("INSERT INTO " + Quoted(kAdvStartsTable) +
             " (FName, FPath) VALUES (\"B\", \"\\ST\\LONE.WAV\")");
        // "ANY" sorts before "JOUT", so a chooser that takes index 0 would return it. A result of
        // "JOUT" therefore proves a match by name and not a lucky pick.
        Exec("INSERT INTO " + Quoted(kAdvEndsTable) +
             " (FName, FPath) VALUES (\"A\", \"\\ST\\ANY.WAV\")");
        Exec("INSERT INTO " + Quoted(kAdvEndsTable) +
             " (FName, FPath) VALUES (\"B\", \"\\ST\\JOUT.WAV\")");
        Exec("INSERT INTO " + Quoted(kAdvOrderTable) +
             " (FYear, FOrder, FExec) VALUES (2026, 1, TRUE)");
        Exec("INSERT INTO " + Quoted(kAdvOrderTable) +
             " (FYear, FOrder, FExec) VALUES (2026, 2, FALSE)");
        Spot("Spot A", "\\ADV\\A.MP3");
        Spot("Spot Б", "\\ADV\\Б.MP3");
        // Nothing is left of this path once its leading backslash is gone, so the spot is loaded
        // as a placement but yields no line.
        Spot("Slash", "\\");
        // Number 2 goes in before number 1, so the expected file shows the sorting by position and
        // not the order of insertion.
        Place(monday, 9, 30, 2, "Spot Б", 1);
        Place(monday, 9, 30, 1, "Spot A", 1);
        Place(monday, 9, 30, 3, "Slash", 1);
        // Belongs to the unexecuted order 2, so no 12:00 block may appear.
        Place(monday, 12, 0, 1, "Spot A", 2);
        Place(monday, 18, 0, 1, "Spot A", 1);
        Place(monday + 2, 7, 0, 1, "Spot A", 1);
    }

    void Spot(const std::string& name, const std::string& path)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO " + Quoted(kAdvRollTable) + " (FName, FPath) VALUES (:n, :p)");
        q.ParamByName("n").SetAsString(name);
        q.ParamByName("p").SetAsString(path);
        q.ExecSQL();
    }

    // The spot must equal a name given to Spot, because the export joins the two tables on it. The
    // order year is fixed at 2026 to match the orders inserted in SetUp.
    void Place(TDateTime day, int hour, int minute, int number, const std::string& spot, int order)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO " + Quoted(kAdvBlockTable) +
                  " (FDate, FTime, FNumber, FName, FOrder, FYearOrder) VALUES (:d, :t, :n, :s, :o, "
                  "2026)");
        q.ParamByName("d").SetAsDate(day);
        q.ParamByName("t").SetAsTime(EncodeTime(hour, minute, 0, 0));
        q.ParamByName("n").SetAsInteger(number);
        q.ParamByName("s").SetAsString(spot);
        q.ParamByName("o").SetAsInteger(order);
        q.ExecSQL();
    }

    ShellTestStation station;
    fs::path bases;
    const TDateTime monday = EncodeDate(2026, 12, 7);
    // Taking index 0 makes the output repeatable: the start is "JIN", the first by name.
    const TStingChooser first = [](size_t) { return size_t{0}; };
};

TEST_F(AdvTextExportTest, ADayIsWrittenAsTheFixtureShows)
{
    const TAdvStings stings = LoadAdvStings();
    EXPECT_EQ(stings.Starts, (std::vector<std::string>{"\\ST\\JIN.WAV", "\\ST\\LONE.WAV"}));
    const auto placements = LoadAdvPlacements(monday, monday + 1);
    // Four are the three at 09:30, the bare backslash among them, and the one at 18:00.
    ASSERT_EQ(placements.size(), 4U) << "the unexecuted order and the later day stay out";
    // Neither folder level exists yet, so the export has to create both.
    const fs::path out = station.home.path() / "Out" / "Deep";
    std::vector<int> percents;
    ASSERT_EQ(WriteAdvTextDays(out, monday, monday + 1, placements, stings, first,
                               [&](int percent) { percents.push_back(percent); }),
              "");
    EXPECT_EQ(percents, (std::vector<int>{0, 100}));
    // Seven lines come from four placements: two blocks add four sting lines and the bare
    // backslash drops out. The letter Б is the single byte C1 in code page 1251, where UTF-8 would
    // take two.
    const std::string expected =
        "07.12.2026 09:30:00\t\"Pgiflxp*ST\\JIN.WAV\"\r\n"
        "07.12.2026 09:30:00\t\"Pgiflxp*ADV\\A.MP3\"\r\n"
        "07.12.2026 09:30:00\t\"Pgiflxp*ADV\\\xC1.MP3\"\r\n"
        "07.12.2026 09:30:00\t\"Pgiflxp*ST\\JOUT.WAV\"\r\n"
        "07.12.2026 18:00:00\t\"Pgiflxp*ST\\JIN.WAV\"\r\n"
        "07.12.2026 18:00:00\t\"Pgiflxp*ADV\\A.MP3\"\r\n"
        "07.12.2026 18:00:00\t\"Pgiflxp*ST\\JOUT.WAV\"\r\n";
    EXPECT_EQ(Bytes(out / "2026-12-07.txt"), expected);
    EXPECT_EQ(Bytes(out / "2026-12-08.txt"), "") << "a day without blocks gives an empty file";
    EXPECT_TRUE(fs::exists(out / "2026-12-08.txt"));
}

TEST_F(AdvTextExportTest, EndStingsMatchTheStartOrAreChosen)
{
    const TAdvStings stings{{"\\ST\\JIN.WAV", "\\ST\\LONE.WAV"},
                            {"\\ST\\ANY.WAV", "\\ST\\JOUT.WAV"}};
    // Together with first, this shows that the fallback really asks the chooser: index 0 gives
    // "ANY", index 1 gives "JOUT".
    const TStingChooser last = [](size_t count) { return count - 1; };
    EXPECT_EQ(MatchingEndSting("\\ST\\JIN.WAV", stings, first), "\\ST\\JOUT.WAV");
    EXPECT_EQ(MatchingEndSting("\\ST\\LONE.WAV", stings, first), "\\ST\\ANY.WAV");
    EXPECT_EQ(MatchingEndSting("\\ST\\LONE.WAV", stings, last), "\\ST\\JOUT.WAV");
    EXPECT_EQ(MatchingEndSting("\\ST\\JIN.WAV", {{"\\ST\\JIN.WAV"}, {}}, first), "");
    EXPECT_EQ(AdvTextLine(monday, 0.5, "\\"), "");
    EXPECT_EQ(AdvTextLine(monday, 0.5, ""), "");
    // Only a leading backslash is removed, so a path with a drive letter follows the marker whole.
    // The time 0.5 is noon.
    EXPECT_EQ(AdvTextLine(monday, 0.5, "C:\\X.MP3"), "07.12.2026 12:00:00\t\"Pgiflxp*C:\\X.MP3\"");
    // Without start stings the spots stand alone.
    const std::vector<TAdvPlacement> block{{monday, 0.5, 1, "\\A.MP3"}};
    // An end sting is available here, yet it is not used, since an end is picked only after a
    // start.
    EXPECT_EQ(AdvTextDayLines(monday, block, {{}, {"\\E.WAV"}}, first),
              std::vector<std::string>{"07.12.2026 12:00:00\t\"Pgiflxp*A.MP3\""});
}

TEST_F(AdvTextExportTest, RangesAreChecked)
{
    // The cases stand on both sides of each limit: 365 days pass and 366 do not, an equal end
    // passes and the day before does not.
    const struct {
        TDateTime end;
        const char* message;
    } cases[] = {
        {monday, ""},
        {monday + 365, ""},
        {monday + 366, "Разница дат больше года. Уменьшите интервал"},
        {monday - 1, "Дата окончания не может быть меньше даты начала"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAdvTextRange(monday, c.end), c.message) << c.end - monday;
}

TEST_F(AdvTextExportTest, AnUnwritableDayStopsTheExportAndKeepsTheDaysBefore)
{
    const fs::path out = station.home.path() / "Out";
    fs::create_directories(out / "2026-12-08.txt");  // a folder where the file should go
    const std::string failure =
        WriteAdvTextDays(out, monday, monday + 2, LoadAdvPlacements(monday, monday + 2),
                         LoadAdvStings(), first, [](int) {});
    // Compares just the beginning, because the writer may add its own reason after the file name.
    EXPECT_EQ(failure.rfind("Ошибка записи файла " + (out / "2026-12-08.txt").string(), 0), 0U)
        << failure;
    // The day before the failure keeps its file, and the day after is never reached although it
    // has a placement.
    EXPECT_TRUE(fs::is_regular_file(out / "2026-12-07.txt"));
    EXPECT_FALSE(fs::exists(out / "2026-12-09.txt"));
}

TEST_F(AdvTextExportTest, TheExchangeWindowOpensTheDialogOnItsFolder)
{
    const fs::path out = station.home.path() / "Remote";
    TFrmChange window;
    window.EPath->setText(QString::fromStdString(out.string()));
    EXPECT_TRUE(window.SBET->isEnabled());
    // The callback runs while the window has the dialog open, so it must be registered before the
    // click. The cast to a reference throws if another form is shown.
    station.dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFR_ExpTextForm&>(dialog);
        EXPECT_EQ(form.windowTitle().toStdString(), "Экспорт в текстовый файл");
        EXPECT_EQ(form.DEPath->text().toStdString(), out.string());
        EXPECT_EQ(form.DEEnd->date(), form.DEStart->date().addDays(14));
        form.Choose = first;
        // The refused range and the finished export each show one message, which become entries 0
        // and 1 of asked(). The form itself is entry 2, as it is recorded after the callback.
        EXPECT_FALSE(form.ExecExport(monday, monday - 1));
        EXPECT_TRUE(form.ExecExport(monday, monday));
        return mrOk;
    });
    window.SBET->click();
    ASSERT_EQ(station.dialogs.asked().size(), 3u);
    EXPECT_EQ(station.dialogs.asked()[2].formName, "FR_ExpTextForm");
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Дата окончания не может быть меньше даты начала");
    // A finished export says what it wrote and where.
    EXPECT_EQ(station.dialogs.asked()[1].message.text,
              "Записано файлов: 1 (2026-12-07.txt) в папку " + out.string());
    EXPECT_EQ(AdvTextWrittenText(out, monday, monday + 14),
              "Записано файлов: 15 (с 2026-12-07.txt по 2026-12-21.txt) в папку " + out.string());
    // The first 19 characters are the date, a blank and the time, enough to show that the export
    // reached the folder typed into the window.
    EXPECT_EQ(Bytes(out / "2026-12-07.txt").substr(0, 19), "07.12.2026 09:30:00");
}

}  // namespace
