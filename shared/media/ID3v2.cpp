/*
 * Reads the frames of an ID3v2 tag into an array of UTF-8 texts and writes such an array back.
 * Reading checks the ten-byte header by hand, then hands the same open stream to TagLib, and the
 * first frame of each id becomes a trimmed text. Saving goes the other way: a copy of the audio
 * file gets its frames replaced from the texts and the track number, is flushed to disk and then
 * takes the file's name. One frame number indexes both the id table and the text arrays, so their
 * order must agree.
 */
#include "shared/media/ID3v2.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include "platform/os/UniqueFd.h"
#include "platform/rtl/Text.h"
#include "shared/media/TagText.h"

namespace fs = std::filesystem;

// The order is that of the Frame enumeration; a new frame needs its place in both.
const std::array<const char*, TID3v2::FrameCount> TID3v2::FrameIds = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TMIX", "PRIV",
    "WXXX", "TCOM", "TEXT", "TOPE", "TOLY", "USLT", "TPOS", "TCOP"};

namespace {

bool IsBlankOrControl(char c)
{
    // Without the cast, bytes above 0x7F would be negative where char is signed, and the letters
    // of UTF-8 Russian text would be trimmed as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string TrimBoth(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && IsBlankOrControl(text[begin]))
        ++begin;
    return TrimTagTextRight(text.substr(begin));
}

bool IsDigits(std::string_view text)
{
    // An empty text is not a number, which also keeps it away from std::stoi in Read.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The text of the first frame with the id, as the frame table reads it.
std::string FrameText(const TagLib::ID3v2::Tag& tag, int frame)
{
    const char* id = TID3v2::FrameIds[static_cast<size_t>(frame)];
    const auto& map = tag.frameListMap();
    auto found = map.find(id);
    // TagLib reads a version 3 year frame as the version 4 recording time.
    if ((found == map.end() || found->second.isEmpty()) && frame == TID3v2::fYear)
        found = map.find("TDRC");
    if (found == map.end() || found->second.isEmpty())
        return {};
    // When a tag repeats a frame, the first one counts and the rest are ignored.
    const TagLib::ID3v2::Frame* f = found->second.front();
    if (auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(f))
        return TagTextToUtf8(comment->text());
    if (auto* lyrics = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(f))
        return TagTextToUtf8(lyrics->text());
    // TagLib reads the link and the owner of a private frame as Latin-1 itself.
    if (auto* link = dynamic_cast<const TagLib::ID3v2::UserUrlLinkFrame*>(f))
        return LegacyTagTextToUtf8(link->url());
    if (auto* priv = dynamic_cast<const TagLib::ID3v2::PrivateFrame*>(f))
        return LegacyTagTextToUtf8(priv->owner());
    if (auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(f)) {
        const TagLib::StringList fields = text->fieldList();
        if (frame == TID3v2::fGenre) {
            // Genre numbers of the old "(n)Name" form come as fields of their own: the
            // name is what stays.
            std::string genre;
            for (const auto& field : fields) {
                const std::string value = TagTextToUtf8(field);
                if (IsDigits(Trim(value)))
                    continue;
                if (!genre.empty())
                    genre += ' ';
                genre += value;
            }
            // Where the number is still joined to the name, the part after the last parenthesis is
            // taken: "(17)Rock" gives "Rock". A genre made of numbers alone gives an empty text.
            const size_t paren = genre.rfind(')');
            return paren == std::string::npos ? genre : genre.substr(paren + 1);
        }
        return TagTextToUtf8(fields.toString(" "));
    }
    return TagTextToUtf8(f->toString());
}

// The frames of the tag, and the file's length when asked, from the stream the header was
// read from: the file is opened once.
void ReadFrames(TagLib::FileStream& stream, std::array<std::string, TID3v2::FrameCount>& texts,
                double* length)
{
    // The readers must be in place before the file object is made, because its constructor already
    // parses the tag.
    InstallTagTextReaders();
    // Reading the header has moved the stream ten bytes on.
    stream.seek(0);
    // The audio properties are parsed only when the caller wants the length, as the accurate style
    // costs extra reading.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), length != nullptr,
                            TagLib::AudioProperties::Accurate);
    if (!file.isOpen())
        return;
    if (length) {
        // A length of 215040 ms gives 215.04; -1 reports that the parse found no playing time.
        const TagLib::AudioProperties* properties = file.audioProperties();
        const int ms = properties ? properties->lengthInMilliseconds() : 0;
        *length = ms > 0 ? ms / 1000.0 : -1;
    }
    const TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
    if (!tag)
        return;
    for (int frame = 0; frame < TID3v2::FrameCount; ++frame)
        texts[static_cast<size_t>(frame)] = FrameText(*tag, frame);
}

// A text frame's encoding: single-byte code page 1251 when the text fits it, else UTF-16.
TagLib::String::Type EncodingFor(const std::string& text)
{
    // Latin1 here names the one-byte form of the frame; the bytes put into it are those of code
    // page 1251.
    return FitsCp1251(text) ? TagLib::String::Latin1 : TagLib::String::UTF16;
}

// Each table frame is removed before its new text is looked at, so an empty text deletes the frame
// from the tag. Ids outside the table are not touched.
void ReplaceFrames(TagLib::ID3v2::Tag& tag, const std::array<std::string, TID3v2::FrameCount>& texts, uint8_t track)
{
    using namespace TagLib::ID3v2;
    for (int frame = 0; frame < TID3v2::FrameCount; ++frame) {
        const char* id = TID3v2::FrameIds[static_cast<size_t>(frame)];
        // TagLib holds the year as TDRC even when the file had TYER, so both ids are cleared;
        // saving as version 3 turns TDRC back into TYER.
        tag.removeFrames(frame == TID3v2::fYear ? "TDRC" : id);
        if (frame == TID3v2::fYear)
            tag.removeFrames(id);
        std::string text = texts[static_cast<size_t>(frame)];
        // The track number is written from its own field, not from the text: a tag read with
        // "3/12" is written with "3", and zero writes no frame.
        if (frame == TID3v2::fTrack)
            text = track ? std::to_string(track) : std::string();
        if (text.empty())
            continue;
        const TagLib::String::Type encoding = EncodingFor(text);
        const TagLib::String value = Utf8ToTagText(text, encoding);
        switch (frame) {
        case TID3v2::fComment: {
            // The tag takes ownership of a frame given to addFrame, so none of the frames made
            // here is deleted.
            auto* f = new CommentsFrame(encoding);
            f->setLanguage("eng");
            f->setText(value);
            tag.addFrame(f);
            break;
        }
        case TID3v2::fLyrics: {
            auto* f = new UnsynchronizedLyricsFrame(encoding);
            f->setLanguage("eng");
            f->setText(value);
            tag.addFrame(f);
            break;
        }
        case TID3v2::fLink: {
            auto* f = new UserUrlLinkFrame(TagLib::String::Latin1);
            f->setUrl(Utf8ToTagText(text, TagLib::String::Latin1));
            tag.addFrame(f);
            break;
        }
        case TID3v2::fPrivate: {
            auto* f = new PrivateFrame();
            f->setOwner(Utf8ToTagText(text, TagLib::String::Latin1));
            tag.addFrame(f);
            break;
        }
        default: {
            auto* f = new TextIdentificationFrame(frame == TID3v2::fYear ? "TDRC" : id, encoding);
            f->setText(value);
            tag.addFrame(f);
            break;
        }
        }
    }
}

// On Linux fsync works through a read-only descriptor too. A failed open counts as a failed flush.
bool SyncFile(const fs::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

} // namespace

std::string TrimTagTextRight(std::string_view text)
{
    size_t end = text.size();
    while (end > 0 && IsBlankOrControl(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

void TID3v2::ResetData()
{
    exists_ = false;
    version_ = 0;
    size_ = 0;
    track_ = 0;
    for (auto& text : texts_)
        text.clear();
}

void TID3v2::SetText(Frame frame, std::string_view text)
{
    // Only the end is trimmed here, whereas texts read from a file lose leading blanks as well.
    texts_[frame] = TrimTagTextRight(text);
}

bool TID3v2::ReadFromFile(const std::string& fileName)
{
    return Read(fileName, nullptr);
}

bool TID3v2::ReadFromFile(const std::string& fileName, double& lengthSeconds)
{
    return Read(fileName, &lengthSeconds);
}

// Everything is reset first, so nothing of an earlier file survives a failed read. A null length
// means the caller did not ask for it.
bool TID3v2::Read(const std::string& fileName, double* length)
{
    ResetData();
    TagLib::FileStream stream(fileName.c_str(), true);
    if (!stream.isOpen())
        return false;
    const TagLib::ByteVector bytes = stream.readBlock(10);
    if (bytes.size() < 10)
        return false;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    const int64_t fileSize = stream.length();
    if (fileSize < 0)
        return false;
    // A file without a tag is still a successful read; Exists() tells the two cases apart.
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3')
        return true;
    exists_ = true;
    version_ = header[3];
    // The size is four bytes of seven bits each and leaves out the header, hence the 10. Bytes 0,
    // 0, 2, 1 give 2 × 128 + 1 = 257, so 267 in all.
    const int64_t tagSize = ((int64_t(header[6] & 0x7F) << 21) | (int64_t(header[7] & 0x7F) << 14) |
                             (int64_t(header[8] & 0x7F) << 7) | int64_t(header[9] & 0x7F)) + 10;
    // A tag that claims more than the whole file holds gets size 0, and its frames are then not
    // parsed. Four seven-bit bytes plus 10 fit an int32_t.
    size_ = tagSize > fileSize ? 0 : static_cast<int32_t>(tagSize);
    // Exists() and Version() are already set at this point, but the texts stay empty and the
    // caller's length is untouched.
    if ((version_ != 3 && version_ != 4) || size_ == 0)
        return true;

    std::array<std::string, FrameCount> raw;
    ReadFrames(stream, raw, length);
    for (int frame = 0; frame < FrameCount; ++frame)
        texts_[frame] = TrimBoth(raw[static_cast<size_t>(frame)]);
    const std::string& track = texts_[fTrack];
    // "3/12" gives "3"; without a slash the whole text is taken.
    const std::string number = Trim(track.substr(0, track.find('/')));
    track_ = 0;
    // Three digits at most keep std::stoi within range. A number from 256 to 999 leaves the track
    // at 0, while its text stays in the array.
    if (IsDigits(number) && number.size() <= 3) {
        const int value = std::stoi(number);
        if (value < 256)
            track_ = static_cast<uint8_t>(value);
    }
    return true;
}

bool TID3v2::SaveToFile(const std::string& fileName) const
{
    const fs::path path(fileName);
    if (UpperCaseAscii(path.extension().string()) != ".MP3")
        return false;
    std::error_code error;
    // The write permission is checked explicitly because a rename needs rights on the folder only
    // and would replace a read-only file.
    if (!fs::is_regular_file(path, error) || ::access(fileName.c_str(), R_OK | W_OK) != 0)
        return false;
    {
        // A file shorter than a tag header is refused, as it is in Read.
        std::ifstream in(fileName, std::ios::binary);
        char header[10];
        if (!in.read(header, sizeof header))
            return false;
    }
    const fs::path temporary = fileName + "~";
    // A copy left by an interrupted save is cleared away. The result is judged by the check that
    // follows, so a name that cannot be freed ends the save before anything is written.
    fs::remove(temporary, error);
    if (fs::exists(temporary, error))
        return false;
    bool done = false;
    try {
        if (fs::copy_file(path, temporary, fs::copy_options::overwrite_existing, error) && !error) {
            InstallTagTextReaders();
            // The file object lives in this inner block, so it is closed before the copy is
            // flushed and renamed. The audio properties are not needed and are not read.
            TagLib::MPEG::File file(temporary.c_str(), false);
            if (file.isOpen() && !file.readOnly()) {
                // Passing true creates a tag when the file has none.
                ReplaceFrames(*file.ID3v2Tag(true), texts_, track_);
                // StripNone keeps other kinds of tag in the file, and DoNotDuplicate keeps the new
                // texts from being copied into an ID3v1 tag.
                done = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                                 TagLib::File::DoNotDuplicate);
            }
        }
        // The flush comes before the rename; otherwise a power cut could leave the file's name on
        // a copy whose data never reached the disk.
        done = done && SyncFile(temporary);
        if (done) {
            fs::rename(temporary, path, error);
            done = !error;
        }
    } catch (const std::exception&) {
        done = false;
    }
    // This also covers a failed rename, so no unfinished copy stays beside the file.
    if (!done)
        fs::remove(temporary, error);
    return done;
}
