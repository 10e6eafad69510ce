/*
 * Goes through the rows of a media table, looks for the file each one names, and lets the caller
 * decide what becomes of a row whose file is gone. An item number picks an entry of kItems, which
 * ties a caption, a table and a folder setting together, and the small getters read from that
 * entry. CheckMediaTable does the walk, with RelativeStoredPath for a newly picked file and
 * SpotInUse to keep spots that orders still use. It returns a text when the check could not begin
 * and an empty string when the walk ended, also after a cancel.
 */
#include "office/archive/MediaCheck.h"

#include <algorithm>
#include <filesystem>

#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

namespace {

// Folder points to a member and holds no path, so the folder is read from OfficeSettings at each
// call and follows later changes.
struct TItem {
    const char* Caption;
    int Table;
    std::string TOfficeSettings::*Folder;
};

// The position is the item number. Items 0 and 1 have wordings of their own in the code below, so
// new entries must not go before or between them.
const TItem kItems[kMediaCheckItems] = {
    {"Песни", kBaseSongTable, &TOfficeSettings::Music},
    {"Рекламные ролики", kAdvRollTable, &TOfficeSettings::Advertisting},
    {"Джинглы", kJinglesTable, &TOfficeSettings::Jingles},
    {"Подложки", kUnderlaysTable, &TOfficeSettings::PlayBack},
    {"Инфоролики", kInfoRollsTable, &TOfficeSettings::Blocks},
    {"Эффекты", kEffectsTable, &TOfficeSettings::Effect},
    {"Влеты", kAdvStartsTable, &TOfficeSettings::Beats},
    {"Вылеты", kAdvEndsTable, &TOfficeSettings::Beats},
    {"Пустышки", kAdvFreesTable, &TOfficeSettings::AdvEmpty},
    {"Добивки", kAdvAddsTable, &TOfficeSettings::AdvEmpty},
};

const TItem& Item(int item)
{
    // A number out of range gets the nearest entry: -1 gives the songs.
    return kItems[std::clamp(item, 0, kMediaCheckItems - 1)];
}

std::string WithBackslash(const std::string& folder)
{
    // "D:\Music" becomes "D:\Music\". An empty folder becomes a lone "\", which is why
    // CheckMediaTable tests the folder as it was passed in.
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? folder
                                                                              : folder + "\\";
}

// The stored relative path of a file picked under the folder; empty when it lies elsewhere.
std::string RelativeStoredPath(const fs::path& folderOnDisk, const fs::path& picked)
{
    const fs::path relative =
        picked.lexically_normal().lexically_relative(folderOnDisk.lexically_normal());
    // For the folder /m/music, the file /m/music/rock/a.mp3 gives "\ROCK\A.MP3", while
    // /m/other/a.mp3 would start with ".." and gives an empty string.
    if (relative.empty() || *relative.begin() == "..")
        return {};
    std::string stored;
    for (const fs::path& part : relative)
        stored += "\\" + part.string();
    return AnsiUpperCase(stored);
}

}  // namespace

const char* MediaCheckCaption(int item)
{
    return Item(item).Caption;
}

int MediaCheckTable(int item)
{
    return Item(item).Table;
}

std::string MediaCheckFolder(int item)
{
    return OfficeSettings.*(Item(item).Folder);
}

std::string MediaCheckLabel(int item)
{
    if (item == 0)
        return "Проверка базы песен";
    if (item == 1)
        return "Проверка базы роликов";
    return std::string("Проверка ") + MediaCheckCaption(item);
}

// Returns an empty string for an unused spot, otherwise a message naming the first order found,
// such as 12/3 for order 12 and year order 3.
std::string SpotInUse(const std::string& spot)
{
    TQuery q;
    q.SQL.Add("SELECT FOrder, FYearOrder FROM " + Quoted(kAdvBlockTable) + " WHERE FName = :name");
    q.ParamByName("name").SetAsString(spot);
    q.Open();
    if (q.Eof())
        return {};
    return "Ролик " + spot + " используется в заказе " + q.Fields(0).AsString() + "/" +
           q.Fields(1).AsString();
}

std::string CheckMediaTable(int item, const std::string& folder, const TMediaCheckHooks& hooks)
{
    const std::string stored = WithBackslash(folder);
    const fs::path folderOnDisk = ResolveStoredPath(stored);
    const std::string caption = MediaCheckCaption(item);
    const std::string table = GetTablePath(MediaCheckTable(item));
    std::error_code error;
    if (item >= 2 && !fs::exists(ResolveStoredPath(table), error))
        return "Базы \"" + caption + "\" не существует. проверка не выполнена";
    if (folder.empty() || !fs::is_directory(folderOnDisk, error)) {
        if (item == 0)
            return "Корневой каталог музыки не существует. База песен не проверена";
        if (item == 1)
            return "Корневой каталог рекламных роликов не существует. База роликов не проверена";
        return "Корневой каталог " + stored + " не существует. База \"" + caption +
               "\" не проверена";
    }
    const bool spots = MediaCheckTable(item) == kAdvRollTable;
    TTable rows;
    rows.TableName = table;
    rows.Open();
    rows.First();
    bool deleteAll = false;
    int done = 0;
    // Counted once before the walk, so the total holds steady while rows are deleted. With three
    // rows Progress hears 0, 1 and 2.
    const int total = rows.RecordCount();
    while (!rows.Eof()) {
        if (hooks.Progress)
            hooks.Progress(done++, total);
        std::string path = rows.FieldByName("FPath").AsString();
        if (item >= 2)
            path = AnsiUpperCase(path);
        // The folder already ends in a separator, so one leading backslash is dropped: "D:\Music\"
        // and "\ROCK\A.MP3" give "D:\Music\ROCK\A.MP3".
        const fs::path file =
            ResolveStoredPath(stored + (path.starts_with('\\') ? path.substr(1) : path));
        if (fs::exists(file, error)) {
            rows.Next();
            continue;
        }
        // After a DeleteAll answer the decision starts as Delete and nobody is asked again. Ask is
        // called without a test, so it must be set, while Progress and Refused may be left empty.
        TMissingDecision decision{deleteAll ? TMissingAnswer::Delete : TMissingAnswer::Keep, {}};
        if (!deleteAll)
            decision =
                hooks.Ask({file.string(), spots ? rows.FieldByName("FClient").AsString() : ""});
        // Rows already deleted or repointed stay so; a cancel only ends the walk.
        if (decision.Answer == TMissingAnswer::Cancel)
            break;
        if (decision.Answer == TMissingAnswer::DeleteAll)
            deleteAll = true;
        if (decision.Answer == TMissingAnswer::Delete ||
            decision.Answer == TMissingAnswer::DeleteAll) {
            // Applies under DeleteAll too: a spot found in an order is kept, reported through
            // Refused, and the walk moves on.
            const std::string inUse = spots ? SpotInUse(rows.FieldByName("FName").AsString()) : "";
            if (inUse.empty()) {
                // Deleting the last row leaves the row before it current: the walk is done.
                const int at = rows.RecNo();
                // Deleting row 3 of 5 brings the next row to position 3, so the loop continues
                // without Next, which would skip it. Deleting row 5 of 5 leaves position 4, which
                // is less than 5, and ends the walk.
                rows.Delete();
                if (rows.IsEmpty() || rows.RecNo() < at)
                    break;
                continue;
            }
            if (hooks.Refused)
                hooks.Refused(inUse);
        } else if (decision.Answer == TMissingAnswer::Repoint) {
            // Paths are stored relative to the media folder, so a file picked outside it cannot be
            // recorded and the row stays unchanged.
            if (const std::string relative = RelativeStoredPath(folderOnDisk, decision.NewFile);
                !relative.empty()) {
                rows.Edit();
                rows.FieldByName("FPath").SetAsString(relative);
                rows.Post();
            }
        }
        rows.Next();
    }
    rows.FlushBuffers();
    rows.Close();
    return {};
}
