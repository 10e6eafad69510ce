#include "shared/station/TextNames.h"

#include <algorithm>

namespace fs = std::filesystem;

std::string CompleteTextName(const fs::path& textsFolder, const std::string& name)
{
    if (name.empty() || !fs::path(name).extension().empty())
        return name;
    std::string onDisk = name;
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
    std::error_code error;
    for (const char* extension : {".RTF", ".TXT"})
        if (fs::exists(textsFolder / (onDisk + extension), error))
            return name + extension;
    return name;
}
