#include "office/archive/TableArchive.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"

namespace {

namespace fs = std::filesystem;

// The level `zip -r` uses by default: the archive costs what the outside archiver costs.
constexpr zip_uint32_t DeflateLevel = 6;
// How long a restore waits for a writer before it gives a table up.
constexpr int RestoreWaitMs = 5000;
// What a run leaves free of a memory file system at least.
constexpr uintmax_t MemoryReserve = uintmax_t(256) << 20;

std::string SystemError(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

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
                                error.message());
    }
    ~ScratchFolder()
    {
        std::error_code error;
        if (!kept_)
            fs::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    // Leaves the folder on disk: it holds what is still needed.
    void Keep() { kept_ = true; }

private:
    fs::path path_;
    bool kept_ = false;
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
                            SystemError(errno));
}

std::string ListText(const std::vector<TArchivedTable>& tables)
{
    std::ostringstream list;
    list << "ZMArchive " << ArchiveFormat << "\n";
    for (const TArchivedTable& table : tables)
        list << table.File << '\t' << table.Rows << '\t' << std::hex << table.Digest << std::dec
             << "\n";
    return list.str();
}

// The list of an archive; a problem is added when it cannot be read.
std::vector<TArchivedTable> ParseList(const std::string& text, std::vector<std::string>& problems)
{
    std::vector<TArchivedTable> tables;
    std::istringstream lines(text);
    std::string header;
    std::getline(lines, header);
    int format = 0;
    if (std::sscanf(header.c_str(), "ZMArchive %d", &format) != 1) {
        problems.push_back("Список таблиц архива не читается");
        return tables;
    }
    if (format > ArchiveFormat) {
        problems.push_back("Архив создан более новой версией программы (формат " +
                           std::to_string(format) + ")");
        return tables;
    }
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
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
    return tables;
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

uintmax_t FreeBytes(const fs::path& folder)
{
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0)
        return 0;
    return static_cast<uintmax_t>(space.f_bavail) * space.f_frsize;
}

// Writes every entry of the archive into `folder`; false with a problem for any entry that
// does not read whole (a cut archive, a wrong checksum), has a name that is not a plain
// file name (it could point outside the folder), or is larger than a table can be or than
// the folder's disk takes (checked from the archive's directory before anything is written,
// and each entry is held to its declared size while it is written).
bool ExtractAll(zip_t* archive, const fs::path& folder, std::string& list,
                std::vector<std::string>& problems)
{
    std::vector<TArchiveEntrySize> sizes;
    if (!DeclaredSizes(archive, sizes, problems))
        return false;
    if (std::string problem = ArchiveSpaceProblem(sizes, FreeBytes(folder)); !problem.empty()) {
        problems.push_back(std::move(problem));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
        const std::string name = raw ? raw : "";
        if (name.empty() || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos || name.front() == '.') {
            problems.push_back("Посторонний файл в архиве: " + name);
            return false;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(
            zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
        if (!entry) {
            problems.push_back(name + ": " + zip_strerror(archive));
            return false;
        }
        const bool isList = name == ArchiveListName;
        UniqueFd out;
        if (!isList) {
            out.reset(
                ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            if (!out) {
                problems.push_back(name + ": " + SystemError(errno));
                return false;
            }
        }
        const uint64_t declared = sizes[static_cast<size_t>(index)].Bytes;
        uint64_t written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0) {
                problems.push_back(name + ": " + zip_file_strerror(entry.get()));
                return false;
            }
            if (got == 0)
                break;
            written += static_cast<uint64_t>(got);
            if (written > declared) {
                problems.push_back(name + ": в архиве больше данных, чем указано в его оглавлении");
                return false;
            }
            if (isList) {
                list.append(buffer.data(), static_cast<size_t>(got));
            } else if (::write(out.get(), buffer.data(), static_cast<size_t>(got)) != got) {
                problems.push_back(name + ": " + SystemError(errno));
                return false;
            }
        }
        if (out && out.close() != 0) {
            problems.push_back(name + ": " + SystemError(errno));
            return false;
        }
    }
    return true;
}

// The check of an archive, its files written into `folder` for whoever needs them.
TArchiveCheck CheckInto(const fs::path& zipFile, const fs::path& folder,
                        const TStructureCheck& structure, const TArchiveProgress& progress)
{
    TArchiveCheck check;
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
    if (zip_name_locate(archive.get(), ArchiveListName, 0) < 0) {
        check.Problems.push_back("В архиве " + zipFile.string() +
                                 " нет списка таблиц: это не архив баз");
        return check;
    }
    std::string list;
    if (!ExtractAll(archive.get(), folder, list, check.Problems))
        return check;
    check.Tables = ParseList(list, check.Problems);
    if (!check.Problems.empty())
        return check;

    std::set<std::string> listed;
    for (size_t i = 0; i < check.Tables.size(); ++i) {
        const TArchivedTable& expected = check.Tables[i];
        listed.insert(LowerCaseAscii(expected.File));
        if (progress)
            progress(static_cast<int>(i * 100 / check.Tables.size()), expected.File);
        try {
            const auto table =
                paradox::ParadoxTable::Open(folder / expected.File, {paradox::OpenMode::ReadOnly});
            if (!table->Damage().empty()) {
                check.Problems.push_back(expected.File + ": " + table->Damage());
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
            check.Problems.push_back(expected.File + ": " + failure.message());
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (LowerCaseAscii(entry.path().extension().string()) == ".db" &&
            !listed.count(LowerCaseAscii(name)))
            check.Problems.push_back(name + ": нет в списке таблиц архива");
    }
    return check;
}

// Moves each file of `from` into `to`, replacing its namesake; the names moved so far are
// added to `moved`. Throws EArchiveError at the first that cannot be moved.
void MoveFiles(const std::vector<std::string>& names, const fs::path& from, const fs::path& to,
               std::vector<std::string>& moved)
{
    for (const std::string& name : names) {
        if (LowerCaseAscii(fs::path(name).extension().string()) == ".db" &&
            !paradox::WaitForWriter(to / name, RestoreWaitMs))
            throw EArchiveError("Таблица " + (to / name).string() + " занята другой программой");
        std::error_code error;
        fs::rename(from / name, to / name, error);
        if (error)
            throw EArchiveError("Не удалось заменить " + (to / name).string() + ": " +
                                error.message());
        moved.push_back(name);
    }
}

// Puts the files of `incoming` in place of their namesakes in `folder`. The tables about to
// be replaced are copied whole (under the engine's lock) before any of them is touched, and
// put back when one file cannot take its place. Throws EArchiveError.
void ReplaceTables(const fs::path& incomingFolder, const std::vector<std::string>& tables,
                   const fs::path& folder)
{
    ScratchFolder aside(folder, "restore-old");
    std::vector<std::string> incomingNames;
    for (const auto& entry : fs::directory_iterator(incomingFolder))
        incomingNames.push_back(entry.path().filename().string());
    std::sort(incomingNames.begin(), incomingNames.end());
    std::error_code error;
    for (const std::string& table : tables) {
        const fs::path current = folder / table;
        if (!fs::is_regular_file(current, error))
            continue;
        try {
            paradox::CopyTableFiles(current, aside.path());
        } catch (const Exception& failure) {
            throw EArchiveError("Таблица " + current.string() +
                                " не сохранена, базы не восстановлены: " + failure.message());
        }
    }
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(aside.path()))
        saved.push_back(entry.path().filename().string());

    std::vector<std::string> moved;
    try {
        MoveFiles(incomingNames, incomingFolder, folder, moved);
    } catch (const EArchiveError& failure) {
        // Put back what was replaced; files that had no namesake go.
        const std::set<std::string> savedSet(saved.begin(), saved.end());
        std::string left;
        for (const std::string& name : moved) {
            if (savedSet.count(name)) {
                fs::rename(aside.path() / name, folder / name, error);
                if (error)
                    left += "\n" + (folder / name).string() + ": " + error.message();
            } else {
                fs::remove(folder / name, error);
            }
        }
        if (left.empty())
            throw EArchiveError(failure.message() + "\nБазы оставлены прежними.");
        aside.Keep();
        throw EArchiveError(failure.message() +
                            "\nНе все таблицы возвращены, их копии остались в папке " +
                            aside.path().string() + ":" + left);
    }
}

}  // namespace

std::string ArchiveSpaceProblem(const std::vector<TArchiveEntrySize>& entries, uintmax_t freeBytes)
{
    uintmax_t total = 0;
    for (const TArchiveEntrySize& entry : entries) {
        const uint64_t most =
            entry.Name == ArchiveListName ? MaxArchiveListBytes : MaxArchiveEntryBytes;
        if (entry.Bytes > most)
            return "Файл " + entry.Name + " в архиве больше, чем может быть таблица (" +
                   std::to_string(entry.Bytes / (1024 * 1024)) + " МБ): архив не распакован";
        total += entry.Bytes;
    }
    if (total > freeBytes || freeBytes - total < ArchiveDiskReserve)
        return "Для распаковки архива нужно " + std::to_string(total / (1024 * 1024)) +
               " МБ и запас " + std::to_string(ArchiveDiskReserve / (1024 * 1024)) +
               " МБ, на диске свободно " + std::to_string(freeBytes / (1024 * 1024)) +
               " МБ: архив не распакован";
    return {};
}

TArchivedTable DigestTable(const fs::path& tableFile)
{
    const auto table = paradox::ParadoxTable::Open(tableFile, {paradox::OpenMode::ReadOnly});
    if (!table->Damage().empty())
        throw EArchiveError(tableFile.filename().string() + ": " + table->Damage());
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
                                              const TArchiveProgress& progress)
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
    for (size_t i = 0; i < tableFiles.size(); ++i) {
        const fs::path& file = tableFiles[i];
        if (!fs::is_regular_file(file, error))
            continue;
        if (progress)
            progress(static_cast<int>(i * 50 / tableFiles.size()), file.filename().string());
        try {
            paradox::CopyTableFiles(file, copies.path());
            tables.push_back(DigestTable(copies.path() / file.filename()));
        } catch (const Exception& failure) {
            throw EArchiveError("Таблица " + file.string() +
                                " не скопирована: " + failure.message());
        }
    }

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
    const std::string list = ListText(tables);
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
        throw EArchiveError("Архив " + zipFile.string() + " не записан: " + failure.what());
    }
    if (progress)
        progress(100, zipFile.filename().string());
    return tables;
}

TArchiveCheck CheckTableArchive(const fs::path& zipFile, const TStructureCheck& structure,
                                const TArchiveProgress& progress)
{
    ScratchFolder folder(fs::temp_directory_path(), "zm-check");
    return CheckInto(zipFile, folder.path(), structure, progress);
}

std::vector<std::string> RestoreTableArchive(const fs::path& zipFile, const fs::path& folder,
                                             const TStructureCheck& structure,
                                             const TArchiveProgress& progress)
{
    ScratchFolder incoming(folder, "restore-new");
    const TArchiveCheck check = CheckInto(zipFile, incoming.path(), structure, progress);
    if (!check.Sound()) {
        std::string text =
            "Архив " + zipFile.string() + " не прошёл проверку, базы не восстановлены:";
        for (const std::string& problem : check.Problems)
            text += "\n" + problem;
        throw EArchiveError(text);
    }

    std::vector<std::string> restored;
    for (const TArchivedTable& table : check.Tables)
        restored.push_back(table.File);
    ReplaceTables(incoming.path(), restored, folder);
    if (progress)
        progress(100, zipFile.filename().string());
    return restored;
}

std::vector<std::string> CheckTableFolder(const fs::path& folder)
{
    std::vector<std::string> problems;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (LowerCaseAscii(entry->path().extension().string()) != ".db")
            continue;
        try {
            DigestTable(entry->path());
        } catch (const Exception& failure) {
            problems.push_back(entry->path().filename().string() + ": " + failure.message());
        }
    }
    if (error)
        problems.push_back(folder.string() + ": " + error.message());
    return problems;
}

std::vector<std::string> RestoreTableFolder(const fs::path& backupFolder, const fs::path& folder)
{
    ScratchFolder incoming(folder, "restore-new");
    std::vector<std::string> tables;
    std::error_code error;
    for (fs::directory_iterator entry(backupFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (LowerCaseAscii(entry->path().extension().string()) != ".db" ||
            !entry->is_regular_file(error))
            continue;
        try {
            paradox::CopyTableFiles(entry->path(), incoming.path());
            DigestTable(incoming.path() / entry->path().filename());
        } catch (const Exception& failure) {
            throw EArchiveError("Копия " + entry->path().string() +
                                " не читается, базы не восстановлены: " + failure.message());
        }
        tables.push_back(entry->path().filename().string());
    }
    if (error)
        throw EArchiveError("Папка " + backupFolder.string() + " не читается: " + error.message());
    std::sort(tables.begin(), tables.end());
    ReplaceTables(incoming.path(), tables, folder);
    return tables;
}
