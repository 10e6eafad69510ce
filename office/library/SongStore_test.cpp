#include "office/library/SongStore.h"

#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "office/library/FrOrg.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/LibraryTestStation.h"
#include "office/library/SongEdStyle.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/ChildProcess.h"

namespace {

using S = LibraryTestStation;

const std::string SongPath = "\\A\\ONE.MP3";

// One song, "Группа - Песня", a hit of the category "Хиты"; the categories "Поп" and "Джаз"
// besides, the style "Рок" and the day part "*".
class SongStoreTest : public ::testing::Test {
public:
    SongStoreTest()
    {
        for (const char* category : {"Хиты", "Поп", "Джаз"})
            S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (0, \"" +
                    category + "\")");
        S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (1, \"Рок\")");
        S::Exec("INSERT INTO " + S::Table(kDayPartTable) + " (FName) VALUES (\"*\")");
        station.Tone("A/ONE.MP3");
        song_.Element.Path = SongPath;
        song_.Element.Title = "Песня";
        song_.Element.Artist = "Группа";
        song_.Element.Category = "Хиты";
        song_.Element.Style = "Рок";
        song_.DayPart = "*";
        song_.Element.Mix.Length = 180;
        song_.DateAdded = 45000;
        song_.ReleaseYear = 2001;
        Seed();
    }
    // The song's row as the test begins.
    void Seed() const { WriteSongRecord(song_, false, LibraryTable(kBaseSongTable)); }
    ~SongStoreTest() override
    {
        SetLibraryMixTools({});
        LibrarySongList.clear();
    }

    // The song's row, as the library reads it.
    static TSongCard Stored() { return S::StoredSong(SongPath); }
    static int Songs() { return S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)); }
    // Another office gives the song the category, through the library's own save.
    static bool SecondOfficeSetsCategory(const char* category)
    {
        return RunInChildProcess([category] {
            const TSongCard read = Stored();
            TSongCard card = read;
            card.Element.Category = category;
            return StoreSongCard(read, card, TSongOrigin::Base, false, TRowWrite::Check).state ==
                   TSongStore::Saved;
        });
    }
    // Another office changes the song, through the library's own save.
    static bool SecondOfficeSets(const std::function<void(TSongCard&)>& change)
    {
        return RunInChildProcess([&] {
            const TSongCard read = Stored();
            TSongCard card = read;
            change(card);
            return StoreSongCard(read, card, TSongOrigin::Base, false, TRowWrite::Check).state ==
                   TSongStore::Saved;
        });
    }
    // The song card editor on the song as read from the base: `edit` acts on it between the
    // second office's save and "Сохранить параметры".
    bool EditInTheCardEditor(const std::function<void()>& between,
                             const std::function<void(TSongEdStyleForm&)>& edit)
    {
        TSongCard read = Stored();
        std::unique_ptr<TSongEdStyleForm> editor = CreateSongCardEditor(nullptr);
        AddSongToEditor(*editor, read, TSongOrigin::Base);
        station.dialogs.AnswerForm([&](QDialog& dialog) {
            auto& form = static_cast<TSongEdStyleForm&>(dialog);
            between();
            edit(form);
            form.BtnSaveClick();
            return dialog.result();
        });
        return RunSongCardEditor(*editor, read);
    }
    static void ChooseCategory(TSongEdStyleForm& editor, const char* category)
    {
        QListWidget& box = *editor.AttributeBoxes[usCategory];
        box.setCurrentItem(box.findItems(QString::fromUtf8(category), Qt::MatchExactly).front());
    }
    static std::string ShownCategory(TSongEdStyleForm& editor)
    {
        const QListWidgetItem* item = editor.AttributeBoxes[usCategory]->currentItem();
        return item ? item->text().toStdString() : std::string();
    }
    // The browser's list as read.
    static void LoadList()
    {
        LibrarySongList =
            LoadBrowserSongs(std::nullopt, std::nullopt, "", 0, nullptr, 0, nullptr, 0).Songs;
        ASSERT_EQ(LibrarySongList.size(), 1u);
    }

    LibraryTestStation station;
    TSongCard song_;
};

// Every save of the library that stores a song it read earlier, with another office changing
// the song's category between the reading and the saving: the category stays, beside what the
// save changed.
TEST_F(SongStoreTest, AnotherOfficesCategoryOutlivesEverySaveOfASongReadEarlier)
{
    struct Case {
        const char* save;
        std::function<void(SongStoreTest&)> run;  // reads, lets the other office save, saves
        std::function<void(const TSongCard&)> saved;
    };
    const auto otherOffice = [] { ASSERT_TRUE(SecondOfficeSetsCategory("Поп")); };
    const Case cases[] = {
        {"song card editor",
         [&](SongStoreTest& t) {
             EXPECT_TRUE(t.EditInTheCardEditor(
                 otherOffice, [](TSongEdStyleForm& editor) { editor.EName->setText("Осень"); }));
         },
         [](const TSongCard& song) { EXPECT_EQ(song.Element.Title.str(), "Осень"); }},
        {"field of the chosen songs",
         [&](SongStoreTest&) {
             LoadList();
             otherOffice();
             EXPECT_EQ(RewriteSongsField({0}, sfArtist, "Кино"), 1);
             EXPECT_EQ(LibrarySongList[0].Element.Category.str(), "Поп");
         },
         [](const TSongCard& song) { EXPECT_EQ(song.Element.Artist.str(), "Кино"); }},
        {"last use cleared",
         [&](SongStoreTest&) {
             S::Exec("UPDATE " + S::Table(kBaseSongTable) + " SET FDateUsed = 45100");
             LoadList();
             otherOffice();
             ResetLastUse({LibrarySongList[0]}, 1);
         },
         [](const TSongCard& song) { EXPECT_EQ(song.LastUse, 0); }},
        {"group sound",
         [&](SongStoreTest&) {
             LoadList();
             otherOffice();
             TLibraryMixTools tools;
             tools.ApplyGroupSetMix = [](TMediaFileRec& item) {
                 item.Mix.MixOut = 3;
                 TGroupSoundChange change;
                 change.Mix = true;
                 return change;
             };
             std::vector<TSongCard> chosen{LibrarySongList[0]};
             EXPECT_EQ(ApplyGroupSound(chosen, tools), 1);
         },
         [](const TSongCard& song) { EXPECT_FLOAT_EQ(song.Element.Mix.MixOut, 3); }},
        {"fade editor of the browser",
         [&](SongStoreTest&) {
             TLibraryMixTools tools;
             tools.EditMixModal = [&](TMediaFileRec& item, bool, bool) {
                 otherOffice();
                 item.Mix.FadeOut = 2;
                 return true;
             };
             SetLibraryMixTools(tools);
             TOrgFrame frame;
             frame.Init();
             frame.ListSong->setCurrentRow(0);
             frame.ListSongDblClick();
             EXPECT_EQ(LibrarySongList[0].Element.Category.str(), "Поп");
             frame.FormClose();
         },
         [](const TSongCard& song) { EXPECT_FLOAT_EQ(song.Element.Mix.FadeOut, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save);
        Seed();
        c.run(*this);
        const TSongCard song = Stored();
        EXPECT_EQ(song.Element.Category.str(), "Поп");
        c.saved(song);
        EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
    }
}

// Both offices choose a category: the editor tells it, naming both, and writes nothing.
// "Перечитать" shows the other office's category with the user's title, which the next save
// writes beside it; "Записать" writes the user's category.
TEST_F(SongStoreTest, ACategoryBothOfficesChoseIsToldInTheCardEditor)
{
    struct Case {
        TModalResult answer;
        const char* category;  // stored in the end
    };
    for (const Case& c : {Case{mrNo, "Поп"}, Case{mrYes, "Джаз"}}) {
        SCOPED_TRACE(c.answer);
        Seed();
        station.dialogs.clear();
        const bool stored = EditInTheCardEditor(
            [] { ASSERT_TRUE(SecondOfficeSetsCategory("Поп")); },
            [&](TSongEdStyleForm& editor) {
                ChooseCategory(editor, "Джаз");
                editor.EName->setText("Осень");
                station.dialogs.Answer(c.answer);
                if (c.answer != mrNo)
                    return;
                editor.BtnSaveClick();
                EXPECT_EQ(editor.BatchSize(), 1u) << "the card stays";
                EXPECT_EQ(ShownCategory(editor), "Поп");
                EXPECT_EQ(editor.EName->text().toStdString(), "Осень");
                EXPECT_EQ(Stored().Element.Title.str(), "Песня") << "nothing written";
            });
        EXPECT_TRUE(stored);
        const auto& asked = station.dialogs.asked();
        ASSERT_GE(asked.size(), 1u);
        EXPECT_NE(asked[0].message.text.find("Запись песни «Группа - Песня» изменена другим "
                                             "рабочим местом"),
                  std::string::npos)
            << asked[0].message.text;
        EXPECT_NE(asked[0].message.text.find("Категория: сохранено «Поп», у вас «Джаз»"),
                  std::string::npos)
            << asked[0].message.text;
        EXPECT_EQ(Stored().Element.Category.str(), c.category);
        EXPECT_EQ(Stored().Element.Title.str(), "Осень");
    }
}

// Office B chose "Поп" for the song after office A read it; A chooses "Джаз" and saves; while
// A's question is up, B chooses "Шансон". "Записать" writes nothing over B's new choice,
// which A was never shown: A is asked again, shown it, and only that answer writes A's.
TEST_F(SongStoreTest, ACategorySavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    station.dialogs.clear();
    const bool stored = EditInTheCardEditor(
        [] { ASSERT_TRUE(SecondOfficeSetsCategory("Поп")); },
        [&](TSongEdStyleForm& editor) {
            ChooseCategory(editor, "Джаз");
            station.dialogs.Answer(mrYes, [] { ASSERT_TRUE(SecondOfficeSetsCategory("Шансон")); });
            station.dialogs.Answer(mrYes, [] {
                EXPECT_EQ(Stored().Element.Category.str(), "Шансон") << "nothing written meanwhile";
            });
        });
    EXPECT_TRUE(stored);
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 3u) << "two questions, and the editor";
    for (const auto& [i, category] : {std::pair{0, "Поп"}, std::pair{1, "Шансон"}})
        EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                      "Категория: сохранено «" + std::string(category) + "», у вас «Джаз»"),
                  std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(Stored().Element.Category.str(), "Джаз");
}

// Office B saved the release year 2005 after office A read the song; A types the year 1999 and
// the composer "Иванов" and saves; while A's question about the year is up, B saves the composer
// "Петров". A is asked about the composer, and not again about the year it answered, which
// still holds the 2005 shown: "Записать" ends the save with A's year and composer.
TEST_F(SongStoreTest, AComposerSavedWhileTheYearsQuestionIsUpEndsTheSaveWithTheUsersValues)
{
    station.dialogs.clear();
    const bool stored = EditInTheCardEditor(
        [] { ASSERT_TRUE(SecondOfficeSets([](TSongCard& card) { card.ReleaseYear = 2005; })); },
        [&](TSongEdStyleForm& editor) {
            ChooseCategory(editor, "Хиты");
            editor.EYRelease->setValue(1999);
            editor.EAuthorM->setEditText("Иванов");
            station.dialogs.Answer(mrYes, [] {
                ASSERT_TRUE(SecondOfficeSets([](TSongCard& card) { card.MusicAuthor = "Петров"; }));
            });
            station.dialogs.Answer(mrYes);
        });
    EXPECT_TRUE(stored);
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 3u) << "two questions, and the editor";
    EXPECT_NE(asked[0].message.text.find("Год выпуска: сохранено «2005», у вас «1999»"),
              std::string::npos)
        << asked[0].message.text;
    EXPECT_NE(asked[1].message.text.find("Автор музыки: сохранено «Петров», у вас «Иванов»"),
              std::string::npos)
        << asked[1].message.text;
    EXPECT_EQ(asked[1].message.text.find("Год выпуска"), std::string::npos)
        << asked[1].message.text;
    EXPECT_EQ(Stored().ReleaseYear, 1999);
    EXPECT_EQ(Stored().MusicAuthor.str(), "Иванов");
}

// A release year the card cannot show (none given, or out of the card's years) shows as such
// and is written only when the user types a year: a year another office saved meanwhile stays
// without a question that names a year nobody chose; one the user typed over it is asked about.
TEST_F(SongStoreTest, AReleaseYearIsWrittenOnlyWhenTheUserTypesOne)
{
    struct Case {
        const char* name;
        int read;       // the year as the editor read it
        int meanwhile;  // saved by another office meanwhile; 0: nothing
        int typed;      // 0: none typed
        const char* shown;
        const char* asked;  // "" when nothing is asked
        int stored;
    };
    const Case cases[] = {
        {"none given, title changed", 0, 0, 0, "", "", 0},
        {"none given, another office gives one", 0, 2026, 0, "", "", 2026},
        {"out of the card's years", 1850, 0, 0, "1850", "", 1850},
        {"typed over another office's", 0, 2026, 1999, "",
         "Год выпуска: сохранено «2026», у вас «1999»", 1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song_.ReleaseYear = static_cast<int16_t>(c.read);
        Seed();
        station.dialogs.clear();
        const bool stored = EditInTheCardEditor(
            [&] {
                if (c.meanwhile != 0) {
                    ASSERT_TRUE(SecondOfficeSets([&](TSongCard& card) {
                        card.ReleaseYear = static_cast<int16_t>(c.meanwhile);
                    }));
                }
            },
            [&](TSongEdStyleForm& editor) {
                EXPECT_EQ(editor.EYRelease->findChild<QLineEdit*>()->text().trimmed().toStdString(),
                          c.shown);
                editor.EName->setText("Осень");
                if (c.typed != 0)
                    editor.EYRelease->setValue(c.typed);
                station.dialogs.Answer(mrYes);
            });
        EXPECT_TRUE(stored);
        const auto& asked = station.dialogs.asked();
        ASSERT_EQ(asked.size(), *c.asked ? 2u : 1u) << "the editor, and a question";
        if (*c.asked) {
            EXPECT_NE(asked[0].message.text.find(c.asked), std::string::npos)
                << asked[0].message.text;
        }
        EXPECT_EQ(Stored().ReleaseYear, c.stored);
        EXPECT_EQ(Stored().Element.Title.str(), "Осень");
    }
}

// A song another office deleted meanwhile is told by the editor and kept in its list; the
// commands over the chosen songs pass it by; none of them adds it again.
TEST_F(SongStoreTest, ASongDeletedMeanwhileIsNotAddedAgain)
{
    const auto deleteSong = [] {
        ASSERT_TRUE(RunInChildProcess([] {
            TQuery q;
            q.SQL.Add("DELETE FROM " + S::Table(kBaseSongTable));
            q.ExecSQL();
            return q.RowsAffected() == 1;
        }));
    };
    EXPECT_FALSE(EditInTheCardEditor(
        deleteSong, [](TSongEdStyleForm& editor) { editor.EName->setText("Осень"); }));
    bool told = false;
    for (const auto& asked : station.dialogs.asked())
        told = told || asked.message.text.find("Запись песни «Группа - Песня» не найдена") !=
                           std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(Songs(), 0);

    Seed();
    LoadList();
    deleteSong();
    EXPECT_EQ(RewriteSongsField({0}, sfArtist, "Кино"), 0);
    ResetLastUse({LibrarySongList[0]}, 1);
    EXPECT_EQ(Songs(), 0);
}

}  // namespace
