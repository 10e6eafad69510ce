/*
 * Fills a new station with demo elements: for each entry of two constant lists it writes a
 * generated tone and posts the table row that plays it. MakeDemoElements sets the table folders
 * first, since the table paths are asked for right after, then creates missing tables, and goes on
 * only when both are empty. An empty string means success throughout, so a failure text from the
 * tone writer passes straight up to the caller.
 */
#include "office/library/DemoElements.h"

#include "platform/db/sql/Table.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/DataBase.h"
#include "shared/station/DemoTone.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

struct DemoElement {
    const char* group;
    const char* name;
    // Serves both as the tone's file name below the media folder and as the stored FPath, hence
    // the leading backslash.
    const char* file;
    double seconds;
    double frequency;
};

constexpr DemoElement kJingles[] = {
    {"Позывные", "Позывной утро", "\\ПОЗЫВНЫЕ\\УТРО.WAV", 4, 660},
    {"Позывные", "Позывной вечер", "\\ПОЗЫВНЫЕ\\ВЕЧЕР.WAV", 5, 550},
    {"Анонсы", "Анонс новостей", "\\АНОНС.WAV", 6, 880},
};
constexpr DemoElement kBeds[] = {{"Default", "Спокойная подложка", "\\СПОКОЙНАЯ.WAV", 30, 110}};

int RowCount(int table)
{
    TTable t;
    t.TableName = GetTablePath(table);
    t.Open();
    return t.RecordCount();
}

std::string AddElements(int table, const std::filesystem::path& folder, const DemoElement* first,
                        const DemoElement* last)
{
    TTable t;
    t.TableName = GetTablePath(table);
    t.Open();
    for (const DemoElement* e = first; e != last; ++e) {
        // The tone comes before its row, so a tone that fails leaves no row pointing to it.
        if (const std::string failed = WriteDemoTone(folder, e->file, e->seconds, e->frequency);
            !failed.empty())
            return failed;
        t.Append();
        t.FieldByName("FGroup").SetAsString(e->group);
        t.FieldByName("FName").SetAsString(e->name);
        t.FieldByName("FPath").SetAsString(e->file);
        t.FieldByName("FTime").SetAsDateTime(SecondsToTime(e->seconds));
        t.FieldByName("FFadeOutLen").SetAsDateTime(SecondsToTime(0.5));
        t.FieldByName("FMixOut").SetAsDateTime(SecondsToTime(0.5));
        t.FieldByName("FStartVol").SetAsInteger(100);
        t.FieldByName("FEndVol").SetAsInteger(100);
        t.Post();
    }
    return {};
}

}  // namespace

std::string MakeDemoElements(const std::filesystem::path& bases,
                             const std::filesystem::path& jingles,
                             const std::filesystem::path& beds)
{
    try {
        SetTableFolders({bases.string(), (bases / "Report").string()});
        for (int table : {kJinglesTable, kUnderlaysTable})
            if (!std::filesystem::exists(GetTablePath(table)))
                CreateTable(GetTablePath(table), table);
        // One row in either table is enough to leave both alone, so a station with its own jingles
        // but no beds gets no demo bed.
        if (RowCount(kJinglesTable) > 0 || RowCount(kUnderlaysTable) > 0)
            return {};
        if (std::string failed =
                AddElements(kJinglesTable, jingles, std::begin(kJingles), std::end(kJingles));
            !failed.empty())
            return failed;
        return AddElements(kUnderlaysTable, beds, std::begin(kBeds), std::end(kBeds));
    } catch (const std::exception& error) {
        // Table and file exceptions become the same kind of message as a failed tone.
        return error.what();
    }
}
