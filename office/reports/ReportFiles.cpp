/*
 * Locates report templates, names new report files, prepares their folder and opens the finished
 * file. The folders come from OfficeSettings at each call, so a changed setting applies to the
 * next report. Naming a file creates nothing on disk, so PrepareReportFolder has to run before the
 * file is written.
 */
#include "office/reports/ReportFiles.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include <QDesktopServices>
#include <QUrl>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/PlainFileName.h"

namespace {

// Empty until SetReportFileOpener fills it; while empty, files go to the desktop's own handler.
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
    // The template folder is tried first, so a template there takes precedence over one of the
    // same name in the program folder. An empty path means neither has it.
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
    // "nn" stands for minutes: base "Air" at 09:05:07 on 1 March 2024 gives "Air_240301090507"
    // plus the extension.
    return ReportOutputFolder() / (base + "_" + FormatDateTime("yymmddhhnnss", Now()) + extension);
}

std::string PrepareReportFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        return folder.string() + ": " + (error ? FileFailureReason(error.value()) : "это не папка");
    // A folder the user may not write to is told as such before any work is written: an
    // unnamed file tries it the way the report's own file would, and leaves nothing behind.
    UniqueFd probe(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    // Only refusals of permission or a read-only file system count. Other failures, such as a file
    // system without unnamed files, say nothing about the right to write, so the report goes
    // ahead.
    if (!probe && (errno == EACCES || errno == EPERM || errno == EROFS))
        return "нет права записи в папку " + folder.string();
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
    // Passing an empty function brings back opening through the desktop.
    Opener() = std::move(opener);
}
