/*
 * Checks how song tags and durations are read from and written to audio files made on the spot in
 * a temporary folder. Small builders put ID3v2 and ID3v1 tags together byte by byte, so a test
 * controls sizes, encodings and damage exactly. The fixture generates a tone, and for crafted MP3s
 * strips the tag at its front and puts the built bytes around the audio. The tests then go through
 * TID3v2 itself, the readers ReadTags and ZMReadTag, and the song card functions on top, and
 * compare texts, flags and file bytes.
 */
#include "shared/media/MediaTags.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "shared/media/ID3v2.h"

namespace fs = std::filesystem;

namespace {

// Spreads a size over four bytes of seven bits each, highest first, as an ID3v2 header stores it;
// the top bit of each byte stays clear. 257 gives 0, 0, 2, 1, since 2 * 128 + 1 = 257. Bits above
// the 28th are lost.
std::string Synchsafe(uint32_t size)
{
    return {char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F), char(size & 0x7F)};
}

// Frame sizes of a version 3 tag use full eight-bit bytes, unlike the size in the tag header: 257
// gives 0, 0, 1, 1 here.
std::string BigEndian(uint32_t size)
{
    return {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
}

// A frame of a version 3 tag, its data given as bytes (encoding byte included).
std::string Frame(const std::string& id, const std::string& data)
{
    // The size counts the data alone, not the ten bytes of id, size and flags; the two zero bytes
    // are the flags.
    return id + BigEndian(static_cast<uint32_t>(data.size())) + std::string(2, '\0') + data;
}

// A nonzero declaredSize replaces the true size in the header, so a test can make a tag that
// claims more than it holds. Zero means the real length of the frames.
std::string Tag(uint8_t version, const std::string& frames, uint32_t declaredSize = 0)
{
    return std::string("ID3") + char(version) + std::string(2, '\0') +
           Synchsafe(declaredSize ? declaredSize : static_cast<uint32_t>(frames.size())) + frames;
}

// Builds the 128-byte block that ends a file: 3 bytes of mark, 30 of title, 30 of artist, 64 left
// zero for album, year and comment, and 1 of genre. Texts go in as raw bytes, so Cyrillic has to
// be converted to code page 1251 first.
std::string Id3v1Block(const std::string& title, const std::string& artist, int genre)
{
    std::string block = "TAG";
    // Padding before cutting gives 30 bytes for any length: a short text is filled with zeros, and
    // one of 31 bytes loses its last and has no closing zero.
    block += (title + std::string(30, '\0')).substr(0, 30);
    block += (artist + std::string(30, '\0')).substr(0, 30);
    block += std::string(30 + 4 + 30, '\0');
    block += char(genre);
    return block;
}

// Each test gets a fresh fixture, so file names may repeat between tests. The options keep their
// defaults unless a test passes its own.
class MediaTagsTest : public ::testing::Test {
protected:
    // A one-second tone in the format of the extension.
    std::string Tone(const std::string& name, double seconds = 1.0)
    {
        ToneParams tone;
        tone.seconds = seconds;
        const fs::path file = folder.file(name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_EQ(WriteToneFile(file, tone), "");
        return file.string();
    }

    // The audio of a generated MP3 with bytes put before and after it.
    std::string Mp3With(const std::string& name, const std::string& before, const std::string& after = "")
    {
        std::string audio = ReadWholeFile(Tone("plain-" + name));
        // The encoder's own tag goes, so that only the crafted bytes are there.
        if (audio.compare(0, 3, "ID3") == 0) {
            // The header size is decoded the opposite way to Synchsafe. Masking before the shift
            // also keeps a signed char from turning into a negative number.
            const size_t size = (size_t(audio[6] & 0x7F) << 21) | (size_t(audio[7] & 0x7F) << 14) |
                                (size_t(audio[8] & 0x7F) << 7) | size_t(audio[9] & 0x7F);
            // The stored size leaves out the ten-byte header, so that is added to reach the first
            // byte of audio.
            audio.erase(0, size + 10);
        }
        return folder.write(name, before + audio + after).string();
    }

    TempFolder folder;
    TTagOptions options;
};

TEST_F(MediaTagsTest, EveryFieldRoundTripsThroughAnMp3WithCyrillicTexts)
{
    const std::string file = Tone("Песня с пробелами.mp3");
    const auto sizeBefore = fs::file_size(file);
    TID3v2 tag;
    // The texts stand in the order of TID3v2::Frame, as the loop below uses one index for both; a
    // new frame needs its text at the same place.
    const std::string texts[TID3v2::FrameCount] = {
        "Звезда по имени Солнце", "Кино", "Группа крови", "", "1988", "Рок", "Комментарий", "Микс",
        "Частное", "http://example.org/", "Цой", "Цой В.", "Первый исполнитель", "Первый поэт", "Слова песни",
        "1/2", "© Права"};
    for (int frame = 0; frame < TID3v2::FrameCount; ++frame)
        tag.SetText(TID3v2::Frame(frame), texts[frame]);
    // Set after the loop, which also writes the track's frame and would otherwise overwrite the
    // number.
    tag.SetTrack(7);
    ASSERT_TRUE(tag.SaveToFile(file));
    // Saving must not leave a file with "~" added to its name beside the song.
    EXPECT_FALSE(fs::exists(file + "~"));

    TID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(file));
    EXPECT_TRUE(back.Exists());
    EXPECT_EQ(back.Version(), 3);
    EXPECT_EQ(back.Track(), 7);
    for (int frame = 0; frame < TID3v2::FrameCount; ++frame) {
        if (frame != TID3v2::fTrack) {
            EXPECT_EQ(back.Text(TID3v2::Frame(frame)), texts[frame]) << TID3v2::FrameIds[size_t(frame)];
        }
    }
    EXPECT_GT(fs::file_size(file), sizeBefore);
    // The sound must still be found behind the new, longer tag. The limit is a little under the
    // one second generated.
    EXPECT_GT(MediaDurationSeconds(file), 0.9);
    TSongCard card;
    EXPECT_NEAR(ReadTagsIntoSongWithLength(file, card, options), MediaDurationSeconds(file), 0.001);
    EXPECT_EQ(card.Element.Title, texts[TID3v2::fTitle]);
}

TEST_F(MediaTagsTest, SingleByteFramesAreWrittenAndReadAsCodePage1251)
{
    const std::string file = Tone("a.mp3");
    TID3v2 tag;
    tag.SetTitle("Песня");
    tag.SetArtist("東京");  // outside code page 1251: kept through a UTF-16 frame
    ASSERT_TRUE(tag.SaveToFile(file));
    const std::string bytes = ReadWholeFile(file);
    // The size is 6: one encoding byte of 0 and five code page bytes for the five letters. The
    // zeros are added by length or as single characters, since a plain literal would end at the
    // first one.
    EXPECT_NE(bytes.find(std::string("TIT2") + BigEndian(6) + std::string(2, '\0') + '\0' + Utf8ToCp1251("Песня")),
              std::string::npos);
    TID3v2 back;
    back.ReadFromFile(file);
    EXPECT_EQ(back.Title(), "Песня");
    EXPECT_EQ(back.Artist(), "東京");
}

TEST_F(MediaTagsTest, CraftedTagsAreReadAsFarAsTheyGo)
{
    struct Case {
        const char* name;
        std::string tag;
        bool exists;
        int version;
        const char* title;
        const char* genre;
    };
    // The leading zero is the encoding byte for single-byte text. The two blanks at the end are
    // there to be trimmed by the reader.
    const std::string cp1251Title = Frame("TIT2", '\0' + Utf8ToCp1251("Кукушка  "));
    // Literals with zero bytes carry their length, such as 11 for one encoding byte, two of byte
    // order mark and four letters of two bytes. A version 2 tag is reported with its version but
    // gives no title. An oversized frame costs only what follows it, so the title before it is
    // read, whereas an oversized tag gives no texts though it still exists.
    const Case cases[] = {
        {"legacy single-byte title", Tag(3, cp1251Title), true, 3, "Кукушка", ""},
        {"UTF-16 big-endian title", Tag(3, Frame("TIT2", std::string("\x01\xFE\xFF\x04\x1A\x04\x38\x04\x3D\x04\x3E", 11))),
         true, 3, "Кино", ""},
        {"genre number only", Tag(3, cp1251Title + Frame("TCON", std::string("\0(17)", 5))), true, 3, "Кукушка", ""},
        {"genre number and name", Tag(3, Frame("TCON", std::string("\0(17)Rock", 9))), true, 3, "", "Rock"},
        {"version 2 tag", Tag(2, "TT2" + std::string("\0\0\x06", 3) + std::string("\0Title", 6)), true, 2, "", ""},
        {"frame size past the end", Tag(3, cp1251Title + "TPE1" + BigEndian(100000) + std::string(3, '\0') + "x"),
         true, 3, "Кукушка", ""},
        {"tag size past the end", Tag(3, cp1251Title, 0x0FFFFFFF), true, 3, "", ""},
        {"no tag", "", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Mp3With("crafted.mp3", c.tag);
        TID3v2 tag;
        // Reading succeeds even for the case without a tag: the result tells that the file could
        // be read, and Exists whether a tag was there.
        ASSERT_TRUE(tag.ReadFromFile(file));
        EXPECT_EQ(tag.Exists(), c.exists);
        EXPECT_EQ(tag.Version(), c.version);
        EXPECT_EQ(tag.Title(), c.title);
        EXPECT_EQ(tag.Genre(), c.genre);
    }
}

TEST_F(MediaTagsTest, ShortAndMissingFilesAreNotRead)
{
    TID3v2 tag;
    EXPECT_FALSE(tag.ReadFromFile(folder.write("empty.mp3", "").string()));
    // Four bytes start like a tag but are less than its ten-byte header.
    EXPECT_FALSE(tag.ReadFromFile(folder.write("short.mp3", "ID3\x03").string()));
    EXPECT_FALSE(tag.ReadFromFile(folder.file("missing.mp3").string()));
    ID3TAGs tags;
    tags.Title = "kept";
    EXPECT_FALSE(ReadTags(folder.file("missing.mp3").string(), tags, options));
    EXPECT_EQ(tags.Title, "kept");
    EXPECT_EQ(MediaDurationSeconds(folder.file("missing.mp3").string()), -1);
    // Content that is no audio gives the same -1 as a missing file, so callers cannot tell the two
    // apart.
    EXPECT_EQ(MediaDurationSeconds(folder.write("garbage.mp3", std::string(5000, 'x')).string()), -1);
}

TEST_F(MediaTagsTest, FilesThatMayNotBeWrittenStayAsTheyWere)
{
    const std::string wav = Tone("a.wav");
    const std::string before = ReadWholeFile(wav);
    TID3v2 tag;
    tag.SetTitle("Новое");
    // TID3v2 refuses a WAV file outright, while WriteTags below reports success for it without
    // touching it.
    EXPECT_FALSE(tag.SaveToFile(wav));
    EXPECT_EQ(ReadWholeFile(wav), before);

    if (geteuid() != 0) {  // root writes read-only files anyway
        const std::string mp3 = Tone("ro.mp3");
        const std::string original = ReadWholeFile(mp3);
        ::chmod(mp3.c_str(), 0444);
        EXPECT_FALSE(tag.SaveToFile(mp3));
        EXPECT_EQ(ReadWholeFile(mp3), original);
        TSongCard card;
        card.Element.Title = "Новое";
        EXPECT_FALSE(WriteTags(mp3, card, 0, 0));
    }
    TSongCard card;
    EXPECT_TRUE(WriteTags(wav, card, 0, 0));  // not an MP3: left alone, counts as done
    EXPECT_EQ(ReadWholeFile(wav), before);
    EXPECT_FALSE(WriteTags(folder.file("missing.mp3").string(), card, 0, 0));
}

TEST_F(MediaTagsTest, PrecedenceOfTheThreeTagKinds)
{
    // ID3v2 and ID3v1: only the first counts.
    const std::string both = Mp3With("both.mp3", Tag(3, Frame("TIT2", std::string("\0V2", 3))),
                                     Id3v1Block("V1 title", "V1 artist", 17));
    // One tags object serves the whole test, so each read has to replace what the one before left
    // in it.
    ID3TAGs tags;
    ASSERT_TRUE(ReadTags(both, tags, options));
    // The artist and genre missing from the ID3v2 tag are not filled from the ID3v1 block, even
    // though that block has both.
    EXPECT_EQ(tags.Title, "V2");
    EXPECT_EQ(tags.Artist, "-?UNKNOWN?-");
    EXPECT_EQ(tags.Genre, "-?UNKNOWN?-");

    // RIFF INFO, then an ID3v1 block overriding title and artist.
    const std::string wav = Tone("info.wav");
    {
        // The inner scope closes the TagLib file before ReadTags opens it. The INFO tag belongs to
        // the file object and must not be used after it.
        TagLib::RIFF::WAV::File file(wav.c_str());
        TagLib::RIFF::Info::Tag* info = file.InfoTag();
        info->setFieldText("INAM", TagLib::String("Название", TagLib::String::UTF8));
        info->setFieldText("IART", TagLib::String("Исполнитель", TagLib::String::UTF8));
        info->setFieldText("IMUS", TagLib::String("Композитор", TagLib::String::UTF8));
        ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::Info));
    }
    ASSERT_TRUE(ReadTags(wav, tags, options));
    EXPECT_EQ(tags.Title, "Название");
    EXPECT_EQ(tags.Artist, "Исполнитель");
    EXPECT_EQ(tags.Composer, "Композитор");
    // The block simply follows the RIFF data. It has no place for a composer, so the one from INFO
    // must survive. Genre 147 still has a name, while 148 further down has none.
    const std::string withV1 = folder.write("v1.wav", ReadWholeFile(wav) + Id3v1Block(Utf8ToCp1251("Из блока"), "B", 147)).string();
    ASSERT_TRUE(ReadTags(withV1, tags, options));
    EXPECT_EQ(tags.Title, "Из блока");
    EXPECT_EQ(tags.Artist, "B");
    EXPECT_EQ(tags.Composer, "Композитор");
    EXPECT_EQ(tags.Genre, "Synthpop");

    const std::string genre148 = Mp3With("g148.mp3", "", Id3v1Block("T", "A", 148));
    ASSERT_TRUE(ReadTags(genre148, tags, options));
    EXPECT_EQ(tags.Genre, "-?UNKNOWN?-");
}

TEST_F(MediaTagsTest, TheExplorersReaderTakesId3v2ElseId3v1)
{
    const std::string v2Title = Frame("TIT2", '\0' + Utf8ToCp1251("Кукушка"));
    const std::string v2Artist = Frame("TPE1", std::string("\0Kino", 5));
    struct Case {
        const char* name;
        std::string file;
        bool found;
        const char* title;
        const char* artist;
        const char* genre;
    };
    // The files are made while the array is filled, so each case needs a name of its own. A zero
    // ends an ID3v1 field, so "Ab", zero, "zz" reads as "Ab", and a blank artist counts as
    // unknown. Genre 0 is a real one, "Blues", not a sign for none.
    const Case cases[] = {
        {"ID3v2 with a genre", Mp3With("v2g.mp3", Tag(3, v2Title + v2Artist + Frame("TCON", std::string("\0(17)Rock", 9)))),
         true, "Кукушка", "Kino", "Rock"},
        {"ID3v2 without a genre, ID3v1 ignored", Mp3With("v2.mp3", Tag(3, v2Title + v2Artist), Id3v1Block("V1", "V1", 17)),
         true, "Кукушка", "Kino", "-?UNKNOWN?-"},
        {"ID3v2 with a blank artist", Mp3With("v2blank.mp3", Tag(3, v2Title + Frame("TPE1", std::string("\0   ", 4)))),
         true, "Кукушка", "-?UNKNOWN?-", "-?UNKNOWN?-"},
        {"ID3v1 with a known genre", Mp3With("v1.mp3", "", Id3v1Block(Utf8ToCp1251("Группа крови"), "Kino", 17)),
         true, "Группа крови", "Kino", "Rock"},
        {"ID3v1 genre out of the list", Mp3With("v1g.mp3", "", Id3v1Block("T", "A", 200)), true, "T", "A", "-?UNKNOWN?-"},
        {"ID3v1 fields padded with zeros and blanks",
         Mp3With("v1pad.mp3", "", Id3v1Block(std::string("Ab\0zz", 5), "   ", 147)), true, "Ab", "-?UNKNOWN?-", "Synthpop"},
        {"ID3v1 fields filling all 30 bytes", Mp3With("v1full.mp3", "", Id3v1Block(std::string(31, 't'), std::string(31, 'a'), 0)),
         true, "tttttttttttttttttttttttttttttt", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Blues"},
        {"no tag", Tone("plain.wav"), false, "", "-?UNKNOWN?-", "-?UNKNOWN?-"},
        {"a file shorter than a block", folder.write("tiny.mp3", "TAG").string(), false, "", "-?UNKNOWN?-", "-?UNKNOWN?-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3TAGs tags;
        // The old title must go even when no tag is found: the title then becomes empty, while
        // artist and genre become the unknown text.
        tags.Title = "before";
        EXPECT_EQ(ZMReadTag(c.file, tags), c.found);
        EXPECT_EQ(tags.Title, c.title);
        EXPECT_EQ(tags.Artist, c.artist);
        EXPECT_EQ(tags.Genre, c.genre);
    }

    // RIFF INFO is not this reader's: a WAV file with only an INFO chunk has no tag for it.
    const std::string wav = Tone("info.wav");
    {
        TagLib::RIFF::WAV::File file(wav.c_str());
        file.InfoTag()->setFieldText("INAM", TagLib::String("Название", TagLib::String::UTF8));
        ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::Info));
    }
    ID3TAGs tags;
    EXPECT_FALSE(ZMReadTag(wav, tags));
    EXPECT_EQ(tags.Title, "");
    ASSERT_TRUE(ReadTags(wav, tags, options));
    EXPECT_EQ(tags.Title, "Название");

    // A missing file leaves the tags alone; one that cannot be opened reads nothing.
    tags.Title = "kept";
    EXPECT_FALSE(ZMReadTag(folder.file("missing.mp3").string(), tags));
    EXPECT_EQ(tags.Title, "kept");
    // A folder exists but cannot be read as a song, which is a different path from the missing
    // file.
    EXPECT_FALSE(ZMReadTag(folder.path().string(), tags));
    if (geteuid() != 0) {  // root reads any file
        const std::string locked = Mp3With("locked.mp3", "", Id3v1Block("T", "A", 1));
        ::chmod(locked.c_str(), 0);
        EXPECT_FALSE(ZMReadTag(locked, tags));
    }
}

TEST_F(MediaTagsTest, SongCardsFromTagsAndBack)
{
    const std::string file = Tone("01 - Без тегов.mp3");
    TSongCard card;
    card.Element.Category = "Хиты";
    ReadTagsIntoSong(file, card, options);
    // Without a title in the tags, the file name without its extension serves as the title. The
    // category is no tag field here and must stay as the caller set it.
    EXPECT_EQ(card.Element.Title, "01 - Без тегов");
    EXPECT_EQ(card.Element.Artist, "-?UNKNOWN?-");
    EXPECT_EQ(card.Element.Style, "-?UNKNOWN?-");
    EXPECT_EQ(card.Element.Mood, "-?UNKNOWN?-");
    EXPECT_EQ(card.Element.Category, "Хиты");

    card.Element.Title = "Песня";
    card.Element.Artist = "Исполнитель";
    card.Element.Style = "Поп";
    card.MusicAuthor = "Композитор";
    card.LyricsAuthor = "Поэт";
    card.Source = "Диск 1";
    ASSERT_TRUE(WriteTags(file, card, 4, 1));
    TID3v2 tag;
    tag.ReadFromFile(file);
    EXPECT_EQ(tag.Lyrics(), "Поэт");
    EXPECT_EQ(tag.PartOfSet(), "Диск 1");
    // The rights are added to the tag as read back from the file, so saving it again must keep the
    // texts that WriteTags stored.
    tag.SetRights("Права");
    ASSERT_TRUE(tag.SaveToFile(file));

    TSongCard back;
    // The first two options repeat the 4 and 1 given to WriteTags. The source comes back as two
    // frames joined by a blank: "Диск 1" and "Права" give "Диск 1 Права".
    ReadTagsIntoSong(file, back, {4, 1, 2});
    EXPECT_EQ(back.Element.Title, "Песня");
    EXPECT_EQ(back.Element.Artist, "Исполнитель");
    EXPECT_EQ(back.Element.Style, "Поп");
    EXPECT_EQ(back.MusicAuthor, "Композитор");
    EXPECT_EQ(back.LyricsAuthor, "Поэт");
    EXPECT_EQ(back.Source, "Диск 1 Права");
}

TEST_F(MediaTagsTest, DurationsOfEachFormat)
{
    for (const char* name : {"a.wav", "a.flac", "a.ogg", "a.mp3"}) {
        SCOPED_TRACE(name);
        const double seconds = MediaDurationSeconds(Tone(name, 2.5));
        // Lossy formats hold sound in whole blocks, so the length may differ a little from the one
        // asked for.
        EXPECT_NEAR(seconds, 2.5, 0.08);
    }
    // A WAV length follows from its sample count, and 1.25 has an exact binary form, so no
    // tolerance is needed.
    EXPECT_DOUBLE_EQ(MediaDurationSeconds(Tone("exact.wav", 1.25)), 1.25);
}

} // namespace
