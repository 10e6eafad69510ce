/*
 * Decides whether a typed name may stand as one file name, and turns names found on disk into
 * readable text. PlainFileNameRefusal decodes the name once and returns the reason of the first
 * rule it breaks; an empty reason means the name is accepted, and IsPlainFileName rests on that.
 * The twin search puts both names through ShownFileName before comparing them, so names stored in
 * different encodings can still meet. The functions keep no state between calls.
 */
#include "shared/PlainFileName.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/Text.h"

namespace fs = std::filesystem;

namespace {

bool IsControl(char c)
{
    // A plain char may be signed: the bytes of a Cyrillic letter would then be negative and pass
    // for controls below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

struct TCharRange {
    char32_t First;
    char32_t Last;
};

// Both ends of a range belong to it, so a single character is written as a range with equal ends.
bool InRanges(char32_t c, std::initializer_list<TCharRange> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const TCharRange& r) { return c >= r.First && c <= r.Last; });
}

// Controls of the second set, the next-line character among them.
bool IsC1Control(char32_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

bool BreaksLines(char32_t c)
{
    return c == 0x2028 || c == 0x2029;
}

// Marks that turn the order in which the name is shown, so that "news\u202Eftr.exe" reads
// as "newsexe.rtf".
bool TurnsDirection(char32_t c)
{
    return InRanges(c, {{0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}});
}

// Characters that take no room on the screen: two names that look the same would differ.
bool IsInvisible(char32_t c)
{
    return InRanges(c, {{0x00AD, 0x00AD},
                        {0x034F, 0x034F},
                        {0x115F, 0x1160},
                        {0x180E, 0x180E},
                        {0x200B, 0x200D},
                        {0x2060, 0x2064},
                        {0x206A, 0x206F},
                        {0x3164, 0x3164},
                        {0xFEFF, 0xFEFF},
                        {0xFFA0, 0xFFA0},
                        {0xFFF9, 0xFFFB},
                        {0xE0000, 0xE007F}});
}

bool IsBlank(char32_t c)
{
    return c == ' ' || InRanges(c, {{0x00A0, 0x00A0},
                                    {0x1680, 0x1680},
                                    {0x2000, 0x200A},
                                    {0x202F, 0x202F},
                                    {0x205F, 0x205F},
                                    {0x3000, 0x3000}});
}

std::string CodeOf(char32_t c)
{
    char code[16];
    // Pads to at least four digits, so 0xAD gives U+00AD, while 0xE0001 keeps its five. The
    // longest result, eight digits with the prefix and the closing zero, takes 11 of the 16 bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

// The characters of a UTF-8 text, every one of them (a leading byte-order mark too); a byte
// that begins no character counts as U+FFFD.
std::u32string CharactersOf(std::string_view text)
{
    std::u32string characters;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length. A stray continuation byte (0x80 to 0xBF) falls
        // into the last case, 2, and is turned down by the lead check below.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4. For
        // E2 80 AE, 0xE2 gives 2, the next byte makes it 0x80, and the last makes it 0x202E.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        bool whole = i + length <= text.size() && (lead < 0x80 || lead >= 0xC2) && lead <= 0xF4;
        // `whole` is tested before each byte is read, so a sequence cut off by the end of the text
        // is not read past it.
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        characters.push_back(whole ? c : 0xFFFD);
        // After a bad byte only that byte is skipped, so a valid character right behind it is
        // still decoded.
        i += whole ? length : 1;
    }
    return characters;
}

}  // namespace

std::string PlainFileNameRefusal(std::string_view name)
{
    // Must come before the test for blanks, since all_of is true for no characters and would give
    // the wrong reason.
    if (name.empty())
        return "имя не указано";
    const std::u32string characters = CharactersOf(name);
    if (std::all_of(characters.begin(), characters.end(), IsBlank))
        return "имя состоит из одних пробелов";
    if (name == "." || name == "..")
        return "имена \".\" и \"..\" обозначают папки";
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "имя не может содержать папок и знаков / \\";
    // Bytes are enough here: in UTF-8, values below 0x80 do not occur inside a longer character.
    // Controls from U+0080 on take two bytes and need the decoded characters below.
    if (std::any_of(name.begin(), name.end(), IsControl))
        return "имя не может содержать управляющих знаков (перевод строки, табуляцию и т. п.)";
    for (const char32_t c : characters) {
        if (IsC1Control(c))
            return "имя не может содержать управляющих знаков (перевод строки, табуляцию и т. "
                   "п.): " +
                   CodeOf(c);
        if (BreaksLines(c))
            return "имя не может содержать перевода строки или абзаца: " + CodeOf(c);
        if (TurnsDirection(c))
            return "имя не может содержать знаков направления письма (" + CodeOf(c) +
                   "): с ними имя выглядит не так, каково оно";
        if (IsInvisible(c))
            return "имя не может содержать невидимых знаков (" + CodeOf(c) +
                   "): имена, которые выглядят одинаково, различались бы";
    }
    // Counted in bytes, not letters: 127 two-byte Cyrillic letters (254 bytes) pass, 128 (256
    // bytes) do not.
    if (name.size() > MaxFileNameBytes)
        return "имя длиннее " + std::to_string(MaxFileNameBytes) + " байт";
    return {};
}

bool IsPlainFileName(std::string_view name)
{
    return PlainFileNameRefusal(name).empty();
}

std::string ShownFileName(std::string_view onDisk)
{
    return IsValidUtf8(onDisk) ? std::string(onDisk) : Cp1251ToUtf8(onDisk);
}

std::string ShownPath(const fs::path& onDisk)
{
    // Converted name by name because one path can mix encodings: reading the whole of it as 1251
    // would garble the folders that are already UTF-8.
    const std::string path = onDisk.string();
    if (IsValidUtf8(path))
        return path;
    std::string shown;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        shown += ShownFileName(std::string_view(path).substr(start, end - start));
        if (end < path.size())
            shown += '/';
        start = end + 1;
    }
    return shown;
}

std::string CaseTwinOf(const fs::path& folder, std::string_view name, std::string_view except)
{
    const std::string shown = ShownFileName(name);
    std::error_code error;
    // The error-code forms do not throw on a folder that cannot be opened or read on; the search
    // ends there and reports no twin.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string onDisk = entry->path().filename().string();
        // Compared as raw bytes: an entry of exactly this name is not a twin, so a caller must
        // look for that clash itself. The default empty `except` matches no entry.
        if (onDisk == name || onDisk == except)
            continue;
        if (SameText(ShownFileName(onDisk), shown))
            return ShownFileName(onDisk);
    }
    return {};
}

std::string CaseTwinRefusal(const fs::path& folder, std::string_view name, std::string_view except)
{
    const std::string twin = CaseTwinOf(folder, name, except);
    if (twin.empty())
        return {};
    return "в папке уже есть \"" + twin + "\": имена различаются только регистром букв";
}

std::string FileFailureReason(int error)
{
    // The wording fits making something new, so ENOENT is told as a missing folder on the way to
    // it. Numbers without a case here get the system's own text.
    switch (error) {
        case EACCES:
        case EPERM:
            return "нет доступа";
        case ENOSPC:
        case EDQUOT:
            return "нет места на диске";
        case EROFS:
            return "диск доступен только для чтения";
        case ENAMETOOLONG:
            return "слишком длинное имя";
        case ENOENT:
            return "нет такой папки";
        case ENOTDIR:
            return "в пути вместо папки файл";
        case EEXIST:
            return "уже существует";
        case EISDIR:
            return "это папка";
        case EBUSY:
        case ETXTBSY:
            return "файл занят";
        case EIO:
            return "ошибка чтения или записи диска";
        default:
            return std::strerror(error);
    }
}
