#include "tablefix/TableFixtures.h"

extern "C" {
#include <paradox.h>
}

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/db/paradox/ParadoxTable.h"

namespace {

void Put16(std::string& s, size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutBytes(std::string& s, size_t at, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        s[at++] = static_cast<char>(b);
}

long long BlockPosition(const TTableHeader& h, unsigned n)
{
    return h.HeaderSize + static_cast<long long>(n - 1) * h.MaxTableSize * 1024;
}

// pxlib reports through this; the oracle only wants the verdict, not the chatter.
void QuietPxlib(pxdoc_t*, int, const char*, void*) {}

}  // namespace

std::string MakeFixtureTable(const TFixtureTable& t)
{
    const int blockBytes = t.blockKb * 1024;
    const int perBlock = (blockBytes - 6) / t.recordSize;
    const int blocks = (t.records + perBlock - 1) / perBlock;
    std::string h(0x800, '\0');
    Put16(h, 0x00, t.recordSize);
    Put16(h, 0x02, 0x800);
    h[0x04] = 2;
    h[0x05] = static_cast<char>(t.blockKb);
    Put32(h, 0x06, t.records);
    Put16(h, 0x0A, blocks);
    Put16(h, 0x0C, blocks);
    Put16(h, 0x0E, blocks ? 1 : 0);
    Put16(h, 0x10, blocks);
    PutBytes(h, 0x21, {2, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0x8F});
    PutBytes(h, 0x2D, {2, 1});
    h[0x39] = 0x0C;
    Put16(h, 0x3A, blocks);
    PutBytes(h, 0x3E, {0x1F, 0x0F});
    Put16(h, 0x51, 0x1A1);
    h[0x56] = 0x20;
    Put16(h, 0x58, 0x10C);
    Put16(h, 0x5A, 0x10C);
    PutBytes(h, 0x64, {3, 0, 0x3E, 1, 0, 0, 0xE3, 4, 1, 1, 0x42, 1, 1, 0});
    PutBytes(h, 0x78, {1, t.recordSize - 2, 3, 2});
    std::memcpy(&h[0x88], "TEST.DB", 7);
    std::memcpy(&h[0x18D], "NAME\0QTY\0", 9);
    PutBytes(h, 0x196, {1, 0, 2, 0});
    std::memcpy(&h[0x19A], "ancyrr", 6);

    std::string file = h;
    int written = 0;
    for (int b = 1; b <= blocks; ++b) {
        const int inBlock = std::min(perBlock, t.records - written);
        std::string block(blockBytes, '\0');
        Put16(block, 0, b < blocks ? b + 1 : 0);
        Put16(block, 2, b - 1);
        Put16(block, 4, static_cast<uint16_t>((inBlock - 1) * t.recordSize));
        for (int i = 0; i < inBlock; ++i) {
            const int number = written + i;
            const std::string name = "R" + std::to_string(number);
            const size_t at = 6 + static_cast<size_t>(i) * t.recordSize;
            std::memcpy(&block[at], name.data(), name.size());
            const unsigned stored = static_cast<unsigned>(number) ^ 0x8000u;
            block[at + t.recordSize - 2] = static_cast<char>(stored >> 8);
            block[at + t.recordSize - 1] = static_cast<char>(stored & 0xFF);
        }
        written += inBlock;
        file += block;
    }
    return file;
}

void PatchBytes(const std::filesystem::path& file, long long offset, const std::string& bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot patch " + file.string());
}

void PatchU16(const std::filesystem::path& file, long long offset, uint16_t value)
{
    std::string bytes(2, '\0');
    Put16(bytes, 0, value);
    PatchBytes(file, offset, bytes);
}

void PatchS32(const std::filesystem::path& file, long long offset, int32_t value)
{
    std::string bytes(4, '\0');
    Put32(bytes, 0, static_cast<uint32_t>(value));
    PatchBytes(file, offset, bytes);
}

TTableHeader ReadHeader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    TTableHeaderBytes bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return DecodeTableHeader(bytes);
}

TBlockHeader ReadBlock(const std::filesystem::path& file, unsigned n)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(BlockPosition(ReadHeader(file), n));
    unsigned char b[6] = {};
    in.read(reinterpret_cast<char*>(b), 6);
    TBlockHeader h;
    h.Next = static_cast<uint16_t>(b[0] | (b[1] << 8));
    h.Prev = static_cast<uint16_t>(b[2] | (b[3] << 8));
    h.LastOffset = static_cast<int16_t>(b[4] | (b[5] << 8));
    return h;
}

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

std::vector<int> Quantities(int count, int dropFrom, int dropTo)
{
    std::vector<int> q;
    for (int i = 0; i < count; ++i)
        if (i < dropFrom || i >= dropTo)
            q.push_back(i);
    return q;
}
