#include "office/texts/TextFiles.h"

#include <algorithm>
#include <system_error>

#include <unistd.h>

#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/PlainFileName.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesWithExtensions(const fs::path& folder,
                                             const std::vector<std::string>& extensions)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error))
            continue;
        const std::string extension = AnsiUpperCase(entry->path().extension().string());
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return names;
}

}  // namespace

fs::path TextsFolderOnDisk()
{
    return ResolveStoredPath(OfficeSettings.TextMsg);
}

TTextRenamePlan PlanTextRename(const std::string& oldName, const std::string& typed)
{
    TTextRenamePlan plan;
    if (typed.empty())
        return plan;
    std::string name = Trim(typed);
    plan.Refusal = PlainFileNameRefusal(name.empty() ? typed : name);
    if (!plan.Refusal.empty())
        return plan;
    const std::string kind = UpperCaseAscii(fs::path(oldName).extension().string());
    const std::string typedKind = UpperCaseAscii(fs::path(name).extension().string());
    if (typedKind != ".RTF" && typedKind != ".TXT") {
        name += fs::path(oldName).extension().string();
        plan.Refusal = PlainFileNameRefusal(name);
    } else if (!kind.empty() && typedKind != kind) {
        plan.Refusal = "расширение " + kind + " при переименовании не меняется";
    }
    if (plan.Refusal.empty())
        plan.Name = name;
    return plan;
}

std::vector<std::string> ListTextNames(const fs::path& folder)
{
    return NamesWithExtensions(folder, {".TXT", ".RTF"});
}

std::string ScheduleName(const fs::path& textsFolder, const fs::path& file)
{
    const fs::path relative =
        file.lexically_normal().lexically_relative(textsFolder.lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        return file.filename().string();
    std::string name;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".")
            continue;
        name += (name.empty() ? "" : "\\") + part.string();
    }
    return name;
}

std::optional<TTextAssignment> FirstAssignment(const std::string& textSet,
                                               const std::string& scheduleName)
{
    TQuery q;
    q.SQL.Add("SELECT FDate, FTime FROM " + Quoted(textSet) +
              " WHERE UPPER(FName) = UPPER(:name) ORDER BY FDate, FTime");
    q.ParamByName("name").SetAsString(scheduleName);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return TTextAssignment{q.Fields(0).AsDateTime(), q.Fields(1).AsDateTime()};
}

void RenameAssignments(const std::string& textSet, const std::string& oldName,
                       const std::string& newName)
{
    TQuery q;
    q.SQL.Add("UPDATE " + Quoted(textSet) + " SET FName = :new WHERE UPPER(FName) = UPPER(:old)");
    q.ParamByName("new").SetAsString(newName);
    q.ParamByName("old").SetAsString(oldName);
    q.ExecSQL();
}

void DeleteAssignments(const std::string& textSet, const std::string& scheduleName)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + Quoted(textSet) + " WHERE UPPER(FName) = UPPER(:name)");
    q.ParamByName("name").SetAsString(scheduleName);
    q.ExecSQL();
}

TWordCount CountWords(const std::vector<std::string>& lines)
{
    TWordCount count;
    for (const std::string& line : lines) {
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos)
                end = line.size();
            // Control characters (tabs among them) and blanks at the piece's ends go.
            const std::string piece = Trim(line.substr(start, end - start));
            if (!piece.empty()) {
                const std::string upper = AnsiUpperCase(piece);
                // "ПIД" with a Latin I, as typed on Ukrainian keyboards without the letter.
                if (CharCount(upper) <= 2 || upper == "ПОД" || upper == "ПІД" || upper == "ПIД")
                    ++count.Shorts;
                else
                    ++count.Words;
            }
            start = end + 1;
        }
    }
    return count;
}

std::string WordCountText(const TWordCount& count)
{
    return "Итого " + std::to_string(count.Words) + " слов и " + std::to_string(count.Shorts) +
           " предлогов";
}

std::vector<std::string> ListSetAsideNames(const fs::path& textsFolder)
{
    std::vector<std::string> names = NamesWithExtensions(textsFolder, {".BAK"});
    for (std::string& name : names)
        name = fs::path(name).replace_extension().string();
    return names;
}

std::string RestoreSetAside(const fs::path& textsFolder, const std::string& name, bool richText)
{
    const fs::path setAside = textsFolder / (name + ".bak");
    const fs::path target = textsFolder / (name + (richText ? ".rtf" : ".txt"));
    std::error_code error;
    if (fs::exists(target, error))
        return "Объявление " + name + " уже существует";
    // A link in place of the target never lets the rename replace it.
    if (::link(setAside.c_str(), target.c_str()) != 0 || ::unlink(setAside.c_str()) != 0)
        return "Невозможно восстановить " + name + ": нет доступа";
    return {};
}
