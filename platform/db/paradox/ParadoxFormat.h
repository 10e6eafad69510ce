#pragma once

// The byte layout of Paradox table files: the header, the blocks and the value encodings.
// Internal to the engine; ParadoxTable.h is the public face.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"

namespace paradox::detail {

// Header offsets used by the engine.
constexpr size_t kRecordSize = 0x00;
constexpr size_t kHeaderSize = 0x02;
constexpr size_t kFileType = 0x04;
constexpr size_t kBlockSize = 0x05;
constexpr size_t kRecordCount = 0x06;
constexpr size_t kUsedBlocks = 0x0A;
constexpr size_t kFileBlocks = 0x0C;
constexpr size_t kFirstBlock = 0x0E;
constexpr size_t kLastBlock = 0x10;
// A run-time pointer slot that other programs leave as garbage; we keep a statement
// counter there so another process notices every change, even several within one tick of
// the file time stamp.
constexpr size_t kStatementCounter = 0x16;
constexpr size_t kFieldCount = 0x21;
constexpr size_t kKeyFieldCount = 0x23;
constexpr size_t kChangeCount = 0x2D;
constexpr size_t kVersion = 0x39;
constexpr size_t kMaxBlocks = 0x3A;
constexpr size_t kAutoInc = 0x49;
constexpr size_t kFirstFreeBlock = 0x4D;
constexpr size_t kUpdateTime = 0x60;  // 4.x and later only
// The fixed part a statement rewrites: up to and including the update time of 4.x+ files.
constexpr size_t kFixedHeaderOld = 0x58;
constexpr size_t kFixedHeaderNew = 0x64;
constexpr size_t kBlockHeader = 6;
constexpr uint8_t kFileTypeKeyed = 0;
constexpr uint8_t kFileTypeUnkeyed = 2;
constexpr int kMaxFileBlocks = 0xFFFF;
// The longest table file the format allows: a header of up to 64 KB and that many blocks of the
// largest size, 32 KB. The files of a table's family are held to it too.
constexpr uint64_t kMostTableBytes = 0xFFFF + uint64_t{kMaxFileBlocks} * 32 * 1024;

inline uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// What the header says, checked for sanity.
struct HeaderInfo {
    size_t recordSize = 0;
    size_t headerSize = 0;
    uint8_t fileType = 0;
    uint8_t blockSizeKb = 0;
    int32_t recordCount = 0;
    uint16_t usedBlocks = 0;
    uint16_t fileBlocks = 0;
    uint16_t firstBlock = 0;
    uint16_t lastBlock = 0;
    uint16_t firstFreeBlock = 0;
    uint8_t version = 0;
    uint8_t sortOrder = 0;
    uint16_t codePage = 0;
    uint32_t autoIncValue = 0;
    std::string sortOrderName;
    std::vector<FieldDef> fields;
    std::vector<size_t> fieldOffsets;
    std::vector<size_t> fieldWidths;  // bytes of each field in a record
    bool hasMemo = false;

    size_t BlockBytes() const { return static_cast<size_t>(blockSizeKb) * 1024; }
    size_t BlockCapacity() const { return (BlockBytes() - kBlockHeader) / recordSize; }
    size_t FixedHeaderBytes() const { return version >= 5 ? kFixedHeaderNew : kFixedHeaderOld; }
};

// What the engine found, in its own words (English, for its messages).
std::string DescribeFinding(const TFailureFinding& finding);

// Parses and checks a header; `bytes` is the start of the file (all of the header when the
// file is that long). Throws EParadoxError naming `fileName` when the header is unusable, with
// its finding (cause Damaged, or Refused for an encrypted table).
HeaderInfo ParseHeader(std::string_view bytes, const std::string& fileName);

// The block size in KB of a new table (CreateOptions), 0 when no block holds a record.
int ChooseBlockKb(size_t recordSize, const CreateOptions& options);

// The header bytes of a new empty unkeyed table. Throws EParadoxError on bad definitions.
std::string BuildHeader(const std::vector<FieldDef>& fields, const CreateOptions& options,
                        const std::string& tableName);

// Text between the API (UTF-8) and the table's code page.
std::string TextFromTable(std::string_view bytes, uint16_t codePage);
// The same into `text`, its memory reused.
void AssignTextFromTable(std::string_view bytes, uint16_t codePage, std::string& text);
// An Alpha field's bytes up to its first zero byte (empty when blank).
std::string_view AlphaBytes(const HeaderInfo& info, size_t field, const uint8_t* record);
std::string TextToTable(std::string_view utf8, uint16_t codePage);

// One field of a record. `memo` is the .MB file's bytes (may be empty).
Value DecodeField(const HeaderInfo& info, size_t field, const uint8_t* record,
                  std::string_view memo);
// A field of a fixed-width number type (not Alpha, Bytes or a memo type) into `view`;
// false for the other types.
bool DecodeNumber(const HeaderInfo& info, size_t field, const uint8_t* record, FieldView& view);
// See TableSnapshot::PrepareTest and Passes.
std::optional<StoredTest> PrepareStoredTest(const HeaderInfo& info, size_t field, CompareOp op,
                                            const Value& value);
bool PassesStoredTest(const StoredTest& test, const uint8_t* record);
// Throws EParadoxError (naming the field) when the value does not fit the field.
void EncodeField(const HeaderInfo& info, size_t field, const Value& value, uint8_t* record);

}  // namespace paradox::detail
