#include "platform/db/paradox/TableRebuild.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/db/paradox/FileLayer.h"

namespace fs = std::filesystem;

namespace paradox {

namespace {

[[noreturn]] void Fail(const fs::path& file, const std::string& what)
{
    throw EParadoxError(file.filename().string() + ": " + what);
}

// Puts `copy` in the place of `file` without a moment in which neither exists and without
// ever overwriting a file: an atomic exchange where the file system has one, else old aside
// (no-replace), new in (no-replace), old back on failure. Returns where the old file is now.
fs::path SwapInPlace(const fs::path& file, const fs::path& copy, const fs::path& aside,
                     FileLayer& files)
{
    fs::path previous = copy;
    bool exchanged = false;
    try {
        exchanged = files.Exchange(copy, file);
    } catch (const EInOutError& e) {
        Fail(file, "cannot replace the file: " + e.message());
    }
    if (!exchanged) {
        RenameFileNoReplace(file, aside, &files);
        try {
            RenameFileNoReplace(copy, file, &files);
        } catch (...) {
            RenameFileNoReplace(aside, file, &files);
            throw;
        }
        previous = aside;
    }
    try {
        files.SyncFolder(file.parent_path());
    } catch (const EInOutError&) {
        // The new table has its name; the folder reaches the disk with its next sync.
    }
    return previous;
}

Record CarryByName(const std::vector<std::optional<size_t>>& source, const TableSnapshot& rows,
                   size_t id)
{
    Record record(source.size());
    for (size_t f = 0; f < source.size(); ++f)
        if (source[f])
            record[f] = rows.Get(id, *source[f]);
    return record;
}

void FillCopy(const ParadoxTable& old, const fs::path& copyFile,
              const std::vector<FieldDef>& fields, const RebuildOptions& options)
{
    auto copy =
        ParadoxTable::Open(copyFile, {OpenMode::Exclusive, DefaultLockTimeoutMs(), options.files});
    const auto rows = old.Snapshot();
    std::vector<size_t> order;
    if (options.order) {
        order = options.order(old, *rows);
    } else {
        order.resize(rows->RecordCount());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
    }
    std::vector<std::optional<size_t>> source;
    for (const FieldDef& field : fields)
        source.push_back(old.FindField(field.name));

    WriteStatement write(*copy);
    size_t copied = 0;
    for (size_t id : order) {
        write.Append(options.convert ? options.convert(old, *rows, id)
                                     : CarryByName(source, *rows, id));
        if (options.progress)
            options.progress(++copied, order.size());
    }
    write.Commit();
}

}  // namespace

void RebuildTable(const fs::path& tableFile, const std::vector<FieldDef>& fields,
                  const RebuildOptions& options)
{
    RebuildTable(ParadoxTable::Open(tableFile, {OpenMode::Exclusive}), fields, options);
}

void RebuildTable(std::unique_ptr<ParadoxTable> old, const std::vector<FieldDef>& fields,
                  const RebuildOptions& options)
{
    const fs::path tableFile = old->FilePath();
    const fs::path copyFile = options.copyFile.empty() ? RebuildCopyPath(tableFile)
                                                        : options.copyFile;
    const fs::path asideFile = options.asideFile.empty() ? RebuildAsidePath(tableFile)
                                                          : options.asideFile;
    FileLayer& files = options.files ? *options.files : DefaultFiles();
    // Held from before the copy until the copy has taken its place.
    if (!old->Damage().empty())
        Fail(tableFile, "the table is damaged (" + old->Damage() + "); repair it first");
    DeleteTable(copyFile, &files);  // a leftover of a rebuild that died
    ParadoxTable::Create(copyFile, fields, old->TableOptions(), &files);
    fs::path previous;
    try {
        FillCopy(*old, copyFile, fields, options);
        previous = SwapInPlace(tableFile, copyFile, asideFile, files);
    } catch (...) {
        try {
            DeleteTable(copyFile, &files);
        } catch (const std::exception&) {
            // the next rebuild or the next open of the table removes it
        }
        throw;
    }
    old.reset();
    try {
        DeleteTable(previous, &files);
    } catch (const std::exception&) {
        // the rebuild is done; a later rebuild or open of the table removes what is left
    }
}

}  // namespace paradox
