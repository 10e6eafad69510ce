#pragma once

// Rebuilding a table with another structure: a copy with the new fields is made and filled
// with every record while the old table is held exclusively (no other program can write a
// record the copy would miss), then the copy takes the table's place in one atomic exchange
// of the two names, and the old file is deleted. A table is never missing, never half
// copied and never overwritten: on any failure it stays as it was and the copy is removed.
// A process that dies at any moment leaves the table whole under its name, old or new; what
// is left beside it goes with the next open of the table for writing.
// ALTER TABLE and the catalogue's upgrade both rebuild through here.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"

namespace paradox {

struct RebuildOptions {
    // Where the copy is made (a leftover there is deleted first); empty: `NAME.DB.alter`
    // beside the table.
    std::filesystem::path copyFile;
    // Where the old file steps aside on a file system that cannot exchange two names; empty:
    // `NAME.DB.old` beside the table. A file already there stops the rebuild.
    std::filesystem::path asideFile;
    // Record `id` of the old table as a record of the new fields; unset: each new field takes
    // the value of the old field of the same name (letter case ignored), others stay blank.
    std::function<Record(const ParadoxTable& old, const TableSnapshot& rows, size_t id)> convert;
    // The old records in the order they are copied; unset: the table's own order.
    std::function<std::vector<size_t>(const ParadoxTable& old, const TableSnapshot& rows)> order;
    // Told after each copied record.
    std::function<void(size_t copied, size_t total)> progress;
    // Where every change of files goes, the copy's writes, the exchange of the names and the
    // deletions included (nullptr: the real file system).
    FileLayer* files = nullptr;
};

// Rebuilds `tableFile` with `fields` (the table's own settings kept). A damaged table is
// refused (the copy would keep only what still reads). Throws EParadoxError naming the
// table and what failed.
void RebuildTable(const std::filesystem::path& tableFile, const std::vector<FieldDef>& fields,
                  const RebuildOptions& options = {});
// The same for a table the caller opened with OpenMode::Exclusive (to choose the new fields
// from the old ones with no change slipping in between); the rebuild releases it.
void RebuildTable(std::unique_ptr<ParadoxTable> heldExclusively,
                  const std::vector<FieldDef>& fields, const RebuildOptions& options = {});

}  // namespace paradox
