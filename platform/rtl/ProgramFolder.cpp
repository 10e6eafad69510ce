#include "platform/rtl/ProgramFolder.h"

#include <cstdlib>
#include <system_error>

namespace {

std::filesystem::path Executable()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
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
