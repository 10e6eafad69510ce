#include "office/reports/ReportFiles.h"

#include <system_error>

#include <QDesktopServices>
#include <QUrl>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"

namespace {

std::function<bool(const std::filesystem::path&)>& Opener()
{
    static std::function<bool(const std::filesystem::path&)> opener;
    return opener;
}

}  // namespace

std::filesystem::path ReportTemplateFolder()
{
    if (OfficeSettings.Shape.empty())
        return ProgramFolder();
    return ResolveStoredPath(OfficeSettings.Shape);
}

std::filesystem::path FindReportTemplate(const std::string& fileName)
{
    for (const std::filesystem::path& folder : {ReportTemplateFolder(), ProgramFolder()}) {
        const std::filesystem::path file = ResolveStoredPath(ToStoredPath(folder / fileName));
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return file;
    }
    return {};
}

std::filesystem::path ReportOutputFolder()
{
    return ResolveStoredPath(OfficeSettings.Bases) / "Output";
}

std::filesystem::path NewReportFileName(const std::string& base, const std::string& extension)
{
    return ReportOutputFolder() / (base + "_" + FormatDateTime("yymmddhhnnss", Now()) + extension);
}

std::string PrepareReportFolder(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error || !std::filesystem::is_directory(file.parent_path()))
        return file.parent_path().string() + ": " + (error ? error.message() : "not a folder");
    return {};
}

bool OpenReportFile(const std::filesystem::path& file)
{
    if (Opener())
        return Opener()(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void SetReportFileOpener(std::function<bool(const std::filesystem::path&)> opener)
{
    Opener() = std::move(opener);
}
