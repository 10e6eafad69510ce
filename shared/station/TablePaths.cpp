/*
 * Builds table file paths from a catalogue number and one set of folders shared by the whole
 * process. Paths are worked out anew at each call, so the folders must be set first, and a change
 * reaches only paths asked for later.
 */
#include "shared/station/TablePaths.h"

#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"

#include "platform/rtl/ProgramFolder.h"
#include "shared/station/DataBaseCatalogue.h"

namespace {
TTableFolders& Folders()
{
    static TTableFolders folders;
    return folders;
}
}  // namespace

void SetTableFolders(const TTableFolders& folders)
{
    Folders() = folders;
}

const TTableFolders& GetTableFolders()
{
    return Folders();
}

std::string JoinTableFolder(const std::string& folder, const std::string& fileName)
{
    // A separator here would turn a bare file name into a path from the root.
    if (folder.empty())
        return fileName;
    const char last = folder.back();
    if (last == '/' || last == '\\')
        return folder + fileName;
    // "D:\Base" gives "D:\Base\ZM.ini"; a folder with any slash, or with no separator, gets a
    // slash.
    const bool storedForm =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    return folder + (storedForm ? '\\' : '/') + fileName;
}

std::string GetTablePath(int number)
{
    if (number < 0 || number >= kTableCount)
        return {};
    const std::string fileName = GetTableDescriptor(number)->name + ".db";
    if (number == kEditListTable)
        return JoinTableFolder(ProgramFolder().string(), fileName);
    if (number == kReportTable)
        return JoinTableFolder(Folders().report, fileName);
    return JoinTableFolder(Folders().bases, fileName);
}

std::filesystem::path DataBaseIniFile()
{
    return ResolveStoredPath(JoinTableFolder(GetTableFolders().bases, "ZM.ini"));
}

std::string Quoted(const std::string& path)
{
    return "\"" + StringReplaceAll(path, "\"", "\"\"") + "\"";
}

std::string Quoted(int table)
{
    // A number outside the catalogue yields just a pair of quotes.
    return Quoted(GetTablePath(table));
}
