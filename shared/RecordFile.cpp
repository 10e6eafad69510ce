/*
 * Stores a payload as magic, eight-byte length, payload and a SHA-256 of all that precedes it, and
 * accepts it back only when each of these agrees. Writing clears the old record, fills a part
 * file, syncs it and renames it into place. Reading checks the file's type, size and header before
 * loading it whole for RecordPayload to verify. Fingerprints of other files reuse the same number
 * coding and hash. Unusable input is reported as ERecordFile, failed creation or closing of the
 * part file as EInOutError.
 */
#include "shared/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <QCryptographicHash>

#include "platform/rtl/UniqueFd.h"
#include "shared/ErrorReport.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t HashBytes = 32;
constexpr size_t LengthBytes = 8;

std::string Sha256(std::string_view bytes)
{
    // fromRawData borrows the bytes without copying, which is enough as the hash is finished
    // within the call.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
        QCryptographicHash::Sha256);
    return {hash.constData(), static_cast<size_t>(hash.size())};
}

// Opens a file for reading only when it is a regular file: a FIFO or a device in its place
// would hold the window at the open or the read. An invalid descriptor when there is none.
UniqueFd OpenRegular(const fs::path& path, const std::string& what)
{
    // With O_NONBLOCK, opening a FIFO for reading returns at once instead of waiting for a writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        // A missing file is not an error here: ReadRecordFile turns it into nullopt, while the
        // fingerprint functions throw.
        if (errno == ENOENT)
            return fd;
        throw ERecordFile(what + " " + path.string() + " не открывается: " +
                          FileErrorCauseText(errno, path.filename().string()));
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw ERecordFile(what + " " + path.string() + " не является обычным файлом");
    return fd;
}

uint64_t SizeOf(const UniqueFd& fd)
{
    struct stat st {};
    ::fstat(fd.get(), &st);
    return static_cast<uint64_t>(st.st_size);
}

std::string SizeText(uint64_t bytes)
{
    // Whole megabytes are rounded down: 1048575 is shown in bytes, 16777216 as 16 МБ.
    return bytes < (uint64_t{1} << 20) ? std::to_string(bytes) + " байт"
                                       : std::to_string(bytes >> 20) + " МБ";
}

// Refuses a file larger than `largest` on its size alone.
void CheckSize(uint64_t size, uint64_t largest, const std::string& named)
{
    if (size > largest)
        throw ERecordFile(named + ": размер " + SizeText(size) +
                          " больше допустимого для такого файла (" + SizeText(largest) + ")");
}

// `size` bytes at `offset`; fewer only where the file ends.
std::string ReadAt(const UniqueFd& fd, uint64_t offset, size_t size, const std::string& named)
{
    std::string bytes(size, '\0');
    try {
        bytes.resize(paradox::ReadFileAt(fd.get(), bytes.data(), bytes.size(), offset));
    } catch (const EInOutError& error) {
        // Turned into ERecordFile, so callers meet a failed read as the same type as a damaged
        // record.
        throw ERecordFile(named + " не читается: " + FailureText(error));
    }
    return bytes;
}

fs::path PartPath(const fs::path& path)
{
    fs::path part = path;
    // Appends to the name itself, so "a.rec" becomes "a.rec.part" in the same folder, and the
    // later rename stays within it.
    part += ".part";
    return part;
}

}  // namespace

void TRecordWriter::U64(uint64_t value)
{
    // Lowest byte first whatever the machine's own order: 0x0102 is stored as 02 01 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i)
        bytes_ += static_cast<char>(value >> (8 * i));
}

void TRecordWriter::F64(double value)
{
    uint64_t bits = 0;
    // Copies the bit pattern, so the value comes back exactly, with no rounding through text.
    std::memcpy(&bits, &value, sizeof bits);
    U64(bits);
}

void TRecordWriter::Text(std::string_view text)
{
    // The length goes first, so the text may hold any bytes, zero bytes included.
    U64(text.size());
    bytes_ += text;
}

std::string_view TRecordReader::Take(size_t size)
{
    // `at_` never passes the end, so the subtraction cannot wrap; adding `size` to `at_` instead
    // could overflow. The returned view points into the caller's bytes, which must outlive the
    // reader.
    if (size > bytes_.size() - at_)
        Damaged("обрывается");
    const std::string_view part = bytes_.substr(at_, size);
    at_ += size;
    return part;
}

uint8_t TRecordReader::U8()
{
    return static_cast<uint8_t>(Take(1)[0]);
}

uint64_t TRecordReader::U64()
{
    const std::string_view bytes = Take(8);
    uint64_t value = 0;
    // Goes from the last byte to the first, the reverse of how TRecordWriter::U64 lays them down.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    return value;
}

double TRecordReader::F64()
{
    const uint64_t bits = U64();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string TRecordReader::Text()
{
    const uint64_t size = U64();
    // Checked on the full 64 bits before the cast, so a huge length cannot be cut down to one that
    // seems to fit.
    if (size > bytes_.size() - at_)
        Damaged("обрывается");
    return std::string(Take(static_cast<size_t>(size)));
}

size_t TRecordReader::Count(size_t itemBytes)
{
    const uint64_t count = U64();
    // Divides rather than multiplies, because a damaged count times the item size could overflow.
    // With 100 bytes left and items of 8, up to 12 pass. An `itemBytes` of 0 turns the check off.
    if (itemBytes > 0 && count > (bytes_.size() - at_) / itemBytes)
        Damaged("повреждена (неверное число элементов)");
    return static_cast<size_t>(count);
}

void TRecordReader::Damaged(const std::string& why) const
{
    throw ERecordFile(what_ + " " + why);
}

std::string RecordBytes(std::string_view magic, const std::string& payload)
{
    std::string bytes(magic);
    TRecordWriter length;
    length.U64(payload.size());
    bytes += length.Bytes();
    bytes += payload;
    // The hash is computed before it is appended, so it covers magic, length and payload but not
    // itself.
    bytes += Sha256(bytes);
    return bytes;
}

std::string RecordPayload(std::string_view bytes, std::string_view magic, const std::string& named)
{
    const size_t headerBytes = magic.size() + LengthBytes;
    // The size test must come first: it keeps the subtraction below from wrapping. With a magic of
    // 4 bytes and a payload of 10 the whole is 54 bytes, and 54 - 12 - 32 gives back 10.
    if (bytes.size() < headerBytes + HashBytes || bytes.substr(0, magic.size()) != magic)
        throw ERecordFile(named + " повреждена или другого вида");
    if (TRecordReader(bytes.substr(magic.size(), LengthBytes), named).U64() !=
        bytes.size() - headerBytes - HashBytes)
        throw ERecordFile(named + " обрывается или повреждена");
    const size_t hashAt = bytes.size() - HashBytes;
    if (Sha256(bytes.substr(0, hashAt)) != bytes.substr(hashAt))
        throw ERecordFile(named + " повреждена (не сходится контрольная сумма)");
    return std::string(bytes.substr(headerBytes, hashAt - headerBytes));
}

void WriteRecordFile(const fs::path& path, std::string_view magic, const std::string& payload,
                     paradox::FileLayer* files)
{
    paradox::FileLayer& layer = files ? *files : paradox::SystemFiles();
    // One that could not be read back is not written.
    CheckSize(magic.size() + LengthBytes + payload.size() + HashBytes, LargestRecordBytes,
              "Файл " + path.string());
    // Also clears a leftover part file, on which O_EXCL below would fail. From here until the
    // rename there is no record at `path`, so a failure in between leaves none rather than the old
    // one. The size check above comes earlier, so a refused payload leaves the old record alone.
    RemoveRecordFile(path, files);
    const std::string bytes = RecordBytes(magic, payload);
    const fs::path part = PartPath(path);
    UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd)
        throw EInOutError("Не удалось создать файл " + part.string() + ": " +
                          FileErrorCauseText(errno, part.filename().string()));
    layer.Write(fd.get(), bytes.data(), bytes.size(), 0);
    // The contents must reach the disk before the rename; otherwise a power cut could leave the
    // final name on an incomplete file.
    layer.Sync(fd.get());
    // Closed explicitly, before the rename, so that an error reported only at closing stops the
    // record from taking its place.
    if (fd.close() != 0)
        throw EInOutError("Не удалось записать файл " + part.string() + ": " +
                          FileErrorCauseText(errno, part.filename().string()));
    layer.Rename(part, path);
    // Syncing the folder makes the rename itself last through a power cut.
    layer.SyncFolder(path.parent_path());
}

std::optional<std::string> ReadRecordFile(const fs::path& path, std::string_view magic,
                                          const std::string& what)
{
    const UniqueFd fd = OpenRegular(path, what);
    if (!fd)
        return std::nullopt;
    const std::string named = what + " " + path.string();
    // Size and header first: what is not a record of this kind is refused before it is read.
    const uint64_t size = SizeOf(fd);
    CheckSize(size, LargestRecordBytes, named);
    const size_t headerBytes = magic.size() + LengthBytes;
    const auto checkHeader = [&](std::string_view bytes) {
        // `size` is the whole file's, while `bytes` may hold just the header; both are tested, as
        // the file can shrink after its size was taken.
        if (size < headerBytes + HashBytes || bytes.size() < headerBytes ||
            bytes.substr(0, magic.size()) != magic)
            throw ERecordFile(named + " повреждена или другого вида");
        TRecordReader length(bytes.substr(magic.size(), LengthBytes), named);
        if (length.U64() != size - headerBytes - HashBytes)
            throw ERecordFile(named + " обрывается или повреждена");
    };
    checkHeader(ReadAt(fd, 0, headerBytes, named));
    // Read again from the start, header included, so RecordPayload judges one complete set of
    // bytes and not two separate reads.
    const std::string bytes = ReadAt(fd, 0, static_cast<size_t>(size), named);
    if (bytes.size() != size)
        throw ERecordFile(named + " обрывается или повреждена");
    return RecordPayload(bytes, magic, named);
}

void RemoveRecordFile(const fs::path& path, paradox::FileLayer* files)
{
    paradox::FileLayer& layer = files ? *files : paradox::SystemFiles();
    // What a cut-off write leaves: the part file, and from the table files of earlier
    // versions their journals and the journals set aside beside them.
    const std::string leftovers = PartPath(path).filename().string();
    // Collected first and removed afterwards, so the folder does not change while it is being
    // listed.
    std::vector<fs::path> gone;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path(), error))
        if (entry.path().filename().string().starts_with(leftovers))
            gone.push_back(entry.path());
    // Does not follow links, so a link whose target is gone is still found and removed. A status
    // that cannot be read is not `not_found` either, so removal is still attempted.
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found)
        gone.push_back(path);
    for (const fs::path& file : gone)
        layer.Remove(file);
    if (!gone.empty())
        layer.SyncFolder(path.parent_path());
}

std::string FileFingerprint(const fs::path& path, const std::string& what, uint64_t largest)
{
    const UniqueFd fd = OpenRegular(path, what);
    const std::string named = what + " " + path.string();
    if (!fd)
        throw ERecordFile(named + " не найден");
    const uint64_t size = SizeOf(fd);
    CheckSize(size, largest, named);
    TRecordWriter fingerprint;
    // The result is 40 bytes: eight of length, then the 32 of the hash. SameFileLength relies on
    // the length standing first.
    fingerprint.U64(size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Read in blocks of 1 MiB, so memory use does not grow with the file.
    std::vector<char> block(1 << 20);
    uint64_t offset = 0;
    try {
        for (;;) {
            const size_t got = paradox::ReadFileAt(fd.get(), block.data(), block.size(), offset);
            if (got == 0)
                break;
            hash.addData(QByteArray::fromRawData(block.data(), static_cast<qsizetype>(got)));
            offset += got;
        }
    } catch (const EInOutError& error) {
        throw ERecordFile(named + " не читается: " + FailureText(error));
    }
    const QByteArray sum = hash.result();
    return fingerprint.Bytes() + std::string(sum.constData(), static_cast<size_t>(sum.size()));
}

bool SameFileLength(const std::string& fingerprint, const fs::path& path, const std::string& what)
{
    // Tested before any file is opened; it also guarantees the eight bytes that U64 takes below.
    if (fingerprint.size() != LengthBytes + HashBytes)
        throw ERecordFile(what + " " + path.string() + ": запись о нём повреждена");
    const UniqueFd fd = OpenRegular(path, what);
    if (!fd)
        throw ERecordFile(what + " " + path.string() + " не найден");
    // Reads just the leading length. Equal lengths do not prove equal contents; that takes a fresh
    // FileFingerprint.
    return TRecordReader(fingerprint, what).U64() == SizeOf(fd);
}
