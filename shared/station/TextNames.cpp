/*
 * Completes, lists and creates presenter texts on disk. A new text goes through two steps:
 * PlanNewText judges the typed name without looking at the folder, then CreateEmptyText checks the
 * disk and makes the file. Problems come back as result values with a reason, and file system
 * queries use error codes instead of exceptions.
 */
#include "shared/station/TextNames.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/PlainFileName.h"

namespace fs = std::filesystem;

std::string CompleteTextName(const fs::path& textsFolder, const std::string& name)
{
    if (name.empty() || !fs::path(name).extension().empty())
        return name;
    // Backslashes become slashes just for the look-up; the result keeps the stored form, so
    // "sub\news" is probed as "sub/news.RTF" but returned as "sub\news.RTF".
    std::string onDisk = name;
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
    std::error_code error;
    for (const char* extension : {".RTF", ".TXT"})
        if (fs::exists(textsFolder / (onDisk + extension), error))
            return name + extension;
    return name;
}

std::vector<TListedFile> ListFilesWithExtensions(const fs::path& folder,
                                                 const std::vector<std::string>& upperExtensions)
{
    std::vector<TListedFile> files;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error while advancing ends the
    // listing with what was found so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error))
            continue;
        const std::string extension = AnsiUpperCase(entry->path().extension().string());
        if (std::find(upperExtensions.begin(), upperExtensions.end(), extension) ==
            upperExtensions.end())
            continue;
        const std::string name = entry->path().filename().string();
        files.push_back({name, ShownFileName(name)});
    }
    std::sort(files.begin(), files.end(), [](const TListedFile& a, const TListedFile& b) {
        return AnsiCompareText(a.Shown, b.Shown) < 0;
    });
    return files;
}

std::vector<TListedFile> ListTextFiles(const fs::path& folder)
{
    return ListFilesWithExtensions(folder, {".TXT", ".RTF"});
}

std::string ForeignTextNameNote()
{
    return "Имя файла записано не в UTF-8 (другой программой) и показано в кодовой странице 1251. "
           "Назначения не находят такой текст: переименуйте его в менеджере объявлений.";
}

TNewTextPlan PlanNewText(const fs::path& folder, const std::string& typed)
{
    TNewTextPlan plan;
    if (typed.empty())
        return plan;
    const std::string name = Trim(typed);
    // When trimming leaves nothing, the untrimmed text is judged, so the refusal can speak of
    // blanks.
    plan.Refusal = PlainFileNameRefusal(name.empty() ? typed : name);
    if (!plan.Refusal.empty())
        return plan;
    const std::string extension = UpperCaseAscii(fs::path(name).extension().string());
    // Both extensions are four bytes long, so testing one covers either choice: 251 bytes grow to
    // 255 and pass, 252 grow to 256 and are refused.
    plan.AskRich = extension != ".RTF" && extension != ".TXT";
    // The extension asked for comes on top of the typed name.
    if (plan.AskRich)
        plan.Refusal = PlainFileNameRefusal(name + ".RTF");
    if (plan.Refusal.empty())
        plan.Path = folder / name;
    return plan;
}

TTextCreation CreateEmptyText(const fs::path& file)
{
    std::error_code error;
    if (fs::exists(file, error))
        return {TTextCreation::Exists, {}};
    // Must come before the open, which on a case-sensitive file system would create the second
    // file without complaint.
    if (std::string twin = CaseTwinRefusal(file.parent_path(), file.filename().string());
        !twin.empty())
        return {TTextCreation::Refused, std::move(twin)};
    // O_EXCL makes the open fail if the file appeared after the check above, so an existing text
    // is never taken over.
    UniqueFd created(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!created.valid() || created.close() != 0)
        return {TTextCreation::Failed, FileFailureReason(errno)};
    return {};
}
