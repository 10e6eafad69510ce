/*
 * Builds small tables through the table engine, damages them byte by byte and reads them back for
 * the tests. The patch functions go round the engine and write straight into the file. Those that
 * work on a block first read the file's current header to find it, so blocks must be patched while
 * the header's sizes are still right. Two readers give the verdict, pxlib and the engine, and both
 * return nothing for a table they cannot read, which differs from the empty list of a table
 * without records.
 */
#include "tablefix/TableFixtures.h"

extern "C" {
#include <paradox.h>
}

#include <fstream>
#include <stdexcept>

#include "platform/db/paradox/ParadoxTable.h"

namespace {

// Low byte first, as the file's headers store numbers: 996 (0x03E4) becomes E4 03. The string must
// already reach past at + 1.
void Put16(std::string& s, size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Blocks count from 1: with a 2048-byte header and 1 KB blocks, block 3 starts at 2048 + 2 * 1024
// = 4096. Zero is not a valid number, as the unsigned n - 1 would wrap round.
long long BlockPosition(const TTableHeader& h, unsigned n)
{
    return h.HeaderSize + static_cast<long long>(n - 1) * h.MaxTableSize * 1024;
}

// pxlib reports through this; the oracle only wants the verdict, not the chatter.
void QuietPxlib(pxdoc_t*, int, const char*, void*) {}

}  // namespace

std::filesystem::path WriteFixtureTable(const std::filesystem::path& file, const TFixtureTable& t)
{
    using namespace paradox;
    CreateOptions options;
    options.blockSizeKb = static_cast<uint8_t>(t.blockKb);
    options.rowsToHold = 0;  // the block size the fixture asks for, whatever the rows
    // QTY takes two bytes of the record and NAME the rest, so a record size of 12 gives a name of
    // 10 characters. The size must leave room for the longest "R<i>".
    ParadoxTable::Create(
        file, {{"NAME", FieldType::Alpha, t.recordSize - 2}, {"QTY", FieldType::Short, 2}},
        options);
    auto table = ParadoxTable::Open(file);
    WriteStatement statement(*table);
    for (int i = 0; i < t.records; ++i)
        statement.Append({Value::Text("R" + std::to_string(i)), Value::Integer(i)});
    statement.Commit();
    return file;
}

void PatchBytes(const std::filesystem::path& file, long long offset, const std::string& bytes)
{
    // Opening for both reading and writing keeps the existing contents; output mode alone would
    // empty the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed through the later calls, so a missing file ends here
    // too.
    if (!f)
        throw std::runtime_error("cannot patch " + file.string());
}

void PatchU16(const std::filesystem::path& file, long long offset, uint16_t value)
{
    std::string bytes(2, '\0');
    Put16(bytes, 0, value);
    PatchBytes(file, offset, bytes);
}

// The shifts work on the unsigned value, so negative numbers keep their two's complement bytes:
// 300 becomes 2C 01 00 00, and -1 four bytes of FF.
void PatchS32(const std::filesystem::path& file, long long offset, int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] =
            static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    PatchBytes(file, offset, bytes);
}

// The buffer starts as zeros and the read is not checked: a missing or short file gives zeros for
// the bytes it lacks, not an error.
TTableHeader ReadHeader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    TTableHeaderBytes bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return DecodeTableHeader(bytes);
}

// A block beyond the end of the file reads as zeros in all three fields.
TBlockHeader ReadBlock(const std::filesystem::path& file, unsigned n)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(BlockPosition(ReadHeader(file), n));
    unsigned char b[6] = {};
    in.read(reinterpret_cast<char*>(b), 6);
    TBlockHeader h;
    h.Next = static_cast<uint16_t>(b[0] | (b[1] << 8));
    h.Prev = static_cast<uint16_t>(b[2] | (b[3] << 8));
    // The cast to a signed type restores the mark of an empty block: F4 FF is -12, minus one
    // record of 12 bytes.
    h.LastOffset = static_cast<int16_t>(b[4] | (b[5] << 8));
    return h;
}

// Replaces only the block's 6-byte header; the records behind it stay as they were.
void PatchBlock(const std::filesystem::path& file, unsigned n, const TBlockHeader& header)
{
    std::string bytes(6, '\0');
    Put16(bytes, 0, header.Next);
    Put16(bytes, 2, header.Prev);
    Put16(bytes, 4, static_cast<uint16_t>(header.LastOffset));
    PatchBytes(file, BlockPosition(ReadHeader(file), n), bytes);
}

void TruncateFile(const std::filesystem::path& file, long long size)
{
    std::filesystem::resize_file(file, static_cast<uintmax_t>(size));
}

// One unreadable record voids the whole result, so a partly readable table never passes as a
// shorter one.
std::optional<std::vector<int>> PxlibQuantities(const std::filesystem::path& file)
{
    pxdoc_t* doc = PX_new2(QuietPxlib, nullptr, nullptr, nullptr);
    if (!doc)
        return std::nullopt;
    std::optional<std::vector<int>> result;
    if (PX_open_file(doc, file.c_str()) >= 0) {
        const int count = PX_get_num_records(doc);
        const int recordSize = doc->px_head->px_recordsize;
        std::vector<char> record(static_cast<size_t>(recordSize));
        std::vector<int> quantities;
        bool sound = true;
        for (int i = 0; i < count && sound; ++i) {
            if (!PX_get_record(doc, i, record.data())) {
                sound = false;
                break;
            }
            // QTY is the last two bytes of the record, whatever its size. Unlike the headers,
            // record data is stored high byte first and with the sign bit flipped: 2 is 80 02, and
            // the exclusive or with 0x8000 gives 2 again. A negative number would come out as a
            // large positive one, but the fixtures hold none.
            const auto hi = static_cast<unsigned char>(record[static_cast<size_t>(recordSize) - 2]);
            const auto lo = static_cast<unsigned char>(record[static_cast<size_t>(recordSize) - 1]);
            quantities.push_back(static_cast<int>(((hi << 8) | lo) ^ 0x8000u));
        }
        if (sound)
            result = quantities;
        PX_close(doc);
    }
    PX_delete(doc);
    return result;
}

std::optional<std::vector<int>> EngineQuantities(const std::filesystem::path& file)
{
    try {
        paradox::OpenOptions options;
        options.mode = paradox::OpenMode::ReadOnly;
        auto table = paradox::ParadoxTable::Open(file, options);
        // Opening can succeed on a damaged table, with the damage listed instead of thrown, so
        // this list must be checked as well.
        if (!table->Damage().empty())
            return std::nullopt;
        const auto qty = table->FindField("QTY");
        if (!qty)
            return std::nullopt;
        std::vector<int> quantities;
        for (size_t i = 0; i < table->RecordCount(); ++i)
            quantities.push_back(static_cast<int>(table->Get(i, *qty).asInteger()));
        return quantities;
    } catch (const paradox::EParadoxError&) {
        return std::nullopt;
    }
}

// The dropped range includes its start but not its end: Quantities(5, 1, 3) gives 0, 3, 4. The
// default range from 0 to 0 drops nothing.
std::vector<int> Quantities(int count, int dropFrom, int dropTo)
{
    std::vector<int> q;
    for (int i = 0; i < count; ++i)
        if (i < dropFrom || i >= dropTo)
            q.push_back(i);
    return q;
}
