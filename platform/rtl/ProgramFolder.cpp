/*
 * Finds the program's own folder and name and the user's data folder from environment variables
 * and the /proc/self/exe link. Nothing is cached, so a changed variable counts at the next call,
 * and no folder is created here.
 */
#include "platform/rtl/ProgramFolder.h"

#include <cstdlib>
#include <system_error>

namespace {

std::filesystem::path Executable()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // On failure the empty path makes ProgramFolder fall back to the current folder and
    // ProgramName return empty text.
    return ec ? std::filesystem::path() : exe;
}

} // namespace

std::filesystem::path ProgramFolder()
{
    std::filesystem::path folder;
    if (const char* home = std::getenv("ZM_HOME"); home && *home)
        folder = home;
    else
        folder = Executable().parent_path();
    std::error_code ec;
    if (folder.empty())
        folder = std::filesystem::current_path(ec);
    else if (folder.is_relative())
        folder = std::filesystem::absolute(folder, ec);
    // An empty last component makes the path end with a separator.
    if (folder.has_filename())
        folder /= "";
    return folder;
}

std::string ProgramName()
{
    return Executable().filename().string();
}

std::filesystem::path UserDataFolder()
{
    // A relative value is passed over and HOME decides instead.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "zelmora";
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    return base / ".local" / "share" / "zelmora";
}
