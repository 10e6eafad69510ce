#include "office/library/JingleEdStyle.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QListWidget>
#include <QPushButton>

#include "office/library/ElementBase.h"
#include "office/library/LibraryTestStation.h"
#include "shared/station/StationTestRows.h"

namespace fs = std::filesystem;

namespace {

class JingleCardsTest : public ::testing::Test {
protected:
    JingleCardsTest()
    {
        CreateTable(LibraryTable(kJinglesTable), kJinglesTable);
        jingles = station.home.path() / "Jingles";
        fs::create_directories(jingles);
        OfficeSettings.Jingles = jingles.string();
    }
    void Tone(const std::string& relative)
    {
        const fs::path file = jingles / relative;
        fs::create_directories(file.parent_path());
        ToneParams tone;
        tone.seconds = 0.5;
        WriteToneFile(file, tone);
    }
    static std::vector<std::string> Paths(const TJingleCards& cards)
    {
        std::vector<std::string> paths;
        for (const TMediaFileRec& card : cards.Cards)
            paths.push_back(card.Path.str());
        return paths;
    }
    static std::vector<std::string> StoredTitles()
    {
        std::vector<std::string> titles;
        for (const auto& row : StationRows(kJinglesTable, "FName", "FName"))
            titles.push_back(std::get<std::string>(row[0]));
        return titles;
    }

    LibraryTestStation station;
    fs::path jingles;
};

TEST_F(JingleCardsTest, OffersOnlyTheFilesNoRowNames)
{
    Tone("Morning.wav");
    Tone("Ids/Evening.wav");
    Tone("Known.wav");
    std::ofstream(jingles / "notes.txt") << "not a sound";
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"}, {"FName", "Known"}, {"FPath", "\\known.WAV"}});
    TJingleCards cards(etJingle);
    cards.AddFiles();
    cards.Sort(0);
    EXPECT_EQ(Paths(cards), (std::vector<std::string>{"\\IDS\\EVENING.WAV", "\\MORNING.WAV"}));
    EXPECT_EQ(cards.Cards[1].Title.str(), "MORNING");
    EXPECT_GT(cards.Cards[1].FileDate, 0);
    // An empty folder offers nothing, and the editor is then not shown at all.
    fs::remove_all(jingles);
    fs::create_directories(jingles);
    ShowJingleCardForFiles(etJingle);
    EXPECT_TRUE(station.dialogs.asked().empty());
}

TEST_F(JingleCardsTest, SavesCompleteCardsAndRefusesATitleOfAnotherFile)
{
    Tone("A.wav");
    AddStationRow(kJinglesTable,
                  {{"FGroup", "Promos"}, {"FName", "Taken"}, {"FPath", "\\OTHER.WAV"}});
    AddStationRow(kJinglesTable, {{"FGroup", "Old"}, {"FName", "Bee"}, {"FPath", "\\B.WAV"}});
    TJingleCards cards(etJingle);
    TMediaFileRec a, b, c, d;
    a.Path = "\\A.WAV", a.Title = "Aa", a.Category = "Ids";
    b.Path = "\\b.wav", b.Title = "Bee", b.Category = "Ids";    // the stored row, in another case
    c.Path = "\\C.WAV", c.Title = "Cee", c.Category = "";       // no group: stays
    d.Path = "\\D.WAV", d.Title = "taken", d.Category = "Ids";  // another file's title
    for (const TMediaFileRec& card : {a, b, c, d})
        cards.Cards.push_back(card);
    const std::vector<std::string> messages = cards.Save({0, 1, 2, 3});
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Наименование taken уже существует в группе Promos"}));
    EXPECT_EQ(Paths(cards), (std::vector<std::string>{"\\C.WAV", "\\D.WAV"}));
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"Aa", "Bee", "Taken"}));
    const auto rows = StationRows(kJinglesTable, "FGroup, FPath", "FName");
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "Ids") << "the existing row was edited";
    const TElementList stored = TElementBase(JingleBaseKind).LoadElements("", "Aa", esName);
    ASSERT_EQ(stored.Elements.size(), 1u);
    EXPECT_NEAR(stored.Elements[0].Mix.Length, 0.5, 0.01) << "the file's measured length";
}

TEST_F(JingleCardsTest, ChoosingAGroupForSeveralCardsAsksOnce)
{
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"}, {"FName", "X"}, {"FPath", "\\X.WAV"}});
    for (TModalResult answer : {mrNo, mrYes}) {
        TJingleCards cards(etJingle);
        for (const char* path : {"\\1.WAV", "\\2.WAV", "\\3.WAV"}) {
            TMediaFileRec card;
            card.Path = path;
            card.Title = path;
            cards.Cards.push_back(card);
        }
        TJingleEdStyleForm form(cards);
        form.LbArray->selectAll();
        form.LBCategory->setCurrentRow(0);
        station.dialogs.clear();
        station.dialogs.Answer(answer);
        form.LBCategoryClick();
        EXPECT_EQ(station.dialogs.asked().size(), 1u);
        for (const TMediaFileRec& card : cards.Cards)
            EXPECT_EQ(card.Category.str(), answer == mrYes ? "Ids" : "") << card.Path.str();
        EXPECT_EQ(form.BtnSave->isEnabled(), true);
    }
}

TEST_F(JingleCardsTest, TheEditorClosesWhenTheLastCardIsSaved)
{
    Tone("A.wav");
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"}, {"FName", "X"}, {"FPath", "\\X.WAV"}});
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TJingleEdStyleForm&>(dialog);
        form.LBCategory->setCurrentRow(0);
        form.LBCategoryClick();
        form.BtnSaveClick();
        return form.result() == QDialog::Accepted ? mrOk : mrCancel;
    });
    ShowJingleCardForFiles(etJingle);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].answer, mrOk);
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"A", "X"}));
}

}  // namespace
