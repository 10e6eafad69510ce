/*
 * Exercises the jingle cards and their editor against a station with a real table and real sound
 * files. Some tests call the cards directly; others drive the form while scripted dialog answers
 * stand in for the user, then read the table back to see what was written. The tests of
 * simultaneous changes play a second office in a child process, which reads the row, changes its
 * group and saves it between the first office's read and its save. The order read, foreign save,
 * own save is what makes a conflict possible.
 */
#include "office/library/JingleEdStyle.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QListWidget>
#include <QPushButton>

#include "office/library/ElementBase.h"
#include "office/library/LibraryTestStation.h"
#include "platform/testing/ChildProcess.h"
#include "shared/station/StationTestRows.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so the table and the media folder are set up
// again each time. A test adds only the rows and files it needs.
class JingleCardsTest : public ::testing::Test {
protected:
    JingleCardsTest()
    {
        CreateTable(LibraryTable(kJinglesTable), kJinglesTable);
        jingles = station.home.path() / "Jingles";
        fs::create_directories(jingles);
        // The cards keep their folder as a member, so the setting is in place before a test
        // constructs them.
        OfficeSettings.Jingles = jingles.string();
    }
    // Writes a playable half-second file. Parent folders are made first, so a relative name such
    // as "Ids/Evening.wav" works. The length matters to the test that checks the measured
    // duration.
    void Tone(const std::string& relative)
    {
        const fs::path file = jingles / relative;
        fs::create_directories(file.parent_path());
        ToneParams tone;
        tone.seconds = 0.5;
        WriteToneFile(file, tone);
    }
    // Keeps the order of the list, so a comparison checks the sorting as well as the content.
    static std::vector<std::string> Paths(const TJingleCards& cards)
    {
        std::vector<std::string> paths;
        for (const TMediaFileRec& card : cards.Cards)
            paths.push_back(card.Path.str());
        return paths;
    }
    // Sorted by title in the query, so expected lists are alphabetical whatever order the rows
    // were saved in.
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
    // The row names the file in another letter case than the disk does (Known.wav), so the file is
    // left out only if the comparison ignores case.
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"}, {"FName", "Known"}, {"FPath", "\\known.WAV"}});
    TJingleCards cards(etJingle);
    cards.AddFiles();
    cards.Sort(0);
    // Paths are relative to the media folder, start with a backslash and are upper-cased. Sorting
    // by path puts the subfolder's file before "\MORNING.WAV"; notes.txt gets no card because it
    // is not playable.
    EXPECT_EQ(Paths(cards), (std::vector<std::string>{"\\IDS\\EVENING.WAV", "\\MORNING.WAV"}));
    EXPECT_EQ(cards.Cards[1].Title.str(), "MORNING");
    EXPECT_GT(cards.Cards[1].FileDate, 0);
    // An empty folder offers nothing, and the editor is then not shown at all.
    fs::remove_all(jingles);
    // The folder exists but is empty, so this covers "nothing new" rather than a missing folder.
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
    // The title "Bee" is already in the table, but on this card's own row, so it does not count as
    // taken. The save turns that row's group from "Old" into "Ids" and adds no second row.
    b.Path = "\\b.wav", b.Title = "Bee", b.Category = "Ids";    // the stored row, in another case
    c.Path = "\\C.WAV", c.Title = "Cee", c.Category = "";       // no group: stays
    // "taken" clashes with the stored "Taken", so titles are compared without regard to case. The
    // message names the group of the row that holds the title, Promos, not the card's own group.
    d.Path = "\\D.WAV", d.Title = "taken", d.Category = "Ids";  // another file's title
    for (const TMediaFileRec& card : {a, b, c, d})
        cards.Cards.push_back(card);
    // The numbers are positions in the list before the save. Cards 0 and 1 are written and leave
    // it; card 2 stays without a message because it has no group, and card 3 stays with one.
    const std::vector<std::string> messages = cards.Save({0, 1, 2, 3}).messages;
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Наименование taken уже существует в группе Promos"}));
    EXPECT_EQ(Paths(cards), (std::vector<std::string>{"\\C.WAV", "\\D.WAV"}));
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"Aa", "Bee", "Taken"}));
    // Ordered by title the rows are Aa, Bee, Taken, so rows[1] is the row that existed before.
    const auto rows = StationRows(kJinglesTable, "FGroup, FPath", "FName");
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "Ids") << "the existing row was edited";
    const TElementList stored = TElementBase(JingleBaseKind).LoadElements("", "Aa", esName);
    // Card "Aa" was built by hand without a length, so the 0.5 seconds come from the file written
    // at the start.
    ASSERT_EQ(stored.Elements.size(), 1u);
    EXPECT_NEAR(stored.Elements[0].Mix.Length, 0.5, 0.01) << "the file's measured length";
}

TEST_F(JingleCardsTest, ChoosingAGroupForSeveralCardsAsksOnce)
{
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"}, {"FName", "X"}, {"FPath", "\\X.WAV"}});
    // Cards and form are built anew for each answer, so the groups given after "yes" cannot leak
    // into another round. After "no" the cards keep an empty group.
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
    // Runs in place of the user while the editor is open. The only group in the table is "Ids", so
    // row 0 selects it; the title "A" already comes from the file name. The form reports Accepted
    // once its single card is saved, and that result becomes the recorded answer.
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

// Office A has a jingle's card open, or sets the sound of the jingle, when office B gives it
// another group: A's change of the title or the sound leaves B's group; a group A chose too is
// told, naming both, and nothing is written: "Перечитать" shows B's group with A's title, which
// the next save writes; "Записать" writes A's group.
TEST_F(JingleCardsTest, AnotherOfficesChangeOfAJingleSurvivesOrIsTold)
{
    Tone("Morning.wav");
    struct Case {
        const char* name;
        const char* group;    // A's
        TModalResult answer;  // mrNone: nothing asked
        const char* stored;   // the group in the end
    };
    // In "title" A's group equals the one first read, so only the title counts as A's change and
    // B's "Promos" stays without a question. "News" differs from both "Ids" and "Promos", so it
    // must be asked about. A null group selects the path that writes the sound.
    const Case cases[] = {{"title", "Ids", mrNone, "Promos"},
                          {"group, re-read", "News", mrNo, "Promos"},
                          {"group, written", "News", mrYes, "News"},
                          {"sound", nullptr, mrNone, "Promos"}};
    const TElementBase base(JingleBaseKind);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path and title, so the row left by the previous case is removed
        // first.
        ExecStationSql("DELETE FROM \"" + LibraryTable(kJinglesTable) + "\"");
        AddStationRow(kJinglesTable,
                      {{"FGroup", "Ids"}, {"FName", "Morning"}, {"FPath", "\\MORNING.WAV"}});
        // Read before the other office saves; this older state is what A's later changes are
        // compared with.
        const TMediaFileRec read = base.LoadElements("", "", esName).Elements.at(0);
        TJingleCards cards(etJingle);
        cards.AddItem(read);
        TJingleEdStyleForm form(cards);
        // The second office must save after A's card is opened and before A saves; in any other
        // order there would be no foreign change to keep or report.
        ASSERT_TRUE(RunInChildProcess([&] {
            TJingleCards other(etJingle);
            other.AddItem(base.LoadElements("", "", esName).Elements.at(0));
            other.Cards[0].Category = "Promos";
            return other.Save({0}).messages.empty() && other.Cards.empty();
        }));
        station.dialogs.clear();
        if (!c.group) {
            TMediaFileRec element = read;
            element.Mix.FadeOut = 1.5f;
            // Passes the element as first read beside the changed one. They differ only in the
            // fade-out, so the group stored meanwhile is left alone.
            ASSERT_TRUE(base.WriteSound(read, element));
            EXPECT_FLOAT_EQ(base.LoadElements("", "", esName).Elements.at(0).Mix.FadeOut, 1.5f);
        } else {
            cards.Cards[0].Title = "Утро";
            cards.Cards[0].Category = c.group;
            // An answer is queued only where a question is expected; the count of questions is
            // checked below for every case.
            if (c.answer != mrNone)
                station.dialogs.Answer(c.answer);
            form.LbArray->setCurrentRow(0);
            form.BtnSaveClick();
            // Declining keeps the card with the stored group and A's title, while the table still
            // holds "Morning". Since the card now counts as read anew, the second save finds no
            // conflict and asks nothing.
            if (c.answer == mrNo) {
                ASSERT_EQ(cards.Cards.size(), 1u) << "the card stays";
                EXPECT_EQ(cards.Cards[0].Category.str(), "Promos");
                EXPECT_EQ(cards.Cards[0].Title.str(), "Утро");
                EXPECT_EQ(StoredTitles(), std::vector<std::string>{"Morning"});
                form.LbArray->setCurrentRow(0);
                form.BtnSaveClick();
            }
            EXPECT_TRUE(cards.Cards.empty());
            EXPECT_EQ(StoredTitles(), std::vector<std::string>{"Утро"});
        }
        ASSERT_EQ(station.dialogs.asked().size(), c.answer == mrNone ? 0u : 1u);
        if (c.answer != mrNone) {
            // The question names the jingle by its stored title, although A's card already says
            // "Утро".
            EXPECT_NE(station.dialogs.asked()[0].message.text.find(
                          "Запись джингла «Morning» изменена другим рабочим местом"),
                      std::string::npos)
                << station.dialogs.asked()[0].message.text;
            EXPECT_NE(station.dialogs.asked()[0].message.text.find(
                          "Категория: сохранено «Promos», у вас «News»"),
                      std::string::npos)
                << station.dialogs.asked()[0].message.text;
        }
        EXPECT_EQ(std::get<std::string>(StationRows(kJinglesTable, "FGroup")[0][0]), c.stored);
    }
}

// Office B gives the jingle the group "Promos" after office A opened its card; A chooses
// "News" and saves; while A's question is up, B gives it "Ads". "Записать" writes nothing over
// B's new group, which A was never shown: A is asked again, shown it, and only that answer
// writes A's group.
TEST_F(JingleCardsTest, AGroupSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    Tone("Morning.wav");
    AddStationRow(kJinglesTable,
                  {{"FGroup", "Ids"}, {"FName", "Morning"}, {"FPath", "\\MORNING.WAV"}});
    const TElementBase base(JingleBaseKind);
    // Reads the row afresh on each call, so the second save starts from "Promos" and stores "Ads"
    // without a conflict of its own.
    const auto otherOfficeSaves = [&](const char* group) {
        return RunInChildProcess([&] {
            TJingleCards other(etJingle);
            other.AddItem(base.LoadElements("", "", esName).Elements.at(0));
            other.Cards[0].Category = group;
            return other.Save({0}).messages.empty() && other.Cards.empty();
        });
    };
    const auto storedGroup = [] {
        return std::get<std::string>(StationRows(kJinglesTable, "FGroup")[0][0]);
    };
    TJingleCards cards(etJingle);
    cards.AddItem(base.LoadElements("", "", esName).Elements.at(0));
    TJingleEdStyleForm form(cards);
    ASSERT_TRUE(otherOfficeSaves("Promos"));
    cards.Cards[0].Category = "News";
    station.dialogs.clear();
    // The callback runs while the first question is up, so "Ads" is stored after A was shown
    // "Promos" but before the answer takes effect. The second callback finds "Ads" still stored,
    // which proves that the first "yes" wrote nothing.
    station.dialogs.Answer(mrYes, [&] { ASSERT_TRUE(otherOfficeSaves("Ads")); });
    station.dialogs.Answer(mrYes,
                           [&] { EXPECT_EQ(storedGroup(), "Ads") << "nothing written meanwhile"; });
    form.LbArray->setCurrentRow(0);
    form.BtnSaveClick();
    EXPECT_TRUE(cards.Cards.empty());
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 2u);
    // Each question must show the group stored at the time it was asked: first "Promos", then
    // "Ads".
    for (const auto& [i, group] : {std::pair{0, "Promos"}, std::pair{1, "Ads"}})
        EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                      "Категория: сохранено «" + std::string(group) + "», у вас «News»"),
                  std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(storedGroup(), "News");
}

}  // namespace
