/*
 * Checks that a song card survives the trip through a music base table, with and without the newer
 * columns. Each fixture test creates a table in its own temporary folder, writes a card with
 * WriteSongRecord and reads it back with a plain SELECT, so only the file links the two halves. In
 * these tests a true result means that a row was added, while an update and a missing table both
 * give false, so the stored values are compared as well. The last two tests need no table: they
 * cover field names and texts, and the letter case and time conversions.
 */
#include "shared/media/SongCard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/TempFolder.h"
#include "shared/media/MediaConversions.h"

namespace {

const char kOldColumns[] =
    "FName Char(64), FArtist Char(64), FStyle Char(32), FMood Char(32), FPath Char(192), FTime TIME, "
    "FStartVol SMALLINT, FEndVol SMALLINT, FIntro TIME, FOutro TIME, FProtect TIME, FStartTime TIME, "
    "FChkSize INTEGER, FAbort TIME, FFadeInLen TIME, FFadeOutLen TIME, FMixOut TIME, FDateAdd DATE, "
    "FRotate INTEGER, FLanguage Char(32), FCategory Char(40), FSlipping INTEGER, FSex Char(32), "
    "FNoAutoMix BOOLEAN, FDateUsed DATE, FHourUsed SMALLINT, FDayPart Char(32), FMixIn TIME, "
    "FSlipDate DATE, FAuthorM Char(64), FAuthorT Char(64), FSource Char(40)";
// Starts with a comma because MakeTable appends it directly to kOldColumns inside one CREATE TABLE
// statement.
const char kNewColumns[] =
    ", FTemp Char(32), FIDGrpArt INTEGER, FHAmplif SMALLINT, FDateMark DATE, FYoRelease SMALLINT";

class SongCardTest : public ::testing::Test {
protected:
    // The two layouts get different file names, so one test could hold both in the same folder.
    // The returned path goes to WriteSongRecord and into the SELECT statements below, where it
    // stands in double quotes as the table name.
    std::string MakeTable(bool withNewColumns)
    {
        const std::string path = folder.file(withNewColumns ? "BaseSong.db" : "OldSong.db").string();
        TQuery query;
        query.SQL.Add("CREATE TABLE \"" + path + "\" (" + kOldColumns + (withNewColumns ? kNewColumns : "") + ")");
        query.ExecSQL();
        return path;
    }

    // Row counts from 0: Open stands on the first record and Next is called row times, so the
    // default reads the first record. The card starts out fresh, so a value seen in it was set by
    // ReadSongRecord or is a default, never left over from the card that was written.
    TSongCard ReadBack(const std::string& path, int row = 0)
    {
        TQuery query;
        query.SQL.Add("SELECT * FROM \"" + path + "\"");
        query.Open();
        for (int i = 0; i < row; ++i)
            query.Next();
        TSongCard card;
        ReadSongRecord(query, card);
        return card;
    }

    int Rows(const std::string& path)
    {
        TQuery query;
        query.SQL.Add("SELECT * FROM \"" + path + "\"");
        query.Open();
        return query.RecordCount();
    }

    // Nearly every field gets a value that differs from an empty card, so a column lost on the way
    // shows up in a comparison. The path mixes letter cases to make the upper-casing visible, and
    // the fractions (215.5, 12.125, -3.25) are exact in a float, so any difference comes from
    // storing them.
    static TSongCard Card()
    {
        TSongCard card;
        TMediaFileRec& e = card.Element;
        e.Path = "\\Rock\\Песня.mp3";
        e.Title = "Песня";
        e.Artist = "Группа";
        e.Category = "Rock";
        e.Style = "Hard";
        e.Mood = "Up";
        e.Sex = "M";
        e.Tempo = "Fast";
        e.Language = "RU";
        e.Mix.Length = 215.5f;
        e.Mix.Start = 0.25f;
        e.Mix.FadeIn = 1.5f;
        e.Mix.FadeOut = 3;
        e.Mix.MixIn = 0.75f;
        e.Mix.MixOut = 4;
        e.Mix.Abort = 2;
        e.Mix.Intro = 12.125f;
        e.Mix.Outro = 8;
        e.Mix.LinerTime = 5;
        e.Mix.Amplification = -3.25f;
        e.Mix.StartVolume = 20;
        e.Mix.EndVolume = 30;
        e.Mix.NoAutoMix = true;
        card.DayPart = "Day";
        card.MusicAuthor = "M. Author";
        card.LyricsAuthor = "L. Author";
        card.Source = "CD";
        card.DateAdded = EncodeDate(2024, 3, 1);
        // The fraction is the time of day: 0.75 of 24 hours is 18:00, which the table splits into
        // FDateUsed and FHourUsed.
        card.LastUse = EncodeDate(2024, 3, 10) + 0.75;
        card.SlipDate = EncodeDate(2024, 3, 5);
        card.DateMark = EncodeDate(2024, 3, 2);
        card.Rotation = 7;
        card.Slipping = 3;
        card.ReleaseYear = 1999;
        card.ArtistGroupId = 42;
        return card;
    }

    TempFolder folder;
};

}  // namespace

TEST_F(SongCardTest, WriteThenReadKeepsTheCard)
{
    const std::string path = MakeTable(true);
    const TSongCard card = Card();
    EXPECT_TRUE(WriteSongRecord(card, false, path));
    const TSongCard back = ReadBack(path);
    const TMediaFileRec& e = back.Element;
    // Only the path is upper-cased, Cyrillic letters included; title and artist keep their case.
    EXPECT_EQ(e.Path.view(), "\\ROCK\\ПЕСНЯ.MP3");
    EXPECT_EQ(e.Title.view(), "Песня");
    EXPECT_EQ(e.Artist.view(), "Группа");
    EXPECT_EQ(e.Tempo.view(), "Fast");
    EXPECT_EQ(e.Kind, etMusic);
    // Lengths and mix points are kept in TIME columns, so they are compared to within a
    // millisecond instead of exactly.
    EXPECT_NEAR(e.Mix.Length, 215.5, 0.001);
    EXPECT_NEAR(e.Mix.Intro, 12.125, 0.001);
    EXPECT_NEAR(e.Mix.MixIn, 0.75, 0.001);
    // FHAmplif is a SMALLINT, so the fraction of -3.25 can only come back if the value is stored
    // scaled to an integer.
    EXPECT_NEAR(e.Mix.Amplification, -3.25, 1e-6);
    EXPECT_EQ(e.Mix.StartVolume, 20);
    EXPECT_TRUE(e.Mix.NoAutoMix);
    EXPECT_EQ(back.DayPart.view(), "Day");
    EXPECT_EQ(back.Source.view(), "CD");
    EXPECT_EQ(back.ReleaseYear, 1999);
    EXPECT_EQ(back.ArtistGroupId, 42);
    EXPECT_DOUBLE_EQ(back.DateMark, EncodeDate(2024, 3, 2));
    // A new row gets rotation 0 and no last use, whatever the card holds.
    EXPECT_EQ(back.Rotation, 0);
    EXPECT_EQ(back.LastUse, 0);
    EXPECT_EQ(back.Slipping, 3);
}

TEST_F(SongCardTest, WritingAnExistingSongUpdatesItsRow)
{
    const std::string path = MakeTable(true);
    TSongCard card = Card();
    ASSERT_TRUE(WriteSongRecord(card, false, path));
    {
        // A last use of 10 March at hour 18 reads back as 10 March plus 0.75 of a day.
        TQuery update;
        // No WHERE is needed, as the table holds one row. The last use is set by SQL because
        // adding a row does not store the one in the card.
        update.SQL.Add("UPDATE \"" + path + "\" SET FDateUsed = :d, FHourUsed = 18");
        update.ParamByName("d").SetAsDateTime(EncodeDate(2024, 3, 10));
        update.ExecSQL();
    }
    EXPECT_DOUBLE_EQ(ReadBack(path).LastUse, EncodeDate(2024, 3, 10) + 0.75);

    // A path that differs only in letter case finds the row; the last use stays.
    card.Element.Path = "\\rock\\песня.MP3";
    card.Element.Title = "Другое";
    // False here means that the existing row was updated; the row count on the next line shows
    // that no second one was added.
    EXPECT_FALSE(WriteSongRecord(card, false, path));
    EXPECT_EQ(Rows(path), 1);
    TSongCard back = ReadBack(path);
    EXPECT_EQ(back.Element.Path.view(), "\\ROCK\\ПЕСНЯ.MP3");
    EXPECT_EQ(back.Element.Title.view(), "Другое");
    // An update takes the rotation from the card, unlike the insert, which stored 0.
    EXPECT_EQ(back.Rotation, 7);
    EXPECT_DOUBLE_EQ(back.LastUse, EncodeDate(2024, 3, 10) + 0.75);

    // The reset flag clears the last use and keeps the rotation of the card.
    EXPECT_FALSE(WriteSongRecord(card, true, path));
    back = ReadBack(path);
    EXPECT_EQ(back.LastUse, 0);
    EXPECT_EQ(back.Rotation, 7);
}

// The five columns of kNewColumns are missing, yet the write still adds the row and the read fills
// in substitutes: a fixed text for the tempo and 0 for the numbers and the date. Card() holds
// other values for all five, so the substitutes cannot come from it.
TEST_F(SongCardTest, OldTableWithoutTheNewerColumns)
{
    const std::string path = MakeTable(false);
    EXPECT_TRUE(WriteSongRecord(Card(), false, path));
    const TSongCard back = ReadBack(path);
    EXPECT_EQ(back.Element.Tempo.view(), "-?UNKNOWN?-");
    EXPECT_EQ(back.Element.Mix.Amplification, 0);
    EXPECT_EQ(back.DateMark, 0);
    EXPECT_EQ(back.ReleaseYear, 0);
    EXPECT_EQ(back.ArtistGroupId, 0);
    EXPECT_EQ(back.Element.Title.view(), "Песня");
}

TEST_F(SongCardTest, AnAmplificationBeyondTheStoredRangeLeavesTheColumn)
{
    const std::string path = MakeTable(true);
    TSongCard card = Card();
    ASSERT_TRUE(WriteSongRecord(card, false, path));
    // 400 does not fit the column, so the -3.25 of the first write stays, while the rest of the
    // card, here the title, is still updated in the same call.
    card.Element.Mix.Amplification = 400;
    card.Element.Title = "Changed";
    EXPECT_FALSE(WriteSongRecord(card, false, path));
    const TSongCard back = ReadBack(path);
    EXPECT_NEAR(back.Element.Mix.Amplification, -3.25, 1e-6);
    EXPECT_EQ(back.Element.Title.view(), "Changed");
}

// The folder "none" is never created. The call has to come back with false, without letting an
// exception out.
TEST_F(SongCardTest, MissingTableIsReportedByTheResult)
{
    EXPECT_FALSE(WriteSongRecord(Card(), false, folder.file("none/BaseSong.db").string()));
}

TEST_F(SongCardTest, ReadMixFromQueryTakesOptionalColumnsWhenPresent)
{
    const std::string path = MakeTable(false);
    ASSERT_TRUE(WriteSongRecord(Card(), false, path));
    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + path + "\"");
    query.Open();
    TMixParams mix;
    // Set beforehand to tell "left alone" from "cleared": neither column list has an FNameLiner,
    // so the reader must not touch this member.
    mix.Liner = "kept";
    ReadMixFromQuery(query, mix);
    EXPECT_NEAR(mix.Length, 215.5, 0.001);
    EXPECT_NEAR(mix.FadeOut, 3, 0.001);
    EXPECT_NEAR(mix.Abort, 2, 0.001);
    EXPECT_EQ(mix.Amplification, 0);  // no FHAmplif in this table
    EXPECT_TRUE(mix.NoAutoMix);
    EXPECT_EQ(mix.Liner.view(), "kept");  // no FNameLiner: left as it was
}

// An index without a field of its own is handled differently by the two functions: for 14 and -1
// the name falls back to FCategory, while the text is empty.
TEST(SongFields, NamesAndTexts)
{
    std::string name;
    SongFieldName(13, name);
    EXPECT_EQ(name, "FYoRelease");
    SongFieldName(0, name);
    EXPECT_EQ(name, "FCategory");
    SongFieldName(14, name);
    EXPECT_EQ(name, "FCategory");
    SongFieldName(-1, name);
    EXPECT_EQ(name, "FCategory");
    TSongCard card;
    card.Element.Sex = "F";
    card.DateAdded = EncodeDate(2024, 1, 31);
    // Starts non-empty so that a call that failed to assign its result would be noticed.
    std::string text = "x";
    GetSongFieldText(card, 13, text);
    EXPECT_EQ(text, "0");
    GetSongFieldText(card, 6, text);
    EXPECT_EQ(text, "F");
    GetSongFieldText(card, 7, text);
    EXPECT_EQ(text, "31.01.2024");
    GetSongFieldText(card, 14, text);
    EXPECT_EQ(text, "");
    GetSongFieldText(card, -1, text);
    EXPECT_EQ(text, "");
}

TEST(MediaConversions, OfficeRules)
{
    // The Cyrillic letters, Ukrainian ones included, and the ASCII letters change; "é" stays as it
    // is.
    EXPECT_EQ(UpperCaseText("ёїé abc"), "ЁЇé ABC");
    EXPECT_EQ(UpperCaseText("ґєі яа"), "ҐЄІ ЯА");
    EXPECT_EQ(DaysToSeconds(-1), 0);
    EXPECT_DOUBLE_EQ(DaysToSeconds(0.5), 43200);
    EXPECT_NEAR(DaysToSeconds(SecondsToTime(215.5)), 215.5, 1e-6);
    // 90000.25 seconds is more than the 86400 of a day, so the result is above 1 and must not wrap
    // at midnight. Negative input gives 0 in both directions.
    EXPECT_NEAR(DaysToSeconds(SecondsToTime(90000.25)), 90000.25, 1e-6);
    EXPECT_EQ(SecondsToTime(-5), 0);
}
