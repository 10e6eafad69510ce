#pragma once

// Helpers for the engine's tests only: a strict check of the layout our writes promise, and
// byte access to table files.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/db/paradox/ParadoxTable.h"

#include "platform/testing/TempFolder.h"

namespace paradox {

// Readable values in test failures.
inline void PrintTo(const Value& v, std::ostream* os)
{
    switch (v.kind()) {
        case Value::Kind::Null:
            *os << "null";
            break;
        case Value::Kind::Integer:
            *os << v.asInteger();
            break;
        case Value::Kind::Float:
            *os << v.asFloat() << "f";
            break;
        case Value::Kind::Bool:
            *os << (v.asBool() ? "true" : "false");
            break;
        case Value::Kind::Text:
            *os << '"' << v.asText() << '"';
            break;
    }
}

}  // namespace paradox

namespace paradox::testing {

inline unsigned U16(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t U32(const std::string& b, size_t at)
{
    return U16(b, at) | (U16(b, at + 2) << 16);
}
inline void SetU16(std::string& b, size_t at, unsigned v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Empty when the file has exactly the layout the engine writes: exact counts, blocks 1..n in
// physical order, chained both ways, full except the last, file exactly n blocks long.
inline std::string LayoutProblem(const std::filesystem::path& file)
{
    const std::string b = ReadWholeFile(file);
    if (b.size() < 0x78)
        return "short file";
    const size_t recordSize = U16(b, 0), headerSize = U16(b, 2),
                 blockBytes = static_cast<uint8_t>(b[5]) * 1024u;
    const size_t count = U32(b, 6), used = U16(b, 0x0A), total = U16(b, 0x0C), first = U16(b, 0x0E),
                 last = U16(b, 0x10), free = U16(b, 0x4D), maxBlocks = U16(b, 0x3A);
    if (used != total || last != total || maxBlocks != total || free != 0)
        return "block counts disagree";
    if (first != (total ? 1u : 0u))
        return "first block wrong";
    if (b.size() != headerSize + total * blockBytes)
        return "file length wrong";
    const size_t capacity = (blockBytes - 6) / recordSize;
    size_t sum = 0;
    for (size_t k = 1; k <= total; ++k) {
        size_t at = headerSize + (k - 1) * blockBytes;
        if (U16(b, at) != (k < total ? k + 1 : 0))
            return "next link of block " + std::to_string(k);
        if (U16(b, at + 2) != k - 1)
            return "prev link of block " + std::to_string(k);
        int offset = static_cast<int16_t>(U16(b, at + 4));
        if (offset < 0 || offset % static_cast<int>(recordSize) != 0)
            return "offset of block " + std::to_string(k);
        size_t n = static_cast<size_t>(offset) / recordSize + 1;
        if (n > capacity || (k < total && n != capacity))
            return "fill of block " + std::to_string(k);
        sum += n;
    }
    if (sum != count)
        return "record count " + std::to_string(count) + " vs " + std::to_string(sum);
    return {};
}

}  // namespace paradox::testing
