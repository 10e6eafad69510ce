#pragma once

// Where report files come from and go to, shared by the workbook and the HTML services:
// the report-template folder, the output folder, the name of a new output file, writing a
// file whole or not at all, and handing a finished file to the desktop's handler.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The report-template folder on disk: the station setting "Shape", else the program folder.
std::filesystem::path ReportTemplateFolder();
// The template file in the report-template folder, else in the program folder (found
// without regard to letter case); empty when neither holds it.
std::filesystem::path FindReportTemplate(const std::string& fileName);
// The folder "Output" of the database folder, where finished reports are written.
std::filesystem::path ReportOutputFolder();
// "<base>_YYMMDDHHNNSS<extension>" in the output folder, stamped with the clock's now.
std::filesystem::path NewReportFileName(const std::string& base, const std::string& extension);

// Makes the file's folder with its parents; the error text when that fails or the folder
// takes no files from this user, else empty.
std::string PrepareReportFolder(const std::filesystem::path& file);

// Opens a finished report with the desktop's handler for its type; false when none took it.
// Tests put a recorder in its place.
bool OpenReportFile(const std::filesystem::path& file);
void SetReportFileOpener(std::function<bool(const std::filesystem::path&)> opener);
