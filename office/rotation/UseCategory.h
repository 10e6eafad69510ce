#pragma once

// Normal categories (UseStyle rows of FType 0): listing, sorting, the slip chain, and the
// changes of the category editor. A rename carries the new name into every table that names
// the category, as one change.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "shared/station/StationTables.h"

inline constexpr const char* kCommonProtect = "--[COMMON]--";
inline constexpr const char* kDefaultProtect = "Default";
inline constexpr const char* kRootText = "___ КОРНЕВАЯ ____";

struct TCategoryRec {
    std::string Name;
    std::string Slip;
    std::string Protect;
    int32_t Priority = 10;
    int32_t Slipping = 100;
    int32_t KRotate = 0;
    int32_t SlipDate = 0;
    bool Hidden = false;
    int32_t Color = 0;
};

// A root keeps its songs: its slip target is empty or itself.
bool IsRootCategory(const TCategoryRec& category);
// Category rows whose protection template is empty get "Default".
void RepairCategoryProtect();
// The categories in name order.
std::vector<TCategoryRec> LoadCategories();
// The distinct template names of Protect in name order.
std::vector<std::string> ProtectNames();
// Order of the grid by a column 0..6, negated when descending.
int CompareCategories(const TCategoryRec& a, const TCategoryRec& b, int column, bool descending);
// The text of the slipping column: "100/30", empty for a root.
std::string SlippingText(const TCategoryRec& category);

struct TSlipChain {
    std::vector<std::string> Names;
    std::vector<int32_t> Colors;  // one per name that was found
    std::string Message;          // the error or warning that stopped the chain
    TMsgDlgType MessageType = mtError;
};
TSlipChain BuildSlipChain(const std::vector<TCategoryRec>& categories, const std::string& name);

// The editor's changes; each tells the user why it refuses or fails and returns false then.
bool AddCategory(const std::string& answer, const std::string& selected);
bool RenameCategory(const std::string& oldName, const std::string& answer);
bool DeleteCategory(const std::string& name);
bool SaveCategory(const TCategoryRec& category);
bool SaveCategoryColor(const std::string& name, int32_t color);
