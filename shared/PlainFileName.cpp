#include "shared/PlainFileName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string PlainFileNameRefusal(std::string_view name)
{
    if (name.empty())
        return "имя не указано";
    if (name.find_first_not_of(' ') == std::string_view::npos)
        return "имя состоит из одних пробелов";
    if (name == "." || name == "..")
        return "имена \".\" и \"..\" обозначают папки";
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "имя не может содержать папок и знаков / \\";
    if (std::any_of(name.begin(), name.end(), IsControl))
        return "имя не может содержать управляющих знаков (перевод строки, табуляцию и т. п.)";
    if (name.size() > MaxFileNameBytes)
        return "имя длиннее " + std::to_string(MaxFileNameBytes) + " байт";
    return {};
}

bool IsPlainFileName(std::string_view name)
{
    return PlainFileNameRefusal(name).empty();
}

std::string FileFailureReason(int error)
{
    switch (error) {
        case EACCES:
        case EPERM:
            return "нет доступа";
        case ENOSPC:
        case EDQUOT:
            return "нет места на диске";
        case EROFS:
            return "диск доступен только для чтения";
        case ENAMETOOLONG:
            return "слишком длинное имя";
        case ENOENT:
        case ENOTDIR:
            return "нет такой папки";
        case EEXIST:
            return "уже существует";
        default:
            return std::strerror(error);
    }
}
