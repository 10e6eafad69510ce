#pragma once

// The maintenance of the element tables: every row whose media file is gone is shown to the
// user, who deletes it, points it to another file, keeps it, or stops the table's check.
// A spot still placed in a block is never deleted.

#include <functional>
#include <string>

// The ten checked tables in their list order: songs, spots, then the element tables.
inline constexpr int kMediaCheckItems = 10;
const char* MediaCheckCaption(int item);
int MediaCheckTable(int item);
// The item's media folder from the station settings (a stored path).
std::string MediaCheckFolder(int item);

enum class TMissingAnswer { Delete, DeleteAll, Repoint, Keep, Cancel };

struct TMissingRow {
    std::string File;    // the missing file on disk
    std::string Client;  // the spot's client (spots only)
};

struct TMissingDecision {
    TMissingAnswer Answer = TMissingAnswer::Keep;
    std::string NewFile;  // Repoint: the chosen file, a path on disk under the folder
};

struct TMediaCheckHooks {
    // Asked for each missing file until the user answers Delete for all.
    std::function<TMissingDecision(const TMissingRow&)> Ask;
    // The spot is still placed: told, and the row stays.
    std::function<void(const std::string& message)> Refused;
    std::function<void(int done, int total)> Progress;
};

// The status label's text while the item is checked.
std::string MediaCheckLabel(int item);
// Checks one item's table against its folder (a folder on disk); empty when done or
// cancelled, else the error to show (missing folder or table), nothing changed then.
std::string CheckMediaTable(int item, const std::string& folder, const TMediaCheckHooks& hooks);
// The spot placed in a block: "Ролик NAME используется в заказе ORDER/YEAR", else empty.
std::string SpotInUse(const std::string& spot);
