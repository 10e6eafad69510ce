#include "office/archive/TableArchive.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/db/paradox/FileLayer.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"
#include "shared/ZMSetIni.h"

namespace {

namespace fs = std::filesystem;

// The level `zip -r` uses by default: the archive costs what the outside archiver costs.
constexpr zip_uint32_t DeflateLevel = 6;
// What a run leaves free of a memory file system at least.
constexpr uintmax_t MemoryReserve = uintmax_t(256) << 20;

// A folder of its own beside `near` (same file system, so renames out of it are atomic),
// removed with what is left in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder(const fs::path& near, const std::string& purpose)
    {
        static std::atomic<unsigned> counter{0};
        path_ = near / ("." + purpose + "-" + std::to_string(::getpid()) + "-" +
                        std::to_string(counter++));
        std::error_code error;
        fs::remove_all(path_, error);
        if (!fs::create_directories(path_, error))
            throw EArchiveError("Не удалось создать папку " + path_.string() + ": " +
                                FileFailureReason(error.value()));
    }
    ~ScratchFolder()
    {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Where the copies of an archive run go: they live only until they are packed, so a memory
// file system serves when it has room to spare (each copy is synced by the engine's copy
// routine, which costs nothing there); else beside the archive.
fs::path CopiesFolder(const fs::path& archiveFolder, uintmax_t bytes)
{
    const fs::path memory = "/dev/shm";
    struct statvfs space {};
    if (::statvfs(memory.c_str(), &space) == 0 && ::access(memory.c_str(), W_OK) == 0 &&
        static_cast<uintmax_t>(space.f_bavail) * space.f_frsize > bytes * 2 + MemoryReserve)
        return memory;
    return archiveFolder;
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

void Mix(uint64_t& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
}

void SyncFile(const fs::path& file, bool folder)
{
    UniqueFd fd(::open(file.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0)
        throw EArchiveError("Не удалось записать на диск " + file.string() + ": " +
                            FileErrorCauseText(errno, ""));
}

// The first field of a line of the list that holds a setting rather than a table.
constexpr const char* SettingLine = "Setting";

// A setting's name or value fits a line of the list.
bool FitsListLine(const std::string& text)
{
    return text.find_first_of("\t\r\n") == std::string::npos;
}

std::string ListText(const std::vector<TArchivedTable>& tables, const TArchiveSettings& settings)
{
    std::ostringstream list;
    list << "ZMArchive " << ArchiveFormat << "\n";
    for (const auto& [name, value] : settings)
        list << SettingLine << '\t' << name << '\t' << value << "\n";
    for (const TArchivedTable& table : tables)
        list << table.File << '\t' << table.Rows << '\t' << std::hex << table.Digest << std::dec
             << "\n";
    return list.str();
}

// The list of an archive into the check's tables and settings; a problem is added when it
// cannot be read.
void ParseList(const std::string& text, TArchiveCheck& check)
{
    std::vector<TArchivedTable>& tables = check.Tables;
    std::vector<std::string>& problems = check.Problems;
    std::istringstream lines(text);
    std::string header;
    std::getline(lines, header);
    int format = 0;
    if (std::sscanf(header.c_str(), "ZMArchive %d", &format) != 1) {
        problems.push_back("Список таблиц архива не читается");
        return;
    }
    if (format > ArchiveFormat) {
        problems.push_back("Архив создан более новой версией программы (формат " +
                           std::to_string(format) + ")");
        return;
    }
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        const std::string settingStart = std::string(SettingLine) + '\t';
        if (line.starts_with(settingStart)) {
            const std::string setting = line.substr(settingStart.size());
            const size_t tab = setting.find('\t');
            if (tab == 0 || tab == std::string::npos)
                problems.push_back("Список таблиц архива повреждён: " + line);
            else
                check.Settings[setting.substr(0, tab)] = setting.substr(tab + 1);
            continue;
        }
        std::istringstream fields(line);
        TArchivedTable table;
        if (!std::getline(fields, table.File, '\t') ||
            !(fields >> table.Rows >> std::hex >> table.Digest) || table.File.empty() ||
            table.File.find('/') != std::string::npos || table.File.front() == '.') {
            problems.push_back("Список таблиц архива повреждён: " + line);
            continue;
        }
        tables.push_back(table);
    }
}

// The sizes the archive's directory declares for its entries; a problem when one cannot be
// read.
bool DeclaredSizes(zip_t* archive, std::vector<TArchiveEntrySize>& sizes,
                   std::vector<std::string>& problems)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool read =
            zip_stat_index(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS, &stat) == 0;
        const std::string name = (stat.valid & ZIP_STAT_NAME) != 0 && stat.name ? stat.name : "";
        if (!read || (stat.valid & ZIP_STAT_SIZE) == 0) {
            problems.push_back("Размер файла в архиве не читается: " + name);
            return false;
        }
        sizes.push_back({name, stat.size});
    }
    return true;
}

// A name an entry may have: a plain file name that cannot point outside the folder.
bool PlainEntryName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.front() != '.';
}

// Reads one entry whole into `text`, held to its declared size.
bool ReadEntry(zip_t* archive, zip_uint64_t index, const std::string& name, uint64_t declared,
               std::string& text, std::vector<std::string>& problems)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        problems.push_back(name + ": " + zip_strerror(archive));
        return false;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            problems.push_back(name + ": " + zip_file_strerror(entry.get()));
            return false;
        }
        if (got == 0)
            return true;
        if (text.size() + static_cast<uint64_t>(got) > declared) {
            problems.push_back(name + ": в архиве больше данных, чем указано в его оглавлении");
            return false;
        }
        text.append(buffer.data(), static_cast<size_t>(got));
    }
}

// Adds the first few of `lines` to the problems and the rest as a count: "и ещё N " + `rest`.
void AddFirstFew(const std::vector<std::string>& lines, const std::string& rest,
                 std::vector<std::string>& problems)
{
    constexpr size_t NamedAtMost = 10;
    for (size_t i = 0; i < lines.size() && i < NamedAtMost; ++i)
        problems.push_back(lines[i]);
    if (lines.size() > NamedAtMost)
        problems.push_back("и ещё " + std::to_string(lines.size() - NamedAtMost) + " " + rest);
}

// Every entry besides the list must be a listed table or a file of its family (same name,
// another extension): anything else would be put among the tables by a restore. Told before
// anything is unpacked, the first few by name.
bool EntriesOfListedTables(const std::vector<TArchiveEntrySize>& entries,
                           const std::vector<TArchivedTable>& tables,
                           std::vector<std::string>& problems)
{
    std::set<std::string> files;
    std::set<std::string> stems;
    for (const TArchivedTable& table : tables) {
        files.insert(LowerCaseAscii(table.File));
        stems.insert(LowerCaseAscii(fs::path(table.File).stem().string()));
    }
    std::vector<std::string> foreign;
    for (const TArchiveEntrySize& entry : entries) {
        if (entry.Name == ArchiveListName)
            continue;
        const fs::path name(entry.Name);
        const bool listed = LowerCaseAscii(name.extension().string()) == ".db"
                                ? files.count(LowerCaseAscii(entry.Name)) > 0
                                : stems.count(LowerCaseAscii(name.stem().string())) > 0;
        if (!listed)
            foreign.push_back(entry.Name + ": нет в списке таблиц архива");
    }
    AddFirstFew(foreign, "файлов, которых нет в списке таблиц архива", problems);
    return foreign.empty();
}

// A file's name as the station's programs look it up: without regard to letter case.
std::string FoldedName(const std::string& name)
{
    return AnsiUpperCase(name);
}

// The names that differ from an earlier one only by letter case, each as "earlier и later".
std::vector<std::string> CaseClashes(const std::vector<std::string>& names)
{
    std::map<std::string, std::string> first;
    std::vector<std::string> clashes;
    for (const std::string& name : names) {
        const auto [found, fresh] = first.emplace(FoldedName(name), name);
        if (!fresh)
            clashes.push_back(found->second + " и " + name);
    }
    return clashes;
}

constexpr const char* CaseClashText = "имена отличаются только регистром букв: ";

// One name, one file: the station finds a table by its name in any case, so two files whose
// names differ only by case would be one table twice. `where` begins each problem ("В архиве").
bool NoCaseClashes(const std::vector<std::string>& names, const std::string& where,
                   std::vector<std::string>& problems)
{
    std::vector<std::string> clashes = CaseClashes(names);
    for (std::string& clash : clashes)
        clash = where + " " + CaseClashText + clash;
    AddFirstFew(clashes, "пар таких имён", problems);
    return clashes.empty();
}

// The files of a station's folder by their names without regard to letter case: the folder
// lies on a case-sensitive disk while its programs find a table by its name in any case, so a
// file of an archive or a backup takes the place of the folder's file of that name.
class StationFileNames {
public:
    explicit StationFileNames(const fs::path& folder) : folder_(folder)
    {
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            byFolded_[FoldedName(name)].push_back(name);
        }
        for (auto& [folded, names] : byFolded_)
            std::sort(names.begin(), names.end());
    }

    // The name in the folder of the file `name` stands for: the folder's own file of that name
    // in any case; for a file of a table's family whose name the folder lacks, its name with
    // the stem of the folder's table; else `name`. Throws EArchiveError when the folder holds
    // two files that differ only by case where one is looked for.
    std::string Target(const std::string& name) const
    {
        if (const std::string* own = Find(name))
            return *own;
        const fs::path path(name);
        if (LowerCaseAscii(path.extension().string()) != ".db")
            if (const std::string* table = Find(path.stem().string() + ".db"))
                return fs::path(*table).stem().string() + path.extension().string();
        return name;
    }

private:
    const std::string* Find(const std::string& name) const
    {
        const auto found = byFolded_.find(FoldedName(name));
        if (found == byFolded_.end())
            return nullptr;
        const std::vector<std::string>& names = found->second;
        if (names.size() > 1)
            throw EArchiveError("В папке " + folder_.string() + " " + CaseClashText +
                                CaseClashes(names).front() +
                                ". Базы не восстановлены: оставьте один из этих файлов.");
        return &names.front();
    }

    fs::path folder_;
    std::map<std::string, std::vector<std::string>> byFolded_;
};

uint64_t LittleEndian(const unsigned char* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// The most entries an end record of the archive's directory declares, read from the file's
// last 64 KB (and the ZIP64 end record a locator before it points to) without reading the
// directory; none when no end record is found. A comment may hold the signature and libzip
// tries every candidate, so each counts whose directory lies before it, as libzip requires
// before it reads one.
std::optional<uint64_t> DeclaredEntryCount(const fs::path& zipFile)
{
    constexpr size_t EndBytes = 22, MostCommentBytes = 65535;
    constexpr size_t LocatorBytes = 20, Zip64EndBytes = 56;
    const UniqueFd fd(::open(zipFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat file {};
    if (!fd || ::fstat(fd.get(), &file) != 0 || file.st_size < off_t(EndBytes))
        return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(file.st_size);
    const size_t tailBytes =
        static_cast<size_t>(std::min<uint64_t>(size, LocatorBytes + EndBytes + MostCommentBytes));
    std::vector<unsigned char> tail(tailBytes);
    if (::pread(fd.get(), tail.data(), tailBytes, off_t(size - tailBytes)) != ssize_t(tailBytes))
        return std::nullopt;
    std::optional<uint64_t> most;
    for (size_t at = 0; at + EndBytes <= tail.size(); ++at) {
        if (std::memcmp(&tail[at], "PK\5\6", 4) != 0)
            continue;
        const uint64_t position = size - tailBytes + at;
        uint64_t count = LittleEndian(&tail[at + 10], 2);
        uint64_t directoryEnd = LittleEndian(&tail[at + 16], 4) + LittleEndian(&tail[at + 12], 4);
        uint64_t directoryBefore = position;
        if (at >= LocatorBytes && std::memcmp(&tail[at - LocatorBytes], "PK\6\7", 4) == 0) {
            const uint64_t recordAt = LittleEndian(&tail[at - LocatorBytes + 8], 8);
            unsigned char record[Zip64EndBytes];
            if (size >= Zip64EndBytes && recordAt <= size - Zip64EndBytes &&
                ::pread(fd.get(), record, Zip64EndBytes, off_t(recordAt)) ==
                    ssize_t(Zip64EndBytes) &&
                std::memcmp(record, "PK\6\6", 4) == 0) {
                count = LittleEndian(&record[32], 8);
                const uint64_t offset = LittleEndian(&record[48], 8);
                const uint64_t bytes = LittleEndian(&record[40], 8);
                directoryEnd = offset + bytes < offset ? UINT64_MAX : offset + bytes;
                directoryBefore = recordAt;
            }
        }
        if (directoryEnd <= directoryBefore)
            most = std::max(most.value_or(0), count);
    }
    return most;
}

// Unpacks the entries besides the list into `folder`: each held to its declared size; the
// progress told every few files and megabytes, when the disk is read again: unpacking stops
// when it no longer holds what is left with its reserve (another program filled it).
class EntryUnpacker {
public:
    EntryUnpacker(zip_t* archive, const std::vector<TArchiveEntrySize>& entries,
                  const fs::path& folder, const TDiskSpaceReading& disk,
                  const TArchiveProgress& progress, std::vector<std::string>& problems)
        : archive_(archive),
          entries_(entries),
          folder_(folder),
          disk_(disk),
          progress_(progress),
          problems_(problems)
    {
        for (const TArchiveEntrySize& entry : entries)
            if (entry.Name != ArchiveListName)
                total_ += entry.Bytes;
    }

    bool Run()
    {
        block_ = disk_(folder_).BlockBytes;
        for (const TArchiveEntrySize& entry : entries_)
            if (entry.Name != ArchiveListName)
                left_ += SpaceOnDisk(entry.Bytes, block_);
        for (size_t index = 0; index < entries_.size(); ++index) {
            const TArchiveEntrySize& entry = entries_[index];
            if (entry.Name == ArchiveListName)
                continue;
            if (!Unpack(index))
                return false;
            current_ = 0;
            left_ -= std::min(left_, SpaceOnDisk(entry.Bytes, block_));
            ++filesSinceBreath_;
            if (!Breathe(entry.Name))
                return false;
        }
        return true;
    }

private:
    static constexpr size_t FilesPerSlice = 64;
    static constexpr uint64_t BytesPerSlice = uint64_t(4) << 20;

    bool Unpack(size_t index)
    {
        const std::string& name = entries_[index].Name;
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(
            zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
        if (!entry)
            return Fail(name + ": " + zip_strerror(archive_));
        UniqueFd out(
            ::open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out)
            return Fail(name + ": " + FileErrorCauseText(errno, ""));
        uint64_t written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(entry.get(), buffer_.data(), buffer_.size());
            if (got < 0)
                return Fail(name + ": " + zip_file_strerror(entry.get()));
            if (got == 0)
                break;
            written += static_cast<uint64_t>(got);
            if (written > entries_[index].Bytes)
                return Fail(name + ": в архиве больше данных, чем указано в его оглавлении");
            if (::write(out.get(), buffer_.data(), static_cast<size_t>(got)) != got)
                return Fail(name + ": " + FileErrorCauseText(errno, ""));
            done_ += static_cast<uint64_t>(got);
            current_ = written;
            bytesSinceBreath_ += static_cast<uint64_t>(got);
            if (!Breathe(name))
                return false;
        }
        if (out.close() != 0)
            return Fail(name + ": " + FileErrorCauseText(errno, ""));
        return true;
    }

    // Between slices: the progress and a new look at the disk.
    bool Breathe(const std::string& name)
    {
        if (filesSinceBreath_ < FilesPerSlice && bytesSinceBreath_ < BytesPerSlice)
            return true;
        filesSinceBreath_ = 0;
        bytesSinceBreath_ = 0;
        if (progress_)
            progress_(total_ ? static_cast<int>(done_ * 50 / total_) : 0, name);
        // What the entry at hand has written so far is already off the disk's free space.
        const uintmax_t free =
            disk_(folder_).FreeBytes + (current_ ? SpaceOnDisk(current_, block_) : 0);
        if (free >= left_ && free - left_ >= ArchiveDiskReserve)
            return true;
        return Fail("Диск заполнился во время распаковки архива: свободно " +
                    std::to_string(free / (1024 * 1024)) + " МБ, нужно ещё " +
                    std::to_string(left_ / (1024 * 1024)) + " МБ и запас " +
                    std::to_string(ArchiveDiskReserve / (1024 * 1024)) +
                    " МБ: архив не распакован");
    }

    bool Fail(std::string problem)
    {
        problems_.push_back(std::move(problem));
        return false;
    }

    zip_t* archive_;
    const std::vector<TArchiveEntrySize>& entries_;
    const fs::path& folder_;
    const TDiskSpaceReading& disk_;
    const TArchiveProgress& progress_;
    std::vector<std::string>& problems_;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    uint64_t total_ = 0;  // declared bytes of the files
    uint64_t done_ = 0;
    uintmax_t block_ = 0;
    uintmax_t left_ = 0;    // disk space the files not yet unpacked take, the one at hand whole
    uint64_t current_ = 0;  // bytes of the one at hand written
    size_t filesSinceBreath_ = 0;
    uint64_t bytesSinceBreath_ = 0;
};

// The check of an archive, its files written into `folder` for whoever needs them. What the
// archive's directory and its list tell is checked before anything is unpacked.
TArchiveCheck CheckInto(const fs::path& zipFile, const fs::path& folder,
                        const TStructureCheck& structure, const TArchiveProgress& progress,
                        const TDiskSpaceReading& givenDisk)
{
    const TDiskSpaceReading disk = givenDisk ? givenDisk : TDiskSpaceReading(ReadDiskSpace);
    TArchiveCheck check;
    if (const std::optional<uint64_t> count = DeclaredEntryCount(zipFile);
        count && *count > MaxArchiveEntries) {
        check.Problems.push_back("В архиве " + zipFile.string() + " " + std::to_string(*count) +
                                 " файлов, в архиве баз их не больше " +
                                 std::to_string(MaxArchiveEntries) + ": архив не распакован");
        return check;
    }
    int error = 0;
    ZipHandle archive(zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        check.Problems.push_back("Файл " + zipFile.string() +
                                 " не является целым ZIP-архивом: " + zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return check;
    }
    const zip_int64_t listIndex = zip_name_locate(archive.get(), ArchiveListName, 0);
    if (listIndex < 0) {
        check.Problems.push_back("В архиве " + zipFile.string() +
                                 " нет списка таблиц: это не архив баз");
        return check;
    }
    std::vector<TArchiveEntrySize> entries;
    if (!DeclaredSizes(archive.get(), entries, check.Problems))
        return check;
    std::vector<std::string> names;
    for (const TArchiveEntrySize& entry : entries) {
        if (!PlainEntryName(entry.Name)) {
            check.Problems.push_back("Посторонний файл в архиве: " + entry.Name);
            return check;
        }
        names.push_back(entry.Name);
    }
    if (!NoCaseClashes(names, "В архиве", check.Problems))
        return check;
    const uint64_t listBytes = entries[static_cast<size_t>(listIndex)].Bytes;
    if (listBytes > MaxArchiveListBytes) {
        check.Problems.push_back(std::string("Список таблиц архива больше, чем может быть (") +
                                 std::to_string(listBytes / (1024 * 1024)) +
                                 " МБ): архив не распакован");
        return check;
    }
    std::string list;
    if (!ReadEntry(archive.get(), static_cast<zip_uint64_t>(listIndex), ArchiveListName, listBytes,
                   list, check.Problems))
        return check;
    ParseList(list, check);
    if (!check.Problems.empty() || !EntriesOfListedTables(entries, check.Tables, check.Problems))
        return check;
    if (std::string problem = ArchiveSpaceProblem(entries, disk(folder)); !problem.empty()) {
        check.Problems.push_back(std::move(problem));
        return check;
    }
    if (!EntryUnpacker(archive.get(), entries, folder, disk, progress, check.Problems).Run())
        return check;

    for (size_t i = 0; i < check.Tables.size(); ++i) {
        const TArchivedTable& expected = check.Tables[i];
        if (progress)
            progress(50 + static_cast<int>(i * 50 / check.Tables.size()), expected.File);
        try {
            const auto table =
                paradox::ParadoxTable::Open(folder / expected.File, {paradox::OpenMode::ReadOnly});
            if (!table->Damage().empty()) {
                check.Problems.push_back(expected.File + ": " +
                                         FailureCauseText(TFailureCause::Damaged, expected.File,
                                                          true, table->DamageFinding()));
                continue;
            }
            if (structure) {
                const std::string problem = structure(expected.File, table->Fields());
                if (!problem.empty()) {
                    check.Problems.push_back(expected.File + ": " + problem);
                    continue;
                }
            }
            const TArchivedTable read = DigestTable(folder / expected.File);
            if (read.Rows != expected.Rows || read.Digest != expected.Digest)
                check.Problems.push_back(expected.File + ": записей " + std::to_string(read.Rows) +
                                         " вместо " + std::to_string(expected.Rows) +
                                         " или они изменены");
        } catch (const Exception& failure) {
            check.Problems.push_back(expected.File + ": " + FailureText(failure));
        }
    }
    return check;
}

// The names of the table files of a folder of copies and of the files of their families.
std::vector<std::string> TableFileNames(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (LowerCaseAscii(entry->path().extension().string()) == ".db")
            for (const fs::path& file : paradox::TableFamily(entry->path()))
                names.insert(file.filename().string());
    return {names.begin(), names.end()};
}

// The error being handled, as a restore tells it.
std::string CurrentFailure()
{
    try {
        throw;
    } catch (const ERestoreError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return RestoreStepFailure("Восстановление прервано", failure);
    } catch (...) {
        return "Восстановление прервано";
    }
}

// The files of `incoming` with the names they take in `folder` (in the order they are put in
// place) and what each name holds now, the names there of `tables`, every table among them
// held.
void PrepareReplacement(const fs::path& incoming, const std::vector<std::string>& tables,
                        const fs::path& folder, std::vector<TRestoreMove>& moves,
                        std::vector<std::string>& names, TRestoreHolds& held)
{
    const StationFileNames station(folder);
    std::error_code error;
    for (fs::directory_iterator entry(incoming, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        moves.push_back({name, station.Target(name), {}, {}});
    }
    if (error)
        throw EArchiveError("Восстанавливаемые таблицы не прочитаны из папки " + incoming.string() +
                            ": " + FileErrorCauseText(error.value(), ""));
    std::sort(moves.begin(), moves.end(),
              [](const TRestoreMove& a, const TRestoreMove& b) { return a.From < b.From; });
    for (const std::string& table : tables)
        names.push_back(station.Target(table));
    for (const TRestoreMove& move : moves) {
        if (LowerCaseAscii(fs::path(move.To).extension().string()) != ".db")
            continue;
        if (fs::is_regular_file(fs::symlink_status(folder / move.To, error)))
            held.HoldStation(folder / move.To);
        held.HoldCopy(incoming / move.From);
    }
    for (TRestoreMove& move : moves) {
        move.Own = IdentityAt(folder / move.To);
        move.Ours = IdentityAt(incoming / move.From);
    }
}

// Puts the files the journal gathered in place of the files of `folder` they stand for
// (whatever the letter case of their names), as one change: the tables are held from before
// the first file is placed until the restore is whole, and a failure anywhere puts every station
// file back (kept aside, with the copies, when one cannot be, and named in the error). Returns
// the names in `folder` of `tables`. Throws EArchiveError.
TArchiveRestore ReplaceTables(TRestoreJournal& journal, const std::vector<std::string>& tables,
                              TArchiveSettings settings, const fs::path& folder,
                              const TRestorePlanning& planning)
{
    std::vector<TRestoreMove> moves;
    TArchiveRestore restored{{}, std::move(settings), {}};
    TRestoreHolds held;
    try {
        PrepareReplacement(journal.Incoming(), tables, folder, moves, restored.Tables, held);
    } catch (const ERestoreError& failure) {
        throw EArchiveError(failure.message(), failure);
    } catch (const std::exception& failure) {
        throw EArchiveError(RestoreStepFailure("Базы не восстановлены", failure), failure);
    }
    try {
        TRestoreSettings changes = planning ? planning(restored) : TRestoreSettings{};
        journal.Place(std::move(moves), std::move(changes));
        journal.Commit();
    } catch (...) {
        const std::string failure = CurrentFailure();
        const std::vector<std::string> left = journal.Undo();
        if (left.empty())
            throw EArchiveError(failure + "\nБазы оставлены прежними.");
        std::string text = failure +
                           "\nНе все таблицы возвращены на место, их прежние файлы "
                           "сохранены:";
        for (const std::string& line : left)
            text += "\n" + line;
        throw EArchiveError(text);
    }
    return restored;
}

// The journal of a restore into `folder`, begun: nothing of the station has changed when it
// cannot be.
TRestoreJournal StartJournal(const fs::path& folder, std::string source)
{
    try {
        return TRestoreJournal(folder, ZMIni.IniFileName, std::move(source));
    } catch (const ERestoreError& failure) {
        throw EArchiveError(failure.message() + "\nБазы оставлены прежними.", failure);
    }
}

// Runs a restore into `folder` once the restores killed part-way there are settled; what was
// told of those goes with the restore, and before its error. A restore that cannot be settled
// refuses this one.
TArchiveRestore AfterSettling(const fs::path& folder,
                              const std::function<TArchiveRestore()>& restore)
{
    std::vector<std::string> settled;
    bool left = false;
    for (const TRestoreNote& note : SettleInterruptedRestores(folder, ZMIni.IniFileName)) {
        settled.push_back(note.Text);
        left = left || note.Left;
    }
    std::string told;
    for (const std::string& line : settled)
        told += line + "\n";
    if (left)
        throw EArchiveError(told +
                            "Базы не восстановлены: прежде должно быть отменено прерванное "
                            "восстановление.");
    try {
        TArchiveRestore restored = restore();
        restored.Settled = std::move(settled);
        return restored;
    } catch (const ERestoreError& failure) {
        throw EArchiveError(told + failure.message(), failure);
    }
}

}  // namespace

TDiskSpace ReadDiskSpace(const fs::path& folder)
{
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0)
        return {0, 4096, 0, true};
    return {static_cast<uintmax_t>(space.f_bavail) * space.f_frsize, space.f_frsize,
            static_cast<uintmax_t>(space.f_favail), space.f_files > 0};
}

uintmax_t SpaceOnDisk(uint64_t bytes, uintmax_t blockBytes)
{
    const uintmax_t block = std::max<uintmax_t>(blockBytes, 1);
    return (bytes + block - 1) / block * block + ArchiveEntryOverheadBytes;
}

std::string ArchiveSpaceProblem(const std::vector<TArchiveEntrySize>& entries,
                                const TDiskSpace& disk)
{
    uintmax_t total = 0;
    uintmax_t files = 0;
    for (const TArchiveEntrySize& entry : entries) {
        const bool list = entry.Name == ArchiveListName;
        const uint64_t most = list ? MaxArchiveListBytes : MaxArchiveEntryBytes;
        if (entry.Bytes > most)
            return "Файл " + entry.Name + " в архиве больше, чем может быть таблица (" +
                   std::to_string(entry.Bytes / (1024 * 1024)) + " МБ): архив не распакован";
        if (list)
            continue;
        total += SpaceOnDisk(entry.Bytes, disk.BlockBytes);
        ++files;
    }
    if (total > disk.FreeBytes || disk.FreeBytes - total < ArchiveDiskReserve)
        return "Для распаковки архива нужно " + std::to_string(total / (1024 * 1024)) +
               " МБ и запас " + std::to_string(ArchiveDiskReserve / (1024 * 1024)) +
               " МБ, на диске свободно " + std::to_string(disk.FreeBytes / (1024 * 1024)) +
               " МБ: архив не распакован";
    if (disk.FilesCounted &&
        (files > disk.FreeFiles || disk.FreeFiles - files < ArchiveFilesReserve))
        return "Для распаковки архива нужно создать " + std::to_string(files) +
               " файлов и оставить запас " + std::to_string(ArchiveFilesReserve) +
               ", на диске можно создать ещё " + std::to_string(disk.FreeFiles) +
               ": архив не распакован";
    return {};
}

TArchivedTable DigestTable(const fs::path& tableFile)
{
    const auto table = paradox::ParadoxTable::Open(tableFile, {paradox::OpenMode::ReadOnly});
    if (!table->Damage().empty())
        throw EArchiveError(tableFile.filename().string() + ": " + table->Damage(),
                            TFailureCause::Damaged, tableFile.filename().string(),
                            table->DamageFinding());
    TArchivedTable result;
    result.File = tableFile.filename().string();
    const auto snapshot = table->Snapshot();
    result.Rows = snapshot->RecordCount();
    uint64_t hash = 14695981039346656037ULL;
    std::string buffer;
    const size_t fieldCount = snapshot->Fields().size();
    for (size_t record = 0; record < result.Rows; ++record) {
        for (size_t field = 0; field < fieldCount; ++field) {
            const paradox::FieldView view = snapshot->View(record, field, buffer);
            const auto kind = static_cast<unsigned char>(view.kind);
            Mix(hash, &kind, 1);
            switch (view.kind) {
                case paradox::Value::Kind::Null:
                    break;
                case paradox::Value::Kind::Integer:
                case paradox::Value::Kind::Bool:
                    Mix(hash, &view.integer, sizeof view.integer);
                    break;
                case paradox::Value::Kind::Float:
                    Mix(hash, &view.real, sizeof view.real);
                    break;
                case paradox::Value::Kind::Text: {
                    const uint64_t size = view.text.size();
                    Mix(hash, &size, sizeof size);
                    Mix(hash, view.text.data(), view.text.size());
                    break;
                }
            }
        }
    }
    result.Digest = hash;
    return result;
}

std::vector<TArchivedTable> WriteTableArchive(const std::vector<fs::path>& tableFiles,
                                              const fs::path& zipFile,
                                              const TArchiveProgress& progress,
                                              const TCopyCarrying& carrying)
{
    const fs::path folder = zipFile.parent_path().empty() ? fs::path(".") : zipFile.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    uintmax_t bytes = 0;
    for (const fs::path& file : tableFiles) {
        const uintmax_t size = fs::file_size(file, error);
        bytes += error ? 0 : size;
    }
    ScratchFolder copies(CopiesFolder(folder, bytes), "archive");

    // The copies first, each under the engine's lock, then the archive of the copies: the
    // tables are held only while their own files are copied.
    std::vector<TArchivedTable> tables;
    TArchiveSettings settings;
    for (size_t i = 0; i < tableFiles.size(); ++i) {
        const fs::path& file = tableFiles[i];
        if (!fs::is_regular_file(file, error))
            continue;
        if (progress)
            progress(static_cast<int>(i * 50 / tableFiles.size()), file.filename().string());
        try {
            const auto copy = [&] { paradox::CopyTableFiles(file, copies.path()); };
            if (carrying)
                settings.merge(carrying(file, copy));
            else
                copy();
            tables.push_back(DigestTable(copies.path() / file.filename()));
        } catch (const Exception& failure) {
            throw EArchiveError("Таблица " + file.string() +
                                " не скопирована: " + FailureText(failure));
        }
    }
    for (const auto& [name, value] : settings)
        if (name.empty() || !FitsListLine(name) || !FitsListLine(value))
            throw EArchiveError("Настройка " + name + " не может быть записана в архив");

    const fs::path part = fs::path(zipFile).concat(".part");
    fs::remove(part, error);
    int code = 0;
    ZipHandle archive(zip_open(part.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw EArchiveError("Не удалось создать архив " + part.string() + ": " + text);
    }
    const auto fail = [&](const std::string& what) {
        const std::string text = what + ": " + zip_strerror(archive.get());
        archive.reset();
        fs::remove(part, error);
        throw EArchiveError(text);
    };
    const std::string list = ListText(tables, settings);
    zip_source_t* listSource = zip_source_buffer(archive.get(), list.data(), list.size(), 0);
    if (!listSource ||
        zip_file_add(archive.get(), ArchiveListName, listSource, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(listSource);
        fail("Не удалось записать архив " + zipFile.string());
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(copies.path()))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        zip_source_t* source = zip_source_file(archive.get(), file.c_str(), 0, 0);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), file.filename().c_str(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        if (index < 0) {
            zip_source_free(source);
            fail("Не удалось добавить " + file.filename().string() + " в архив");
        }
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 DeflateLevel);
    }
    if (progress)
        progress(50, zipFile.filename().string());
    if (zip_close(archive.get()) != 0)
        fail("Не удалось записать архив " + zipFile.string());
    archive.release();
    try {
        SyncFile(part, false);
        fs::rename(part, zipFile);
        SyncFile(folder, true);
    } catch (const std::exception& failure) {
        fs::remove(part, error);
        throw EArchiveError("Архив " + zipFile.string() + " не записан: " + FailureText(failure));
    }
    if (progress)
        progress(100, zipFile.filename().string());
    return tables;
}

TArchiveCheck CheckTableArchive(const fs::path& zipFile, const TStructureCheck& structure,
                                const TArchiveProgress& progress, const TDiskSpaceReading& disk)
{
    ScratchFolder folder(fs::temp_directory_path(), "zm-check");
    return CheckInto(zipFile, folder.path(), structure, progress, disk);
}

TArchiveRestore RestoreTableArchive(const fs::path& zipFile, const fs::path& folder,
                                    const TStructureCheck& structure,
                                    const TArchiveProgress& progress, const TDiskSpaceReading& disk,
                                    const TRestorePlanning& planning)
{
    return AfterSettling(folder, [&] {
        TRestoreJournal journal =
            StartJournal(folder, "архива «" + zipFile.filename().string() + "»");
        const TArchiveCheck check =
            CheckInto(zipFile, journal.Incoming(), structure, progress, disk);
        if (!check.Sound()) {
            std::string text =
                "Архив " + zipFile.string() + " не прошёл проверку, базы не восстановлены:";
            for (const std::string& problem : check.Problems)
                text += "\n" + problem;
            throw EArchiveError(text);
        }
        std::vector<std::string> tables;
        for (const TArchivedTable& table : check.Tables)
            tables.push_back(table.File);
        TArchiveRestore restored = ReplaceTables(journal, tables, check.Settings, folder, planning);
        if (progress)
            progress(100, zipFile.filename().string());
        return restored;
    });
}

std::vector<std::string> CheckTableFolder(const fs::path& folder)
{
    std::vector<std::string> problems;
    NoCaseClashes(TableFileNames(folder), "В копии", problems);
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (LowerCaseAscii(entry->path().extension().string()) != ".db")
            continue;
        try {
            DigestTable(entry->path());
        } catch (const Exception& failure) {
            problems.push_back(entry->path().filename().string() + ": " + FailureText(failure));
        }
    }
    if (error)
        problems.push_back(folder.string() + ": " + FileFailureReason(error.value()));
    return problems;
}

TArchiveRestore RestoreTableFolder(const fs::path& backupFolder, const fs::path& folder,
                                   const TCopiesTaking& taking, const TRestorePlanning& planning)
{
    return AfterSettling(folder, [&] {
        TRestoreJournal journal =
            StartJournal(folder, "резервной копии «" + backupFolder.filename().string() + "»");
        std::vector<std::string> tables;
        const auto copy = [&] {
            std::vector<std::string> clashes;
            if (!NoCaseClashes(TableFileNames(backupFolder), "В копии", clashes)) {
                std::string text = "Копия " + backupFolder.string() + " не восстановлена:";
                for (const std::string& clash : clashes)
                    text += "\n" + clash;
                throw EArchiveError(text);
            }
            std::error_code error;
            for (fs::directory_iterator entry(backupFolder, error), end; !error && entry != end;
                 entry.increment(error)) {
                if (LowerCaseAscii(entry->path().extension().string()) != ".db" ||
                    !entry->is_regular_file(error))
                    continue;
                try {
                    paradox::CopyTableFiles(entry->path(), journal.Incoming());
                    DigestTable(journal.Incoming() / entry->path().filename());
                } catch (const std::exception& failure) {
                    throw EArchiveError(RestoreStepFailure(
                        "Копия " + entry->path().string() + " не читается, базы не восстановлены",
                        failure));
                }
                tables.push_back(entry->path().filename().string());
            }
            if (error)
                throw EArchiveError("Папка " + backupFolder.string() +
                                    " не читается: " + FileFailureReason(error.value()));
        };
        TArchiveSettings settings;
        if (taking)
            settings = taking(copy);
        else
            copy();
        std::sort(tables.begin(), tables.end());
        return ReplaceTables(journal, tables, std::move(settings), folder, planning);
    });
}
