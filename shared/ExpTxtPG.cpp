/*
 * Merges one export's lines into day files that several programs share. For each day in a range,
 * WriteExpTxtPGDays builds the file name from the settings, reads back the lines that do not carry
 * the kind's mark, appends fresh ones from a callback, sorts the lot by start and replaces the
 * file. The mark ties writing and reading together: ExpTxtPGLine puts it at the head of the fourth
 * field, and ReadExpTxtPGKeptLines drops lines by it, so a repeated export replaces its own lines
 * instead of doubling them. Settings are read and written through one key table.
 */
#include "shared/ExpTxtPG.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"

const TExpTxtPGKind kMinilistExpTxtPG{"I_", "Минилист", "%s (%s ждет до %s)", ':'};
// The index in %1:s starts at the start time and the next %s goes on to the end of the wait, so
// this default leaves out firstArg.
const TExpTxtPGKind kAdvertExpTxtPG{"A_", "Рекламный блок", "(с %1:s ждет до %s)", '.'};

namespace {

constexpr std::string_view kSection = "Settings";

// The member pointer lets reading and writing walk the same table, so a new setting needs one
// entry in kKeys and no further code in either function.
struct TKey {
    std::string_view name;
    std::string TExpTxtPGSettings::*field;
    bool perKind;  // the key's name carries the kind's prefix, its value is stored trimmed
};

const TKey kKeys[] = {
    {"Prefix", &TExpTxtPGSettings::Prefix, false},    {"Root", &TExpTxtPGSettings::Root, false},
    {"Ends", &TExpTxtPGSettings::Ends, false},        {"Ext", &TExpTxtPGSettings::Ext, false},
    {"OutDir", &TExpTxtPGSettings::OutDir, false},    {"Title", &TExpTxtPGSettings::Title, true},
    {"Descr", &TExpTxtPGSettings::Descr, true},       {"Type", &TExpTxtPGSettings::Type, true},
    {"TypeTime", &TExpTxtPGSettings::TypeTime, true},
};

std::string KeyName(const TKey& key, const TExpTxtPGKind& kind)
{
    return key.perKind ? std::string(kind.KeyPrefix) + std::string(key.name)
                       : std::string(key.name);
}

// Text of blanks alone counts as empty and gives the fallback.
std::string OrDefault(const std::string& text, std::string_view fallback)
{
    std::string trimmed = Trim(text);
    return trimmed.empty() ? std::string(fallback) : trimmed;
}

// The fields of a line: runs of tabs, leading ones too, count as one separator.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        // No field is ever empty, so a blank column shifts the later ones left: "9", two tabs,
        // "30" gives 30 as the second field. The views point into the caller's line, which must
        // outlive them.
        while (i < line.size() && line[i] == '\t')
            ++i;
        if (i == line.size())
            break;
        const size_t end = std::min(line.find('\t', i), line.size());
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

// Hour 9 and second 90 give 9 * 3600 + 90 = 32490. A missing field counts as 0, so an empty line
// gets key 0.
int64_t SortKey(const std::string& line)
{
    const std::vector<std::string_view> fields = Fields(line);
    const int64_t hour = fields.size() > 0 ? ValInt(fields[0]).value : 0;
    const int64_t seconds = fields.size() > 1 ? ValInt(fields[1]).value : 0;
    return hour * 3600 + seconds;
}

}  // namespace

TExpTxtPGSettings ReadExpTxtPGSettings(const std::filesystem::path& ini, const TExpTxtPGKind& kind)
{
    TExpTxtPGSettings settings;
    // These must be set before the loop, which passes each field's present value as the default
    // for its key.
    settings.Title = std::string(kind.TitleDefault);
    settings.Type = std::string(kind.TypeDefault);
    TIniFile file(ini);
    for (const TKey& key : kKeys)
        settings.*key.field = file.ReadString(kSection, KeyName(key, kind), settings.*key.field);
    return settings;
}

void WriteExpTxtPGSettings(const std::filesystem::path& ini, const TExpTxtPGKind& kind,
                           const TExpTxtPGSettings& settings)
{
    // The comparison is with values after defaults, so a key that is absent from the file and
    // still equals its default is not written.
    const TExpTxtPGSettings stored = ReadExpTxtPGSettings(ini, kind);
    TIniFile file(ini);
    for (const TKey& key : kKeys) {
        const std::string value = key.perKind ? Trim(settings.*key.field) : settings.*key.field;
        if (value != stored.*key.field)
            file.WriteString(kSection, KeyName(key, kind), value);
    }
}

std::string ExpTxtPGFileName(const TExpTxtPGSettings& settings, TDateTime day)
{
    std::string name = settings.OutDir;
    // A folder of this system's own (slashes, no backslash) is joined with a slash, a stored
    // one with a backslash.
    const bool own = name.find('/') != std::string::npos && name.find('\\') == std::string::npos;
    // An empty folder is not "own" and gives a name that begins with a backslash.
    if (name.empty() || (name.back() != '\\' && name.back() != '/'))
        name += own ? '/' : '\\';
    // Only the root goes through the date format; letters in the prefix and ending stay literal.
    name += Trim(settings.Prefix) + FormatDateTime(Trim(settings.Root), day) + Trim(settings.Ends);
    if (const std::string ext = Trim(settings.Ext); !ext.empty())
        name += "." + ext;
    return name;
}

std::string ExpTxtPGTime(const TExpTxtPGSettings& settings, TDateTime value)
{
    return FormatDateTime(OrDefault(settings.TypeTime, "HH:NN:SS"), value);
}

std::string ExpTxtPGLine(const TExpTxtPGSettings& settings, const TExpTxtPGKind& kind,
                         TDateTime start, TDateTime described, double lengthSeconds,
                         const std::string& firstArg, TDateTime waitEnd)
{
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t msec = 0;
    DecodeTime(start, hour, minute, second, msec);
    // Halves to even, as the scheduler's own reader rounds.
    double whole = std::floor(lengthSeconds);
    // 2.5 gives 2, 3.5 gives 4 and 2.51 gives 3.
    const double part = lengthSeconds - whole;
    if (part > 0.5 || (part == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    const auto length = static_cast<long long>(whole);
    const std::string type =
        Format(OrDefault(settings.Type, kind.TypeDefault),
               {firstArg, ExpTxtPGTime(settings, start), ExpTxtPGTime(settings, waitEnd),
                ExpTxtPGTime(settings, waitEnd - start)});
    // A start of 14:05:30 gives "14" and 5 * 60 + 30 = "330". The title must hold no tab, or the
    // mark would no longer open the fourth field and the line would not be recognised on the next
    // export.
    const std::string line = std::to_string(hour) + '\t' + std::to_string(minute * 60 + second) +
                             '\t' + OrDefault(settings.Title, kind.TitleDefault) + '\t' +
                             kind.Mark + FormatDateTime(settings.Descr, described) + '\t' +
                             std::to_string(length) + '\t' + type;
    return Utf8ToCp1251(line);
}

TExpTxtPGResult ReadExpTxtPGKeptLines(const std::filesystem::path& file, char mark)
{
    TExpTxtPGResult result;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return result;
    std::ifstream in(file, std::ios::binary);
    // Lines is empty here as well, so the caller must look at Error before taking the file to have
    // no lines.
    if (!in) {
        result.Error = file.string() + "\r" + FileErrorCauseText(errno, file.filename().string());
        return result;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the LF; a CR left on would be doubled when WriteExpTxtPGFile adds
        // its own CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string_view> fields = Fields(line);
        // Lines with fewer than four fields, empty ones included, cannot show a mark and are kept.
        if (fields.size() > 3 && !fields[3].empty() && fields[3].front() == mark)
            continue;
        result.Lines.push_back(line);
    }
    return result;
}

// The exchange can reorder lines with equal keys: A5, B5, C3 becomes C3, B5, A5. Keys are parsed
// anew for each comparison, so the cost grows with the square of the line count.
void SortExpTxtPGLines(std::vector<std::string>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t smallest = i;
        int64_t key = SortKey(lines[i]);
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (const int64_t k = SortKey(lines[j]); k < key) {
                key = k;
                smallest = j;
            }
        if (smallest != i)
            std::swap(lines[i], lines[smallest]);
    }
}

std::string WriteExpTxtPGFile(const std::filesystem::path& file,
                              const std::vector<std::string>& lines)
{
    const std::filesystem::path temporary = file.string() + ".new";
    {
        // The enclosing block closes the stream before the rename below. A failed open also ends
        // in the check after the flush, since writes to a failed stream do nothing.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\r\n";
        // Forces buffered text out, so that a write failure shows in the stream state before the
        // old file is replaced.
        out.flush();
        if (!out) {
            // The text is taken before the removal, which could change errno.
            const std::string error = FileErrorCauseText(errno, file.filename().string());
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return file.string() + "\r" + error;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // A separate code keeps the rename's error in ec for the message.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return file.string() + "\r" + FileErrorCauseText(ec.value(), file.filename().string());
    }
    return {};
}

// FileError must be set, and so must ConfirmCreate and FolderError if the folder may be missing;
// only Written is optional. When first is after last, the folder is still checked but no day is
// written and the result is true.
bool WriteExpTxtPGDays(const TExpTxtPGSettings& settings, const TExpTxtPGKind& kind,
                       TDateTime first, TDateTime last,
                       const std::function<std::vector<std::string>(TDateTime day)>& dayLines,
                       const TExpTxtPGPrompts& prompts)
{
    const std::filesystem::path folder = ResolveStoredPath(settings.OutDir);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (!prompts.ConfirmCreate(settings.OutDir))
            return false;
        std::filesystem::create_directories(folder, ec);
        // The folder has just come into being, so the day files below are resolved afresh.
        ClearStoredPathCache();
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            prompts.FolderError(settings.OutDir);
            return false;
        }
    }
    bool all = true;
    for (TDateTime day = first; day <= last; day += 1) {
        const std::filesystem::path file = ResolveStoredPath(ExpTxtPGFileName(settings, day));
        TExpTxtPGResult kept = ReadExpTxtPGKeptLines(file, kind.Mark);
        if (!kept.Error.empty()) {
            // Writing now would drop the other programs' lines: the day keeps its file.
            prompts.FileError(kept.Error);
            all = false;
            continue;
        }
        // Called only once the old file has been read. If it returns no lines, the file is still
        // written, which removes this kind's earlier lines.
        for (std::string& line : dayLines(day))
            kept.Lines.push_back(std::move(line));
        SortExpTxtPGLines(kept.Lines);
        if (const std::string error = WriteExpTxtPGFile(file, kept.Lines); !error.empty()) {
            prompts.FileError(error);
            all = false;
        } else if (prompts.Written) {
            prompts.Written(file);
        }
    }
    return all;
}
