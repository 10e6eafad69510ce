#pragma once

// The import of advertising placements from a text file, without its wizard: the file (code
// page 1251) read into blocks, each block checked against the weekly grid, and the importable
// blocks written into AdvBlock under the station's own client, its order of the year and the
// spots the file names.
//
// The file: a line "[dd.mm.yyyy hh:nn]" opens a block; the lines after it name the block's
// spots in order (a spot's name is its file name relative to the advertising folder, with or
// without extension; "(30)" in it gives its length). Lines are trimmed, empty ones skipped,
// only the first 255 characters of a line count.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TImportBlock {
    TDateTime Date = 0;
    TDateTime Time = 0;  // time of day
    bool Importable = false;
    std::vector<std::string> Lines;
};

// A line that cannot be read: its number (from 1; 0 for the whole file) and why.
struct TImportError {
    int Line = 0;
    std::string Reason;
};

struct TImportFile {
    std::vector<TImportBlock> Blocks;
    std::vector<TImportError> Errors;  // any error: nothing may be imported
};

// Reads the file's bytes. A file that is not in code page 1251 (UTF-8 with letters beyond
// ASCII), a "[" line that is not a block header, a header whose date or time does not exist,
// and a spot line before the first header are errors.
TImportFile ParseAdvImport(std::string_view bytes);
// The same for a file on disk; a file that cannot be read is an error of line 0.
TImportFile LoadAdvFile(const std::string& path);
// Marks the blocks whose weekday and time the weekly grid (AdvNet) has.
void CheckAdvBlock(std::vector<TImportBlock>& blocks);

struct TImportResult {
    int32_t Order = 0;
    int32_t Year = 0;
    std::vector<std::string> NewRolls;      // created with their file
    std::vector<std::string> MissingFiles;  // created without a file (length 20 s)
};
// The order of the import year under the station's own client: its existing one, else the
// year's largest number plus 1.
int32_t ImportOrderNumber(int32_t year);
// Writes the importable blocks: their AdvBlock rows replaced (all blocks or none: a failure
// puts the earlier rows back), the order accepted under the own client, the client and the
// unknown spots created, the known ones moved to the own client and out of the archive. A
// table another workplace holds stops the import before anything is written (EDatabaseError
// naming it).
TImportResult ExecAdvImport(const std::vector<TImportBlock>& blocks, const std::string& advFolder,
                            TDateTime today);
