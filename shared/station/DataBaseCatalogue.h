#pragma once

// The table catalogue of the database: the 47 tables with their columns, keys, captions
// and defaults. The definitions are data, kept in DataBaseCatalogue.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/station/StationTables.h"

// Column type codes of the catalogue. The order is fixed: stored code numbers and the
// structure check rely on it. A code of TypeCodeCount or more matches any column.
enum TTableFieldTypeCode : uint8_t {
    tcAutoInc = 0,
    tcBoolean = 1,
    tcNumeric = 2,
    tcDate = 3,
    tcTime = 4,
    tcChar32 = 5,
    tcChar40 = 6,
    tcChar64 = 7,
    tcChar128 = 8,
    tcChar192 = 9,
    tcChar16 = 10,
    tcSmallInt = 11,
    tcInteger = 12,
    tcFloat = 13,
    tcChar160 = 14,
    tcTypeCodeCount = 15
};

// The SQL type text written into CREATE TABLE and ALTER TABLE for a type code, exactly as
// the statements carry it; empty for a code without one.
std::string TableFieldSqlType(uint8_t typeCode);

// One column of a catalogued table.
struct TTableFieldDef {
    std::string name;          // up to 20 characters
    uint8_t typeCode = 0;
    std::string defaultValue;  // up to 32 characters; written into empty cells at every check
};

// The area of the programs a table belongs to.
enum class TTableGroup : uint8_t {
    None = 0,
    MusicAndSchedule = 1,
    Minilists = 2,
    Texts = 3,
    Advertising = 4,
};

// One catalogue entry.
struct TTableDescriptor {
    std::string name;         // table name, also the file name without ".db"
    std::string description;  // Russian caption shown to users
    std::string key;          // primary key columns joined by "," without blanks
    TTableGroup group = TTableGroup::None;
    std::vector<TTableFieldDef> fields;  // in creation order
};

// A new entry for a number in 0..46, nullptr for any other.
std::unique_ptr<TTableDescriptor> GetTableDescriptor(int number);
// Releases the entry and leaves the reference empty; an empty reference is left alone.
void FreeTableDescriptor(std::unique_ptr<TTableDescriptor>& descriptor);
// Appends a column; the name is cut to 20 characters and the default to 32.
void AddTableField(std::vector<TTableFieldDef>& fields, const std::string& name,
                   uint8_t typeCode, const std::string& defaultValue);
