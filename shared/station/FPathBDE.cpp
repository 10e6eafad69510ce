#include "shared/station/FPathBDE.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/os/Registry.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBase.h"

namespace {

constexpr std::string_view kPathValue = "DLLPath";
constexpr std::streamoff kProbeOffsets[] = {513812, 517908};

// A registration written before the built-in engine marked its own: it names a folder that
// holds one of the system's programs.
bool HoldsSystemProgram(const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::filesystem::path onDisk = ResolveStoredPath(folder);
    std::error_code error;
    for (const char* program : {"ZMOffice", "ZMStudio", "Tablefix"})
        if (std::filesystem::is_regular_file(onDisk / program, error))
            return true;
    return false;
}

void Warn(const std::string& text)
{
    DataBaseMessage(text, mtWarning, mbOKOnly);
}

// The two six-byte probes of the library file; a box for each that names neither kernel.
// A probe that cannot be read ends the test silently.
void ProbeLibrary(const std::filesystem::path& library)
{
    std::ifstream file(library, std::ios::binary);
    for (const std::streamoff offset : kProbeOffsets) {
        char bytes[6];
        if (!file.seekg(offset) || !file.read(bytes, sizeof bytes))
            return;
        const std::string probe = UpperCaseAscii(std::string_view(bytes, sizeof bytes));
        if (probe != "BDEKER" && probe != "KERNEL")
            DataBaseMessage("Обнаружена устаревшая библиотека в BDE. Завершите работу модулей Zelmora и "
                            "выполните Enginefix.",
                            mtInformation, mbOKOnly);
    }
}

} // namespace

std::string BuiltInEngineFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

bool RegisterBuiltInEngine()
{
    TRegistry registry(RegistryRoot::LocalMachine);
    if (registry.KeyExists(BDEKey)) {
        if (registry.OpenKey(BDEKey, false) && !registry.ValueExists(BuiltInEngineValue) &&
            HoldsSystemProgram(registry.ReadString(kPathValue))) {
            try {
                registry.WriteString(BuiltInEngineValue, "1");
            } catch (const std::exception&) {
                // Unmarked, the registration is still recognised by its folder next time.
            }
        }
        return true;
    }
    const std::string folder = BuiltInEngineFolder();
    if (folder.empty() || !registry.OpenKey(BDEKey, true))
        return false;
    try {
        registry.WriteString(kPathValue, folder);
        registry.WriteString(BuiltInEngineValue, "1");
    } catch (const std::exception&) {
        return false;
    }
    return registry.KeyExists(BDEKey);
}

bool CheckBDEInstall()
{
    TRegistry registry(RegistryRoot::LocalMachine);
    if (!registry.OpenKeyReadOnly(BDEKey)) {
        Warn("BDE не установлен или установлен неправильно. Установите BDE.");
        return false;
    }
    // The built-in engine is the running program itself, present and current, whichever
    // build registered it: another clone, a moved folder or an installed copy.
    if (registry.ValueExists(BuiltInEngineValue))
        return false;
    const std::string folder = registry.ReadString(kPathValue);
    if (folder.empty()) {
        Warn("В реестре указаны неверные данные для пути к BDE. Переустановите BDE.");
        return false;
    }
    const std::filesystem::path onDisk = ResolveStoredPath(folder);
    std::error_code error;
    if (!std::filesystem::is_directory(onDisk, error)) {
        Warn("Папка с файлами BDE отсутствует:" + folder + "\r" + "Переустановите BDE");
        return false;
    }
    if (HoldsSystemProgram(folder))
        return false;
    const std::filesystem::path library = ResolveStoredPath(JoinTableFolder(folder, std::string(BDELibrary)));
    if (!std::filesystem::is_regular_file(library, error)) {
        Warn("В папке с BDE (" + folder + ") нет необходимого файла " + std::string(BDELibrary));
        return false;
    }
    ProbeLibrary(library);
    return false;
}
