/*
 * Translates between the bytes of Paradox table files and the program's values, in both
 * directions. ParseHeader checks a header and turns it into a HeaderInfo, whose field offsets and
 * widths the decoders, the encoder and the stored tests then use to find a field inside a raw
 * record; BuildHeader lays out the header of a new, empty table in the same shape. Outside the
 * memo types, a field of zero bytes is a blank, and the number encodings are arranged so that a
 * real value does not collide with it. Text is UTF-8 in memory and single-byte in the file.
 * Unusable headers and unwritable values end in an EParadoxError.
 */
#include "platform/db/paradox/ParadoxFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/rtl/Text.h"

namespace paradox {

// Zero means that the type has no width of its own, and FieldByteWidth then takes the declared
// size. IsValidSize also compares the size byte of fixed-width types with this result, so a new
// fixed-width type needs its case here.
int DefaultFieldSize(FieldType type)
{
    switch (type) {
        case FieldType::Short:
            return 2;
        case FieldType::Logical:
            return 1;
        case FieldType::Date:
        case FieldType::Long:
        case FieldType::Time:
        case FieldType::AutoInc:
            return 4;
        case FieldType::Money:
        case FieldType::Number:
        case FieldType::Timestamp:
            return 8;
        default:
            return 0;
    }
}

// Gives the bytes a field takes in a record. An Alpha of size 20 takes 20, while a Long takes 4
// through the fixed table.
int FieldByteWidth(const FieldDef& field)
{
    // The size of a BCD field is its number of decimals, not a width: the field is one byte for
    // sign and decimals plus 16 bytes holding 32 digits.
    if (field.type == FieldType::Bcd)
        return 17;
    int fixed = DefaultFieldSize(field.type);
    return fixed != 0 ? fixed : field.size;
}

const char* FieldTypeName(FieldType type)
{
    switch (type) {
        case FieldType::Alpha:
            return "Alpha";
        case FieldType::Date:
            return "Date";
        case FieldType::Short:
            return "Short";
        case FieldType::Long:
            return "Long";
        case FieldType::Money:
            return "Money";
        case FieldType::Number:
            return "Number";
        case FieldType::Logical:
            return "Logical";
        case FieldType::Memo:
            return "Memo";
        case FieldType::Blob:
            return "BLOB";
        case FieldType::FormattedMemo:
            return "Formatted memo";
        case FieldType::Ole:
            return "OLE";
        case FieldType::Graphic:
            return "Graphic";
        case FieldType::Time:
            return "Time";
        case FieldType::Timestamp:
            return "Timestamp";
        case FieldType::AutoInc:
            return "AutoInc";
        case FieldType::Bcd:
            return "BCD";
        case FieldType::Bytes:
            return "Bytes";
    }
    // Reached by a code outside the enumeration, as when BuildHeader names a type it refuses.
    return "unknown";
}

namespace detail {

namespace {

// Paradox day 1 = 1 Jan 0001; TDateTime day 0 = 30 Dec 1899.
constexpr int64_t kDateOffset = 693594;
// 24 * 60 * 60 * 1000; times count milliseconds within a day, timestamps milliseconds over all
// days.
constexpr int64_t kMsPerDay = 86400000;
// Bytes set aside for the table name between the field list and the field names. ParseHeader skips
// the slot by version and BuildHeader must leave the same one, or the field names are read from
// the wrong place.
constexpr size_t kNameSlotOld = 79;
constexpr size_t kNameSlotNew = 261;
// Counted in characters of the UTF-8 name, not in bytes.
constexpr size_t kMaxFieldName = 25;

// Types whose value can continue in the .MB file. They are only read: BuildHeader and EncodeField
// refuse them.
bool IsMemoType(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::Blob || t == FieldType::FormattedMemo ||
           t == FieldType::Ole || t == FieldType::Graphic;
}

// Guards the cast from a raw header byte to FieldType. The codes have gaps, so a range check would
// not do, and a new type must be added here before a table using it can be opened.
bool IsKnownType(uint8_t code)
{
    switch (code) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x09:
        case 0x0C:
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
        case 0x14:
        case 0x15:
        case 0x16:
        case 0x17:
        case 0x18:
            return true;
        default:
            return false;
    }
}

// Whether the size byte is one the type can have.
bool IsValidSize(FieldType type, int size)
{
    if (type == FieldType::Alpha || type == FieldType::Bytes)
        return size >= 1 && size <= 255;
    // Here the size counts decimals, and a BCD field has 32 digits in all.
    if (type == FieldType::Bcd)
        return size >= 0 && size <= 32;
    // The last 10 bytes of such a field describe where the value is, so a smaller size would make
    // the leader length in DecodeMemo wrap around.
    if (IsMemoType(type))
        return size >= 10 && size <= 250;
    return size == DefaultFieldSize(type);
}

// A header that does not read: the file is damaged (or is no table of ours at all).
[[noreturn]] void Bad(const std::string& fileName, TFinding what, int64_t number = 0,
                      TFailureCause cause = TFailureCause::Damaged)
{
    // The finding is put into the message for people and also kept in the exception, so that
    // callers can act on it without parsing text.
    const TFailureFinding finding{what, number};
    throw EParadoxError(fileName + ": " + DescribeFinding(finding), cause, fileName, finding);
}

// Code page 866 letters and signs mapped to their 1251 bytes; box drawing becomes '?'.
std::string Cp866ToCp1251(std::string_view bytes)
{
    // Built once, at the first call, and indexed by the byte minus 0x80. Whatever the runs below
    // do not fill stays '?'.
    static const std::array<uint8_t, 128> table = [] {
        std::array<uint8_t, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[static_cast<size_t>(i)] = '?';
        // A plain shift: 0x80 becomes 0xC0 and 0xAF becomes 0xEF. The rest of the small letters
        // sits apart, from 0xE0 on, hence the second run.
        for (int i = 0; i < 48; ++i)
            t[static_cast<size_t>(i)] = static_cast<uint8_t>(0xC0 + i);  // А..п
        for (int i = 0; i < 16; ++i)
            t[static_cast<size_t>(0x60 + i)] = static_cast<uint8_t>(0xF0 + i);  // р..я
        // The bytes from 0xF0 on follow no common shift and are listed one by one; 0xF0 gives 0xA8
        // and 0xF1 gives 0xB8, the pair that Cp1251ToCp866 turns back.
        const uint8_t tail[16] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,
                                  0xB0, 0x95, 0xB7, '?',  0xB9, 0xA4, '?',  0xA0};
        for (int i = 0; i < 16; ++i)
            t[static_cast<size_t>(0x70 + i)] = tail[i];
        return t;
    }();
    std::string out(bytes);
    for (char& c : out) {
        auto b = static_cast<uint8_t>(c);
        if (b >= 0x80)
            c = static_cast<char>(table[b - 0x80]);
    }
    return out;
}

// Turns back the letters alone, so it is not a full inverse of Cp866ToCp1251: the degree sign,
// 0xB0, comes out as '?'. PrepareStoredTest finds such losses by converting there and back.
std::string Cp1251ToCp866(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out) {
        auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            continue;
        // The 64 letters are one run in 1251 but two in 866: 0xEF goes to 0xAF, while its
        // neighbour 0xF0 goes to 0xE0.
        if (b >= 0xC0 && b < 0xF0)
            c = static_cast<char>(0x80 + (b - 0xC0));
        else if (b >= 0xF0)
            c = static_cast<char>(0xE0 + (b - 0xF0));
        else if (b == 0xA8)
            c = static_cast<char>(0xF0);
        else if (b == 0xB8)
            c = static_cast<char>(0xF1);
        else
            c = '?';
    }
    return out;
}

// Reads n bytes, at most 8, with the most significant first. Fields are packed and can start at
// any address, so the bytes are copied with memcpy instead of being read through a wider pointer.
inline uint64_t GetBigEndian(const uint8_t* p, size_t n)
{
    // The widths of the number fields, read in one go.
    if constexpr (std::endian::native == std::endian::little) {
        switch (n) {
            case 2: {
                uint16_t v;
                std::memcpy(&v, p, 2);
                return __builtin_bswap16(v);
            }
            case 4: {
                uint32_t v;
                std::memcpy(&v, p, 4);
                return __builtin_bswap32(v);
            }
            case 8: {
                uint64_t v;
                std::memcpy(&v, p, 8);
                return __builtin_bswap64(v);
            }
            default:
                break;
        }
    }
    // Serves other widths and big-endian machines, with the same result as the swaps above.
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Fills from the last byte backwards, so 0x1234 in two bytes becomes 12 34. Bits of v above n
// bytes are dropped.
void PutBigEndian(uint8_t* p, size_t n, uint64_t v)
{
    for (size_t i = n; i-- > 0;) {
        p[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

// The test for a blank. It works because the encoders flip the sign bit: the number 0 is stored as
// 80 00 and so on, never as zeros.
inline bool AllZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Flipped big-endian two's complement of n bytes.
inline int64_t DecodeInteger(const uint8_t* p, size_t n)
{
    // The bytes 80 05 give 0x8005, and with the top bit flipped that is 5. The bytes 7F FF give
    // 0xFFFF, whose sign bit is set, so it is extended below to -1.
    uint64_t raw = GetBigEndian(p, n) ^ (uint64_t{1} << (8 * n - 1));
    // The callers pass 2 or 4 bytes. n must stay below 8 here, since a shift by 64 bits is
    // undefined.
    if (raw & (uint64_t{1} << (8 * n - 1)))
        raw |= ~uint64_t{0} << (8 * n);  // sign-extend
    return static_cast<int64_t>(raw);
}

// The inverse of DecodeInteger. With the sign bit flipped the bytes sort as the numbers do: in two
// bytes -1 is 7F FF, 0 is 80 00 and 1 is 80 01. The range is not checked here; EncodeField does
// that first.
void EncodeInteger(uint8_t* p, size_t n, int64_t v)
{
    // Eight bytes need their own mask, because shifting by 64 bits is undefined.
    uint64_t mask = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
    PutBigEndian(p, n, (static_cast<uint64_t>(v) & mask) ^ (uint64_t{1} << (8 * n - 1)));
}

double DecodeDouble(const uint8_t* p)
{
    uint64_t raw = GetBigEndian(p, 8);
    if (raw & (uint64_t{1} << 63))
        raw &= ~(uint64_t{1} << 63);
    else
        raw = ~raw;
    return std::bit_cast<double>(raw);
}

void EncodeDouble(uint8_t* p, double v)
{
    // Both zeros compare equal to 0, so this replaces -0.0 by +0.0; otherwise it would be inverted
    // as a negative number and zero would have two encodings.
    if (v == 0)
        v = 0;  // no negative zero
    uint64_t raw = std::bit_cast<uint64_t>(v);
    raw = (raw & (uint64_t{1} << 63)) ? ~raw : raw | (uint64_t{1} << 63);
    PutBigEndian(p, 8, raw);
}

// Byte 0 has the sign in its top bit, set when the number is not negative, and the count of
// decimals in its low six bits. The 32 digits follow, high nibble first, each stored as 15 minus
// the digit when negative. With two decimals 12.34 is C2, zeros, then 12 34; -12.34 is 42, FF
// bytes, then ED CB.
double DecodeBcd(const uint8_t* p)
{
    bool negative = (p[0] & 0x80) == 0;
    int decimals = p[0] & 0x3F;
    // Six bits can say up to 63; without the limit the subtraction from 32 below would wrap
    // around.
    if (decimals > 32)
        decimals = 32;
    std::string digits;
    for (int i = 0; i < 32; ++i) {
        uint8_t byte = p[1 + i / 2];
        int nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (negative)
            nibble = 15 - nibble;
        // A nibble that is no decimal digit is read as 9, so the text handed to strtod holds
        // digits only.
        digits += static_cast<char>('0' + (nibble > 9 ? 9 : nibble));
    }
    std::string text = (negative ? "-" : "") +
                       digits.substr(0, 32 - static_cast<size_t>(decimals)) + "." +
                       digits.substr(32 - static_cast<size_t>(decimals));
    return std::strtod(text.c_str(), nullptr);
}

std::string FieldLabel(const HeaderInfo& info, size_t field)
{
    return "field \"" + info.fields[field].name + "\"";
}

// For a value that does not suit its field. Unlike Bad it knows no file, so the exception names
// the field alone.
[[noreturn]] void BadValue(const HeaderInfo& info, size_t field, const std::string& what)
{
    throw EParadoxError(FieldLabel(info, field) + ": " + what);
}

// Goes through decimal text: the number is rounded to the field's decimals, stripped of its point
// and padded on the left to 32 digits. The value must be finite, which EncodeField checks.
void EncodeBcd(const HeaderInfo& info, size_t field, uint8_t* p, double v)
{
    int decimals = info.fields[field].size;
    // The largest finite double prints 309 digits, and with a point and 32 decimals that makes 342
    // characters, so the buffer holds any finite value.
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(v));
    if (n <= 0 || n >= static_cast<int>(sizeof buffer))
        BadValue(info, field, "number too large for BCD");
    std::string text(buffer, static_cast<size_t>(n));
    // With no decimals there is no point in the text; find then gives npos and the whole text is
    // taken.
    std::string whole = text.substr(0, text.find('.'));
    std::string fraction = decimals > 0 ? text.substr(text.find('.') + 1) : "";
    std::string digits = whole + fraction;
    if (digits.size() > 32) {
        // Leading zeros of the whole part do not count.
        size_t extra = digits.size() - 32;
        // With 32 decimals, 0.5 prints 33 digits, its first nonzero one at index 1, and the single
        // extra zero is dropped. 1.5 has a nonzero digit at index 0, inside the extra part, and is
        // refused.
        if (digits.find_first_not_of('0') < extra)
            BadValue(info, field, "number too large for BCD");
        digits.erase(0, extra);
    }
    digits.insert(0, 32 - digits.size(), '0');
    // The sign is decided after rounding: -0.001 with two decimals leaves only zeros and is stored
    // as plain 0.
    bool negative = v < 0 && digits.find_first_not_of('0') != std::string::npos;
    // The bit 0x40 is set in each value written; DecodeBcd masks it off together with the sign.
    p[0] = static_cast<uint8_t>((negative ? 0x00 : 0x80) | 0x40 | decimals);
    for (int i = 0; i < 32; ++i) {
        int nibble = digits[static_cast<size_t>(i)] - '0';
        if (negative)
            nibble = 15 - nibble;
        uint8_t& byte = p[1 + i / 2];
        // The high nibble is assigned, which clears the byte, and the low one is then added to it.
        // The order of the digits therefore matters.
        if (i % 2 == 0)
            byte = static_cast<uint8_t>(nibble << 4);
        else
            byte = static_cast<uint8_t>(byte | nibble);
    }
}

// Memo, BLOB and the other .MB types: the leader holds the start (or all) of the value.
Value DecodeMemo(const HeaderInfo& info, size_t field, const uint8_t* p, std::string_view mb)
{
    const FieldDef& def = info.fields[field];
    // The field ends in 10 bytes of description, with the locator first and the length next. A
    // size of 30 leaves a leader of 20 bytes, the locator at 20 and the length at 24. ParseHeader
    // has refused sizes below 10.
    size_t leader = static_cast<size_t>(def.size) - 10;
    const uint8_t* tail = p + leader;
    uint32_t locator = GetU32(tail);
    uint32_t length = GetU32(tail + 4);
    // A length of zero is a null, whatever the other bytes hold; DecodeField relies on this
    // because it skips its own blank test for these types.
    if (length == 0)
        return {};
    // Only the two memo types are converted from the code page. The others hold binary data, and
    // their bytes are passed on unchanged in a Text value.
    bool isText = def.type == FieldType::Memo || def.type == FieldType::FormattedMemo;
    auto make = [&](std::string_view bytes) {
        return isText ? Value::Text(TextFromTable(bytes, info.codePage))
                      : Value::Text(std::string(bytes));
    };
    std::string_view inLeader(reinterpret_cast<const char*>(p), std::min<size_t>(length, leader));
    if (length <= leader)
        return make(inLeader);
    // Past the leader: the value lives in the .MB file. Whatever does not check out there
    // leaves the leader's part, the sound part we have.
    size_t offset = locator & 0xFFFFFF00u;
    // The locator packs two numbers: 0x00001203 means the block at 0x1200 and entry 3 in it. The
    // offset is thus a multiple of 256.
    size_t index = locator & 0xFF;
    auto at = [&](size_t pos) { return static_cast<uint8_t>(mb[pos]); };
    // Index 0xFF means that the value has a block of its own, marked by type byte 2. Any other
    // index picks an entry in a block of type 3, which several values can share.
    if (index == 0xFF) {
        // A graphic has 8 more bytes before its data, and its length counts them, so they are
        // added to the header and taken off the data.
        size_t header = def.type == FieldType::Graphic ? 17 : 9;
        size_t dataLength = def.type == FieldType::Graphic ? length - 8 : length;
        // The bounds come first because at() does not check them, and because the subtraction of
        // offset and header below must not wrap around.
        if (offset + header > mb.size() || at(offset) != 2)
            return make(inLeader);
        uint32_t stored = GetU32(reinterpret_cast<const uint8_t*>(mb.data()) + offset + 3);
        // The block repeats the length. If it differs from the one in the record, the locator does
        // not lead to this value.
        if (stored != length || dataLength > mb.size() - offset - header)
            return make(inLeader);
        return make(mb.substr(offset + header, dataLength));
    }
    // Entries of 5 bytes begin 12 bytes into the block, so entry 3 starts at byte 27.
    size_t entry = offset + 12 + 5 * index;
    if (entry + 5 > mb.size() || at(offset) != 3)
        return make(inLeader);
    // The first byte of the entry gives the start of the data in steps of 16 bytes from the start
    // of the block.
    size_t dataOffset = offset + size_t{at(entry)} * 16;
    size_t units = at(entry + 1);
    size_t last = at(entry + 4);
    if (units == 0 || last == 0 || last > 16)
        return make(inLeader);
    // The last unit may be partly filled: 3 units with 5 bytes in the last make 2 * 16 + 5 = 37
    // bytes.
    size_t stored = (units - 1) * 16 + last;
    // The start is compared with the file size before it is subtracted from it, or the unsigned
    // difference could wrap around and let a bad entry through.
    if (stored != length || dataOffset > mb.size() || stored > mb.size() - dataOffset)
        return make(inLeader);
    return make(mb.substr(dataOffset, stored));
}

}  // namespace

// Code page 866 is converted by way of 1251, so a sign that 1251 lacks is already '?' when it
// reaches UTF-8.
std::string TextFromTable(std::string_view bytes, uint16_t codePage)
{
    if (codePage == 866)
        return Cp1251ToUtf8(Cp866ToCp1251(bytes));
    // Code page 1251 is this system's; other single-byte code pages of Paradox files share
    // ASCII with it and are read the same way.
    return Cp1251ToUtf8(bytes);
}

// Gives the same text as TextFromTable but refills the caller's string, which lets a loop over
// many records reuse its memory. Outside 866 each byte is one character, so the conversion can be
// a table lookup per byte.
void AssignTextFromTable(std::string_view bytes, uint16_t codePage, std::string& text)
{
    if (codePage == 866) {
        text = TextFromTable(bytes, codePage);
        return;
    }
    // The UTF-8 of each byte of code page 1251, worked out once by the one conversion.
    static const auto kUtf8 = [] {
        std::array<std::string, 256> table;
        for (size_t byte = 0; byte < table.size(); ++byte)
            table[byte] = Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
        return table;
    }();
    text.clear();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            text += c;
        else
            text += kUtf8[byte];
    }
}

// Finds the text without copying or converting it. The view points into the record and lasts no
// longer than the record does. A value that fills the field has no closing zero: in a width of 5,
// "abc" is followed by zeros and gives 3 bytes, while "abcde" gives all 5.
std::string_view AlphaBytes(const HeaderInfo& info, size_t field, const uint8_t* record)
{
    const uint8_t* p = record + info.fieldOffsets[field];
    const size_t width = info.fieldWidths[field];
    const void* nul = std::memchr(p, 0, width);
    const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
    return {reinterpret_cast<const char*>(p), length};
}

// The way back from TextFromTable. For 866 the text passes through 1251 and then Cp1251ToCp866, so
// signs other than letters can be lost.
std::string TextToTable(std::string_view utf8, uint16_t codePage)
{
    std::string cp1251 = Utf8ToCp1251(utf8);
    return codePage == 866 ? Cp1251ToCp866(cp1251) : cp1251;
}

// Turns a finding into the sentence that Bad appends to the file name. The switch has no default,
// so a compiler that checks enumerations can point out a finding without a text; None and unlisted
// values give an empty string.
std::string DescribeFinding(const TFailureFinding& finding)
{
    const std::string number = std::to_string(finding.Number);
    switch (finding.What) {
        case TFinding::None:
            break;
        case TFinding::LongerThanATable:
            return "the file is longer than a table can be";
        case TFinding::LongerThanAJournal:
            return "the file is longer than a journal can be";
        case TFinding::TooShortForATable:
            return "the file is too short to be a Paradox table";
        case TFinding::NotADataTable:
            return "not a Paradox data table (file type " + number + ")";
        case TFinding::UnknownVersion:
            return "unknown file version " + number;
        case TFinding::ImpossibleBlockSize:
            return "impossible block size code " + number;
        case TFinding::ImpossibleRecordSize:
            return "impossible record size " + number;
        case TFinding::ImpossibleHeaderSize:
            return "impossible header size";
        case TFinding::ShorterThanItsHeader:
            return "the file is shorter than its header";
        case TFinding::NegativeRecordCount:
            return "negative record count";
        case TFinding::ImpossibleFieldCount:
            return "impossible number of fields";
        case TFinding::ImpossibleKeyFieldCount:
            return "impossible number of key fields";
        case TFinding::HeaderEndsInTheFieldList:
            return "the header ends inside the field list";
        case TFinding::HeaderEndsInTheFieldNames:
            return "the header ends inside the field names";
        case TFinding::UnknownFieldType:
            return "unknown type of field " + number;
        case TFinding::ImpossibleFieldSize:
            return "impossible size of field " + number;
        case TFinding::RecordSizeNotOfTheFields:
            return "the record size does not match the fields";
        case TFinding::ChainPastTheEnd:
            return "the block chain points past the end of the file (block " + number + ")";
        case TFinding::ChainLoops:
            return "the block chain loops (block " + number + ")";
        case TFinding::WrongBackLink:
            return "block " + number + " links back to the wrong block";
        case TFinding::ImpossibleRecordCount:
            return "block " + number + " has an impossible record count";
        case TFinding::RecordCountWrong:
            // The one finding that uses both numbers: the count in the header and the count found
            // in the blocks.
            return "the header counts " + number + " records, the blocks hold " +
                   std::to_string(finding.Other);
        case TFinding::UsedBlockCountWrong:
            return "the header's count of blocks in use is wrong";
        case TFinding::LastBlockWrong:
            return "the header's last block is wrong";
        case TFinding::ShorterThanItsBlocks:
            return "the file is shorter than its blocks";
        case TFinding::Keyed:
            return "keyed tables are read only here";
        case TFinding::MemoFields:
            return "tables with memo fields are read only here";
        case TFinding::Encrypted:
            return "the table is encrypted";
        case TFinding::TableFull:
            return "the table is full";
    }
    return {};
}

// Reads the fixed part first, then checks it, and only then walks the variable part: field list,
// table name slot, field names and sort order name. The order matters, because the later steps
// trust the header size and the field count. On success the offsets, widths and fields all have
// one entry per field.
HeaderInfo ParseHeader(std::string_view bytes, const std::string& fileName)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < kFixedHeaderOld)
        Bad(fileName, TFinding::TooShortForATable);
    HeaderInfo info;
    info.recordSize = GetU16(p + kRecordSize);
    info.headerSize = GetU16(p + kHeaderSize);
    info.fileType = p[kFileType];
    info.blockSizeKb = p[kBlockSize];
    // Read as signed, so that a count with its top bit set appears negative and is refused below.
    info.recordCount = static_cast<int32_t>(GetU32(p + kRecordCount));
    info.usedBlocks = GetU16(p + kUsedBlocks);
    info.fileBlocks = GetU16(p + kFileBlocks);
    info.firstBlock = GetU16(p + kFirstBlock);
    info.lastBlock = GetU16(p + kLastBlock);
    info.firstFreeBlock = GetU16(p + kFirstFreeBlock);
    info.version = p[kVersion];
    info.sortOrder = p[0x29];
    info.autoIncValue = GetU32(p + kAutoInc);

    if (info.fileType != kFileTypeKeyed && info.fileType != kFileTypeUnkeyed)
        Bad(fileName, TFinding::NotADataTable, info.fileType);
    if (info.version < 3 || info.version > 15)
        Bad(fileName, TFinding::UnknownVersion, info.version);
    if (info.blockSizeKb < 1 || info.blockSizeKb > 32)
        Bad(fileName, TFinding::ImpossibleBlockSize, info.blockSizeKb);
    // At least one whole record must fit in a block beside the block's own header.
    if (info.recordSize == 0 || info.recordSize > info.BlockBytes() - kBlockHeader)
        Bad(fileName, TFinding::ImpossibleRecordSize, static_cast<int64_t>(info.recordSize));
    if (info.headerSize < kFixedHeaderOld)
        Bad(fileName, TFinding::ImpossibleHeaderSize);
    // From here on headerSize can serve as the limit for reading the variable part, since the
    // given bytes reach at least that far.
    if (info.headerSize > bytes.size())
        Bad(fileName, TFinding::ShorterThanItsHeader);
    if (info.recordCount < 0)
        Bad(fileName, TFinding::NegativeRecordCount);

    int fieldCount = static_cast<int16_t>(GetU16(p + kFieldCount));
    int keyFields = static_cast<int16_t>(GetU16(p + kKeyFieldCount));
    if (fieldCount < 1 || fieldCount > 255)
        Bad(fileName, TFinding::ImpossibleFieldCount);
    if (keyFields < 0 || keyFields > fieldCount)
        Bad(fileName, TFinding::ImpossibleKeyFieldCount);

    // From version 5 on the fixed part is longer: the field list begins at 0x78 instead of 0x58,
    // and the encryption value is at another place.
    bool newFormat = info.version >= 5;
    uint32_t encryption = newFormat ? GetU32(p + 0x5C) : GetU32(p + 0x25);
    // Reported as refused, not as damaged: such a file may be sound but cannot be read here.
    if (encryption != 0)
        Bad(fileName, TFinding::Encrypted, 0, TFailureCause::Refused);
    // Before version 5 the code page is inferred from the sort order. 0 means not known, and
    // TextFromTable treats it like 1251.
    info.codePage = newFormat ? GetU16(p + 0x6A) : (info.sortOrder == 0xC0 ? 866 : 0);

    size_t n = static_cast<size_t>(fieldCount);
    size_t pos = newFormat ? 0x78 : 0x58;
    const size_t end = info.headerSize;
    // Checks from the current pos, which the lambda sees by reference, so it must be called before
    // the bytes are read and again after pos moves.
    auto need = [&](size_t count, TFinding what) {
        if (pos + count > end)
            Bad(fileName, what);
    };
    need(2 * n, TFinding::HeaderEndsInTheFieldList);
    size_t offset = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t code = p[pos + 2 * i];
        int size = p[pos + 2 * i + 1];
        // Field numbers in the findings count from 1, so a bad first field is reported as field 1.
        if (!IsKnownType(code))
            Bad(fileName, TFinding::UnknownFieldType, static_cast<int64_t>(i + 1));
        FieldDef def{"", static_cast<FieldType>(code), size};
        if (!IsValidSize(def.type, size))
            Bad(fileName, TFinding::ImpossibleFieldSize, static_cast<int64_t>(i + 1));
        info.hasMemo = info.hasMemo || IsMemoType(def.type);
        // Fields are packed without gaps, so each offset is the sum of the widths before it. Alpha
        // 10, Long and Short get the offsets 0, 10 and 14 in a record of 16 bytes.
        info.fieldOffsets.push_back(offset);
        info.fieldWidths.push_back(static_cast<size_t>(FieldByteWidth(def)));
        offset += info.fieldWidths.back();
        info.fields.push_back(def);
    }
    // The decoders do not check their offsets against the record, so the fields must add up to the
    // record size here.
    if (offset != info.recordSize)
        Bad(fileName, TFinding::RecordSizeNotOfTheFields);
    // Passes the field list, 4 bytes, 4 more bytes per field and the table name slot. With 3
    // fields in a version 5 file that is 6 + 4 + 12 + 79 = 101 bytes after 0x78. BuildHeader must
    // leave the same distances.
    pos += 2 * n + 4 + 4 * n + (info.version >= 0x0C ? kNameSlotNew : kNameSlotOld);
    for (size_t i = 0; i < n; ++i) {
        // The jump above may have passed the end; without this check end - pos would wrap around
        // and the search would run far beyond the header.
        need(1, TFinding::HeaderEndsInTheFieldNames);
        const void* nul = std::memchr(p + pos, 0, end - pos);
        if (nul == nullptr)
            Bad(fileName, TFinding::HeaderEndsInTheFieldNames);
        size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (p + pos));
        info.fields[i].name =
            TextFromTable(std::string_view(bytes.data() + pos, length), info.codePage);
        pos += length + 1;
    }
    // The 2 bytes per field after the names are skipped. The sort order name behind them is
    // optional: if it is absent or has no closing zero it stays empty, and the table still opens.
    // Its bytes are kept as they are, not converted.
    if (newFormat && pos + 2 * n < end) {
        pos += 2 * n;
        const void* nul = std::memchr(p + pos, 0, end - pos);
        if (nul != nullptr)
            info.sortOrderName.assign(bytes.data() + pos,
                                      static_cast<const uint8_t*>(nul) - (p + pos));
    }
    return info;
}

// Picks the block size in KB for records of the given size, trying the asked size first and then
// each larger one. Returns 0 when not even one record fits, which callers must check.
int ChooseBlockKb(size_t recordSize, const CreateOptions& options)
{
    // Growing, a block takes the sizes the original engine makes and every reader we know
    // accepts (one reader refuses 8 KB); 16 and 32 KB only in Paradox 5 and later files. The
    // asked size itself is kept when it suffices (an existing table's, whatever it is).
    constexpr int kSizes[] = {1, 2, 4, 16, 32};
    const int largest = options.version >= 0x0A ? 32 : 4;
    auto holds = [&](int kb, uint64_t rows) {
        // Records do not cross blocks, so the division rounds down to whole records per block
        // before multiplying by the number of blocks a file may have.
        const size_t room = static_cast<size_t>(kb) * 1024 - kBlockHeader;
        return room >= recordSize && room / recordSize * static_cast<uint64_t>(kMaxFileBlocks) >= rows;
    };
    // An asked size of 3 leads to the candidates 3, 4, 16 and 32, in rising order, so the first
    // that suffices is the smallest.
    std::vector<int> candidates{std::clamp<int>(options.blockSizeKb, 1, 32)};
    for (int kb : kSizes)
        if (kb > candidates.front())
            candidates.push_back(kb);
    int fitting = 0;  // the smallest block that holds a record
    for (int kb : candidates) {
        if (!holds(kb, 1))
            continue;
        if (fitting == 0)
            fitting = kb;
        // At the limit the size is accepted even if the asked rows do not all fit, since growing
        // further is not wanted.
        if (holds(kb, options.rowsToHold) || kb >= largest)
            return kb;
    }
    return fitting;  // 0 when no block holds a record
}

// Checks the fields before anything is laid out, then writes the header of a table without keys
// and without records. The result is the header only, in a form ParseHeader reads back; no block
// follows it.
std::string BuildHeader(const std::vector<FieldDef>& fields, const CreateOptions& options,
                        const std::string& tableName)
{
    if (fields.empty() || fields.size() > 255)
        throw EParadoxError(tableName + ": a table needs 1 to 255 fields");
    if (options.version < 5 || options.version > 0x0C)
        throw EParadoxError(tableName + ": only tables of Paradox 4 to 7 are created");
    size_t n = fields.size();
    size_t recordSize = 0;
    std::string names;
    std::vector<std::string> seen;
    for (const FieldDef& f : fields) {
        std::string label = tableName + ": field \"" + f.name + "\"";
        if (f.name.empty() || CharCount(f.name) > kMaxFieldName)
            throw EParadoxError(label + ": a field name has 1 to 25 characters");
        for (const std::string& other : seen)
            if (SameText(other, f.name))
                throw EParadoxError(label + " appears twice");
        seen.push_back(f.name);
        // The type is checked before the size, because the valid sizes depend on it.
        if (!IsKnownType(static_cast<uint8_t>(f.type)) || IsMemoType(f.type))
            throw EParadoxError(label + ": type " + FieldTypeName(f.type) + " cannot be created");
        if (!IsValidSize(f.type, f.size))
            throw EParadoxError(label + ": impossible size " + std::to_string(f.size));
        if (f.type == FieldType::Bcd && options.version < 0x0A)
            throw EParadoxError(label + ": BCD needs a Paradox 5 or later table");
        recordSize += static_cast<size_t>(FieldByteWidth(f));
        // The names are joined as the file stores them, in the table's code page with a zero after
        // each, so that their total length is known before the header size is worked out.
        names += TextToTable(f.name, options.codePage);
        names += '\0';
    }
    if (recordSize > 0x7FFF)
        throw EParadoxError(tableName + ": the record is too long");

    const int blockKb = ChooseBlockKb(recordSize, options);
    if (blockKb == 0)
        throw EParadoxError(tableName + ": the record is too long");

    const size_t slot = options.version >= 0x0C ? kNameSlotNew : kNameSlotOld;
    // Offset of the list of field numbers: the fixed part, 2 bytes per field for the list, 4 plus
    // 4 per field, the name slot and the names. The same sum is walked by pos below, and the two
    // must stay in step.
    const size_t fieldNumbers = 0x78 + 6 * n + 4 + slot + names.size();
    const size_t used = fieldNumbers + 2 * n + options.sortOrderName.size() + 1;
    // Rounds up to a multiple of 2048: 300 used bytes give 2048, and 2049 give 4096.
    const size_t headerSize = (used + 0x7FF) / 0x800 * 0x800;
    // 0xF800 is the largest multiple of 2048 that the 16-bit header size can hold.
    if (headerSize > 0xF800)
        throw EParadoxError(tableName + ": the header is too long");

    // The zero fill does real work: it ends the names and sets the record count and the block
    // numbers, which are not written below, to those of an empty table.
    std::string header(headerSize, '\0');
    auto* h = reinterpret_cast<uint8_t*>(header.data());
    PutU16(h + kRecordSize, static_cast<uint32_t>(recordSize));
    PutU16(h + kHeaderSize, static_cast<uint32_t>(headerSize));
    h[kFileType] = kFileTypeUnkeyed;
    h[kBlockSize] = static_cast<uint8_t>(blockKb);
    PutU16(h + kFieldCount, static_cast<uint32_t>(n));
    PutU32(h + 0x25, 0xFF00FF00u);
    h[0x29] = options.sortOrder;
    h[kChangeCount] = 1;
    h[0x2E] = 1;
    h[kVersion] = options.version;
    h[0x3E] = 0x1F;
    h[0x3F] = 0x0F;
    PutU16(h + 0x51, static_cast<uint32_t>(used));
    h[0x56] = 0x20;
    PutU16(h + 0x58, 0x0100u + options.version);
    PutU16(h + 0x5A, 0x0100u + options.version);
    PutU32(h + kUpdateTime, static_cast<uint32_t>(std::time(nullptr)));
    PutU16(h + 0x64, static_cast<uint32_t>(n + 1));
    // Stored relative to 0x58, not to the start of the header.
    PutU16(h + 0x66, static_cast<uint32_t>(fieldNumbers - 0x58));
    PutU16(h + 0x6A, options.codePage);
    h[0x6C] = 1;
    h[0x6D] = 1;
    PutU16(h + 0x6E, static_cast<uint32_t>(fieldNumbers - 0x58 + 2 * n));
    PutU16(h + 0x70, 1);
    size_t pos = 0x78;
    for (const FieldDef& f : fields) {
        h[pos++] = static_cast<uint8_t>(f.type);
        h[pos++] = static_cast<uint8_t>(f.size);
    }
    pos += 4 + 4 * n;
    // Cut in the table's code page, where a character is one byte, so none is split. One byte of
    // the slot is left for the closing zero: at most 78 of 79.
    std::string name = TextToTable(tableName, options.codePage).substr(0, slot - 1);
    std::memcpy(h + pos, name.data(), name.size());
    pos += slot;
    std::memcpy(h + pos, names.data(), names.size());
    pos += names.size();
    // The numbers start at 1 and follow the order of the fields.
    for (size_t i = 0; i < n; ++i, pos += 2)
        PutU16(h + pos, static_cast<uint32_t>(i + 1));
    // The closing zero comes from the fill; the + 1 in the used size makes room for it.
    std::memcpy(h + pos, options.sortOrderName.data(), options.sortOrderName.size());
    return header;
}

namespace {

// Dates alone are shifted, from days counted from the year 1 to days after 30 Dec 1899: a stored
// 693595 gives 1. PassesStoredTest and DecodeNumber share this, so a filter sees the same number
// as a reader.
inline int64_t DecodeWholeNumber(FieldType type, const uint8_t* p, size_t width)
{
    return type == FieldType::Date ? DecodeInteger(p, 4) - kDateOffset : DecodeInteger(p, width);
}

bool IsWholeNumberType(FieldType type)
{
    return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoInc ||
           type == FieldType::Time || type == FieldType::Date;
}

}  // namespace

// Prepares a comparison that PassesStoredTest can make on the raw record without building a Value.
// No result means that the bytes alone cannot settle this comparison, not that no record matches;
// the caller then has to compare decoded values.
std::optional<StoredTest> PrepareStoredTest(const HeaderInfo& info, size_t field, CompareOp op,
                                            const Value& value)
{
    if (field >= info.fields.size())
        return std::nullopt;
    const FieldDef& def = info.fields[field];
    StoredTest test;
    test.offset = info.fieldOffsets[field];
    test.width = info.fieldWidths[field];
    test.type = def.type;
    test.op = op;
    if (def.type == FieldType::Alpha) {
        // Only texts every character of which the code page holds: the bytes of the field
        // then equal the constant's exactly when the texts do.
        if (op != CompareOp::Equal || value.kind() != Value::Kind::Text)
            return std::nullopt;
        test.bytes = TextToTable(value.asText(), info.codePage);
        // Converting back shows whether a character was lost on the way: if one became '?', the
        // bytes would match records that hold a real '?'. A zero inside the text could not match
        // either, since a stored text ends at its first zero.
        if (TextFromTable(test.bytes, info.codePage) != value.asText() ||
            test.bytes.find('\0') != std::string::npos || test.bytes.size() > test.width)
            return std::nullopt;
        return test;
    }
    const bool wholeField = IsWholeNumberType(def.type);
    if (!wholeField && def.type != FieldType::Number && def.type != FieldType::Money)
        return std::nullopt;
    // Whole numbers on both sides are compared as integers, without rounding. For a date field the
    // constant counts days from 30 Dec 1899.
    if (value.kind() == Value::Kind::Integer && wholeField) {
        test.integer = value.asInteger();
        return test;
    }
    // An integer beyond a double's exact range would compare rounded.
    constexpr int64_t kExactInDouble = int64_t{1} << 53;
    // Beyond 2^53 neighbours merge: 9007199254740993 would become 9007199254740992 and match the
    // wrong number.
    if (value.kind() == Value::Kind::Integer &&
        (value.asInteger() > kExactInDouble || value.asInteger() < -kExactInDouble))
        return std::nullopt;
    if (value.kind() == Value::Kind::Integer || value.kind() == Value::Kind::Float) {
        // A whole-number field compared with a constant such as 2.5 also comes here, and its
        // stored value is then converted to double.
        test.real = true;
        test.number = value.asFloat();
        if (std::isnan(test.number))
            return std::nullopt;
        return test;
    }
    return std::nullopt;
}

// Runs a prepared test on one record. The record must have the layout of the header the test was
// prepared with, as offset and width are used unchecked.
bool PassesStoredTest(const StoredTest& test, const uint8_t* record)
{
    const uint8_t* p = record + test.offset;
    if (test.type == FieldType::Alpha) {
        const void* nul = std::memchr(p, 0, test.width);
        const size_t length =
            nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : test.width;
        // The lengths are compared first, so "ab" does not match a stored "abc" and memcmp stays
        // inside both texts.
        return length == test.bytes.size() && std::memcmp(p, test.bytes.data(), length) == 0;
    }
    // A blank passes no numeric test, whatever the operator.
    if (AllZero(p, test.width))
        return false;
    if (test.type == FieldType::Number || test.type == FieldType::Money)
        return Holds(test.op, DecodeDouble(p), test.number);
    const int64_t stored = DecodeWholeNumber(test.type, p, test.width);
    return test.real ? Holds(test.op, static_cast<double>(stored), test.number)
                     : Holds(test.op, stored, test.integer);
}

// Decodes into the caller's view without creating a Value. True says that the type is handled
// here, not that there is a value: for a blank the view is just reset. False leaves Alpha, Bytes
// and the memo types to the caller.
bool DecodeNumber(const HeaderInfo& info, size_t field, const uint8_t* record, FieldView& view)
{
    const FieldDef& def = info.fields[field];
    const uint8_t* p = record + info.fieldOffsets[field];
    const size_t width = info.fieldWidths[field];
    view = {};
    switch (def.type) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Time:
        case FieldType::Date:
            if (!AllZero(p, width)) {
                view.kind = Value::Kind::Integer;
                view.integer = DecodeWholeNumber(def.type, p, width);
            }
            return true;
        case FieldType::Logical:
            if (!AllZero(p, width)) {
                view.kind = Value::Kind::Bool;
                // EncodeField writes 0x80 for false and 0x81 for true; any other byte that is not
                // a blank is read as true.
                view.integer = p[0] != 0x80;
            }
            return true;
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::Bcd:
            if (!AllZero(p, width)) {
                view.kind = Value::Kind::Float;
                view.real = def.type == FieldType::Bcd ? DecodeBcd(p) : DecodeDouble(p);
            }
            return true;
        case FieldType::Timestamp: {
            if (AllZero(p, width))
                return true;
            const double ms = DecodeDouble(p);
            if (!std::isfinite(ms))
                return true;
            // Rounding down keeps the fraction between 0 and 1, also for days before day 0.
            const double days = std::floor(ms / kMsPerDay);
            const double fraction = (ms - days * kMsPerDay) / kMsPerDay;
            const double day = days - kDateOffset;
            view.kind = Value::Kind::Float;
            // In a TDateTime the fraction adds to the size of the number on both sides of zero.
            // Six in the morning of 29 Dec 1899 is day -1 with a fraction of 0.25, which is -1.25
            // and not -0.75.
            view.real = day >= 0 ? day + fraction : day - fraction;
            return true;
        }
        default:
            return false;
    }
}

// The memo argument is the content of the .MB file and is used only for the memo types. The value
// returned holds its own copy of the text or bytes.
Value DecodeField(const HeaderInfo& info, size_t field, const uint8_t* record,
                  std::string_view memo)
{
    const FieldDef& def = info.fields[field];
    const uint8_t* p = record + info.fieldOffsets[field];
    const size_t width = static_cast<size_t>(FieldByteWidth(def));
    // Must come before the blank test, as DecodeMemo judges by the length stored in the field.
    if (IsMemoType(def.type))
        return DecodeMemo(info, field, p, memo);
    if (AllZero(p, width))
        return {};
    if (def.type == FieldType::Alpha) {
        const std::string_view bytes = AlphaBytes(info, field, record);
        // A field whose first byte is zero is null even if other bytes follow it, so an empty text
        // and a blank are the same here.
        if (bytes.empty())
            return {};
        return Value::Text(TextFromTable(bytes, info.codePage));
    }
    // Taken at full width, zeros included, because zero is an ordinary byte in binary data.
    if (def.type == FieldType::Bytes)
        return Value::Text(std::string(reinterpret_cast<const char*>(p), width));
    FieldView view;
    if (!DecodeNumber(info, field, record, view))
        return {};
    switch (view.kind) {
        case Value::Kind::Integer:
            return Value::Integer(view.integer);
        case Value::Kind::Bool:
            return Value::Bool(view.integer != 0);
        case Value::Kind::Float:
            return Value::Float(view.real);
        default:
            return {};
    }
}

// The inverse of DecodeField for a single field. It writes only the bytes of that field, but
// clears them before it converts the value, so a conversion that throws leaves the field blank in
// the record.
void EncodeField(const HeaderInfo& info, size_t field, const Value& value, uint8_t* record)
{
    const FieldDef& def = info.fields[field];
    uint8_t* p = record + info.fieldOffsets[field];
    const size_t width = static_cast<size_t>(FieldByteWidth(def));
    if (IsMemoType(def.type))
        BadValue(info, field, "memo fields are not written");
    std::memset(p, 0, width);
    if (value.isNull())
        return;

    if (def.type == FieldType::Alpha || def.type == FieldType::Bytes) {
        std::string text;
        switch (value.kind()) {
            case Value::Kind::Text:
                text = value.asText();
                break;
            case Value::Kind::Integer:
            case Value::Kind::Bool:
                text = std::to_string(value.asInteger());
                break;
            case Value::Kind::Float: {
                char buffer[64];
                // Fifteen significant digits, so 0.1 is written as 0.1 without the tail of its
                // binary form.
                std::snprintf(buffer, sizeof buffer, "%.15g", value.asFloat());
                text = buffer;
                break;
            }
            case Value::Kind::Null:
                break;
        }
        if (def.type == FieldType::Alpha)
            text = TextToTable(text, info.codePage);
        // A text longer than the field is cut without an error: "abcdef" in a width of 4 becomes
        // "abcd". A shorter one is followed by the zeros set above.
        std::memcpy(p, text.data(), std::min(width, text.size()));
        return;
    }

    // A number field: from a number, a truth value, or a text holding a number.
    double number = 0;
    // The value is kept both as a double and, when it has no fraction, as an integer; the type of
    // the field decides below which one is used.
    bool whole = true;
    int64_t integer = 0;
    switch (value.kind()) {
        case Value::Kind::Integer:
        case Value::Kind::Bool:
            integer = value.asInteger();
            number = static_cast<double>(integer);
            break;
        case Value::Kind::Float:
            number = value.asFloat();
            if (std::isnan(number))
                BadValue(info, field, "not a number");
            // The bound lies just under 2^63, so the cast to int64_t is defined. It also makes
            // infinity count as not whole.
            whole = std::trunc(number) == number && std::fabs(number) < 9.2e18;
            integer = whole ? static_cast<int64_t>(number) : 0;
            break;
        case Value::Kind::Text: {
            std::string text = Trim(value.asText());
            if (text.empty())
                return;  // "" into a number field is a blank
            char* end = nullptr;
            number = std::strtod(text.c_str(), &end);
            // The number must reach to the end of the trimmed text, so "12abc" is refused instead
            // of being stored as 12.
            if (end == nullptr || *end != '\0' || std::isnan(number))
                BadValue(info, field, "\"" + value.asText() + "\" is not a number");
            whole = std::trunc(number) == number && std::fabs(number) < 9.2e18;
            integer = whole ? static_cast<int64_t>(number) : 0;
            break;
        }
        case Value::Kind::Null:
            return;
    }

    // Used by the fields that hold integers: a value such as 2.5 is refused, not rounded, and the
    // limits are inclusive.
    auto integerIn = [&](int64_t low, int64_t high) {
        if (!whole)
            BadValue(info, field, "a whole number is needed");
        if (integer < low || integer > high)
            BadValue(info, field, std::to_string(integer) + " is out of range");
        return integer;
    };
    switch (def.type) {
        case FieldType::Short:
            // -32768 is left out because with its sign bit flipped it would be 00 00, which reads
            // back as a blank. The Long limits leave out -2147483648 for the same reason.
            EncodeInteger(p, 2, integerIn(-32767, 32767));
            break;
        case FieldType::Long:
        case FieldType::AutoInc:
            EncodeInteger(p, 4, integerIn(-2147483647, 2147483647));
            break;
        case FieldType::Date: {
            // The value counts from 30 Dec 1899 and the file from the year 1, so the lowest date
            // is stored as 1 and no date is stored as 0, the blank.
            int64_t day =
                integerIn(1 - kDateOffset, 3652059 - kDateOffset);  // 01.01.0001..31.12.9999
            EncodeInteger(p, 4, day + kDateOffset);
            break;
        }
        case FieldType::Time:
            // Midnight is 0 and is stored as 80 00 00 00, so it stays distinct from a blank time.
            EncodeInteger(p, 4, integerIn(0, kMsPerDay - 1));
            break;
        case FieldType::Logical:
            p[0] = number != 0 ? 0x81 : 0x80;
            break;
        case FieldType::Number:
        case FieldType::Money:
            if (!std::isfinite(number))
                BadValue(info, field, "not a finite number");
            EncodeDouble(p, number);
            break;
        case FieldType::Bcd:
            if (!std::isfinite(number))
                BadValue(info, field, "not a finite number");
            EncodeBcd(info, field, p, number);
            break;
        case FieldType::Timestamp: {
            if (!std::isfinite(number) || std::fabs(number) > 3e6)
                BadValue(info, field, "impossible date and time");
            // Undoes the sign rule of DecodeNumber: -1.25 splits into day -1 and a fraction of
            // 0.25, which is added to the day as time passed. Rounding to whole milliseconds
            // removes the noise of the fraction.
            double day = std::trunc(number);
            double fraction = std::fabs(number - day);
            double ms = (day + kDateOffset) * kMsPerDay + std::round(fraction * kMsPerDay);
            if (ms <= 0)
                BadValue(info, field, "impossible date and time");
            EncodeDouble(p, ms);
            break;
        }
        default:
            BadValue(info, field, "cannot be written");
    }
}

}  // namespace detail

// Value ---------------------------------------------------------------------------------

Value Value::Integer(int64_t v)
{
    Value r;
    r.kind_ = Kind::Integer;
    r.integer_ = v;
    return r;
}

Value Value::Float(double v)
{
    Value r;
    r.kind_ = Kind::Float;
    r.float_ = v;
    return r;
}

Value Value::Text(std::string v)
{
    Value r;
    r.kind_ = Kind::Text;
    r.text_ = std::move(v);
    return r;
}

Value Value::Bool(bool v)
{
    Value r;
    r.kind_ = Kind::Bool;
    // Shares integer_ with whole numbers, so asInteger, asFloat and the comparison need no case of
    // their own for truth values.
    r.integer_ = v ? 1 : 0;
    return r;
}

int64_t Value::asInteger() const
{
    // The cast drops the fraction, so -2.7 gives -2. The check comes first because casting a
    // double outside the range is undefined; such values and NaN give 0.
    if (kind_ == Kind::Float)
        return std::fabs(float_) < 9.2e18 ? static_cast<int64_t>(float_) : 0;
    return integer_;
}

double Value::asFloat() const
{
    return kind_ == Kind::Float ? float_ : static_cast<double>(integer_);
}

// The kinds must agree before the values count: Integer 1, Float 1.0 and Bool true are three
// different values. Two nulls are equal, while a Float holding NaN does not equal even itself.
bool Value::operator==(const Value& other) const
{
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::Float:
            return float_ == other.float_;
        case Kind::Text:
            return text_ == other.text_;
        default:
            return integer_ == other.integer_;
    }
}

}  // namespace paradox
