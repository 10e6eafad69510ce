#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

// A folder this thread may read but not write, for as long as the object lives: by its mode,
// and where the tests run as root (whom modes do not stop) by checking this thread's file
// access as an ordinary user. `home`, which holds the folder, is opened to that user for
// reading.
class ReadOnlyFolderScope {
public:
    ReadOnlyFolderScope(const std::filesystem::path& home, const std::filesystem::path& folder)
        : home_(home), folder_(folder)
    {
        std::filesystem::create_directories(folder);
        ::chmod(home.c_str(), 0755);
        ::chmod(folder.c_str(), 0555);
        if (::geteuid() == 0)
            ::setfsuid(NobodyId);
    }
    ~ReadOnlyFolderScope()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
        ::chmod(folder_.c_str(), 0755);
        ::chmod(home_.c_str(), 0700);
    }
    ReadOnlyFolderScope(const ReadOnlyFolderScope&) = delete;
    ReadOnlyFolderScope& operator=(const ReadOnlyFolderScope&) = delete;

private:
    static constexpr uid_t NobodyId = 65534;
    std::filesystem::path home_, folder_;
};
