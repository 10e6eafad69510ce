/*
 * Checks the repeat search, its question and the missing file list against rows written into the
 * working table of a test station. One table of cases covers the window edges and the wording, and
 * further tests cover artist groups, the user's answer and the files. The dialogs are answered
 * through station.dialogs, which also records what was asked.
 */
#include "office/dayedit/Fr_PlistCheck.h"

#include <gtest/gtest.h>

#include <fstream>

#include "office/dayedit/DayEditTestStation.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 16);
using V = SqlValue;

// Group 0 stands for a song without an artist group, which makes FindRepeats fall back to the
// artist alone.
TSongCard Song(const std::string& path, const std::string& artist, int group = 0)
{
    TSongCard card;
    card.Element.Path = path;
    card.Element.Artist = artist;
    card.ArtistGroupId = group;
    return card;
}

// googletest builds a new fixture for each test, so each one gets its own station object.
class RepeatTest : public ::testing::Test {
protected:
    DayEditStation station;

    // Writes one row per artist, all under the same FID, which is how GroupArtists gathers them
    // again.
    static void Group(int id, const std::vector<std::string>& artists)
    {
        for (size_t i = 0; i < artists.size(); ++i)
            RotationStation::AddRow(kSongGrpArtTable, {{"FID", V(int64_t{id})},
                                                       {"FNumber", V(static_cast<int64_t>(i))},
                                                       {"FArtist", V(artists[i])}});
    }
};

TEST_F(RepeatTest, TheTwoHourWindowAndWhatCounts)
{
    // Hours 2 and 3 lie on either side of the upper edge seen from hour 0, whose window is 0 to 2.
    DayEditStation::AddHour(kEditListTable, kDay, 0, {{"\\H0.MP3", "Zero"}});
    DayEditStation::AddHour(kEditListTable, kDay, 2, {{"\\H2.MP3", "Two"}});
    DayEditStation::AddHour(kEditListTable, kDay, 3, {{"\\H3.MP3", "Three"}});
    // The jingle shares both path and artist with the song of a later case, so only its kind can
    // keep it out of the comparison.
    DayEditStation::AddHour(kEditListTable, kDay, 8,
                            {{"\\X.MP3", "Eight"}, {"\\J.WAV", "Jingle", 5, etJingle}});
    // Seen from hour 10, "Solo" stands at 9/1 and 11/2 and "Other" at 9/2 and 11/1, so both cases
    // report two repeats with the range 09 to 11.
    DayEditStation::AddHour(kEditListTable, kDay, 9, {{"\\S.MP3", "Solo"}, {"\\Y.MP3", "Other"}});
    DayEditStation::AddHour(kEditListTable, kDay, 11, {{"\\Z.MP3", "Other"}, {"\\S.MP3", "Solo"}});
    DayEditStation::AddHour(kEditListTable, kDay, 12, {{"\\W.MP3", "Twelve"}});
    DayEditStation::AddHour(kEditListTable, kDay, 21, {{"\\H21.MP3", "TwentyOne"}});
    DayEditStation::AddHour(kEditListTable, kDay, 23, {{"\\H23.MP3", "TwentyThree"}});
    struct Case {
        const char* name;
        TSongCard song;
        int hour;
        TRepeatFinding::Kind what;
        int count;
        std::string question;
    };
    // An empty question marks a case without a finding. "\X.MP3" does stand in hour 8, so the last
    // two cases show that a missing or unknown artist ends the check before paths are compared.
    const Case cases[] = {
        {"hour 0 sees hour 2", Song("\\H2.MP3", "New"), 0, TRepeatFinding::Song, 1,
         "Эта композиция уже есть в 2 часе. Позиция 1\rПоставить всё равно?"},
        {"hour 0 does not see hour 3", Song("\\H3.MP3", "New"), 0, TRepeatFinding::None, 0, ""},
        {"hour 23 sees hour 21", Song("\\N.MP3", "TwentyOne"), 23, TRepeatFinding::Artist, 1,
         "Исполнитель уже есть в 21 часе. Позиция 1\rПоставить всё равно?"},
        {"the song in the shown hour", Song("\\W.MP3", "New"), 12, TRepeatFinding::Song, 1,
         "Эта композиция уже есть в этом часе. Позиция 1\rПоставить всё равно?"},
        {"twice in hours 9 and 11", Song("\\S.MP3", "Solo"), 10, TRepeatFinding::Song, 2,
         "Композиция используется с c 09 до 11 часа. Повторов:2\rПоставить всё равно?"},
        {"an artist twice", Song("\\NEW.MP3", "Other"), 10, TRepeatFinding::Artist, 2,
         "Повтор исполнителя с c 09 до 11 часа. Повторов:2\rПоставить всё равно?"},
        {"jingles are never compared", Song("\\J.WAV", "Jingle"), 8, TRepeatFinding::None, 0, ""},
        {"no artist, no warning", Song("\\X.MP3", ""), 8, TRepeatFinding::None, 0, ""},
        {"unknown artist, no warning", Song("\\X.MP3", "-?UNKNOWN?-"), 8, TRepeatFinding::None, 0, ""},
    };
    for (const Case& c : cases) {
        const TRepeatFinding f = FindRepeats(c.song, kDay, c.hour);
        EXPECT_EQ(f.What, c.what) << c.name;
        EXPECT_EQ(f.Count, c.count) << c.name;
        // RepeatQuestion has no wording for What None, so it is called only where a question is
        // expected.
        if (!c.question.empty()) {
            EXPECT_EQ(RepeatQuestion(f, c.hour), c.question) << c.name;
        }
    }
}

TEST_F(RepeatTest, ArtistsOfOneGroupCountAsOne)
{
    Group(7, {"Duo A", "Duo B"});
    // The base row ties the path "\B.MP3" to group 7. FindRepeats needs it when the new song
    // brings no group number.
    RotationStation::AddRow(kBaseSongTable, {{"FPath", V(std::string("\\B.MP3"))},
                                             {"FArtist", V(std::string("Duo B"))},
                                             {"FIDGrpArt", V(int64_t{7})}});
    DayEditStation::AddHour(kEditListTable, kDay, 5, {{"\\B.MP3", "Duo B"}});
    // The song's own group lists the other artist: a direct artist repeat.
    EXPECT_EQ(FindRepeats(Song("\\A.MP3", "Duo A", 7), kDay, 5).What, TRepeatFinding::Artist);
    // Without a group of its own, only the group of the song in the window finds it.
    const TRepeatFinding f = FindRepeats(Song("\\A.MP3", "Duo A"), kDay, 4);
    EXPECT_EQ(f.What, TRepeatFinding::Artist);
    // Shown hour 4 covers hours 2 to 6, so the row in hour 5 is in reach.
    EXPECT_EQ(f.Hour, 5);
    // "Stranger" is not a member of group 7, so sharing the window with a grouped song is not
    // enough.
    EXPECT_EQ(FindRepeats(Song("\\C.MP3", "Stranger"), kDay, 5).What, TRepeatFinding::None);
}

TEST_F(RepeatTest, TheUserDecides)
{
    DayEditStation::AddHour(kEditListTable, kDay, 5, {{"\\B.MP3", "B"}});
    // The same song is refused after No and let in after Yes; the finding itself does not change.
    station.dialogs.Answer(mrNo);
    EXPECT_FALSE(CheckList(Song("\\B.MP3", "B"), kDay, 5));
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(CheckList(Song("\\B.MP3", "B"), kDay, 5));
    EXPECT_TRUE(CheckList(Song("\\FREE.MP3", "Free"), kDay, 5));
    // Three checks but two questions, since the free song passes without a dialog.
    EXPECT_EQ(station.dialogs.asked().size(), 2u);
}

TEST_F(RepeatTest, MissingFilesOfMusicVoiceAndJingles)
{
    bool empty = false;
    EXPECT_TRUE(FindMissingFiles(kDay, empty).empty());
    EXPECT_TRUE(empty);
    // The marker has a negative hour and is filtered out before the day is judged empty.
    DayEditStation::AddMarker(kEditListTable, kDay);
    FindMissingFiles(kDay, empty);
    EXPECT_TRUE(empty) << "the marker row alone is an empty day";

    std::filesystem::create_directories(OfficeSettings.Music);
    // One real file makes "\HERE.MP3" the only audio row whose file exists.
    std::ofstream(OfficeSettings.Music + "/HERE.MP3") << "x";
    // Of the six rows, the existing file and the command drop out, which leaves four: a song, a
    // voice track, a jingle and the unfilled position.
    DayEditStation::AddHour(kEditListTable, kDay, 2,
                            {{"\\HERE.MP3", "A"},
                             {"\\GONE.MP3", "B"},
                             {"\\V.WAV", "", 5, etVoiceTrack},
                             {"\\ID.WAV", "", 5, etJingle},
                             {"0", "", 60, etCommand},
                             {"", "", 0, etMusic}});
    const auto missing = FindMissingFiles(kDay, empty);
    EXPECT_FALSE(empty);
    ASSERT_EQ(missing.size(), 4u);
    // "\GONE.MP3" has index 1 in the hour, which is reported as position 2.
    EXPECT_EQ(missing[0].Position, 2);
    EXPECT_EQ(missing[0].Path, OfficeSettings.Music + "\\GONE.MP3");
    EXPECT_EQ(MissingKindText(missing[1].Kind), "Voice");
    EXPECT_EQ(MissingKindText(missing[2].Kind), "Jingle");
    EXPECT_EQ(missing[3].Path, OfficeSettings.Music) << "an unfilled position is listed with its folder";
}

}  // namespace
