#pragma once

// The table catalogue of the database: the 47 tables with their columns, where each
// table's file lives, how full a table file is, creating a table with its starting rows,
// and bringing an existing table to the catalogue's structure. Both programs link this
// unit, so it opens no window: its message boxes go through the dialog service and its
// splash, progress and idle steps through DataBaseUi().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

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

// One catalogue entry.
struct TTableDescriptor {
    std::string name;         // table name, also the file name without ".db"
    std::string description;  // Russian caption shown to users
    std::string key;          // primary key columns joined by "," without blanks
    uint8_t group = 0;        // 0 none, 1 music and schedule, 2 minilists, 3 texts, 4 advertising
    std::vector<TTableFieldDef> fields;  // in creation order
};

constexpr int kTableCount = 47;

// Catalogue numbers other units name tables by.
constexpr int kDefaultFaderTable = 7;
constexpr int kEditListTable = 13;
constexpr int kReportTable = 27;
constexpr int kAdvShapeTable = 29;

// A new entry for a number in 0..46, nullptr for any other.
std::unique_ptr<TTableDescriptor> GetTableDescriptor(int number);
// Releases the entry and leaves the reference empty; an empty reference is left alone.
void FreeTableDescriptor(std::unique_ptr<TTableDescriptor>& descriptor);
// Appends a column; the name is cut to 20 characters and the default to 32.
void AddTableField(std::vector<TTableFieldDef>& fields, const std::string& name,
                   uint8_t typeCode, const std::string& defaultValue);

// ---------------------------------------------------------------------------------------
// Table folders and paths

// The folders the table paths are built from. The programs fill them from their settings
// at start-up and after every station or settings change.
struct TTableFolders {
    std::string bases;   // database folder
    std::string report;  // reports folder
};
void SetTableFolders(const TTableFolders& folders);
const TTableFolders& GetTableFolders();

// Joins a folder and a file name with one separator between them. A folder written the
// stored way (backslashes, no slash) gets a backslash, any other a slash.
std::string JoinTableFolder(const std::string& folder, const std::string& fileName);

// The path of a catalogue table's file: EditList in the program folder, the report table
// as "Rep_.db" in the reports folder (the monthly files come from GetRepTableNames), every
// other table in the database folder. Empty for a number outside 0..46.
std::string GetTablePath(int number);

// The share of a Paradox file's blocks that its records do not need; -1 when the file
// cannot be read as a table file.
double GetParadoxFillRatio(const std::string& path);
// The fill ratio of a catalogue table's file (the report table of the current month).
double GetTableFillRatio(int number, const std::string& tableName);

// ---------------------------------------------------------------------------------------
// Creation and seed rows

class TQuery;

// Creates the catalogue's table at the path (no key, no index) and inserts its seed rows;
// false after the error box when the engine refused the table. An error while seeding
// reaches the caller.
bool CreateTable(const std::string& path, int number);
// Inserts the starting rows of UseStyle (4), Protect (6) and AdvClient (33); nothing for
// any other number.
void SeedTableRows(TQuery& query, const std::string& path, int number);
// One INSERT of a value list into the listed columns.
void InsertSeedRow(TQuery& query, const std::string& path, const std::string& columns,
                   const std::string& values);

// ---------------------------------------------------------------------------------------
// Structure check and upgrade

enum class TFieldType;

// Brings an existing table to the catalogue's structure: -1 for an empty path or a number
// outside 0..46, 1 when the file cannot be opened as a table, 2 when the table could not be
// altered or rebuilt, 0 when it now has the catalogue's structure with its defaults filled.
int CheckTableStructure(const std::string& path, int number);
// Whether an existing column of that class and data size serves for the type code.
bool IsFieldTypeCompatible(TFieldType fieldClass, int dataSize, uint8_t typeCode);
// Replaces the table by a copy made from the catalogue with every row carried over; true
// when the copy took the table's place (or there was no file).
bool RebuildTable(const std::string& path, int number, bool withProgressWindow);
// Writes each defaulted column's default into its empty cells.
void FillNewFieldDefaults(const std::string& path, int number);
// The splash window's status line for a long conversion: "Convert <name> <percent>%... Wait".
void ShowConvertProgress(const std::string& text, int percent);

// ---------------------------------------------------------------------------------------
// What the table operations show on the way

// The program points these at its splash window and progress window; unset, they show
// nothing. The idle step and the delay are the shared utilities' unless set (tests set them).
struct TDataBaseUi {
    std::function<void()> closeSplash;
    std::function<void(const std::string& text)> setSplashStatus;
    std::function<void(const std::string& text, int percent)> showProgress;
    std::function<void(bool force)> idleStep;
    std::function<void(int ms)> delay;
};
TDataBaseUi& DataBaseUi();

// A message box of the table operations, through the language service when the program has
// one (translated title and buttons); the modal result of the pressed button.
TModalResult DataBaseMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// One idle step, not forced.
void DataBaseIdleStep();
