#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tablefix/TableRepair.h"

// Test tables for the repair, written by our table engine: unkeyed tables of two fields,
// NAME Char(recordSize - 2) holding "R<i>" and QTY Short holding i, blocks in chain order,
// full except the last.
struct TFixtureTable {
    int recordSize = 12;
    int blockKb = 1;
    int records = 0;
};

std::filesystem::path WriteFixtureTable(const std::filesystem::path& file,
                                        const TFixtureTable& table);

// Damage and inspection of raw bytes.
void PatchBytes(const std::filesystem::path& file, long long offset, const std::string& bytes);
void PatchU16(const std::filesystem::path& file, long long offset, uint16_t value);
void PatchS32(const std::filesystem::path& file, long long offset, int32_t value);
TBlockHeader ReadBlock(const std::filesystem::path& file, unsigned n);
void PatchBlock(const std::filesystem::path& file, unsigned n, const TBlockHeader& header);
TTableHeader ReadHeader(const std::filesystem::path& file);
void TruncateFile(const std::filesystem::path& file, long long size);

// The QTY of every record as pxlib reads them (records in table order), or nothing when
// pxlib cannot open the table or read one of the records it counts.
std::optional<std::vector<int>> PxlibQuantities(const std::filesystem::path& file);
// The same through our engine; nothing when it refuses the table or reports damage.
std::optional<std::vector<int>> EngineQuantities(const std::filesystem::path& file);

// 0 .. count - 1 without the numbers in [dropFrom, dropTo).
std::vector<int> Quantities(int count, int dropFrom = 0, int dropTo = 0);
