/*
 * Checks the attribute lists, the functions that split artist texts and number groups, and the
 * artist group window, all against the tables of a LibraryTestStation. Each test creates its own
 * station before it touches a table, puts its starting rows in with plain SQL and reads the
 * results back through return values, the global AttributeLists or a query. The window test first
 * hands a callback to the station's dialogs; EditArtistGroup then runs the form modally and the
 * callback plays the user's part.
 */
#include "office/library/SongAttributes.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QListWidget>

#include "office/library/LibraryTestStation.h"
#include "office/library/SongEdGrpArt.h"

namespace {

using S = LibraryTestStation;

TEST(SongAttributes, ListsAddAndDelete)
{
    LibraryTestStation station;
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (0, \"Хиты\")");
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (1, \"Рок\")");
    // Type 9 is beyond the seven lists (0 to 6), so this row checks that loading copes with a type
    // that has no list.
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (9, \"Чужой\")");
    LoadAttributeLists();
    EXPECT_EQ(AttributeLists[usCategory], std::vector<std::string>{"Хиты"});
    EXPECT_EQ(AttributeLists[usStyle], std::vector<std::string>{"Рок"});
    EXPECT_EQ(AttributeLists[usDayPart], std::vector<std::string>{"*"});  // created on first load
    // AllHours is 2^24 - 1, that is 24 set bits, one for each hour of the day.
    EXPECT_EQ(S::Count("SELECT FDOW6 FROM " + S::Table(kDayPartTable)), AllHours);

    EXPECT_EQ(AddAttributeValue(usStyle, "Рок"), TAttributeChange::Exists);
    EXPECT_EQ(AddAttributeValue(usMood, "Рок"), TAttributeChange::Done);  // other kinds are not looked at
    EXPECT_EQ(AddAttributeValue(usStyle, "  "), TAttributeChange::Empty);
    // The quotes check that such a name reaches the table whole; the same text must be found again
    // when it is deleted below.
    EXPECT_EQ(AddAttributeValue(usStyle, "Поп \"лёгкий\""), TAttributeChange::Done);
    EXPECT_EQ(AddAttributeValue(usDayPart, "Утро"), TAttributeChange::Done);
    EXPECT_EQ(AttributeLists[usDayPart], (std::vector<std::string>{"*", "Утро"}));
    EXPECT_EQ(AttributeLists[usStyle].size(), 2u);

    for (int i = 0; i < 3; ++i)
        S::Exec("INSERT INTO " + S::Table(kBaseSongTable) + " (FPath, FStyle) VALUES (\"\\\\A" + std::to_string(i) +
                ".MP3\", \"Рок\")");
    int used = 0;
    EXPECT_EQ(DeleteAttributeValue(usStyle, "Рок", used), TAttributeChange::InUse);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(DeleteAttributeValue(usDayPart, "*", used), TAttributeChange::Reserved);
    EXPECT_EQ(DeleteAttributeValue(usDayPart, "Утро", used), TAttributeChange::Done);
    EXPECT_EQ(DeleteAttributeValue(usStyle, "Поп \"лёгкий\"", used), TAttributeChange::Done);
    EXPECT_EQ(AttributeLists[usDayPart], std::vector<std::string>{"*"});
    EXPECT_EQ(AttributeLists[usStyle], std::vector<std::string>{"Рок"});

    EXPECT_EQ(CategorySlipDefaults("Нет такой"), std::make_pair(50, 50));
    S::Exec("UPDATE " + S::Table(kUseStyleTable) + " SET FSlipping = 7, FSlipDate = 30 WHERE FType = 0");
    EXPECT_EQ(CategorySlipDefaults("Хиты"), std::make_pair(7, 30));
}

TEST(ArtistGroups, SplittingAndGroupNumbers)
{
    struct Case {
        const char* artist;
        std::vector<std::string> parts;
    };
    // An empty parts list means that no word splits the text: in "& Вера" and "Вера feat." one
    // side is empty, and "Милиция" holds the letter but not the word " и " with its spaces.
    const Case cases[] = {
        {"Вера & Надежда & Любовь", {"Вера", "Надежда", "Любовь"}},
        {"Sting FEAT. Cheb Mami", {"Sting", "Cheb Mami"}},
        {"& Вера", {}},
        {"Вера feat.", {}},
        {"Ирина и Сергей", {"Ирина", "Сергей"}},
        {"Милиция", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artist);
        const std::string_view word = FirstSplittingWord(c.artist);
        EXPECT_EQ(word.empty() ? std::vector<std::string>{} : SplitAtWord(c.artist, word), c.parts);
    }

    LibraryTestStation station;
    EXPECT_EQ(NewArtistGroupNumber(), 1);
    // Counting goes 1, 2, then meets 4 where 3 is expected, so 3 is free; once group 1 is deleted
    // the first number met is 2, and 1 is free.
    for (int id : {1, 2, 4})
        S::Exec("INSERT INTO " + S::Table(kSongGrpArtTable) + " (FID, FNumber, FArtist) VALUES (" + std::to_string(id) +
                ", 0, \"x\")");
    EXPECT_EQ(NewArtistGroupNumber(), 3);
    S::Exec("DELETE FROM " + S::Table(kSongGrpArtTable) + " WHERE FID = 1");
    EXPECT_EQ(NewArtistGroupNumber(), 1);

    TSongCard card;
    SaveArtistGroup(card, {"Вера", "Надежда"}, " Вера/Надежда ");
    EXPECT_EQ(card.ArtistGroupId, 1);
    EXPECT_EQ(card.Element.Artist, "Вера/Надежда");
    EXPECT_EQ(ReadArtistGroup(1), (std::vector<std::string>{"Вера", "Надежда"}));
    // A single member is no group: the rows go and the card's group number returns to 0.
    SaveArtistGroup(card, {"Вера"}, "Вера");
    EXPECT_EQ(card.ArtistGroupId, 0);
    EXPECT_TRUE(ReadArtistGroup(1).empty());
}

TEST(ArtistGroups, WindowSplitsAddsAndSaves)
{
    LibraryTestStation station;
    S::Exec("INSERT INTO " + S::Table(kBaseSongTable) + " (FPath, FArtist) VALUES (\"\\\\A.MP3\", \"ДДТ\")");
    TSongCard card;
    card.Element.Artist = "Кино & Алиса";
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TSongEdGrpArtForm&>(dialog);
        EXPECT_EQ(form.Members(), (std::vector<std::string>{"Кино", "Алиса"}));
        EXPECT_EQ(form.EShow->text().toStdString(), "Кино/Алиса");
        form.EFnd->setText(QString::fromUtf8("кино"));
        form.SBAddAsIsClick();  // already a member in another case: selected, not added
        EXPECT_EQ(form.LbArtist->count(), 2);
        EXPECT_EQ(form.LbArtist->currentRow(), 0);
        // ДДТ is the one artist in BaseSong, hence row 0 of the base list.
        form.LbBaseArts->setCurrentRow(0);
        form.SBAddClick();
        form.ESeparator->setText(" + ");
        // setText does not emit textEdited, so the display is rebuilt by hand after the separator
        // changes.
        form.RebuildDisplay();
        form.BtnSaveClick();
        return dialog.result();
    });
    ASSERT_TRUE(EditArtistGroup(card));
    EXPECT_EQ(card.Element.Artist, "Кино + Алиса + ДДТ");
    EXPECT_EQ(ReadArtistGroup(card.ArtistGroupId), (std::vector<std::string>{"Кино", "Алиса", "ДДТ"}));
}

} // namespace
