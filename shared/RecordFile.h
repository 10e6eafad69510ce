#pragma once

// Small files that stand for a change under way (the record of a media plan's batch, of a price
// conversion, of a restore of the tables): written beside their place and renamed into it, so
// that one is whole or absent, and read back only when it is a regular file whose length and
// checksum hold. Read errors say in Russian what is wrong with the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/db/paradox/FileLayer.h"
#include "platform/rtl/Exceptions.h"

// A record that cannot be used: not a regular file, cut off, damaged or of another kind.
class ERecordFile : public Exception {
public:
    using Exception::Exception;
};

// The bytes of a record as they are put together.
class TRecordWriter {
public:
    void U8(uint8_t value) { bytes_ += static_cast<char>(value); }
    void U64(uint64_t value);
    void I64(int64_t value) { U64(static_cast<uint64_t>(value)); }
    void F64(double value);
    void Text(std::string_view text);
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The bytes of a record as they are taken apart: reading past the end throws ERecordFile.
class TRecordReader {
public:
    TRecordReader(std::string_view bytes, std::string what) : bytes_(bytes), what_(std::move(what))
    {}
    uint8_t U8();
    uint64_t U64();
    int64_t I64() { return static_cast<int64_t>(U64()); }
    double F64();
    std::string Text();
    // A count of items each at least `itemBytes` long: one the bytes left cannot hold is damage.
    size_t Count(size_t itemBytes);
    bool AtEnd() const { return at_ == bytes_.size(); }
    [[noreturn]] void Damaged(const std::string& why) const;

private:
    std::string_view Take(size_t size);

    std::string_view bytes_;
    std::string what_;
    size_t at_ = 0;
};

// The largest record file: far above a conversion of every price of a station's grids or a
// batch of a media plan, and read and checked in a fraction of a second. Refused on its size,
// before anything of it is read.
inline constexpr uint64_t LargestRecordBytes = uint64_t{16} << 20;

// A record as its file holds it: magic, length, payload and checksum.
std::string RecordBytes(std::string_view magic, const std::string& payload);
// The payload of a record's bytes; ERecordFile naming `named` when they are not one whole record
// of this kind.
std::string RecordPayload(std::string_view bytes, std::string_view magic, const std::string& named);

// Writes the record whole: magic, length, payload and checksum into `<path>.part`, synced and
// renamed to `path` (a record there is replaced). ERecordFile, with nothing written, for a
// record larger than LargestRecordBytes. `files`: where the writes go (tests).
void WriteRecordFile(const std::filesystem::path& path, std::string_view magic,
                     const std::string& payload, paradox::FileLayer* files = nullptr);

// The payload of the record; nullopt when there is none. ERecordFile when the file is no
// regular file, cannot be read, or is not a whole record of this kind: its size and header are
// checked before the rest is read. `what` names the record in the messages.
std::optional<std::string> ReadRecordFile(const std::filesystem::path& path, std::string_view magic,
                                          const std::string& what);

// Removes the record and what a write cut off left beside it. Throws EInOutError when one of
// them stays.
void RemoveRecordFile(const std::filesystem::path& path, paradox::FileLayer* files = nullptr);

// What a file holds, so that a record can name the file it belongs to: its length and a
// checksum of its bytes. ERecordFile when it is missing, no regular file or unreadable, or
// larger than `largest` bytes (refused on its size, before it is read).
std::string FileFingerprint(const std::filesystem::path& path, const std::string& what,
                            uint64_t largest);
// Whether the file has the length a fingerprint names, by its size alone: the cheap look
// before the whole file is read for its checksum. ERecordFile when the file is missing or no
// regular file, or the fingerprint is none.
bool SameFileLength(const std::string& fingerprint, const std::filesystem::path& path,
                    const std::string& what);
