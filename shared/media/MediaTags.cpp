/*
 * Moves song texts between audio file tags and song cards, and measures playing lengths. The
 * reading functions meet in ReadTagsAndLength, where an ID3v2 tag settles the matter alone and
 * RIFF INFO and then ID3v1 are tried only without one. Its result decides whether a card is filled
 * from the tags or from the file name and the unknown marker. Writing goes the other way, from the
 * card into the loaded ID3v2 tag, and saves for MP3 files only.
 */
#include "shared/media/MediaTags.h"

#include <filesystem>
#include <fstream>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1genres.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include "platform/rtl/Text.h"
#include "shared/media/ID3v2.h"
#include "shared/media/TagText.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Unknown = "-?UNKNOWN?-";
// Bounds the genre byte before the table lookup; a higher number leaves the genre as it was.
constexpr int KnownGenres = 148;

// Options outside 1 to 4 hand back the caller's own text. The numbering must match the switch in
// WriteTags, or a written lyricist would not be found again.
std::string FrameForLyricist(const TID3v2& tag, int option, const std::string& otherwise)
{
    switch (option) {
    case 1: return tag.FirstArtist();
    case 2: return tag.Lyricist();
    case 3: return tag.FirstLyricist();
    case 4: return tag.Lyrics();
    default: return otherwise;
    }
}

// A null pointer means that the option selects no frame, which the caller can tell from a frame
// with empty text. Use the pointer only while the tag object lives.
const std::string* FrameForSource(const TID3v2& tag, int option)
{
    switch (option) {
    case 1: return &tag.PartOfSet();
    case 2: return &tag.Rights();
    default: return nullptr;
    }
}

bool ReadRiffInfo(const std::string& fileName, ID3TAGs& tags)
{
    {
        // A look at the first bytes spares other formats the TagLib parse. The block closes the
        // stream before TagLib opens the same file; a file under 12 bytes fails the read and
        // counts as having no INFO.
        std::ifstream in(fileName, std::ios::binary);
        char head[12];
        if (!in.read(head, sizeof head) || std::string_view(head, 4) != "RIFF")
            return false;
    }
    // TagLib parses the tags inside the constructor below, so the readers have to be installed
    // first.
    InstallTagTextReaders();
    TagLib::RIFF::WAV::File file(fileName.c_str(), false);
    if (!file.isOpen() || !file.hasInfoTag())
        return false;
    const TagLib::RIFF::Info::FieldListMap fields = file.InfoTag()->fieldListMap();
    struct Target {
        const char* id;
        std::string ID3TAGs::*text;
    };
    // Pairs each INFO field with the member it fills. Genre is not among them and keeps the value
    // set by the caller.
    static const Target targets[] = {{"IART", &ID3TAGs::Artist}, {"INAM", &ID3TAGs::Title},
                                     {"IMUS", &ID3TAGs::Composer}, {"ISRC", &ID3TAGs::Source},
                                     {"IWRI", &ID3TAGs::Lyricist}};
    bool found = false;
    for (const Target& target : targets) {
        const auto it = fields.find(target.id);
        if (it == fields.end())
            continue;
        // Only fields that are present overwrite the member, and a present one counts as found
        // whatever its text.
        tags.*target.text = TagTextToUtf8(it->second);
        found = true;
    }
    return found;
}

// The ID3v1 block: false when the file cannot be read; `found` tells whether it has one.
bool ReadId3v1(const std::string& fileName, ID3TAGs& tags, bool& found)
{
    found = false;
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // Too short to hold the block: readable but without a tag, hence true with found still false.
    if (size < 128)
        return true;
    char block[128];
    in.seekg(size - 128);
    if (!in.read(block, sizeof block))
        return false;
    if (std::string_view(block, 3) != "TAG")
        return true;
    found = true;
    // The fields are 30 bytes wide and end at the first zero byte. A full field has none; find
    // then gives npos and substr takes all 30 bytes.
    auto text = [&](size_t offset) {
        std::string_view bytes(block + offset, 30);
        return Utf8OrCp1251ToUtf8(bytes.substr(0, bytes.find('\0')));
    };
    // Taken as unsigned, since a plain char could turn 128 to 255 into negative numbers that pass
    // the bound.
    const int genre = static_cast<unsigned char>(block[127]);
    if (genre < KnownGenres)
        tags.Genre = TagTextToUtf8(TagLib::ID3v1::genre(genre));
    // These assignments are unconditional, so an ID3v1 block replaces a title and artist that RIFF
    // INFO has just supplied.
    tags.Title = text(3);
    tags.Artist = text(33);
    return true;
}

std::string NameWithoutExtension(const std::string& fileName)
{
    // Only the last extension goes: "a.b.mp3" gives "a.b".
    return fs::path(fileName).stem().string();
}

enum class TagSources { Id3AndRiffInfo, Id3Only };

bool ReadTagsAndLength(const std::string& fileName, ID3TAGs& tags, const TTagOptions& options, double* length,
                       TagSources sources = TagSources::Id3AndRiffInfo)
{
    // The file is opened once, by the tag reader; only a file it could not read is looked
    // for, so that a missing one leaves the tags as they were.
    TID3v2 tag;
    // A null length selects the overload that reads texts only.
    const bool read = length ? tag.ReadFromFile(fileName, *length) : tag.ReadFromFile(fileName);
    std::error_code error;
    if (!read && !fs::exists(fileName, error))
        return false;
    // The sources below set only what they find, so earlier contents have to go first or they
    // would mix with the new file's texts.
    tags.Title.clear();
    tags.Composer.clear();
    tags.Lyricist.clear();
    tags.Source.clear();
    tags.Artist = Unknown;
    tags.Genre = Unknown;
    bool result = false;
    if (read && tag.Exists()) {
        tags.Title = tag.Title();
        tags.Artist = tag.Artist();
        tags.Composer = tag.Composer();
        tags.Lyricist = FrameForLyricist(tag, options.Lyricist, tags.Lyricist);
        if (const std::string* source = FrameForSource(tag, options.Source1))
            tags.Source = *source;
        // Appended after a space, so options 1 and 2 give both texts in one line. With Source1 at
        // 0 the text starts with that space, which FillSongFromTags trims.
        if (const std::string* source = FrameForSource(tag, options.Source2))
            tags.Source += ' ' + *source;
        if (!tag.Genre().empty())
            tags.Genre = tag.Genre();
        result = true;
    } else {
        // With Id3Only the short circuit skips the RIFF read.
        result = sources == TagSources::Id3AndRiffInfo && ReadRiffInfo(fileName, tags);
        bool found = false;
        if (!ReadId3v1(fileName, tags, found))
            return false;
        result = result || found;
    }
    // Catches an artist made of blanks as well as an empty one.
    if (Trim(tags.Artist).empty())
        tags.Artist = Unknown;
    return result;
}

// Replaces only the text fields; the kind and mix data of the element stay untouched. Without a
// successful read the contents of tags are ignored.
void FillSongFromTags(const std::string& fileName, TSongCard& card, bool read, const ID3TAGs& tags)
{
    TMediaFileRec& e = card.Element;
    if (read) {
        const std::string title = Trim(tags.Title);
        e.Title = title.empty() ? NameWithoutExtension(fileName) : title;
        e.Artist = Trim(tags.Artist);
        card.MusicAuthor = Trim(tags.Composer);
        card.LyricsAuthor = Trim(tags.Lyricist);
        card.Source = Trim(tags.Source);
        e.Style = tags.Genre;
    } else {
        e.Title = NameWithoutExtension(fileName);
        e.Artist = Unknown;
        card.MusicAuthor.clear();
        card.LyricsAuthor.clear();
        card.Source.clear();
        e.Style = Unknown;
    }
    e.Mood = Unknown;
}

} // namespace

bool ReadTags(const std::string& fileName, ID3TAGs& tags, const TTagOptions& options)
{
    return ReadTagsAndLength(fileName, tags, options, nullptr);
}

bool ZMReadTag(const std::string& fileName, ID3TAGs& tags)
{
    return ReadTagsAndLength(fileName, tags, TTagOptions{}, nullptr, TagSources::Id3Only);
}

void ReadTagsIntoSong(const std::string& fileName, TSongCard& card, const TTagOptions& options)
{
    ID3TAGs tags;
    // The order in which the arguments are evaluated does not matter: tags is bound by reference
    // and looked at only inside the call, after ReadTags has filled it.
    FillSongFromTags(fileName, card, ReadTags(fileName, tags, options), tags);
}

double ReadTagsIntoSongWithLength(const std::string& fileName, TSongCard& card, const TTagOptions& options)
{
    ID3TAGs tags;
    double length = -1;
    FillSongFromTags(fileName, card, ReadTagsAndLength(fileName, tags, options, &length), tags);
    // A length still negative means the tag pass gave none, so the file is opened a second time. A
    // length of 0 is accepted.
    return length >= 0 ? length : MediaDurationSeconds(fileName);
}

bool WriteTags(const std::string& fileName, const TSongCard& card, int lyricistOption, int sourceOption)
{
    std::error_code error;
    if (!fs::exists(fileName, error))
        return false;
    TID3v2 tag;
    // Loading the present tag first is what preserves the frames not set below. The result is not
    // tested, so a file without a tag goes on as well.
    tag.ReadFromFile(fileName);
    const TMediaFileRec& e = card.Element;
    tag.SetTitle(e.Title.view());
    tag.SetArtist(e.Artist.view());
    tag.SetGenre(e.Style.view());
    tag.SetComposer(card.MusicAuthor.view());
    switch (lyricistOption) {
    case 1: tag.SetFirstArtist(card.LyricsAuthor.view()); break;
    case 2: tag.SetLyricist(card.LyricsAuthor.view()); break;
    case 3: tag.SetFirstLyricist(card.LyricsAuthor.view()); break;
    case 4: tag.SetLyrics(card.LyricsAuthor.view()); break;
    default: break;
    }
    // The frame not chosen is blanked, so that a reader joining both does not append an old source
    // to the new one. Other options touch neither frame.
    if (sourceOption == 1) {
        tag.SetPartOfSet(card.Source.view());
        tag.SetRights("");
    } else if (sourceOption == 2) {
        tag.SetRights(card.Source.view());
        tag.SetPartOfSet("");
    }
    if (UpperCaseAscii(fs::path(fileName).extension().string()) != ".MP3")
        return true;
    return tag.SaveToFile(fileName);
}

double MediaDurationSeconds(const std::string& fileName)
{
    TagLib::FileRef file(fileName.c_str(), true, TagLib::AudioProperties::Accurate);
    if (file.isNull() || !file.audioProperties())
        return -1;
    const TagLib::AudioProperties* properties = file.audioProperties();
    const int rate = properties->sampleRate();
    // Frames divided by rate avoid rounding to milliseconds: 441000 frames at 44100 give exactly
    // 10. The rate test prevents a division by zero and lets such a file fall through to the
    // milliseconds.
    if (auto* wav = dynamic_cast<const TagLib::RIFF::WAV::Properties*>(properties); wav && rate > 0)
        return double(wav->sampleFrames()) / rate;
    if (auto* flac = dynamic_cast<const TagLib::FLAC::Properties*>(properties); flac && rate > 0)
        return double(flac->sampleFrames()) / rate;
    const int ms = properties->lengthInMilliseconds();
    // A length of 0 ms is reported as unknown, like a missing file.
    return ms > 0 ? ms / 1000.0 : -1;
}
