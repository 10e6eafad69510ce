#pragma once

// The minilists as the main window, the parameters dialog and the content editor read and
// write them: categories, the lists of a category with their element counts and estimated
// lengths, a list's parameters and its content.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "shared/media/MediaFileRec.h"

// The distinct categories of the lists, sorted; an empty category is shown, and stored, as
// "Default".
std::vector<std::string> ReadMinilistCategories();

struct TMinilistEntry {
    std::string Name;
    int Type = 0;
    int Count = 0;
    double Length = 0;  // day fraction: the sum of the elements' mean lengths
    TDateTime EndDate = 0;
};
// The lists of a category (all lists for an empty one), sorted by name, with the element
// counts and estimated lengths from the group catalogue.
std::vector<TMinilistEntry> ReadMinilists(const std::string& category);
// Column 0 name ascending, 1 type ascending, 2 count descending, 3 length descending (in
// whole tenths of a second); `descending` reverses the order.
void SortMinilists(std::vector<TMinilistEntry>& entries, int column, bool descending);

struct TContentElement {
    std::string Roll;
    int Key = 0;
    int Denied = 0;
    bool Missing = false;  // no catalogue entry (never for a command)
};
// A list's SetBlock rows in play order, each flagged missing when the catalogue lacks it.
std::vector<TContentElement> ReadMinilistContent(const std::string& name);
// Rewrites the content: the list's rows are deleted and one row a named element is written,
// numbered 0, 1, 2 … over the rows written.
void WriteMinilistContent(const std::string& name, const std::vector<TContentElement>& content);
// The caption of an element in the lists: a command's caption, else its roll name.
std::string ContentElementCaption(const TContentElement& element);

// The item of an element as the catalogue knows it, its path made whole (the media folder of
// its type followed by the stored path); false when the catalogue lacks it.
bool ContentElementItem(const TContentElement& element, TMediaFileRec& item);
// True when a strict element's file is not there (or the catalogue lacks the element).
bool ContentElementFileMissing(const TContentElement& element);

// The files of a group of the catalogue checked one by one. `ask` is asked about each missing
// file while the user wants to hear of them: Yes goes on asking, No checks on silently,
// Cancel ends the check with nothing examined.
struct TGroupFileCheck {
    int Examined = 0;
    int Missing = 0;
};
TGroupFileCheck CheckGroupFiles(int entry,
                                const std::function<TModalResult(const std::string&)>& ask);
// The report of a check; empty when nothing was examined.
std::string GroupFileCheckReport(const TGroupFileCheck& check);

// What the parameters dialog edits: one BlockParm row.
struct TMinilistParams {
    std::string Name;
    std::string Category;
    int Type = 0;
    std::string Shape;     // empty: the hour's template
    std::string AddShape;  // empty: none
    double Size = 0;       // block length, day fraction
    std::string End2;
    bool Region = false;
    bool ControlTime = false;
    bool StopAir = false;
    bool SkipNotRec = false;
    bool SkipAll = false;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    int Denied = 0;
};
// Reads the list's row; false when there is none.
bool ReadMinilistParams(const std::string& name, TMinilistParams& params);
// The first failed rule as the dialog's error text, empty when the values pass; a list
// attached to advertising blocks has its parameters panel cleared.
std::string CheckMinilistParams(TMinilistParams& params);
// Adds the row of a new list, with its columns; the error text when a list of that name
// exists (the name is trimmed first), else empty.
std::string CreateMinilist(TMinilistParams& params);
// Writes every column of the list's row.
void SaveMinilistParams(const TMinilistParams& params);
// Writes an existing list's row; when its stored type `storedType` cannot keep the placements
// under the new one (TypeChangeKeepsPlacements), its schedule rows and placements go first
// (DeletePlacementsForTypeChange). All or nothing: a table another workplace holds throws
// (EDatabaseError naming it) before anything is written.
void SaveChangedMinilist(const TMinilistParams& params, int storedType);
// The distinct texts of a column of a table, sorted (the choices of the dialog's lists).
std::vector<std::string> DistinctValues(const std::string& table, const std::string& column,
                                        const std::string& where = "");
