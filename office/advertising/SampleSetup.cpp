/*
 * Reads and edits the stored samples, their assignments to clocks and sample sets, and checks a
 * sample before it is stored. Each function that touches the tables opens its own table objects,
 * finds rows by comparing field values, and the ones that write end with CommitTableChanges. The
 * checks are separate from the writes: CanAssign, SampleSetUse, SampleProblem and SampleExists
 * only report, and the caller asks them before AssignSample, DeleteSampleSet or SaveSample. A
 * sample set has no record of its own; it exists as long as assignment rows with FSKey 1 carry its
 * name.
 */
#include "office/advertising/SampleSetup.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "office/advertising/AdvShapes.h"
#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/detector/DetectorDSF.h"
#include "shared/station/StationTables.h"

namespace {

// The set has already ordered the names and dropped repeats; this copies them out in that order.
std::vector<std::string> Sorted(
    std::set<std::string, bool (*)(const std::string&, const std::string&)>&& names)
{
    return {names.begin(), names.end()};
}

// Names for which CompareCp1251 gives 0 count as one in a set built with this. It has to be passed
// to each TNameSet, because the comparator type is a function pointer and a default-built set
// would hold a null one.
bool Cp1251Less(const std::string& a, const std::string& b)
{
    return CompareCp1251(a, b) < 0;
}

using TNameSet = std::set<std::string, bool (*)(const std::string&, const std::string&)>;

// The extension must be given in upper case, since the path alone is converted: "\tone.wav"
// matches ".WAV" but would not match ".wav".
bool EndsWithNoCase(const std::string& path, const char* ext)
{
    return AnsiUpperCase(path).ends_with(ext);
}

}  // namespace

std::vector<std::string> SampleClocks()
{
    TRuleTable hours(kHourTable);
    TNameSet names(Cp1251Less);
    for (size_t id = 0; id < hours.Count(); ++id)
        names.insert(hours.Text(id, "FName"));
    return Sorted(std::move(names));
}

std::vector<std::string> SampleSetNames()
{
    TRuleTable set(kSetSamplTable);
    TNameSet names(Cp1251Less);
    for (size_t id = 0; id < set.Count(); ++id)
        if (set.Int(id, "FSKey") == 1)
            names.insert(set.Text(id, "FNameBrd"));
    return Sorted(std::move(names));
}

std::vector<std::string> SampleNames(int kind)
{
    TRuleTable samples(kSamplesTable);
    TNameSet names(Cp1251Less);
    for (size_t id = 0; id < samples.Count(); ++id)
        if (samples.Int(id, "FType") == kind)
            names.insert(samples.Text(id, "FName"));
    return Sorted(std::move(names));
}

std::vector<std::string> AssignedSamples(const std::string& owner, int kind, int page)
{
    TRuleTable set(kSetSamplTable);
    TNameSet names(Cp1251Less);
    for (size_t id = 0; id < set.Count(); ++id)
        if (set.Text(id, "FNameBrd") == owner && set.Int(id, "FType") == kind &&
            set.Int(id, "FSKey") == page)
            names.insert(set.Text(id, "FName"));
    return Sorted(std::move(names));
}

// The limit applies to one owner, kind and page together and counts distinct names: with nine
// assigned a tenth is accepted, with ten the next is refused.
bool CanAssign(const std::string& owner, const std::string& sample, int kind, int page)
{
    if (owner.empty() || sample.empty())
        return false;
    const std::vector<std::string> assigned = AssignedSamples(owner, kind, page);
    return static_cast<int>(assigned.size()) < MaxAssignedSamples &&
           std::find(assigned.begin(), assigned.end(), sample) == assigned.end();
}

// Appends a row without looking for a duplicate or counting against the limit, so CanAssign has to
// be asked first where those rules matter.
void AssignSample(const std::string& owner, const std::string& sample, int kind, int page)
{
    TRuleTable set(kSetSamplTable);
    paradox::Record row = set.NewRow();
    set.Set(row, "FNameBrd", owner);
    set.Set(row, "FName", sample);
    set.Set(row, "FType", int64_t{kind});
    set.Set(row, "FSKey", int64_t{page});
    set.Append(std::move(row));
    CommitTableChanges({&set});
}

void RemoveAssigned(const std::string& owner, const std::string& sample, int kind)
{
    TRuleTable set(kSetSamplTable);
    for (size_t id : set.Where([&](size_t id) {
             return set.Text(id, "FName") == sample && set.Int(id, "FType") == kind &&
                    set.Text(id, "FNameBrd") == owner;
         }))
        set.Delete(id);
    CommitTableChanges({&set});
}

// The checks run in this order and the first failure is the message returned. A sample is required
// because the set comes into being through its first assignment row.
std::string CreateSampleSet(const std::string& name, const std::string& sample, int kind)
{
    if (sample.empty())
        return "Для создания шаблона надо выбрать любой образец";
    if (name == HourSampleSet)
        return "Шаблон \"Часовой шаблон\" создать нельзя. Зарезервированное название.";
    const std::vector<std::string> sets = SampleSetNames();
    if (std::find(sets.begin(), sets.end(), name) != sets.end())
        return "Шаблон " + name + " уже существует!";
    // Page 1 marks the row as a set's; with page 0 it would count as a clock's and SampleSetNames
    // would not list it.
    AssignSample(name, sample, kind, 1);
    return "";
}

// Stops at the first user found, minilists before block templates, so the message names one place
// even when several use the set.
std::string SampleSetUse(const std::string& name)
{
    TRuleTable minilists(kBlockParmTable);
    for (size_t id = 0; id < minilists.Count(); ++id)
        if (minilists.Text(id, "FShape") == name)
            return "Шаблон используется в минилисте " + minilists.Text(id, "FName");
    TRuleTable shapes(kAdvShapeTable);
    for (size_t id = 0; id < shapes.Count(); ++id)
        if (shapes.Text(id, "FShape") == name)
            return "Шаблон используется в рекламном блоке: шаблон блока \"" +
                   shapes.Text(id, "FName") + "\"";
    return "";
}

void DeleteSampleSet(const std::string& name)
{
    TRuleTable set(kSetSamplTable);
    // The FSKey test spares the assignments of a music clock that happens to have the same name.
    for (size_t id : set.Where([&](size_t id) {
             return set.Text(id, "FNameBrd") == name && set.Int(id, "FSKey") == 1;
         }))
        set.Delete(id);
    CommitTableChanges({&set});
}

void DeleteSample(const std::string& name, int kind)
{
    TRuleTable samples(kSamplesTable);
    for (size_t id : samples.Where([&](size_t id) { return samples.Text(id, "FName") == name; }))
        samples.Delete(id);
    TRuleTable set(kSetSamplTable);
    for (size_t id : set.Where([&](size_t id) {
             return set.Text(id, "FName") == name && set.Int(id, "FType") == kind;
         }))
        set.Delete(id);
    CommitTableChanges({&samples, &set});
}

// Read becomes true only after a full load, and until then every Allowed entry stays false. A
// caller should look at Read first to tell an unreadable script from one that forbids a method.
TScriptMethods ScriptMethods(const std::string& file)
{
    TScriptMethods methods;
    TDetectorDSF script;
    int result = dsfLoaded;
    try {
        result = script.Load(file);
    } catch (const std::exception& error) {
        methods.Problem = std::string("скрипт слишком велик (") + error.what() + ")";
        return methods;
    }
    switch (result) {
        case dsfLoaded:
            break;
        case dsfNoFile:
            methods.Problem = "файл не найден";
            return methods;
        case dsfCannotOpen:
            methods.Problem = "файл не открывается";
            return methods;
        case dsfNoMethods:
            methods.Problem = "в разделе [METHODS] нет ни одного метода (METHOD=A, M, D, L или R)";
            return methods;
        case dsfNoSamples:
            methods.Problem = "нет образцов в разделе [SAMPLES]";
            return methods;
        case dsfNoCommands:
            methods.Problem = "нет команд в разделе [COMMANDS]";
            return methods;
        // Takes any result code not listed above, and adds the reader's own message to say which
        // command is meant.
        default:
            methods.Problem = "образец ссылается на неизвестную команду (" + script.Message() + ")";
            return methods;
    }
    methods.Read = true;
    for (int m = 0; m < 4; ++m)
        methods.Allowed[m] = script.HasMethod(m);
    return methods;
}

// Works on the text of both paths without looking at the disk. Folder "C:\Samples\" and file
// "c:\samples\sub\a.wav" give "\SUB\A.WAV". Slashes are made uniform only in the result, so the
// folder part must be written with the same separators in both arguments.
std::string SampleRelativePath(const std::string& samplesFolder, const std::string& file)
{
    std::string folder = AnsiUpperCase(samplesFolder);
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string upper = AnsiUpperCase(file);
    // The size test comes before the indexing and refuses the folder itself, with or without a
    // closing slash. The separator test refuses a neighbour such as "C:\SamplesX\a.wav", which
    // shares the prefix.
    if (folder.empty() || !upper.starts_with(folder) || upper.size() <= folder.size() + 1 ||
        (upper[folder.size()] != '/' && upper[folder.size()] != '\\'))
        return "";
    return StringReplaceAll(upper.substr(folder.size()), "/", "\\");
}

std::string TypedSampleText(const std::string& text)
{
    std::string value = Trim(text);
    if (value.starts_with('"') && value.size() >= 2)
        value = value.substr(1, value.size() - 2);
    // Runs after the outer pair is gone, so "Влет "главный"" in quotes becomes Влет 'главный'. A
    // lone quote is too short to strip and turns into an apostrophe.
    std::replace(value.begin(), value.end(), '"', '\'');
    return value;
}

std::string SampleProblem(const std::string& samplesFolder, const TSampleRec& sample)
{
    if (sample.FName.empty())
        return "Укажите наименование образца";
    // This range check must stay ahead of the Allowed lookup below, which uses the method as an
    // index into four entries.
    if (sample.FMethod < 0 || sample.FMethod > 3)
        return "Укажите метод по умолчанию распознавания по каналу";
    const std::filesystem::path file = ResolveStoredPath(sample.FPath, samplesFolder);
    std::error_code error;
    // A path of one character is just the leading backslash, with no file chosen. The error_code
    // form makes a missing or unreachable file give false instead of throwing.
    if (sample.FPath.size() < 2 || !std::filesystem::is_regular_file(file, error))
        return "Файл " + file.string() + " не существует. Сохранение невозможно";
    // Scripts alone are opened; for other files existence is enough.
    if (EndsWithNoCase(sample.FPath, ".DSF")) {
        const TScriptMethods methods = ScriptMethods(file.string());
        if (!methods.Read)
            return "Скрипт " + sample.FPath + " не читается: " + methods.Problem +
                   ". Сохранение невозможно";
        if (!methods.Allowed[sample.FMethod])
            return "В файле скрипта этот метод распознавания запрещен!";
    }
    return "";
}

bool SampleExists(const std::string& name, int kind)
{
    TRuleTable samples(kSamplesTable);
    return !samples
                .Where([&](size_t id) {
                    return samples.Text(id, "FName") == name && samples.Int(id, "FType") == kind;
                })
                .empty();
}

void SaveSample(const TSampleRec& sample, const std::string& oldName)
{
    TRuleTable samples(kSamplesTable);
    const auto idsOf = [&](const std::string& name) {
        return samples.Where([&](size_t id) {
            return samples.Text(id, "FName") == name && samples.Int(id, "FType") == sample.FType;
        });
    };
    // Looked up before any delete, and its first id is used again below, so the code counts on
    // Delete leaving the other ids unchanged.
    std::vector<size_t> own = oldName.empty() ? std::vector<size_t>{} : idsOf(oldName);
    // Under an unchanged name the search would find the sample's own row and delete it. For a new
    // sample oldName is empty, so an existing row of that name and kind is removed and the new one
    // takes its place.
    if (sample.FName != oldName)
        for (size_t id : idsOf(sample.FName))
            samples.Delete(id);
    // Editing starts from the stored row, so fields not set below keep their values.
    paradox::Record row = own.empty() ? samples.NewRow() : samples.Row(own.front());
    samples.Set(row, "FName", sample.FName);
    samples.Set(row, "FType", int64_t{sample.FType});
    samples.Set(row, "FPath", sample.FPath);
    samples.SetBool(row, "FEnableAdv", sample.FEnableAdv);
    row[samples.Field("FDelay")] = paradox::Value::Float(sample.FDelay);
    // For other file types the field is left alone: an edited row keeps its stored number,
    // whatever sample.FFide holds.
    if (EndsWithNoCase(sample.FPath, ".WAV"))
        samples.Set(row, "FFide", int64_t{sample.FFide});
    samples.Set(row, "FMethod", int64_t{sample.FMethod});
    if (own.empty())
        samples.Append(std::move(row));
    else
        samples.Update(own.front(), std::move(row));
    CommitTableChanges({&samples});
}

bool LoadSample(const std::string& name, int kind, TSampleRec& sample)
{
    TRuleTable samples(kSamplesTable);
    const std::vector<size_t> ids = samples.Where([&](size_t id) {
        return samples.Text(id, "FName") == name && samples.Int(id, "FType") == kind;
    });
    // On failure the caller's sample is left untouched.
    if (ids.empty())
        return false;
    const size_t id = ids.front();
    sample.FName = samples.Text(id, "FName");
    sample.FType = kind;
    sample.FPath = samples.Text(id, "FPath");
    sample.FEnableAdv = samples.Int(id, "FEnableAdv") != 0;
    sample.FDelay = samples.Snapshot().Get(id, samples.Field("FDelay")).asFloat();
    sample.FFide = static_cast<int>(samples.Int(id, "FFide"));
    // Clamped so that a stored value outside 0..3 still yields a method that can index
    // TScriptMethods::Allowed.
    sample.FMethod = std::clamp(static_cast<int>(samples.Int(id, "FMethod")), 0, 3);
    return true;
}
