/*
 * Keeps the announcement files on disk and the schedule rows that name them in step. A file's path
 * is turned into the name its rows carry, together with whether that name may be matched
 * regardless of case, and the queries that find, rename or delete assignments all use this pair. A
 * rename goes through the disk first and the table second, and the file is moved back if the table
 * cannot be written. Failures the user should read come back as text, where an empty string means
 * success. Set-aside .bak files are listed and restored here too, and the words of a text are
 * counted.
 */
#include "office/texts/TextFiles.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <unistd.h>

#include "office/shell/OfficeSettings.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TextNames.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesOnDisk(const std::vector<TListedFile>& files)
{
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const TListedFile& file : files)
        names.push_back(file.OnDisk);
    return names;
}

// Gives the file another name, never over an existing one (a link in place of the new name
// cannot be replaced). 0 on success, else the system's error number; on failure both names
// are as they were.
int MoveNoReplace(const fs::path& from, const fs::path& to)
{
    // A hard link fails if the new name exists, so the check and the creation are one step and no
    // file can slip in between, as it could with a test followed by a rename.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        // The number is kept before the second unlink, which may overwrite errno while taking the
        // new name back.
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

// How long the schedule's rows wait for another workplace's statement to end: a moment, so
// that the window tells at once of a table held for longer.
constexpr int ScheduleWaitMs = 200;

}  // namespace

fs::path TextsFolderOnDisk()
{
    return ResolveStoredPath(OfficeSettings.TextMsg);
}

// Ends in one of three ways: nothing typed leaves both Name and Refusal empty, a bad name fills
// Refusal, and a good one fills Name.
TTextRenamePlan PlanTextRename(const std::string& oldName, const std::string& typed)
{
    TTextRenamePlan plan;
    if (typed.empty())
        return plan;
    std::string name = Trim(typed);
    // Input of blanks alone trims to nothing, so it is checked as typed.
    plan.Refusal = PlainFileNameRefusal(name.empty() ? typed : name);
    if (!plan.Refusal.empty())
        return plan;
    const std::string kind = UpperCaseAscii(fs::path(oldName).extension().string());
    const std::string typedKind = UpperCaseAscii(fs::path(name).extension().string());
    // Only .rtf and .txt count as a typed extension; anything else is part of the name. For an old
    // "a.rtf", "spot" becomes "spot.rtf" and "spot.v2" becomes "spot.v2.rtf", "spot.RTF" is kept
    // as typed, and "spot.txt" is refused.
    if (typedKind != ".RTF" && typedKind != ".TXT") {
        name += fs::path(oldName).extension().string();
        // The name has changed since the first check, so it is checked again with its extension.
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
    return NamesOnDisk(ListTextFiles(folder));
}

// Works on the paths alone, without resolving links: with the folder /t, /t/news/a.txt gives
// "news\a.txt". A file outside the folder is named by its file name only.
std::string ScheduleName(const fs::path& textsFolder, const fs::path& file)
{
    const fs::path relative =
        file.lexically_normal().lexically_relative(textsFolder.lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        return ShownFileName(file.filename().string());
    std::string name;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".")
            continue;
        name += (name.empty() ? "" : "\\") + ShownFileName(part.string());
    }
    return name;
}

// Matching without regard to case is allowed only when no part of the path has a neighbour
// differing just in case. With a.txt and A.txt side by side, a loose match would touch the rows of
// both, so AnyCase turns false.
TTextRows RowsOfText(const fs::path& textsFolder, const fs::path& file)
{
    TTextRows rows{ScheduleName(textsFolder, file), true};
    // Each part of the schedule name: the file's and those of its folders below the texts
    // folder.
    fs::path folder = textsFolder.lexically_normal();
    const fs::path relative = file.lexically_normal().lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..")
        return {rows.Name, CaseTwinOf(file.parent_path(), file.filename().string()).empty()};
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".")
            continue;
        if (!CaseTwinOf(folder, part.string()).empty())
            rows.AnyCase = false;
        // The walk goes one level down even after a twin is found, so each part is compared with
        // the entries of its own folder.
        folder /= part;
    }
    return rows;
}

namespace {

// The select, update and delete share this condition, so they agree on which rows belong to a
// text; each caller must set the parameter "name".
std::string RowsCondition(const TTextRows& rows)
{
    return rows.AnyCase ? "UPPER(FName) = UPPER(:name)" : "FName = :name";
}

}  // namespace

// The earliest assignment is the first row by date and then time; a text without rows gives
// nullopt.
std::optional<TTextAssignment> FirstAssignment(const std::string& textSet, const TTextRows& rows)
{
    TQuery q;
    q.SQL.Add("SELECT FDate, FTime FROM " + Quoted(textSet) + " WHERE " + RowsCondition(rows) +
              " ORDER BY FDate, FTime");
    q.ParamByName("name").SetAsString(rows.Name);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return TTextAssignment{q.Fields(0).AsDateTime(), q.Fields(1).AsDateTime()};
}

// The new name is stored as given, so it must already be in the form ScheduleName makes, folders
// included.
void RenameAssignments(const std::string& textSet, const TTextRows& rows,
                       const std::string& newName)
{
    TQuery q;
    q.SQL.Add("UPDATE " + Quoted(textSet) + " SET FName = :new WHERE " + RowsCondition(rows));
    q.ParamByName("new").SetAsString(newName);
    q.ParamByName("name").SetAsString(rows.Name);
    q.ExecSQL();
}

void DeleteAssignments(const std::string& textSet, const TTextRows& rows)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + Quoted(textSet) + " WHERE " + RowsCondition(rows));
    q.ParamByName("name").SetAsString(rows.Name);
    q.ExecSQL();
}

std::string UseScheduleNow(const std::string& textSet, const std::function<void()>& use)
{
    try {
        // The short wait lasts only as long as this object, that is, for the call of use.
        const paradox::LockWaitBudget moment(ScheduleWaitMs);
        use();
        return {};
    } catch (const std::exception& failure) {
        // The table is asked who holds it only after a failure; if another workplace does, that
        // message replaces the error's own text.
        if (paradox::HeldByAnother(ResolveTablePath(textSet)))
            return "расписание объявлений (" + fs::path(textSet).filename().string() +
                   ") занято другим рабочим местом, попробуйте позже";
        return FailureText(failure);
    }
}

std::string RenameText(const fs::path& textsFolder, const std::string& textSet,
                       const fs::path& file, const fs::path& renamed)
{
    const std::string newName = renamed.filename().string();
    std::error_code error;
    if (fs::exists(renamed, error))
        return "Объявление " + newName + " уже существует!";
    if (const std::string twin =
            CaseTwinRefusal(renamed.parent_path(), newName, file.filename().string());
        !twin.empty())
        return "Недопустимое имя объявления \"" + newName + "\": " + twin;
    // Taken before the file moves, while the old name is still on disk to be compared with its
    // neighbours.
    const TTextRows rows = RowsOfText(textsFolder, file);
    // A failure here returns before the schedule is touched, so file and rows still agree.
    if (const int failure = MoveNoReplace(file, renamed))
        return "Невозможно переименовать объявление! (" + FileFailureReason(failure) + ")";
    const std::string written = UseScheduleNow(
        textSet, [&] { RenameAssignments(textSet, rows, ScheduleName(textsFolder, renamed)); });
    if (written.empty())
        return {};
    const std::string shownOld = ShownFileName(file.filename().string());
    // The rows still carry the old name, so the file goes back to it. If that fails too, the
    // message gives both names, since the file and its assignments now differ.
    if (const int failure = MoveNoReplace(renamed, file))
        return "Объявление переименовано в " + newName + ", но его назначения не переписаны (" +
               written + "), а прежнее имя вернуть нельзя (" + FileFailureReason(failure) +
               "): назначения называют " + rows.Name + ".";
    return "Невозможно переименовать объявление: назначения не переписаны (" + written +
           "). Объявление осталось под именем " + shownOld + ".";
}

// Only a space separates pieces, and a doubled one yields an empty piece that is skipped. "Иду в
// дом" gives two words and one short; a lone dash also counts as short.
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

// Only the last extension is dropped, so "a.rtf.bak" is listed as "a.rtf"; RestoreSetAside takes
// the name in this form.
std::vector<std::string> ListSetAsideNames(const fs::path& textsFolder)
{
    std::vector<std::string> names = NamesOnDisk(ListFilesWithExtensions(textsFolder, {".BAK"}));
    for (std::string& name : names)
        name = fs::path(name).replace_extension().string();
    return names;
}

// The .bak name does not tell the kind of text, so the caller chooses it: "spot" with richText
// turns spot.bak into spot.rtf. On any refusal the set-aside file keeps its name, and the schedule
// is not touched in either case.
std::string RestoreSetAside(const fs::path& textsFolder, const std::string& name, bool richText)
{
    const fs::path setAside = textsFolder / (name + ".bak");
    const fs::path target = textsFolder / (name + (richText ? ".rtf" : ".txt"));
    std::error_code error;
    if (fs::exists(target, error))
        return "Объявление " + name + " уже существует";
    if (const std::string twin = CaseTwinRefusal(textsFolder, target.filename().string());
        !twin.empty())
        return "Невозможно восстановить " + name + ": " + twin;
    if (MoveNoReplace(setAside, target) != 0)
        return "Невозможно восстановить " + name + ": нет доступа";
    return {};
}
