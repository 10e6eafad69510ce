/*
 * Converts tag texts between TagLib strings and UTF-8, allowing for tags whose single-byte texts
 * really hold code page 1251 or UTF-8. InstallTagTextReaders hooks this reading into TagLib for
 * the whole process, so it has to run before tags are read. The other functions convert single
 * texts and keep no state.
 */
#include "shared/media/TagText.h"

#include <mutex>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>

#include "platform/rtl/Text.h"
#include "shared/media/ID3v2.h"

namespace {

// Fixed-width tag fields are padded with zero bytes, so the text ends at the first one; without
// one, find gives npos and substr keeps everything.
TagLib::String FromLegacyBytes(const TagLib::ByteVector& data)
{
    const std::string bytes(data.data(), data.size());
    return TagLib::String(Utf8OrCp1251ToUtf8(bytes.substr(0, bytes.find('\0'))), TagLib::String::UTF8);
}

class Id3v2Latin1Reader : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return FromLegacyBytes(data); }
};

class Id3v1Reader : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return FromLegacyBytes(data); }
    // The counterpart of parse for writing ID3v1 fields: the text goes out as 1251 bytes.
    TagLib::ByteVector render(const TagLib::String& text) const override
    {
        const std::string bytes = Utf8ToCp1251(text.to8Bit(true));
        return TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
};

class InfoReader : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return FromLegacyBytes(data); }
};

} // namespace

void InstallTagTextReaders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // TagLib keeps only the pointers, so the handlers are static and outlive the call.
        static const Id3v2Latin1Reader id3v2;
        static const Id3v1Reader id3v1;
        static const InfoReader info;
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::RIFF::Info::Tag::setStringHandler(&info);
    });
}

std::string TagTextToUtf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

std::string LegacyTagTextToUtf8(const TagLib::String& text)
{
    // to8Bit(false) gives back the original bytes, one per character: a "Ж" read as Latin-1 is the
    // character 0xC6, and that byte is "Ж" in code page 1251.
    return Utf8OrCp1251ToUtf8(text.to8Bit(false));
}

TagLib::String Utf8ToTagText(std::string_view utf8, TagLib::String::Type encoding)
{
    if (encoding == TagLib::String::Latin1)
        return TagLib::String(Utf8ToCp1251(utf8), TagLib::String::Latin1);
    return TagLib::String(std::string(utf8), TagLib::String::UTF8);
}

bool FitsCp1251(std::string_view utf8)
{
    // A character that code page 1251 lacks does not survive the round trip, so the result differs
    // from the input.
    return Cp1251ToUtf8(Utf8ToCp1251(utf8)) == utf8;
}
