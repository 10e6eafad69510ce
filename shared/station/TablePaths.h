#pragma once

// Where the tables' files live: the database and reports folders the programs set, and the
// path of each catalogue table's file.

#include <filesystem>
#include <string>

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

// "ZM.ini" of the database folder, found on disk as stored paths are.
std::filesystem::path DataBaseIniFile();

// The path of a catalogue table's file: EditList in the program folder, the report table
// as "Rep_.db" in the reports folder (the monthly files come from GetRepTableNames), every
// other table in the database folder. Empty for a number outside 0..46.
std::string GetTablePath(int number);
// A table file's path in double quotes, as an SQL statement names the table: a quote in a
// folder name is doubled so that it cannot end the path early.
std::string Quoted(const std::string& path);
// The catalogue table's file path, quoted as above.
std::string Quoted(int table);
