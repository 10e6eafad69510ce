/*
 * Checks the texts of the song information strip: the full set of lines for one sample song, the
 * strip without a song, captions taken from a language, and the special cases of the last use. No
 * table is read; the song is built by hand and captions come from small functions.
 */
#include "studio/panels/SongBrowser.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"

namespace {

// Acts as a language section with no entries, so each line shows its built-in caption.
std::string Caption(const char* /*key*/, const char* fallback) { return fallback; }

TSongCard Song()
{
    TSongCard song;
    song.Element.Path = "\\ROCK\\ALPHA.MP3";
    song.Element.Artist = "Ann";
    song.Element.Category = "Rock";
    song.Element.Style = "Ballad";
    song.Element.Mood = "Calm";
    song.Element.Tempo = "Slow";
    song.Element.Language = "English";
    song.Element.Sex = "F";
    // The play length leaves out the start, the mix-out and the mix-in: 200 - 1.5 - 4 - 2 = 192.5
    // s, shown as 03:12.5.
    song.Element.Mix.Length = 200;
    song.Element.Mix.Start = 1.5f;
    song.Element.Mix.MixOut = 4;
    song.Element.Mix.MixIn = 2;
    song.Element.Mix.Intro = 12;
    song.Element.Mix.Outro = 75;
    song.Slipping = 3;
    song.DateAdded = EncodeDate(2024, 3, 5);
    // The fraction is hour 14 of that day, which the strip must give back as 14.
    song.LastUse = EncodeDate(2024, 5, 1) + 14.0 / 24;
    return song;
}

}  // namespace

TEST(SongInfoStrip, EveryLineShowsItsCaptionAndTheSongsValue)
{
    const TSongCard song = Song();
    const auto lines = SongInfoLines(&song, Caption);
    const std::pair<TSongInfoLine, const char*> cases[] = {
        {siPath, "Путь к файлу: \\ROCK\\ALPHA.MP3"},
        {siArtist, "Исполнитель: Ann"},
        {siCategory, "Категория (Схождение): Rock ( 3 )"},
        {siStyle, "Стиль: Ballad"},
        {siMood, "Настроение: Calm"},
        {siTempo, "Темп: Slow"},
        {siLangSex, "Язык/Пол: English / F"},
        {siAdded, "Добавлен: 05.03.2024"},
        {siUsed, "В плейлисте: 01.05.2024 в 14 часе"},
        {siIntroOutro, "Интро: 00:12. Аутро: 01:15"},
        {siTime, "Время звучания: 03:12.5"},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(lines[size_t(line)], text) << line;
}

TEST(SongInfoStrip, WithoutASongOnlyTheCaptionsStayAndTheIntroLineIsEmpty)
{
    const auto lines = SongInfoLines(nullptr, Caption);
    EXPECT_EQ(lines[siPath], "Путь к файлу: ");
    EXPECT_EQ(lines[siCategory], "Категория (Схождение): ");
    // The slash between language and sex must go too when there is no song.
    EXPECT_EQ(lines[siLangSex], "Язык/Пол: ");
    EXPECT_EQ(lines[siUsed], "В плейлисте: ");
    EXPECT_EQ(lines[siIntroOutro], "");
    EXPECT_EQ(lines[siTime], "Время звучания: ");
}

TEST(SongInfoStrip, TheCaptionsComeFromTheLanguageByKey)
{
    const TSongCard song = Song();
    // Answers with the key itself, so a line that asked for a wrong key or kept its fallback would
    // show at once.
    const auto lines = SongInfoLines(&song, [](const char* key, const char*) {
        return std::string(key) == "FormatUsed" ? std::string("%s, hour %d")
                                                : std::string(key) + ":";
    });
    EXPECT_EQ(lines[siArtist], "Artist: Ann");
    EXPECT_EQ(lines[siIntroOutro], "Intro: 00:12. Outro: 01:15");
    EXPECT_EQ(lines[siUsed], "UsedList: 01.05.2024, hour 14");
}

TEST(SongInfoStrip, TheLastUseReadsAsADateAndHourAReservedHourOrNever)
{
    // Covers an ordinary hour, midnight with no fraction, a day beyond the 73000 limit, and two
    // values below day 1.
    const std::pair<double, const char*> cases[] = {
        {EncodeDate(2024, 5, 1) + 23.0 / 24, "01.05.2024 в 23 часе"},
        {EncodeDate(2024, 5, 1), "01.05.2024 в 0 часе"},
        {73050 + 7.0 / 24, "|-> 7 <-|"},
        {0, "---"},
        {-3, "---"},
    };
    for (const auto& [lastUse, text] : cases)
        EXPECT_EQ(SongUsedText(lastUse, "%s в %d часе"), text) << lastUse;
}

TEST(SongInfoStrip, AFormatThatDoesNotFitFallsBackToTheBuiltInOne)
{
    // Three numbers are asked for where a date text and an hour are given; the formatting error
    // must not reach the caller.
    EXPECT_EQ(SongUsedText(EncodeDate(2024, 5, 1) + 9.0 / 24, "%d:%d:%d"),
              "01.05.2024 в 9 часе");
}
