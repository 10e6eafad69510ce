#pragma once

// The tables of the database: how full a table file is, creating a catalogue table with its
// starting rows, and bringing an existing table to the catalogue's structure. The catalogue
// itself (DataBaseCatalogue.h) and where each table's file lives (TablePaths.h) come with
// it. Both programs link this unit, so it opens no window: its message boxes go through the
// dialog service and its splash, progress and idle steps through DataBaseUi().

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"

// ---------------------------------------------------------------------------------------
// Fill ratios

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
// The same without the error box: what the engine reported is thrown (EDatabaseError).
void MakeTable(const std::string& path, int number);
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
// altered or rebuilt, TableHeldByAnother when another workplace held it past the thread's lock
// wait, 0 when it now has the catalogue's structure with its defaults filled. What the engine
// said when the file could not be opened goes to `openFailure` where one is given.
inline constexpr int TableHeldByAnother = 3;
int CheckTableStructure(const std::string& path, int number,
                        std::exception_ptr* openFailure = nullptr);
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
